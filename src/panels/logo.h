// The logo area of the main panel and the tool tips of the desktop controls.
#pragma once

#include <string>

namespace kvex {

// Draws logo variant 0 to 3 on the main panel; any other number does nothing.
void ShowLogo(int variant);

// Creates one text label on the main panel at (top, left) with the two colours and the
// point size, and sets its text. The first argument is not used.
void ShowInfoText(int unused, int backColor, int textColor, const std::string& text, int left,
                  int top, int pointSize);

// Installs the tool tips of the desktop panels.
void InstallToolTips();

// Texts of the information lines of variants 1 to 3.
extern const char* const kInfoCompany;
extern const char* const kInfoPhone;
extern const char* const kInfoWeb;

}  // namespace kvex
