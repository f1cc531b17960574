// A scripted platform for the file tests: controls and panel attributes are plain maps,
// the file dialog answers from a script, everything else does nothing.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

using namespace kvex;

// Tests hand a pointer to an instance to InstallPlatformProvider, fill the public maps or the
// dialog script, run the code and then inspect what was recorded. Numeric panel attributes and
// control values can be read back after being set, whereas string values are accepted and dropped.
// Getters with nothing to deliver return -1 and leave the output argument alone, so callers meet
// the failure path unless a test has stored a value first.
class FakePlatform : public PlatformProvider {
public:
    using Key = std::pair<int, int>;
    std::map<Key, double> ctrlValues;      // (panel, control) -> value
    // The control is not part of the key, so two text boxes on one panel share their line numbers
    // and the later write wins.
    std::map<Key, std::string> textLines;  // (panel, line) -> text box line
    std::map<Key, double> panelAttrs;      // (panel, attribute) -> value
    // One list for position, size and zoom, so a test can check the order between them as well as
    // the values.
    std::vector<std::string> calls;        // panel geometry calls, in order

    // File dialog script and what it was asked.
    int dialogResult = VAL_NO_FILE_SELECTED;
    // Handed out only when dialogResult is something other than VAL_NO_FILE_SELECTED, so a test
    // has to set both to simulate a choice.
    std::string dialogPath;
    struct DialogArgs {
        std::string directory, defaultName, filter, title;
    };
    std::vector<DialogArgs> dialogs;

    bool HasCtrl(int panel, int control) const { return ctrlValues.count({panel, control}) > 0; }
    // Throws std::out_of_range if the control was never set, which fails the test; ask HasCtrl
    // first where absence is a valid outcome.
    double Ctrl(int panel, int control) const { return ctrlValues.at({panel, control}); }

    // No panel can be loaded, so code under test sees a failed load.
    int LoadPanel(int, const std::string&, int) override { return -1; }
    int DisplayPanel(int) override { return 0; }
    int HidePanel(int) override { return 0; }
    int DiscardPanel(int) override { return 0; }
    // Moving panel 3 to top 10 and left 20 is recorded as "pos 3 10 20".
    int SetPanelPos(int panel, int top, int left) override {
        calls.push_back("pos " + std::to_string(panel) + " " + std::to_string(top) + " " +
                        std::to_string(left));
        return 0;
    }
    // Height comes before width, as in the arguments: "size 3 200 400" is 200 high and 400 wide.
    int SetPanelSize(int panel, int height, int width) override {
        calls.push_back("size " + std::to_string(panel) + " " + std::to_string(height) + " " +
                        std::to_string(width));
        return 0;
    }
    // Every numeric attribute is stored, but only the zoom also enters the call list, with its
    // value cut to an integer. Other attributes therefore do not disturb a test that compares the
    // list.
    int SetPanelAttribute(int panel, int attr, double value) override {
        panelAttrs[{panel, attr}] = value;
        if (attr == ATTR_WINDOW_ZOOM)
            calls.push_back("zoom " + std::to_string(panel) + " " +
                            std::to_string(static_cast<int>(value)));
        return 0;
    }
    int SetPanelAttribute(int, int, const std::string&) override { return 0; }
    // An attribute that was neither set nor preset by the test gives -1 and leaves *value
    // unchanged; otherwise value must point to a double.
    int GetPanelAttribute(int panel, int attr, double* value) override {
        auto it = panelAttrs.find({panel, attr});
        if (it == panelAttrs.end()) return -1;
        *value = it->second;
        return 0;
    }
    int GetPanelAttribute(int, int, std::string*) override { return -1; }
    int SetActivePanel(int) override { return 0; }
    int GetActivePanel() override { return 0; }
    int SetActiveCtrl(int, int) override { return 0; }
    int InstallPanelCallback(int, PanelCallbackPtr, void*) override { return 0; }

