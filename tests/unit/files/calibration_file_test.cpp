/*
 * Drives ReadCalibrationDataFromPath with real files in a temporary directory and checks what
 * arrives in the global calibration sets and linearisation tables. Header and Table build the
 * text, the fixture's Load writes it and calls the reader, and the tests then look at calibdata,
 * linArrayA and linArrayB. Sensor 1 goes with the master set and linArrayA, the other sensor
 * numbers used here with the slave set and linArrayB. The central rule is all or nothing: a result
 * of 0 must leave set and table as they were. Since the targets are global, tests that loop over
 * cases run SetUp again before each one.
 */
#include "files/calibration_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "unit/files/fake_platform.h"
#include "unit/files/temp_dir.h"

using namespace kvex;

namespace {

// Yields count consecutive numbers with a CR LF after every eighth and a blank after the others,
// so the reader has to accept both as separators. Table(1024, 3) runs from 3 to 1026.
std::string Table(int count, int first = 0) {
    std::string s;
    for (int i = 0; i < count; ++i) s += std::to_string(first + i) + ((i % 8 == 7) ? "\r\n" : " ");
    return s;
}

// Six lines of label, TAB and value, in the order the reader takes them. The mark can be replaced
// to test its spelling and length, and Cal-Word2 is above 65535 to show what happens to the high
// bits.
std::string Header(int linLength, const char* mark = "[HEADER]") {
    return std::string(mark) +
           "\r\nHW-Info:\t1234\r\nCal-Word1:\t7\r\nRange:\t-20000\r\nOffset:\t65000\r\n"
           "Cal-Word2:\t70000\r\nLin-Length:\t" +
           std::to_string(linLength) + "\r\n";
}

// Compares member by member, so padding bytes do not count. A member added to CalibSet has to be
// added here too, or the tests would miss a change to it.
bool SameSet(const CalibSet& a, const CalibSet& b) {
    return a.hwInfo == b.hwInfo && a.calWord1 == b.calWord1 && a.calWord2 == b.calWord2 &&
           a.linLength == b.linLength && a.range == b.range && a.offset == b.offset &&
           std::equal(std::begin(a.reserved), std::end(a.reserved), std::begin(b.reserved));
}

class CalibrationFileTest : public ::testing::Test {
protected:
    // Puts all global state back to a known start. Tests also call it directly between cases, so
    // everything here must bear being repeated.
    void SetUp() override {
        InitRecordDefaults();
        InstallPlatformProvider(&fake);
        proj_dir = dir.path();
        // The two tables get different recognisable patterns, so an entry that was not written can
        // be told from one that was, and a write to the wrong table shows. For index 2047 the
        // values are 52047 and 42047, which still fit 16 bits.
        for (int i = 0; i < kLinTableSize; ++i) {
            linArrayA[i] = static_cast<uint16_t>(50000 + i);
            linArrayB[i] = static_cast<uint16_t>(40000 + i);
        }
    }
    // The fake is a member of the fixture, so it must be unregistered before the fixture is
    // destroyed, or the global provider pointer would outlive it.
    void TearDown() override { InstallPlatformProvider(nullptr); }

    // Writes the text as a calibration file and reads it.
    int32_t Load(const std::string& text, uint16_t sensor) {
        // The same file name is used each time, so a later case replaces the file of the one
        // before.
        const std::string path = dir.Write("XF-LINEAR.DAT", text);
        // Table and sensor number are separate arguments of the reader and have to match; choosing
        // the table from the sensor keeps them paired.
        uint16_t* table = sensor == 1 ? linArrayA : linArrayB;
        return ReadCalibrationDataFromPath(path, table, sensor);
    }

    FakePlatform fake;
    TempDir dir;
};

}  // namespace

