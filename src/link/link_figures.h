// The Link view's texts: the line's health figures as the desktop dialog and the touch
// face's status strip show them. Pure: the figures come in, the lines go out.
#pragma once

#include <string>
#include <vector>

#include "link/link_counters.h"

namespace kvex {

// The dialog's lines: counts for the session with the last minute's beside them, then
// the last minute's round trips and sample rate against what the line can carry.
std::vector<std::string> LinkViewLines(const LinkCounters& c);

// One short line for the touch face beside its light: the last minute's median round
// trip, sample rate and faults (time-outs and bad frames).
std::string TouchLinkLine(const LinkCounters& c);

// What the light means, beside it in the dialog.
const char* LinkLightText(LinkLight light);

}  // namespace kvex
