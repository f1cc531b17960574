// Repaints held to one per frame: a burst of updates is painted at most once per frame,
// and the last state is painted once the burst ends.
#include "platform/qt/frame_pacer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace kvex;

namespace {

// A window that remembers how often it was painted and what value it showed last.
class Probe : public QWidget {
public:
    int value = 0;
    int painted = -1;
    int paints = 0;
    int paintUs = 0;  // what a repaint costs, as a slow or short processor makes it

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        painted = value;
        if (paintUs > 0) QThread::usleep(paintUs);
    }
};

QApplication* App() {
    static int argc = 1;
    static char arg0[] = "test_qt_frame_pacer";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = nullptr;
    if (!app) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = new QApplication(argc, argv);
    }
    return app;
}

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
}

// The processor always there when the thread wants it: the frames follow the repaints'
// own cost only, whatever the machine running the test is doing.
qint64 NeverWaited() { return 0; }

struct Burst {
    int paints;
    qint64 elapsedMs;
};

// Updates the probe about every millisecond, with an event pass after each, as a
// station loop does.
Burst RunBurst(Probe& probe, int updates) {
    const int before = probe.paints;
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= updates; ++i) {
        probe.value = i;
        probe.update();
        QCoreApplication::processEvents();
        QThread::usleep(1000);
    }
    return {probe.paints - before, t.elapsed()};
}

class FramePacerTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        owned = std::make_unique<Probe>();
        owned->resize(200, 100);
        owned->show();
        Pump(50);
    }
    std::unique_ptr<Probe> owned;
    Probe& probe() { return *owned; }
};

TEST_F(FramePacerTest, WithoutPacerEveryPassRepaints) {
    // The fault the pacer exists for: without it a redraw per pass is a repaint per pass.
    const Burst b = RunBurst(probe(), 60);
    EXPECT_GT(b.paints, 40);
}

TEST_F(FramePacerTest, BurstIsPaintedAtMostOncePerFrame) {
    FramePacer pacer(20.0);
    pacer.setWaitSource(NeverWaited);
    pacer.install();
    const Burst b = RunBurst(probe(), 60);
    // One frame may already be under way when the burst starts, one ends it.
    EXPECT_LE(b.paints, b.elapsedMs / 20 + 2);
    EXPECT_GE(b.paints, 1);
    EXPECT_GT(pacer.heldBack(), 0);
}

TEST_F(FramePacerTest, LastStateIsPaintedAfterTheBurst) {
    FramePacer pacer(20.0);
    pacer.setWaitSource(NeverWaited);
    pacer.install();
    RunBurst(probe(), 30);
    Pump(60);
    EXPECT_EQ(probe().painted, 30);
}

TEST_F(FramePacerTest, WindowClosedWhileHeldIsSafe) {
    FramePacer pacer(20.0);
    pacer.setWaitSource(NeverWaited);
    pacer.install();
    auto* other = new Probe;
    other->resize(100, 50);
    other->show();
    Pump(30);
    other->update();
    QCoreApplication::processEvents();
    other->value = 1;
    other->update();
    QCoreApplication::processEvents();  // held back now
    ASSERT_GT(pacer.heldBack(), 0);
    delete other;
    Pump(60);  // the held repaint's timer finds no window
    // The pacer still serves the windows that remain.
    probe().value = 7;
    probe().update();
    Pump(60);
    EXPECT_EQ(probe().painted, 7);
}

TEST_F(FramePacerTest, ARepaintWaitsWhileHeldOffAndFollowsOnceReleased) {
    // The station has taken a reply and not yet sent its next request: no repaint now,
    // however long ago the last one was, and the latest state once it may.
    FramePacer pacer(20.0);
    pacer.setWaitSource(NeverWaited);
    bool holdOff = false;
    pacer.setHoldOff([&holdOff] { return holdOff; }, 1000);
    pacer.install();
    Pump(40);  // a frame since the fixture's first paint
    holdOff = true;
    probe().value = 1;
    probe().update();
    Pump(60);
    EXPECT_NE(probe().painted, 1);
    probe().value = 2;
    probe().update();
    holdOff = false;
    Pump(10);
    EXPECT_EQ(probe().painted, 2);
}

TEST_F(FramePacerTest, AHoldOffThatNeverEndsDelaysARepaintOnlyBriefly) {
    // Replies back to back keep the station about to answer at almost every look; the
    // screen must still be repainted, a little late, and not a frame at a time later.
    FramePacer pacer(20.0);
    pacer.setWaitSource(NeverWaited);
    pacer.setHoldOff([] { return true; }, 2);
    pacer.install();
    Pump(40);
    for (int value : {1, 2}) {
        probe().value = value;
        probe().update();
        Pump(30);  // the frame is over and the hold-off bound too
        EXPECT_EQ(probe().painted, value);
    }
}

