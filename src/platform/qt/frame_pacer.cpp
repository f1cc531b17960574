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
#include <cstdio>
#include <utility>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kvex {

namespace {
constexpr int kHoldOffLookMs = 1;
// A window's repaints take at most an eighth of the clock: more often than that, and
// a processor that is short would be spent on the screen instead of the line.
constexpr qint64 kCostShare = 8;
// However dear its repaints, a window shows what is new four times a second.
constexpr qint64 kMaxFrameNs = 250'000'000;
// Waiting for a processor more than this share of the time between two repaints means
// the processor is short (a quota, a slow machine, busy neighbours): the frame doubles;
// otherwise it halves back towards the screen's at each repaint.
constexpr double kShortShare = 0.05;

}  // namespace

// How long this thread has been ready to run and waited for a processor. Asked at
// every repaint: the file stays open (one per thread, as it tells of the thread that
// opened it) and is read again from its start.
qint64 FramePacer::ThreadWaitedNs() {
#ifdef __linux__
    thread_local const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[96];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return -1;
    buf[n] = 0;
    unsigned long long ran = 0, waited = 0;
    if (std::sscanf(buf, "%llu %llu", &ran, &waited) != 2) return -1;
    return static_cast<qint64>(waited);
#else
    return -1;
#endif
}

double FramePacer::windowFrameMs(QObject* window) const {
    const auto it = windows_.constFind(window);
    return (it == windows_.cend() ? frameNs_ : std::max(frameNs_, it->frame)) * 1e-6;
}

FramePacer::FramePacer(double frameMs, QObject* parent) : QObject(parent) {
    if (!(frameMs > 0)) {
        double hz = 60;
        if (QScreen* s = QGuiApplication::primaryScreen())
            if (s->refreshRate() >= 1) hz = s->refreshRate();
        frameMs = 1000.0 / hz;
    }
    frameNs_ = static_cast<qint64>(frameMs * 1e6);
    clock_.start();
    // One timer for all held repaints, moved as they are served: a repaint that an event
    // pass served first leaves no wake-up behind.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { serveOnTime(); });
}

bool FramePacer::frameOpen(QObject* window) const {
    const auto it = windows_.constFind(window);
    if (it == windows_.cend() || it->last < 0) return false;
    return it->pending || clock_.nsecsElapsed() - it->last < std::max(frameNs_, it->frame);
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
    const qint64 frame = std::max(frameNs_, w.frame);
    const bool frameOver = w.last < 0 || now - w.last >= frame;
    const bool heldOffNow = heldOff();
    if (frameOver && !heldOffNow) {
        paint(obj, w);
        return true;  // served in its place
    }
    if (!w.pending) {
        w.pending = true;
        w.heldOffFrom = heldOffNow ? now : -1;
        ++held_;
        const int toFrameEnd =
            frameOver ? 0 : static_cast<int>(std::ceil((w.last + frame - now) * 1e-6));
        holdFor(w, heldOffNow ? std::max(toFrameEnd, kHoldOffLookMs) : toFrameEnd);
    }
    return true;
}

void FramePacer::holdFor(Window& w, int ms) {
    w.dueAt = clock_.nsecsElapsed() + qint64(ms) * 1000000;
    rearm();
}

void FramePacer::rearm() {
    qint64 first = -1;
    for (const Window& w : std::as_const(windows_))
        if (w.pending && (first < 0 || w.dueAt < first)) first = w.dueAt;
    if (first < 0) {
        timer_.stop();
        return;
    }
    const qint64 left = first - clock_.nsecsElapsed();
    timer_.start(left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000));
}

void FramePacer::serveAll(const std::vector<std::pair<QPointer<QObject>, qint64>>& due) {
    // A repaint may close windows.
    for (const auto& [obj, slot] : due)
        if (obj) serve(obj, slot);
    rearm();
}

void FramePacer::serveOnTime() {
    const qint64 now = clock_.nsecsElapsed();
    std::vector<std::pair<QPointer<QObject>, qint64>> due;
    for (auto it = windows_.cbegin(); it != windows_.cend(); ++it)
        if (it->pending && it->dueAt <= now) due.emplace_back(it.key(), -1);
    serveAll(due);
}

void FramePacer::serveDue(double early) {
    if (!timer_.isActive() || heldOff()) return;  // nothing held, or not now
    const qint64 now = clock_.nsecsElapsed();
    std::vector<std::pair<QPointer<QObject>, qint64>> due;
    for (auto it = windows_.cbegin(); it != windows_.cend(); ++it) {
        if (!it->pending || it->heldOffFrom >= 0) continue;
        const qint64 frame = std::max(frameNs_, it->frame);
        // Served early, the repaint counts as made at its frame's end: the frames keep
        // their length, and the window is repainted no more often than before.
        if (now >= it->last + frame - static_cast<qint64>(early * frame))
            due.emplace_back(it.key(), it->last + frame);
    }
    if (!due.empty()) serveAll(due);
}

void FramePacer::serve(QObject* obj, qint64 slot) {
    auto it = windows_.find(obj);
    if (it == windows_.end() || !it->pending) return;
    if (heldOff()) {
        const qint64 now = clock_.nsecsElapsed();
        if (it->heldOffFrom < 0) it->heldOffFrom = now;
        if (now - it->heldOffFrom < maxHoldOffNs_) {
            holdFor(*it, kHoldOffLookMs);
            return;
        }
    }
    it->pending = false;
    it->heldOffFrom = -1;
    it->dueAt = -1;
    paint(obj, *it, slot);
}

void FramePacer::paint(QObject* obj, Window& w, qint64 slot) {
    const qint64 from = clock_.nsecsElapsed();
    const qint64 waited = waited_ ? waited_() : -1;
    if (waited >= 0 && w.waitedAt >= 0 && w.last >= 0 && from > w.last) {
        const bool shortOfProcessor = (waited - w.waitedAt) > kShortShare * (from - w.last);
        w.stretch = shortOfProcessor ? std::min(w.stretch * 2, double(kMaxFrameNs) / frameNs_)
                                     : std::max(1.0, w.stretch / 2);
    }
    w.waitedAt = waited;
    w.last = std::max(from, slot);
    w.replaying = true;
    if (beforePaint_) beforePaint_(obj);
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(obj, &request);
    // The window may be gone after its repaint, and the table rearranged.
    auto it = windows_.find(obj);
    if (it == windows_.end()) return;
    it->replaying = false;
    const qint64 took = clock_.nsecsElapsed() - from;
    it->cost = it->cost == 0 ? took : it->cost + (took - it->cost) / 4;
    const qint64 wanted = std::max(it->cost * kCostShare, qint64(it->stretch * frameNs_));
    it->frame = std::clamp(wanted, frameNs_, std::max(frameNs_, kMaxFrameNs));
}

}  // namespace kvex
