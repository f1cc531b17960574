// Platform services the station logic is written against.
//
// Every function here forwards to the one installed PlatformProvider (Qt for the
// real program, headless for tests and benchmarks). The station never talks to a
// toolkit directly, so its logic runs unchanged over either provider.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- events delivered to control and panel callbacks --------------------------
enum : int {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1,
    EVENT_VAL_CHANGED = 2,
    EVENT_LEFT_CLICK = 3,  // mouse press: arrives before the commit of the same click
    EVENT_RIGHT_CLICK = 5,
    EVENT_RIGHT_DOUBLE_CLICK = 6,
    EVENT_KEYPRESS = 7,
    EVENT_CLOSE = 11,
    EVENT_TIMER_TICK = 15,
};

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData,
                                int eventData1, int eventData2);
using PanelCallbackPtr = int (*)(int panel, int event, void* callbackData, int eventData1,
                                 int eventData2);
using ComCallbackPtr = void (*)(int port, int eventMask, void* callbackData);

// ---- control and panel attributes ---------------------------------------------
enum CtrlAttr : int {
    ATTR_DIMMED = 1,
    ATTR_VISIBLE,
    ATTR_LEFT,
    ATTR_TOP,
    ATTR_WIDTH,
    ATTR_HEIGHT,
    ATTR_TEXT_COLOR,
    ATTR_TEXT_BGCOLOR,
    ATTR_FRAME_COLOR,
    ATTR_CMD_BUTTON_COLOR,
    ATTR_ON_COLOR,
    ATTR_OFF_COLOR,
    ATTR_TEXT_BOLD,
    ATTR_TEXT_FONT,  // text value
    ATTR_TEXT_POINT_SIZE,
    ATTR_INCR_VALUE,
    ATTR_PRECISION,
    ATTR_INTERVAL,       // timer interval, seconds
    ATTR_ENABLED,        // timer enabled
    ATTR_LABEL_TEXT,     // text value
    ATTR_CONSTANT_NAME,  // text value: the build text carried by run-time labels
    ATTR_MIN_VALUE,
    ATTR_MAX_VALUE,
    // graphs and strip charts
    ATTR_NUM_TRACES,
    ATTR_POINTS_PER_SCREEN,
    ATTR_YPRECISION,
    ATTR_XPRECISION,
    ATTR_YNAME,         // text value
    ATTR_XNAME,         // text value
    ATTR_ACTIVE_YAXIS,  // VAL_LEFT_YAXIS or VAL_RIGHT_YAXIS for the following plots
};

enum PanelAttr : int {
    ATTR_TITLE = 100,  // text value
    ATTR_PANEL_TOP,
    ATTR_PANEL_LEFT,
    ATTR_PANEL_WIDTH,
    ATTR_PANEL_HEIGHT,
    ATTR_WINDOW_ZOOM,  // VAL_NO_ZOOM or VAL_MAXIMIZE
    ATTR_PANEL_VISIBLE,
    ATTR_BACKCOLOR,
};

enum : int {
    VAL_NO_ZOOM = 0,
    VAL_MAXIMIZE = 1,
    VAL_AUTO_CENTER = -2147483647,  // for SetPanelPos: centre on the screen
};

// cursor and trace attributes
enum GraphAttr : int {
    ATTR_CURSOR_POINT_STYLE = 200,
    ATTR_CURSOR_COLOR,
    ATTR_TRACE_COLOR,
    ATTR_TRACE_VISIBLE,
};

// axes and scaling
enum : int { VAL_XAXIS = 0, VAL_LEFT_YAXIS = 1, VAL_RIGHT_YAXIS = 2 };
enum : int { VAL_MANUAL = 0, VAL_AUTOSCALE = 1 };

// plot and point styles
enum : int {
    VAL_THIN_LINE = 0,
    VAL_THIN_STEP = 1,  // step line: each value holds until the next x
    VAL_SCATTER = 2,
    VAL_FAT_LINE = 3,
};
enum : int {
    VAL_NO_POINT = 0,
    VAL_SOLID_CIRCLE = 1,
    VAL_SOLID_SQUARE = 2,
    VAL_CROSS = 3,
};
enum : int { VAL_SOLID = 0, VAL_DASH = 1, VAL_DOT = 2 };

// colours: 24-bit RGB
enum : int {
    VAL_RED = 0xFF0000,
    VAL_DK_GREEN = 0x008000,
    VAL_GREEN = 0x00FF00,
    VAL_BLACK = 0x000000,
    VAL_WHITE = 0xFFFFFF,
    VAL_GRAY = 0x808080,
    VAL_LT_GRAY = 0xC0C0C0,
    VAL_TRANSPARENT = 0x1000000,
};

