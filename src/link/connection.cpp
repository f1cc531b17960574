// Serial port set-up, the connection sequence, the line check and the dummy frame.
#include <cstring>

#include "core/records.h"
#include "core/uir.h"
#include "link/com232.h"
#include "link/flash_transfer.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "link/parameter_transfer.h"
#include "platform/platform_loop.h"
#include "platform/platform_serial.h"

namespace kvex {

namespace {

// The position in this table is the baud-rate index. OpenAndConfigurePort repeats the range 0 to 4
// as literals and uses 1 as the index of 19200, so a change of length or order has to be made
// there too.
constexpr long kBaudTable[] = {9600, 19200, 38400, 57600, 115200};
constexpr int kQueueSize = 4096;
constexpr int kNoParity = 0, kDataBits = 8, kStopBits = 1;

// Written only by OpenAndConfigurePort: the index in use after a successful open, -1 after a
// failed one.
int g_openBaudIndex = -1;

}  // namespace

long BaudRateOf(int index) {
    if (index >= 0 && index < static_cast<int>(sizeof kBaudTable / sizeof kBaudTable[0]))
        return kBaudTable[index];
    return 19200;
}

// Codes without a case of their own, such as -5, get the general text at the end.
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

// With result -7 and the reason "Access denied" this gives "Cannot open port - Access denied". A
// successful result ignores the reason.
std::string ComOpenStatus(int result, const std::string& reason) {
    std::string text = ComErrorText(result);
    if (result < 0 && !reason.empty()) text += " - " + reason;
    return text;
}

int OpenBaudIndex() { return g_openBaudIndex; }

// ---- status lines -----------------------------------------------------------------------
void ShowStatusDesktop() { Events().StatusText(StatusScope::Desktop, szStatus); }
void ShowStatusTouch() { Events().StatusText(StatusScope::Touch, szStatus); }
void ShowStatusActive() { Events().StatusText(StatusScope::Active, szStatus); }
void ShowStatusBothFaces() { Events().StatusText(StatusScope::BothFaces, szStatus); }
void ShowStatusAll() { Events().StatusText(StatusScope::All, szStatus); }
void ShowStatusAbout(StatusScope subject) { Events().StatusText(subject, szStatus); }
void StatusAbout(StatusScope subject, const std::string& text) {
    SetStatus(text);
    ShowStatusAbout(subject);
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
        SetStatus(ComOpenStatus(result, ComErrorDetail(port)));
        return result;
    }
    // The index the port really runs at; anything outside the table is 19200.
    g_openBaudIndex = (baudIndex >= 0 && baudIndex <= 4) ? baudIndex : 1;
    // From here on the port is open, and the steps up to the return put it into the state the
    // requests rely on.
    ClearPortLost();
    // Each open starts with the standard time limit, so a caller's own limit has to be set after
    // this function, as Connect does.
    SetComTime(port, TIMEOUT);
    FlushBoth(port);
    SetCTSMode(port, 0);
    InstallRxCallback();
    FlushBoth(port);
    return result;
}

// The opening is announced before the port is touched. On failure szStatus already holds the error
// text from OpenAndConfigurePort, so only the success text is set here, and one call shows either
// of them.
int InitRS232(int port, int baudIndex) {
    Events().ConnectionState(LinkState::PortOpening, port);
    int result = OpenAndConfigurePort(port, baudIndex);
    if (result >= 0) SetStatus(ComErrorText(result));
    ShowStatusAll();
    return result;
}

