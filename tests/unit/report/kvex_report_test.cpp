// kvex record --report in-process, where the simulated pair can fail: the report of a
// recording that lost its line holds the samples taken and the faults.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/pdf/pdf_writer.h"
#include "platform/platform_system.h"
#include "text_file.h"
#include "unit/cli/kvex_fixture.h"

using namespace kvex;

namespace {

// Runs the record command in-process against a simulated sensor pair and reads the PDF it writes
// back as plain text through the external pdftotext tool. The fixture installs WritePdf as the
// document writer for the length of each test. One test pulls the cable during the recording and
// compares the report with the CSV file left behind; the other gives a report path that cannot be
// written and expects the recording itself to be complete.
std::string PdfText(const std::string& pdf) {
    FILE* p = ::popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r");
    if (!p) return {};
    std::string raw, out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) raw.append(buf, n);
    ::pclose(p);
    // The layout mode pads columns with spaces. Runs of them shrink to one, so "Samples    40" is
    // found as "Samples 40"; line breaks stay.
    for (char c : raw)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

class KvexReport : public clitest::KvexTest {
protected:
    void SetUp() override {
        KvexTest::SetUp();
        InstallDocumentWriter(&WritePdf);
    }
    void TearDown() override {
        // Cleared before the base teardown, the reverse of the order in SetUp, so the writer does
        // not outlast its test.
        InstallDocumentWriter({});
        KvexTest::TearDown();
    }
};

TEST_F(KvexReport, ACablePulledMidRecordStillGivesTheReportOfTheSamplesTakenAndTheFaults) {
    onPair = [](kvexsim::SensorPair& p) {
        kvexsim::FaultSpec f;
        f.kind = kvexsim::Fault::CablePulled;
        f.afterFrames = 40;
        p.injectFault(f);
    };
    const clitest::Result r =
        Run({"record", "--samples", "100", "-o", Path("r.csv"), "--report", Path("r.pdf")});
    EXPECT_EQ(r.code, 3) << r.err;
    const auto lines = testtext::Lines(testtext::ReadFile(Path("r.csv")));
    ASSERT_GE(lines.size(), 2u);
    // The first CSV line is the header. The report's Lines row counts it too, while its Samples
    // row does not.
    const size_t samples = lines.size() - 1;
    const std::string text = PdfText(Path("r.pdf"));
    for (const std::string& s :
         {"Samples " + std::to_string(samples),
          std::string("EEPROM not read: the sensors stopped answering"),
          std::string("Minutes with faults 1"), "Lines " + std::to_string(lines.size())})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n---\n" << text;
    // A pulled cable has to show as at least one time-out.
    EXPECT_EQ(text.find("Time-outs 0"), std::string::npos) << text;
}

TEST_F(KvexReport, AReportThatCannotBeWrittenEndsWithCode4AfterTheRecording) {
    const clitest::Result r =
        Run({"record", "--samples", "5", "-o", Path("r.csv"), "--report", Path("no/r.pdf")});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("report not written"), std::string::npos) << r.err;
    // Five samples and the header.
    EXPECT_EQ(testtext::Lines(testtext::ReadFile(Path("r.csv"))).size(), 6u);
}

}  // namespace
