// The trend's own buttons on both faces: Freeze, Save picture and Save data, over the
// whole station and the simulated sensor pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "faces/common/app_settings.h"
#include "faces/common/statistics_strip.h"
#include "faces/common/trend_graph.h"
#include "link/evaluation.h"
#include "measure/thresholds.h"
#include "platform/graph_model.h"
#include "touch_fixture.h"

using namespace kvex;

namespace {

// Width and height from a PNG's header.
bool PngSize(const std::string& path, int* width, int* height) {
    const std::string b = testtext::ReadFile(path);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0 || b.compare(12, 4, "IHDR") != 0) return false;
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(b[at]) << 24) |
               (static_cast<unsigned char>(b[at + 1]) << 16) |
               (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("kvex_trend_tools_" + name)).string();
}

class TrendTools : public TouchStation {
protected:
    void SetUp() override {
        TouchStation::SetUp();
        ClearTrendHistory();
        ClearTrendRecords();
    }
    void TearDown() override {
        FreezeTrend(false);
        TouchStation::TearDown();
    }

    std::vector<double> Chart(int panel, int chart, int trace) const {
        return hp.stripData(panel, chart, trace);
    }
    // The last 100 samples of one trace of the history both faces draw from.
    static std::vector<double> History(int trace) {
        std::vector<double> v;
        for (int s = 0; s < kTrendSamples; ++s)
            v.push_back(arrayNORM[s * kTrendTraces + trace - 1]);
        return v;
    }
    static std::vector<double> Tail(const std::vector<double>& v, size_t n) {
        return std::vector<double>(v.end() - static_cast<long>(std::min(n, v.size())), v.end());
    }
    int DataLines(const std::string& path) const {
        int n = 0;
        for (const std::string& l : Lines(ReadFile(path)))
            if (!l.empty() && (std::isdigit(static_cast<unsigned char>(l[0])) || l[0] == '-')) ++n;
        return n;
    }
};

