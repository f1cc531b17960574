// The operator's tools over the station: the statistics strip beside the trend and the
// list of changes before SEND, against the simulated sensor pair.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/evaluation.h"
#include "faces/common/run_control.h"
#include "faces/common/statistics_strip.h"
#include "faces/common/trend_graph.h"
#include "files/parameter_file.h"
#include "link/parameter_transfer.h"
#include "link_station_fixture.h"
#include "measure/thresholds.h"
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
    EXPECT_EQ(hp.text(pPA, PA_TEXTSTATS1), "N 0/1000");
    EXPECT_EQ(hp.text(pTGraph, TGRAPH_TEXTSTATS1), "N 0/1000");
}

// The window moved under a running RUN (a new tolerance reached the record): the counts
// start afresh against the new window, and the strip says so until enough samples are in.
TEST_F(OperatorTools, StatisticsStartAfreshWhenTheWindowInForceMoves) {
    parameter.PARA0.HardwareMode = 0;  // tolerances from the parameter set
    SetPanelValues(ActiveFace().panels());
    long before = 0;
    hp.after(1.5, [&] {
        before = TrendStatistics().Summary(0, 1).count;
        parameter.PARA0.umUpperTolerance += 250;
    });
    RunFor(1.8);
    ASSERT_GT(before, 20);
    const long after = TrendStatistics().Summary(0, 1).count;
    EXPECT_GT(after, 0);
    EXPECT_LT(after, 20);  // only the samples since the window moved
    ShowStatistics(true);
    for (auto [panel, line1, line2] : {std::tuple{pPA, PA_TEXTSTATS1, PA_TEXTSTATS2},
                                       {pTGraph, TGRAPH_TEXTSTATS1, TGRAPH_TEXTSTATS2}}) {
        EXPECT_EQ(ShownCount(panel, line1), after);
        EXPECT_NE(hp.text(panel, line1).find("Cp -  Cpk -"), std::string::npos)
            << hp.text(panel, line1);  // fewer than 30 samples
        EXPECT_EQ(hp.text(panel, line2), kWindowChangedNote);
    }
    // A reset by hand clears the note with the samples.
    ASSERT_TRUE(hp.press(pPA, PA_BTNSTATRESET));
    EXPECT_EQ(hp.text(pPA, PA_TEXTSTATS2), "");
}

// A GET, answered or not, leaves the trend's y range as the operator looks at it; the
// fill scaled the pixel view to 0..61 "pixels" (the millimetre top) before.
TEST_F(OperatorTools, GetKeepsTheTrendsYRangeUnlessItsUnitChanges) {
    ForgetTrendAxes();
    target = 1;
    auto range = [&] {
        const auto a = hp.axis(pPA, PA_STRIPCHART, VAL_LEFT_YAXIS);
        return std::pair{a.min, a.max};
    };
    for (int gtype : {0, 1}) {  // pixel view, then the millimetre view
        SCOPED_TRACE(gtype);
        SetCtrlVal(pPA, PA_RINGGTYPE, gtype);
        CC_RINGgtype(pPA, PA_RINGGTYPE, EVENT_VAL_CHANGED, nullptr, 0, 0);
        RunFor(0.5);
        const auto shown = range();
        if (gtype == 0) {
            EXPECT_EQ(shown, (std::pair{0.0, static_cast<double>(ccdvirtpixel)}));
        }
        ASSERT_TRUE(hp.press(pPA, PA_BTNGET));
        EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");
        EXPECT_EQ(range(), shown);
        Inject(kvexsim::Fault::NoReply, 2);
        ASSERT_TRUE(hp.press(pPA, PA_BTNGET));
        EXPECT_EQ(Status(), "Timeout-RS-232...");
        EXPECT_EQ(range(), shown);
        pair.clearFaults();
    }
}

// ---- the window in force ------------------------------------------------------------------

// Both faces name the reference and the thresholds a value is judged against and where
// each comes from; the entries the modes do not use stand greyed.
TEST_F(OperatorTools, WindowInForceStandsOnBothFacesWithItsSources) {
    struct Case {
        uint16_t evalMode, measMode, hardwareMode;
        const char* reference;  // as the line names it
        const char* tolerances;
        bool setpointUsed, teachAUsed, tolerancesUsed;
    };
    const Case cases[] = {
        {1, 0, 1, "TEACH M", "POTI", false, true, false},
        {1, 1, 0, "SETPOINT", "TOL", true, false, true},
        {0, 0, 2, "TEACH S", "TOL", false, false, true},
        {2, 0, 3, "SETPOINT", "POTI", true, false, false},
        {4, 0, 0, "ZERO", "TOL", false, false, true},
    };
    auto colour = [&](int panel, int control) {
        return static_cast<int>(hp.attr(panel, control, ATTR_TEXT_COLOR));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.evalMode << "/" << c.measMode << " hw " << c.hardwareMode);
        parameter.PARA0.EvalMode = c.evalMode;
        parameter.PARA0.MeasurementMode = c.measMode;
        parameter.PARA0.HardwareMode = c.hardwareMode;
        SetPanelValues(ActiveFace().panels());
        RunFor(0.5);  // the potentiometer comes with the samples
        const std::string shown = hp.text(pPA, PA_TEXTWINDOW);
        EXPECT_EQ(shown, WindowInForceText(WindowInForce()));
        EXPECT_EQ(hp.text(pTSD, TSD_TEXTWINDOW), shown);
        EXPECT_EQ(shown.rfind("REF ", 0), 0u) << shown;
        EXPECT_NE(shown.find(std::string(" ") + c.reference + "  UP "), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string(" ") + c.tolerances + " +"), std::string::npos) << shown;
        // The thresholds shown are the ones the colours judge by.
        char thresholds[64];
        std::snprintf(thresholds, sizeof thresholds, "UP %.3f  LO %.3f", umupTHD / 1000.0,
                      umloTHD / 1000.0);
        EXPECT_NE(shown.find(thresholds), std::string::npos) << shown;

        const int grey = 0x909090, black = 0x000000;
        for (auto [panel, control] : {std::pair{pCalib, CALIB_NUMSETPOINT},
                                      {pTPara0, TPARA0_NUMSETPOINT},
                                      {pTNum, TNUM_NDISPMMSETPOINT},
                                      {pTGraph, TGRAPH_NUMSETPOINT}})
            EXPECT_EQ(colour(panel, control), c.setpointUsed ? black : grey) << control;
        for (auto [panel, control] :
             {std::pair{pPara1, PARA1_NEDITEACHA}, {pTPara1, TPARA1_NEDITEACHA}})
            EXPECT_EQ(colour(panel, control), c.teachAUsed ? black : grey) << control;
        for (auto [panel, control] : {std::pair{pPA, PA_NUMTOLERANCEUP},
                                      {pTPara0, TPARA0_NUMTOLERANCELO},
                                      {pTNum, TNUM_NDISPMMTOLPLUS},
                                      {pTGraph, TGRAPH_NUMTOLMINUS}})
            EXPECT_EQ(colour(panel, control), c.tolerancesUsed ? black : grey) << control;
    }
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
              "SEND to RAM: 2 changes\n\n"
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
              "SEND to EEPROM: 2 changes\n\n"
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
    EXPECT_EQ(ConfirmTexts()[0],
              "SEND to RAM: target not read\n\n"
              "The target did not answer: what it holds now is not known.");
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
    EXPECT_EQ(ConfirmTexts()[1], "SEND to FILE: 1 change\n\nPARA2 Power: 700 -> 500");
    EXPECT_EQ(Status(), "Parameter not saved to file!");
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), text);
    std::remove(path.c_str());
}

}  // namespace
