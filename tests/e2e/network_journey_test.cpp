// The station with its sensor pair behind a real ser2net on loopback: the pop-up names
// the device server, a rate change reaches the far end over RFC 2217, and RUN goes on
// after the server was killed and started again.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "e2e_fixture.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "station/face.h"
#include "unit/net/ser2net_fixture.h"

using namespace kvex;

namespace e2e {
namespace {

class OverTheNetwork : public Journey {
protected:
    // The sensor program (taking its terminal's rate as the line's) behind ser2net, and
    // COM1 pointed at the server in the settings file.
    void Launch(bool rfc2217, const std::string& extra = "") {
        StartSim({"--follow-line-rate"});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server.start(ptyPath, 19200)) << server.problem;
        url = rfc2217 ? server.rfc2217Url() : server.rawUrl();
        WriteIni(extra + "[PORTS]\r\nCOM1 = " + url + "\r\n");
        StartStation();
    }
    void WatchStatus() {
        Every(0.01, [this] {
            const std::string s = Status();
            if (seen.empty() || seen.back() != s) seen.push_back(s);
            return true;
        });
    }
    bool Seen(const std::string& text) const {
        return std::find(seen.begin(), seen.end(), text) != seen.end();
    }

    nettest::Ser2net server;
    std::string url;
    std::vector<std::string> seen;
};

TEST_F(OverTheNetwork, ThePopupNamesTheServerAndARateChangeReachesTheFarEnd) {
    Launch(true);
    ASSERT_GE(connectResult, 0) << Status();
    EXPECT_EQ(Status().rfind("K-VEX-ZR-MS SIM", 0), 0u) << Status();
    Click(pPA, PA_BTNGET);
    EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");

    Click(pPA, PA_TOGGBTNCONNECT);
    ASSERT_TRUE(provider->panelWidget(pConn)->isVisible());
    EXPECT_EQ(Text(pConn, CONN_TEXTDEVICE), "COM 1 - " + url + " (device server)");
    Shot(pPA, "net-01-device-server");

    EXPECT_EQ(nettest::PtyRate(ptyPath), 19200);
    Choose(pConn, CONN_RINGBAUDRATE, 4);
    Click(pConn, CONN_BTNCHANGEBAUDRATE);
    EXPECT_EQ(Status(), "Baudrate-change OK!");
    // The server set its line to the new rate, and the pair answers there.
    EXPECT_EQ(nettest::PtyRate(ptyPath), 115200);
    Click(pConn, CONN_BTNTRYCONNECT);
    EXPECT_EQ(Status().rfind("K-VEX-ZR-MS SIM", 0), 0u) << Status();
    Click(pConn, CONN_BTNACCEPTCOM);
    Click(pPA, PA_BTNGET);
    EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");
}

TEST_F(OverTheNetwork, RunGoesOnAfterTheServerIsKilledAndStartedAgain) {
    Launch(true, "[CONNECTION]\r\nAuto reconnect = 1\r\n");
    ASSERT_GE(connectResult, 0) << Status();
    // Every text all status lines are told, as it is told.
    struct Told : LinkEvents {
        std::vector<std::string> texts, every;
        void StatusText(StatusScope scope, const std::string& text) override {
            if (scope == StatusScope::All) texts.push_back(text);
            every.push_back(std::to_string(Timer()) + " " + text);
        }
    } told;
    StationObservers().Add(&told);
    WatchStatus();
    long samplesAtLoss = -1;
    After(1.0, [&] {
        samplesAtLoss = ReadLinkCounters().session.samples;
        server.stop(SIGKILL);  // as a crash: no goodbye on the connection
    });
    After(1.8, [&] { EXPECT_TRUE(server.start(ptyPath, 19200)) << server.problem; });
    // The first try that reaches the server again may meet the tail of a reply the crash
    // cut off, and fail its line check; the one after it (2 s later) is in time too.
    After(12.0, [this] { Click(pPA, PA_BTNSTOP); });
    Click(pPA, PA_BTNRUN);  // returns once STOP ended the loop
    StopTimers();
    StationObservers().Remove(&told);

    ASSERT_GT(samplesAtLoss, 10);
    // Reported as a pulled adapter is, with what the connection says, then the tries.
    const auto& texts = told.texts;
    const auto lost =
        std::find(texts.begin(), texts.end(), "sensor port lost (connection lost) - reconnect");
    ASSERT_NE(lost, texts.end()) << ::testing::PrintToString(texts);
    ASSERT_NE(lost + 1, texts.end());
    EXPECT_EQ(lost[1], "sensor line lost - reconnecting, try 1 (STOP cancels)");
    EXPECT_NE(std::find(lost, texts.end(), "sensor line back - resumed"), texts.end())
        << ::testing::PrintToString(told.every) << "\nser2net: " << server.log();
    const auto firstTry = std::find(seen.begin(), seen.end(),
                                    "sensor line lost - reconnecting, try 1 (STOP cancels)");
    ASSERT_NE(firstTry, seen.end()) << ::testing::PrintToString(seen);
    EXPECT_NE(std::find(firstTry, seen.end(), "Line Ok!"), seen.end());  // RUN asked again
    EXPECT_GT(ReadLinkCounters().session.samples, samplesAtLoss + 20);
    EXPECT_TRUE(Usable(pPA, PA_BTNRUN));
}

TEST_F(OverTheNetwork, RawTcpCarriesTheLineAtTheServersRate) {
    Launch(false);
    ASSERT_GE(connectResult, 0) << Status();
    Click(pPA, PA_BTNGET);
    EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");
    After(1.0, [this] { Click(pPA, PA_BTNSTOP); });
    const long before = ReadLinkCounters().session.samples;
    Click(pPA, PA_BTNRUN);
    EXPECT_EQ(Status(), "Line Ok!");
    EXPECT_GT(ReadLinkCounters().session.samples, before + 10);
}

TEST_F(OverTheNetwork, ARefusedConnectionSaysSo) {
    StartSim({});
    if (HasFatalFailure()) return;
    url = "rfc2217://127.0.0.1:" + std::to_string(nettest::FreeLoopbackPort());
    WriteIni("[PORTS]\r\nCOM1 = " + url + "\r\n");
    StartStation();
    EXPECT_EQ(connectResult, kComErrCannotOpenPort);
    EXPECT_EQ(Status(), "Cannot open port - connection refused");
}

}  // namespace
}  // namespace e2e