// Touch RUN with the timer recorder writing its file: freezing holds the chart, while
// the samples, the recorder and the value fields go on; thawing shows the live history.
TEST_F(TrendTools, FrozenTrendHoldsItsPictureWhileMeasuringAndRecordingGoOn) {
    std::filesystem::remove(rec_fname);
    StartRecorder(true, 1.0);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_GRAPH));
    const int zoomBefore = Int(pTGraph, TGRAPH_TOGGBTNZOOM);

    std::vector<double> heldChart, chartLater, touchAtThaw, desktopAtThaw, historyAtThaw;
    int linesAtFreeze = 0, linesLater = 0;
    long statsAtFreeze = 0, statsLater = 0;
    double valueAtFreeze = 0, valueLater = 0;
    bool modelFrozen = false, zoomed = false;
    hp.after(1.5, [&] {
        ASSERT_TRUE(hp.press(pTGraph, TGRAPH_TOGGBTNFREEZE));
        heldChart = Chart(pTGraph, TGRAPH_STRIPCHART, 2);
        linesAtFreeze = DataLines(rec_fname);
        statsAtFreeze = static_cast<long>(ShownTrendRecords().size());
        valueAtFreeze = arrayNORM[kTrendValues - kTrendTraces + 1];
        GraphModel* m = hp.graphModel(pTGraph, TGRAPH_STRIPCHART);
        modelFrozen = m && m->frozen() && hp.graphModel(pPA, PA_STRIPCHART)->frozen();
        // The operator zooms into the held picture.
        zoomed = m && m->zoomTo(60, m->view().y0, 100, m->view().y1);
    });
    hp.after(4.8, [&] {
        chartLater = Chart(pTGraph, TGRAPH_STRIPCHART, 2);
        linesLater = DataLines(rec_fname);
        statsLater = static_cast<long>(ShownTrendRecords().size());
        valueLater = arrayNORM[kTrendValues - kTrendTraces + 1];
        EXPECT_EQ(hp.graphModel(pTGraph, TGRAPH_STRIPCHART)->view().x0, 60);
        ASSERT_TRUE(hp.press(pTGraph, TGRAPH_TOGGBTNFREEZE));  // back to live
        touchAtThaw = Tail(Chart(pTGraph, TGRAPH_STRIPCHART, 2), 100);
        desktopAtThaw = Tail(Chart(pPA, PA_STRIPCHART, 2), 100);
        historyAtThaw = History(2);
    });
    hp.after(5.5, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));

    EXPECT_TRUE(modelFrozen);
    EXPECT_TRUE(zoomed);
    ASSERT_FALSE(heldChart.empty());
    EXPECT_EQ(chartLater, heldChart);      // the picture stood still
    EXPECT_GT(linesLater, linesAtFreeze);  // the recorder file grew meanwhile
    EXPECT_GE(linesLater - linesAtFreeze, 3);
    EXPECT_NE(valueLater, valueAtFreeze);  // and the samples went on
    EXPECT_EQ(statsLater, statsAtFreeze);  // what Save data takes is the held picture
    // Thawed: both charts follow the live history again, and the held view is gone.
    EXPECT_FALSE(TrendFrozen());
    EXPECT_FALSE(hp.graphModel(pTGraph, TGRAPH_STRIPCHART)->frozen());
    EXPECT_EQ(touchAtThaw, historyAtThaw);
    EXPECT_EQ(desktopAtThaw, historyAtThaw);
    EXPECT_NE(historyAtThaw, Tail(heldChart, 100));
    EXPECT_EQ(Tail(Chart(pTGraph, TGRAPH_STRIPCHART, 2), 100), History(2));  // and it runs on
    EXPECT_EQ(Int(pPA, PA_TOGGBTNFREEZE), 0);
    EXPECT_EQ(Int(pTGraph, TGRAPH_TOGGBTNFREEZE), 0);
    // Freeze is no zoom: the zoom toggle and its saved state are untouched.
    EXPECT_EQ(Int(pTGraph, TGRAPH_TOGGBTNZOOM), zoomBefore);
    EXPECT_EQ(zoom_flag, zoomBefore);
}

// The desktop's Freeze is the touch one's twin, and the saved zoom state still applies.
TEST_F(TrendTools, DesktopFreezeMirrorsTheTouchToggleAndZoomStillSaves) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));  // back to the desktop face
    ASSERT_EQ(tsd_flag, 0);
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNFREEZE));
    EXPECT_TRUE(TrendFrozen());
    EXPECT_EQ(Int(pTGraph, TGRAPH_TOGGBTNFREEZE), 1);
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNZOOM));  // zoom can be changed while frozen
    EXPECT_EQ(zoom_flag, 1);
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNFREEZE));
    EXPECT_FALSE(TrendFrozen());
    EXPECT_EQ(zoom_flag, 1);
    const std::string path = projectDir + "/ZR-MS-Scope.ini";
    ASSERT_EQ(WriteAppVarToIniFile(path, nullptr), 1);
    EXPECT_NE(ReadFile(path).find("Zoom button-state = 1"), std::string::npos);
}

