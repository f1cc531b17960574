// The simulated pair on the wire: pacing, rate changes, framing and injected faults.
#include <gtest/gtest.h>

#include <cmath>

#include "unit/sensor/request.h"

using namespace sensortest;
using kvexsim::Fault;
using kvexsim::FaultSpec;
using kvexsim::Options;

namespace {

// Checks when bytes arrive and which ones get lost on the simulated line, down to a fraction of a
// byte time. Time is a number handed to write, read and advance, so nothing waits for real and
// each test can look just before and just after an expected instant. Most tests write a request,
// ask for the next arrival and then drain the reply in steps. The later tests inject faults, pull
// the cable or let the sensor send unasked. This constant is the time in seconds between a
// complete request and the start of its reply.
constexpr double kProc = 0.002;

TEST(SensorWire, RepliesArePacedAtTenBitsPerByteAfterTheProcessingTime) {
    for (int index = 0; index < 5; ++index) {
        const double baud = kvexsim::BaudTable()[index];
        SCOPED_TRACE(baud);
        Options o = Quiet();
        o.baudIndex = index;
        Bench b(o);
        // The port must run at the sensor's rate; at any other rate the bytes are lost in both
        // directions.
        b.pair.setLineBaud(long(baud));
        const auto f = Request(5, 0);
        b.pair.write(f.data(), f.size(), 1.0);
        // A byte counts as arrived when its tenth bit is through, so the first one is due one byte
        // time after the processing time. At 19200 baud that is 2 ms + 0.52 ms after the write.
        EXPECT_NEAR(b.pair.nextArrival(), 1.0 + kProc + 10 / baud, 1e-9);
        const double last = 1.0 + kProc + 36 * 10 / baud;
        std::vector<uint8_t> out;
        // Just before the last byte is due 35 bytes can be read, just after it the one left. Each
        // read returns only the bytes new since the read before.
        EXPECT_EQ(b.pair.read(last - 1e-7, &out), 35u);
        EXPECT_EQ(b.pair.read(last + 1e-9, &out), 1u);
        EXPECT_EQ(b.pair.nextArrival(), std::numeric_limits<double>::infinity());
    }
}

TEST(SensorWire, BothDirectionsArePacedAtTenBitsPerByteAroundTheProcessingTime) {
    for (int index = 0; index < 5; ++index) {
        const double baud = kvexsim::BaudTable()[index];
        SCOPED_TRACE(baud);
        Options o = Quiet();
        o.baudIndex = index;
        // Without this option a request reaches the sensor at the instant it is written, and only
        // the reply takes line time.
        o.pacedRequests = true;
        Bench b(o);
        b.pair.setLineBaud(long(baud));
        const auto f = Request(5, 0);
        // The request takes 36 byte times to reach the sensor, the reply as many back.
        b.pair.write(f.data(), f.size(), 1.0);
        EXPECT_NEAR(b.pair.nextArrival(), 1.0 + 360 / baud + kProc + 10 / baud, 1e-9);
        // 36 bytes in and 36 bytes out make 720 bits. At 19200 baud: 18.75 ms + 2 ms + 18.75 ms =
        // 39.5 ms.
        const double last = 1.0 + 720 / baud + kProc;
        std::vector<uint8_t> out;
        EXPECT_EQ(b.pair.read(last - 1e-7, &out), 35u);
        EXPECT_EQ(b.pair.read(last + 1e-9, &out), 1u);
        EXPECT_EQ(b.pair.nextArrival(), std::numeric_limits<double>::infinity());
    }
}

TEST(SensorWire, ARequestWrittenInPiecesOrBehindAnotherWaitsForTheLine) {
    // One byte time at 19200 baud, about 0.52 ms.
    const double byte = 10 / 19200.0;
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, double>> pieces;  // bytes, time written
        double requestIn;                               // the last byte's arrival
    } cases[] = {
        // All at once, or handed over byte by byte faster than the line: the line sets
        // the pace.
        {"whole", {{36, 1.0}}, 1.0 + 36 * byte},
        {"halves at once", {{18, 1.0}, {18, 1.0}}, 1.0 + 36 * byte},
        // Written slower than the line: the last piece sets the time.
        {"second half late", {{18, 1.0}, {18, 1.05}}, 1.05 + 18 * byte},
    };
    Options o = Quiet();
    o.pacedRequests = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(o);
        const auto f = Request(5, 0);
        size_t at = 0;
        for (const auto& [n, t] : c.pieces) {
            b.pair.write(f.data() + at, n, t);
            at += n;
        }
        // The first half is through after 18 byte times, about 9.4 ms, so a second half written at
        // 1.05 finds the line idle and needs 18 byte times from then on.
        EXPECT_NEAR(b.pair.nextArrival(), c.requestIn + kProc + byte, 1e-9);
    }

    // A second request written at once queues behind the first on the way in, so its
    // reply can start no sooner than 36 byte times after the first's.
    Bench b(o);
    const auto f = Request(5, 0), g = Request(10, 0);
    b.pair.write(f.data(), 36, 1.0);
    b.pair.write(g.data(), 36, 1.0);
    std::vector<uint8_t> out;
    // The first reply is complete after 36 byte times in, the processing time and 36 byte times
    // out. Nothing of the second may have arrived yet.
    EXPECT_EQ(b.pair.read(1.0 + 36 * byte + kProc + 36 * byte + 1e-9, &out), 36u);
    EXPECT_EQ(W(out, 2), 5);
    // The second request is in after 72 byte times, and its reply ends 36 byte times after the
    // processing: 108 in all. Its first byte follows directly on the last one of the first reply.
    EXPECT_EQ(b.pair.read(1.0 + 108 * byte + kProc - 1e-7, &out), 35u);
    EXPECT_EQ(b.pair.read(1.0 + 108 * byte + kProc + 1e-9, &out), 1u);
    EXPECT_EQ(W(out, 38), 10);
}

