#include "faces/common/face_events.h"

#include <string>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/connect_popup.h"
#include "faces/common/panel_mapping.h"
#include "faces/common/twins.h"
#include "link/com232.h"
#include "link/link_events.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

struct PanelControl {
    int* panel;
    int control;
};

const PanelControl kCcdModeSelectors[] = {
    {&pPara1, PARA1_RINGCCDMODE},
    {&pPara2, PARA2_RINGCCDMODE},
    {&pTPara1, TPARA1_RINGCCDMODE},
    {&pTPara2, TPARA2_RINGCCDMODE},
};

// Controls whose millimetre value gets two decimals with a "2 decimals" master.
const PanelControl kTwoDecimalControls[] = {
    {&pPA, PA_NUMVALUE},
    {&pTNum, TNUM_TEXTMEASVALUE},
    {&pTNum, TNUM_NDISPMMTOLPLUS},
    {&pTNum, TNUM_NDISPMMTOLMINUS},
    {&pPA, PA_NUMVALA},
    {&pPA, PA_NUMVALB},
    {&pPA, PA_NUMMAX},
    {&pPA, PA_NUMMIN},
    {&pPA, PA_NUMTOLERANCEUP},
    {&pPA, PA_NUMTOLERANCELO},
    {&pPara1, PARA1_NEDITEACHA},
    {&pPara2, PARA2_NEDITEACHB},
    {&pTMval, TMVAL_NUMVALA},
    {&pTMval, TMVAL_NUMVALB},
    {&pTGraph, TGRAPH_NUMMAX},
    {&pTGraph, TGRAPH_NUMMIN},
    {&pTPara0, TPARA0_NUMTOLERANCEUP},
    {&pTPara0, TPARA0_NUMTOLERANCELO},
    {&pTPara1, TPARA1_NEDITEACHA},
    {&pTPara2, TPARA2_NEDITEACHB},
};

const PanelControl kToleranceEntries[] = {
    {&pPA, PA_NUMTOLERANCEUP},
    {&pPA, PA_NUMTOLERANCELO},
    {&pTPara0, TPARA0_NUMTOLERANCEUP},
    {&pTPara0, TPARA0_NUMTOLERANCELO},
};

const PanelControl kVideoGraphs[] = {
    {&pPA, PA_GRAPHVIDEOMASTER},
    {&pPA, PA_GRAPHVIDEOSLAVE},
    {&pTVideo, TVIDEO_GRAPHVIDEOMASTER},
    {&pTVideo, TVIDEO_GRAPHVIDEOSLAVE},
};

class FaceEvents : public LinkEvents {
public:
    void StatusText(StatusScope scope, const std::string& text) override {
        const bool desktop = scope == StatusScope::Desktop || scope == StatusScope::BothFaces ||
                             scope == StatusScope::All || (IsActiveScope(scope) && !tsd_flag) ||
                             DesktopSubject(scope);
        const bool touch = scope == StatusScope::Touch || scope == StatusScope::BothFaces ||
                           scope == StatusScope::All || (IsActiveScope(scope) && tsd_flag) ||
                           scope == StatusScope::VirtualOffset;
        if (desktop) SetCtrlVal(pPA, PA_STATUS, text);
        if (scope == StatusScope::All) SetCtrlVal(pConn, CONN_STATUS, text);
        if (touch) SetCtrlVal(pTSD, TSD_STATUS, text);
        if (scope == StatusScope::All) SetCtrlVal(pTConn, TCONN_STATUS, text);
        if (scope == StatusScope::ActiveAndPopup) {
            const ConnPopup popup = ActiveConnPopup();
            SetCtrlVal(popup.panel, popup.status, text);
        }
    }

    void StatusAlarm() override {
        SetCtrlAttribute(pTSD, TSD_STATUS, ATTR_FRAME_COLOR, kTouchStatusAlarm);
    }

    void ConnectionState(LinkState state, int port) override {
        switch (state) {
            case LinkState::PortOpening:
                SetTwins(Twin::PortNumber, port);
                ShowPortDevices();
                break;
            case LinkState::Reconnecting:
                break;  // the status lines say it; STOP stays usable to cancel
            case LinkState::Reconnected:
                // The pop-ups a lost port opened are not needed: the line is back. The
                // transfer controls stay dimmed while the loop runs on.
                SetTwins(Twin::ConnectToggle, 0);
                HidePanel(pConn);
                HidePanel(pTConn);
                break;
            case LinkState::LineCheckFailed:
            case LinkState::PortLost:
                OpenConnectPopups();
                break;
        }
    }