TEST_F(TrendTools, SavePictureWritesTheTrendOrTheWholeWindowAtTheirSizes) {
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_GRAPH));
    struct Case {
        int panel, button;
        int choice;  // 1 the whole window, 0 the trend
        int width, height;
    } cases[] = {
        {pTGraph, TGRAPH_BTNSAVEPICTURE, 0, 392, 148},
        {pTGraph, TGRAPH_BTNSAVEPICTURE, 1, 0, 0},  // the touch panel's own size
    };
    for (const Case& c : cases) {
        const std::string typed = TempPath("picture");  // no suffix: the dialog adds it
        std::remove((typed + ".png").c_str());
        hp.scriptConfirm(c.choice);
        hp.scriptFileSelect(VAL_NEW_FILE_SELECTED, typed);
        ASSERT_TRUE(hp.press(c.panel, c.button));
        ASSERT_FALSE(hp.popups().empty());
        EXPECT_EQ(hp.popups().back().filter, "*.png");
        int w = 0, h = 0;
        ASSERT_TRUE(PngSize(typed + ".png", &w, &h)) << c.choice;
        if (c.choice == 0) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        } else {
            EXPECT_EQ(w, static_cast<int>(hp.panelAttr(pTSD, ATTR_PANEL_WIDTH)));
            EXPECT_EQ(h, static_cast<int>(hp.panelAttr(pTSD, ATTR_PANEL_HEIGHT)));
        }
        EXPECT_EQ(TouchStatus(), "Picture saved to file! " + typed + ".png");
        std::remove((typed + ".png").c_str());
    }
}

// A GET on the touch face writes "Waiting for parameter-frame ..." into the desktop line
// only; leaving the touch face, by either way out, shows what came after it there.
TEST_F(TrendTools, LeavingTheTouchFaceBringsTheDesktopLineUpToDate) {
    struct Exit {
        int panel, control;
    } exits[] = {{pTSD, TSD_BTNEXITTOUCH}, {pPA, PA_TOGGBTNTOUCHPANEL}};
    for (const Exit& e : exits) {
        if (tsd_flag == 0) {
            ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));
        }
        ASSERT_EQ(tsd_flag, 1);
        ASSERT_TRUE(hp.press(pTSD, TSD_BTNGET));
        ASSERT_EQ(Status(), "Waiting for parameter-frame ...");
        ASSERT_EQ(TouchStatus(), "Parameter-frame received! - Line Ok!");
        ASSERT_TRUE(hp.press(e.panel, e.control));
        ASSERT_EQ(tsd_flag, 0);
        EXPECT_EQ(Status(), szStatus) << e.control;
        EXPECT_NE(Status(), "Waiting for parameter-frame ...") << e.control;
    }
}

// Cancel (as Escape and closing the question give it) abandons the picture before any
// file dialog opens.
TEST_F(TrendTools, CancellingThePictureQuestionAsksForNoFile) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));  // desktop face
    const size_t before = hp.popups().size();
    hp.scriptConfirm(-1);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSAVEPICTURE));
    ASSERT_EQ(hp.popups().size(), before + 1);
    EXPECT_EQ(hp.popups().back().kind, "option");
    EXPECT_EQ(Status(), "Picture not saved!");
}

// A saved file is named after the status text: the whole path while the line holds it,
// else the file's own name.
TEST(SavedText, NamesTheFileAfterTheText) {
    const std::string deep = "/" + std::string(60, 'd') + "/TREND.png";
    struct Case {
        std::string path, shown;
    } cases[] = {
        {"/tmp/TREND.png", "Picture saved to file! /tmp/TREND.png"},
        {deep, "Picture saved to file! TREND.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(SavedText("Picture saved to file!", c.path), c.shown);
}

TEST_F(TrendTools, SavingIsAbandonedWhenTheDialogIsCancelledOrAFileIsNotToBeOverwritten) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));  // desktop face
    const std::string existing = TempPath("existing.csv");
    { std::ofstream(existing) << "keep me\n"; }
    hp.scriptConfirm(0);  // the trend
    hp.scriptFileSelect(VAL_NO_FILE_SELECTED, "");
    ASSERT_TRUE(hp.press(pPA, PA_BTNSAVEPICTURE));
    EXPECT_EQ(Status(), "Picture not saved!");

    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, existing);
    hp.scriptConfirm(0);  // do not overwrite
    ASSERT_TRUE(hp.press(pPA, PA_BTNSAVEDATA));
    EXPECT_EQ(Status(), "Data not saved!");
    EXPECT_EQ(ReadFile(existing), "keep me\n");
    std::remove(existing.c_str());
}

