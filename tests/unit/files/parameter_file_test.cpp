/*
 * Tests the parameter file in both directions: SendParaToFile writes a record, and
 * ReadParaFromFile takes it back or refuses it with a message in the global szStatus. The layout
 * is fixed to the byte, and every written file must read back to an equal record. Altered files
 * are made by exchanging one line of a good one, so each case has a single cause. A refused or
 * unreadable file must leave the record as it was. Functions return 1 for success and 0 for
 * failure, and the tests set szStatus beforehand where its content matters.
 */
#include "files/parameter_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "unit/files/temp_dir.h"

using namespace kvex;

namespace {

// Compares every field by name, including sync, command and index, which the file does not
// contain. A field added to the record has to be added here too, or a loss in the file would pass
// unseen.
bool SameRecord(const ParameterRecord& a, const ParameterRecord& b) {
    const ParaGeneral &g = a.PARA0, &h = b.PARA0;
    // PARA1 and PARA2 have the same type, so one comparison serves both.
    auto sameSensor = [](const ParaSensor& s, const ParaSensor& t) {
        return s.Power == t.Power && s.PowerMode == t.PowerMode &&
               s.VideoThreshold == t.VideoThreshold && s.TeachValue == t.TeachValue &&
               s.EvalBegin == t.EvalBegin && s.EvalEnd == t.EvalEnd &&
               s.EdgeDetectionMode == t.EdgeDetectionMode && s.CCDOPMode == t.CCDOPMode &&
               s.RS232Mode == t.RS232Mode && s.RS232Baudrate == t.RS232Baudrate &&
               s.Para10 == t.Para10 && s.Para11 == t.Para11 && s.Para12 == t.Para12 &&
               s.umTeachValue == t.umTeachValue;
    };
    return g.EvalMode == h.EvalMode && g.TriggerMode == h.TriggerMode &&
           g.AnalogOutMode == h.AnalogOutMode && g.HardwareMode == h.HardwareMode &&
           g.Average == h.Average && g.Polarity == h.Polarity &&
           g.AnalogOutZoom == h.AnalogOutZoom && g.MeasurementMode == h.MeasurementMode &&
           g.OperationMode == h.OperationMode && g.umUpperTolerance == h.umUpperTolerance &&
           g.umLowerTolerance == h.umLowerTolerance && g.umSetpoint == h.umSetpoint &&
           sameSensor(a.PARA1, b.PARA1) && sameSensor(a.PARA2, b.PARA2) && a.sync == b.sync &&
           a.command == b.command && a.index == b.index;
}

// Every field different from its default and from every other field.
ParameterRecord DistinctRecord() {
    ParameterRecord r;
    // Values are given in the order the fields are declared. The last three do not fit an unsigned
    // 16-bit field, so a reader that narrowed them would be caught, and distinct values reveal two
    // exchanged keys.
    r.PARA0 = {11, 12, 13, 14, 15, 16, 17, 18, 19, 70001, -250, -2000000000};
    r.PARA1 = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 65535, 123456};
    r.PARA2 = {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, -654321};
    return r;
}

class ParameterFileTest : public ::testing::Test {
protected:
    // The records' defaults are set up anew for each test, because other tests in the same program
    // may have changed shared state.
    void SetUp() override { InitRecordDefaults(); }
    TempDir dir;
};

}  // namespace

