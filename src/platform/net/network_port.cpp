#include "platform/net/network_port.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/net/rfc2217.h"
#include "platform/net/socket_os.h"

namespace kvex {

namespace {

// The longest single sleep on the socket while a connection is made: the window's
// repaints come at least this often.
constexpr double kIdleStep = 0.01;
// Written data not yet taken by the socket beyond which a write waits for room.
constexpr size_t kMostQueued = 65536;
// Data encoded into the socket's bytes at a time while the socket is slow: what is not
// yet encoded an output flush can still drop.
constexpr size_t kEncodeStep = 512;
// For this long after the socket was found empty a count of waiting bytes is taken from
// what came then (a loop asks many times between two passes).
constexpr double kRecentlyEmpty = 0.0005;
// Data sent but not acknowledged by the far end for this long ends the connection, as a
// pulled cable ends a serial port, so that reconnecting can start.
constexpr unsigned kUnacknowledgedMs = 10000;

SerialBackend::Opened Refused(int code, const std::string& detail) {
    SerialBackend::Opened o;
    o.code = code;
    o.detail = detail;
    return o;
}

// Name look-up. A name goes to a thread of its own, so that a slow name server cannot
// hold the window; an address is taken at once.
struct Lookup {
    std::mutex m;
    bool done = false;
    int status = 0;
    addrinfo* result = nullptr;
    ~Lookup() {
        if (result) ::freeaddrinfo(result);
    }
};

std::shared_ptr<Lookup> StartLookup(const std::string& host, int port) {
    auto l = std::make_shared<Lookup>();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &l->result) == 0) {
        l->done = true;
        return l;
    }
    l->result = nullptr;
    std::thread([l, host, service] {
        addrinfo h{};
        h.ai_socktype = SOCK_STREAM;
        h.ai_family = AF_UNSPEC;
        h.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
        addrinfo* r = nullptr;
        const int status = ::getaddrinfo(host.c_str(), service.c_str(), &h, &r);
        std::lock_guard<std::mutex> lock(l->m);
        l->status = status;
        l->result = status == 0 ? r : nullptr;
        l->done = true;
    }).detach();
    return l;
}

void SleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(s, 0.0)));
}

// One address: a socket that connects without blocking, and the error of the try.
int ConnectTo(const addrinfo& a, double deadline, const NetworkPort::Hooks& hooks,
              netos::Failure* why, std::string* text) {
    int err = 0;
    const int fd = netos::OpenStream(a.ai_family, &err);
    if (fd < 0) {
        *why = netos::Kind(err);
        *text = netos::Text(err);
        return -1;
    }
    err = netos::Connect(fd, a.ai_addr, static_cast<unsigned>(a.ai_addrlen));
    const netos::Failure started = err == 0 ? netos::Failure::InProgress : netos::Kind(err);
    if (started != netos::Failure::InProgress && started != netos::Failure::WouldBlock) {
        *why = started;
        *text = netos::Text(err);
        netos::Close(fd);
        return -1;
    }
    for (;;) {
        const double left = deadline - hooks.now();
        bool writable = false;
        netos::Wait(fd, true, std::clamp(left, 0.0, kIdleStep), &writable);
        if (writable) break;
        if (hooks.now() >= deadline) {
            *why = netos::Failure::TimedOut;
            netos::Close(fd);
            return -1;
        }
        if (hooks.idle) hooks.idle();
    }
    err = netos::PendingError(fd);
    if (err != 0) {
        *why = netos::Kind(err);
        *text = netos::Text(err);
        netos::Close(fd);
        return -1;
    }
    return fd;
}

// How a failed connection reads to the operator.
SerialBackend::Opened ConnectFailure(netos::Failure why, const std::string& text) {
    switch (why) {
        case netos::Failure::Refused:
            return Refused(kComErrCannotOpenPort, "connection refused");
        case netos::Failure::TimedOut:
            return Refused(kComErrTimeout, "no answer within the time-out");
        case netos::Failure::Unreachable:
            return Refused(kComErrCannotOpenPort, "host not reachable");
        default:
            return Refused(kComErrUnknownSystemError, text);
    }
}

}  // namespace

