// The touch face: numeric page and its digit editors, SEND and GET, RUN on the numeric
// and graph pages, the timer recorder and the way back to the desktop.
#include <algorithm>
#include <cctype>
#include <deque>
#include <set>

#include "e2e_fixture.h"
#include "link/evaluation.h"
#include "measure/thresholds.h"

using namespace kvex;

namespace e2e {
namespace {

// One look at the shown fields while RUN goes on, beside the values they come from.
struct RunSample {
    int32_t value, up, lo, valA, valB;
    uint16_t mvalue, aval, bval;
    double shown, shownA, shownB, shownM, shownAval, shownBval;
    int attr, painted;
    std::vector<int> lamps;
    double traceValue = 0, traceAval = 0;
    std::string status;
};

class Touch : public Journey {
protected:
    int Attr(int panel, int ctrl, int attr) const {
        double v = -1;
        GetCtrlAttribute(panel, ctrl, attr, &v);
        return static_cast<int>(v);
    }
    // Below, inside, above: the lamps as the operator reads them.
    std::vector<int> Lamps(int panel, int below, int inside, int above) const {
        return {static_cast<int>(Num(panel, below)), static_cast<int>(Num(panel, inside)),
                static_cast<int>(Num(panel, above))};
    }
    static std::vector<int> ExpectedLamps(int32_t value, int32_t up, int32_t lo) {
        if (value > up) return {0, 0, 1};
        if (value < lo) return {1, 0, 0};
        return {0, 1, 0};
    }
    // The values of the moment and what the numeric page shows of them.
    RunSample LookAtNumericPage() const {
        RunSample s{
            umValue, umupTHD, umloTHD, umValA, umValB, Mvalue, Aval, Bval, 0, 0,
            0,       0,       0,       0,      0,      0,      {},   0,    0, TouchStatus()};
        s.shown = Num(pTNum, TNUM_TEXTMEASVALUE);
        s.attr = Attr(pTNum, TNUM_TEXTMEASVALUE, ATTR_TEXT_BGCOLOR);
        s.painted = PaintedBackground(pTNum, TNUM_TEXTMEASVALUE);
        s.lamps = Lamps(pTNum, TNUM_LEDBELOW, TNUM_LEDINSIDE, TNUM_LEDABOVE);
        return s;
    }
    // The large value, its background as set and as painted, and the lamps follow the
    // tolerance window; counts the red and green looks.
    void CheckNumericPage(const std::vector<RunSample>& looks, int* reds, int* greens) const {
        for (const RunSample& s : looks) {
            const bool outside = s.value > s.up || s.value < s.lo;
            const int colour = outside ? 0xFF0000 : 0x008000;
            EXPECT_NEAR(s.shown, s.value / 1000.0, 5e-4);
            EXPECT_EQ(s.attr, colour) << s.value << " in [" << s.lo << ", " << s.up << "]";
            EXPECT_EQ(s.painted, colour) << s.value << " in [" << s.lo << ", " << s.up << "]";
            EXPECT_EQ(s.lamps, ExpectedLamps(s.value, s.up, s.lo))
                << s.value << " in [" << s.lo << ", " << s.up << "]";
            EXPECT_EQ(s.status.rfind("Reqest RS232-data ", 0), 0u) << s.status;
            EXPECT_NE(s.value, 0) << "the large value shows no measurement";
            (outside ? *reds : *greens)++;
        }
    }
    // RUN, VIDEO and GET dimmed and RUN green while the loop runs; at rest all usable.
    void ExpectRunButtons(bool running) const {
        EXPECT_EQ(Usable(pTSD, TSD_BTNRUN), !running);
        EXPECT_EQ(Usable(pTSD, TSD_BTNVIDEO), !running);
        EXPECT_EQ(Usable(pTSD, TSD_BTNGET), !running);
        EXPECT_TRUE(Usable(pTSD, TSD_BTNSTOP));
        EXPECT_EQ(Attr(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR), running ? 0xA0DC42 : 0xE0E0E0);
        EXPECT_EQ(W(pTSD, TSD_IDLE)->isVisible(), !running);
    }
};

TEST_F(Touch, EditorsSendRunOnBothPagesTimerRecorderAndExitToTheDesktop) {
    StartSim({"--unpaced"});
    WriteIni(PortsOnlyIni());
    StartStation();
    ASSERT_GE(connectResult, 0);

    Click(pPA, PA_TOGGBTNTOUCHPANEL);
    ASSERT_EQ(tsd_flag, 1);
    ASSERT_TRUE(provider->panelWidget(pTSD)->isVisible());
    ASSERT_TRUE(provider->panelWidget(pTNum)->isVisible());
    Shot(pTSD, "10-touch-numeric");

    // Setpoint editor: open it, choose the 1 mm decade, two steps up.
    const double start = Num(pTNum, TNUM_NDISPMMSETPOINT);
    Click(pTNum, TNUM_NDISPMMSETPOINT);
    ASSERT_TRUE(W(pTNum, TNUM_SETP_DECO_1MM)->isVisible()) << "editor did not open";
    Click(pTNum, TNUM_SETP_DECO_1MM);
    Click(pTNum, TNUM_PICBTNSETPUP);
    Click(pTNum, TNUM_PICBTNSETPUP);
    const double edited = start + 2.0;
    EXPECT_NEAR(Num(pTNum, TNUM_NDISPMMSETPOINT), edited, 1e-9);
    EXPECT_NEAR(Num(pTPara0, TPARA0_NUMSETPOINT), edited, 1e-9);
    EXPECT_NEAR(Num(pCalib, CALIB_NUMSETPOINT), edited, 1e-9);
    Shot(pTSD, "10-touch-setpoint-editor");

    ASSERT_EQ(Num(pTSD, TSD_RBTRAM), 1);
    Click(pTSD, TSD_BTNSEND);
    EXPECT_EQ(TouchStatus(), "Line Ok!");
    EXPECT_FALSE(W(pTNum, TNUM_SETP_DECO_1MM)->isVisible()) << "SEND leaves editors closed";

    // An unsent step, then GET: the sensors' RAM has the sent setpoint.
    Click(pTNum, TNUM_NDISPMMSETPOINT);
    Click(pTNum, TNUM_SETP_DECO_1MM);
    Click(pTNum, TNUM_PICBTNSETPDOWN);
    EXPECT_NEAR(Num(pTNum, TNUM_NDISPMMSETPOINT), edited - 1.0, 1e-9);
    Click(pTSD, TSD_BTNGET);
    EXPECT_EQ(TouchStatus(), "Parameter-frame received! - Line Ok!");
    EXPECT_NEAR(Num(pTNum, TNUM_NDISPMMSETPOINT), edited, 1e-9);
    EXPECT_EQ(parameter.PARA0.umSetpoint, static_cast<int32_t>(std::lround(edited * 1000)));

    // RUN on the numeric page, then on the graph page without a stop in between.
    enum class Phase { Starting, Numeric, Switching, Graph };
    Phase phase = Phase::Starting;
    std::vector<RunSample> numeric, graph;
    std::vector<int> otherLamps;  // the graph page's lamps while the numeric page is shown
    GraphWidget* chart = Graph(pTGraph, TGRAPH_STRIPCHART);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->numTraces(), 7);
    bool numericShown = false, graphShown = false, stripShownOnNumeric = true;
    bool graphToggle = false, numToggle = true;
    Every(0.1, [&] {
        if (stop_flag) return false;
        RunSample s{
            umValue, umupTHD, umloTHD, umValA, umValB, Mvalue, Aval, Bval, 0, 0,
            0,       0,       0,       0,      0,      0,      {},   0,    0, TouchStatus()};
        if (phase == Phase::Numeric) {
            s = LookAtNumericPage();
            otherLamps = Lamps(pTGraph, TGRAPH_LEDBELOW, TGRAPH_LEDINSIDE, TGRAPH_LEDABOVE);
            numeric.push_back(s);
        } else if (phase == Phase::Graph) {
            s.shown = Num(pTMval, TMVAL_NUMVALUE);
            s.shownA = Num(pTMval, TMVAL_NUMVALA);
            s.shownB = Num(pTMval, TMVAL_NUMVALB);
            s.shownM = Num(pTMval, TMVAL_NUMMVALUE);
            s.shownAval = Num(pTMval, TMVAL_NUMAVAL);
            s.shownBval = Num(pTMval, TMVAL_NUMBVAL);
            s.attr = Attr(pTMval, TMVAL_NUMVALUE, ATTR_TEXT_BGCOLOR);
            s.painted = PaintedBackground(pTMval, TMVAL_NUMVALUE);
            s.lamps = Lamps(pTGraph, TGRAPH_LEDBELOW, TGRAPH_LEDINSIDE, TGRAPH_LEDABOVE);
            // The chart's newest sample: measured value in mm and MASTER pixel.
            if (!chart->trace(2)->values.empty()) s.traceValue = chart->trace(2)->values.back();
            if (!chart->trace(6)->values.empty()) s.traceAval = chart->trace(6)->values.back();
            graph.push_back(s);
        }
        return true;
    });
    std::deque<double> chartAtSwitch;
    After(0.3, [&] { phase = Phase::Numeric; });
    After(1.3, [&] {
        numericShown = provider->panelWidget(pTNum)->isVisible();
        stripShownOnNumeric = provider->panelWidget(pTMval)->isVisible();
        ExpectRunButtons(true);
        Shot(pTSD, "10-touch-run-numeric");
        phase = Phase::Switching;
        chartAtSwitch = chart->trace(2)->values;
        Click(pTSD, TSD_TTOGG_GRAPH);
        After(0.3, [&] { phase = Phase::Graph; });
    });
    After(2.6, [&] {
        graphShown = provider->panelWidget(pTGraph)->isVisible() &&
                     provider->panelWidget(pTMval)->isVisible() &&
                     !provider->panelWidget(pTNum)->isVisible();
        graphToggle = Num(pTSD, TSD_TTOGG_GRAPH) == 1;
        numToggle = Num(pTSD, TSD_TTOGG_NUM) == 1;
        ExpectRunButtons(true);
        Shot(pTSD, "10-touch-run-graph");
        Click(pTSD, TSD_BTNSTOP);
    });
    const double runStart = Timer();
    Click(pTSD, TSD_BTNRUN);
    StopTimers();
    EXPECT_LT(Timer() - runStart, 4.0) << "RUN did not end with STOP";
    EXPECT_TRUE(numericShown);
    EXPECT_FALSE(stripShownOnNumeric);
    EXPECT_TRUE(graphShown);
    EXPECT_TRUE(graphToggle);
    EXPECT_FALSE(numToggle);

