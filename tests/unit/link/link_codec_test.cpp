// Record and payload moves, reply decoding and frame building of the sensor link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/records.h"
#include "link/com232.h"
#include "link/command.h"
#include "link/flash_transfer.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"

using namespace kvex;

namespace {

// Checks how sensor data changes shape between wire bytes, payload words and the program's
// records. The fixture tests start from default records, because the copy routines work on globals
// such as pp, parameter and calibdata that outlive a single test. The tests after them pin lookup
// tables, message texts, flash frames and the command table, and run the frame codec on local
// buffers. Most inputs are patterns in which a misplaced, swapped or stale word gives a visibly
// different value.
class LinkCodec : public ::testing::Test {
protected:
    // Two tests rely on these defaults, Power 500 and EvalMode 1, to show that a record was not
    // touched.
    void SetUp() override { InitRecordDefaults(); }
};

TEST_F(LinkCodec, GeneralSetTravelsWith32BitFieldsHighWordFirst) {
    parameter.PARA0.EvalMode = 4;
    parameter.PARA0.OperationMode = 1;
    // 70000 is 0x00011170, so words 9 and 10 must read 0x0001 and 0x1170. A value that fits in 16
    // bits would not show whether the high half is carried.
    parameter.PARA0.umUpperTolerance = 70000;
    // As a 32-bit two's complement number -2 is 0xFFFFFFFE, which proves that the sign reaches the
    // high word.
    parameter.PARA0.umLowerTolerance = -2;
    parameter.PARA0.umSetpoint = 123456;
    CopyVarsToPP(0);
    EXPECT_EQ(pp[0], 4);
    EXPECT_EQ(pp[8], 1);
    EXPECT_EQ(pp[9], 0x0001);
    EXPECT_EQ(pp[10], 0x1170);
    EXPECT_EQ(pp[11], 0xFFFF);
    EXPECT_EQ(pp[12], 0xFFFE);
    EXPECT_EQ(pp[13], 0x0001);
    EXPECT_EQ(pp[14], 0xE240);
}

TEST_F(LinkCodec, EachSetComesBackUnchangedThroughThePayload) {
    for (int set = 0; set < 3; ++set) {
        // Within a set the words run from 1 to 519 in steps of 37, and each set is shifted by
        // 0x1000, so a swapped word or a mixed-up set cannot go unnoticed.
        for (int i = 0; i < 15; ++i) pp[i] = static_cast<uint16_t>(0x1000 * set + 37 * i + 1);
        uint16_t sent[16];
        std::memcpy(sent, pp, sizeof sent);
        CopyPPtoVars(set);
        // Without this, a word that CopyVarsToPP does not fill would still hold the value that was
        // sent. None of the sent words 0 to 14 is 0, so a gap shows.
        std::memset(pp, 0, sizeof pp);
        CopyVarsToPP(set);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(pp[i], sent[i]) << "set " << set << " word " << i;
    }
    // Sets are kept apart: the slave's teach value is not the master's.
    EXPECT_NE(parameter.PARA1.umTeachValue, parameter.PARA2.umTeachValue);
}

TEST_F(LinkCodec, SensorSetFieldsSitAtTheirPayloadWords) {
    // Word i holds i + 1, so an expected value tells its position: TeachValue 4 comes from word 3.
    for (int i = 0; i < 15; ++i) pp[i] = static_cast<uint16_t>(i + 1);
    pp[13] = 0xFFFF;
    // Joined high word first with word 13, this gives 0xFFFFFC18; read as unsigned it would be a
    // huge positive number.
    pp[14] = 0xFC18;  // -1000
    CopyPPtoVars(2);
    EXPECT_EQ(parameter.PARA2.Power, 1);
    EXPECT_EQ(parameter.PARA2.TeachValue, 4);
    EXPECT_EQ(parameter.PARA2.CCDOPMode, 8);
    EXPECT_EQ(parameter.PARA2.RS232Baudrate, 10);
    EXPECT_EQ(parameter.PARA2.Para12, 13);
    EXPECT_EQ(parameter.PARA2.umTeachValue, -1000);
    EXPECT_EQ(parameter.PARA1.Power, 500);  // the master set is untouched
}

TEST_F(LinkCodec, UnknownSetNumberMovesNothing) {
    // Gives 0xABAB in each word, which tells an untouched payload from one that was cleared.
    std::memset(pp, 0xAB, sizeof pp);
    CopyVarsToPP(3);
    EXPECT_EQ(pp[0], 0xABAB);
    // Tries the other side of the range 0 to 2. If it were accepted, 0xABAB would show up in one
    // of the records checked below.
    CopyPPtoVars(-1);
    EXPECT_EQ(parameter.PARA0.EvalMode, 1);
    EXPECT_EQ(parameter.PARA1.Power, 500);
}

TEST_F(LinkCodec, MeasurementRepliesUnpackLowWordFirstAndSigned) {
    std::memset(pp, 0, sizeof pp);
    // Measurement replies put the low word first, the reverse of the parameter sets: 0x2710 and
    // 0x0001 make 0x00012710, which is 75536. In the other order the result would be 0x27100001.
    pp[3] = 0x2710;
    pp[4] = 0x0001;
    pp[0] = 100;
    pp[1] = 200;
    pp[12] = 1111;
    pp[13] = 2222;
    pp[15] = 0x5;
    // The argument is the command word of the reply and selects the layout of the payload.
    CopyPPtoRAWVars(8);
    EXPECT_EQ(umValue, 75536);
    EXPECT_EQ(Aval, 100);
    EXPECT_EQ(Bval, 200);
    EXPECT_EQ(parameter.PARA1.TeachValue, 1111);
    EXPECT_EQ(parameter.PARA2.TeachValue, 2222);
    EXPECT_EQ(instate, 0x5);

    // Cleared between layouts so that no word left from the previous reply can satisfy the next
    // checks.
    std::memset(pp, 0, sizeof pp);
    pp[10] = 0xFFFF;
    pp[11] = 0xFFFF;
    pp[12] = 0x0C18;  // -62440 = 0xFFFF0C18
    pp[13] = 0xFFFF;
    pp[0] = 5;
    // Words 12 and 13 form umMin here, while reply 8 carries the two teach values in the same
    // places.
    CopyPPtoRAWVars(18);
    EXPECT_EQ(umMax, -1);
    EXPECT_EQ(umMin, -62440);
    EXPECT_EQ(umValA, 5);

    std::memset(pp, 0, sizeof pp);
    pp[4] = 42;
    pp[6] = 3;
    pp[8] = 700;
    pp[10] = 900;
    // This layout has umValue in words 4 and 5, one word later than reply 8, and takes Aval from
    // word 8 instead of word 0.
    CopyPPtoRAWVars(19);
    EXPECT_EQ(umValue, 42);
    EXPECT_EQ(edcntA, 3);
    EXPECT_EQ(Aval, 700);
    EXPECT_EQ(Mvalue, 900);
}

// Each reply fills its own words into the sample; the others stay as they were.
TEST_F(LinkCodec, DecodedSampleTakesItsReplysWordsAndKeepsTheRest) {
    // The starting values stay below 100 and the reply words start at 100, so each result shows
    // whether a field was taken from the reply or kept.
    Sample before;
    before.master = {1, 2, 3, 4, 5, 6, 7};
    before.slave = {11, 12, 13, 14, 15, 16, 17};
    before.evaluatedPixel = 21;
    before.umValue = 22;
    before.umMax = 23;
    before.umMin = 24;
    before.poti = 25;
    before.instate = 26;
    uint16_t words[16];
    for (int i = 0; i < 16; ++i) words[i] = static_cast<uint16_t>(100 + i);

    const Sample raw = DecodeSample(8, words, before);
    EXPECT_EQ(raw.command, 8);
    EXPECT_EQ(raw.master.edge, 100);
    EXPECT_EQ(raw.slave.edge, 101);
    EXPECT_EQ(raw.evaluatedPixel, 102);
    // Word 3 is the low half and word 4 the high half: 103 + 104 * 65536 = 6815847.
    EXPECT_EQ(raw.umValue, 103 | (104 << 16));
    EXPECT_EQ(raw.poti, 105);
    EXPECT_EQ(raw.master.edges, 106);
    EXPECT_EQ(raw.slave.dynamicPower, 111);
    EXPECT_EQ(raw.master.teachPixel, 112);
    EXPECT_EQ(raw.slave.teachPixel, 113);
    EXPECT_EQ(raw.instate, 115);
    EXPECT_EQ(raw.master.um, 6);  // not in this reply
    EXPECT_EQ(raw.umMax, 23);

    const Sample um = DecodeSample(18, words, before);
    EXPECT_EQ(um.master.um, 100 | (101 << 16));
    EXPECT_EQ(um.slave.umTeach, 108 | (109 << 16));
    EXPECT_EQ(um.umMin, 112 | (113 << 16));
    EXPECT_EQ(um.master.edge, 1);
    EXPECT_EQ(um.evaluatedPixel, 21);

    const Sample rec = DecodeSample(19, words, before);
    EXPECT_EQ(rec.umValue, 104 | (105 << 16));
    EXPECT_EQ(rec.slave.edges, 107);
    EXPECT_EQ(rec.slave.edge, 109);
    EXPECT_EQ(rec.evaluatedPixel, 110);
    EXPECT_EQ(rec.umMax, 23);
    EXPECT_EQ(rec.poti, 25);

    // Word 9 has no measurement layout, so the sample comes back with command 0 and the earlier
    // values. The command field is how a caller sees that nothing was decoded.
    EXPECT_EQ(DecodeSample(9, words, before).command, 0);
    EXPECT_EQ(DecodeSample(9, words, before).umValue, 22);
}

// The sample the link reports is the one it wrote into the records.
TEST_F(LinkCodec, TakenSampleIsWhatTheRecordsHold) {
    // The top bit is set in each word, so the halves must be joined without sign extension. Words
    // 0 and 1 give 0xF001F000; a sign-extended low half would spoil the upper 16 bits.
    for (int i = 0; i < 16; ++i) pp[i] = static_cast<uint16_t>(0xF000 + i);
    const Sample s = CopyPPtoRAWVars(19);
    EXPECT_EQ(s.command, 19);
    EXPECT_EQ(s.umValue, umValue);
    EXPECT_EQ(s.master.um, umValA);
    EXPECT_EQ(s.slave.edge, Bval);
    EXPECT_EQ(s.evaluatedPixel, Mvalue);
    EXPECT_EQ(umValA, static_cast<int32_t>(0xF001F000u));
}

TEST_F(LinkCodec, OtherReplyKindsLeaveTheMeasuredValuesAlone) {
    umValue = 17;
    Aval = 9;
    // Had either kind been unpacked as a measurement, umValue would become 0x77777777 and Aval
    // 0x7777.
    for (int i = 0; i < 16; ++i) pp[i] = 0x7777;
    CopyPPtoRAWVars(1);
    CopyPPtoRAWVars(9);
    EXPECT_EQ(umValue, 17);
    EXPECT_EQ(Aval, 9);
}

TEST_F(LinkCodec, CalibrationSetsUseTheirOwnSetNumbersEachWay) {
    calibdata.master.hwInfo = 1234;
    calibdata.master.range = 70000;
    // -5 is 0xFFFFFFFB and appears as 0xFFFF and 0xFFFB in words 13 and 14, high word first as in
    // the parameter sets.
    calibdata.master.offset = -5;
    calibdata.slave.hwInfo = 4321;
    // On the way out 1 selects the master and 0 the slave; on the way in 2 selects the slave. The
    // numbers of one direction must not be reused for the other.
    CopyCalibToPP(1);
    EXPECT_EQ(pp[0], 1234);
    EXPECT_EQ(pp[11], 0x0001);
    EXPECT_EQ(pp[12], 0x1170);
    EXPECT_EQ(pp[13], 0xFFFF);
    EXPECT_EQ(pp[14], 0xFFFB);
    CopyCalibToPP(0);
    EXPECT_EQ(pp[0], 4321);
    // Planted in word 15 so that the loop below proves the whole payload is cleared, not just the
    // words in use.
    pp[15] = 9;
    CopyCalibToPP(2);  // not a number of this direction: pp stays cleared
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pp[i], 0);

