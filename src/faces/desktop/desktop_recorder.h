// The desktop recorder: a fixed number of samples into the recorder file, polled by
// the station or sent by the sensor pair.
#pragma once

#include <cstdint>

#include "files/recorder_file.h"

namespace kvex {

struct RecTime {
    uint16_t days, hours, minutes, seconds;
};
// Splits a number of seconds into days, hours, minutes and seconds.
inline RecTime SplitRecTime(int32_t s) {
    if (s < 0) s = 0;
    const int32_t rest = s % 86400;
    return {static_cast<uint16_t>(s / 86400), static_cast<uint16_t>(rest / 3600),
            static_cast<uint16_t>(rest % 3600 / 60), static_cast<uint16_t>(rest % 60)};
}
// Shows a number of seconds in the recorder panel's four time fields.
void CalcRecTime(int32_t seconds);

// Appends the recorder file header to rec_fname. mode is the desktop recorder's RS-232
// output mode (1: external trigger) or 0 from the touch recorder. The interval comes from
// the desktop recorder panel or, with the touch face active, from incTIME.
// Returns 1 when every line reached the file, 0 otherwise; failed lines go to log.
int writeFileHeader(uint16_t mode, RecorderWriteLog* log = nullptr);

// Expected recording time is shown only below these limits.
constexpr double kRecTimeLimit = 3600.0;  // seconds per sample
constexpr int kRecSamplesLimit = 32000;

// Final states of a recording, in stop_flag.
enum RecorderStop : int {
    kRecRunning = 0,
    kRecStopped = 1,
    kRecCompleted = 2,
    kRecTimeout = 3,
};

// Callbacks of the layout resource, bound by name.
int CC_CBTNStartRecord(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_NEDITRecSamples(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_NEDITRecTime(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_PICBTNrecfile(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_PICBTNStopRecord(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);

}  // namespace kvex
