// Control values and attributes of the Qt provider.
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/control_model.h"
#include "platform/qt/graph_widget.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_impl.h"
#include "platform/qt/qt_provider.h"

namespace kvex {

// ---- control values -------------------------------------------------------------------------

int QtProvider::SetCtrlVal(int panel, int control, double value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.setNumber(value)) return -1;
    // Passing the control's id lets showValue put the drawing off. The model already holds the new
    // number, so a later drawing needs nothing but the control.
    d_->showValue(*c, control);
    return 0;
}

// Leaves the id out when showing, so a text is drawn at once and is not held for a frame.
int QtProvider::SetCtrlVal(int panel, int control, const std::string& value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.setText(value)) return -1;
    d_->showValue(*c);
    return 0;
}

// Callers that need the widget up to date now pass no id, which arrives as 0 and skips holdValue.
// With an id, holdValue may keep the value back, and then neither the widget nor the unshown mark
// is touched here.
void QtProvider::Impl::showValue(QtCtrl& c, int control) {
    if (control != 0 && holdValue(c, control)) return;
    c.unshown = false;
    // This silences only the control's own widget. A widget made of parts must block the inner one
    // itself, as the slide's adapter does for its slider.
    const QSignalBlocker block(c.w.data());  // a value set from code runs no callback
    c.view->showValue(c);
}

// The loops set every figure on every sample, faster than a screen shows them, and each
// new text is laid out again: a figure whose window is not repainted before its next
// frame keeps only its value until then.
bool QtProvider::Impl::holdValue(QtCtrl& c, int control) {
    // Without a pacer no frame would come to fetch a held value, so it is drawn straight away.
    if (!pacer) return false;
    const CtrlKind kind = c.m.def().kind;
    // A numeric entry that is not shown (a parameter page's power field) takes its value
    // when it is: a spin box formats, checks and lays out every value it is given.
    if (kind == CtrlKind::NumericEntry && !c.w->isVisible()) {
        // The value stays in the model; showWhenShown looks at this mark and draws it.
        c.unshown = true;
        return true;
    }
    if (kind != CtrlKind::NumericDisplay || !c.w->isVisible()) return false;
    // Already waiting: its window's repaint formats whatever the model holds then.
    if (c.held) return true;
    // When the pacer says no here, the figure is set at once by showValue.
    if (!pacer->frameOpen(c.w->window())) return false;
    // A figure that already shows this value needs no repaint.
    const QString text = FormatNumber(c.m.value(), c.m.def().precision);
    // True tells showValue that there is nothing left to draw. Numbers that differ only beyond the
    // shown precision can end here, since texts are compared and not values.
    if (static_cast<QLineEdit*>(c.w.data())->text() == text) return true;
    c.held = true;
    // Ids are queued, not the pointer: the panel may be discarded before the repaint, and showHeld
    // then finds no control and drops the entry.
    held.emplace_back(c.panel, control);
    c.w->update();  // the window's next repaint is asked for, and shows it
    return true;
}

// Shows without an id, so the value cannot be put off a second time; showValue clears the mark. A
// control that missed nothing is left alone.
void QtProvider::Impl::showWhenShown(QtCtrl& c) {
    if (c.unshown) showValue(c);
}

// Runs before a window paints: shows the figures waiting for that window and packs the others to
// the front of the same list. With entries for windows A, B, A and A painting, B moves to slot 0
// and the list is cut to one. The write position never passes the read position, so no unread
// entry is overwritten.
void QtProvider::Impl::showHeld(QObject* window) {
    size_t kept = 0;
    for (size_t i = 0; i < held.size(); ++i) {
        QtCtrl* c = ctrl(held[i].first, held[i].second);
        if (!c || !c->held) continue;  // discarded, or shown meanwhile
        if (c->w->window() != window) {
            held[kept++] = held[i];
            continue;
        }
        // Cleared so that the next value set can queue the figure again; a mark left standing
        // would make holdValue take it as still waiting.
        c->held = false;
        showValue(*c);
    }
    held.resize(kept);
}

