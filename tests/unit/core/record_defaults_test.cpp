/*
 * Checks the start values that InitRecordDefaults gives the global parameter set, calibration
 * data, measured values, flags and buffers, along with a few constants and the length limit in
 * SetStatus. The main test fills those globals with wrong values, calls InitRecordDefaults, then
 * walks a table whose rows each read one value back and compare it with the expected number. The
 * globals are shared program state and no test here restores them, so a test that needs known
 * values has to call InitRecordDefaults itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/records.h"

using namespace kvex;

namespace {

// Puts rubbish everywhere first, so a start value that is only right by zero
// initialisation shows up.
void Scramble() {
    // The fill works on raw bytes, so members without a table row are overwritten too. A 16-bit
    // field then reads 0xA5A5, which is 42405 and matches none of the values expected below.
    std::memset(static_cast<void*>(&parameter), 0xA5, sizeof parameter);
    std::memset(static_cast<void*>(&calibdata), 0xA5, sizeof calibdata);
    std::memset(pp, 0xA5, sizeof pp);
    // These numbers only have to differ from the start values in the table: YPRECISION gets 11
    // against 1, adcmax 9 against 0. A new row needs its variable scrambled here as well, or it
    // could pass on what was there before.
    Aval = Bval = Mvalue = 77;
    umValue = umValA = umValB = umTeachA = umTeachB = umMax = umMin = -5;
    ccdtype = adcmax = 9;
    ccdmaxpixel = ccdvirtpixel = hwtypeA = hwtypeB = ADCMAX = 3;
    YAXISMAX = YPRECISION = 11;
    rs232port = rs232baudrate = rs232portOld = rs232baudrateOld = 4;
    rx_flag = ReplyKind::RecorderValues;
    target = graph_flag = timeout_flag = stop_flag = tsd_flag = 7;
    video_flag = zoom_flag = tmr_flag = tmrirq_flag = file_flag = vioff_flag = dclick_flag = 7;
    recidx = 7;
    mmDelta = mmFreeze = incTIME = 9.5;
    // szStatus is an object with its own size(), so it is assigned as text; a memset over it would
    // wreck its internal state.
    szStatus = "old text";
    std::memset(szWriteBuf, 0x5A, sizeof szWriteBuf);
    std::memset(szReadBuf, 0x5A, sizeof szReadBuf);
    // Only the two elements that the table reads back are dirtied; 127 is the last index below
    // MAXPOINT.
    adcbufA[5] = adcbufB[127] = 1;
}

// One row of the table. The reader is a function and not a stored value, so the global is read
// when the loop calls it. Its result is widened to double, which holds 16-bit and 32-bit integers
// exactly, so integers, flags and fractions can share one comparison.
struct Start {
    const char* name;
    std::function<double()> actual;
    double expected;
};

TEST(RecordDefaults, EveryItemTakesItsStartValue) {
    Scramble();
    InitRecordDefaults();
    // PARA1 and PARA2 share the type ParaSensor, but their start values differ: RS232Baudrate
    // starts at 1 for the master and at 0 for the slave. The slave rows name those two RS232
    // fields Para8 and Para9.
    const ParaGeneral& g = parameter.PARA0;
    const ParaSensor& m = parameter.PARA1;
    const ParaSensor& s = parameter.PARA2;
    const CalibSet& cm = calibdata.master;
    const CalibSet& cs = calibdata.slave;
    // Rows that read through the local references capture them with [&], so the table must not
    // outlive this test body. In the reserved rows the printed number is the array index plus 4:
    // reserved[0] is "reserved 4" and reserved[6] is "reserved 10".
    const Start table[] = {
        {"sync", [] { return parameter.sync; }, 0x0055},
        {"command", [] { return parameter.command; }, 1},
        {"index", [] { return parameter.index; }, 0},
        {"Eval-Mode", [&] { return g.EvalMode; }, 1},
        {"Trigger-Mode", [&] { return g.TriggerMode; }, 0},
        {"Analog-Out-Mode", [&] { return g.AnalogOutMode; }, 0},
        {"Hardware-Mode", [&] { return g.HardwareMode; }, 1},
        {"Average", [&] { return g.Average; }, 1},
        {"Polarity", [&] { return g.Polarity; }, 1},
        {"Analog-Out-Zoom", [&] { return g.AnalogOutZoom; }, 0},
        {"Measurement-Mode", [&] { return g.MeasurementMode; }, 0},
        {"Operation-Mode", [&] { return g.OperationMode; }, 0},
        {"um-Upper-Tolerance", [&] { return g.umUpperTolerance; }, 1000},
        {"um-Lower-Tolerance", [&] { return g.umLowerTolerance; }, 1000},
        {"um-Setpoint", [&] { return g.umSetpoint; }, 50000},
        {"master Power", [&] { return m.Power; }, 500},
        {"master Power-Mode", [&] { return m.PowerMode; }, 1},
        {"master Video-Threshold", [&] { return m.VideoThreshold; }, 50},
        {"master Teach-Value", [&] { return m.TeachValue; }, 512},
        {"master Eval-Begin", [&] { return m.EvalBegin; }, 1},
        {"master Eval-End", [&] { return m.EvalEnd; }, 4096},
        {"master Edge-Detection-Mode", [&] { return m.EdgeDetectionMode; }, 0},
        {"master CCD-OP-Mode", [&] { return m.CCDOPMode; }, 0},
        {"master RS-232-Mode", [&] { return m.RS232Mode; }, 0},
        {"master RS-232-Baudrate", [&] { return m.RS232Baudrate; }, 1},
        {"master Para10", [&] { return m.Para10; }, 0},
        {"master Para11", [&] { return m.Para11; }, 0},
        {"master Para12", [&] { return m.Para12; }, 0},
        {"master um-Teach-Value", [&] { return m.umTeachValue; }, 55000},
        {"slave Power", [&] { return s.Power; }, 500},
        {"slave Power-Mode", [&] { return s.PowerMode; }, 1},
        {"slave Video-Threshold", [&] { return s.VideoThreshold; }, 50},
        {"slave Teach-Value", [&] { return s.TeachValue; }, 512},
        {"slave Eval-Begin", [&] { return s.EvalBegin; }, 1},
        {"slave Eval-End", [&] { return s.EvalEnd; }, 4096},
        {"slave Edge-Detection-Mode", [&] { return s.EdgeDetectionMode; }, 0},
        {"slave CCD-OP-Mode", [&] { return s.CCDOPMode; }, 0},
        {"slave Para8", [&] { return s.RS232Mode; }, 0},
        {"slave Para9", [&] { return s.RS232Baudrate; }, 0},
        {"slave Para10", [&] { return s.Para10; }, 0},
        {"slave Para11", [&] { return s.Para11; }, 0},
        {"slave Para12", [&] { return s.Para12; }, 0},
        {"slave um-Teach-Value", [&] { return s.umTeachValue; }, 55000},
        {"calib sync", [] { return calibdata.sync; }, 0x0055},
        {"master hwInfo", [&] { return cm.hwInfo; }, 1055},
        {"master calWord1", [&] { return cm.calWord1; }, 1},
        {"master calWord2", [&] { return cm.calWord2; }, 0},
        {"master linLength", [&] { return cm.linLength; }, 2048},
        {"master reserved 4", [&] { return cm.reserved[0]; }, 0},
        {"master reserved 10", [&] { return cm.reserved[6]; }, 0},
        {"master range", [&] { return cm.range; }, 10000},
        {"master offset", [&] { return cm.offset; }, 50000},
        {"slave hwInfo", [&] { return cs.hwInfo; }, 1055},
        {"slave calWord1", [&] { return cs.calWord1; }, 1},
        {"slave calWord2", [&] { return cs.calWord2; }, 0},
        {"slave linLength", [&] { return cs.linLength; }, 2048},
        {"slave reserved 7", [&] { return cs.reserved[3]; }, 0},
        {"slave range", [&] { return cs.range; }, 10000},
        {"slave offset", [&] { return cs.offset; }, 50000},
        {"pp[0]", [] { return pp[0]; }, 0},
        {"pp[15]", [] { return pp[15]; }, 0},
        {"Aval", [] { return Aval; }, 0},
        {"Mvalue", [] { return Mvalue; }, 0},
        {"umValue", [] { return umValue; }, 0},
        {"umMax", [] { return umMax; }, 0},
        {"umMin", [] { return umMin; }, 0},
        {"adcbufA", [] { return adcbufA[5]; }, 0},
        {"adcbufB", [] { return adcbufB[127]; }, 0},
        {"ccdtype", [] { return ccdtype; }, 0},
        {"ccdmaxpixel", [] { return ccdmaxpixel; }, 1024},
        {"ccdvirtpixel", [] { return ccdvirtpixel; }, 4096},
        {"hwtypeA", [] { return hwtypeA; }, 0},
        {"hwtypeB", [] { return hwtypeB; }, 0},
        {"adcmax", [] { return adcmax; }, 0},
        {"ADCMAX", [] { return ADCMAX; }, 256},
        {"YAXISMAX", [] { return YAXISMAX; }, 2048},
        {"YPRECISION", [] { return YPRECISION; }, 1},
        {"rs232port", [] { return rs232port; }, 1},
        {"rs232baudrate", [] { return rs232baudrate; }, 1},
        {"rs232portOld", [] { return rs232portOld; }, 1},
        {"rs232baudrateOld", [] { return rs232baudrateOld; }, 1},
        {"target", [] { return target; }, 1},
        {"rx_flag", [] { return static_cast<int32_t>(rx_flag); }, 0},
        {"graph_flag", [] { return graph_flag; }, 0},
        {"timeout_flag", [] { return timeout_flag; }, 0},
        {"stop_flag", [] { return stop_flag; }, 1},
        {"tsd_flag", [] { return tsd_flag; }, 0},
        {"video_flag", [] { return video_flag; }, 0},
        {"zoom_flag", [] { return zoom_flag; }, 0},
        {"tmr_flag", [] { return tmr_flag; }, 0},
        {"tmrirq_flag", [] { return tmrirq_flag; }, 0},
        {"file_flag", [] { return file_flag; }, 0},
        {"vioff_flag", [] { return vioff_flag; }, 0},
        {"dclick_flag", [] { return dclick_flag; }, 0},
        {"recidx", [] { return recidx; }, 0},
        {"mmDelta", [] { return mmDelta; }, 0.001},
        {"mmFreeze", [] { return mmFreeze; }, 0.0},
        {"incTIME", [] { return incTIME; }, 0.0},
        {"szStatus length", [] { return static_cast<double>(szStatus.size()); }, 0},
        {"szWriteBuf", [] { return szWriteBuf[1023]; }, 0},
        {"szReadBuf", [] { return szReadBuf[0]; }, 0},
    };
    // EXPECT lets the loop go on after a mismatch, so one run names every wrong item. The
    // comparison tolerates 4 units in the last place, which matters for a fraction such as 0.001.
    for (const auto& row : table) EXPECT_DOUBLE_EQ(row.actual(), row.expected) << row.name;
}

// Changing MAXPOINT or kBufSize also moves the array ends that tests address by number, such as
// adcbufB[127] and szWriteBuf[1023].
TEST(RecordDefaults, ConstantsHaveTheirValues) {
    EXPECT_DOUBLE_EQ(TIMEOUT, 2.0);
    EXPECT_EQ(eventMask, 0x8006);
    EXPECT_EQ(MAXPOINT, 128);
    EXPECT_EQ(kBufSize, 1024);
}

TEST(RecordDefaults, StatusTextIsCutTo72Characters) {
    // 100 characters go in and 72 remain, so long text is cut and not refused. The 17-character
    // text after it comes back whole, which also shows that a call replaces the old status instead
    // of appending to it.
    SetStatus(std::string(100, 'x'));
    EXPECT_EQ(szStatus.size(), 72u);
    SetStatus("Timeout-RS-232...");
    EXPECT_EQ(szStatus, "Timeout-RS-232...");
}

}  // namespace
