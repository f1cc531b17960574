// kvex against the sensor program behind a real ser2net, over RFC 2217 and raw TCP: the
// device server on loopback, the sensor program on the pseudo-terminal it serves.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "core/records.h"
#include "files/parameter_file.h"
#include "ser2net_fixture.h"
#include "text_file.h"
#include "unit/cli/kvex_fixture.h"
#include "unit/sensor/sim_process.h"

using namespace kvex;

namespace {

using testtext::Lines;
using testtext::ReadFile;

class KvexSer2net : public clitest::KvexTest {
protected:
    void SetUp() override {
        KvexTest::SetUp();
        // The pair takes the rate its terminal is set to as the line's: a rate that did
        // not reach the far end leaves the pair deaf.
        tty = sim.start({"--baud-index", "1", "--follow-line-rate"});
        ASSERT_FALSE(tty.empty());
        ASSERT_TRUE(server.start(tty, 19200)) << server.problem;
    }
    clitest::Result Kvex(const std::string& port, const std::string& baud,
                         std::vector<std::string> rest) {
        std::vector<std::string> a = {"kvex", "--settings", settings, "--port",
                                      port,   "--baud",     baud};
        a.insert(a.end(), rest.begin(), rest.end());
        return RunRaw(a);
    }

    // identify, GET, a SEND whose frames hold 0xFF bytes read back by a GET, and RUN.
    void EveryTransferOver(const std::string& url) {
        SCOPED_TRACE(url);
        const clitest::Result id = Kvex(url, "19200", {"identify"});
        ASSERT_EQ(id.code, 0) << id.err;
        EXPECT_EQ(Lines(id.out).size(), 5u) << id.out;

        const std::string file = Path("p.ini");
        const clitest::Result get = Kvex(url, "19200", {"get", "--from", "ram", "-o", file});
        ASSERT_EQ(get.code, 0) << get.err;
        ParameterRecord wanted;
        ASSERT_EQ(ReadParaFromFile(wanted, file), 1) << szStatus;
        // Values whose frame bytes are 0xFF, each way: Telnet doubles them on the wire.
        wanted.PARA0.umSetpoint = 0x00FFFFFF;
        wanted.PARA0.umUpperTolerance = 0xFFFF;
        wanted.PARA1.umTeachValue = 0x00FF00FF;
        ASSERT_EQ(SendParaToFile(wanted, file), 1);
        const clitest::Result send = Kvex(url, "19200", {"send", file, "--to", "ram"});
        ASSERT_EQ(send.code, 0) << send.err;
        const clitest::Result back =
            Kvex(url, "19200", {"get", "--from", "ram", "-o", Path("back.ini")});
        ASSERT_EQ(back.code, 0) << back.err;
        ParameterRecord got;
        ASSERT_EQ(ReadParaFromFile(got, Path("back.ini")), 1) << szStatus;
        EXPECT_EQ(got.PARA0.umSetpoint, 0x00FFFFFF);
        EXPECT_EQ(got.PARA0.umUpperTolerance, 0xFFFF);
        EXPECT_EQ(got.PARA1.umTeachValue, 0x00FF00FF);

        const clitest::Result run =
            Kvex(url, "19200", {"record", "--samples", "40", "--format", "jsonl"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(Lines(run.out).size(), 40u);
    }

    sensortest::SimProcess sim;
    nettest::Ser2net server;
    std::string tty;
};

TEST_F(KvexSer2net, EveryTransferRunsOverRfc2217AndARateChangeReachesTheLine) {
    EveryTransferOver(server.rfc2217Url());
    EXPECT_EQ(nettest::PtyRate(tty), 19200);
    const clitest::Result baud = Kvex(server.rfc2217Url(), "19200", {"baud", "115200"});
    ASSERT_EQ(baud.code, 0) << baud.err;
    // The device server set the terminal to the new rate, and the pair answers there.
    EXPECT_EQ(nettest::PtyRate(tty), 115200);
    const clitest::Result fast = Kvex(server.rfc2217Url(), "115200", {"identify"});
    EXPECT_EQ(fast.code, 0) << fast.err;
    // At the old rate the line is set to 19200 again, where the pair does not listen.
    const clitest::Result slow = Kvex(server.rfc2217Url(), "19200", {"identify"});
    EXPECT_EQ(slow.code, kExitNoReply) << slow.err;
    EXPECT_EQ(nettest::PtyRate(tty), 19200);
}

TEST_F(KvexSer2net, EveryTransferRunsOverRawTcp) { EveryTransferOver(server.rawUrl()); }

TEST_F(KvexSer2net, APortThatCannotBeReachedSaysWhy) {
    const std::string closed = std::to_string(nettest::FreeLoopbackPort());
    struct Case {
        std::string port;
        std::string words;
    } cases[] = {
        {"rfc2217://127.0.0.1:" + closed, ": connection refused"},
        {"socket://127.0.0.1:" + closed, ": connection refused"},
        {"rfc2217://kvex-no-such-host.invalid:4001", ": host not found"},
        {"socket://127.0.0.1", ": no port, give socket://HOST:PORT"},
        // A raw port takes no Telnet: the rate cannot be set there.
        {"rfc2217://127.0.0.1:" + std::to_string(server.rawPort),
         ": the device server does not take rate changes"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const clitest::Result r = Kvex(c.port, "19200", {"identify"});
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.code, kExitPort) << c.port;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "kvex: cannot open " + c.port + c.words)
            << r.err;
        EXPECT_LT(took, 5.0) << c.port;
    }
}

}  // namespace
