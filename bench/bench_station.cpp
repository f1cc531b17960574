// Throughput and cost of the real station against the sensor program on a
// pseudo-terminal: RUN and VIDEO rates against the wire limit and against the bare
// round trip of the same terminal, the station's processor share, STOP latency, flash
// download time, start-up time and peak memory.
//
// A measuring program, run by hand (never a test): every figure is a ratio taken in
// this one run, printed with its goal. Options: --seconds S (length of each measured
// loop, default 3), --only a,b (sections: startup, paced, unpaced, video, stop, flash, draw),
// --sim-per-byte (the sensor program writes each reply byte on its own, for comparison).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "display/bar_graph.h"
#include "display/run_control.h"
#include "display/trend_graph.h"
#include "link/com232.h"
#include "link/flash_transfer.h"
#include "link/measurement.h"
#include "platform/layout.h"
#include "platform/platform.h"
#include "platform/qt/frame_pacer.h"
#include "platform/qt/qt_provider.h"
#include "station/callbacks.h"
#include "station/startup.h"
#include "unit/sensor/sim_process.h"

namespace {

constexpr int kFrameBytes = 36;
constexpr int kBlockBytes = 128;
constexpr double kBitsPerByte = 10.0;
constexpr double kSimProcessing = 0.002;  // the sensor program's answer delay
const long kBauds[] = {9600, 19200, 38400, 57600, 115200};

// Bytes on the wire of one VIDEO cycle: a measurement request and its reply, then four
// block requests and their 64-sample blocks.
constexpr int kVideoCycleBytes = 2 * kFrameBytes + 4 * kFrameBytes + 4 * kBlockBytes;
// Bytes of one flash download: 8 page erases and 256 eight-word writes, each a request
// and its reply.
constexpr int kFlashFrames = 8 + 256;
constexpr int kFlashBytes = kFlashFrames * 2 * kFrameBytes;
constexpr double kFlashPauses = 8 * 0.1;  // the pause after each erase

double Mono() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double CpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec * 1e-6;
}

long PeakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// ---- the sensor program -----------------------------------------------------------------

using sensortest::SimProcess;

// ---- the provider, counting what the figures need -------------------------------------------

class BenchProvider : public QtProvider {
public:
    int ComRd(int port, uint8_t* data, int count) override {
        const int n = QtProvider::ComRd(port, data, count);
        if (n == kFrameBytes) {
            const int cmd = (data[2] << 8) | data[3];
            if (cmd == 8 || cmd == 18) ++measReplies;
        } else if (n == kBlockBytes) {
            ++blocks;
        }
        return n;
    }
    void Delay(double seconds) override {
        if (seconds > 0) pauses += seconds;
        QtProvider::Delay(seconds);
    }
    int ProcessSystemEvents() override {
        ++polls;
        return QtProvider::ProcessSystemEvents();
    }
    void reset() {
        measReplies = blocks = polls = 0;
        pauses = 0;
    }

    long measReplies = 0, blocks = 0, polls = 0;
    double pauses = 0;
};

// Repaint passes of one window (update requests it serves) and paints of one widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::UpdateRequest) ++updates;
        if (ev->type() == QEvent::Paint && obj == watched) ++paints;
        return false;
    }
    QObject* watched = nullptr;
    long updates = 0, paints = 0;
};

BenchProvider* g_provider = nullptr;
FramePacer* g_pacer = nullptr;
PaintCounter* g_paint = nullptr;
std::string g_device;  // where port numbers lead

// ---- report ---------------------------------------------------------------------------------

struct Row {
    std::string name, value, ratio, goal, verdict;
};
std::vector<Row> g_rows;

std::string Fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

void AddRow(const std::string& name, const std::string& value, const std::string& ratio = "",
            const std::string& goal = "", int met = -1) {
    g_rows.push_back({name, value, ratio, goal, met < 0 ? "" : (met ? "met" : "MISSED")});
    std::printf("  %-44s %-22s %-18s %-14s %s\n", name.c_str(), value.c_str(), ratio.c_str(),
                goal.c_str(), g_rows.back().verdict.c_str());
    std::fflush(stdout);
}

