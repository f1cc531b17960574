/*
 * Checks how the settings file is turned into program state and back. Reading puts accepted values
 * into globals, panel controls and panel calls, which the fake platform records, and feeds the
 * accessor functions for ports and station options. Writing goes the other way: port and baud rate
 * come from the connection controls, the flags from globals, the geometry from panel attributes,
 * and other sections are carried over from the file on disk. The later tests cover how the file is
 * replaced: in place, through symbolic links, or not at all when it could not be read. Globals
 * outlive a single read, so tests that loop over cases reset whatever a skipped key would leave
 * behind.
 */
#include "files/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/app_settings.h"
#include "files/ini.h"
#include "unit/files/fake_platform.h"
#include "unit/files/temp_dir.h"

using namespace kvex;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    // Gives each panel its own handle, since the fake tells controls apart by panel and control,
    // and starts from the default records. The settings file itself is not created here; a test
    // that needs one writes it.
    void SetUp() override {
        InitRecordDefaults();
        pPA = 10;
        pConn = 11;
        pTConn = 12;
        pTGraph = 13;
        InstallPlatformProvider(&fake);
        path = dir.File("ZR-MS-Scope.ini");
    }
    // Uninstalls the fake while it still exists; it is destroyed with the fixture right after.
    void TearDown() override { InstallPlatformProvider(nullptr); }

    // Replaces the whole settings file with the text and reads it, so nothing from an earlier text
    // stays on disk.
    std::string Read(const std::string& text) {
        dir.Write("ZR-MS-Scope.ini", text);
        ReadAppVarFromIniFile(path);
        return path;
    }

    FakePlatform fake;
    TempDir dir;
    std::string path;
};

}  // namespace

// Ports 1 to 255 are accepted and 0 or 256 refused; for the baud rate index 0 passes while -1 and
// 5 do not. Section and key names match in any case, and lines may end in LF or CR LF. A refused,
// empty or misplaced key leaves the global at its default of 1 and does not touch the controls.
TEST_F(SettingsFileTest, ConnectionKeysAreAcceptedOnlyInRange) {
    struct Case {
        const char* text;
        int port, baud;  // expected rs232port, rs232baudrate
        // Whether the value must also reach the controls on both the desktop and the touch
        // connection panel.
        bool portShown, baudShown;
    } cases[] = {
        {"[CONNECTION]\r\nCOM Port = 4\r\nbaudrate = 3\r\n", 4, 3, true, true},
        {"[connection]\nCOM PORT=255\nBAUDRATE=0\n", 255, 0, true, true},
        {"[CONNECTION]\nCOM Port = 0\nBaudrate = 5\n", 1, 1, false, false},
        {"[CONNECTION]\nCOM Port = 256\nBaudrate = -1\n", 1, 1, false, false},
        {"[CONNECTION]\nCOM Port = -3\nBaudrate = x\n", 1, 1, false, false},
        {"[CONNECTION]\nCOM Port =\n", 1, 1, false, false},
        {"[APPLICATION]\nCOM Port = 5\n", 1, 1, false, false},
    };
    for (const Case& c : cases) {
        // Run again for each row to put the globals back to their defaults. Without it the port 4
        // of the first row would still stand when a later row expects a refused key to leave 1.
        SetUp();
        // SetUp does not empty the fake, and HasCtrl would otherwise find what an earlier row
        // wrote.
        fake.ctrlValues.clear();
        Read(c.text);
        EXPECT_EQ(rs232port, c.port) << c.text;
        EXPECT_EQ(rs232baudrate, c.baud) << c.text;
        EXPECT_EQ(fake.HasCtrl(pConn, CONN_NUMCOMPORT), c.portShown) << c.text;
        EXPECT_EQ(fake.HasCtrl(pTConn, TCONN_NUMCOMPORT), c.portShown) << c.text;
        EXPECT_EQ(fake.HasCtrl(pConn, CONN_RINGBAUDRATE), c.baudShown) << c.text;
        EXPECT_EQ(fake.HasCtrl(pTConn, TCONN_RINGBAUDRATE), c.baudShown) << c.text;
        if (c.portShown) {
            EXPECT_EQ(fake.Ctrl(pTConn, TCONN_NUMCOMPORT), c.port);
        }
        if (c.baudShown) {
            EXPECT_EQ(fake.Ctrl(pConn, CONN_RINGBAUDRATE), c.baud);
        }
    }
}

