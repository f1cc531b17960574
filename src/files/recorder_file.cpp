/*
 * Builds the text of a recording and appends it to a file, counting the lines that are lost.
 * RecorderHeaderLines and RecorderDataLine only make text; the path-based functions pass it to
 * AppendLines, which opens and closes the file on each call. RecorderLineFile instead holds one
 * descriptor from Open through Append to Close. Both ways report failures through
 * RecorderWriteLog::Note, which adds up lines and keeps the first reason.
 */
#include "files/recorder_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/records.h"
#include "files/ini.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

// Labels are single-byte text: "\xB5" is the micro sign of ISO 8859-1.
#define MU "\xB5"
// The column order must match the values array in RecorderDataLine.
const char kColumnHeader[] =
    "MA[" MU "m]\tSL[" MU "m]\tVAL[" MU "m]\tMA-E\tSL-E\tMA-PIX\tSL-PIX\tVAL-PIX\r\n";
// Paired by index with the calib array in RecorderHeaderLines; a change of order or count has to
// be made in both.
const char* const kCalibLabels[] = {
    "Setpoint-Value [" MU "m]:\t", "Offset-Master [" MU "m]:\t", "Offset-Slave [" MU "m]:\t",
    "Range-Master [" MU "m]:\t",   "Range-Slave [" MU "m]:\t",
};
#undef MU

// Appends the lines to the file and says whether all arrived; each line that did not
// is noted in the log.
bool AppendLines(const std::string& path, const std::string* lines, std::size_t count,
                 RecorderWriteLog* log) {
    int openError = 0;
    const int fd = OpenAppendFile(path, false, &openError);
    if (fd < 0) {
        // Without a descriptor none of the lines can be written, so the whole count is lost.
        if (log) log->Note(static_cast<int>(count), openError);
        return false;
    }
    int failed = 0;
    int firstError = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int error = AppendWholeLine(fd, lines[i]);
        if (error == 0) continue;
        // A failed line does not stop the loop; later lines are still tried, and only the first
        // error number is kept.
        if (failed++ == 0) firstError = error;
    }
    if (const int closeError = CloseDescriptor(fd); closeError != 0 && failed == 0) {
        // Delayed write errors (network folders) surface only here; nothing says which
        // line was lost, so the last one is counted.
        failed = 1;
        firstError = closeError;
    }
    if (failed > 0 && log) log->Note(failed, firstError);
    return failed == 0;
}

}  // namespace

void RecorderWriteLog::Note(int lines, int error) {
    if (lines <= 0) return;
    // Must run before the count is raised, because a count of zero is what marks the first
    // failure.
    if (linesNotWritten == 0) firstReason = std::strerror(error);
    linesNotWritten += lines;
}

std::string RecorderWriteLog::CountText() const {
    if (linesNotWritten == 0) return {};
    return std::to_string(linesNotWritten) +
           (linesNotWritten == 1 ? " line not written" : " lines not written");
}

std::string RecorderIntervalText(double seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", seconds);
    std::string s = buf;
    // Trim trailing zeros but keep one digit after the point: 0.5, 1.0, 0.0.
    const std::size_t point = s.find('.');
    if (point != std::string::npos) {
        // The end moves back over zeros but stops two places after the point's index: "0.500000"
        // becomes "0.5" and "1.000000" becomes "1.0".
        std::size_t end = s.size();
        while (end > point + 2 && s[end - 1] == '0') --end;
        s.resize(end);
    }
    return s;
}

std::string RecorderDataLine(const Sample& s) {
    // The pixel columns are unsigned words widened without sign.
    const int32_t values[8] = {s.master.um,   s.slave.um,    s.umValue,    s.master.edges,
                               s.slave.edges, s.master.edge, s.slave.edge, s.evaluatedPixel};
    std::string line;
    // The tab goes before each value but the first, so the line ends without one.
    for (int i = 0; i < 8; ++i) {
        if (i > 0) line += '\t';
        line += std::to_string(values[i]);
    }
    line += "\r\n";
    return line;
}

