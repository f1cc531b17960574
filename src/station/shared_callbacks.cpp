// The transfer buttons both faces share: RUN, STOP, VIDEO, SEND, GET, TEACH, RESET,
// and the touch-panel switch of the main panel.
#include <string>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/display_panels.h"
#include "faces/common/panel_mapping.h"
#include "faces/common/parameter_files.h"
#include "faces/common/run_control.h"
#include "faces/common/statistics_strip.h"
#include "faces/common/ui_helpers.h"
#include "faces/touch/touch_editors.h"
#include "files/parameter_diff.h"
#include "files/settings_file.h"
#include "link/com232.h"
#include "link/parameter_transfer.h"
#include "platform/platform_dialogs.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"
#include "station/callbacks.h"
#include "station/face.h"

namespace kvex {

const char* const kHelpSend =
    "SEND-BUTTON:\nSend parameter-frame to EEPROM-\nor RAM-memory of the K-VEX-sensor!";
const char* const kHelpGet =
    "GET-BUTTON:\nGet parameter-frame of K-VEX-\nsensor from EEPROM-memory\nor RAM-memory ...";
const char* const kHelpTeach =
    "TEACH-BUTTON:\nStart teach procedure at K-VEX-\nsensor. The actual pixel-position ==\nnew "
    "teach value!";
const char* const kHelpReset =
    "RESET-BUTTON:\nReset the actual maxima und minima\nvalues at the K-VEX-hardware.\nNo "
    "software/hardware reset is done !";

namespace {

constexpr int kTouchRunIdle = 0xE0E0E0;
bool sendPreview = false;

}  // namespace

std::string SendHeading(int sendTarget, bool read, size_t changes) {
    const char* name = sendTarget == 3 ? "FILE" : sendTarget == 2 ? "EEPROM" : "RAM";
    std::string heading = std::string("SEND to ") + name + ": ";
    if (!read) return heading + "target not read";
    return heading + std::to_string(changes) + (changes == 1 ? " change" : " changes");
}

namespace {

// Lists what SEND would change at the target and lets the operator decide.
bool ApproveSend(const ParameterRecord& held, bool read) {
    const std::vector<ParameterChange> diff =
        read ? DiffParameters(held, parameter) : std::vector<ParameterChange>();
    const std::string changes =
        read ? DiffText(diff) : "The target did not answer: what it holds now is not known.";
    return ChoicePopup("SEND - changes at the target",
                       SendHeading(target, read, diff.size()) + "\n\n" + changes, "Send",
                       "Cancel") == 1;
}

void EnableRecorderTimer(int enabled) {
    SetCtrlAttribute(pTRec, TREC_TIMER1INTERRUPT, ATTR_ENABLED, enabled);
}

// Toggles the main panel's button help box beside the pressed button (to its right,
// raised a little). Help notes live on the desktop face only.
void TransferButtonHelp(int panel, int control, const char* text) {
    if (tsd_flag || panel != pPA) return;
    int visible = 0;
    GetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_VISIBLE, &visible);
    if (visible) {
        SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_VISIBLE, 0);
        return;
    }
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(panel, control, &top, &left, &height, &width);
    ResetTextBox(pPA, PA_HELPTEXT1, text);
    SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_TOP, top > 20 ? top - 20 : 0);
    SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_LEFT, left + width + 5);
    SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_VISIBLE, 1);
}

// Memory target RAM on both faces, as the VIDEO commit requires.
void SelectRamTarget() {
    SetCtrlVal(pPA, PA_RBTRAM, 1);
    SetCtrlVal(pPA, PA_RBTEEPROM, 0);
    SetCtrlVal(pPA, PA_RBTFILE, 0);
    SetCtrlVal(pTSD, TSD_RBTRAM, 1);
    SetCtrlVal(pTSD, TSD_RBTEEPROM, 0);
    target = 1;
}

void StopCommit() {
    stop_flag = 1;
    video_flag = 0;
    ActiveFace().stopCommit();
}

// The teach cursors of the face in use stand at the taught positions.
void ShowTeachCursors() {
    int panel = tsd_flag ? pTSD : pPA;
    int graphA = tsd_flag ? TSD_GRAPH_A : PA_GRAPH_A;
    int graphB = tsd_flag ? TSD_GRAPH_B : PA_GRAPH_B;
    SetGraphCursor(panel, graphA, 1, parameter.PARA1.TeachValue, 0.75);
    SetGraphCursor(panel, graphA, 2, parameter.PARA1.TeachValue, 0.25);
    SetGraphCursor(panel, graphB, 1, parameter.PARA2.TeachValue, 0.75);
    SetGraphCursor(panel, graphB, 2, parameter.PARA2.TeachValue, 0.25);
}

}  // namespace