    ASSERT_GE(numeric.size(), 5u);
    int reds = 0, greens = 0;
    CheckNumericPage(numeric, &reds, &greens);
    // The graph page's lamps stay off while the numeric page has the values.
    EXPECT_EQ(otherLamps, (std::vector<int>{0, 0, 0}));

    ASSERT_GE(graph.size(), 5u);
    for (const RunSample& s : graph) {
        const bool outside = s.value > s.up || s.value < s.lo;
        const int colour = outside ? 0xFF0000 : 0x008000;
        EXPECT_NEAR(s.shown, s.value / 1000.0, 5e-4);
        EXPECT_NEAR(s.shownA, s.valA / 1000.0, 5e-4);
        EXPECT_NEAR(s.shownB, s.valB / 1000.0, 5e-4);
        EXPECT_EQ(s.shownM, s.mvalue);
        EXPECT_EQ(s.shownAval, s.aval);
        EXPECT_EQ(s.shownBval, s.bval);
        EXPECT_EQ(s.attr, colour);
        EXPECT_EQ(s.painted, colour);
        EXPECT_EQ(s.lamps, ExpectedLamps(s.value, s.up, s.lo));
        EXPECT_NEAR(s.traceValue, s.value / 1000.0, 5e-4);
        EXPECT_EQ(s.traceAval, s.aval);
        (outside ? reds : greens)++;
    }
    // The activity mark walks on: the loop still sends requests on the graph page.
    std::set<std::string> marks;
    for (const RunSample& s : graph) marks.insert(s.status);
    EXPECT_GE(marks.size(), 2u);
    EXPECT_NE(chart->trace(2)->values, chartAtSwitch) << "no samples reached the chart";
    // Master mode: the MASTER edge lies inside its window, green on both pages.
    EXPECT_GT(greens, 0);

