#include "platform/console/console_provider.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "sensor/sensor_pair.h"

namespace kvex {

namespace {

struct Port {
    int fd = -1;
    kvexsim::SensorPair* sim = nullptr;  // owned by the provider, kept over a reopen
    std::vector<uint8_t> inq;
    double timeout = 2.0;
    ComCallbackPtr cb = nullptr;
    void* cbData = nullptr;
    int mask = 0;
    int notify = 0;
    bool inCallback = false;
    bool writtenSinceFlush = false;
    bool cts = false;
    double byteSeconds = 0;  // on the wire, 10 bits a byte
    // When the driver was last found holding no input (a read that got less than it
    // asked for, a wait that ended without input, a flush); below 0: ask it again.
    double emptyAt = -1;
    // When what was written so far has left at the line's rate.
    double outputGoneAt = 0;
};

// Written bytes may sit this long past their time on the wire (a driver's or adapter's
// hand-over) before an output flush is taken to have nothing left to drop.
constexpr double kOutputLeaveSlack = 0.002;

bool SpeedOf(long baud, speed_t* speed) {
    static const std::pair<long, speed_t> kSpeeds[] = {
        {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    };
    for (const auto& s : kSpeeds) {
        if (s.first == baud) {
            *speed = s.second;
            return true;
        }
    }
    return false;
}

// The operating system's reason with what the user can do about it.
std::string OpenErrorText(const std::string& device, int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return device + ": permission denied: add the user to the dialout group";
        case EBUSY:
        case EWOULDBLOCK:
            return device + ": device or resource busy: another program has the port open";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return device + ": no such device: is the adapter plugged in?";
        case ENOTTY:
            return device + ": not a serial device";
        default:
            return device + ": " + std::strerror(err);
    }
}

int OpenErrorCode(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return kComErrNoSerialPortFound;
        case EACCES:
        case EPERM:
        case EBUSY:
        case EWOULDBLOCK:
        case ENOTTY:
            return kComErrCannotOpenPort;
        default:
            return kComErrUnknownSystemError;
    }
}

}  // namespace

struct ConsoleProvider::Impl {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::map<int, Port> ports;
    // The simulated pair stays plugged to its port number: a rate change closes and
    // reopens the port and must find the same pair, at the rate it switched to.
    std::map<int, std::unique_ptr<kvexsim::SensorPair>> pairs;
    std::function<std::string(int)> resolver;
    std::function<void(kvexsim::SensorPair&)> simHook;
    std::string projectDir;
    std::string openError;
    // Kept between calls: the serial calls sit between a reply and the next request.
    std::vector<pollfd> pollFds;
    std::vector<Port*> pollPorts;
    std::vector<int> numbers;
    long driverCalls = 0;

    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    Port* port(int n) {
        auto it = ports.find(n);
        return it == ports.end() ? nullptr : &it->second;
    }

