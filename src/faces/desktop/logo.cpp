/*
 * Dresses the main panel for one of several branding variants and attaches tool tips and shortcut
 * keys to the controls. Everything is driven by constant tables: ShowLogo picks a row of kVariants
 * and places the picture and text labels from it, while the two Install functions walk their own
 * tables. The shortcut table also feeds the tool tips, through WithKey, so that a tip names the
 * key of its button. The panels must be loaded first, because their handles are read when these
 * functions run.
 */
#include "faces/desktop/logo.h"

#include <string>

#include "core/records.h"
#include "core/uir.h"
#include "platform/platform_panels.h"

namespace kvex {

// Neutral information lines: the branding variants carry no company of their own.
const char* const kInfoCompany = "Laser line sensor station";
const char* const kInfoPhone = "Phone: +00 (0)000 000000";
const char* const kInfoWeb = "www.example.com";

namespace {

// Position on the main panel and text size in points. left comes before top here, while NewCtrl
// takes top first.
struct TextPos {
    int left, top, size;
};

// One row describes a whole look. backColor serves both the logo frame and the background of the
// labels, so the two blend. With picture null its position is not used, and with infoLines false
// company, phone and web are not used; name and version are needed in any case.
struct LogoVariant {
    int backColor;
    const char* picture;  // nullptr: picture hidden
    int pictureTop, pictureLeft;
    int textColor;
    bool infoLines;
    TextPos company, phone, web;
    TextPos name, version;
};

// The row index is the variant number passed to ShowLogo, so new rows belong at the end to keep
// existing numbers valid. Row 0 has no picture and no information lines: it shows just the name at
// left 30, top 23 in 18 points and the version at left 205, top 28 in 12 points.
const LogoVariant kVariants[] = {
    {0xFFFFFF, nullptr, 0, 0, 0x808080, false, {}, {}, {}, {30, 23, 18}, {205, 28, 12}},
    {0xFFFFFF,
     "logo_ora.bmp",
     10,
     630,
     0x000000,
     true,
     {500, 10, 12},
     {464, 26, 12},
     {540, 41, 12},
     {30, 23, 18},
     {210, 28, 12}},
    {0x0080FF,
     "logo_kel.bmp",
     10,
     250,
     0xFFFFFF,
     true,
     {15, 10, 11},
     {15, 25, 11},
     {15, 40, 11},
     {250, 35, 18},
     {430, 41, 11}},
    {0xFFFFFF,
     "logo_vantra.bmp",
     7,
     650,
     0x808080,
     true,
     {15, 14, 11},
     {15, 30, 11},
     {15, 44, 11},
     {270, 38, 18},
     {400, 44, 12}},
};

// panel points to the handle variable because the table is built before the panels are loaded. In
// the texts, the escape \xB5 ends before the m only because m is no hex digit; a following letter
// from a to f would be taken into the escape.
struct ToolTip {
    int* panel;
    int control;
    const char* text;
};

// The micro sign is the single ISO 8859-1 byte 0xB5; the providers convert at the widget.
const ToolTip kToolTips[] = {
    {&pPA, PA_BTNRUN, "Start RS-232 meas.-value-transfer..."},
    {&pPA, PA_BTNSTOP, "Stop RS-232 transfer..."},
    {&pPA, PA_BTNVIDEO, "Start RS-232 video-data-transfer..."},
    {&pPA, PA_BTNSEND, "Save actual parameter to sensor ..."},
    {&pPA, PA_BTNGET, "Read actual parameter from sensor ..."},
    {&pPA, PA_BUTTONTEACH, "Activate teach-procedure at sensor ..."},
    {&pPA, PA_BUTTONRESET, "Reset analog max/min values at sensor ..."},
    {&pPA, PA_TOGGBTN_PARA0, "General parameter-set"},
    {&pPA, PA_TOGGBTN_PARA1, "Master parameter-set"},
    {&pPA, PA_TOGGBTN_PARA2, "Slave parameter-set"},
    {&pPA, PA_TOGGBTN_RECORDER, "Data-recorder panel"},
    {&pPA, PA_TOGGBTN_CALIB, "Calibration panel"},
    {&pPA, PA_RBTRAM, "Set source/target = RAM memory"},
    {&pPA, PA_RBTEEPROM, "Set source/target = nonvolatile EEPROM memory"},
    {&pPA, PA_RBTFILE, "Set source/target = DATA-FILE"},
    {&pPA, PA_TOGGBTNCONNECT, "Connect panel for serial-data-transfer"},
    {&pPA, PA_NUMTOLERANCEUP, "Set upper tolerance-limit [mm]"},
    {&pPA, PA_NUMTOLERANCELO, "Set lower tolerance-limit [mm]"},
    {&pPara0, PARA0_DROPEVALMODE, "Select evaluation mode at sensor"},
    {&pPara0, PARA0_DROPOPMODE, "Set operation mode for laser at master/slave sensor"},
    {&pPara0, PARA0_DROPHARDWAREMODE, "Select mode for poti/button at housing"},
    {&pPara0, PARA0_DROPTRIGMODE, "Set working mode of ext.input IN0"},
    {&pPara0, PARA0_DROPPOLARITY, "Select output polarity of OUT0,OUT1 and OUT2"},
    {&pPara0, PARA0_RINGAVERAGE, "Select size of average-ring-buffer"},
    {&pPara0, PARA0_DROPANAMODE, "Set analog-output mode"},
    {&pPara0, PARA0_RINGANAZOOM, "Set zoom mode for analog-output"},
    {&pPara1, PARA1_NUMPOWER, "Set the laser power at MASTER"},
    {&pPara1, PARA1_SLIDEVIDEOTHD_A, "Set the video-threshold at MASTER"},
    {&pPara1, PARA1_DROPPMODEA, "Set laser power-mode at MASTER"},
    {&pPara1, PARA1_DROPEDMODEA, "Set search mode for edge-detection"},
    {&pPara1, PARA1_RINGCCDMODE, "Set CCD-readout-mode at MASTER"},
    {&pPara1, PARA1_NEDITEACHA, "Set teach-value at MASTER [\xB5m]"},
    {&pPara1, PARA1_NUMEVALBEGIN, "Set evaluation-begin at MASTER [pixel]"},
    {&pPara1, PARA1_NUMEVALEND, "Set evaluation-end at MASTER [pixel]"},
    {&pPara2, PARA2_NUMPOWER, "Set the laser power at SLAVE"},
    {&pPara2, PARA2_SLIDEVIDEOTHD_B, "Set the video-threshold at SLAVE"},
    {&pPara2, PARA2_DROPPMODEB, "Set laser power-mode at SLAVE"},
    {&pPara2, PARA2_DROPEDMODEB, "Set seach mode for edge-detection"},
    {&pPara2, PARA2_RINGCCDMODE, "Set CCD-readout-mode at SLAVE"},
    {&pPara2, PARA2_NEDITEACHB, "Set teach-value at SLAVE [\xB5m]"},
    {&pPara2, PARA2_NUMEVALBEGIN, "Set evaluation-begin at SLAVE [pixel]"},
    {&pPara2, PARA2_NUMEVALEND, "Set evaluation-end at SLAVE [pixel]"},
    {&pRec, REC_RINGRS232MODE, "Set working mode of RS232-output"},
    {&pRec, REC_NEDITRECTIME, "Set recorder storage time interval"},
    {&pRec, REC_NEDITRECSAMPLES, "Set max. number of recorder samples"},
    {&pRec, REC_CBTNSTARTRECORD, "START data recorder ..."},
    {&pRec, REC_PICBTNSTOPRECORD, "STOP data recorder activity"},
    {&pRec, REC_PICBTNRECFILE, "Select recorder output-file"},
    {&pCalib, CALIB_NUMSETPOINT, "Setpoint value [\xB5m]"},
    {&pCalib, CALIB_BINSWMMODE, "ON:use setpoint-value,\nOFF:use absolute-value"},
    {&pCalib, CALIB_BINSWMASTERSLAVE, "Switch Master/Salve calib-values"},
};

// keys and shown describe the same assignment in two notations, such as "F6; Esc" and "F6 or Esc",
// and have to be changed together.
struct ShortcutKey {
    int* panel;
    int control;
    const char* keys;   // for the platform: alternatives apart by "; "
    const char* shown;  // for the operator
};

// A control listed here gets its key from InstallShortcutKeys and the matching hint in its tool
// tip, if it has one in kToolTips.
const ShortcutKey kShortcutKeys[] = {
    {&pPA, PA_BTNRUN, "F5", "F5"},   {&pPA, PA_BTNSTOP, "F6; Esc", "F6 or Esc"},
    {&pPA, PA_BTNVIDEO, "F7", "F7"}, {&pPA, PA_BTNGET, "F8", "F8"},
    {&pPA, PA_BTNSEND, "F9", "F9"},
};

// Compares the addresses of the handle variables together with the control, since a control number
// identifies a control only within its panel. The tip of PA_BTNSTOP becomes "Stop RS-232
// transfer...  (F6 or Esc)".
std::string WithKey(const ToolTip& t) {
    for (const ShortcutKey& k : kShortcutKeys)
        if (k.panel == t.panel && k.control == t.control)
            return std::string(t.text) + "  (" + k.shown + ")";
    // A control without a shortcut keeps its plain text.
    return t.text;
}

}  // namespace

// Creates a new label on the main panel at each call and does not hand its number back, so a
// caller cannot move or remove it later.
void ShowInfoText(int /*unused*/, int backColor, int textColor, const std::string& text, int left,
                  int top, int pointSize) {
    const int ctrl = NewCtrl(pPA, CTRL_TEXT_MSG, "", top, left);
    // A negative number is an error code, not a control; that label is left out and the caller
    // goes on with the next.
    if (ctrl < 0) return;
    // No font is named: a run-time label takes the application font.
    SetCtrlAttribute(pPA, ctrl, ATTR_TEXT_BGCOLOR, backColor);
    SetCtrlAttribute(pPA, ctrl, ATTR_TEXT_COLOR, textColor);
    SetCtrlAttribute(pPA, ctrl, ATTR_TEXT_POINT_SIZE, pointSize);
    SetCtrlAttribute(pPA, ctrl, ATTR_CONSTANT_NAME, szSoftBuildDate);
    SetCtrlVal(pPA, ctrl, text);
}

void ShowLogo(int variant) {
    // An unknown variant leaves the panel untouched. The limit follows the table size: with four
    // rows, 0 to 3 are accepted.
    if (variant < 0 || variant >= static_cast<int>(sizeof kVariants / sizeof kVariants[0])) return;
    const LogoVariant& v = kVariants[variant];

    SetCtrlAttribute(pPA, PA_LOGOFRAME, ATTR_FRAME_COLOR, v.backColor);
    if (!v.picture) {
        // Hiding is enough here; position and image do not matter while the control is invisible.
        SetCtrlAttribute(pPA, PA_LOGO, ATTR_VISIBLE, 0);
    } else {
        SetCtrlAttribute(pPA, PA_LOGO, ATTR_TOP, v.pictureTop);
        SetCtrlAttribute(pPA, PA_LOGO, ATTR_LEFT, v.pictureLeft);
        SetCtrlAttribute(pPA, PA_LOGO, ATTR_VISIBLE, 1);
        // A missing bitmap leaves the picture empty; start-up goes on.
        DisplayImageFile(pPA, PA_LOGO, v.picture);
    }
    if (v.infoLines) {
        // Both arrays run in parallel, so entry i of texts goes to the position in entry i of pos.
        const TextPos* pos[] = {&v.company, &v.phone, &v.web};
        const char* texts[] = {kInfoCompany, kInfoPhone, kInfoWeb};
        for (int i = 0; i < 3; ++i)
            ShowInfoText(0, v.backColor, v.textColor, texts[i], pos[i]->left, pos[i]->top,
                         pos[i]->size);
    }
    // Name and version lie outside the infoLines test because each variant shows them.
    ShowInfoText(0, v.backColor, v.textColor, szSoftName, v.name.left, v.name.top, v.name.size);
    ShowInfoText(0, v.backColor, v.textColor, szVersion, v.version.left, v.version.top,
                 v.version.size);
}

void InstallToolTips() {
    // The handle is read through the pointer at this moment, so a panel loaded or reloaded
    // afterwards would need another call to get its tips.
    for (const ToolTip& t : kToolTips) SetCtrlToolTipAttribute(*t.panel, t.control, WithKey(t));
}

void InstallShortcutKeys() {
    // The platform gets the keys string; shown is meant for the tool tips alone.
    for (const ShortcutKey& k : kShortcutKeys)
        SetCtrlAttribute(*k.panel, k.control, ATTR_SHORTCUT_KEY, std::string(k.keys));
}

}  // namespace kvex