    void TransferControlsDimmed(bool dimmed) override { DimmButtons(dimmed ? 1 : 0); }

    void ParameterSetRead(int set, const ParameterSets&) override {
        // The panels are filled once the last of the three sets is in.
        if (set == 2) SetPanelValues(tsd_flag ? TouchPanelSet() : DesktopPanelSet());
    }

    void DeviceIdentified(const Identity& id) override {
        for (const PanelControl& g : kVideoGraphs)
            SetAxisScalingMode(*g.panel, g.control, VAL_XAXIS, VAL_MANUAL, 1, id.videoPixels);
        for (int line = 0; line < 4; ++line) DeviceInfoLine(line, id.infoLines[line]);
        if (id.ccdModeLow && id.ccdModeHigh) {
            for (const PanelControl& s : kCcdModeSelectors) {
                ReplaceListItem(*s.panel, s.control, 0, id.ccdModeLow, 0);
                ReplaceListItem(*s.panel, s.control, 1, id.ccdModeHigh, 1);
            }
        }
        if (id.toleranceStep > 0) {
            for (const PanelControl& c : kToleranceEntries)
                SetCtrlAttribute(*c.panel, c.control, ATTR_INCR_VALUE, id.toleranceStep);
        }
        if (id.twoDecimals) {
            for (const PanelControl& c : kTwoDecimalControls)
                SetCtrlAttribute(*c.panel, c.control, ATTR_PRECISION, 2);
        }
    }

    void DeviceInfoLine(int line, const std::string& text) override {
        ReplaceTextBoxLine(pCalib, CALIB_TBOXINFO, line, text);
    }

    void TransferProgress(int set, unsigned address) override {
        // Progress on the sensor's bar graph, growing with the address. Within one
        // download the new bar covers the previous one, which goes: left in place, a
        // table's 256 bars would all be drawn again on every repaint. An address that
        // does not grow starts another download; what an earlier one drew stays.
        const int graph = set == 1 ? PA_GRAPH_A : PA_GRAPH_B;
        Progress& bar = progress_[set == 1 ? 0 : 1];
        if (bar.plot > 0 && address > bar.address) DeleteGraphPlot(pPA, graph, bar.plot);
        SetAxisScalingMode(pPA, graph, VAL_XAXIS, VAL_MANUAL, 0x1000, 0x1A00);
        bar.plot = PlotRectangle(pPA, graph, 1, 0, address, 1, VAL_GREEN, VAL_GREEN);
        bar.address = address;
    }

private:
    struct Progress {
        int plot = 0;  // the bar's plot handle
        unsigned address = 0;
    };
    Progress progress_[2];  // master, slave

    // The desktop face's status line tells of the calibration panel's transfers, the
    // parameter file (only its memory selector offers one) and the parameter reads; the
    // touch face's, of its virtual-offset editor.
    static bool DesktopSubject(StatusScope scope) {
        return scope == StatusScope::Calibration || scope == StatusScope::ParameterFile ||
               scope == StatusScope::ParameterRead;
    }

    static bool IsActiveScope(StatusScope scope) {
        return scope == StatusScope::Active || scope == StatusScope::ActiveAndPopup;
    }

    // A failed line check opens the connect pop-ups of both faces.
    static void OpenConnectPopups() {
        SetTwins(Twin::ConnectToggle, 1);
        SetCtrlAttribute(pConn, CONN_BTNACCEPTCOM, ATTR_DIMMED, 1);
        SetCtrlAttribute(pTConn, TCONN_BTNACCEPTCOM, ATTR_DIMMED, 1);
        ConnPopup active = ActiveConnPopup();
        int shownPort = rs232port;
        if (GetCtrlVal(active.panel, active.port, &shownPort) >= 0) rs232portOld = shownPort;
        ListPortDevices();  // a lost port's device may have gone: even if one was open
        ShowConnectHint(true);
        DisplayPanel(pConn);
        DisplayPanel(pTConn);
        DimmButtons(1);
    }
};

}  // namespace

LinkEvents& FacesLinkObserver() {
    static FaceEvents observer;
    return observer;
}

}  // namespace kvex