// ---- loops ---------------------------------------------------------------------------------
int CC_BTNRun(int panel, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            ActiveFace().runPress();
            break;
        case EVENT_COMMIT:
            ResetStatistics(SettingsStatisticsWindow());  // a new RUN, new statistics
            ActiveFace().run();
            break;
        case EVENT_RIGHT_CLICK:
            ToggleButtonHelp(panel, control, kHelpRun);
            break;
    }
    return 0;
}

int CC_BTNStop(int panel, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_COMMIT:
            StopCommit();
            break;
        case EVENT_LEFT_CLICK:
        case EVENT_KEYPRESS:
            stop_flag = 1;
            video_flag = 0;
            break;
        case EVENT_RIGHT_CLICK:
            ToggleButtonHelp(panel, control, kHelpStop);
            break;
    }
    return 0;
}

int CC_BTNVideo(int panel, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            video_flag = 1;
            ActiveFace().videoPress();
            break;
        case EVENT_COMMIT:
            Dim(pRec, REC_CBTNSTARTRECORD, true);
            SelectRamTarget();
            ActiveFace().video();
            break;
        case EVENT_RIGHT_CLICK:
            ToggleButtonHelp(panel, control, kHelpVideo);
            break;
    }
    return 0;
}

// ---- parameter transfer ----------------------------------------------------------------------
int CC_BTNSend(int panel, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_COMMIT:
            GetPanelValues(ActiveFace().panels());
            if (sendPreview)
                SendToTarget(ApproveSend);
            else
                SendToTarget();
            if (tmr_flag == 1) EnableRecorderTimer(1);
            break;
        case EVENT_LEFT_CLICK:
            DimmTSD_MVALDigits(1);
            DimmTSD_SETPTDigits(1);
            DimmTSD_TOLPLUSDigits(1);
            DimmTSD_TOLMINUSDigits(1);
            EnableRecorderTimer(0);
            break;
        case EVENT_RIGHT_CLICK:
            TransferButtonHelp(panel, control, kHelpSend);
            break;
    }
    return 0;
}

int CC_BTNGet(int panel, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_COMMIT:
            GetFromTarget();
            if (tmr_flag == 1) EnableRecorderTimer(1);
            break;
        case EVENT_LEFT_CLICK:
            stop_flag = 1;
            EnableRecorderTimer(0);
            if (target != 3) {
                WriteDummyFrame(rs232port);
                Delay(0.05);
            }
            break;
        case EVENT_RIGHT_CLICK:
            TransferButtonHelp(panel, control, kHelpGet);
            break;
    }
    return 0;
}

int CC_ButtonTeach(int panel, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_COMMIT: {
            GetPanelValues(ActiveFace().panels());
            const Outcome taught = TeachSetpoint();
            ShowTeachCursors();
            ResetMaxMin();
            StatusActive(taught.text);
            break;
        }
        case EVENT_LEFT_CLICK:
            WriteDummyFrame(rs232port);
            break;
        case EVENT_RIGHT_CLICK:
            TransferButtonHelp(panel, control, kHelpTeach);
            break;
    }
    return 0;
}

int CC_ButtonReset(int panel, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_COMMIT:
            ResetMaxMin();
            break;
        case EVENT_LEFT_CLICK:
            WriteDummyFrame(rs232port);
            break;
        case EVENT_RIGHT_CLICK:
            TransferButtonHelp(panel, control, kHelpReset);
            break;
    }
    return 0;
}

// ---- face switch ------------------------------------------------------------------------------
int CC_TOGGBTNtouchpanel(int, int, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    if (ReadInt(pPA, PA_TOGGBTNTOUCHPANEL) == 0) {
        tsd_flag = 0;
        stop_flag = 1;
        StopCommit();
        SetCtrlAttribute(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR, kTouchRunIdle);
        SetCtrlAttribute(pTSD, TSD_IDLE, ATTR_VISIBLE, 1);
        HidePanel(pTSD);
        // The desktop line was last written before the touch face took over.
        ShowStatusDesktop();
    } else {
        tsd_flag = 1;
        stop_flag = 1;
        DisplayPanel(pTSD);
        DisplayPanel(pTNum);
        SetCtrlAttribute(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR, kTouchRunIdle);
        SetCtrlAttribute(pTSD, TSD_IDLE, ATTR_VISIBLE, 1);
        StopCommit();
    }
    return 0;
}

// ---- operator tools ---------------------------------------------------------------------------
void SetSendPreview(bool on) { sendPreview = on; }
bool SendPreview() { return sendPreview; }

int CC_BTNStatReset(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ResetStatistics(TrendStatistics().Window());
    return 0;
}

int CC_BTNCompare(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    ParameterRecord ram, eeprom;
    const bool read = ReadTargetSets(1, &ram) && ReadTargetSets(2, &eeprom);
    const std::string text = read ? DiffText(DiffParameters(eeprom, ram))
                                  : "The sensor did not answer: nothing to compare.";
    InfoPopup("COMPARE - EEPROM -> RAM", text);
    return 0;
}

}  // namespace kvex
