// The Link view: the line's health figures in a pop-up of the desktop face and in one
// line on the touch face's status strip.
#pragma once

namespace kvex {

// Fills whichever Link view shows (dialog, touch line) with the figures as they stand.
void RefreshLinkViews();

// Open, close and reset the figures.
int CC_BTNLink(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int CC_BTNLinkClose(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_BTNLinkReset(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);

}  // namespace kvex
