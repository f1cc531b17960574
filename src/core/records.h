// Program-wide records and state of the station.
//
// One instance of each, plain data, touched only on the user-interface thread.
// Field order of the parameter and calibration sets is also their payload order
// on the wire; 32-bit fields travel high word first there.
#pragma once

#include <cstdint>
#include <string>

namespace kvex {

// ---- parameter record ----------------------------------------------------------
struct ParaGeneral {                  // PARA0
    uint16_t EvalMode = 1;            // "Eval-Mode": 0 SLAVE, 1 MASTER, 2 WIDTH, 3 CENTER, 4 DIFF
    uint16_t TriggerMode = 0;         // "Trigger-Mode"
    uint16_t AnalogOutMode = 0;       // "Analog-Out-Mode"
    uint16_t HardwareMode = 1;        // "Hardware-Mode"
    uint16_t Average = 1;             // "Average"
    uint16_t Polarity = 1;            // "Polarity": 0 INVERSE, 1 DIRECT
    uint16_t AnalogOutZoom = 0;       // "Analog-Out-Zoom"
    uint16_t MeasurementMode = 0;     // "Measurement-Mode": 1 relative to the setpoint
    uint16_t OperationMode = 0;       // "Operation-Mode"
    int32_t umUpperTolerance = 1000;  // "um-Upper-Tolerance"
    int32_t umLowerTolerance = 1000;  // "um-Lower-Tolerance"
    int32_t umSetpoint = 50000;       // "um-Setpoint"
};

struct ParaSensor {                  // PARA1 (master) and PARA2 (slave)
    uint16_t Power = 500;            // "Power"
    uint16_t PowerMode = 1;          // "Power-Mode": 0 STA, 1 DYN, 2 EXT
    uint16_t VideoThreshold = 50;    // "Video-Threshold", percent of ADCMAX
    uint16_t TeachValue = 512;       // "Teach-Value [pix]"
    uint16_t EvalBegin = 1;          // "Eval-Begin [pix]"
    uint16_t EvalEnd = 4096;         // "Eval-End [pix]"
    uint16_t EdgeDetectionMode = 0;  // "Edge-Detection-Mode"
    uint16_t CCDOPMode = 0;          // "CCD-OP-Mode"
    uint16_t RS232Mode = 0;          // master "RS-232-Mode", slave "Para8"
    uint16_t RS232Baudrate = 1;      // master "RS-232-Baudrate", slave "Para9" (default 0)
    uint16_t Para10 = 0;
    uint16_t Para11 = 0;
    uint16_t Para12 = 0;
    int32_t umTeachValue = 55000;  // "um-Teach-Value"
};

struct ParameterRecord {
    uint16_t sync = 0x0055;
    uint16_t command = 1;
    uint16_t index = 0;
    ParaGeneral PARA0;
    ParaSensor PARA1;
    ParaSensor PARA2;
};

// ---- calibration record ----------------------------------------------------------
struct CalibSet {
    uint16_t hwInfo = 1055;  // above 65000: the sensor's calibration page is empty
    uint16_t calWord1 = 1;
    uint16_t calWord2 = 0;
    uint16_t linLength = 2048;  // 1024, anything else means 2048
    uint16_t reserved[7] = {0, 0, 0, 0, 0, 0, 0};
    int32_t range = 10000;   // µm
    int32_t offset = 50000;  // µm
};

struct CalibRecord {
    uint16_t sync = 0x0055;
    uint16_t command = 0;
    uint16_t index = 0;
    CalibSet master;
    CalibSet slave;
};

extern ParameterRecord parameter;
extern CalibRecord calibdata;

// Payload buffer: every frame's data words pass through it.
extern uint16_t pp[16];

// ---- measured values ---------------------------------------------------------------
constexpr int MAXPOINT = 128;
extern uint16_t Aval, Bval, Mvalue;
extern int32_t umValue, umValA, umValB, umTeachA, umTeachB, umMax, umMin;
extern uint16_t edcntA, edcntB, peakwA, peakwB, dynpowA, dynpowB, poti, instate;
extern uint16_t adcbufA[MAXPOINT], adcbufB[MAXPOINT];

// ---- device identification ------------------------------------------------------------
extern int16_t ccdtype;
extern uint16_t ccdmaxpixel, ccdvirtpixel, hwtypeA, hwtypeB;
extern int16_t adcmax;
extern uint16_t ADCMAX;
extern int32_t YAXISMAX, YAXISMIN, YPRECISION;
extern uint16_t linArrayA[2048], linArrayB[2048];
// Video thresholds in ADC counts, one entry per video sample (drawn as the threshold line).
extern uint16_t thdArrayA[MAXPOINT], thdArrayB[MAXPOINT];
// Identification words kept as reported, and the x positions of the 128 video samples
// in real (xArray) and virtual (xArray8) pixels, set at every connection.
extern uint16_t pcbtype, ccdpixB, ccdpixE, softversion;
extern double xArray[MAXPOINT], xArray8[MAXPOINT];

// ---- link and run state ----------------------------------------------------------------
constexpr double TIMEOUT = 2.0;
constexpr int eventMask = 0x8006;
constexpr int kBufSize = 1024;
constexpr int kStatusMax = 72;

extern int rs232port, rs232baudrate, rs232portOld, rs232baudrateOld;
extern int32_t target;  // 1 RAM, 2 EEPROM, 3 parameter file
// What the last reply taken was: none yet, an ordinary reply, or a measurement reply of
// command 8, 18 or 19 (the values are the ones the flag has always held).
enum class ReplyKind : int32_t {
    None = 0,
    Ordinary = 1,
    RawMeasurement = 8,
    MeasuredValues = 18,
    RecorderValues = 19,
};
extern ReplyKind rx_flag;
extern int32_t graph_flag, timeout_flag, stop_flag, tsd_flag;
extern int32_t video_flag, zoom_flag, tmr_flag, tmrirq_flag, file_flag, vioff_flag, dclick_flag;
extern int32_t recidx;
extern int32_t recstop_flag;  // the desktop recorder's own stop flag
// 1: a loop whose line is lost reopens the port and goes on (settings, connect pop-ups)
extern int32_t autoreconnect_flag;
extern double mmDelta, mmFreeze, incTIME;
extern std::string szStatus;  // at most kStatusMax characters when shown
extern uint8_t szWriteBuf[kBufSize], szReadBuf[kBufSize];

// ---- identity and paths -------------------------------------------------------------------
extern std::string szSoftName, szVersion, szSoftBuildDate;
extern std::string proj_dir, dir_name, appini_pathname, rec_fname, calib_fname;

// Sets every record and flag above to its start value.
void InitRecordDefaults();

// Status text as the station shows it: cut to kStatusMax characters.
void SetStatus(const std::string& text);

// ---- panel handles (LoadPanel results), 0 until loaded ---------------------------------
extern int pPA, pPara0, pPara1, pPara2, pCalib, pRec, pConn, pTSD, pTNum, pTMval, pTGraph, pTRec,
    pTVideo, pTPara0, pTPara1, pTPara2, pTConn;
extern int pLink;  // the Link view, a pop-up of the desktop face

}  // namespace kvex
