// Immediate reactions of the selectors, the memory target, the CONNECT toggle, the
// help boxes, the sub-panel toggles and the face switch.
#include "faces/common/panel_mapping.h"
#include "panels_fixture.h"
#include "station/face.h"

using namespace kvex;

namespace {

using Selectors = PanelStation;

// Operates single controls of the running station through the headless provider and checks what
// their callbacks change at once, without a fill in between unless a test calls one. A press or
// entry on one face is followed by a look at the other, since some controls are mirrored and
// others are deliberately left alone. The callbacks also work on shared globals: target holds the
// memory choice (1 RAM, 2 EEPROM, 3 file), stop_flag ends a running loop, and tsd_flag names the
// active face, which several tests set by hand before using a touch control.
TEST_F(Selectors, RamClickedOffStaysOnOnBothFaces) {
    ASSERT_EQ(Int(pPA, PA_RBTRAM), 1);
    ASSERT_TRUE(hp.press(pPA, PA_RBTRAM));
    EXPECT_EQ(Int(pPA, PA_RBTRAM), 1);
    EXPECT_EQ(Int(pTSD, TSD_RBTRAM), 1);
    EXPECT_EQ(target, 1);
}

// Choosing EEPROM is mirrored to both faces and clears RAM on both. Switching it off is mirrored
// less fully: RAM comes on everywhere, but the touch EEPROM button stays lit. Go by target, not by
// the buttons of the other face, to learn which memory is in use.
TEST_F(Selectors, EepromAndRamExcludeEachOtherOnBothFaces) {
    ASSERT_TRUE(hp.press(pPA, PA_RBTEEPROM));
    EXPECT_EQ(target, 2);
    EXPECT_EQ(Int(pTSD, TSD_RBTEEPROM), 1);
    EXPECT_EQ(Int(pPA, PA_RBTRAM), 0);
    EXPECT_EQ(Int(pTSD, TSD_RBTRAM), 0);
    // Switching EEPROM off falls back to RAM.
    ASSERT_TRUE(hp.press(pPA, PA_RBTEEPROM));
    EXPECT_EQ(target, 1);
    EXPECT_EQ(Int(pPA, PA_RBTRAM), 1);
    EXPECT_EQ(Int(pTSD, TSD_RBTRAM), 1);
    EXPECT_EQ(Int(pTSD, TSD_RBTEEPROM), 1);  // the other face keeps its state
}

// FILE clears the EEPROM and RAM buttons of the desktop, where it was pressed, and leaves the
// touch face's EEPROM lit. Switching FILE off falls back to RAM, as switching EEPROM off does.
TEST_F(Selectors, FileOnTheDesktopLeavesTheTouchEepromOn) {
    tsd_flag = 1;
    ASSERT_TRUE(hp.press(pTSD, TSD_RBTEEPROM));
    tsd_flag = 0;
    ASSERT_TRUE(hp.press(pPA, PA_RBTFILE));
    EXPECT_EQ(target, 3);
    EXPECT_EQ(Int(pTSD, TSD_RBTEEPROM), 1);
    EXPECT_EQ(Int(pPA, PA_RBTEEPROM), 0);
    EXPECT_EQ(Int(pPA, PA_RBTRAM), 0);
    ASSERT_TRUE(hp.press(pPA, PA_RBTFILE));  // off again: RAM
    EXPECT_EQ(target, 1);
    EXPECT_EQ(Int(pPA, PA_RBTRAM), 1);
}

TEST_F(Selectors, ConnectPressedTwiceStaysOnAndOpensThePopupOnce) {
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 4);
    SetCtrlVal(pConn, CONN_RINGBAUDRATE, 3);
    // Starts from 0 so that the 1 seen after the press is known to come from the callback.
    stop_flag = 0;
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNCONNECT));
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(Int(pPA, PA_TOGGBTNCONNECT), 1);
    EXPECT_TRUE(hp.panelVisible(pConn));
    EXPECT_TRUE(Dimmed(pConn, CONN_BTNACCEPTCOM));
    EXPECT_FALSE(Dimmed(pConn, CONN_BTNDISCARDCOM));
    // Opening the popup saves the port and baud rate shown at that moment, here 4 and 3.
    EXPECT_EQ(rs232portOld, 4);
    EXPECT_EQ(rs232baudrateOld, 3);

    HidePanel(pConn);
    // A changed port shows whether the second press saves again: rs232portOld must stay 4, not
    // become 9. That press turns the toggle off, and the callback puts it back on without showing
    // the popup.
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 9);
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNCONNECT));
    EXPECT_EQ(Int(pPA, PA_TOGGBTNCONNECT), 1);
    EXPECT_FALSE(hp.panelVisible(pConn));
    EXPECT_EQ(rs232portOld, 4);
    EXPECT_EQ(hp.sendEvent(pPA, PA_TOGGBTNCONNECT, EVENT_COMMIT), 0);  // was on: opens
    // sendEvent leaves the toggle as it is, so the callback acts on the value set here. On 1 it
    // takes the opening path and returns 0; on 0 it takes the path that keeps the button on and
    // returns 1.
    SetCtrlVal(pPA, PA_TOGGBTNCONNECT, 0);
    EXPECT_EQ(hp.sendEvent(pPA, PA_TOGGBTNCONNECT, EVENT_COMMIT), 1);
}

