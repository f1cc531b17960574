// Input from widgets to the callbacks: clicks, keys, shortcuts.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_impl.h"
#include "platform/qt/qt_provider.h"

namespace kvex {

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
    if (t == QEvent::Show) {
        // A value that waited for its control to be shown goes in before it is painted.
        const QVariant vp = obj->property("kvexPanel");
        if (!vp.isValid()) return false;
        QtCtrl* c = d_->ctrl(vp.toInt(), obj->property("kvexCtrl").toInt());
        if (c && c->w == obj) d_->showWhenShown(*c);
        return false;
    }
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

}  // namespace kvex
