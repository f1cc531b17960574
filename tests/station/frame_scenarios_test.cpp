// The frame layer over the headless provider: requests on the wire, replies from a
// scripted peer arriving at virtual times, and the waits around them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/records.h"
#include "link/frame.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sensor/sensor_pair.h"

using namespace kvex;

namespace {

using Bytes = std::vector<uint8_t>;

// A reply as the peer puts it on the line: sync, command, then words from byte 4.
Bytes Reply(uint16_t sync, uint16_t command, const std::vector<uint16_t>& wordsFromByte4) {
    Bytes b(kFrameLen, 0);
    b[0] = sync >> 8;
    b[1] = sync & 0xFF;
    b[2] = command >> 8;
    b[3] = command & 0xFF;
    for (size_t i = 0; i < wordsFromByte4.size() && 4 + 2 * i + 1 < b.size(); ++i) {
        b[4 + 2 * i] = wordsFromByte4[i] >> 8;
        b[5 + 2 * i] = wordsFromByte4[i] & 0xFF;
    }
    return b;
}

// An ordinary reply echoes the request's index in bytes 4 and 5; these tests ask with 0.
Bytes EchoIndex0(Bytes reply) {
    reply[4] = reply[5] = 0;
    return reply;
}

std::vector<uint16_t> Ramp(uint16_t start, int n) {
    std::vector<uint16_t> w;
    for (int i = 0; i < n; ++i) w.push_back(static_cast<uint16_t>(start + 0x0101 * i));
    return w;
}

class FrameScenario : public ::testing::Test {
protected:
    void SetUp() override {
        InitRecordDefaults();
        hp.install();
        rs232port = 1;
        // The peer answers each request with whatever the test queued for it.
        hp.attachScriptedPeer(1, [this](const Bytes& request, double now) {
            requests.push_back(request);
            if (answers.empty()) return;
            auto [delay, pieces] = answers.front();
            answers.erase(answers.begin());
            double t = now + delay;
            for (const auto& piece : pieces) {
                hp.queueIncoming(1, t, piece.second);
                t += piece.first;
            }
        });
        ASSERT_EQ(OpenComConfig(1, "", 19200, 0, 8, 1, 512, 512), 0);
        SetComTime(1, TIMEOUT);
        InstallRxCallback();
    }

    // The next request gets `bytes` after `delay` seconds, all at once.
    void Answer(double delay, const Bytes& bytes) { answers.push_back({delay, {{0.0, bytes}}}); }
    // ... or in pieces, each (gap after it, bytes).
    void AnswerInPieces(double delay, const std::vector<std::pair<double, Bytes>>& pieces) {
        answers.push_back({delay, pieces});
    }
    void Silence() { answers.push_back({0, {}}); }

    HeadlessProvider hp;
    std::vector<Bytes> requests;
    std::vector<std::pair<double, std::vector<std::pair<double, Bytes>>>> answers;
};

TEST_F(FrameScenario, RequestBytesAreSyncCommandIndexAndFifteenWordsHighByteFirst) {
    uint16_t words[16] = {};
    words[0] = 500;
    for (int i = 1; i < 16; ++i) words[i] = static_cast<uint16_t>(0x1000 * i + i);
    Silence();
    Transact(2, 1, words);
    ASSERT_EQ(requests.size(), 1u);
    const Bytes& f = requests[0];
    ASSERT_EQ(f.size(), 36u);
    const Bytes head = {0x00, 0x55, 0x00, 0x02, 0x00, 0x01, 0x01, 0xF4};
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), head);
    for (int i = 1; i < 15; ++i) {
        EXPECT_EQ(f[6 + 2 * i], words[i] >> 8) << "word " << i;
        EXPECT_EQ(f[7 + 2 * i], words[i] & 0xFF) << "word " << i;
    }
    // The request on the wire is exactly the transmit buffer's first 36 bytes.
    EXPECT_EQ(0, std::memcmp(f.data(), szWriteBuf, kFrameLen));
    EXPECT_EQ(hp.written(1).size(), 1u);
}