// ---- station helpers ----------------------------------------------------------------------

bool g_simPerByte = false;

// Points the station's port at a fresh sensor program and checks the line.
bool Reconnect(SimProcess& sim, std::vector<std::string> args, int baudIndex) {
    CloseCom(rs232port);
    if (g_simPerByte) args.push_back("--per-byte");
    g_device = sim.start(std::move(args));
    if (g_device.empty()) return false;
    rs232baudrate = baudIndex;
    if (InitRS232(rs232port, baudIndex) < 0) return false;
    return CheckComLine(rs232port) == 1;
}

// Lets the reply to a loop's last request come in and drops it, so that the next
// loop's first request is not answered by a stale frame.
void Settle() {
    const double t0 = Mono();
    while (Mono() - t0 < 0.05) ProcessSystemEvents();
    FlushInQ(rs232port);
    rx_flag = graph_flag = 0;
    stop_flag = 0;
}

struct LoopResult {
    double wall = 0, cpu = 0;
    // Processor share of each half second; the median tells a steady cost from a spell
    // in which a busy host of the virtual machine made every wake-up dearer.
    double cpuMedianWindow = 0;
    long replies = 0, blocks = 0, polls = 0, updates = 0, paints = 0;
    bool stoppedByUs = false;
};

// One RUN or VIDEO loop, ended after `seconds` by setting stop_flag as STOP does.
LoopResult RunLoop(void (*loop)(), double seconds) {
    g_provider->reset();
    g_paint->updates = g_paint->paints = 0;
    static bool timedOut;
    timedOut = false;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, [] {
        timedOut = true;
        stop_flag = 1;
    });
    const double c0 = CpuSeconds(), t0 = Mono();
    std::vector<double> windows;
    double wc = c0, wt = t0;
    QTimer window;
    window.setTimerType(Qt::PreciseTimer);
    QObject::connect(&window, &QTimer::timeout, [&] {
        const double c = CpuSeconds(), t = Mono();
        windows.push_back((c - wc) / (t - wt));
        wc = c;
        wt = t;
    });
    window.start(500);
    loop();
    window.stop();
    LoopResult r;
    r.wall = Mono() - t0;
    r.cpu = CpuSeconds() - c0;
    if (!windows.empty()) {
        std::sort(windows.begin(), windows.end());
        const size_t n = windows.size();
        r.cpuMedianWindow = n % 2 ? windows[n / 2] : (windows[n / 2 - 1] + windows[n / 2]) / 2;
    }
    r.replies = g_provider->measReplies;
    r.blocks = g_provider->blocks;
    r.polls = g_provider->polls;
    r.updates = g_paint->updates;
    r.paints = g_paint->paints;
    r.stoppedByUs = timedOut;
    // A loop that ended early must not leave the timer to hit the next one.
    while (!timedOut) ProcessSystemEvents();
    Settle();
    return r;
}

// ---- the figures ----------------------------------------------------------------------------

void PacedRun(SimProcess& sim, double seconds) {
    std::printf("\nRUN against the paced sensor program (wire limit: baud / 720 per sample)\n");
    for (int idx = 0; idx < 5; ++idx) {
        const long baud = kBauds[idx];
        if (!Reconnect(sim, {"--baud-index", std::to_string(idx)}, idx)) {
            AddRow("RUN " + std::to_string(baud), "no line to the sensor program");
            continue;
        }
        LoopResult r = RunLoop(&PushRUN, seconds);
        const double rate = r.replies / r.wall;
        const double wire = baud / (2.0 * kFrameBytes * kBitsPerByte);
        // The terminal carries the request at once; the program paces only its reply.
        const double sim = 1.0 / (kSimProcessing + kFrameBytes * kBitsPerByte / baud);
        const double turnaround = 1.0 / rate - 1.0 / sim;
        const std::string name = "RUN " + std::to_string(baud) + " Bd samples/s";
        AddRow(name, Fmt("%.1f", rate), Fmt("%.1f %% of wire", 100 * rate / wire),
               baud == 115200 ? ">= 97 %" : "", baud == 115200 ? rate >= 0.97 * wire : -1);
        AddRow("  of the program's own cycle", Fmt("%.1f /s", sim),
               Fmt("%.1f %%", 100 * rate / sim));
        AddRow("  station turnaround per sample", Fmt("%.3f ms", 1000 * turnaround));
        AddRow("  station CPU (user+sys / wall)", Fmt("%.2f %% of a core", 100 * r.cpu / r.wall),
               "", baud == 19200 ? "<= 5 %" : "", baud == 19200 ? r.cpu <= 0.05 * r.wall : -1);
        AddRow("    median of the half-second windows",
               Fmt("%.2f %% of a core", 100 * r.cpuMedianWindow));
        AddRow("  repaints of the main panel /s", Fmt("%.1f", r.updates / r.wall));
        AddRow("  event passes per sample", Fmt("%.1f", double(r.polls) / std::max(1L, r.replies)));
        if (!r.stoppedByUs) AddRow("  loop ended on its own", szStatus);
    }
}

