// Start-up, logo, tool tips and shutdown of the whole station.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "faces/desktop/logo.h"
#include "panels_fixture.h"

using namespace kvex;

namespace {

// ---- without the fixture: the start itself -------------------------------------------------

TEST(StartupResource, AResourceWithoutPanel17EndsWithMinusOneAndShowsNothing) {
    HeadlessProvider hp;
    hp.install();
    RegisterStationCallbacks();
    const std::string path = GetProjectDir() + "/no17.uir";
    std::string json = "{\"panels\": [";
    // The entries are numbers 1 to 16 and PNL_LINK, which leaves 17 as the gap. The n > 1 test
    // puts a comma before each entry but the first, so the text stays valid JSON.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, PNL_LINK})
        json += std::string(n > 1 ? "," : "") + "{\"number\": " + std::to_string(n) + "}";
    json += "]}";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the start reads it.
    std::ofstream(path) << json;
    EXPECT_EQ(WinMainWithResource(path), -1);
    // pTVideo is the fourteenth in load order: thirteen were loaded and none discarded.
    EXPECT_EQ(hp.panels().size(), 13u);
    // The panels loaded before the failure still exist, so each one has to be checked for staying
    // hidden.
    for (int p : hp.panels()) EXPECT_FALSE(hp.panelVisible(p)) << p;
    EXPECT_FALSE(hp.portOpen(1));
}

TEST(StartupRun, CloseWritesTheSettingsReleasesThePortAndEndsWithZero) {
    // Declared before the provider, which is handed its address, so it is destroyed after the
    // provider.
    kvexsim::SensorPair pair;
    HeadlessProvider hp;
    hp.install();
    RegisterStationCallbacks();
    hp.attachSensorPair(1, &pair);
    const std::string ini = GetProjectDir() + "/ZR-MS-Scope.ini";
    bool runStopped = false;
    // WinMain() returns only when the station ends, so the user's actions are scheduled in virtual
    // time beforehand. The press does not return until the RUN loop is over. The close at 6.0 s
    // therefore fires inside that loop, and the flag is set only once the close has stopped it.
    hp.at(5.0, [&] {
        hp.press(pPA, PA_BTNRUN);
        runStopped = true;
    });
    hp.at(6.0, [&] { hp.closePanel(pPA); });
    EXPECT_EQ(WinMain(), 0);
    EXPECT_TRUE(runStopped);  // the loop ended by the close
    EXPECT_TRUE(std::filesystem::exists(ini));
    EXPECT_FALSE(hp.portOpen(1));
    for (int p : hp.panels()) EXPECT_FALSE(hp.panelExists(p)) << p;
}

TEST(StartupRun, SettingsAwayFromTheProgramAreNamedInTheStatusLine) {
    kvexsim::SensorPair pair;
    HeadlessProvider hp;
    hp.install();
    RegisterStationCallbacks();
    hp.attachSensorPair(1, &pair);
    hp.setProgramDir("/opt/kvex/bin");  // read-only: the settings live elsewhere
    const std::string ini = GetProjectDir() + "/ZR-MS-Scope.ini";
    ASSERT_EQ(StartStation(kLayoutResourceName), 0);
    // StartStation() puts the full path into the tool tip, however long it is; the visible line
    // checked further down is cut.
    EXPECT_EQ(hp.toolTip(pPA, PA_STATUS), "Settings file: " + ini);
    InitVars();
    // The status text is limited to 72 characters. "Settings: " takes 10 of them, so up to 62
    // characters of the path remain visible.
    EXPECT_EQ(szStatus, ("Settings: " + ini).substr(0, 72));
    EXPECT_EQ(hp.text(pPA, PA_STATUS), szStatus);

    hp.setProgramDir("");  // beside the program: nothing to say
    // The field still holds the notice of the first InitVars(). Clearing it shows whether the
    // second call writes one again.
    SetCtrlVal(pPA, PA_STATUS, "");
    InitVars();
    EXPECT_EQ(hp.text(pPA, PA_STATUS), "");
    // StartStation() was called directly, so the test must also end the station; in the run test
    // above that happens inside WinMain().
    EndStation();
}

// ---- a started station ---------------------------------------------------------------------

using Startup = PanelStation;

TEST_F(Startup, NoSettingsFileGivesTheDesktopFaceWithPortOne) {
    EXPECT_EQ(connectResult, 1);
    EXPECT_EQ(rs232port, 1);
    // This is a selector, not a rate in baud: with the same default the connect hint in the touch
    // start test below reads 19200 Bd.
    EXPECT_EQ(rs232baudrate, 1);
    EXPECT_EQ(tsd_flag, 0);
    EXPECT_EQ(zoom_flag, 0);
    EXPECT_EQ(Int(pConn, CONN_NUMCOMPORT), 1);
    EXPECT_TRUE(hp.panelVisible(pPA));
    EXPECT_TRUE(hp.panelVisible(pPara0));
    EXPECT_FALSE(hp.panelVisible(pTSD));
    EXPECT_EQ(hp.activeCtrl(pPA), PA_BTNSTOP);
    EXPECT_EQ(hp.panelTitle(pPA), "K-VEX-ZR-Master-Slave-Series CONTROL-PANEL");
    EXPECT_EQ(szSoftName, "K-VEX-ZR-MS-Scope");
    EXPECT_EQ(szVersion, "V3.14");
    EXPECT_EQ(szSoftBuildDate, "Build: V3.14  25/Nov/2011");
    EXPECT_EQ(rec_fname, MakePathname(projectDir, "RECORD.DAT"));
    // at(0) throws on an empty box, so a missing line fails the test instead of reading past the
    // end.
    EXPECT_EQ(hp.textBoxLines(pRec, REC_TBOXFILENAME).at(0), rec_fname);
    EXPECT_EQ(Text(pRec, REC_STRDATE), DateStr());
    // Normal calibration mode, touch idle colours.
    EXPECT_TRUE(Dimmed(pCalib, CALIB_BTNREADCALIBXF));
    EXPECT_EQ(hp.attr(pTNum, TNUM_TEXTMEASVALUE, ATTR_TEXT_BGCOLOR), 0x484848);
    EXPECT_EQ(hp.attr(pTSD, TSD_STATUS, ATTR_FRAME_COLOR), 0xF0F0F0);
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_A, 1).x, 0);
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_B, 1).y, 1.0);
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_A, 2).pointStyle, VAL_NO_POINT);
}

