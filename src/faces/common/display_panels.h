// Control-level helpers of the desktop displays.
#pragma once

#include <string>

namespace kvex {

// Dims (true) or enables the main panel's upper and lower tolerance entries.
void DimMainToleranceEntries(bool dimmed);

struct ThresholdResult;

// Shows the window in force on both faces and marks the entries it does not use:
// their values stand greyed (they stay editable, a later mode may use them).
void ShowWindowInForce(const ThresholdResult& r);

// Help notes of the main panel: a right click shows the note beside the clicked
// control, a second one hides it again; the text is set every time.
// Button note: 10 px right of the button's right edge, 20 px above its top.
void ToggleButtonHelp(int panel, int control, const std::string& text);
// Graph note: `dy` below the graph's top, `dx` right of its left edge.
void ToggleGraphHelp(int panel, int control, int dx, int dy, const std::string& text);

}  // namespace kvex
