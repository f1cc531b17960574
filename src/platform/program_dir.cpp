#include "platform/program_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace kvex {

namespace fs = std::filesystem;

std::string PerUserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is to be ignored, as desktops do.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = MakePathname(home && *home ? home : "/tmp", ".config");
    }
    return MakePathname(base, "kvex-zr-ms-scope");
}

ProjectDirChoice ChooseProjectDir(const std::string& programDir, const std::string& perUserDir,
                                  const std::vector<std::string>& carryOver) {
    if (!programDir.empty() && ::access(programDir.c_str(), W_OK) == 0) return {programDir, false};
    std::error_code ec;
    fs::create_directories(perUserDir, ec);
    for (const std::string& name : carryOver) {
        const fs::path from = fs::path(programDir) / name;
        const fs::path to = fs::path(perUserDir) / name;
        // Never over a file of the user's own; a failed copy leaves the start values.
        if (fs::is_regular_file(from, ec) && !fs::exists(to, ec) &&
            fs::copy_file(from, to, fs::copy_options::skip_existing, ec)) {
            // A copy of a read-only original must still take the station's writes.
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, ec);
        }
    }
    return {perUserDir, true};
}

}  // namespace kvex
