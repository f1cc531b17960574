// Where the program keeps its files: beside itself when it may write there, otherwise
// in the user's configuration folder with the settings shipped beside it carried over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/program_dir.h"

using namespace kvex;

namespace fs = std::filesystem;

namespace {

// Root writes into any folder whatever its mode; the choice is made as an unprivileged
// user then, in a child process, so the read-only case is the real one.
constexpr uid_t kNobody = 65534;

std::string Slurp(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a comparison with non-empty
    // settings fails instead of throwing.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a temporary tree with a program folder and a user's home. A test writes the
// shipped settings, sets the program folder's mode with ProgramFolder, and only then calls Choose,
// since the choice depends on that mode.
class ProgramDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kvex-progdir-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        program = root + "/bin";
        config = root + "/home/.config/kvex-zr-ms-scope";
        fs::create_directories(program);
        // Only the parent of config is made here. A test can therefore tell from config's
        // existence whether the choice created it.
        fs::create_directories(root + "/home/.config");
        // mkdtemp creates the folder with mode 0700. Under root the child runs as kNobody and
        // could not reach anything below it without this.
        fs::permissions(root, fs::perms(0755));
        fs::permissions(root + "/home", fs::perms(0755));
        // Folders made by root belong to root, so the home and its .config are handed to kNobody,
        // who must be able to create config inside. The program folder keeps its owner until
        // ProgramFolder decides.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown((root + "/home").c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chown((root + "/home/.config").c_str(), kNobody, kNobody), 0);
        }
    }
    void TearDown() override {
        std::error_code ec;
        // A folder left at 0555 does not let an ordinary owner delete its entries, so write
        // permission comes back before remove_all. The error_code forms keep a failed cleanup from
        // throwing.
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    // Makes the program folder read-only for whoever chooses (or writable, owned by them).
    void ProgramFolder(bool writable) {
        // For the read-only case root stays the owner, and mode 0555 then gives kNobody no right
        // to write. For the writable case mode 0755 helps only the owner, hence the chown.
        if (::geteuid() == 0 && writable) {
            ASSERT_EQ(::chown(program.c_str(), kNobody, kNobody), 0);
        }
        fs::permissions(program, fs::perms(writable ? 0755 : 0555));
    }

    // Returns the choice as an unprivileged user would get it. Under root a forked child drops its
    // rights, chooses, and sends the result back through a pipe as one flag character followed by
    // the folder, for example "1" and then config's path.
    ProjectDirChoice Choose() {
        if (::geteuid() != 0) return ChooseProjectDir(program, config, {kSettingsFileName});
        int fds[2];
        if (::pipe(fds) != 0) return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // The group has to change first, because after setuid the process no longer has the
            // right to change it. The child leaves through _exit so that it neither runs the test
            // program's exit handlers nor flushes buffers copied from the parent.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
            const ProjectDirChoice c = ChooseProjectDir(program, config, {kSettingsFileName});
            const std::string out = std::string(c.perUser ? "1" : "0") + c.dir;
            ::_exit(::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size())
                        ? 0
                        : 3);
        }
        ::close(fds[1]);
        // The parent has closed its own write end by now, otherwise read would never report the
        // end of the data. Reading comes before waitpid, so the child cannot hang on a full pipe
        // while the parent waits for it.
        std::string got;
        char buf[512];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Exit code 2 means the rights could not be dropped and 3 means the result was not written
        // in full. The raw status in the message helps to tell them apart.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        if (got.empty()) return {};
        // The flag is the first character and the rest is the folder, while the struct takes them
        // the other way round.
        return {got.substr(1), got[0] == '1'};
    }

    std::string root, program, config;
};

