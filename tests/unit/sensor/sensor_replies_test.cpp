// What the simulated pair answers to each command, checked byte by byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "models/model_table.h"
#include "unit/sensor/request.h"

using namespace sensortest;
using kvexsim::Options;

namespace {

// Sends single requests to a simulated sensor pair and checks what comes back: the reply length,
// the header, the payload words, and what a command leaves behind in RAM, EEPROM, flash or the
// state file. Every test works on its own Bench, so state passes only between requests inside one
// test, and there the order of the requests matters. Defaults are compared with literal numbers,
// while measured values are compared with other replies of the same Bench, because the edge
// positions are not fixed in advance. Commands that answer nothing are checked through a later
// read command.
struct ReplyKind {
    int cmd;
    int index;
    std::vector<uint16_t> words;
    size_t length;
    int commandWord;  // -1: raw bytes without a frame header
};

TEST(SensorReplies, EveryCommandAnswersWithItsReplyKindAndLength) {
    const ReplyKind cases[] = {
        {2, 0, {}, 36, 2},          {2, 2, {}, 36, 2},
        {4, 1, {}, 36, 4},          {5, 0, {}, 36, 5},
        {6, 0, {1}, 36, 6},         {7, 0, {}, 72, -1},
        {8, 0, {}, 36, 8},          {9, 0, {0}, 128, -1},
        {9, 64, {1}, 128, -1},      {10, 0, {}, 36, 10},
        {11, 0, {}, 36, 11},        {12, 1, {}, 36, 12},
        {12, 0, {}, 36, 12},        {18, 0, {}, 36, 18},
        {19, 0, {}, 36, 19},        {23, 0x110F, {1055}, 36, 23},
        {24, 0x1100, {}, 36, 24},   {24, 0x110F, {}, 36, 24},
        {25, 1, {}, 36, 25},        {25, 0x1100, {}, 36, 25},
        {26, 0x1100, {}, 36, 26},   {26, 1, {}, 36, 26},
        {100, 0x1300, {}, 36, 100}, {180, 0x1900, {}, 36, 180},
        {190, 1, {}, 36, 190},
    };
    for (const ReplyKind& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.cmd) + " index " + std::to_string(c.index));
        // A new pair for each case, so that a write such as command 23 cannot change what a later
        // case reads.
        Bench b;
        const auto f = Request(c.cmd, c.index);
        std::vector<uint8_t> req = f;
        // Payload words start at byte 6, behind sync, command and index, with the high byte first:
        // 1055 is 0x041F, so byte 6 becomes 0x04 and byte 7 becomes 0x1F.
        for (size_t i = 0; i < c.words.size(); ++i) {
            req[6 + 2 * i] = uint8_t(c.words[i] >> 8);
            req[7 + 2 * i] = uint8_t(c.words[i]);
        }
        b.pair.write(req.data(), req.size(), 1.0);
        std::vector<uint8_t> out;
        // Nine simulated seconds after the write, far more than the longest reply (128 bytes)
        // needs on the line.
        b.pair.read(10.0, &out);
        // Must stop the case here on a mismatch, because the header words are read from `out`
        // next.
        ASSERT_EQ(out.size(), c.length);
        // The 72-byte text and the 128-byte video block carry no frame header, so their length is
        // all that is checked here.
        if (c.commandWord >= 0) {
            EXPECT_EQ(W(out, 0), 0x00AA);
            EXPECT_EQ(W(out, 2), c.commandWord);
        }
    }
}

TEST(SensorReplies, SilentCommandsAndInvalidRequestsGetNoReply) {
    // Two kinds of silence are mixed here. Commands 1 and 3 are carried out without an answer, as
    // the RAM and EEPROM tests rely on. Others are refused for an argument out of range: video
    // start 65 where 64 is the last one answered, sensor 2 where only 0 and 1 exist, or a flash
    // write with a word count of 0 or 9.
    const struct {
        int cmd, index;
        uint16_t word0;
    } cases[] = {
        {0, 0, 0},        {1, 0, 1},        {3, 2, 500},      {13, 0, 0},       {255, 0, 0},
        {2, 3, 0},        {4, 9, 0},        {9, 65, 0},       {9, 0, 2},        {12, 2, 0},
        {23, 0x1101, 0},  {24, 0, 0},       {25, 2, 0},       {100, 0x1250, 0}, {180, 0x1A00, 0},
        {180, 0x0F00, 0}, {182, 0x1300, 0}, {102, 0x1300, 9}, {190, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.cmd) + " index " + std::to_string(c.index));
        Bench b;
        EXPECT_TRUE(b.ask(c.cmd, c.index, {c.word0}).empty());
        // An empty result alone could also mean a reply that is still on its way; infinity shows
        // that nothing is scheduled.
        EXPECT_EQ(b.pair.nextArrival(), std::numeric_limits<double>::infinity());
    }
}

