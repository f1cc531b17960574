// Calibration file: header words and linearisation table of one sensor, read only.
#pragma once

#include <cstdint>
#include <string>

#include "core/records.h"

namespace kvex {

constexpr int kLinTableSize = 2048;

// Reads the calibration file at path into the sensor's set of calibdata (sensor 1 master,
// else slave) and into table (kLinTableSize words). Returns 1 when the whole file was
// valid; 0 otherwise, and then neither calibdata nor table has changed.
int32_t ReadCalibrationDataFromPath(const std::string& path, uint16_t* table, uint16_t sensor);

// Parses calibration text into a set and a table. Returns the number of table values
// (1024 or 2048) on success, 0 when the text is not a complete calibration file; set
// and table are written only on success (the table's first N words).
int ParseCalibrationText(const std::string& text, CalibSet* set, uint16_t* table);

}  // namespace kvex
