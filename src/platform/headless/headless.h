// The headless provider: the platform services without a window.
//
// Controls live in a table built from the layout resource, time is a virtual clock,
// pop-ups answer from a script and the serial port talks to an in-process peer whose
// bytes arrive at modelled times. Tests drive the station through the methods below
// ("press RUN, at t=1.5 s press STOP") deterministically and in milliseconds of real
// time, however many 2-second time-outs the scenario holds.
//
// Event loop rules:
// - Timer() is the virtual clock (starts at 0).
// - Delay(s) moves the clock by s without dispatching anything; serial bytes still land
//   in the input queue at their times.
// - ProcessSystemEvents() moves the clock by one quantum (1 ms unless set), then runs
//   the scheduled test actions that are due, the receive callbacks whose notify count
//   is reached (event word 0x8000), and the ticks of enabled timer controls.
// - ProcessSystemEventsFor(s) does the same but moves the clock over an idle stretch, in
//   whole quanta: to the first step at or after the next due action, serial byte or
//   timer tick, or after s when none comes sooner; never by less than one quantum.
// - RunUserInterface() repeats that, jumping over idle stretches, until
//   QuitUserInterface, or until no scheduled action and no serial traffic is left.
// - Past the virtual-time limit every dispatch throws VirtualTimeLimit, so a scenario
//   whose loop never ends fails instead of hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/event_delivery.h"
#include "platform/graph_model.h"
#include "platform/headless/peer_ports.h"
#include "platform/headless/virtual_clock.h"
#include "platform/input_hold.h"
#include "platform/layout.h"
#include "platform/platform_dialogs.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"
#include "platform/platform_roles.h"
#include "platform/platform_system.h"