// The old pacer's hook is emptied before the new one is set, so only the current pacer calls
// showHeld. The hook captures this provider and must not be run after the provider is gone. Going
// from one pacer to another keeps the waiting list, which the new hook then serves; with null,
// whatever waits is shown here.
void QtProvider::setFramePacer(FramePacer* pacer) {
    if (d_->pacer) d_->pacer->setBeforePaint({});
    d_->pacer = pacer;
    if (pacer) pacer->setBeforePaint([this](QObject* window) { d_->showHeld(window); });
    // Nothing stays held without a pacer to show it.
    for (const auto& [panel, control] : std::vector<std::pair<int, int>>(d_->held))
        if (QtCtrl* c = d_->ctrl(panel, control); c && c->held && !pacer) {
            c->held = false;
            d_->showValue(*c);
        }
    if (!pacer) d_->held.clear();
    // Entries that were hidden when set are not in the held list, only marked, so the panels are
    // searched for them.
    if (!pacer)
        for (auto& [handle, p] : d_->panels)
            for (auto& [id, c] : p->ctrls)
                if (c->unshown && c->w) d_->showValue(*c);
}

// Reads the model and not the widget, so a value still held back from the screen is returned as
// last set. A null pointer, an unknown control or a model that refuses gives -1.
int QtProvider::GetCtrlVal(int panel, int control, double* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.number(value) ? 0 : -1;
}

int QtProvider::GetCtrlVal(int panel, int control, std::string* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.text(value) ? 0 : -1;
}

// ---- control attributes -----------------------------------------------------------------------

int QtProvider::SetCtrlAttribute(int panel, int control, int attr, double value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c) return -1;
    // What the model holds is compared before and after, not the argument, because the model
    // decides what it stores.
    const double before = c->m.attr(attr);
    if (!c->m.setAttr(attr, value)) return -1;
    // The loops set the same colours on every sample; restyling costs a relayout.
    if (c->m.attr(attr) != before || attr == ATTR_CMD_BUTTON_COLOR) d_->showAttr(*c, attr);
    return 0;
}

// Draws what the model now holds for `attr`.
void QtProvider::Impl::showAttr(QtCtrl& c, int attr) {
    QWidget* w = c.w;
    const ControlDef& d = c.m.def();
    // The adapter is asked first. A numeric entry, for example, handles ATTR_PRECISION itself and
    // returns true, while a figure returns false and gets its new text from the showValue case
    // below.
    if (!c.view->showAttr(c, attr)) {
        switch (attr) {
            case ATTR_DIMMED:
                w->setEnabled(!d.dimmed);
                break;
            case ATTR_VISIBLE:
                w->setVisible(d.visible);
                break;
            case ATTR_LEFT:
            case ATTR_TOP:
                // A widget moves by both coordinates at once, so either attribute applies the pair
                // from the model; width and height are handled alike.
                w->move(d.left, d.top);
                break;
            case ATTR_WIDTH:
            case ATTR_HEIGHT:
                w->resize(d.width, d.height);
                break;
            case ATTR_TEXT_COLOR:
            case ATTR_TEXT_BGCOLOR:
            case ATTR_FRAME_COLOR:
            case ATTR_CMD_BUTTON_COLOR:
            case ATTR_ON_COLOR:
            case ATTR_OFF_COLOR:
            case ATTR_TEXT_BOLD:
            case ATTR_TEXT_POINT_SIZE:
                // Colours and font attributes share one path, since the adapters build their
                // palette or style sheet as a whole and cannot change a single colour in it.
                restyle(c);
                break;
            case ATTR_PRECISION:
            case ATTR_MIN_VALUE:
            case ATTR_MAX_VALUE:
                showValue(c);  // with the range, widened to a value outside it
                break;
            case ATTR_LABEL_TEXT: {
                const QString label = toQ(d.label);
                if (c.caption) {
                    c.caption->setText(label);
                    c.caption->adjustSize();
                } else if (c.view->hasCaption() && w->parentWidget()) {
                    // A control loaded without a caption gets one at its first label text, if its
                    // kind has the label beside it. Restyling comes before adjustSize because the
                    // font decides the size.
                    c.caption = new QLabel(label, w->parentWidget());
                    restyle(c);
                    c.caption->adjustSize();
                }
                break;
            }
            case ATTR_TEXT_FONT: {
                // Works on a copy of the current font, so size and weight survive a change of
                // family.
                QFont f = w->font();
                f.setFamily(toQ(c.m.font()));
                w->setFont(f);
                break;
            }
            case ATTR_SHORTCUT_KEY:
                showShortcut(c);
                break;
            default:
                break;
        }
    }
    // Also runs after attributes the adapter drew itself, so the caption follows any change of
    // place, size or state.
    PlaceCaption(c);
}

