// The headless serial back end: each port number is a line to an in-process peer (the
// simulated sensor pair, a test's scripted peer, or nobody) whose bytes arrive at their
// times on the virtual clock. The port rules are the shared serial-port model's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/virtual_clock.h"
#include "platform/serial_model.h"

namespace kvexsim {
class SensorPair;
}

namespace kvex {

// What sits at the far end of a serial port. Times are on the virtual clock.
class SerialPeer {
public:
    virtual ~SerialPeer() = default;
    virtual void setLineBaud(long /*baud*/) {}
    virtual void write(const uint8_t* data, size_t count, double now) = 0;
    // Time the next byte reaches the port; +infinity when none is due.
    virtual double nextArrival() const = 0;
    // Appends every byte that has arrived by `now`; returns how many.
    virtual size_t read(double now, std::vector<uint8_t>* out) = 0;
    virtual void advance(double /*now*/) {}
};

class PeerPorts : private SerialBackend {
public:
    explicit PeerPorts(VirtualClock& clock);
    ~PeerPorts() override;
    PeerPorts(const PeerPorts&) = delete;
    PeerPorts& operator=(const PeerPorts&) = delete;

    // The serial services this back end serves.
    SerialPorts& serialPorts() { return model_; }
    const SerialPorts& serialPorts() const { return model_; }

    // Without any of these a port does not exist (kComErrNoSerialPortFound).
    void attachSensorPair(int port, kvexsim::SensorPair* pair);  // not owned
    // `onWrite` sees each ComWrt's bytes at the time they are written; it answers with
    // queueIncoming.
    using WriteHandler = std::function<void(const std::vector<uint8_t>& bytes, double now)>;
    void attachScriptedPeer(int port, WriteHandler onWrite);
    void attachPeer(int port, SerialPeer* peer);  // not owned
    void attachSilentLine(int port);              // the port exists, nobody answers
    // e.g. kComErrCannotOpenPort with "in use by another program" for a busy port
    void setPortOpenError(int port, int code, const std::string& detail = std::string());
    // The next opens of the port fail for `cause`, with its code and words; Opened ends it.
    void setPortOpenCause(int port, SerialOpenCause cause);
    // The open port's device goes away: the receive callback hears LWRS_PORTLOST at the
    // next dispatch, writes fail with kComErrPortLost, nothing arrives. A new open of
    // the port starts afresh.
    void losePort(int port);
    void setDeviceName(int port, const std::string& device);
    // What ListComDevices reports; the next ComPortsPopup answers with a choice once,
    // and without one it is closed without a choice.
    void setComDevices(std::vector<ComDeviceInfo> devices) { comDevices_ = std::move(devices); }
    void answerPortsPopup(int port, const std::string& device) {
        portsAnswer_ = {true, port, device};
    }
    int portsPopupCalls() const { return portsPopupCalls_; }
    // How often the devices were listed (a real listing is slow).
    int listComDevicesCalls() const { return listComDevicesCalls_; }
    // Bytes that reach `port` at virtual time t (any peer).
    void queueIncoming(int port, double t, const std::vector<uint8_t>& bytes);

    struct Written {
        double time;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Written>& written(int port) const;  // one entry per ComWrt
    void clearWritten(int port);
    bool portOpen(int port) const { return model_.isOpen(port); }
    long portBaud(int port) const { return model_.baud(port); }
    double portTimeout(int port) const { return model_.timeout(port); }
    int inQueueLength(int port) const { return model_.inQueueLength(port); }
    bool comCallbackInstalled(int port) const { return model_.callbackInstalled(port); }
    int comNotifyCount(int port) const { return model_.notifyCount(port); }
    int comEventMask(int port) const { return model_.eventMask(port); }
    int comEventChar(int port) const { return model_.eventChar(port); }

    struct Line;
    class Device;

protected:
    // Brings every line's bytes up to now (those toward a closed or lost port are lost)
    // into the open ports' queues.
    void pumpSerial();
    // Bytes still to come, or a callback that would run.
    bool serialPending() const;
    // The next arrival on an open port.
    double nextSerialArrival() const;

private:
    Line& line(int n);
    const Line* findLine(int n) const;
    void pumpLines();

    // SerialBackend
    Opened open(int port, const std::string& device, const LineSettings& settings,
                int inQueue) override;
    std::string defaultDevice(int port) override;
    double timeNow() override { return clock_.now_; }
    std::vector<ComDeviceInfo> listDevices() override {
        ++listComDevicesCalls_;
        return comDevices_;
    }
    int portsPopup(int* port, std::string* device) override;

    struct PortsAnswer {
        bool given = false;
        int port = 0;
        std::string device;
    };
    VirtualClock& clock_;
    std::map<int, std::unique_ptr<Line>> lines_;  // outlives the model's open devices
    SerialPorts model_;
    std::vector<ComDeviceInfo> comDevices_;
    PortsAnswer portsAnswer_;
    int portsPopupCalls_ = 0;
    int listComDevicesCalls_ = 0;
};

// Adapter from the simulated sensor pair to a serial peer (kept in its own file so that
// tests without the simulator do not pull it in).
std::unique_ptr<SerialPeer> MakeSensorPairPeer(kvexsim::SensorPair* pair);

}  // namespace kvex