TEST_F(Selectors, PowerModeExtOnTheTouchFaceDimsBothPowerEntries) {
    tsd_flag = 1;
    // A trigger mode other than 3 shows that the selectors move to 3 while the record keeps its
    // own value.
    parameter.PARA0.TriggerMode = 1;
    ASSERT_TRUE(hp.enterValue(pTPara1, TPARA1_DROPPMODEA, 2));
    EXPECT_EQ(Int(pPara1, PARA1_DROPPMODEA), 2);
    EXPECT_TRUE(Dimmed(pPara1, PARA1_NUMPOWER));
    EXPECT_TRUE(Dimmed(pTPara1, TPARA1_NUMPOWER));
    EXPECT_EQ(Int(pPara0, PARA0_DROPTRIGMODE), 3);
    EXPECT_EQ(Int(pTPara0, TPARA0_DROPTRIGMODE), 3);
    EXPECT_EQ(parameter.PARA0.TriggerMode, 1);
    EXPECT_EQ(Text(pPA, PA_TEXTPMODEA), "PM: EXT");
    EXPECT_EQ(Text(pPA, PA_TEXTTRIGMODE), "TRG: DYN PW");
    EXPECT_EQ(Text(pTNum, TNUM_TEXTTRIGMODE), "TRG-MODE: DYN PW");

    // Going back to STA enables the power entry again and renews the mode text.
    ASSERT_TRUE(hp.enterValue(pTPara1, TPARA1_DROPPMODEA, 0));
    EXPECT_FALSE(Dimmed(pPara1, PARA1_NUMPOWER));
    EXPECT_EQ(Text(pTGraph, TGRAPH_TEXTPMODEA), "POW-MODE: STA");
}

// The slave's selector puts the long trigger text on the desktop as well, where the master's
// selector writes the short "TRG: DYN PW". After a fill with both sets on EXT the desktop shows
// the short form too, so the wording depends on the path taken.
TEST_F(Selectors, SlavePowerModeExtWritesTheLongTriggerTextEverywhere) {
    ASSERT_TRUE(hp.enterValue(pPara2, PARA2_DROPPMODEB, 2));
    EXPECT_EQ(Int(pTPara2, TPARA2_DROPPMODEB), 2);
    EXPECT_EQ(Text(pPA, PA_TEXTTRIGMODE), "TRG-MODE: DYN PW");
    EXPECT_EQ(Text(pPA, PA_TEXTPMODEB), "/EXT");
}

TEST_F(Selectors, CenterOnTheTouchFaceDimsTheDesktopTeachEntries) {
    // Preset to values that differ from the outcome: the evaluation selector must still be 1
    // afterwards, while the measurement switch must have gone from 0 to 1.
    SetCtrlVal(pPara0, PARA0_DROPEVALMODE, 1);
    SetCtrlVal(pCalib, CALIB_BINSWMMODE, 0);
    tsd_flag = 1;
    ASSERT_TRUE(hp.enterValue(pTPara0, TPARA0_DROPEVALMODE, 3));
    EXPECT_EQ(Int(pCalib, CALIB_BINSWMMODE), 1);
    EXPECT_EQ(Int(pTPara0, TPARA0_BINSWMMODE), 1);
    for (auto [panel, ctrl] : {std::pair{pPara1, PARA1_NUMTEACHA},
                               {pPara1, PARA1_NEDITEACHA},
                               {pPara2, PARA2_NUMTEACHB},
                               {pPara2, PARA2_NEDITEACHB}})
        EXPECT_TRUE(Dimmed(panel, ctrl));
    EXPECT_EQ(Int(pPara0, PARA0_DROPEVALMODE), 1);  // the desktop selector is not touched
    EXPECT_EQ(Text(pTNum, TNUM_TEXTEVALMODE), "EVAL-MODE: CENTER");
    EXPECT_EQ(Text(pPA, PA_TEXTEVALMODE), "EM: CENTER");
}

