// The serial port behaves the same over every back end: the in-process peer on the
// virtual clock, QSerialPort and POSIX terminals on real pseudo-terminals, and the
// network device of both over a real ser2net serving a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console_provider.h"
#include "platform/headless/headless.h"
#include "platform/qt/qt_provider.h"
#include "qt_test_app.h"
#include "unit/net/ser2net_fixture.h"

using namespace kvex;

namespace {

constexpr int kPort = 3;
using Bytes = std::vector<uint8_t>;

Bytes Count(int n, int from = 0) {
    Bytes b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(from + i);
    return b;
}

// ---- the far end on the virtual clock --------------------------------------------------

// Hears what the port writes; sends bytes at given times; can pull the device away.
class FarEnd : public SerialPeer {
public:
    void write(const uint8_t* data, size_t count, double) override {
        heard.insert(heard.end(), data, data + count);
    }
    double nextArrival() const override {
        // The device going away is news the port must wake for, like a byte.
        double t = onLose ? loseAt : std::numeric_limits<double>::infinity();
        return pending.empty() ? t : std::min(t, pending.front().first);
    }
    size_t read(double now, std::vector<uint8_t>* out) override {
        size_t n = 0;
        while (!pending.empty() && pending.front().first <= now) {
            out->insert(out->end(), pending.front().second.begin(), pending.front().second.end());
            n += pending.front().second.size();
            pending.erase(pending.begin());
        }
        return n;
    }
    void advance(double now) override {
        if (loseAt <= now && onLose) {
            auto lose = std::move(onLose);
            onLose = nullptr;
            lose();
        }
    }
    void setLineBaud(long b) override { baud = b; }

    Bytes heard;
    std::vector<std::pair<double, Bytes>> pending;  // in time order
    double loseAt = std::numeric_limits<double>::infinity();
    std::function<void()> onLose;
    long baud = 0;
};

class HeadlessBackEnd {
public:
    static constexpr bool kVirtualClock = true;
    static constexpr bool kSetsLineRate = true;
    static constexpr bool kBurstsWhole = true;
    HeadlessBackEnd() {
        hp.install();
        hp.attachPeer(kPort, &far);
    }
    SerialPorts& ports() { return hp.serialPorts(); }
    std::string device() { return ""; }
    void send(const Bytes& b) { sendLater(0, b); }
    void sendLater(double dt, const Bytes& b) { far.pending.emplace_back(hp.now() + dt, b); }
    void loseLater(double dt) {
        far.loseAt = hp.now() + dt;
        far.onLose = [this] { hp.losePort(kPort); };
    }
    void loseNow() { hp.losePort(kPort); }
    void pass() { hp.ProcessSystemEvents(); }
    double now() { return hp.now(); }
    Bytes heard() { return far.heard; }
    long lineBaud() { return far.baud; }
    // The next open fails for `cause`.
    std::string refuse(SerialOpenCause cause) {
        hp.setPortOpenCause(kPort, cause);
        return "";
    }
    bool canRefuse(SerialOpenCause) { return true; }

