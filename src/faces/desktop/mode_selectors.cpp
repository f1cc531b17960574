// Immediate reactions of the parameter controls and of the main panel's switching
// controls. None of them talks to the sensor or changes the parameter record: the
// record takes the panels' values at the next read-back before a send or a teach.
#include "faces/desktop/mode_selectors.h"

#include <cstdint>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/connect_popup.h"
#include "faces/common/panel_mapping.h"
#include "faces/common/twins.h"
#include "faces/common/ui_helpers.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

const char* const kHelpToleranceUp =
    "TOLERANCE-UP:\nNumerical input field to preset the upper\ntolerance limit in [pixel] at "
    "the hardware.";
const char* const kHelpToleranceLo =
    "TOLERANCE-LO:\nNumerical input field to preset the lower\ntolerance limit in [pixel] at "
    "the hardware.";
const char* const kHelpConnect =
    "CONNECT-BUTTON:\nOpens a popup-window to preset some\nsettings for the serial rs232 "
    "data-transfer";

// A nonzero tsd_flag makes the touch face's controls the source of every ActiveValue read and
// mirrored entry below.
bool Touch() { return tsd_flag != 0; }

// The value of the active face's control of a pair.
int ActiveValue(int desktopPanel, int desktopCtrl, int touchPanel, int touchCtrl) {
    // Just one of the two controls is read. The other face's control may still hold an older
    // value, so callers that need both in step write the result back with SetTwins.
    return Touch() ? ReadInt(touchPanel, touchCtrl) : ReadInt(desktopPanel, desktopCtrl);
}

// Moves the main panel's button help box, flips its visibility and sets its text.
void ToggleButtonHelp(int left, int top, const char* text) {
    // The position is written on each call because three controls share this one box. Visibility
    // is flipped rather than set, so a second right-click on the same control closes it again.
    SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_LEFT, left);
    SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_TOP, top);
    int visible = 0;
    GetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_VISIBLE, &visible);
    SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_VISIBLE, visible ? 0 : 1);
    ResetTextBox(pPA, PA_HELPTEXT1, text);
}

void ToleranceHelp(int entry, const char* text) {
    // The box belongs to the main panel, out of sight under the touch face.
    if (Touch()) return;
    int panelLeft = 0, panelTop = 0;
    GetPanelAttribute(pPA, ATTR_PANEL_LEFT, &panelLeft);
    GetPanelAttribute(pPA, ATTR_PANEL_TOP, &panelTop);
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(pPA, entry, &top, &left, &height, &width);
    ToggleButtonHelp(panelLeft + left + width + 20, panelTop + top - 10, text);
}

// Mirrors a tolerance entry of the active face into both faces.
void MirrorTolerance(Twin twin) {
    // The table holds addresses of panel handles, which are dereferenced at the time of the call.
    // Writing the value back through SetTwins also rewrites the control it was read from, which
    // leaves both faces equal.
    const TwinControls& c = ControlsOf(twin);
    const double mm = Touch() ? ReadDouble(*c.touchPanel, c.touchControl)
                              : ReadDouble(*c.desktopPanel, c.desktopControl);
    SetTwins(twin, mm);
}

// The value of the active face's control of a twin pair.
int ActiveValue(Twin twin) {
    const TwinControls& c = ControlsOf(twin);
    return ActiveValue(*c.desktopPanel, c.desktopControl, *c.touchPanel, c.touchControl);
}

// Bundles what differs between the two power sides, so that PowerModeChanged can serve both; slave
// picks which label functions and which status label are used.
struct PowerSide {
    Twin selector, power;
    bool slave;
};

const PowerSide kMasterPower = {Twin::MasterPowerMode, Twin::MasterPower, false};
const PowerSide kSlavePower = {Twin::SlavePowerMode, Twin::SlavePower, true};

// Copies the selector to both faces, then derives the dependent controls from it. With v = 2 the
// power entry is dimmed, the trigger selector goes to 3 and two labels change; with v = 1 the
// entry is dimmed and the trigger stays; with v = 0 the entry is enabled. Leaving 2 does not move
// the trigger selector back.
void PowerModeChanged(const PowerSide& s) {
    const int v = ActiveValue(s.selector);
    SetTwins(s.selector, v);
    const bool dimmed = v == 1 || v == 2;
    DimTwins(s.power, dimmed);
    if (v == 2) {
        SetTwins(Twin::TriggerMode, 3);
        // Set here as well as the selector, because the text for this case depends on the side and
        // does not come from TriggerSelectorLabel as in CC_DROPtrigMode.
        SetStatusLabel(StatusLabel::Trigger, TriggerDynPwLabel(LabelSource::Selector, s.slave));
    }
    const uint16_t pm = static_cast<uint16_t>(v);
    SetStatusLabel(s.slave ? StatusLabel::SlavePowerMode : StatusLabel::MasterPowerMode,
                   s.slave ? SlavePowerModeLabel(pm) : MasterPowerModeLabel(pm));
}

