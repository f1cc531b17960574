// Both faces as one observer of the link: what the link reports, shown on the panels
// (status lines, dimming, panel fills, the connect pop-ups a lost line opens).
#pragma once

#include "link/link_events.h"

namespace kvex {

LinkEvents& FacesLinkObserver();

}  // namespace kvex
