// A serial line behind a device server on the network, as a device of the serial-port
// model: `socket://HOST:PORT` (raw TCP: bytes only, the line's settings stay as the
// server has them) or `rfc2217://HOST:PORT` (Telnet with the COM-port option: the rate,
// data bits, parity, stop bits, flow control and purges reach the far end).
//
// Every back end takes the same device; it only watches the socket for input in its
// event loop and says how to keep its window alive while a connection is made.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/network_device.h"
#include "platform/serial_model.h"

namespace kvex {

namespace rfc2217 {
class Session;
}

// How long a connection, and each answer of the device server to a setting, may take.
// A lost first TCP handshake packet is sent again after 1 s, so one loss still fits.
inline constexpr double kNetworkAnswerSeconds = 3.0;

class NetworkPort : public PortDevice {
public:
    struct Hooks {
        std::function<double()> now;  // the model's clock
        // Runs between the short waits of a connection being made (a window repaints);
        // none: nothing.
        std::function<void()> idle;
    };

    // Connects and, over RFC 2217, sets the line; a device, or the code and words of why
    // not (host not found, connection refused, no answer within the time-out, ...).
    static SerialBackend::Opened Open(const std::string& device, const LineSettings& line,
                                      Hooks hooks);
    ~NetworkPort() override;

    // The socket, for the event loop to watch for input.
    int handle() const { return fd_; }
    bool rfc2217() const { return address_.rfc2217; }

    int setLine(const LineSettings& line) override;
    void setCts(bool on) override;
    bool fetch(Fetch kind, std::vector<uint8_t>* into) override;
    int write(const uint8_t* data, int count, double deadline) override;
    void wait(double until) override;
    void flushInput() override;
    void flushOutput() override;
    std::string lostDetail() const override { return lostText_; }

    // How many rate settings the server answered, and the last rate it answered.
    int rateAnswers() const;
    long answeredRate() const;

private:
    NetworkPort(int fd, NetworkAddress address, Hooks hooks);
    // Sends what waits and takes in what came; false once the connection is gone.
    bool pump();
    // Pumps until `done` or the deadline, waiting on the socket in short steps.
    bool pumpUntil(const std::function<bool()>& done, double deadline, bool idle);
    void poll(double seconds, bool forWrite);
    void sendWaiting();
    void lose(const std::string& text);
    // The line settings as COM-port commands; answers counted from *expected.
    void sendLine(const LineSettings& line);

    int fd_;
    NetworkAddress address_;
    Hooks hooks_;
    std::unique_ptr<rfc2217::Session> session_;
    std::vector<uint8_t> wire_;     // bytes for the socket, in order; every one must go
    std::vector<uint8_t> queued_;   // data not yet encoded into wire_ (held or too much)
    std::vector<uint8_t> arrived_;  // data taken in, not yet fetched
    std::vector<uint8_t> reply_, scratch_;
    double emptyAt_ = -1;      // when the socket was last found holding no input
    double purgeSentAt_ = -1;  // when the last purge of the server's input went
    bool lost_ = false;
    std::string lostText_;
    LineSettings line_;
};

}  // namespace kvex