TEST_F(FrameScenario, RepliesAreUnpackedByTheirCommandWord) {
    struct Case {
        const char* name;
        uint16_t command;
        ReplyKind expectedFlag;
        int firstWordByte;  // where pp[0] comes from
        int words;          // how many pp words the reply fills
    };
    const Case cases[] = {
        {"ordinary reply 5", 5, ReplyKind::Ordinary, 6, 15},
        {"ordinary reply 2", 2, ReplyKind::Ordinary, 6, 15},
        {"hardware identification 10", 10, ReplyKind::Ordinary, 6, 15},
        {"raw measurement 8", 8, ReplyKind::RawMeasurement, 4, 16},
        {"measurement in um 18", 18, ReplyKind::MeasuredValues, 4, 16},
        {"recorder values 19", 19, ReplyKind::RecorderValues, 4, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& w : pp) w = 0xBEEF;
        Bytes reply = Reply(0x0055, c.command, Ramp(0x0A01, 16));
        if (c.words == 15) reply = EchoIndex0(reply);
        Answer(0.02, reply);
        double t0 = Timer();
        uint16_t zero[16] = {};
        ASSERT_EQ(Transact(c.command, 0, zero, c.expectedFlag), 1);
        EXPECT_LT(Timer() - t0, 0.1);
        EXPECT_EQ(rx_flag, c.expectedFlag);
        EXPECT_EQ(graph_flag, 1);
        EXPECT_EQ(timeout_flag, 0);
        for (int i = 0; i < c.words; ++i) {
            uint16_t w = (reply[c.firstWordByte + 2 * i] << 8) | reply[c.firstWordByte + 2 * i + 1];
            EXPECT_EQ(pp[i], w) << "pp[" << i << "]";
        }
        if (c.words == 15) {
            EXPECT_EQ(pp[15], 0xBEEF);  // untouched by ordinary replies
        }
        graph_flag = 0;
    }
}

TEST_F(FrameScenario, FortyBytesAtOnceTakeOneFrameAndDiscardTheRest) {
    Bytes reply = EchoIndex0(Reply(0x0055, 2, Ramp(0x0102, 16)));
    Bytes forty = reply;
    forty.insert(forty.end(), {0x00, 0x55, 0x00, 0x12});  // looks like the start of another
    Answer(0.01, forty);
    uint16_t zero[16] = {};
    ASSERT_EQ(Transact(2, 0, zero), 1);
    EXPECT_EQ(rx_flag, ReplyKind::Ordinary);
    EXPECT_EQ(pp[0], (reply[6] << 8) | reply[7]);
    EXPECT_EQ(GetInQLen(1), 0);
}

// A command nested in a running loop finds the loop's measurement reply queued
// just ahead of its own: both are unpacked in order and the command's reply counts.
TEST_F(FrameScenario, ReplyQueuedBehindAnotherFrameStillEndsTheWait) {
    Bytes measurement = Reply(0x0055, 18, Ramp(0x0A00, 16));
    Bytes reply = EchoIndex0(Reply(0x0055, 6, Ramp(0x0B00, 16)));
    Bytes both = measurement;
    both.insert(both.end(), reply.begin(), reply.end());
    both.insert(both.end(), {0x00, 0x55});  // and an incomplete tail
    Answer(0.01, both);
    uint16_t zero[16] = {};
    ASSERT_EQ(Transact(6, 0, zero), 1);
    EXPECT_EQ(rx_flag, ReplyKind::Ordinary);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(pp[i], (reply[6 + 2 * i] << 8) | reply[7 + 2 * i]);
    EXPECT_EQ(GetInQLen(1), 0);
}