struct TeachSide {
    Twin position;
    int barGraph;
};

const TeachSide kMasterTeach = {Twin::MasterTeach, PA_GRAPH_A};
const TeachSide kSlaveTeach = {Twin::SlaveTeach, PA_GRAPH_B};

// Positions are kept to 16 bits: 1200 passes unchanged, while a reading outside 0 to 65535 would
// wrap, 65537 becoming 1. The narrowed value is what both faces then show.
void MirrorTeachPosition(const TeachSide& s) {
    const uint16_t pos = static_cast<uint16_t>(ActiveValue(s.position));
    SetTwins(s.position, pos);
}

// Reads the desktop control whichever face is active, since the marker moved here is on the main
// panel's graph. Cursor 2 is the setpoint marker; its height stays at 1.0 and only the horizontal
// position follows the entry.
void MoveSetpointMarker(const TeachSide& s) {
    const TwinControls& c = ControlsOf(s.position);
    const double pos = ReadDouble(*c.desktopPanel, c.desktopControl);
    SetGraphCursor(pPA, s.barGraph, 2, pos, 1.0);
}

// Sub-panels of the main panel and their toggles, in the order of the toggles.
struct SubPanel {
    int toggle;
    int* panel;
};

// The index in this table is the `which` of SetSubPanel and of the five toggle callbacks, so
// reordering rows changes what they open. The loops below count to a literal 5 and must be changed
// together with the number of rows. Handle addresses are stored so that the current handle is read
// when a panel is shown or hidden.
const SubPanel kSubPanels[] = {
    {PA_TOGGBTN_PARA0, &pPara0}, {PA_TOGGBTN_PARA1, &pPara1},  {PA_TOGGBTN_PARA2, &pPara2},
    {PA_TOGGBTN_CALIB, &pCalib}, {PA_TOGGBTN_RECORDER, &pRec},
};

// Works in two steps: the left click releases the other four toggles, and the commit hides the
// other four panels before showing the chosen one. For which = 3 the commit hides panels 0, 1, 2
// and 4 and then displays pCalib.
int SubPanelToggle(int which, int event) {
    if (event == EVENT_LEFT_CLICK) {
        for (int i = 0; i < 5; ++i)
            if (i != which) SetCtrlVal(pPA, kSubPanels[i].toggle, 0);
    } else if (event == EVENT_COMMIT) {
        // The toggle's own state is not looked at: its sub-panel is always shown.
        for (int i = 0; i < 5; ++i)
            if (i != which) HidePanel(*kSubPanels[i].panel);
        DisplayPanel(*kSubPanels[which].panel);
    }
    return 0;
}

}  // namespace

void SetSubPanel(int which) {
    if (which < 0 || which >= 5) return;
    // The commit path below moves panels but leaves the toggles alone, so all five are set here
    // first.
    for (int i = 0; i < 5; ++i) SetCtrlVal(pPA, kSubPanels[i].toggle, i == which ? 1 : 0);
    SubPanelToggle(which, EVENT_COMMIT);
}

// ---- parameter selectors ------------------------------------------------------------------

int CC_DropEvalMode(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = ActiveValue(pPara0, PARA0_DROPEVALMODE, pTPara0, TPARA0_DROPEVALMODE);
    const uint16_t mode = static_cast<uint16_t>(v);
    DimmTeachEntries(mode, false);
    // Choices 2 and 3 force switch mode 1 on both faces. The setpoint entry is enabled with it,
    // which keeps the rule of CC_BINSWmMode that the entry is open in mode 1.
    if (v == 2 || v == 3) {
        DimTwins(Twin::SwitchMode, false);
        DimTwins(Twin::SetpointEntry, false);
        SetTwins(Twin::SwitchMode, 1);
    }
    // Choice 2 runs through this block as well as the one above; choice 3 skips it and leaves the
    // marker style as it was. Cursor 2 is hidden on all four graphs, so the two faces agree
    // whichever is active.
    if (v >= 0 && v <= 2) {
        SetCursorAttribute(pPA, PA_GRAPH_A, 2, ATTR_CURSOR_POINT_STYLE, VAL_NO_POINT);
        SetCursorAttribute(pPA, PA_GRAPH_B, 2, ATTR_CURSOR_POINT_STYLE, VAL_NO_POINT);
        SetCursorAttribute(pTSD, TSD_GRAPH_A, 2, ATTR_CURSOR_POINT_STYLE, VAL_NO_POINT);
        SetCursorAttribute(pTSD, TSD_GRAPH_B, 2, ATTR_CURSOR_POINT_STYLE, VAL_NO_POINT);
    }
    const LabelTexts label = EvalModeLabel(mode);
    // A choice without a main text leaves the previous label standing.
    if (label.main) SetStatusLabel(StatusLabel::EvalMode, label);
    return 0;
}

