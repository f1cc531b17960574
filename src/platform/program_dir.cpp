#include "platform/program_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace kvex {

namespace fs = std::filesystem;

std::string PerUserConfigDir() {
    return PerUserConfigDirFor(ThisSystem(), [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
}

ProjectDirChoice ChooseProjectDir(const std::string& programDir, const std::string& perUserDir,
                                  const std::vector<std::string>& carryOver) {
    if (!programDir.empty() && FolderWritable(programDir)) return {programDir, false};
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
