#include "link/link_events.h"

namespace {

LinkEvents g_silent;
LinkEvents* g_events = &g_silent;

}  // namespace

void SetLinkEvents(LinkEvents* events) { g_events = events ? events : &g_silent; }

LinkEvents& Events() { return *g_events; }
