// Pages, connection overlay, exit and on-screen keyboard of the touch face.
#pragma once

namespace kvex {

// Process handle of the on-screen keyboard program (0 when none was started).
extern int pKeyboard;

// 1 dims, anything else enables RUN, STOP, VIDEO, RESET, TEACH, SEND, GET, both
// memory selectors and the idle mark; the RUN button returns to its rest colour.
void DimmTSD_RUNSTOPVIDEObuttons(int state);

// 1 dims, anything else enables the recorder page's settings: output-file switch,
// file-select button, both interval inputs and the increment buttons.
void DimmTSD_RECsettings(int state);

// STOP's commit on the touch STOP button, as the navigation and editors run it.
void TouchStopCommit();

// Touch-face colours.
constexpr int kTouchActive = 0xA0DC42;      // running loop, recording
constexpr int kTouchButtonRest = 0xE0E0E0;  // RUN and VIDEO at rest
constexpr int kTouchFrameRest = 0xF0F0F0;   // status frame, stopped recorder
constexpr int kTouchAlarm = 0xFF0000;
constexpr int kTouchInside = 0x008000;
constexpr int kTouchMeasRest = 0x484848;   // large measured value at rest
constexpr int kTouchStripRest = 0xA0A0A0;  // measured-value strip at rest

// Callbacks of the layout resource, bound by name.
int CC_BTNexittouch(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_TTOGG_Connect(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TTOGG_Graph(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_TTOGG_Keyboard(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_TTOGG_Num(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_TTOGG_Para0(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_TTOGG_Para1(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_TTOGG_Para2(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_TTOGG_Recorder(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);

}  // namespace kvex