// "Panel max" decides everything: 1 only zooms the panel, another integer sets position and size,
// and a missing or unreadable value does nothing at all. Position and size each need both of their
// keys, but do not depend on each other.
TEST_F(SettingsFileTest, MainPanelGeometryFollowsPanelMax) {
    const std::string geometry =
        "Panel pos. x = 40\nPanel pos. y = 30\nPanel width = 800\nPanel height = 600\n";
    struct Case {
        const char* name;
        std::string text;
        // The recorded calls name the panel first and then top before left and height before
        // width, so x = 40 and y = 30 become "pos 10 30 40".
        std::vector<std::string> calls;
    } cases[] = {
        {"maximised, position ignored", "[APPLICATION]\nPanel max = 1\n" + geometry, {"zoom 10 1"}},
        {"not maximised",
         "[APPLICATION]\nPanel max = 0\n" + geometry,
         {"pos 10 30 40", "size 10 600 800"}},
        {"any value but 1",
         "[APPLICATION]\nPanel max = 2\n" + geometry,
         {"pos 10 30 40", "size 10 600 800"}},
        {"no Panel max: nothing", "[APPLICATION]\n" + geometry, {}},
        {"Panel max not an integer: nothing", "[APPLICATION]\nPanel max = yes\n" + geometry, {}},
        {"x without y: size only",
         "[APPLICATION]\nPanel max = 0\nPanel pos. x = 40\nPanel width = 800\n"
         "Panel height = 600\n",
         {"size 10 600 800"}},
        {"width without height: position only",
         "[APPLICATION]\nPanel max = 0\nPanel pos. x = 40\nPanel pos. y = 30\n"
         "Panel width = 800\n",
         {"pos 10 30 40"}},
    };
    for (const Case& c : cases) {
        // The recorded calls pile up, so each row starts with an empty list.
        fake.calls.clear();
        Read(c.text);
        EXPECT_EQ(fake.calls, c.calls) << c.name;
    }
}

// Only 1 switches a flag on; any other integer switches it off. Text that is no integer, or a
// missing key, leaves the flag as it was.
TEST_F(SettingsFileTest, TouchscreenAndZoomFlags) {
    struct Case {
        const char* text;
        // Start values are the opposite of the expected ones where the key must take effect, and
        // equal to them where it must be ignored, so both outcomes can be told apart.
        int startTsd, startZoom;
        int tsd, zoom;
        // The zoom buttons of both panels are set only when the zoom key holds an integer; the
        // last two rows have no such key.
        bool togglesSet;
    } cases[] = {
        {"[APPLICATION]\nPanel touchscreen = 1\nZoom button-state = 1\n", 0, 0, 1, 1, true},
        {"[APPLICATION]\nPanel touchscreen = 2\nZoom button-state = 2\n", 1, 1, 0, 0, true},
        {"[APPLICATION]\nPanel touchscreen = 0\nZoom button-state = 0\n", 1, 1, 0, 0, true},
        {"[APPLICATION]\nPanel touchscreen = on\n", 1, 1, 1, 1, false},
        {"[APPLICATION]\n", 0, 1, 0, 1, false},
    };
    for (const Case& c : cases) {
        tsd_flag = c.startTsd;
        zoom_flag = c.startZoom;
        fake.ctrlValues.clear();
        Read(c.text);
        EXPECT_EQ(tsd_flag, c.tsd) << c.text;
        EXPECT_EQ(zoom_flag, c.zoom) << c.text;
        EXPECT_EQ(fake.HasCtrl(pPA, PA_TOGGBTNZOOM), c.togglesSet) << c.text;
        EXPECT_EQ(fake.HasCtrl(pTGraph, TGRAPH_TOGGBTNZOOM), c.togglesSet) << c.text;
        if (c.togglesSet) {
            EXPECT_EQ(fake.Ctrl(pPA, PA_TOGGBTNZOOM), c.zoom) << c.text;
            EXPECT_EQ(fake.Ctrl(pTGraph, TGRAPH_TOGGBTNZOOM), c.zoom) << c.text;
        }
    }
}

