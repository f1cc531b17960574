// The path and folder rules of both systems, as plain text rules: each system's file
// calls use the ones of its own, and tests hold them side by side.
#include <string>

#include "platform/platform_system.h"

namespace kvex {

namespace {

bool IsSeparator(HostSystem system, char c) {
    return c == '/' || (system == HostSystem::Windows && c == '\\');
}

// "C:" at the start of a Windows path.
bool HasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool IsAbsolute(HostSystem system, const std::string& path) {
    if (system == HostSystem::Posix) return !path.empty() && path[0] == '/';
    // "C:\x" or "\\server\share"; "C:x" and "\x" depend on the current drive and folder.
    if (HasDrive(path)) return path.size() >= 3 && IsSeparator(system, path[2]);
    return path.size() >= 2 && IsSeparator(system, path[0]) && IsSeparator(system, path[1]);
}

std::string Join(HostSystem system, const std::string& dir, const std::string& name) {
    const char sep = system == HostSystem::Windows ? '\\' : '/';
    if (!dir.empty() && IsSeparator(system, dir.back())) return dir + name;
    return dir + sep + name;
}

}  // namespace

HostSystem ThisSystem() {
#ifdef _WIN32
    return HostSystem::Windows;
#else
    return HostSystem::Posix;
#endif
}

std::string FolderOfPath(HostSystem system, const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && !IsSeparator(system, path[end - 1])) --end;
    const std::size_t rootEnd =
        system == HostSystem::Windows && HasDrive(path) ? 2 : 0;  // after "C:"
    if (end <= rootEnd) {
        // No separator after the drive: a name in the drive's current folder.
        return rootEnd ? path.substr(0, 2) : std::string(".");
    }
    // The separator itself stays when it is the root ("/", "C:\").
    std::size_t cut = end - 1;
    while (cut > rootEnd && IsSeparator(system, path[cut - 1])) --cut;
    if (cut == rootEnd) return path.substr(0, rootEnd + 1);
    return path.substr(0, cut);
}

std::string PerUserConfigDirFor(HostSystem system,
                                const std::function<std::string(const char*)>& env) {
    static const char kFolder[] = "kvex-zr-ms-scope";
    if (system == HostSystem::Windows) {
        const std::string appData = env("APPDATA");
        if (IsAbsolute(system, appData)) return Join(system, appData, kFolder);
        const std::string profile = env("USERPROFILE");
        if (IsAbsolute(system, profile))
            return Join(system, Join(system, Join(system, profile, "AppData"), "Roaming"), kFolder);
        return kFolder;  // beside the working folder: nothing better is known
    }
    const std::string xdg = env("XDG_CONFIG_HOME");
    if (IsAbsolute(system, xdg)) return Join(system, xdg, kFolder);
    const std::string home = env("HOME");
    return Join(system, Join(system, home.empty() ? "/tmp" : home, ".config"), kFolder);
}

}  // namespace kvex
