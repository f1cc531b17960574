// Platform services the station logic is written against, by role: each role has its
// header, and this one brings them all with the provider that serves them.
//
// Every function of them forwards to the one installed PlatformProvider (Qt for the
// real program, headless for tests and benchmarks). The station never talks to a
// toolkit directly, so its logic runs unchanged over either provider.
#pragma once

#include "platform/platform_dialogs.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"

namespace kvex {

// ---- the provider every operation forwards to ------------------------------------
class PlatformProvider : public PanelServices,
                         public DialogServices,
                         public LoopServices,
                         public SerialServices,
                         public SystemServices {};

// Installs the provider every operation forwards to (not owned). nullptr uninstalls.
void InstallPlatformProvider(PlatformProvider* provider);
PlatformProvider* CurrentPlatformProvider();

}  // namespace kvex
