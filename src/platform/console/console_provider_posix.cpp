#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/console/console_provider.h"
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

#include "platform/console/console_state.h"
#include "platform/console/program_launch_posix.h"
#include "platform/net/network_port.h"
#include "platform/network_device.h"
#include "sensor/sensor_pair.h"

extern char** environ;

namespace kvex {

namespace {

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

// The tool's own words for a refused device, with what the user can do about it.
std::string OpenErrorText(const std::string& device, SerialOpenCause cause,
                          const std::string& osText) {
    switch (cause) {
        case SerialOpenCause::Permission:
            return device + ": permission denied: add the user to the dialout group";
        case SerialOpenCause::Busy:
            return device + ": device or resource busy: another program has the port open";
        case SerialOpenCause::Missing:
            return device + ": no such device: is the adapter plugged in?";
        case SerialOpenCause::NotSerial:
            return device + ": not a serial device";
        case SerialOpenCause::BadSettings:
            return "unsupported line settings";
        default:
            return device + ": " + osText;
    }
}

}  // namespace

// A device of this back end: a terminal or the simulated pair.
class ConsoleDevice : public PortDevice {
public:
    ConsoleDevice(ConsoleProvider::Impl& d, int port, long baud);
    ~ConsoleDevice() override;
    virtual int fd() const { return -1; }
    virtual kvexsim::SensorPair* sim() const { return nullptr; }
    void wait(double until) override;

    ConsoleProvider::Impl& d;
    const int port;
    double byteSeconds;
    // When the driver was last found holding no input (a read that got less than it
    // asked for, a wait that ended without input, a flush); below 0: ask it again.
    double emptyAt = -1;
    bool hungUp = false;
};

struct ConsoleProvider::Impl : ConsoleState {
    ConsoleProvider& self;
    std::map<int, ConsoleDevice*> open;
    // Kept between calls: the serial calls sit between a reply and the next request.
    std::vector<pollfd> pollFds;
    std::vector<ConsoleDevice*> pollDevices;
    std::map<int, pid_t> children;
    int nextChild = 1;

    explicit Impl(ConsoleProvider& s) : self(s) {}

    bool nothingNewSince(const ConsoleDevice& p) const {
        return p.emptyAt >= 0 && now() - p.emptyAt < p.byteSeconds;
    }

    // Sleeps until input may have arrived on a port (or `seconds` passed).
    void wait(double seconds, int only = 0) {
        if (seconds <= 0) return;
        std::vector<pollfd>& fds = pollFds;
        fds.clear();
        pollDevices.clear();
        double next = now() + seconds;
        for (auto& [n, p] : open) {
            if (only && n != only) continue;
            if (p->fd() >= 0 && !p->hungUp) {
                fds.push_back({p->fd(), POLLIN, 0});
                pollDevices.push_back(p);
            }
            if (p->sim()) {
                // Wake when the bytes the receive callback waits for are all in, not
                // at every byte on the way.
                const int missing = self.bytesShortOfNotify(n);
                double due = p->sim()->nextArrival();
                if (missing > 1) due += (missing - 1) * p->byteSeconds;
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
        // A hung-up terminal (the adapter pulled, the far end of a pty closed) is gone.
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & POLLIN)
                pollDevices[i]->emptyAt = -1;
            else if (ready == 0)
                pollDevices[i]->emptyAt = timeoutAt;
            if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) pollDevices[i]->hungUp = true;
        }
    }
};

ConsoleDevice::ConsoleDevice(ConsoleProvider::Impl& impl, int number, long baud)
    : d(impl), port(number), byteSeconds(10.0 / static_cast<double>(baud)) {
    d.open[port] = this;
}
ConsoleDevice::~ConsoleDevice() {
    auto it = d.open.find(port);
    if (it != d.open.end() && it->second == this) d.open.erase(it);
}
void ConsoleDevice::wait(double until) {
    const double left = until - d.now();
    d.wait(std::min(left, 0.01), port);
}

namespace {

class TerminalDevice : public ConsoleDevice {
public:
    TerminalDevice(ConsoleProvider::Impl& impl, int number, long baud, int fd)
        : ConsoleDevice(impl, number, baud), fd_(fd) {}
    ~TerminalDevice() override {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    int fd() const override { return fd_; }

    int setLine(const LineSettings& line) override {
        speed_t speed{};
        if (!SpeedOf(line.baud, &speed) || line.parity > 2) return kComErrInvalidParameter;
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0) return kComErrInvalidParameter;
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
        tio.c_cflag |= kSizes[line.dataBits - 5];
        if (line.parity == 1) tio.c_cflag |= PARENB | PARODD;
        if (line.parity == 2) tio.c_cflag |= PARENB;
        if (line.stopBits == 2) tio.c_cflag |= CSTOPB;
        if (cts_) tio.c_cflag |= CRTSCTS;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return kComErrInvalidParameter;
        byteSeconds = 10.0 / static_cast<double>(line.baud);
        return 0;
    }

