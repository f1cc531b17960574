// Platform services for a program without a window: serial ports on POSIX terminals
// or the simulated sensor pair, a real-time clock, delays, and event dispatch that
// serves the receive callback. Panel, control, graph and pop-up calls all fail.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kvexsim {
class SensorPair;
}

namespace kvex {

// The device name that selects the in-process simulated pair.
constexpr const char* kConsoleSimulatorDevice = "simulator";

class ConsoleProvider : public PlatformProvider {
public:
    ConsoleProvider();
    ~ConsoleProvider() override;

    // Asked at every open; an empty answer maps port n to /dev/ttyS<n-1>.
    void setPortResolver(std::function<std::string(int)> resolver);
    // Called with the simulated pair as a simulator port opens (tests inject faults).
    void setSimulatorHook(std::function<void(kvexsim::SensorPair&)> hook);
    // The program directory GetProjectDir reports; empty restores the usual answer.
    void setProjectDir(std::string dir);

    // Why the last OpenComConfig failed, in the operating system's words with a hint
    // ("permission denied: add the user to the dialout group"); empty after a success.
    const std::string& lastOpenError() const;
    // Reads, writes and flushes asked of the terminals' drivers so far (waits not
    // counted): what the tool costs the system between a reply and the next request.
    long driverCalls() const;

    // ---- panels, controls, graphs and pop-ups: none here; every call returns -1 ----
    int LoadPanel(int, const std::string&, int) override { return -1; }
    int DisplayPanel(int) override { return -1; }
    int HidePanel(int) override { return -1; }
    int DiscardPanel(int) override { return -1; }
    int SetPanelPos(int, int, int) override { return -1; }
    int SetPanelSize(int, int, int) override { return -1; }
    int SetPanelAttribute(int, int, double) override { return -1; }
    int SetPanelAttribute(int, int, const std::string&) override { return -1; }
    int GetPanelAttribute(int, int, double*) override { return -1; }
    int GetPanelAttribute(int, int, std::string*) override { return -1; }
    int SetActivePanel(int) override { return -1; }
    int GetActivePanel() override { return -1; }
    int SetActiveCtrl(int, int) override { return -1; }
    int InstallPanelCallback(int, PanelCallbackPtr, void*) override { return -1; }
    int SetCtrlVal(int, int, double) override { return -1; }
    int SetCtrlVal(int, int, const std::string&) override { return -1; }
    int GetCtrlVal(int, int, double*) override { return -1; }
    int GetCtrlVal(int, int, std::string*) override { return -1; }
    int SetCtrlAttribute(int, int, int, double) override { return -1; }
    int SetCtrlAttribute(int, int, int, const std::string&) override { return -1; }
    int GetCtrlAttribute(int, int, int, double*) override { return -1; }
    int GetCtrlAttribute(int, int, int, std::string*) override { return -1; }
    int GetCtrlBoundingRect(int, int, Rect*) override { return -1; }
    int ResetTextBox(int, int, const std::string&) override { return -1; }
    int ReplaceTextBoxLine(int, int, int, const std::string&) override { return -1; }
    int ReplaceListItem(int, int, int, const std::string&, double) override { return -1; }
    int InsertListItem(int, int, int, const std::string&, double) override { return -1; }
    int GetValueFromIndex(int, int, int, double*) override { return -1; }
    int NewCtrl(int, int, const std::string&, int, int) override { return -1; }
    int DisplayImageFile(int, int, const std::string&) override { return -1; }
    int SetCtrlToolTipAttribute(int, int, const std::string&) override { return -1; }
    int PlotXY(int, int, const double*, const double*, int, int, int, int, int) override {
        return -1;
    }
    int PlotRectangle(int, int, double, double, double, double, int, int) override { return -1; }
    int PlotStripChart(int, int, const double*, int) override { return -1; }
    int ClearStripChart(int, int) override { return -1; }
    int DeleteGraphPlot(int, int, int) override { return -1; }
    int SetAxisScalingMode(int, int, int, int, double, double) override { return -1; }
    int SetGraphCursor(int, int, int, double, double) override { return -1; }
    int GetGraphCursor(int, int, int, double*, double*) override { return -1; }
    int SetCursorAttribute(int, int, int, int, double) override { return -1; }
    int SetTraceAttribute(int, int, int, int, double) override { return -1; }
    int FileSelectPopup(const std::string&, const std::string&, const std::string&,
                        const std::string&, int, std::string*) override {
        return VAL_NO_FILE_SELECTED;
    }
    int ConfirmPopup(const std::string&, const std::string&) override { return 0; }
    int RunUserInterface() override { return -1; }
    int QuitUserInterface(int) override { return -1; }
    int LaunchExecutableEx(const std::string&, int, int*) override { return -1; }
    int TerminateExecutable(int) override { return -1; }

    // ---- event dispatch and time ----
    // Takes in what the ports have received and calls their receive callbacks; waits
    // a moment for input when there is none, so that waiting loops cost no processor.
    int ProcessSystemEvents() override;
    double Timer() override;
    void Delay(double seconds) override;

    // ---- serial port ----
    int OpenComConfig(int port, const std::string& deviceName, long baud, int parity, int dataBits,
                      int stopBits, int inQueue, int outQueue) override;
    int CloseCom(int port) override;
    int SetComTime(int port, double seconds) override;
    int SetCTSMode(int port, int mode) override;
    int ComWrt(int port, const uint8_t* data, int count) override;
    int ComRd(int port, uint8_t* data, int count) override;
    int FlushInQ(int port) override;
    int FlushOutQ(int port) override;
    int GetInQLen(int port) override;
    int InstallComCallback(int port, int eventMask, int notifyCount, int eventChar,
                           ComCallbackPtr cb, void* data) override;
    std::string ComDeviceName(int port) override;

    std::string GetProjectDir() override;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

}  // namespace kvex