// A plain loop on the same terminal: 36-byte request, 36-byte reply, POSIX read/write.
double BareRoundTrips(const std::string& path, double seconds) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return 0;
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    tcflush(fd, TCIOFLUSH);
    uint8_t req[kFrameBytes] = {0x00, 0x55, 0x00, 0x08};
    uint8_t reply[256];
    long n = 0;
    const double t0 = Mono();
    double t = t0;
    while (t - t0 < seconds) {
        if (::write(fd, req, sizeof req) != kFrameBytes) break;
        int got = 0;
        while (got < kFrameBytes) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) break;
            ssize_t k = ::read(fd, reply + got, sizeof reply - got);
            if (k <= 0) break;
            got += static_cast<int>(k);
        }
        if (got < kFrameBytes) break;
        ++n;
        t = Mono();
    }
    ::close(fd);
    return n / (t - t0);
}

void UnpacedRun(SimProcess& sim, double seconds) {
    std::printf("\nRUN against the unpaced sensor program\n");
    if (!Reconnect(sim, {"--unpaced"}, 4)) {
        AddRow("RUN unpaced", "no line to the sensor program");
        return;
    }
    CloseCom(rs232port);
    const double bare = BareRoundTrips(g_device, seconds);
    if (InitRS232(rs232port, 4) < 0) return;
    LoopResult r = RunLoop(&PushRUN, seconds);
    const double rate = r.replies / r.wall;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double hz = screen ? screen->refreshRate() : 60.0;
    AddRow("bare pty round trips/s", Fmt("%.0f", bare));
    AddRow("RUN unpaced samples/s", Fmt("%.0f", rate), Fmt("%.1f %% of bare", 100 * rate / bare),
           ">= 25 %", rate >= 0.25 * bare);
    AddRow("  repaints of the main panel /s", Fmt("%.1f", r.updates / r.wall),
           Fmt("screen %.0f Hz", hz), "<= frame rate", r.updates / r.wall <= hz * 1.05);
    AddRow("  strip-chart paints /s", Fmt("%.1f", r.paints / r.wall));
    AddRow("  station CPU (user+sys / wall)", Fmt("%.1f %% of a core", 100 * r.cpu / r.wall));
}

void Video(SimProcess& sim, double seconds) {
    std::printf("\nVIDEO at 115200 Bd (one cycle: %d bytes on the wire)\n", kVideoCycleBytes);
    if (!Reconnect(sim, {"--baud-index", "4"}, 4)) {
        AddRow("VIDEO", "no line to the sensor program");
        return;
    }
    LoopResult r = RunLoop(&PushVIDEO, seconds);
    const double cycles = (r.blocks / 4) / r.wall;
    const double wire = 115200.0 / (kVideoCycleBytes * kBitsPerByte);
    const double simCycle =
        5 * kSimProcessing + (kFrameBytes + 4 * kBlockBytes) * kBitsPerByte / 115200.0;
    AddRow("VIDEO 115200 Bd cycles/s", Fmt("%.2f", cycles),
           Fmt("%.1f %% of wire", 100 * cycles / wire), ">= 95 %", cycles >= 0.95 * wire);
    AddRow("  of the program's own cycle", Fmt("%.2f /s", 1 / simCycle),
           Fmt("%.1f %%", 100 * cycles * simCycle));
    AddRow("  station CPU (user+sys / wall)", Fmt("%.1f %% of a core", 100 * r.cpu / r.wall));
    if (!r.stoppedByUs) AddRow("  loop ended on its own", szStatus);
}

