// Repaints of top-level windows at most once per screen frame.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <functional>

namespace kvex {

// An application-wide event filter. Qt serves a window's update request at the next
// event pass, so a loop that redraws on every pass repaints the window on every pass;
// this holds back a request that comes sooner than one frame after the last repaint and
// serves it at the frame's end. Qt keeps collecting the dirty areas meanwhile (it posts
// no second request while one is outstanding), so the held repaint shows the latest state.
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

    double frameMs() const { return frameNs_ * 1e-6; }
    long heldBack() const { return held_; }

    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    struct Window {
        qint64 last = -1;  // clock time of the last repaint served, ns
        bool pending = false;
        bool replaying = false;
        qint64 heldOffFrom = -1;  // clock time the pending repaint was first held off, ns
    };
    void serve(QObject* obj);
    void holdFor(QObject* obj, int ms);  // serves the window's repaint in ms
    bool heldOff() const { return holdOff_ && holdOff_(); }

    QElapsedTimer clock_;
    qint64 frameNs_;
    QHash<QObject*, Window> windows_;
    long held_ = 0;
    std::function<bool()> holdOff_;
    qint64 maxHoldOffNs_ = 0;
};

}  // namespace kvex