TEST_F(FrameScenario, LongReplyLosesOnlyItsExcess) {
    // The excess trails the frame on the wire; it is gone by the next transaction.
    Bytes reply = EchoIndex0(Reply(0x0055, 2, Ramp(0x2000, 16)));
    Bytes excess(8, 0xEE);
    AnswerInPieces(0.01, {{0.002, reply}, {0.0, excess}});
    Bytes second = EchoIndex0(Reply(0x0055, 4, Ramp(0x3000, 16)));
    Answer(0.01, second);
    uint16_t zero[16] = {};
    ASSERT_EQ(Transact(2, 0, zero), 1);
    EXPECT_EQ(pp[14], (reply[34] << 8) | reply[35]);
    hp.runFor(0.1);
    ASSERT_EQ(Transact(4, 0, zero), 1);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(pp[i], (second[6 + 2 * i] << 8) | second[7 + 2 * i]);
}

TEST_F(FrameScenario, ShortReplyTimesOutAndIsFlushedByTheNextTransaction) {
    Bytes reply = Reply(0x0055, 2, Ramp(0x4000, 16));
    Answer(0.01, Bytes(reply.begin(), reply.begin() + 20));
    Bytes good = EchoIndex0(Reply(0x0055, 2, Ramp(0x5000, 16)));
    Answer(0.01, good);
    for (auto& w : pp) w = 0x1234;
    uint16_t zero[16] = {};
    double t0 = Timer();
    EXPECT_EQ(Transact(2, 0, zero), 0);
    EXPECT_NEAR(Timer() - t0, 2.0, 0.01);
    EXPECT_EQ(szStatus, "Timeout-RS-232...");
    EXPECT_EQ(timeout_flag, 1);
    EXPECT_EQ(rx_flag, ReplyKind::None);
    EXPECT_EQ(pp[0], 0x1234);  // the record keeps its values
    EXPECT_EQ(GetInQLen(1), 20);
    ASSERT_EQ(Transact(2, 0, zero), 1);
    EXPECT_EQ(timeout_flag, 0);
    EXPECT_EQ(pp[0], (good[6] << 8) | good[7]);
}

TEST_F(FrameScenario, MeasurementReplyDoesNotEndTheWaitForAnOrdinaryOne) {
    Answer(0.01, Reply(0x0055, 18, Ramp(0x0100, 16)));
    uint16_t zero[16] = {};
    double t0 = Timer();
    EXPECT_EQ(Transact(2, 0, zero, ReplyKind::Ordinary), 0);
    EXPECT_NEAR(Timer() - t0, 2.0, 0.01);
    EXPECT_EQ(rx_flag, ReplyKind::None);  // answering no request of ours, it is not even unpacked
    EXPECT_EQ(timeout_flag, 1);
    EXPECT_EQ(szStatus, "Timeout-RS-232...");
}

TEST_F(FrameScenario, SilentPeerTimesOutAfterTwoSecondsOfVirtualTime) {
    uint16_t zero[16] = {};
    double t0 = Timer();
    EXPECT_EQ(Transact(2, 0, zero, ReplyKind::Ordinary, "Timeout RS232-Line!"), 0);
    EXPECT_NEAR(Timer() - t0, 2.0, 0.01);
    EXPECT_EQ(szStatus, "Timeout RS232-Line!");
    EXPECT_EQ(timeout_flag, 1);

    // The generic wait does the same with its own text.
    SetStatus("");
    t0 = Timer();
    EXPECT_EQ(WaitRxFull(), ReplyKind::None);
    EXPECT_NEAR(Timer() - t0, 2.0, 0.01);
    EXPECT_EQ(szStatus, "Timeout-RS-232...");
}

