// Repaints of top-level windows at most once per screen frame.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace kvex {

// An application-wide event filter. Qt serves a window's update request at the next
// event pass, so a loop that redraws on every pass repaints the window on every pass;
// this holds back a request that comes sooner than one frame after the last repaint and
// serves it at the frame's end. Qt keeps collecting the dirty areas meanwhile (it posts
// no second request while one is outstanding), so the held repaint shows the latest state.
//
// The frame adapts to the processor: a window's repaints take at most a set share of
// the clock (their time as the clock sees it, so a processor that is shared, throttled
// or slow makes them dearer), and while the thread waits for a processor more than a
// little between two repaints the frame doubles, up to a quarter of a second; it comes
// back to the screen's once the processor is there again.
class FramePacer : public QObject {
public:
    // frameMs <= 0: the primary screen's refresh interval (60 Hz when unknown).
    explicit FramePacer(double frameMs = 0, QObject* parent = nullptr);
    ~FramePacer() override;

    // Installs the filter on the application.
    void install();
    // While this says so, a repaint is held back too and looked at again a millisecond
    // later: it would come between a reply the station has taken and its next request.
    // A line that keeps it true (replies back to back) delays a repaint by at most
    // maxMs, or the screen would starve.
    void setHoldOff(std::function<bool()> holdOff, int maxMs = 2) {
        holdOff_ = std::move(holdOff);
        maxHoldOffNs_ = qint64(maxMs) * 1000000;
    }

    // Called with a window just before each repaint of it is served: what was held for
    // it is shown now.
    void setBeforePaint(std::function<void(QObject* window)> beforePaint) {
        beforePaint_ = std::move(beforePaint);
    }
    // A change of the window's picture made now shows at its next repaint at the
    // earliest, which is not yet due: one is held back, or the last was less than a
    // frame ago.
    bool frameOpen(QObject* window) const;

    // Where the thread's time spent waiting for a processor comes from (ns, -1 when
    // unknown); by default the system's account of the calling thread.
    void setWaitSource(std::function<qint64()> waited) { waited_ = std::move(waited); }
    static qint64 ThreadWaitedNs();

    // Serves now the held repaints whose frame is over or ends within `early` of a frame
    // (0.1: a tenth), unless held off. An event loop that calls this before it sleeps
    // spares a wake-up of its own for a repaint that falls due just after.
    void serveDue(double early);

    double frameMs() const { return frameNs_ * 1e-6; }
    long heldBack() const { return held_; }
    // The frame now in force for a window: the screen's, or longer while its repaints
    // cost more than their share of the clock. Milliseconds.
    double windowFrameMs(QObject* window) const;

    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    struct Window {
        qint64 last = -1;      // clock time of the last repaint served, ns
        qint64 cost = 0;       // a repaint's clock time, smoothed, ns
        qint64 frame = 0;      // the frame in force, ns
        double stretch = 1;    // the screen's frames a frame takes while the processor is short
        qint64 waitedAt = -1;  // the thread's wait for a processor at the last repaint, ns
        bool pending = false;
        bool replaying = false;
        qint64 heldOffFrom = -1;  // clock time the pending repaint was first held off, ns
        qint64 dueAt = -1;        // clock time the pending repaint is to be served, ns
    };
    // `slot`: the clock time the repaint counts as made at, when later than now.
    void serve(QObject* obj, qint64 slot = -1);
    void paint(QObject* obj, Window& w, qint64 slot = -1);  // the repaint, timed
    void holdFor(Window& w, int ms);                        // serves the window's repaint in ms
    void serveOnTime();  // the timer: every held repaint that is due
    void serveAll(const std::vector<std::pair<QPointer<QObject>, qint64>>& due);
    void rearm();  // the timer for the earliest held repaint
    bool heldOff() const { return holdOff_ && holdOff_(); }

    QElapsedTimer clock_;
    QTimer timer_;
    qint64 frameNs_;
    QHash<QObject*, Window> windows_;
    long held_ = 0;
    std::function<bool()> holdOff_;
    std::function<void(QObject*)> beforePaint_;
    std::function<qint64()> waited_ = &FramePacer::ThreadWaitedNs;
    qint64 maxHoldOffNs_ = 0;
};

}  // namespace kvex
