// Every callback the layout resource names, and the table that binds them by name.
//
// The resource refers to callbacks by their names; RegisterStationCallbacks() registers
// each function below under its own name before the panels are loaded.
#pragma once

#include <string>
#include <vector>

#include "faces/common/connect_popup.h"
#include "faces/common/link_view.h"
#include "faces/common/run_control.h"
#include "faces/common/transfer_controls.h"
#include "faces/common/trend_graph.h"
#include "faces/common/trend_tools.h"
#include "faces/common/video_graph.h"
#include "faces/desktop/calibration_panel.h"
#include "faces/desktop/desktop_recorder.h"
#include "faces/desktop/mode_selectors.h"
#include "faces/touch/touch_editors.h"
#include "faces/touch/touch_navigation.h"
#include "faces/touch/touch_recorder.h"

namespace kvex {

// ---- panel callbacks

int CC_PANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);
int CC_TSDPANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);

// ---- control callbacks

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
int CC_ButtonReset(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_ButtonTeach(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
// The Link view's refresh tick: the figures and the publisher's state.
int CC_BTNTryConnect(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TIMERLink(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_TOGGBTNtouchpanel(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
// Statistics strip of both faces: starts the statistics afresh.
int CC_BTNStatReset(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);

// Lists the fields in which the sensor's EEPROM and RAM differ; sends no write.
int CC_BTNCompare(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);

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
