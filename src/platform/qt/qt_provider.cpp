// Panels and controls of the Qt provider.
#include "platform/qt/qt_provider.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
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
    // Bytes that are not valid UTF-8 decode to U+FFFD, and its presence sends the whole string
    // through Latin-1 instead. A lone byte 0xB0 thus becomes the degree sign, while the pair 0xC2
    // 0xB0 gives the same sign by the first way.
    QString u = QString::fromUtf8(s.data(), static_cast<int>(s.size()));
    if (!u.contains(QChar::ReplacementCharacter)) return u;
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

std::string fromQ(const QString& s) {
    // A single character above 0xFF turns the whole string into UTF-8; otherwise each character
    // becomes one Latin-1 byte. The bytes need not match what toQ was given: 0xC2 0xB0 goes in and
    // 0xB0 comes out.
    for (QChar ch : s)
        if (ch.unicode() > 0xFF) return s.toStdString();
    QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The colour is packed as 0xRRGGBB, and bits above the low 24 are dropped: 0xA01020 gives red 160,
// green 16, blue 32.
QColor toColor(int c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

namespace {

// Captions stay one calm size whatever the size of the value under them.
int captionPixelSize(int controlSize) { return std::clamp(controlSize - 1, 10, 12); }
constexpr int kCaptionColor = 0x303030;

// Panels: the close box and a right double-click go to the panel callback, and the
// window stays open until the station decides.
class PanelWidget : public QWidget {
public:
    // The widget knows its panel by handle, not by pointer, because DiscardPanel erases the
    // QtPanel while the widget lives on until its deferred delete.
    PanelWidget(QtProvider::Impl* d, int handle, QWidget* parent)
        : QWidget(parent), d_(d), handle_(handle) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // A sub-panel or pop-up is set off from its parent by a thin grey frame.
        if (!parentWidget()) return;
        QPainter p(this);
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        // drawRect's one-pixel outline reaches one pixel past the given width and height. On a
        // panel 100 wide the shortened rectangle puts the right edge at x 99, the last visible
        // column.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void closeEvent(QCloseEvent* e) override {
        // An accepted close event would make Qt hide the window, so it is refused before the
        // callback gets to run.
        e->ignore();
        d_->deliverPanel(handle_, EVENT_CLOSE, 0, 0);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // The vertical position goes first: a click at x 30, y 12 within the panel is delivered as
        // 12, 30.
        if (e->button() == Qt::RightButton)
            d_->deliverPanel(handle_, EVENT_RIGHT_DOUBLE_CLICK, e->position().toPoint().y(),
                             e->position().toPoint().x());
    }

private:
    QtProvider::Impl* d_;
    int handle_;
};

}  // namespace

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
            // Otherwise Qt would end the event loop by itself as soon as the last visible window
            // closed.
            app->setQuitOnLastWindowClosed(false);
            if (QStyle* s = QStyleFactory::create("Fusion")) app->setStyle(s);
            // One family everywhere; the resource gives sizes and weights only.
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(12);
            app->setFont(f);
        }
    }
}

// One object fills all the roles, so the returned pointers are good only as long as this provider
// lives.
PlatformServices QtProvider::services() { return PlatformServices{this, this, this, this, this}; }

// The whole earlier map is replaced. defaultDevice treats an entry with an empty name like a
// missing one.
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
    // Null for a control of another kind as well as for an unknown handle.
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
    // Qt accepts only pixel sizes above zero, so a size of 0 in the layout becomes 1.
    f.setPixelSize(std::max(1, d.fontSize));
    f.setBold(d.bold);
    setFontIfOther(w, f);
    if (c.caption) {
        QFont cf = c.caption->font();
        // The caption follows the control's size only within narrow limits: size 9 gives 10, size
        // 12 gives 11 and size 24 gives 12.
        cf.setPixelSize(captionPixelSize(d.fontSize));
        cf.setBold(false);
        setFontIfOther(c.caption, cf);
        QPalette cp = c.caption->palette();
        cp.setColor(QPalette::WindowText, toColor(kCaptionColor));
        c.caption->setPalette(cp);
    }
    // The adapter comes last, so what it sets on the widget stands over the font chosen above.
    c.view->restyle(c);
}

// The caller must have set c.panel and c.m already: the kind, the geometry and the link back to
// the provider come from them.
QWidget* QtProvider::Impl::buildControl(QtCtrl& c, QWidget* parent) {
    const ControlDef& d = c.m.def();
    c.view = MakeCtrlAdapter(d.kind);
    QWidget* w = c.view->build(c, parent, CtrlLink{this, c.panel, d.id});
    c.w = w;
    w->setGeometry(d.left, d.top, d.width, d.height);
    // The caption is a sibling of the control, not its child, so that it can lie outside the
    // control's rectangle. It therefore does not follow the control when that is moved, hidden or
    // dimmed; PlaceCaption carries those over.
    if (c.view->hasCaption() && !d.label.empty()) c.caption = new QLabel(toQ(d.label), parent);
    // Styling precedes adjustSize below, because the caption must be measured in its final font.
    restyle(c);
    showValue(c);
    if (c.caption) c.caption->adjustSize();
    return w;
}

// Looked up anew on each use, so the link keeps no pointer to a control that a discard may have
// removed.
QtCtrl* CtrlLink::ctrl() const { return d->ctrl(panel, id); }
void CtrlLink::send(int event) const { d->deliverCtrl(panel, id, event, 0, 0); }
void CtrlLink::tick() const {
    // A tick while a port's connection is made would find the port neither open nor
    // closed; it is dropped as a tick during its own callback is.
    if (d->connecting == 0) d->delivery.tick(panel, id);
}

