// What the link reports while it works. The link never draws or reads a control:
// whoever shows the station (the faces, a tool, a test) observes these reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/link_values.h"
#include "core/records.h"
#include "link/link_counters.h"

namespace kvex {

// Where a status text belongs: its audience, or what the text is about and the
// observer decides where it shows it.
enum class StatusScope {
    Active,          // the face in use
    ActiveAndPopup,  // the face in use and its connect pop-up
    Desktop,
    Touch,
    BothFaces,
    All,  // both faces and both connect pop-ups
    // What a text is about:
    Calibration,    // the sensors' calibration words and tables in the flash
    VirtualOffset,  // the virtual offset in RAM or the flash
    ParameterFile,  // a parameter file SEND writes or GET reads
    ParameterRead,  // a parameter set asked for by a GET, TEACH or the panel fill
};

enum class LinkState {
    PortOpening,      // a port is about to be opened
    LineCheckFailed,  // the echo check after opening failed; the connect pop-ups are wanted
    PortLost,         // the open port's device went away; only a new connection brings it back
    Reconnecting,     // a running loop lost its line and tries to bring it back
    Reconnected,      // it did: the connection sequence ran again and the loop goes on
};

// What a hardware identification found: the pair's codes as reported, and what the
// faces make of them.
struct Identity {
    int16_t ccdType = 0;
    uint16_t pcbType = 0;
    uint16_t masterModel = 0, slaveModel = 0;  // model codes (hardware types)
    uint16_t firmware = 0;                     // firmware version word
    uint16_t virtualPixels = 0;                // virtual pixels in use (after any fall-back)
    std::string firmwareText;                  // the last firmware text read; may be empty
    int videoPixels = 0;                       // x-axis span of the video graphs, as reported
    std::string infoLines[4];                  // calibration panel's information lines 0..3
    const char* ccdModeLow = nullptr;          // CCD-mode item labels; nullptr leaves them alone
    const char* ccdModeHigh = nullptr;
    double toleranceStep = 0;  // mm step of the tolerance entries; 0 leaves it alone
    bool twoDecimals = false;  // millimetre values shown with two decimals
};

// The three parameter sets as the link holds them after a read.
struct ParameterSets {
    ParaGeneral general;       // PARA0
    ParaSensor master, slave;  // PARA1, PARA2
};

class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    // szStatus holds `text`, to be shown where `scope` says.
    virtual void StatusText(StatusScope /*scope*/, const std::string& /*text*/) {}
    // A video block did not arrive in time (the touch status frame turns red).
    virtual void StatusAlarm() {}
    virtual void ConnectionState(LinkState /*state*/, int /*port*/) {}
    // The transfer controls (SEND, GET, VIDEO, RUN, TEACH) dimmed or enabled.
    virtual void TransferControlsDimmed(bool /*dimmed*/) {}
    // Set 0, 1 or 2 was read (or its read was tried); `sets` holds all three as they
    // stand now.
    virtual void ParameterSetRead(int /*set*/, const ParameterSets& /*sets*/) {}
    // The three sets were sent to the sensors' RAM or EEPROM.
    virtual void ParameterSetsSent() {}
    virtual void DeviceIdentified(const Identity& /*identity*/) {}
    // One line of the calibration information changed outside an identification.
    virtual void DeviceInfoLine(int /*line*/, const std::string& /*text*/) {}
    // A measurement reply (8, 18 or 19) was taken: `sample` holds its values.
    virtual void SampleReceived(const Sample& /*sample*/) {}
    // A measurement request went unanswered: the line or the sensor pair is gone.
    virtual void MeasurementTimedOut() {}
    // The four video blocks of a cycle arrived.
    virtual void VideoCycleReceived(const VideoCycle& /*cycle*/) {}
    // A flash page of calibration set 1 (master) or 2 (slave) was written up to `address`.
    virtual void TransferProgress(int /*set*/, unsigned /*address*/) {}
    // The line's health figures, at most twice a second while the line is busy.
    virtual void LinkCountersChanged(const LinkCounters& /*counters*/) {}
};

// Hands every report to each observer added, in the order they were added, so the
// faces and any other watcher (a publisher, a tool) can listen at once.
class LinkEventsFanOut : public LinkEvents {
public:
    void Add(LinkEvents* observer);
    void Remove(LinkEvents* observer);

    void StatusText(StatusScope scope, const std::string& text) override;
    void StatusAlarm() override;
    void ConnectionState(LinkState state, int port) override;
    void TransferControlsDimmed(bool dimmed) override;
    void ParameterSetRead(int set, const ParameterSets& sets) override;
    void ParameterSetsSent() override;
    void DeviceIdentified(const Identity& identity) override;
    void DeviceInfoLine(int line, const std::string& text) override;
    void SampleReceived(const Sample& sample) override;
    void MeasurementTimedOut() override;
    void VideoCycleReceived(const VideoCycle& cycle) override;
    void TransferProgress(int set, unsigned address) override;
    void LinkCountersChanged(const LinkCounters& counters) override;

private:
    std::vector<LinkEvents*> observers_;
};

// The observer the link reports to; nullptr (the default) leaves nobody listening.
void SetLinkEvents(LinkEvents* events);
LinkEvents& Events();

}  // namespace kvex
