// The connect pop-ups of both faces: port and baud-rate entries, connection try,
// accepting or discarding the settings, the baud-rate change.
#pragma once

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