    void setCts(bool on) override {
        cts_ = on;
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0) return;
        if (on)
            tio.c_cflag |= CRTSCTS;
        else
            tio.c_cflag &= ~CRTSCTS;
        ::tcsetattr(fd_, TCSANOW, &tio);
    }

    bool fetch(Fetch, std::vector<uint8_t>* into) override {
        // Within a byte time of finding the driver empty not one more byte can have
        // come in whole: asking now would be a call that finds nothing, and answering
        // from the queue is answering as of that moment. A wait that saw input ends it.
        if (!hungUp && d.nothingNewSince(*this)) return true;
        uint8_t buf[4096];
        for (;;) {
            const double asked = d.now();
            ++d.driverCalls;
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                into->insert(into->end(), buf, buf + n);
                // Less than asked for is all the driver had: asking again would only
                // cost a call that finds nothing.
                if (static_cast<size_t>(n) < sizeof buf) {
                    emptyAt = asked;
                    break;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV || errno == EBADF))
                return false;
            // A terminal that hung up reads as empty: nothing more will come.
            if (hungUp) return false;
            if (n == 0 || errno == EAGAIN) emptyAt = asked;
            break;
        }
        return true;
    }

    int write(const uint8_t* data, int count, double deadline) override {
        int done = 0;
        while (done < count) {
            ++d.driverCalls;
            const ssize_t n = ::write(fd_, data + done, static_cast<size_t>(count - done));
            if (n > 0) {
                done += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV))
                return done > 0 ? done : kComErrPortLost;
            if (n < 0 && errno != EAGAIN) break;
            const double left = deadline - d.now();
            if (left <= 0) break;
            pollfd f{fd_, POLLOUT, 0};
            ::poll(&f, 1, static_cast<int>(std::ceil(std::min(left, 0.05) * 1000)));
        }
        return done;
    }

    void flushInput() override {
        // The driver's flush drops what a read would have fetched first, unless the
        // driver was found empty too short a while ago to hold anything.
        if (d.nothingNewSince(*this)) return;
        const double asked = d.now();
        ++d.driverCalls;
        if (::tcflush(fd_, TCIFLUSH) == 0) emptyAt = asked;
    }

    void flushOutput() override {
        ++d.driverCalls;
        ::tcflush(fd_, TCOFLUSH);
    }

private:
    int fd_;
    bool cts_ = false;
};

// The simulated pair, paced in real time; it has no driver to ask or flush.
class PairDevice : public ConsoleDevice {
public:
    PairDevice(ConsoleProvider::Impl& impl, int number, long baud, kvexsim::SensorPair* pair)
        : ConsoleDevice(impl, number, baud), pair_(pair) {}
    kvexsim::SensorPair* sim() const override { return pair_; }

    int setLine(const LineSettings& line) override {
        pair_->setLineBaud(line.baud);
        byteSeconds = 10.0 / static_cast<double>(line.baud);
        return 0;
    }
    bool fetch(Fetch, std::vector<uint8_t>* into) override {
        const double t = d.now();
        pair_->advance(t);
        pair_->read(t, into);
        return true;
    }
    int write(const uint8_t* data, int count, double) override {
        if (count > 0) pair_->write(data, static_cast<size_t>(count), d.now());
        return count;
    }
    void flushInput() override {}
    void flushOutput() override {}

private:
    kvexsim::SensorPair* pair_;
};

// A line behind a device server; the loop waits on its socket as on a terminal.
class NetDevice : public ConsoleDevice {
public:
    NetDevice(ConsoleProvider::Impl& impl, int number, long baud, std::unique_ptr<NetworkPort> net)
        : ConsoleDevice(impl, number, baud), net_(std::move(net)) {}
    int fd() const override { return net_->handle(); }
    int setLine(const LineSettings& line) override {
        byteSeconds = 10.0 / static_cast<double>(line.baud);
        return net_->setLine(line);
    }
    void setCts(bool on) override { net_->setCts(on); }
    bool fetch(Fetch kind, std::vector<uint8_t>* into) override {
        ++d.driverCalls;
        return net_->fetch(kind, into);
    }
    int write(const uint8_t* data, int count, double deadline) override {
        ++d.driverCalls;
        return net_->write(data, count, deadline);
    }
    void wait(double until) override { net_->wait(until); }
    void flushInput() override { net_->flushInput(); }
    void flushOutput() override { net_->flushOutput(); }
    std::string lostDetail() const override { return net_->lostDetail(); }

private:
    std::unique_ptr<NetworkPort> net_;
};

}  // namespace