NetworkPort::NetworkPort(int fd, NetworkAddress address, Hooks hooks)
    : fd_(fd), address_(std::move(address)), hooks_(std::move(hooks)) {
    if (address_.rfc2217) session_ = std::make_unique<rfc2217::Session>();
}

NetworkPort::~NetworkPort() {
    if (fd_ >= 0) netos::Close(fd_);
}

SerialBackend::Opened NetworkPort::Open(const std::string& device, const LineSettings& line,
                                        Hooks hooks) {
    NetworkAddress address;
    std::string why;
    if (!ParseNetworkDevice(device, &address, &why)) return Refused(kComErrInvalidParameter, why);
    netos::Start();
    const double deadline = hooks.now() + kNetworkAnswerSeconds;

    std::shared_ptr<Lookup> lookup = StartLookup(address.host, address.port);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(lookup->m);
            if (lookup->done) break;
        }
        if (hooks.now() >= deadline) return Refused(kComErrNoSerialPortFound, "host not found");
        SleepSeconds(0.002);
        if (hooks.idle) hooks.idle();
    }
    if (!lookup->result) return Refused(kComErrNoSerialPortFound, "host not found");

    // Each address of the host in turn; a refusal says more than a silence.
    int fd = -1;
    netos::Failure failed = netos::Failure::TimedOut, first = netos::Failure::WouldBlock;
    std::string text, firstText;
    for (const addrinfo* a = lookup->result; a && fd < 0; a = a->ai_next) {
        if (hooks.now() >= deadline) break;
        fd = ConnectTo(*a, deadline, hooks, &failed, &text);
        if (fd < 0 && (first == netos::Failure::WouldBlock || failed == netos::Failure::Refused)) {
            first = failed;
            firstText = text;
        }
    }
    if (fd < 0) {
        if (first == netos::Failure::WouldBlock) return ConnectFailure(failed, text);
        return ConnectFailure(first, firstText);
    }
    netos::Tune(fd, kUnacknowledgedMs);

    std::unique_ptr<NetworkPort> port(new NetworkPort(fd, address, std::move(hooks)));
    SerialBackend::Opened o;
    if (address.rfc2217) {
        rfc2217::Session& s = *port->session_;
        s.start(&port->wire_);
        const bool decided = port->pumpUntil(
            [&] { return s.comPort() != rfc2217::Session::ComPort::Asked; }, deadline, true);
        if (port->lost_)
            return Refused(kComErrCannotOpenPort, "connection closed by the device server");
        // A server that does not speak the option (or no Telnet at all) sets nothing.
        if (!decided || s.comPort() == rfc2217::Session::ComPort::Refused)
            return Refused(kComErrInvalidParameter, "the device server does not take rate changes");
    }
    const int set = port->setLine(line);
    if (set != 0) {
        o.code = set;
        o.detail = port->lostText_;
        return o;
    }
    o.cause = SerialOpenCause::Opened;
    o.device = std::move(port);
    return o;
}

int NetworkPort::rateAnswers() const {
    return session_ ? session_->answers(rfc2217::kSetBaudRate) : 0;
}
long NetworkPort::answeredRate() const {
    return session_ ? rfc2217::BaudOf(session_->answer(rfc2217::kSetBaudRate)) : -1;
}

void NetworkPort::sendLine(const LineSettings& l) {
    using namespace rfc2217;
    static const uint8_t parities[] = {kParityNone, kParityOdd, kParityEven, kParityMark,
                                       kParitySpace};
    AppendComPort(kSetBaudRate, BaudValue(l.baud), &wire_);
    AppendComPort(kSetDataSize, {static_cast<uint8_t>(l.dataBits)}, &wire_);
    AppendComPort(kSetParity, {parities[std::clamp(l.parity, 0, 4)]}, &wire_);
    AppendComPort(kSetStopSize, {static_cast<uint8_t>(l.stopBits)}, &wire_);
}