TEST_F(SettingsFileTest, MissingFileShowsPortOneAndKeepsStartValues) {
    // A value other than 1, so the check below proves that the read itself puts port one on
    // display.
    fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 9;
    ReadAppVarFromIniFile(dir.File("none.ini"));
    EXPECT_EQ(fake.Ctrl(pConn, CONN_NUMCOMPORT), 1);
    EXPECT_EQ(rs232port, 1);
    EXPECT_EQ(rs232baudrate, 1);
    EXPECT_EQ(tsd_flag, 0);
    // No file means no "Panel max", so the main panel is neither moved, sized nor zoomed.
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(SettingsKeyboardProgram(), "onboard");
    EXPECT_EQ(SettingsServiceCode(), 7315);
    EXPECT_EQ(SettingsPortDevice(1), "");
}

// The file takes the port from the control, 7 here, and not from rs232port. The layout is compared
// as a whole: key order, spelling, CR LF line ends and a blank line after each section, the last
// one too.
TEST_F(SettingsFileTest, WritesThePopUpPortEvenIfNeverAcceptedInTheExactLayout) {
    rs232port = 1;  // the accepted port
    fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 7;
    fake.ctrlValues[{pConn, CONN_RINGBAUDRATE}] = 4;
    fake.panelAttrs[{pPA, ATTR_WINDOW_ZOOM}] = VAL_NO_ZOOM;
    fake.panelAttrs[{pPA, ATTR_PANEL_LEFT}] = 12;
    fake.panelAttrs[{pPA, ATTR_PANEL_TOP}] = 34;
    fake.panelAttrs[{pPA, ATTR_PANEL_WIDTH}] = 777;
    fake.panelAttrs[{pPA, ATTR_PANEL_HEIGHT}] = 534;
    tsd_flag = 1;
    zoom_flag = 1;
    ASSERT_EQ(WriteAppVarToIniFile(path), 1);
    EXPECT_EQ(TempDir::Read(path),
              "[CONNECTION]\r\nCOM Port = 7\r\nBAUDRATE = 4\r\n\r\n"
              "[APPLICATION]\r\nPanel max = 0\r\nPanel touchscreen = 1\r\n"
              "Zoom button-state = 1\r\nPanel pos. x = 12\r\nPanel pos. y = 34\r\n"
              "Panel width = 777\r\nPanel height = 534\r\n\r\n");
}

// A maximised panel is written as "Panel max = 1", so reading back must give the zoom call alone,
// whatever position and size the file holds.
TEST_F(SettingsFileTest, WrittenFileReadsBackToTheSameSettings) {
    fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 3;
    fake.ctrlValues[{pConn, CONN_RINGBAUDRATE}] = 2;
    fake.panelAttrs[{pPA, ATTR_WINDOW_ZOOM}] = VAL_MAXIMIZE;
    zoom_flag = 1;
    ASSERT_EQ(WriteAppVarToIniFile(path), 1);
    // Puts the globals back to their defaults, so that port 3 and baud rate 2 can only have come
    // from the file.
    InitRecordDefaults();
    fake.calls.clear();
    ReadAppVarFromIniFile(path);
    EXPECT_EQ(rs232port, 3);
    EXPECT_EQ(rs232baudrate, 2);
    EXPECT_EQ(zoom_flag, 1);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"zoom 10 1"});
}

// Sections the program does not rewrite survive a save with their own spelling, such as the
// lower-case "com2", and in their old order behind the two rewritten ones.
TEST_F(SettingsFileTest, ExtraSectionsAreCarriedOverAndFeedTheAccessors) {
    Read(
        "; station settings\r\n[CONNECTION]\r\nCOM Port = 2\r\n\r\n"
        "[PORTS]\r\nCOM1 = /dev/ttyUSB0\r\ncom2 = simulator\r\n\r\n"
        "[STATION]\r\nKeyboard = /usr/bin/florence\r\nService code = 4242\r\n\r\n"
        "[Other]\r\nx = some text\r\n");
    EXPECT_EQ(SettingsPortDevice(1), "/dev/ttyUSB0");
    EXPECT_EQ(SettingsPortDevice(2), "simulator");
    EXPECT_EQ(SettingsPortDevice(3), "");
    EXPECT_EQ(SettingsKeyboardProgram(), "/usr/bin/florence");
    EXPECT_EQ(SettingsServiceCode(), 4242);

    fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 2;
    fake.ctrlValues[{pConn, CONN_RINGBAUDRATE}] = 1;
    ASSERT_EQ(WriteAppVarToIniFile(path), 1);
    const std::string text = TempDir::Read(path);
    const std::string tail =
        "[PORTS]\r\nCOM1 = /dev/ttyUSB0\r\ncom2 = simulator\r\n\r\n"
        "[STATION]\r\nKeyboard = /usr/bin/florence\r\nService code = 4242\r\n\r\n"
        "[Other]\r\nx = some text\r\n\r\n";
    // Must stop the test here: with a shorter text the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("[CONNECTION]"), 0u);
    EXPECT_EQ(text.find("[CONNECTION]", 1), std::string::npos);  // rewritten, not copied
}

