// Panels and controls of the Qt provider.
#include "platform/qt/qt_provider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/control_model.h"
#include "platform/qt/graph_widget.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_impl.h"

namespace kvex {

// ---- text and colour at the widget boundary -----------------------------------------

QString toQ(const std::string& s) {
    QString u = QString::fromUtf8(s.data(), static_cast<int>(s.size()));
    if (!u.contains(QChar::ReplacementCharacter)) return u;
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

std::string fromQ(const QString& s) {
    for (QChar ch : s)
        if (ch.unicode() > 0xFF) return s.toStdString();
    QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

QColor toColor(int c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

namespace {

// Captions stay one calm size whatever the size of the value under them.
int captionPixelSize(int controlSize) { return std::clamp(controlSize - 1, 10, 12); }
constexpr int kCaptionColor = 0x303030;

// Panels: the close box and a right double-click go to the panel callback, and the
// window stays open until the station decides.
class PanelWidget : public QWidget {
public:
    PanelWidget(QtProvider::Impl* d, int handle, QWidget* parent)
        : QWidget(parent), d_(d), handle_(handle) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // A sub-panel or pop-up is set off from its parent by a thin grey frame.
        if (!parentWidget()) return;
        QPainter p(this);
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        d_->deliverPanel(handle_, EVENT_CLOSE, 0, 0);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton)
            d_->deliverPanel(handle_, EVENT_RIGHT_DOUBLE_CLICK, e->position().toPoint().y(),
                             e->position().toPoint().x());
    }

private:
    QtProvider::Impl* d_;
    int handle_;
};

}  // namespace

// ---- event delivery --------------------------------------------------------------------

int QtEventFilter::deliverInput(int panel, int control, int event, int d1, int d2) {
    return hold_.deliver([&] { return d_->deliverCtrl(panel, control, event, d1, d2); },
                         [](HeldEvent held) {
                             // Posted, they reach their controls after the press that is
                             // still on its way.
                             if (held.first)
                                 QCoreApplication::postEvent(held.first, held.second.release());
                         });
}

bool QtEventFilter::eventFilter(QObject* obj, QEvent* ev) {
    const QEvent::Type t = ev->type();
    // A press callback that dispatches events (the dummy frame's write) would let a
    // release already queued behind it reach the button before the press has: an
    // instant tap would then never commit. Such input waits for the callback to end.
    if (hold_.holding() &&
        (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
         t == QEvent::MouseButtonDblClick || t == QEvent::KeyPress || t == QEvent::KeyRelease) &&
        obj->property("kvexPanel").isValid()) {
        hold_.hold(HeldEvent(obj, std::unique_ptr<QEvent>(ev->clone())));
        return true;
    }
    if (t == QEvent::MouseButtonRelease || t == QEvent::KeyRelease) {
        lastInput_ = nullptr;  // the press is over; whatever comes next is new
        return false;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick &&
        t != QEvent::KeyPress && t != QEvent::ContextMenu)
        return false;
    QVariant vp = obj->property("kvexPanel");
    if (!vp.isValid()) return false;
    const int panel = vp.toInt();
    const int control = obj->property("kvexCtrl").toInt();
    QWidget* w = qobject_cast<QWidget*>(obj);
    if (!w || !w->isEnabled()) return false;
    // Input sent straight at a hidden control cannot come from the operator.
    if (!w->isVisible()) return true;
    if (t == QEvent::ContextMenu) return true;  // right clicks belong to the station

    // A press a child ignored travels on to its parent within the same control:
    // deliver it once. The event's address alone is no proof, as a new event may
    // take the memory of one already gone.
    auto* ie = static_cast<QInputEvent*>(ev);
    if (ev == lastInput_ && ie->timestamp() == lastStamp_ && panel == lastPanel_ &&
        control == lastCtrl_)
        return false;
    lastInput_ = ev;
    lastStamp_ = ie->timestamp();
    lastPanel_ = panel;
    lastCtrl_ = control;

    QPointer<QObject> guard(obj);
    if (t == QEvent::KeyPress) {
        QtCtrl* c = d_->ctrl(panel, control);
        if (!c || c->w != w) {
            lastInput_ = nullptr;  // let it reach the control itself
            return false;
        }
        auto* ke = static_cast<QKeyEvent*>(ev);
        int key = ke->text().size() == 1 && ke->text()[0].unicode() < 0x100
                      ? ke->text()[0].unicode()
                      : ke->key();
        int r = deliverInput(panel, control, EVENT_KEYPRESS, key, 0);
        return !guard || r != 0;
    }
    auto* me = static_cast<QMouseEvent*>(ev);
    QPoint at;
    if (QtPanel* p = d_->panel(panel); p && p->w)
        at = p->w->mapFromGlobal(me->globalPosition().toPoint());
    if (me->button() == Qt::LeftButton) {
        // The press reaches the station before Qt acts on it (commit, toggle).
        int r = deliverInput(panel, control, EVENT_LEFT_CLICK, at.y(), at.x());
        return !guard || r != 0;
    }
    if (me->button() == Qt::RightButton) {
        deliverInput(
            panel, control,
            t == QEvent::MouseButtonDblClick ? EVENT_RIGHT_DOUBLE_CLICK : EVENT_RIGHT_CLICK, at.y(),
            at.x());
        return true;
    }
    return false;
}

namespace {

// A shortcut key that came while an input callback ran, for when it is over.
const QEvent::Type kOperateByKeyEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct OperateByKeyEvent : QEvent {
    OperateByKeyEvent(int p, int c) : QEvent(kOperateByKeyEvent), panel(p), control(c) {}
    int panel, control;
};

}  // namespace

bool QtEventFilter::event(QEvent* ev) {
    if (ev->type() != kOperateByKeyEvent) return QObject::event(ev);
    auto* op = static_cast<OperateByKeyEvent*>(ev);
    operateByKey(op->panel, op->control);
    return true;
}

void QtEventFilter::operateByKey(int panel, int control) {
    if (hold_.holding()) {
        hold_.hold(HeldEvent(this, std::make_unique<OperateByKeyEvent>(panel, control)));
        return;
    }
    QtCtrl* c = d_->ctrl(panel, control);
    QtPanel* p = d_->panel(panel);
    auto* b = c ? qobject_cast<QAbstractButton*>(c->w.data()) : nullptr;
    if (!b || !p || !p->w || !b->isVisible() || !b->isEnabled()) return;
    // A panel or pop-up over the button takes the click, so it takes the key as well.
    QWidget* top = b->window();
    QWidget* hit = top->childAt(b->mapTo(top, b->rect().center()));
    if (hit != b && !b->isAncestorOf(hit)) return;
    const QPoint at = b->mapTo(p->w, b->rect().center());
    QPointer<QAbstractButton> guard(b);
    if (deliverInput(panel, control, EVENT_LEFT_CLICK, at.y(), at.x()) != 0) return;
    if (guard && guard->isVisible() && guard->isEnabled()) guard->click();
}

void QtProvider::Impl::showShortcut(QtCtrl& c) {
    delete c.shortcut.data();
    const QList<QKeySequence> keys =
        QKeySequence::listFromString(toQ(c.m.shortcutKey()), QKeySequence::PortableText);
    if (keys.isEmpty() || !c.w) return;
    auto* sc = new QShortcut(c.w->window());
    sc->setKeys(keys);
    sc->setContext(Qt::WindowShortcut);
    sc->setAutoRepeat(false);
    const int panel = c.panel;
    const int control = c.m.def().id;
    QObject::connect(sc, &QShortcut::activated, sc,
                     [this, panel, control] { filter->operateByKey(panel, control); });
    c.shortcut = sc;
}

void QtProvider::Impl::watch(QWidget* w, int panel, int control) {
    QList<QWidget*> all = w->findChildren<QWidget*>();
    all.prepend(w);
    for (QWidget* x : all) {
        x->setProperty("kvexPanel", panel);
        x->setProperty("kvexCtrl", control);
        x->installEventFilter(filter.get());
    }
}

// ---- construction ------------------------------------------------------------------------

QtProvider::QtProvider()
    : SerialPorts(static_cast<SerialBackend&>(*this)), d_(std::make_unique<Impl>()) {
    d_->self = this;
    d_->clock.start();
    d_->filter = std::make_unique<QtEventFilter>(d_.get());
    d_->wake = std::make_unique<QTimer>();
    d_->wake->setInterval(kWakeMs);
    d_->wake->setTimerType(Qt::PreciseTimer);
    d_->wake->setSingleShot(true);  // its tick only ends the pass's sleep
    if (qApp) {
        if (auto* app = qobject_cast<QApplication*>(qApp)) {
            app->setQuitOnLastWindowClosed(false);
            if (QStyle* s = QStyleFactory::create("Fusion")) app->setStyle(s);
            // One family everywhere; the resource gives sizes and weights only.
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(12);
            app->setFont(f);
        }
    }
}

PlatformServices QtProvider::services() { return PlatformServices{this, this, this, this, this}; }

void QtProvider::setPortMap(std::map<int, std::string> map) { d_->portMap = std::move(map); }

void QtProvider::setSerialByIdDir(std::function<std::string()> dir) {
    d_->serialByIdDir = std::move(dir);
}

void QtProvider::setProjectDir(std::string dir) { d_->projectDir = std::move(dir); }

QWidget* QtProvider::panelWidget(int panel) const {
    QtPanel* p = d_->panel(panel);
    return p ? p->w.data() : nullptr;
}

QWidget* QtProvider::ctrlWidget(int panel, int control) const {
    QtCtrl* c = d_->ctrl(panel, control);
    return c ? c->w.data() : nullptr;
}

GraphWidget* QtProvider::graphWidget(int panel, int control) const {
    return dynamic_cast<GraphWidget*>(ctrlWidget(panel, control));
}

namespace {
// A font the widget has already, mostly the application's, is not set again: that would
// only send a font change, which relays the text out (a selector even builds its list).
void setFontIfOther(QWidget* w, const QFont& f) {
    if (w->font() != f) w->setFont(f);
}
}  // namespace

void QtProvider::Impl::restyle(QtCtrl& c) {
    const ControlDef& d = c.m.def();
    QWidget* w = c.w;
    if (!w) return;
    // Text sizes are pixel heights, as the layout's fixed positions were measured in;
    // point sizes would grow with the screen's DPI and run into the neighbours.
    QFont f = w->font();
    f.setPixelSize(std::max(1, d.fontSize));
    f.setBold(d.bold);
    setFontIfOther(w, f);
    if (c.caption) {
        QFont cf = c.caption->font();
        cf.setPixelSize(captionPixelSize(d.fontSize));
        cf.setBold(false);
        setFontIfOther(c.caption, cf);
        QPalette cp = c.caption->palette();
        cp.setColor(QPalette::WindowText, toColor(kCaptionColor));
        c.caption->setPalette(cp);
    }
    c.view->restyle(c);
}

QWidget* QtProvider::Impl::buildControl(QtCtrl& c, QWidget* parent) {
    const ControlDef& d = c.m.def();
    c.view = MakeCtrlAdapter(d.kind);
    QWidget* w = c.view->build(c, parent, CtrlLink{this, c.panel, d.id});
    c.w = w;
    w->setGeometry(d.left, d.top, d.width, d.height);
    if (c.view->hasCaption() && !d.label.empty()) c.caption = new QLabel(toQ(d.label), parent);
    restyle(c);
    showValue(c);
    if (c.caption) c.caption->adjustSize();
    return w;
}

QtCtrl* CtrlLink::ctrl() const { return d->ctrl(panel, id); }
void CtrlLink::send(int event) const { d->deliverCtrl(panel, id, event, 0, 0); }
void CtrlLink::tick() const {
    // A tick while a port's connection is made would find the port neither open nor
    // closed; it is dropped as a tick during its own callback is.
    if (d->connecting == 0) d->delivery.tick(panel, id);
}

namespace {
void placeCaption(QtCtrl& c) {
    if (!c.caption || !c.w) return;
    QRect g = c.w->geometry();
    QSize s = c.caption->sizeHint();
    if (c.m.kind() == CtrlKind::Led)
        c.caption->setGeometry(g.right() + 4, g.center().y() - s.height() / 2, s.width(),
                               s.height());
    else
        c.caption->setGeometry(g.left(), std::max(0, g.top() - s.height() - 1), s.width(),
                               s.height());
    c.caption->setVisible(!c.w->isHidden());
    c.caption->setEnabled(c.w->isEnabled());
}
}  // namespace

// ---- panels --------------------------------------------------------------------------------

int QtProvider::LoadPanel(int parent, const std::string& file, int number) {
    QtPanel* par = nullptr;
    if (parent != 0 && !(par = d_->panel(parent))) return -1;
    std::string path = FindResourceFile(file);
    if (path.empty()) {
        std::fprintf(stderr, "layout resource %s not found\n", file.c_str());
        return -1;
    }
    auto it = d_->resources.find(path);
    if (it == d_->resources.end()) {
        LayoutResource res;
        std::string error;
        if (!LoadLayoutResource(path, &res, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return -1;
        }
        it = d_->resources.emplace(path, std::move(res)).first;
    }
    const PanelDef* def = it->second.find(number);
    if (!def) return -1;

    auto p = std::make_unique<QtPanel>();
    p->handle = d_->nextPanel++;
    p->parent = parent;
    p->def = *def;
    p->callback.name = def->callback;
    auto* w = new PanelWidget(d_.get(), p->handle, par ? par->w.data() : nullptr);
    p->w = w;
    w->setWindowTitle(toQ(def->title));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toColor(def->backColor));
    w->setPalette(pal);
    w->setGeometry(def->left, def->top, def->width, def->height);
    // The controls sit at fixed places: a window that could be dragged larger would
    // only show bare background, one dragged smaller would cut controls off.
    if (!par) w->setFixedSize(def->width, def->height);
    w->setVisible(false);
    // Decorations first, so that they lie under the controls placed on them.
    std::vector<const ControlDef*> order;
    for (const auto& c : def->controls)
        if (c.kind == CtrlKind::Decoration) order.push_back(&c);
    for (const auto& c : def->controls)
        if (c.kind != CtrlKind::Decoration) order.push_back(&c);
    for (const ControlDef* cd : order) {
        auto c = std::make_unique<QtCtrl>();
        c->panel = p->handle;
        c->m = ControlModel(*cd);
        QWidget* cw = d_->buildControl(*c, w);
        if (cd->kind == CtrlKind::Timer) cw->hide();
        cw->setEnabled(!cd->dimmed);
        cw->setVisible(cd->visible && cd->kind != CtrlKind::Timer);
        placeCaption(*c);
        d_->watch(cw, p->handle, cd->id);
        p->ctrls[cd->id] = std::move(c);
    }
    int h = p->handle;
    d_->panels[h] = std::move(p);
    return h;
}

int QtProvider::DisplayPanel(int panel) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    p->w->show();
    p->w->raise();
    if (p->w->isWindow()) p->w->activateWindow();
    return 0;
}

int QtProvider::HidePanel(int panel) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    p->w->hide();
    return 0;
}

