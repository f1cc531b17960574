// Automatic reconnect on a real pseudo-terminal: the sensor program is ended (its
// terminal goes away) and started again on the same link path while the station runs.
#include <algorithm>

#include "e2e_fixture.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "station/face.h"

using namespace kvex;

namespace e2e {
namespace {

class Reconnecting : public Journey {
protected:
    void Launch() {
        StartSim({"--unpaced"});
        if (HasFatalFailure()) return;
        WriteIni("[CONNECTION]\r\nAuto reconnect = 1\r\n" + PortsOnlyIni());
        StartStation();
        ASSERT_EQ(autoreconnect_flag, 1);
        ASSERT_EQ(Num(pConn, CONN_CHKRECONNECT), 1);
    }
    // The sensor program goes away at `at` and comes back `away` seconds later.
    void TakeTheSensorAway(double at, double away) {
        After(at, [this] { StopSim(); });
        After(at + away, [this] { StartSim({"--unpaced"}); });
    }
    // Every status text the main status line showed, in order, without repeats.
    void WatchStatus() {
        Every(0.01, [this] {
            const std::string s = Status();
            if (seen.empty() || seen.back() != s) seen.push_back(s);
            return true;
        });
    }
    std::vector<std::string> seen;

    // Data lines and reconnect markers of a recorder file behind its `header` lines.
    struct FileShape {
        int markers = 0;
        size_t data = 0, dataBeforeMarker = 0;
    };
    static FileShape ShapeOf(const std::string& file, size_t header) {
        FileShape shape;
        const auto lines = Lines(file);
        for (size_t i = header; i < lines.size(); ++i) {
            if (lines[i].rfind("RECONNECTED:\t", 0) == 0) {
                ++shape.markers;
                shape.dataBeforeMarker = shape.data;
            } else {
                ++shape.data;
            }
        }
        return shape;
    }
};

TEST_F(Reconnecting, RunGoesOnAfterTheTerminalIsClosedAndMadeAgain) {
    Launch();
    ASSERT_GE(connectResult, 0);
    WatchStatus();
    long samplesAtLoss = -1;
    After(1.0, [&] { samplesAtLoss = ReadLinkCounters().session.samples; });
    TakeTheSensorAway(1.0, 0.8);
    After(6.0, [this] { Click(pPA, PA_BTNSTOP); });
    Click(pPA, PA_BTNRUN);  // returns once STOP ended the loop
    StopTimers();

    const auto lost = std::find(seen.begin(), seen.end(),
                                "sensor line lost - reconnecting, try 1 (STOP cancels)");
    ASSERT_NE(lost, seen.end());
    ASSERT_GT(samplesAtLoss, 10);
    EXPECT_NE(std::find(lost, seen.end(), "Line Ok!"), seen.end());  // RUN asked again
    EXPECT_GT(ReadLinkCounters().session.samples, samplesAtLoss + 20);
    EXPECT_TRUE(Usable(pPA, PA_BTNRUN));
}

// VIDEO says what it does while the line is away, as RUN does: each try, then the line
// back, and the video cycles go on.
TEST_F(Reconnecting, VideoSaysEachTryAndGoesOnOnceTheTerminalIsBack) {
    Launch();
    ASSERT_GE(connectResult, 0);
    // What both faces are told, and the video cycles that came in.
    struct Told : LinkEvents {
        std::vector<std::pair<double, std::string>> texts;
        std::vector<double> cycles;
        void StatusText(StatusScope scope, const std::string& text) override {
            if (scope == StatusScope::All) texts.emplace_back(Timer(), text);
        }
        void VideoCycleReceived(const VideoCycle&) override { cycles.push_back(Timer()); }
    } told;
    StationObservers().Add(&told);
    // Away long enough for two failed tries even when a loaded machine notices the loss
    // a couple of seconds late (tries 0.5, 1.5 and 3.5 s after it is noticed).
    TakeTheSensorAway(1.0, 5.0);
    After(12.0, [this] { Click(pPA, PA_BTNSTOP); });
    Click(pPA, PA_BTNVIDEO);  // returns once STOP ended the loop
    StopTimers();
    StationObservers().Remove(&told);

    const auto& texts = told.texts;
    auto at = [&](const std::string& text) {
        return std::find_if(texts.begin(), texts.end(),
                            [&](const auto& t) { return t.second == text; });
    };
    const auto firstTry = at("sensor line lost - reconnecting, try 1 (STOP cancels)");
    ASSERT_NE(firstTry, texts.end());
    const auto back = at("sensor line back - resumed");
    ASSERT_NE(back, texts.end());
    ASSERT_LT(firstTry, back);
    // From the first try until the line is back the tries are said one after the other
    // (beside what a try's own line check says), never the loss again; the loss itself,
    // when it is said, is followed by the first try.
    const std::string tryText = "sensor line lost - reconnecting, try ";
    int n = 1;
    for (auto it = firstTry; it != back; ++it) {
        EXPECT_NE(it->second, "sensor port lost - reconnect");
        if (it->second.rfind(tryText, 0) == 0) {
            EXPECT_EQ(it->second, tryText + std::to_string(n++) + " (STOP cancels)");
        }
    }
    EXPECT_GE(n, 3);  // the terminal was away for more than the first two tries
    const auto lost = at("sensor port lost - reconnect");
    if (lost != texts.end()) {
        EXPECT_EQ(lost + 1, firstTry);
        // A loss a write finds starts the tries at once; one that falls into a video
        // block's read is found only by that block's 2-s wait.
        EXPECT_LT(firstTry->first - lost->first, 2.5);
    }
    const double backAt = back->first;
    EXPECT_GE(
        std::count_if(told.cycles.begin(), told.cycles.end(), [&](double t) { return t > backAt; }),
        2);
}

TEST_F(Reconnecting, DesktopRecordingGoesOnInTheSameFileBehindAMarker) {
    Launch();
    ASSERT_GE(connectResult, 0);
    Click(pPA, PA_TOGGBTN_RECORDER);
    Enter(pRec, REC_NEDITRECTIME, 0.02);
    Enter(pRec, REC_NEDITRECSAMPLES, 150);
    const std::string path = Text(pRec, REC_TBOXFILENAME);
    std::string atLoss;
    double samplesAtLoss = -1;
    After(1.2, [&] {
        atLoss = ReadFile(path);
        samplesAtLoss = Num(pRec, REC_NUMSAMPLE);
    });
    TakeTheSensorAway(1.2, 0.6);
    Click(pRec, REC_CBTNSTARTRECORD);  // returns when the recording is done
    StopTimers();

    EXPECT_EQ(Status(), "Data-Recorder completed successfully!");
    EXPECT_EQ(Num(pRec, REC_NUMSAMPLE), 150);
    const std::string file = ReadFile(path);
    // Everything taken before the loss was on disk when it happened, and is still there.
    ASSERT_EQ(file.substr(0, atLoss.size()), atLoss);
    constexpr size_t kHeader = 10;
    ASSERT_GT(samplesAtLoss, 5);
    EXPECT_EQ(Lines(atLoss).size(), kHeader + static_cast<size_t>(samplesAtLoss));
    const FileShape shape = ShapeOf(file, kHeader);
    EXPECT_EQ(shape.markers, 1);
    EXPECT_EQ(shape.data, 150u);  // nothing twice, nothing lost
    EXPECT_GE(shape.dataBeforeMarker, static_cast<size_t>(samplesAtLoss));
}

// The touch face's timer recorder runs while no loop does; it brings the line back itself
// and records on in the same file.
TEST_F(Reconnecting, TouchTimerRecordingGoesOnInTheSameFileBehindAMarker) {
    Launch();
    ASSERT_GE(connectResult, 0);
    Click(pPA, PA_TOGGBTNTOUCHPANEL);
    ASSERT_EQ(tsd_flag, 1);
    Click(pTSD, TSD_TTOGG_RECORDER);
    ASSERT_EQ(Num(pTRec, TREC_RBTOUTFILE), 1);
    ASSERT_EQ(Num(pTRec, TREC_NUMINCTIME), 1.0);
    const std::string path = dir + "/RECORD.DAT";
    WatchStatus();
    Click(pTRec, TREC_TBTN_TSDSTARTRECORD);
    double t0 = Timer();
    while (recidx < 3 && Timer() - t0 < 8.0) ProcessSystemEvents();
    ASSERT_EQ(recidx, 3);
    const std::string atLoss = ReadFile(path);
    const int samplesAtLoss = recidx;
    TakeTheSensorAway(0.2, 0.8);
    t0 = Timer();
    while (recidx < samplesAtLoss + 4 && Timer() - t0 < 25.0) ProcessSystemEvents();
    Click(pTRec, TREC_PICBTN_TSDSTOPRECORD);
    Pump(0.2);
    StopTimers();

    EXPECT_NE(std::find(seen.begin(), seen.end(),
                        "sensor line lost - reconnecting, try 1 (stop the recorder to cancel)"),
              seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "sensor line back - resumed"), seen.end());
    ASSERT_GE(recidx, samplesAtLoss + 4);
    const std::string file = ReadFile(path);
    ASSERT_EQ(file.substr(0, atLoss.size()), atLoss);
    constexpr size_t kHeader = 9;  // the touch form has no sample-count line
    EXPECT_EQ(Lines(atLoss).size(), kHeader + static_cast<size_t>(samplesAtLoss));
    const FileShape shape = ShapeOf(file, kHeader);
    EXPECT_EQ(shape.markers, 1);
    EXPECT_EQ(shape.data, static_cast<size_t>(recidx));  // nothing twice, nothing lost
    EXPECT_EQ(shape.dataBeforeMarker, static_cast<size_t>(samplesAtLoss));
}

}  // namespace
}  // namespace e2e
