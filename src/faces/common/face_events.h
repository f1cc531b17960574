// Both faces as one observer of the link: what the link reports, shown on the panels
// (status lines, dimming, panel fills, the connect pop-ups a lost line opens).
#pragma once

#include "link/link_events.h"

namespace kvex {

// Frame colour of the touch status line: light grey at rest, red after a time-out.
constexpr int kTouchStatusRest = 0xF0F0F0;
constexpr int kTouchStatusAlarm = 0xFF0000;

LinkEvents& FacesLinkObserver();

}  // namespace kvex
