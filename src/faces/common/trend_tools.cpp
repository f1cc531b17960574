// The trend's own buttons on both faces: hold it for a closer look, and take its
// picture, its samples or the measurement report away as files.
#include "faces/common/trend_tools.h"

#include <string>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/trend_graph.h"
#include "faces/common/twins.h"
#include "faces/common/ui_helpers.h"
#include "files/ini.h"
#include "link/com232.h"
#include "measure/trend_export.h"
#include "platform/platform_dialogs.h"
#include "platform/platform_panels.h"
#include "platform/platform_system.h"
#include "report/report_sources.h"

namespace kvex {

namespace {

// Asks for a file to save to; empty when the operator backed out (or would not
// overwrite what is there).
std::string AskSavePath(const char* defaultName, const char* filter, const char* title) {
    std::string path;
    const int chosen =
        FileSelectPopup(GetProjectDir(), defaultName, filter, title, VAL_SAVE_BUTTON, &path);
    if (chosen <= 0 || path.empty()) return {};
    long size = 0;
    const bool exists = chosen == VAL_EXISTING_FILE_SELECTED || GetFileInfo(path, &size) == 1;
    if (exists && ConfirmPopup("ATTENTION!", "File already exists - overwrite ?") != 1) return {};
    return path;
}

}  // namespace

std::string SavedText(const std::string& text, const std::string& path) {
    // The whole path when the status line holds it, else the file's own name.
    const std::string full = text + " " + path;
    if (full.size() <= static_cast<size_t>(kStatusMax)) return full;
    const std::string::size_type slash = path.find_last_of("/\\");
    return text + " " + (slash == std::string::npos ? path : path.substr(slash + 1));
}

int CC_TOGGBTNFreeze(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    const bool on = ReadInt(panel, control) != 0;
    SetTwins(Twin::FreezeToggle, on ? 1 : 0);
    FreezeTrend(on);
    return 0;
}

int CC_BTNSavePicture(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const bool touch = panel == pTGraph;
    // The trend is what is asked for most: it is the default; Cancel (and Escape)
    // abandons the picture.
    const int choice = OptionPopup("SAVE PICTURE", "Save the trend alone or the whole window?",
                                   {"Trend", "Whole window"});
    if (choice < 0) {
        StatusActive("Picture not saved!");
        return 0;
    }
    const bool wholeWindow = choice == 1;
    const std::string path = AskSavePath("TREND.png", "*.png", "Save picture");
    bool saved = false;
    if (!path.empty()) {
        const int window = touch ? pTSD : pPA;
        saved = wholeWindow ? SaveCtrlImage(window, 0, path) == 0
                            : SaveCtrlImage(touch ? pTGraph : pPA,
                                            touch ? TGRAPH_STRIPCHART : PA_STRIPCHART, path) == 0;
    }
    StatusActive(saved ? SavedText("Picture saved to file!", path) : "Picture not saved!");
    return 0;
}

int CC_BTNSaveData(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const std::string path = AskSavePath("TREND.csv", "*.csv", "Save data");
    const bool saved = !path.empty() && WriteWholeFile(path, TrendCsv(ShownTrendRecords()));
    StatusActive(saved ? SavedText("Data saved to file!", path) : "Data not saved!");
    return 0;
}

int CC_BTNReport(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const std::string path = AskSavePath("REPORT.pdf", "*.pdf", "Save report");
    if (path.empty()) {
        StatusActive("Report not saved!");
        return 0;
    }
    ReportInputs in;
    in.program = szSoftName + " " + szVersion;
    in.source = panel == pTGraph ? "touch face" : "desktop face";
    TakeStationState(&in, appini_pathname, rs232port);
    in.samples = StatisticsWindowSamples();
    // The sets are read afresh only while no loop or recording owns the line.
    const bool lineFree = stop_flag != 0 && tmr_flag == 0 && OpenBaudIndex() >= 0;
    TakeParameterSets(&in, lineFree,
                      OpenBaudIndex() < 0 ? "no port is open" : "the line was busy measuring");
    long size = 0;
    if (!rec_fname.empty() && GetFileInfo(rec_fname, &size) == 1)
        TakeRecording(&in, rec_fname);
    else
        in.recordingNote = "No recorder file (" + rec_fname + " is not there).";
    std::string problem;
    const bool saved = WriteReport(in, path, &problem) == 1;
    StatusActive(saved ? "Report saved to file!" : "Report not saved! - " + problem);
    return 0;
}

}  // namespace kvex
