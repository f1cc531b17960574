/*
 * Checks the recorder's text file by writing it into a temporary folder and comparing what comes
 * back byte for byte. The fixture fills global records, panel controls and the file name; each
 * test changes a few of them, calls a writer, and reads the file again. The header is built from
 * those globals, and the sample lines from what SampleOfRecords() gathers from them. Failed writes
 * are provoked with real system limits, and the log passed along adds up across calls.
 */
#include "files/recorder_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <regex>
#include <sstream>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "faces/desktop/desktop_recorder.h"
#include "faces/touch/touch_recorder.h"
#include "link/measurement.h"
#include "unit/files/fake_platform.h"
#include "unit/files/temp_dir.h"

using namespace kvex;

namespace {

// Cuts at each CR LF, and marks a last piece without one, so a missing line end fails the
// comparison: "a\r\nb" gives "a" and "b<no CR LF>". Text that ends in CR LF gives no empty last
// entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The last five header lines, the same in every form; the numbers are the calibdata values from
// SetUp. \xB5 is the micro sign as one Latin-1 byte, so an editor or writer that turns it into
// UTF-8 breaks the match.
const std::string kTail[] = {
    "Offset-Master [\xB5m]:\t-50000",
    "Offset-Slave [\xB5m]:\t60000",
    "Range-Master [\xB5m]:\t10000",
    "Range-Slave [\xB5m]:\t20000",
    "MA[\xB5m]\tSL[\xB5m]\tVAL[\xB5m]\tMA-E\tSL-E\tMA-PIX\tSL-PIX\tVAL-PIX",
};

class RecorderFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitRecordDefaults();
        InstallPlatformProvider(&fake);
        // Two different handles keep the desktop and touch controls apart in the fake, which
        // stores values by panel and control.
        pRec = 20;
        pTRec = 21;
        rec_fname = dir.File("RECORD.DAT");
        calibdata.master.offset = -50000;
        calibdata.slave.offset = 60000;
        calibdata.master.range = 10000;
        calibdata.slave.range = 20000;
        parameter.PARA0.umSetpoint = -1234;
        fake.ctrlValues[{pRec, REC_NEDITRECTIME}] = 0.5;
        fake.ctrlValues[{pRec, REC_NEDITRECSAMPLES}] = 100;
    }
    // The fake is a member of the fixture, so it is uninstalled before it is destroyed.
    void TearDown() override { InstallPlatformProvider(nullptr); }

    FakePlatform fake;
    TempDir dir;
};

}  // namespace

TEST_F(RecorderFileTest, HeaderFormsByRecorderAndMode) {
    struct Case {
        const char* name;
        int tsd;
        uint16_t mode;
        uint16_t measurementMode;
        // The desktop rows set 9.0 here but expect 0.5 or 0.0: only the touch header takes its
        // interval from this global, the desktop one reads the control.
        double incTime;
        std::vector<std::string> middle;  // lines 3 to 5
    } cases[] = {
        {"desktop, polled, relative",
         0,
         0,
         1,
         9.0,
         {"Time-Increment[s]:\t0.5", "Number of Samples:\t100", "Setpoint-Value [\xB5m]:\t-1234"}},
        {"desktop, external trigger",
         0,
         1,
         1,
         9.0,
         {"Time-Increment[s]:\t0.0", "Setpoint-Value [\xB5m]:\t-1234"}},
        {"desktop, sensor-sent, absolute",
         0,
         2,
         0,
         9.0,
         {"Time-Increment[s]:\t0.5", "Number of Samples:\t100", "Setpoint-Value [\xB5m]:\t0"}},
        {"touch", 1, 0, 1, 2.0, {"Time-Increment[s]:\t2.0", "Setpoint-Value [\xB5m]:\t-1234"}},
        {"touch, absolute",
         1,
         0,
         3,
         1.25,
         {"Time-Increment[s]:\t1.25", "Setpoint-Value [\xB5m]:\t0"}},
    };
    for (const Case& c : cases) {
        // The header is appended, so a file left from the row before would put its lines first.
        std::filesystem::remove(rec_fname);
        tsd_flag = c.tsd;
        incTIME = c.incTime;
        parameter.PARA0.MeasurementMode = c.measurementMode;
        ASSERT_EQ(writeFileHeader(c.mode), 1) << c.name;
        const std::vector<std::string> lines = Lines(TempDir::Read(rec_fname));
        // Date and time, the middle, then the tail: 2 + 3 + 5 = 10 lines for a polled desktop
        // recording, 2 + 2 + 5 = 9 for a touch one.
        ASSERT_EQ(lines.size(), 2 + c.middle.size() + 5) << c.name;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex("Date:\t\\d\\d-\\d\\d-\\d{4}")))
            << lines[0];
        EXPECT_TRUE(std::regex_match(lines[1], std::regex("Time:\t\\d\\d:\\d\\d:\\d\\d")))
            << lines[1];
        for (std::size_t i = 0; i < c.middle.size(); ++i) {
            EXPECT_EQ(lines[2 + i], c.middle[i]) << c.name;
        }
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(lines[2 + c.middle.size() + i], kTail[i]) << c.name;
        }
    }
}

