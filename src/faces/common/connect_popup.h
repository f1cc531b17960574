// The connect pop-ups of both faces: port and baud-rate entries, connection try,
// accepting or discarding the settings, the baud-rate change.
#pragma once

#include <string>

namespace kvex {

// The pop-up of the active face (pConn or pTConn) and its control ids.
struct ConnPopup {
    int panel;
    int port, baud, status, help, tryConnect, accept, discard, changeBaud;
};
ConnPopup DesktopConnPopup();
ConnPopup TouchConnPopup();
ConnPopup ActiveConnPopup();

// True when the sensor pair answered on the port and rate the pop-up holds.
bool TryToConnect();
void AcceptComSettings();
void DiscardComSettings();
void ChangeBaudRate();
void MirrorPortEntry(int panel, int control);
// "COM 3 - /dev/ttyUSB0 (FTDI FT232R, by-id usb-FTDI_...)": the device a port number
// reaches, what it is, or that it is not there.
std::string PortEntryText(int port);
// Shows it for the pop-ups' port field beside the field of both pop-ups.
void ListPortDevices();
// The same, but only while a pop-up is shown: opening one lists afresh.
void ShowPortDevices();
// Shows `panel` (pConn or pTConn); one that was hidden lists the port devices afresh
// first, so the operator never sees a listing taken while it was hidden.
int DisplayConnectPopup(int panel);
// Whether the operator may be looking at either connect pop-up.
bool ConnectPopupShown();
// What the pop-ups say under their status when the sensor pair was not reached: the
// port, its device and rate, and what to check.
std::string NotReachedHint(int port, const std::string& device, long baud);
// Writes it into both pop-ups (`notReached`), or clears it.
void ShowConnectHint(bool notReached);

// The notes of the pop-up's buttons. A right click shows a note beside its button, a
// second one hides it; only the desktop pop-up has a visible note box.
extern const char* const kHelpTry;
extern const char* const kHelpAccept;
extern const char* const kHelpDiscard;
void ToggleConnHelp(int panel, int control, const char* text);

// The pop-ups' buttons and entries; "Ports..." picks a present device for a port number.
int CC_BTNAcceptCom(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_BTNChangeBaudrate(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CC_BTNDiscardCom(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_BTNPorts(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
int CC_NUMComPort(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_CHKAutoReconnect(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);

}  // namespace kvex
