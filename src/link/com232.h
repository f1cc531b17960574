// Serial port, connection sequence, line check and dummy frame; the status lines the
// link writes to.
#pragma once

#include <functional>
#include <string>

#include "link/link_events.h"
#include "link/outcome.h"

namespace kvex {

// Baud rate of a baud-rate index (0..4); any other index runs at 19200.
long BaudRateOf(int index);

// Status text for the result of opening the port.
const char* ComErrorText(int result);
// The status of a failed open: that text first, then the system's reason after " - ".
std::string ComOpenStatus(int result, const std::string& reason);

// Opens and configures the port, installs the receive callback. Returns the result of
// OpenComConfig (0 or more on success).
int InitRS232(int port, int baudIndex);

// The opening steps of InitRS232 without its texts on success (used again after a
// baud-rate change). On failure szStatus holds the error text.
int OpenAndConfigurePort(int port, int baudIndex);

// Line check, identification, both calibration sets, the three parameter sets and the
// firmware text. Returns the line-check result (1 good, 0 bad reply, -1 no reply).
int InitRS232DataExchange(int port);

// The connection sequence after a good line check: identification, both calibration
// sets, the three parameter sets and the firmware text.
void ReadDeviceAfterLineCheck(int port);

// Echo frame (command 5); 1 when either of the first two reply words is 0x00AA, 0 for
// another reply, -1 when none came.
int CheckComLine(int port);
// The same as an outcome: Ok, WrongReply or TimedOut, with the check's status text.
Outcome CheckLine(int port);

// The one connection sequence: opens and configures the port at `baudIndex`, sets its
// time limit when `timeout` is above 0 and checks the line. Refused when the port did not
// open (code: the open's result, text: szStatus); otherwise code is the line check's
// result (1, 0, -1) and the kind Ok, WrongReply or TimedOut, with the last status text.
//
// Without `station` nothing more happens and no connection event is raised: a caller
// without faces connects so (OpenAndConfigurePort, CheckComLine). With it, the station's
// way: the open is announced and its text shown on every status line (InitRS232), and a
// good line check goes on to read the device while a failed one is reported
// (InitRS232DataExchange); the text is then the one the status lines end with.
struct ConnectOptions {
    double timeout = 0;
    bool station = false;
};
struct ConnectOutcome : Outcome {
    int code = 0;
};
ConnectOutcome Connect(int port, int baudIndex, const ConnectOptions& options);
inline ConnectOutcome Connect(int port, int baudIndex, double timeout = 0) {
    ConnectOptions options;
    options.timeout = timeout;
    return Connect(port, baudIndex, options);
}
// The station's connection (Connect with `station`).
ConnectOutcome ConnectStation(int port, int baudIndex);

// Command 190: asks the pair to run at `baudIndex` (sent at the old rate); once it
// answered, the port is closed and opened again at the new rate. `sent` runs as soon as
// the request is out. Ok ("Baudrate-change OK!"); TimedOut ("Timeout: changing
// RS-232-baudrate...", the port stays at the old rate); Refused when the port did not
// open again (text: szStatus). The status text is set only when the port did not open.
Outcome ChangeBaudRate(int port, int baudIndex, const std::function<void()>& sent = {});

// Command 0 without awaiting a reply. 1 when all 36 bytes were written.
int WriteDummyFrame(int port);

// Baud-rate index the open port runs at (-1 while none is open).
int OpenBaudIndex();

// ---- status lines -------------------------------------------------------------------
void ShowStatusDesktop();    // main panel's status line
void ShowStatusTouch();      // touch panel's status line
void ShowStatusActive();     // the active face's (the observer knows which)
void ShowStatusBothFaces();  // desktop and touch
void ShowStatusAll();        // both faces and both connect pop-ups
// szStatus shown where the faces show texts about `subject`.
void ShowStatusAbout(StatusScope subject);
// Set szStatus and show it on the active face, the touch or the desktop face, or where
// texts about `subject` go.
void StatusAbout(StatusScope subject, const std::string& text);
void StatusActive(const std::string& text);
void StatusTouch(const std::string& text);
void StatusDesktop(const std::string& text);

}  // namespace kvex