// Mode 4 leaves cursor 2 as it is and mode 2 removes its point. One desktop graph and one touch
// graph stand for the two faces, and the style is set beforehand so that there is something to
// hide.
TEST_F(Selectors, EvalModeUpToWidthHidesTheSetpointMarkers) {
    SetCursorAttribute(pPA, PA_GRAPH_A, 2, ATTR_CURSOR_POINT_STYLE, VAL_SOLID_CIRCLE);
    SetCursorAttribute(pTSD, TSD_GRAPH_B, 2, ATTR_CURSOR_POINT_STYLE, VAL_SOLID_CIRCLE);
    ASSERT_TRUE(hp.enterValue(pPara0, PARA0_DROPEVALMODE, 4));
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_A, 2).pointStyle, VAL_SOLID_CIRCLE);
    ASSERT_TRUE(hp.enterValue(pPara0, PARA0_DROPEVALMODE, 2));
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_A, 2).pointStyle, VAL_NO_POINT);
    EXPECT_EQ(hp.cursor(pTSD, TSD_GRAPH_B, 2).pointStyle, VAL_NO_POINT);
}

// The selector callbacks have their own wording, down to the spaces: two after "POL:", where the
// fill writes one, and none after "TRG-MODE:". The comparisons are exact, so tidying these strings
// breaks them.
TEST_F(Selectors, TriggerPolarityAndHardwareSelectorsUseTheSelectorTexts) {
    ASSERT_TRUE(hp.enterValue(pPara0, PARA0_DROPTRIGMODE, 1));
    EXPECT_EQ(Text(pPA, PA_TEXTTRIGMODE), "TRG: IN0 LH");
    EXPECT_EQ(Text(pTGraph, TGRAPH_TEXTTRIGMODE), "TRG-MODE:IN0 LH");
    ASSERT_TRUE(hp.enterValue(pPara0, PARA0_DROPPOLARITY, 1));
    EXPECT_EQ(Text(pPA, PA_TEXTPOLARITY), "POL:  DIRECT");
    ASSERT_TRUE(hp.enterValue(pPara0, PARA0_DROPPOLARITY, 0));
    EXPECT_EQ(Text(pPA, PA_TEXTPOLARITY), "POL:  INVERSE");
    EXPECT_EQ(Text(pTNum, TNUM_TEXTPOLARITY), "POLARITY: INVERSE");
    // Hardware modes 1 and 3 dim the tolerance entries; 0, 2 and 4 enable them. With the dimming
    // modes first, the later rows prove that the entries really come back.
    const struct {
        int mode;
        bool dimmed;
    } hw[] = {{1, true}, {3, true}, {0, false}, {2, false}, {4, false}};
    for (const auto& c : hw) {
        ASSERT_TRUE(hp.enterValue(pPara0, PARA0_DROPHARDWAREMODE, c.mode));
        EXPECT_EQ(Dimmed(pPA, PA_NUMTOLERANCEUP), c.dimmed) << c.mode;
        EXPECT_EQ(Dimmed(pTPara0, TPARA0_NUMTOLERANCELO), c.dimmed) << c.mode;
    }
}

TEST_F(Selectors, TeachPositionAndToleranceAreMirroredToTheOtherFace) {
    parameter.PARA0.EvalMode = 2;  // teach entries enabled
    ASSERT_TRUE(hp.enterValue(pPara1, PARA1_NUMTEACHA, 1234));
    EXPECT_EQ(Int(pTPara1, TPARA1_NUMTEACHA), 1234);
    ASSERT_TRUE(hp.enterValue(pPara1, PARA1_NEDITEACHA, 55.0));
    // Committing 55.0 in the second teach entry moves cursor 2 to the teach position 1234 from the
    // first one, at height 1; the 55 is not used as a coordinate.
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_A, 2).x, 1234);
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_A, 2).y, 1.0);

    parameter.PARA0.HardwareMode = 0;
    // The fill applies hardware mode 0 to the controls, enabling the tolerance entries before one
    // is typed into.
    SetPanelValues(ActiveFace().panels());
    tsd_flag = 1;
    ASSERT_TRUE(hp.enterValue(pTPara0, TPARA0_NUMTOLERANCELO, 2.5));
    EXPECT_DOUBLE_EQ(Value(pPA, PA_NUMTOLERANCELO), 2.5);
}

