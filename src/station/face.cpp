/*
 * Keeps one constant table of handlers per face and selects between them by tsd_flag at each
 * ActiveFace call, so a stored reference does not follow a later switch.
 */
#include "station/face.h"

#include "core/records.h"
#include "faces/common/panel_mapping.h"
#include "faces/common/run_control.h"
#include "faces/touch/touch_loops.h"
#include "link/com232.h"

namespace kvex {

namespace {

void DesktopVideoPress() { WriteDummyFrame(rs232port); }
// The touch face writes no dummy frame before its video loop.
void NoVideoPress() {}

// Filled by position: runPress, run, videoPress, video, stopCommit, panels.
const Face kDesktop = {DesktopRunPress, PushRUN,           DesktopVideoPress,
                       PushVIDEO,       DesktopStopCommit, DesktopPanelSet};
const Face kTouch = {TouchRunPress, PushTSD_RUN,    NoVideoPress,
                     PushTSD_VIDEO, TouchStopState, TouchPanelSet};

}  // namespace

const Face& DesktopFace() { return kDesktop; }
const Face& TouchFace() { return kTouch; }
const Face& ActiveFace() { return tsd_flag ? kTouch : kDesktop; }

}  // namespace kvex
