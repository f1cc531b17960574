// Pages, connection overlay, exit and keyboard of the touch face.
#include <gtest/gtest.h>

#include "touch_fixture.h"

namespace {

// Presses the touch panel's controls and checks which pages show, what a page change or exit does
// to a running measurement, and how the connection overlay and keyboard toggles behave. Pressing
// RUN or VIDEO returns only once its loop has ended, so tests that act during a loop queue their
// presses with hp.after beforehand. What has to be seen while the loop runs is captured into
// locals by those callbacks and checked afterwards.
class TouchNavigation : public TouchStation {};

TEST_F(TouchNavigation, PressingTheActivePageToggleAgainLeavesItOnAndShown) {
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_GRAPH));
    // A plain toggle would be back at 0 after two presses, so the 1 expected below shows that the
    // active page's toggle is held on.
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_GRAPH));
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_GRAPH), 1);
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_NUM), 0);
    EXPECT_TRUE(Shown(pTGraph));
    EXPECT_TRUE(Shown(pTMval));
    EXPECT_FALSE(Shown(pTNum));
}

TEST_F(TouchNavigation, EveryPageToggleShowsItsPagesAndLeavesOneToggleOn) {
    // The rows hold addresses of the panel handles, so each handle is read when it is checked. The
    // graph row expects two panels at once, and pTRec is hidden in every row.
    const struct {
        int toggle;
        std::vector<int*> shown;
        std::vector<int*> hidden;
    } rows[] = {
        {TSD_TTOGG_PARA0, {&pTPara0}, {&pTPara1, &pTPara2, &pTNum, &pTMval, &pTGraph, &pTRec}},
        {TSD_TTOGG_PARA1, {&pTPara1}, {&pTPara0, &pTPara2, &pTNum, &pTMval, &pTGraph, &pTRec}},
        {TSD_TTOGG_PARA2, {&pTPara2}, {&pTPara0, &pTPara1, &pTNum, &pTMval, &pTGraph, &pTRec}},
        {TSD_TTOGG_GRAPH, {&pTGraph, &pTMval}, {&pTPara0, &pTPara1, &pTPara2, &pTNum, &pTRec}},
        {TSD_TTOGG_NUM, {&pTNum}, {&pTPara0, &pTPara1, &pTPara2, &pTMval, &pTGraph, &pTRec}},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(hp.press(pTSD, r.toggle));
        for (int* p : r.shown) EXPECT_TRUE(Shown(*p)) << r.toggle;
        for (int* p : r.hidden) EXPECT_FALSE(Shown(*p)) << r.toggle;
        // Toggles read 0 or 1, so a sum of 1 together with the pressed toggle at 1 means the other
        // five are off.
        int on = 0;
        for (int t : {TSD_TTOGG_PARA0, TSD_TTOGG_PARA1, TSD_TTOGG_PARA2, TSD_TTOGG_NUM,
                      TSD_TTOGG_GRAPH, TSD_TTOGG_RECORDER})
            on += Int(pTSD, t);
        EXPECT_EQ(on, 1) << r.toggle;
        EXPECT_EQ(Int(pTSD, r.toggle), 1);
    }
}

TEST_F(TouchNavigation, GraphPageDuringRunKeepsTheLoopWithItsButtons) {
    int requestsAtSwitch = 0;
    bool running = false, runDimmed = false, getDimmed = false, videoDimmed = false;
    int colour = 0;
    // Queued before RUN because the press below blocks. A failing ASSERT in here leaves only this
    // callback, not the test.
    hp.after(1.0, [&] {
        ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_GRAPH));
        requestsAtSwitch = static_cast<int>(Requests().size());
    });
    // The state is sampled a second after the page switch and before STOP is pressed, since
    // stopping would change the very values being captured.
    hp.after(2.0, [&] {
        running = stop_flag == 0;
        runDimmed = Dimmed(pTSD, TSD_BTNRUN);
        getDimmed = Dimmed(pTSD, TSD_BTNGET);
        videoDimmed = Dimmed(pTSD, TSD_BTNVIDEO);
        colour = RunColour();
        hp.press(pTSD, TSD_BTNSTOP);
    });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));
    EXPECT_TRUE(running);
    EXPECT_TRUE(runDimmed);
    EXPECT_TRUE(getDimmed);
    EXPECT_TRUE(videoDimmed);
    EXPECT_EQ(colour, kTouchActive);
    // With 10 requests at the switch, at least 16 are needed here, so a loop that ended with the
    // page change would fail.
    EXPECT_GT(static_cast<int>(Requests().size()), requestsAtSwitch + 5);
    EXPECT_TRUE(Shown(pTGraph));
    // The graph page's strip took the replies after the switch.
    EXPECT_NE(Value(pTMval, TMVAL_NUMAVAL), 0);
}

TEST_F(TouchNavigation, AnyPageDuringVideoEndsTheLoopAndEnablesTheButtons) {
    const double t0 = hp.now();
    hp.after(1.0, [&] { hp.press(pTSD, TSD_TTOGG_PARA1); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNVIDEO));  // returns when the loop has ended
    EXPECT_NE(stop_flag, 0);
    EXPECT_EQ(video_flag, 0);
    // The page press comes at 1.0 s, which leaves the loop less than half a second to notice it
    // and return.
    EXPECT_LT(hp.now() - t0, 1.5);
    for (int c : {TSD_BTNRUN, TSD_BTNVIDEO, TSD_BTNSEND, TSD_BTNGET, TSD_BUTTONTEACH,
                  TSD_BUTTONRESET, TSD_RBTRAM, TSD_RBTEEPROM})
        EXPECT_FALSE(Dimmed(pTSD, c)) << c;
    EXPECT_EQ(TouchStatus(), "RS232 data-transfer stopped!");
    EXPECT_TRUE(Shown(pTPara1));
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_PARA1), 1);
}