// The announced length decides how many values are needed: 1024 needs 1024, while 1000 is treated
// like 2048 and so fails with only 1000 values. Surplus values do not make a file invalid.
TEST_F(CalibrationFileTest, CompleteFileFillsTheChosenSetAndTable) {
    struct Case {
        const char* name;
        int linLength;
        int values;  // table values in the file
        int loaded;  // values expected in the table, 0: file rejected
    } cases[] = {
        {"1024 announced, 1024 given", 1024, 1024, 1024},
        {"2048 announced, 2048 given", 2048, 2048, 2048},
        {"2048 announced, 1024 given", 2048, 1024, 0},
        {"1000 announces 2048", 1000, 2048, 2048},
        {"1000 with only 1000 values", 1000, 1000, 0},
        {"1024 announced, 1023 given", 1024, 1023, 0},
        {"values after the table are not read", 1024, 1500, 1024},
    };
    for (const Case& c : cases) {
        SetUp();
        const CalibSet slaveBefore = calibdata.slave;
        const CalibSet masterBefore = calibdata.master;
        const std::string text = Header(c.linLength) + "[XFLASH]\r\n" + Table(c.values, 3);
        EXPECT_EQ(Load(text, 1), c.loaded ? 1 : 0) << c.name;
        // Sensor 1 must not touch the slave set, whether the file is taken or rejected.
        EXPECT_TRUE(SameSet(calibdata.slave, slaveBefore)) << c.name;
        if (c.loaded == 0) {
            // Taken whole or not at all: the header words do not arrive either.
            EXPECT_TRUE(SameSet(calibdata.master, masterBefore)) << c.name;
            EXPECT_EQ(linArrayA[0], 50000) << c.name;
            continue;
        }
        EXPECT_EQ(calibdata.master.hwInfo, 1234) << c.name;
        EXPECT_EQ(calibdata.master.calWord1, 7) << c.name;
        EXPECT_EQ(calibdata.master.range, -20000) << c.name;
        EXPECT_EQ(calibdata.master.offset, 65000) << c.name;
        EXPECT_EQ(calibdata.master.calWord2, 4464) << c.name;  // low 16 bits of 70000
        // The header value is stored as written, so the 1000 case keeps 1000 although 2048 table
        // values were loaded.
        EXPECT_EQ(calibdata.master.linLength, c.linLength) << c.name;
        EXPECT_EQ(linArrayA[0], 3) << c.name;
        // The table text starts at 3, so the last of n values is n + 2: 1026 for 1024 and 2050 for
        // 2048.
        EXPECT_EQ(linArrayA[c.loaded - 1], c.loaded + 2) << c.name;
        if (c.loaded == 1024) {
            // The entry just behind a short table must still hold its fill value, 51024.
            EXPECT_EQ(linArrayA[1024], 50000 + 1024) << c.name;
        }
    }
}

