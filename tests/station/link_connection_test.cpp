// Connecting to the sensor pair: the start-up sequence, a failed line check, faults of
// the line check, and the connect pop-up.
#include <fstream>
#include <functional>
#include <iterator>

#include "files/settings_file.h"
#include "link/flash_transfer.h"
#include "link/identification.h"
#include "link/parameter_transfer.h"
#include "link_station_fixture.h"

using namespace kvex;

namespace {

using kvexsim::Fault;

TEST_F(LinkStation, ConnectionSequenceRunsItsFramesInOrderWithThePauses) {
    ASSERT_EQ(InitRS232DataExchange(1), 1);
    std::vector<Frame> f = Frames();
    ASSERT_EQ(Commands(), (std::vector<int>{5, 10, 24, 24, 2, 2, 2, 7}));
    EXPECT_EQ(f[2].index, 0x1100);
    EXPECT_EQ(f[3].index, 0x110F);
    EXPECT_EQ(f[4].index, 0);
    EXPECT_EQ(f[5].index, 1);
    EXPECT_EQ(f[6].index, 2);
    // Each pause comes on top of the reply time of the step before it.
    EXPECT_GE(f[1].time - f[0].time, 0.05);
    EXPECT_GE(f[3].time - f[2].time, 0.1);
    for (int i = 4; i < 8; ++i) EXPECT_GE(f[i].time - f[i - 1].time, 0.05) << i;
    EXPECT_LT(f[7].time - f[0].time, 1.5);  // nothing timed out

    EXPECT_EQ(ccdtype, 1);
    EXPECT_EQ(ccdvirtpixel, 4096);
    // The firmware text is what the four status lines end with.
    EXPECT_FALSE(szStatus.empty());
    EXPECT_NE(szStatus, "Error reading firmware-info!");
    EXPECT_EQ(Status(), szStatus);
    EXPECT_EQ(TouchStatus(), szStatus);
    EXPECT_EQ(hp.text(pConn, CONN_STATUS), szStatus);
    EXPECT_EQ(hp.text(pTConn, TCONN_STATUS), szStatus);
    // The third set read shows the record on the panels.
    EXPECT_EQ(hp.value(pPara1, PARA1_NUMPOWER), parameter.PARA1.Power);
    EXPECT_EQ(hp.value(pPara2, PARA2_NUMPOWER), parameter.PARA2.Power);
}

TEST_F(LinkStation, FailedLineCheckLeavesOnlyTheConnectPopupsUsable) {
    pair.pullCable();
    EXPECT_EQ(InitRS232DataExchange(1), -1);
    EXPECT_EQ(Commands(), (std::vector<int>{5}));
    EXPECT_EQ(szStatus, "Timeout-RS-232...");
    for (auto [panel, ctrl] : {std::pair{pPA, PA_STATUS},
                               {pTSD, TSD_STATUS},
                               {pConn, CONN_STATUS},
                               {pTConn, TCONN_STATUS}})
        EXPECT_EQ(hp.text(panel, ctrl), "Timeout-RS-232...");
    EXPECT_EQ(hp.value(pPA, PA_TOGGBTNCONNECT), 1);
    EXPECT_EQ(hp.value(pTSD, TSD_TTOGG_CONNECT), 1);
    EXPECT_EQ(hp.attr(pConn, CONN_BTNACCEPTCOM, ATTR_DIMMED), 1);
    EXPECT_EQ(hp.attr(pTConn, TCONN_BTNACCEPTCOM, ATTR_DIMMED), 1);
    EXPECT_TRUE(hp.panelVisible(pConn));
    EXPECT_TRUE(hp.panelVisible(pTConn));
    for (int ctrl : {PA_BTNSEND, PA_BTNGET, PA_BTNVIDEO, PA_BTNRUN, PA_BUTTONTEACH})
        EXPECT_EQ(hp.attr(pPA, ctrl, ATTR_DIMMED), 1) << ctrl;
    EXPECT_EQ(hp.attr(pPA, PA_BUTTONRESET, ATTR_DIMMED), 0);
}

struct LineFault {
    Fault kind;
    int result;
    const char* text;
};

TEST_F(LinkStation, LineCheckFaultsShowTheirText) {
    const LineFault cases[] = {
        {Fault::NoReply, -1, "Timeout-RS-232..."},
        {Fault::LateReply, -1, "Timeout-RS-232..."},
        {Fault::ShortFrame, -1, "Timeout-RS-232..."},
        {Fault::Garbled, 0, "read error - not sync byte 0xAA!"},
        {Fault::LongFrame, 1, "Echo Check - Line Ok!"},
    };
    for (const LineFault& c : cases) {
        pair.clearFaults();
        Inject(c.kind, 5, 1);
        hp.runFor(3.0);  // let a late reply of the previous case drain
        EXPECT_EQ(CheckComLine(1), c.result) << static_cast<int>(c.kind);
        EXPECT_EQ(szStatus, c.text) << static_cast<int>(c.kind);
        EXPECT_EQ(hp.text(pTConn, TCONN_STATUS), c.text);
    }
}

TEST_F(LinkStation, IdentificationWithAnotherCommandWordChangesNothing) {
    Inject(Fault::WrongCommand, 10, 1);
    ASSERT_EQ(InitRS232DataExchange(1), 1);
    EXPECT_EQ(ccdtype, 0);
    EXPECT_EQ(hwtypeA, 0);
    EXPECT_EQ(ccdvirtpixel, 4096);
    std::vector<std::string> info = hp.textBoxLines(pCalib, CALIB_TBOXINFO);
    EXPECT_TRUE(info.empty() || info[0] != "CCD-LINE-SENSOR");
    // The rest of the sequence went on.
    EXPECT_EQ(Commands(), (std::vector<int>{5, 10, 24, 24, 2, 2, 2, 7}));
}

TEST_F(LinkStation, FirmwareTextThatStopsShortIsReported) {
    Inject(Fault::ShortFrame, 7, 1);
    ASSERT_EQ(InitRS232DataExchange(1), 1);
    EXPECT_EQ(szStatus, "Error reading firmware-info!");
    EXPECT_EQ(Status(), "Error reading firmware-info!");
}

// The station connects through the one connection sequence: its outcome says how the
// line check ended, and only a good check goes on to read the device.
TEST_F(LinkStation, StationConnectReportsTheLineCheckAndReadsTheDeviceOnlyAfterAGoodOne) {
    struct Case {
        const char* name;
        kvexsim::Fault fault;
        OutcomeKind kind;
        int code;
        const char* text;  // nullptr: the firmware text the sequence ends with
        std::vector<int> commands;
    } const cases[] = {
        {"good line",
         kvexsim::Fault::None,
         OutcomeKind::Ok,
         1,
         nullptr,
         {5, 10, 24, 24, 2, 2, 2, 7}},
        {"no echo", kvexsim::Fault::NoReply, OutcomeKind::TimedOut, -1, "Timeout-RS-232...", {5}},
        {"garbled echo",
         kvexsim::Fault::Garbled,
         OutcomeKind::WrongReply,
         0,
         "read error - not sync byte 0xAA!",
         {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pair.clearFaults();
        if (c.fault != kvexsim::Fault::None) Inject(c.fault, 5, 1);
        hp.runFor(3.0);
        CloseCom(1);
        hp.clearWritten(1);
        const ConnectOutcome outcome = ConnectStation(1, 1);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(Commands(), c.commands);
        if (c.text) {
            EXPECT_EQ(outcome.text, c.text);
        } else {
            EXPECT_EQ(outcome.text, FirmwareText());
        }
        // Every status line ends with the outcome's text.
        EXPECT_EQ(Status(), outcome.text);
        EXPECT_EQ(hp.text(pTConn, TCONN_STATUS), outcome.text);
        // A failed check opens the pop-ups.
        EXPECT_EQ(hp.panelVisible(pConn), !outcome.ok());
        HidePanel(pConn);
        HidePanel(pTConn);
    }

    // A port that does not open is refused before anything goes out.
    hp.clearWritten(1);
    const ConnectOutcome refused = ConnectStation(7, 1);
    EXPECT_EQ(refused.kind, OutcomeKind::Refused);
    EXPECT_LT(refused.code, 0);
    EXPECT_EQ(refused.text, "No serial port found - no such device");
    EXPECT_EQ(Status(), refused.text);
    EXPECT_TRUE(hp.written(7).empty());
}

// The device reads a caller decides by: each names how it ended and carries the text the
// station shows for it.
TEST_F(LinkStation, DeviceReadsReportHowTheyEnded) {
    struct Case {
        const char* name;
        kvexsim::Fault fault;
        int command;
        std::function<Outcome()> read;
        OutcomeKind kind;
        const char* text;  // nullptr: not looked at
    };
    const Case cases[] = {
        {"identification", kvexsim::Fault::None, 10, [] { return IdentifyHardware(1); },
         OutcomeKind::Ok, nullptr},
        {"identification unanswered", kvexsim::Fault::NoReply, 10,
         [] { return IdentifyHardware(1); }, OutcomeKind::TimedOut, "Error reading HARDWARE-info!"},
        {"identification with another word", kvexsim::Fault::WrongCommand, 10,
         [] { return IdentifyHardware(1); }, OutcomeKind::WrongReply,
         "Error reading HARDWARE-info!"},
        {"master calibration", kvexsim::Fault::None, 24,
         [] { return Outcome(ReadCalibrationSet(1)); }, OutcomeKind::Ok,
         "XF-read-master OK: PAGE1"},
        {"slave calibration unanswered", kvexsim::Fault::NoReply, 24,
         [] { return Outcome(ReadCalibrationSet(2)); }, OutcomeKind::TimedOut,
         "Error reading SLAVE-CALIB-data!"},
        {"parameter set", kvexsim::Fault::None, 2, [] { return ReadParameterSet(1, 1); },
         OutcomeKind::Ok, "Parameter-frame received! - Line Ok!"},
        {"parameter set unanswered", kvexsim::Fault::NoReply, 4,
         [] { return ReadParameterSet(2, 0); }, OutcomeKind::TimedOut, "Timeout-RS-232..."},
        {"firmware text", kvexsim::Fault::None, 7, [] { return ReadFirmware(1); }, OutcomeKind::Ok,
         nullptr},
        {"firmware text cut short", kvexsim::Fault::ShortFrame, 7, [] { return ReadFirmware(1); },
         OutcomeKind::WrongReply, "Error reading firmware-info!"},
        {"firmware text unanswered", kvexsim::Fault::NoReply, 7, [] { return ReadFirmware(1); },
         OutcomeKind::TimedOut, "Error reading firmware-info!"},
        {"line check", kvexsim::Fault::None, 5, [] { return CheckLine(1); }, OutcomeKind::Ok,
         "Echo Check - Line Ok!"},
        {"line check garbled", kvexsim::Fault::Garbled, 5, [] { return CheckLine(1); },
         OutcomeKind::WrongReply, "read error - not sync byte 0xAA!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pair.clearFaults();
        if (c.fault != kvexsim::Fault::None) Inject(c.fault, c.command, 1);
        const Outcome outcome = c.read();
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.text) {
            EXPECT_EQ(outcome.text, c.text);
        }
        // Whatever the outcome, the request went out.
        ASSERT_FALSE(Commands().empty());
        EXPECT_EQ(Commands().back(), c.command);
        hp.runFor(3.0);  // a late or cut reply must not meet the next case
        hp.clearWritten(1);
    }
    // A successful firmware read carries the text the sensor sent.
    EXPECT_EQ(ReadFirmware(1).text, FirmwareText());
    EXPECT_FALSE(FirmwareText().empty());
}

// A calibration page that holds nothing still answered: the read is no failure, and says
// the page is empty.
TEST_F(LinkStation, EmptyCalibrationPageIsAnAnsweredRead) {
    Inject(kvexsim::Fault::EmptyCalibPage, 24);
    const CalibrationRead master = ReadCalibrationSet(1);
    EXPECT_TRUE(master.ok());
    EXPECT_TRUE(master.emptyPage);
    EXPECT_EQ(master.text, "Error-read-MASTER-hw-info");
    pair.clearFaults();
    const CalibrationRead slave = ReadCalibrationSet(2);
    EXPECT_TRUE(slave.ok());
    EXPECT_FALSE(slave.emptyPage);
}

TEST_F(LinkStation, TryConnectThenAcceptKeepsTheNewPortAndEnablesTransfers) {
    DimmButtons(1);
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 1);
    SetCtrlVal(pConn, CONN_RINGBAUDRATE, 1);
    rs232port = 1;
    ASSERT_TRUE(hp.press(pConn, CONN_BTNTRYCONNECT));
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(Commands().front(), 5);
    EXPECT_EQ(hp.attr(pConn, CONN_BTNACCEPTCOM, ATTR_DIMMED), 0);
    EXPECT_EQ(hp.attr(pTConn, TCONN_BTNACCEPTCOM, ATTR_DIMMED), 0);
    ASSERT_TRUE(hp.press(pConn, CONN_BTNACCEPTCOM));
    EXPECT_EQ(rs232portOld, 1);
    EXPECT_FALSE(hp.panelVisible(pConn));
    EXPECT_FALSE(hp.panelVisible(pTConn));
    EXPECT_EQ(hp.value(pPA, PA_TOGGBTNCONNECT), 0);
    EXPECT_EQ(hp.attr(pPA, PA_BTNSEND, ATTR_DIMMED), 0);
}

TEST_F(LinkStation, TryConnectOnAMissingPortDimsAcceptAndDiscardRestores) {
    rs232port = 1;
    rs232baudrate = 1;
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 7);  // nothing attached there
    SetCtrlVal(pConn, CONN_RINGBAUDRATE, 3);
    DisplayPanel(pConn);
    ASSERT_TRUE(hp.press(pConn, CONN_BTNTRYCONNECT));
    EXPECT_EQ(rs232port, 7);
    EXPECT_EQ(szStatus, "No serial port found - no such device");
    EXPECT_EQ(hp.attr(pConn, CONN_BTNACCEPTCOM, ATTR_DIMMED), 1);
    EXPECT_TRUE(Commands().empty());

    ASSERT_TRUE(hp.press(pConn, CONN_BTNDISCARDCOM));
    EXPECT_EQ(rs232port, 1);
    EXPECT_EQ(rs232baudrate, 1);
    EXPECT_EQ(hp.value(pConn, CONN_NUMCOMPORT), 1);
    EXPECT_EQ(hp.value(pConn, CONN_RINGBAUDRATE), 1);
    EXPECT_FALSE(hp.panelVisible(pConn));
}

// A port that is there but refused keeps its own lead text, with the system's reason after
// it, in every status line; it never reads like a missing port or a generic failure.
TEST_F(LinkStation, RefusedPortShowsCannotOpenWithTheReasonInAllStatusLines) {
    struct Case {
        int code;
        const char* reason;
        const char* status;
    } cases[] = {
        {kComErrCannotOpenPort, "permission denied, the user needs the dialout group",
         "Cannot open port - permission denied, the user needs the dialout group"},
        {kComErrCannotOpenPort, "in use by another program",
         "Cannot open port - in use by another program"},
        {kComErrCannotOpenPort, "not a serial device", "Cannot open port - not a serial device"},
        {kComErrUnknownSystemError, "", "Unknown system error"},
    };
    for (const Case& c : cases) {
        hp.setPortOpenError(5, c.code, c.reason);
        SetCtrlVal(pConn, CONN_NUMCOMPORT, 5);
        ASSERT_TRUE(hp.press(pConn, CONN_BTNTRYCONNECT));
        EXPECT_EQ(szStatus, c.status);
        for (auto [panel, ctrl] : {std::pair{pPA, PA_STATUS},
                                   {pTSD, TSD_STATUS},
                                   {pConn, CONN_STATUS},
                                   {pTConn, TCONN_STATUS}})
            EXPECT_EQ(hp.text(panel, ctrl), c.status) << c.reason;
        EXPECT_EQ(hp.attr(pConn, CONN_BTNACCEPTCOM, ATTR_DIMMED), 1);
    }
}

TEST_F(LinkStation, PortEntryOnEitherPopupShowsInBoth) {
    ASSERT_TRUE(hp.enterValue(pTConn, TCONN_NUMCOMPORT, 4));
    EXPECT_EQ(hp.value(pConn, CONN_NUMCOMPORT), 4);
    ASSERT_TRUE(hp.enterValue(pConn, CONN_NUMCOMPORT, 2));
    EXPECT_EQ(hp.value(pTConn, TCONN_NUMCOMPORT), 2);
}

TEST_F(LinkStation, BaudRateChangeGoesOutAtTheOldRateAndReopensAtTheNew) {
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 1);
    SetCtrlVal(pConn, CONN_RINGBAUDRATE, 4);
    ASSERT_TRUE(hp.press(pConn, CONN_BTNCHANGEBAUDRATE));
    ASSERT_EQ(Commands(), (std::vector<int>{190}));
    EXPECT_EQ(Frames()[0].index, 4);
    EXPECT_EQ(szStatus, "Baudrate-change OK!");
    EXPECT_EQ(hp.portBaud(1), 115200);
    EXPECT_EQ(pair.sensorBaud(), 115200);
    EXPECT_TRUE(hp.comCallbackInstalled(1));
    EXPECT_EQ(CheckComLine(1), 1);  // the line works at the new rate
}

