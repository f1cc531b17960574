// `kvex record` throughput against the paced simulated pair at 115200 Bd, as a ratio to
// the pair's own cycle: 2 ms processing and the 36-byte request and reply on the wire
// (both the in-process pair and the one behind a pseudo-terminal pace both directions
// as a real line does).
//
// A measuring program, run by hand (never a test). Options: --seconds S (default 5),
// --pty (also against kvex-sensor-sim on a pseudo-terminal), --net (the same sensor
// program reached directly and through ser2net on loopback, over RFC 2217 and raw TCP:
// what the device server's hop costs RUN), --sensor-sim PATH (another
// build of the sensor program, to tell its share from the tool's). Prints one line per
// figure with its goal (>= 0.98 of the cycle, as the station's RUN).
//
// Over the terminal a bare client runs on the same sensor program before and after
// `kvex record`: write the request, poll and read until the 36-byte reply is in, again.
// Its rate is what the terminal and the sensor program allow on this machine; `kvex`
// is given as a ratio to it too, which is the tool's own share of the loss.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/kvex.h"
#include "unit/net/ser2net_fixture.h"
#include "unit/sensor/sim_process.h"

using namespace kvex;

namespace {

constexpr double kProcessing = 0.002;  // the pair's processing time before a reply
constexpr double kFrameBits = 36 * 10;

struct Figure {
    long samples = 0;
    double seconds = 0;
};

// Samples and the time between the first and the last, from the csv's time column.
Figure Measure(const std::string& port, const std::string& settings, double seconds) {
    std::ostringstream out, err;
    const std::vector<std::string> args = {
        "kvex",   "--settings", settings, "--port",     port,
        "--baud", "115200",     "record", "--duration", std::to_string(seconds)};
    if (RunKvex(args, out, err) != 0) {
        std::fprintf(stderr, "bench_kvex_record: %s", err.str().c_str());
        return {};
    }
    std::istringstream in(out.str());
    std::string line;
    std::getline(in, line);  // column names
    Figure f;
    double first = -1, last = 0;
    while (std::getline(in, line)) {
        const size_t a = line.find(',');
        const double t = std::atof(line.c_str() + a + 1);
        if (first < 0) first = t;
        last = t;
        ++f.samples;
    }
    f.seconds = last - first;
    return f;
}

// The least a client can do: the recorder's request out, the whole reply in, at once
// again. Counted as `Measure` counts: samples after the first over the time they took.
Figure BareClient(const std::string& device, double seconds) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {};
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    ::tcflush(fd, TCIOFLUSH);
    uint8_t request[36] = {0x00, 0x55, 0x00, 19};  // the recorder's values, all words 0
    uint8_t reply[36];
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Clock::time_point first{}, last{};
    Figure f;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        if (::write(fd, request, sizeof request) != static_cast<ssize_t>(sizeof request)) break;
        size_t got = 0;
        while (got < sizeof reply) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) break;
            const ssize_t n = ::read(fd, reply + got, sizeof reply - got);
            if (n > 0) got += static_cast<size_t>(n);
        }
        if (got < sizeof reply) break;
        last = Clock::now();
        if (f.samples++ == 0) first = last;
    }
    ::close(fd);
    f.seconds = std::chrono::duration<double>(last - first).count();
    return f;
}

double Rate(const Figure& f) { return f.samples < 2 ? 0 : (f.samples - 1) / f.seconds; }

void Report(const char* name, const Figure& f, bool requestOnTheWire, double bareRate = 0) {
    const double cycle = kProcessing + (requestOnTheWire ? 2 : 1) * kFrameBits / 115200.0;
    if (f.samples < 2) {
        std::printf("  %-40s no samples\n", name);
        return;
    }
    const double rate = Rate(f);
    const double ratio = rate * cycle;
    std::printf("  %-40s %8.1f samples/s  %.3f of the pair's cycle (%.1f /s)  goal >= 0.98  %s",
                name, rate, ratio, 1 / cycle, ratio >= 0.98 ? "met" : "MISSED");
    if (bareRate > 0) std::printf("  %.3f of the bare client", rate / bareRate);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    bool pty = false, net = false;
    std::string simExe = KVEX_SENSOR_SIM_EXE;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--pty") == 0) {
            pty = true;
        } else if (std::strcmp(argv[i], "--net") == 0) {
            net = true;
        } else if (std::strcmp(argv[i], "--sensor-sim") == 0 && i + 1 < argc) {
            simExe = argv[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: bench_kvex_record [--seconds S] [--pty] [--net] [--sensor-sim PATH]\n");
            return 2;
        }
    }
    std::string dir = (std::filesystem::temp_directory_path() / "kvex-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    const std::string settings = dir + "/ZR-MS-Scope.ini";
    std::ofstream(settings) << "[CONNECTION]\r\n";

    std::printf("kvex record at 115200 Bd, %.1f s\n", seconds);
    Report("in-process simulated pair", Measure("simulator", settings, seconds), true);
    if (pty) {
        sensortest::SimProcess sim(simExe);
        const std::string link = dir + "/ttySIM";
        const std::string tty = sim.start({"--baud-index", "4", "--link", link});
        if (tty.empty()) {
            std::fprintf(stderr, "bench_kvex_record: kvex-sensor-sim did not start\n");
        } else {
            // The bare client before and after, so that a change of load shows.
            const Figure before = BareClient(link, seconds / 2);
            const Figure kvexFigure = Measure(link, settings, seconds);
            const Figure after = BareClient(link, seconds / 2);
            Figure bare = before;
            bare.samples = before.samples + after.samples - 1;
            bare.seconds = before.seconds + after.seconds;
            Report("bare client on the pty", bare, true);
            Report("kvex-sensor-sim on a pty", kvexFigure, true, Rate(bare));
        }
    }
    if (net) {
        sensortest::SimProcess sim(simExe);
        const std::string tty = sim.start({"--baud-index", "4"});
        nettest::Ser2net server;
        if (tty.empty() || !server.start(tty, 115200)) {
            std::fprintf(stderr, "bench_kvex_record: %s\n",
                         tty.empty() ? "kvex-sensor-sim did not start" : server.problem.c_str());
        } else {
            // The server lets the terminal go a moment after a client has left.
            const auto pause = [] { ::usleep(500000); };
            const Figure direct = Measure(tty, settings, seconds);
            const Figure rfc2217 = Measure(server.rfc2217Url(), settings, seconds);
            pause();
            const Figure raw = Measure(server.rawUrl(), settings, seconds);
            Report("kvex-sensor-sim on a pty, directly", direct, true);
            Report("the same through ser2net, RFC 2217", rfc2217, true, Rate(direct));
            Report("the same through ser2net, raw TCP", raw, true, Rate(direct));
            std::printf("  (\"of the bare client\" here: of the direct pty)\n");
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
