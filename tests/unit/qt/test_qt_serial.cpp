// Serial port over a pseudo-terminal: receive callback at the notify count, reads
// with time-out, writes, flushes, and the simulated sensor pair.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "qt_fixture.h"

using namespace qtfix;

namespace {

struct RxLog {
    int calls = 0;
    int lastEvent = 0;
    int queuedAtCall = 0;
    std::vector<uint8_t> got;
    int readSize = 36;
};
RxLog g_rx;

void RxCallback(int port, int event, void*) {
    ++g_rx.calls;
    g_rx.lastEvent = event;
    g_rx.queuedAtCall = GetInQLen(port);
    std::vector<uint8_t> buf(g_rx.readSize);
    int n = ComRd(port, buf.data(), g_rx.readSize);
    if (n > 0) g_rx.got.insert(g_rx.got.end(), buf.begin(), buf.begin() + n);
    FlushInQ(port);
}

class QtSerialTest : public QtProviderTest {
protected:
    void SetUp() override {
        QtProviderTest::SetUp();
        g_rx = RxLog();
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        provider->setPortMap({{1, ptsname(master)}});
        ASSERT_EQ(OpenComConfig(1, "", 115200, 0, 8, 1, 512, 512), 0);
        SetComTime(1, 1.0);
    }
    void TearDown() override {
        CloseCom(1);
        if (master >= 0) ::close(master);
        QtProviderTest::TearDown();
    }
    void Send(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    static std::vector<uint8_t> Bytes(int n, int first = 0) {
        std::vector<uint8_t> v(n);
        for (int i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
        return v;
    }
    void PumpUntil(const std::function<bool()>& done, double limit) {
        double end = Timer() + limit;
        while (!done() && Timer() < end) ProcessSystemEvents();
    }
    int master = -1;
};

}  // namespace

TEST_F(QtSerialTest, PortNumberMapsToItsDevice) {
    EXPECT_EQ(ComDeviceName(1), ptsname(master));
    EXPECT_EQ(ComDeviceName(3), "/dev/ttyS2");  // no entry: the system's own numbering
    provider->setPortResolver([](int n) { return n == 3 ? std::string("/dev/ttyUSB0") : ""; });
    EXPECT_EQ(ComDeviceName(3), "/dev/ttyUSB0");
    EXPECT_EQ(ComDeviceName(1), ptsname(master));  // an empty answer falls back to the map
}

TEST_F(QtSerialTest, CallbackRunsOnceAFullFrameWaits) {
    ASSERT_EQ(InstallComCallback(1, 0x8006, 36, 0x55, &RxCallback, nullptr), 0);
    Send(Bytes(20));
    Pump(0.15);
    EXPECT_EQ(g_rx.calls, 0);  // 20 of 36 bytes: not yet
    Send(Bytes(20, 20));       // 40 in all: one frame and 4 bytes too many
    PumpUntil([] { return g_rx.calls > 0; }, 2.0);
    Pump(0.05);
    ASSERT_EQ(g_rx.calls, 1);
    EXPECT_EQ(g_rx.lastEvent & LWRS_RECEIVE, LWRS_RECEIVE);
    EXPECT_GE(g_rx.queuedAtCall, 36);
    EXPECT_EQ(g_rx.got, Bytes(36));  // the first 36 bytes, in order
    EXPECT_EQ(GetInQLen(1), 0);      // the callback's flush took the other four
}

TEST_F(QtSerialTest, AReplyTakenIsDueAnAnswerUntilTheNextWriteOrForAMomentOnly) {
    ASSERT_EQ(InstallComCallback(1, 0x8006, 36, 0x55, &RxCallback, nullptr), 0);
    Pump(0.05);
    EXPECT_FALSE(provider->answerDue());
    const uint8_t request[36] = {0x00, 0x55};
    struct Case {
        const char* what;
        std::function<void()> then;
    } cases[] = {
        {"the next request written", [&] { ASSERT_EQ(ComWrt(1, request, 36), 36); }},
        {"no answer within the bound", [] { Delay(2 * QtProvider::kAnswerDueSeconds); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = g_rx.calls;
        Send(Bytes(20));
        Pump(0.05);
        EXPECT_FALSE(provider->answerDue());  // part of a frame: nothing taken yet
        Send(Bytes(16, 20));
        PumpUntil([&] { return g_rx.calls > before; }, 2.0);
        ASSERT_GT(g_rx.calls, before);
        EXPECT_TRUE(provider->answerDue());
        c.then();
        EXPECT_FALSE(provider->answerDue());
    }
}

TEST_F(QtSerialTest, BytesEndALongPassAtOnce) {
    // A loop whose passes may sleep for seconds still hears a partial frame at once, and
    // the callback once the frame is whole.
    ASSERT_EQ(InstallComCallback(1, 0x8006, 36, 0x55, &RxCallback, nullptr), 0);
    struct Step {
        int first, count;
        std::function<bool()> heard;
    } steps[] = {{0, 20, [] { return GetInQLen(1) == 20; }},
                 {20, 16, [] { return g_rx.calls == 1; }}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.count);
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Send(Bytes(step.count, step.first));
        });
        const double start = Timer();
        int passes = 0;
        while (!step.heard() && Timer() - start < 2.0) {
            ProcessSystemEventsFor(2.0);
            ++passes;
        }
        late.join();
        EXPECT_TRUE(step.heard());
        EXPECT_LT(Timer() - start, 1.0);
        EXPECT_LE(passes, 4);
    }
    EXPECT_EQ(g_rx.got, Bytes(36));
}

TEST_F(QtSerialTest, AFrameFetchedOutsideThePassesIsDeliveredWithoutWaitingForMore) {
    // A loop counts the waiting bytes between its passes and so fetches the frame's last
    // chunk itself: no more bytes will come, yet its next long pass must run the callback.
    ASSERT_EQ(InstallComCallback(1, 0x8006, 36, 0x55, &RxCallback, nullptr), 0);
    Pump(0.05);  // whatever opening the port left pending
    Send(Bytes(36));
    Delay(0.05);  // no dispatch: the bytes sit in the driver
    ASSERT_EQ(GetInQLen(1), 36);
    EXPECT_EQ(g_rx.calls, 0);
    const double start = Timer();
    while (g_rx.calls == 0 && Timer() - start < 3.0) ProcessSystemEventsFor(2.0);
    EXPECT_EQ(g_rx.calls, 1);
    EXPECT_LT(Timer() - start, 1.0);
    EXPECT_EQ(g_rx.got, Bytes(36));
}

TEST_F(QtSerialTest, ACountAfterAPauseSeesBytesThatCameSinceThePass) {
    // A pass has just fetched every byte there was; more come while the station pauses
    // without dispatching. Counting and reading must find them without another pass.
    Send(Bytes(10));
    PumpUntil([] { return GetInQLen(1) == 10; }, 1.0);
    ProcessSystemEventsFor(0);
    Send(Bytes(5, 10));
    // The terminal hands written bytes on a moment later, longer on a busy machine.
    const double until = Timer() + 1.0;
    do Delay(0.01);
    while (GetInQLen(1) < 15 && Timer() < until);
    EXPECT_EQ(GetInQLen(1), 15);
    std::vector<uint8_t> buf(15);
    EXPECT_EQ(ComRd(1, buf.data(), 15), 15);
    EXPECT_EQ(buf, Bytes(15));
}

TEST_F(QtSerialTest, ReadsFetchBytesWithoutRunningTheCallback) {
    ASSERT_EQ(InstallComCallback(1, 0x8006, 36, 0x55, &RxCallback, nullptr), 0);
    Send(Bytes(40));
    Delay(0.05);  // no dispatch: the bytes sit in the driver
    EXPECT_EQ(GetInQLen(1), 40);
    uint8_t buf[8];
    EXPECT_EQ(ComRd(1, buf, 8), 8);
    EXPECT_EQ(buf[7], 7);
    EXPECT_EQ(g_rx.calls, 0);
    // With the callback removed nothing runs on later dispatches either.
    InstallComCallback(1, 0, 0, 0, nullptr, nullptr);
    Pump(0.05);
    EXPECT_EQ(g_rx.calls, 0);
    EXPECT_EQ(GetInQLen(1), 32);
}

TEST_F(QtSerialTest, ReadGivesUpAfterThePortTimeOut) {
    struct Case {
        double timeout;
        int sent, asked, expect;
    } cases[] = {{0.3, 10, 36, 10}, {0.2, 0, 72, 0}, {0.5, 36, 36, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeout);
        FlushInQ(1);
        SetComTime(1, c.timeout);
        if (c.sent) Send(Bytes(c.sent));
        std::vector<uint8_t> buf(c.asked);
        double t0 = Timer();
        EXPECT_EQ(ComRd(1, buf.data(), c.asked), c.expect);
        double took = Timer() - t0;
        if (c.expect < c.asked) {
            EXPECT_GE(took, c.timeout - 0.01);
            EXPECT_LT(took, c.timeout + 0.3);
        } else {
            EXPECT_LT(took, c.timeout);
        }
    }
}

TEST_F(QtSerialTest, ReadWaitsForBytesStillOnTheWay) {
    SetComTime(1, 2.0);
    Send(Bytes(20));
    // The rest arrives while the read waits.
    int fd = master;
    std::thread late([fd] {
        usleep(150000);
        std::vector<uint8_t> rest(16, 0xAA);
        (void)::write(fd, rest.data(), rest.size());
    });
    uint8_t buf[36];
    double t0 = Timer();
    int n = ComRd(1, buf, 36);
    late.join();
    EXPECT_EQ(n, 36);
    EXPECT_EQ(buf[35], 0xAA);
    EXPECT_LT(Timer() - t0, 1.0);
}

TEST_F(QtSerialTest, WrittenBytesReachTheLineAndFlushEmptiesTheInput) {
    const uint8_t frame[] = {0x00, 0x55, 0x00, 0x02, 0x00, 0x01, 0x01, 0xF4};
    EXPECT_EQ(ComWrt(1, frame, 8), 8);
    uint8_t got[8] = {};
    size_t have = 0;
    double end = Timer() + 1.0;
    while (have < 8 && Timer() < end) {
        ssize_t n = ::read(master, got + have, 8 - have);
        if (n > 0) have += static_cast<size_t>(n);
    }
    ASSERT_EQ(have, 8u);
    EXPECT_EQ(std::memcmp(got, frame, 8), 0);

    Send(Bytes(12));
    Delay(0.05);
    EXPECT_EQ(FlushInQ(1), 0);
    EXPECT_EQ(GetInQLen(1), 0);
}

TEST_F(QtSerialTest, FlushDropsEverythingReceivedAndKeepsWhatComesAfter) {
    // A few bytes, and a flood larger than the terminal's read buffer, part of which is
    // still on its way into the port when the flush comes.
    for (int count : {12, 10000}) {
        SCOPED_TRACE(count);
        Send(Bytes(count));
        Delay(0.05);
        EXPECT_EQ(FlushInQ(1), 0);
        Delay(0.05);
        PumpUntil([] { return false; }, 0.05);
        EXPECT_EQ(GetInQLen(1), 0);

        Send(Bytes(5, 7));
        PumpUntil([] { return GetInQLen(1) >= 5; }, 1.0);
        uint8_t got[8] = {};
        ASSERT_EQ(ComRd(1, got, 5), 5);
        EXPECT_EQ(got[0], 7);
        EXPECT_EQ(GetInQLen(1), 0);
    }
}

TEST_F(QtSerialTest, ClosedOrMissingPortsReportErrors) {
    uint8_t b[4];
    EXPECT_EQ(ComRd(2, b, 4), kComErrPortNotOpen);
    EXPECT_EQ(ComWrt(2, b, 4), kComErrPortNotOpen);
    EXPECT_EQ(GetInQLen(2), kComErrPortNotOpen);
    EXPECT_LT(OpenComConfig(2, "/dev/kvex-no-such-tty", 9600, 0, 8, 1, 512, 512), 0);
    EXPECT_EQ(OpenComConfig(2, "", 9600, 9, 8, 1, 512, 512), kComErrInvalidParameter);
    EXPECT_EQ(CloseCom(1), 0);
    EXPECT_EQ(CloseCom(1), kComErrPortNotOpen);
    EXPECT_EQ(GetInQLen(1), kComErrPortNotOpen);
}

TEST_F(QtSerialTest, CallbackMayCloseThePort) {
    auto closer = [](int port, int, void*) {
        ++g_rx.calls;
        CloseCom(port);
    };
    InstallComCallback(1, 0x8006, 36, 0x55, closer, nullptr);
    Send(Bytes(36));
    PumpUntil([] { return g_rx.calls > 0; }, 2.0);
    Pump(0.05);
    EXPECT_EQ(g_rx.calls, 1);
    EXPECT_EQ(GetInQLen(1), kComErrPortNotOpen);
}

TEST_F(QtSerialTest, SimulatedSensorPairAnswersALineCheck) {
    ASSERT_EQ(OpenComConfig(4, "simulator", 19200, 0, 8, 1, 512, 512), 0);
    InstallComCallback(4, 0x8006, 36, 0x55, &RxCallback, nullptr);
    uint8_t frame[36] = {0x00, 0x55, 0x00, 0x05};  // line check, all-zero payload
    ASSERT_EQ(ComWrt(4, frame, 36), 36);
    double t0 = Timer();
    PumpUntil([] { return g_rx.calls > 0; }, 2.0);
    double took = Timer() - t0;
    ASSERT_EQ(g_rx.calls, 1);
    ASSERT_EQ(g_rx.got.size(), 36u);
    EXPECT_EQ(g_rx.got[1], 0xAA);  // the echo carries the reply sync word
    EXPECT_EQ(g_rx.got[3], 0x05);
    // The 36-byte request and the 36-byte reply take 18.75 ms each on the wire at 19200
    // baud: the pair runs in real time, and no faster than a real line in either direction.
    EXPECT_GT(took, 0.0375);
    EXPECT_LT(took, 1.0);
    CloseCom(4);
}