int NetworkPort::setLine(const LineSettings& l) {
    line_ = l;
    // Raw TCP carries bytes only: the line runs as the server is set up.
    if (!session_) return 0;
    using namespace rfc2217;
    rfc2217::Session& s = *session_;
    const uint8_t asked[] = {kSetBaudRate, kSetDataSize, kSetParity, kSetStopSize};
    int before[4];
    for (int i = 0; i < 4; ++i) before[i] = s.answers(asked[i]);
    sendLine(l);
    // Every setting is answered with the value the server set.
    const bool answered = pumpUntil(
        [&] {
            for (int i = 0; i < 4; ++i)
                if (s.answers(asked[i]) == before[i]) return false;
            return true;
        },
        hooks_.now() + kNetworkAnswerSeconds, true);
    if (lost_) {
        lostText_ = "connection closed by the device server";
        return kComErrCannotOpenPort;
    }
    if (!answered) {
        lostText_ = "no answer within the time-out";
        return kComErrTimeout;
    }
    if (BaudOf(s.answer(kSetBaudRate)) != l.baud) {
        lostText_ = "the device server does not take rate changes";
        return kComErrInvalidParameter;
    }
    const std::vector<uint8_t> size = s.answer(kSetDataSize), stop = s.answer(kSetStopSize);
    if (size.size() != 1 || size[0] != l.dataBits || stop.size() != 1 || stop[0] != l.stopBits) {
        lostText_ = "unsupported line settings";
        return kComErrInvalidParameter;
    }
    lostText_.clear();
    return 0;
}

void NetworkPort::setCts(bool on) {
    if (!session_) return;
    rfc2217::AppendComPort(rfc2217::kSetControl,
                           {on ? rfc2217::kControlHardwareFlow : rfc2217::kControlNoFlow}, &wire_);
    sendWaiting();
}

void NetworkPort::lose(const std::string& text) {
    if (lost_) return;
    lost_ = true;
    lostText_ = text;
}

void NetworkPort::sendWaiting() {
    if (lost_) return;
    for (;;) {
        // Data goes behind the commands already waiting, unless the server holds it.
        if (wire_.empty() && !queued_.empty() && !(session_ && session_->suspended())) {
            const size_t n = std::min(queued_.size(), kEncodeStep);
            if (session_)
                rfc2217::AppendData(queued_.data(), n, &wire_);
            else
                wire_.insert(wire_.end(), queued_.begin(), queued_.begin() + static_cast<long>(n));
            queued_.erase(queued_.begin(), queued_.begin() + static_cast<long>(n));
        }
        if (wire_.empty()) return;
        int err = 0;
        const long n = netos::Send(fd_, wire_.data(), wire_.size(), &err);
        if (n > 0) {
            wire_.erase(wire_.begin(), wire_.begin() + n);
            continue;
        }
        const netos::Failure kind = n < 0 ? netos::Kind(err) : netos::Failure::WouldBlock;
        if (kind == netos::Failure::Interrupted) continue;
        if (kind == netos::Failure::WouldBlock) return;
        lose("connection lost: " + netos::Text(err));
        return;
    }
}

