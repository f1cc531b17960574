// Panel fill and read-back on the running station.
#include <algorithm>

#include "faces/common/bar_graph.h"
#include "faces/common/panel_mapping.h"
#include "faces/common/trend_graph.h"
#include "faces/touch/touch_displays.h"
#include "panels_fixture.h"
#include "station/face.h"

using namespace kvex;

namespace {

// Drives panel fill and read-back on the started station: a test puts values into the global
// parameter record, lets SetPanelValues carry them to the controls, and lets GetPanelValues carry
// the controls back into the record. Out-of-range values are replaced in the record during the
// fill, so both the record and the controls are checked afterwards. Two faces, desktop and touch,
// share the one record; tsd_flag chooses the pages that ActiveFace() supplies. Tests that press
// SEND look at the bytes written to port 1 through SentToRam, which finds the last matching frame.
class PanelMapping : public PanelStation {
protected:
    // Payload words of the last RAM write (command 1) of a set on the line; empty when none.
    std::vector<int> SentToRam(int set) const {
        // Bytes 2 and 3 hold the command and bytes 4 and 5 the set, high byte first; the payload
        // starts at byte 6.
        std::vector<int> words;
        for (const auto& w : hp.written(1)) {
            if (((w.bytes[2] << 8) | w.bytes[3]) != 1 || ((w.bytes[4] << 8) | w.bytes[5]) != set)
                continue;
            // Starting again at each matching frame leaves the words of the latest one, not a run
            // of all writes joined together.
            words.clear();
            // Requiring i + 1 inside the frame drops a single left-over byte instead of reading
            // past the end.
            for (size_t i = 6; i + 1 < w.bytes.size(); i += 2)
                words.push_back((w.bytes[i] << 8) | w.bytes[i + 1]);
        }
        return words;
    }
};

// With a line of 4096 pixels, an end of 5000 becomes 4096, while a begin of 5000 falls back to 1
// rather than to the line length. The replacement goes into the record itself, which is why the
// read-back at the end still finds 4096.
TEST_F(PanelMapping, EvalEndBeyondTheLineIsShownAndKeptAsTheLineLength) {
    ccdvirtpixel = 4096;
    parameter.PARA1.EvalEnd = 5000;
    parameter.PARA1.EvalBegin = 5000;
    SetPanelValues(ActiveFace().panels());
    EXPECT_EQ(parameter.PARA1.EvalEnd, 4096);
    EXPECT_EQ(parameter.PARA1.EvalBegin, 1);
    EXPECT_EQ(Int(pPara1, PARA1_NUMEVALEND), 4096);
    EXPECT_EQ(Int(pTPara1, TPARA1_NUMEVALEND), 4096);
    EXPECT_EQ(Int(pPara1, PARA1_NUMEVALBEGIN), 1);
    // Kept: the next read-back carries the replacement, not the old value.
    GetPanelValues(ActiveFace().panels());
    EXPECT_EQ(parameter.PARA1.EvalEnd, 4096);
}

// A teach position of 4097 is one past the 4096 line and turns into 2048; baud rate code 9 turns
// into 1. RS232Mode 2 is in range and must come through unchanged, so replacing a neighbouring
// field may not disturb it.
TEST_F(PanelMapping, TeachPositionAndBaudrateReplacementsReachBothFaces) {
    ccdvirtpixel = 4096;
    parameter.PARA2.TeachValue = 4097;
    parameter.PARA1.RS232Baudrate = 9;
    parameter.PARA1.RS232Mode = 2;
    SetPanelValues(ActiveFace().panels());
    EXPECT_EQ(parameter.PARA2.TeachValue, 2048);
    EXPECT_EQ(Int(pPara2, PARA2_NUMTEACHB), 2048);
    EXPECT_EQ(Int(pTPara2, TPARA2_NUMTEACHB), 2048);
    EXPECT_EQ(parameter.PARA1.RS232Baudrate, 1);
    EXPECT_EQ(parameter.PARA1.RS232Mode, 2);
    EXPECT_EQ(Int(pRec, REC_RINGRS232MODE), 2);
}

// The arrays must be built from the replaced threshold, not from the 300 first entered. The
// master's 128 gives 128 * 256 / 100 = 327 and the slave's 40 gives 102, both cut off by integer
// division.
TEST_F(PanelMapping, VideoThresholdOutOfRangeDrawsTheReplacementLine) {
    ADCMAX = 256;
    parameter.PARA1.VideoThreshold = 300;
    parameter.PARA2.VideoThreshold = 40;
    SetPanelValues(ActiveFace().panels());
    EXPECT_EQ(parameter.PARA1.VideoThreshold, 128);
    EXPECT_EQ(Int(pPara1, PARA1_SLIDEVIDEOTHD_A), 128);
    const uint16_t expectA = 128 * 256 / 100;
    const uint16_t expectB = 40 * 256 / 100;
    // Both arrays are filled over their whole length, so a threshold line has the same height at
    // all points.
    for (int i = 0; i < MAXPOINT; ++i) {
        ASSERT_EQ(thdArrayA[i], expectA) << i;
        ASSERT_EQ(thdArrayB[i], expectB) << i;
    }
    // The master video graph shows a threshold line at that height.
    bool found = false;
    // A plot counts when it is no rectangle and all its points lie at 327. The test for an empty y
    // matters because all_of is true on an empty range and would accept a plot without points.
    for (const auto& p : hp.plots(pPA, PA_GRAPHVIDEOMASTER))
        if (!p.rectangle && !p.y.empty() &&
            std::all_of(p.y.begin(), p.y.end(), [&](double y) { return y == expectA; }))
            found = true;
    EXPECT_TRUE(found);
}

// PowerMode 2 on both sets moves the trigger selectors to 3 on both faces without touching the
// record's TriggerMode, which is still 0 after the fill. A read-back afterwards would therefore
// store 3.
TEST_F(PanelMapping, BothSetsInExternalPowerModeSetTheTriggerToDynPw) {
    parameter.PARA0.TriggerMode = 0;
    parameter.PARA1.PowerMode = 2;
    parameter.PARA2.PowerMode = 2;
    SetPanelValues(ActiveFace().panels());
    EXPECT_EQ(Text(pPA, PA_TEXTTRIGMODE), "TRG: DYN PW");
    // The slave's text comes after the master's "TRG_MODE" form and replaces it.
    EXPECT_EQ(Text(pTGraph, TGRAPH_TEXTTRIGMODE), "TRG-MODE: DYN PW");
    EXPECT_EQ(Text(pTNum, TNUM_TEXTTRIGMODE), "TRG-MODE: DYN PW");
    EXPECT_EQ(Int(pPara0, PARA0_DROPTRIGMODE), 3);
    EXPECT_EQ(Int(pTPara0, TPARA0_DROPTRIGMODE), 3);
    EXPECT_EQ(parameter.PARA0.TriggerMode, 0);  // the record follows at the next read-back
    EXPECT_EQ(Text(pPA, PA_TEXTPMODEA), "PM: EXT");
    EXPECT_EQ(Text(pTNum, TNUM_TEXTPMODEA), "POW-MODE: EXT");
    EXPECT_EQ(Text(pPA, PA_TEXTPMODEB), "/EXT");
    // External power leaves nothing to enter, so the power entries of both sets are dimmed on both
    // faces.
    for (auto [panel, ctrl] : {std::pair{pPara1, PARA1_NUMPOWER},
                               {pTPara1, TPARA1_NUMPOWER},
                               {pPara2, PARA2_NUMPOWER},
                               {pTPara2, TPARA2_NUMPOWER}})
        EXPECT_TRUE(Dimmed(panel, ctrl));
}

// With the slave on STA nothing overwrites the master's text, so the underscore form stays
// visible. Compare the test above, where the slave's hyphen form wins. The slave's own power entry
// stays enabled, since dimming follows the set's own mode.
TEST_F(PanelMapping, OnlyTheMasterInExternalModeWritesTheUnderscoreText) {
    parameter.PARA1.PowerMode = 2;
    parameter.PARA2.PowerMode = 0;
    SetPanelValues(ActiveFace().panels());
    EXPECT_EQ(Text(pTGraph, TGRAPH_TEXTTRIGMODE), "TRG_MODE: DYN PW");
    EXPECT_FALSE(Dimmed(pPara2, PARA2_NUMPOWER));
    EXPECT_EQ(Text(pPA, PA_TEXTPMODEB), "/STA");
}

TEST_F(PanelMapping, TeachEntriesFollowTheEvaluationMode) {
    // The two flags tell whether the master's and the slave's teach entries are dimmed. Mode 0
    // dims the master's, mode 1 the slave's, mode 3 both, and modes 2 and 4 neither.
    const struct {
        uint16_t mode;
        bool master, slave;
    } cases[] = {
        {3, true, true}, {2, false, false}, {4, false, false}, {0, true, false}, {1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        parameter.PARA0.EvalMode = c.mode;
        SetPanelValues(ActiveFace().panels());
        for (auto [panel, ctrl] : {std::pair{pPara1, PARA1_NUMTEACHA},
                                   {pPara1, PARA1_NEDITEACHA},
                                   {pTPara1, TPARA1_NUMTEACHA},
                                   {pTPara1, TPARA1_NEDITEACHA}})
            EXPECT_EQ(Dimmed(panel, ctrl), c.master);
        for (auto [panel, ctrl] : {std::pair{pPara2, PARA2_NUMTEACHB},
                                   {pPara2, PARA2_NEDITEACHB},
                                   {pTPara2, TPARA2_NUMTEACHB},
                                   {pTPara2, TPARA2_NEDITEACHB}})
            EXPECT_EQ(Dimmed(panel, ctrl), c.slave);
    }
    // These texts belong to mode 1, the last row of the table; reordering the rows changes what is
    // expected here.
    EXPECT_EQ(Text(pPA, PA_TEXTEVALMODE), "EM: MASTER");
    EXPECT_EQ(Text(pTGraph, TGRAPH_TEXTEVALMODE), "EVAL-MODE: MASTER");
}

// The entry is in millimetres and the record in whole micrometres: 12.3456 becomes 12345.6 and is
// cut to 12345, not rounded to 12346. The next fill shows 12.345, so the operator sees the value
// that is kept.
TEST_F(PanelMapping, EnteredToleranceIsTruncatedToMicrometresAndShownBack) {
    parameter.PARA0.HardwareMode = 0;  // tolerances entered on the panels
    SetPanelValues(ActiveFace().panels());
    ASSERT_TRUE(hp.enterValue(pPA, PA_NUMTOLERANCEUP, 12.3456));
    GetPanelValues(ActiveFace().panels());
    EXPECT_EQ(parameter.PARA0.umUpperTolerance, 12345);
    SetPanelValues(ActiveFace().panels());
    EXPECT_DOUBLE_EQ(Value(pPA, PA_NUMTOLERANCEUP), 12.345);
    EXPECT_DOUBLE_EQ(Value(pTPara0, TPARA0_NUMTOLERANCEUP), 12.345);
    EXPECT_DOUBLE_EQ(Value(pTNum, TNUM_NDISPMMTOLPLUS), 12.345);
    // Read back once more: the shown 12.345 stays 12345, not 12344.
    GetPanelValues(ActiveFace().panels());
    EXPECT_EQ(parameter.PARA0.umUpperTolerance, 12345);
}

// Dimming stops the operator, not the read-back: 0.75 placed in the control by code still arrives
// in the record as 750. Skipping dimmed controls in GetPanelValues would break this.
TEST_F(PanelMapping, ADimmedToleranceIsStillReadBack) {
    parameter.PARA0.HardwareMode = 1;
    SetPanelValues(ActiveFace().panels());
    ASSERT_TRUE(Dimmed(pPA, PA_NUMTOLERANCELO));
    SetCtrlVal(pPA, PA_NUMTOLERANCELO, 0.75);
    GetPanelValues(ActiveFace().panels());
    EXPECT_EQ(parameter.PARA0.umLowerTolerance, 750);
}

// The two faces are given different values on purpose. No fill runs between the two read-backs,
// because it would write one record to both faces and wipe out the difference.
TEST_F(PanelMapping, ReadBackTakesTheActiveFace) {
    SetCtrlVal(pPara1, PARA1_NUMPOWER, 300);
    SetCtrlVal(pTPara1, TPARA1_NUMPOWER, 700);
    SetCtrlVal(pPara0, PARA0_DROPPOLARITY, 1);
    SetCtrlVal(pTPara0, TPARA0_DROPPOLARITY, 0);
    SetCtrlVal(pCalib, CALIB_RANGE_B, 12000);
    // With the flag at 1 the touch pages are read: 700 and polarity 0. After it goes back to 0,
    // the same controls yield 300 and polarity 1.
    tsd_flag = 1;
    GetPanelValues(ActiveFace().panels());
    EXPECT_EQ(parameter.PARA1.Power, 700);
    EXPECT_EQ(parameter.PARA0.Polarity, 0);
    EXPECT_EQ(calibdata.slave.range, 12000);  // the calibration fields serve both faces
    tsd_flag = 0;
    GetPanelValues(ActiveFace().panels());
    EXPECT_EQ(parameter.PARA1.Power, 300);
    EXPECT_EQ(parameter.PARA0.Polarity, 1);
}

// The face is told, not looked up: the pages passed in count, whichever face is active.
TEST_F(PanelMapping, FillAndReadBackFollowThePagesTheyAreGiven) {
    SetCtrlVal(pPara1, PARA1_NUMPOWER, 300);
    SetCtrlVal(pTPara1, TPARA1_NUMPOWER, 700);
    SetCtrlVal(pPA, PA_NUMTOLERANCEUP, 0.25);
    SetCtrlVal(pTPara0, TPARA0_NUMTOLERANCEUP, 0.5);
    // The flag is set against the pages passed in, here and again before the desktop read-back, so
    // code that looked at tsd_flag would return the other face's numbers.
    tsd_flag = 0;
    GetPanelValues(TouchPanelSet());
    EXPECT_EQ(parameter.PARA1.Power, 700);
    EXPECT_EQ(parameter.PARA0.umUpperTolerance, 500);
    tsd_flag = 1;
    GetPanelValues(DesktopPanelSet());
    EXPECT_EQ(parameter.PARA1.Power, 300);
    EXPECT_EQ(parameter.PARA0.umUpperTolerance, 250);

    YAXISMAX = 61;
    // Forgetting the axes makes the next fill set the trend range afresh; without this the chart
    // would keep its earlier range and YAXISMAX = 61 would not show.
    ForgetTrendAxes();
    SetCtrlVal(pPA, PA_RINGGTYPE, 1);  // the millimetre view
    // The count is taken before the fill, since a desktop fill may not add bars to the touch graph
    // even though tsd_flag is still 1.
    const size_t touchBars = hp.plots(pTSD, TSD_GRAPH_A).size();
    SetPanelValues(DesktopPanelSet());
    EXPECT_EQ(hp.plots(pTSD, TSD_GRAPH_A).size(), touchBars);
    ASSERT_FALSE(hp.plots(pPA, PA_GRAPH_A).empty());
    EXPECT_TRUE(hp.plots(pPA, PA_GRAPH_A).back().rectangle);
    EXPECT_EQ(hp.axis(pPA, PA_STRIPCHART, VAL_LEFT_YAXIS).max, 61);
    // A later fill keeps the range the chart shows: its unit did not change.
    YAXISMAX = 70;
    // ForgetTrendAxes is not called this time, so the chart stays at 61 although YAXISMAX is now
    // 70.
    SetPanelValues(DesktopPanelSet());
    EXPECT_EQ(hp.axis(pPA, PA_STRIPCHART, VAL_LEFT_YAXIS).max, 61);
}

// Fill and startup setup word the same polarity 0 differently: the desktop shows INVERSE after a
// fill and INVERT after the setup. The strings are compared exactly, so merging the two sets of
// labels would fail here.
TEST_F(PanelMapping, FillLabelsUseThePanelFillColumn) {
    parameter.PARA0.Polarity = 0;
    SetPanelValues(ActiveFace().panels());
    EXPECT_EQ(Text(pPA, PA_TEXTPOLARITY), "POL: INVERSE");
    EXPECT_EQ(Text(pTNum, TNUM_TEXTPOLARITY), "POLARITY: INVERT");
    StartupPanelSetup();
    EXPECT_EQ(Text(pPA, PA_TEXTPOLARITY), "POL: INVERT");
    EXPECT_EQ(Text(pTGraph, TGRAPH_TEXTPOLARITY), "POLARITY: INVERSE");
}

// The fill goes by MeasurementMode, so 0 dims the setpoint even with EvalMode 3.
// StartupPanelSetup, run on the same record, enables it on both the calibration page and the touch
// page, so the order of the two calls decides the final state.
TEST_F(PanelMapping, StartupSetupEnablesSetpointForWidthAndCenter) {
    parameter.PARA0.MeasurementMode = 0;
    parameter.PARA0.EvalMode = 3;
    SetPanelValues(ActiveFace().panels());
    EXPECT_TRUE(Dimmed(pCalib, CALIB_NUMSETPOINT));
    StartupPanelSetup();
    EXPECT_FALSE(Dimmed(pCalib, CALIB_NUMSETPOINT));
    EXPECT_FALSE(Dimmed(pTPara0, TPARA0_NUMSETPOINT));
    EXPECT_FALSE(Dimmed(pTPara0, TPARA0_BINSWMMODE));
}

// Pixels count from 0, so a line of 2048 ends its grey bar at x = 2047. The axis must also be
// manual, as an automatic range would follow the data instead of staying at YAXISMAX.
TEST_F(PanelMapping, GreyBarsAndTrendAxisGoToTheActiveFace) {
    YAXISMAX = 61;
    ccdvirtpixel = 2048;
    tsd_flag = 1;
    ForgetTrendAxes();
    SetCtrlVal(pTGraph, TGRAPH_RINGGTYPE, 1);  // the millimetre view: 0..YAXISMAX
    SetPanelValues(ActiveFace().panels());
    const auto bars = hp.plots(pTSD, TSD_GRAPH_A);
    ASSERT_FALSE(bars.empty());
    EXPECT_TRUE(bars.back().rectangle);
    EXPECT_EQ(bars.back().x2, 2047);
    EXPECT_EQ(bars.back().fillColor, 0xA0A0A0);
    EXPECT_EQ(hp.axis(pTGraph, TGRAPH_STRIPCHART, VAL_LEFT_YAXIS).mode, VAL_MANUAL);
    EXPECT_EQ(hp.axis(pTGraph, TGRAPH_STRIPCHART, VAL_LEFT_YAXIS).max, YAXISMAX);
}

// DimmButtons(2) locks the action buttons on both faces and DimmButtons(0) releases them. RESET is
// left out so that it stays usable while the others are locked.
TEST_F(PanelMapping, DimmButtonsCoversBothFacesButNotReset) {
    DimmButtons(2);
    for (int c : {PA_BTNSEND, PA_BTNGET, PA_BTNVIDEO, PA_BTNRUN, PA_BUTTONTEACH})
        EXPECT_TRUE(Dimmed(pPA, c)) << c;
    for (int c : {TSD_BTNSEND, TSD_BTNGET, TSD_BTNVIDEO, TSD_BTNRUN, TSD_BUTTONTEACH})
        EXPECT_TRUE(Dimmed(pTSD, c)) << c;
    EXPECT_FALSE(Dimmed(pPA, PA_BUTTONRESET));
    DimmButtons(0);
    EXPECT_FALSE(Dimmed(pPA, PA_BTNRUN));
    EXPECT_FALSE(Dimmed(pTSD, TSD_BTNSEND));
}

// DYN and EXT: the power entries show the power in use, but a read-back (send, file
// save) keeps the set's Power unless the operator typed a value over it.
TEST_F(PanelMapping, MeasuredPowerIsShownButTheSetsPowerIsReadBack) {
    // The rows hold pointers to the panel handles and the drawing function of the face, so the
    // same steps run for the desktop and the touch pages.
    const struct {
        const char* face;
        int tsd;
        int* para1;
        int power1;
        int* para2;
        int power2;
        void (*draw)();
    } faces[] = {
        {"desktop", 0, &pPara1, PARA1_NUMPOWER, &pPara2, PARA2_NUMPOWER, PlotVIDEOBarGraph},
        {"touch", 1, &pTPara1, TPARA1_NUMPOWER, &pTPara2, TPARA2_NUMPOWER, PlotTSD_VIDEOBarGraph},
    };
    SetCtrlVal(pTSD, TSD_TTOGG_NUM, 0);
    SetCtrlVal(pTSD, TSD_TTOGG_RECORDER, 0);
    for (const auto& f : faces) {
        SCOPED_TRACE(f.face);
        tsd_flag = f.tsd;
        parameter.PARA1.Power = 700;
        parameter.PARA1.PowerMode = 1;  // DYN
        parameter.PARA2.Power = 600;
        parameter.PARA2.PowerMode = 2;  // EXT
        SetPanelValues(ActiveFace().panels());
        // Set after the fill, so the 480 and 390 can reach the entries just through the drawing
        // call. The read-back then has to tell a shown measurement from an entry and keep 700 and
        // 600.
        dynpowA = 480;
        dynpowB = 390;
        f.draw();
        EXPECT_EQ(Int(*f.para1, f.power1), 480);
        EXPECT_EQ(Int(*f.para2, f.power2), 390);
        GetPanelValues(ActiveFace().panels());
        EXPECT_EQ(parameter.PARA1.Power, 700);
        EXPECT_EQ(parameter.PARA2.Power, 600);

        // An entry of the operator is taken as it stands.
        SetCtrlVal(*f.para1, f.power1, 650);
        GetPanelValues(ActiveFace().panels());
        EXPECT_EQ(parameter.PARA1.Power, 650);
        EXPECT_EQ(parameter.PARA2.Power, 600);

        // In STA the entry shows the set's Power and is read back as it stands.
        parameter.PARA1.PowerMode = 0;
        SetPanelValues(ActiveFace().panels());
        f.draw();
        EXPECT_EQ(Int(*f.para1, f.power1), 650);
        // 480 is also the value still in dynpowA. In STA it must be taken as an entry all the
        // same, so comparing with the measured power alone is not enough; the power mode has to
        // count too.
        SetCtrlVal(*f.para1, f.power1, 480);
        GetPanelValues(ActiveFace().panels());
        EXPECT_EQ(parameter.PARA1.Power, 480);
    }
}

// The whole path on the running station: RUN shows the dynamic power, SEND after STOP
// writes the set's Power to the sensor.
TEST_F(PanelMapping, SendAfterRunInDynamicModeWritesTheSetsPower) {
    parameter.PARA1.Power = 700;
    parameter.PARA1.PowerMode = 1;
    SetPanelValues(ActiveFace().panels());
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));  // the sensor runs DYN at 700 now
    // STOP has to be scheduled before RUN is pressed, because that press returns when the loop has
    // ended.
    hp.after(1.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));
    // Without a different number on the panel, the check of the sent word would pass even if SEND
    // simply took what is shown.
    ASSERT_NE(Int(pPara1, PARA1_NUMPOWER), 700);  // the measured power is shown
    // Clearing drops the first SEND, which also carried 700; otherwise a second SEND that wrote
    // nothing would go unnoticed.
    hp.clearWritten(1);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    const std::vector<int> words = SentToRam(1);
    ASSERT_FALSE(words.empty());
    // Word 0 of set 1 carries Power.
    EXPECT_EQ(words[0], 700);
    EXPECT_EQ(parameter.PARA1.Power, 700);
}