// An empty program name and a service code that is no number count as missing. Keys that are not
// there at all give 1000 samples, a minimum of 30, and confirmation switched on.
TEST_F(SettingsFileTest, StationDefaultsWhenValuesAreMissingOrUnusable) {
    Read("[STATION]\nKeyboard =\nService code = abc\n");
    EXPECT_EQ(SettingsKeyboardProgram(), "onboard");
    EXPECT_EQ(SettingsServiceCode(), 7315);
    EXPECT_EQ(SettingsStatisticsWindow(), 1000);
    EXPECT_EQ(SettingsCapabilityMinimum(), 30);
    EXPECT_TRUE(SettingsConfirmSend());
}

// Confirmation is off for 0 and stays on for 1 and for text that is no number. Each row reads a
// new file, so the 250 and 50 of the first row must give way to the defaults where a later value
// is refused.
TEST_F(SettingsFileTest, OperatorToolSettingsReadFromTheStationSection) {
    struct Case {
        const char* station;
        long window;
        bool confirm;
        long capabilityMinimum;
    };
    const Case cases[] = {
        {"Statistics samples = 250\nConfirm send = 0\nCapability min. samples = 50\n", 250, false,
         50},
        {"Statistics samples = 1\nConfirm send = 1\nCapability min. samples = 2\n", 1000, true,
         2},  // too small a window; two samples are the least with a spread
        {"Statistics samples = -5\nConfirm send = yes\nCapability min. samples = 1\n", 1000, true,
         30},  // one sample has no spread: the default stands
    };
    for (const Case& c : cases) {
        Read(std::string("[STATION]\n") + c.station);
        EXPECT_EQ(SettingsStatisticsWindow(), c.window) << c.station;
        EXPECT_EQ(SettingsConfirmSend(), c.confirm) << c.station;
        EXPECT_EQ(SettingsCapabilityMinimum(), c.capabilityMinimum) << c.station;
    }
}

// Files in the folder, the settings file included.
static int Entries(const std::string& folder) {
    int n = 0;
    // The iterator leaves out "." and "..", so a folder holding just the settings file counts as
    // 1.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++n;
    }
    return n;
}

TEST_F(SettingsFileTest, WhereNoTemporaryFileCanBeMadeTheFileIsRewrittenInPlace) {
    // A name so long that no temporary name beside it fits the folder, and a folder
    // that takes no new files (root may still create them; the result is the same).
    const std::string longName(250, 's');
    // File names on the usual Linux file systems end at 255 bytes: 250 is still a legal name but
    // leaves only five for anything a temporary name would add.
    const struct Case {
        std::string name;
        bool readOnlyFolder;
    } cases[] = {{longName, false}, {"ZR-MS-Scope.ini", true}};
    for (const Case& c : cases) {
        // A new folder for each row, so the count at the end sees this row's files only.
        TempDir folder;
        const std::string file = folder.Write(c.name, "[CONNECTION]\r\nCOM Port = 5\r\n\r\n");
        ::chmod(file.c_str(), 0640);
        fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 6;
        if (c.readOnlyFolder) ::chmod(folder.path().c_str(), 0555);
        std::string problem;
        // The result is kept and the folder opened up again before any check, so that TempDir can
        // remove its contents even when a check fails.
        const int result = WriteAppVarToIniFile(file, &problem);
        ::chmod(folder.path().c_str(), 0755);
        EXPECT_EQ(result, 1) << problem;
        // rfind with position 0 looks at the start of the text only, so this asks whether the file
        // begins with the new port.
        EXPECT_EQ(TempDir::Read(file).rfind("[CONNECTION]\r\nCOM Port = 6\r\n", 0), 0u);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask drops the file type bits. Rewriting in place must keep the 0640 that was set
        // before, not fall back to the mode of a new file.
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(Entries(folder.path()), 1);  // no temporary left behind
    }
}