TEST(SensorReplies, LineCheckEchoesThePayloadUnderSyncWordAA) {
    Bench b;
    const auto r = b.ask(5, 0, {1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1000, 0, 1000, 0xFFFF, 0x1234});
    ASSERT_EQ(r.size(), 36u);
    // The sync bytes are checked one by one to pin down the byte order without relying on the word
    // helper.
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[1], 0xAA);
    EXPECT_EQ(W(r, 2), 5);
    EXPECT_EQ(W(r, 4), 0);
    EXPECT_EQ(D(r, 10), 1000);
    EXPECT_EQ(D(r, 13), 0xFFFF);
    // Word 14 is the last one of the payload (bytes 34 and 35), so the echo has to reach the end
    // of the frame.
    EXPECT_EQ(D(r, 14), 0x1234);
}

TEST(SensorReplies, ParameterSetsStartWithTheRecordDefaults) {
    Bench b;
    const auto p0 = b.ask(2, 0);
    // Words 13 and 14 form one 32-bit value with the high word first: 0 and 50000.
    const uint16_t want0[15] = {1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1000, 0, 1000, 0, 50000};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(D(p0, i), want0[i]) << "PARA0 word " << i;
    const auto p1 = b.ask(4, 1);
    EXPECT_EQ(D(p1, 0), 500);
    EXPECT_EQ(D(p1, 2), 50);
    EXPECT_EQ(D(p1, 5), 4096);
    EXPECT_EQ(D(p1, 9), 1);  // the sensor's own baud-rate index
    EXPECT_EQ(D32(p1, 13), 55000);
    // The same word is 1 in set 1 but 0 in set 2, so the two sets cannot share one default record.
    EXPECT_EQ(D(b.ask(2, 2), 9), 0);
}

TEST(SensorReplies, RamWritesDoNotReachEepromButEepromWritesReachBoth) {
    Bench b;
    // Command 1 writes RAM and command 3 writes EEPROM and RAM. Neither answers, so the effect is
    // read back with command 2 for RAM and command 4 for EEPROM.
    b.ask(1, 1, {700, 0, 40});
    EXPECT_EQ(D(b.ask(2, 1), 0), 700);
    // 500 is the default, so the 700 written to RAM has not leaked into EEPROM.
    EXPECT_EQ(D(b.ask(4, 1), 0), 500);
    b.ask(3, 2, {300, 2, 60});
    const auto ram = b.ask(2, 2), eeprom = b.ask(4, 2);
    EXPECT_EQ(D(ram, 0), 300);
    EXPECT_EQ(D(eeprom, 0), 300);
    EXPECT_EQ(D(eeprom, 2), 60);
    EXPECT_EQ(W(ram, 4), 2);  // the index word comes back
}

std::string TempPath(const char* name) {
    // The process id keeps test processes that run at the same time from using each other's file.
    return std::string(testing::TempDir()) + "/" + name + std::to_string(::getpid());
}

