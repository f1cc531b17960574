/*
 * Lets the operator change the measured value, the setpoint and both tolerances on the numeric
 * page, and step the recorder interval. A press on a value opens its editor, a decade press sets
 * the step kept in the shared mmDelta, and the up and down buttons apply that step. Each step
 * reads the number from its control and writes it back, so the control itself holds the edited
 * value. For the measured value, mmFreeze also keeps the number shown at opening, and the offset
 * buttons work from those two numbers.
 */
#include "faces/touch/touch_editors.h"

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/ui_helpers.h"
#include "faces/touch/touch_navigation.h"
#include "faces/touch/touch_rules.h"
#include "link/flash_transfer.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

// The values index both kEditors and kTNumDecadeFields, so the rows must stand in the same order
// in both tables.
enum EditorRow { kRowMeas = 0, kRowSetp = 1, kRowPlus = 2, kRowMinus = 3 };

// Another control that shows the same quantity on a different panel. The panel is held by pointer,
// so its handle is read when a step is made and not when the table is initialised; a null pointer
// marks an unused slot.
struct Mirror {
    int* panel;
    int control;
};

struct EditorSpec {
    TouchEditor editor;
    int value;  // control on pTNum
    int up, down;
    Mirror mirrors[2];
};

const EditorSpec kEditors[4] = {
    {TouchEditor::MeasValue,
     TNUM_TEXTMEASVALUE,
     TNUM_PICBTNMVALUEUP,
     TNUM_PICBTNMVALUEDOWN,
     {{nullptr, 0}, {nullptr, 0}}},
    {TouchEditor::Setpoint,
     TNUM_NDISPMMSETPOINT,
     TNUM_PICBTNSETPUP,
     TNUM_PICBTNSETPDOWN,
     {{&pTPara0, TPARA0_NUMSETPOINT}, {&pCalib, CALIB_NUMSETPOINT}}},
    {TouchEditor::TolPlus,
     TNUM_NDISPMMTOLPLUS,
     TNUM_PICBTNTOLPLUSUP,
     TNUM_PICBTNTOLPLUSDOWN,
     {{&pTPara0, TPARA0_NUMTOLERANCEUP}, {&pPA, PA_NUMTOLERANCEUP}}},
    {TouchEditor::TolMinus,
     TNUM_NDISPMMTOLMINUS,
     TNUM_PICBTNTOLMINUSUP,
     TNUM_PICBTNTOLMINUSDOWN,
     {{&pTPara0, TPARA0_NUMTOLERANCELO}, {&pPA, PA_NUMTOLERANCELO}}},
};

void ShowDecades(int row, bool visible) {
    for (int c : kTNumDecadeFields[row]) Show(pTNum, c, visible);
}

// Setpoint and tolerance editors: buttons stay visible, only dimmed.
void OpenCloseValueEditor(int row, int state) {
    const bool close = state == 1;
    Dim(pTNum, kEditors[row].up, close);
    Dim(pTNum, kEditors[row].down, close);
    ShowDecades(row, !close);
}

// The press event arrives before the commit of the same click, so the loop has been told to stop
// by the time the value is read and stepped.
int StepCallback(int row, bool up, int event) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            // A running loop must not overwrite the edit with its next reply.
            TouchStopCommit();
            break;
        case EVENT_COMMIT: {
            const EditorSpec& e = kEditors[row];
            double v = 0;
            GetCtrlVal(pTNum, e.value, &v);
            v = StepEditorValue(e.editor, v, mmDelta, up);
            SetCtrlVal(pTNum, e.value, v);
            // The setpoint and tolerance fields on the other panels get the stepped value too, so
            // they agree with the numeric page. The measured value has no mirrors.
            for (const Mirror& m : e.mirrors)
                if (m.panel) SetCtrlVal(*m.panel, m.control, v);
            break;
        }
    }
    return 0;
}

// Decades count from 0 for the 100 mm button to 5 for the 1 um button. The chosen step stays in
// force until another decade is pressed or an editor is opened.
int DecadeCallback(int decade, int event) {
    if (event == EVENT_LEFT_CLICK) mmDelta = DecadeStepMm(decade);
    return 0;
}

// Opening goes back to the finest step, 0.001 mm, so a coarse decade picked in another editor is
// not carried over.
int OpenCallback(int event, void (*open)(int)) {
    if (event == EVENT_LEFT_CLICK) {
        mmDelta = 0.001;
        open(0);
    }
    return 0;
}

int IncrementCallback(bool up, int event) {
    if (event != EVENT_COMMIT) return 0;
    double v = 1.0;
    GetCtrlVal(pTRec, TREC_NUMINCTIME, &v);
    SetCtrlVal(pTRec, TREC_NUMINCTIME, StepIncrementSeconds(v, up));
    return 0;
}

// Target of the virtual-offset buttons from the touch panel's RAM selector.
void TargetFromRamSelector() {
    int ram = 0;
    GetCtrlVal(pTSD, TSD_RBTRAM, &ram);
    target = ram ? 1 : 2;
}

// Target 1 maps to 1; any other target, such as the 2 set for a cleared selector, maps to
// kXFCalibMaster.
int OffsetDestination() { return target == 1 ? 1 : kXFCalibMaster; }

}  // namespace