int QtProvider::DiscardPanel(int panel) {
    if (!d_->panel(panel)) return -1;
    // Children go with their parent.
    std::vector<int> doomed{panel};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (auto& [h, p] : d_->panels)
            if (p->parent == doomed[i]) doomed.push_back(h);
    QPointer<QWidget> top = d_->panel(panel)->w;
    for (int h : doomed) d_->panels.erase(h);
    if (d_->activePanel == panel) d_->activePanel = 0;
    // The discard may come from a callback of one of its own controls.
    if (top) {
        top->hide();
        // Its timers would tick until the deferred delete, maybe after the provider is gone.
        for (QTimer* t : top->findChildren<QTimer*>()) t->stop();
        top->deleteLater();
    }
    return 0;
}

int QtProvider::SetPanelPos(int panel, int top, int left) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    QWidget* w = p->w;
    QRect area;
    if (w->isWindow()) {
        QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    } else {
        area = w->parentWidget()->rect();
    }
    if (top == VAL_AUTO_CENTER) top = area.top() + (area.height() - w->height()) / 2;
    if (left == VAL_AUTO_CENTER) left = area.left() + (area.width() - w->width()) / 2;
    w->setGeometry(left, top, w->width(), w->height());
    return 0;
}

int QtProvider::SetPanelSize(int panel, int height, int width) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || height < 0 || width < 0) return -1;
    if (p->w->isWindow())
        p->w->setFixedSize(width, height);
    else
        p->w->resize(width, height);
    return 0;
}