// STOP as its callback does it: stop_flag set inside a dispatch, at varying phases of
// the loop; the figure is the time until the loop's handler returns.
void StopLatency(SimProcess& sim) {
    std::printf("\nSTOP to loop end (stop_flag set inside a dispatch, 115200 Bd)\n");
    if (!Reconnect(sim, {"--baud-index", "4"}, 4)) return;
    struct Case {
        const char* name;
        void (*loop)();
    } cases[] = {{"RUN", &PushRUN}, {"VIDEO", &PushVIDEO}};
    for (const Case& c : cases) {
        double worst = 0, sum = 0;
        long worstPolls = 0;
        const int tries = 20;
        for (int i = 0; i < tries; ++i) {
            static double setAt;
            static long pollsAtSet;
            static bool fired;
            fired = false;
            g_provider->reset();
            // Phases spread over more than one cycle of either loop.
            const int ms = 150 + (i * 7) % 61;
            QTimer::singleShot(ms, Qt::PreciseTimer, [] {
                setAt = Mono();
                pollsAtSet = g_provider->polls;
                stop_flag = 1;
                fired = true;
            });
            c.loop();
            if (!fired) {
                AddRow(std::string("STOP to ") + c.name + " end", "loop ended on its own");
                while (!fired) ProcessSystemEvents();
                Settle();
                return;
            }
            const double lat = Mono() - setAt;
            const long polls = g_provider->polls - pollsAtSet;  // polls begun after the set
            sum += lat;
            worst = std::max(worst, lat);
            worstPolls = std::max(worstPolls, polls);
            Settle();
        }
        // RUN tests the flag after every pass; VIDEO first finishes the measurement
        // exchange under way, whose wait does not look at the flag.
        const bool run = c.loop == &PushRUN;
        AddRow(std::string("STOP to ") + c.name + " end, mean / worst",
               Fmt("%.3f", 1000 * sum / tries) + Fmt(" / %.3f ms", 1000 * worst),
               Fmt("%.0f more polls", static_cast<double>(worstPolls)),
               run ? "within one poll" : "", run ? worstPolls == 0 : -1);
    }
}