TEST_F(LinkStation, BaudRateChangeWithoutReplyKeepsTheIndexThePortRunsAt) {
    pair.pullCable();
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 1);
    SetCtrlVal(pConn, CONN_RINGBAUDRATE, 3);
    ASSERT_TRUE(hp.press(pConn, CONN_BTNCHANGEBAUDRATE));
    EXPECT_EQ(szStatus, "Timeout: changing RS-232-baudrate...");
    EXPECT_EQ(hp.portBaud(1), 19200);
    EXPECT_EQ(rs232baudrate, 1);
    EXPECT_EQ(hp.value(pConn, CONN_RINGBAUDRATE), 3);  // the operator's choice stays shown
}

TEST_F(LinkStation, HelpNoteOfTheTryButtonTogglesOnRightClicks) {
    DisplayPanel(pConn);
    ASSERT_TRUE(hp.rightClick(pConn, CONN_BTNTRYCONNECT));
    EXPECT_EQ(hp.attr(pConn, CONN_HELPTEXT3, ATTR_VISIBLE), 1);
    EXPECT_EQ(hp.text(pConn, CONN_HELPTEXT3).rfind("TRY TO CONNECT BUTTON:\n", 0), 0u);
    ASSERT_TRUE(hp.rightClick(pConn, CONN_BTNTRYCONNECT));
    EXPECT_EQ(hp.attr(pConn, CONN_HELPTEXT3, ATTR_VISIBLE), 0);
}

}  // namespace