TEST(SensorReplies, EepromAndFlashSurviveARestartThroughTheStateFile) {
    const std::string path = TempPath("sensor_state");
    // A file left behind under the same name would give the first Bench a state other than the
    // defaults.
    std::remove(path.c_str());
    Options o = Quiet();
    o.stateFile = path;
    {
        // The scope destroys this Bench before the second one is built, so whatever the second one
        // knows must have come through the file.
        Bench b(o);
        b.ask(3, 2, {321, 0, 77});
        b.ask(1, 0, {4});                       // RAM only: gone after a restart
        b.ask(23, 0x110F, {2000, 5, 6, 1024});  // calibration set in flash
        b.ask(25, 0x1100, {0xFFFF, 0xFA24});    // virtual offset -1500 µm in flash
        b.ask(25, 1, {0, 99});                  // RAM offset: gone after a restart
    }
    Bench b(o);
    // Set 2 was written with command 3, so it must be back in EEPROM and, through it, in RAM.
    EXPECT_EQ(D(b.ask(4, 2), 0), 321);
    EXPECT_EQ(D(b.ask(2, 2), 2), 77);  // RAM starts from EEPROM
    // Back to the default 1: the 4 was written with command 1 and never reached EEPROM.
    EXPECT_EQ(D(b.ask(2, 0), 0), 1);
    const auto cal = b.ask(24, 0x110F);
    EXPECT_EQ(D(cal, 0), 2000);
    EXPECT_EQ(D(cal, 3), 1024);
    const auto off = b.ask(26, 0x1100);
    // The high word comes first: 0xFFFF and 0xFA24 make 0xFFFFFA24, which is -1500 as a signed
    // 32-bit number. The RAM offset in the next two words starts again at 0.
    EXPECT_EQ(D32(off, 0), -1500);
    EXPECT_EQ(D32(off, 2), 0);
    std::remove(path.c_str());
}

TEST(SensorReplies, ACorruptStateFileFallsBackToDefaults) {
    const std::string path = TempPath("sensor_bad_state");
    // The texts fail at different depths: no valid first line, a set number 7 where the sets are 0
    // to 2, a set with only two words, and a bad flash entry behind a valid first line.
    for (const char* text :
         {"garbage\n", "kvex-sensor-state 1\neeprom 7 1 2 3\n",
          "kvex-sensor-state 1\neeprom 0 1 2\n", "kvex-sensor-state 1\nflash master 1234 0\n"}) {
        SCOPED_TRACE(text);
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the Bench opens it. Opening also truncates what the previous round left.
        std::ofstream(path) << text;
        Options o = Quiet();
        o.stateFile = path;
        Bench b(o);
        // One EEPROM value and one flash value are read, since a bad entry for either memory must
        // leave both at their defaults.
        EXPECT_EQ(D(b.ask(4, 0), 0), 1);
        EXPECT_EQ(D(b.ask(24, 0x1100), 0), 1055);
    }
    std::remove(path.c_str());
}

TEST(SensorReplies, TeachMakesThePresentEdgesTheTeachValues) {
    Bench b;
    // Both measurements are taken before the teach command and serve as the expected teach values.
    // This only works while the edges stand still between requests.
    const auto raw = b.ask(8, 0);
    const auto um = b.ask(18, 0);
    // The request carries 1 as its setpoint in words 13 and 14. The reply must show the measured
    // width there instead, so the sensor replaces that value and does not merely echo it.
    const auto r = b.ask(6, 0, {2, 0, 0, 1, 1, 1, 0, 0, 0, 0, 500, 0, 500, 0, 1});
    ASSERT_EQ(r.size(), 36u);
    EXPECT_EQ(D(r, 0), 2);                           // the general set of the request is taken over
    EXPECT_EQ(D32(r, 13), M32(um, 0) + M32(um, 2));  // setpoint = the width now
    const auto p1 = b.ask(2, 1), p2 = b.ask(2, 2);
    // Each set keeps the edge twice: word 3 in pixels, compared with the raw reply, and words 13
    // and 14 in microns, compared with the micron reply.
    EXPECT_EQ(D(p1, 3), M(raw, 0));
    EXPECT_EQ(D(p2, 3), M(raw, 1));
    EXPECT_EQ(D32(p1, 13), M32(um, 0));
    EXPECT_EQ(D32(p2, 13), M32(um, 2));
    const auto after = b.ask(18, 0);
    // The measurement replies repeat the teach values too, in microns in reply 18 and in pixels in
    // reply 8.
    EXPECT_EQ(M32(after, 6), M32(um, 0));
    EXPECT_EQ(M32(after, 8), M32(um, 2));
    const auto raw2 = b.ask(8, 0);
    EXPECT_EQ(M(raw2, 12), M(raw, 0));
    EXPECT_EQ(M(raw2, 13), M(raw, 1));
}

