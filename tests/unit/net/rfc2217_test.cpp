// The Telnet and COM-port protocol on bytes: what goes out, and what a server's bytes
// come to, however the stream is cut.
#include "platform/net/rfc2217.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvex::rfc2217;

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds `in` cut into pieces at `cut` (a piece per byte when 1).
void Feed(Session& s, const Bytes& in, size_t cut, Bytes* data, Bytes* reply) {
    for (size_t i = 0; i < in.size(); i += cut)
        s.receive(in.data() + i, std::min(cut, in.size() - i), data, reply);
}

TEST(Rfc2217, OutgoingDataAndCommandValuesDoubleEvery0xFF) {
    Bytes wire;
    const Bytes data = {0x00, 0xFF, 0x41, 0xFF, 0xFF};
    AppendData(data.data(), data.size(), &wire);
    EXPECT_EQ(wire, (Bytes{0x00, 0xFF, 0xFF, 0x41, 0xFF, 0xFF, 0xFF, 0xFF}));

    wire.clear();
    AppendComPort(kSetBaudRate, BaudValue(115200), &wire);
    EXPECT_EQ(wire, (Bytes{kIac, kSb, kComPort, 1, 0x00, 0x01, 0xC2, 0x00, kIac, kSe}));
    // A rate whose bytes hold 0xFF keeps its value on the wire.
    wire.clear();
    AppendComPort(kSetBaudRate, BaudValue(0x00FF00FF), &wire);
    EXPECT_EQ(wire, (Bytes{kIac, kSb, kComPort, 1, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, kIac, kSe}));
    EXPECT_EQ(BaudOf(BaudValue(19200)), 19200);
    EXPECT_EQ(BaudOf(Bytes{1, 2, 3}), -1);
}

TEST(Rfc2217, IncomingDataComesWholeWhereverTheStreamIsCut) {
    // Data with doubled 0xFF, a notification and a NOP between them.
    const Bytes in = {0x10, kIac, kIac, 0x20, kIac, kSb,  kComPort, 107,  0x30, kIac,
                      kSe,  0x00, kIac, 241,  kIac, kIac, kIac,     kIac, 0x7F};
    const Bytes want = {0x10, 0xFF, 0x20, 0x00, 0xFF, 0xFF, 0x7F};
    for (size_t cut = 1; cut <= in.size(); ++cut) {
        SCOPED_TRACE(cut);
        Session s;
        Bytes data, reply;
        Feed(s, in, cut, &data, &reply);
        EXPECT_EQ(data, want);
        EXPECT_TRUE(reply.empty());
        EXPECT_EQ(s.modemState(), 0x30);
    }
}

TEST(Rfc2217, AnswersASer2netGreetingOnceAndTakesTheComPortOption) {
    Session s;
    Bytes wire;
    s.start(&wire);
    EXPECT_EQ(wire, (Bytes{kIac, kWill, kComPort}));
    // What ser2net 4 sends on a connection: WILL SGA, DO SGA, WILL ECHO, DONT ECHO,
    // DO BINARY, WILL BINARY, DO COM-PORT.
    const Bytes greeting = {0xff, 0xfb, 0x03, 0xff, 0xfd, 0x03, 0xff, 0xfb, 0x01, 0xff, 0xfe,
                            0x01, 0xff, 0xfd, 0x00, 0xff, 0xfb, 0x00, 0xff, 0xfd, 0x2c};
    Bytes data, reply;
    Feed(s, greeting, 1, &data, &reply);
    EXPECT_TRUE(data.empty());
    // Echo is refused (echoed requests would read as replies); the DO COM-PORT answers
    // the WILL already sent.
    EXPECT_EQ(reply, (Bytes{kIac, kDo, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead, kIac, kDont,
                            kEcho, kIac, kWill, kBinary, kIac, kDo, kBinary}));
    EXPECT_EQ(s.comPort(), Session::ComPort::Accepted);
    // The same requests again change nothing and get no answer: no endless exchange.
    reply.clear();
    Feed(s, greeting, 4, &data, &reply);
    EXPECT_EQ(reply, (Bytes{kIac, kDont, kEcho}));  // refusals are said each time asked
    // Options this client does not know are refused.
    reply.clear();
    Feed(s, Bytes{kIac, kDo, 24, kIac, kWill, 31}, 1, &data, &reply);
    EXPECT_EQ(reply, (Bytes{kIac, kWont, 24, kIac, kDont, 31}));
}

TEST(Rfc2217, AServerThatRefusesTheOptionIsSeen) {
    Session s;
    Bytes wire, data, reply;
    s.start(&wire);
    Feed(s, Bytes{kIac, kDont, kComPort}, 1, &data, &reply);
    EXPECT_EQ(s.comPort(), Session::ComPort::Refused);
    EXPECT_TRUE(reply.empty());
}

TEST(Rfc2217, AnswersAndNotificationsAreKept) {
    Session s;
    Bytes data, reply;
    const Bytes in = {kIac, kSb, kComPort, 101, 0x00, 0x01, 0xC2, 0x00, kIac, kSe,  // rate
                      kIac, kSb, kComPort, 102, 8,    kIac, kSe,                    // size
                      kIac, kSb, kComPort, 106, 0x60, kIac, kSe,                    // line
                      kIac, kSb, kComPort, 108, kIac, kSe,  0x55};                  // hold
    Feed(s, in, 3, &data, &reply);
    EXPECT_EQ(s.answers(kSetBaudRate), 1);
    EXPECT_EQ(BaudOf(s.answer(kSetBaudRate)), 115200);
    EXPECT_EQ(s.answer(kSetDataSize), Bytes{8});
    EXPECT_EQ(s.answers(kSetParity), 0);
    EXPECT_EQ(s.lineState(), 0x60);
    EXPECT_TRUE(s.suspended());
    EXPECT_EQ(data, Bytes{0x55});
    Feed(s, Bytes{kIac, kSb, kComPort, 109, kIac, kSe}, 1, &data, &reply);
    EXPECT_FALSE(s.suspended());
    // A rate answer holding 0xFF bytes, doubled on the wire.
    Feed(s, Bytes{kIac, kSb, kComPort, 101, 0, kIac, kIac, 0, kIac, kIac, kIac, kSe}, 1, &data,
         &reply);
    EXPECT_EQ(BaudOf(s.answer(kSetBaudRate)), 0x00FF00FF);
    EXPECT_EQ(s.answers(kSetBaudRate), 2);
}

TEST(Rfc2217, DataSentBeforeThePurgeAnswerIsDropped) {
    Session s;
    Bytes data, reply;
    s.dropUntilPurged = 2;  // two input flushes, each a purge on its way
    const Bytes in = {0x01, kIac, kIac, kIac, kSb, kComPort, 112, 1, kIac, kSe, 0x02,
                      // an answer to a purge towards the device does not count
                      kIac, kSb, kComPort, 112, 2, kIac, kSe, 0x03, kIac, kSb, kComPort, 112, 1,
                      kIac, kSe, 0x04, kIac, kIac};
    Feed(s, in, 1, &data, &reply);
    EXPECT_EQ(data, (Bytes{0x04, 0xFF}));
    EXPECT_EQ(s.dropUntilPurged, 0);
}

}  // namespace