    // Stores the value without checking that the control exists, so any pair of numbers is
    // accepted and can be read back.
    int SetCtrlVal(int panel, int control, double value) override {
        ctrlValues[{panel, control}] = value;
        return 0;
    }
    int SetCtrlVal(int, int, const std::string&) override { return 0; }
    // Follows the same rule as the numeric panel attributes: -1 and an untouched output for a
    // control without a stored value.
    int GetCtrlVal(int panel, int control, double* value) override {
        auto it = ctrlValues.find({panel, control});
        if (it == ctrlValues.end()) return -1;
        *value = it->second;
        return 0;
    }
    int GetCtrlVal(int, int, std::string*) override { return -1; }
    int SetCtrlAttribute(int, int, int, double) override { return 0; }
    int SetCtrlAttribute(int, int, int, const std::string&) override { return 0; }
    int GetCtrlAttribute(int, int, int, double*) override { return -1; }
    int GetCtrlAttribute(int, int, int, std::string*) override { return -1; }
    int GetCtrlBoundingRect(int, int, Rect*) override { return -1; }
    int ResetTextBox(int, int, const std::string&) override { return 0; }
    int ReplaceTextBoxLine(int panel, int, int line, const std::string& text) override {
        textLines[{panel, line}] = text;
        return 0;
    }
    int ReplaceListItem(int, int, int, const std::string&, double) override { return 0; }
    int InsertListItem(int, int, int, const std::string&, double) override { return -1; }
    int GetValueFromIndex(int, int, int, double*) override { return -1; }
    int NewCtrl(int, int, const std::string&, int, int) override { return -1; }
    int DisplayImageFile(int, int, const std::string&) override { return 0; }
    int SetCtrlToolTipAttribute(int, int, const std::string&) override { return 0; }

    int PlotXY(int, int, const double*, const double*, int, int, int, int, int) override {
        return 0;
    }
    int PlotRectangle(int, int, double, double, double, double, int, int) override { return 0; }
    int PlotStripChart(int, int, const double*, int) override { return 0; }
    int ClearStripChart(int, int) override { return 0; }
    int DeleteGraphPlot(int, int, int) override { return 0; }
    int SetAxisScalingMode(int, int, int, int, double, double) override { return 0; }
    int SetGraphCursor(int, int, int, double, double) override { return 0; }
    int GetGraphCursor(int, int, int, double*, double*) override { return -1; }
    int SetCursorAttribute(int, int, int, int, double) override { return 0; }
    int SetTraceAttribute(int, int, int, int, double) override { return 0; }

    int FileSelectPopup(const std::string& directory, const std::string& defaultName,
                        const std::string& filter, const std::string& title, int,
                        std::string* chosenPath) override {
        // The request is recorded before the answer is given, so a cancelled dialog is listed too.
        dialogs.push_back({directory, defaultName, filter, title});
        // After a cancelled dialog the caller's string keeps its old content; a null chosenPath is
        // allowed.
        if (dialogResult != VAL_NO_FILE_SELECTED && chosenPath) *chosenPath = dialogPath;
        return dialogResult;
    }
    // Answers 0 without recording the question, so an empty dialogs list says nothing about
    // confirmations.
    int ConfirmPopup(const std::string&, const std::string&) override { return 0; }

    int RunUserInterface() override { return 0; }
    int QuitUserInterface(int) override { return 0; }
    int ProcessSystemEvents() override { return 0; }
    // Time stands still: the difference between two readings is 0, so a loop that waits for this
    // clock to advance would not end.
    double Timer() override { return 0.0; }
    void Delay(double) override {}

    // No serial port can be opened, which keeps the tests independent of the hardware of the
    // machine.
    int OpenComConfig(int, const std::string&, long, int, int, int, int, int) override {
        return -1;
    }
    int CloseCom(int) override { return 0; }
    int SetComTime(int, double) override { return 0; }
    int SetCTSMode(int, int) override { return 0; }
    int ComWrt(int, const uint8_t*, int) override { return 0; }
    // Reports zero bytes and leaves the buffer untouched, in line with GetInQLen, which reports an
    // empty queue.
    int ComRd(int, uint8_t*, int) override { return 0; }
    int FlushInQ(int) override { return 0; }
    int FlushOutQ(int) override { return 0; }
    int GetInQLen(int) override { return 0; }
    int InstallComCallback(int, int, int, int, ComCallbackPtr, void*) override { return 0; }
    std::string ComDeviceName(int) override { return {}; }

    std::string GetProjectDir() override { return "."; }
    // Nothing is started, and the handle argument is not written, so it must not be used after the
    // -1.
    int LaunchExecutableEx(const std::string&, int, int*) override { return -1; }
    int TerminateExecutable(int) override { return -1; }
};
