/*
 * Moves values between the global parameter and calibration records and the controls of both
 * faces, driven by tables that pair each record field with its controls. A fill first corrects the
 * record, then writes both faces, then applies what depends on the modes (dimming, trigger
 * selection, labels), and at last redraws the graphs of the active face. A read-back goes the
 * other way and takes the parameter sets from the active face alone. Power entries need extra
 * state, because they may show a measured power that must not end up in the record. The range,
 * rounding and label rules touch no panel.
 */
#include "faces/common/panel_mapping.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/uir.h"
#include "faces/common/bar_graph.h"
#include "faces/common/display_panels.h"
#include "faces/common/evaluation.h"
#include "faces/common/trend_graph.h"
#include "faces/common/twins.h"
#include "faces/common/ui_helpers.h"
#include "faces/common/video_graph.h"
#include "measure/thresholds.h"
#include "measure/units.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

constexpr int kGreyRect = 0xA0A0A0;

// ---- range replacements -----------------------------------------------------------

// Limit 0 stands for the number of virtual pixels of the line; the replacement
// kHalfN for half of it and kN for all of it.
constexpr uint32_t kN = 0x10000;
// Both markers lie above 0xFFFF, so no 16-bit limit or replacement can be mistaken for them.
// Resolve turns them into pixel counts.
constexpr uint32_t kHalfN = 0x10001;

// Only an upper bound is checked, so 0 passes for every field. The replacement is a fixed value,
// not the nearest limit: an Average of 2048 stays, 3000 becomes 1.
struct GeneralRange {
    uint16_t ParaGeneral::*field;
    uint16_t max;
    uint16_t replacement;
};

constexpr GeneralRange kGeneralRanges[] = {
    {&ParaGeneral::EvalMode, 4, 1},      {&ParaGeneral::TriggerMode, 5, 0},
    {&ParaGeneral::AnalogOutMode, 4, 0}, {&ParaGeneral::AnalogOutZoom, 7, 0},
    {&ParaGeneral::HardwareMode, 4, 1},  {&ParaGeneral::Average, 2048, 1},
    {&ParaGeneral::Polarity, 1, 1},      {&ParaGeneral::MeasurementMode, 1, 1},
    {&ParaGeneral::OperationMode, 1, 0},
};

// The limits are 32 bits wide because the markers kN and kHalfN do not fit the 16-bit fields they
// are compared with.
struct SensorRange {
    uint16_t ParaSensor::*field;
    uint32_t max;  // kN: the line length
    uint32_t replacement;
    // True for rows that are checked in the master's set only; the slave's set keeps whatever it
    // holds there.
    bool masterOnly;
};

constexpr SensorRange kSensorRanges[] = {
    {&ParaSensor::Power, 1000, 500, false},         {&ParaSensor::PowerMode, 2, 0, false},
    {&ParaSensor::VideoThreshold, 255, 128, false}, {&ParaSensor::TeachValue, kN, kHalfN, false},
    {&ParaSensor::EvalBegin, kN, 1, false},         {&ParaSensor::EvalEnd, kN, kN, false},
    {&ParaSensor::EdgeDetectionMode, 4, 0, false},  {&ParaSensor::CCDOPMode, 1, 0, false},
    {&ParaSensor::RS232Mode, 3, 0, true},           {&ParaSensor::RS232Baudrate, 4, 1, true},
};

// With n = 1001, kN gives 1001 and kHalfN gives 500, the half being rounded down. Other values
// pass unchanged.
uint32_t Resolve(uint32_t v, uint16_t n) {
    if (v == kN) return n;
    if (v == kHalfN) return n / 2;
    return v;
}

void ReplaceSensor(ParaSensor* set, bool master, uint16_t n) {
    for (const SensorRange& r : kSensorRanges) {
        if (r.masterOnly && !master) continue;
        uint16_t& v = set->*r.field;
        // For n = 1000, a value of 1200 becomes 500 in TeachValue, 1 in EvalBegin and 1000 in
        // EvalEnd, while 1000 itself stays. Each field is judged alone; the order of EvalBegin and
        // EvalEnd is not compared.
        if (v > Resolve(r.max, n)) v = static_cast<uint16_t>(Resolve(r.replacement, n));
    }
}

// ---- field-to-control map ---------------------------------------------------------

struct PanelEntry {
    // Points at the variable that holds the panel handle, not at a copy of it, so these constant
    // tables use the handle as it stands at each access.
    const int* panel;
    int ctrl;
};

// One row ties a field to its control on each face. A fill writes both sides; a read-back takes
// the side that FacePanelSet::general selects. A new field needs only a new row here, and a row in
// kGeneralRanges if it has a limit.
struct GeneralCtrl {
    uint16_t ParaGeneral::*field;
    PanelEntry desktop;
    PanelEntry touch;
};