// The CSV holds the samples the trend shows: its values and thresholds are the chart's
// traces, and while frozen it is the held picture, not what came after.
TEST_F(TrendTools, SaveDataWritesTheSamplesTheTrendShows) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));  // desktop face
    hp.after(1.0, [&] { hp.press(pPA, PA_TOGGBTNFREEZE); });
    hp.after(2.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));
    ASSERT_TRUE(TrendFrozen());

    const std::string path = TempPath("data.csv");
    std::remove(path.c_str());
    hp.scriptFileSelect(VAL_NEW_FILE_SELECTED, path);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSAVEDATA));
    EXPECT_EQ(hp.popups().back().filter, "*.csv");
    EXPECT_EQ(Status(), "Data saved to file! " + path);
    const std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0],
              "time [s],value [mm],upper threshold [mm],lower threshold [mm],in tolerance,"
              "reference [mm],reference source,threshold source");

    // Rows against the held chart: value = trace 2, thresholds = traces 4 and 5.
    const size_t rows = lines.size() - 1 - (lines.back().empty() ? 1 : 0);
    const std::vector<double> value = Tail(Chart(pPA, PA_STRIPCHART, 2), rows);
    const std::vector<double> upper = Tail(Chart(pPA, PA_STRIPCHART, 4), rows);
    const std::vector<double> lower = Tail(Chart(pPA, PA_STRIPCHART, 5), rows);
    ASSERT_EQ(value.size(), rows);
    double lastTime = -1;
    for (size_t i = 0; i < rows; ++i) {
        double t = 0, v = 0, up = 0, lo = 0;
        int in = -1;
        ASSERT_EQ(std::sscanf(lines[i + 1].c_str(), "%lf,%lf,%lf,%lf,%d", &t, &v, &up, &lo, &in), 5)
            << lines[i + 1];
        EXPECT_NEAR(v, value[i], 5e-4) << i;
        EXPECT_NEAR(up, upper[i], 5e-4) << i;
        EXPECT_NEAR(lo, lower[i], 5e-4) << i;
        EXPECT_EQ(in, v <= up && v >= lo ? 1 : 0) << i;
        EXPECT_GT(t, lastTime);
        lastTime = t;
    }
    EXPECT_LT(lastTime, 1.0);  // samples from before the freeze only
    std::remove(path.c_str());
}

// Cp and Cpk in the strip are taken against the window the value fields are coloured
// by: the setpoint plus the upper and minus the lower tolerance (unequal here, so a
// window of the wrong side or width shows).
TEST_F(TrendTools, CapabilityIsTakenAgainstTheSetpointPlusAndMinusTheTolerances) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));  // desktop face
    parameter.PARA0.HardwareMode = 0;                  // tolerances from the set
    parameter.PARA0.MeasurementMode = 1;               // relative to the setpoint
    parameter.PARA0.umSetpoint = 54500;
    parameter.PARA0.umUpperTolerance = 250;
    parameter.PARA0.umLowerTolerance = 1000;
    hp.after(2.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));
    EXPECT_EQ(umupTHD, 54750);
    EXPECT_EQ(umloTHD, 53500);

    ShowStatistics(true);
    const StatisticsSummary st = TrendStatistics().Summary(0, 1);
    ASSERT_GE(st.count, 30);  // Cp and Cpk stand from 30 samples
    ASSERT_GT(st.stddev, 0);
    double cp = 0, cpk = 0;
    const std::string line = Text(pPA, PA_TEXTSTATS1);
    const size_t at = line.find("Cp ");
    ASSERT_NE(at, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "Cp %lf Cpk %lf", &cp, &cpk), 2) << line;
    const double upper = 54.750, lower = 53.500;
    EXPECT_NEAR(cp, (upper - lower) / (6 * st.stddev), 0.006) << line;
    EXPECT_NEAR(cpk, std::min(upper - st.mean, st.mean - lower) / (3 * st.stddev), 0.006) << line;
}

}  // namespace
