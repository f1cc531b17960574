// Where the station's files go on each system: the folder beside which an atomic replace
// makes its temporary file, and the per-user settings folder; both systems' paths are
// checked here, and the POSIX replace itself on this machine's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/platform_system.h"

using namespace kvex;

namespace {

namespace fs = std::filesystem;

// The path is cut at its last separator and a run of separators there goes with it, while an inner
// run stays, so /srv//conf//ZR-MS-Scope.ini gives /srv//conf. A root keeps its separator, as in /
// and C:\, because C: alone would mean the drive's current folder. A bare name gives a dot.
TEST(SystemRules, TheFolderOfAPathAsEachSystemWritesIt) {
    struct Case {
        HostSystem system;
        const char* path;
        const char* folder;
    } cases[] = {
        {HostSystem::Posix, "/home/op/ZR-MS-Scope.ini", "/home/op"},
        {HostSystem::Posix, "ZR-MS-Scope.ini", "."},
        {HostSystem::Posix, "/ZR-MS-Scope.ini", "/"},
        {HostSystem::Posix, "conf/ZR-MS-Scope.ini", "conf"},
        {HostSystem::Posix, "/srv//conf//ZR-MS-Scope.ini", "/srv//conf"},
        // A backslash is part of a name on POSIX.
        {HostSystem::Posix, "C:\\conf\\ZR-MS-Scope.ini", "."},
        {HostSystem::Windows, "C:\\Users\\op\\ZR-MS-Scope.ini", "C:\\Users\\op"},
        {HostSystem::Windows, "C:\\ZR-MS-Scope.ini", "C:\\"},
        {HostSystem::Windows, "C:/Users/op/ZR-MS-Scope.ini", "C:/Users/op"},
        {HostSystem::Windows, "D:ZR-MS-Scope.ini", "D:"},  // the drive's current folder
        {HostSystem::Windows, "ZR-MS-Scope.ini", "."},
        {HostSystem::Windows, "conf\\ZR-MS-Scope.ini", "conf"},
        {HostSystem::Windows, "\\\\server\\share\\ZR-MS-Scope.ini", "\\\\server\\share"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOfPath(c.system, c.path), c.folder)
            << (c.system == HostSystem::Windows ? "Windows " : "POSIX ") << c.path;
    }
}

// On Windows an absolute APPDATA wins, then USERPROFILE with AppData\Roaming added, then the bare
// folder name. On POSIX an absolute XDG_CONFIG_HOME wins, then HOME with .config, then
// /tmp/.config. Rows that also set the other system's variables check that these are ignored.
TEST(SystemRules, ThePerUserSettingsFolderOfEachSystem) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        HostSystem system;
        // The environment is a plain map, so both systems can be checked on one machine without
        // touching the process's variables.
        Env env;
        const char* dir;
    } cases[] = {
        {HostSystem::Windows,
         {{"APPDATA", "C:\\Users\\op\\AppData\\Roaming"}, {"XDG_CONFIG_HOME", "/srv/conf"}},
         "C:\\Users\\op\\AppData\\Roaming\\kvex-zr-ms-scope"},
        {HostSystem::Windows,
         {{"APPDATA", "D:\\Profiles\\op\\"}},
         "D:\\Profiles\\op\\kvex-zr-ms-scope"},
        {HostSystem::Windows,
         {{"APPDATA", "\\\\srv\\profiles\\op"}},
         "\\\\srv\\profiles\\op\\kvex-zr-ms-scope"},
        {HostSystem::Windows,
         {{"USERPROFILE", "C:\\Users\\op"}},
         "C:\\Users\\op\\AppData\\Roaming\\kvex-zr-ms-scope"},
        // A relative or drive-relative value names no fixed folder.
        {HostSystem::Windows,
         {{"APPDATA", "AppData"}, {"USERPROFILE", "C:\\Users\\op"}},
         "C:\\Users\\op\\AppData\\Roaming\\kvex-zr-ms-scope"},
        {HostSystem::Windows, {{"APPDATA", "C:AppData"}}, "kvex-zr-ms-scope"},
        {HostSystem::Windows, {{"HOME", "/home/op"}}, "kvex-zr-ms-scope"},
        {HostSystem::Posix,
         {{"XDG_CONFIG_HOME", "/srv/conf"}, {"HOME", "/home/op"}},
         "/srv/conf/kvex-zr-ms-scope"},
        {HostSystem::Posix,
         {{"HOME", "/home/op"}, {"APPDATA", "C:\\Users\\op"}},
         "/home/op/.config/kvex-zr-ms-scope"},
        {HostSystem::Posix,
         {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/op"}},
         "/home/op/.config/kvex-zr-ms-scope"},
        {HostSystem::Posix,
         {{"XDG_CONFIG_HOME", "C:\\conf"}, {"HOME", "/home/op"}},
         "/home/op/.config/kvex-zr-ms-scope"},
        {HostSystem::Posix, {}, "/tmp/.config/kvex-zr-ms-scope"},
    };
    for (const Case& c : cases) {
        // The lookup answers an unset name with an empty string, so the rule under test cannot
        // tell unset from empty.
        const std::string dir = PerUserConfigDirFor(c.system, [&c](const char* name) {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        });
        // On a mismatch the message lists the variables of the row, since many rows share the same
        // expected folder.
        std::string env;
        for (const auto& [k, v] : c.env) env += k + "=" + v + " ";
        EXPECT_EQ(dir, c.dir) << (c.system == HostSystem::Windows ? "Windows " : "POSIX ") << env;
    }
}