// Unlike the numeric overload, this draws even when the text is the same as before.
int QtProvider::SetCtrlAttribute(int panel, int control, int attr, const std::string& value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.setAttr(attr, value)) return -1;
    d_->showAttr(*c, attr);
    return 0;
}

int QtProvider::GetCtrlAttribute(int panel, int control, int attr, double* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.attr(attr, value) ? 0 : -1;
}

int QtProvider::GetCtrlAttribute(int panel, int control, int attr, std::string* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.attr(attr, value) ? 0 : -1;
}

// Takes the widget's geometry, relative to its parent. The caption is a separate widget and is not
// counted in.
int QtProvider::GetCtrlBoundingRect(int panel, int control, Rect* rect) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !rect) return -1;
    QRect g = c->w->geometry();
    rect->top = g.top();
    rect->left = g.left();
    rect->height = g.height();
    rect->width = g.width();
    return 0;
}

int QtProvider::ResetTextBox(int panel, int control, const std::string& text) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::TextBox) return -1;
    c->m.takeText(text);
    d_->showValue(*c);
    return 0;
}

// The model checks the line number and keeps the lines; the box is then given its whole text
// again, unless that text is what it already shows.
int QtProvider::ReplaceTextBoxLine(int panel, int control, int line, const std::string& text) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.replaceLine(line, text)) return -1;
    d_->showValue(*c);
    return 0;
}

int QtProvider::ReplaceListItem(int panel, int control, int index, const std::string& label,
                                double value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.replaceItem(index, label, value)) return -1;
    c->view->showItems(*c);
    return 0;
}

// Rows are matched to items by index: inserting X before A and B relabels the two rows to X and A
// and appends B. The selected row is then taken from the model. A kind without a list ignores
// showItems.
int QtProvider::InsertListItem(int panel, int control, int index, const std::string& label,
                               double value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.insertItem(index, label, value)) return -1;
    c->view->showItems(*c);
    return 0;
}

int QtProvider::GetValueFromIndex(int panel, int control, int index, double* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.valueAt(index, value) ? 0 : -1;
}

// Makes only text messages at run time; another style, or a panel without a widget, gives -1.
int QtProvider::NewCtrl(int panel, int style, const std::string& label, int top, int left) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || style != CTRL_TEXT_MSG) return -1;
    int id = 1;
    if (!p->ctrls.empty()) id = p->ctrls.rbegin()->first + 1;
    // The new id lies above both the controls that exist and those in the panel's definition, so
    // it cannot clash with either: with 7 the highest existing and 9 the highest defined, it is
    // 10.
    for (const auto& cd : p->def.controls) id = std::max(id, cd.id + 1);
    ControlDef def;
    def.id = id;
    def.kind = CtrlKind::TextMessage;
    def.label = def.text = label;
    def.top = top;
    def.left = left;
    auto c = std::make_unique<QtCtrl>();
    c->panel = panel;
    c->m = ControlModel(def);
    // Makes the label's adapter take exactly the size of its text, shrinking as well as growing.
    c->sizeToText = true;
    QWidget* w = d_->buildControl(*c, p->w);
    // Qt keeps a child added to an already visible parent hidden until it is shown.
    w->show();
    d_->watch(w, panel, id);
    // Moving the pointer into the map leaves the control at the same address.
    p->ctrls[id] = std::move(c);
    return id;
}

int QtProvider::DisplayImageFile(int panel, int control, const std::string& file) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::Picture) return -1;
    auto* l = static_cast<QLabel*>(c->w.data());
    std::string path = FindResourceFile(file);
    QPixmap pix;
    if (path.empty() || !pix.load(toQ(path))) {
        l->clear();  // a missing bitmap leaves the picture empty
        return -1;
    }
    // Pictures are only ever shrunk, keeping their proportions: 400 by 200 in a 100 by 100 control
    // becomes 100 by 50, and a smaller one keeps its size.
    if (pix.width() > l->width() || pix.height() > l->height())
        pix = pix.scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    l->setPixmap(pix);
    return 0;
}

int QtProvider::SetCtrlToolTipAttribute(int panel, int control, const std::string& text) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c) return -1;
    // The text goes to the widget only; the model is not told.
    c->w->setToolTip(toQ(text));
    return 0;
}

}  // namespace kvex