// Both trend charts come up in the view their graph-type selector shows (pixel):
// only the two pixel traces, on the whole pixel line.
TEST_F(Startup, TrendChartsStartInTheViewTheirSelectorShows) {
    const struct {
        int panel, ring, chart;
    } charts[] = {{pPA, PA_RINGGTYPE, PA_STRIPCHART},
                  {pTGraph, TGRAPH_RINGGTYPE, TGRAPH_STRIPCHART}};
    for (const auto& c : charts) {
        // Value 0 selects the pixel view. The expectations below hold for that view alone, so
        // another value ends the test here.
        ASSERT_EQ(Int(c.panel, c.ring), 0);
        // Traces count from 1. Numbers 1 to 5 must be hidden, and 6 and 7 are the two pixel
        // traces.
        for (int trace = 1; trace <= 7; ++trace)
            EXPECT_EQ(hp.trace(c.panel, c.chart, trace).visible, trace >= 6) << trace;
        EXPECT_EQ(hp.attrText(c.panel, c.chart, ATTR_YNAME), "Meas.-Value / [pixel]");
        EXPECT_EQ(hp.axis(c.panel, c.chart, VAL_LEFT_YAXIS).max, ccdvirtpixel);
    }
}

TEST_F(Startup, SubPanelsSitWhereThePanelTableSays) {
    const struct {
        int panel, top, left;
    } cases[] = {// The connect pop-up clear of the MIN field, the touch panel over the whole
                 // main panel, its connect page high enough for the hint under its buttons.
                 {pPara0, 91, 5},   {pRec, 91, 5},    {pConn, 243, 381}, {pTSD, 0, 0},
                 {pTMval, 331, 10}, {pTVideo, 6, 10}, {pTConn, 86, 344}};
    for (const auto& c : cases) {
        // The position of a child panel is relative to its parent, so 0, 0 puts the touch panel on
        // the upper left corner of the main panel.
        EXPECT_EQ(hp.panelAttr(c.panel, ATTR_PANEL_TOP), c.top) << c.panel;
        EXPECT_EQ(hp.panelAttr(c.panel, ATTR_PANEL_LEFT), c.left) << c.panel;
        // A top-level panel has parent 0, so a value above 0 proves that the panel was loaded as a
        // child.
        EXPECT_GT(hp.panelParent(c.panel), 0);
    }
    EXPECT_EQ(hp.panelParent(pTNum), pTSD);
    EXPECT_EQ(hp.panelParent(pRec), pPA);
}

