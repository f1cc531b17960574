// kvex-sensor-sim: the simulated sensor pair on a pseudo-terminal.
//
// Prints the terminal's path as the first line of stdout and serves it in real time
// until SIGTERM or SIGINT. A pseudo-terminal has no line rate, so the station's baud
// setting has no effect here: both directions are paced at the sensor's own rate
// (--baud-index, changed by the rate-change command). A request crosses the terminal at
// once, and the pair counts its bytes as arriving one byte time apart; requests are
// accepted at any rate.
//
// Paced bytes leave in chunks, as a UART's FIFO or a USB adapter's latency timer hands
// them over: the bytes due within 4 ms of the first waiting one are written together
// when the last of them is due. No byte leaves before its time, none waits longer than
// the window, and a reply's last byte keeps its exact time. --per-byte writes each byte
// on its own.
//
// --follow-line-rate takes the rate the terminal is set to (by the station, or by a
// device server in front of it) as the line's: bytes between the station and a pair
// at another rate are lost, as on a real line.
//
// --turnaround-file PATH writes, at the end, the time from the last byte of each reply
// to the first byte of the next request, in microseconds, one a line: the station's
// share of the line's cycle.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sensor/sensor_pair.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void Usage() {
    std::fprintf(stderr,
                 "usage: kvex-sensor-sim [--link PATH] [--baud-index N] [--unpaced] [--per-byte]\n"
                 "                       [--ccd-type N] [--real-pixels N] [--virtual-pixels N]\n"
                 "                       [--adc-max N] [--model-master N] [--model-slave N]\n"
                 "                       [--state-file PATH] [--seed N] [--fault KIND[:ARG]]...\n"
                 "                       [--turnaround-file PATH] [--reply-sync WORD]\n"
                 "                       [--follow-line-rate]\n"
                 "fault kinds: no-reply late short long garbled wrong-command empty-calib\n"
                 "             (ARG: the command it hits, default every command)\n"
                 "             cable-pulled (ARG: requests served before the cable goes)\n"
                 "--reply-sync: the word every reply frame but the line check's echo starts\n"
                 "             with (default 0x00AA)\n");
}

bool ParseInt(const char* s, long* out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 0);
    if (errno != 0 || end == s || *end != '\0') return false;
    *out = v;
    return true;
}

bool ParseFault(const std::string& arg, kvexsim::FaultSpec* f) {
    static const struct {
        const char* name;
        kvexsim::Fault kind;
    } kinds[] = {
        {"no-reply", kvexsim::Fault::NoReply},
        {"late", kvexsim::Fault::LateReply},
        {"short", kvexsim::Fault::ShortFrame},
        {"long", kvexsim::Fault::LongFrame},
        {"garbled", kvexsim::Fault::Garbled},
        {"wrong-command", kvexsim::Fault::WrongCommand},
        {"empty-calib", kvexsim::Fault::EmptyCalibPage},
        {"cable-pulled", kvexsim::Fault::CablePulled},
    };
    const size_t colon = arg.find(':');
    const std::string name = arg.substr(0, colon);
    for (const auto& k : kinds) {
        if (name != k.name) continue;
        f->kind = k.kind;
        if (colon != std::string::npos) {
            long v = 0;
            if (!ParseInt(arg.c_str() + colon + 1, &v) || v < 0) return false;
            if (k.kind == kvexsim::Fault::CablePulled) {
                f->afterFrames = static_cast<int>(v);
            } else {
                f->command = static_cast<int>(v);
            }
        }
        return true;
    }
    return false;
}

constexpr double kChunkSeconds = 0.004;

double Now() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

// How late a timed wake-up comes on this machine: an estimate of its 90th percentile,
// moved a step towards each new lateness (up when later, down when earlier).
class WakeLateness {
public:
    double lead() const { return estimate_; }
    void note(double late) {
        constexpr double kStep = 2e-6, kQuantile = 0.9, kMost = 0.001;
        estimate_ += late > estimate_ ? kStep * kQuantile : -kStep * (1 - kQuantile);
        estimate_ = std::min(std::max(estimate_, 0.0), kMost);
    }

private:
    double estimate_ = 100e-6;
};

