// REPORT on both faces over the whole station and the simulated sensor pair: the save
// dialog, the report's content from the statistics window, the sets, the line and the
// recorder file, and the status line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "faces/common/statistics_strip.h"
#include "link/evaluation.h"
#include "measure/thresholds.h"
#include "platform/document.h"
#include "platform/platform_system.h"
#include "report/report_model.h"
#include "report/report_sources.h"
#include "touch_fixture.h"

using namespace kvex;

namespace {

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("kvex_report_" + name)).string();
}

const DocSection* Section(const Document& d, const std::string& title) {
    for (const DocSection& s : d.sections)
        if (s.title == title) return &s;
    return nullptr;
}

std::string Cell(const DocSection* s, const std::string& label) {
    if (!s) return "<no section>";
    for (const DocBlock& b : s->blocks)
        if (b.kind == DocBlock::Kind::Table)
            for (const auto& row : b.table.rows)
                if (row.size() >= 2 && row[0] == label) return row[1];
    return "<none>";
}

std::string Texts(const DocSection* s) {
    std::string out;
    if (s)
        for (const DocBlock& b : s->blocks)
            if (b.kind == DocBlock::Kind::Text) out += b.text + "\n";
    return out;
}

class StationReport : public TouchStation {
protected:
    void BeforeStart() override {
        WriteSettings(
            "[CONNECTION]\r\nCOM-Port = 1\r\n[STATION]\r\nOperator = A. Weber\r\n"
            "Order = 4711-03\r\n");
    }
    void SetUp() override {
        TouchStation::SetUp();
        // The printer is the platform's; here it keeps what it was given.
        InstallDocumentWriter(
            [this](const Document& doc, const std::string& path, std::string* problem) {
                ++printed;
                document = doc;
                printedTo = path;
                if (!printable) {
                    *problem = "disk full";
                    return 0;
                }
                std::ofstream(path) << "pdf";
                return 1;
            });
    }
    void TearDown() override {
        InstallDocumentWriter({});
        TouchStation::TearDown();
    }

    int printed = 0;
    bool printable = true;
    Document document;
    std::string printedTo;
};

// After a RUN on the desktop face: the name typed without a suffix gets ".pdf", the
// report holds the statistics window's samples, and the sets are read afresh.
TEST_F(StationReport, DesktopReportAfterARunHoldsTheStatisticsWindow) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));  // desktop face
    std::filesystem::remove(rec_fname);
    hp.after(2.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));
    const long samples = static_cast<long>(StatisticsSamples().size());
    ASSERT_GT(samples, 10);

    const std::string typed = TempPath("desktop");
    std::remove((typed + ".pdf").c_str());
    hp.scriptFileSelect(VAL_NEW_FILE_SELECTED, typed);
    hp.clearWritten(1);
    ASSERT_TRUE(hp.press(pPA, PA_BTNREPORT));
    EXPECT_EQ(hp.popups().back().filter, "*.pdf");
    ASSERT_EQ(printed, 1);
    EXPECT_EQ(printedTo, typed + ".pdf");
    EXPECT_EQ(Status(), "Report saved to file!");

    const DocSection* m = Section(document, kReportMeasurement);
    EXPECT_EQ(Cell(m, "Samples"), std::to_string(samples));
    const StatisticsSummary st = TrendStatistics().Summary(umloTHD / 1000.0, umupTHD / 1000.0);
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.3f mm", st.mean);
    EXPECT_EQ(Cell(m, "Mean"), mean);
    const DocSection* station = Section(document, kReportStation);
    EXPECT_EQ(Cell(station, "Port"), "COM 1");
    EXPECT_EQ(Cell(station, "Operator"), "A. Weber");
    EXPECT_EQ(Cell(station, "Order"), "4711-03");
    EXPECT_NE(Cell(station, "Report written").find("by the desktop face"), std::string::npos);
    EXPECT_NE(Cell(station, "First sample"), "-");
    // RAM and EEPROM were asked for while the line was free: six set reads.
    EXPECT_EQ(CountCommand(2) + CountCommand(4), 6) << "RAM and EEPROM reads";
    EXPECT_NE(Texts(Section(document, kReportParameters)).find("Read from the sensors' RAM"),
              std::string::npos);
    EXPECT_EQ(Texts(Section(document, kReportParameters)).find("EEPROM not read"),
              std::string::npos);
    EXPECT_NE(Cell(Section(document, kReportLine), "Frames sent"), "0");
    EXPECT_NE(Cell(Section(document, kReportPair), "Firmware"), "-");
    EXPECT_NE(Texts(Section(document, kReportRecording)).find("No recorder file"),
              std::string::npos);
    std::remove((typed + ".pdf").c_str());
}

