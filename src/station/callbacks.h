// Every callback the layout resource names, and the table that binds them by name.
//
// The resource refers to callbacks by their names; RegisterStationCallbacks() registers
// each function below under its own name before the panels are loaded.
#pragma once

#include <string>
#include <vector>

#include "display/run_control.h"
#include "display/trend_graph.h"
#include "display/video_graph.h"
#include "panels/calibration_panel.h"
#include "panels/desktop_recorder.h"
#include "panels/mode_selectors.h"
#include "touch/touch_editors.h"
#include "touch/touch_navigation.h"
#include "touch/touch_recorder.h"

namespace kvex {

// ---- panel callbacks

int CC_PANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);
int CC_TSDPANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);

// ---- control callbacks

int CC_BTNAcceptCom(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_BTNChangeBaudrate(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CC_BTNDiscardCom(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_BTNGet(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int CC_BTNRun(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int CC_BTNStop(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int CC_BTNVideo(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
int CC_BTNSend(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int CC_BTNPorts(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
int CC_BTNTryConnect(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_ButtonReset(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_ButtonTeach(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_NUMComPort(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
// The Link view (link_view.cpp): open, close, reset the figures, and its refresh tick.
int CC_BTNLink(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int CC_BTNLinkClose(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_BTNLinkReset(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_TIMERLink(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
// Fills whichever Link view shows (dialog, touch line) with the figures as they stand.
void RefreshLinkViews();
int CC_CHKAutoReconnect(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_TOGGBTNtouchpanel(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
// Statistics strip of both faces: starts the statistics afresh.
int CC_BTNStatReset(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);

// Lists the fields in which the sensor's EEPROM and RAM differ; sends no write.
int CC_BTNCompare(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);

// The trend's buttons on both faces: Freeze holds both charts (twins kept in step),
// the save buttons write the trend's picture (or the window's) as PNG and its samples
// as CSV, each through a save dialog.
int CC_TOGGBTNFreeze(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_BTNSavePicture(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_BTNReport(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_BTNSaveData(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);

// Whether SEND first shows what it would change at the target (off until the start-up
// takes it from the settings, where it defaults to on).
void SetSendPreview(bool on);
// A save's status text with the file named after it: the path when the status line
// holds it all, else the file's name.
std::string SavedText(const std::string& text, const std::string& path);
// The first line of the list before a SEND: "SEND to EEPROM: 2 changes".
std::string SendHeading(int sendTarget, bool read, size_t changes);
bool SendPreview();

// Registers every callback above under its name (RegisterCtrlCallback,
// RegisterPanelCallback) and connects the faces to the link. Safe to call more than once.
void RegisterStationCallbacks();

// The names RegisterStationCallbacks() registers, panel callbacks first.
const std::vector<std::string>& StationCallbackNames();

// Help notes of the four transfer buttons on the main panel.
extern const char* const kHelpSend;
extern const char* const kHelpGet;
extern const char* const kHelpTeach;
extern const char* const kHelpReset;

}  // namespace kvex