int QtProvider::SetPanelAttribute(int panel, int attr, double value) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    QWidget* w = p->w;
    QRect g = w->geometry();
    const int v = static_cast<int>(std::lround(value));
    switch (attr) {
        case ATTR_PANEL_TOP:
            return SetPanelPos(panel, v, g.left());
        case ATTR_PANEL_LEFT:
            return SetPanelPos(panel, g.top(), v);
        case ATTR_PANEL_WIDTH:
            return SetPanelSize(panel, g.height(), v);
        case ATTR_PANEL_HEIGHT:
            return SetPanelSize(panel, v, g.width());
        case ATTR_WINDOW_ZOOM:
            if (v == VAL_MAXIMIZE)
                w->setWindowState(w->windowState() | Qt::WindowMaximized);
            else
                w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
            return 0;
        case ATTR_PANEL_VISIBLE:
            w->setVisible(v != 0);
            return 0;
        case ATTR_BACKCOLOR: {
            p->def.backColor = v;
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, toColor(v));
            w->setPalette(pal);
            return 0;
        }
        default:
            return -1;
    }
}

int QtProvider::SetPanelAttribute(int panel, int attr, const std::string& value) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || attr != ATTR_TITLE) return -1;
    p->def.title = value;
    p->w->setWindowTitle(toQ(value));
    return 0;
}