const GeneralCtrl kGeneralCtrls[] = {
    {&ParaGeneral::EvalMode, {&pPara0, PARA0_DROPEVALMODE}, {&pTPara0, TPARA0_DROPEVALMODE}},
    {&ParaGeneral::OperationMode, {&pPara0, PARA0_DROPOPMODE}, {&pTPara0, TPARA0_DROPOPMODE}},
    {&ParaGeneral::TriggerMode, {&pPara0, PARA0_DROPTRIGMODE}, {&pTPara0, TPARA0_DROPTRIGMODE}},
    {&ParaGeneral::AnalogOutMode, {&pPara0, PARA0_DROPANAMODE}, {&pTPara0, TPARA0_DROPANAMODE}},
    {&ParaGeneral::HardwareMode,
     {&pPara0, PARA0_DROPHARDWAREMODE},
     {&pTPara0, TPARA0_DROPHARDWAREMODE}},
    {&ParaGeneral::Average, {&pPara0, PARA0_RINGAVERAGE}, {&pTPara0, TPARA0_RINGAVERAGE}},
    {&ParaGeneral::Polarity, {&pPara0, PARA0_DROPPOLARITY}, {&pTPara0, TPARA0_DROPPOLARITY}},
    {&ParaGeneral::AnalogOutZoom, {&pPara0, PARA0_RINGANAZOOM}, {&pTPara0, TPARA0_RINGANAZOOM}},
    {&ParaGeneral::MeasurementMode, {&pCalib, CALIB_BINSWMMODE}, {&pTPara0, TPARA0_BINSWMMODE}},
};

// Like GeneralCtrl, but for 32-bit fields that hold µm while the controls show mm, so each
// transfer converts the unit.
struct GeneralMmCtrl {
    int32_t ParaGeneral::*field;
    PanelEntry desktop;
    PanelEntry touch;
    int touchNumCtrl;  // display on pTNum, filled only
};

const GeneralMmCtrl kGeneralMmCtrls[] = {
    {&ParaGeneral::umUpperTolerance,
     {&pPA, PA_NUMTOLERANCEUP},
     {&pTPara0, TPARA0_NUMTOLERANCEUP},
     TNUM_NDISPMMTOLPLUS},
    {&ParaGeneral::umLowerTolerance,
     {&pPA, PA_NUMTOLERANCELO},
     {&pTPara0, TPARA0_NUMTOLERANCELO},
     TNUM_NDISPMMTOLMINUS},
    {&ParaGeneral::umSetpoint,
     {&pCalib, CALIB_NUMSETPOINT},
     {&pTPara0, TPARA0_NUMSETPOINT},
     TNUM_NDISPMMSETPOINT},
};

// The sensor pages share one layout; the controls differ only in their names.
struct SensorCtrls {
    // teachPos and teachValue are two different entries: teachPos belongs to the 16-bit TeachValue
    // and goes through kSensorU16Ctrls, teachValue shows umTeachValue in mm and is handled apart
    // in FillSensor and ReadSensor. The initialisers below are positional, so a new member must be
    // added to all four in the same place.
    int power, powerMode, videoThreshold, teachPos, evalBegin, evalEnd, edgeMode, ccdMode,
        teachValue;
};

constexpr SensorCtrls kPara1Ctrls = {PARA1_NUMPOWER,    PARA1_DROPPMODEA,   PARA1_SLIDEVIDEOTHD_A,
                                     PARA1_NUMTEACHA,   PARA1_NUMEVALBEGIN, PARA1_NUMEVALEND,
                                     PARA1_DROPEDMODEA, PARA1_RINGCCDMODE,  PARA1_NEDITEACHA};
constexpr SensorCtrls kPara2Ctrls = {PARA2_NUMPOWER,    PARA2_DROPPMODEB,   PARA2_SLIDEVIDEOTHD_B,
                                     PARA2_NUMTEACHB,   PARA2_NUMEVALBEGIN, PARA2_NUMEVALEND,
                                     PARA2_DROPEDMODEB, PARA2_RINGCCDMODE,  PARA2_NEDITEACHB};
constexpr SensorCtrls kTPara1Ctrls = {
    TPARA1_NUMPOWER,    TPARA1_DROPPMODEA,   TPARA1_SLIDEVIDEOTHD_A,
    TPARA1_NUMTEACHA,   TPARA1_NUMEVALBEGIN, TPARA1_NUMEVALEND,
    TPARA1_DROPEDMODEA, TPARA1_RINGCCDMODE,  TPARA1_NEDITEACHA};
constexpr SensorCtrls kTPara2Ctrls = {
    TPARA2_NUMPOWER,    TPARA2_DROPPMODEB,   TPARA2_SLIDEVIDEOTHD_B,
    TPARA2_NUMTEACHB,   TPARA2_NUMEVALBEGIN, TPARA2_NUMEVALEND,
    TPARA2_DROPEDMODEB, TPARA2_RINGCCDMODE,  TPARA2_NEDITEACHB};