// The tolerance entry and the CONNECT button share one help box. A second right click on the same
// control closes it, and its first line tells whose help is shown.
TEST_F(Selectors, ToleranceHelpBoxTogglesAndAClickOnItHidesIt) {
    parameter.PARA0.HardwareMode = 2;
    SetPanelValues(ActiveFace().panels());
    ASSERT_TRUE(hp.rightClick(pPA, PA_NUMTOLERANCEUP));
    EXPECT_TRUE(Visible(pPA, PA_HELPTEXT1));
    const auto lines = hp.textBoxLines(pPA, PA_HELPTEXT1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "TOLERANCE-UP:");
    ASSERT_TRUE(hp.rightClick(pPA, PA_NUMTOLERANCEUP));
    EXPECT_FALSE(Visible(pPA, PA_HELPTEXT1));
    ASSERT_TRUE(hp.rightClick(pPA, PA_TOGGBTNCONNECT));
    EXPECT_TRUE(Visible(pPA, PA_HELPTEXT1));
    EXPECT_EQ(hp.textBoxLines(pPA, PA_HELPTEXT1)[0], "CONNECT-BUTTON:");
    ASSERT_TRUE(hp.press(pPA, PA_HELPTEXT1));
    EXPECT_FALSE(Visible(pPA, PA_HELPTEXT1));
}

// The switch on the calibration page sets the touch face's switch too. Position 1 enables the
// setpoint and position 0 dims it on both pages.
TEST_F(Selectors, MeasurementModeSwitchIsMirroredAndGatesTheSetpoint) {
    ASSERT_TRUE(hp.enterValue(pCalib, CALIB_BINSWMMODE, 1));
    EXPECT_EQ(Int(pTPara0, TPARA0_BINSWMMODE), 1);
    EXPECT_FALSE(Dimmed(pTPara0, TPARA0_NUMSETPOINT));
    ASSERT_TRUE(hp.enterValue(pCalib, CALIB_BINSWMMODE, 0));
    EXPECT_TRUE(Dimmed(pCalib, CALIB_NUMSETPOINT));
    EXPECT_TRUE(Dimmed(pTPara0, TPARA0_NUMSETPOINT));
}

// Showing one sub-panel hides the one before it. Pressing the toggle of the shown panel hides
// nothing, so there is still a panel in front for RECORDER to replace.
TEST_F(Selectors, SubPanelTogglesShowOneSubPanel) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTN_CALIB));
    EXPECT_TRUE(hp.panelVisible(pCalib));
    for (int p : {pPara0, pPara1, pPara2, pRec}) EXPECT_FALSE(hp.panelVisible(p));
    EXPECT_EQ(Int(pPA, PA_TOGGBTN_PARA0), 0);
    EXPECT_EQ(Int(pPA, PA_TOGGBTN_CALIB), 1);
    // Pressing the shown toggle again switches it off, yet its panel stays in front.
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTN_CALIB));
    EXPECT_TRUE(hp.panelVisible(pCalib));
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTN_RECORDER));
    EXPECT_TRUE(hp.panelVisible(pRec));
    EXPECT_FALSE(hp.panelVisible(pCalib));
}

TEST_F(Selectors, SwitchingToTheTouchFaceDuringRunStopsTheLoop) {
    double stoppedAt = -1;
    // Scheduled before RUN is pressed, since the press below does not return until the loop ends;
    // the face switch therefore arrives from inside the run.
    hp.after(1.0, [&] { hp.press(pPA, PA_TOGGBTNTOUCHPANEL); });
    const double start = hp.now();
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));  // returns when the loop has ended
    stoppedAt = hp.now() - start;
    // More than two frames of commands 8 and 18 show that the loop was really working before the
    // switch, not that it ended at once.
    EXPECT_GT(CountCommand(8) + CountCommand(18), 2);
    // The time is measured on the provider's clock. Leaving 0.2 s of room lets the loop finish its
    // current round after the switch at 1.0 s.
    EXPECT_NEAR(stoppedAt, 1.0, 0.2);
    EXPECT_NE(stop_flag, 0);
    EXPECT_EQ(tsd_flag, 1);
    EXPECT_TRUE(hp.panelVisible(pTSD));
    EXPECT_TRUE(hp.panelVisible(pTNum));
    EXPECT_TRUE(Visible(pTSD, TSD_IDLE));

    // The same toggle leads back: the touch panel is hidden and tsd_flag returns to 0.
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));
    EXPECT_EQ(tsd_flag, 0);
    EXPECT_FALSE(hp.panelVisible(pTSD));
}

}  // namespace
