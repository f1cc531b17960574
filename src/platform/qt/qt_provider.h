// The real program's platform provider: panels and controls as Qt widgets, the
// serial port through QSerialPort (or the in-process simulated sensor pair), the
// clock, timers, pop-ups and process launch.
//
// Needs a QApplication before construction. Everything runs on its thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/platform_roles.h"
#include "platform/serial_model.h"

class QWidget;

namespace kvex {

class GraphWidget;

class QtProvider : private SerialBackend,
                   public SerialPorts,
                   public PanelServices,
                   public DialogServices,
                   public LoopServices,
                   public SystemServices {
public:
    QtProvider();
    ~QtProvider() override;

    // Every role: the panels, dialogs, loop, serial ports and system of the real program.
    PlatformServices services();

    // Device per port number from the settings file; ports without an entry map to the
    // system's default device for that number.
    void setPortMap(std::map<int, std::string> map);
    // setPortResolver (of the serial ports) is asked first, at every open; an empty
    // answer falls back to the map.
    // Folder of the stable device names ListComDevices reports, asked at every listing;
    // without a source, or with an empty answer, /dev/serial/by-id.
    void setSerialByIdDir(std::function<std::string()> dir);
    // The program directory GetProjectDir reports instead of the program's own; empty
    // restores the usual answer. For runs in a scratch directory.
    void setProjectDir(std::string dir);

    // A receive callback has just taken bytes and nothing has been written since: the
    // station is about to answer the line. Lasts at most kAnswerDueSeconds, so a loop
    // that never answers does not hold anything back for long.
    bool answerDue();
    static constexpr double kAnswerDueSeconds = 0.002;

    // Widgets behind the handles, for screenshots and tests.
    QWidget* panelWidget(int panel) const;
    QWidget* ctrlWidget(int panel, int control) const;
    GraphWidget* graphWidget(int panel, int control) const;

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
    int SaveCtrlImage(int panel, int control, const std::string& path) override;

    int FileSelectPopup(const std::string& directory, const std::string& defaultName,
                        const std::string& filter, const std::string& title, int buttonKind,
                        std::string* chosenPath) override;
    int ConfirmPopup(const std::string& title, const std::string& question) override;
    int ChoicePopup(const std::string& title, const std::string& message,
                    const std::string& yesText, const std::string& noText) override;
    int OptionPopup(const std::string& title, const std::string& message,
                    const std::vector<std::string>& options) override;
    void InfoPopup(const std::string& title, const std::string& message) override;

    int RunUserInterface() override;
    int QuitUserInterface(int code) override;
    int ProcessSystemEvents() override;
    int ProcessSystemEventsFor(double seconds) override;
    double Timer() override;
    void Delay(double seconds) override;

    std::string GetProjectDir() override;
    std::string GetProgramDir() override;
    int LaunchExecutableEx(const std::string& program, int windowState, int* handle) override;
    int TerminateExecutable(int handle) override;
    int WriteDocumentPdf(const Document& doc, const std::string& path,
                         std::string* problem) override;

    struct Impl;

private:
    // SerialBackend: QSerialPort, or the simulated pair for the device "simulator".
    Opened open(int port, const std::string& device, const LineSettings& line,
                int inQueue) override;
    std::string defaultDevice(int port) override;
    double timeNow() override { return Timer(); }
    std::vector<ComDeviceInfo> listDevices() override;
    int portsPopup(int* port, std::string* device) override;

    std::unique_ptr<Impl> d_;
};

}  // namespace kvex
