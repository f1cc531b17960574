// The serial-port model every back end shares, as the control model is for controls.
//
// What a port does for the station lives here once: opening with its error codes, line
// settings, the time-out, the receive queue and the receive callback at the notify count,
// input and output flushes, when written output has left the line, CTS, and a device that
// goes away. A back end (QSerialPort, a POSIX terminal, an in-process peer) only opens
// devices, moves bytes, waits for input and tells of a device that is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_serial.h"

namespace kvex {

struct LineSettings {
    long baud = 0;
    int parity = 0;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int dataBits = 8;
    int stopBits = 1;
};

// Why a device would not open. Each has its own code and words for the operator.
enum class SerialOpenCause { Opened, Missing, Busy, Permission, NotSerial, BadSettings, Other };

// How fresh a fetch must be. A back end may answer a cheaper kind from what it already
// holds; every kind takes what it holds.
enum class Fetch {
    Held,    // only what the back end has fetched already: no system call
    Recent,  // may trust a recent look that found the driver empty
    Fresh,   // ask the driver
};

// One open device. Bytes only: the model keeps every queue and rule.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    // 0, or kComErrInvalidParameter when the device refuses the settings.
    virtual int setLine(const LineSettings& line) = 0;
    virtual void setCts(bool on) { (void)on; }
    // Appends what has arrived; false when the device is gone.
    virtual bool fetch(Fetch kind, std::vector<uint8_t>* into) = 0;
    // Bytes the device took (all of them unless the deadline, on the model's clock,
    // passed first), or a negative error code.
    virtual int write(const uint8_t* data, int count, double deadline) = 0;
    // Sleeps until input may have come or the model's clock reaches `until`; dispatches
    // nothing.
    virtual void wait(double until) = 0;
    // Drops what the device holds toward us; what the model fetched it drops itself.
    virtual void flushInput() = 0;
    // Drops what is written and not yet on the line.
    virtual void flushOutput() = 0;
    // Why the device went away, in a few words, when it can say more than that it did
    // ("connection lost"); empty otherwise.
    virtual std::string lostDetail() const { return {}; }
};

// A back end: the devices it opens, the names it gives port numbers, and its clock.
class SerialBackend {
public:
    virtual ~SerialBackend() = default;
    struct Opened {
        SerialOpenCause cause = SerialOpenCause::Other;
        std::unique_ptr<PortDevice> device;  // set when opened
        std::string osText;                  // the system's words for Other
        // A back end that is told the code and words (a test's script) sets both.
        int code = 0;
        std::string detail;
    };
    virtual Opened open(int port, const std::string& device, const LineSettings& line,
                        int inQueue) = 0;
    virtual std::string defaultDevice(int port) = 0;
    virtual double timeNow() = 0;
    virtual std::vector<ComDeviceInfo> listDevices() { return {}; }
    virtual int portsPopup(int* port, std::string* device) {
        (void)port;
        (void)device;
        return 0;
    }
};

// The code and the operator's words of a failed open.
struct SerialOpenFailure {
    int code;
    std::string detail;
};
SerialOpenFailure OpenFailureFor(SerialOpenCause cause, const std::string& osText);
// errno of an open, lock or terminal call on a device, as a cause.
SerialOpenCause OpenCauseOfErrno(int err);

class SerialPorts : public SerialServices {
public:
    explicit SerialPorts(SerialBackend& backend);
    ~SerialPorts() override;
    SerialPorts(const SerialPorts&) = delete;
    SerialPorts& operator=(const SerialPorts&) = delete;

    // Names a port number's device; none, or an empty answer, leaves it to the back end.
    void setPortResolver(std::function<std::string(int)> resolver) {
        resolver_ = std::move(resolver);
    }

    // ---- SerialServices --------------------------------------------------------------
    int OpenComConfig(int port, const std::string& deviceName, long baud, int parity, int dataBits,
                      int stopBits, int inQueue, int outQueue) override;
    int CloseCom(int port) override;
    int SetComTime(int port, double seconds) override;
    int SetCTSMode(int port, int mode) override;
    int ComWrt(int port, const uint8_t* data, int count) override;
    int ComRd(int port, uint8_t* data, int count) override;
    int FlushInQ(int port) override;
    int FlushOutQ(int port) override;
    int GetInQLen(int port) override;
    int InstallComCallback(int port, int eventMask, int notifyCount, int eventChar,
                           ComCallbackPtr cb, void* data) override;
    std::string ComDeviceName(int port) override;
    std::string ComErrorDetail(int port) override;
    std::vector<ComDeviceInfo> ListComDevices() override { return backend_.listDevices(); }
    int ComPortsPopup(int* port, std::string* device) override {
        return backend_.portsPopup(port, device);
    }

    // Closes every open port (a back end going away first closes its devices).
    void closeAll();

    // ---- for the event loop of the back end's program -----------------------------------
    // Takes in what every open port's device holds (`kind` as for a fetch).
    void pullAll(Fetch kind);
    // Runs the callbacks that are due: a lost device once, then the receive callback of
    // every port whose notify count of new bytes waits. Never inside a port's callback.
    void deliverAll();
    void service(Fetch kind) {
        pullAll(kind);
        deliverAll();
    }
    // A device says it has bytes (or went away): take them, and run the callback unless a
    // read of the port is fetching them.
    void deviceReadable(int port);
    void deviceLost(int port);
    // Some callback would run at the next deliverAll.
    bool callbackDue() const;
    // Bytes a port still lacks for its receive callback (0 when it has none or enough).
    int bytesShortOfNotify(int port) const;
    // When a receive callback last took bytes and nothing was written since; below 0 when
    // not so.
    double answerTakenAt() const { return answerTakenAt_; }

    // ---- what tests look at --------------------------------------------------------------
    bool isOpen(int port) const { return ports_.count(port) > 0; }
    long baud(int port) const;
    double timeout(int port) const;
    int inQueueLength(int port) const;
    bool callbackInstalled(int port) const;
    int notifyCount(int port) const;
    int eventMask(int port) const;
    int eventChar(int port) const;
    bool lost(int port) const;
    PortDevice* device(int port);

    struct Port;

private:
    Port* find(int port);
    const Port* find(int port) const;
    // Fetches into the port's queue; false when the device went away.
    void pull(Port& p, Fetch kind);
    void markLost(Port& p);
    void notify(int port);
    bool due(const Port& p) const;

    SerialBackend& backend_;
    std::function<std::string(int)> resolver_;
    std::map<int, std::unique_ptr<Port>> ports_;
    std::map<int, std::string> openDetail_;
    std::vector<uint8_t> scratch_;
    std::vector<int> numbers_;
    double answerTakenAt_ = -1;
    uint64_t openings_ = 0;
};

}  // namespace kvex