// Pairs a record field with a member of SensorCtrls instead of a control number, so the one table
// below serves all four sensor pages.
struct SensorU16Ctrl {
    uint16_t ParaSensor::*field;
    int SensorCtrls::*ctrl;
};

constexpr SensorU16Ctrl kSensorU16Ctrls[] = {
    {&ParaSensor::Power, &SensorCtrls::power},
    {&ParaSensor::PowerMode, &SensorCtrls::powerMode},
    {&ParaSensor::VideoThreshold, &SensorCtrls::videoThreshold},
    {&ParaSensor::TeachValue, &SensorCtrls::teachPos},
    {&ParaSensor::EvalBegin, &SensorCtrls::evalBegin},
    {&ParaSensor::EvalEnd, &SensorCtrls::evalEnd},
    {&ParaSensor::EdgeDetectionMode, &SensorCtrls::edgeMode},
    {&ParaSensor::CCDOPMode, &SensorCtrls::ccdMode},
};

// Calibration fields of pCalib.
struct CalibCtrls {
    // Positional as well: kCalibA and kCalibB must list their controls in this order.
    int hwInfo, calWord1, calWord2, linLength, range, offset;
};
constexpr CalibCtrls kCalibA = {CALIB_HWINFO_A,    CALIB_CALWORD1_A, CALIB_CALWORD2_A,
                                CALIB_LINLENGTH_A, CALIB_RANGE_A,    CALIB_OFFSET_A};
constexpr CalibCtrls kCalibB = {CALIB_HWINFO_B,    CALIB_CALWORD1_B, CALIB_CALWORD2_B,
                                CALIB_LINLENGTH_B, CALIB_RANGE_B,    CALIB_OFFSET_B};

// ---- status labels ----------------------------------------------------------------

constexpr LabelTexts kEvalLabels[] = {
    {"EM: SLAVE", "EVAL-MODE: SLAVE", "EVAL-MODE: SLAVE"},
    {"EM: MASTER", "EVAL-MODE: MASTER", "EVAL-MODE: MASTER"},
    {"EM: WIDTH", "EVAL-MODE: WIDTH", "EVAL-MODE: WIDTH"},
    {"EM: CENTER", "EVAL-MODE: CENTER", "EVAL-MODE: CENTER"},
    {"EM: DIFF", "EVAL-MODE: DIFF", "EVAL-MODE: DIFF"},
};

// Index: Power-Mode 1, 2, any other.
constexpr LabelTexts kMasterPmLabels[] = {
    {"PM: DYN", "POW-MODE: DYN", "POW-MODE: DYN"},
    {"PM: EXT", "POW-MODE: EXT", "POW-MODE: EXT"},
    {"PM: STA", "POW-MODE: STA", "POW-MODE: STA"},
};
constexpr LabelTexts kSlavePmLabels[] = {
    {"/DYN", "/DYN", "/DYN"},
    {"/EXT", "/EXT", "/EXT"},
    {"/STA", "/STA", "/STA"},
};

// Index: [source][master, slave].
constexpr LabelTexts kTriggerDynPw[3][2] = {
    /* panel fill */ {{"TRG: DYN PW", "TRG_MODE: DYN PW", "TRG_MODE: DYN PW"},
                      {"TRG: DYN PW", "TRG-MODE: DYN PW", "TRG-MODE: DYN PW"}},
    /* start-up   */
    {{"TRG: DYN PW", "TRG-MODE: DYN PW", "TRG-MODE: DYN PW"},
     {"TRG:DYN PW", "TRG-MODE:DYN PW", "TRG-MODE: DYN PW"}},
    /* selector   */
    {{"TRG: DYN PW", "TRG-MODE: DYN PW", "TRG-MODE: DYN PW"},
     {"TRG-MODE: DYN PW", "TRG-MODE: DYN PW", "TRG-MODE: DYN PW"}},
};

// Index: Trigger-Mode 0 (and any unnamed value), 1, 2, 3.
constexpr LabelTexts kTriggerSelector[] = {
    {"TRG: NO USE", "TRG-MODE: NO USE", "TRG-MODE: NO USE"},
    {"TRG: IN0 LH", "TRG-MODE:IN0 LH", "TRG-MODE:IN0 LH"},
    {"TRG: IN0 HI", "TRG-MODE: IN0 HI", "TRG-MODE: IN0 HI"},
    {"TRG: DYN PW", "TRG-MODE: DYN PW", "TRG-MODE: DYN PW"},
};

// Index: [source][direct, other].
constexpr LabelTexts kPolarity[3][2] = {
    /* panel fill */ {{"POL: DIRECT", "POLARITY: DIRECT", "POLARITY: DIRECT"},
                      {"POL: INVERSE", "POLARITY: INVERT", "POLARITY: INVERT"}},
    /* start-up   */
    {{"POL: DIRECT", "POLARITY: DIRECT", "POLARITY: DIRECT"},
     {"POL: INVERT", "POLARITY: INVERSE", "POLARITY: INVERSE"}},
    /* selector   */
    {{"POL:  DIRECT", "POLARITY: DIRECT", "POLARITY: DIRECT"},
     {"POL:  INVERSE", "POLARITY: INVERSE", "POLARITY: INVERSE"}},
};

