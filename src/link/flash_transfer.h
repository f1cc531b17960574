// Calibration sets, virtual offset and linearisation table in the sensors' flash.
#pragma once

#include <cstdint>
#include <string>

#include "link/frame.h"
#include "link/outcome.h"

namespace kvex {

constexpr uint16_t kXFPage0 = 0x1000;
constexpr uint16_t kXFCalibMaster = 0x1100;
constexpr uint16_t kXFCalibSlave = 0x110F;
constexpr uint16_t kXFTableBase = 0x1200;
constexpr int kXFTableWords = 2048;
constexpr int kXFWordsPerFrame = 8;

// Calibration set into pp (1 master, 0 slave) after clearing pp; other numbers leave pp
// cleared.
void CopyCalibToPP(int set);
// pp words 0..14 into a calibration set (1 master, 2 slave); other numbers copy nothing.
void CopyPPtoCalib(int set);

// Command 23: master 1 writes the master set, 0 the slave set. 1 on reply, 0 on time-out.
int WriteXFCALIB(int master);
// Command 24: set 1 master, 2 slave. 1 on success, 0 on time-out, -1 / -2 when the
// master's / slave's page holds no calibration (hwInfo above 65000).
int ReadXFCALIB(int set);

// The same for a caller that decides by the outcome. Ok on a reply, also for a page that
// holds no calibration (emptyPage, text "Error-read-MASTER-hw-info" or "...SLAVE...");
// TimedOut without one, text "Error reading MASTER-CALIB-data!" or "...SLAVE...".
struct CalibrationRead : Outcome {
    bool emptyPage = false;
};
CalibrationRead ReadCalibrationSet(int set);
// WriteXFCALIB: Ok with its text, TimedOut with "Timeout-RS-232...".
Outcome WriteCalibrationSet(int master);

// Command 25/26: where 0x1100 is the flash, anything else (1) the RAM.
int WriteCALIBVirtOffset(int where, int32_t value);
int32_t ReadCALIBVirtOffset(int where);

// Erase one page of the MASTER (master 1) or the SLAVE (0). 1 on reply, 0 on time-out.
int ClearXFPAGE(uint16_t pageAddress, int master);

// Table words offset..offset+count-1 to the addresses base+offset onwards (count at most
// 14 per frame). 1 on reply, 0 on time-out.
int WriteXFLASH(int count, uint16_t base, int offset, const uint16_t* table, int master);

// Erases pages 0x1200..0x1900 and writes all 2048 words of the sensor's table.
// Returns the number of failed erases plus the blocks not written (0: all acknowledged);
// a failed download ends with a status text naming the sensor and the failed frames.
// Three frames failing in a row, or an abort, stop it between frames with a text naming
// the blocks not written.
int WriteXFLinTable(int master);
// The same: Ok when every frame was acknowledged; Cancelled after an abort; TimedOut
// otherwise; a failure's text names the sensor and the blocks not written.
Outcome WriteLinearisationTable(int master);

// True while WriteXFLinTable runs (its waits dispatch events, so a close can come).
bool FlashDownloadRunning();
// Asks a running download to stop after the frame in progress.
void AbortFlashDownload();

// Status texts of the erase and write replies, without the address digits.
std::string XFPageText(const char* action, int master, uint16_t address);

// Builders of the two frames that are not laid out as EncodeFrame lays them.
Frame BuildEraseFrame(uint16_t command, uint16_t pageAddress);
Frame BuildWriteWordFrame(uint16_t command, uint16_t address, int count, const uint16_t* words);

}  // namespace kvex