// Pressed while RUN goes on: the report is written from what the station holds, without
// a transaction of its own, and the loop runs on.
TEST_F(StationReport, ReportDuringARunLeavesTheLineToTheLoop) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));  // desktop face
    const std::string path = TempPath("busy.pdf");
    long before = 0, after = 0;
    hp.after(1.0, [&] {
        before = static_cast<long>(StatisticsSamples().size());
        hp.scriptFileSelect(VAL_NEW_FILE_SELECTED, path);
        hp.press(pPA, PA_BTNREPORT);
    });
    hp.after(2.0, [&] {
        after = static_cast<long>(StatisticsSamples().size());
        hp.press(pPA, PA_BTNSTOP);
    });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));
    ASSERT_EQ(printed, 1);
    EXPECT_GT(after, before + 5);
    EXPECT_NE(Texts(Section(document, kReportParameters))
                  .find("EEPROM not read: the line was busy measuring."),
              std::string::npos);
    EXPECT_EQ(CountCommand(2) + CountCommand(4), 0);
    std::remove(path.c_str());
}

// The touch graph page's REPORT, with the recorder file the touch recorder wrote: its
// lines and checksum are the file's.
TEST_F(StationReport, TouchReportNamesTheRecorderFileWithItsChecksum) {
    std::filesystem::remove(rec_fname);
    StartRecorder(true, 0.5);
    hp.runFor(3.0);
    ASSERT_TRUE(hp.press(pTRec, TREC_PICBTN_TSDSTOPRECORD));
    ASSERT_EQ(tmr_flag, 0);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_GRAPH));

    const std::string path = TempPath("touch.pdf");
    hp.scriptFileSelect(VAL_NEW_FILE_SELECTED, path);
    ASSERT_TRUE(hp.press(pTGraph, TGRAPH_BTNREPORT));
    ASSERT_EQ(printed, 1);
    EXPECT_EQ(TouchStatus(), "Report saved to file!");
    EXPECT_NE(Cell(Section(document, kReportStation), "Report written").find("by the touch face"),
              std::string::npos);
    const DocSection* rec = Section(document, kReportRecording);
    EXPECT_EQ(Cell(rec, "File"), rec_fname);
    std::string sha;
    long long bytes = 0;
    long lines = 0;
    ASSERT_TRUE(FileDigest(rec_fname, &sha, &bytes, &lines));
    EXPECT_EQ(Cell(rec, "SHA-256"), sha);
    EXPECT_EQ(Cell(rec, "Lines"), std::to_string(lines));
    EXPECT_GT(lines, 4);
    std::remove(path.c_str());
}

TEST_F(StationReport, CancelDeclineAndAFailedWriteSaySoOnTheStatusLine) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));  // desktop face
    hp.scriptFileSelect(VAL_NO_FILE_SELECTED, "");
    ASSERT_TRUE(hp.press(pPA, PA_BTNREPORT));
    EXPECT_EQ(Status(), "Report not saved!");

    const std::string existing = TempPath("existing.pdf");
    { std::ofstream(existing) << "keep me\n"; }
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, existing);
    hp.scriptConfirm(0);  // do not overwrite
    ASSERT_TRUE(hp.press(pPA, PA_BTNREPORT));
    EXPECT_EQ(Status(), "Report not saved!");
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(ReadFile(existing), "keep me\n");

    printable = false;
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, existing);
    hp.scriptConfirm(1);
    ASSERT_TRUE(hp.press(pPA, PA_BTNREPORT));
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(Status(), "Report not saved! - disk full");
    std::remove(existing.c_str());
}

}  // namespace