// Every selector of a set shows and reads back every value of its field's range, on
// both faces, even one that is not among its usual items (an averaging buffer of 100).
TEST_F(PanelMapping, SelectorsKeepEveryValueOfTheirRange) {
    // The rows point straight into the global record. Values are tried in the order given, and the
    // last one stays in place while the later rows run.
    const struct {
        const char* name;
        uint16_t* field;
        std::vector<uint16_t> values;
    } fields[] = {
        {"Eval-Mode", &parameter.PARA0.EvalMode, {0, 1, 2, 3, 4}},
        {"Operation-Mode", &parameter.PARA0.OperationMode, {0, 1}},
        {"Trigger-Mode", &parameter.PARA0.TriggerMode, {0, 1, 2, 3, 4, 5}},
        {"Analog-Out-Mode", &parameter.PARA0.AnalogOutMode, {0, 1, 2, 3, 4}},
        {"Hardware-Mode", &parameter.PARA0.HardwareMode, {0, 1, 2, 3, 4}},
        {"Average", &parameter.PARA0.Average, {0, 1, 3, 100, 2047, 2048, 5, 4}},
        {"Polarity", &parameter.PARA0.Polarity, {0, 1}},
        {"Analog-Out-Zoom", &parameter.PARA0.AnalogOutZoom, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"master Power-Mode", &parameter.PARA1.PowerMode, {1, 2, 0}},
        {"slave Power-Mode", &parameter.PARA2.PowerMode, {1, 2, 0}},
        {"master Edge-Detection-Mode", &parameter.PARA1.EdgeDetectionMode, {0, 1, 2, 3, 4}},
        {"slave Edge-Detection-Mode", &parameter.PARA2.EdgeDetectionMode, {0, 1, 2, 3, 4}},
        {"master CCD-OP-Mode", &parameter.PARA1.CCDOPMode, {0, 1}},
        {"slave CCD-OP-Mode", &parameter.PARA2.CCDOPMode, {0, 1}},
        {"RS-232-Mode", &parameter.PARA1.RS232Mode, {0, 1, 2, 3}},
    };
    // Power-Mode 2 sets the trigger selectors to 3, so each power mode ends on STA.
    for (int face : {0, 1}) {
        tsd_flag = face;
        for (const auto& f : fields) {
            for (uint16_t v : f.values) {
                *f.field = v;
                SetPanelValues(ActiveFace().panels());
                *f.field = 9999;  // what the read-back must overwrite
                GetPanelValues(ActiveFace().panels());
                EXPECT_EQ(*f.field, v) << f.name << " face " << face;
            }
        }
    }
}