// Length limits are tested on both sides: the mark has 8 characters, so 31 more make 39 and pass,
// while 32 more make 40 and fail. The accepted rows show that the rejected ones fail for the
// stated reason and not for some other flaw in the text.
TEST_F(CalibrationFileTest, MalformedFilesAreRejectedWithoutAnyChange) {
    const std::string good1024 = "[XFLASH]\n" + Table(1024);
    struct Case {
        const char* name;
        std::string text;
        int32_t result;
    } cases[] = {
        {"longer header mark", Header(1024, "[HEADER]xyz") + good1024, 1},
        {"lower-case header mark", Header(1024, "[header]") + good1024, 0},
        {"header mark too short", Header(1024, "[HEADER") + good1024, 0},
        {"header mark over 39 characters",
         Header(1024, ("[HEADER]" + std::string(32, 'x')).c_str()) + good1024, 0},
        {"header mark of 39 characters",
         Header(1024, ("[HEADER]" + std::string(31, 'x')).c_str()) + good1024, 1},
        {"label of 47 characters",
         "[HEADER]\n" + std::string(47, 'L') + "\t1\nb\t2\nc\t3\nd\t4\ne\t5\nf\t1024\n" + good1024,
         1},
        {"label over 47 characters",
         "[HEADER]\n" + std::string(48, 'L') + "\t1\nb\t2\nc\t3\nd\t4\ne\t5\nf\t1024\n" + good1024,
         0},
        {"xflash mark over 39 characters",
         Header(1024) + "[XFLASH]" + std::string(40, 'y') + "\n" + Table(1024), 0},
        {"xflash mark missing", Header(1024) + Table(1024), 0},
        {"lower-case xflash mark", Header(1024) + "[xflash]\n" + Table(1024), 0},
        {"blank instead of TAB after a label",
         "[HEADER]\na 1\nb\t2\nc\t3\nd\t4\ne\t5\nf\t1024\n" + good1024, 0},
        {"line break instead of TAB after a label",
         "[HEADER]\na\n1\nb\t2\nc\t3\nd\t4\ne\t5\nf\t1024\n" + good1024, 0},
        {"TAB and line break after a label",
         "[HEADER]\na\t\n1\nb\t2\nc\t3\nd\t4\ne\t5\nf\t1024\n" + good1024, 1},
        {"TAB and CR LF after every label",
         "[HEADER]\r\na\t\r\n1\r\nb\t\r\n2\r\nc\t\r\n3\r\nd\t\r\n4\r\ne\t\r\n5\r\nf\t\r\n1024\r\n" +
             good1024,
         1},
        {"line break and TAB before a value",
         "[HEADER]\na\n\t1\nb\t2\nc\t3\nd\t4\ne\t5\nf\t1024\n" + good1024, 1},
        {"header value not an integer",
         "[HEADER]\na\tx\nb\t2\nc\t3\nd\t4\ne\t5\nf\t1024\n" + good1024, 0},
        {"header value out of int range",
         "[HEADER]\na\t1\nb\t2\nc\t3000000000\nd\t4\ne\t5\nf\t1024\n" + good1024, 0},
        {"header cut short", "[HEADER]\na\t1\nb\t2\n", 0},
        {"table value not an integer",
         Header(1024) + "[XFLASH]\n" + Table(500) + "12,13 " + Table(600), 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // Only the master set is kept for comparison, because each file here is loaded for sensor
        // 1.
        const CalibSet before = calibdata.master;
        EXPECT_EQ(Load(c.text, 1), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_TRUE(SameSet(calibdata.master, before)) << c.name;
            EXPECT_EQ(linArrayA[0], 50000) << c.name;
        }
    }
}

TEST_F(CalibrationFileTest, LabelsAreIgnoredAndValuesTakenByPosition) {
    // Range and offset labels swapped: the third value is still the range.
    const std::string text =
        "[HEADER]\nHW\t1\nW1\t2\nOffset\t300\nRange\t400\nW2\t5\nLen\t1024\n[XFLASH]\n" +
        Table(1024);
    ASSERT_EQ(Load(text, 1), 1);
    EXPECT_EQ(calibdata.master.range, 300);
    EXPECT_EQ(calibdata.master.offset, 400);
}

TEST_F(CalibrationFileTest, AValueOnTheLineAfterItsLabelAndTabIsTakenInItsPlace) {
    const std::string text =
        "[HEADER]\r\nHW\t\r\n11\r\nW1\t22\r\nRange\t \r\n-333\r\nOffset\t444\r\nW2\t\r\n55\r\n"
        "Len\t\r\n1024\r\n[XFLASH]\r\n" +
        Table(1024, 9);
    // Sensor 2 fills the slave set and linArrayB, just as sensor 0 does in
    // SlaveLoadLeavesMasterUntouched.
    ASSERT_EQ(Load(text, 2), 1);
    EXPECT_EQ(calibdata.slave.hwInfo, 11);
    EXPECT_EQ(calibdata.slave.calWord1, 22);
    EXPECT_EQ(calibdata.slave.range, -333);
    EXPECT_EQ(calibdata.slave.offset, 444);
    EXPECT_EQ(calibdata.slave.calWord2, 55);
    EXPECT_EQ(calibdata.slave.linLength, 1024);
    EXPECT_EQ(linArrayB[0], 9);
}

TEST_F(CalibrationFileTest, TableValuesTakeTheirLow16Bits) {
    std::string table = "70000 -1 65535 ";
    // The three special values and these 1021 make up the 1024 the header announces.
    table += Table(1021);
    ASSERT_EQ(Load(Header(1024) + "[XFLASH]\n" + table, 2), 1);
    // 70000 - 65536 = 4464; in the same way -1 becomes 65535, the value that the third entry gives
    // directly.
    EXPECT_EQ(linArrayB[0], 4464);
    EXPECT_EQ(linArrayB[1], 65535);
    EXPECT_EQ(linArrayB[2], 65535);
}

TEST_F(CalibrationFileTest, SlaveLoadLeavesMasterUntouched) {
    const CalibSet master = calibdata.master;
    // The values run from 9 to 2056, clear of both fill patterns, so a write into the wrong table
    // could not go unnoticed.
    ASSERT_EQ(Load(Header(2048) + "[XFLASH]\n" + Table(2048, 9), 0), 1);
    EXPECT_TRUE(SameSet(calibdata.master, master));
    EXPECT_EQ(linArrayA[0], 50000);
    EXPECT_EQ(linArrayA[2047], 50000 + 2047);
    EXPECT_EQ(calibdata.slave.hwInfo, 1234);
    EXPECT_EQ(linArrayB[0], 9);
    EXPECT_EQ(linArrayB[2047], 9 + 2047);
}

TEST_F(CalibrationFileTest, UnreadableFileChangesNothing) {
    const CalibSet before = calibdata.master;
    EXPECT_EQ(ReadCalibrationDataFromPath(dir.File("not-there.dat"), linArrayA, 1), 0);
    EXPECT_TRUE(SameSet(calibdata.master, before));
    EXPECT_EQ(linArrayA[0], 50000);
    EXPECT_TRUE(fake.dialogs.empty());  // reading a file asks nobody
}
