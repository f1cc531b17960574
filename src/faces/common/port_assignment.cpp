// The "Ports..." button of both connect pop-ups: pick a present device for a port
// number and keep the choice in the settings file's [PORTS] section.
#include <string>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/connect_popup.h"
#include "files/settings_file.h"
#include "link/com232.h"
#include "platform/platform_panels.h"
#include "platform/platform_serial.h"

namespace kvex {

void AssignPortDevice(int panel) {
    int port = 1;
    GetCtrlVal(panel, panel == pTConn ? TCONN_NUMCOMPORT : CONN_NUMCOMPORT, &port);
    std::string device;
    if (ComPortsPopup(&port, &device) != 1 || device.empty()) {
        ShowPortDevices();  // a device may have come or gone meanwhile
        return;
    }
    const std::string file = SettingsFileShownName(appini_pathname);
    if (WriteSettingsPortDevice(appini_pathname, port, device)) {
        SetStatus("COM " + std::to_string(port) + " assigned, saved in " + file);
        // The number now names that device: show it in both pop-ups, ready to try.
        SetCtrlVal(pConn, CONN_NUMCOMPORT, port);
        SetCtrlVal(pTConn, TCONN_NUMCOMPORT, port);
    } else {
        SetStatus("Error writing " + file);
    }
    ShowPortDevices();
    SetCtrlVal(panel, panel == pTConn ? TCONN_STATUS : CONN_STATUS, szStatus);
    ShowStatusActive();
}

int CC_BTNPorts(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) AssignPortDevice(panel);
    return 0;
}

}  // namespace kvex