TEST_F(ProgramDir, WritableProgramFolderKeepsTheSettingsBesideTheProgram) {
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before the choice is made.
    std::ofstream(program + "/ZR-MS-Scope.ini") << "[CONNECTION]\r\nCOM Port = 3\r\n";
    ProgramFolder(true);
    const ProjectDirChoice c = Choose();
    EXPECT_EQ(c.dir, program);
    EXPECT_FALSE(c.perUser);
    // A writable program folder must leave the user's configuration folder uncreated.
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(ProgramDir, ReadOnlyProgramFolderMovesToTheUsersFolderWithTheShippedSettings) {
    const std::string shipped =
        "[CONNECTION]\r\nCOM Port = 3\r\n\r\n[PORTS]\r\nCOM3 = simulator\r\n";
    std::ofstream(program + "/ZR-MS-Scope.ini") << shipped;
    // Mode 0444 still lets the choosing user read the file, but a copy that took over this mode
    // would fail the permission check at the end.
    fs::permissions(program + "/ZR-MS-Scope.ini", fs::perms(0444));
    ProgramFolder(false);
    const ProjectDirChoice c = Choose();
    EXPECT_EQ(c.dir, config);
    EXPECT_TRUE(c.perUser);
    const std::string copy = config + "/ZR-MS-Scope.ini";
    EXPECT_EQ(Slurp(copy), shipped);
    // The station writes it on close, so the copy must not keep the original's mode.
    EXPECT_TRUE((fs::status(copy).permissions() & fs::perms::owner_write) != fs::perms::none);
}

TEST_F(ProgramDir, UsersOwnSettingsAreNeverReplacedByTheShippedOnes) {
    std::ofstream(program + "/ZR-MS-Scope.ini") << "[CONNECTION]\r\nCOM Port = 3\r\n";
    ProgramFolder(false);
    fs::create_directories(config);
    // The two files differ only in the port, 3 beside the program and 9 here, so the contents read
    // at the end show which one survived.
    std::ofstream(config + "/ZR-MS-Scope.ini") << "[CONNECTION]\r\nCOM Port = 9\r\n";
    // These were created after SetUp handed over the home, so under root they need their own
    // change of owner. Otherwise the child would meet a settings folder it cannot write to.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(config.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown((config + "/ZR-MS-Scope.ini").c_str(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(Choose().dir, config);
    EXPECT_EQ(Slurp(config + "/ZR-MS-Scope.ini"), "[CONNECTION]\r\nCOM Port = 9\r\n");
}

TEST_F(ProgramDir, ReadOnlyProgramFolderWithoutSettingsStartsEmpty) {
    ProgramFolder(false);
    const ProjectDirChoice c = Choose();
    EXPECT_EQ(c.dir, config);
    // The folder is created even when there is nothing to carry over, but no empty settings file
    // is put into it.
    EXPECT_TRUE(fs::is_directory(config));
    EXPECT_FALSE(fs::exists(config + "/ZR-MS-Scope.ini"));
}

TEST(PerUserConfig, FollowsXdgConfigHomeAndFallsBackToDotConfig) {
    // The text is copied because setenv and unsetenv may invalidate what getenv returned.
    // Afterwards the old pointers serve only to tell whether a variable was set at all.
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string keepXdg = oldXdg ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    const std::string keepHome = oldHome ? oldHome : "";
    ::setenv("HOME", "/home/op", 1);
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* dir;
    } cases[] = {
        {"/srv/conf", "/srv/conf/kvex-zr-ms-scope"},
        {nullptr, "/home/op/.config/kvex-zr-ms-scope"},
        {"", "/home/op/.config/kvex-zr-ms-scope"},
        {"relative/conf", "/home/op/.config/kvex-zr-ms-scope"},  // ignored, as XDG says
    };
    for (const Case& c : cases) {
        if (c.xdg)
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(PerUserConfigDir(), c.dir) << (c.xdg ? c.xdg : "(unset)");
    }
    // A variable that was unset is removed again and not set to empty, so later tests find the
    // environment as it was.
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    if (oldHome)
        ::setenv("HOME", keepHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}  // namespace