TEST_F(Startup, ToolTipsOnTheDesktopFaceKeepTheirTexts) {
    // rfind with start position 0 is a prefix test. The key named at the end of this tool tip is
    // left to the next test.
    EXPECT_EQ(hp.toolTip(pPA, PA_BTNRUN).rfind("Start RS-232 meas.-value-transfer...", 0), 0u);
    // The texts are compared letter for letter, spelling included. Changing one here needs the
    // same change where the tool tips are set.
    EXPECT_EQ(hp.toolTip(pPara2, PARA2_DROPEDMODEB), "Set seach mode for edge-detection");
    EXPECT_EQ(hp.toolTip(pCalib, CALIB_BINSWMASTERSLAVE), "Switch Master/Salve calib-values");
    EXPECT_EQ(hp.toolTip(pCalib, CALIB_BINSWMMODE),
              "ON:use setpoint-value,\nOFF:use absolute-value");
    // \xB5 is the single Latin-1 byte of the micro sign, not UTF-8. The escape ends at the m
    // because m is not a hexadecimal digit.
    EXPECT_EQ(hp.toolTip(pPara1, PARA1_NEDITEACHA), "Set teach-value at MASTER [\xB5m]");
    EXPECT_EQ(hp.toolTip(pRec, REC_PICBTNSTOPRECORD), "STOP data recorder activity");
}

// The transfer buttons of the desktop face have keys, and their tool tips name them.
TEST_F(Startup, TransferButtonsHaveKeysThatTheirToolTipsName) {
    // STOP has two keys: the attribute separates them with a semicolon, the tool tip with "or".
    // The teach button has none, so its key text must be empty.
    const struct {
        int control;
        const char* keys;
        const char* toolTip;
    } cases[] = {
        {PA_BTNRUN, "F5", "Start RS-232 meas.-value-transfer...  (F5)"},
        {PA_BTNSTOP, "F6; Esc", "Stop RS-232 transfer...  (F6 or Esc)"},
        {PA_BTNVIDEO, "F7", "Start RS-232 video-data-transfer...  (F7)"},
        {PA_BTNGET, "F8", "Read actual parameter from sensor ...  (F8)"},
        {PA_BTNSEND, "F9", "Save actual parameter to sensor ...  (F9)"},
        {PA_BUTTONTEACH, "", "Activate teach-procedure at sensor ..."},
    };
    for (const auto& c : cases) {
        // A new string for each button, so that a key left from the previous pass cannot pass for
        // this one's.
        std::string keys;
        EXPECT_EQ(GetCtrlAttribute(pPA, c.control, ATTR_SHORTCUT_KEY, &keys), 0) << c.toolTip;
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(hp.toolTip(pPA, c.control), c.toolTip);
    }
}

TEST_F(Startup, LogoVariantTwoShowsWhiteTextsOnBlue) {
    // Colours are 0xRRGGBB: 0x0080FF is red 0, green 128 and blue 255.
    EXPECT_EQ(hp.attr(pPA, PA_LOGOFRAME, ATTR_FRAME_COLOR), 0x0080FF);
    EXPECT_EQ(hp.image(pPA, PA_LOGO), "logo_kel.bmp");
    EXPECT_EQ(hp.attr(pPA, PA_LOGO, ATTR_TOP), 10);
    EXPECT_EQ(hp.attr(pPA, PA_LOGO, ATTR_LEFT), 250);
}

