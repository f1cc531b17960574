/*
 * Writes the threshold result and the help notes to panel controls and keeps no state of its own.
 * ShowWindowInForce puts one text on both faces, then asks EntriesNotInForce which entries the
 * result leaves unused and colours each group through MarkEntries. The two help functions measure
 * the clicked control and pass a position to ToggleNote, which learns from the note box itself
 * whether it is visible.
 */
#include "faces/common/display_panels.h"

#include <initializer_list>

#include "core/records.h"
#include "core/uir.h"
#include "measure/thresholds.h"
#include "platform/platform_panels.h"

namespace kvex {

void DimMainToleranceEntries(bool dimmed) {
    SetCtrlAttribute(pPA, PA_NUMTOLERANCEUP, ATTR_DIMMED, dimmed ? 1 : 0);
    SetCtrlAttribute(pPA, PA_NUMTOLERANCELO, ATTR_DIMMED, dimmed ? 1 : 0);
}

namespace {

constexpr int kInForceText = 0x000000;
constexpr int kNotInForceText = 0x909090;

struct EntryRef {
    // Points at the handle variable, so MarkEntries uses the handle it holds at the moment of
    // marking.
    int* panel;
    int ctrl;
};

// Entries in use are written too, which turns a greyed one back to black when the mode changes.
void MarkEntries(std::initializer_list<EntryRef> entries, bool unused) {
    for (const EntryRef& e : entries)
        SetCtrlAttribute(*e.panel, e.ctrl, ATTR_TEXT_COLOR,
                         unused ? kNotInForceText : kInForceText);
}

}  // namespace

void ShowWindowInForce(const ThresholdResult& r) {
    const std::string text = WindowInForceText(r);
    SetCtrlVal(pPA, PA_TEXTWINDOW, text);
    SetCtrlVal(pTSD, TSD_TEXTWINDOW, text);
    const UnusedEntries u = EntriesNotInForce(r);
    MarkEntries({{&pCalib, CALIB_NUMSETPOINT},
                 {&pTPara0, TPARA0_NUMSETPOINT},
                 {&pTNum, TNUM_NDISPMMSETPOINT},
                 {&pTGraph, TGRAPH_NUMSETPOINT}},
                u.setpoint);
    MarkEntries({{&pPara1, PARA1_NEDITEACHA}, {&pTPara1, TPARA1_NEDITEACHA}}, u.teachMaster);
    MarkEntries({{&pPara2, PARA2_NEDITEACHB}, {&pTPara2, TPARA2_NEDITEACHB}}, u.teachSlave);
    MarkEntries({{&pPA, PA_NUMTOLERANCEUP},
                 {&pPA, PA_NUMTOLERANCELO},
                 {&pTPara0, TPARA0_NUMTOLERANCEUP},
                 {&pTPara0, TPARA0_NUMTOLERANCELO},
                 {&pTNum, TNUM_NDISPMMTOLPLUS},
                 {&pTNum, TNUM_NDISPMMTOLMINUS},
                 {&pTGraph, TGRAPH_NUMTOLPLUS},
                 {&pTGraph, TGRAPH_NUMTOLMINUS}},
                u.tolerances);
}

namespace {
// Visibility is switched last, so the box appears already placed and filled.
void ToggleNote(int box, int top, int left, const std::string& text) {
    int visible = 0;
    GetCtrlAttribute(pPA, box, ATTR_VISIBLE, &visible);
    SetCtrlAttribute(pPA, box, ATTR_LEFT, left);
    SetCtrlAttribute(pPA, box, ATTR_TOP, top);
    ResetTextBox(pPA, box, text);
    SetCtrlAttribute(pPA, box, ATTR_VISIBLE, visible ? 0 : 1);
}
}  // namespace

void ToggleButtonHelp(int panel, int control, const std::string& text) {
    // The note lives on the main panel; on the touch face it would sit hidden under
    // the touch panel, so right clicks there are ignored.
    if (panel != pPA) return;
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(panel, control, &top, &left, &height, &width);
    // A button at top 100, left 40 and width 80 gets its note at top 80, left 130.
    ToggleNote(PA_HELPTEXT1, top - 20, left + width + 10, text);
}

void ToggleGraphHelp(int panel, int control, int dx, int dy, const std::string& text) {
    if (panel != pPA) return;
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(panel, control, &top, &left, &height, &width);
    ToggleNote(PA_HELPTEXT2, top + dy, left + dx, text);
}

}  // namespace kvex