int QtProvider::GetPanelAttribute(int panel, int attr, double* value) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || !value) return -1;
    QRect g = p->w->geometry();
    switch (attr) {
        case ATTR_PANEL_TOP:
            *value = g.top();
            return 0;
        case ATTR_PANEL_LEFT:
            *value = g.left();
            return 0;
        case ATTR_PANEL_WIDTH:
            *value = g.width();
            return 0;
        case ATTR_PANEL_HEIGHT:
            *value = g.height();
            return 0;
        case ATTR_WINDOW_ZOOM:
            *value = p->w->isMaximized() ? VAL_MAXIMIZE : VAL_NO_ZOOM;
            return 0;
        case ATTR_PANEL_VISIBLE:
            *value = p->w->isHidden() ? 0 : 1;
            return 0;
        case ATTR_BACKCOLOR:
            *value = p->def.backColor;
            return 0;
        default:
            return -1;
    }
}

int QtProvider::GetPanelAttribute(int panel, int attr, std::string* value) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || !value || attr != ATTR_TITLE) return -1;
    *value = fromQ(p->w->windowTitle());
    return 0;
}

int QtProvider::SetActivePanel(int panel) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    d_->activePanel = panel;
    p->w->raise();
    if (p->w->window()->isVisible()) p->w->window()->activateWindow();
    if (!p->w->isAncestorOf(QApplication::focusWidget())) p->w->setFocus();
    return 0;
}

