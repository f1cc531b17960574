// Platform services the station logic is written against, by role: each role has its
// header, and this one brings them all with a provider that serves every role.
//
// Every function of them forwards to the service installed for its role
// (platform_roles.h): Qt for the real program, headless for tests and benchmarks, the
// console provider's loop, serial and system roles for the command-line tool. The
// station never talks to a toolkit directly, so its logic runs unchanged over each.
#pragma once

#include "platform/platform_dialogs.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"

namespace kvex {

// ---- one object serving every role (small test fakes) ------------------------------
class PlatformProvider : public PanelServices,
                         public DialogServices,
                         public LoopServices,
                         public SerialServices,
                         public SystemServices {};

// Installs it for every role (not owned). nullptr uninstalls every role.
void InstallPlatformProvider(PlatformProvider* provider);
PlatformProvider* CurrentPlatformProvider();

}  // namespace kvex
