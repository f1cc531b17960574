/*
 * Carries the application settings between the file and the panels. Reading first hands the values
 * to the program's globals and then shows those the file contained, so absent entries leave their
 * controls alone. Writing collects the state from the connect pop-up, the flags and the main
 * panel. Both directions use panel handles, so the panels must be loaded beforehand.
 */
#include "faces/common/app_settings.h"

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/twins.h"
#include "files/settings_file.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

// The connect pop-ups' fields and the zoom toggles, as the settings see them.
void ShowPort(int port, bool bothFaces) {
    // The start value goes only to the desktop pop-up; a port from the file goes to both faces.
    if (bothFaces)
        SetTwins(Twin::ConnectPort, port);
    else
        SetCtrlVal(pConn, CONN_NUMCOMPORT, port);
}

void ShowBaudrate(int index) { SetTwins(Twin::ConnectBaudrate, index); }

void ShowZoom(int on) { SetTwins(Twin::ZoomToggle, on); }

}  // namespace

void ReadAppVarFromIniFile(const std::string& path) {
    const AppSettingsRead read = ReadAppSettings(path);
    if (!read.found) ShowPort(1, false);
    if (!read.read) {
        ShowPort(1, false);
        return;
    }
    const AppSettingsIn& in = read.in;
    // Must precede the zoom and reconnect updates below, which show the globals and not the values
    // in the file.
    TakeAppSettings(in);
    if (in.comPort) ShowPort(*in.comPort, true);
    if (in.baudrate) ShowBaudrate(*in.baudrate);
    if (in.maximise) {
        SetPanelAttribute(pPA, ATTR_WINDOW_ZOOM, static_cast<double>(VAL_MAXIMIZE));
    } else {
        // Position and size each need both of their values; a lone posX moves nothing. The calls
        // take top before left and height before width.
        if (in.posX && in.posY) SetPanelPos(pPA, *in.posY, *in.posX);
        if (in.width && in.height) SetPanelSize(pPA, *in.height, *in.width);
    }
    if (in.zoom) ShowZoom(zoom_flag);
    if (in.autoReconnect) SetTwins(Twin::AutoReconnect, autoreconnect_flag);
}

int WriteAppVarToIniFile(const std::string& path, std::string* problem) {
    AppSettingsOut out;
    // The pop-up's port field, even if that port was never accepted.
    if (GetCtrlVal(pConn, CONN_NUMCOMPORT, &out.comPort) < 0) out.comPort = rs232port;
    if (GetCtrlVal(pConn, CONN_RINGBAUDRATE, &out.baudrate) < 0) out.baudrate = rs232baudrate;
    int zoomState = VAL_NO_ZOOM;
    GetPanelAttribute(pPA, ATTR_WINDOW_ZOOM, &zoomState);
    // Any other window state, such as minimised, is stored as 0.
    out.panelMax = zoomState == VAL_MAXIMIZE ? 1 : 0;
    out.touchscreen = tsd_flag ? 1 : 0;
    out.zoom = zoom_flag ? 1 : 0;
    out.autoReconnect = autoreconnect_flag == 1 ? 1 : 0;
    GetPanelAttribute(pPA, ATTR_PANEL_LEFT, &out.posX);
    GetPanelAttribute(pPA, ATTR_PANEL_TOP, &out.posY);
    GetPanelAttribute(pPA, ATTR_PANEL_WIDTH, &out.width);
    GetPanelAttribute(pPA, ATTR_PANEL_HEIGHT, &out.height);
    return WriteAppSettings(path, out, problem);
}

}  // namespace kvex
