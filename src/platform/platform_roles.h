// Installing the platform services by role. A program installs the roles it uses (the
// command-line tool has no panels, dialogs or pop-ups); a call to a role that is not
// installed fails as a call before installation does, and names the role it missed.
#pragma once

#include <string>

#include "platform/platform_dialogs.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"

namespace kvex {

// Not owned; a null role is not installed.
struct PlatformServices {
    PanelServices* panels = nullptr;
    DialogServices* dialogs = nullptr;
    LoopServices* loop = nullptr;
    SerialServices* serial = nullptr;
    SystemServices* system = nullptr;
};

// Replaces every role at once; PlatformServices{} uninstalls them all.
void InstallPlatformServices(const PlatformServices& services);
const PlatformServices& InstalledPlatformServices();

// The role ("panels", "dialogs", "loop", "serial", "system") the last call found not
// installed; empty when every call since the last installation found its role.
std::string MissingPlatformRole();

// Installs the roles a provider serves (its services()); a null pointer of the
// all-role provider type uninstalls every role.
template <typename Provider>
auto InstallPlatformProvider(Provider* provider) -> decltype(provider->services(), void()) {
    InstallPlatformServices(provider ? provider->services() : PlatformServices{});
}

}  // namespace kvex