void PlaceCaption(QtCtrl& c) {
    if (!c.caption || !c.w) return;
    QRect g = c.w->geometry();
    QSize s = c.caption->sizeHint();
    // A lamp has its caption at the right, centred on its height: with left 10 and width 20,
    // right() is 29 and the text starts at 33. Other controls have it one pixel above: top 40 and
    // a text height of 14 give 25, and a result below 0 is held at 0.
    if (c.m.kind() == CtrlKind::Led)
        c.caption->setGeometry(g.right() + 4, g.center().y() - s.height() / 2, s.width(),
                               s.height());
    else
        c.caption->setGeometry(g.left(), std::max(0, g.top() - s.height() - 1), s.width(),
                               s.height());
    // isHidden asks for the control's own state. isVisible would be false for every control while
    // the panel is not shown yet, as in LoadPanel, and the captions would stay hidden after
    // DisplayPanel.
    c.caption->setVisible(!c.w->isHidden());
    c.caption->setEnabled(c.w->isEnabled());
}

// ---- panels --------------------------------------------------------------------------------

int QtProvider::LoadPanel(int parent, const std::string& file, int number) {
    QtPanel* par = nullptr;
    // Parent 0 means a window of its own; an unknown parent fails before anything is read or
    // built.
    if (parent != 0 && !(par = d_->panel(parent))) return -1;
    std::string path = FindResourceFile(file);
    if (path.empty()) {
        std::fprintf(stderr, "layout resource %s not found\n", file.c_str());
        return -1;
    }
    // Each resource file is parsed once and kept by its path, so later changes on disk are not
    // seen. A failed load is not kept, and the next call tries again.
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
    // A copy, because SetPanelAttribute changes the title and colour in it; the cached resource
    // must stay as loaded for the next panel made from it.
    p->def = *def;
    p->callback.name = def->callback;
    auto* w = new PanelWidget(d_.get(), p->handle, par ? par->w.data() : nullptr);
    p->w = w;
    w->setWindowTitle(toQ(def->title));
    // A plain child widget does not fill its background by itself, so a sub-panel would otherwise
    // show its parent's colour.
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
    // Siblings created later lie on top. The two passes keep the resource's order within each
    // group: button A, decoration B, lamp C are built as B, A, C.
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
        // A timer control stays unseen whatever its visible flag says.
        cw->setVisible(cd->visible && cd->kind != CtrlKind::Timer);
        // This must follow the enabling and showing above, since the caption copies both states
        // from the control.
        PlaceCaption(*c);
        d_->watch(cw, p->handle, cd->id);
        p->ctrls[cd->id] = std::move(c);
    }
    // The handle is copied out first, because p is empty once it has been moved into the map.
    int h = p->handle;
    d_->panels[h] = std::move(p);
    return h;
}

int QtProvider::DisplayPanel(int panel) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    p->w->show();
    p->w->raise();
    // Only a top-level window can be activated; a sub-panel is just shown and raised.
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
    // The list grows while it is walked, which reaches every depth: with 2 inside 1 and 3 inside
    // 2, it goes from {1} to {1, 2} to {1, 2, 3}. The index stays good when push_back moves the
    // storage.
    for (size_t i = 0; i < doomed.size(); ++i)
        for (auto& [h, p] : d_->panels)
            if (p->parent == doomed[i]) doomed.push_back(h);
    // Taken before the erase, which drops the record holding it. The sub-panels' widgets are Qt
    // children of this one and are deleted with it.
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
        // A sub-panel is placed relative to its parent, so the area starts at 0, 0.
        area = w->parentWidget()->rect();
    }
    // A panel 200 high in an area 600 high starting at 0 gets top 200. One taller than the area
    // begins above it: 800 in 768 gives -16.
    if (top == VAL_AUTO_CENTER) top = area.top() + (area.height() - w->height()) / 2;
    if (left == VAL_AUTO_CENTER) left = area.left() + (area.width() - w->width()) / 2;
    w->setGeometry(left, top, w->width(), w->height());
    return 0;
}

int QtProvider::SetPanelSize(int panel, int height, int width) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || height < 0 || width < 0) return -1;
    // A window has a fixed size from LoadPanel, and a plain resize would be held to it;
    // setFixedSize moves the limits as well.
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
    // Rounds to the nearest whole number, halves away from zero, so 99.9999 from a calculation
    // counts as 100.
    const int v = static_cast<int>(std::lround(value));
    switch (attr) {
        case ATTR_PANEL_TOP:
            // The other coordinate is passed back as it stands, so only one changes.
            return SetPanelPos(panel, v, g.left());
        case ATTR_PANEL_LEFT:
            return SetPanelPos(panel, g.top(), v);
        case ATTR_PANEL_WIDTH:
            return SetPanelSize(panel, g.height(), v);
        case ATTR_PANEL_HEIGHT:
            return SetPanelSize(panel, v, g.width());
        case ATTR_WINDOW_ZOOM:
            // Only the maximized bit is switched; other window states stay as they are.
            if (v == VAL_MAXIMIZE)
                w->setWindowState(w->windowState() | Qt::WindowMaximized);
            else
                w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
            return 0;
        case ATTR_PANEL_VISIBLE:
            w->setVisible(v != 0);
            return 0;
        case ATTR_BACKCOLOR: {
            // The definition is kept in step because GetPanelAttribute reports the colour from
            // there, not from the palette.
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
        // The panel's own state counts: a sub-panel that was shown reads 1 even while its parent
        // is hidden.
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
    // A panel in a hidden window becomes the active one without bringing that window up.
    if (p->w->window()->isVisible()) p->w->window()->activateWindow();
    // If a control inside the panel has the focus already, it keeps it.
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
    // Needs only the panel's record, not a live widget as the calls above do.
    if (!p) return -1;
    p->callback.install(cb, data);
    return 0;
}

}  // namespace kvex
