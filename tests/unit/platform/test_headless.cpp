/*
 * Exercises a user interface and serial line that run without a screen, on a virtual clock. The
 * tests play the operator and the far end of the line through the provider, while the free
 * functions play the application. Control callbacks log what they receive in globals that outlive
 * a test, so the fixture resets those before it installs a provider and loads panel 1. Time moves
 * through dispatch calls, delays and waiting reads; delays and dispatch differ in whether due
 * actions and callbacks run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/headless/headless.h"

using namespace kvex;

namespace {

const std::string kFixture =
    std::string(KVEX_SOURCE_DIR) + "/tests/unit/platform/fixtures/small.uir";

// One entry per callback run, in the order the callbacks started.
struct Seen {
    int panel, control, event;
    double value;  // the control's value when the callback ran
    double time;
};
std::vector<Seen> g_seen;
// Extra work for a test to do inside BtnCb, such as starting a nested loop. It can be entered
// again while it is still running, so it must not be reassigned from within.
std::function<void(int control, int event)> g_onEvent;
int g_panelEvents = 0;

int BtnCb(int panel, int control, int event, void*, int, int) {
    // NaN stays in place when the control has no value to read, which is how a command button
    // shows up in the log.
    double v = std::nan("");
    GetCtrlVal(panel, control, &v);
    // Logged before the hook runs, so events nested inside the hook land after the one that caused
    // them.
    g_seen.push_back({panel, control, event, v, Timer()});
    if (g_onEvent) g_onEvent(control, event);
    return 0;
}
int TickCb(int panel, int control, int event, void*, int, int) {
    g_seen.push_back({panel, control, event, 0, Timer()});
    return 0;
}
// Counts close events alone; other panel events pass without a trace.
int PanelCb(int, int event, void*, int, int) {
    if (event == EVENT_CLOSE) ++g_panelEvents;
    return 0;
}

// Control ids used on panel 1: 2 command button, 3 toggle, 4 numeric from the layout with maximum
// 10, 5 text, 6 ring with values 0 to 2, 7 timer, 8 graph, 9 strip chart, 10 radio button, 11 text
// box, 12 label.
class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_onEvent = nullptr;
        g_panelEvents = 0;
        RegisterCtrlCallback("BtnCb", BtnCb);
        RegisterCtrlCallback("TickCb", TickCb);
        RegisterPanelCallback("PanelCb", PanelCb);
        // Has to come before LoadPanel, since the free functions act on the installed provider.
        hp.install();
        p1 = LoadPanel(0, kFixture, 1);
        // A fatal failure here makes the framework skip the test body, so no test runs with a bad
        // panel handle.
        ASSERT_GT(p1, 0) << hp.lastError();
        // The fixture's timer runs from the start; most tests want a quiet panel.
        SetCtrlAttribute(p1, 7, ATTR_ENABLED, 0);
    }
    // Hooks capture locals of the test body by reference, and those are gone by now; dropping the
    // hook keeps a late callback from touching them.
    void TearDown() override { g_onEvent = nullptr; }

    // Filters by control id alone and ignores the panel, so equal ids on a parent and a child
    // panel are counted together.
    std::vector<int> eventsOf(int control) const {
        std::vector<int> ev;
        for (const auto& s : g_seen)
            if (s.control == control) ev.push_back(s.event);
        return ev;
    }

    // The framework builds a new fixture object for each test, so the clock, scripts and ports
    // start fresh.
    HeadlessProvider hp;
    int p1 = 0;
};

TEST_F(Headless, ClickDeliversLeftClickBeforeTheValueChangeAndCommit) {
    struct Case {
        const char* name;
        int control;
        std::vector<int> events;
        std::vector<double> valuesSeen;  // per event; NaN where the kind has no value
    };
    const double none = std::nan("");
    // At the left click the toggle and radio button still read 0; the new value 1 is in place by
    // the time of the value change.
    const Case cases[] = {
        {"command button", 2, {EVENT_LEFT_CLICK, EVENT_COMMIT}, {none, none}},
        {"toggle button", 3, {EVENT_LEFT_CLICK, EVENT_VAL_CHANGED, EVENT_COMMIT}, {0, 1, 1}},
        {"radio button", 10, {EVENT_LEFT_CLICK, EVENT_VAL_CHANGED, EVENT_COMMIT}, {0, 1, 1}},
        {"numeric gets only the click", 4, {EVENT_LEFT_CLICK}, {2.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen.clear();
        ASSERT_TRUE(hp.press(p1, c.control));
        // Has to match before the values are checked: the loop below indexes g_seen directly,
        // which is valid because the log was cleared and holds this one control's events.
        ASSERT_EQ(eventsOf(c.control), c.events);
        for (size_t i = 0; i < c.valuesSeen.size(); ++i) {
            if (std::isnan(c.valuesSeen[i]))
                EXPECT_TRUE(std::isnan(g_seen[i].value));
            else
                EXPECT_DOUBLE_EQ(g_seen[i].value, c.valuesSeen[i]);
        }
    }
    // A second click on the toggle turns it off again.
    hp.press(p1, 3);
    // The table pressed the toggle once, 0 to 1, so the second press brings it back to 0. It is
    // also active again, although the radio button and the numeric were pressed in between.
    EXPECT_EQ(hp.value(p1, 3), 0);
    EXPECT_EQ(hp.activeCtrl(p1), 3);
}

TEST_F(Headless, DimmedOrHiddenControlsIgnoreTheOperator) {
    SetCtrlAttribute(p1, 2, ATTR_DIMMED, 1);
    EXPECT_FALSE(hp.press(p1, 2));
    EXPECT_FALSE(hp.rightClick(p1, 2));
    SetCtrlAttribute(p1, 3, ATTR_VISIBLE, 0);
    EXPECT_FALSE(hp.press(p1, 3));
    EXPECT_EQ(hp.value(p1, 3), 0);
    // Refused input leaves no trace at all, not even a left click.
    EXPECT_TRUE(g_seen.empty());
    SetCtrlAttribute(p1, 2, ATTR_DIMMED, 0);
    EXPECT_TRUE(hp.press(p1, 2));
}

TEST_F(Headless, SetCtrlValRunsNoCallback) {
    EXPECT_EQ(SetCtrlVal(p1, 3, 1), 0);
    EXPECT_EQ(SetCtrlVal(p1, 4, 7.25), 0);
    EXPECT_EQ(SetCtrlVal(p1, 6, 2), 0);
    EXPECT_EQ(SetCtrlVal(p1, 5, "xyz"), 0);
    EXPECT_TRUE(g_seen.empty());
    int on = 0;
    double num = 0;
    std::string s, ring;
    GetCtrlVal(p1, 3, &on);
    GetCtrlVal(p1, 4, &num);
    GetCtrlVal(p1, 5, &s);
    // Reading a ring into a string gives the label of the selected item, here the one with value
    // 2, rather than the number.
    GetCtrlVal(p1, 6, &ring);
    EXPECT_EQ(on, 1);
    EXPECT_DOUBLE_EQ(num, 7.25);
    EXPECT_EQ(s, "xyz");
    EXPECT_EQ(ring, "WIDTH");
    // A selector only takes the values of its items; the wrong type is refused.
    EXPECT_LT(SetCtrlVal(p1, 6, 9), 0);
    // A refused write leaves the earlier selection in place.
    EXPECT_EQ(hp.value(p1, 6), 2);
    EXPECT_LT(SetCtrlVal(p1, 4, "text"), 0);
    EXPECT_LT(GetCtrlVal(p1, 5, &num), 0);
    EXPECT_LT(SetCtrlVal(p1, 99, 1), 0);
}

TEST_F(Headless, OperatorEntryIsLimitedToTheRangeAndCommits) {
    ASSERT_TRUE(hp.enterValue(p1, 4, 42));
    // 42 is pulled down to the maximum and still counts as an accepted entry, with no left click
    // among its events.
    EXPECT_EQ(hp.value(p1, 4), 10);  // max of the fixture's numeric
    EXPECT_EQ(eventsOf(4), (std::vector<int>{EVENT_VAL_CHANGED, EVENT_COMMIT}));
    g_seen.clear();
    // A ring does not clamp as the numeric does: 5 is refused outright and logs nothing, so the
    // two events checked below belong to selectItem alone.
    EXPECT_FALSE(hp.enterValue(p1, 6, 5));  // not an item
    ASSERT_TRUE(hp.selectItem(p1, 6, 1));
    EXPECT_EQ(hp.value(p1, 6), 1);
    EXPECT_EQ(eventsOf(6), (std::vector<int>{EVENT_VAL_CHANGED, EVENT_COMMIT}));
}

TEST_F(Headless, ScheduledActionRunsNestedInsideARunningLoop) {
    // Pressing the button starts a loop inside its commit; the toggle pressed at
    // t = 1.5 s ends it from within the loop's own dispatch call.
    bool running = false, stopSeenInsideLoop = false;
    double loopEnded = -1;
    // Entered twice at once: the commit of the button is still spinning in its loop when the
    // commit of the toggle arrives through ProcessSystemEvents. Both share running by reference,
    // so clearing it in the inner call ends the outer loop.
    g_onEvent = [&](int control, int event) {
        if (control == 2 && event == EVENT_COMMIT) {
            running = true;
            while (running) ProcessSystemEvents();
            loopEnded = Timer();
        }
        if (control == 3 && event == EVENT_COMMIT) {
            stopSeenInsideLoop = running;
            running = false;
        }
    };
    hp.at(0.01, [&] { hp.press(p1, 2); });
    hp.at(1.5, [&] { hp.press(p1, 3); });
    // Dispatches the press at 0.01 s, which does not return until the toggle is pressed at 1.5 s.
    // With no actions left, the call ends by itself.
    RunUserInterface();
    EXPECT_TRUE(stopSeenInsideLoop);
    // The loop notices time in steps of one dispatch call, so it may end slightly after 1.5 s.
    EXPECT_NEAR(loopEnded, 1.5, 0.002);
    EXPECT_EQ(hp.pendingActions(), 0u);
}

TEST_F(Headless, DelayMovesTheClockWithoutDispatching) {
    bool ran = false;
    hp.at(0.1, [&] { ran = true; });
    double t0 = Timer();
    // The clock passes the action's due time of 0.1 s without running it; the overdue action waits
    // for the next dispatch call.
    Delay(1.0);
    EXPECT_FALSE(ran);
    EXPECT_NEAR(Timer() - t0, 1.0, 1e-9);
    ProcessSystemEvents();
    EXPECT_TRUE(ran);
}

TEST_F(Headless, ProcessSystemEventsAdvancesOneQuantum) {
    hp.setQuantum(0.005);
    double t0 = Timer();
    ProcessSystemEvents();
    EXPECT_NEAR(Timer() - t0, 0.005, 1e-12);
}

TEST_F(Headless, EnabledTimerTicksAtItsInterval) {
    // The fixture switched the timer off during set-up, so it has to be turned on again here.
    SetCtrlAttribute(p1, 7, ATTR_ENABLED, 1);  // 0.5 s interval
    hp.runFor(2.0);
    std::vector<double> ticks;
    for (const auto& s : g_seen) {
        EXPECT_EQ(s.event, EVENT_TIMER_TICK);
        ticks.push_back(s.time);
    }
    // Ticks are due at 0.5, 1.0, 1.5 and 2.0 s; the one that falls on the end of the run is
    // included.
    ASSERT_EQ(ticks.size(), 4u);
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 0.5 * (i + 1), 0.002);

    SetCtrlAttribute(p1, 7, ATTR_ENABLED, 0);
    g_seen.clear();
    hp.runFor(2.0);
    EXPECT_TRUE(g_seen.empty());

    SetCtrlAttribute(p1, 7, ATTR_INTERVAL, 0.25);
    SetCtrlAttribute(p1, 7, ATTR_ENABLED, 1);
    hp.runFor(1.0);
    // 1.0 s at the new interval of 0.25 s gives four ticks.
    EXPECT_EQ(g_seen.size(), 4u);
}

TEST_F(Headless, PopupsAnswerFromTheScriptThenCancel) {
    // Each scripted answer serves one popup; once used up, a file popup reports no selection and a
    // confirm popup answers 0.
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, "/data/a.ini");
    hp.scriptConfirm(1);
    std::string path;
    EXPECT_EQ(FileSelectPopup("/data", "K-VEX-PARA.ini", "*.ini", "Load", VAL_LOAD_BUTTON, &path),
              VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(path, "/data/a.ini");
    EXPECT_EQ(FileSelectPopup("/d", "x", "*.*", "Again", VAL_SAVE_BUTTON, &path),
              VAL_NO_FILE_SELECTED);
    // The path from the first popup must be cleared, so a caller that ignores the return value
    // does not load the old file again.
    EXPECT_EQ(path, "");
    EXPECT_EQ(ConfirmPopup("Q", "Sure?"), 1);
    EXPECT_EQ(ConfirmPopup("Q", "Again?"), 0);
    const auto& calls = hp.popups();
    // File and confirm popups share one log in call order, so the confirms are entries 2 and 3.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, "file");
    EXPECT_EQ(calls[0].title, "Load");
    EXPECT_EQ(calls[0].defaultName, "K-VEX-PARA.ini");
    EXPECT_EQ(calls[0].filter, "*.ini");
    EXPECT_EQ(calls[0].directory, "/data");
    EXPECT_EQ(calls[1].buttonKind, VAL_SAVE_BUTTON);
    EXPECT_EQ(calls[2].kind, "confirm");
    EXPECT_EQ(calls[3].question, "Again?");
}

TEST_F(Headless, LoadPanelRefusesWhatIsNotThere) {
    EXPECT_LT(LoadPanel(0, kFixture, 2), 0);  // no panel 2 in the file
    EXPECT_NE(hp.lastError().find("no panel 2"), std::string::npos);
    EXPECT_LT(LoadPanel(0, "/nonexistent/layout.uir", 1), 0);
    // Panel 3 does exist in the fixture, which leaves the parent handle as the sole reason to
    // refuse.
    EXPECT_LT(LoadPanel(9999, kFixture, 3), 0);  // no such parent
    int child = LoadPanel(p1, kFixture, 3);
    EXPECT_GT(child, p1);  // a fresh handle each time
    EXPECT_EQ(hp.panelParent(child), p1);
    EXPECT_EQ(hp.ctrl("P3", "P3_BTN").panel, child);
    // Discarding the parent takes the child with it.
    EXPECT_EQ(DiscardPanel(p1), 0);
    // Handles of a discarded panel and its children go dead, and later calls on them return a
    // negative code.
    EXPECT_FALSE(hp.panelExists(child));
    EXPECT_LT(SetCtrlVal(p1, 4, 1.0), 0);
}

TEST_F(Headless, PanelsKeepVisibilityGeometryAndTitle) {
    int child = LoadPanel(p1, kFixture, 3);
    DisplayPanel(child);
    EXPECT_TRUE(hp.panelVisible(child));
    // panelVisible reports the panel's own flag, while panelShown also needs the parent to be
    // displayed.
    EXPECT_FALSE(hp.panelShown(child));  // its parent is still hidden
    DisplayPanel(p1);
    EXPECT_TRUE(hp.panelShown(child));
    SetPanelAttribute(p1, ATTR_TITLE, "Renamed");
    EXPECT_EQ(hp.panelTitle(p1), "Renamed");
    // Set before centring, because the position is worked out from the screen size: top (800 -
    // 200) / 2 = 300 and left (1000 - 300) / 2 = 350 for a panel 300 wide and 200 high.
    hp.setScreenSize(1000, 800);
    SetPanelPos(p1, VAL_AUTO_CENTER, VAL_AUTO_CENTER);
    EXPECT_EQ(hp.panelAttr(p1, ATTR_PANEL_TOP), (800 - 200) / 2);
    EXPECT_EQ(hp.panelAttr(p1, ATTR_PANEL_LEFT), (1000 - 300) / 2);
    SetPanelAttribute(p1, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);
    EXPECT_EQ(hp.panelAttr(p1, ATTR_WINDOW_ZOOM), VAL_MAXIMIZE);
    SetActivePanel(child);
    EXPECT_EQ(GetActivePanel(), child);
    HidePanel(p1);
    EXPECT_FALSE(hp.panelShown(child));
}

TEST_F(Headless, RightDoubleClickKeyPressAndCloseReachTheirCallbacks) {
    hp.rightDoubleClick(p1, 2);
    hp.keyPress(p1, 2, 13);
    // A right double click is preceded by an ordinary right click, so a handler for the single
    // click runs as well.
    EXPECT_EQ(eventsOf(2),
              (std::vector<int>{EVENT_RIGHT_CLICK, EVENT_RIGHT_DOUBLE_CLICK, EVENT_KEYPRESS}));
    EXPECT_TRUE(hp.closePanel(p1));
    EXPECT_EQ(g_panelEvents, 1);
}

TEST_F(Headless, CallbacksRegisteredAfterLoadingAreFound) {
    int child = LoadPanel(p1, kFixture, 3);
    hp.press(child, 2);  // "MissingCb" is not registered yet: nothing runs
    EXPECT_TRUE(g_seen.empty());
    // The panel keeps the callback's name, and the name is looked up when an event happens, so
    // registering after LoadPanel is enough.
    RegisterCtrlCallback("MissingCb", BtnCb);
    hp.press(child, 2);
    EXPECT_EQ(eventsOf(2), (std::vector<int>{EVENT_LEFT_CLICK, EVENT_COMMIT}));
}

// A ring takes a new item at a position (or at the end) and keeps its selection on
// the item it was on; only then does it accept the new item's value.
TEST_F(Headless, RingTakesInsertedItemsAndKeepsItsSelection) {
    ASSERT_EQ(SetCtrlVal(p1, 6, 1), 0);
    EXPECT_LT(SetCtrlVal(p1, 6, 7), 0);
    // Value 7 was refused just above and becomes legal with this item. Position -1 appends, and so
    // does 99, which lies past the end. MASTER moves from index 1 to 2 but stays selected.
    EXPECT_EQ(InsertListItem(p1, 6, 0, "FIRST", 7), 0);
    EXPECT_EQ(InsertListItem(p1, 6, -1, "LAST", 9), 0);
    EXPECT_EQ(InsertListItem(p1, 6, 99, "AFTER", 11), 0);
    EXPECT_EQ(hp.value(p1, 6), 1);
    EXPECT_EQ(hp.text(p1, 6), "MASTER");
    std::vector<double> values;
    double v = 0;
    // An index past the last item returns a negative code, which ends the loop.
    for (int i = 0; GetValueFromIndex(p1, 6, i, &v) >= 0; ++i) values.push_back(v);
    EXPECT_EQ(values, (std::vector<double>{7, 0, 1, 2, 9, 11}));
    EXPECT_EQ(SetCtrlVal(p1, 6, 7), 0);
    EXPECT_EQ(hp.text(p1, 6), "FIRST");
    EXPECT_LT(InsertListItem(p1, 5, 0, "not a ring", 1), 0);
    EXPECT_LT(GetValueFromIndex(p1, 6, -1, &v), 0);
}

TEST_F(Headless, AttributesTextBoxesRingsAndRunTimeLabels) {
    EXPECT_EQ(hp.attr(p1, 3, ATTR_ON_COLOR), 0x00FF00);
    SetCtrlAttribute(p1, 2, ATTR_CMD_BUTTON_COLOR, VAL_RED);
    SetCtrlAttribute(p1, 2, ATTR_LABEL_TEXT, "STOP");
    EXPECT_EQ(hp.attr(p1, 2, ATTR_CMD_BUTTON_COLOR), VAL_RED);
    EXPECT_EQ(hp.attrText(p1, 2, ATTR_LABEL_TEXT), "STOP");
    EXPECT_LT(SetCtrlAttribute(p1, 2, ATTR_LABEL_TEXT, 3.0), 0);  // a text attribute
    int top, left, height, width;
    GetCtrlBoundingRect(p1, 2, &top, &left, &height, &width);
    EXPECT_EQ(top, 5);
    EXPECT_EQ(left, 6);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(width, 70);

    EXPECT_EQ(hp.textBoxLines(p1, 11), (std::vector<std::string>{"line0", "line1"}));
    ReplaceTextBoxLine(p1, 11, 3, "line3");
    EXPECT_EQ(hp.textBoxLines(p1, 11), (std::vector<std::string>{"line0", "line1", "", "line3"}));
    ResetTextBox(p1, 11, "only");
    EXPECT_EQ(hp.text(p1, 11), "only");

    SetCtrlVal(p1, 6, 1);
    // Replaces the item that is selected, so the displayed text has to follow the new label.
    ReplaceListItem(p1, 6, 1, "MASTER-X", 1);
    EXPECT_EQ(hp.text(p1, 6), "MASTER-X");
    // Index 3 is one past the last of three items. Replacing needs an existing item, unlike
    // inserting.
    EXPECT_LT(ReplaceListItem(p1, 6, 3, "none", 3), 0);

    int label = NewCtrl(p1, CTRL_TEXT_MSG, "", 40, 50);
    ASSERT_GT(label, 0);
    EXPECT_EQ(hp.ctrlId(p1, "P1_LABEL"), 12);
    // A control made at run time must get an id of its own and not take over the one the layout
    // gave to P1_LABEL.
    EXPECT_NE(label, 12);
    SetCtrlVal(p1, label, "run-time text");
    SetCtrlAttribute(p1, label, ATTR_TEXT_POINT_SIZE, 14);
    EXPECT_EQ(hp.text(p1, label), "run-time text");
    EXPECT_EQ(hp.attr(p1, label, ATTR_TOP), 40);
    EXPECT_EQ(hp.attr(p1, label, ATTR_TEXT_POINT_SIZE), 14);
    SetCtrlToolTipAttribute(p1, 2, "Start");
    EXPECT_EQ(hp.toolTip(p1, 2), "Start");
}

TEST_F(Headless, GraphKeepsPlotsUntilDeletedWithCursorsAndAxes) {
    double x[3] = {0, 1, 2}, y[3] = {5, 6, 7};
    int a = PlotXY(p1, 8, x, y, 3, VAL_THIN_STEP, VAL_NO_POINT, VAL_SOLID, VAL_RED);
    // A plot keeps the axis that was active when it was drawn: the first stays on the left axis,
    // the second goes to the right one.
    SetCtrlAttribute(p1, 8, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    int b = PlotRectangle(p1, 8, 1, 2, 3, 4, VAL_GREEN, VAL_GREEN);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    auto plots = hp.plots(p1, 8);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[0].y, (std::vector<double>{5, 6, 7}));
    EXPECT_EQ(plots[0].plotStyle, VAL_THIN_STEP);
    EXPECT_EQ(plots[0].yaxis, VAL_LEFT_YAXIS);
    EXPECT_TRUE(plots[1].rectangle);
    EXPECT_EQ(plots[1].yaxis, VAL_RIGHT_YAXIS);
    DeleteGraphPlot(p1, 8, a);
    ASSERT_EQ(hp.plots(p1, 8).size(), 1u);
    // A plot handle is good for one deletion; a second attempt is an error.
    EXPECT_LT(DeleteGraphPlot(p1, 8, a), 0);
    // Handle -1 stands for all plots still on the graph.
    DeleteGraphPlot(p1, 8, -1);
    EXPECT_TRUE(hp.plots(p1, 8).empty());

    EXPECT_EQ(SetGraphCursor(p1, 8, 2, 64, 128), 0);
    SetCursorAttribute(p1, 8, 2, ATTR_CURSOR_POINT_STYLE, VAL_SOLID_CIRCLE);
    EXPECT_EQ(hp.cursor(p1, 8, 2).x, 64);
    EXPECT_EQ(hp.cursor(p1, 8, 2).pointStyle, VAL_SOLID_CIRCLE);
    EXPECT_LT(SetGraphCursor(p1, 8, 3, 0, 0), 0);  // the graph has two cursors

    EXPECT_EQ(hp.axis(p1, 8, VAL_LEFT_YAXIS).max, 256);
    SetAxisScalingMode(p1, 8, VAL_LEFT_YAXIS, VAL_MANUAL, -10, 10);
    EXPECT_EQ(hp.axis(p1, 8, VAL_LEFT_YAXIS).min, -10);
    // A range of no width, 5 to 5, is refused.
    EXPECT_LT(SetAxisScalingMode(p1, 8, VAL_LEFT_YAXIS, VAL_MANUAL, 5, 5), 0);
}

TEST_F(Headless, StripChartTakesPointsInterleavedByTrace) {
    // Two rounds for three traces: (1, 10, 100) and (2, 20, 200). Trace 1 gets 1 and 2, trace 3
    // gets 100 and 200; traces count from 1.
    double v[6] = {1, 10, 100, 2, 20, 200};
    EXPECT_EQ(PlotStripChart(p1, 9, v, 6), 0);
    EXPECT_EQ(hp.stripData(p1, 9, 1), (std::vector<double>{1, 2}));
    EXPECT_EQ(hp.stripData(p1, 9, 3), (std::vector<double>{100, 200}));
    EXPECT_LT(PlotStripChart(p1, 9, v, 4), 0);  // not a whole number of rounds
    EXPECT_EQ(hp.trace(p1, 9, 2).color, 0x008000);
    SetTraceAttribute(p1, 9, 2, ATTR_TRACE_VISIBLE, 0);
    EXPECT_FALSE(hp.trace(p1, 9, 2).visible);
    EXPECT_LT(SetTraceAttribute(p1, 9, 4, ATTR_TRACE_COLOR, 1), 0);
    ClearStripChart(p1, 9);
    EXPECT_TRUE(hp.stripData(p1, 9, 1).empty());
    SetCtrlAttribute(p1, 9, ATTR_NUM_TRACES, 2);
    // The same four points that were refused with three traces now make two rounds, (1, 10) and
    // (100, 2), so trace 2 holds 10 and 2.
    EXPECT_EQ(PlotStripChart(p1, 9, v, 4), 0);
    EXPECT_EQ(hp.stripData(p1, 9, 2), (std::vector<double>{10, 2}));
}

// ---- serial line -----------------------------------------------------------------------

std::vector<std::pair<int, int>> g_comEvents;  // (port, event word)
// The fixture does not clear g_comEvents, so a test that counts these calls has to clear it first.
void ComCb(int port, int eventWord, void*) { g_comEvents.emplace_back(port, eventWord); }

TEST_F(Headless, PortsThatAreNotThereOrBusyFailToOpen) {
    EXPECT_EQ(OpenComConfig(1, "", 19200, 0, 8, 1, 512, 512), kComErrNoSerialPortFound);
    EXPECT_EQ(ComErrorDetail(1), "no such device");
    EXPECT_EQ(OpenComConfig(256, "", 19200, 0, 8, 1, 512, 512), kComErrInvalidPortNumber);
    hp.attachSilentLine(2);
    hp.setPortOpenError(3, kComErrCannotOpenPort, "in use by another program");
    EXPECT_EQ(OpenComConfig(2, "", 19200, 0, 8, 1, 512, 512), 0);
    EXPECT_EQ(ComErrorDetail(2), "");
    EXPECT_EQ(OpenComConfig(3, "", 19200, 0, 8, 1, 512, 512), kComErrCannotOpenPort);
    EXPECT_EQ(ComErrorDetail(3), "in use by another program");
    // A failed open leaves the port closed, and writing reports that rather than the earlier open
    // error.
    EXPECT_EQ(ComWrt(3, "x", 1), kComErrPortNotOpen);
    EXPECT_EQ(hp.portBaud(2), 19200);
    // Port numbers start at 1 and the default device names at 0, so port 2 is ttyS1 until another
    // name is set.
    EXPECT_EQ(ComDeviceName(2), "/dev/ttyS1");
    hp.setDeviceName(2, "/dev/ttyUSB0");
    EXPECT_EQ(ComDeviceName(2), "/dev/ttyUSB0");
    EXPECT_EQ(CloseCom(2), 0);
    EXPECT_FALSE(hp.portOpen(2));
}

TEST_F(Headless, ComRdWaitsInVirtualTimeUpToTheTimeOut) {
    hp.attachSilentLine(1);
    ASSERT_EQ(OpenComConfig(1, "", 19200, 0, 8, 1, 512, 512), 0);
    SetComTime(1, 2.0);
    hp.queueIncoming(1, 0.3, {1, 2, 3});
    hp.queueIncoming(1, 0.5, {4, 5});
    uint8_t buf[8] = {};
    double t0 = Timer();
    // Three bytes are there at 0.3 s, but the read needs four and waits until 0.5 s. It takes one
    // byte of the second piece and leaves the other queued.
    EXPECT_EQ(ComRd(1, buf, 4), 4);  // has to wait for the second piece
    EXPECT_NEAR(Timer() - t0, 0.5, 1e-9);
    EXPECT_EQ(buf[3], 4);
    EXPECT_EQ(GetInQLen(1), 1);
    t0 = Timer();
    // Running into the time-out is no error: the read returns the bytes it has, after the full 2.0
    // s.
    EXPECT_EQ(ComRd(1, buf, 8), 1);  // one byte, then the time-out
    EXPECT_NEAR(Timer() - t0, 2.0, 1e-9);
    EXPECT_EQ(buf[0], 5);
}

TEST_F(Headless, ReceiveCallbackFiresWhenTheNotifyCountIsReached) {
    g_comEvents.clear();
    hp.attachSilentLine(1);
    ASSERT_EQ(OpenComConfig(1, "", 19200, 0, 8, 1, 512, 512), 0);
    // The 36 is the notify count. 20 bytes at 10 ms stay below it; 16 more at 20 ms reach it
    // exactly and cause one call.
    ASSERT_EQ(InstallComCallback(1, 0x8006, 36, 0x55, ComCb, nullptr), 0);
    hp.queueIncoming(1, 0.010, std::vector<uint8_t>(20, 0x11));
    hp.queueIncoming(1, 0.020, std::vector<uint8_t>(16, 0x22));
    hp.runFor(0.015);
    EXPECT_TRUE(g_comEvents.empty());  // 20 of 36 bytes
    hp.runFor(0.010);
    ASSERT_EQ(g_comEvents.size(), 1u);
    EXPECT_EQ(g_comEvents[0], std::make_pair(1, static_cast<int>(LWRS_RECEIVE)));
    hp.runFor(0.1);  // the bytes were left unread: no second call without news
    EXPECT_EQ(g_comEvents.size(), 1u);
    // Removal: no callback, nothing fires.
    InstallComCallback(1, 0x8006, 36, 0x55, nullptr, nullptr);
    // Empties the 36 unread bytes, so the count of 40 at the end comes from new bytes alone.
    FlushInQ(1);
    // Arrival times are absolute, hence Timer(): the runs above have already moved the clock to
    // 0.125 s.
    hp.queueIncoming(1, Timer() + 0.01, std::vector<uint8_t>(40, 0x33));
    hp.runFor(0.05);
    EXPECT_EQ(g_comEvents.size(), 1u);
    EXPECT_EQ(GetInQLen(1), 40);
}

TEST_F(Headless, DelayLetsBytesArriveButDoesNotCallBack) {
    g_comEvents.clear();
    hp.attachSilentLine(1);
    OpenComConfig(1, "", 19200, 0, 8, 1, 512, 512);
    InstallComCallback(1, 0x8006, 36, 0x55, ComCb, nullptr);
    hp.queueIncoming(1, 0.1, std::vector<uint8_t>(36, 0));
    // Bytes move into the queue during the delay, but the callback is held back until a dispatch
    // call, so code that sleeps is not re-entered.
    Delay(0.2);
    EXPECT_EQ(GetInQLen(1), 36);
    EXPECT_TRUE(g_comEvents.empty());
    ProcessSystemEvents();
    EXPECT_EQ(g_comEvents.size(), 1u);
}

TEST_F(Headless, ScriptedPeerSeesWritesAndAnswersAtItsTimes) {
    // The peer is called for what the application writes, with the time of the write, and queues
    // the reversed bytes 50 ms later.
    hp.attachScriptedPeer(1, [&](const std::vector<uint8_t>& bytes, double now) {
        std::vector<uint8_t> echo(bytes.rbegin(), bytes.rend());
        hp.queueIncoming(1, now + 0.05, echo);
    });
    OpenComConfig(1, "", 38400, 0, 8, 1, 512, 512);
    hp.runFor(0.2);
    ComWrt(1, "abc", 3);
    ASSERT_EQ(hp.written(1).size(), 1u);
    EXPECT_NEAR(hp.written(1)[0].time, 0.2, 1e-9);
    EXPECT_EQ(hp.written(1)[0].bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));
    // The answer is due at 0.25 s and the clock stands at 0.2 s.
    EXPECT_EQ(GetInQLen(1), 0);
    hp.runFor(0.05);
    char buf[3];
    ASSERT_EQ(ComRd(1, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "cba");
}

TEST_F(Headless, FullInputQueueDropsTheExcess) {
    hp.attachSilentLine(1);
    OpenComConfig(1, "", 19200, 0, 8, 1, 64, 64);
    hp.queueIncoming(1, 0.001, std::vector<uint8_t>(100, 7));
    hp.runFor(0.01);
    // The input queue was opened with 64 bytes, so 36 of the 100 are lost without an error to the
    // reader.
    EXPECT_EQ(GetInQLen(1), 64);
}

TEST_F(Headless, RunUserInterfaceEndsOnQuitOrWhenTheScriptIsDone) {
    bool late = false;
    hp.at(5.0, [] { QuitUserInterface(7); });
    hp.at(6.0, [&] { late = true; });
    EXPECT_EQ(RunUserInterface(), 7);
    EXPECT_NEAR(Timer(), 5.0, 0.002);
    // Quitting leaves the action at 6.0 s pending; the second call runs it and returns 0 because
    // nobody quits.
    EXPECT_FALSE(late);
    EXPECT_EQ(RunUserInterface(), 0);  // runs out of script
    EXPECT_TRUE(late);
}

TEST_F(Headless, EndlessLoopHitsTheVirtualTimeLimit) {
    hp.setTimeLimit(10.0);
    g_onEvent = [](int control, int event) {
        if (control == 2 && event == EVENT_COMMIT)
            for (;;) ProcessSystemEvents();
    };
    // The press never returns normally. The exception leaves the endless loop and passes through
    // BtnCb and press, so a hung callback ends as a test result and does not block the run.
    EXPECT_THROW(hp.press(p1, 2), VirtualTimeLimit);
    EXPECT_LE(Timer(), 10.01);
}

TEST_F(Headless, ProjectDirAndLaunchesAreRecorded) {
    std::string dir = GetProjectDir();
    EXPECT_EQ(GetFileInfo(dir, nullptr), 1);
    EXPECT_EQ(GetProjectDir(), dir);
    int h = 0;
    EXPECT_EQ(LaunchExecutableEx("onboard", 1, &h), 0);
    EXPECT_GT(h, 0);
    EXPECT_EQ(TerminateExecutable(h), 0);
    ASSERT_EQ(hp.launches().size(), 1u);
    EXPECT_EQ(hp.launches()[0].program, "onboard");
    EXPECT_TRUE(hp.launches()[0].terminated);
    // The handle is spent after the first termination, so ending the same program twice is an
    // error.
    EXPECT_LT(TerminateExecutable(h), 0);
}

}  // namespace
