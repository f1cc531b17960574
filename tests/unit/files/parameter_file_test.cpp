#include "files/parameter_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "unit/files/temp_dir.h"

using namespace kvex;

namespace {

bool SameRecord(const ParameterRecord& a, const ParameterRecord& b) {
    const ParaGeneral &g = a.PARA0, &h = b.PARA0;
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
    r.PARA0 = {11, 12, 13, 14, 15, 16, 17, 18, 19, 70001, -250, -2000000000};
    r.PARA1 = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 65535, 123456};
    r.PARA2 = {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, -654321};
    return r;
}

class ParameterFileTest : public ::testing::Test {
protected:
    void SetUp() override { InitRecordDefaults(); }
    TempDir dir;
};

}  // namespace

TEST_F(ParameterFileTest, WritesTheExactLayoutOfAllThreeSections) {
    ParameterRecord r;  // defaults
    r.PARA0.umLowerTolerance = -250;
    const std::string path = dir.File("K-VEX-PARA.ini");
    ASSERT_EQ(SendParaToFile(r, path), 1);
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
    back.PARA0.umLowerTolerance = 7;
    ASSERT_EQ(ReadParaFromFile(back, path), 1);
    EXPECT_EQ(back.PARA0.umLowerTolerance, -250);
    EXPECT_EQ(back.PARA0.umUpperTolerance, 1000);
}

TEST_F(ParameterFileTest, AllFortyFieldsRoundTrip) {
    const ParameterRecord written = DistinctRecord();
    const std::string path = dir.File("p.ini");
    ASSERT_EQ(SendParaToFile(written, path), 1);
    ParameterRecord back;  // defaults: every field differs from `written`
    ASSERT_EQ(ReadParaFromFile(back, path), 1);
    EXPECT_TRUE(SameRecord(back, written));
    EXPECT_EQ(back.PARA2.EdgeDetectionMode, 207);
    EXPECT_EQ(back.PARA1.Para12, 65535);
}

TEST_F(ParameterFileTest, ReadingAssignsOnlyTheIntegerKeysPresent) {
    struct Case {
        const char* name;
        const char* text;
        void (*expect)(ParameterRecord&);  // turns the start record into the expected one
    } cases[] = {
        {"only master power", "[PARA1]\r\nPower = 700\r\n",
         [](ParameterRecord& r) { r.PARA1.Power = 700; }},
        {"16-bit field takes the low 16 bits", "[PARA2]\nEval-End [pix] = 70000\n",
         [](ParameterRecord& r) { r.PARA2.EvalEnd = 4464; }},
        {"negative into 16 bits", "[PARA0]\nAverage = -1\n",
         [](ParameterRecord& r) { r.PARA0.Average = 65535; }},
        {"32-bit field keeps its sign", "[PARA0]\num-Setpoint = -70000\n",
         [](ParameterRecord& r) { r.PARA0.umSetpoint = -70000; }},
        {"non-integer values count as missing",
         "[PARA0]\nEval-Mode = two\num-Setpoint = 1.5\nPolarity =\n", [](ParameterRecord&) {}},
        {"out of int range counts as missing", "[PARA0]\num-Setpoint = 4294967296\n",
         [](ParameterRecord&) {}},
        {"case and blanks in names", "[ para1 ]\n  teach-value [PIX]   =  99\n",
         [](ParameterRecord& r) { r.PARA1.TeachValue = 99; }},
        {"slave names of words 8 and 9", "[PARA2]\nPara8 = 3\nPara9 = 4\nRS-232-Mode = 9\n",
         [](ParameterRecord& r) {
             r.PARA2.RS232Mode = 3;
             r.PARA2.RS232Baudrate = 4;
         }},
        {"master names of words 8 and 9", "[PARA1]\nRS-232-Mode = 2\nPara9 = 4\n",
         [](ParameterRecord& r) { r.PARA1.RS232Mode = 2; }},
        {"key in the wrong section", "[PARA0]\nPower = 1\n", [](ParameterRecord&) {}},
        {"empty file", "", [](ParameterRecord&) {}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("case.ini", c.text);
        ParameterRecord start = DistinctRecord();
        ParameterRecord expected = start;
        c.expect(expected);
        EXPECT_EQ(ReadParaFromFile(start, path), 1) << c.name;
        EXPECT_TRUE(SameRecord(start, expected)) << c.name;
    }
}

TEST_F(ParameterFileTest, UnreadableFileIsReportedAndLeavesTheRecordUnchanged) {
    ParameterRecord r = DistinctRecord();
    szStatus.clear();
    EXPECT_EQ(ReadParaFromFile(r, dir.File("missing.ini")), 0);
    EXPECT_EQ(szStatus, "Parameter not read from file!");
    EXPECT_TRUE(SameRecord(r, DistinctRecord()));
}

TEST_F(ParameterFileTest, FailedWriteIsReportedNotAnnouncedAsSaved) {
    const std::string targets[] = {"/dev/full", dir.File("no/such/dir/p.ini")};
    for (const std::string& path : targets) {
        szStatus.clear();
        EXPECT_EQ(SendParaToFile(DistinctRecord(), path), 0) << path;
        EXPECT_EQ(szStatus, "Parameter saving to file failed!") << path;
    }
}