struct LabelCtrls {
    int main, graph, num;
};
// SetStatusLabel uses the StatusLabel value as the index, so the rows must keep the order of that
// enum: EvalMode, MasterPowerMode, SlavePowerMode, Trigger, Polarity.
constexpr LabelCtrls kLabelCtrls[] = {
    {PA_TEXTEVALMODE, TGRAPH_TEXTEVALMODE, TNUM_TEXTEVALMODE},
    {PA_TEXTPMODEA, TGRAPH_TEXTPMODEA, TNUM_TEXTPMODEA},
    {PA_TEXTPMODEB, TGRAPH_TEXTPMODEB, TNUM_TEXTPMODEB},
    {PA_TEXTTRIGMODE, TGRAPH_TEXTTRIGMODE, TNUM_TEXTTRIGMODE},
    {PA_TEXTPOLARITY, TGRAPH_TEXTPOLARITY, TNUM_TEXTPOLARITY},
};

// ---- teach entries ----------------------------------------------------------------

constexpr TeachDimming kTeachDimming[] = {
    {true, false},   // SLAVE
    {false, true},   // MASTER
    {false, false},  // WIDTH
    {true, true},    // CENTER
    {false, false},  // DIFF
};

// ---- helpers ----------------------------------------------------------------------

uint16_t ReadU16(int panel, int ctrl) {
    double v = 0;
    GetCtrlVal(panel, ctrl, &v);
    // The low 16 bits, as a 16-bit field takes any number; NaN and values beyond 64
    // bits have none and read as 0.
    if (!(v > -9.2e18 && v < 9.2e18)) return 0;
    // The detour over 64 bits is needed because converting a double straight to a 16-bit type is
    // undefined when the value does not fit. This way 2.9 gives 2, 65537 gives 1 and -1 gives
    // 65535.
    return static_cast<uint16_t>(static_cast<int64_t>(v));
}

int32_t ReadMm(int panel, int ctrl) {
    double v = 0;
    GetCtrlVal(panel, ctrl, &v);
    return PanelMmToUm(v);
}

// A selector refuses a value that is not one of its items, yet a set may hold any
// value of the field's range (an averaging buffer of 100). Such a value becomes an
// item of its own, in order, so the panel shows what was loaded and sends it back.
void FillCtrl(int panel, int ctrl, int value) {
    // A negative result means the control refused the value. Once the value has been inserted
    // below, later fills with it succeed here, so it is not inserted twice.
    if (SetCtrlVal(panel, ctrl, value) >= 0) return;
    // Looks for the first item that is not smaller than the value and relies on the items being in
    // ascending order. With items 64 and 128, a value of 100 goes to the place of 128; a value
    // above all items ends up behind the last one.
    int at = 0;
    double item = 0;
    while (GetValueFromIndex(panel, ctrl, at, &item) >= 0 && item < value) ++at;
    if (InsertListItem(panel, ctrl, at, std::to_string(value), value) >= 0)
        SetCtrlVal(panel, ctrl, value);
}

// In DYN and EXT power mode the power entries show the power the sensor uses, not the
// set's Power. What was shown there is kept so that a read-back can tell it from an
// entry of the operator and keep the set's own value.
struct PowerField {
    const int* panel;
    int ctrl;
    // True while the entry shows the measured power. ShowLaserPower sets it from the power mode,
    // and FillSensor clears it.
    bool showsMeasured;
    // The number last shown by ShowLaserPower, read back from the entry; it means something for a
    // read-back only while showsMeasured is true.
    uint16_t shown;
};
PowerField gPowerFields[] = {
    {&pPara1, PARA1_NUMPOWER, false, 0},
    {&pPara2, PARA2_NUMPOWER, false, 0},
    {&pTPara1, TPARA1_NUMPOWER, false, 0},
    {&pTPara2, TPARA2_NUMPOWER, false, 0},
};

// Gives nullptr for a control that is not one of the four power entries; callers then treat it as
// an ordinary control.
PowerField* FindPowerField(int panel, int ctrl) {
    for (PowerField& f : gPowerFields)
        if (*f.panel == panel && f.ctrl == ctrl) return &f;
    return nullptr;
}

// An entry counts as edited only if its number differs from the one shown, so typing the same
// number again leaves the set's Power as it was.
bool ShowsMeasuredPowerUnedited(int panel, int ctrl) {
    const PowerField* f = FindPowerField(panel, ctrl);
    return f && f->showsMeasured && ReadU16(panel, ctrl) == f->shown;
}

