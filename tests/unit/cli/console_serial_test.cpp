// The console provider's serial calls on a real pseudo-terminal, and its waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console_provider.h"

using namespace kvex;

namespace {

class ConsoleSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        ASSERT_EQ(provider.OpenComConfig(kPort, ::ptsname(master), 115200, 0, 8, 1, 512, 512), 0)
            << provider.lastOpenError();
    }
    void TearDown() override {
        provider.CloseCom(kPort);
        if (master >= 0) ::close(master);
    }

    // The far end sends `bytes`; waits until the provider has `expect` bytes waiting.
    void Send(const std::vector<uint8_t>& bytes, int expect) {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (provider.GetInQLen(kPort) < expect && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(provider.GetInQLen(kPort), expect);
    }

    static constexpr int kPort = 7;
    int master = -1;
    ConsoleProvider provider;
};

TEST_F(ConsoleSerialTest, ReadsComeInOrderAndAFlushDropsAllThatWaited) {
    Send({1, 2, 3, 4, 5}, 5);
    uint8_t got[8] = {};
    ASSERT_EQ(provider.ComRd(kPort, got, 2), 2);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 2);
    // What is queued comes first, then what the driver holds.
    Send({6, 7}, 5);
    ASSERT_EQ(provider.ComRd(kPort, got, 5), 5);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 5), (std::vector<uint8_t>{3, 4, 5, 6, 7}));

    // Bytes still in the driver and bytes already fetched: a flush drops both.
    Send({8, 9}, 2);
    ASSERT_EQ(::write(master, "\x0a\x0b\x0c", 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(provider.FlushInQ(kPort), 0);
    EXPECT_EQ(provider.GetInQLen(kPort), 0);
    Send({13}, 1);
    ASSERT_EQ(provider.ComRd(kPort, got, 1), 1);
    EXPECT_EQ(got[0], 13);
}

// At 1200 Bd a byte takes 8.3 ms on the line: the moments below are well inside one.
class ConsoleSerialSlowLine : public ConsoleSerialTest {
protected:
    void SetUp() override {
        ConsoleSerialTest::SetUp();
        ASSERT_EQ(provider.OpenComConfig(kPort, ::ptsname(master), 1200, 0, 8, 1, 512, 512), 0)
            << provider.lastOpenError();
    }
};

TEST_F(ConsoleSerialSlowLine, ADriverFoundEmptyAMomentAgoIsNotAskedAgain) {
    // A look and a flush right after a read that found nothing have nothing to find or
    // drop. Tried a few times: the test itself may be held up for a byte time.
    bool quiet = false;
    for (int attempt = 0; attempt < 5 && !quiet; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(provider.GetInQLen(kPort), 0);  // asks, and finds nothing
        const long calls = provider.driverCalls();
        EXPECT_EQ(provider.GetInQLen(kPort), 0);
        ASSERT_EQ(provider.FlushInQ(kPort), 0);
        EXPECT_EQ(provider.GetInQLen(kPort), 0);
        quiet = provider.driverCalls() == calls;
    }
    EXPECT_TRUE(quiet);

    // Once a byte time has passed, the driver is asked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const long calls = provider.driverCalls();
    EXPECT_EQ(provider.GetInQLen(kPort), 0);
    EXPECT_EQ(provider.driverCalls(), calls + 1);
}

TEST_F(ConsoleSerialSlowLine, BytesThatComeRightAfterALookAreReadWithoutWaitingOut) {
    ASSERT_EQ(provider.SetComTime(kPort, 5.0), 0);
    ASSERT_EQ(provider.GetInQLen(kPort), 0);
    ASSERT_EQ(::write(master, "\x01\x02\x03", 3), 3);
    const auto start = std::chrono::steady_clock::now();
    uint8_t got[3] = {};
    ASSERT_EQ(provider.ComRd(kPort, got, 3), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(ConsoleSerialSlowLine, AnOutputFlushAsksTheDriverOnlyWhileWrittenBytesMayWait) {
    // 20 bytes are 167 ms on the line: a flush right after the write must reach them.
    const uint8_t bytes[20] = {};
    ASSERT_EQ(provider.ComWrt(kPort, bytes, 20), 20);
    long calls = provider.driverCalls();
    ASSERT_EQ(provider.FlushOutQ(kPort), 0);
    EXPECT_EQ(provider.driverCalls(), calls + 1);

    // One byte has long left (8.3 ms and the hand-over's allowance): nothing to drop.
    ASSERT_EQ(provider.ComWrt(kPort, bytes, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    calls = provider.driverCalls();
    ASSERT_EQ(provider.FlushOutQ(kPort), 0);
    EXPECT_EQ(provider.driverCalls(), calls);

    // Unless the line may hold it back.
    ASSERT_EQ(provider.SetCTSMode(kPort, 1), 0);
    ASSERT_EQ(provider.ComWrt(kPort, bytes, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    calls = provider.driverCalls();
    ASSERT_EQ(provider.FlushOutQ(kPort), 0);
    EXPECT_EQ(provider.driverCalls(), calls + 1);
}

TEST(ConsoleProviderWaits, SleepsAreTimedWithoutTheKernelsDefaultSlack) {
    ConsoleProvider provider;
    // The kernel's default is 50 us, which every wait for a reply's last byte would add.
    EXPECT_LE(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1000);
}

}  // namespace
