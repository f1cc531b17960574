// What the link reports while it works. The link never draws or reads a control:
// whoever shows the station (the faces, a tool, a test) observes these reports.
#pragma once

#include <cstdint>
#include <string>

// Where a status text belongs. The link names the audience; the observer decides how
// it shows the text.
enum class StatusScope {
    Active,          // the face in use
    ActiveAndPopup,  // the face in use and its connect pop-up
    Desktop,
    Touch,
    BothFaces,
    All,  // both faces and both connect pop-ups
};

enum class LinkState {
    PortOpening,      // a port is about to be opened
    LineCheckFailed,  // the echo check after opening failed; the connect pop-ups are wanted
};

// What a hardware identification brought besides the records it set.
struct DeviceIdentity {
    int videoPixels = 0;               // x-axis span of the video graphs, as reported
    std::string infoLines[4];          // calibration panel's information lines 0..3
    const char* ccdModeLow = nullptr;  // CCD-mode item labels; nullptr leaves them alone
    const char* ccdModeHigh = nullptr;
    double toleranceStep = 0;  // mm step of the tolerance entries; 0 leaves it alone
    bool twoDecimals = false;  // millimetre values shown with two decimals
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
    // Set 0, 1 or 2 of `parameter` was read (or its read was tried).
    virtual void ParameterSetRead(int /*set*/) {}
    virtual void DeviceIdentified(const DeviceIdentity& /*identity*/) {}
    // One line of the calibration information changed outside an identification.
    virtual void DeviceInfoLine(int /*line*/, const std::string& /*text*/) {}
    // A measurement reply (8, 18 or 19) was taken into the records.
    virtual void SampleReceived(int /*command*/) {}
    // The four video blocks of a cycle arrived.
    virtual void VideoCycleReceived() {}
    // A flash page of calibration set 1 (master) or 2 (slave) was written up to `address`.
    virtual void TransferProgress(int /*set*/, unsigned /*address*/) {}
};

// The observer the link reports to; nullptr (the default) leaves nobody listening.
void SetLinkEvents(LinkEvents* events);
LinkEvents& Events();