    HeadlessProvider hp;
    FarEnd far;
};

// ---- the far end on a pseudo-terminal ----------------------------------------------------

class Pty {
public:
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::ptsname(master);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        // Raw on the far end too: no echo, no line editing.
        termios t{};
        ::tcgetattr(master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
    }
    ~Pty() { close(); }
    void close() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    int master = -1;
    std::string slave;
};

template <typename Provider>
class PtyBackEnd {
public:
    static constexpr bool kVirtualClock = false;
    static constexpr bool kSetsLineRate = true;
    static constexpr bool kBurstsWhole = true;  // a burst written at once is read at once
    PtyBackEnd() {
        EnsureTestApplication();
        provider = std::make_unique<Provider>();
        InstallPlatformProvider(provider.get());
    }
    ~PtyBackEnd() {
        for (auto& t : threads) t.join();
        provider->closeAll();
        InstallPlatformProvider(static_cast<Provider*>(nullptr));
        provider.reset();
        QApplication::processEvents();
        for (const auto& f : files) ::unlink(f.c_str());
    }
    SerialPorts& ports() { return *provider; }
    std::string device() { return pty.slave; }
    void send(const Bytes& b) {
        ASSERT_EQ(::write(pty.master, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }
    void sendLater(double dt, const Bytes& b) {
        const int fd = pty.master;
        threads.emplace_back([fd, dt, b] {
            std::this_thread::sleep_for(std::chrono::duration<double>(dt));
            (void)!::write(fd, b.data(), b.size());
        });
    }
    void loseLater(double dt) {
        Pty* p = &pty;
        threads.emplace_back([p, dt] {
            std::this_thread::sleep_for(std::chrono::duration<double>(dt));
            p->close();
        });
    }
    void loseNow() { pty.close(); }
    void pass() { provider->ProcessSystemEvents(); }
    double now() { return provider->Timer(); }
    Bytes heard() {
        uint8_t buf[4096];
        for (;;) {
            const ssize_t n = ::read(pty.master, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
    long lineBaud() {
        // The line settings live in the terminal both ends share.
        const int fd = ::open(pty.slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        termios t{};
        ::tcgetattr(fd, &t);
        ::close(fd);
        switch (::cfgetospeed(&t)) {
            case B9600:
                return 9600;
            case B19200:
                return 19200;
            case B115200:
                return 115200;
            default:
                return 0;
        }
    }
    std::string refuse(SerialOpenCause cause) {
        switch (cause) {
            case SerialOpenCause::Missing:
                return "/dev/no-such-kvex-tty";
            case SerialOpenCause::NotSerial: {
                char name[] = "/tmp/kvex-not-a-tty-XXXXXX";
                const int fd = ::mkstemp(name);
                ::close(fd);
                files.push_back(name);
                return name;
            }
            case SerialOpenCause::Busy:
                // Another port of this program holds the device.
                EXPECT_EQ(provider->OpenComConfig(kPort + 1, pty.slave, 19200, 0, 8, 1, 512, 512),
                          0);
                return pty.slave;
            case SerialOpenCause::Permission:
                ::chmod(pty.slave.c_str(), 0);
                return pty.slave;
            default:
                return "";
        }
    }
    // The superuser opens a device whatever its mode.
    bool canRefuse(SerialOpenCause cause) {
        return cause != SerialOpenCause::Permission || ::geteuid() != 0;
    }

    std::unique_ptr<Provider> provider;
    Pty pty;
    Bytes got;
    std::vector<std::thread> threads;
    std::vector<std::string> files;
};

using QtBackEnd = PtyBackEnd<QtProvider>;
using ConsoleBackEnd = PtyBackEnd<ConsoleProvider>;

// The pseudo-terminal behind ser2net, reached over loopback; the device going away is
// the server ending as a crash ends it.
template <typename Provider, bool Rfc2217>
class NetBackEnd : public PtyBackEnd<Provider> {
public:
    // Raw TCP carries bytes only: the terminal keeps the server's rate.
    static constexpr bool kSetsLineRate = Rfc2217;
    // The server reads the terminal and sends on in pieces of its own.
    static constexpr bool kBurstsWhole = false;
    NetBackEnd() { EXPECT_TRUE(server.start(this->pty.slave, 19200)) << server.problem; }
    // A raw connection is there before the server has opened and set up the terminal.
    long lineBaud() {
        for (int i = 0; i < 100 && PtyBackEnd<Provider>::lineBaud() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return PtyBackEnd<Provider>::lineBaud();
    }
    ~NetBackEnd() {
        for (auto& t : this->threads) t.join();
        this->threads.clear();
    }
    std::string device() { return Rfc2217 ? server.rfc2217Url() : server.rawUrl(); }
    void loseLater(double dt) {
        nettest::Ser2net* s = &server;
        this->threads.emplace_back([s, dt] {
            std::this_thread::sleep_for(std::chrono::duration<double>(dt));
            s->stop(SIGKILL);
        });
    }
    void loseNow() { server.stop(SIGKILL); }
    // Refusals of a network device have their own words (tested with kvex).
    bool canRefuse(SerialOpenCause) { return false; }

    nettest::Ser2net server;
};
using QtRfc2217BackEnd = NetBackEnd<QtProvider, true>;
using ConsoleRawBackEnd = NetBackEnd<ConsoleProvider, false>;

// ---- the fixture -----------------------------------------------------------------------------

struct Heard {
    std::vector<int> events;
    std::vector<int> queued;  // the queue's length as each callback starts
    int take = 0;             // bytes each receive callback reads
};

void OnPort(int port, int event, void* data) {
    auto* h = static_cast<Heard*>(data);
    h->events.push_back(event);
    h->queued.push_back(GetInQLen(port));
    if ((event & LWRS_RECEIVE) && h->take > 0) {
        std::vector<uint8_t> buf(static_cast<size_t>(h->take));
        ComRd(port, buf.data(), h->take);
    }
}

template <typename BackEnd>
class SerialParity : public ::testing::Test {
protected:
    void SetUp() override { be = std::make_unique<BackEnd>(); }
    void TearDown() override { be.reset(); }

    int Open(long baud = 19200) {
        return be->ports().OpenComConfig(kPort, be->device(), baud, 0, 8, 1, 4096, 4096);
    }
    SerialPorts& Ports() { return be->ports(); }

    // Runs event passes for `seconds` on the back end's clock.
    void RunFor(double seconds) {
        const double end = be->now() + seconds;
        while (be->now() < end) be->pass();
    }
    // Runs passes until `done` holds or `seconds` passed; returns done().
    template <typename F>
    bool RunUntil(F done, double seconds) {
        const double end = be->now() + seconds;
        while (!done() && be->now() < end) be->pass();
        return done();
    }
    // Until the port has taken in `n` bytes from the far end.
    bool Waiting(int n) {
        return RunUntil([&] { return Ports().GetInQLen(kPort) >= n; }, 2.0);
    }

    std::unique_ptr<BackEnd> be;
    Heard heard;
};

using BackEnds = ::testing::Types<HeadlessBackEnd, QtBackEnd, ConsoleBackEnd, QtRfc2217BackEnd,
                                  ConsoleRawBackEnd>;

class BackEndNames {
public:
    template <typename T>
    static std::string GetName(int) {
        if (std::is_same_v<T, HeadlessBackEnd>) return "headless";
        if (std::is_same_v<T, QtBackEnd>) return "qt";
        if (std::is_same_v<T, QtRfc2217BackEnd>) return "qt_rfc2217";
        if (std::is_same_v<T, ConsoleRawBackEnd>) return "console_raw_tcp";
        return "console";
    }
};
TYPED_TEST_SUITE(SerialParity, BackEnds, BackEndNames);

TYPED_TEST(SerialParity, ReceiveCallbackRunsOnceWhenTheCountArrivesInPieces) {
    ASSERT_EQ(this->Open(), 0);
    this->heard.take = 36;
    ASSERT_EQ(this->Ports().InstallComCallback(kPort, LWRS_RECEIVE, 36, 0, OnPort, &this->heard),
              0);
    this->be->send(Count(10));
    ASSERT_TRUE(this->Waiting(10));
    this->be->send(Count(20, 10));
    ASSERT_TRUE(this->Waiting(30));
    this->RunFor(0.05);
    EXPECT_TRUE(this->heard.events.empty()) << "called short of the count";

    this->be->send(Count(6, 30));
    ASSERT_TRUE(this->RunUntil([&] { return !this->heard.events.empty(); }, 2.0));
    EXPECT_EQ(this->heard.events, std::vector<int>{LWRS_RECEIVE});
    EXPECT_EQ(this->heard.queued, std::vector<int>{36});
    // The callback took the frame: nothing more is due.
    this->RunFor(0.05);
    EXPECT_EQ(this->heard.events.size(), 1u);
    EXPECT_EQ(this->Ports().GetInQLen(kPort), 0);
}

TYPED_TEST(SerialParity, ACallbackThatLeavesAFullCountHearsAgain) {
    ASSERT_EQ(this->Open(), 0);
    this->heard.take = 36;
    ASSERT_EQ(this->Ports().InstallComCallback(kPort, LWRS_RECEIVE, 36, 0, OnPort, &this->heard),
              0);
    // Two frames at once: one read per call, and the second is not left waiting.
    this->be->send(Count(72));
    ASSERT_TRUE(this->RunUntil([&] { return this->heard.events.size() >= 2; }, 2.0));
    if (TypeParam::kBurstsWhole) {
        EXPECT_EQ(this->heard.queued, (std::vector<int>{72, 36}));
    } else {
        // The first piece may hold anything from one count to both.
        ASSERT_EQ(this->heard.queued.size(), 2u);
        EXPECT_GE(this->heard.queued[0], 36);
        EXPECT_EQ(this->heard.queued[1], 36);
    }
    EXPECT_EQ(this->Ports().GetInQLen(kPort), 0);
}

TYPED_TEST(SerialParity, AFrameSplitAcrossReadsComesWholeAndInOrder) {
    ASSERT_EQ(this->Open(), 0);
    ASSERT_EQ(this->Ports().SetComTime(kPort, 1.0), 0);
    const Bytes frame = Count(36, 100);
    this->be->send(Bytes(frame.begin(), frame.begin() + 20));
    this->be->sendLater(0.1, Bytes(frame.begin() + 20, frame.end()));
    const double start = this->be->now();
    uint8_t got[36] = {};
    ASSERT_EQ(this->Ports().ComRd(kPort, got, 36), 36);
    const double took = this->be->now() - start;
    EXPECT_EQ(Bytes(got, got + 36), frame);
    // It waited for the tail, and not for the time-out.
    EXPECT_GE(took, 0.09);
    EXPECT_LT(took, 0.6);
}

TYPED_TEST(SerialParity, ReadTimesOutWithWhatCameOnTheBackEndsClock) {
    ASSERT_EQ(this->Open(), 0);
    ASSERT_EQ(this->Ports().SetComTime(kPort, 0.3), 0);
    this->be->send(Count(5));
    ASSERT_TRUE(this->Waiting(5));
    const double start = this->be->now();
    uint8_t got[36] = {};
    EXPECT_EQ(this->Ports().ComRd(kPort, got, 36), 5);
    const double took = this->be->now() - start;
    EXPECT_GE(took, 0.3 - 1e-6);
    if (TypeParam::kVirtualClock)
        EXPECT_NEAR(took, 0.3, 1e-6);
    else
        EXPECT_LT(took, 0.5);
    // Bytes already waiting come at once.
    this->be->send(Count(4));
    ASSERT_TRUE(this->Waiting(4));
    const double again = this->be->now();
    EXPECT_EQ(this->Ports().ComRd(kPort, got, 4), 4);
    EXPECT_LT(this->be->now() - again, 0.05);
}

TYPED_TEST(SerialParity, EachFlushDropsItsOwnDirectionOnly) {
    ASSERT_EQ(this->Open(), 0);
    ASSERT_EQ(this->Ports().SetComTime(kPort, 0.1), 0);
    // Bytes fetched already and bytes still in the driver: the input flush drops both.
    this->be->send(Count(10));
    ASSERT_TRUE(this->Waiting(10));
    this->be->send(Count(10, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Bytes request = Count(8, 200);
    ASSERT_EQ(this->Ports().ComWrt(kPort, request.data(), 8), 8);
    EXPECT_EQ(this->Ports().FlushInQ(kPort), 0);
    EXPECT_EQ(this->Ports().GetInQLen(kPort), 0);
    uint8_t got[36] = {};
    EXPECT_EQ(this->Ports().ComRd(kPort, got, 36), 0);
    // ... and leaves the written request alone.
    this->RunFor(0.05);
    EXPECT_EQ(this->be->heard(), request);

    // The output flush leaves waiting input alone; bytes after a flush come normally.
    this->be->send(Count(6, 50));
    ASSERT_TRUE(this->Waiting(6));
    ASSERT_EQ(this->Ports().ComWrt(kPort, request.data(), 8), 8);
    EXPECT_EQ(this->Ports().FlushOutQ(kPort), 0);
    EXPECT_EQ(this->Ports().GetInQLen(kPort), 6);
    EXPECT_EQ(this->Ports().ComRd(kPort, got, 6), 6);
    EXPECT_EQ(Bytes(got, got + 6), Count(6, 50));
}

TYPED_TEST(SerialParity, EveryRefusalHasItsCodeAndWords) {
    struct Case {
        SerialOpenCause cause;
        int code;
        const char* detail;
    };
    const Case cases[] = {
        {SerialOpenCause::Missing, kComErrNoSerialPortFound, "no such device"},
        {SerialOpenCause::NotSerial, kComErrCannotOpenPort, "not a serial device"},
        {SerialOpenCause::Busy, kComErrCannotOpenPort, "in use by another program"},
        {SerialOpenCause::Permission, kComErrCannotOpenPort,
         "permission denied, the user needs the dialout group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        // A fresh back end for each: a refusal must not depend on the one before.
        this->be.reset();
        this->be = std::make_unique<TypeParam>();
        if (!this->be->canRefuse(c.cause)) continue;
        const std::string dev = this->be->refuse(c.cause);
        EXPECT_EQ(this->Ports().OpenComConfig(kPort, dev, 19200, 0, 8, 1, 512, 512), c.code);
        EXPECT_EQ(this->Ports().ComErrorDetail(kPort), c.detail);
        EXPECT_FALSE(this->Ports().isOpen(kPort));
        EXPECT_EQ(this->Ports().GetInQLen(kPort), kComErrPortNotOpen);
    }
}

TYPED_TEST(SerialParity, ARateChangeWhileOpenStartsTheLineAfresh) {
    ASSERT_EQ(this->Open(19200), 0);
    EXPECT_EQ(this->be->lineBaud(), 19200);
    ASSERT_EQ(this->Ports().InstallComCallback(kPort, LWRS_RECEIVE, 36, 0, OnPort, &this->heard),
              0);
    this->be->send(Count(5));
    ASSERT_TRUE(this->Waiting(5));

    ASSERT_EQ(this->Open(115200), 0);  // no close before: the open itself starts afresh
    EXPECT_EQ(this->be->lineBaud(), TypeParam::kSetsLineRate ? 115200 : 19200);
    EXPECT_EQ(this->Ports().GetInQLen(kPort), 0);
    EXPECT_FALSE(this->Ports().callbackInstalled(kPort));
    const Bytes request = Count(8, 30);
    ASSERT_EQ(this->Ports().ComWrt(kPort, request.data(), 8), 8);
    this->RunFor(0.05);
    EXPECT_EQ(this->be->heard(), request);
    this->be->send(Count(3, 9));
    ASSERT_TRUE(this->Waiting(3));
    uint8_t got[3] = {};
    EXPECT_EQ(this->Ports().ComRd(kPort, got, 3), 3);
    EXPECT_EQ(Bytes(got, got + 3), Count(3, 9));
}

TYPED_TEST(SerialParity, ALostPortEndsAReadAtOnceWithWhatCame) {
    ASSERT_EQ(this->Open(), 0);
    ASSERT_EQ(this->Ports().SetComTime(kPort, 2.0), 0);
    ASSERT_EQ(this->Ports().InstallComCallback(kPort, LWRS_RECEIVE, 36, 0, OnPort, &this->heard),
              0);
    this->be->send(Count(10));
    ASSERT_TRUE(this->Waiting(10));
    this->be->loseLater(0.1);
    const double start = this->be->now();
    uint8_t got[36] = {};
    EXPECT_EQ(this->Ports().ComRd(kPort, got, 36), 10);
    EXPECT_EQ(Bytes(got, got + 10), Count(10));
    EXPECT_LT(this->be->now() - start, 1.0) << "sat out the time-out on a dead port";
    EXPECT_TRUE(this->Ports().lost(kPort));
    // The callback hears of it once, whatever its mask; writes fail from then on.
    this->RunFor(0.1);
    EXPECT_EQ(this->heard.events, std::vector<int>{LWRS_PORTLOST});
    const Bytes request = Count(8);
    EXPECT_EQ(this->Ports().ComWrt(kPort, request.data(), 8), kComErrPortLost);
}

TYPED_TEST(SerialParity, AWriteToALostPortFailsAndTheCallbackHearsOnce) {
    ASSERT_EQ(this->Open(), 0);
    ASSERT_EQ(this->Ports().InstallComCallback(kPort, LWRS_RECEIVE, 36, 0, OnPort, &this->heard),
              0);
    this->be->loseNow();
    const Bytes request = Count(8);
    EXPECT_EQ(this->Ports().ComWrt(kPort, request.data(), 8), kComErrPortLost);
    EXPECT_EQ(this->Ports().ComWrt(kPort, request.data(), 8), kComErrPortLost);
    this->RunFor(0.1);
    EXPECT_EQ(this->heard.events, std::vector<int>{LWRS_PORTLOST});
    // A new open of the port starts afresh once the device is back.
    EXPECT_EQ(this->Ports().CloseCom(kPort), 0);
    EXPECT_EQ(this->Ports().CloseCom(kPort), kComErrPortNotOpen);
}

}  // namespace

// ---- roles -----------------------------------------------------------------------------------

namespace {

// The command-line tool's provider serves the loop, serial and system roles only; a call
// to any other role fails as a call before installation does, and names the role.
TEST(PlatformRoles, TheConsoleProviderInstallsLoopSerialAndSystemOnly) {
    ConsoleProvider console;
    InstallPlatformProvider(&console);
    const PlatformServices& s = InstalledPlatformServices();
    EXPECT_EQ(s.panels, nullptr);
    EXPECT_EQ(s.dialogs, nullptr);
    EXPECT_NE(s.loop, nullptr);
    EXPECT_NE(s.serial, nullptr);
    EXPECT_NE(s.system, nullptr);

    EXPECT_EQ(MissingPlatformRole(), "");
    EXPECT_GE(Timer(), 0.0);
    EXPECT_EQ(GetInQLen(kPort), kComErrPortNotOpen);  // served: the port is just not open
    EXPECT_EQ(MissingPlatformRole(), "");

    EXPECT_EQ(LoadPanel(0, "layout.json", 1), -1);
    EXPECT_EQ(MissingPlatformRole(), "panels");
    std::string chosen;
    EXPECT_EQ(FileSelectPopup(".", "a.ini", "*.ini", "Load", VAL_LOAD_BUTTON, &chosen),
              VAL_NO_FILE_SELECTED);
    EXPECT_EQ(MissingPlatformRole(), "dialogs");

    InstallPlatformProvider(static_cast<ConsoleProvider*>(nullptr));
    EXPECT_EQ(Timer(), 0.0);
    EXPECT_EQ(MissingPlatformRole(), "loop");
    EXPECT_EQ(ComWrt(kPort, "x", 1), kComErrPortNotOpen);
    EXPECT_EQ(MissingPlatformRole(), "serial");
}

// The console loop runs until it is told to quit, as the other providers' loops do.
TEST(PlatformRoles, TheConsoleLoopRunsUntilQuit) {
    ConsoleProvider console;
    InstallPlatformProvider(&console);
    int passes = 0;
    Pty pty;
    ASSERT_EQ(console.OpenComConfig(kPort, pty.slave, 19200, 0, 8, 1, 512, 512), 0);
    struct Ctx {
        int* passes;
    } ctx{&passes};
    // The receive callback quits the loop once bytes come.
    ASSERT_EQ(console.InstallComCallback(
                  kPort, LWRS_RECEIVE, 1, 0,
                  [](int, int, void* d) {
                      ++*static_cast<Ctx*>(d)->passes;
                      QuitUserInterface(7);
                  },
                  &ctx),
              0);
    ASSERT_EQ(::write(pty.master, "a", 1), 1);
    EXPECT_EQ(RunUserInterface(), 7);
    EXPECT_EQ(passes, 1);
    console.closeAll();
    InstallPlatformProvider(static_cast<ConsoleProvider*>(nullptr));
}

}  // namespace
