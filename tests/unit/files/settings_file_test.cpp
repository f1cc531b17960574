/*
 * Checks how the program's settings travel between an ini file on disk, global variables and panel
 * controls. The fixture resets the record defaults, hands out fixed panel handles, installs a fake
 * platform that records values and calls, and points path at a file in a fresh temporary
 * directory. Reading tests go from text through Read to globals such as rs232port and to the
 * fake's controls. Writing tests fill the fake's controls and attributes, call
 * WriteAppVarToIniFile and compare the resulting text. The settings are globals that outlive a
 * single test, so the reset has to come before anything is read.
 */
#include "files/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/records.h"
#include "core/uir.h"
#include "files/ini.h"
#include "unit/files/fake_platform.h"
#include "unit/files/temp_dir.h"

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitRecordDefaults();
        // Four different numbers let a check tell which panel was addressed; 10 is the handle seen
        // in expected calls such as "zoom 10 1".
        pPA = 10;
        pConn = 11;
        pTConn = 12;
        pTGraph = 13;
        InstallPlatformProvider(&fake);
        path = dir.File("ZR-MS-Scope.ini");
    }
    // Runs while fake is still alive, because the fixture's members are destroyed only after
    // TearDown.
    void TearDown() override { InstallPlatformProvider(nullptr); }

    // Replaces the whole file byte for byte, so the line endings of a case reach the parser as
    // written, then loads it. Table tests can therefore call it once per case.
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