std::string Contents(const fs::path& p) {
    // For a missing or empty file nothing is inserted into the stream and the result is an empty
    // string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test an empty folder of its own, so that a test can count entries to find leftovers.
class AtomicReplace : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the tests apart, but the seed can be the same in two runs. That is
        // why remove_all comes before the folder is made.
        dir_ =
            fs::temp_directory_path() /
            ("kvex-replace-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(AtomicReplace, TheNewContentsTakeTheFilesPlaceWithItsPermissionsAndNoTemporaryLeft) {
    const fs::path file = dir_ / "ZR-MS-Scope.ini";
    // The old text is longer on purpose. Writing over it in place without truncating would leave
    // its tail behind the new text.
    std::ofstream(file) << "old contents that are longer than the new ones\n";
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "[PORTS]\r\n"), 0);
    EXPECT_EQ(Contents(file), "[PORTS]\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permission bits
    // with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A single entry means that only the file itself is in the folder, so a temporary file under
    // any name would be noticed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicReplace, ANewFileIsMadeAndAMissingFolderIsTheSystemsErrorNumber) {
    const fs::path file = dir_ / "new.ini";
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "x"), 0);
    EXPECT_EQ(Contents(file), "x");
    // Failure comes back as an errno value and success as 0. The check after it shows that the
    // missing folder is not created on the way.
    EXPECT_EQ(ReplaceFileAtomically((dir_ / "absent" / "new.ini").string(), "x"), ENOENT);
    EXPECT_FALSE(fs::exists(dir_ / "absent"));
}

TEST_F(AtomicReplace, ALinkIsFollowedToTheFileItNamesAndStaysALink) {
    const fs::path real = dir_ / "real.ini";
    const fs::path link = dir_ / "link.ini";
    std::ofstream(real) << "old";
    // The link's text is relative, so it counts from the link's own folder. ResolveSymlinks has to
    // join the two, and "real.ini" becomes the full path under dir_.
    fs::create_symlink("real.ini", link);
    const std::string target = ResolveSymlinks(link.string());
    EXPECT_EQ(target, (dir_ / "real.ini").string());
    // The replace is given the resolved path. Renaming a new file onto the link's own path would
    // put a plain file where the link was and leave real.ini with its old text.
    ASSERT_EQ(ReplaceFileAtomically(target, "new"), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(link), "new");
}

}  // namespace