TEST(SensorWire, AVideoBlockTakes128ByteTimes) {
    Bench b;
    const auto f = Request(9, 64, {1});
    b.pair.write(f.data(), f.size(), 2.0);
    std::vector<uint8_t> out;
    // 1280 bits at 19200 baud take about 66.7 ms.
    const double last = 2.0 + kProc + 128 * 10 / 19200.0;
    EXPECT_EQ(b.pair.read(last - 1e-7, &out), 127u);
    EXPECT_EQ(b.pair.read(last + 1e-9, &out), 1u);
}

TEST(SensorWire, RepliesQueueBehindEachOtherOnTheLine) {
    Bench b;
    const auto f = Request(5, 0);
    b.pair.write(f.data(), f.size(), 1.0);
    b.pair.write(f.data(), f.size(), 1.0);
    std::vector<uint8_t> out;
    // 72 bytes take 37.5 ms, and the processing time appears only once: the second request is
    // handled while the first reply still occupies the line.
    EXPECT_EQ(b.pair.read(1.0 + kProc + 720 / 19200.0 - 1e-7, &out), 71u);
    EXPECT_EQ(b.pair.read(2.0, &out), 1u);
}

TEST(SensorWire, UnpacedRepliesArriveWholeAfterTheProcessingTime) {
    Options o = Quiet();
    o.paced = false;
    Bench b(o);
    const auto f = Request(9, 0, {0});
    b.pair.write(f.data(), f.size(), 3.0);
    // Unpaced, all 128 bytes become due at one instant, with no byte time added.
    EXPECT_DOUBLE_EQ(b.pair.nextArrival(), 3.0 + kProc);
    std::vector<uint8_t> out;
    EXPECT_EQ(b.pair.read(3.0 + kProc - 1e-9, &out), 0u);
    // A read at exactly the due time already returns the bytes.
    EXPECT_EQ(b.pair.read(3.0 + kProc, &out), 128u);
}

