// The logo area of the main panel, the tool tips of the desktop controls and the keys of
// its transfer buttons.
#pragma once

#include <string>

namespace kvex {

// Draws logo variant 0 to 3 on the main panel; any other number does nothing.
void ShowLogo(int variant);

// Creates one text label on the main panel at (top, left) with the two colours and the
// point size, and sets its text. The first argument is not used.
void ShowInfoText(int unused, int backColor, int textColor, const std::string& text, int left,
                  int top, int pointSize);

// Installs the tool tips of the desktop panels; a button with a key names it after its text.
void InstallToolTips();

// Gives RUN, STOP, VIDEO, GET and SEND of the desktop face their keys: F5 RUN, F6 or Esc
// STOP, F7 VIDEO, F8 GET, F9 SEND. A key works while its button could be clicked.
void InstallShortcutKeys();

// Texts of the information lines of variants 1 to 3.
extern const char* const kInfoCompany;
extern const char* const kInfoPhone;
extern const char* const kInfoWeb;

}  // namespace kvex
