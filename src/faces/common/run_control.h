// RUN, STOP and VIDEO of the main panel: the continuous loops run inside the
// handler of their start button and end when stop_flag is set.
#pragma once

namespace kvex {

// Measured-value loop: requests 8 and 18 alternately, each reply shown before the
// next request leaves. Ends on stop_flag, a first-request time-out or 4 s of silence.
void PushRUN();

// Video loop: one measurement request and four 64-word video blocks per cycle.
void PushVIDEO();

// RUN's left click on the desktop face: the dummy frame, the strip chart's trace colours.
void DesktopRunPress();
// STOP's commit on the desktop face: transfer controls and recorder start enabled.
void DesktopStopCommit();

// Help notes of the three loop buttons.
extern const char* const kHelpRun;
extern const char* const kHelpStop;
extern const char* const kHelpVideo;

}  // namespace kvex