// NewCtrl styles
enum : int { CTRL_TEXT_MSG = 1 };

// ---- serial port ----------------------------------------------------------------
// Error codes of OpenComConfig and friends (negative means failure). Each has its own
// status text in the station, so a refused port never reads like a missing one.
enum : int {
    kComErrUnknownSystemError = -1,
    kComErrInvalidPortNumber = -2,  // outside 1..255
    kComErrPortNotOpen = -3,
    kComErrUnknownIOError = -4,
    kComErrNoSerialPortFound = -6,  // nothing behind the device name
    kComErrCannotOpenPort = -7,     // there, but refused: permission, busy, not a serial device
    kComErrInvalidParameter = -13,
    kComErrTimeout = -99,
    kComErrPortLost = -100,  // the device went away while the port was open
};

// A serial device present on this machine, as the port dialog lists it.
struct ComDeviceInfo {
    std::string device;       // system location, e.g. /dev/ttyUSB0
    std::string stableName;   // a name that survives a replug (/dev/serial/by-id/...), or empty
    std::string description;  // maker and product as the device reports them, or empty
    int vendorId = -1;        // USB ids, -1 when unknown
    int productId = -1;
};

enum : int {
    LWRS_RXCHAR = 0x0001,
    LWRS_RXFLAG = 0x0002,   // event character received
    LWRS_TXEMPTY = 0x0004,  // transmit queue empty
    LWRS_RECEIVE = 0x8000,  // at least the notify count of bytes wait
    // The device went away (adapter unplugged, pseudo-terminal closed): given once to the
    // installed receive callback, whatever its mask. Writes then fail with kComErrPortLost.
    LWRS_PORTLOST = 0x4000,
};

// ---- file pop-up results ---------------------------------------------------------
enum : int {
    VAL_NO_FILE_SELECTED = 0,
    VAL_EXISTING_FILE_SELECTED = 1,
    VAL_NEW_FILE_SELECTED = 2,
};
enum : int { VAL_LOAD_BUTTON = 0, VAL_SAVE_BUTTON = 1, VAL_OK_BUTTON = 2 };

struct Rect {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
};

// ---- the provider every operation forwards to ------------------------------------
class PlatformProvider {
public:
    virtual ~PlatformProvider() = default;

    // run-time and panels
    virtual int LoadPanel(int parent, const std::string& file, int resourceNumber) = 0;
    virtual int DisplayPanel(int panel) = 0;
    virtual int HidePanel(int panel) = 0;
    virtual int DiscardPanel(int panel) = 0;
    virtual int SetPanelPos(int panel, int top, int left) = 0;
    virtual int SetPanelSize(int panel, int height, int width) = 0;
    virtual int SetPanelAttribute(int panel, int attr, double value) = 0;
    virtual int SetPanelAttribute(int panel, int attr, const std::string& value) = 0;
    virtual int GetPanelAttribute(int panel, int attr, double* value) = 0;
    virtual int GetPanelAttribute(int panel, int attr, std::string* value) = 0;
    virtual int SetActivePanel(int panel) = 0;
    virtual int GetActivePanel() = 0;
    virtual int SetActiveCtrl(int panel, int control) = 0;
    virtual int InstallPanelCallback(int panel, PanelCallbackPtr cb, void* data) = 0;

    // controls
    virtual int SetCtrlVal(int panel, int control, double value) = 0;
    virtual int SetCtrlVal(int panel, int control, const std::string& value) = 0;
    virtual int GetCtrlVal(int panel, int control, double* value) = 0;
    virtual int GetCtrlVal(int panel, int control, std::string* value) = 0;
    virtual int SetCtrlAttribute(int panel, int control, int attr, double value) = 0;
    virtual int SetCtrlAttribute(int panel, int control, int attr, const std::string& value) = 0;
    virtual int GetCtrlAttribute(int panel, int control, int attr, double* value) = 0;
    virtual int GetCtrlAttribute(int panel, int control, int attr, std::string* value) = 0;
    virtual int GetCtrlBoundingRect(int panel, int control, Rect* rect) = 0;
    virtual int ResetTextBox(int panel, int control, const std::string& text) = 0;
    virtual int ReplaceTextBoxLine(int panel, int control, int line, const std::string& text) = 0;
    virtual int ReplaceListItem(int panel, int control, int index, const std::string& label,
                                double value) = 0;
    // A new item before position `index` (-1 or past the end: after the last).
    virtual int InsertListItem(int panel, int control, int index, const std::string& label,
                               double value) = 0;
    virtual int GetValueFromIndex(int panel, int control, int index, double* value) = 0;
    virtual int NewCtrl(int panel, int style, const std::string& label, int top, int left) = 0;
    virtual int DisplayImageFile(int panel, int control, const std::string& file) = 0;
    virtual int SetCtrlToolTipAttribute(int panel, int control, const std::string& text) = 0;