ConsoleProvider::ConsoleProvider()
    : SerialPorts(static_cast<SerialBackend&>(*this)), d_(std::make_unique<Impl>(*this)) {
#ifdef __linux__
    // The waits are timed to the microsecond (a reply's last byte, a request's pace); the
    // kernel's default slack would let each of them run 50 us late, a share of every sample.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

ConsoleProvider::~ConsoleProvider() {
    closeAll();  // the devices go before what they report to
    for (auto& [h, pid] : d_->children) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

ConsoleState& ConsoleProvider::state() { return *d_; }
const ConsoleState& ConsoleProvider::state() const { return *d_; }

void ConsoleProvider::waitForInput(double seconds) { d_->wait(seconds); }

std::string ConsoleProvider::defaultDevice(int port) {
    return "/dev/ttyS" + std::to_string(port - 1);
}

SerialBackend::Opened ConsoleProvider::open(int port, const std::string& dev,
                                            const LineSettings& line, int) {
    Opened o;
    speed_t speed{};
    if (!SpeedOf(line.baud, &speed) || line.parity > 2) {
        o.cause = SerialOpenCause::BadSettings;
        d_->openError = OpenErrorText(dev, o.cause, {});
        return o;
    }
    if (dev == kConsoleSimulatorDevice) {
        kvexsim::SensorPair& pair = d_->pairOn(port, line.baud);
        auto device = std::make_unique<PairDevice>(*d_, port, line.baud, &pair);
        device->setLine(line);
        o.cause = SerialOpenCause::Opened;
        o.device = std::move(device);
        return o;
    }

    if (IsNetworkDeviceName(dev)) {
        NetworkPort::Hooks hooks;
        hooks.now = [this] { return d_->now(); };
        Opened net = NetworkPort::Open(dev, line, std::move(hooks));
        if (!net.device) {
            d_->openError = dev + ": " + net.detail;
            return net;
        }
        std::unique_ptr<NetworkPort> device(static_cast<NetworkPort*>(net.device.release()));
        o.cause = SerialOpenCause::Opened;
        o.device = std::make_unique<NetDevice>(*d_, port, line.baud, std::move(device));
        return o;
    }

    auto fail = [&](int err, int fd) {
        o.cause = OpenCauseOfErrno(err);
        o.osText = std::strerror(err);
        d_->openError = OpenErrorText(dev, o.cause, o.osText);
        if (fd >= 0) ::close(fd);
        return std::move(o);
    };
    const int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno, -1);
    // One program per line: a second one would steal half of every reply.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno, fd);
    if (!::isatty(fd)) return fail(ENOTTY, fd);
    auto device = std::make_unique<TerminalDevice>(*d_, port, line.baud, fd);
    if (device->setLine(line) != 0) {
        const int err = errno;
        device.reset();  // closes the terminal
        o.cause = OpenCauseOfErrno(err);
        o.osText = std::strerror(err);
        d_->openError = OpenErrorText(dev, o.cause, o.osText);
        return o;
    }
    ::ioctl(fd, TIOCEXCL);
    o.cause = SerialOpenCause::Opened;
    o.device = std::move(device);
    return o;
}

// ---- system ----------------------------------------------------------------------------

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

int ConsoleProvider::LaunchExecutableEx(const std::string& program, int, int* handle) {
    std::vector<std::string> args = SplitCommand(program);
    if (args.empty()) return -1;
    std::string exe;
    if (args[0].front() == '/') {
        if (Executable(args[0])) exe = args[0];
    } else if (args[0].find('/') == std::string::npos) {
        // Only the search path's absolute folders, never the working folder.
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "";
        size_t from = 0;
        while (exe.empty() && from <= dirs.size()) {
            size_t to = dirs.find(':', from);
            if (to == std::string::npos) to = dirs.size();
            const std::string dir = dirs.substr(from, to - from);
            if (!dir.empty() && dir.front() == '/' && Executable(dir + "/" + args[0]))
                exe = dir + "/" + args[0];
            from = to + 1;
        }
    }
    if (exe.empty()) return -1;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    const int h = d_->nextChild++;
    d_->children[h] = pid;
    if (handle) *handle = h;
    return 0;
}

int ConsoleProvider::TerminateExecutable(int handle) {
    auto it = d_->children.find(handle);
    if (it == d_->children.end()) return -1;
    const pid_t pid = it->second;
    d_->children.erase(it);
    ::kill(pid, SIGTERM);
    // Given a second to end, then stopped for good.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return 0;
}

}  // namespace kvex
