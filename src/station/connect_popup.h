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

void TryToConnect();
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
// What the pop-ups say under their status when the sensor pair was not reached: the
// port, its device and rate, and what to check.
std::string NotReachedHint(int port, const std::string& device, long baud);
// Writes it into both pop-ups (`notReached`), or clears it.
void ShowConnectHint(bool notReached);

}  // namespace kvex