int CC_DROPtrigMode(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = ActiveValue(pPara0, PARA0_DROPTRIGMODE, pTPara0, TPARA0_DROPTRIGMODE);
    // Updates the label alone; the selector of the other face is not written here.
    SetStatusLabel(StatusLabel::Trigger, TriggerSelectorLabel(static_cast<uint16_t>(v)));
    return 0;
}

int CC_DROPpolarity(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = ActiveValue(pPara0, PARA0_DROPPOLARITY, pTPara0, TPARA0_DROPPOLARITY);
    SetStatusLabel(StatusLabel::Polarity,
                   PolarityLabel(LabelSource::Selector, static_cast<uint16_t>(v)));
    return 0;
}

int CC_DROPHardwareMode(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = ActiveValue(pPara0, PARA0_DROPHARDWAREMODE, pTPara0, TPARA0_DROPHARDWAREMODE);
    // Choices 1 and 3 close both tolerance entries, 0 and 2 open them. The entered values are kept
    // either way.
    const bool dimmed = v == 1 || v == 3;
    DimTwins(Twin::ToleranceUp, dimmed);
    DimTwins(Twin::ToleranceLo, dimmed);
    return 0;
}

// These four selectors have no immediate effect, but the layout binds callbacks by name, so the
// functions have to exist.
int CC_DROPopMode(int, int, int, void*, int, int) { return 0; }
int CC_DROPAnaMode(int, int, int, void*, int, int) { return 0; }
int CC_DROPedmodeA(int, int, int, void*, int, int) { return 0; }
int CC_DROPedmodeB(int, int, int, void*, int, int) { return 0; }

int CC_DROPpmodeA(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) PowerModeChanged(kMasterPower);
    return 0;
}

int CC_DROPpmodeB(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) PowerModeChanged(kSlavePower);
    return 0;
}

int CC_NUMTeachA(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) MirrorTeachPosition(kMasterTeach);
    return 0;
}

int CC_NUMTeachB(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) MirrorTeachPosition(kSlaveTeach);
    return 0;
}

// Unlike CC_NUMTeachA, this moves the marker on the bar graph and does not copy the value to the
// other face.
int CC_NEDITeachA(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) MoveSetpointMarker(kMasterTeach);
    return 0;
}

int CC_NEDITeachB(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) MoveSetpointMarker(kSlaveTeach);
    return 0;
}

int CC_NUMToleranceUP(int, int, int event, void*, int, int) {
    // Reacts to each value change instead of waiting for the commit, so the twin entry follows
    // while the operator is still editing.
    if (event == EVENT_VAL_CHANGED) MirrorTolerance(Twin::ToleranceUp);
    if (event == EVENT_RIGHT_CLICK) ToleranceHelp(PA_NUMTOLERANCEUP, kHelpToleranceUp);
    return 0;
}

int CC_NUMToleranceLO(int, int, int event, void*, int, int) {
    if (event == EVENT_VAL_CHANGED) MirrorTolerance(Twin::ToleranceLo);
    if (event == EVENT_RIGHT_CLICK) ToleranceHelp(PA_NUMTOLERANCELO, kHelpToleranceLo);
    return 0;
}

int CC_BINSWmMode(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = ActiveValue(Twin::SwitchMode);
    SetTwins(Twin::SwitchMode, v);
    // The setpoint entry is open in mode 1 alone; CC_DropEvalMode relies on the same pairing when
    // it forces the mode.
    DimTwins(Twin::SetpointEntry, v != 1);
    return 0;
}

// ---- memory target: a radio group with RAM as the fall-back -------------------------------