void DimmTSD_SETPTDigits(int state) { OpenCloseValueEditor(kRowSetp, state); }
void DimmTSD_TOLPLUSDigits(int state) { OpenCloseValueEditor(kRowPlus, state); }
void DimmTSD_TOLMINUSDigits(int state) { OpenCloseValueEditor(kRowMinus, state); }

// Unlike the other editors, closing hides the up and down buttons as well as dimming them, and
// hides the two offset buttons. Closing clears vioff_flag, but opening does not set it: the caller
// has to do that.
void DimmTSD_MVALDigits(int state) {
    const bool close = state == 1;
    if (close) vioff_flag = 0;
    for (int c : {TNUM_PICBTNMVALUEUP, TNUM_PICBTNMVALUEDOWN}) {
        Show(pTNum, c, !close);
        Dim(pTNum, c, close);
    }
    Show(pTNum, TNUM_BTNWRITEVIRTOFFSETTOEE, !close);
    Show(pTNum, TNUM_BTNREADVIRTOFFSETFROMEE, !close);
    ShowDecades(kRowMeas, !close);
}

int CC_DECO_100mm(int, int, int event, void*, int, int) { return DecadeCallback(0, event); }
int CC_DECO_10mm(int, int, int event, void*, int, int) { return DecadeCallback(1, event); }
int CC_DECO_1mm(int, int, int event, void*, int, int) { return DecadeCallback(2, event); }
int CC_DECO_100um(int, int, int event, void*, int, int) { return DecadeCallback(3, event); }
int CC_DECO_10um(int, int, int event, void*, int, int) { return DecadeCallback(4, event); }
int CC_DECO_1um(int, int, int event, void*, int, int) { return DecadeCallback(5, event); }

int CC_NDISPmmSetpoint(int, int, int event, void*, int, int) {
    return OpenCallback(event, DimmTSD_SETPTDigits);
}
int CC_NDISPmmTolPlus(int, int, int event, void*, int, int) {
    return OpenCallback(event, DimmTSD_TOLPLUSDigits);
}
int CC_NDISPmmTolMinus(int, int, int event, void*, int, int) {
    return OpenCallback(event, DimmTSD_TOLMINUSDigits);
}

int CC_TEXTmeasvalue(int, int, int event, void*, int, int) {
    if (event != EVENT_LEFT_CLICK) return 0;
    // The stop is requested before the shown value is captured below, so that a running loop does
    // not replace the number while it serves as reference and is edited.
    TouchStopCommit();
    mmDelta = 0.001;
    if (vioff_flag == 0) {
        DimmTSD_MVALDigits(0);
        vioff_flag = 1;
        // The value shown now is the reference of the offset; it stays on screen.
        GetCtrlVal(pTNum, TNUM_TEXTMEASVALUE, &mmFreeze);
    } else {
        DimmTSD_MVALDigits(1);
        vioff_flag = 0;
        mmFreeze = 0.0;
    }
    return 0;
}

int CC_PICBTNmvalueUP(int, int, int event, void*, int, int) {
    return StepCallback(kRowMeas, true, event);
}
int CC_PICBTNmvalueDOWN(int, int, int event, void*, int, int) {
    return StepCallback(kRowMeas, false, event);
}
int CC_PICBTNsetpUP(int, int, int event, void*, int, int) {
    return StepCallback(kRowSetp, true, event);
}
int CC_PICBTNsetpDOWN(int, int, int event, void*, int, int) {
    return StepCallback(kRowSetp, false, event);
}
int CC_PICBTNtolplusUP(int, int, int event, void*, int, int) {
    return StepCallback(kRowPlus, true, event);
}
int CC_PICBTNtolplusDOWN(int, int, int event, void*, int, int) {
    return StepCallback(kRowPlus, false, event);
}
int CC_PICBTNtolminusUP(int, int, int event, void*, int, int) {
    return StepCallback(kRowMinus, true, event);
}
int CC_PICBTNtolminusDOWN(int, int, int event, void*, int, int) {
    return StepCallback(kRowMinus, false, event);
}

int CC_PICBTNinctimeUP(int, int, int event, void*, int, int) {
    return IncrementCallback(true, event);
}
int CC_PICBTNinctimeDOWN(int, int, int event, void*, int, int) {
    return IncrementCallback(false, event);
}

int CC_BTNWriteVirtOffsetToEE(int, int, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            TargetFromRamSelector();
            break;
        case EVENT_COMMIT: {
            double shown = 0;
            GetCtrlVal(pTNum, TNUM_TEXTMEASVALUE, &shown);
            // The offset is worked out from the number now on screen and the one frozen at
            // opening. The destination was fixed by the press, so it follows the selector as it
            // stood then.
            WriteCALIBVirtOffset(OffsetDestination(), VirtualOffsetUm(shown, mmFreeze));
            break;
        }
    }
    return 0;
}

int CC_BTNReadVirtOffsetFromEE(int, int, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            TargetFromRamSelector();
            break;
        case EVENT_COMMIT: {
            const int32_t offset = ReadCALIBVirtOffset(OffsetDestination());
            // The stored offset is in micrometres and the field in millimetres: 1500 is shown as
            // 1.5.
            SetCtrlVal(pTNum, TNUM_TEXTMEASVALUE, offset / 1000.0);
            // The number on screen is now the offset itself, so the reference becomes 0 and a
            // write that follows starts from the full number.
            mmFreeze = 0.0;
            break;
        }
    }
    return 0;
}

}  // namespace kvex
