// Recorder file: a header of labelled lines and one TAB-separated line per sample.
// Single-byte text (the micro sign is the byte 0xB5), CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/link_values.h"

namespace kvex {

// The lines of one recording that did not reach its file. A failed line is skipped and
// the recording goes on; the system's reason for the first failure is kept for display.
struct RecorderWriteLog {
    int linesNotWritten = 0;
    std::string firstReason;

    void Note(int lines, int error);
    // "3 lines not written" (empty when every line arrived).
    std::string CountText() const;
};

// Appends the header to the file at path: touch selects the touch form (interval as
// given, no sample-count line); desktopSamples is written only by the desktop form
// outside mode 1.
int WriteRecorderHeaderTo(const std::string& path, uint16_t mode, bool touch, double interval,
                          uint16_t desktopSamples, RecorderWriteLog* log = nullptr);

// Appends the sample's line (RecorderDataLine) to the file at path. Returns 1 when the
// line reached the file, 0 otherwise. A line reaches the file whole or not at all: a
// partial write is cut back off.
int AppendRecorderSample(const std::string& path, const Sample& sample,
                         RecorderWriteLog* log = nullptr);

// Appends the line that marks where a recording went on after the sensor line was lost
// and brought back: "RECONNECTED:", date and time, TAB-separated. Returns 1 when written.
int AppendRecorderReconnectMarker(const std::string& path, RecorderWriteLog* log = nullptr);

// A recording's output held open for the whole recording, so that a FIFO's reader or a
// device sees one stream: every line goes in whole or not at all (a regular file is cut
// back to its last whole line), and the lost ones are counted in the log.
class RecorderLineFile {
public:
    RecorderLineFile() = default;
    ~RecorderLineFile();
    RecorderLineFile(const RecorderLineFile&) = delete;
    RecorderLineFile& operator=(const RecorderLineFile&) = delete;

    // Opens path for writing, emptying a regular file (through a symbolic link, keeping
    // its permissions); one of the process's open files (/dev/stdout) is taken as it
    // stands. 0 or the system's error number.
    int Open(const std::string& path);
    // 1 when the line reached the file; 0 when it was lost (and counted).
    int Append(const std::string& line);
    // Closes the file; a delayed write error counts as one lost line. 1 when nothing
    // was lost over the whole recording.
    int Close();

    const RecorderWriteLog& log() const { return log_; }

private:
    int fd_ = -1;
    RecorderWriteLog log_;
};

// The header lines as WriteRecorderHeaderTo writes them, CR LF included.
std::vector<std::string> RecorderHeaderLines(uint16_t mode, bool touch, double interval,
                                             uint16_t desktopSamples);

// A sample's line, CR LF included: the master's, the slave's and the evaluated value
// (µm), both edge counts, both edge positions and the evaluated pixel, TAB-separated.
std::string RecorderDataLine(const Sample& sample);
// Interval as written on the header's third line: plain decimal with a point.
std::string RecorderIntervalText(double seconds);

}  // namespace kvex