void FillSensor(const ParaSensor& set, int panel, const SensorCtrls& c) {
    for (const SensorU16Ctrl& f : kSensorU16Ctrls) FillCtrl(panel, c.*f.ctrl, set.*f.field);
    SetCtrlVal(panel, c.teachValue, StoredUmToMm(set.umTeachValue));
    // The loop above has just written the set's own Power into the entry, so a read-back may take
    // it again, until ShowLaserPower next puts a measured value there.
    if (PowerField* f = FindPowerField(panel, c.power)) f->showsMeasured = false;
}

void ReadSensor(ParaSensor* set, int panel, const SensorCtrls& c) {
    const bool keepPower = ShowsMeasuredPowerUnedited(panel, c.power);
    for (const SensorU16Ctrl& f : kSensorU16Ctrls) {
        // Comparing the member pointers finds the row of the Power field; skipping it leaves the
        // set's value in place while the entry shows a measured one.
        if (keepPower && f.field == &ParaSensor::Power) continue;
        set->*f.field = ReadU16(panel, c.*f.ctrl);
    }
    set->umTeachValue = ReadMm(panel, c.teachValue);
}

void FillCalib(const CalibSet& set, const CalibCtrls& c) {
    SetCtrlVal(pCalib, c.hwInfo, set.hwInfo);
    SetCtrlVal(pCalib, c.calWord1, set.calWord1);
    SetCtrlVal(pCalib, c.calWord2, set.calWord2);
    SetCtrlVal(pCalib, c.linLength, set.linLength);
    SetCtrlVal(pCalib, c.range, set.range);
    SetCtrlVal(pCalib, c.offset, set.offset);
}

// Counterpart of FillCalib. The four 16-bit words use ReadU16 and so keep the low 16 bits, whereas
// range and offset are 32-bit fields and need the wider read.
void ReadCalib(CalibSet* set, const CalibCtrls& c) {
    set->hwInfo = ReadU16(pCalib, c.hwInfo);
    set->calWord1 = ReadU16(pCalib, c.calWord1);
    set->calWord2 = ReadU16(pCalib, c.calWord2);
    set->linLength = ReadU16(pCalib, c.linLength);
    set->range = ReadSaturatedI32(pCalib, c.range);
    set->offset = ReadSaturatedI32(pCalib, c.offset);
}

// The numbers are the first index of kTriggerDynPw and kPolarity, so they must follow the order of
// the rows there.
int SourceIndex(LabelSource s) {
    switch (s) {
        case LabelSource::PanelFill:
            return 0;
        case LabelSource::StartUp:
            return 1;
        case LabelSource::Selector:
            break;
    }
    return 2;
}

// Row number in the power-mode label tables: mode 1 gives 0, mode 2 gives 1, and mode 0 or any
// other value gives the STA row, 2.
int PowerModeIndex(uint16_t pm) { return pm == 1 ? 0 : pm == 2 ? 1 : 2; }

// Power entries, trigger selectors and labels for both sets (master first).
void ApplyPowerModes(LabelSource source) {
    struct Side {
        uint16_t pm;
        Twin power;
        bool slave;
    };
    const Side sides[] = {
        {parameter.PARA1.PowerMode, Twin::MasterPower, false},
        {parameter.PARA2.PowerMode, Twin::SlavePower, true},
    };
    for (const Side& s : sides) {
        // In these two modes the entry shows the power the sensor uses, so it is dimmed; in any
        // other mode it is the operator's to set.
        DimTwins(s.power, s.pm == 1 || s.pm == 2);
        // Power mode 2 on either sensor puts the trigger selectors on 3, the value whose label is
        // DYN PW in kTriggerSelector.
        if (s.pm == 2) {
            SetTwins(Twin::TriggerMode, 3);
        }
        SetStatusLabel(s.slave ? StatusLabel::SlavePowerMode : StatusLabel::MasterPowerMode,
                       s.slave ? SlavePowerModeLabel(s.pm) : MasterPowerModeLabel(s.pm));
        // The master comes first in sides, so when both sensors are in mode 2 the slave's text is
        // the one that remains.
        if (s.pm == 2) SetStatusLabel(StatusLabel::Trigger, TriggerDynPwLabel(source, s.slave));
    }
}

void DimmSetpointEntries(bool dimmed) { DimTwins(Twin::SetpointEntry, dimmed); }

void DimmToleranceEntries(bool dimmed) {
    DimTwins(Twin::ToleranceUp, dimmed);
    DimTwins(Twin::ToleranceLo, dimmed);
}

// Steps shared by the panel fill and the start-up set-up.
void ApplyModeDependentState(LabelSource source) {
    const ParaGeneral& g = parameter.PARA0;
    ApplyPowerModes(source);
    // The setpoint can be entered in measurement mode 1 only. StartupPanelSetup lifts this for two
    // evaluation modes afterwards.
    DimmSetpointEntries(g.MeasurementMode != 1);
    DimmToleranceEntries(!TolerancesFromParameters(g.HardwareMode));
    SetStatusLabel(StatusLabel::Polarity, PolarityLabel(source, g.Polarity));
    // Passing false covers both faces, whereas ActivateSettings reaches the desktop entries only.
    DimmTeachEntries(g.EvalMode, false);
    const LabelTexts eval = EvalModeLabel(g.EvalMode);
    // Modes above 4 have no text, so the label keeps what it showed.
    if (eval.main) SetStatusLabel(StatusLabel::EvalMode, eval);
}

