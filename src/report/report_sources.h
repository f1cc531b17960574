// Where a report's values come from: the station's records, the link's health figures,
// the settings, the statistics window and the recording file.
#pragma once

#include <string>
#include <vector>

#include "report/report_model.h"

namespace kvex {

// Station, pair, window in force and line health as the records and the link hold them
// now: the settings file at `settingsPath`, the port number `port`.
void TakeStationState(ReportInputs* in, const std::string& settingsPath, int port);

// The samples of the statistics window both faces show beside the trend.
std::vector<ReportSample> StatisticsWindowSamples();

// The parameter sets: with `lineFree`, RAM and EEPROM read from the sensors now; else (or
// when RAM does not answer) the record as last read or sent, and EEPROM not read.
void TakeParameterSets(ReportInputs* in, bool lineFree, const std::string& busyNote);

// The recording file: lines, bytes and the SHA-256 of its bytes now. False (with the
// reason in in->recordingNote) when it cannot be read.
bool TakeRecording(ReportInputs* in, const std::string& path);

// SHA-256 of a file's bytes as 64 lower-case hex digits, with its size and lines (line
// ends, and one more for a last line without one). False when it cannot be read.
bool FileDigest(const std::string& path, std::string* sha256, long long* bytes, long* lines);

// Composes the report and prints it to `path`. 1 when written, 0 otherwise (reason in
// *problem).
int WriteReport(const ReportInputs& in, const std::string& path, std::string* problem);

}  // namespace kvex
