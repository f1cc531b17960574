// Automatic reconnect on a real pseudo-terminal: the sensor program is ended (its
// terminal goes away) and started again on the same link path while the station runs.
#include <algorithm>

#include "e2e_fixture.h"
#include "link/link_counters.h"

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
    const auto lines = Lines(file);
    int markers = 0;
    size_t data = 0, dataBeforeMarker = 0;
    for (size_t i = kHeader; i < lines.size(); ++i) {
        if (lines[i].rfind("RECONNECTED:\t", 0) == 0) {
            ++markers;
            dataBeforeMarker = data;
        } else {
            ++data;
        }
    }
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(data, 150u);  // nothing twice, nothing lost
    EXPECT_GE(dataBeforeMarker, static_cast<size_t>(samplesAtLoss));
}

}  // namespace
}  // namespace e2e
