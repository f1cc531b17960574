/*
 * Binds the callback names used by the layout resource to functions through two constant tables,
 * one for panels and one for controls. RegisterStationCallbacks walks both and then connects the
 * faces to the link; StationCallbackNames walks the same tables, so it lists the very names that
 * get registered. Registration has to come before the panels are loaded, because the resource
 * knows the callbacks only by name. Two handlers are defined here as well: the connection try and
 * the link view's timer tick.
 */
#include "core/records.h"
#include "platform/platform_panels.h"
#include "station/callbacks.h"
#include "station/face.h"
#include "station/startup.h"

namespace kvex {

// A connection that answers sets the faces up again for the pair found.
int CC_BTNTryConnect(int panel, int control, int event, void*, int, int) {
    // The press and the commit of one click arrive as separate events. The press only raises
    // stop_flag; the connection is tried at the commit, so the flag is already set by then.
    switch (event) {
        case EVENT_LEFT_CLICK:
            stop_flag = 1;
            break;
        case EVENT_COMMIT:
            // InitGUI runs only after a successful try, so a failed one leaves the faces set up as
            // they were.
            if (TryToConnect()) InitGUI();
            break;
        case EVENT_RIGHT_CLICK:
            ToggleConnHelp(panel, control, kHelpTry);
            break;
    }
    return 0;
}

// Events other than the tick are ignored. Each tick refreshes the link figures first and the
// publisher's state after them, and keeps no state of its own between ticks.
int CC_TIMERLink(int, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    RefreshLinkViews();
    ShowPlantPublisherState();
    return 0;
}

namespace {

// Panels need their own entry type because their callbacks take no control id, so the two function
// pointer types differ. The names are string literals and stay valid for the whole run.
struct PanelEntry {
    const char* name;
    PanelCallbackPtr fn;
};
// The same pairing for controls, whose callbacks take the control id between the panel and the
// event.
struct CtrlEntry {
    const char* name;
    CtrlCallbackPtr fn;
};

// The name is the text the resource uses; keep it equal to the function's name.
const PanelEntry kPanelCallbacks[] = {
    {"CC_PANEL", CC_PANEL},
    {"CC_TSDPANEL", CC_TSDPANEL},
};

// A new control callback needs a row here besides its declaration; without one the code still
// builds, but the name is neither registered nor listed. The compiler cannot check a name against
// its function either: {"CC_BTNGet", CC_BTNRun} would build and make the Get button run the
// measurement handler. The rows need no sorting, since both loops below walk the whole table;
// their order only sets the order of StationCallbackNames.
const CtrlEntry kCtrlCallbacks[] = {
    {"CC_BINSWmasterslave", CC_BINSWmasterslave},
    {"CC_BINSWmMode", CC_BINSWmMode},
    {"CC_BTNAcceptCom", CC_BTNAcceptCom},
    {"CC_BTNChangeBaudrate", CC_BTNChangeBaudrate},
    {"CC_BTNCompare", CC_BTNCompare},
    {"CC_BTNDiscardCom", CC_BTNDiscardCom},
    {"CC_BTNexittouch", CC_BTNexittouch},
    {"CC_BTNGet", CC_BTNGet},
    {"CC_BTNReadCalibXF", CC_BTNReadCalibXF},
    {"CC_BTNReadVirtOffsetFromEE", CC_BTNReadVirtOffsetFromEE},
    {"CC_BTNRun", CC_BTNRun},
    {"CC_BTNReport", CC_BTNReport},
    {"CC_BTNSaveData", CC_BTNSaveData},
    {"CC_BTNSavePicture", CC_BTNSavePicture},
    {"CC_BTNSend", CC_BTNSend},
    {"CC_BTNStatReset", CC_BTNStatReset},
    {"CC_BTNStop", CC_BTNStop},
    {"CC_BTNPorts", CC_BTNPorts},
    {"CC_BTNLink", CC_BTNLink},
    {"CC_BTNLinkClose", CC_BTNLinkClose},
    {"CC_BTNLinkReset", CC_BTNLinkReset},
    {"CC_TIMERLink", CC_TIMERLink},
    {"CC_BTNTryConnect", CC_BTNTryConnect},
    {"CC_BTNVideo", CC_BTNVideo},
    {"CC_BTNWriteCalibXF", CC_BTNWriteCalibXF},
    {"CC_BTNWriteVirtOffsetToEE", CC_BTNWriteVirtOffsetToEE},
    {"CC_ButtonReset", CC_ButtonReset},
    {"CC_ButtonTeach", CC_ButtonTeach},
    {"CC_CBTNStartRecord", CC_CBTNStartRecord},
    {"CC_DECO_100mm", CC_DECO_100mm},
    {"CC_DECO_100um", CC_DECO_100um},
    {"CC_DECO_10mm", CC_DECO_10mm},
    {"CC_DECO_10um", CC_DECO_10um},
    {"CC_DECO_1mm", CC_DECO_1mm},
    {"CC_DECO_1um", CC_DECO_1um},
    {"CC_DROPAnaMode", CC_DROPAnaMode},
    {"CC_DROPedmodeA", CC_DROPedmodeA},
    {"CC_DROPedmodeB", CC_DROPedmodeB},
    {"CC_DropEvalMode", CC_DropEvalMode},
    {"CC_DROPHardwareMode", CC_DROPHardwareMode},
    {"CC_DROPopMode", CC_DROPopMode},
    {"CC_DROPpmodeA", CC_DROPpmodeA},
    {"CC_DROPpmodeB", CC_DROPpmodeB},
    {"CC_DROPpolarity", CC_DROPpolarity},
    {"CC_DROPtrigMode", CC_DROPtrigMode},
    {"CC_GRAPHVideoMaster", CC_GRAPHVideoMaster},
    {"CC_GRAPHVideoSlave", CC_GRAPHVideoSlave},
    {"CC_HelpText1", CC_HelpText1},
    {"CC_HelpText2", CC_HelpText2},
    {"CC_HelpText3", CC_HelpText3},
    {"CC_NDISPmmSetpoint", CC_NDISPmmSetpoint},
    {"CC_NDISPmmTolMinus", CC_NDISPmmTolMinus},
    {"CC_NDISPmmTolPlus", CC_NDISPmmTolPlus},
    {"CC_NEDITeachA", CC_NEDITeachA},
    {"CC_NEDITeachB", CC_NEDITeachB},
    {"CC_NEDITRecSamples", CC_NEDITRecSamples},
    {"CC_NEDITRecTime", CC_NEDITRecTime},
    {"CC_NUMComPort", CC_NUMComPort},
    {"CC_CHKAutoReconnect", CC_CHKAutoReconnect},
    {"CC_NUMTeachA", CC_NUMTeachA},
    {"CC_NUMTeachB", CC_NUMTeachB},
    {"CC_NUMToleranceLO", CC_NUMToleranceLO},
    {"CC_NUMToleranceUP", CC_NUMToleranceUP},
    {"CC_PICBTN_TSDStopRecord", CC_PICBTN_TSDStopRecord},
    {"CC_PICBTNinctimeDOWN", CC_PICBTNinctimeDOWN},
    {"CC_PICBTNinctimeUP", CC_PICBTNinctimeUP},
    {"CC_PICBTNmvalueDOWN", CC_PICBTNmvalueDOWN},
    {"CC_PICBTNmvalueUP", CC_PICBTNmvalueUP},
    {"CC_PICBTNrecfile", CC_PICBTNrecfile},
    {"CC_PICBTNSelectCalibFile", CC_PICBTNSelectCalibFile},
    {"CC_PICBTNsetpDOWN", CC_PICBTNsetpDOWN},
    {"CC_PICBTNsetpUP", CC_PICBTNsetpUP},
    {"CC_PICBTNStopRecord", CC_PICBTNStopRecord},
    {"CC_PICBTNtolminusDOWN", CC_PICBTNtolminusDOWN},
    {"CC_PICBTNtolminusUP", CC_PICBTNtolminusUP},
    {"CC_PICBTNtolplusDOWN", CC_PICBTNtolplusDOWN},
    {"CC_PICBTNtolplusUP", CC_PICBTNtolplusUP},
    {"CC_RBTEeprom", CC_RBTEeprom},
    {"CC_RBTFile", CC_RBTFile},
    {"CC_RBToutfile", CC_RBToutfile},
    {"CC_RBTRam", CC_RBTRam},
    {"CC_RINGgtype", CC_RINGgtype},
    {"CC_SLIDEVideoTHD_A", CC_SLIDEVideoTHD_A},
    {"CC_SLIDEVideoTHD_B", CC_SLIDEVideoTHD_B},
    {"CC_TBOXCalibration", CC_TBOXCalibration},
    {"CC_TBTN_TSDStartRecord", CC_TBTN_TSDStartRecord},
    {"CC_TEXTmeasvalue", CC_TEXTmeasvalue},
    {"CC_TIMER1interrupt", CC_TIMER1interrupt},
    {"CC_TOGGBTN_Calib", CC_TOGGBTN_Calib},
    {"CC_TOGGBTN_Para0", CC_TOGGBTN_Para0},
    {"CC_TOGGBTN_Para1", CC_TOGGBTN_Para1},
    {"CC_TOGGBTN_Para2", CC_TOGGBTN_Para2},
    {"CC_TOGGBTN_Recorder", CC_TOGGBTN_Recorder},
    {"CC_TOGGBTNConnect", CC_TOGGBTNConnect},
    {"CC_TOGGBTNtouchpanel", CC_TOGGBTNtouchpanel},
    {"CC_TOGGBTNZoom", CC_TOGGBTNZoom},
    {"CC_TOGGBTNFreeze", CC_TOGGBTNFreeze},
    {"CC_TSD_PICBTNrecfile", CC_TSD_PICBTNrecfile},
    {"CC_TTOGG_Connect", CC_TTOGG_Connect},
    {"CC_TTOGG_Graph", CC_TTOGG_Graph},
    {"CC_TTOGG_Keyboard", CC_TTOGG_Keyboard},
    {"CC_TTOGG_Num", CC_TTOGG_Num},
    {"CC_TTOGG_Para0", CC_TTOGG_Para0},
    {"CC_TTOGG_Para1", CC_TTOGG_Para1},
    {"CC_TTOGG_Para2", CC_TTOGG_Para2},
    {"CC_TTOGG_Recorder", CC_TTOGG_Recorder},
};

}  // namespace

// Panel callbacks go first, then the control callbacks. ConnectFacesToLink comes last and is
// separate from the name binding: it makes the faces' observer receive the link's events, without
// which status texts from the link would not reach them.
void RegisterStationCallbacks() {
    for (const auto& e : kPanelCallbacks) RegisterPanelCallback(e.name, e.fn);
    for (const auto& e : kCtrlCallbacks) RegisterCtrlCallback(e.name, e.fn);
    ConnectFacesToLink();
}

// The list is built by the lambda on the first call and kept in a function-local static, so later
// calls return the same vector and the reference stays valid until the program ends. Panel names
// lead: CC_PANEL and CC_TSDPANEL are at 0 and 1, and CC_BINSWmasterslave follows at 2.
const std::vector<std::string>& StationCallbackNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& e : kPanelCallbacks) v.emplace_back(e.name);
        for (const auto& e : kCtrlCallbacks) v.emplace_back(e.name);
        return v;
    }();
    return names;
}

}  // namespace kvex