    // Lies above 32767, so the comparison fails if hwInfo is treated as a signed 16-bit number.
    pp[0] = 65001;
    pp[3] = 1024;
    CopyPPtoCalib(2);
    EXPECT_EQ(calibdata.slave.hwInfo, 65001);
    EXPECT_EQ(calibdata.slave.linLength, 1024);
    EXPECT_EQ(calibdata.master.hwInfo, 1234);
    // 0 means the slave on the way out; on the way in it must not put the payload's 65001 over the
    // master's 1234.
    CopyPPtoCalib(0);
    EXPECT_EQ(calibdata.master.hwInfo, 1234);
}

TEST(LinkTables, BaudRateIndexOutsideTheTableRunsAt19200) {
    const struct {
        int index;
        long baud;
    } cases[] = {{0, 9600},   {1, 19200}, {2, 38400}, {3, 57600},
                 {4, 115200}, {5, 19200}, {7, 19200}, {-1, 19200}};
    // Indexes 5, 7 and -1 leave the table at both ends and get the same rate as index 1.
    for (const auto& c : cases) EXPECT_EQ(BaudRateOf(c.index), c.baud) << c.index;
}

TEST(LinkTables, PortOpeningResultsHaveTheirTexts) {
    // A positive result counts as success just like 0, and codes without a text of their own, here
    // -5 and -100, share the general message.
    const struct {
        int result;
        const char* text;
    } cases[] = {{0, "RS232-Init successful!"}, {3, "RS232-Init successful!"},
                 {-1, "Unknown system error"},  {-2, "Invalid port number"},
                 {-3, "Port is not open"},      {-4, "Unknown I/0 error"},
                 {-6, "No serial port found"},  {-7, "Cannot open port"},
                 {-13, "Invalid parameter"},    {-99, "Timeout"},
                 {-5, "RS-232 error!"},         {-100, "RS-232 error!"}};
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    for (const auto& c : cases) EXPECT_STREQ(ComErrorText(c.result), c.text) << c.result;
}

