// The bytes the station writes to the line, and when, over a fixed session against the
// simulated pair: start-up, GET, SEND, teach, RUN and VIDEO on both faces, shutdown.
// The log is kept in fixtures/wire_log.txt; any change of a byte or of a pause between
// two writes shows up as a difference. KVEX_RECORD_WIRE_LOG=1 rewrites the file (do that
// only when the wire is meant to change).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "platform/headless/headless.h"
#include "platform/layout.h"
#include "platform/platform.h"
#include "sensor/sensor_pair.h"
#include "station/callbacks.h"
#include "station/startup.h"
#include "text_file.h"

using namespace kvex;

namespace {

const std::string kLogPath = std::string(KVEX_SOURCE_DIR) + "/tests/station/fixtures/wire_log.txt";

// One line per write: virtual time in microseconds, the step it belongs to, the bytes.
std::string LogLine(const std::string& step, const HeadlessProvider::Written& w) {
    char head[64];
    std::snprintf(head, sizeof head, "%12lld %-14s", std::llround(w.time * 1e6), step.c_str());
    std::string line = head;
    for (uint8_t b : w.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    return line;
}

class WireLog {
public:
    explicit WireLog(HeadlessProvider& hp) : hp_(hp) {}
    // Logs every write since the last call under `step`.
    // A quiet spell first, so that late replies of the step settle before the next.
    void Take(const std::string& step) {
        hp_.runFor(0.3);
        const auto& all = hp_.written(1);
        for (; seen_ < all.size(); ++seen_) lines_.push_back(LogLine(step, all[seen_]));
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    HeadlessProvider& hp_;
    size_t seen_ = 0;
    std::vector<std::string> lines_;
};

std::vector<std::string> RecordSession() {
    kvexsim::SensorPair pair;
    HeadlessProvider hp;
    hp.install();
    RegisterStationCallbacks();
    hp.attachSensorPair(1, &pair);
    WireLog log(hp);

    int connectResult = 0;
    EXPECT_EQ(StartStation(kLayoutResourceName, &connectResult), 0) << hp.lastError();
    EXPECT_EQ(connectResult, 1);
    SetSendPreview(false);  // the session records the transfers themselves
    log.Take("start-up");

    auto pressThenStop = [&](int panel, int start, int stop, double seconds) {
        hp.after(seconds, [&hp, panel, stop] { hp.press(panel, stop); });
        EXPECT_TRUE(hp.press(panel, start)) << start;
    };

    EXPECT_TRUE(hp.press(pPA, PA_BTNGET));
    log.Take("get");
    EXPECT_TRUE(hp.press(pPA, PA_BTNSEND));
    log.Take("send");
    EXPECT_TRUE(hp.press(pPA, PA_BUTTONTEACH));
    log.Take("teach");
    pressThenStop(pPA, PA_BTNRUN, PA_BTNSTOP, 0.5);
    log.Take("run");
    pressThenStop(pPA, PA_BTNVIDEO, PA_BTNSTOP, 0.5);
    log.Take("video");

    EXPECT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));
    EXPECT_EQ(tsd_flag, 1);
    log.Take("touch");
    EXPECT_TRUE(hp.press(pTSD, TSD_BTNGET));
    log.Take("touch-get");
    EXPECT_TRUE(hp.press(pTSD, TSD_BTNSEND));
    log.Take("touch-send");
    pressThenStop(pTSD, TSD_BTNRUN, TSD_BTNSTOP, 0.5);
    log.Take("touch-run");
    pressThenStop(pTSD, TSD_BTNVIDEO, TSD_BTNSTOP, 0.5);
    log.Take("touch-video");

    EndStation();
    log.Take("shutdown");
    return log.Lines();
}

TEST(WireLog, SessionWritesTheRecordedBytesAtTheRecordedTimes) {
    const std::vector<std::string> lines = RecordSession();
    ASSERT_FALSE(lines.empty());

    const char* record = std::getenv("KVEX_RECORD_WIRE_LOG");
    if (record && std::string(record) == "1") {
        std::ofstream out(kLogPath, std::ios::binary);
        for (const std::string& l : lines) out << l << '\n';
        ASSERT_TRUE(out.good()) << kLogPath;
        GTEST_SKIP() << "recorded " << lines.size() << " writes to " << kLogPath;
    }

    const std::vector<std::string> expected = testtext::Lines(testtext::ReadFile(kLogPath));
    ASSERT_FALSE(expected.empty()) << "no recorded log at " << kLogPath;
    const size_t n = std::min(lines.size(), expected.size());
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(lines[i], expected[i]) << "first difference at write " << i;
    EXPECT_EQ(lines.size(), expected.size());
}

}  // namespace