void DrawGreyBars(int panel, int graphA, int graphB) {
    // Pixels count from 0, so a line of 1000 virtual pixels is covered from 0 to 999.
    const double right = static_cast<double>(ccdvirtpixel) - 1.0;
    PlotRectangle(panel, graphA, 0.0, 0.0, right, 1.0, kGreyRect, kGreyRect);
    PlotRectangle(panel, graphB, 0.0, 0.0, right, 1.0, kGreyRect, kGreyRect);
}

}  // namespace

// ---- what differs between the faces -------------------------------------------------------

namespace {

struct SensorPage {
    const int* panel;
    const SensorCtrls* ctrls;
};

struct GraphPair {
    const int* panel;
    int master, slave;
};

}  // namespace

// Everything in which a fill or a read-back differs between the faces. SetPanelValues and
// GetPanelValues take it as an argument and need no test of which face is active. The header only
// declares the type, so other code can pass a set along but not look into it.
struct FacePanelSet {
    // Where a read-back takes the sets from: one side of the general rows, the sensor pages.
    PanelEntry GeneralCtrl::*general;
    PanelEntry GeneralMmCtrl::*generalMm;
    SensorPage master, slave;
    // What a fill resets: the trend's y axis, the video curves (the touch video page is
    // left to its loop) and the bar graphs, greyed.
    PanelEntry trendChart;
    // A null pointer means that a fill does not draw the video curves of this face.
    const VideoGraphs* videoCurves;
    GraphPair bars;
};

namespace {

const FacePanelSet kDesktopSet = {
    &GeneralCtrl::desktop,           // PARA0 selectors, measurement-mode switch
    &GeneralMmCtrl::desktop,         // tolerances on the main panel, setpoint on pCalib
    {&pPara1, &kPara1Ctrls},         // master
    {&pPara2, &kPara2Ctrls},         // slave
    {&pPA, PA_STRIPCHART},           // trend
    &kDesktopVideoGraphs,            // video curves
    {&pPA, PA_GRAPH_A, PA_GRAPH_B},  // bar graphs
};

const FacePanelSet kTouchSet = {
    &GeneralCtrl::touch,                // all on pTPara0
    &GeneralMmCtrl::touch,              // tolerances and setpoint there too
    {&pTPara1, &kTPara1Ctrls},          // master
    {&pTPara2, &kTPara2Ctrls},          // slave
    {&pTGraph, TGRAPH_STRIPCHART},      // trend on the graph page
    nullptr,                            // video curves
    {&pTSD, TSD_GRAPH_A, TSD_GRAPH_B},  // bar graphs
};

}  // namespace

const FacePanelSet& DesktopPanelSet() { return kDesktopSet; }
const FacePanelSet& TouchPanelSet() { return kTouchSet; }

// ---- pure rules -----------------------------------------------------------------------

void ApplyRangeReplacements(ParameterRecord* rec, uint16_t n) {
    for (const GeneralRange& r : kGeneralRanges) {
        uint16_t& v = rec->PARA0.*r.field;
        if (v > r.max) v = r.replacement;
    }
    // The flag lets the RS-232 rows apply to the master's set and skips them for the slave's.
    ReplaceSensor(&rec->PARA1, true, n);
    ReplaceSensor(&rec->PARA2, false, n);
}

int32_t PanelMmToUm(double mm) {
    const double um = mm * 1000.0;
    if (!(um == um)) return 0;  // NaN
    // Rounding is accepted only within a millionth of a µm; otherwise the fraction is cut off. So
    // 12.3456 mm, which is 12345.6 µm, gives 12345.
    const double nearest = std::round(um);
    // 12.345 mm is 12344.999999999998 µm in binary; it means 12345.
    const double v = std::fabs(um - nearest) < 1e-6 ? nearest : std::trunc(um);
    // Numbers too large for 32 bits, infinity among them, become the pattern with all bits set.
    // The check must come before the unsigned conversion below, which would be undefined for them.
    if (v >= 4294967295.0) return static_cast<int32_t>(UINT32_MAX);
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    // The field is unsigned on the wire: values above INT32_MAX keep their bit pattern.
    if (v > 2147483647.0) return static_cast<int32_t>(static_cast<uint32_t>(v));
    // Reached only by values that fit a signed field. The case above turns 2500000 mm, or
    // 2500000000 µm, into -1794967296, which is the same number when read as unsigned.
    return static_cast<int32_t>(v);
}