// Labels created at run time: controls of pPA beyond the resource's own.
std::vector<int> RunTimeLabels(const HeadlessProvider& hp) {
    // Works by elimination: the layout is loaded a second time for the ids the resource defines,
    // and what exists on the panel beyond those was created at run time. The ids come out
    // ascending, and the callers rely on later labels having higher ids when they use back() or an
    // index.
    std::vector<int> ids;
    // The resource's own controls, whatever it adds beside the logo.
    std::set<int> resourceOwn;
    LayoutResource res;
    std::string error;
    if (LoadLayoutResource(FindResourceFile(kLayoutResourceName), &res, &error))
        for (const ControlDef& c : res.find(PNL_PA)->controls) resourceOwn.insert(c.id);
    // ASSERT_ macros need a function that returns void. EXPECT_ records the failed load with its
    // reason, and the helper goes on to return its list.
    EXPECT_FALSE(resourceOwn.empty()) << error;
    // Looks at the 199 ids after PA_LOGO. An id for which the provider reports NaN as text colour
    // is not taken as a label.
    for (int id = PA_LOGO + 1; id < PA_LOGO + 200; ++id)
        if (!resourceOwn.count(id) && !std::isnan(hp.attr(pPA, id, ATTR_TEXT_COLOR)))
            ids.push_back(id);
    return ids;
}

TEST_F(Startup, LogoVariantsCreateTheirLabels) {
    const auto atStart = RunTimeLabels(hp);
    ASSERT_EQ(atStart.size(), 5u);  // company, telephone, web, name, version
    // The version label has the highest id of the five, so back() finds it.
    const int version = atStart.back();
    EXPECT_EQ(Text(pPA, version), "V3.14");
    EXPECT_EQ(hp.attr(pPA, version, ATTR_TEXT_COLOR), 0xFFFFFF);
    EXPECT_EQ(hp.attr(pPA, version, ATTR_TEXT_BGCOLOR), 0x0080FF);
    EXPECT_EQ(hp.attr(pPA, version, ATTR_LEFT), 430);
    EXPECT_EQ(hp.attr(pPA, version, ATTR_TOP), 41);
    EXPECT_EQ(hp.attr(pPA, version, ATTR_TEXT_POINT_SIZE), 11);
    EXPECT_EQ(hp.attrText(pPA, version, ATTR_CONSTANT_NAME), "Build: V3.14  25/Nov/2011");

    // This variant adds no labels: the five from the start are still there, and the frame keeps
    // its blue.
    ShowLogo(7);
    EXPECT_EQ(RunTimeLabels(hp).size(), 5u);
    EXPECT_EQ(hp.attr(pPA, PA_LOGOFRAME, ATTR_FRAME_COLOR), 0x0080FF);

    // Variant 0 hides the logo picture and adds two labels without removing the earlier five. The
    // list grows to 7, with the new ones at index 5 and 6.
    ShowLogo(0);
    const auto after = RunTimeLabels(hp);
    ASSERT_EQ(after.size(), 7u);
    EXPECT_FALSE(Visible(pPA, PA_LOGO));
    EXPECT_EQ(Text(pPA, after[5]), "K-VEX-ZR-MS-Scope");
    EXPECT_EQ(hp.attr(pPA, after[5], ATTR_TEXT_COLOR), 0x808080);
    EXPECT_EQ(hp.attr(pPA, after[5], ATTR_TEXT_BGCOLOR), 0xFFFFFF);
    EXPECT_EQ(hp.attr(pPA, after[6], ATTR_LEFT), 205);
}

TEST_F(Startup, RightDoubleClickResizesAndCentresTheMainPanel) {
    hp.setScreenSize(1280, 1024);
    // Position and size start away from the expected values, so a callback that does nothing
    // cannot pass.
    SetPanelPos(pPA, 5, 7);
    SetPanelSize(pPA, 300, 400);
    // The event goes to the callback of the touch panel, yet the main panel is the one that is
    // resized and moved.
    ASSERT_EQ(CC_TSDPANEL(pTSD, EVENT_RIGHT_DOUBLE_CLICK, nullptr, 0, 0), 0);
    EXPECT_EQ(hp.panelAttr(pPA, ATTR_PANEL_WIDTH), 777);
    EXPECT_EQ(hp.panelAttr(pPA, ATTR_PANEL_HEIGHT), 534);
    // Integer division rounds down: (1280 - 777) / 2 is 251, and for the top (1024 - 534) / 2 is
    // 245.
    EXPECT_EQ(hp.panelAttr(pPA, ATTR_PANEL_LEFT), (1280 - 777) / 2);
    EXPECT_EQ(hp.panelAttr(pPA, ATTR_PANEL_TOP), (1024 - 534) / 2);
}

