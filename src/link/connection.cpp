// Serial port set-up, the connection sequence, the line check and the dummy frame.
#include <cstring>

#include "core/records.h"
#include "core/uir.h"
#include "display/panel_mapping.h"
#include "link/com232.h"
#include "link/flash_transfer.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/parameter_transfer.h"
#include "platform/platform.h"

namespace {

constexpr long kBaudTable[] = {9600, 19200, 38400, 57600, 115200};
constexpr int kQueueSize = 4096;
constexpr int kNoParity = 0, kDataBits = 8, kStopBits = 1;

int g_openBaudIndex = -1;

}  // namespace

long BaudRateOf(int index) {
    if (index >= 0 && index < static_cast<int>(sizeof kBaudTable / sizeof kBaudTable[0]))
        return kBaudTable[index];
    return 19200;
}

const char* ComErrorText(int result) {
    if (result >= 0) return "RS232-Init successful!";
    switch (result) {
        case -1:
            return "Unknown system error";
        case -2:
            return "Invalid port number";
        case -3:
            return "Port is not open";
        case -4:
            return "Unknown I/0 error";
        case -6:
            return "No serial port found";
        case -7:
            return "Cannot open port";
        case -13:
            return "Invalid parameter";
        case -99:
            return "Timeout";
        default:
            return "RS-232 error!";
    }
}

int OpenBaudIndex() { return g_openBaudIndex; }

// ---- status lines -----------------------------------------------------------------------
void ShowStatusDesktop() { SetCtrlVal(pPA, PA_STATUS, szStatus); }
void ShowStatusTouch() { SetCtrlVal(pTSD, TSD_STATUS, szStatus); }
void ShowStatusActive() {
    if (tsd_flag)
        ShowStatusTouch();
    else
        ShowStatusDesktop();
}
void ShowStatusBothFaces() {
    ShowStatusDesktop();
    ShowStatusTouch();
}
void ShowStatusAll() {
    ShowStatusDesktop();
    SetCtrlVal(pConn, CONN_STATUS, szStatus);
    ShowStatusTouch();
    SetCtrlVal(pTConn, TCONN_STATUS, szStatus);
}
void StatusActive(const std::string& text) {
    SetStatus(text);
    ShowStatusActive();
}
void StatusTouch(const std::string& text) {
    SetStatus(text);
    ShowStatusTouch();
}
void StatusDesktop(const std::string& text) {
    SetStatus(text);
    ShowStatusDesktop();
}

// ---- port ---------------------------------------------------------------------------------
// Opening and configuring, shared by the start-up, a connection try and a baud-rate change.
// Leaves szStatus alone on success so that callers keep their own text.
int OpenAndConfigurePort(int port, int baudIndex) {
    int result = OpenComConfig(port, "", BaudRateOf(baudIndex), kNoParity, kDataBits, kStopBits,
                               kQueueSize, kQueueSize);
    if (result < 0) {
        g_openBaudIndex = -1;
        SetStatus(ComErrorText(result));
        return result;
    }
    // The index the port really runs at; anything outside the table is 19200.
    g_openBaudIndex = (baudIndex >= 0 && baudIndex <= 4) ? baudIndex : 1;
    SetComTime(port, TIMEOUT);
    FlushBoth(port);
    SetCTSMode(port, 0);
    InstallRxCallback();
    FlushBoth(port);
    return result;
}

int InitRS232(int port, int baudIndex) {
    SetCtrlVal(pPA, PA_NUMPORT, port);
    SetCtrlVal(pTSD, TSD_NUMPORT, port);
    int result = OpenAndConfigurePort(port, baudIndex);
    if (result >= 0) SetStatus(ComErrorText(result));
    ShowStatusAll();
    return result;
}

int CheckComLine(int port) {
    parameter.command = 5;
    parameter.index = 0;
    CopyVarsToPP(0);
    FillTxBuf(5, 0, pp);
    FlushBoth(port);
    ComWrt(port, szWriteBuf, kFrameLen);
    rx_flag = 0;

    int result = 0;
    double start = Timer();
    while (rx_flag == 0) {
        if (Timer() - start > TIMEOUT) {
            SetStatus("Timeout-RS-232...");
            result = -1;
            break;
        }
        ProcessSystemEvents();
    }
    if (rx_flag == 1) {
        // Only the echo's first two words are looked at; either may carry the mark.
        if (GetFrameWord(szReadBuf) == 0x00AA || GetFrameWord(szReadBuf + 2) == 0x00AA) {
            SetStatus("Echo Check - Line Ok!");
            result = 1;
        } else {
            SetStatus("read error - not sync byte 0xAA!");
            result = 0;
        }
    }
    ShowStatusAll();
    return result;
}

int WriteDummyFrame(int port) {
    parameter.command = 0;
    parameter.index = 0;
    std::memset(szWriteBuf, 0, sizeof szWriteBuf);
    std::memset(pp, 0, sizeof pp);
    FillTxBuf(0, 0, pp);
    FlushBoth(port);
    int written = ComWrt(port, szWriteBuf, kFrameLen);
    ProcessSystemEvents();
    int ok = written == kFrameLen ? 1 : 0;
    StatusActive(ok ? "Writing RS-232 dummy frame ok!" : "Error transmit dummy frame!");
    return ok;
}

// ---- connection sequence -------------------------------------------------------------
static void OpenConnectPopupsAfterFailedCheck() {
    SetCtrlVal(pPA, PA_TOGGBTNCONNECT, 1);
    SetCtrlVal(pTSD, TSD_TTOGG_CONNECT, 1);
    SetCtrlAttribute(pConn, CONN_BTNACCEPTCOM, ATTR_DIMMED, 1);
    SetCtrlAttribute(pTConn, TCONN_BTNACCEPTCOM, ATTR_DIMMED, 1);
    ConnPopup active = ActiveConnPopup();
    int shownPort = rs232port;
    if (GetCtrlVal(active.panel, active.port, &shownPort) >= 0) rs232portOld = shownPort;
    DisplayPanel(pConn);
    DisplayPanel(pTConn);
    DimmButtons(1);
}

int InitRS232DataExchange(int port) {
    int line = CheckComLine(port);
    if (line == 1) {
        Delay(0.05);
        if (GetHARDWAREInfo(port) != 1) SetStatus("Error reading HARDWARE-info!");

        int calib = ReadXFCALIB(1);
        if (calib == 0) SetStatus("Error reading MASTER-CALIB-data!");
        if (calib == -1)
            ReplaceTextBoxLine(pCalib, CALIB_TBOXINFO, 2, "MASTER: No info avialable!");

        Delay(0.1);
        calib = ReadXFCALIB(2);
        if (calib == 0) SetStatus("Error reading SLAVE-CALIB-data!");
        if (calib == -2) ReplaceTextBoxLine(pCalib, CALIB_TBOXINFO, 3, "SLAVE: No info avialable!");

        for (int set = 0; set < 3; ++set) {
            Delay(0.05);
            PushGET(1, set);
        }

        Delay(0.05);
        if (GetVERSIONInfo(port) < 72) SetStatus("Error reading firmware-info!");
    } else {
        OpenConnectPopupsAfterFailedCheck();
    }
    ShowStatusAll();
    return line;
}
