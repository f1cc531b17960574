// `kvex record` throughput against the paced simulated pair at 115200 Bd, as a ratio to
// the pair's own cycle: 2 ms processing and the 36-byte reply on the wire, plus the
// 36-byte request on the wire for the pair behind a pseudo-terminal, which paces both
// directions as a real line does.
//
// A measuring program, run by hand (never a test). Options: --seconds S (default 5),
// --pty (also against kvex-sensor-sim on a pseudo-terminal). Prints one line per
// figure with its goal (>= 0.98 of the cycle, as the station's RUN).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/kvex.h"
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

void Report(const char* name, const Figure& f, bool requestOnTheWire) {
    const double cycle = kProcessing + (requestOnTheWire ? 2 : 1) * kFrameBits / 115200.0;
    if (f.samples < 2) {
        std::printf("  %-40s no samples\n", name);
        return;
    }
    const double rate = (f.samples - 1) / f.seconds;
    const double ratio = rate * cycle;
    std::printf("  %-40s %8.1f samples/s  %.3f of the pair's cycle (%.1f /s)  goal >= 0.98  %s\n",
                name, rate, ratio, 1 / cycle, ratio >= 0.98 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    bool pty = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--pty") == 0) {
            pty = true;
        } else {
            std::fprintf(stderr, "usage: bench_kvex_record [--seconds S] [--pty]\n");
            return 2;
        }
    }
    std::string dir = (std::filesystem::temp_directory_path() / "kvex-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    const std::string settings = dir + "/ZR-MS-Scope.ini";
    std::ofstream(settings) << "[CONNECTION]\r\n";

    std::printf("kvex record at 115200 Bd, %.1f s\n", seconds);
    Report("in-process simulated pair", Measure("simulator", settings, seconds), false);
    if (pty) {
        sensortest::SimProcess sim;
        const std::string tty = sim.start({"--baud-index", "4", "--link", dir + "/ttySIM"});
        if (tty.empty()) {
            std::fprintf(stderr, "bench_kvex_record: kvex-sensor-sim did not start\n");
        } else {
            Report("kvex-sensor-sim on a pty", Measure(dir + "/ttySIM", settings, seconds), true);
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
