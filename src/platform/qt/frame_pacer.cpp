#include "platform/qt/frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kvex {

namespace {
constexpr int kHoldOffLookMs = 1;
}  // namespace

FramePacer::FramePacer(double frameMs, QObject* parent) : QObject(parent) {
    if (!(frameMs > 0)) {
        double hz = 60;
        if (QScreen* s = QGuiApplication::primaryScreen())
            if (s->refreshRate() >= 1) hz = s->refreshRate();
        frameMs = 1000.0 / hz;
    }
    frameNs_ = static_cast<qint64>(frameMs * 1e6);
    clock_.start();
}

FramePacer::~FramePacer() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void FramePacer::install() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() != QEvent::UpdateRequest || !obj->isWidgetType() ||
        !static_cast<QWidget*>(obj)->isWindow())
        return false;
    auto it = windows_.find(obj);
    if (it == windows_.end()) {
        it = windows_.insert(obj, Window());
        connect(obj, &QObject::destroyed, this, [this](QObject* o) { windows_.remove(o); });
    }
    Window& w = *it;
    if (w.replaying) return false;
    const qint64 now = clock_.nsecsElapsed();
    const bool frameOver = w.last < 0 || now - w.last >= frameNs_;
    const bool heldOffNow = heldOff();
    if (frameOver && !heldOffNow) {
        w.last = now;
        return false;
    }
    if (!w.pending) {
        w.pending = true;
        w.heldOffFrom = heldOffNow ? now : -1;
        ++held_;
        const int toFrameEnd =
            frameOver ? 0 : static_cast<int>(std::ceil((w.last + frameNs_ - now) * 1e-6));
        holdFor(obj, heldOffNow ? std::max(toFrameEnd, kHoldOffLookMs) : toFrameEnd);
    }
    return true;
}

void FramePacer::holdFor(QObject* obj, int ms) {
    QPointer<QObject> target(obj);
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, target] {
        if (target) serve(target);
    });
}

void FramePacer::serve(QObject* obj) {
    auto it = windows_.find(obj);
    if (it == windows_.end()) return;
    if (heldOff()) {
        const qint64 now = clock_.nsecsElapsed();
        if (it->heldOffFrom < 0) it->heldOffFrom = now;
        if (now - it->heldOffFrom < maxHoldOffNs_) {
            holdFor(obj, kHoldOffLookMs);
            return;
        }
    }
    it->pending = false;
    it->heldOffFrom = -1;
    it->replaying = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(obj, &request);
    // The window may be gone after its repaint.
    it = windows_.find(obj);
    if (it != windows_.end()) {
        it->replaying = false;
        it->last = clock_.nsecsElapsed();
    }
}

}  // namespace kvex