// The rate a terminal is set to; 0 when it has none of the pair's rates.
long TerminalRate(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return 0;
    switch (cfgetospeed(&t)) {
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

// Writes what it can; a full queue with nobody reading drops bytes like an open line.
void Emit(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __linux__
    // A reply's bytes are due to the microsecond; the default timer slack would hand each
    // chunk over up to 50 us late and stretch the line's cycle.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    kvexsim::Options opt;
    opt.pacedRequests = true;  // the terminal carries a request at once; the pair paces it
    std::vector<kvexsim::FaultSpec> faults;
    std::string link, turnaroundFile;
    bool perByte = false;
    bool followLineRate = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](long* v) {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], v)) return false;
            ++i;
            return true;
        };
        long v = 0;
        bool ok = true;
        if (a == "--unpaced") {
            opt.paced = false;
        } else if (a == "--per-byte") {
            perByte = true;
        } else if (a == "--follow-line-rate") {
            followLineRate = true;
        } else if (a == "--link" || a == "--state-file" || a == "--fault" ||
                   a == "--turnaround-file") {
            if (i + 1 >= argc) {
                ok = false;
            } else {
                const std::string arg = argv[++i];
                if (a == "--link") {
                    link = arg;
                } else if (a == "--turnaround-file") {
                    turnaroundFile = arg;
                } else if (a == "--state-file") {
                    opt.stateFile = arg;
                } else {
                    kvexsim::FaultSpec f;
                    ok = ParseFault(arg, &f);
                    faults.push_back(f);
                }
            }
        } else if (a == "--baud-index" && (ok = value(&v))) {
            ok = v >= 0 && v <= 4;
            opt.baudIndex = static_cast<int>(v);
        } else if (a == "--ccd-type" && (ok = value(&v))) {
            opt.profile.ccdType = static_cast<int>(v);
        } else if (a == "--real-pixels" && (ok = value(&v))) {
            opt.profile.realPixels = static_cast<int>(v);
        } else if (a == "--virtual-pixels" && (ok = value(&v))) {
            ok = v > 0 && v <= 65535;
            opt.profile.virtualPixels = static_cast<int>(v);
        } else if (a == "--adc-max" && (ok = value(&v))) {
            ok = v > 0 && v <= 65535;
            opt.profile.adcFullScale = static_cast<int>(v);
        } else if (a == "--model-master" && (ok = value(&v))) {
            opt.profile.modelMaster = static_cast<int>(v);
        } else if (a == "--model-slave" && (ok = value(&v))) {
            opt.profile.modelSlave = static_cast<int>(v);
        } else if (a == "--reply-sync" && (ok = value(&v))) {
            ok = v >= 0 && v <= 0xFFFF;
            opt.replySync = static_cast<uint16_t>(v);
        } else if (a == "--seed" && (ok = value(&v))) {
            opt.seed = static_cast<unsigned>(v);
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "kvex-sensor-sim: bad argument near '%s'\n", a.c_str());
            Usage();
            return 2;
        }
    }

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("kvex-sensor-sim: pseudo-terminal");
        return 1;
    }
    const char* name = ptsname(master);
    if (!name) {
        std::perror("kvex-sensor-sim: ptsname");
        return 1;
    }
    const std::string path = name;
    // Holding the slave side open ourselves keeps the master readable while the
    // client closes and reopens the port (otherwise every read gives EIO/POLLHUP).
    int keep = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (keep < 0) {
        std::perror("kvex-sensor-sim: open slave");
        return 1;
    }
    termios tio{};
    if (tcgetattr(keep, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(keep, TCSANOW, &tio);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    if (!link.empty()) {
        struct stat st {};
        if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
        if (symlink(path.c_str(), link.c_str()) != 0) {
            std::perror("kvex-sensor-sim: --link");
            return 1;
        }
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    kvexsim::SensorPair pair(opt);
    for (const auto& f : faults) pair.injectFault(f);

    std::vector<uint8_t> in(4096), out;
    // A timer wakes the program late, and a reply's last byte would leave that much
    // after its time. It wakes that much early instead and waits out the rest awake.
    WakeLateness lateness;
    std::vector<float> turnarounds;  // microseconds
    double replyEnd = -1;            // when the last reply's last byte left; -1: none since
    while (!g_stop) {
        double now = Now();
        pair.advance(now);
        // When the next write is due: the next byte's time, or the last byte of its chunk.
        const double next = pair.nextArrival();
        const double due =
            perByte || !std::isfinite(next) ? next : pair.lastArrivalBy(next + kChunkSeconds);
        // Wake for that write, and at least every 10 ms for unrequested replies.
        double wait = 0.010;
        if (std::isfinite(due)) wait = std::max(0.0, std::min(wait, due - now - lateness.lead()));
        const timespec ts{0, static_cast<long>(wait * 1e9)};
        pollfd p{master, POLLIN, 0};
        const double wakeAt = now + wait;
        int r = ppoll(&p, 1, &ts, nullptr);
        if (r < 0 && errno != EINTR) break;
        now = Now();
        if (r == 0 && wait > 0) lateness.note(now - wakeAt);
        if (r > 0 && (p.revents & POLLIN)) {
            ssize_t n = ::read(master, in.data(), in.size());
            if (n > 0) {
                if (replyEnd >= 0 && !turnaroundFile.empty())
                    turnarounds.push_back(static_cast<float>((now - replyEnd) * 1e6));
                replyEnd = -1;
                if (followLineRate) pair.setLineBaud(TerminalRate(keep));
                pair.write(in.data(), static_cast<size_t>(n), now);
            }
        } else if (r > 0 && (p.revents & (POLLHUP | POLLERR))) {
            usleep(10000);  // nobody on the other side; we keep a slave open, so rare
        }
        // Woken early on purpose (the wait ended no further than the lead before it).
        if (r == 0 && now < due && due - now <= lateness.lead() + 1e-6) {
            while (now < due) now = Now();
        }
        // A request that came in meanwhile does not cut a chunk short.
        if (!(now >= due)) continue;
        out.clear();
        if (pair.read(now, &out) > 0) {
            Emit(master, out);
            if (!std::isfinite(pair.nextArrival())) replyEnd = Now();
        }
    }

    if (!turnaroundFile.empty()) {
        if (FILE* f = std::fopen(turnaroundFile.c_str(), "w")) {
            for (float us : turnarounds) std::fprintf(f, "%.1f\n", us);
            std::fclose(f);
        }
    }

    if (!link.empty()) {
        char target[4096];
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && path.compare(0, std::string::npos, target, size_t(n)) == 0)
            ::unlink(link.c_str());
    }
    ::close(keep);
    ::close(master);
    return 0;
}
