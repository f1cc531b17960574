/*
 * Keeps paired controls of the desktop and touch faces in step through one table. Each row names a
 * panel and a control per face; the setters look up the row and apply the same value, text or
 * dimming to both sides. The table holds the addresses of the panel handles, not their values, so
 * a handle assigned after start-up is still picked up.
 */
#include "faces/common/twins.h"

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/ui_helpers.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

// In the order of Twin.
const TwinControls kTwins[kTwinCount] = {
    {&pPA, PA_TOGGBTNZOOM, &pTGraph, TGRAPH_TOGGBTNZOOM},
    {&pPara0, PARA0_DROPTRIGMODE, &pTPara0, TPARA0_DROPTRIGMODE},
    {&pCalib, CALIB_BINSWMMODE, &pTPara0, TPARA0_BINSWMMODE},
    {&pCalib, CALIB_NUMSETPOINT, &pTPara0, TPARA0_NUMSETPOINT},
    {&pPara1, PARA1_DROPPMODEA, &pTPara1, TPARA1_DROPPMODEA},
    {&pPara2, PARA2_DROPPMODEB, &pTPara2, TPARA2_DROPPMODEB},
    {&pPara1, PARA1_NUMPOWER, &pTPara1, TPARA1_NUMPOWER},
    {&pPara2, PARA2_NUMPOWER, &pTPara2, TPARA2_NUMPOWER},
    {&pPara1, PARA1_NUMTEACHA, &pTPara1, TPARA1_NUMTEACHA},
    {&pPara2, PARA2_NUMTEACHB, &pTPara2, TPARA2_NUMTEACHB},
    {&pPA, PA_NUMTOLERANCEUP, &pTPara0, TPARA0_NUMTOLERANCEUP},
    {&pPA, PA_NUMTOLERANCELO, &pTPara0, TPARA0_NUMTOLERANCELO},
    {&pPA, PA_RBTRAM, &pTSD, TSD_RBTRAM},
    {&pPA, PA_RBTEEPROM, &pTSD, TSD_RBTEEPROM},
    {&pPA, PA_NUMPORT, &pTSD, TSD_NUMPORT},
    {&pPA, PA_TOGGBTNCONNECT, &pTSD, TSD_TTOGG_CONNECT},
    {&pConn, CONN_NUMCOMPORT, &pTConn, TCONN_NUMCOMPORT},
    {&pConn, CONN_RINGBAUDRATE, &pTConn, TCONN_RINGBAUDRATE},
    {&pConn, CONN_CHKRECONNECT, &pTConn, TCONN_CHKRECONNECT},
    {&pPA, PA_TOGGBTNFREEZE, &pTGraph, TGRAPH_TOGGBTNFREEZE},
    {&pPA, PA_TEXTSTATS1, &pTGraph, TGRAPH_TEXTSTATS1},
    {&pPA, PA_TEXTSTATS2, &pTGraph, TGRAPH_TEXTSTATS2},
};

}  // namespace

// The enum value is used directly as the row number. A Twin that is added or moved needs its row
// at the same position, or the code still compiles and drives the wrong pair.
const TwinControls& ControlsOf(Twin twin) { return kTwins[static_cast<int>(twin)]; }

// Both sides are written, including the one the operator may just have changed. Integer states
// such as a toggle's 0 or 1 arrive here converted to double.
void SetTwins(Twin twin, double value) {
    const TwinControls& c = ControlsOf(twin);
    SetCtrlVal(*c.desktopPanel, c.desktopControl, value);
    SetCtrlVal(*c.touchPanel, c.touchControl, value);
}

void SetTwins(Twin twin, const std::string& text) {
    const TwinControls& c = ControlsOf(twin);
    SetCtrlVal(*c.desktopPanel, c.desktopControl, text);
    SetCtrlVal(*c.touchPanel, c.touchControl, text);
}

void DimTwins(Twin twin, bool dimmed) {
    const TwinControls& c = ControlsOf(twin);
    Dim(*c.desktopPanel, c.desktopControl, dimmed);
    Dim(*c.touchPanel, c.touchControl, dimmed);
}

}  // namespace kvex