std::vector<std::string> RecorderHeaderLines(uint16_t mode, bool touch, double interval,
                                             uint16_t desktopSamples) {
    // Date and time are taken once, at the start.
    const std::string date = DateStr();
    const std::string time = TimeStr();
    // This changes only the local copy, so the Time-Increment line then reads 0.0.
    if (mode == 1) interval = 0.0;  // external trigger: the sensor sets the pace
    // Outside measurement mode 1 the header shows a setpoint of 0, whatever the parameter record
    // holds.
    const int32_t setpoint = parameter.PARA0.MeasurementMode == 1 ? parameter.PARA0.umSetpoint : 0;

    std::vector<std::string> lines;
    lines.push_back("Date:\t" + date + "\r\n");
    lines.push_back("Time:\t" + time + "\r\n");
    lines.push_back("Time-Increment[s]:\t" + RecorderIntervalText(interval) + "\r\n");
    // The header has ten lines with this one and nine without it, so the lines after it have no
    // fixed number.
    if (mode != 1 && !touch) {
        lines.push_back("Number of Samples:\t" + std::to_string(desktopSamples) + "\r\n");
    }
    const int32_t calib[] = {setpoint, calibdata.master.offset, calibdata.slave.offset,
                             calibdata.master.range, calibdata.slave.range};
    for (int i = 0; i < 5; ++i) {
        lines.push_back(kCalibLabels[i] + std::to_string(calib[i]) + "\r\n");
    }
    lines.push_back(kColumnHeader);
    return lines;
}

int WriteRecorderHeaderTo(const std::string& path, uint16_t mode, bool touch, double interval,
                          uint16_t desktopSamples, RecorderWriteLog* log) {
    const std::vector<std::string> lines =
        RecorderHeaderLines(mode, touch, interval, desktopSamples);
    return AppendLines(path, lines.data(), lines.size(), log) ? 1 : 0;
}

RecorderLineFile::~RecorderLineFile() {
    // An error here goes uncounted; a caller who needs to know about delayed write errors has to
    // call Close first.
    if (fd_ >= 0) CloseDescriptor(fd_);
}

int RecorderLineFile::Open(const std::string& path) {
    // An object can be opened again: the earlier descriptor is released and the log starts from
    // zero, so read the old counts before this.
    if (fd_ >= 0) CloseDescriptor(fd_);
    log_ = RecorderWriteLog();
    int error = 0;
    // For one of the process's own open files a duplicate is held, so that Close ends only the
    // duplicate and the original descriptor stays usable.
    if (const int own = OwnDescriptor(path); own >= 0)
        fd_ = DuplicateDescriptor(own, &error);
    else
        fd_ = OpenAppendFile(path, true, &error);
    return fd_ < 0 ? error : 0;
}

int RecorderLineFile::Append(const std::string& line) {
    // Appending before a successful Open, or after Close, counts as a lost line with the reason
    // EBADF.
    const int error = fd_ < 0 ? EBADF : AppendWholeLine(fd_, line);
    if (error == 0) return 1;
    log_.Note(1, error);
    return 0;
}

int RecorderLineFile::Close() {
    if (fd_ >= 0) {
        if (const int error = CloseDescriptor(fd_); error != 0) log_.Note(1, error);
    }
    // Keeps the destructor from closing the same number again, which by then could belong to
    // another file. The log survives, so a second Close gives the same answer.
    fd_ = -1;
    return log_.linesNotWritten == 0 ? 1 : 0;
}

int AppendRecorderReconnectMarker(const std::string& path, RecorderWriteLog* log) {
    // TimeStr can be added as it is, because the std::string made from DateStr turns the chain
    // into string concatenation.
    const std::string line = "RECONNECTED:\t" + std::string(DateStr()) + "\t" + TimeStr() + "\r\n";
    return AppendLines(path, &line, 1, log) ? 1 : 0;
}

int AppendRecorderSample(const std::string& path, const Sample& sample, RecorderWriteLog* log) {
    const std::string line = RecorderDataLine(sample);
    return AppendLines(path, &line, 1, log) ? 1 : 0;
}

}  // namespace kvex
