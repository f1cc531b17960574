/*
 * Defines the one shared instance of each record, measured value, flag, buffer and path that the
 * rest of the program reads and writes directly. Most globals here have no initialiser, so before
 * InitRecordDefaults runs the plain numbers are zero, while the two records already hold their
 * member defaults. InitRecordDefaults then applies the start values that differ from zero, such as
 * port 1 and a 1024-pixel line.
 */
#include "core/records.h"

#include <cstring>

namespace kvex {

ParameterRecord parameter;
CalibRecord calibdata;
uint16_t pp[16];

uint16_t Aval, Bval, Mvalue;
int32_t umValue, umValA, umValB, umTeachA, umTeachB, umMax, umMin;
uint16_t edcntA, edcntB, peakwA, peakwB, dynpowA, dynpowB, poti, instate;
uint16_t adcbufA[MAXPOINT], adcbufB[MAXPOINT];

int16_t ccdtype;
uint16_t ccdmaxpixel, ccdvirtpixel, hwtypeA, hwtypeB;
int16_t adcmax;
uint16_t ADCMAX;
int32_t YAXISMAX, YAXISMIN, YPRECISION;
uint16_t linArrayA[2048], linArrayB[2048];
uint16_t thdArrayA[MAXPOINT], thdArrayB[MAXPOINT];
uint16_t pcbtype, ccdpixB, ccdpixE, softversion;
double xArray[MAXPOINT], xArray8[MAXPOINT];

int rs232port, rs232baudrate, rs232portOld, rs232baudrateOld;
int32_t target;
ReplyKind rx_flag;
int32_t graph_flag, timeout_flag, stop_flag, tsd_flag;
int32_t video_flag, zoom_flag, tmr_flag, tmrirq_flag, file_flag, vioff_flag, dclick_flag;
int32_t recidx;
int32_t recstop_flag;
int32_t autoreconnect_flag;
double mmDelta, mmFreeze, incTIME;
std::string szStatus;
uint8_t szWriteBuf[kBufSize], szReadBuf[kBufSize];

std::string szSoftName, szVersion, szSoftBuildDate;
std::string proj_dir, dir_name, appini_pathname, rec_fname, calib_fname;

void InitRecordDefaults() {
    // A fresh record brings in the member initialisers from the header, so defaults are changed
    // there. Both sensors share one type, hence the slave's differing word has to be set after
    // this assignment.
    parameter = ParameterRecord{};
    parameter.PARA2.RS232Baudrate = 0;  // the slave's word 9 is reserved
    calibdata = CalibRecord{};
    calibdata.command = 0;
    // sizeof gives the full 32 bytes only because pp is an array; with a pointer it would clear
    // just the first few.
    std::memset(pp, 0, sizeof pp);

    Aval = Bval = Mvalue = 0;
    umValue = umValA = umValB = umTeachA = umTeachB = umMax = umMin = 0;
    edcntA = edcntB = peakwA = peakwB = dynpowA = dynpowB = poti = instate = 0;
    std::memset(adcbufA, 0, sizeof adcbufA);
    std::memset(adcbufB, 0, sizeof adcbufB);

    ccdtype = 0;
    ccdmaxpixel = 1024;
    ccdvirtpixel = 4096;
    hwtypeA = hwtypeB = 0;
    adcmax = 0;
    ADCMAX = 256;
    YAXISMAX = 2048;
    YAXISMIN = 0;
    YPRECISION = 1;
    std::memset(linArrayA, 0, sizeof linArrayA);
    std::memset(linArrayB, 0, sizeof linArrayB);
    pcbtype = ccdpixB = ccdpixE = softversion = 0;
    // 128 samples spread over the line give steps of 1024 / 128 = 8 and 4096 / 128 = 32, so the
    // last sample sits at 1016 and 4064.
    for (int i = 0; i < MAXPOINT; ++i) {  // spacings of a 1024/4096 line until identified
        xArray[i] = i * 8.0;
        xArray8[i] = i * 32.0;
    }

    rs232port = 1;
    rs232baudrate = 1;
    rs232portOld = 1;
    rs232baudrateOld = 1;
    target = 1;
    rx_flag = ReplyKind::None;
    graph_flag = timeout_flag = 0;
    stop_flag = 1;
    recstop_flag = 1;
    autoreconnect_flag = 0;
    tsd_flag = 0;
    video_flag = zoom_flag = tmr_flag = tmrirq_flag = file_flag = vioff_flag = dclick_flag = 0;
    recidx = 0;
    mmDelta = 0.001;
    mmFreeze = 0.0;
    incTIME = 0.0;
    szStatus.clear();
    std::memset(szWriteBuf, 0, sizeof szWriteBuf);
    std::memset(szReadBuf, 0, sizeof szReadBuf);
}

void SetStatus(const std::string& text) {
    // The limit counts bytes: 72 pass unchanged, 73 lose the last one.
    szStatus = text.size() > static_cast<size_t>(kStatusMax) ? text.substr(0, kStatusMax) : text;
}

// Static storage makes these handles 0 at program start; InitRecordDefaults leaves them alone, so
// calling it again keeps loaded panels reachable.
int pPA, pPara0, pPara1, pPara2, pCalib, pRec, pConn, pTSD, pTNum, pTMval, pTGraph, pTRec, pTVideo,
    pTPara0, pTPara1, pTPara2, pTConn;
int pLink;

}  // namespace kvex
