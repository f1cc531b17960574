// The layout resource: panels and their controls, as both providers build them.
//
// The resource is a JSON text file. Each panel has its resource number, and each
// control its identifier (unique within its panel, the value of its constant in the
// control-identifier header), kind, geometry, texts and callback name.
//
// File shape: {"panels": [ {panel}, ... ]} (a bare list of panels is accepted too).
// Keys are the field names below (constName, kind, top, left, width, height, label,
// offText, callback, value, text, min, max, incr, precision, items, textColor, bgColor,
// frameColor, onColor, offColor, fontSize, bold, dimmed, visible, interval, enabled,
// image, graph{xmin, xmax, ymin, ymax, y2min, y2max, rightYAxis, xname, yname,
// xprecision, yprecision, cursors, traces, pointsPerScreen, traceColors, plotBgColor,
// gridColor}; panels: number, constName, title, top, left, width, height, callback,
// backColor, controls). Unknown keys are ignored. Colours are numbers or "0xRRGGBB"
// texts. Ring items are "label" (value = position), ["label", value] or
// {"label": ..., "value": ...}. A control without an id gets the next free one.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kvex {

enum class CtrlKind {
    CommandButton,   // "command_button"
    PictureButton,   // "picture_button": a command button drawn large (touch face)
    ToggleButton,    // "toggle_button": 0/1
    RadioButton,     // "radio_button": 0/1, its own callback
    BinarySwitch,    // "binary_switch": 0/1
    NumericEntry,    // "numeric": editable number
    NumericDisplay,  // "numeric_display": indicator
    StringEntry,     // "string": editable text
    TextMessage,     // "text_msg": a label
    TextBox,         // "text_box": multi-line text
    Ring,            // "ring": selector with items (label, value)
    Slider,          // "slider": numeric with a slide
    Led,             // "led": a lamp, 0/1
    Graph,           // "graph"
    StripChart,      // "strip_chart"
    Picture,         // "picture"
    Decoration,      // "decoration": a framed area
    Timer,           // "timer": ticks at its interval while enabled
};

struct RingItem {
    std::string label;
    double value = 0;
};

struct GraphDef {
    double xmin = 0, xmax = 100;
    double ymin = 0, ymax = 1;
    double y2min = 0, y2max = 1;  // right y axis
    bool rightYAxis = false;
    std::string xname, yname;
    int xprecision = 0, yprecision = 1;
    int cursors = 0;
    int traces = 1;                // strip charts
    int pointsPerScreen = 100;     // strip charts
    std::vector<int> traceColors;  // strip charts
    // Strip charts: the legend's name of each trace; traces that share a name and a
    // colour share an entry, and an unnamed trace has none.
    std::vector<std::string> traceNames;
    int plotBgColor = 0xFFFFFF;
    int gridColor = 0xD0D0D0;
};

struct ControlDef {
    int id = 0;
    std::string constName;  // e.g. "PA_BTN_RUN"
    CtrlKind kind = CtrlKind::TextMessage;
    std::string label;    // caption / on-text
    std::string offText;  // toggle buttons: text when off (empty: same as label)
    int top = 0, left = 0, width = 80, height = 24;
    std::string callback;  // "" when none
    double value = 0;      // start value of numeric kinds
    std::string text;      // start value of text kinds
    double min = -1e9, max = 1e9, incr = 1;
    int precision = 0;
    std::vector<RingItem> items;
    int textColor = 0x000000;
    int bgColor = -1;  // -1: the provider's default
    int frameColor = -1;
    int onColor = -1, offColor = -1;
    int fontSize = 10;
    bool bold = false;
    bool dimmed = false;
    bool visible = true;
    double interval = 1.0;  // timers
    bool enabled = false;   // timers
    std::string image;      // pictures: bitmap file
    GraphDef graph;
};

struct PanelDef {
    int number = 0;
    std::string constName;  // e.g. "PA"
    std::string title;
    int top = 0, left = 0, width = 400, height = 300;
    std::string callback;
    int backColor = 0xE8E8E8;
    std::vector<ControlDef> controls;

    const ControlDef* find(int id) const;
};

struct LayoutResource {
    std::vector<PanelDef> panels;
    const PanelDef* find(int number) const;
};

// Reads a layout resource. On failure returns false and says why in *error.
bool LoadLayoutResource(const std::string& path, LayoutResource* out, std::string* error);
bool ParseLayoutResource(const std::string& jsonText, LayoutResource* out, std::string* error);

// Where the program finds its resource: beside the executable, then the data directory
// of its installation (share/kvex-zr-ms-scope beside its bin/); a program of the build
// tree also looks in the current directory and the source tree's resources/. A name
// containing '/' is returned as it is. Empty when the file is nowhere.
std::string FindResourceFile(const std::string& fileName);
// The program's own resource file name.
inline const char* kLayoutResourceName = "K-VEX-ZR-MS-ScopeV314-TSD.uir";

}  // namespace kvex
