// RUN and VIDEO on the touch face, and the idle state STOP restores there. The
// main panel's RUN, VIDEO and STOP handlers call these while tsd_flag is 1.
#pragma once

namespace kvex {

// Measured-value loop of the touch face: requests 8 and 18 with an all-zero
// payload, a recorder request 19 slipped in after a timer tick, the activity mark in
// the status line. Ends on stop_flag, a first-request time-out or 4 s of silence
// (then the touch face returns to its idle state by itself).
void PushTSD_RUN();

// Video loop of the touch face: the video page with the measured-value strip.
void PushTSD_VIDEO();

// RUN pressed on the touch face: parameter pages, connection overlay and video page
// give way to the run pages.
void TouchRunPress();

// STOP's commit on the touch face: the idle state and the stopped text.
void TouchStopState();

// Buttons enabled and at rest, idle mark shown, value backgrounds at rest and the
// tolerance lamps off (STOP's commit on the touch face).
void RestoreTouchIdleState();

// Colours both recorder indicators (touch panel and recorder page).
void ColourRecorderIndicators(int colour);
void ShowRecorderIndicators(bool visible);

}  // namespace kvex
