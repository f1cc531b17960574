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

TEST(ConsoleProviderWaits, SleepsAreTimedWithoutTheKernelsDefaultSlack) {
    ConsoleProvider provider;
    // The kernel's default is 50 us, which every wait for a reply's last byte would add.
    EXPECT_LE(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1000);
}

}  // namespace