TeachDimming TeachEntryDimming(uint16_t evalMode) {
    // An evaluation mode beyond the table dims neither entry.
    if (evalMode < sizeof kTeachDimming / sizeof kTeachDimming[0]) return kTeachDimming[evalMode];
    return {false, false};
}

LabelTexts EvalModeLabel(uint16_t evalMode) {
    if (evalMode < 5) return kEvalLabels[evalMode];
    return {nullptr, nullptr, nullptr};
}

LabelTexts MasterPowerModeLabel(uint16_t pm) { return kMasterPmLabels[PowerModeIndex(pm)]; }
LabelTexts SlavePowerModeLabel(uint16_t pm) { return kSlavePmLabels[PowerModeIndex(pm)]; }

LabelTexts TriggerDynPwLabel(LabelSource source, bool slave) {
    return kTriggerDynPw[SourceIndex(source)][slave ? 1 : 0];
}

LabelTexts TriggerSelectorLabel(uint16_t triggerMode) {
    return kTriggerSelector[triggerMode <= 3 ? triggerMode : 0];
}

LabelTexts PolarityLabel(LabelSource source, uint16_t polarity) {
    // Anything but 1 takes the second column. After a fill's range replacement only 0 and 1 are
    // left.
    return kPolarity[SourceIndex(source)][polarity == 1 ? 0 : 1];
}

// ---- panel work -----------------------------------------------------------------------

void ShowLaserPower(int panel, int ctrl, const ParaSensor& set, uint16_t dynpow) {
    SetCtrlVal(panel, ctrl, LaserPowerShown(set, dynpow));
    if (PowerField* f = FindPowerField(panel, ctrl)) {
        // Say Power is 300 and the entry now shows a measured 720. A read-back that finds 720
        // leaves Power at 300; if the operator has typed 650, it stores 650. In the other modes
        // the entry is read like any control.
        f->showsMeasured = set.PowerMode == 1 || set.PowerMode == 2;
        f->shown = ReadU16(panel, ctrl);  // as the entry holds it, range limits included
    }
}

void SetStatusLabel(StatusLabel label, const LabelTexts& texts) {
    const LabelCtrls& c = kLabelCtrls[static_cast<int>(label)];
    // A null text leaves its label untouched, so a caller can address one, two or all three
    // labels.
    if (texts.main) SetCtrlVal(pPA, c.main, texts.main);
    if (texts.graph) SetCtrlVal(pTGraph, c.graph, texts.graph);
    if (texts.num) SetCtrlVal(pTNum, c.num, texts.num);
}

void DimmTeachEntries(uint16_t evalMode, bool desktopOnly) {
    const TeachDimming d = TeachEntryDimming(evalMode);
    Dim(pPara1, PARA1_NUMTEACHA, d.master);
    Dim(pPara1, PARA1_NEDITEACHA, d.master);
    Dim(pPara2, PARA2_NUMTEACHB, d.slave);
    Dim(pPara2, PARA2_NEDITEACHB, d.slave);
    if (desktopOnly) return;
    Dim(pTPara1, TPARA1_NUMTEACHA, d.master);
    Dim(pTPara1, TPARA1_NEDITEACHA, d.master);
    Dim(pTPara2, TPARA2_NUMTEACHB, d.slave);
    Dim(pTPara2, TPARA2_NEDITEACHB, d.slave);
}

void FillThresholdArrays() {
    // The percentage-like setting of each set is converted once, and every point gets the same
    // count, which makes the threshold a level line over the whole video curve.
    const uint16_t a = VideoThresholdCounts(parameter.PARA1.VideoThreshold, ADCMAX);
    const uint16_t b = VideoThresholdCounts(parameter.PARA2.VideoThreshold, ADCMAX);
    for (int i = 0; i < MAXPOINT; ++i) {
        thdArrayA[i] = a;
        thdArrayB[i] = b;
    }
}

