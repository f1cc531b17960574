// The report as a PDF: read back with poppler's tools (text, fonts, page size, a page as
// a picture), and `kvex record --report` against the simulated pair as users run it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "measure/process_statistics.h"
#include "platform/pdf/pdf_writer.h"
#include "report/report_sources.h"
#include "report_fixture.h"

using namespace kvex;
using namespace reporttest;

namespace {

// Composes reports, writes them as PDF and judges the result from outside, by capturing what
// command-line tools print and searching that output for expected texts. The fixture gives each
// test its own temporary directory and keeps it on disk when the test has failed, so the PDF can
// be looked at. Paths go into the commands between single quotes, so they must not contain one
// themselves. The first test takes its expectations from inputs built in memory, while the last
// runs the real program and works them out again from the CSV it wrote.
std::string Shell(const std::string& command, int* status = nullptr) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // pclose waits for the command to end, so files it writes are complete when Shell returns. The
    // value is a wait status, not a plain exit code; 0 means a normal exit with code 0. If popen
    // fails, *status stays untouched, which is why callers start it at -1.
    const int st = ::pclose(p);
    if (status) *status = st;
    return out;
}

// pdftotext's layout with every run of blanks as one space.
std::string PdfText(const std::string& pdf) {
    const std::string raw = Shell("pdftotext -layout '" + pdf + "' -");
    std::string out;
    bool blank = false;
    for (char c : raw) {
        // Only spaces are merged and line breaks stay, so a phrase is found only if it stands on
        // one line: "Samples      300" becomes "Samples 300".
        if (c == ' ') {
            if (!blank) out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    return out;
}

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string, which then fails the caller's check.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ReportPdf : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string;
        // afterwards tmpl holds the real directory name.
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvex-report-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // With an error_code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        if (!HasFailure()) std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

// A full report: every section's texts and figures are in the file as text, in embedded
// fonts, on A4 pages with their numbers; the first page renders to a picture.
TEST_F(ReportPdf, TextsFiguresFontsAndPagesReadBack) {
    ReportInputs in = BaseInputs();
    in.operatorName = "A. Weber";
    in.order = "4711-03";
    std::vector<int32_t> values;
    // The values are thousandths of a millimetre. Both waves together swing by at most 160, so
    // they stay within 49840 to 50160, well inside the limits of 49000 and 51000. The one value
    // set by hand is then the only one outside: 1 of 300 is 0.33 %, printed as "0.3 %".
    for (int i = 0; i < 300; ++i)
        values.push_back(50000 + static_cast<int32_t>(std::lround(120 * std::sin(i * 0.37) +
                                                                  40 * std::cos(i * 1.3))));
    values[17] = 51400;  // one out of tolerance
    in.samples = Samples(values);
    // The counters agree with each other: 305 sent less 301 received leaves 4, which are the 1
    // timeout and the 3 bad frames.
    in.line.framesSent = 305;
    in.line.framesReceived = 301;
    in.line.timeouts = 1;
    in.line.badFrames[static_cast<int>(BadFrame::Long)] = 3;
    in.line.latencyMedian = 6.4;
    in.line.latency99 = 8.9;
    in.line.latencyMax = 2001;
    in.faultMinutes = {{2, 1, 3}};
    in.eepromRead = true;
    // The copy has to come before the change, so that exactly one field differs. The report must
    // then count one difference and show both values, 500 from RAM and 800 from EEPROM.
    in.eeprom = in.ram;
    in.eeprom.PARA1.Power = 800;
    const std::string data = dir + "/RECORD.DAT";
    { std::ofstream(data, std::ios::binary) << "Header\r\n1\t2\r\n3\t4\r\n"; }
    ASSERT_TRUE(TakeRecording(&in, data));

    const std::string pdf = dir + "/report.pdf";
    std::string problem;
    // WritePdf returns 1 for success and 0 for failure, with the reason in problem.
    ASSERT_EQ(WritePdf(ComposeReport(in), pdf, &problem), 1) << problem;
    EXPECT_FALSE(std::filesystem::exists(pdf + ".part"));
    EXPECT_EQ(ReadAll(pdf).compare(0, 5, "%PDF-"), 0);

    const std::string text = PdfText(pdf);
    // Each text is searched on its own, so neither order nor page is checked. The page text goes
    // into the failure message to show what was printed instead.
    for (const char* s : {"Measurement report",
                          "order 4711-03",
                          "Station",
                          "Host line7-station",
                          "Port COM 3",
                          "Stable name /dev/serial/by-id/usb-FTDI_FT232R_A12345-if00-port0",
                          "Baud rate 115200 Bd",
                          "First sample 2026-12-18T",
                          "Operator A. Weber",
                          "Sensor pair",
                          "code 1055 - ZR-MS 50",
                          "Firmware K-VEX-ZR V2.07",
                          "Parameter set in force (RAM)",
                          "1 field differs in EEPROM, marked * below.",
                          "* LASER POWER 500 800",
                          "Measurement",
                          "Samples 300",
                          "Out of tolerance 1 (0.3 %)",
                          "Histogram of 300 values",
                          "LSL 49.000",
                          "USL 51.000",
                          "fitted normal",
                          "Trend",
                          "setpoint 50.000",
                          "Line health",
                          "Bad frames 3 (short 0, long 3, wrong command 0, garbled sync 0)",
                          "Round trip 99th percentile 8.90 ms",
                          "Minutes with faults 1",
                          "Recording",
                          "Lines 3",
                          "K-VEX-ZR-MS-Scope V3.14"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n---\n" << text;
    EXPECT_NE(text.find("SHA-256 " + in.recordingSha256), std::string::npos) << text;

    // Cp and Cpk as the statistics give them.
    ProcessStatistics st(300);
    // The same values in millimetres, flagged only when strictly beyond a limit, so 51000 itself
    // would count as inside. This checks that the report prints what the statistics class
    // computes, not that the class computes it correctly.
    for (int32_t v : values) st.Add(v / 1000.0, v > 51000 || v < 49000);
    const StatisticsSummary s = st.Summary(49.0, 51.0);
    char cp[64];
    std::snprintf(cp, sizeof cp, "Cp %.2f", s.cp);
    EXPECT_NE(text.find(cp), std::string::npos) << cp;
    // The blank after the name keeps the two apart: "Cp 1.20" cannot match inside "Cpk 1.20".
    std::snprintf(cp, sizeof cp, "Cpk %.2f", s.cpk);
    EXPECT_NE(text.find(cp), std::string::npos) << cp;

    const std::string info = Shell("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
    int pages = 0;
    // The 6 skips "Pages:" itself. If no number can be scanned, pages stays 0 and the next check
    // fails.
    std::sscanf(info.substr(info.find("Pages:") + 6).c_str(), "%d", &pages);
    EXPECT_GE(pages, 2);
    // The total in each footer is compared with the count pdfinfo found, so a document of two
    // pages needs "Page 1 of 2" and "Page 2 of 2".
    for (int p = 1; p <= pages; ++p)
        EXPECT_NE(text.find("Page " + std::to_string(p) + " of " + std::to_string(pages)),
                  std::string::npos);

    // Every font is embedded.
    const std::string fonts = Shell("pdffonts '" + pdf + "'");
    std::istringstream rows(fonts);
    std::string row;
    int fontRows = 0;
    std::getline(rows, row);
    std::getline(rows, row);  // the two title lines
    while (std::getline(rows, row)) {
        if (row.empty()) continue;
        ++fontRows;
        // name type encoding emb sub uni object ID: "emb" is the fourth column from the end.
        std::istringstream cols(row);
        // A font type can itself be several words, so the columns are counted from the end. The
        // object ID prints as two words, such as "12 0", which puts "emb" five words from the end.
        std::vector<std::string> c;
        for (std::string w; cols >> w;) c.push_back(w);
        ASSERT_GE(c.size(), 7u) << row;
        EXPECT_EQ(c[c.size() - 5], "yes") << row;
    }
    EXPECT_GE(fontRows, 2) << fonts;  // regular and bold

    int status = -1;
    // With -singlefile no page number is added to the name, so the picture is exactly page1.png.
    Shell("pdftoppm -r 40 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + dir + "/page1'", &status);
    EXPECT_EQ(status, 0);
    const std::string png = ReadAll(dir + "/page1.png");
    ASSERT_GT(png.size(), 24u);
    // PNG stores its numbers high byte first, with the width at byte 16 and the height at byte 20.
    // The size check above covers the last byte read, 23.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 331u);  // 595.28 pt at 40 dpi
    // 842 pt / 72 * 40 dpi is 467.8, which comes out as 468 whole pixels.
    EXPECT_EQ(be32(20), 468u);
}

TEST_F(ReportPdf, AReportOfNoSamplesSaysSoInsteadOfEmptyFigures) {
    ReportInputs in = BaseInputs();
    const std::string pdf = dir + "/empty.pdf";
    std::string problem;
    ASSERT_EQ(WritePdf(ComposeReport(in), pdf, &problem), 1) << problem;
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("No samples were taken"), std::string::npos) << text;
    // The figures' titles must be missing too, and the first sample's time is a dash.
    EXPECT_EQ(text.find("Histogram"), std::string::npos);
    EXPECT_EQ(text.find("Trend"), std::string::npos);
    EXPECT_NE(text.find("First sample -"), std::string::npos);
}

TEST_F(ReportPdf, AFileThatCannotBeWrittenIsReportedAndLeavesNothingBehind) {
    std::string problem;
    // Two kinds of bad target: a folder that does not exist, then a path that is itself a
    // directory.
    EXPECT_EQ(WritePdf(ComposeReport(BaseInputs()), dir + "/no/such/folder/r.pdf", &problem), 0);
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(WritePdf(ComposeReport(BaseInputs()), dir, &problem), 0);
    EXPECT_FALSE(problem.empty());
    // This must be checked before r.pdf is created below.
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    // An existing report is replaced whole.
    const std::string pdf = dir + "/r.pdf";
    { std::ofstream(pdf) << "old"; }
    ASSERT_EQ(WritePdf(ComposeReport(BaseInputs()), pdf, &problem), 1) << problem;
    EXPECT_EQ(ReadAll(pdf).compare(0, 5, "%PDF-"), 0);
}

// The program as users run it, on a console without a display: 200 samples from the
// simulated pair into a CSV file, and the report of them.
TEST_F(ReportPdf, KvexRecordWritesTheReportOfItsSamplesAndTheChecksumOfItsFile) {
    const std::string settings = dir + "/ZR-MS-Scope.ini";
    {
        // The unnamed stream closes at the end of this statement, so the settings are on disk
        // before the program starts. Operator and order must turn up in the report.
        std::ofstream(settings) << "[CONNECTION]\r\n[STATION]\r\nOperator = A. Weber\r\n"
                                   "Order = 4711-03\r\n";
    }
    const std::string csv = dir + "/rec.csv", pdf = dir + "/rec.pdf";
    int status = -1;
    // 2>&1 merges the error output into the captured text, so a failed run explains itself in the
    // assertion below.
    const std::string err = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                      std::string(KVEX_EXE) + "' --settings '" + settings +
                                      "' --port simulator --baud 115200 record --samples 200 -o '" +
                                      csv + "' --report '" + pdf + "' 2>&1",
                                  &status);
    ASSERT_EQ(status, 0) << err;

    // The CSV's own figures.
    std::istringstream lines(ReadAll(csv));
    std::string line;
    std::getline(lines, line);  // header
    long n = 0, in = 0;
    double sum = 0, min = 1e9, max = -1e9;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
        // A cell count other than 11 would shift the columns read by index below: 3 is the
        // measured value in millimetres, 9 is "1" for a sample within tolerance.
        ASSERT_EQ(f.size(), 11u) << line;
        const double v = std::stod(f[3]);
        sum += v;
        min = std::min(min, v);
        max = std::max(max, v);
        in += f[9] == "1" ? 1 : 0;
        ++n;
    }
    ASSERT_EQ(n, 200);
    std::string sha;
    long long bytes = 0;
    long fileLines = 0;
    ASSERT_TRUE(FileDigest(csv, &sha, &bytes, &fileLines));
    // sha256sum prints 64 hex digits and then the file name. It gives a second opinion on
    // FileDigest, whose result is then searched for in the report.
    const std::string sum256 = Shell("sha256sum '" + csv + "'");
    EXPECT_EQ(sha, sum256.substr(0, 64));

    const std::string text = PdfText(pdf);
    char expect[128];
    auto has = [&](const std::string& s) {
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n---\n" << text;
    };
    has("Samples 200");
    std::snprintf(expect, sizeof expect, "Mean %.3f mm", sum / n);
    has(expect);
    std::snprintf(expect, sizeof expect, "Minimum %.3f mm", min);
    has(expect);
    std::snprintf(expect, sizeof expect, "Maximum %.3f mm", max);
    has(expect);
    // With 198 of 200 samples inside, this expects "Out of tolerance 2 (1.0 %)". The assertion
    // that n is 200 rules out a division by zero.
    std::snprintf(expect, sizeof expect, "Out of tolerance %ld (%.1f %%)", n - in,
                  100.0 * (n - in) / n);
    has(expect);
    has("SHA-256 " + sha);
    // The 200 samples and the header line.
    has("Lines 201");
    has("File " + csv);
    has("Operator A. Weber");
    has("Order 4711-03");
    has("Device simulator");
    has("by the kvex record");
    has("Read from the sensors' RAM for this report.");
    has("EEPROM holds the same values.");
    has("Histogram of 200 values");
    has("K-VEX-ZR-MS-Scope kvex");
    has("Frames sent");
}

}  // namespace
