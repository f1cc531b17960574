#include "display/display_panels.h"

#include "core/records.h"
#include "core/uir.h"
#include "platform/platform_panels.h"

namespace kvex {

void DimMainToleranceEntries(bool dimmed) {
    SetCtrlAttribute(pPA, PA_NUMTOLERANCEUP, ATTR_DIMMED, dimmed ? 1 : 0);
    SetCtrlAttribute(pPA, PA_NUMTOLERANCELO, ATTR_DIMMED, dimmed ? 1 : 0);
}

namespace {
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
    ToggleNote(PA_HELPTEXT1, top - 20, left + width + 10, text);
}

void ToggleGraphHelp(int panel, int control, int dx, int dy, const std::string& text) {
    if (panel != pPA) return;
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(panel, control, &top, &left, &height, &width);
    ToggleNote(PA_HELPTEXT2, top + dy, left + dx, text);
}

}  // namespace kvex
