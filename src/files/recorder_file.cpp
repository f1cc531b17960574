#include "files/recorder_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
const char kColumnHeader[] =
    "MA[" MU "m]\tSL[" MU "m]\tVAL[" MU "m]\tMA-E\tSL-E\tMA-PIX\tSL-PIX\tVAL-PIX\r\n";
const char* const kCalibLabels[] = {
    "Setpoint-Value [" MU "m]:\t", "Offset-Master [" MU "m]:\t", "Offset-Slave [" MU "m]:\t",
    "Range-Master [" MU "m]:\t",   "Range-Slave [" MU "m]:\t",
};
#undef MU

// Writes one line at the end of the open file, whole or not at all: whatever part of
// it a full disk or a size limit let through is cut off again, so the file never ends
// in a torn line that reads as a wrong value. 0 or the system's error number.
int AppendWholeLine(int fd, const std::string& line) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    const off_t before = st.st_size;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = n < 0 ? errno : ENOSPC;
        if (done > 0 && S_ISREG(st.st_mode)) (void)::ftruncate(fd, before);
        return error;
    }
    return 0;
}

// Appends the lines to the file and says whether all arrived; each line that did not
// is noted in the log.
bool AppendLines(const std::string& path, const std::string* lines, std::size_t count,
                 RecorderWriteLog* log) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (log) log->Note(static_cast<int>(count), errno);
        return false;
    }
    int failed = 0;
    int firstError = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int error = AppendWholeLine(fd, lines[i]);
        if (error == 0) continue;
        if (failed++ == 0) firstError = error;
    }
    if (::close(fd) != 0 && failed == 0) {
        // Delayed write errors (network folders) surface only here; nothing says which
        // line was lost, so the last one is counted.
        failed = 1;
        firstError = errno;
    }
    if (failed > 0 && log) log->Note(failed, firstError);
    return failed == 0;
}

}  // namespace

void RecorderWriteLog::Note(int lines, int error) {
    if (lines <= 0) return;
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
    if (mode == 1) interval = 0.0;  // external trigger: the sensor sets the pace
    const int32_t setpoint = parameter.PARA0.MeasurementMode == 1 ? parameter.PARA0.umSetpoint : 0;

    std::vector<std::string> lines;
    lines.push_back("Date:\t" + date + "\r\n");
    lines.push_back("Time:\t" + time + "\r\n");
    lines.push_back("Time-Increment[s]:\t" + RecorderIntervalText(interval) + "\r\n");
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
    if (fd_ >= 0) ::close(fd_);
}

int RecorderLineFile::Open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    log_ = RecorderWriteLog();
    if (const int own = OwnDescriptor(path); own >= 0) {
        fd_ = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
        return fd_ < 0 ? errno : 0;
    }
    // O_TRUNC empties a regular file in place and leaves a FIFO or a device alone;
    // appending keeps each line right behind the last whole one after a cut-back.
    fd_ =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    return fd_ < 0 ? errno : 0;
}

int RecorderLineFile::Append(const std::string& line) {
    const int error = fd_ < 0 ? EBADF : AppendWholeLine(fd_, line);
    if (error == 0) return 1;
    log_.Note(1, error);
    return 0;
}

int RecorderLineFile::Close() {
    if (fd_ >= 0 && ::close(fd_) != 0) log_.Note(1, errno);
    fd_ = -1;
    return log_.linesNotWritten == 0 ? 1 : 0;
}

int AppendRecorderReconnectMarker(const std::string& path, RecorderWriteLog* log) {
    const std::string line = "RECONNECTED:\t" + std::string(DateStr()) + "\t" + TimeStr() + "\r\n";
    return AppendLines(path, &line, 1, log) ? 1 : 0;
}

int AppendRecorderSample(const std::string& path, const Sample& sample, RecorderWriteLog* log) {
    const std::string line = RecorderDataLine(sample);
    return AppendLines(path, &line, 1, log) ? 1 : 0;
}

}  // namespace kvex
