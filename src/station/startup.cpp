#include "station/startup.h"

#include <cstdio>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/app_settings.h"
#include "faces/common/connect_popup.h"
#include "faces/common/evaluation.h"
#include "faces/common/panel_mapping.h"
#include "faces/common/statistics_strip.h"
#include "faces/common/trend_graph.h"
#include "faces/desktop/calibration_panel.h"
#include "faces/desktop/logo.h"
#include "files/settings_file.h"
#include "link/com232.h"
#include "link/flash_transfer.h"
#include "measure/thresholds.h"
#include "platform/layout.h"
#include "platform/platform.h"
#include "platform/platform_roles.h"
#include "station/callbacks.h"
#include "station/face.h"

namespace kvex {

const char* const kSoftName = "K-VEX-ZR-MS-Scope";
const char* const kVersion = "V3.14";
const char* const kSoftBuildDate = "Build: V3.14  25/Nov/2011";
const char* const kMainPanelTitle = "K-VEX-ZR-Master-Slave-Series CONTROL-PANEL";

namespace {

constexpr int kMainHeight = 534;
constexpr int kMainWidth = 777;
constexpr int kTouchMeasIdle = 0x484848;
constexpr int kTouchStatusIdle = 0xF0F0F0;
constexpr const char* kAbortDownloadQuestion = "Flash download running - abort it ?";

struct PanelEntry {
    int* handle;
    int number;
    int* parent;  // nullptr: top level
    int top, left;
};

// Load order; every panel but the main one is placed at its fixed spot.
const PanelEntry kPanels[] = {
    {&pPA, PNL_PA, nullptr, 0, 0},        {&pPara0, PNL_PARA0, &pPA, 91, 5},
    {&pPara1, PNL_PARA1, &pPA, 91, 5},    {&pPara2, PNL_PARA2, &pPA, 91, 5},
    {&pCalib, PNL_CALIB, &pPA, 91, 5},    {&pRec, PNL_REC, &pPA, 91, 5},
    {&pConn, PNL_CONN, &pPA, 243, 381},   {&pLink, PNL_LINK, &pPA, 250, 252},
    {&pTSD, PNL_TSD, &pPA, 0, 0},         {&pTNum, PNL_TNUM, &pTSD, 6, 10},
    {&pTMval, PNL_TMVAL, &pTSD, 331, 10}, {&pTGraph, PNL_TGRAPH, &pTSD, 6, 10},
    {&pTRec, PNL_TREC, &pTSD, 6, 10},     {&pTVideo, PNL_TVIDEO, &pTSD, 6, 10},
    {&pTPara0, PNL_TPARA0, &pTSD, 6, 10}, {&pTPara1, PNL_TPARA1, &pTSD, 6, 10},
    {&pTPara2, PNL_TPARA2, &pTSD, 6, 10}, {&pTConn, PNL_TCONN, &pTSD, 86, 344},
};

int* const kDiscardOrder[] = {&pPara0,  &pPara1,  &pPara2,  &pCalib,  &pRec,  &pConn,
                              &pLink,   &pTNum,   &pTMval,  &pTGraph, &pTRec, &pTVideo,
                              &pTPara0, &pTPara1, &pTPara2, &pTConn,  &pTSD,  &pPA};

// A settings file that could not be written is said so on the face and, as the window
// is going away, on the terminal the station was started from.
void SaveSettingsOnClose() {
    std::string problem;
    if (WriteAppVarToIniFile(appini_pathname, &problem) == 1) return;
    SetStatus("Settings not saved: " + problem);
    ShowStatusActive();
    std::fprintf(stderr, "%s: settings not saved to %s: %s\n", kSoftName, appini_pathname.c_str(),
                 problem.c_str());
}

void CloseStation() {
    // A close that comes while a table is being written runs inside the download's wait;
    // closing the port under it would leave the flash half written without a word. The
    // operator chooses: abort (it stops between frames and reports what is missing, the
    // window stays to show that) or let it finish.
    if (FlashDownloadRunning()) {
        if (ConfirmPopup("ATTENTION!", kAbortDownloadQuestion) == 1) AbortFlashDownload();
        return;
    }
    SaveSettingsOnClose();
    stop_flag = 1;  // a running loop ends at its next check
    Delay(0.2);
    CloseCom(rs232port);
    QuitUserInterface(0);
}

// Settings kept away from the program (its folder is read-only) are named, so that the
// operator knows which file the station reads and writes.
void ShowSettingsLocation() {
    if (dir_name == GetProgramDir()) return;
    SetCtrlToolTipAttribute(pPA, PA_STATUS, "Settings file: " + appini_pathname);
    StatusActive("Settings: " + SettingsFileShownName(appini_pathname));
}

void ResetMainPanelGeometry() {
    SetPanelSize(pPA, kMainHeight, kMainWidth);
    SetPanelPos(pPA, VAL_AUTO_CENTER, VAL_AUTO_CENTER);
}

}  // namespace

void InitVars() {
    InitRecordDefaults();
    ResetEvaluationState();

    szVersion = kVersion;
    szSoftBuildDate = kSoftBuildDate;
    szSoftName = kSoftName;
    SetPanelAttribute(pPA, ATTR_TITLE, std::string(kMainPanelTitle));

    ShowLogo(2);

    dir_name = GetProjectDir();
    appini_pathname = MakePathname(dir_name, "ZR-MS-Scope.ini");
    ReadAppVarFromIniFile(appini_pathname);
    ShowSettingsLocation();
    SetSendPreview(SettingsConfirmSend());
    ForgetTrendAxes();
    SetCapabilityMinimum(SettingsCapabilityMinimum());
    ResetStatistics(SettingsStatisticsWindow());

    SetPanelValues(ActiveFace().panels());

    rec_fname = MakePathname(proj_dir, "RECORD.DAT");
    ResetTextBox(pRec, REC_TBOXFILENAME, rec_fname);
    SetCtrlVal(pRec, REC_STRDATE, DateStr());

    for (int graph : {PA_GRAPH_A, PA_GRAPH_B}) {
        DeleteGraphPlot(pPA, graph, -1);
        SetGraphCursor(pPA, graph, 1, 0.0, 1.0);
        SetCursorAttribute(pPA, graph, 2, ATTR_CURSOR_POINT_STYLE, VAL_NO_POINT);
    }

    FillThresholdArrays();
}

void InitGUI() {
    StartupPanelSetup();
    // The trend charts start in the view their graph-type selectors show.
    ApplyGraphTypes();
    SetCtrlAttribute(pTNum, TNUM_TEXTMEASVALUE, ATTR_TEXT_BGCOLOR, kTouchMeasIdle);
    SetCtrlAttribute(pTSD, TSD_STATUS, ATTR_FRAME_COLOR, kTouchStatusIdle);
    if (tsd_flag == 0) InstallToolTips();
    InstallShortcutKeys();
}

int WinMain() { return WinMainWithResource(kLayoutResourceName); }

int WinMainWithResource(const std::string& resourceFile) {
    if (StartStation(resourceFile) < 0) return -1;
    RunUserInterface();
    EndStation();
    return 0;
}

int StartStation(const std::string& resourceFile, int* connectResult) {
    if (!InstalledPlatformServices().panels) return -1;

    // Nothing is shown and nothing discarded when a panel is missing.
    for (const PanelEntry& p : kPanels) {
        const int handle = LoadPanel(p.parent ? *p.parent : 0, resourceFile, p.number);
        if (handle < 0) return -1;
        *p.handle = handle;
    }
    for (const PanelEntry& p : kPanels)
        if (p.parent) SetPanelPos(*p.handle, p.top, p.left);

    proj_dir = GetProjectDir();

    InitVars();
    // Before the connection, so the identification reaches the broker too.
    StartPlantPublisher();

    // A provider may report success with any non-negative value.
    const int connected = ConnectStation(rs232port, rs232baudrate).code;
    if (connectResult) *connectResult = connected;

    InitGUI();

    DisplayPanel(pPA);
    DisplayPanel(pPara0);
    DimmCalibElements(1);

    if (tsd_flag == 0) {
        SetActivePanel(pPA);
        SetActiveCtrl(pPA, PA_BTNSTOP);
    } else {
        DisplayPanel(pTSD);
        DisplayPanel(pTNum);
        if (connected < 0) {
            ShowConnectHint(true);
            SetCtrlVal(pTSD, TSD_TTOGG_CONNECT, 1);
            DisplayConnectPopup(pTConn);
        }
        SetCtrlVal(pTSD, TSD_TTOGG_NUM, 1);
        SetActivePanel(pTSD);
        SetActiveCtrl(pTSD, TSD_TTOGG_NUM);
    }
    return 0;
}

void EndStation() {
    StopPlantPublisher();
    CloseCom(rs232port);
    for (int* h : kDiscardOrder) DiscardPanel(*h);
}

int CC_PANEL(int /*panel*/, int event, void* /*callbackData*/, int /*eventData1*/,
             int /*eventData2*/) {
    switch (event) {
        case EVENT_CLOSE:
            CloseStation();
            break;
        case EVENT_RIGHT_DOUBLE_CLICK:
            ResetMainPanelGeometry();
            break;
        default:
            break;
    }
    return 0;
}

// The touch panel closes like the main panel, after switching off its recorder timer.
int CC_TSDPANEL(int panel, int event, void* callbackData, int eventData1, int eventData2) {
    if (event == EVENT_CLOSE && !FlashDownloadRunning())
        SetCtrlAttribute(pTRec, TREC_TIMER1INTERRUPT, ATTR_ENABLED, 0);
    return CC_PANEL(panel, event, callbackData, eventData1, eventData2);
}

}  // namespace kvex