TEST_F(ParameterFileTest, WritesTheExactLayoutOfAllThreeSections) {
    ParameterRecord r;  // defaults
    // A negative tolerance must appear with its sign and not as a large unsigned number.
    r.PARA0.umLowerTolerance = -250;
    const std::string path = dir.File("K-VEX-PARA.ini");
    ASSERT_EQ(SendParaToFile(r, path), 1);
    // The first eight keys are the same in both sensor sections. From the ninth on the names
    // differ: PARA1 has RS-232-Mode where PARA2 has Para8, so the rest is spelled out for each.
    const std::string sensor =
        "Power = 500\r\nPower-Mode = 1\r\nVideo-Threshold = 50\r\nTeach-Value [pix] = 512\r\n"
        "Eval-Begin [pix] = 1\r\nEval-End [pix] = 4096\r\nEdge-Detection-Mode = 0\r\n"
        "CCD-OP-Mode = 0\r\n";
    EXPECT_EQ(TempDir::Read(path),
              "[PARA0]\r\nEval-Mode = 1\r\nTrigger-Mode = 0\r\nAnalog-Out-Mode = 0\r\n"
              "Hardware-Mode = 1\r\nAverage = 1\r\nPolarity = 1\r\nAnalog-Out-Zoom = 0\r\n"
              "Measurement-Mode = 0\r\nOperation-Mode = 0\r\num-Lower-Tolerance = -250\r\n"
              "um-Upper-Tolerance = 1000\r\num-Setpoint = 50000\r\n\r\n"
              "[PARA1]\r\n" +
                  sensor +
                  "RS-232-Mode = 0\r\nRS-232-Baudrate = 1\r\nPara10 = 0\r\nPara11 = 0\r\n"
                  "Para12 = 0\r\num-Teach-Value = 55000\r\n\r\n"
                  "[PARA2]\r\n" +
                  sensor +
                  "Para8 = 0\r\nPara9 = 1\r\nPara10 = 0\r\nPara11 = 0\r\nPara12 = 0\r\n"
                  "um-Teach-Value = 55000\r\n\r\n");
}

TEST_F(ParameterFileTest, NegativeToleranceReadsBack) {
    ParameterRecord r;
    r.PARA0.umLowerTolerance = -250;
    const std::string path = dir.File("p.ini");
    ASSERT_EQ(SendParaToFile(r, path), 1);
    ParameterRecord back;
    // Set to a value that is neither the default nor the one written, so -250 can only have come
    // from the file.
    back.PARA0.umLowerTolerance = 7;
    ASSERT_EQ(ReadParaFromFile(back, path), 1);
    EXPECT_EQ(back.PARA0.umLowerTolerance, -250);
    EXPECT_EQ(back.PARA0.umUpperTolerance, 1000);
}

TEST_F(ParameterFileTest, EveryFileTheWriterProducesReadsBackWhole) {
    ParameterRecord extremes;  // every 16-bit field at its top, the 32-bit ones at both ends
    extremes.PARA0 = {65535, 65535, 65535, 65535,     65535,     65535,
                      65535, 65535, 65535, INT32_MAX, INT32_MIN, INT32_MIN};
    extremes.PARA1 = {65535, 65535, 65535, 65535, 65535, 65535, 65535,
                      65535, 65535, 65535, 65535, 65535, 65535, INT32_MAX};
    extremes.PARA2 = extremes.PARA1;
    // The two sensor sections then hold opposite ends of the signed range, so both limits are
    // tested on this field.
    extremes.PARA2.umTeachValue = INT32_MIN;
    ParameterRecord zeros;
    zeros.PARA0 = {};
    zeros.PARA1 = {};
    zeros.PARA2 = {};
    const struct Case {
        const char* name;
        ParameterRecord written;
    } cases[] = {{"defaults", ParameterRecord{}},
                 {"distinct", DistinctRecord()},
                 {"extremes", extremes},
                 {"zeros", zeros}};
    for (const Case& c : cases) {
        const std::string path = dir.File("p.ini");
        ASSERT_EQ(SendParaToFile(c.written, path), 1) << c.name;
        // Starts from a record full of other values, so a field that the reader skips keeps its
        // old value and shows up in the comparison.
        ParameterRecord back = DistinctRecord();
        // In the distinct case the record would otherwise already equal the expected one, and a
        // reader that did nothing would pass. The setpoints used stay clear of INT32_MAX, so
        // adding 1 does not overflow: INT32_MIN becomes -2147483647.
        back.PARA0.umSetpoint = c.written.PARA0.umSetpoint + 1;  // differs in every case
        ASSERT_EQ(ReadParaFromFile(back, path), 1) << c.name << ": " << szStatus;
        EXPECT_TRUE(SameRecord(back, c.written)) << c.name;
    }
}