TEST(LinkTables, SampleSpacingsKnowOnlyTheListedPixelCounts) {
    // Nonzero spacings equal count / 128: 1280 gives 10 and 8192 gives 64. Counts 2560, 4096 and
    // 8192 have only a virtual spacing, and 3000 gives 0 for both instead of a rounded 23.
    const struct {
        int count, real, virt;
    } cases[] = {{256, 2, 2},   {1024, 8, 8}, {2048, 16, 16}, {2560, 0, 20}, {4096, 0, 32},
                 {8192, 0, 64}, {3000, 0, 0}, {0, 0, 0},      {1280, 10, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(RealPixelSpacing(c.count), c.real) << c.count;
        EXPECT_EQ(VirtualPixelSpacing(c.count), c.virt) << c.count;
    }
    EXPECT_EQ(VideoFullScale(1024), 1024);
    // Shows that the full scale is not simply the count passed in.
    EXPECT_EQ(VideoFullScale(512), 256);
    EXPECT_EQ(VideoFullScale(256), 256);
}

TEST(LinkTables, HardwareReplyFieldsAreBigEndianWords) {
    uint8_t f[36] = {0};
    const uint16_t words[] = {0x00AA, 10, 1, 3, 1024, 4096, 1, 1024, 314, 2, 3, 1024};
    for (int i = 0; i < 12; ++i) {
        // Splits each word high byte first: 314 is 0x013A and becomes 0x01 and 0x3A in bytes 16
        // and 17.
        f[2 * i] = static_cast<uint8_t>(words[i] >> 8);
        f[2 * i + 1] = static_cast<uint8_t>(words[i]);
    }
    HardwareReply r = DecodeHardwareReply(DecodeFrame(f, sizeof f));
    EXPECT_EQ(r.command, 10);
    EXPECT_EQ(r.ccdtype, 1);
    EXPECT_EQ(r.pcbtype, 3);
    EXPECT_EQ(r.ccdmaxpixel, 1024);
    EXPECT_EQ(r.ccdvirtpixel, 4096);
    EXPECT_EQ(r.softversion, 314);
    EXPECT_EQ(r.hwtypeA, 2);
    EXPECT_EQ(r.hwtypeB, 3);
    EXPECT_EQ(r.adcmax, 1024);
}

TEST(LinkTables, FlashPageTextsNameSensorAndPage) {
    // The page is the third hex digit from the right: 0x1200 gives PAGE2, and 0x12F8 still does
    // because the low byte plays no part. The slave texts have a second blank before OK so that
    // they are as long as the master's.
    EXPECT_EQ(XFPageText("erase", 1, 0x1200), "XF-master-erase OK: PAGE2 ... 0x");
    EXPECT_EQ(XFPageText("erase", 0, 0x1200), "XF-slave-erase  OK: PAGE2 ... 0x");
    EXPECT_EQ(XFPageText("write", 1, 0x1900), "XF-master-write OK: PAGE9 ... 0x");
    EXPECT_EQ(XFPageText("write", 0, 0x1000), "XF-slave-write  OK: PAGE0 ... 0x");
    EXPECT_EQ(XFPageText("write", 0, 0x12F8), "XF-slave-write  OK: PAGE2 ... 0x");
}

TEST(LinkTables, EraseAndWriteWordFramesAreBuiltByteByByte) {
    Frame buf = BuildEraseFrame(180, 0x1300);
    // The page address 0x1300 goes high byte first into bytes 4 and 5, where other requests carry
    // their index.
    const uint8_t erase[6] = {0x00, 0x55, 0x00, 180, 0x13, 0x00};
    EXPECT_EQ(0, std::memcmp(buf.data(), erase, 6));
    for (int i = 6; i < 36; ++i) EXPECT_EQ(buf[i], 0) << i;

    const uint16_t words[8] = {0x0102, 0x0304, 0, 0xFFFF, 5, 6, 7, 0xA0B0};
    buf = BuildWriteWordFrame(102, 0x19F8, 8, words);
    // The word count follows the address in bytes 6 and 7, so data starts at byte 8 and eight
    // words end at byte 23. words[3] therefore sits at bytes 14 and 15.
    const uint8_t head[8] = {0x00, 0x55, 0x00, 102, 0x19, 0xF8, 0x00, 0x08};
    EXPECT_EQ(0, std::memcmp(buf.data(), head, 8));
    EXPECT_EQ(buf[8], 0x01);
    EXPECT_EQ(buf[9], 0x02);
    EXPECT_EQ(buf[14], 0xFF);
    EXPECT_EQ(buf[22], 0xA0);
    EXPECT_EQ(buf[23], 0xB0);
    for (int i = 24; i < 36; ++i) EXPECT_EQ(buf[i], 0) << i;
}

// The command words the sensors answer to, as they go on the wire.
TEST(CommandTable, CommandWordsKeepTheirWireCodes) {
    const struct {
        Command command;
        uint16_t code;
    } kCases[] = {{Command::Dummy, 0},
                  {Command::WriteRam, 1},
                  {Command::ReadRam, 2},
                  {Command::WriteEeprom, 3},
                  {Command::ReadEeprom, 4},
                  {Command::LineCheck, 5},
                  {Command::Teach, 6},
                  {Command::FirmwareText, 7},
                  {Command::RawMeasurement, 8},
                  {Command::VideoBlock, 9},
                  {Command::HardwareInfo, 10},
                  {Command::ResetMaxMin, 11},
                  {Command::LaserPower, 12},
                  {Command::MeasuredValues, 18},
                  {Command::RecorderValues, 19},
                  {Command::WriteCalibration, 23},
                  {Command::ReadCalibration, 24},
                  {Command::WriteVirtualOffset, 25},
                  {Command::ReadVirtualOffset, 26},
                  {Command::EraseSlavePage, 100},
                  {Command::WriteSlaveFlash, 102},
                  {Command::EraseMasterPage, 180},
                  {Command::WriteMasterFlash, 182},
                  {Command::ChangeBaudRate, 190}};
    int count = 0;
    const CommandLayout* table = CommandTable(&count);
    // Stops the test on a mismatch, because the loop indexes kCases with the table's own count and
    // a longer table would run past its end.
    ASSERT_EQ(count, static_cast<int>(std::size(kCases)));
    for (int i = 0; i < count; ++i) {
        // The order counts as well: a command added to the table needs its row at the same
        // position in kCases.
        EXPECT_EQ(table[i].command, kCases[i].command) << i;
        EXPECT_EQ(Code(kCases[i].command), kCases[i].code) << i;
        // Compares addresses, so the lookup has to return the table's own row and not a copy.
        EXPECT_EQ(FindCommand(kCases[i].code), &table[i]) << kCases[i].code;
    }
    EXPECT_EQ(FindCommand(13), nullptr);

    // 500 is 0x01F4 and shows up in bytes 6 and 7; the remaining words are zero.
    uint16_t words[16] = {500};
    const Frame request = EncodeFrame(Command::ReadRam, 1, words);
    const uint8_t head[8] = {0x00, 0x55, 0x00, 0x02, 0x00, 0x01, 0x01, 0xF4};
    EXPECT_EQ(0, std::memcmp(request.data(), head, sizeof head));
}

// Bytes of a frame whose word i (from byte 0) is `first + i`, then the header words set.
std::vector<uint8_t> ReplyBytes(size_t length, uint16_t sync, uint16_t command) {
    std::vector<uint8_t> bytes(length);
    // The bound keeps an odd length from being overrun: with 35 bytes the last word starts at 32
    // and byte 34 stays 0. Word 2, at byte 4, gets 0x0102, the index expected of the ordinary
    // replies.
    for (size_t i = 0; i + 1 < length; i += 2)
        PutFrameWord(bytes.data() + i, static_cast<uint16_t>(0x0100 + i / 2));
    if (length >= 4) {
        PutFrameWord(bytes.data(), sync);
        PutFrameWord(bytes.data() + 2, command);
    }
    return bytes;
}

// The codec alone: what each kind of buffer decodes to, and what lands in a payload.
TEST(FrameCodec, DecodesEachReplyFormAndRefusesShortBuffers) {
    // The length decides whether there is a reply and the command word decides its form. A wrong
    // sync is passed on in the result, so checking it is left to the caller.
    struct Case {
        const char* name;
        size_t length;
        uint16_t sync, command;
        ReplyKind kind;
        int wordCount;
        int firstWordByte;  // where data word 0 starts; -1 for no reply
        uint16_t index;     // ordinary replies only
    } const cases[] = {
        {"ordinary reply", 36, 0x00AA, 2, ReplyKind::Ordinary, 15, 6, 0x0102},
        {"raw measurement", 36, 0x00AA, 8, ReplyKind::RawMeasurement, 16, 4, 0},
        {"measured values", 36, 0x00AA, 18, ReplyKind::MeasuredValues, 16, 4, 0},
        {"recorder values", 36, 0x00AA, 19, ReplyKind::RecorderValues, 16, 4, 0},
        {"unknown word is ordinary", 36, 0x00AA, 13, ReplyKind::Ordinary, 15, 6, 0x0102},
        {"wrong sync still decodes", 36, 0x1234, 18, ReplyKind::MeasuredValues, 16, 4, 0},
        {"wrong sync, ordinary", 36, 0x0000, 5, ReplyKind::Ordinary, 15, 6, 0x0102},
        {"bytes beyond the frame", 40, 0x00AA, 10, ReplyKind::Ordinary, 15, 6, 0x0102},
        {"one byte short", 35, 0x00AA, 18, ReplyKind::None, 0, -1, 0},
        {"header only", 4, 0x00AA, 2, ReplyKind::None, 0, -1, 0},
        {"empty", 0, 0, 0, ReplyKind::None, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since the rows share the same checks.
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = ReplyBytes(c.length, c.sync, c.command);
        const Reply r = DecodeFrame(bytes.data(), bytes.size());
        EXPECT_EQ(static_cast<int>(r.kind), static_cast<int>(c.kind));
        EXPECT_EQ(r.wordCount, c.wordCount);
        if (c.firstWordByte < 0) {
            // Nothing half-read comes out of a short buffer.
            EXPECT_EQ(r.command, 0);
            EXPECT_EQ(r.sync, 0);
            for (uint16_t w : r.words) EXPECT_EQ(w, 0);
            // The checks below do not fit a refused buffer: the 35-byte row holds sync 0x00AA, yet
            // it must decode to 0.
            continue;
        }
        EXPECT_EQ(r.sync, c.sync);
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(r.index, c.index);
        // Both forms end at byte 35: 16 words from byte 4, or 15 words from byte 6.
        for (int i = 0; i < c.wordCount; ++i) {
            EXPECT_EQ(r.words[i], GetFrameWord(bytes.data() + c.firstWordByte + 2 * i)) << i;
        }
        if (c.wordCount == 15) {
            EXPECT_EQ(r.words[15], 0);  // not part of an ordinary reply
        }

        // Into a payload: a measurement reply fills all 16 words, an ordinary one keeps
        // word 15.
        uint16_t payload[16];
        // A marker that differs from each word in the buffers, so a slot that was not written can
        // be recognised.
        std::fill(std::begin(payload), std::end(payload), 0xBEEF);
        UnpackReply(r, payload);
        for (int i = 0; i < c.wordCount; ++i) {
            EXPECT_EQ(payload[i], r.words[i]) << i;
        }
        EXPECT_EQ(payload[15], c.wordCount == 16 ? r.words[15] : 0xBEEF);
    }
    // A null pointer is refused even though the length claims a whole frame.
    EXPECT_EQ(DecodeFrame(nullptr, 36).kind, ReplyKind::None);

    // No reply leaves a payload as it was.
    uint16_t payload[16];
    std::fill(std::begin(payload), std::end(payload), 0x5A5A);
    UnpackReply(Reply{}, payload);
    for (uint16_t w : payload) EXPECT_EQ(w, 0x5A5A);
}

// A request is the same bytes whatever buffer it came from, and a reply to it that echoes
// its words decodes back to them.
TEST(FrameCodec, RequestsCarryWordsZeroToFourteenHighByteFirst) {
    uint16_t words[16];
    // The cast wraps sums beyond 16 bits: at i = 14 the sum 0x1000D becomes 0x000D. The words
    // still all differ, so an exchange would be seen.
    for (int i = 0; i < 16; ++i) words[i] = static_cast<uint16_t>(0x1111 * (i + 1) + i);
    const Frame f = EncodeFrame(190, 4, words);
    EXPECT_EQ(GetFrameWord(f.data()), 0x0055);
    EXPECT_EQ(GetFrameWord(f.data() + 2), 190);
    EXPECT_EQ(GetFrameWord(f.data() + 4), 4);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(f[6 + 2 * i], words[i] >> 8) << i;
        EXPECT_EQ(f[7 + 2 * i], words[i] & 0xFF) << i;
    }
    // Word 15 has no room in a request.
    Frame echo = f;
    // Swapping the request sync 0x0055 for the reply sync 0x00AA turns the request into its echo.
    // Command 190 has the ordinary reply form, so the words are read from the same byte 6 where
    // they were written.
    PutFrameWord(echo.data(), 0x00AA);
    const Reply r = DecodeFrame(echo.data(), echo.size());
    EXPECT_EQ(r.kind, ReplyKind::Ordinary);
    EXPECT_EQ(r.index, 4);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(r.words[i], words[i]) << i;
}

// A reply is unpacked in the form its command word's row names: 16 words from byte 4 for
// the measurement words, 15 from byte 6 (word 15 kept) for every other one.
TEST(CommandTable, RepliesAreUnpackedInTheFormOfTheirRow) {
    int count = 0;
    const CommandLayout* table = CommandTable(&count);
    for (int i = 0; i < count; ++i) {
        const uint16_t code = Code(table[i].command);
        uint8_t frame[kFrameLen] = {};
        PutFrameWord(frame, 0x00AA);
        PutFrameWord(frame + 2, code);
        // This value and the 0x5678 after it mark the two possible starts of the data, so pp[0]
        // tells which form was used.
        PutFrameWord(frame + 4, 0x1234);
        PutFrameWord(frame + 6, 0x5678);
        // Set again on each pass, because a measurement row overwrites it with the zero from the
        // end of the frame.
        pp[15] = 0xBEEF;
        const Reply reply = DecodeFrame(frame, sizeof frame);
        UnpackReply(reply, pp);
        const int kind = static_cast<int>(reply.kind);
        if (table[i].reply == ReplyForm::Measurement) {
            // The kinds of the measurement replies have the numeric value of their command words,
            // 8, 18 and 19, while ordinary replies share the value 1.
            EXPECT_EQ(kind, code);
            EXPECT_EQ(pp[0], 0x1234) << code;
            EXPECT_EQ(pp[15], 0) << code;
        } else {
            EXPECT_EQ(kind, 1) << code;
            EXPECT_EQ(pp[0], 0x5678) << code;
            EXPECT_EQ(pp[15], 0xBEEF) << code;
        }
    }
}

// A reply with the request's command word but another index belongs to the request only
// where the row says the reply's index word carries data; the line check takes any echo.
TEST(CommandTable, ForeignIndexIsRefusedWhereTheReplyEchoesIt) {
    int count = 0;
    const CommandLayout* table = CommandTable(&count);
    const uint16_t zero[16] = {};
    for (int i = 0; i < count; ++i) {
        const uint16_t code = Code(table[i].command);
        const Frame request = EncodeFrame(code, 2, zero);
        uint8_t reply[kFrameLen] = {};
        PutFrameWord(reply, 0x00AA);
        PutFrameWord(reply + 2, code);
        PutFrameWord(reply + 4, 2);
        // A matching index is accepted for each row, so a refusal further down can come only from
        // the changed index.
        EXPECT_TRUE(ReplyBelongsToRequest(reply, request.data())) << code;
        PutFrameWord(reply + 4, 7);
        // The line check is named separately because it accepts a foreign index whatever its row
        // says about the echo.
        const bool takesAnyIndex =
            !table[i].replyEchoesIndex || table[i].command == Command::LineCheck;
        EXPECT_EQ(ReplyBelongsToRequest(reply, request.data()), takesAnyIndex) << code;
    }
    // Words the station never sends are held to the echo.
    const Frame request = EncodeFrame(13, 2, zero);
    // Index 3 answers a request sent with index 2, and command 13 has no row that could relax the
    // comparison.
    uint8_t reply[kFrameLen] = {0x00, 0xAA, 0x00, 13, 0x00, 3};
    EXPECT_FALSE(ReplyBelongsToRequest(reply, request.data()));
}

}  // namespace