TEST_F(Startup, ClosingTheTouchPanelStopsItsTimerWritesTheSettingsAndReleasesThePort) {
    // The timer is switched on and stop_flag cleared first, so both checks below show a change
    // made by the close.
    SetCtrlAttribute(pTRec, TREC_TIMER1INTERRUPT, ATTR_ENABLED, 1);
    stop_flag = 0;
    ASSERT_EQ(CC_TSDPANEL(pTSD, EVENT_CLOSE, nullptr, 0, 0), 0);
    EXPECT_EQ(hp.attr(pTRec, TREC_TIMER1INTERRUPT, ATTR_ENABLED), 0);
    EXPECT_EQ(stop_flag, 1);
    EXPECT_FALSE(hp.portOpen(1));
    EXPECT_TRUE(std::filesystem::exists(projectDir + "/ZR-MS-Scope.ini"));
}

TEST_F(Startup, SettingsThatCannotBeSavedAtCloseAreReportedOnTheFaceAndTheTerminal) {
    // The settings folder is a plain file: nothing can be written there, not even by root.
    const std::string notAFolder = projectDir + "/plain";
    std::ofstream(notAFolder) << "x";
    // Redirected only after the start, so the start itself still used the normal settings path.
    appini_pathname = notAFolder + "/ZR-MS-Scope.ini";
    // Opening a path that leads through a plain file fails with ENOTDIR. Taking the wording from
    // strerror keeps the test independent of the platform's message text.
    const std::string reason = std::strerror(ENOTDIR);
    testing::internal::CaptureStderr();
    ASSERT_EQ(CC_PANEL(pPA, EVENT_CLOSE, nullptr, 0, 0), 0);
    // This call also ends the capture, so it comes right after the close and before any check that
    // might print.
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Status(), "Settings not saved: " + reason);
    EXPECT_NE(terminal.find("settings not saved to " + appini_pathname + ": " + reason),
              std::string::npos)
        << terminal;
    EXPECT_FALSE(hp.portOpen(1));  // the close goes on
}

// Brings the station up on the touch face with no sensor to answer. Both conditions are set in
// BeforeStart() because the start itself reads the settings and tries the port.
class TouchStartWithoutSensor : public PanelStation {
protected:
    void BeforeStart() override {
        withSensor = false;
        WriteSettings("[APPLICATION]\r\nPanel touchscreen = 1\r\n\r\n");
    }
};

TEST_F(TouchStartWithoutSensor, ComesUpWithTheConnectPageAndNoDesktopToolTips) {
    EXPECT_LT(connectResult, 0);
    EXPECT_EQ(tsd_flag, 1);
    EXPECT_TRUE(hp.panelVisible(pTSD));
    EXPECT_TRUE(hp.panelVisible(pTNum));
    EXPECT_TRUE(hp.panelVisible(pTConn));
    EXPECT_EQ(Text(pTConn, TCONN_TEXTDEVICE), "COM 1 - /dev/ttyS0");  // listed as it opened
    // Under the status: the port, its device and rate, and what to check.
    const std::string hint =
        "COM 1 - /dev/ttyS0 at 19200 Bd: check the cable and the sensors' power, choose the "
        "port in Ports..., or try the simulated pair (device simulator).";
    // The first element names std::pair so that the element type of the list can be deduced; the
    // second is then converted to it. Both faces must show the same hint.
    for (auto [panel, box] : {std::pair{pTConn, TCONN_TEXTHINT}, {pConn, CONN_TEXTHINT}}) {
        const std::vector<std::string> lines = hp.textBoxLines(panel, box);
        // Ends the test on any other count, because lines[0] must exist for the next check.
        ASSERT_EQ(lines.size(), 1u) << panel;
        EXPECT_EQ(lines[0], hint);
    }
    // The failed connection brings up the connect page in addition to the numeric page, so both
    // toggles are on while the numeric one is the active control.
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_CONNECT), 1);
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_NUM), 1);
    EXPECT_EQ(hp.activeCtrl(pTSD), TSD_TTOGG_NUM);
    EXPECT_EQ(hp.toolTip(pPA, PA_BTNRUN), "");
    // Back on the desktop face the panels still carry no tool tips.
    SetCtrlVal(pPA, PA_TOGGBTNTOUCHPANEL, 1);
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));
    EXPECT_EQ(tsd_flag, 0);
    EXPECT_EQ(hp.toolTip(pPara0, PARA0_DROPEVALMODE), "");
}