// Whole files with one line changed: the file is taken whole, or refused with the key and
// the reason and the record left as it was.
TEST_F(ParameterFileTest, AFileIsTakenWholeOrRefusedWithTheKeyAndTheReason) {
    const std::string written = ParameterFileText(DistinctRecord());
    // The written file with the line of `key` in `section` replaced (or removed when
    // `line` is empty).
    auto with = [&](const std::string& section, const std::string& key, const std::string& line) {
        // The section and the key must both exist in the written text, since the results of find
        // are used without a check.
        const std::string head = "[" + section + "]\r\n";
        const std::size_t sec = written.find(head);
        // The search starts at the section header, because most sensor keys occur in PARA1 and
        // PARA2 alike. The leading CR LF ties the match to the start of a line, so "Power" cannot
        // match inside a longer name, and adding 2 steps over it to the first character of the
        // key.
        const std::size_t at = written.find("\r\n" + key + " = ", sec) + 2;
        // Lies behind the CR LF of the old line, so the line goes together with its ending and
        // removal leaves no empty line.
        const std::size_t end = written.find("\r\n", at) + 2;
        return written.substr(0, at) + (line.empty() ? "" : line + "\r\n") + written.substr(end);
    };
    // Long enough to be shortened in the message, which ends the value with "..." and shows
    // control bytes as question marks.
    const std::string longValue(40, '7');
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
    // as part of the escape. The array contains zero bytes, so its length is taken from sizeof,
    // less the closing zero, and not from a string function.
    static const char kBinary[] =
        "\x7f"
        "ELF\x02\x01\x01\0\0\0[\x89PNG=\r\n\x1a\n\xff";
    const struct Case {
        const char* name;
        std::string text;
        const char* refused;  // nullptr: taken
        // Applies the one expected change to the distinct record; refused cases have nullptr,
        // since nothing may change.
        void (*expect)(ParameterRecord&);
    } cases[] = {
        {"as written", written, nullptr, [](ParameterRecord&) {}},
        {"top of a 16-bit field", with("PARA1", "Power", "Power = 65535"), nullptr,
         [](ParameterRecord& r) { r.PARA1.Power = 65535; }},
        {"plus sign and blanks", with("PARA2", "Power", "  Power   =  +0  "), nullptr,
         [](ParameterRecord& r) { r.PARA2.Power = 0; }},
        {"ends of the 32-bit range", with("PARA0", "um-Setpoint", "um-Setpoint = -2147483648"),
         nullptr, [](ParameterRecord& r) { r.PARA0.umSetpoint = INT32_MIN; }},
        {"case and blanks in names",
         with("PARA1", "Teach-Value [pix]", "  teach-value [PIX]   =  99"), nullptr,
         [](ParameterRecord& r) { r.PARA1.TeachValue = 99; }},
        {"16-bit field too large", with("PARA1", "Power", "Power = 70000"),
         "PARA1 Power = 70000 not in 0..65535", nullptr},
        {"one past the top", with("PARA2", "Para12", "Para12 = 65536"),
         "PARA2 Para12 = 65536 not in 0..65535", nullptr},
        {"negative into 16 bits", with("PARA0", "Eval-Mode", "Eval-Mode = -3"),
         "PARA0 Eval-Mode = -3 not in 0..65535", nullptr},
        {"32-bit field too large", with("PARA0", "um-Setpoint", "um-Setpoint = 2147483648"),
         "PARA0 um-Setpoint = 2147483648 beyond 32 bits", nullptr},
        {"32-bit field far too small",
         with("PARA2", "um-Teach-Value", "um-Teach-Value = -99999999999999999999999"),
         "PARA2 um-Teach-Value = -999999999999999... beyond 32 bits", nullptr},
        {"exponent", with("PARA0", "um-Setpoint", "um-Setpoint = 5e4"),
         "PARA0 um-Setpoint = 5e4 not a whole number", nullptr},
        {"decimal point", with("PARA0", "um-Upper-Tolerance", "um-Upper-Tolerance = 1.5"),
         "PARA0 um-Upper-Tolerance = 1.5 not a whole number", nullptr},
        {"hexadecimal", with("PARA1", "Eval-End [pix]", "Eval-End [pix] = 0x10"),
         "PARA1 Eval-End [pix] = 0x10 not a whole number", nullptr},
        {"a word", with("PARA0", "Eval-Mode", "Eval-Mode = two"),
         "PARA0 Eval-Mode = two not a whole number", nullptr},
        {"a sign alone", with("PARA0", "Average", "Average = -"),
         "PARA0 Average = - not a whole number", nullptr},
        {"control bytes and a long value", with("PARA2", "Power", "Power = \x01\x7f" + longValue),
         "PARA2 Power = ??77777777777777... not a whole number", nullptr},
        {"no value", with("PARA0", "Polarity", "Polarity ="), "PARA0 Polarity has no value",
         nullptr},
        {"a key missing", with("PARA0", "um-Setpoint", ""), "PARA0 um-Setpoint missing", nullptr},
        {"a master-only name in the slave set", with("PARA2", "Para8", "RS-232-Mode = 3"),
         "PARA2 Para8 missing", nullptr},
        {"a section missing", written.substr(0, written.find("[PARA2]")), "PARA2 Power missing",
         nullptr},
        {"only one key", "[PARA1]\r\nPower = 700\r\n", "PARA0 Eval-Mode missing", nullptr},
        {"empty file", "", "not a parameter file", nullptr},
        {"another INI file", "[CONNECTION]\r\nCOM Port = 1\r\n", "not a parameter file", nullptr},
        {"binary bytes", std::string(kBinary, sizeof kBinary - 1), "not a parameter file", nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("case.ini", c.text);
        ParameterRecord record = ParameterRecord{};
        // A refused file must leave the defaults that record starts with, while an accepted one
        // must replace them all by the distinct values plus the change of its case.
        ParameterRecord expected = c.refused ? record : DistinctRecord();
        if (c.expect) c.expect(expected);
        // A marker that shows whether the reader wrote a status: success must leave it alone, a
        // refusal must replace it.
        szStatus = "before";
        const int result = ReadParaFromFile(record, path);
        // Checked for both outcomes. For a refused file this proves that the valid lines ahead of
        // the bad one were not applied either.
        EXPECT_TRUE(SameRecord(record, expected)) << c.name;
        if (c.refused == nullptr) {
            EXPECT_EQ(result, 1) << c.name << ": " << szStatus;
            EXPECT_EQ(szStatus, "before") << c.name;
            continue;
        }
        EXPECT_EQ(result, 0) << c.name;
        const std::string status = std::string("Para-file refused: ") + c.refused;
        // The status is limited to kStatusMax characters, so a long reason is expected cut off at
        // that length, prefix included.
        EXPECT_EQ(szStatus, status.substr(0, kStatusMax)) << c.name;
        ParameterRecord again;
        // Calling the text function directly gives the reason in full, without prefix or cut, so
        // the end of a long message is tested as well.
        EXPECT_EQ(ApplyParameterFileText(again, c.text), c.refused) << c.name;
    }
}

TEST_F(ParameterFileTest, UnreadableFileIsReportedAndLeavesTheRecordUnchanged) {
    ParameterRecord r = DistinctRecord();
    szStatus.clear();
    // A file that cannot be read has its own message, without the "Para-file refused" prefix that
    // goes with bad content.
    EXPECT_EQ(ReadParaFromFile(r, dir.File("missing.ini")), 0);
    EXPECT_EQ(szStatus, "Parameter not read from file!");
    EXPECT_TRUE(SameRecord(r, DistinctRecord()));
}

TEST_F(ParameterFileTest, FailedWriteIsReportedNotAnnouncedAsSaved) {
    // Two ways to fail: the device opens but cannot store the data, and the path in a missing
    // directory cannot be opened at all. Both must give 0 and the same message.
    const std::string targets[] = {"/dev/full", dir.File("no/such/dir/p.ini")};
    for (const std::string& path : targets) {
        szStatus.clear();
        EXPECT_EQ(SendParaToFile(DistinctRecord(), path), 0) << path;
        EXPECT_EQ(szStatus, "Parameter saving to file failed!") << path;
    }
}