int QtProvider::GetActivePanel() { return d_->activePanel; }

int QtProvider::SetActiveCtrl(int panel, int control) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c) return -1;
    c->w->setFocus(Qt::OtherFocusReason);
    return 0;
}

int QtProvider::InstallPanelCallback(int panel, PanelCallbackPtr cb, void* data) {
    QtPanel* p = d_->panel(panel);
    if (!p) return -1;
    p->callback.install(cb, data);
    return 0;
}

// ---- control values -------------------------------------------------------------------------

int QtProvider::SetCtrlVal(int panel, int control, double value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.setNumber(value)) return -1;
    d_->showValue(*c);
    return 0;
}

int QtProvider::SetCtrlVal(int panel, int control, const std::string& value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.setText(value)) return -1;
    d_->showValue(*c);
    return 0;
}

void QtProvider::Impl::showValue(QtCtrl& c) {
    const QSignalBlocker block(c.w.data());  // a value set from code runs no callback
    c.view->showValue(c);
}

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
                    c.caption = new QLabel(label, w->parentWidget());
                    restyle(c);
                    c.caption->adjustSize();
                }
                break;
            }
            case ATTR_TEXT_FONT: {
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
    placeCaption(c);
}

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

int QtProvider::NewCtrl(int panel, int style, const std::string& label, int top, int left) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || style != CTRL_TEXT_MSG) return -1;
    int id = 1;
    if (!p->ctrls.empty()) id = p->ctrls.rbegin()->first + 1;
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
    c->sizeToText = true;
    QWidget* w = d_->buildControl(*c, p->w);
    w->show();
    d_->watch(w, panel, id);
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
    if (pix.width() > l->width() || pix.height() > l->height())
        pix = pix.scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    l->setPixmap(pix);
    return 0;
}

