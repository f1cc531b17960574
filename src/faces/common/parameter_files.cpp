/*
 * Routes SEND and GET by the shared `target`: 3 goes through a file dialog here, other values pass
 * straight to the sensor transfer. `approve` travels on unchanged in both SEND branches. A
 * cancelled dialog, an empty path or a refused overwrite ends with a status text, so the file
 * functions are reached only with a path that is not empty.
 */
#include "faces/common/parameter_files.h"

#include <string>

#include "core/records.h"
#include "link/com232.h"
#include "platform/platform_dialogs.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

constexpr const char* kParaFileName = "K-VEX-PARA.ini";

}  // namespace

void SendToTarget(const SendApproval& approve) {
    if (target != 3) {
        SendParameters(approve);
        return;
    }
    StatusActive("Transmit...");
    std::string path;
    const int chosen =
        FileSelectPopup(GetProjectDir(), kParaFileName, "*.ini",
                        "K-VEX-ZR-MASTER/SLAVE-Series Parameter File", VAL_SAVE_BUTTON, &path);
    if (chosen <= 0 || path.empty()) {
        StatusAbout(StatusScope::ParameterFile, "Parameter saving to file failed!");
        return;
    }
    long size = 0;
    // Either sign of an existing file is enough: when the dialog does not report one, GetFileInfo
    // still looks on disk, so the overwrite question is not skipped.
    const bool exists = chosen == VAL_EXISTING_FILE_SELECTED || GetFileInfo(path, &size) == 1;
    if (exists && ConfirmPopup("ATTENTION!", "Parameter-File already exists - overwrite ?") != 1) {
        StatusAbout(StatusScope::ParameterFile, "Parameter not saved to file!");
        return;
    }
    SendParametersToFile(path, exists, approve);
}

void GetFromTarget() {
    if (target != 3) {
        GetParameters();
        return;
    }
    std::string path;
    const int chosen = FileSelectPopup(GetProjectDir(), kParaFileName, "*.ini",
                                       "K-VEX-ZR-Series-Parameter-File", VAL_LOAD_BUTTON, &path);
    if (chosen <= 0 || path.empty()) {
        StatusAbout(StatusScope::ParameterFile, "Parameter not read from file!");
        return;
    }
    GetParametersFromFile(path);
}

}  // namespace kvex