namespace kvex {

class HeadlessProvider : public VirtualClock,
                         public PeerPorts,
                         public PanelServices,
                         public DialogServices,
                         public LoopServices,
                         public SystemServices {
public:
    HeadlessProvider();
    ~HeadlessProvider() override;
    HeadlessProvider(const HeadlessProvider&) = delete;
    HeadlessProvider& operator=(const HeadlessProvider&) = delete;

    // ---- test API: set-up --------------------------------------------------------------
    // Installs every role (serial through the peer ports); the destructor uninstalls them.
    void install();
    PlatformServices services();
    void setProjectDir(const std::string& dir);
    // The program's own folder, when it is not the project directory (read-only install).
    void setProgramDir(const std::string& dir) { programDir_ = dir; }
    void setScreenSize(int width, int height);  // for centred panels (default 1280 x 1024)
    std::string lastError() const { return lastError_; }

    // ---- test API: clock and scheduling -------------------------------------------------
    // Dispatches events until `seconds` of virtual time have passed.
    void runFor(double seconds);
    // Dispatches events until `done()` holds or `maxSeconds` passed; returns done().
    bool runUntil(const std::function<bool()>& done, double maxSeconds);

    // ---- test API: finding panels and controls ----------------------------------------
    struct CtrlRef {
        int panel = -1;
        int control = -1;
    };
    // Newest loaded panel whose resource name is `panelName`; -1 when none.
    int panelHandle(const std::string& panelName) const;
    int ctrlId(int panel, const std::string& ctrlName) const;
    CtrlRef ctrl(const std::string& panelName, const std::string& ctrlName) const;
    std::vector<int> panels() const;  // handles, in load order
    bool panelExists(int panel) const;
    int panelParent(int panel) const;
    int panelNumber(int panel) const;
    bool panelVisible(int panel) const;  // its own flag
    bool panelShown(int panel) const;    // visible with all its parents
    int activeCtrl(int panel) const;

    // ---- test API: operator actions -------------------------------------------------------
    // A mouse click as the operator makes it: left click; for toggle buttons, radio
    // buttons and binary switches the value flips and value-changed follows; then commit
    // for buttons and switches (other kinds only get the left click). Returns false, and
    // dispatches nothing, when the control is missing, dimmed or invisible. Input made
    // while a press, key or right-click callback runs waits, in order, until that
    // callback is over and is then made at the next dispatch (returning true now). A left-click
    // callback that returns non-zero swallows the rest of the click.
    bool press(int panel, int control);
    bool press(CtrlRef c) { return press(c.panel, c.control); }
    bool rightClick(int panel, int control);
    bool rightClick(CtrlRef c) { return rightClick(c.panel, c.control); }
    // The first press of a double click is a right click of its own.
    bool rightDoubleClick(int panel, int control);
    bool rightDoubleClick(CtrlRef c) { return rightDoubleClick(c.panel, c.control); }
    bool keyPress(int panel, int control, int key);
    bool keyPress(CtrlRef c, int key) { return keyPress(c.panel, c.control, key); }
    // Entry by the operator: the value (numbers limited to the control's range, ring
    // values must be one of its items), then value-changed and commit.
    bool enterValue(int panel, int control, double value);
    bool enterValue(CtrlRef c, double value) { return enterValue(c.panel, c.control, value); }
    bool enterText(int panel, int control, const std::string& text);
    bool enterText(CtrlRef c, const std::string& t) { return enterText(c.panel, c.control, t); }
    // Ring entry by item position.
    bool selectItem(int panel, int control, int index);
    bool selectItem(CtrlRef c, int index) { return selectItem(c.panel, c.control, index); }
    // The window's close box: the panel callback gets EVENT_CLOSE.
    bool closePanel(int panel);
    // Any event straight to a control's callback, ignoring dimming. Returns the
    // callback's result, or -1 when there is no callback.
    int sendEvent(int panel, int control, int event, int data1 = 0, int data2 = 0);

    // Every callback dispatched, in order.
    struct EventRecord {
        double time;
        int panel;
        int control;  // 0 for panel callbacks
        int event;
        int data1, data2;
    };
    const std::vector<EventRecord>& events() const { return events_; }
    void clearEvents() { events_.clear(); }

    // ---- test API: reading controls --------------------------------------------------------
    double value(int panel, int control) const;  // NaN when missing or a text control
    double value(CtrlRef c) const { return value(c.panel, c.control); }
    std::string text(int panel, int control) const;
    std::string text(CtrlRef c) const { return text(c.panel, c.control); }
    double attr(int panel, int control, int attribute) const;  // NaN when missing
    double attr(CtrlRef c, int a) const { return attr(c.panel, c.control, a); }
    std::string attrText(int panel, int control, int attribute) const;
    std::string toolTip(int panel, int control) const;
    std::vector<RingItem> items(int panel, int control) const;
    std::vector<std::string> textBoxLines(int panel, int control) const;
    std::string image(int panel, int control) const;
    std::string panelTitle(int panel) const;
    double panelAttr(int panel, int attribute) const;

    using Plot = GraphPlot;
    using Cursor = GraphCursor;
    using Axis = GraphAxis;
    struct Trace {
        int color = 0;
        bool visible = true;
    };
    std::vector<Plot> plots(int panel, int control) const;
    Cursor cursor(int panel, int control, int cursorNumber) const;
    Axis axis(int panel, int control, int whichAxis) const;
    Trace trace(int panel, int control, int traceNumber) const;
    // Every point a strip-chart trace (1-based) received since the last clear.
    std::vector<double> stripData(int panel, int control, int traceNumber) const;
    // The graph's model, to zoom and pan a held picture as the operator would; null for
    // a control that is no graph.
    GraphModel* graphModel(int panel, int control);

    // ---- test API: pop-up scripts ---------------------------------------------------------
    void scriptFileSelect(int result, const std::string& path);
    // The pop-up stays open `openSeconds` before it answers; the event loop runs
    // meanwhile, as it does under a real modal pop-up.
    void scriptConfirm(int answer, double openSeconds = 0);
    struct PopupCall {
        std::string kind;                            // "file", "confirm" or "option"
        std::string title, question;                 // confirm
        std::string directory, defaultName, filter;  // file
        int buttonKind = 0;
        double time = 0;
    };
    const std::vector<PopupCall>& popups() const { return popups_; }

    struct Launch {
        std::string program;
        int windowState = 0;
        int handle = 0;
        bool terminated = false;
    };
    const std::vector<Launch>& launches() const { return launches_; }

    // ---- PlatformProvider --------------------------------------------------------------------
    int LoadPanel(int parent, const std::string& file, int resourceNumber) override;
    int DisplayPanel(int panel) override;
    int HidePanel(int panel) override;
    int DiscardPanel(int panel) override;
    int SetPanelPos(int panel, int top, int left) override;
    int SetPanelSize(int panel, int height, int width) override;
    int SetPanelAttribute(int panel, int attr, double value) override;
    int SetPanelAttribute(int panel, int attr, const std::string& value) override;
    int GetPanelAttribute(int panel, int attr, double* value) override;
    int GetPanelAttribute(int panel, int attr, std::string* value) override;
    int SetActivePanel(int panel) override;
    int GetActivePanel() override;
    int SetActiveCtrl(int panel, int control) override;
    int InstallPanelCallback(int panel, PanelCallbackPtr cb, void* data) override;

    int SetCtrlVal(int panel, int control, double value) override;
    int SetCtrlVal(int panel, int control, const std::string& value) override;
    int GetCtrlVal(int panel, int control, double* value) override;
    int GetCtrlVal(int panel, int control, std::string* value) override;
    int SetCtrlAttribute(int panel, int control, int attr, double value) override;
    int SetCtrlAttribute(int panel, int control, int attr, const std::string& value) override;
    int GetCtrlAttribute(int panel, int control, int attr, double* value) override;
    int GetCtrlAttribute(int panel, int control, int attr, std::string* value) override;
    int GetCtrlBoundingRect(int panel, int control, Rect* rect) override;
    int ResetTextBox(int panel, int control, const std::string& text) override;
    int ReplaceTextBoxLine(int panel, int control, int line, const std::string& text) override;
    int ReplaceListItem(int panel, int control, int index, const std::string& label,
                        double value) override;
    int InsertListItem(int panel, int control, int index, const std::string& label,
                       double value) override;
    int GetValueFromIndex(int panel, int control, int index, double* value) override;
    int NewCtrl(int panel, int style, const std::string& label, int top, int left) override;
    int DisplayImageFile(int panel, int control, const std::string& file) override;
    int SetCtrlToolTipAttribute(int panel, int control, const std::string& text) override;

    int PlotXY(int panel, int control, const double* x, const double* y, int count, int plotStyle,
               int pointStyle, int lineStyle, int color) override;
    int PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2, int color,
                      int fillColor) override;
    int PlotStripChart(int panel, int control, const double* values, int count) override;
    int ClearStripChart(int panel, int control) override;
    int DeleteGraphPlot(int panel, int control, int plot) override;
    int SetAxisScalingMode(int panel, int control, int axis, int mode, double min,
                           double max) override;
    int SetGraphCursor(int panel, int control, int cursor, double x, double y) override;
    int GetGraphCursor(int panel, int control, int cursor, double* x, double* y) override;
    int SetCursorAttribute(int panel, int control, int cursor, int attr, double value) override;
    int SetTraceAttribute(int panel, int control, int trace, int attr, double value) override;
    int SetGraphViewFrozen(int panel, int control, int frozen) override;
    // No pixels here: a plain picture of the control's (panel's) size, so scenarios can
    // follow the file an operator would get.
    int SaveCtrlImage(int panel, int control, const std::string& path) override;