namespace {

// The line beside the port field says which device the number reaches and what it is.
TEST_F(LinkStation, PortFieldShowsTheDeviceItReachesInBothPopups) {
    hp.setComDevices({{"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0",
                       "FTDI FT232R USB UART", 0x0403, 0x6001},
                      {"/dev/ttyACM0", "", "Arduino Uno", 0x2341, 0x0043}});
    hp.setDeviceName(3, "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0");
    hp.setDeviceName(5, "/dev/ttyUSB0");
    hp.setDeviceName(6, "/dev/ttyACM0");
    hp.setDeviceName(7, "rfc2217://line7-gateway:4001");
    hp.setDeviceName(8, "socket://line7-gateway");
    struct Case {
        int port;
        const char* text;
    } cases[] = {
        // By its stable name or its system name: the same adapter, the note cut to fit.
        {3, "COM 3 - /dev/ttyUSB0 (FTDI FT232R USB UART, by-id us...)"},
        {5, "COM 5 - /dev/ttyUSB0 (FTDI FT232R USB UART, by-id us...)"},
        {6, "COM 6 - /dev/ttyACM0 (Arduino Uno)"},
        {200, "COM 200 - /dev/ttyS199 (not present)"},
        // A device server is reached only when the port opens; a name without its port
        // is no address.
        {7, "COM 7 - rfc2217://line7-gateway:4001 (device server)"},
        {8, "COM 8 - socket://line7-gateway (bad address)"},
    };
    DisplayPanel(pTConn);  // the operator types into the open pop-up
    for (const Case& c : cases) {
        ASSERT_TRUE(hp.enterValue(pTConn, TCONN_NUMCOMPORT, c.port));
        EXPECT_EQ(hp.text(pConn, CONN_TEXTDEVICE), c.text);
        EXPECT_EQ(hp.text(pTConn, TCONN_TEXTDEVICE), c.text);
    }
    // Discard puts the old number back, and its device with it.
    ASSERT_TRUE(hp.press(pTConn, TCONN_BTNDISCARDCOM));
    EXPECT_EQ(hp.text(pTConn, TCONN_TEXTDEVICE), "COM 1 - simulator (simulated sensor pair)");
}

TEST_F(LinkStation, PortsButtonKeepsTheChosenDeviceInTheSettingsFile) {
    RegisterCtrlCallback("CC_BTNPorts", CC_BTNPorts);
    appini_pathname = MakePathname(GetProjectDir(), "ZR-MS-Scope.ini");
    {
        std::ofstream out(appini_pathname, std::ios::binary);
        out << "[CONNECTION]\r\nCOM Port = 1\r\n\r\n[PORTS]\r\nCOM1 = simulator\r\n";
    }
    // Closed without a choice: nothing is written.
    ASSERT_TRUE(hp.press(pConn, CONN_BTNPORTS));
    EXPECT_EQ(hp.portsPopupCalls(), 1);
    EXPECT_EQ(SettingsPortDevice(4), "");

    const std::string byId = "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0";
    hp.answerPortsPopup(4, byId);
    ASSERT_TRUE(hp.press(pTConn, TCONN_BTNPORTS));
    std::ifstream in(appini_pathname, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("COM4 = " + byId), std::string::npos) << text;
    EXPECT_NE(text.find("COM1 = simulator"), std::string::npos) << text;
    EXPECT_NE(text.find("COM Port = 1"), std::string::npos) << text;
    EXPECT_EQ(SettingsPortDevice(4), byId);  // the next open of port 4 goes there
    EXPECT_EQ(hp.value(pConn, CONN_NUMCOMPORT), 4);
    EXPECT_EQ(hp.value(pTConn, TCONN_NUMCOMPORT), 4);
    EXPECT_EQ(szStatus, "COM 4 assigned, saved in ZR-MS-Scope.ini");
    EXPECT_EQ(hp.text(pTConn, TCONN_STATUS), szStatus);
}

}  // namespace
