/*
 * Carries the panel side of the transfer buttons: the question before a SEND, the memory
 * comparison, the help box and the change between faces. Both comparisons turn the differences of
 * two parameter records into text for a pop-up. Much of it depends on the shared `target`,
 * `tsd_flag` and `parameter`, which have to be current when these functions are called.
 */
#include "faces/common/transfer_controls.h"

#include <vector>

#include "core/uir.h"
#include "faces/common/ui_helpers.h"
#include "files/parameter_diff.h"
#include "link/parameter_transfer.h"
#include "platform/platform_dialogs.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

constexpr int kTouchRunIdle = 0xE0E0E0;
bool sendPreview = false;

void IdleTouchRun() {
    SetCtrlAttribute(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR, kTouchRunIdle);
    SetCtrlAttribute(pTSD, TSD_IDLE, ATTR_VISIBLE, 1);
}

}  // namespace

void SetSendPreview(bool on) { sendPreview = on; }
bool SendPreview() { return sendPreview; }

std::string SendHeading(int sendTarget, bool read, size_t changes) {
    // Values other than 2 and 3 are named RAM. `changes` matters only after a successful read: 3
    // without a read gives "SEND to FILE: target not read", 1 with one change gives "SEND to RAM:
    // 1 change".
    const char* name = sendTarget == 3 ? "FILE" : sendTarget == 2 ? "EEPROM" : "RAM";
    std::string heading = std::string("SEND to ") + name + ": ";
    if (!read) return heading + "target not read";
    return heading + std::to_string(changes) + (changes == 1 ? " change" : " changes");
}

bool ApproveSend(const ParameterRecord& held, bool read) {
    // `held` is compared only when `read` is true; otherwise the list stays empty and the text
    // below says that the target's state is unknown, not that nothing would change.
    const std::vector<ParameterChange> diff =
        read ? DiffParameters(held, parameter) : std::vector<ParameterChange>();
    const std::string changes =
        read ? DiffText(diff) : "The target did not answer: what it holds now is not known.";
    return ChoicePopup("SEND - changes at the target",
                       SendHeading(target, read, diff.size()) + "\n\n" + changes, "Send",
                       "Cancel") == 1;
}

void ShowRamEepromDifferences() {
    ParameterRecord ram, eeprom;
    // A failed RAM read skips the EEPROM read. EEPROM is passed as the first record and RAM as the
    // second, matching the arrow in the title.
    const bool read = ReadTargetSets(1, &ram) && ReadTargetSets(2, &eeprom);
    const std::string text = read ? DiffText(DiffParameters(eeprom, ram))
                                  : "The sensor did not answer: nothing to compare.";
    InfoPopup("COMPARE - EEPROM -> RAM", text);
}

void EnableRecorderTimer(int enabled) {
    SetCtrlAttribute(pTRec, TREC_TIMER1INTERRUPT, ATTR_ENABLED, enabled);
}

void TransferButtonHelp(int panel, int control, const char* text) {
    if (tsd_flag || panel != pPA) return;
    int visible = 0;
    GetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_VISIBLE, &visible);
    // An open box is only closed, even if another button was pressed; that button's own text then
    // takes a second press.
    if (visible) {
        SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_VISIBLE, 0);
        return;
    }
    // To the button's right, raised a little.
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(panel, control, &top, &left, &height, &width);
    ResetTextBox(pPA, PA_HELPTEXT1, text);
    // A button at top 50, left 100 and width 80 puts the box at top 30, left 185. At top 20 or
    // less the box starts at 0, so it does not leave the panel upwards.
    SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_TOP, top > 20 ? top - 20 : 0);
    SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_LEFT, left + width + 5);
    SetCtrlAttribute(pPA, PA_HELPTEXT1, ATTR_VISIBLE, 1);
}

void PrepareVideo() {
    Dim(pRec, REC_CBTNSTARTRECORD, true);
    // The video loop reads from RAM.
    SetCtrlVal(pPA, PA_RBTRAM, 1);
    SetCtrlVal(pPA, PA_RBTEEPROM, 0);
    SetCtrlVal(pPA, PA_RBTFILE, 0);
    SetCtrlVal(pTSD, TSD_RBTRAM, 1);
    SetCtrlVal(pTSD, TSD_RBTEEPROM, 0);
    target = 1;
}

void ShowTeachCursors() {
    int panel = tsd_flag ? pTSD : pPA;
    int graphA = tsd_flag ? TSD_GRAPH_A : PA_GRAPH_A;
    int graphB = tsd_flag ? TSD_GRAPH_B : PA_GRAPH_B;
    // Both cursors of a graph share the taught position and differ only in height, 0.75 and 0.25.
    SetGraphCursor(panel, graphA, 1, parameter.PARA1.TeachValue, 0.75);
    SetGraphCursor(panel, graphA, 2, parameter.PARA1.TeachValue, 0.25);
    SetGraphCursor(panel, graphB, 1, parameter.PARA2.TeachValue, 0.75);
    SetGraphCursor(panel, graphB, 2, parameter.PARA2.TeachValue, 0.25);
}

bool TouchFaceChosen() { return ReadInt(pPA, PA_TOGGBTNTOUCHPANEL) != 0; }

void ShowTouchFace() {
    DisplayPanel(pTSD);
    DisplayPanel(pTNum);
    IdleTouchRun();
}

void HideTouchFace() {
    IdleTouchRun();
    HidePanel(pTSD);
}

}  // namespace kvex