    // graphs
    virtual int PlotXY(int panel, int control, const double* x, const double* y, int count,
                       int plotStyle, int pointStyle, int lineStyle, int color) = 0;
    virtual int PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2,
                              int color, int fillColor) = 0;
    virtual int PlotStripChart(int panel, int control, const double* values, int count) = 0;
    virtual int ClearStripChart(int panel, int control) = 0;
    virtual int DeleteGraphPlot(int panel, int control, int plot /* -1: all */) = 0;
    virtual int SetAxisScalingMode(int panel, int control, int axis, int mode, double min,
                                   double max) = 0;
    virtual int SetGraphCursor(int panel, int control, int cursor, double x, double y) = 0;
    virtual int GetGraphCursor(int panel, int control, int cursor, double* x, double* y) = 0;
    virtual int SetCursorAttribute(int panel, int control, int cursor, int attr, double value) = 0;
    virtual int SetTraceAttribute(int panel, int control, int trace, int attr, double value) = 0;

    // pop-ups
    virtual int FileSelectPopup(const std::string& directory, const std::string& defaultName,
                                const std::string& filter, const std::string& title, int buttonKind,
                                std::string* chosenPath) = 0;
    virtual int ConfirmPopup(const std::string& title, const std::string& question) = 0;

    // event loop and time
    virtual int RunUserInterface() = 0;
    virtual int QuitUserInterface(int code) = 0;
    virtual int ProcessSystemEvents() = 0;
    virtual double Timer() = 0;
    virtual void Delay(double seconds) = 0;

    // serial port
    virtual int OpenComConfig(int port, const std::string& deviceName, long baud, int parity,
                              int dataBits, int stopBits, int inQueue, int outQueue) = 0;
    virtual int CloseCom(int port) = 0;
    virtual int SetComTime(int port, double seconds) = 0;
    virtual int SetCTSMode(int port, int mode) = 0;
    virtual int ComWrt(int port, const uint8_t* data, int count) = 0;
    virtual int ComRd(int port, uint8_t* data, int count) = 0;
    virtual int FlushInQ(int port) = 0;
    virtual int FlushOutQ(int port) = 0;
    virtual int GetInQLen(int port) = 0;
    virtual int InstallComCallback(int port, int eventMask, int notifyCount, int eventChar,
                                   ComCallbackPtr cb, void* data) = 0;
    // Device a port number maps to (shown in the connect pop-up).
    virtual std::string ComDeviceName(int port) = 0;
    // Why the last OpenComConfig of the port failed, in a few words for the operator
    // ("no such device", ...); empty when it did not fail or the reason is unknown.
    virtual std::string ComErrorDetail(int port) {
        (void)port;
        return {};
    }
    // The serial devices present now.
    virtual std::vector<ComDeviceInfo> ListComDevices() { return {}; }
    // Lets the operator pick a present device for a port number, starting at *port.
    // 1 with the choice in *port and *device, 0 when closed without one.
    virtual int ComPortsPopup(int* port, std::string* device) {
        (void)port;
        (void)device;
        return 0;
    }

    // files and processes
    virtual std::string GetProjectDir() = 0;
    // The folder of the program itself; GetProjectDir differs from it when that folder
    // cannot take the program's files.
    virtual std::string GetProgramDir() { return GetProjectDir(); }
    virtual int LaunchExecutableEx(const std::string& program, int windowState, int* handle) = 0;
    virtual int TerminateExecutable(int handle) = 0;
};

// Installs the provider every operation forwards to (not owned). nullptr uninstalls.
void InstallPlatformProvider(PlatformProvider* provider);
PlatformProvider* CurrentPlatformProvider();

// ---- the operations, as the station calls them -------------------------------------
int LoadPanel(int parent, const std::string& file, int resourceNumber);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int SetPanelPos(int panel, int top, int left);
int SetPanelSize(int panel, int height, int width);
int SetPanelAttribute(int panel, int attr, double value);
int SetPanelAttribute(int panel, int attr, const std::string& value);
int GetPanelAttribute(int panel, int attr, double* value);
int GetPanelAttribute(int panel, int attr, int* value);
int GetPanelAttribute(int panel, int attr, std::string* value);
int SetActivePanel(int panel);
int GetActivePanel();
int SetActiveCtrl(int panel, int control);
int InstallPanelCallback(int panel, PanelCallbackPtr cb, void* data);