// The cases bracket the limits: port 255 is taken but 0 and 256 are not, and baud rate 0 is taken
// but -1 and 5 are not. A refused value leaves the start value 1 in the global and sets no
// control. Section and key names match in either letter case, and a port key under another section
// has no effect.
TEST_F(SettingsFileTest, ConnectionKeysAreAcceptedOnlyInRange) {
    struct Case {
        const char* text;
        int port, baud;  // expected rs232port, rs232baudrate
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
        // Puts the globals back to 1 for each case. Without it the 255 accepted in the second case
        // would still stand in the third, which expects 1.
        SetUp();
        // SetUp does not empty the fake, so controls set by the previous case would make HasCtrl
        // true here.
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

// Panel max decides everything: 1 gives a zoom call alone, another integer gives position and
// size, and a missing or non-integer value gives no call. Position and size each need both of
// their keys.
TEST_F(SettingsFileTest, MainPanelGeometryFollowsPanelMax) {
    const std::string geometry =
        "Panel pos. x = 40\nPanel pos. y = 30\nPanel width = 800\nPanel height = 600\n";
    struct Case {
        const char* name;
        std::string text;
        // Calls in the expected order. The numbers are panel, top, left for "pos" and panel,
        // height, width for "size", so x = 40 and y = 30 become "pos 10 30 40".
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
        // The list would otherwise grow from case to case and the exact comparison would fail.
        fake.calls.clear();
        Read(c.text);
        EXPECT_EQ(fake.calls, c.calls) << c.name;
    }
}

// The value 1 sets a flag and another integer clears it, so 2 ends as 0. Text or a missing key
// leaves the flag as it was.
TEST_F(SettingsFileTest, TouchscreenAndZoomFlags) {
    struct Case {
        const char* text;
        // Start values are the opposite of the result where the file should change a flag, so a
        // read that did nothing would be noticed.
        int startTsd, startZoom;
        int tsd, zoom;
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
        // The zoom toggles on both panels are set together, and also when the value is 0; they
        // stay untouched if the key gives no integer.
        EXPECT_EQ(fake.HasCtrl(pPA, PA_TOGGBTNZOOM), c.togglesSet) << c.text;
        EXPECT_EQ(fake.HasCtrl(pTGraph, TGRAPH_TOGGBTNZOOM), c.togglesSet) << c.text;
        if (c.togglesSet) {
            EXPECT_EQ(fake.Ctrl(pPA, PA_TOGGBTNZOOM), c.zoom) << c.text;
            EXPECT_EQ(fake.Ctrl(pTGraph, TGRAPH_TOGGBTNZOOM), c.zoom) << c.text;
        }
    }
}

TEST_F(SettingsFileTest, MissingFileShowsPortOneAndKeepsStartValues) {
    // A value other than 1 is placed first, so the check below proves that the read itself sets
    // the control even without a file.
    fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 9;
    ReadAppVarFromIniFile(dir.File("none.ini"));
    EXPECT_EQ(fake.Ctrl(pConn, CONN_NUMCOMPORT), 1);
    EXPECT_EQ(rs232port, 1);
    EXPECT_EQ(rs232baudrate, 1);
    EXPECT_EQ(tsd_flag, 0);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(SettingsKeyboardProgram(), "onboard");
    EXPECT_EQ(SettingsServiceCode(), 7315);
    EXPECT_EQ(SettingsPortDevice(1), "");
}

TEST_F(SettingsFileTest, WritesThePopUpPortEvenIfNeverAcceptedInTheExactLayout) {
    rs232port = 1;  // the accepted port
    // Differs from rs232port, and the file is expected to hold 7: the port is written from the
    // control, not from the global.
    fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 7;
    fake.ctrlValues[{pConn, CONN_RINGBAUDRATE}] = 4;
    fake.panelAttrs[{pPA, ATTR_WINDOW_ZOOM}] = VAL_NO_ZOOM;
    // Four distinct numbers make a swap of left and top, or of width and height, visible in the
    // text.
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

TEST_F(SettingsFileTest, WrittenFileReadsBackToTheSameSettings) {
    fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 3;
    fake.ctrlValues[{pConn, CONN_RINGBAUDRATE}] = 2;
    fake.panelAttrs[{pPA, ATTR_WINDOW_ZOOM}] = VAL_MAXIMIZE;
    zoom_flag = 1;
    ASSERT_EQ(WriteAppVarToIniFile(path), 1);
    // Wipes the globals between writing and reading, so the values checked below can only have
    // come from the file.
    InitRecordDefaults();
    fake.calls.clear();
    ReadAppVarFromIniFile(path);
    EXPECT_EQ(rs232port, 3);
    EXPECT_EQ(rs232baudrate, 2);
    EXPECT_EQ(zoom_flag, 1);
    // A maximised panel comes back as one zoom call, with no position or size call beside it.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"zoom 10 1"});
}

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
    // Must be fatal, because the subtraction in the next line would wrap around for a shorter
    // text.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The file starts with the section itself, so the comment line that stood above it in the
    // input is not kept.
    EXPECT_EQ(text.find("[CONNECTION]"), 0u);
    EXPECT_EQ(text.find("[CONNECTION]", 1), std::string::npos);  // rewritten, not copied
}

TEST_F(SettingsFileTest, StationDefaultsWhenValuesAreMissingOrUnusable) {
    Read("[STATION]\nKeyboard =\nService code = abc\n");
    EXPECT_EQ(SettingsKeyboardProgram(), "onboard");
    EXPECT_EQ(SettingsServiceCode(), 7315);
}

TEST_F(SettingsFileTest, FailedWriteIsReportedAndKeepsThePreviousFileWhole) {
    // Root ignores the permission bits, so the write would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    const std::string old = "[CONNECTION]\r\nCOM Port = 5\r\n\r\n";
    dir.Write("ZR-MS-Scope.ini", old);
    fake.ctrlValues[{pConn, CONN_NUMCOMPORT}] = 6;
    ::chmod(dir.path().c_str(), 0555);  // no room for the temporary file
    // Kept in a variable so that the permissions are restored before any check; the directory must
    // be writable again for its removal.
    const int result = WriteAppVarToIniFile(path);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TempDir::Read(path), old);
}

TEST_F(SettingsFileTest, WriteOverSomethingThatIsNoFileIsReportedAndLeavesNoTemporary) {
    const std::string target = dir.File("a-directory");
    std::filesystem::create_directory(target);
    dir.Write("a-directory/inside", "x");
    EXPECT_EQ(WriteAppVarToIniFile(target), 0);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // Only the target directory itself may remain. The iterator does not descend, so "inside" is
    // not counted, while a leftover temporary file would make it 2.
    EXPECT_EQ(entries, 1);
}
