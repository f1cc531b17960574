// Mode selectors, memory target, sub-panel toggles and the face switch.
#pragma once

// Shows sub-panel `which` (0 general, 1 master, 2 slave, 3 calibration, 4 recorder)
// and sets the five toggles to match, as the operator's toggle would.
void SetSubPanel(int which);