int CC_RBTRam(int, int, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    // Has to be read before SetTwins, which turns the button on and would make the answer 1 in
    // every case.
    const int on = ActiveValue(Twin::RamTarget);
    // Clicking RAM while it is already selected would leave the group empty, so the target and
    // both buttons are set even when the button has just gone off. The other buttons need clearing
    // only when RAM was newly chosen.
    target = 1;
    SetTwins(Twin::RamTarget, 1);
    if (on) {
        SetCtrlVal(pPA, PA_RBTEEPROM, 0);
        SetCtrlVal(pPA, PA_RBTFILE, 0);
        SetCtrlVal(pTSD, TSD_RBTEEPROM, 0);
    }
    return 0;
}

int CC_RBTEeprom(int, int, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    const int on = ActiveValue(Twin::EepromTarget);
    if (on) {
        SetTwins(Twin::EepromTarget, 1);
        target = 2;
        SetCtrlVal(pPA, PA_RBTRAM, 0);
        SetCtrlVal(pPA, PA_RBTFILE, 0);
        SetCtrlVal(pTSD, TSD_RBTRAM, 0);
    } else {
        // Switching EEPROM off selects RAM, so target never stays without a memory.
        target = 1;
        SetTwins(Twin::RamTarget, 1);
    }
    return 0;
}

int CC_RBTFile(int, int, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    // Looks at the main panel's button directly, without asking which face is active; the
    // fall-back to RAM is likewise shown on the main panel.
    if (ReadInt(pPA, PA_RBTFILE)) {
        target = 3;
        SetCtrlVal(pPA, PA_RBTEEPROM, 0);
        SetCtrlVal(pPA, PA_RBTRAM, 0);
    } else {
        target = 1;
        SetCtrlVal(pPA, PA_RBTRAM, 1);
    }
    return 0;
}

// ---- connect pop-up, help boxes, sub-panels, face switch -----------------------------------

int CC_TOGGBTNConnect(int, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            // Set on the click, ahead of the commit that opens the pop-up.
            stop_flag = 1;
            break;
        case EVENT_COMMIT: {
            // The state is taken before the next line presses the button again; read afterwards,
            // it would always be 1 and the early return could never be reached.
            const int on = ReadInt(pPA, PA_TOGGBTNCONNECT);
            SetCtrlVal(pPA, PA_TOGGBTNCONNECT, 1);
            if (!on) return 1;  // switched off: it only goes back on
            // Keeps the port and baud rate as they stand before the operator can change them in
            // the pop-up.
            rs232portOld = ReadInt(pConn, CONN_NUMCOMPORT);
            rs232baudrateOld = ReadInt(pConn, CONN_RINGBAUDRATE);
            Dim(pConn, CONN_BTNACCEPTCOM, true);
            Dim(pConn, CONN_BTNDISCARDCOM, false);
            DisplayConnectPopup(pConn);
            break;
        }
        case EVENT_RIGHT_CLICK: {
            int top = 0, left = 0, height = 0, width = 0;
            GetCtrlBoundingRect(pPA, control, &top, &left, &height, &width);
            // Places the box 10 to the right of the button and 60 above its top: a button at left
            // 100, width 80, top 200 gives 190 and 140.
            ToggleButtonHelp(left + width + 10, top - 60, kHelpConnect);
            break;
        }
        default:
            break;
    }
    return 0;
}

// Hides the box that received the click, using the panel and control of the event. It sets the
// state instead of flipping it, so the next ToggleButtonHelp call finds the box hidden and shows
// it.
static int HideHelpBox(int panel, int control, int event) {
    if (event == EVENT_LEFT_CLICK || event == EVENT_RIGHT_CLICK)
        SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
    return 0;
}

int CC_HelpText1(int panel, int control, int event, void*, int, int) {
    return HideHelpBox(panel, control, event);
}
int CC_HelpText2(int panel, int control, int event, void*, int, int) {
    return HideHelpBox(panel, control, event);
}
int CC_HelpText3(int panel, int control, int event, void*, int, int) {
    return HideHelpBox(panel, control, event);
}

// The literal numbers are row indices of kSubPanels.
int CC_TOGGBTN_Para0(int, int, int event, void*, int, int) { return SubPanelToggle(0, event); }
int CC_TOGGBTN_Para1(int, int, int event, void*, int, int) { return SubPanelToggle(1, event); }
int CC_TOGGBTN_Para2(int, int, int event, void*, int, int) { return SubPanelToggle(2, event); }
int CC_TOGGBTN_Calib(int, int, int event, void*, int, int) { return SubPanelToggle(3, event); }
int CC_TOGGBTN_Recorder(int, int, int event, void*, int, int) { return SubPanelToggle(4, event); }

}  // namespace kvex