TEST(SensorReplies, ResetMaxMinRestartsTheHeldExtremesAtThePresentValue) {
    // Plain options instead of Quiet(), because the edges have to move here. Noise is set to 0 and
    // the swing to 0.2.
    Options o;
    o.edgeNoisePixels = 0;
    o.edgeSwingFraction = 0.2;
    Bench b(o);
    std::vector<uint8_t> r;
    for (int i = 0; i < 6; ++i) r = b.ask(18, 0);  // 30 s of moving edges
    // Words 10 and 12 hold the maximum and the minimum. After moving edges they must differ and
    // enclose the present value in word 4.
    EXPECT_GT(M32(r, 10), M32(r, 12));
    EXPECT_GE(M32(r, 10), M32(r, 4));
    EXPECT_LE(M32(r, 12), M32(r, 4));
    // Reset and read at the same instant: both extremes are the value now.
    const auto reset = Request(11, 0), ask = Request(18, 0);
    // Written directly with one time stamp for both requests. With any time between them the edge
    // could move, and the extremes would no longer equal the present value.
    b.pair.write(reset.data(), 36, b.t);
    b.pair.write(ask.data(), 36, b.t);
    std::vector<uint8_t> out;
    b.pair.read(b.t + 5, &out);
    // Two replies of 36 bytes back to back: first the answer to the reset, then the measurement,
    // which is cut out from byte 36 on.
    ASSERT_EQ(out.size(), 72u);
    const std::vector<uint8_t> m(out.begin() + 36, out.end());
    EXPECT_EQ(W(out, 2), 11);
    EXPECT_EQ(M32(m, 10), M32(m, 4));
    EXPECT_EQ(M32(m, 12), M32(m, 4));
}

TEST(SensorReplies, LaserOffLeavesNoEdgesAndADarkVideo) {
    Bench b;
    b.ask(12, 0);
    const auto raw = b.ask(8, 0);
    EXPECT_EQ(M(raw, 6), 0);  // edges
    EXPECT_EQ(M(raw, 7), 0);
    EXPECT_EQ(M(raw, 10), 0);  // dynamic power
    // Bit 1 of the status word follows the laser: clear here, set again after command 12 with
    // index 1.
    EXPECT_EQ(M(raw, 15) & 2, 0);
    const auto video = b.ask(9, 0, {0});
    // Integer division makes the limit 25 of 256 steps, so each of the 64 samples has to be dark.
    for (size_t i = 0; i < 64; ++i) EXPECT_LT(W(video, 2 * i), 256 / 10);
    b.ask(12, 1);
    const auto on = b.ask(8, 0);
    EXPECT_EQ(M(on, 6), 1);
    EXPECT_EQ(M(on, 15) & 2, 2);
    // With a power of 500, 0.82 gives 410 and 0.98 gives 490.
    EXPECT_GE(M(on, 10), 410);  // dynamic mode: 0.82 .. 0.98 of the power
    EXPECT_LE(M(on, 10), 490);
}

TEST(SensorReplies, MeasurementRepliesCarry32BitValuesLowWordFirst) {
    Bench b;
    // A range offset beyond 16 bits makes the word order visible.
    b.ask(23, 0x1100, {1055, 1, 0, 2048, 0, 0, 0, 0, 0, 0, 0, 0, 20000, 0x0001, 0x86A0});
    // Mode 1 makes the evaluated value equal to the first edge, so one expected number serves for
    // the edge and for the result in all three replies.
    b.ask(1, 0, {1});
    const auto raw = b.ask(8, 0), um = b.ask(18, 0), rec = b.ask(19, 0);
    // The offset words 0x0001 and 0x86A0 are 100000, and 20000 microns spread over 4096 pixels.
    // Pixel 2048 gives 100000 + 10000 = 110000 = 0x1ADB0, so the low word 0xADB0 comes first and
    // the high word 1 second. Multiplying before dividing keeps the precision.
    const int32_t umA = 100000 + int32_t(M(raw, 0)) * 20000 / 4096;
    EXPECT_EQ(M(um, 0), uint16_t(umA & 0xFFFF));
    EXPECT_EQ(M(um, 1), uint16_t(umA >> 16));
    EXPECT_EQ(M32(um, 0), umA);
    EXPECT_EQ(M32(um, 4), umA);  // MASTER mode
    // In the raw reply the 32-bit value starts at an odd word position, 3, and takes words 3 and
    // 4.
    EXPECT_EQ(M32(raw, 3), umA);
    EXPECT_EQ(M32(rec, 0), umA);
    EXPECT_EQ(M32(rec, 4), umA);
    EXPECT_EQ(M32(rec, 2), M32(um, 2));
    EXPECT_EQ(M(rec, 6), M(raw, 6));
    EXPECT_EQ(M(rec, 8), M(raw, 0));
    EXPECT_EQ(M(rec, 9), M(raw, 1));
    EXPECT_EQ(M(rec, 10), M(raw, 2));
    EXPECT_EQ(M(raw, 2), M(raw, 0));  // MASTER: the evaluated pixel is the master edge
    EXPECT_EQ(M(raw, 5), 1024);       // potentiometer mid-scale
}