TEST_F(SettingsFileTest, WhenNothingCanBeWrittenTheReasonIsGiven) {
    // The folder named in the path is a plain file: neither a temporary file nor the
    // settings file can be made, whoever runs the station.
    const std::string notAFolder = dir.Write("plain", "x");
    std::string problem;
    EXPECT_EQ(WriteAppVarToIniFile(notAFolder + "/ZR-MS-Scope.ini", &problem), 0);
    // The reason is the system's own text for the error, so the expected words come from strerror
    // and not from a literal.
    EXPECT_EQ(problem, std::strerror(ENOTDIR));
    EXPECT_EQ(TempDir::Read(notAFolder), "x");
}

// The settings must land in the file the link points to, with the link itself left standing; a
// temporary file renamed over the link would turn it into a plain file and leave the target old.
TEST_F(SettingsFileTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
    std::filesystem::create_directory(dir.File("real"));
    const struct Case {
        // A relative link counts from the folder the link is in, not from the working directory.
        // An empty string here stands for the target's full path, known only once the temporary
        // folder exists.
        const char* link;    // as stored in the link
        const char* target;  // file that must receive the settings
        bool existing;
    } cases[] = {
        {"real/settings.ini", "real/settings.ini", true},  // relative
        {"", "real/absolute.ini", true},                   // absolute (filled in below)
        {"real/new.ini", "real/new.ini", false},           // target not there yet
    };
    for (const Case& c : cases) {
        const std::string target = dir.File(c.target);
        if (c.existing) dir.Write(c.target, "[PORTS]\r\nCOM1 = /dev/ttyUSB0\r\n\r\n");
        // Removes the link of the row before, not the file it points to; creating a link over an
        // existing name would fail.
        std::filesystem::remove(path);
        std::filesystem::create_symlink(*c.link ? std::string(c.link) : target, path);
        fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 9;
        ASSERT_EQ(WriteAppVarToIniFile(path), 1) << c.target;
        EXPECT_TRUE(std::filesystem::is_symlink(path)) << c.target;
        const std::string text = TempDir::Read(target);
        EXPECT_EQ(text.rfind("[CONNECTION]\r\nCOM Port = 9\r\n", 0), 0u) << c.target;
        // The port mapping must be carried over where the target existed, and cannot be there
        // where the write created it.
        EXPECT_EQ(text.find("COM1 = /dev/ttyUSB0") != std::string::npos, c.existing) << c.target;
    }
}