int QtProvider::SetCtrlToolTipAttribute(int panel, int control, const std::string& text) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c) return -1;
    c->w->setToolTip(toQ(text));
    return 0;
}

// ---- graphs -------------------------------------------------------------------------------------

int QtProvider::PlotXY(int panel, int control, const double* x, const double* y, int count,
                       int plotStyle, int pointStyle, int lineStyle, int color) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || g->isStripChart()) return -1;
    return g->addXY(x, y, count, plotStyle, pointStyle, lineStyle, color);
}

int QtProvider::PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2,
                              int color, int fillColor) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || g->isStripChart()) return -1;
    return g->addRectangle(x1, y1, x2, y2, color, fillColor);
}

int QtProvider::PlotStripChart(int panel, int control, const double* values, int count) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || !g->isStripChart() || count < 0 || (count > 0 && !values)) return -1;
    g->appendStrip(values, count);
    return 0;
}

int QtProvider::ClearStripChart(int panel, int control) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || !g->isStripChart()) return -1;
    g->clearStrip();
    return 0;
}

int QtProvider::DeleteGraphPlot(int panel, int control, int plot) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g) return -1;
    return g->deletePlot(plot) ? 0 : -1;
}

int QtProvider::SetAxisScalingMode(int panel, int control, int axis, int mode, double min,
                                   double max) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g) return -1;
    return g->setAxis(axis, mode, min, max) ? 0 : -1;
}

int QtProvider::SetGraphCursor(int panel, int control, int cursor, double x, double y) {
    GraphWidget* g = graphWidget(panel, control);
    return g && g->setCursor(cursor, x, y) ? 0 : -1;
}

int QtProvider::GetGraphCursor(int panel, int control, int cursor, double* x, double* y) {
    GraphWidget* g = graphWidget(panel, control);
    return g && g->cursorAt(cursor, x, y) ? 0 : -1;
}

int QtProvider::SetCursorAttribute(int panel, int control, int cursor, int attr, double value) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g) return -1;
    const int v = static_cast<int>(std::lround(value));
    switch (attr) {
        case ATTR_CURSOR_POINT_STYLE:
            return g->setCursorPointStyle(cursor, v) ? 0 : -1;
        case ATTR_CURSOR_COLOR:
            return g->setCursorColor(cursor, v) ? 0 : -1;
        default:
            return -1;
    }
}

int QtProvider::SetTraceAttribute(int panel, int control, int trace, int attr, double value) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || !g->isStripChart()) return -1;
    const int v = static_cast<int>(std::lround(value));
    switch (attr) {
        case ATTR_TRACE_COLOR:
            return g->setTraceColor(trace, v) ? 0 : -1;
        case ATTR_TRACE_VISIBLE:
            return g->setTraceVisible(trace, v != 0) ? 0 : -1;
        default:
            return -1;
    }
}

}  // namespace kvex
