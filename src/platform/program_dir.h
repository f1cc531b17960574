// Where the program keeps its own files (settings, default recorder file): beside the
// program when that folder is writable, as a portable install or a build tree has it;
// otherwise in the user's configuration folder.
#pragma once

#include <string>
#include <vector>

namespace kvex {

// $XDG_CONFIG_HOME/kvex-zr-ms-scope, or ~/.config/kvex-zr-ms-scope without it.
std::string PerUserConfigDir();

struct ProjectDirChoice {
    std::string dir;
    bool perUser = false;  // not the program's folder
};

// The program folder when files can be created in it; otherwise `perUserDir`, created
// if need be, with each of `carryOver` that the program folder holds and the per-user
// folder does not yet copied across (the settings shipped beside the program).
ProjectDirChoice ChooseProjectDir(const std::string& programDir, const std::string& perUserDir,
                                  const std::vector<std::string>& carryOver);

// The settings file's name in either folder.
inline const char* kSettingsFileName = "ZR-MS-Scope.ini";

}  // namespace kvex
