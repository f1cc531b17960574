// Repaints of top-level windows at most once per screen frame.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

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

    double frameMs() const { return frameNs_ * 1e-6; }
    long heldBack() const { return held_; }

    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    struct Window {
        qint64 last = -1;  // clock time of the last repaint served, ns
        bool pending = false;
        bool replaying = false;
    };
    void serve(QObject* obj);

    QElapsedTimer clock_;
    qint64 frameNs_;
    QHash<QObject*, Window> windows_;
    long held_ = 0;
};

}  // namespace kvex
