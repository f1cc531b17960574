/*
 * Runs the calibration panel, with calibdata as the record between its fields, the calibration
 * file and the sensors. Reading from the sensors or a file ends in ShowCalibFields, which copies
 * the record to the screen; writing goes the other way, through ReadFields and then the flash
 * transfers. A right double-click switches between normal mode, which allows reading, and expert
 * mode, which offers file selection and writing instead. dclick_flag keeps the current mode
 * between clicks.
 */
#include "faces/desktop/calibration_panel.h"

#include <cstdint>
#include <string>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/ui_helpers.h"
#include "files/calibration_file.h"
#include "link/flash_transfer.h"
#include "platform/platform_dialogs.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

constexpr int kExpertFieldBg = 0xFFFFFF;
constexpr int kNormalFieldBg = 0xE0E0E0;
const char* const kNoCalibFile = "No valid calib.-file selected!";

// Asks for a calibration file in the project folder and reads it for the sensor; the
// chosen path goes to *path. 0 when the operator backed out or the file is not valid.
int32_t AskCalibrationFile(std::string* path, uint16_t* table, uint16_t sensor) {
    std::string chosen;
    const int picked = FileSelectPopup(proj_dir, "XF-LINEAR.DAT", "*.dat", "K-VEX-Calibration-File",
                                       VAL_LOAD_BUTTON, &chosen);
    // Backing out leaves *path as it was. Once a file is picked its path is stored before the
    // read, so *path also changes when the read then fails.
    if (picked <= 0 || chosen.empty()) return 0;
    *path = chosen;
    return ReadCalibrationDataFromPath(chosen, table, sensor);
}

// The position in these lists is the meaning: hwInfo, calWord1, calWord2, linLength, range,
// offset. ReadFields and ShowCalibFields index by it, and loops elsewhere count on six entries, so
// both lists must change together with them.
constexpr int kMasterFields[] = {CALIB_HWINFO_A,    CALIB_CALWORD1_A, CALIB_CALWORD2_A,
                                 CALIB_LINLENGTH_A, CALIB_RANGE_A,    CALIB_OFFSET_A};
constexpr int kSlaveFields[] = {CALIB_HWINFO_B,    CALIB_CALWORD1_B, CALIB_CALWORD2_B,
                                CALIB_LINLENGTH_B, CALIB_RANGE_B,    CALIB_OFFSET_B};

// The first four values keep only their low 16 bits, so 65537 would be stored as 1; range and
// offset are clamped to the 32-bit limits instead.
void ReadFields(CalibSet* set, const int* f) {
    set->hwInfo = static_cast<uint16_t>(ReadInt(pCalib, f[0]));
    set->calWord1 = static_cast<uint16_t>(ReadInt(pCalib, f[1]));
    set->calWord2 = static_cast<uint16_t>(ReadInt(pCalib, f[2]));
    set->linLength = static_cast<uint16_t>(ReadInt(pCalib, f[3]));
    set->range = ReadSaturatedI32(pCalib, f[4]);
    set->offset = ReadSaturatedI32(pCalib, f[5]);
}

}  // namespace

void ShowCalibFields(int master) {
    const CalibSet& s = master == 1 ? calibdata.master : calibdata.slave;
    const int* f = master == 1 ? kMasterFields : kSlaveFields;
    SetCtrlVal(pCalib, f[0], s.hwInfo);
    SetCtrlVal(pCalib, f[1], s.calWord1);
    SetCtrlVal(pCalib, f[2], s.calWord2);
    SetCtrlVal(pCalib, f[3], s.linLength);
    SetCtrlVal(pCalib, f[4], s.range);
    SetCtrlVal(pCalib, f[5], s.offset);
}