TEST_F(FramePacerTest, DearRepaintsAreSpacedSoThatTheyTakeAnEighthOfTheClock) {
    // 5 ms a repaint: with 10 ms frames the window would take half the processor.
    FramePacer pacer(10.0);
    pacer.setWaitSource(NeverWaited);
    pacer.install();
    probe().paintUs = 5000;
    const Burst b = RunBurst(probe(), 300);
    EXPECT_GE(pacer.windowFrameMs(&probe()), 8 * 5.0);
    // At least 40 ms apart once the first repaints have shown their cost.
    EXPECT_LE(b.paints, b.elapsedMs / 40 + 4) << "in " << b.elapsedMs << " ms";
    EXPECT_GE(b.paints, 2);
    // Cheap again: the screen's frame comes back.
    probe().paintUs = 0;
    RunBurst(probe(), 300);
    EXPECT_LT(pacer.windowFrameMs(&probe()), 30.0);
    Pump(60);
    EXPECT_EQ(probe().painted, 300);
}

TEST_F(FramePacerTest, EvenTheDearestRepaintsComeFourTimesASecond) {
    FramePacer pacer(10.0);
    pacer.setWaitSource(NeverWaited);
    pacer.install();
    probe().paintUs = 100000;
    for (int i = 1; i <= 3; ++i) {
        probe().value = i;
        probe().update();
        Pump(300);
    }
    EXPECT_LE(pacer.windowFrameMs(&probe()), 250.0);
    EXPECT_GE(pacer.windowFrameMs(&probe()), 200.0);
    probe().value = 4;
    probe().update();
    Pump(400);
    EXPECT_EQ(probe().painted, 4);
}

TEST_F(FramePacerTest, AShortProcessorStretchesTheFrameAndItComesBack) {
    // Cheap repaints, but the thread waits for a processor a third of the time, as on a
    // slow machine, under a quota or beside busy neighbours.
    FramePacer pacer(10.0);
    QElapsedTimer clock;
    clock.start();
    double share = 1.0 / 3;
    qint64 waited = 0, at = 0;
    pacer.setWaitSource([&] {
        const qint64 now = clock.nsecsElapsed();
        waited += static_cast<qint64>(share * (now - at));
        at = now;
        return waited;
    });
    pacer.install();
    const Burst shortOne = RunBurst(probe(), 300);
    EXPECT_GE(pacer.windowFrameMs(&probe()), 80.0);  // doubled at each repaint
    EXPECT_LE(pacer.windowFrameMs(&probe()), 250.0);
    EXPECT_LE(shortOne.paints, 12) << "in " << shortOne.elapsedMs << " ms";
    // The processor back: the screen's frame too, halved back at each repaint.
    share = 0;
    RunBurst(probe(), 900);
    EXPECT_LT(pacer.windowFrameMs(&probe()), 20.0);
    Pump(60);
    EXPECT_EQ(probe().painted, 900);
}

TEST_F(FramePacerTest, AnEventPassServesAHeldRepaintThatIsAlmostDueAndItsTimerStaysQuiet) {
    // A loop about to sleep asks for what is held: a repaint is served then only if its
    // frame ends within the share asked for, never while held off, and once served by
    // the pass it is not painted again by its own timer. Served early, it counts as
    // made at its frame's end, so the frames keep their length.
    FramePacer pacer(1000.0);
    pacer.setWaitSource(NeverWaited);
    bool holdOff = false;
    pacer.setHoldOff([&holdOff] { return holdOff; }, 1000);
    pacer.install();
    probe().value = 1;
    probe().update();
    QCoreApplication::processEvents();  // the first repaint goes at once and opens a frame
    ASSERT_EQ(probe().painted, 1);
    const int paintsBefore = probe().paints;
    probe().value = 2;
    probe().update();
    QCoreApplication::processEvents();  // held for the frame's end
    ASSERT_EQ(probe().painted, 1);

    pacer.serveDue(0.0);  // the frame is far from over
    pacer.serveDue(0.1);
    EXPECT_EQ(probe().painted, 1);
    holdOff = true;
    pacer.serveDue(1.0);  // due within a whole frame, but held off
    EXPECT_EQ(probe().painted, 1);
    holdOff = false;
    probe().value = 3;
    pacer.serveDue(1.0);
    EXPECT_EQ(probe().painted, 3);  // the latest state
    EXPECT_EQ(probe().paints, paintsBefore + 1);

    // The next change waits for a whole frame after the one the early repaint stood for.
    probe().value = 4;
    probe().update();
    QCoreApplication::processEvents();
    pacer.serveDue(1.0);
    EXPECT_EQ(probe().painted, 3);
    Pump(1200);  // past the first held repaint's own time, short of the next frame's end
    EXPECT_EQ(probe().paints, paintsBefore + 1);
    Pump(1000);
    EXPECT_EQ(probe().painted, 4);
}

TEST(FramePacerWait, TheSystemTellsHowLongTheThreadWaited) {
#ifdef __linux__
    const qint64 before = FramePacer::ThreadWaitedNs();
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(FramePacer::ThreadWaitedNs(), before);
#else
    EXPECT_EQ(FramePacer::ThreadWaitedNs(), -1);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