bool NetworkPort::pump() {
    sendWaiting();
    if (lost_) return false;
    uint8_t buf[4096];
    for (;;) {
        const double asked = hooks_.now();
        int err = 0;
        const long n = netos::Receive(fd_, buf, sizeof buf, &err);
        if (n > 0) {
            // Acknowledged at once: a server that holds its next piece of a reply until
            // the last is acknowledged (Nagle) would otherwise wait out a delayed
            // acknowledgement, some 40 ms a reply.
            netos::AcknowledgeAtOnce(fd_);
            if (session_) {
                reply_.clear();
                session_->receive(buf, static_cast<size_t>(n), &arrived_, &reply_);
                if (!reply_.empty()) {
                    wire_.insert(wire_.end(), reply_.begin(), reply_.end());
                    sendWaiting();
                }
            } else {
                arrived_.insert(arrived_.end(), buf, buf + n);
            }
            if (static_cast<size_t>(n) < sizeof buf) {
                emptyAt_ = asked;
                break;
            }
            continue;
        }
        const netos::Failure kind = n < 0 ? netos::Kind(err) : netos::Failure::Other;
        if (kind == netos::Failure::Interrupted) continue;
        if (kind == netos::Failure::WouldBlock) {
            emptyAt_ = asked;
            break;
        }
        lose(n == 0 ? "connection lost" : "connection lost: " + netos::Text(err));
        break;
    }
    // A server that never answers a purge must not silence the line for good.
    if (session_ && session_->dropUntilPurged > 0 &&
        hooks_.now() - purgeSentAt_ > kNetworkAnswerSeconds)
        session_->dropUntilPurged = 0;
    return !lost_;
}

void NetworkPort::poll(double seconds, bool forWrite) {
    if (netos::Wait(fd_, forWrite, seconds)) emptyAt_ = -1;
}

bool NetworkPort::pumpUntil(const std::function<bool()>& done, double deadline, bool idle) {
    for (;;) {
        pump();
        if (done()) return true;
        if (lost_) return false;
        const double left = deadline - hooks_.now();
        if (left <= 0) return false;
        poll(std::min(left, kIdleStep), !wire_.empty());
        if (idle && hooks_.idle) hooks_.idle();
    }
}

bool NetworkPort::fetch(Fetch kind, std::vector<uint8_t>* into) {
    // Held comes from the event loop's news of input: the socket is read then too.
    const bool recent = kind == Fetch::Recent && emptyAt_ >= 0 &&
                        hooks_.now() - emptyAt_ < kRecentlyEmpty && wire_.empty() &&
                        queued_.empty();
    if (!recent) pump();
    into->insert(into->end(), arrived_.begin(), arrived_.end());
    arrived_.clear();
    return !lost_;
}

int NetworkPort::write(const uint8_t* data, int count, double deadline) {
    // A server that went away has closed its end; a send alone would still succeed once.
    if (!pump()) return kComErrPortLost;
    if (count <= 0) return 0;
    int taken = 0;
    while (taken < count) {
        const size_t room = queued_.size() < kMostQueued ? kMostQueued - queued_.size() : 0;
        const size_t n = std::min(room, static_cast<size_t>(count - taken));
        queued_.insert(queued_.end(), data + taken, data + taken + n);
        taken += static_cast<int>(n);
        sendWaiting();
        if (lost_) return taken > 0 ? taken : kComErrPortLost;
        if (taken == count) break;
        const double left = deadline - hooks_.now();
        if (left <= 0) break;
        poll(std::min(left, 0.05), true);
        pump();
    }
    return taken;
}

void NetworkPort::wait(double until) {
    if (lost_) return;
    const double left = until - hooks_.now();
    if (left <= 0) return;
    poll(std::min(left, kIdleStep), !wire_.empty() || !queued_.empty());
}

void NetworkPort::flushInput() {
    // What the socket holds is stale as well: take it in and drop it.
    pump();
    arrived_.clear();
    if (!session_ || lost_) return;
    // And what the server has from the device but not yet sent: dropped there, and what
    // it sent before dropping is dropped here as it comes.
    rfc2217::AppendComPort(rfc2217::kPurgeData, {rfc2217::kPurgeFromDevice}, &wire_);
    ++session_->dropUntilPurged;
    purgeSentAt_ = hooks_.now();
    sendWaiting();
}

void NetworkPort::flushOutput() {
    queued_.clear();
    if (!session_ || lost_) return;
    rfc2217::AppendComPort(rfc2217::kPurgeData, {rfc2217::kPurgeToDevice}, &wire_);
    sendWaiting();
}

}  // namespace kvex