TEST(SensorReplies, EvalModeSelectsTheEvaluatedValueInMicronsAndPixels) {
    // Ranges 10000 and 20000 µm, offsets 50000 and 30000 µm.
    struct Case {
        int mode;
        int64_t (*um)(int64_t a, int64_t b);
        // `lo` is the smallest value the mode can give and `range` its spread. The edges run from
        // 50000 to 60000 and from 30000 to 50000, so a - b goes from 50000 - 50000 = 0 to 60000 -
        // 30000 = 30000.
        int64_t lo, range;
    } cases[] = {
        {0, [](int64_t, int64_t b) { return b; }, 30000, 20000},
        {1, [](int64_t a, int64_t) { return a; }, 50000, 10000},
        {2, [](int64_t a, int64_t b) { return a + b; }, 80000, 30000},
        {3, [](int64_t a, int64_t b) { return (a + b) / 2; }, 40000, 15000},
        {4, [](int64_t a, int64_t b) { return a - b; }, 0, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        Bench b;
        // Only the second set is rewritten. The first keeps its default range of 10000 and offset
        // of 50000, so the two edges have different scales and a mix-up would show.
        b.ask(23, 0x110F, {1055, 1, 0, 2048, 0, 0, 0, 0, 0, 0, 0, 0, 20000, 0, 30000});
        b.ask(1, 0, {uint16_t(c.mode)});
        const auto raw = b.ask(8, 0), um = b.ask(18, 0);
        const int64_t a = M32(um, 0), bb = M32(um, 2);
        EXPECT_EQ(a, 50000 + int64_t(M(raw, 0)) * 10000 / 4096);
        EXPECT_EQ(bb, 30000 + int64_t(M(raw, 1)) * 20000 / 4096);
        EXPECT_EQ(M32(um, 4), c.um(a, bb));
        EXPECT_EQ(M32(raw, 3), c.um(a, bb));
        // Maps the micron value back to pixels. In mode 3, 47500 lies 7500 above 40000, and 7500 *
        // 4096 / 15000 = 2048.
        const double px = double(c.um(a, bb) - c.lo) * 4096 / double(c.range);
        // The reply holds a whole pixel, which may be half a pixel off by rounding; the extra 0.01
        // absorbs floating-point error.
        EXPECT_NEAR(M(raw, 2), px, 0.51);
    }
}

TEST(SensorReplies, VirtualOffsetLivesInFlashAndRamAndShiftsTheValue) {
    Bench b;
    const auto before = b.ask(18, 0);
    EXPECT_EQ(b.ask(25, 0x1100, {0xFFFF, 0xFA24}).size(), 36u);
    // The reply holds both offsets whichever index is asked: flash in words 0 and 1, RAM in words
    // 2 and 3.
    auto r = b.ask(26, 0x1100);
    EXPECT_EQ(D(r, 0), 0xFFFF);
    EXPECT_EQ(D(r, 1), 0xFA24);
    EXPECT_EQ(D32(r, 2), 0);
    b.ask(25, 1, {0, 2000});
    r = b.ask(26, 1);
    EXPECT_EQ(D32(r, 0), -1500);
    EXPECT_EQ(D32(r, 2), 2000);
    const auto after = b.ask(18, 0);
    // The shift is the RAM offset alone: `before` was taken ahead of both writes, and with the
    // flash offset added the difference would be 500, not 2000.
    EXPECT_EQ(M32(after, 4), M32(before, 4) + 2000);
    // The edge itself does not move; the offset acts on the evaluated value only.
    EXPECT_EQ(M32(after, 0), M32(before, 0));
}

TEST(SensorReplies, CalibrationSetsLiveInFlashPageOne) {
    Bench b;
    auto m = b.ask(24, 0x1100);
    EXPECT_EQ(W(m, 4), 0x1100);
    EXPECT_EQ(D(m, 0), 1055);
    EXPECT_EQ(D(m, 1), 1);
    EXPECT_EQ(D(m, 3), 2048);
    EXPECT_EQ(D32(m, 11), 10000);
    EXPECT_EQ(D32(m, 13), 50000);
    // Fifteen distinct words fill the second set, which begins right behind the first: 0x1100 + 15
    // = 0x110F.
    b.ask(23, 0x110F, {900, 7, 8, 1024, 1, 2, 3, 4, 5, 6, 7, 0, 5000, 0, 40000});
    const auto s = b.ask(24, 0x110F);
    EXPECT_EQ(D(s, 0), 900);
    EXPECT_EQ(D(s, 10), 7);
    EXPECT_EQ(D32(s, 13), 40000);
    EXPECT_EQ(D(b.ask(24, 0x1100), 0), 1055);  // the master set is untouched
    // An erased page 1 reads as an empty calibration page.
    b.ask(180, 0x1100);
    // Erased flash reads as all ones, 65535 per word. Both sets lie in the same page, so a single
    // erase empties both.
    EXPECT_EQ(D(b.ask(24, 0x1100), 0), 65535);
    EXPECT_EQ(D(b.ask(24, 0x110F), 0), 65535);
}

TEST(SensorReplies, FlashWritesFollowThePageRules) {
    // Page 1 of the master is visible through the calibration read, so every accepted
    // write can be checked where it landed.
    Bench b;
    // The steps run in order on one Bench, and each depends on the ones before it: a write is
    // accepted only on erased words. The first word is the count, the data follow. Eight words
    // from 0x11FC would end at 0x1203, in the next page, while eight from 0x19F8 end exactly at
    // 0x19FF, the last address of the flash.
    struct Step {
        int cmd, address;
        std::initializer_list<uint16_t> words;
        bool answered;
    } steps[] = {
        {182, 0x1100, {8, 1, 2, 3, 4, 5, 6, 7, 8}, false},  // not erased yet
        {180, 0x1100, {}, true},
        {182, 0x1100, {8, 11, 12, 13, 14, 15, 16, 17, 18}, true},
        {182, 0x1100, {8, 1, 1, 1, 1, 1, 1, 1, 1}, false},  // written words stay
        {182, 0x1108, {0, 1}, false},                       // count 0
        {182, 0x1108, {9, 1}, false},                       // more than 8 words
        {182, 0x11FC, {8, 1}, false},                       // crosses into page 2
        {182, 0x0FF8, {8, 1}, false},                       // below the flash
        {182, 0x1108, {7, 21, 22, 23, 24, 25, 26, 27}, true},
        {102, 0x1200, {8, 9, 9, 9, 9, 9, 9, 9, 9}, false},  // the slave's table page is full
        {100, 0x1200, {}, true},
        {102, 0x1200, {8, 9, 9, 9, 9, 9, 9, 9, 9}, true},
        {102, 0x1100, {8, 9, 9, 9, 9, 9, 9, 9, 9}, true},  // slave flash, not the master's
        {180, 0x1900, {}, true},
        {182, 0x19F8, {8, 1, 2, 3, 4, 5, 6, 7, 8}, true},  // last words of the last page
        {180, 0x1A00, {}, false},
        {100, 0x1280, {}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("command " + std::to_string(s.cmd) + " at " + std::to_string(s.address));
        const auto r = b.ask(s.cmd, s.address, s.words);
        // A refused command is recognised by silence, so no reply is the expected result for those
        // steps.
        EXPECT_EQ(r.size(), s.answered ? 36u : 0u);
        if (s.answered) {
            EXPECT_EQ(W(r, 2), s.cmd);
            EXPECT_EQ(W(r, 4), s.address);
        }
    }
    const auto cal = b.ask(24, 0x1100);
    // Words 0 to 7 come from the write at 0x1100 and words 8 to 14 from the seven words at 0x1108.
    // The refused writes in between must have left no trace.
    const uint16_t want[15] = {11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(D(cal, i), want[i]) << "word " << i;
    // The seven-word write ends at 0x110E, so the next address must still be erased.
    EXPECT_EQ(D(b.ask(24, 0x110F), 0), 0xFFFF);
}

// The fields stand in the order in which the tests pass them to the option profile by position, so
// a reordering here has to be matched there.
struct HwProfile {
    int ccdType, real, virt, adc, modelM, modelS;
};

TEST(SensorReplies, HardwareIdentificationReportsTheProfile) {
    const HwProfile cases[] = {
        {1, 1024, 4096, 256, 1, 9},
        {4, 2048, 2048, 1024, 10, 10},
        {2, 768, 3000, 512, 77, 1},
    };
    for (const HwProfile& p : cases) {
        SCOPED_TRACE("ccd type " + std::to_string(p.ccdType));
        Options o = Quiet();
        o.profile = {p.ccdType, p.real, p.virt, p.adc, p.modelM, p.modelS};
        Bench b(o);
        const auto r = b.ask(10, 0);
        ASSERT_EQ(r.size(), 36u);
        EXPECT_EQ(W(r, 2), 10);
        // This reply carries the CCD type where others return the index; the request asked for
        // index 0.
        EXPECT_EQ(W(r, 4), p.ccdType);
        EXPECT_EQ(W(r, 8), p.real);
        EXPECT_EQ(W(r, 10), p.virt);
        EXPECT_EQ(W(r, 18), p.modelM);
        EXPECT_EQ(W(r, 20), p.modelS);
        EXPECT_EQ(W(r, 22), p.adc);
        EXPECT_EQ(D(b.ask(2, 1), 5), p.virt);  // evaluation window ends at the line's end
    }
}

TEST(SensorReplies, FirmwareTextIs72BytesNamingTheModels) {
    Options o = Quiet();
    o.profile.modelMaster = 3;
    o.profile.modelSlave = 10;
    Bench b(o);
    const auto r = b.ask(7, 0);
    ASSERT_EQ(r.size(), 72u);
    // Leaves out the last byte, the terminating 0, which is checked separately so that the text
    // itself can be tested for printable ASCII.
    const std::string text(r.begin(), r.end() - 1);
    EXPECT_EQ(r.back(), 0);
    for (char ch : text) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F);
    // The name comes from the model table, so the test follows a renamed model but needs entry 3
    // to exist.
    EXPECT_NE(text.find(kvexmodels::FindModel(3)->name), std::string::npos);
    EXPECT_NE(text.find("TYPE-J"), std::string::npos);
}

TEST(SensorReplies, VideoBlocksShowTheEdgesWhereTheyAreReported) {
    const HwProfile cases[] = {
        {1, 1024, 4096, 256, 1, 1},
        {4, 2048, 2048, 1024, 10, 10},
        {0, 512, 8192, 256, 1, 1},
    };
    for (const HwProfile& p : cases) {
        SCOPED_TRACE("virtual pixels " + std::to_string(p.virt));
        Options o = Quiet();
        o.profile = {p.ccdType, p.real, p.virt, p.adc, p.modelM, p.modelS};
        Bench b(o);
        const auto raw = b.ask(8, 0);
        for (int sensor = 0; sensor < 2; ++sensor) {
            std::vector<int> samples;
            // One block holds 64 samples, so starts 0 and 64 together give the whole line of 128.
            for (int first : {0, 64}) {
                const auto block = b.ask(9, first, {uint16_t(sensor)});
                ASSERT_EQ(block.size(), 128u);
                for (size_t i = 0; i < 64; ++i) samples.push_back(W(block, 2 * i));
            }
            const int lo = *std::min_element(samples.begin(), samples.end());
            const int hi = *std::max_element(samples.begin(), samples.end());
            EXPECT_LT(hi, p.adc);
            // For 256 steps the bright level must lie above 204 and the dark level below 25, and
            // no sample may reach 256.
            EXPECT_GT(hi, p.adc * 8 / 10);  // uses the full scale
            EXPECT_LT(lo, p.adc / 10);
            // The first dark sample sits right after the reported edge.
            size_t dark = 0;
            while (dark < samples.size() && samples[dark] >= p.adc / 2) ++dark;
            // The 128 samples cover all virtual pixels: 4096 pixels give a spacing of 32, 2048
            // give 16 and 8192 give 64.
            const double spacing = p.virt / 128.0;
            // The edge is only known to the next sample. An edge at pixel 1000 with spacing 32
            // shows its first dark sample at 32 * 32 = 1024, 24 pixels away and inside the limit
            // of 33.
            EXPECT_NEAR(dark * spacing, M(raw, sensor), spacing + 1);
        }
    }
}

}  // namespace