void Flash(SimProcess& sim) {
    std::printf("\nFlash download, master table (8 erases + 256 writes)\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {{"unpaced", {"--unpaced"}}, {"115200 Bd", {"--baud-index", "4"}}};
    for (const Case& c : cases) {
        if (!Reconnect(sim, c.args, 4)) continue;
        g_provider->reset();
        const double t0 = Mono();
        const int failed = WriteXFLinTable(1);
        const double total = Mono() - t0;
        const double net = total - g_provider->pauses;
        const std::string name = std::string("flash ") + c.name + " total / pauses";
        AddRow(name, Fmt("%.2f s", total) + Fmt(" / %.2f s", g_provider->pauses),
               failed ? Fmt("%.0f frames failed", failed) : "all acknowledged");
        if (c.args.size() == 2) {
            const double wire = kFlashBytes * kBitsPerByte / 115200.0;
            AddRow("  without the pauses", Fmt("%.2f s", net),
                   Fmt("wire %.2f s", wire) + Fmt(" = %.1f %%", 100 * wire / net));
        } else {
            AddRow("  without the pauses", Fmt("%.3f s", net),
                   Fmt("%.2f ms a frame", 1000 * net / kFlashFrames));
        }
    }
}

// Processor time of one RUN pass's drawing, split into the station's drawing calls
// and the repaint they cause (served at once, the frame pacer taken off), with no line
// traffic.
void DrawCost() {
    std::printf("\nDrawing cost of one RUN sample (no line traffic, repaint not held back)\n");
    for (int c : {PA_STRIPCHART, PA_GRAPH_A, PA_GRAPH_B}) SetCtrlAttribute(pPA, c, ATTR_VISIBLE, 1);
    for (int c : {PA_GRAPHVIDEOMASTER, PA_GRAPHVIDEOSLAVE})
        SetCtrlAttribute(pPA, c, ATTR_VISIBLE, 0);
    if (g_pacer) qApp->removeEventFilter(g_pacer);
    const int n = 300;
    double calls = 0, paint = 0;
    QCoreApplication::processEvents();
    for (int i = 0; i < n; ++i) {
        const double c0 = CpuSeconds();
        CopyPPtoRAWVars(i % 2 ? 18 : 8);
        PlotRAWGraph();
        PlotVIDEOBarGraph();
        const double c1 = CpuSeconds();
        QCoreApplication::processEvents();
        paint += CpuSeconds() - c1;
        calls += c1 - c0;
    }
    if (g_pacer && !std::getenv("KVEX_BENCH_NO_PACER")) g_pacer->install();
    AddRow("station drawing calls per sample", Fmt("%.3f ms CPU", 1000 * calls / n));
    AddRow("repaint per sample", Fmt("%.3f ms CPU", 1000 * paint / n));
}

// ---- start-up, in a child process that does what the program's entry does ----------------

int StartupChild(const std::string& device, double forkedAt) {
    const double entered = Mono();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char arg0[] = "kvex-zr-ms-scope";
    static char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    FramePacer pacer;
    if (!std::getenv("KVEX_BENCH_NO_PACER")) pacer.install();
    BenchProvider provider;
    g_provider = &provider;
    g_device = device;
    provider.setPortResolver([](int) { return g_device; });
    InstallPlatformProvider(&provider);
    RegisterStationCallbacks();
    const double appReady = Mono();
    int connected = -9;
    if (StartStation(kLayoutResourceName, &connected) < 0) return 2;
    const double started = Mono();
    // Shown: the main panel has been painted once.
    PaintCounter shown;
    QWidget* main = provider.panelWidget(pPA);
    shown.watched = main;
    if (main) main->installEventFilter(&shown);
    const double waitFrom = Mono();
    while (shown.paints == 0 && Mono() - waitFrom < 5) ProcessSystemEvents();
    const double painted = Mono();
    const long rssStart = PeakRssKb();
    const double pauses = provider.pauses;

    // Then some work, for the peak of a working station.
    PaintCounter none;
    g_paint = &none;
    RunLoop(&PushRUN, 1.0);
    RunLoop(&PushVIDEO, 1.0);
    const long rssWork = PeakRssKb();

    std::printf(
        "exec %.6f app %.6f start %.6f shown %.6f pauses %.6f connected %d rss0 %ld "
        "rss1 %ld\n",
        entered - forkedAt, appReady - forkedAt, started - forkedAt, painted - forkedAt, pauses,
        connected, rssStart, rssWork);
    std::fflush(stdout);
    EndStation();
    InstallPlatformProvider(nullptr);
    return 0;
}

void StartupTime(const char* self, SimProcess& sim) {
    std::printf("\nStart-up of the station (child process, offscreen, 115200 Bd sensor program)\n");
    sim.stop();
    const std::string device = sim.start({"--baud-index", "4"});
    int out[2];
    if (device.empty() || pipe(out) != 0) return;
    const double forkedAt = Mono();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const std::string at = Fmt("%.9f", forkedAt);
        execl(self, self, "--startup-child", device.c_str(), at.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char buf[512];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) line.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double exec = 0, app = 0, start = 0, shown = 0, pauses = 0;
    int connected = 0;
    long rss0 = 0, rss1 = 0;
    const size_t at = line.find("exec ");
    if (at == std::string::npos ||
        std::sscanf(
            line.c_str() + at,
            "exec %lf app %lf start %lf shown %lf pauses %lf connected %d rss0 %ld rss1 %ld", &exec,
            &app, &start, &shown, &pauses, &connected, &rss0, &rss1) != 8) {
        AddRow("start-up", "child failed: " + line);
        return;
    }
    AddRow("process start to main()", Fmt("%.3f s", exec));
    AddRow("  to QApplication and provider ready", Fmt("%.3f s", app));
    AddRow("  to panels, records and connection done", Fmt("%.3f s", start),
           connected == 1 ? "line check good" : Fmt("line check %.0f", connected));
    AddRow("  to main panel painted", Fmt("%.3f s", shown));
    AddRow("  of which specified pauses", Fmt("%.3f s", pauses));
    AddRow("start-up without the pauses", Fmt("%.3f s", shown - pauses), "", "<= 1.0 s",
           shown - pauses <= 1.0);
    AddRow("peak RSS after start-up", Fmt("%.1f MB", rss0 / 1024.0), "", "< 80 MB",
           rss0 < 80 * 1024);
    AddRow("peak RSS after 1 s RUN + 1 s VIDEO", Fmt("%.1f MB", rss1 / 1024.0), "", "< 80 MB",
           rss1 < 80 * 1024);
}

std::string CpuModel() {
    std::ifstream f("/proc/cpuinfo");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind("model name", 0) == 0) return l.substr(l.find(':') + 2);
    return "unknown";
}

