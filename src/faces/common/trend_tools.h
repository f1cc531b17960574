// The trend's buttons on both faces: Freeze holds both charts (twins kept in step),
// the save buttons write the trend's picture (or the window's) as PNG and its samples
// as CSV, each through a save dialog.
#pragma once

#include <string>

namespace kvex {

int CC_TOGGBTNFreeze(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_BTNSavePicture(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_BTNReport(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_BTNSaveData(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);

// A save's status text with the file named after it: the path when the status line
// holds it all, else the file's name.
std::string SavedText(const std::string& text, const std::string& path);

}  // namespace kvex