TEST_F(RecorderFileTest, HeaderIsAppendedToAnExistingFile) {
    dir.Write("RECORD.DAT", "kept\r\n");
    ASSERT_EQ(writeFileHeader(0), 1);
    const std::vector<std::string> lines = Lines(TempDir::Read(rec_fname));
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0], "kept");
    EXPECT_EQ(lines[1].substr(0, 6), "Date:\t");
}

TEST_F(RecorderFileTest, SampleLinesCarryEightTabSeparatedIntegers) {
    umValA = -12345;
    umValB = 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int. With the line above, both
    // ends of the 32-bit range are covered.
    umValue = -2147483647 - 1;
    edcntA = 65535;
    edcntB = 0;
    Aval = 4096;
    Bval = 1;
    // Above 32767, so a signed 16-bit conversion would show as -25536.
    Mvalue = 40000;
    const std::string path = dir.File("RECORD.DAT");
    ASSERT_EQ(AppendRecorderSample(path, SampleOfRecords()), 1);
    umValA = 5;
    ASSERT_EQ(WriteRecorderDataToFile(path, SampleOfRecords()), 1);
    EXPECT_EQ(TempDir::Read(path),
              "-12345\t2147483647\t-2147483648\t65535\t0\t4096\t1\t40000\r\n"
              "5\t2147483647\t-2147483648\t65535\t0\t4096\t1\t40000\r\n");
    // The touch recorder's append announces itself on its status box.
    EXPECT_EQ(fake.textLines[std::make_pair(pTRec, 1)], "WRITE DATA...");
}

TEST_F(RecorderFileTest, WritesThatDoNotReachTheFileAreReportedAndLogged) {
    // /dev/full opens but refuses the data; the second path fails because its folder is missing.
    const std::string targets[] = {"/dev/full", dir.File("no/such/dir/RECORD.DAT")};
    const int reasons[] = {ENOSPC, ENOENT};
    for (int i = 0; i < 2; ++i) {
        const std::string& path = targets[i];
        RecorderWriteLog log;
        EXPECT_EQ(AppendRecorderSample(path, SampleOfRecords(), &log), 0) << path;
        EXPECT_EQ(log.linesNotWritten, 1) << path;
        EXPECT_EQ(log.CountText(), "1 line not written");
        EXPECT_EQ(WriteRecorderHeaderTo(path, 0, false, 1.0, 10, &log), 0) << path;
        EXPECT_EQ(log.linesNotWritten, 11) << path;  // ten header lines more
        rec_fname = path;
        EXPECT_EQ(writeFileHeader(1, &log), 0) << path;
        // 1 sample line + 10 header lines + 9 for the external trigger form, which has no sample
        // count, make 20.
        EXPECT_EQ(log.linesNotWritten, 20) << path;
        EXPECT_EQ(log.CountText(), "20 lines not written");
        // The reason is the first failure's, in the system's words.
        EXPECT_EQ(log.firstReason, std::strerror(reasons[i])) << path;
    }
}

// A disk that fills up in the middle of a line: the part that got through is cut off
// again, so the file ends after the last whole line and the next line can follow.
TEST_F(RecorderFileTest, ALineCutShortByAFullDiskIsTakenBackWhole) {
    // The first two columns, "1993" and "190123" with their tabs, are exactly 12 bytes, so the
    // limit set below cuts the line after the second tab.
    const std::string path = dir.File("RECORD.DAT");
    umValA = 1993;
    umValB = 190123;
    ASSERT_EQ(AppendRecorderSample(path, SampleOfRecords()), 1);
    const std::string first = TempDir::Read(path);

    // The file may grow by 12 bytes only: the next line gets through in part.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered; the hard one stays, so the old limit can be put back.
    // SIGXFSZ is ignored meanwhile, as its default action would end the test program instead of
    // letting the write fail with EFBIG.
    rlimit small = old;
    small.rlim_cur = first.size() + 12;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    RecorderWriteLog log;
    // The result is kept and checked only after limit and handler are restored, so a failed check
    // cannot leave later tests under the limit.
    const int result = AppendRecorderSample(path, SampleOfRecords(), &log);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(log.linesNotWritten, 1);
    EXPECT_EQ(log.firstReason, std::strerror(EFBIG));
    EXPECT_EQ(TempDir::Read(path), first);
    ASSERT_EQ(AppendRecorderSample(path, SampleOfRecords()), 1);
    // Two whole lines and nothing between them: no fragment was left for the next line to join.
    EXPECT_EQ(TempDir::Read(path), first + first);
}

TEST(RecorderIntervalText, PlainDecimalWithAPoint) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0.0, "0.0"},
                 {0.5, "0.5"},
                 {1.0, "1.0"},
                 {3600.25, "3600.25"},
                 {0.001, "0.001"},
                 {0.0000001, "0.0"},
                 {12.3456789, "12.345679"}};
    for (const Case& c : cases) EXPECT_EQ(RecorderIntervalText(c.seconds), c.text) << c.seconds;
}
