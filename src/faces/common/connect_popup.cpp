// The connect pop-up of both faces: try a connection, keep or discard the settings,
// mirror the port entry, switch the sensor to another baud rate, and the help notes.
#include "faces/common/connect_popup.h"

#include <algorithm>
#include <cstring>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/face_events.h"
#include "faces/common/panel_mapping.h"
#include "faces/common/twins.h"
#include "link/com232.h"
#include "link/frame.h"
#include "platform/network_device.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"

namespace kvex {

// The initialisers are positional and every field of ConnPopup is an int, so two ids in the wrong
// order would still compile; keep them in the order panel, port, baud, status, help, tryConnect,
// accept, discard, changeBaud.
ConnPopup DesktopConnPopup() {
    return {pConn,
            CONN_NUMCOMPORT,
            CONN_RINGBAUDRATE,
            CONN_STATUS,
            CONN_HELPTEXT3,
            CONN_BTNTRYCONNECT,
            CONN_BTNACCEPTCOM,
            CONN_BTNDISCARDCOM,
            CONN_BTNCHANGEBAUDRATE};
}

ConnPopup TouchConnPopup() {
    return {pTConn,
            TCONN_NUMCOMPORT,
            TCONN_RINGBAUDRATE,
            TCONN_STATUS,
            TCONN_HELPTEXT,
            TCONN_BTNTRYCONNECT,
            TCONN_BTNACCEPTCOM,
            TCONN_BTNDISCARDCOM,
            TCONN_BTNCHANGEBAUDRATE};
}

ConnPopup ActiveConnPopup() { return tsd_flag ? TouchConnPopup() : DesktopConnPopup(); }

namespace {

// The line beside the port field holds this much; the Ports dialog shows the rest.
constexpr std::string::size_type kPortEntryWidth = 56;

// Cuts the note so that text, brackets and note fit kPortEntryWidth. With 20 characters of text
// the room is 36: a note over 33 characters is cut to 30 plus "...", and the line is 20 + 3 + 33 =
// 56 long. With 50 or more characters of text nothing but "..." is left of a long note. The
// std::min keeps the unsigned subtraction from wrapping when the text alone is wider than the
// field.
std::string WithNote(const std::string& text, std::string note) {
    if (note.empty()) return text;
    const std::string::size_type room = kPortEntryWidth - std::min(kPortEntryWidth, text.size());
    if (note.size() + 3 > room) note = note.substr(0, room > 6 ? room - 6 : 0) + "...";
    return text + " (" + note + ")";
}

}  // namespace

// The cases run from names that need no lookup, the simulator and device servers, to the slower
// device listing, and last to a plain check of the file.
std::string PortEntryText(int port) {
    const std::string dev = ComDeviceName(port);
    const std::string head = "COM " + std::to_string(port) + " - ";
    if (dev == "simulator") return head + dev + " (simulated sensor pair)";
    // A device server is reached when the port opens: nothing to look for here.
    if (IsNetworkDeviceName(dev))
        return WithNote(head + dev,
                        ParseNetworkDevice(dev, nullptr) ? "device server" : "bad address");
    for (const ComDeviceInfo& d : ListComDevices()) {
        // A port may be set up under either name of a device, so both are compared; the line then
        // shows d.device, with the stable name in the note.
        if (dev != d.device && dev != d.stableName) continue;
        std::string note = d.description;
        if (!d.stableName.empty()) {
            // Keeps what follows the last slash. Without a slash rfind gives npos, and npos + 1
            // wraps to 0, so the whole name is kept.
            const std::string byId = d.stableName.substr(d.stableName.rfind('/') + 1);
            note += (note.empty() ? "by-id " : ", by-id ") + byId;
        }
        return WithNote(head + d.device, note);
    }
    // Reached just for a name the listing does not hold. It may still exist as a file, and is then
    // shown without a note.
    if (GetFileInfo(dev, nullptr) != 1) return head + dev + " (not present)";
    return head + dev;
}

std::string NotReachedHint(int port, const std::string& device, long baud) {
    const std::string what =
        IsNetworkDeviceName(device)
            ? "check the device server, its line to the sensors and their power"
            : "check the cable and the sensors' power";
    return "COM " + std::to_string(port) + " - " + device + " at " + std::to_string(baud) +
           " Bd: " + what +
           ", choose the port in Ports..., or try the simulated pair (device "
           "simulator).";
}

// One text, built from the desktop pop-up's entries, goes to the boxes of both faces. With
// notReached false the text is empty and both boxes are hidden.
void ShowConnectHint(bool notReached) {
    int port = rs232port;
    GetCtrlVal(pConn, CONN_NUMCOMPORT, &port);
    int baudIndex = rs232baudrate;
    GetCtrlVal(pConn, CONN_RINGBAUDRATE, &baudIndex);
    const std::string text =
        notReached ? NotReachedHint(port, ComDeviceName(port), BaudRateOf(baudIndex)) : "";
    ResetTextBox(pConn, CONN_TEXTHINT, text);
    ResetTextBox(pTConn, TCONN_TEXTHINT, text);
    // An empty box would only be a blank frame under the buttons.
    SetCtrlAttribute(pConn, CONN_TEXTHINT, ATTR_VISIBLE, notReached ? 1 : 0);
    SetCtrlAttribute(pTConn, TCONN_TEXTHINT, ATTR_VISIBLE, notReached ? 1 : 0);
}

void ListPortDevices() {
    int port = 1;
    GetCtrlVal(pConn, CONN_NUMCOMPORT, &port);
    const std::string text = PortEntryText(port);
    SetCtrlVal(pConn, CONN_TEXTDEVICE, text);
    SetCtrlVal(pTConn, TCONN_TEXTDEVICE, text);
}

void ShowPortDevices() {
    // Listing the devices is slow (udev); a hidden pop-up is listed when it opens.
    if (ConnectPopupShown()) ListPortDevices();
}

namespace {

// A failed attribute query counts as hidden, so DisplayConnectPopup then lists the devices rather
// than skipping the listing.
bool Shown(int panel) {
    int visible = 0;
    return GetPanelAttribute(panel, ATTR_PANEL_VISIBLE, &visible) >= 0 && visible != 0;
}

}  // namespace

int DisplayConnectPopup(int panel) {
    // Has to come before DisplayPanel: once the panel is on view, Shown would report it as visible
    // and the listing would be skipped.
    if (!Shown(panel)) ListPortDevices();
    return DisplayPanel(panel);
}

bool ConnectPopupShown() { return Shown(pConn) || Shown(pTConn); }

static void DimAcceptButtons(int dimmed) {
    SetCtrlAttribute(pConn, CONN_BTNACCEPTCOM, ATTR_DIMMED, dimmed);
    SetCtrlAttribute(pTConn, TCONN_BTNACCEPTCOM, ATTR_DIMMED, dimmed);
}

static void ReadPopupSettings(const ConnPopup& popup) {
    GetCtrlVal(popup.panel, popup.port, &rs232port);
    GetCtrlVal(popup.panel, popup.baud, &rs232baudrate);
}

// Closes the port in use, takes port and rate from the active pop-up and tries them through
// ConnectStation. The accept buttons follow the outcome: dimmed on Refused, enabled when the pair
// answered, left as they were on another failure.
bool TryToConnect() {
    // Let a running loop leave before the port changes under it.
    stop_flag = 1;
    ProcessSystemEvents();

    // Saved before ReadPopupSettings overwrites the records, since DiscardComSettings goes back to
    // these two values.
    rs232portOld = rs232port;
    rs232baudrateOld = rs232baudrate;
    // Must run while rs232port still names the port in use; after ReadPopupSettings it would close
    // the newly chosen number instead.
    CloseCom(rs232port);

    ConnPopup popup = ActiveConnPopup();
    ReadPopupSettings(popup);
    SetStatus("Init RS-232-COM-Port ...");
    SetCtrlVal(popup.panel, popup.status, szStatus);
    ShowStatusActive();

    const ConnectOutcome connected = ConnectStation(rs232port, rs232baudrate);
    if (connected.kind == OutcomeKind::Refused) {
        DimAcceptButtons(1);
        ShowConnectHint(true);
        return false;
    }
    const bool reached = connected.ok();
    ShowConnectHint(!reached);
    if (reached) {
        DimAcceptButtons(0);
        // Takes back the alarm colour that StatusAlarm in face_events.cpp gives the frame of the
        // touch status line.
        SetCtrlAttribute(pTSD, TSD_STATUS, ATTR_FRAME_COLOR, kTouchStatusRest);
    }
    return reached;
}

// Opens no port: it copies the active pop-up's entries into the records, makes this port the one a
// later discard returns to, and closes the pop-ups of both faces.
void AcceptComSettings() {
    ReadPopupSettings(ActiveConnPopup());
    rs232portOld = rs232port;  // the remembered baud-rate index stays as it was
    if (!tsd_flag) SetCtrlAttribute(pConn, CONN_HELPTEXT3, ATTR_VISIBLE, 0);
    SetTwins(Twin::ConnectToggle, 0);
    HidePanel(pConn);
    HidePanel(pTConn);
    // Undoes the DimmButtons(1) with which a failed line check or a lost port opened the pop-ups.
    DimmButtons(0);
}

// Puts the saved port and rate back into the records first and then fills the active pop-up's
// entries from them. Only the active face's toggle and panel are reset.
void DiscardComSettings() {
    rs232port = rs232portOld;
    rs232baudrate = rs232baudrateOld;
    ConnPopup popup = ActiveConnPopup();
    SetCtrlVal(popup.panel, popup.port, rs232port);
    SetCtrlVal(popup.panel, popup.baud, rs232baudrate);
    // Has to precede HidePanel, because ShowPortDevices does nothing once neither pop-up is shown.
    ShowPortDevices();
    SetCtrlAttribute(popup.panel, popup.accept, ATTR_DIMMED, 1);
    if (tsd_flag) {
        SetCtrlVal(pTSD, TSD_TTOGG_CONNECT, 0);
    } else {
        SetCtrlVal(pPA, PA_TOGGBTNCONNECT, 0);
        SetCtrlAttribute(pConn, CONN_HELPTEXT3, ATTR_VISIBLE, 0);
    }
    HidePanel(popup.panel);
}

void MirrorPortEntry(int panel, int control) {
    int port = 0;
    GetCtrlVal(panel, control, &port);
    // The twins are written first because ListPortDevices reads the port from the desktop field,
    // whichever face the entry was made on.
    SetTwins(Twin::ConnectPort, port);
    ShowPortDevices();
}

void ChangeBaudRate() {
    // The desktop pop-up holds the settings for this action on both faces.
    int newIndex = 0;
    GetCtrlVal(pConn, CONN_RINGBAUDRATE, &newIndex);
    GetCtrlVal(pConn, CONN_NUMCOMPORT, &rs232port);
    // Set ahead of the switch: on Ok it simply stays, while the TimedOut case below puts back the
    // index of the rate the port still runs at.
    rs232baudrate = newIndex;

    // This is the three-argument overload, which does the work on the line; the lambda gives it a
    // way to show progress on the desktop status line and in the pop-up.
    const Outcome changed = ChangeBaudRate(rs232port, newIndex, [] {
        StatusDesktop("Try to change baudrate...");
        SetCtrlVal(pConn, CONN_STATUS, szStatus);
    });
    switch (changed.kind) {
        case OutcomeKind::TimedOut:
            SetStatus(changed.text);
            // The port still runs at the old rate: keep the index saying so, so that the
            // settings and the next start match the line. The pop-up keeps the operator's
            // choice for a later try.
            if (OpenBaudIndex() >= 0) rs232baudrate = OpenBaudIndex();
            break;
        case OutcomeKind::Ok:
            SetStatus(changed.text);
            SetCtrlAttribute(pConn, CONN_BTNTRYCONNECT, ATTR_DIMMED, 0);
            SetCtrlAttribute(pTConn, TCONN_BTNTRYCONNECT, ATTR_DIMMED, 0);
            break;
        default:
            break;  // the port did not open again: szStatus says why
    }
    ShowStatusAll();
}

// ---- help notes ---------------------------------------------------------------------------
const char* const kHelpTry =
    "TRY TO CONNECT BUTTON:\nOutputs a serial data-frame to sensor and\nwaiting for an echo! The "
    "data-frame is sent\nwith the preset baudrate and rs232port port number.";
const char* const kHelpAccept =
    "ACCEPT COM SETTINGS BUTTON:\nExit the CONNECT-popup-window !\nStore actual settings for "
    "baudrate and rs232port port number.";
const char* const kHelpDiscard =
    "DISCARD BUTTON:\nExit the CONNECT-popup-window !\nUse old settings for baudrate and rs232port "
    "port number.";

// One note box serves all the buttons, so a right click on a second button while a note is up just
// hides it, and the next click shows the new text. The box goes 5 px right of the button: with
// left 20 and width 100 it stands at 125.
void ToggleConnHelp(int panel, int control, const char* text) {
    if (panel != pConn) return;
    int visible = 0;
    GetCtrlAttribute(pConn, CONN_HELPTEXT3, ATTR_VISIBLE, &visible);
    if (visible) {
        SetCtrlAttribute(pConn, CONN_HELPTEXT3, ATTR_VISIBLE, 0);
        return;
    }
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(panel, control, &top, &left, &height, &width);
    ResetTextBox(pConn, CONN_HELPTEXT3, text);
    SetCtrlAttribute(pConn, CONN_HELPTEXT3, ATTR_TOP, top);
    SetCtrlAttribute(pConn, CONN_HELPTEXT3, ATTR_LEFT, left + width + 5);
    SetCtrlAttribute(pConn, CONN_HELPTEXT3, ATTR_VISIBLE, 1);
}

// ---- callbacks ------------------------------------------------------------------------------
int CC_BTNAcceptCom(int panel, int control, int event, void*, int, int) {
    switch (event) {
        // The press only raises stop_flag and the settings change on EVENT_COMMIT, so a running
        // loop has been told to leave before then.
        case EVENT_LEFT_CLICK:
            stop_flag = 1;
            break;
        case EVENT_COMMIT:
            AcceptComSettings();
            break;
        case EVENT_RIGHT_CLICK:
            ToggleConnHelp(panel, control, kHelpAccept);
            break;
    }
    return 0;
}

int CC_BTNDiscardCom(int panel, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            stop_flag = 1;
            break;
        case EVENT_COMMIT:
            DiscardComSettings();
            break;
        case EVENT_RIGHT_CLICK:
            ToggleConnHelp(panel, control, kHelpDiscard);
            break;
    }
    return 0;
}

int CC_BTNChangeBaudrate(int, int, int event, void*, int, int) {
    // As with the other buttons, the loop is told to stop on the press, ahead of the commit that
    // uses the port.
    if (event == EVENT_LEFT_CLICK) stop_flag = 1;
    if (event == EVENT_COMMIT) ChangeBaudRate();
    return 0;
}

int CC_NUMComPort(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) MirrorPortEntry(panel, control);
    return 0;
}

int CC_CHKAutoReconnect(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int on = 0;
    GetCtrlVal(panel, control, &on);
    // Brings the control's value to 0 or 1, so that the flag and the twins hold the same two
    // values.
    autoreconnect_flag = on ? 1 : 0;
    SetTwins(Twin::AutoReconnect, autoreconnect_flag);
    return 0;
}

}  // namespace kvex