TEST(SensorWire, BaudChangeIsAnsweredAtTheOldRateThenTheNewRateHolds) {
    Bench b;
    b.pair.setLineBaud(19200);
    const auto change = Request(190, 4);
    b.pair.write(change.data(), 36, 1.0);
    // The sensor is at the new rate as soon as the request is written, although its answer still
    // has to go out at the old one.
    EXPECT_EQ(b.pair.sensorBaud(), 115200);
    EXPECT_EQ(b.pair.sensorBaudIndex(), 4);
    std::vector<uint8_t> out;
    // 35 bytes just before 360 / 19200 s have passed: the confirmation keeps the old pace, so a
    // station that has not switched yet can read it.
    EXPECT_EQ(b.pair.read(1.0 + kProc + 360 / 19200.0 - 1e-7, &out), 35u);
    EXPECT_EQ(b.pair.read(1.5, &out), 1u);
    EXPECT_EQ(W(out, 2), 190);
    EXPECT_EQ(W(out, 4), 4);

    // The station still at 19200: its request is noise to the sensor.
    const auto check = Request(5, 0);
    b.pair.write(check.data(), 36, 2.0);
    // The sensor now listens at 115200, so a request sent at 19200 brings no reply at all.
    EXPECT_EQ(b.pair.read(3.0, nullptr), 0u);

    // At 115200 on both sides the line works, at the new pace.
    b.pair.setLineBaud(115200);
    b.pair.write(check.data(), 36, 4.0);
    // The first byte is now due after 10 / 115200 s, about 0.09 ms, behind the processing time.
    EXPECT_NEAR(b.pair.nextArrival(), 4.0 + kProc + 10 / 115200.0, 1e-9);
    out.clear();
    EXPECT_EQ(b.pair.read(4.0 + kProc + 360 / 115200.0 + 1e-9, &out), 36u);
    EXPECT_EQ(W(out, 0), 0x00AA);
    EXPECT_EQ(D(b.ask(2, 1), 9), 4);  // the master set tells the new rate
}