// The machine is shared: the 1-minute load average says how busy it was.
std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string one;
    f >> one;
    return one.empty() ? "unknown" : one;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--startup-child") == 0)
        return StartupChild(argv[2], std::atof(argv[3]));
    double seconds = 3.0;
    std::string only;  // comma-separated section names; empty: all
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = std::string(",") + argv[++i] + ",";
        } else if (std::strcmp(argv[i], "--sim-per-byte") == 0) {
            g_simPerByte = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_station [--seconds S] [--only startup,paced,unpaced,"
                         "video,stop,flash,draw] [--sim-per-byte]\n");
            return 2;
        }
    }
    auto want = [&only](const char* section) {
        return only.empty() || only.find(std::string(",") + section + ",") != std::string::npos;
    };
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    signal(SIGPIPE, SIG_IGN);

    const time_t now = std::time(nullptr);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
    std::printf("bench_station %s, %ld cores (%s), build %s, %.1f s per loop, load %s\n", date,
                sysconf(_SC_NPROCESSORS_ONLN), CpuModel().c_str(), KVEX_BUILD_TYPE, seconds,
                LoadAverage().c_str());

    SimProcess sim;
    // First, before this process holds any Qt state of its own.
    if (want("startup")) StartupTime(argv[0], sim);

    static int qargc = 1;
    static char arg0[] = "bench_station";
    static char* qargv[] = {arg0, nullptr};
    QApplication app(qargc, qargv);
    // As the program does; KVEX_BENCH_NO_PACER=1 measures without it.
    FramePacer pacer;
    if (!std::getenv("KVEX_BENCH_NO_PACER")) pacer.install();
    g_pacer = &pacer;
    BenchProvider provider;
    g_provider = &provider;
    provider.setPortResolver([](int) { return g_device; });
    InstallPlatformProvider(&provider);
    RegisterStationCallbacks();

    g_device = sim.start({"--baud-index", "4"});
    int connected = -9;
    if (g_device.empty() || StartStation(kLayoutResourceName, &connected) < 0) {
        std::fprintf(stderr, "bench_station: the station did not start\n");
        return 1;
    }
    PaintCounter paint;
    g_paint = &paint;
    if (QWidget* w = provider.panelWidget(pPA)) w->window()->installEventFilter(&paint);
    paint.watched = provider.ctrlWidget(pPA, PA_STRIPCHART);
    if (paint.watched) paint.watched->installEventFilter(&paint);

    if (want("paced")) PacedRun(sim, seconds);
    if (want("unpaced")) UnpacedRun(sim, seconds);
    if (want("video")) Video(sim, seconds);
    if (want("stop")) StopLatency(sim);
    if (want("flash")) Flash(sim);
    if (want("draw")) DrawCost();

    std::printf("\npeak RSS of this process: %.1f MB; load at the end %s\n", PeakRssKb() / 1024.0,
                LoadAverage().c_str());
    EndStation();
    InstallPlatformProvider(nullptr);
    sim.stop();
    return 0;
}