    // Moves whatever has arrived into the port's queue. A terminal that went away
    // (the adapter pulled, the far end of a pty closed) simply delivers nothing more.
    void pull(Port& p) {
        if (p.sim) {
            const double t = now();
            p.sim->advance(t);
            p.sim->read(t, &p.inq);
            return;
        }
        // Within a byte time of finding the driver empty not one more byte can have
        // come in whole: asking now would be a call that finds nothing, and answering
        // from the queue is answering as of that moment. A wait that saw input ends it.
        if (nothingNewSince(p)) return;
        uint8_t buf[4096];
        for (;;) {
            const double asked = now();
            ++driverCalls;
            const ssize_t n = ::read(p.fd, buf, sizeof buf);
            if (n > 0) {
                p.inq.insert(p.inq.end(), buf, buf + n);
                // Less than asked for is all the driver had: asking again would only
                // cost a call that finds nothing.
                if (static_cast<size_t>(n) < sizeof buf) {
                    p.emptyAt = asked;
                    break;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || errno == EAGAIN) p.emptyAt = asked;
            break;
        }
    }

    bool nothingNewSince(const Port& p) const {
        return p.emptyAt >= 0 && now() - p.emptyAt < p.byteSeconds;
    }

    // Sleeps until input may have arrived on a port (or `seconds` passed).
    void wait(double seconds, int only = 0) {
        if (seconds <= 0) return;
        std::vector<pollfd>& fds = pollFds;
        fds.clear();
        pollPorts.clear();
        double next = now() + seconds;
        for (auto& [n, p] : ports) {
            if (only && n != only) continue;
            if (p.fd >= 0) {
                fds.push_back({p.fd, POLLIN, 0});
                pollPorts.push_back(&p);
            }
            if (p.sim) {
                // Wake when the bytes the receive callback waits for are all in, not
                // at every byte on the way.
                const int missing = std::max(1, p.notify) - static_cast<int>(p.inq.size());
                double due = p.sim->nextArrival();
                if (p.cb && missing > 1) due += (missing - 1) * p.byteSeconds;
                next = std::min(next, due);
            }
        }
        const double left = std::max(0.0, next - now());
        if (left <= 0) return;
        // To the microsecond: a reply's last byte is due well inside a millisecond,
        // and rounding every wait up would cost a tenth of each sample.
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(left);
        ts.tv_nsec = static_cast<long>((left - static_cast<double>(ts.tv_sec)) * 1e9);
        if (fds.empty()) {
            ::nanosleep(&ts, nullptr);
            return;
        }
        const double timeoutAt = now() + left;
        const int ready = ::ppoll(fds.data(), fds.size(), &ts, nullptr);
        // A wait that ran out found no input at its end; one that saw some must read.
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & POLLIN)
                pollPorts[i]->emptyAt = -1;
            else if (ready == 0)
                pollPorts[i]->emptyAt = timeoutAt;
        }
        // A hung-up terminal reports POLLHUP at once; do not spin on it.
        for (const pollfd& f : fds) {
            if (f.revents & (POLLHUP | POLLERR)) {
                ::nanosleep(&ts, nullptr);
                break;
            }
        }
    }

    bool ready(const Port& p) const {
        return p.cb && !p.inCallback && (p.mask & LWRS_RECEIVE) &&
               static_cast<int>(p.inq.size()) >= std::max(1, p.notify);
    }
};