int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, const std::string& value);
int SetCtrlVal(int panel, int control, const char* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, std::string* value);
int SetCtrlAttribute(int panel, int control, int attr, double value);
int SetCtrlAttribute(int panel, int control, int attr, int value);
int SetCtrlAttribute(int panel, int control, int attr, const std::string& value);
int SetCtrlAttribute(int panel, int control, int attr, const char* value);
int GetCtrlAttribute(int panel, int control, int attr, double* value);
int GetCtrlAttribute(int panel, int control, int attr, int* value);
int GetCtrlAttribute(int panel, int control, int attr, std::string* value);
int GetCtrlBoundingRect(int panel, int control, int* top, int* left, int* height, int* width);
int ResetTextBox(int panel, int control, const std::string& text);
int ReplaceTextBoxLine(int panel, int control, int line, const std::string& text);
int ReplaceListItem(int panel, int control, int index, const std::string& label, double value);
int InsertListItem(int panel, int control, int index, const std::string& label, double value);
int GetValueFromIndex(int panel, int control, int index, double* value);
int NewCtrl(int panel, int style, const std::string& label, int top, int left);
int DisplayImageFile(int panel, int control, const std::string& file);
int SetCtrlToolTipAttribute(int panel, int control, const std::string& text);

int PlotXY(int panel, int control, const double* x, const double* y, int count, int plotStyle,
           int pointStyle, int lineStyle, int color);
int PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2, int color,
                  int fillColor);
int PlotStripChart(int panel, int control, const double* values, int count);
int ClearStripChart(int panel, int control);
int DeleteGraphPlot(int panel, int control, int plot);
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
int SetGraphCursor(int panel, int control, int cursor, double x, double y);
int GetGraphCursor(int panel, int control, int cursor, double* x, double* y);
int SetCursorAttribute(int panel, int control, int cursor, int attr, double value);
int SetTraceAttribute(int panel, int control, int trace, int attr, double value);

int FileSelectPopup(const std::string& directory, const std::string& defaultName,
                    const std::string& filter, const std::string& title, int buttonKind,
                    std::string* chosenPath);
int ConfirmPopup(const std::string& title, const std::string& question);

int RunUserInterface();
int QuitUserInterface(int code);
int ProcessSystemEvents();
double Timer();
void Delay(double seconds);

int OpenComConfig(int port, const std::string& deviceName, long baud, int parity, int dataBits,
                  int stopBits, int inQueue, int outQueue);
int CloseCom(int port);
int SetComTime(int port, double seconds);
int SetCTSMode(int port, int mode);
int ComWrt(int port, const uint8_t* data, int count);
int ComWrt(int port, const char* data, int count);
int ComRd(int port, uint8_t* data, int count);
int ComRd(int port, char* data, int count);
int FlushInQ(int port);
int FlushOutQ(int port);
int GetInQLen(int port);
int InstallComCallback(int port, int eventMask, int notifyCount, int eventChar, ComCallbackPtr cb,
                       void* data);
std::string ComDeviceName(int port);
std::string ComErrorDetail(int port);
std::vector<ComDeviceInfo> ListComDevices();
int ComPortsPopup(int* port, std::string* device);

std::string GetProjectDir();
std::string GetProgramDir();
std::string MakePathname(const std::string& directory, const std::string& file);
// The suffix a file dialog gives a typed name that has none: "ini" for the filter
// "*.ini"; empty unless the filter is one "*.ext" pattern.
std::string FilterSuffix(const std::string& filter);
// path with "." and the suffix added when its file name holds no '.' at all.
std::string WithDefaultSuffix(const std::string& path, const std::string& suffix);
// 1 when the file exists (size in *size), 0 when it does not, negative on error.
int GetFileInfo(const std::string& path, long* size);
int DeleteFile(const std::string& path);
// Linux has no hidden attribute; kept so callers read as they do on the other systems.
int SetFileAttrs(const std::string& path, int readOnly, int system, int hidden, int archive);
std::string DateStr();  // MM-DD-YYYY
std::string TimeStr();  // HH:MM:SS
// Elements move toward the start by `shift` places; the freed end is zeroed.
void Shift(const double* in, int count, int shift, double* out);
int LaunchExecutableEx(const std::string& program, int windowState, int* handle);
int TerminateExecutable(int handle);

// ---- callbacks bound by name from the layout resource -----------------------------
// The program registers each of its callbacks under the name the resource uses.
void RegisterCtrlCallback(const std::string& name, CtrlCallbackPtr cb);
void RegisterPanelCallback(const std::string& name, PanelCallbackPtr cb);
CtrlCallbackPtr FindCtrlCallback(const std::string& name);
PanelCallbackPtr FindPanelCallback(const std::string& name);
std::vector<std::string> RegisteredCallbackNames();
