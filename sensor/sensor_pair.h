// The simulated sensor pair: a protocol peer of the station, byte in, byte out,
// driven by the caller's clock (virtual time in tests, real time in programs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kvexsim {

enum class Fault {
    None,
    NoReply,         // the request is swallowed
    LateReply,       // the reply leaves after `lateSeconds`
    ShortFrame,      // only the first `shortBytes` bytes of the reply
    LongFrame,       // the reply plus `extraBytes` bytes of junk
    Garbled,         // bytes of the reply flipped
    WrongCommand,    // the reply carries another command word
    EmptyCalibPage,  // calibration reads report hwInfo 65535
    CablePulled,     // after `afterFrames` more requests nothing goes either way
};

struct FaultSpec {
    Fault kind = Fault::None;
    int command = -1;  // -1: every command
    int count = -1;    // how many replies it hits; -1: until cleared
    double lateSeconds = 2.5;
    int shortBytes = 20;
    int extraBytes = 4;
    int afterFrames = 0;
};

struct Profile {
    int ccdType = 1;  // 1, 4, or anything else
    int realPixels = 1024;
    int virtualPixels = 4096;
    int adcFullScale = 256;  // 256 or 1024 (others reported as given)
    int modelMaster = 1;
    int modelSlave = 1;
    int pcbType = 3;            // board type word of the identification reply
    int firmwareVersion = 314;  // version word of the identification reply
};

struct Options {
    Profile profile;
    bool paced = true;  // replies at the wire rate (10 bits a byte) plus processing
    // With `paced`, requests cross the wire at its rate too: a request reaches the sensor
    // one byte time per byte after it is written. Off, a written request is there at once
    // (the scenario tests' virtual line, whose expectations are timed on it).
    bool pacedRequests = false;
    double processingSeconds = 0.002;
    int baudIndex = 1;      // the sensor's own rate, index into 9600/19200/38400/57600/115200
    std::string stateFile;  // EEPROM and flash survive restarts when set
    unsigned seed = 1;
    double recorderPeriod = 0.1;      // spacing of unrequested recorder replies (RS-232-Mode != 0)
    double edgeSwingFraction = 0.04;  // slow edge movement, as a fraction of the line
    double edgeNoisePixels = 0.8;     // noise of the edge positions, virtual pixels (1 sigma)
    double rxGapSeconds = 0.1;        // a partial request older than this is dropped
    // The word that starts every reply frame but the line check's echo, which keeps
    // 0x00AA. Firmware that puts another word there still passes the station's line
    // check, the one place that looks at it.
    uint16_t replySync = 0x00AA;
};

// Not thread-safe: one owner drives it.
class SensorPair {
public:
    explicit SensorPair(const Options& options = Options());
    ~SensorPair();

    // The rate the station's port runs at. Bytes between different rates are lost.
    // 0 (the start value) accepts any rate, as on a pseudo-terminal.
    void setLineBaud(long baud);
    long sensorBaud() const;
    int sensorBaudIndex() const;

    // Bytes the station wrote, at time `now` (seconds on the caller's clock). With paced
    // requests they cross the line one byte time each, behind any of its bytes still on
    // the way; otherwise they are there at once. A request is answered when its last
    // byte is in, its reply starting `processingSeconds` later, queued behind any reply
    // still on the line.
    void write(const uint8_t* data, size_t count, double now);
    // Time at which the next byte reaches the station; +infinity when none is due.
    double nextArrival() const;
    // Time at which the last byte due by `until` reaches the station; +infinity when
    // none is due by then.
    double lastArrivalBy(double until) const;
    // Appends to `out` every byte that has arrived by `now`; returns how many.
    size_t read(double now, std::vector<uint8_t>* out);
    // Lets the pair act on its own (non-polled recorder replies); call as time passes.
    void advance(double now);

    void injectFault(const FaultSpec& fault);
    void clearFaults();
    void pullCable();
    void plugCable();
    bool cablePulled() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

const std::vector<long>& BaudTable();  // 9600, 19200, 38400, 57600, 115200

}  // namespace kvexsim
