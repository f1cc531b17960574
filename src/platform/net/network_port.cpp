#include "platform/net/network_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/net/rfc2217.h"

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
int ConnectTo(const addrinfo& a, double deadline, const NetworkPort::Hooks& hooks, int* err) {
    const int fd =
        ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0 && errno != EINPROGRESS) {
        *err = errno;
        ::close(fd);
        return -1;
    }
    for (;;) {
        const double left = deadline - hooks.now();
        pollfd p{fd, POLLOUT, 0};
        const int ms = static_cast<int>(std::ceil(std::clamp(left, 0.0, kIdleStep) * 1000));
        const int r = ::poll(&p, 1, ms);
        if (r > 0) break;
        if (r < 0 && errno != EINTR) {
            *err = errno;
            ::close(fd);
            return -1;
        }
        if (hooks.now() >= deadline) {
            *err = ETIMEDOUT;
            ::close(fd);
            return -1;
        }
        if (hooks.idle) hooks.idle();
    }
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0) soErr = errno;
    if (soErr != 0) {
        *err = soErr;
        ::close(fd);
        return -1;
    }
    return fd;
}

// How a failed connection reads to the operator.
SerialBackend::Opened ConnectFailure(int err) {
    switch (err) {
        case ECONNREFUSED:
            return Refused(kComErrCannotOpenPort, "connection refused");
        case ETIMEDOUT:
            return Refused(kComErrTimeout, "no answer within the time-out");
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EADDRNOTAVAIL:
            return Refused(kComErrCannotOpenPort, "host not reachable");
        default:
            return Refused(kComErrUnknownSystemError, std::strerror(err));
    }
}

}  // namespace

NetworkPort::NetworkPort(int fd, NetworkAddress address, Hooks hooks)
    : fd_(fd), address_(std::move(address)), hooks_(std::move(hooks)) {
    if (address_.rfc2217) session_ = std::make_unique<rfc2217::Session>();
}

NetworkPort::~NetworkPort() {
    if (fd_ >= 0) ::close(fd_);
}

SerialBackend::Opened NetworkPort::Open(const std::string& device, const LineSettings& line,
                                        Hooks hooks) {
    NetworkAddress address;
    std::string why;
    if (!ParseNetworkDevice(device, &address, &why)) return Refused(kComErrInvalidParameter, why);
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
    int fd = -1, err = ETIMEDOUT, firstErr = 0;
    for (const addrinfo* a = lookup->result; a && fd < 0; a = a->ai_next) {
        if (hooks.now() >= deadline) break;
        fd = ConnectTo(*a, deadline, hooks, &err);
        if (fd < 0 && (firstErr == 0 || err == ECONNREFUSED)) firstErr = err;
    }
    if (fd < 0) return ConnectFailure(firstErr != 0 ? firstErr : err);

    const int on = 1;
    // A request is one small write whose reply is awaited: no batching of small packets.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef TCP_USER_TIMEOUT
    const unsigned unacked = kUnacknowledgedMs;
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacked, sizeof unacked);
#endif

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
        const ssize_t n = ::send(fd_, wire_.data(), wire_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            wire_.erase(wire_.begin(), wire_.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        lose(std::string("connection lost: ") + std::strerror(errno));
        return;
    }
}

bool NetworkPort::pump() {
    sendWaiting();
    if (lost_) return false;
    uint8_t buf[4096];
    for (;;) {
        const double asked = hooks_.now();
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
#ifdef TCP_QUICKACK
            // Acknowledged at once: a server that holds its next piece of a reply until
            // the last is acknowledged (Nagle) would otherwise wait out our delayed ACK,
            // some 40 ms a reply. The kernel drops the mode again now and then.
            const int quick = 1;
            ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
#endif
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
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            emptyAt_ = asked;
            break;
        }
        lose(n == 0 ? "connection lost" : std::string("connection lost: ") + std::strerror(errno));
        break;
    }
    // A server that never answers a purge must not silence the line for good.
    if (session_ && session_->dropUntilPurged > 0 &&
        hooks_.now() - purgeSentAt_ > kNetworkAnswerSeconds)
        session_->dropUntilPurged = 0;
    return !lost_;
}

void NetworkPort::poll(double seconds, bool forWrite) {
    pollfd p{fd_, static_cast<short>(POLLIN | (forWrite ? POLLOUT : 0)), 0};
    const double s = std::max(seconds, 0.0);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(s);
    ts.tv_nsec = static_cast<long>((s - static_cast<double>(ts.tv_sec)) * 1e9);
    ::ppoll(&p, 1, &ts, nullptr);
    if (p.revents & POLLIN) emptyAt_ = -1;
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