ConsoleProvider::ConsoleProvider() : d_(std::make_unique<Impl>()) {
#ifdef __linux__
    // The waits are timed to the microsecond (a reply's last byte, a request's pace); the
    // kernel's default slack would let each of them run 50 us late, a share of every sample.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

ConsoleProvider::~ConsoleProvider() {
    std::vector<int> open;
    for (auto& [n, p] : d_->ports) open.push_back(n);
    for (int n : open) CloseCom(n);
}

void ConsoleProvider::setPortResolver(std::function<std::string(int)> resolver) {
    d_->resolver = std::move(resolver);
}
void ConsoleProvider::setSimulatorHook(std::function<void(kvexsim::SensorPair&)> hook) {
    d_->simHook = std::move(hook);
}
void ConsoleProvider::setProjectDir(std::string dir) { d_->projectDir = std::move(dir); }
const std::string& ConsoleProvider::lastOpenError() const { return d_->openError; }
long ConsoleProvider::driverCalls() const { return d_->driverCalls; }

int ConsoleProvider::ProcessSystemEvents() {
    bool any = false;
    for (auto& [n, p] : d_->ports) {
        d_->pull(p);
        any = any || d_->ready(p);
    }
    if (!any) {
        d_->wait(0.002);
        for (auto& [n, p] : d_->ports) d_->pull(p);
    }
    std::vector<int>& numbers = d_->numbers;
    numbers.clear();
    for (auto& [n, p] : d_->ports) numbers.push_back(n);
    for (int n : numbers) {
        Port* p = d_->port(n);
        if (!p || !d_->ready(*p)) continue;
        p->inCallback = true;
        p->cb(n, LWRS_RECEIVE, p->cbData);
        if ((p = d_->port(n))) p->inCallback = false;  // the callback may close the port
    }
    return 0;
}

double ConsoleProvider::Timer() { return d_->now(); }

void ConsoleProvider::Delay(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string ConsoleProvider::ComDeviceName(int port) {
    if (d_->resolver) {
        std::string dev = d_->resolver(port);
        if (!dev.empty()) return dev;
    }
    return "/dev/ttyS" + std::to_string(port - 1);
}

int ConsoleProvider::OpenComConfig(int port, const std::string& deviceName, long baud, int parity,
                                   int dataBits, int stopBits, int, int) {
    d_->openError.clear();
    if (port < 1 || port > 255) return kComErrInvalidPortNumber;
    speed_t speed{};
    if (!SpeedOf(baud, &speed) || parity < 0 || parity > 2 || dataBits < 5 || dataBits > 8 ||
        stopBits < 1 || stopBits > 2) {
        d_->openError = "unsupported line settings";
        return kComErrInvalidParameter;
    }
    if (d_->port(port)) CloseCom(port);
    const std::string dev = deviceName.empty() ? ComDeviceName(port) : deviceName;
    Port p;
    if (dev == kConsoleSimulatorDevice) {
        auto& pair = d_->pairs[port];
        if (!pair) {
            // The pair starts at the rate it is first opened at, as a sensor set up
            // for that line would; after that only its rate-change command moves it.
            kvexsim::Options options;
            // The request crosses the line at its rate too, as on a real line: rates seen
            // here are the rates a real pair gives.
            options.pacedRequests = true;
            const auto& rates = kvexsim::BaudTable();
            const auto at = std::find(rates.begin(), rates.end(), baud);
            if (at != rates.end()) options.baudIndex = static_cast<int>(at - rates.begin());
            pair = std::make_unique<kvexsim::SensorPair>(options);
            if (d_->simHook) d_->simHook(*pair);
        }
        p.sim = pair.get();
        p.sim->setLineBaud(baud);
        p.byteSeconds = 10.0 / static_cast<double>(baud);
        d_->ports[port] = std::move(p);
        return 0;
    }

    const int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    auto fail = [&](int err, int keepFd) {
        d_->openError = OpenErrorText(dev, err);
        if (keepFd >= 0) ::close(keepFd);
        return OpenErrorCode(err);
    };
    if (fd < 0) return fail(errno, -1);
    // One program per line: a second one would steal half of every reply.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno, fd);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail(errno, fd);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[dataBits - 5];
    if (parity == 1) tio.c_cflag |= PARENB | PARODD;
    if (parity == 2) tio.c_cflag |= PARENB;
    if (stopBits == 2) tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail(errno, fd);
    ::ioctl(fd, TIOCEXCL);
    p.fd = fd;
    p.byteSeconds = 10.0 / static_cast<double>(baud);
    d_->ports[port] = std::move(p);
    return 0;
}

int ConsoleProvider::CloseCom(int port) {
    auto it = d_->ports.find(port);
    if (it == d_->ports.end()) return kComErrPortNotOpen;
    if (it->second.fd >= 0) {
        ::ioctl(it->second.fd, TIOCNXCL);
        ::close(it->second.fd);
    }
    d_->ports.erase(it);
    return 0;
}

int ConsoleProvider::SetComTime(int port, double seconds) {
    Port* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    if (!(seconds >= 0)) return kComErrInvalidParameter;
    p->timeout = seconds;
    return 0;
}

int ConsoleProvider::SetCTSMode(int port, int mode) {
    Port* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    p->cts = mode != 0;
    if (p->fd >= 0) {
        termios tio{};
        if (::tcgetattr(p->fd, &tio) == 0) {
            if (mode)
                tio.c_cflag |= CRTSCTS;
            else
                tio.c_cflag &= ~CRTSCTS;
            ::tcsetattr(p->fd, TCSANOW, &tio);
        }
    }
    return 0;
}

int ConsoleProvider::ComWrt(int port, const uint8_t* data, int count) {
    Port* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    if (count <= 0) return 0;
    if (!data) return kComErrInvalidParameter;
    if (p->sim) {
        p->sim->write(data, static_cast<size_t>(count), d_->now());
        return count;
    }
    const double deadline = d_->now() + p->timeout;
    p->writtenSinceFlush = true;
    int done = 0;
    while (done < count) {
        ++d_->driverCalls;
        const ssize_t n = ::write(p->fd, data + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        const double left = deadline - d_->now();
        if (left <= 0) break;
        pollfd f{p->fd, POLLOUT, 0};
        ::poll(&f, 1, static_cast<int>(std::ceil(std::min(left, 0.05) * 1000)));
    }
    if (done > 0) p->outputGoneAt = std::max(d_->now(), p->outputGoneAt) + done * p->byteSeconds;
    if (done == 0) return kComErrTimeout;
    return done;
}

int ConsoleProvider::ComRd(int port, uint8_t* data, int count) {
    Port* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    if (count <= 0) return 0;
    if (!data) return kComErrInvalidParameter;
    const double deadline = d_->now() + p->timeout;
    // What is queued already is the oldest input: no need to ask the driver for more.
    for (;;) {
        if (static_cast<int>(p->inq.size()) < count) d_->pull(*p);
        if (static_cast<int>(p->inq.size()) >= count) break;
        const double left = deadline - d_->now();
        if (left <= 0) break;
        d_->wait(std::min(left, 0.01), port);
    }
    const int n = std::min(count, static_cast<int>(p->inq.size()));
    std::copy(p->inq.begin(), p->inq.begin() + n, data);
    p->inq.erase(p->inq.begin(), p->inq.begin() + n);
    return n;
}

int ConsoleProvider::FlushInQ(int port) {
    Port* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    // The driver's flush drops what a read would have fetched first, unless the driver
    // was found empty too short a while ago to hold anything; the simulated pair has no
    // driver, so what it delivered by now is fetched to be dropped.
    if (p->fd >= 0) {
        if (!d_->nothingNewSince(*p)) {
            const double asked = d_->now();
            ++d_->driverCalls;
            if (::tcflush(p->fd, TCIFLUSH) == 0) p->emptyAt = asked;
        }
    } else {
        d_->pull(*p);
    }
    p->inq.clear();
    return 0;
}

int ConsoleProvider::FlushOutQ(int port) {
    Port* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    // Nothing written since the last flush leaves nothing to drop (the loops flush before
    // every request), nor does output that has had its time on the wire when nothing
    // (CTS) can hold it back.
    const bool mayBeQueued =
        p->writtenSinceFlush && (p->cts || d_->now() < p->outputGoneAt + kOutputLeaveSlack);
    if (p->fd >= 0 && mayBeQueued) {
        ++d_->driverCalls;
        if (::tcflush(p->fd, TCOFLUSH) == 0) p->outputGoneAt = d_->now();
    }
    p->writtenSinceFlush = false;
    return 0;
}

int ConsoleProvider::GetInQLen(int port) {
    Port* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    d_->pull(*p);
    return static_cast<int>(p->inq.size());
}

int ConsoleProvider::InstallComCallback(int port, int eventMask, int notifyCount, int,
                                        ComCallbackPtr cb, void* data) {
    Port* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    if (notifyCount < 0) return kComErrInvalidParameter;
    p->cb = cb;
    p->cbData = data;
    p->mask = eventMask;
    p->notify = notifyCount;
    return 0;
}

std::string ConsoleProvider::GetProjectDir() {
    if (!d_->projectDir.empty()) return d_->projectDir;
    // As the station: beside the program when that is writable (a build tree, a
    // portable install), else the user's configuration directory of the station.
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<size_t>(n));
        dir = dir.substr(0, dir.find_last_of('/'));
        if (!dir.empty() && ::access(dir.c_str(), W_OK) == 0) return dir;
    }
    std::string conf;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        conf = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        conf = std::string(h) + "/.config";
    } else {
        return ".";
    }
    return conf + "/kvex-zr-ms-scope";
}

}  // namespace kvex