    // STOP: buttons usable, colours and lamps at rest, the graph page stays.
    ExpectRunButtons(false);
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(TouchStatus(), "RS232 data-transfer stopped!");
    EXPECT_EQ(Attr(pTNum, TNUM_TEXTMEASVALUE, ATTR_TEXT_BGCOLOR), 0x484848);
    EXPECT_EQ(Attr(pTMval, TMVAL_NUMVALUE, ATTR_TEXT_BGCOLOR), 0xA0A0A0);
    EXPECT_EQ(Attr(pTMval, TMVAL_NUMMVALUE, ATTR_TEXT_BGCOLOR), 0xA0A0A0);
    EXPECT_EQ(PaintedBackground(pTMval, TMVAL_NUMVALUE), 0xA0A0A0);
    EXPECT_EQ(Lamps(pTNum, TNUM_LEDBELOW, TNUM_LEDINSIDE, TNUM_LEDABOVE),
              (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Lamps(pTGraph, TGRAPH_LEDBELOW, TGRAPH_LEDINSIDE, TGRAPH_LEDABOVE),
              (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(provider->panelWidget(pTGraph)->isVisible());
    Shot(pTSD, "10-touch-stopped");

    // In width mode both edges add up far beyond the window around the setpoint: the
    // large value turns red and the HIGH lamp lights.
    Click(pTSD, TSD_TTOGG_PARA0);
    Choose(pTPara0, TPARA0_DROPEVALMODE, 2);
    Click(pTSD, TSD_BTNSEND);
    ASSERT_EQ(TouchStatus(), "Line Ok!");
    Click(pTSD, TSD_TTOGG_NUM);
    std::vector<RunSample> wide;
    After(0.3, [&] {
        Every(0.1, [&] {
            if (stop_flag) return false;
            wide.push_back(LookAtNumericPage());
            return true;
        });
    });
    After(0.6, [&] { Shot(pTSD, "10-touch-run-numeric-width"); });
    After(0.9, [&] { Click(pTSD, TSD_BTNSTOP); });
    Click(pTSD, TSD_BTNRUN);
    StopTimers();
    ASSERT_GE(wide.size(), 3u);
    int wideReds = 0, wideGreens = 0;
    CheckNumericPage(wide, &wideReds, &wideGreens);
    EXPECT_EQ(wideReds, static_cast<int>(wide.size())) << "inside the width window?";
    EXPECT_EQ(Attr(pTNum, TNUM_TEXTMEASVALUE, ATTR_TEXT_BGCOLOR), 0x484848);

    // Timer recorder: five samples at one a second into RECORD.DAT.
    Click(pTSD, TSD_TTOGG_RECORDER);
    ASSERT_TRUE(provider->panelWidget(pTRec)->isVisible());
    ASSERT_EQ(Num(pTRec, TREC_RBTOUTFILE), 1);
    ASSERT_EQ(Num(pTRec, TREC_NUMINCTIME), 1.0);
    const std::string path = dir + "/RECORD.DAT";
    Click(pTRec, TREC_TBTN_TSDSTARTRECORD);
    const double t0 = Timer();
    while (recidx < 5 && Timer() - t0 < 8.0) ProcessSystemEvents();
    ASSERT_EQ(recidx, 5);
    Shot(pTSD, "10-touch-recorder");
    Click(pTRec, TREC_PICBTN_TSDSTOPRECORD);
    Pump(0.2);
    EXPECT_EQ(recidx, 5);
    const std::string bytes = ReadFile(path);
    const auto lines = Lines(bytes);
    int samples = 0;
    for (const auto& l : lines)
        if (!l.empty() && (std::isdigit(static_cast<unsigned char>(l[0])) || l[0] == '-'))
            ++samples;
    EXPECT_EQ(samples, 5) << bytes;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("Time-Increment[s]:\t1", 0), 0u) << lines[2];
    EXPECT_EQ(bytes.find("Number of Samples"), std::string::npos);
    EXPECT_EQ(lines.size(), 14u);  // nine header lines, five samples

    // Back to the desktop; the close then records the desktop face.
    Click(pTSD, TSD_BTNEXITTOUCH);
    EXPECT_EQ(tsd_flag, 0);
    EXPECT_FALSE(provider->panelWidget(pTSD)->isVisible());
    EXPECT_TRUE(provider->panelWidget(pPA)->isVisible());
    EXPECT_EQ(Num(pPA, PA_TOGGBTNTOUCHPANEL), 0);
    Shot(pPA, "10-back-on-the-desktop");
    CloseMainPanel();
    EXPECT_NE(ReadFile(IniPath()).find("Panel touchscreen = 0\r\n"), std::string::npos);
}

// VIDEO on the touch face: every toggle off, the video page with the value strip, both
// curves drawn into the RAM target; a page toggle then ends the loop and leaves the touch
// panel at rest on the chosen page.
TEST_F(Touch, VideoOnTheTouchPageAndAPageToggleEndsIt) {
    StartSim({"--unpaced"});
    WriteIni(PortsOnlyIni());
    StartStation();
    ASSERT_GE(connectResult, 0);
    Click(pPA, PA_TOGGBTNTOUCHPANEL);
    ASSERT_EQ(tsd_flag, 1);
    // EEPROM chosen and the connection overlay open: VIDEO has to undo both.
    Click(pTSD, TSD_RBTEEPROM);
    ASSERT_EQ(target, 2);
    Click(pTSD, TSD_TTOGG_CONNECT);
    ASSERT_TRUE(provider->panelWidget(pTConn)->isVisible());
    ASSERT_EQ(Num(pTSD, TSD_TTOGG_CONNECT), 1);

    const int toggles[] = {TSD_TTOGG_NUM,   TSD_TTOGG_GRAPH,    TSD_TTOGG_PARA0,  TSD_TTOGG_PARA1,
                           TSD_TTOGG_PARA2, TSD_TTOGG_RECORDER, TSD_TTOGG_CONNECT};
    struct Look {
        std::vector<int> toggles;
        std::set<int> shown;  // visible pages
        int videoFlag = -1, stopFlag = -1, target = -1, ram = -1, eeprom = -1;
        int videoColour = -1;
        bool idle = true, video = true, run = true, get = true, send = true, stop = false;
        std::vector<GraphWidget::Plot> plots[2];
    } look;
    bool looked = false, stuck = false;
    const int pages[] = {pTNum, pTGraph, pTPara0, pTPara1, pTPara2, pTRec, pTConn, pTVideo, pTMval};
    const int graphs[] = {TVIDEO_GRAPHVIDEOMASTER, TVIDEO_GRAPHVIDEOSLAVE};
    After(1.0, [&] {
        for (int t : toggles) look.toggles.push_back(static_cast<int>(Num(pTSD, t)));
        for (int p : pages)
            if (provider->panelWidget(p)->isVisible()) look.shown.insert(p);
        look.videoFlag = video_flag;
        look.stopFlag = stop_flag;
        look.target = target;
        look.ram = static_cast<int>(Num(pTSD, TSD_RBTRAM));
        look.eeprom = static_cast<int>(Num(pTSD, TSD_RBTEEPROM));
        look.videoColour = Attr(pTSD, TSD_BTNVIDEO, ATTR_CMD_BUTTON_COLOR);
        look.idle = W(pTSD, TSD_IDLE)->isVisible();
        look.video = Usable(pTSD, TSD_BTNVIDEO);
        look.run = Usable(pTSD, TSD_BTNRUN);
        look.get = Usable(pTSD, TSD_BTNGET);
        look.send = Usable(pTSD, TSD_BTNSEND);
        look.stop = Usable(pTSD, TSD_BTNSTOP);
        for (int i = 0; i < 2; ++i)
            if (GraphWidget* g = Graph(pTVideo, graphs[i])) look.plots[i] = g->plots();
        looked = true;
        Shot(pTSD, "11-touch-video");
        Click(pTSD, TSD_TTOGG_NUM);
    });
    // Should the toggle not end the loop, STOP does, so the test fails instead of hanging.
    Every(4.0, [&] {
        if (!stop_flag) {
            stuck = true;
            Click(pTSD, TSD_BTNSTOP);
        }
        return false;
    });
    const double t0 = Timer();
    Click(pTSD, TSD_BTNVIDEO);
    StopTimers();
    ASSERT_TRUE(looked) << "VIDEO returned before the look";
    EXPECT_FALSE(stuck) << "the page toggle did not end VIDEO";
    EXPECT_LT(Timer() - t0, 3.0);

    // While VIDEO ran.
    EXPECT_EQ(look.toggles, std::vector<int>(std::size(toggles), 0));
    EXPECT_EQ(look.shown, (std::set<int>{pTVideo, pTMval}));
    EXPECT_EQ(look.videoFlag, 1);
    EXPECT_EQ(look.stopFlag, 0);
    EXPECT_EQ(look.target, 1);
    EXPECT_EQ(look.ram, 1);
    EXPECT_EQ(look.eeprom, 0);
    EXPECT_EQ(look.videoColour, 0xA0DC42);
    EXPECT_FALSE(look.idle);
    EXPECT_FALSE(look.video);
    EXPECT_FALSE(look.run);
    EXPECT_FALSE(look.get);
    EXPECT_FALSE(look.send);
    EXPECT_TRUE(look.stop);
    for (int i = 0; i < 2; ++i) {
        const auto& plots = look.plots[i];
        ASSERT_EQ(plots.size(), 2u) << "graph " << graphs[i];
        EXPECT_EQ(plots[0].x.size(), 128u);
        EXPECT_EQ(plots[0].y.size(), 128u);
        EXPECT_EQ(plots[1].x.size(), 128u);
        EXPECT_EQ(plots[0].color, 0xFF0000);
        EXPECT_EQ(plots[1].color, 0x008000);
        // A lit CCD line with an edge, not the empty buffer.
        const auto [lo, hi] = std::minmax_element(plots[0].y.begin(), plots[0].y.end());
        EXPECT_GT(*hi - *lo, 20.0) << "graph " << graphs[i];
    }

    // After the numeric toggle: the loop is over and the panel is at rest on that page.
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(video_flag, 0);
    for (int t : toggles) {
        EXPECT_EQ(Num(pTSD, t), t == TSD_TTOGG_NUM ? 1 : 0) << "toggle " << t;
    }
    for (int p : pages) {
        EXPECT_EQ(provider->panelWidget(p)->isVisible(), p == pTNum) << "page " << p;
    }
    for (int b : {TSD_BTNRUN, TSD_BTNVIDEO, TSD_BUTTONTEACH, TSD_BUTTONRESET, TSD_BTNSEND,
                  TSD_BTNGET, TSD_RBTRAM, TSD_RBTEEPROM, TSD_BTNSTOP}) {
        EXPECT_TRUE(Usable(pTSD, b)) << "button " << b;
    }
    EXPECT_EQ(Attr(pTSD, TSD_BTNVIDEO, ATTR_CMD_BUTTON_COLOR), 0xE0E0E0);
    EXPECT_EQ(Attr(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR), 0xE0E0E0);
    EXPECT_TRUE(W(pTSD, TSD_IDLE)->isVisible());
    // The stop runs nested inside the loop, which then finishes its pass: when that pass
    // still gets its blocks it redraws the values after the rest state was set. Either
    // way the fields show rest colours or the tolerance colours, never something else.
    const std::string status = TouchStatus();
    EXPECT_TRUE(status == "RS232 data-transfer stopped!" || status == "Data[64] block received!")
        << status;
    const int big = Attr(pTNum, TNUM_TEXTMEASVALUE, ATTR_TEXT_BGCOLOR);
    const int strip = Attr(pTMval, TMVAL_NUMVALUE, ATTR_TEXT_BGCOLOR);
    EXPECT_TRUE(big == 0x484848 || big == 0xFF0000 || big == 0x008000) << std::hex << big;
    EXPECT_TRUE(strip == 0xA0A0A0 || strip == 0xFF0000 || strip == 0x008000) << std::hex << strip;
    if (status == "RS232 data-transfer stopped!") {
        EXPECT_EQ(big, 0x484848);
        EXPECT_EQ(strip, 0xA0A0A0);
        EXPECT_EQ(Lamps(pTNum, TNUM_LEDBELOW, TNUM_LEDINSIDE, TNUM_LEDABOVE),
                  (std::vector<int>{0, 0, 0}));
    }
    EXPECT_EQ(target, 1);
}

}  // namespace
}  // namespace e2e