// Listing the serial devices is slow, so the hidden connect pop-ups are not listed at
// start-up; each lists what is present as it opens.
class StartOnAnAdapter : public PanelStation {
protected:
    void BeforeStart() override {
        // Port 1 is mapped to the same device path that the list entry carries; that match gives
        // the pop-ups the adapter name to show in brackets.
        hp.setDeviceName(1, "/dev/ttyUSB0");
        hp.setComDevices({{"/dev/ttyUSB0", "", "Adapter at start", -1, -1}});
    }
};

TEST_F(StartOnAnAdapter, ConnectPopupsListTheDevicesAsTheyOpen) {
    ASSERT_EQ(connectResult, 1);
    EXPECT_FALSE(hp.panelVisible(pConn));
    EXPECT_FALSE(hp.panelVisible(pTConn));
    EXPECT_EQ(hp.listComDevicesCalls(), 0);

    // Each pass has its own adapter name, so a text kept from the start or from the other pop-up
    // cannot match.
    struct Case {
        int togglePanel, toggle, popup, text;
        const char* adapter;
    } cases[] = {
        {pPA, PA_TOGGBTNCONNECT, pConn, CONN_TEXTDEVICE, "Desktop adapter"},
        {pTSD, TSD_TTOGG_CONNECT, pTConn, TCONN_TEXTDEVICE, "Touch adapter"},
    };
    for (const Case& c : cases) {
        // Replugged while the pop-up was hidden: it shows the adapter there now.
        hp.setComDevices({{"/dev/ttyUSB0", "", c.adapter, -1, -1}});
        ASSERT_TRUE(hp.press(c.togglePanel, c.toggle));
        ASSERT_TRUE(hp.panelVisible(c.popup));
        EXPECT_EQ(Text(c.popup, c.text), std::string("COM 1 - /dev/ttyUSB0 (") + c.adapter + ")");
    }
    // While one is open, opening the port lists again: the device may have changed.
    hp.setComDevices({{"/dev/ttyUSB0", "", "Replugged adapter", -1, -1}});
    // Both pop-ups are still open from the loop, so one press on the desktop one must renew both
    // texts.
    ASSERT_TRUE(hp.press(pConn, CONN_BTNTRYCONNECT));
    EXPECT_EQ(Text(pConn, CONN_TEXTDEVICE), "COM 1 - /dev/ttyUSB0 (Replugged adapter)");
    EXPECT_EQ(Text(pTConn, TCONN_TEXTDEVICE), "COM 1 - /dev/ttyUSB0 (Replugged adapter)");
}

// Starts with the zoom already on in the settings file, so the tests can see whether the start
// keeps that state.
class StartWithZoomOn : public PanelStation {
protected:
    void BeforeStart() override { WriteSettings("[APPLICATION]\r\nZoom button-state = 1\r\n"); }
};

// The graph-type set-up at start must not switch off the zoom the settings asked for.
TEST_F(StartWithZoomOn, BothZoomTogglesStayOnAndAreSavedAgain) {
    EXPECT_EQ(zoom_flag, 1);
    EXPECT_EQ(Int(pPA, PA_TOGGBTNZOOM), 1);
    EXPECT_EQ(Int(pTGraph, TGRAPH_TOGGBTNZOOM), 1);
    // Closing saves the settings, and the file is then read back to see that the state is still 1.
    ASSERT_TRUE(hp.closePanel(pPA));
    EXPECT_NE(ReadFile(projectDir + "/ZR-MS-Scope.ini").find("Zoom button-state = 1"),
              std::string::npos);
}

}  // namespace
