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
#include "faces/common/transfer_controls.h"
#include "faces/common/ui_helpers.h"
#include "faces/touch/touch_editors.h"
#include "files/settings_file.h"
#include "link/com232.h"
#include "link/parameter_transfer.h"
#include "platform/platform_loop.h"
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

// STOP and both directions of the face switch end a loop through here. The flags change before the
// face's own stop work runs, so that work already sees a stopped state.
void StopCommit() {
    stop_flag = 1;
    video_flag = 0;
    ActiveFace().stopCommit();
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
            // The flags are set on the press already, so a loop that polls stop_flag can end
            // before the button is released; the face's own stop work waits for the commit.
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
            // Set on the press, ahead of the commit that runs the video; STOP clears it again.
            video_flag = 1;
            ActiveFace().videoPress();
            break;
        case EVENT_COMMIT:
            PrepareVideo();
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
            // The panel fields are read into the records first, so an edit made just before SEND
            // goes out with it.
            GetPanelValues(ActiveFace().panels());
            // With the preview on, ApproveSend is handed over as the approval step; otherwise
            // SendToTarget runs with its default argument.
            if (SendPreview())
                SendToTarget(ApproveSend);
            else
                SendToTarget();
            // The press switched the recorder timer off for the transfer. It comes back only while
            // tmr_flag is 1, so SEND does not start ticks when nothing is being recorded.
            if (tmr_flag == 1) EnableRecorderTimer(1);
            break;
        case EVENT_LEFT_CLICK:
            // State 1 closes the four digit editors, so none is left open over the values about to
            // be sent.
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
            // Unlike SEND, GET ends a running loop, and does so on the press, before the commit
            // asks for the frame.
            stop_flag = 1;
            EnableRecorderTimer(0);
            // Target 3 gets neither the dummy frame nor the pause; for other targets the frame is
            // followed by 50 ms before the press returns.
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
            // Shown last: ResetMaxMin reports on the status line too, and the operator should end
            // up reading the outcome of the teach.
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
    // The switch acts on a changed value alone; clicks and commits pass through without effect.
    if (event != EVENT_VAL_CHANGED) return 0;
    if (!TouchFaceChosen()) {
        // tsd_flag changes before anything else, so whatever reads it during the following calls
        // finds the new face. stop_flag is raised before the panels change, which lets a loop of
        // the old face end at its next check.
        tsd_flag = 0;
        stop_flag = 1;
        StopCommit();
        HideTouchFace();
        // The desktop line was last written before the touch face took over.
        ShowStatusDesktop();
    } else {
        tsd_flag = 1;
        stop_flag = 1;
        ShowTouchFace();
        StopCommit();
    }
    return 0;
}

// ---- operator tools ---------------------------------------------------------------------------
int CC_BTNStatReset(int, int, int event, void*, int, int) {
    // Starts over with the window in use now, whereas RUN takes the window from the settings.
    if (event == EVENT_COMMIT) ResetStatistics(TrendStatistics().Window());
    return 0;
}

int CC_BTNCompare(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ShowRamEepromDifferences();
    return 0;
}

}  // namespace kvex