// The one reply wait: which reply kinds end it, from when it counts, and what a
// time-out leaves behind (only the text and flag it was told to set).
TEST_F(FrameScenario, ReplyWaitEndsOnlyOnItsKindAndReportsTimeOutsAsTold) {
    struct Case {
        const char* name;
        Awaited awaited;
        ReplyKind kind;
        uint16_t command;  // of request and reply
        bool ordinaryReply;
        const char* timeoutText;
        bool flagTimeout;
        double waitedBefore;  // how long ago the wait's start lies
        ReplyKind expected;
        double expectedWait;
    };
    constexpr ReplyKind kNone = ReplyKind::None, kOrd = ReplyKind::Ordinary,
                        kRaw = ReplyKind::RawMeasurement, kUm = ReplyKind::MeasuredValues,
                        kRec = ReplyKind::RecorderValues;
    const Case cases[] = {
        {"run sample 8", Awaited::RunSample, kNone, 8, false, "late", false, 0, kRaw, 0.2},
        {"run sample 18", Awaited::RunSample, kNone, 18, false, "late", false, 0, kUm, 0.2},
        {"recorder reply is no run sample", Awaited::RunSample, kNone, 19, false, "late", false, 0,
         kNone, 2.0},
        {"recorder reply awaited by kind", Awaited::Kind, kRec, 19, false, nullptr, false, 0, kRec,
         0.2},
        {"ordinary reply awaited by kind", Awaited::Kind, kOrd, 2, true, nullptr, true, 0, kOrd,
         0.2},
        {"measurement reply is not the ordinary kind", Awaited::Kind, kOrd, 18, false, nullptr,
         true, 0, kNone, 2.0},
        {"any reply", Awaited::AnyReply, kNone, 2, true, "late", true, 0, kOrd, 0.2},
        {"counts from the given start", Awaited::Kind, kOrd, 18, false, "late", true, 1.5, kNone,
         0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStatus("before");
        timeout_flag = 0;
        rx_flag = ReplyKind::None;
        uint16_t zero[16] = {};
        const Frame request = EncodeFrame(c.command, 0, zero);
        FlushBoth(1);
        SendRequest(1, request);
        Bytes reply = Reply(0x0055, c.command, Ramp(0x0300, 16));
        if (c.ordinaryReply) reply = EchoIndex0(reply);
        hp.queueIncoming(1, Timer() + 0.2, reply);

        ReplyWait wait;
        wait.awaited = c.awaited;
        wait.kind = c.kind;
        wait.since = Timer() - c.waitedBefore;
        wait.timeoutText = c.timeoutText;
        wait.flagTimeout = c.flagTimeout;
        const double t0 = Timer();
        EXPECT_EQ(AwaitReply(wait), c.expected);
        EXPECT_NEAR(Timer() - t0, c.expectedWait, 0.02);
        const bool late = c.expected == ReplyKind::None;
        EXPECT_EQ(szStatus, late && c.timeoutText ? c.timeoutText : "before");
        EXPECT_EQ(timeout_flag, late && c.flagTimeout ? 1 : 0);
    }
}

TEST_F(FrameScenario, GenericWaitEndsOnAnyReply) {
    uint16_t zero[16] = {};
    SendRequest(1, EncodeFrame(19, 0, zero));
    hp.queueIncoming(1, Timer() + 0.3, Reply(0x0055, 19, Ramp(0x0700, 16)));
    double t0 = Timer();
    EXPECT_EQ(WaitRxFull(), ReplyKind::RecorderValues);
    EXPECT_NEAR(Timer() - t0, 0.3, 0.01);
    EXPECT_EQ(szStatus, "");
}

TEST_F(FrameScenario, ReceiveCallbackIsInstalledWithItsMaskCountAndCharacter) {
    EXPECT_TRUE(hp.comCallbackInstalled(1));
    EXPECT_EQ(hp.comEventMask(1), 0x8006);
    EXPECT_EQ(hp.comNotifyCount(1), 36);
    EXPECT_EQ(hp.comEventChar(1), 0x55);

    // Removed, a frame stays in the queue for the caller to read; removal flushes
    // what was there before.
    hp.queueIncoming(1, Timer() + 0.001, Bytes(5, 1));
    hp.runFor(0.01);
    RemoveRxCallback();
    EXPECT_FALSE(hp.comCallbackInstalled(1));
    EXPECT_EQ(GetInQLen(1), 0);
    hp.queueIncoming(1, Timer() + 0.01, Reply(0x0055, 2, Ramp(1, 16)));
    hp.runFor(0.1);
    EXPECT_EQ(rx_flag, ReplyKind::None);
    EXPECT_EQ(GetInQLen(1), 36);

    InstallRxCallback();
    FlushInQ(1);
    EXPECT_TRUE(hp.comCallbackInstalled(1));
}

TEST_F(FrameScenario, CallbackIgnoresEventsWithoutTheNotifyBit) {
    RemoveRxCallback();  // keep the provider from calling it on its own
    uint16_t zero[16] = {};
    SendRequest(1, EncodeFrame(2, 9, zero));  // the request the frame below answers
    hp.queueIncoming(1, Timer() + 0.001, Reply(0x0055, 2, Ramp(9, 16)));
    hp.runFor(0.01);
    for (int ev : {0x0002, 0x0004, 0x0001}) {
        RX_Receive_Function(1, ev, nullptr);
        EXPECT_EQ(rx_flag, ReplyKind::None);
        EXPECT_EQ(GetInQLen(1), 36);
    }
    RX_Receive_Function(1, 0x8000, nullptr);
    EXPECT_EQ(rx_flag, ReplyKind::Ordinary);
    EXPECT_EQ(GetInQLen(1), 0);
}

TEST_F(FrameScenario, CutShortFrameIsDroppedNotUnpacked) {
    // Only 20 bytes wait when the callback is called: the read gives up after the port's
    // time-out and the half frame must not be mixed with the previous one.
    RemoveRxCallback();
    std::memset(szReadBuf, 0, kBufSize);
    for (auto& w : pp) w = 0x7777;
    hp.queueIncoming(1, Timer() + 0.001, Bytes(20, 0x42));
    hp.runFor(0.01);
    RX_Receive_Function(1, 0x8000, nullptr);
    EXPECT_EQ(rx_flag, ReplyKind::None);
    EXPECT_EQ(graph_flag, 0);
    EXPECT_EQ(pp[0], 0x7777);
    EXPECT_EQ(GetInQLen(1), 0);
}

TEST_F(FrameScenario, FloodOfBytesNeverWritesPastOneFrame) {
    std::memset(szReadBuf, 0xCC, kBufSize);
    Bytes flood(3000, 0x5A);
    flood[2] = 0x00;
    flood[3] = 0x02;
    SendRequest(1, EncodeFrame(2, 0x5A5A, pp));  // the flood's first frame answers this request
    hp.queueIncoming(1, Timer() + 0.001, flood);
    EXPECT_EQ(WaitRxFull(), ReplyKind::Ordinary);
    for (int i = kFrameLen; i < kBufSize; ++i) ASSERT_EQ(szReadBuf[i], 0xCC) << "byte " << i;
}

// With the simulated sensor pair at the far end: a parameter read answers with the
// pair's master set.
TEST(FrameWithSensorPair, ParameterReadComesBackFromTheSimulatedPair) {
    InitRecordDefaults();
    HeadlessProvider hp;
    hp.install();
    kvexsim::SensorPair pair;
    hp.attachSensorPair(1, &pair);
    rs232port = 1;
    ASSERT_EQ(OpenComConfig(1, "", 19200, 0, 8, 1, 512, 512), 0);
    EXPECT_EQ(ComDeviceName(1), "simulator");
    SetComTime(1, TIMEOUT);
    InstallRxCallback();
    FlushInQ(1);
    uint16_t zero[16] = {};
    double t0 = Timer();
    ASSERT_EQ(Transact(2, 1, zero), 1) << szStatus;
    // The 36-byte reply alone takes 18.75 ms on the wire at 19200 Bd.
    EXPECT_GT(Timer() - t0, 0.018);
    EXPECT_LT(Timer() - t0, 0.5);
    EXPECT_EQ(rx_flag, ReplyKind::Ordinary);
    EXPECT_EQ(pp[0], 500);  // the pair's master laser power
}

}  // namespace