// Assigning one port edits the file directly, without a full save: COM3 is added and the COM1
// already there stays.
TEST_F(SettingsFileTest, AssigningAPortDeviceWritesThroughASymbolicLink) {
    std::filesystem::create_directory(dir.File("real"));
    const std::string target = dir.File("real/settings.ini");
    dir.Write("real/settings.ini", "[PORTS]\r\nCOM1 = /dev/ttyUSB0\r\n\r\n");
    std::filesystem::remove(path);
    std::filesystem::create_symlink(target, path);
    ASSERT_EQ(WriteSettingsPortDevice(path, 3, "/dev/serial/by-id/usb-x"), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    const std::string text = TempDir::Read(target);
    EXPECT_NE(text.find("COM3 = /dev/serial/by-id/usb-x"), std::string::npos) << text;
    EXPECT_NE(text.find("COM1 = /dev/ttyUSB0"), std::string::npos) << text;
}

// Saving carries the other sections over from disk, so writing after a failed read would lose
// them, here the COM1 mapping. The write must fail and leave the file untouched.
TEST_F(SettingsFileTest, AFileThatCouldNotBeReadIsNeverOverwritten) {
    // Over the size cap, with a port mapping the station could not see.
    const std::string big =
        "[PORTS]\r\nCOM1 = /dev/ttyUSB0\r\n; " + std::string(IniText::kMaxFileSize, 'x') + "\r\n";
    const std::string fine = "[PORTS]\r\nCOM1 = /dev/ttyUSB0\r\n\r\n";
    const struct Case {
        const char* at_start;  // contents when the station starts
        bool grows;            // replaced by the big file before the close
    } cases[] = {{"big", false}, {"fine", true}};
    for (const Case& c : cases) {
        dir.Write("ZR-MS-Scope.ini", std::string(c.at_start) == "big" ? big : fine);
        ReadAppVarFromIniFile(path);
        // The file was fine at the start and is too big by the time of the save, so the writer has
        // to look at the file again and cannot rely on the earlier read.
        if (c.grows) dir.Write("ZR-MS-Scope.ini", big);
        std::string problem;
        EXPECT_EQ(WriteAppVarToIniFile(path, &problem), 0) << c.at_start;
        EXPECT_EQ(problem, "the file could not be read and is left as it is");
        // Compared inside EXPECT_TRUE so that a failure does not print two texts larger than the
        // size cap.
        EXPECT_TRUE(TempDir::Read(path) == big) << c.at_start;
        EXPECT_EQ(Entries(dir.path()), 1);
    }
    // Once it reads again, it is written again.
    dir.Write("ZR-MS-Scope.ini", fine);
    // A good read lifts the refusal left by the last row, and the save then carries COM1 over as
    // usual.
    ReadAppVarFromIniFile(path);
    EXPECT_EQ(WriteAppVarToIniFile(path), 1);
    EXPECT_NE(TempDir::Read(path).find("COM1 = /dev/ttyUSB0"), std::string::npos);
}

// The target is a folder with something in it, which a file cannot replace. The write must report
// 0 and clean up the temporary file it may have made beside it.
TEST_F(SettingsFileTest, WriteOverSomethingThatIsNoFileIsReportedAndLeavesNoTemporary) {
    const std::string target = dir.File("a-directory");
    std::filesystem::create_directory(target);
    dir.Write("a-directory/inside", "x");
    EXPECT_EQ(WriteAppVarToIniFile(target), 0);
    int entries = 0;
    // Looks at the top level only, so the file inside the folder is not counted and the folder
    // itself is the one entry.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// Reading follows the other flags: 1 is on, any other integer off, and text or a missing key
// changes nothing, neither the flag nor the check boxes on the two connection panels.
TEST_F(SettingsFileTest, AutoReconnectIsOnOnlyForOneAndIsWrittenOnlyWhenOn) {
    struct Case {
        const char* text;
        int start, expected;
        bool boxesSet;
    } cases[] = {
        {"[CONNECTION]\nAuto reconnect = 1\n", 0, 1, true},
        {"[connection]\nauto RECONNECT = 1\n", 0, 1, true},
        {"[CONNECTION]\nAuto reconnect = 0\n", 1, 0, true},
        {"[CONNECTION]\nAuto reconnect = 2\n", 1, 0, true},
        {"[CONNECTION]\nAuto reconnect = yes\n", 0, 0, false},
        {"[CONNECTION]\nCOM Port = 2\n", 0, 0, false},
    };
    for (const Case& c : cases) {
        // Set before each row because a skipped key leaves the flag alone; the rows that must
        // change it start from the opposite value.
        autoreconnect_flag = c.start;
        fake.ctrlValues.clear();
        Read(c.text);
        EXPECT_EQ(autoreconnect_flag, c.expected) << c.text;
        EXPECT_EQ(fake.HasCtrl(pConn, CONN_CHKRECONNECT), c.boxesSet) << c.text;
        EXPECT_EQ(fake.HasCtrl(pTConn, TCONN_CHKRECONNECT), c.boxesSet) << c.text;
        if (c.boxesSet) {
            EXPECT_EQ(fake.Ctrl(pTConn, TCONN_CHKRECONNECT), c.expected) << c.text;
        }
    }

    fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 2;
    fake.ctrlValues[{pConn, CONN_RINGBAUDRATE}] = 1;
    autoreconnect_flag = 1;
    ASSERT_EQ(WriteAppVarToIniFile(path), 1);
    EXPECT_NE(TempDir::Read(path).find(
                  "[CONNECTION]\r\nCOM Port = 2\r\nBAUDRATE = 1\r\nAuto reconnect = 1\r\n"),
              std::string::npos);
    // Cleared first, so the 1 expected after the read can only come from the file.
    autoreconnect_flag = 0;
    ReadAppVarFromIniFile(path);
    EXPECT_EQ(autoreconnect_flag, 1);

    autoreconnect_flag = 0;  // off is the default: no key
    ASSERT_EQ(WriteAppVarToIniFile(path), 1);
    // The file on disk still had the key from the save before, so this also shows that the
    // connection section is written anew and not merged with the old one.
    EXPECT_EQ(TempDir::Read(path).find("Auto reconnect"), std::string::npos);
}