int CheckComLine(int port) {
    parameter.command = Code(Command::LineCheck);
    parameter.index = 0;
    CopyVarsToPP(0);
    const Frame request = EncodeFrame(Command::LineCheck, 0, pp);
    FlushBoth(port);
    SendRequest(port, request);
    rx_flag = ReplyKind::None;

    ReplyWait wait;
    // Any kind of reply ends the wait, which lets a wrong answer (0) be told from silence (-1).
    wait.awaited = Awaited::AnyReply;
    wait.since = Timer();
    wait.timeoutText = "Timeout-RS-232...";
    const ReplyKind kind = AwaitReply(wait);
    // A reply that is not Ordinary keeps the 0 set here without its words being looked at.
    int result = kind != ReplyKind::None ? 0 : -1;
    if (kind == ReplyKind::Ordinary) {
        // Only the echo's first two words are looked at; either may carry the mark.
        const Reply& echo = LastReply();
        // Sync 0x0055 with command 0x00AA passes, and so does 0x00AA in the sync word alone.
        if (echo.sync == 0x00AA || echo.command == 0x00AA) {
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

namespace {
OutcomeKind LineCheckOutcome(int result) {
    return result == 1   ? OutcomeKind::Ok
           : result == 0 ? OutcomeKind::WrongReply
                         : OutcomeKind::TimedOut;
}
}  // namespace

Outcome CheckLine(int port) {
    // The check has to run first, because szStatus is shared and holds the check's text only once
    // it has returned.
    const int result = CheckComLine(port);
    return {LineCheckOutcome(result), szStatus};
}

// The code is first the open's result and then the line check's, so its number alone is ambiguous:
// -1 with Refused is a system error at the open, -1 with TimedOut is a line check without a reply.
// Callers should decide by the kind.
ConnectOutcome Connect(int port, int baudIndex, const ConnectOptions& options) {
    ConnectOutcome outcome;
    outcome.code =
        options.station ? InitRS232(port, baudIndex) : OpenAndConfigurePort(port, baudIndex);
    if (outcome.code < 0) {
        outcome.kind = OutcomeKind::Refused;
        outcome.text = szStatus;
        return outcome;
    }
    // Placed between the open, which sets the standard limit, and the line check, which should
    // already run under the new one.
    if (options.timeout > 0) SetComTime(port, options.timeout);
    outcome.code = options.station ? InitRS232DataExchange(port) : CheckComLine(port);
    outcome.kind = LineCheckOutcome(outcome.code);
    // With `station` the text can be a read error such as "Error reading firmware-info!" while the
    // kind is Ok, because the kind reflects the line check alone.
    outcome.text = szStatus;
    return outcome;
}

ConnectOutcome ConnectStation(int port, int baudIndex) {
    ConnectOptions options;
    options.station = true;
    return Connect(port, baudIndex, options);
}

Outcome ChangeBaudRate(int port, int baudIndex, const std::function<void()>& sent) {
    FlushBoth(port);
    rx_flag = ReplyKind::None;
    parameter.command = Code(Command::ChangeBaudRate);
    std::memset(pp, 0, sizeof pp);
    // The request leaves at the old rate.
    SendRequest(port, EncodeFrame(Command::ChangeBaudRate, static_cast<uint16_t>(baudIndex), pp));
    // Runs before the wait, so the caller can react while the answer is still outstanding. An
    // empty function is skipped.
    if (sent) sent();
    // Without an answer the function returns before the close, so the port stays open and
    // OpenBaudIndex keeps its old value.
    if (!WaitForReply(ReplyKind::Ordinary))
        return {OutcomeKind::TimedOut, "Timeout: changing RS-232-baudrate..."};
    FlushBoth(port);
    // The port is closed only after the answer has come in at the old rate. Closing earlier would
    // lose that answer.
    CloseCom(port);
    if (OpenAndConfigurePort(port, baudIndex) < 0) return {OutcomeKind::Refused, szStatus};
    return {OutcomeKind::Ok, "Baudrate-change OK!"};
}

int WriteDummyFrame(int port) {
    parameter.command = Code(Command::Dummy);
    parameter.index = 0;
    std::memset(pp, 0, sizeof pp);
    const Frame frame = EncodeFrame(Command::Dummy, 0, pp);
    FlushBoth(port);
    int written = SendFrame(port, frame);
    ProcessSystemEvents();
    // A short write counts as an error too, since the whole frame has to go out. No reply is
    // awaited.
    int ok = written == kFrameLen ? 1 : 0;
    StatusActive(ok ? "Writing RS-232 dummy frame ok!" : "Error transmit dummy frame!");
    return ok;
}

// ---- connection sequence -------------------------------------------------------------
void ReadDeviceAfterLineCheck(int port) {
    // A failed step does not end the sequence. It only sets szStatus, so when several steps fail
    // the text of the last one remains.
    Delay(0.05);
    if (GetHARDWAREInfo(port) != 1) SetStatus("Error reading HARDWARE-info!");

    int calib = ReadXFCALIB(1);
    if (calib == 0) SetStatus("Error reading MASTER-CALIB-data!");
    // ReadXFCALIB gives -1 for an empty MASTER page and -2 for an empty SLAVE page. That is shown
    // on the device's info line and not as a read error, which is 0.
    if (calib == -1) Events().DeviceInfoLine(2, "MASTER: No info avialable!");

    Delay(0.1);
    calib = ReadXFCALIB(2);
    if (calib == 0) SetStatus("Error reading SLAVE-CALIB-data!");
    if (calib == -2) Events().DeviceInfoLine(3, "SLAVE: No info avialable!");

    for (int set = 0; set < 3; ++set) {
        Delay(0.05);
        PushGET(1, set);
    }

    Delay(0.05);
    if (GetVERSIONInfo(port) < 72) SetStatus("Error reading firmware-info!");
}

int InitRS232DataExchange(int port) {
    int line = CheckComLine(port);
    if (line == 1)
        ReadDeviceAfterLineCheck(port);
    else
        Events().ConnectionState(LinkState::LineCheckFailed, port);
    // CheckComLine has already shown its own text. This second call shows what the device reading
    // left in szStatus since then.
    ShowStatusAll();
    return line;
}

}  // namespace kvex