    int FileSelectPopup(const std::string& directory, const std::string& defaultName,
                        const std::string& filter, const std::string& title, int buttonKind,
                        std::string* chosenPath) override;
    int ConfirmPopup(const std::string& title, const std::string& question) override;
    // Answered from the confirmation script: the option's index, -1 as Escape; without a
    // script the first option, as Enter takes it.
    int OptionPopup(const std::string& title, const std::string& message,
                    const std::vector<std::string>& options) override;

    int RunUserInterface() override;
    int QuitUserInterface(int code) override;
    int ProcessSystemEvents() override;
    int ProcessSystemEventsFor(double seconds) override;
    double Timer() override;
    void Delay(double seconds) override;

    std::string GetProgramDir() override {
        return programDir_.empty() ? GetProjectDir() : programDir_;
    }
    std::string GetProjectDir() override;
    int LaunchExecutableEx(const std::string& program, int windowState, int* handle) override;
    int TerminateExecutable(int handle) override;

    struct Control;
    struct Panel;

private:
    Panel* findPanel(int panel);
    const Panel* findPanel(int panel) const;
    Control* findCtrl(int panel, int control);
    const Control* findCtrl(int panel, int control) const;
    int dispatchCtrl(int panel, int control, int event, int d1, int d2);
    // Press, key and right-click callbacks; operator input meanwhile waits for them.
    int dispatchInput(int panel, int control, int event, int d1, int d2);
    // True when operator input has to wait for the input callback that runs; `again`
    // then makes the input once that is over.
    bool heldInput(std::function<void()> again);
    int dispatchPanel(int panel, int event, int d1, int d2);
    void step(double target);
    double nextDue() const;
    int screenW_ = 1280, screenH_ = 1024;
    std::string lastError_;
    std::map<std::string, LayoutResource> resources_;
    std::map<int, std::unique_ptr<Panel>> panels_;
    std::vector<int> panelOrder_;
    std::vector<std::pair<int, int>> timers_;  // (panel, control) of every timer control
    int nextPanel_ = 1;
    int activePanel_ = 0;
    std::vector<EventRecord> events_;
    InputHold<std::function<void()>> inputHold_;
    EventDelivery delivery_;
    bool quit_ = false;
    int quitCode_ = 0;
    std::vector<std::pair<int, std::string>> fileScript_;
    std::vector<std::pair<int, double>> confirmScript_;
    std::vector<PopupCall> popups_;
    std::vector<Launch> launches_;
    std::string projectDir_;
    std::string programDir_;
    bool ownProjectDir_ = false;
    bool installed_ = false;
};

}  // namespace kvex
