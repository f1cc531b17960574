// Platform services, panels and controls: panels, controls, graphs, the events their
// callbacks receive and the callbacks bound by name from the layout resource.
#pragma once

#include <string>
#include <vector>

namespace kvex {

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
    // Command buttons, text value: a key ("F5", "Esc") that operates the button as a
    // click does (press, then commit) wherever its window has the focus, while the
    // button could be clicked (shown, not dimmed, not covered); empty for none.
    ATTR_SHORTCUT_KEY,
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

struct Rect {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
};

class PanelServices {
public:
    virtual ~PanelServices() = default;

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
    // Holds a graph's picture (1) for the operator to zoom and pan, or lets it follow its
    // axes again (0). What is plotted meanwhile is kept; the caller decides what to draw.
    virtual int SetGraphViewFrozen(int /*panel*/, int /*control*/, int /*frozen*/) { return -1; }
    // Writes the picture of a control, or with control 0 of the whole panel, as a PNG
    // file of the control's (panel's) size.
    virtual int SaveCtrlImage(int /*panel*/, int /*control*/, const std::string& /*path*/) {
        return -1;
    }
};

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
int SetGraphViewFrozen(int panel, int control, int frozen);
int SaveCtrlImage(int panel, int control, const std::string& path);

// ---- callbacks bound by name from the layout resource -----------------------------
// The program registers each of its callbacks under the name the resource uses.
void RegisterCtrlCallback(const std::string& name, CtrlCallbackPtr cb);
void RegisterPanelCallback(const std::string& name, PanelCallbackPtr cb);
CtrlCallbackPtr FindCtrlCallback(const std::string& name);
PanelCallbackPtr FindPanelCallback(const std::string& name);
std::vector<std::string> RegisteredCallbackNames();

}  // namespace kvex