TEST_F(PanelMapping, AnAverageOutsideTheListBecomesAnItemInOrderOnBothFaces) {
    // Coming back to 100 after 3 checks that an item already added is reused and not inserted
    // twice.
    for (uint16_t v : {100, 3, 100}) {
        parameter.PARA0.Average = v;
        SetPanelValues(ActiveFace().panels());
        for (int panel : {pPara0, pTPara0}) {
            const int ring = panel == pPara0 ? PARA0_RINGAVERAGE : TPARA0_RINGAVERAGE;
            EXPECT_EQ(Int(panel, ring), v);
            EXPECT_EQ(Text(panel, ring), std::to_string(v));
        }
    }
    for (int panel : {pPara0, pTPara0}) {
        const int ring = panel == pPara0 ? PARA0_RINGAVERAGE : TPARA0_RINGAVERAGE;
        std::vector<double> values;
        for (const auto& item : hp.items(panel, ring)) values.push_back(item.value);
        // 3 sits between 2 and 4, and 100 between 64 and 128. Both stay in the list although the
        // record has moved on from 3, and 100 appears once.
        EXPECT_EQ(values, (std::vector<double>{0, 1, 2, 3, 4, 8, 16, 32, 64, 100, 128, 256, 512,
                                               1024, 2048}));
    }
}

// A sensor holding an averaging buffer of 100 gets 100 back from SEND.
TEST_F(PanelMapping, GetThenSendWritesTheSensorsAverageBack) {
    // The first SEND places 100 in the sensor. The record and panels are then set to 1, so the 100
    // found after GET can come from the sensor alone.
    parameter.PARA0.Average = 100;
    SetPanelValues(ActiveFace().panels());
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    parameter.PARA0.Average = 1;
    SetPanelValues(ActiveFace().panels());
    ASSERT_TRUE(hp.press(pPA, PA_BTNGET));
    ASSERT_EQ(parameter.PARA0.Average, 100);
    hp.clearWritten(1);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    const std::vector<int> words = SentToRam(0);
    ASSERT_FALSE(words.empty());
    // Word 4 of set 0 carries the averaging buffer.
    EXPECT_EQ(words[4], 100);
}

}  // namespace