TEST_F(TouchNavigation, RecorderPageDuringRunEndsTheLoopAndDimsTheGroupUntilAnotherPage) {
    const double t0 = hp.now();
    hp.after(1.0, [&] { hp.press(pTSD, TSD_TTOGG_RECORDER); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));
    EXPECT_LT(hp.now() - t0, 1.5);
    EXPECT_EQ(stop_flag, 1);
    // STOP is dimmed along with the others, as no loop can be started or stopped from the recorder
    // page.
    for (int c : {TSD_BTNRUN, TSD_BTNSTOP, TSD_BTNVIDEO, TSD_BTNSEND, TSD_BTNGET})
        EXPECT_TRUE(Dimmed(pTSD, c)) << c;
    EXPECT_EQ(RunColour(), kTouchButtonRest);
    EXPECT_EQ(TouchStatus(), "Recorder not active!");
    EXPECT_TRUE(Shown(pTRec));

    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_NUM));
    for (int c : {TSD_BTNRUN, TSD_BTNSTOP, TSD_BTNVIDEO}) EXPECT_FALSE(Dimmed(pTSD, c)) << c;
    EXPECT_FALSE(Shown(pTRec));
}

TEST_F(TouchNavigation, ConnectPressedTwiceLeavesTheOverlayOpen) {
    SetCtrlVal(pTConn, TCONN_NUMCOMPORT, 3);
    SetCtrlVal(pTConn, TCONN_RINGBAUDRATE, 4);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_CONNECT));
    EXPECT_TRUE(Shown(pTConn));
    EXPECT_TRUE(Shown(pTNum));  // over the current page
    EXPECT_EQ(rs232portOld, 3);
    EXPECT_EQ(rs232baudrateOld, 4);
    EXPECT_TRUE(Dimmed(pTConn, TCONN_BTNACCEPTCOM));

    // 1 differs from the 3 still in the port control, so a second press that stored the port again
    // would show up as 3.
    rs232portOld = 1;
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_CONNECT));
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_CONNECT), 1);
    EXPECT_TRUE(Shown(pTConn));
    EXPECT_EQ(rs232portOld, 1);  // the second press changes nothing

    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_PARA0));  // every page toggle closes it
    EXPECT_FALSE(Shown(pTConn));
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_CONNECT), 0);
}

TEST_F(TouchNavigation, ExitDuringRunEndsTheLoopAndReopensOnTheNumericPage) {
    const double t0 = hp.now();
    // Starting from the graph page makes the reopening check meaningful: the numeric page has to
    // replace it, not merely still be there.
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_GRAPH));
    hp.after(1.0, [&] { hp.press(pTSD, TSD_BTNEXITTOUCH); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));
    EXPECT_LT(hp.now() - t0, 1.5);
    EXPECT_EQ(tsd_flag, 0);
    EXPECT_EQ(stop_flag, 1);
    EXPECT_FALSE(hp.panelVisible(pTSD));
    // The desktop toggle must fall back to 0 here, so that the single press below switches the
    // touch face on again.
    EXPECT_EQ(Int(pPA, PA_TOGGBTNTOUCHPANEL), 0);
    EXPECT_EQ(RunColour(), kTouchButtonRest);

    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_NUM), 1);
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_GRAPH), 0);
    EXPECT_TRUE(Shown(pTNum));
    EXPECT_FALSE(Shown(pTGraph));
    EXPECT_FALSE(Shown(pTMval));
}

TEST_F(TouchNavigation, KeyboardToggleStartsAndEndsTheProgramButExitLeavesItRunning) {
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_KEYBOARD));
    // ASSERT rather than EXPECT, because the next lines index the first launch and must not run on
    // an empty list.
    ASSERT_EQ(hp.launches().size(), 1u);
    EXPECT_EQ(hp.launches()[0].program, "onboard");  // the settings' default
    EXPECT_FALSE(hp.launches()[0].terminated);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_KEYBOARD));
    EXPECT_TRUE(hp.launches()[0].terminated);

    // An ended launch stays in the list, so this third press adds a second entry, and index 1
    // below is the program still running at exit.
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_KEYBOARD));
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNEXITTOUCH));
    ASSERT_EQ(hp.launches().size(), 2u);
    EXPECT_FALSE(hp.launches()[1].terminated);
}

class TouchKeyboardSetting : public TouchStation {
    // The leading ./ makes the program's path depend on the working directory, which is the case
    // the test below expects to be refused.
    void BeforeStart() override { WriteSettings("[STATION]\nKeyboard = ./FreeVk.exe\n"); }
};

TEST_F(TouchKeyboardSetting, ProgramRelativeToTheWorkingDirectoryIsNotStarted) {
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_KEYBOARD));
    EXPECT_TRUE(hp.launches().empty());
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_KEYBOARD));  // and nothing to end: no error
    EXPECT_TRUE(hp.launches().empty());
}

}  // namespace
