// The Link view's texts from a given set of figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_figures.h"

using namespace kvex;

namespace {

// The counts are kept distinct so that a swapped field shows up in the text. The four bad-frame
// kinds add up to 10, the total the dialog must print, and the last minute's time-outs are left
// unset and expected to read as 0.
LinkCounters Busy() {
    LinkCounters c;
    c.session.framesSent = 2431;
    c.session.framesReceived = 2427;
    c.session.timeouts = 1;
    c.session.badFrames[static_cast<int>(BadFrame::Short)] = 1;
    c.session.badFrames[static_cast<int>(BadFrame::Long)] = 2;
    c.session.badFrames[static_cast<int>(BadFrame::WrongCommand)] = 3;
    c.session.badFrames[static_cast<int>(BadFrame::Garbled)] = 4;
    c.session.resyncs = 2;
    c.session.latencyMedian = 99;  // the session's own: the view shows the minute's
    c.lastMinute.framesSent = 600;
    c.lastMinute.framesReceived = 598;
    c.lastMinute.badFrames[static_cast<int>(BadFrame::Garbled)] = 2;
    c.lastMinute.resyncs = 1;
    // Shown with one decimal, so 20.75 must come out as 20.8, just as the rate 47.64 further down
    // becomes 47.6.
    c.lastMinute.latencyMedian = 20.75;
    c.lastMinute.latency99 = 24.5;
    c.lastMinute.latencyMax = 31;
    c.lastMinute.samplesPerSecond = 47.64;
    c.recentLatency = {20.75, 24.5, 31};
    c.lineSamplesPerSecond = 160;
    return c;
}

// The line rate is left at its default here, which has to give the "no port open" text instead of
// a rate the line carries.
LinkCounters Idle() {
    LinkCounters c;  // nothing in the last minute, no port open
    c.session.framesSent = 12;
    c.session.framesReceived = 12;
    return c;
}

TEST(LinkFigures, DialogLinesShowSessionCountsBesideTheLastMinute) {
    const struct {
        const char* name;
        LinkCounters counters;
        std::vector<std::string> lines;
    } cases[] = {
        {"busy line",
         Busy(),
         {"Frames sent 2431, received 2427 (last minute 600 / 598)", "Time-outs 1 (last minute 0)",
          "Bad frames 10: short 1, long 2, command 3, garbled 4 (last minute 2)",
          "Resyncs 2 (last minute 1)", "Latency median 20.8 ms, 99 % 24.5 ms, max 31.0 ms",
          "Samples 47.6/s of 160.0/s the line carries"}},
        {"idle line, no port",
         Idle(),
         {"Frames sent 12, received 12 (last minute 0 / 0)", "Time-outs 0 (last minute 0)",
          "Bad frames 0: short 0, long 0, command 0, garbled 0 (last minute 0)",
          "Resyncs 0 (last minute 0)", "Latency: no reply in the last minute",
          "Samples 0.0/s (no port open)"}},
    };
    // Whole vectors are compared, so a missing, extra or reordered line fails as surely as a wrong
    // number.
    for (const auto& c : cases) EXPECT_EQ(LinkViewLines(c.counters), c.lines) << c.name;
}

// The error count is the last minute's time-outs plus its bad frames: 0 + 2 = 2 for the busy set,
// 3 + 2 = 5 with time-outs added. The minute's one resync is not counted, nor are the session's 10
// bad frames.
TEST(LinkFigures, TouchLineNamesTheMinutesLatencyRateAndFaults) {
    LinkCounters timeouts = Busy();
    timeouts.lastMinute.timeouts = 3;
    const struct {
        const char* name;
        LinkCounters counters;
        const char* line;
    } cases[] = {
        {"busy", Busy(), "20.8 ms  47.6/s  2 err"},
        {"time-outs and bad frames add up", timeouts, "20.8 ms  47.6/s  5 err"},
        {"no reply in the minute", Idle(), "- ms  0.0/s  0 err"},
    };
    for (const auto& c : cases) EXPECT_EQ(TouchLinkLine(c.counters), c.line) << c.name;
}

}  // namespace