void SetPanelValues(const FacePanelSet& active) {
    // Must run before any control is written: panels and record then agree, and a later read-back
    // returns the replaced values, not the faulty ones.
    ApplyRangeReplacements(&parameter, ccdvirtpixel);
    const ParaGeneral& g = parameter.PARA0;

    // General set: desktop, then touch, then the touch numeric page's displays.
    for (const GeneralCtrl& c : kGeneralCtrls)
        FillCtrl(*c.desktop.panel, c.desktop.ctrl, g.*c.field);
    for (const GeneralMmCtrl& c : kGeneralMmCtrls)
        SetCtrlVal(*c.desktop.panel, c.desktop.ctrl, StoredUmToMm(g.*c.field));
    for (const GeneralCtrl& c : kGeneralCtrls) FillCtrl(*c.touch.panel, c.touch.ctrl, g.*c.field);
    for (const GeneralMmCtrl& c : kGeneralMmCtrls) {
        SetCtrlVal(*c.touch.panel, c.touch.ctrl, StoredUmToMm(g.*c.field));
        SetCtrlVal(pTNum, c.touchNumCtrl, StoredUmToMm(g.*c.field));
    }

    FillSensor(parameter.PARA1, pPara1, kPara1Ctrls);
    // Only the master's RS232Mode has a control, and it is shared by both faces, so it is filled
    // here and not by FillSensor.
    FillCtrl(pRec, REC_RINGRS232MODE, parameter.PARA1.RS232Mode);
    FillSensor(parameter.PARA1, pTPara1, kTPara1Ctrls);
    FillSensor(parameter.PARA2, pPara2, kPara2Ctrls);
    FillSensor(parameter.PARA2, pTPara2, kTPara2Ctrls);

    FillCalib(calibdata.master, kCalibA);
    FillCalib(calibdata.slave, kCalibB);

    // Has to follow the fills above: in power mode 2 it moves the trigger selectors to 3, and
    // filling them afterwards would put the record's TriggerMode back.
    ApplyModeDependentState(LabelSource::PanelFill);

    ActivateSettings(g.EvalMode);
    CalcUMThresholds(g.EvalMode);
    ShowWindowInForce(WindowInForce());  // the entries' marks follow a fill too

    // Must precede the plots below, which draw these arrays together with the video data.
    FillThresholdArrays();

    FillTrendAxis(*active.trendChart.panel, active.trendChart.ctrl);
    if (active.videoCurves) {
        PlotVIDEOCurveA(*active.videoCurves, adcbufA, thdArrayA, xArray8);
        PlotVIDEOCurveB(*active.videoCurves, adcbufB, thdArrayB, xArray8);
    }
    DrawGreyBars(*active.bars.panel, active.bars.master, active.bars.slave);
}

void GetPanelValues(const FacePanelSet& active) {
    ParaGeneral& g = parameter.PARA0;

    for (const GeneralCtrl& c : kGeneralCtrls) {
        // The member pointer picks the desktop or the touch side of the row, so the other face's
        // entries play no part in the read-back.
        const PanelEntry& e = c.*active.general;
        g.*c.field = ReadU16(*e.panel, e.ctrl);
    }
    for (const GeneralMmCtrl& c : kGeneralMmCtrls) {
        const PanelEntry& e = c.*active.generalMm;
        g.*c.field = ReadMm(*e.panel, e.ctrl);
    }

    // RS-232-Mode lives on the desktop recorder panel for both faces.
    ReadSensor(&parameter.PARA1, *active.master.panel, *active.master.ctrls);
    // ReadSensor does not cover this field. RS232Baudrate has no row in the control tables either,
    // and keeps the value the record had.
    parameter.PARA1.RS232Mode = ReadU16(pRec, REC_RINGRS232MODE);
    ReadSensor(&parameter.PARA2, *active.slave.panel, *active.slave.ctrls);

    // The calibration controls exist on pCalib only, so they are read whichever face is active.
    ReadCalib(&calibdata.master, kCalibA);
    ReadCalib(&calibdata.slave, kCalibB);

    // g refers to the record itself, so the evaluation mode used here is the one just read from
    // the panel.
    ActivateSettings(g.EvalMode);
    CalcUMThresholds(g.EvalMode);
}

void ActivateSettings(uint16_t mode) {
    SelectModeRanges(mode);
    DimmTeachEntries(mode, true);
    const LabelTexts eval = EvalModeLabel(mode);
    // Writes the main panel's label alone; the labels on the touch pages are set through
    // SetStatusLabel.
    if (eval.main) SetCtrlVal(pPA, PA_TEXTEVALMODE, eval.main);
}

void DimmButtons(uint16_t state) {
    // Any state from 1 upwards is reduced to 1 for the attribute, and both faces always change
    // together.
    const int dimmed = state >= 1 ? 1 : 0;
    static constexpr int kDesktop[] = {PA_BTNSEND, PA_BTNGET, PA_BTNVIDEO, PA_BTNRUN,
                                       PA_BUTTONTEACH};
    static constexpr int kTouch[] = {TSD_BTNSEND, TSD_BTNGET, TSD_BTNVIDEO, TSD_BTNRUN,
                                     TSD_BUTTONTEACH};
    for (int c : kDesktop) SetCtrlAttribute(pPA, c, ATTR_DIMMED, dimmed);
    for (int c : kTouch) SetCtrlAttribute(pTSD, c, ATTR_DIMMED, dimmed);
}

void StartupPanelSetup() {
    ApplyModeDependentState(LabelSource::StartUp);
    const uint16_t mode = parameter.PARA0.EvalMode;
    // Evaluation modes 2 (WIDTH) and 3 (CENTER) enable the setpoint entries whatever the
    // measurement mode. This has to come after ApplyModeDependentState, which dims them unless
    // MeasurementMode is 1 and would undo it.
    if (mode == 2 || mode == 3) {
        DimTwins(Twin::SwitchMode, false);
        DimmSetpointEntries(false);
    }
}

}  // namespace kvex