TEST(SensorWire, BytesSentAtOneRateAreLostOnAPortAtAnother) {
    Bench b;
    b.pair.setLineBaud(19200);
    const auto f = Request(5, 0);
    b.pair.write(f.data(), 36, 1.0);
    b.pair.setLineBaud(38400);  // the station reopened at another rate meanwhile
    // The reply was already on its way at 19200. A port reopened at 38400 cannot receive it, so it
    // is no longer announced either.
    EXPECT_EQ(b.pair.nextArrival(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(b.pair.read(2.0, nullptr), 0u);
    // Now the other direction: the sensor is still at 19200 and cannot read a request sent at
    // 38400.
    b.pair.write(f.data(), 36, 3.0);
    EXPECT_EQ(b.pair.read(4.0, nullptr), 0u);
}

TEST(SensorWire, JunkBeforeARequestAndStalePartsAreSkipped) {
    Bench b;
    const auto f = Request(5, 0, {0x1234});
    // Either of the two zero bytes could be taken for the high byte of the sync word 0x00AA, so
    // the search must go on when no 0xAA follows.
    std::vector<uint8_t> junk = {0x12, 0x55, 0x00, 0x00, 0x13};
    junk.insert(junk.end(), f.begin(), f.end());
    b.pair.write(junk.data(), junk.size(), 1.0);
    std::vector<uint8_t> out;
    b.pair.read(2.0, &out);
    ASSERT_EQ(out.size(), 36u);
    // The payload word shows that the frame was picked up at its true start and not shifted by the
    // junk.
    EXPECT_EQ(D(out, 0), 0x1234);

    // Half a request, then a whole one much later: only the whole one counts.
    b.pair.write(f.data(), 20, 3.0);
    b.pair.write(f.data(), 36, 3.5);
    out.clear();
    b.pair.read(5.0, &out);
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(D(out, 0), 0x1234);
}

TEST(SensorWire, ARequestMayArriveInPieces) {
    Bench b;
    const auto f = Request(10, 0);
    // The bytes are 0.5 ms apart and the whole request takes 17.5 ms, so gaps this short must not
    // count as the end of a request.
    for (size_t i = 0; i < f.size(); ++i) b.pair.write(&f[i], 1, 1.0 + i * 0.0005);
    std::vector<uint8_t> out;
    b.pair.read(2.0, &out);
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(W(out, 2), 10);
}

// Reply to one request with a fault injected, read until nothing more comes.
std::vector<uint8_t> WithFault(const FaultSpec& fault, int cmd, int index = 0,
                               double* first = nullptr) {
    Bench b;
    b.pair.injectFault(fault);
    const auto f = Request(cmd, index);
    b.pair.write(f.data(), 36, 1.0);
    // Has to be asked before the read below, which drains the line and leaves no next arrival.
    if (first) *first = b.pair.nextArrival();
    std::vector<uint8_t> out;
    b.pair.read(100.0, &out);
    return out;
}

TEST(SensorWire, InjectedFaultsSpoilTheReplyAsNamed) {
    // The undisturbed reply is the yardstick for the spoiled ones below.
    const auto clean = WithFault({}, 5);
    ASSERT_EQ(clean.size(), 36u);

    EXPECT_TRUE(WithFault({Fault::NoReply}, 5).empty());

    FaultSpec late{Fault::LateReply};
    late.lateSeconds = 2.5;
    double first = 0;
    EXPECT_EQ(WithFault(late, 5, 0, &first), clean);
    // The delay replaces the processing time instead of adding to it: the first byte is due 2.5 s
    // and one byte time after the write.
    EXPECT_NEAR(first, 1.0 + 2.5 + 10 / 19200.0, 1e-9);

    const auto shortReply = WithFault({Fault::ShortFrame}, 5);
    EXPECT_EQ(shortReply, std::vector<uint8_t>(clean.begin(), clean.begin() + 20));

    const auto longReply = WithFault({Fault::LongFrame}, 5);
    ASSERT_EQ(longReply.size(), 40u);
    // The four extra bytes come at the end; the frame ahead of them is unchanged.
    EXPECT_EQ(std::vector<uint8_t>(longReply.begin(), longReply.begin() + 36), clean);

    const auto garbled = WithFault({Fault::Garbled}, 5);
    ASSERT_EQ(garbled.size(), 36u);
    EXPECT_NE(W(garbled, 0), 0x00AA);  // the line check must notice
    int differ = 0;
    for (size_t i = 0; i < 36; ++i) differ += garbled[i] != clean[i];
    EXPECT_GT(differ, 3);

    const auto wrong = WithFault({Fault::WrongCommand}, 10);
    ASSERT_EQ(wrong.size(), 36u);
    EXPECT_NE(W(wrong, 2), 10);

    const auto video = WithFault({Fault::ShortFrame}, 9, 0);
    // The cut is at 20 bytes here too, whether the full reply has 36 or 128.
    EXPECT_EQ(video.size(), 20u);

    const auto empty = WithFault({Fault::EmptyCalibPage}, 24, 0x110F);
    EXPECT_EQ(D(empty, 0), 65535);
    EXPECT_EQ(D32(empty, 13), 50000);  // only hwInfo says "empty"
}

TEST(SensorWire, AFaultHitsOnlyItsCommandAndOnlyAsOftenAsAsked) {
    Bench b;
    FaultSpec f{Fault::NoReply};
    f.command = 8;
    // Only command 8 uses up the count. The other requests in between are answered and leave it
    // alone, so the third command 8 gets through again.
    f.count = 2;
    b.pair.injectFault(f);
    EXPECT_EQ(b.ask(5, 0).size(), 36u);
    EXPECT_TRUE(b.ask(8, 0).empty());
    EXPECT_EQ(b.ask(18, 0).size(), 36u);
    EXPECT_TRUE(b.ask(8, 0).empty());
    EXPECT_EQ(b.ask(8, 0).size(), 36u);

    FaultSpec calib{Fault::EmptyCalibPage};  // for every command, but only means something to 24
    // Command 5 does not consume the single use. The first command 24 does, and the second one
    // reads the real 1055 again.
    calib.count = 1;
    b.pair.injectFault(calib);
    EXPECT_EQ(W(b.ask(5, 0), 0), 0x00AA);
    EXPECT_EQ(D(b.ask(24, 0x1100), 0), 65535);
    EXPECT_EQ(D(b.ask(24, 0x1100), 0), 1055);

    // With no count given the fault stays in force for request after request until it is cleared.
    b.pair.injectFault({Fault::Garbled});
    EXPECT_NE(W(b.ask(5, 0), 0), 0x00AA);
    EXPECT_NE(W(b.ask(5, 0), 0), 0x00AA);
    b.pair.clearFaults();
    EXPECT_EQ(W(b.ask(5, 0), 0), 0x00AA);
}

TEST(SensorWire, ASwallowedRequestHasNoEffect) {
    Bench b;
    FaultSpec f{Fault::NoReply};
    f.command = 190;
    b.pair.injectFault(f);
    EXPECT_TRUE(b.ask(190, 3).empty());
    // Index 1 is the starting rate, 19200. Had the request been carried out with only its answer
    // suppressed, the index would be 3.
    EXPECT_EQ(b.pair.sensorBaudIndex(), 1);
}

TEST(SensorWire, ThePulledCableCarriesNothingUntilPluggedAgain) {
    Bench b;
    FaultSpec f{Fault::CablePulled};
    // Two frames pass, the line check and the silent write; the third request finds the cable
    // pulled. Until that request comes, cablePulled() stays false.
    f.afterFrames = 2;
    b.pair.injectFault(f);
    EXPECT_EQ(b.ask(5, 0).size(), 36u);
    b.ask(1, 0, {1});  // a silent request counts as a frame too
    EXPECT_FALSE(b.pair.cablePulled());
    EXPECT_TRUE(b.ask(5, 0).empty());
    EXPECT_TRUE(b.pair.cablePulled());
    EXPECT_TRUE(b.ask(10, 0).empty());
    b.pair.plugCable();
    EXPECT_EQ(b.ask(5, 0).size(), 36u);

    // Pulled while a reply is on its way: the rest of it is lost.
    const auto v = Request(9, 0, {0});
    b.pair.write(v.data(), 36, 50.0);
    std::vector<uint8_t> out;
    // 640 bits are 64 bytes, so exactly half of the 128-byte block has arrived when the cable
    // goes.
    b.pair.read(50.0 + kProc + 640 / 19200.0 + 1e-9, &out);
    EXPECT_EQ(out.size(), 64u);
    b.pair.pullCable();
    EXPECT_EQ(b.pair.read(60.0, &out), 0u);
}

TEST(SensorWire, NonPolledModeSendsRecorderRepliesByItself) {
    Bench b;
    b.pair.advance(1.0);
    EXPECT_EQ(b.pair.nextArrival(), std::numeric_limits<double>::infinity());
    // Word 8 switches the mode. Word 9 is the baud-rate index and is kept at 1, the rate the pair
    // already has.
    b.ask(1, 1, {500, 1, 50, 512, 1, 4096, 0, 0, 1, 1});  // RS-232-Mode 1
    std::vector<uint8_t> out;
    // Time moves on in steps of 10 ms, and advance() comes before each read so that the sensor can
    // produce what is due by then.
    for (double t = 10.0; t <= 11.0 + 1e-9; t += 0.01) {
        b.pair.advance(t);
        b.pair.read(t, &out);
    }
    // Ten or eleven replies in one second, so about one every 0.1 s.
    ASSERT_GE(out.size(), 36u * 10);
    ASSERT_LE(out.size(), 36u * 11);
    // Whole frames only: the last read must not fall into the middle of a reply.
    ASSERT_EQ(out.size() % 36, 0u);
    for (size_t at = 0; at < out.size(); at += 36) {
        EXPECT_EQ(W(out, at), 0x00AA);
        EXPECT_EQ(W(out, at + 2), 19);
    }
    // Back to polled: the stream stops.
    b.t = 12.0;
    b.ask(1, 1, {500, 1, 50, 512, 1, 4096, 0, 0, 0, 1});
    out.clear();
    // A full second is simulated without reading; anything still being sent would show up in the
    // read at 30.0.
    for (double t = 20.0; t < 21.0; t += 0.01) b.pair.advance(t);
    EXPECT_EQ(b.pair.read(30.0, &out), 0u);
}

}  // namespace
