// The operator's tools over the station: the statistics strip beside the trend and the
// list of changes before SEND, against the simulated sensor pair.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "display/run_control.h"
#include "display/statistics_strip.h"
#include "display/thresholds.h"
#include "display/trend_graph.h"
#include "files/parameter_file.h"
#include "link/parameter_transfer.h"
#include "link_station_fixture.h"
#include "station/face.h"

using namespace kvex;

namespace {

class OperatorTools : public LinkStation {
protected:
    void SetUp() override {
        LinkStation::SetUp();
        if (HasFatalFailure()) return;
        RegisterCtrlCallback("CC_BTNRun", CC_BTNRun);
        RegisterCtrlCallback("CC_BTNStop", CC_BTNStop);
        RegisterCtrlCallback("CC_BTNStatReset", CC_BTNStatReset);
        RegisterCtrlCallback("CC_BTNCompare", CC_BTNCompare);
        RegisterCtrlCallback("CC_RINGgtype", CC_RINGgtype);
        RegisterCtrlCallback("CC_TOGGBTNZoom", CC_TOGGBTNZoom);
        ResetEvaluationState();
        tsd_flag = 0;
        ResetStatistics(1000);
    }
    void TearDown() override { SetSendPreview(false); }

    void RunFor(double seconds) {
        hp.after(seconds, [this] { hp.press(pPA, PA_BTNSTOP); });
        ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));
    }

    // The count the strip shows ("N 123  MEAN ...").
    long ShownCount(int panel, int control) const {
        long n = -1;
        std::sscanf(hp.text(panel, control).c_str(), "N %ld", &n);
        return n;
    }

    std::vector<std::string> ConfirmTexts() const {
        std::vector<std::string> out;
        for (const auto& p : hp.popups())
            if (p.kind == "confirm") out.push_back(p.question);
        return out;
    }
};

// ---- statistics strip ------------------------------------------------------------------

TEST_F(OperatorTools, StripShowsTheRunsStatisticsOnBothFacesAtMostFiveTimesASecond) {
    std::vector<std::string> seen;
    for (int i = 1; i < 300; ++i)
        hp.after(i * 0.01, [&] { seen.push_back(hp.text(pPA, PA_TEXTSTATS1)); });
    RunFor(3.0);

    const long samples = TrendStatistics().Summary(0, 1).count;
    ASSERT_GT(samples, 40);  // far more samples than strip updates
    std::set<std::string> distinct(seen.begin(), seen.end());
    EXPECT_LE(distinct.size(), 16u);  // 3 s at 5 a second, and the empty strip
    EXPECT_GE(distinct.size(), 10u);

    // The strip agrees with the trend it stands beside: the mean of the last samples'
    // measured-value trace (the chart keeps the last 100).
    const std::vector<double> trace = hp.stripData(pPA, PA_STRIPCHART, 2);
    ASSERT_GE(trace.size(), 100u);
    ProcessStatistics direct(100);
    for (size_t i = trace.size() - 100; i < trace.size(); ++i) direct.Add(trace[i], false);
    ProcessStatistics& live = TrendStatistics();
    live.SetWindow(100);
    for (size_t i = trace.size() - 100; i < trace.size(); ++i) live.Add(trace[i], false);
    EXPECT_NEAR(live.Summary(0, 1).mean, direct.Summary(0, 1).mean, 1e-9);

    // Both faces show the same lines.
    ShowStatistics(true);
    EXPECT_EQ(hp.text(pTGraph, TGRAPH_TEXTSTATS1), hp.text(pPA, PA_TEXTSTATS1));
    EXPECT_EQ(hp.text(pTGraph, TGRAPH_TEXTSTATS2), hp.text(pPA, PA_TEXTSTATS2));
    EXPECT_NE(hp.text(pPA, PA_TEXTSTATS2).find("MIN "), std::string::npos);
}

TEST_F(OperatorTools, ANewRunAndTheResetButtonStartTheStatisticsAfresh) {
    RunFor(2.0);
    const long first = TrendStatistics().Summary(0, 1).count;
    ASSERT_GT(first, 20);

    RunFor(0.5);  // the second RUN counts only its own samples
    const long second = TrendStatistics().Summary(0, 1).count;
    EXPECT_GT(second, 0);
    EXPECT_LT(second, first);

    ASSERT_TRUE(hp.press(pPA, PA_BTNSTATRESET));
    EXPECT_EQ(TrendStatistics().Summary(0, 1).count, 0);
    EXPECT_EQ(hp.text(pPA, PA_TEXTSTATS1), "N 0");
    EXPECT_EQ(hp.text(pTGraph, TGRAPH_TEXTSTATS1), "N 0");
}

