// The touch face's timer recorder.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "faces/touch/touch_rules.h"
#include "files/recorder_file.h"

namespace kvex {

// Time history of the recorder chart, oldest first; entry 100 is the newest.
extern std::array<std::string, kRecTimes> szRectime;

// Requests one recorder sample (command 19) and waits for the reply the receive path
// takes. 1: a sample (into *sample), 0: bytes came but no reply to the
// request (torn, another command's), -1: silence, time-out (timeout_flag is 1).
int GetRecorderData(Sample* sample);

// The touch recorder's append: "WRITE DATA..." on line 1 of its status box, then the line.
int WriteRecorderDataToFile(const std::string& path, const Sample& sample,
                            RecorderWriteLog* log = nullptr);

// A recorder reply taken by the touch RUN loop: counted, stored and charted.
void RecordSampleFromRunLoop(const Sample& sample);

// The RUN loop brought its lost line back: a recording that writes a file marks the gap
// there as the timer does.
void NoteRecorderReconnected();

// The RUN loop sent request 19: line 1 of the recorder page says so.
void NoteRecorderRequest();

// Back to the start state (no samples, empty time history and chart).
void ResetTouchRecorder();

// Callbacks of the layout resource, bound by name.
int CC_PICBTN_TSDStopRecord(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);
int CC_RBToutfile(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_TBTN_TSDStartRecord(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
int CC_TIMER1interrupt(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_TSD_PICBTNrecfile(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);

}  // namespace kvex