void DimmCalibElements(uint16_t mode) {
    const bool expert = mode == 0;
    Show(pCalib, CALIB_TBOXINFO, !expert);
    Show(pCalib, CALIB_CHKWRITEWORDS, expert);
    Show(pCalib, CALIB_CHKWRITETABLE, expert);
    Show(pCalib, CALIB_BTNWRITECALIBXF, expert);
    Show(pCalib, CALIB_PICBTNSELECTCALIBFILE, expert);
    // Reading, the setpoint controls and the main panel's SEND and GET are locked for as long as
    // expert mode lasts.
    Dim(pCalib, CALIB_BTNREADCALIBXF, !expert);
    Dim(pCalib, CALIB_NUMSETPOINT, expert);
    Dim(pCalib, CALIB_BINSWMMODE, expert);
    Dim(pPA, PA_BTNSEND, expert);
    Dim(pPA, PA_BTNGET, expert);
    for (const int* group : {kMasterFields, kSlaveFields})
        for (int i = 0; i < 6; ++i)
            SetCtrlAttribute(pCalib, group[i], ATTR_TEXT_BGCOLOR,
                             expert ? kExpertFieldBg : kNormalFieldBg);
    // Cleared on a change in either direction, so the table write has to be ticked anew each time
    // expert mode is entered.
    SetCtrlVal(pCalib, CALIB_CHKWRITETABLE, 0);
}

// Leaves dclick_flag, the tick boxes and the field colours alone; a later DimmCalibElements(1)
// hides both controls again.
void RevealCalibServiceControls() {
    Show(pCalib, CALIB_BTNWRITECALIBXF, true);
    Show(pCalib, CALIB_PICBTNSELECTCALIBFILE, true);
}

int CC_TBOXCalibration(int, int, int event, void*, int, int) {
    if (event != EVENT_RIGHT_DOUBLE_CLICK) return 0;
    // 0 means normal mode is on, so this click enters expert mode; the next one finds 1 and goes
    // back.
    if (dclick_flag == 0) {
        DimmCalibElements(0);
        dclick_flag = 1;
    } else {
        DimmCalibElements(1);
        dclick_flag = 0;
    }
    return 0;
}

int CC_BINSWmasterslave(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const bool master = ReadInt(pCalib, CALIB_BINSWMASTERSLAVE) == 1;
    // The fields of the other sensor are only hidden and keep their values, which a later write
    // still reads.
    for (int i = 0; i < 6; ++i) {
        Show(pCalib, kMasterFields[i], master);
        Show(pCalib, kSlaveFields[i], !master);
    }
    return 0;
}

int CC_PICBTNSelectCalibFile(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int sw = ReadInt(pCalib, CALIB_BINSWMASTERSLAVE);
    const int32_t result =
        sw == 1 ? AskCalibrationFile(&calib_fname, linArrayA, 1)
                : AskCalibrationFile(&calib_fname, linArrayB, static_cast<uint16_t>(sw));
    // Backing out and an invalid file both give a result other than 1, so both show the same
    // message and the value fields are not redrawn.
    if (result == 1) {
        ResetTextBox(pCalib, CALIB_TBOXCALIBRATION, calib_fname);
        ShowCalibFields(sw == 1 ? 1 : 0);
    } else {
        ResetTextBox(pCalib, CALIB_TBOXCALIBRATION, kNoCalibFile);
    }
    return 0;
}

int CC_BTNWriteCalibXF(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int master = ReadInt(pCalib, CALIB_BINSWMASTERSLAVE) == 1 ? 1 : 0;
    const bool words = ReadInt(pCalib, CALIB_CHKWRITEWORDS) != 0;
    const bool table = ReadInt(pCalib, CALIB_CHKWRITETABLE) != 0;

    // The fields of both sensors reach the record, whatever the switch says.
    ReadFields(&calibdata.master, kMasterFields);
    ReadFields(&calibdata.slave, kSlaveFields);

    // Each tick box decides over its own part, words first; with neither set, the button only
    // copies the fields into calibdata.
    if (words) WriteXFCALIB(master);
    // Erases the eight table pages and tries every block whatever the earlier ones
    // returned; a gap in the table is reported in the status line, not hidden.
    if (table) WriteXFLinTable(master);
    return 0;
}

int CC_BTNReadCalibXF(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    calibdata.index = 1;
    if (ReadXFCALIB(1) != 1) return 0;  // no slave read after a failed master read
    Delay(0.1);
    calibdata.index = 2;
    const int slave = ReadXFCALIB(2);
    // The fields are redrawn after both transfers. If only the slave read fails, the master's new
    // values are shown and the slave's fields stay as they were.
    ShowCalibFields(1);
    if (slave == 1) ShowCalibFields(0);
    return 0;
}

}  // namespace kvex