// ---- changes before SEND ---------------------------------------------------------------

TEST_F(OperatorTools, SendToEepromListsTheFieldsThatDifferFromWhatTheEepromHolds) {
    SetSendPreview(true);
    // Make RAM and EEPROM differ: the sensor's RAM gets the power and the setpoint.
    parameter.PARA1.Power = 432;
    parameter.PARA0.umSetpoint = 51250;
    SetPanelValues(ActiveFace().panels());
    target = 1;
    hp.scriptConfirm(1);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    ASSERT_EQ(ConfirmTexts().size(), 1u);
    EXPECT_EQ(ConfirmTexts()[0],
              "PARA0 um-Setpoint: 50.000 mm -> 51.250 mm\nPARA1 Power: 500 -> 432");
    EXPECT_EQ(Commands(), (std::vector<int>{2, 2, 2, 1, 1, 1}));

    // The panels hold RAM's sets now; EEPROM still has the start values, and the list
    // shows exactly those two fields. Cancel sends no write.
    hp.clearWritten(1);
    target = 2;
    hp.scriptConfirm(0);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    ASSERT_EQ(ConfirmTexts().size(), 2u);
    EXPECT_EQ(ConfirmTexts()[1],
              "PARA0 um-Setpoint: 50.000 mm -> 51.250 mm\nPARA1 Power: 500 -> 432");
    EXPECT_EQ(Commands(), (std::vector<int>{4, 4, 4}));  // reads only
    EXPECT_EQ(Status(), "Parameter not sent!");
    // The record and the panels keep the operator's values after the reads.
    EXPECT_EQ(parameter.PARA1.Power, 432);

    ParameterRecord eeprom;
    ASSERT_TRUE(ReadTargetSets(2, &eeprom));
    EXPECT_EQ(eeprom.PARA1.Power, 500);  // the cancelled SEND left EEPROM alone
    EXPECT_EQ(eeprom.PARA0.umSetpoint, 50000);
}

TEST_F(OperatorTools, CompareListsWhereEepromAndRamDifferOnBothFacesWithoutWriting) {
    parameter.PARA2.TeachValue = 640;
    SetPanelValues(ActiveFace().panels());
    target = 1;
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));  // RAM only
    for (auto [panel, button] : {std::pair{pPara0, PARA0_BTNCOMPARE}, {pTSD, TSD_BTNCOMPARE}}) {
        hp.clearWritten(1);
        const size_t before = ConfirmTexts().size();
        ASSERT_TRUE(hp.press(panel, button));
        ASSERT_EQ(ConfirmTexts().size(), before + 1);
        EXPECT_EQ(ConfirmTexts().back(), "PARA2 Teach-Value [pix]: 512 -> 640");
        EXPECT_EQ(Commands(), (std::vector<int>{2, 2, 2, 4, 4, 4}));
    }
    EXPECT_EQ(parameter.PARA2.TeachValue, 640);
}

TEST_F(OperatorTools, WithThePreviewTurnedOffSendWritesAtOnce) {
    SetSendPreview(false);
    target = 2;
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    EXPECT_TRUE(hp.popups().empty());
    EXPECT_EQ(Commands(), (std::vector<int>{3, 3, 3}));
}

TEST_F(OperatorTools, UnansweredReadBeforeSendSaysSoAndCancelWritesNothing) {
    SetSendPreview(true);
    Inject(kvexsim::Fault::NoReply, 2);
    target = 1;
    hp.scriptConfirm(0);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    ASSERT_EQ(ConfirmTexts().size(), 1u);
    EXPECT_EQ(ConfirmTexts()[0], "The target did not answer: what it holds now is not known.");
    for (int c : Commands()) EXPECT_NE(c, 1);
}

TEST_F(OperatorTools, SavingOverAParameterFileListsWhatTheFileOnDiskHolds) {
    const std::string path = std::string(KVEX_BINARY_DIR) + "/operator_tools_existing.ini";
    ParameterRecord onDisk = parameter;  // the start values
    onDisk.PARA2.Power = 700;
    const std::string text = ParameterFileText(onDisk);
    std::ofstream(path, std::ios::binary) << text;

    SetSendPreview(true);
    SetPanelValues(ActiveFace().panels());  // start values: the slave's power is 500
    target = 3;
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, path);
    hp.scriptConfirm(1);  // overwrite
    hp.scriptConfirm(0);  // but not after seeing the changes
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    ASSERT_EQ(ConfirmTexts().size(), 2u);
    EXPECT_EQ(ConfirmTexts()[1], "PARA2 Power: 700 -> 500");
    EXPECT_EQ(Status(), "Parameter not saved to file!");
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), text);
    std::remove(path.c_str());
}

}  // namespace
