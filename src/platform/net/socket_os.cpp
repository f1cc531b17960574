/*
 * Puts the system's TCP socket calls behind one set of functions, written once for Winsock and
 * once for POSIX, so that callers deal in plain int handles and error numbers. OpenStream gives a
 * non-blocking socket, Connect starts the handshake, Wait with forWrite shows when it has ended
 * and PendingError how it went. Send and Receive then move what they can at once, with Wait
 * between them. Error numbers stay the system's own until Kind sorts them and Text words them.
 */
#include "platform/net/socket_os.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>
#include <cmath>

namespace kvex::netos {

#ifdef _WIN32

void Start() {
    // Static initialization runs the lambda once, even when several threads call together; later
    // calls skip it.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

int OpenStream(int family, int* error) {
    const SOCKET s = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        *error = WSAGetLastError();
        return -1;
    }
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
    // A SOCKET is wider than int on 64-bit Windows; the functions below widen the handle back
    // before each use.
    return static_cast<int>(s);
}

int Connect(int fd, const void* address, unsigned length) {
    if (::connect(static_cast<SOCKET>(fd), static_cast<const sockaddr*>(address),
                  static_cast<int>(length)) == 0)
        return 0;
    return WSAGetLastError();
}

int PendingError(int fd) {
    int err = 0;
    int len = sizeof err;
    // Reading SO_ERROR also clears it, so a second call gives 0 even after a failed connect.
    if (::getsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err),
                     &len) != 0)
        return WSAGetLastError();
    return err;
}

void Close(int fd) { ::closesocket(static_cast<SOCKET>(fd)); }

void Tune(int fd, unsigned) {
    const BOOL on = TRUE;
    ::setsockopt(static_cast<SOCKET>(fd), IPPROTO_TCP, TCP_NODELAY,
                 reinterpret_cast<const char*>(&on), sizeof on);
    ::setsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_KEEPALIVE,
                 reinterpret_cast<const char*>(&on), sizeof on);
}

void AcknowledgeAtOnce(int) {}

long Send(int fd, const unsigned char* data, unsigned long count, int* error) {
    // Winsock counts in int, so one call is held to 1 GiB: of 3 GiB offered, at most the first
    // goes and the rest needs further calls.
    const int n = ::send(static_cast<SOCKET>(fd), reinterpret_cast<const char*>(data),
                         static_cast<int>(std::min<unsigned long>(count, 1u << 30)), 0);
    if (n == SOCKET_ERROR) *error = WSAGetLastError();
    return n;
}

long Receive(int fd, unsigned char* data, unsigned long count, int* error) {
    const int n = ::recv(static_cast<SOCKET>(fd), reinterpret_cast<char*>(data),
                         static_cast<int>(std::min<unsigned long>(count, 1u << 30)), 0);
    if (n == SOCKET_ERROR) *error = WSAGetLastError();
    return n;
}

bool Wait(int fd, bool forWrite, double seconds, bool* writable) {
    WSAPOLLFD p{};
    p.fd = static_cast<SOCKET>(fd);
    p.events = static_cast<SHORT>(POLLRDNORM | (forWrite ? POLLWRNORM : 0));
    // Rounded up to whole milliseconds: 0.0004 s becomes 1, where rounding down would give 0 and
    // turn a waiting loop into a busy one.
    const int ms = static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000));
    ::WSAPoll(&p, 1, ms);
    if (writable) *writable = (p.revents & (POLLWRNORM | POLLERR | POLLHUP)) != 0;
    // A hang-up or an error counts as input too, so that the caller goes on to Receive and learns
    // of it there.
    return (p.revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
}

Failure Kind(int e) {
    switch (e) {
        case WSAEWOULDBLOCK:
            return Failure::WouldBlock;
        case WSAEINPROGRESS:
            return Failure::InProgress;
        case WSAEINTR:
            return Failure::Interrupted;
        case WSAECONNREFUSED:
            return Failure::Refused;
        case WSAETIMEDOUT:
            return Failure::TimedOut;
        case WSAEHOSTUNREACH:
        case WSAENETUNREACH:
        case WSAEADDRNOTAVAIL:
            return Failure::Unreachable;
        default:
            return Failure::Other;
    }
}

std::string Text(int e) { return "socket error " + std::to_string(e); }

#else

void Start() {}

int OpenStream(int family, int* error) {
    // SOCK_CLOEXEC keeps programs started from this one from inheriting the connection and holding
    // it open.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) *error = errno;
    return fd;
}

int Connect(int fd, const void* address, unsigned length) {
    if (::connect(fd, static_cast<const sockaddr*>(address), length) == 0) return 0;
    return errno;
}

int PendingError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

void Close(int fd) { ::close(fd); }

// The results are not looked at: a connection whose system refuses an option goes on without it.
// An unackedMs of 0 leaves the system's own limit in force.
void Tune(int fd, unsigned unackedMs) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef TCP_USER_TIMEOUT
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unackedMs, sizeof unackedMs);
#else
    (void)unackedMs;
#endif
}

void AcknowledgeAtOnce(int fd) {
#ifdef TCP_QUICKACK
    // The kernel leaves this mode again now and then: set at every piece.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    (void)fd;
#endif
}

long Send(int fd, const unsigned char* data, unsigned long count, int* error) {
    // Without MSG_NOSIGNAL a send to a peer that has closed raises SIGPIPE, which by default ends
    // the program; with it the call fails with EPIPE, which Kind gives as Other.
    const ssize_t n = ::send(fd, data, count, MSG_NOSIGNAL);
    if (n < 0) *error = errno;
    return static_cast<long>(n);
}

long Receive(int fd, unsigned char* data, unsigned long count, int* error) {
    const ssize_t n = ::recv(fd, data, count, 0);
    if (n < 0) *error = errno;
    return static_cast<long>(n);
}

bool Wait(int fd, bool forWrite, double seconds, bool* writable) {
    // revents starts at 0, so a wait that times out reports neither input nor room.
    pollfd p{fd, static_cast<short>(POLLIN | (forWrite ? POLLOUT : 0)), 0};
    const double s = std::max(seconds, 0.0);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(s);
    ts.tv_nsec = static_cast<long>((s - static_cast<double>(ts.tv_sec)) * 1e9);
    ::ppoll(&p, 1, &ts, nullptr);
    if (writable) *writable = (p.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
    return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

Failure Kind(int e) {
    switch (e) {
        // Where the two names share one value, as on Linux, a second equal case label would not
        // compile, hence the test below.
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return Failure::WouldBlock;
        case EINPROGRESS:
            return Failure::InProgress;
        case EINTR:
            return Failure::Interrupted;
        case ECONNREFUSED:
            return Failure::Refused;
        case ETIMEDOUT:
            return Failure::TimedOut;
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EADDRNOTAVAIL:
            return Failure::Unreachable;
        default:
            return Failure::Other;
    }
}

std::string Text(int e) { return std::strerror(e); }

#endif

}  // namespace kvex::netos
