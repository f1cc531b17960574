// The measurement report composed from plain values: station, sensor pair, parameter set
// in force, the measurement's statistics with its histogram and trend, the line's health
// and the recording, as a Document of sections, tables and figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "link/link_counters.h"
#include "platform/document.h"

namespace kvex {

// One measured sample: when (station clock and wall clock, s) and the value with the
// thresholds it was judged against, µm.
struct ReportSample {
    double time = 0;
    double wall = 0;
    int32_t value = 0;
    int32_t upperThd = 0;
    int32_t lowerThd = 0;
};

struct ReportInputs {
    std::string program;   // name and version, in every page's footer
    std::string source;    // what wrote it: "desktop face", "touch face", "kvex record"
    double writtenAt = 0;  // wall clock

    // The station.
    std::string host, settingsFile;
    int port = 0;
    std::string device, stableName;
    long baud = 0;
    std::string operatorName, order;

    // The pair, as the last identification found it.
    bool identified = false;
    int ccdType = 0, boardType = 0, softwareVersion = 0, virtualPixels = 0;
    int masterModel = 0, slaveModel = 0;  // model codes
    std::string hardwareText[4];          // the calibration panel's information lines
    std::string firmwareText;
    bool calibrationRead = false;
    CalibSet masterCalibration, slaveCalibration;

    // The parameter set in force (RAM) and the EEPROM's, when it could be read.
    ParameterRecord ram;
    std::string ramSource;  // where the RAM values come from
    bool eepromRead = false;
    ParameterRecord eeprom;
    std::string eepromNote;  // why it was not read

    // The measurement and the window it is judged against (µm).
    std::vector<ReportSample> samples;
    uint16_t evalMode = 1;
    int32_t setpoint = 0, upperThd = 0, lowerThd = 0;

    // The line.
    LinkFigures line;
    std::vector<FaultMinute> faultMinutes;

    // The recording: empty path when there is none.
    std::string recordingPath;
    bool recordingRead = false;
    long recordingLines = 0;
    long long recordingBytes = 0;
    std::string recordingSha256;
    std::string recordingNote;  // why no checksum, or what the recording is
};

// ---- the pure pieces, tested on their own ----------------------------------------------

// Bars over the values (mm): `count` bins of `width` from `start`; the last bin holds the
// maximum. Values all equal give one bin centred on them.
struct Histogram {
    double start = 0;
    double width = 0;
    std::vector<double> counts;
};
Histogram MakeHistogram(const std::vector<double>& values, double lower, double upper);

// The normal density fitted to mean and s, scaled to a histogram's counts (n samples in
// bins of `width`), at `points` places across [from, to]. Empty unless s > 0.
DocSeries NormalCurve(double mean, double s, long n, double width, double from, double to,
                      int points);

// The parameter rows: set, field as the panels name it (with its unit), RAM value, EEPROM
// value ("-" when not read) and whether the two differ.
struct ParameterRow {
    std::string set, field, ram, eeprom;
    bool differs = false;
};
std::vector<ParameterRow> ParameterRows(const ParameterRecord& ram, const ParameterRecord* eeprom,
                                        int ccdType);

// The report.
Document ComposeReport(const ReportInputs& in);

// Titles of the sections, as the report names them.
extern const char* const kReportStation;
extern const char* const kReportPair;
extern const char* const kReportParameters;
extern const char* const kReportMeasurement;
extern const char* const kReportLine;
extern const char* const kReportRecording;
// The measurement section's text when there is nothing to evaluate.
extern const char* const kReportNoSamples;

}  // namespace kvex
