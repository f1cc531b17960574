#include "files/recorder_file.h"

#include <cstdio>

#include "core/records.h"
#include "core/uir.h"
#include "platform/platform.h"

namespace {

// Labels are single-byte text: "\xB5" is the micro sign of ISO 8859-1.
#define MU "\xB5"
const char kColumnHeader[] =
    "MA[" MU "m]\tSL[" MU "m]\tVAL[" MU "m]\tMA-E\tSL-E\tMA-PIX\tSL-PIX\tVAL-PIX\r\n";
const char* const kCalibLabels[] = {
    "Setpoint-Value [" MU "m]:\t", "Offset-Master [" MU "m]:\t", "Offset-Slave [" MU "m]:\t",
    "Range-Master [" MU "m]:\t",   "Range-Slave [" MU "m]:\t",
};
#undef MU

// Appends the lines to the file, flushing after each, and says whether all arrived.
bool AppendLines(const std::string& path, const std::string* lines, std::size_t count) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) return false;
    bool ok = true;
    for (std::size_t i = 0; i < count && ok; ++i) {
        ok = std::fwrite(lines[i].data(), 1, lines[i].size(), f) == lines[i].size();
        ok = std::fflush(f) == 0 && ok;
    }
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace

std::string RecorderIntervalText(double seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", seconds);
    std::string s = buf;
    // Trim trailing zeros but keep one digit after the point: 0.5, 1.0, 0.0.
    const std::size_t point = s.find('.');
    if (point != std::string::npos) {
        std::size_t end = s.size();
        while (end > point + 2 && s[end - 1] == '0') --end;
        s.resize(end);
    }
    return s;
}

std::string RecorderDataLine(const int32_t values[8]) {
    std::string line;
    for (int i = 0; i < 8; ++i) {
        if (i > 0) line += '\t';
        line += std::to_string(values[i]);
    }
    line += "\r\n";
    return line;
}

int WriteRecorderHeaderTo(const std::string& path, uint16_t mode, bool touch, double interval,
                          uint16_t desktopSamples) {
    // Date and time are taken once, at the start.
    const std::string date = DateStr();
    const std::string time = TimeStr();
    if (mode == 1) interval = 0.0;  // external trigger: the sensor sets the pace
    const int32_t setpoint = parameter.PARA0.MeasurementMode == 1 ? parameter.PARA0.umSetpoint : 0;

    std::string lines[10];
    std::size_t n = 0;
    lines[n++] = "Date:\t" + date + "\r\n";
    lines[n++] = "Time:\t" + time + "\r\n";
    lines[n++] = "Time-Increment[s]:\t" + RecorderIntervalText(interval) + "\r\n";
    if (mode != 1 && !touch) {
        lines[n++] = "Number of Samples:\t" + std::to_string(desktopSamples) + "\r\n";
    }
    const int32_t calib[] = {setpoint, calibdata.master.offset, calibdata.slave.offset,
                             calibdata.master.range, calibdata.slave.range};
    for (int i = 0; i < 5; ++i) {
        lines[n++] = kCalibLabels[i] + std::to_string(calib[i]) + "\r\n";
    }
    lines[n++] = kColumnHeader;
    return AppendLines(path, lines, n) ? 1 : 0;
}

int writeFileHeader(uint16_t mode) {
    const bool touch = tsd_flag != 0;
    double interval = incTIME;
    int samples = 32000;  // not written unless the desktop form asks for it
    if (!touch) {
        GetCtrlVal(pRec, REC_NEDITRECTIME, &interval);
        GetCtrlVal(pRec, REC_NEDITRECSAMPLES, &samples);
    }
    return WriteRecorderHeaderTo(rec_fname, mode, touch, interval, static_cast<uint16_t>(samples));
}

int AppendRecorderSample(const std::string& path) {
    const int32_t values[8] = {umValA, umValB, umValue, edcntA, edcntB, Aval, Bval, Mvalue};
    const std::string line = RecorderDataLine(values);
    return AppendLines(path, &line, 1) ? 1 : 0;
}

int WriteRecorderDataToFile(const std::string& path) {
    ReplaceTextBoxLine(pTRec, TREC_TBOXSTATUS, 1, "WRITE DATA...");
    return AppendRecorderSample(path);
}
