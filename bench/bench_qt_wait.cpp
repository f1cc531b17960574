// Processor cost of a transaction waiting for a reply that never comes: the station
// polls ProcessSystemEvents for the full 2 s time-out. The share of one core spent
// (user + system time over wall time) should stay near zero.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "platform/platform.h"
#include "platform/qt/qt_provider.h"
#include "process_cpu.h"

using namespace kvex;

namespace {

// Nothing writes a reply to the pseudo-terminal's master side, so this stays 0 and the wait loop
// runs to its time-out.
int g_rx = 0;
void OnReceive(int, int, void*) { g_rx = 1; }

struct Station {
    Station() {
        // QApplication keeps references to argc and argv, so both must outlive it.
        static int argc = 1;
        static char arg0[] = "bench_qt_wait";
        static char* argv[] = {arg0, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        provider = std::make_unique<QtProvider>();
        InstallPlatformProvider(provider.get());
        // Non-blocking, so that the drain loop in the benchmark ends once the request bytes are
        // read instead of hanging.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        grantpt(master);
        unlockpt(master);
        provider->setPortMap({{1, ptsname(master)}});
        ok = OpenComConfig(1, "", 19200, 0, 8, 1, 512, 512) == 0;
        InstallComCallback(1, 0x8006, 36, 0x55, &OnReceive, nullptr);
    }
    // The port is closed while its provider is still installed, and the provider is uninstalled
    // before it is destroyed. The QApplication goes last, as a member.
    ~Station() {
        CloseCom(1);
        InstallPlatformProvider(nullptr);
        provider.reset();
        close(master);
    }
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QtProvider> provider;
    int master = -1;
    bool ok = false;
};

void BM_WaitForSilentSensor(benchmark::State& state) {
    // Static, because the library may call this function more than once and a process can hold
    // only one QApplication.
    static Station station;
    if (!station.ok) {
        state.SkipWithError("cannot open the pseudo-terminal as port 1");
        return;
    }
    const double timeout = 2.0;
    double cpu = 0, wall = 0, polls = 0;
    for (auto _ : state) {
        FlushInQ(1);
        FlushOutQ(1);
        g_rx = 0;
        uint8_t frame[36] = {0x00, 0x55, 0x00, 0x05};
        ComWrt(1, frame, 36);
        // Both clocks start after the write, so only the waiting is measured.
        const double c0 = ProcessCpuSeconds(), t0 = Timer();
        long n = 0;
        while (g_rx == 0 && Timer() - t0 < timeout) {
            ProcessSystemEvents();
            ++n;
        }
        wall += Timer() - t0;
        cpu += ProcessCpuSeconds() - c0;
        polls += n;
        char drain[256];
        // Takes the unanswered request off the terminal, outside the measured span, so that
        // requests do not pile up.
        while (read(station.master, drain, sizeof drain) > 0) {
        }
    }
    // For example, 0.06 s of processor time over three 2 s waits gives 1 percent.
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["polls_per_second"] = polls / wall;
    state.counters["mean_poll_ms"] = 1000.0 * wall / std::max(1.0, polls);
}
BENCHMARK(BM_WaitForSilentSensor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which the first benchmark run creates; a platform set by the
    // caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
