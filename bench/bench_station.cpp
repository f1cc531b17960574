// Throughput and cost of the real station against the sensor program on a
// pseudo-terminal: RUN and VIDEO rates against the wire limit and against the bare
// round trip of the same terminal, the station's processor share, STOP latency, flash
// download time, start-up time and peak memory.
//
// A measuring program, run by hand (never a test): every figure is a ratio taken in
// this one run, printed with its goal. Options: --seconds S (length of each measured
// loop, default 3), --only a,b (sections: startup, paced, stress, unpaced, video, quota,
// stop, flash, draw), --bauds 19200,115200 (the RUN rates measured; default all five),
// --cpu-quota FRACTION (also RUN and VIDEO with the station confined to that share of
// one core by a cgroup of its own; says so when the machine allows none),
// --sim-per-byte (the sensor program writes each reply byte on its own, for
// comparison), --json (one JSON object a line per measure on stdout: name, value, unit,
// ratio, goal, met; the readable table goes to stderr).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSerialPort>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "cpu_quota.h"
#include "faces/common/bar_graph.h"
#include "faces/common/run_control.h"
#include "faces/common/trend_graph.h"
#include "link/com232.h"
#include "link/flash_transfer.h"
#include "link/measurement.h"
#include "platform/layout.h"
#include "platform/platform.h"
#include "platform/qt/frame_pacer.h"
#include "platform/qt/qt_provider.h"
#include "process_cpu.h"
#include "station/callbacks.h"
#include "station/startup.h"
#include "unit/sensor/sim_process.h"

using namespace kvex;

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
        if (recording && n > 0 && !script.empty()) script.back().replyBytes += n;
        if (n == kFrameBytes) {
            ++frames;
            frameTakenAt = Mono();
            if (requestAt > 0) roundTrips.push_back({frameTakenAt - requestAt, n});
            requestAt = 0;
            const int cmd = (data[2] << 8) | data[3];
            if (cmd == 8 || cmd == 18) {
                ++measReplies;
                replyTakenAt = lastMeasReplyAt = Mono();
            }
        } else if (n == kBlockBytes) {
            ++blocks;
            blockTakenAt = Mono();
            if (blocks % 4 == 0) cycleEndAt = blockTakenAt;
            if (requestAt > 0) roundTrips.push_back({blockTakenAt - requestAt, n});
            requestAt = 0;
        }
        return n;
    }
    void Delay(double seconds) override {
        const double t0 = Mono();
        QtProvider::Delay(seconds);
        if (seconds > 0) {
            pauses += seconds;
            pausesLate += Mono() - t0 - seconds;
            if (recording && !script.empty()) script.back().pauseAfter += seconds;
        }
    }
    // A pass is counted as it begins: STOP's figure counts the passes begun after it.
    int ProcessSystemEvents() override {
        ++polls;
        return Ended(QtProvider::ProcessSystemEvents());
    }
    int ProcessSystemEventsFor(double seconds) override {
        ++polls;
        return Ended(QtProvider::ProcessSystemEventsFor(seconds));
    }
    int Ended(int passResult) {
        if (replyTakenAt > 0 && passEndedAt == 0) passEndedAt = Mono();
        return passResult;
    }
    int ComWrt(int port, const uint8_t* data, int count) override {
        ++writes;
        if (frameTakenAt > 0) afterFrame.push_back(Mono() - frameTakenAt);
        frameTakenAt = 0;
        requestAt = Mono();
        if (blockTakenAt > 0) {
            afterBlock.push_back(Mono() - blockTakenAt);
            if (blocks % 4 == 0) afterCycle.push_back(afterBlock.back());
        }
        blockTakenAt = 0;
        if (replyTakenAt > 0) {
            const double now = Mono();
            inside.push_back(now - replyTakenAt);
            if (passEndedAt > 0) afterPass.push_back(now - passEndedAt);
        }
        replyTakenAt = passEndedAt = 0;
        if (recording) script.push_back({std::vector<uint8_t>(data, data + count)});
        return QtProvider::ComWrt(port, data, count);
    }
    void reset() {
        inside.clear();
        afterPass.clear();
        afterBlock.clear();
        afterFrame.clear();
        afterCycle.clear();
        roundTrips.clear();
        requestAt = 0;
        replyTakenAt = passEndedAt = blockTakenAt = frameTakenAt = cycleEndAt = 0;
        lastMeasReplyAt = 0;
        measReplies = blocks = polls = 0;
        pauses = pausesLate = 0;
    }

    long measReplies = 0, blocks = 0, polls = 0;
    long writes = 0;  // every request written since the start
    long frames = 0;  // every 36-byte reply read since the start
    // From a measurement reply taken by the receive callback to the next request
    // written: the station's own part of the turnaround, in seconds.
    std::vector<double> inside;
    std::vector<double> afterPass;  // of which after the event pass that took the reply
    // From a video block read to the next request written (the next block's, or the
    // next cycle's measurement request after the graphs are drawn).
    std::vector<double> afterBlock;
    std::vector<double> afterCycle;  // of which the last block of a cycle's
    // From any 36-byte reply read to the next request written (a pause between them
    // included).
    std::vector<double> afterFrame;
    // Request written to its reply read (a frame or a block): seconds, reply bytes.
    std::vector<std::pair<double, int>> roundTrips;
    double requestAt = 0;
    double cycleEndAt = 0;  // the last VIDEO cycle's last block read
    double lastMeasReplyAt = 0;
    double replyTakenAt = 0, passEndedAt = 0, blockTakenAt = 0, frameTakenAt = 0;
    double pauses = 0;
    double pausesLate = 0;  // what the pauses took beyond what was asked
    // What was written while recording, the bytes read after it and the pause that
    // followed: for a bare client to replay the same exchanges.
    struct Written {
        std::vector<uint8_t> bytes;
        double pauseAfter = 0;
        int replyBytes = 0;
    };
    bool recording = false;
    std::vector<Written> script;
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

bool g_json = false;
FILE* g_table = stdout;  // the readable table; stderr when stdout carries JSON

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
    std::fprintf(g_table, "  %-44s %-22s %-18s %-14s %s\n", name.c_str(), value.c_str(),
                 ratio.c_str(), goal.c_str(), g_rows.back().verdict.c_str());
    std::fflush(g_table);
}

// One machine-readable measure: a JSON object on its own line. `ratio` is the figure the
// goal is about (NaN when there is none); `met` is -1 when the measure has no goal.
void Measure(const std::string& name, double value, const char* unit, double ratio,
             const std::string& goal = "", int met = -1) {
    if (!g_json) return;
    auto num = [](double v) { return std::isfinite(v) ? Fmt("%.6g", v) : std::string("null"); };
    std::printf(
        "{\"name\": \"%s\", \"value\": %s, \"unit\": \"%s\", \"ratio\": %s, "
        "\"goal\": \"%s\", \"met\": %s}\n",
        name.c_str(), num(value).c_str(), unit, num(ratio).c_str(), goal.c_str(),
        met < 0 ? "null" : (met ? "true" : "false"));
    std::fflush(stdout);
}

constexpr double kNoRatio = std::numeric_limits<double>::quiet_NaN();

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return kNoRatio;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
    return v[i];
}

// "median / 99th percentile ms" of gaps given in seconds.
std::string MedianP99Ms(const std::vector<double>& seconds) {
    return Fmt("%.3f", 1000 * Percentile(seconds, 0.5)) +
           Fmt(" / %.3f ms", 1000 * Percentile(seconds, 0.99));
}

// The round trips less the line's part of each: the request and the reply on the wire
// and the answer delay. What is left is the two programs' wake-ups and the terminal.
std::vector<double> BeyondTheLine(const std::vector<std::pair<double, int>>& roundTrips,
                                  double baud) {
    std::vector<double> beyond;
    for (const auto& [seconds, bytes] : roundTrips)
        beyond.push_back(seconds - (kFrameBytes + bytes) * kBitsPerByte / baud - kSimProcessing);
    return beyond;
}

double Sum(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum;
}

// ---- station helpers ----------------------------------------------------------------------

bool g_simPerByte = false;
std::string g_bauds;  // ",19200,115200,": the RUN rates to measure; empty: all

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
    rx_flag = ReplyKind::None;
    graph_flag = 0;
    stop_flag = 0;
}

struct LoopResult {
    double wall = 0, cpu = 0;
    // Processor share of each half second; the median tells a steady cost from a spell
    // in which a busy host of the virtual machine made every wake-up dearer.
    double cpuMedianWindow = 0;
    long replies = 0, blocks = 0, polls = 0, updates = 0, paints = 0;
    // From the loop's start to the last whole VIDEO cycle's last block, and to the last
    // measurement reply taken (0 when none).
    double toLastCycle = 0, toLastReply = 0;
    // Samples a second over whole cycles: the one cut short by the stop is left out, as
    // the bare client's loop ends on a reply.
    double sampleRate() const { return toLastReply > 0 ? replies / toLastReply : 0.0; }
    std::vector<double> inside, afterPass, afterBlock, afterCycle;  // see BenchProvider
    std::vector<std::pair<double, int>> roundTrips;
    bool stoppedByUs = false;
};

// One RUN or VIDEO loop, ended after `seconds` by setting stop_flag as STOP does.
LoopResult RunLoop(void (*loop)(), double seconds, const std::function<void()>& after = {}) {
    g_provider->reset();
    g_paint->updates = g_paint->paints = 0;
    static bool timedOut;
    timedOut = false;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, [] {
        timedOut = true;
        stop_flag = 1;
    });
    const double c0 = ProcessCpuSeconds(), t0 = Mono();
    std::vector<double> windows;
    double wc = c0, wt = t0;
    QTimer window;
    window.setTimerType(Qt::PreciseTimer);
    QObject::connect(&window, &QTimer::timeout, [&] {
        const double c = ProcessCpuSeconds(), t = Mono();
        windows.push_back((c - wc) / (t - wt));
        wc = c;
        wt = t;
    });
    window.start(500);
    loop();
    window.stop();
    if (after) after();
    LoopResult r;
    r.wall = Mono() - t0;
    r.cpu = ProcessCpuSeconds() - c0;
    if (!windows.empty()) {
        std::sort(windows.begin(), windows.end());
        const size_t n = windows.size();
        r.cpuMedianWindow = n % 2 ? windows[n / 2] : (windows[n / 2 - 1] + windows[n / 2]) / 2;
    }
    r.replies = g_provider->measReplies;
    r.inside = g_provider->inside;
    r.afterPass = g_provider->afterPass;
    r.afterBlock = g_provider->afterBlock;
    r.afterCycle = g_provider->afterCycle;
    r.roundTrips = g_provider->roundTrips;
    if (g_provider->cycleEndAt > 0) r.toLastCycle = g_provider->cycleEndAt - t0;
    if (g_provider->lastMeasReplyAt > 0) r.toLastReply = g_provider->lastMeasReplyAt - t0;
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

void Section(const char* title) { std::fprintf(g_table, "\n%s\n", title); }

// Round trips of a plain QSerialPort client on `path`: a 36-byte request, then its
// 36-byte reply, as fast as they come. The processor share is of this whole process,
// which does nothing else meanwhile.
struct BareResult {
    double rate = 0, cpu = 0;  // round trips a second; processor share of a core
};
BareResult BareCRoundTrips(const std::string& path, double seconds);
bool OpenBare(QSerialPort& port, const std::string& path) {
    port.setPortName(QString::fromStdString(path));
    if (!port.open(QIODevice::ReadWrite)) return false;
    port.clear();
    return true;
}

// One exchange of the bare client: the request written, then `replyBytes` read (2 s at
// most for each piece). False when they did not all come.
bool BareExchange(QSerialPort& port, const uint8_t* request, size_t size, qint64 replyBytes) {
    port.write(reinterpret_cast<const char*>(request), static_cast<qint64>(size));
    port.flush();
    char reply[512];
    qint64 got = 0;
    while (got < replyBytes && port.waitForReadyRead(2000)) {
        const qint64 k = port.read(reply, sizeof reply);
        if (k > 0) got += k;
    }
    return got >= replyBytes;
}

BareResult BareQtRoundTrips(const std::string& path, double seconds) {
    QSerialPort port;
    if (!OpenBare(port, path)) return {};
    uint8_t req[kFrameBytes] = {};
    req[1] = 0x55;
    req[3] = 8;
    long n = 0;
    const double c0 = ProcessCpuSeconds(), t0 = Mono();
    double t = t0;
    while (t - t0 < seconds) {
        if (!BareExchange(port, req, sizeof req, kFrameBytes)) break;
        ++n;
        t = Mono();
    }
    BareResult r;
    r.rate = n / (t - t0);
    r.cpu = (ProcessCpuSeconds() - c0) / (t - t0);
    return r;
}

// A bare QSerialPort client replays written frames on `path`: each frame, then as many
// reply bytes as the station read after it, then the pause the station made. Seconds in
// all, or -1 when a reply did not come.
double BareReplay(const std::string& path, const std::vector<BenchProvider::Written>& script) {
    QSerialPort port;
    if (!OpenBare(port, path)) return -1;
    const double t0 = Mono();
    for (const auto& w : script) {
        if (!BareExchange(port, w.bytes.data(), w.bytes.size(), w.replyBytes)) return -1;
        if (w.pauseAfter > 0)
            std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                          std::chrono::duration<double>(w.pauseAfter));
    }
    return Mono() - t0;
}

// Replays `script` on a sensor program of its own at 115200 Bd; the station's port is
// closed for it. Seconds, or -1.
double BareReplayOnNewLine(SimProcess& sim, const std::vector<BenchProvider::Written>& script) {
    CloseCom(rs232port);
    const std::string device = sim.start({"--baud-index", "4"});
    const double seconds = device.empty() ? -1 : BareReplay(device, script);
    sim.stop();
    return seconds;
}

// The sensor program's own RUN cycle: the request and the reply on the wire, and its
// answer delay between them.
double SimRunCycle(long baud) { return 2 * kFrameBytes * kBitsPerByte / baud + kSimProcessing; }

std::vector<double> ReadTurnarounds(const std::string& file, size_t skip) {
    std::vector<double> v;
    std::ifstream f(file);
    double us = 0;
    for (size_t i = 0; f >> us; ++i)
        if (i >= skip) v.push_back(us * 1e-3);
    return v;
}

void PacedRun(SimProcess& sim, double seconds) {
    Section("RUN against the paced sensor program (both directions at the line's rate)");
    const std::string turnFile = "/tmp/bench_station_turnaround." + std::to_string(getpid());
    for (int idx = 0; idx < 5; ++idx) {
        const long baud = kBauds[idx];
        const std::string b = std::to_string(baud);
        if (!g_bauds.empty() && g_bauds.find("," + b + ",") == std::string::npos) continue;
        // The bare client on the same line-paced terminal: what any client reaches here,
        // and the processor share to compare with. First, so that its exchanges are not
        // among the loop's turnarounds.
        CloseCom(rs232port);
        g_device = sim.start({"--baud-index", std::to_string(idx), "--turnaround-file", turnFile});
        const BareResult bare = BareQtRoundTrips(g_device, seconds);
        sim.stop();
        const std::vector<double> bareTurn = ReadTurnarounds(turnFile, 0);
        std::remove(turnFile.c_str());
        // A C client (write, poll, read) on a sensor program of its own: the processor
        // share that the line's exchanges cost at the least.
        g_device = sim.start({"--baud-index", std::to_string(idx)});
        const BareResult bareC = BareCRoundTrips(g_device, seconds);
        sim.stop();
        const long writesAtStart = g_provider->writes;
        if (!Reconnect(sim, {"--baud-index", std::to_string(idx), "--turnaround-file", turnFile},
                       idx)) {
            AddRow("RUN " + b, "no line to the sensor program");
            continue;
        }
        const long writesBefore = g_provider->writes;
        LoopResult r = RunLoop(&PushRUN, seconds);
        sim.stop();  // writes the turnaround file
        // The first request of the loop follows the set-up, not a reply of the loop.
        const auto turn =
            ReadTurnarounds(turnFile, static_cast<size_t>(writesBefore - writesAtStart));
        std::remove(turnFile.c_str());
        const double rate = r.sampleRate();
        const double wire = baud / (2.0 * kFrameBytes * kBitsPerByte);
        const double cycle = 1.0 / SimRunCycle(baud);
        const double ofCycle = rate / cycle;
        const double med = Percentile(turn, 0.5), p99 = Percentile(turn, 0.99);
        AddRow("RUN " + b + " Bd samples/s", Fmt("%.1f", rate),
               Fmt("%.1f %% of the cycle", 100 * ofCycle), ">= 98 %", ofCycle >= 0.98);
        Measure("run_" + b + "_samples_per_s", rate, "1/s", ofCycle, ">= 0.98 of the line's cycle",
                ofCycle >= 0.98);
        AddRow("  the line's cycle (wire + answer delay)", Fmt("%.1f /s", cycle),
               Fmt("wire alone %.1f /s", wire));
        AddRow("  the cycle cut short by the stop, left out",
               Fmt("%.1f ms", 1000 * (r.wall - r.toLastReply)));
        AddRow("  turnaround median / 99th percentile", Fmt("%.3f", med) + Fmt(" / %.3f ms", p99),
               Fmt("%.0f gaps", double(turn.size())), "median <= 0.2 ms", med <= 0.2);
        Measure("run_" + b + "_turnaround_median_ms", med, "ms", med / 0.2, "<= 0.2 ms",
                med <= 0.2);
        Measure("run_" + b + "_turnaround_p99_ms", p99, "ms", kNoRatio);
        AddRow("    of which reply taken to request written", MedianP99Ms(r.inside));
        AddRow("      of which the loop's own work", MedianP99Ms(r.afterPass));
        const double cpu = r.cpu / r.wall;
        AddRow("  station CPU (user+sys / wall)", Fmt("%.2f %% of a core", 100 * cpu), "",
               baud == 19200 ? "<= 2.5 %" : "", baud == 19200 ? cpu <= 0.025 : -1);
        Measure("run_" + b + "_cpu_share", cpu, "of a core", kNoRatio,
                baud == 19200 ? "<= 0.025" : "", baud == 19200 ? cpu <= 0.025 : -1);
        AddRow("    median of the half-second windows",
               Fmt("%.2f %% of a core", 100 * r.cpuMedianWindow));
        // Per sample, which a busy host moves less than the share.
        const double cpuPerSample = r.replies > 0 ? r.cpu / r.replies : kNoRatio;
        AddRow("    per sample", Fmt("%.0f us", 1e6 * cpuPerSample));
        Measure("run_" + b + "_cpu_us_per_sample", 1e6 * cpuPerSample, "us", kNoRatio);
        if (bare.rate > 0) {
            const double bmed = Percentile(bareTurn, 0.5);
            AddRow("  bare QSerialPort client, same line", Fmt("%.1f /s", bare.rate),
                   Fmt("%.1f %% of the cycle", 100 * bare.rate / cycle));
            Measure("bare_client_" + b + "_samples_per_s", bare.rate, "1/s", bare.rate / cycle);
            // What the terminal and the sensor program's wake-up leave for any client.
            AddRow("    its turnaround median / 99th pct",
                   Fmt("%.3f", bmed) + Fmt(" / %.3f ms", Percentile(bareTurn, 0.99)));
            Measure("bare_client_" + b + "_turnaround_median_ms", bmed, "ms", kNoRatio);
            AddRow("    its CPU", Fmt("%.2f %% of a core", 100 * bare.cpu));
            Measure("bare_client_" + b + "_cpu_share", bare.cpu, "of a core", kNoRatio);
            if (baud == 19200) {
                const double ratio = cpu / bare.cpu;
                AddRow("  station CPU / bare client CPU", Fmt("%.2f", ratio), "", "<= 2.5",
                       ratio <= 2.5);
                Measure("run_19200_cpu_vs_bare_client", ratio, "ratio", ratio, "<= 2.5",
                        ratio <= 2.5);
            }
        }
        if (bareC.rate > 0 && bareC.cpu > 0) {
            const bool goal = baud == 19200 || baud == 115200;
            const double ratio = cpu / bareC.cpu;
            AddRow("  bare C client (write, poll, read)", Fmt("%.1f /s", bareC.rate),
                   Fmt("%.1f %% of the cycle", 100 * bareC.rate / cycle));
            Measure("bare_c_client_" + b + "_samples_per_s", bareC.rate, "1/s", bareC.rate / cycle);
            AddRow("    its CPU", Fmt("%.2f %% of a core", 100 * bareC.cpu),
                   Fmt("%.0f us a sample", 1e6 * bareC.cpu / bareC.rate));
            Measure("bare_c_client_" + b + "_cpu_share", bareC.cpu, "of a core", kNoRatio);
            Measure("bare_c_client_" + b + "_cpu_us_per_sample", 1e6 * bareC.cpu / bareC.rate, "us",
                    kNoRatio);
            const double perSample = cpuPerSample / (bareC.cpu / bareC.rate);
            AddRow("  station CPU a sample / C client's", Fmt("%.2f", perSample));
            Measure("run_" + b + "_cpu_per_sample_vs_c_client", perSample, "ratio", perSample);
            AddRow("  station rate / C client's", Fmt("%.3f", rate / bareC.rate));
            Measure("run_" + b + "_rate_vs_c_client", rate / bareC.rate, "ratio",
                    rate / bareC.rate);
            AddRow("  station CPU / C client CPU", Fmt("%.2f", ratio), "", goal ? "<= 5" : "",
                   goal ? ratio <= 5 : -1);
            Measure("run_" + b + "_cpu_vs_c_client", ratio, "ratio", ratio, goal ? "<= 5" : "",
                    goal ? ratio <= 5 : -1);
        }
        AddRow("  repaints of the main panel /s", Fmt("%.1f", r.updates / r.wall));
        AddRow("  strip-chart paints /s", Fmt("%.1f", r.paints / r.wall));
        AddRow("  event passes per sample", Fmt("%.1f", double(r.polls) / std::max(1L, r.replies)));
        Measure("run_" + b + "_passes_per_sample", double(r.polls) / std::max(1L, r.replies), "",
                kNoRatio);
        if (!r.stoppedByUs) AddRow("  loop ended on its own", szStatus);
    }
}

// ---- a responder that answers each request at once -------------------------------------------

// A pseudo-terminal served by a child process that answers every 36-byte request at
// once with its echo under the reply mark (0x00AA, the request's command): no line
// rate, no answer delay, nothing of the sensor program's own cost.
class ZeroDelayResponder {
public:
    ~ZeroDelayResponder() { stop(); }
    std::string start() {
        stop();
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {};
        const std::string path = ptsname(master);
        const int keep = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        if (keep < 0 || tcgetattr(keep, &tio) != 0) return {};
        cfmakeraw(&tio);
        tcsetattr(keep, TCSANOW, &tio);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(0);
            Serve(master);
        }
        ::close(master);
        ::close(keep);
        return pid_ > 0 ? path : std::string();
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    [[noreturn]] static void Serve(int fd) {
        uint8_t buf[4096];
        std::vector<uint8_t> rx, tx;
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno == EIO) {  // no reader at the moment
                    usleep(1000);
                    continue;
                }
                _exit(0);
            }
            rx.insert(rx.end(), buf, buf + n);
            tx.clear();
            size_t at = 0;
            while (rx.size() - at >= kFrameBytes) {
                if (rx[at] != 0x00 || rx[at + 1] != 0x55) {
                    ++at;  // hunt for the sync word
                    continue;
                }
                const size_t first = tx.size();
                tx.insert(tx.end(), rx.begin() + at, rx.begin() + at + kFrameBytes);
                tx[first + 1] = 0xAA;
                at += kFrameBytes;
            }
            rx.erase(rx.begin(), rx.begin() + at);
            size_t done = 0;
            while (done < tx.size()) {
                const ssize_t k = ::write(fd, tx.data() + done, tx.size() - done);
                if (k > 0) {
                    done += static_cast<size_t>(k);
                } else if (!(k < 0 && errno == EINTR)) {
                    break;
                }
            }
        }
    }
    pid_t pid_ = -1;
};

// Posts an event to the station's thread from another thread every 5 ms and keeps how
// long each waited to be handled: whether the window stays responsive.
class ResponsivenessProbe : public QObject {
public:
    void start() {
        latencies.clear();
        run_ = true;
        thread_ = std::thread([this] {
            while (run_) {
                QCoreApplication::postEvent(this, new Posted(Mono()));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void stop() {
        run_ = false;
        if (thread_.joinable()) thread_.join();
        QCoreApplication::sendPostedEvents(this);
    }
    bool event(QEvent* e) override {
        if (e->type() != kType) return QObject::event(e);
        latencies.push_back(Mono() - static_cast<Posted*>(e)->at);
        return true;
    }
    std::vector<double> latencies;  // seconds

private:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 7);
    struct Posted : QEvent {
        explicit Posted(double t) : QEvent(kType), at(t) {}
        double at;
    };
    std::atomic<bool> run_{false};
    std::thread thread_;
};

void StressRun(double seconds) {
    Section("RUN flat out against a responder that answers at once");
    ZeroDelayResponder responder;
    CloseCom(rs232port);
    g_device = responder.start();
    if (g_device.empty()) {
        AddRow("stress RUN", "no responder");
        return;
    }
    const BareResult bare = BareQtRoundTrips(g_device, seconds);
    if (InitRS232(rs232port, 4) < 0 || CheckComLine(rs232port) != 1) {
        AddRow("stress RUN", "no line to the responder");
        return;
    }
    ResponsivenessProbe probe;
    probe.start();
    LoopResult r = RunLoop(&PushRUN, seconds, [&probe] { probe.stop(); });
    const double rate = r.sampleRate();
    const double ratio = rate / bare.rate;
    const double p99 = Percentile(probe.latencies, 0.99);
    AddRow("bare QSerialPort round trips/s", Fmt("%.0f", bare.rate),
           Fmt("%.1f %% of a core", 100 * bare.cpu));
    Measure("bare_client_round_trips_per_s", bare.rate, "1/s", kNoRatio);
    AddRow("RUN samples/s", Fmt("%.0f", rate), Fmt("%.1f %% of bare", 100 * ratio), ">= 50 %",
           ratio >= 0.5);
    Measure("stress_run_samples_per_s", rate, "1/s", ratio, ">= 0.5 of the bare client",
            ratio >= 0.5);
    AddRow("  posted event handled, median / 99th pct",
           Fmt("%.2f", 1000 * Percentile(probe.latencies, 0.5)) + Fmt(" / %.2f ms", 1000 * p99),
           Fmt("%.0f events", double(probe.latencies.size())), "p99 <= 50 ms", p99 <= 0.05);
    Measure("stress_posted_event_p99_ms", 1000 * p99, "ms", p99 / 0.05, "<= 50 ms", p99 <= 0.05);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double hz = screen ? screen->refreshRate() : 60.0;
    AddRow("  repaints of the main panel /s", Fmt("%.1f", r.updates / r.wall),
           Fmt("screen %.0f Hz", hz), "<= frame rate", r.updates / r.wall <= hz * 1.05);
    Measure("stress_repaints_per_s", r.updates / r.wall, "1/s", r.updates / r.wall / hz,
            "<= the screen's frame rate", r.updates / r.wall <= hz * 1.05);
    AddRow("  strip-chart paints /s", Fmt("%.1f", r.paints / r.wall));
    AddRow("  station CPU (user+sys / wall)", Fmt("%.1f %% of a core", 100 * r.cpu / r.wall));
    AddRow("  event passes per sample", Fmt("%.2f", double(r.polls) / std::max(1L, r.replies)));
    CloseCom(rs232port);
    responder.stop();
}

// A plain loop on the same terminal: 36-byte request, then poll and read until the
// 36-byte reply is in, POSIX calls only. Round trips a second and this process's
// processor share, which does nothing else meanwhile.
BareResult BareCRoundTrips(const std::string& path, double seconds) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return {};
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    tcflush(fd, TCIOFLUSH);
    uint8_t req[kFrameBytes] = {0x00, 0x55, 0x00, 0x08};
    uint8_t reply[256];
    long n = 0;
    const double c0 = ProcessCpuSeconds(), t0 = Mono();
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
    BareResult r;
    r.rate = n / (t - t0);
    r.cpu = (ProcessCpuSeconds() - c0) / (t - t0);
    ::close(fd);
    return r;
}
double BareRoundTrips(const std::string& path, double seconds) {
    return BareCRoundTrips(path, seconds).rate;
}

void UnpacedRun(SimProcess& sim, double seconds) {
    Section("RUN against the unpaced sensor program (its answer delay kept)");
    if (!Reconnect(sim, {"--unpaced"}, 4)) {
        AddRow("RUN unpaced", "no line to the sensor program");
        return;
    }
    CloseCom(rs232port);
    const double bare = BareRoundTrips(g_device, seconds);
    if (InitRS232(rs232port, 4) < 0) return;
    LoopResult r = RunLoop(&PushRUN, seconds);
    const double rate = r.sampleRate();
    AddRow("bare pty round trips/s", Fmt("%.0f", bare));
    AddRow("RUN unpaced samples/s", Fmt("%.0f", rate), Fmt("%.1f %% of bare", 100 * rate / bare));
    AddRow("  station CPU (user+sys / wall)", Fmt("%.1f %% of a core", 100 * r.cpu / r.wall));
}

void Video(SimProcess& sim, double seconds) {
    Section("VIDEO at 115200 Bd (one cycle: 728 bytes on the wire, five answer delays)");
    const std::string turnFile = "/tmp/bench_station_video_turnaround." + std::to_string(getpid());
    const long writesAtStart = g_provider->writes;
    if (!Reconnect(sim, {"--baud-index", "4", "--turnaround-file", turnFile}, 4)) {
        AddRow("VIDEO", "no line to the sensor program");
        return;
    }
    const long writesBefore = g_provider->writes;
    g_provider->script.clear();
    g_provider->recording = true;
    LoopResult r = RunLoop(&PushVIDEO, seconds);
    g_provider->recording = false;
    sim.stop();  // writes the turnaround file
    const auto turn = ReadTurnarounds(turnFile, static_cast<size_t>(writesBefore - writesAtStart));
    std::remove(turnFile.c_str());
    // Whole cycles over the time they took: the one the stop cut short is neither.
    const double cycles = r.toLastCycle > 0 ? (r.blocks / 4) / r.toLastCycle : 0.0;
    const double wire = 115200.0 / (kVideoCycleBytes * kBitsPerByte);
    const double simCycle = 5 * kSimProcessing + kVideoCycleBytes * kBitsPerByte / 115200.0;
    const double ofCycle = cycles * simCycle;
    AddRow("VIDEO 115200 Bd cycles/s", Fmt("%.2f", cycles),
           Fmt("%.1f %% of the cycle", 100 * ofCycle), ">= 98 %", ofCycle >= 0.98);
    Measure("video_115200_cycles_per_s", cycles, "1/s", ofCycle, ">= 0.98 of the line's cycle",
            ofCycle >= 0.98);
    AddRow("  the line's cycle (wire + answer delays)", Fmt("%.2f /s", 1 / simCycle),
           Fmt("wire alone %.2f /s", wire));
    {
        // The same exchanges, up to the last whole cycle, from a bare client.
        std::vector<BenchProvider::Written> whole;
        long blocks = 0;
        const long wholeBlocks = r.blocks / 4 * 4;
        for (const auto& w : g_provider->script) {
            if (blocks >= wholeBlocks) break;
            whole.push_back(w);
            if (w.replyBytes == kBlockBytes) ++blocks;
        }
        const double bare = blocks >= 4 ? BareReplayOnNewLine(sim, whole) : -1;
        if (bare > 0) {
            const double bareCycles = (blocks / 4) / bare;
            AddRow("  bare client, same exchanges", Fmt("%.2f /s", bareCycles),
                   Fmt("%.1f %% of the cycle", 100 * bareCycles * simCycle));
            Measure("video_115200_bare_client_cycles_per_s", bareCycles, "1/s",
                    bareCycles * simCycle);
        } else {
            AddRow("  bare client, same exchanges", "a reply did not come");
        }
    }
    // Seen from the sensor program: its last reply byte written to the next request read,
    // so the terminal and both programs' wake-ups are in it.
    double turnSum = 0;
    for (double t : turn) turnSum += t;
    AddRow("  turnaround median / 99th percentile",
           Fmt("%.3f", Percentile(turn, 0.5)) + Fmt(" / %.3f ms", Percentile(turn, 0.99)),
           Fmt("%.1f ms a cycle", r.blocks >= 4 ? turnSum / (r.blocks / 4) : 0.0));
    AddRow("  block read to next request, median / 99th pct", MedianP99Ms(r.afterBlock));
    AddRow("    a cycle's last block to the next cycle's", MedianP99Ms(r.afterCycle));
    AddRow("  measurement reply taken to block request", MedianP99Ms(r.inside));
    // A cycle's time beyond the line's, split into the station's part (a reply read to
    // the next request written) and the rest (request written to its reply read).
    const double perCycle = r.blocks >= 4 ? 1000.0 / (r.blocks / 4) : kNoRatio;
    AddRow("  the cycle cut short by the stop, left out",
           Fmt("%.1f ms", 1000 * (r.wall - r.toLastCycle)));
    const std::vector<double> beyond = BeyondTheLine(r.roundTrips, 115200);
    AddRow("  request to reply read beyond the line, median / 99th pct", MedianP99Ms(beyond),
           Fmt("%.2f ms a cycle", Sum(beyond) * perCycle));
    // The measurement reply is awaited while the cycle before is drawn; the blocks are not.
    std::vector<std::pair<double, int>> measTrips, blockTrips;
    for (const auto& trip : r.roundTrips)
        (trip.second == kFrameBytes ? measTrips : blockTrips).push_back(trip);
    const std::vector<double> beyondMeas = BeyondTheLine(measTrips, 115200);
    const std::vector<double> beyondBlock = BeyondTheLine(blockTrips, 115200);
    AddRow("    of which the measurement, median / 99th pct", MedianP99Ms(beyondMeas),
           Fmt("%.2f ms a cycle", Sum(beyondMeas) * perCycle));
    AddRow("    of which the four blocks, median / 99th pct", MedianP99Ms(beyondBlock),
           Fmt("%.2f ms a cycle", Sum(beyondBlock) * perCycle));
    AddRow("  reply read to next request, in all",
           Fmt("%.2f ms a cycle", (Sum(r.afterBlock) + Sum(r.inside)) * perCycle));
    AddRow("  station CPU (user+sys / wall)", Fmt("%.1f %% of a core", 100 * r.cpu / r.wall));
    if (!r.stoppedByUs) AddRow("  loop ended on its own", szStatus);
}

// The policy of every thread of this process: a bench run under `chrt` keeps the
// sensor programs and the bare clients at its real-time priority, while the station
// is confined as an ordinary process (a cpu quota applies to ordinary ones only).
struct Policy {
    int policy = SCHED_OTHER;
    sched_param param{};
};
Policy OwnPolicy() {
    Policy p;
    p.policy = sched_getscheduler(0);
    sched_getparam(0, &p.param);
    return p;
}
void SetPolicyOfAllThreads(const Policy& p) {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        const int tid = std::atoi(e->d_name);
        if (tid > 0) sched_setscheduler(tid, p.policy, &p.param);
    }
    closedir(dir);
}

// The station confined to `fraction` of one core by a cgroup of the bench's own (the
// sensor programs and the bare clients stay outside it): RUN at 115200 Bd against a
// bare C client's unconfined rate, the window's answer to an event posted every 5 ms
// meanwhile, and VIDEO against a bare client replaying the same exchanges.
void QuotaRun(SimProcess& sim, double seconds, double fraction) {
    Section(("Confined to " + Fmt("%.3g", fraction) + " of a core, 115200 Bd").c_str());
    benchcg::CpuQuotaGroup group;
    std::string why;
    // The group is tried with this process in it, as an ordinary one.
    const Policy policy = OwnPolicy();
    SetPolicyOfAllThreads(Policy{});
    const bool made = group.create(fraction, why);
    SetPolicyOfAllThreads(policy);
    if (!made) {
        AddRow("cpu quota", "not allowed on this machine");
        std::fprintf(g_table, "    %s\n", why.c_str());
        Measure("quota_allowed", 0, "", kNoRatio, "a cgroup with a cpu quota", 0);
        return;
    }
    AddRow("cpu quota", group.kind());
    Measure("quota_allowed", 1, "", kNoRatio, "a cgroup with a cpu quota", 1);
    Measure("quota_fraction", fraction, "of a core", kNoRatio);

    // The bare client half before and half after the station, each on a sensor program
    // of its own: a host whose load moves during the run moves both alike.
    auto bareHalf = [&sim, seconds] {
        const std::string device = sim.start({"--baud-index", "4"});
        const BareResult r = device.empty() ? BareResult{} : BareCRoundTrips(device, seconds / 2);
        sim.stop();
        return r;
    };
    CloseCom(rs232port);
    const BareResult bare1 = bareHalf();

    // The sensor program is started before the station enters the group, so it stays out.
    if (!Reconnect(sim, {"--baud-index", "4"}, 4)) {
        AddRow("confined RUN", "no line to the sensor program");
        return;
    }
    long periods0 = 0, periods1 = 0;
    double held0 = 0, held1 = 0;
    group.throttled(periods0, held0);
    const bool realTime = policy.policy != SCHED_OTHER;
    if (realTime) AddRow("  the bench's real-time priority", "dropped for the confined loops");
    SetPolicyOfAllThreads(Policy{});
    if (!group.enter()) {
        SetPolicyOfAllThreads(policy);
        AddRow("confined RUN", "could not move the station into " + group.dir());
        return;
    }
    ResponsivenessProbe probe;
    probe.start();
    const LoopResult r = RunLoop(&PushRUN, seconds, [&probe] { probe.stop(); });
    group.leave();
    SetPolicyOfAllThreads(policy);
    group.throttled(periods1, held1);
    sim.stop();
    CloseCom(rs232port);
    const BareResult bare2 = bareHalf();
    const double bareRate = (bare1.rate + bare2.rate) / 2;
    const double cycle = 1.0 / SimRunCycle(115200);
    const double rate = r.sampleRate();
    const double ofBare = bareRate > 0 ? rate / bareRate : kNoRatio;
    AddRow("bare C client, unconfined, before / after",
           Fmt("%.1f", bare1.rate) + Fmt(" / %.1f /s", bare2.rate),
           Fmt("%.1f %% of the cycle", 100 * bareRate / cycle));
    Measure("quota_bare_c_client_115200_samples_per_s", bareRate, "1/s", bareRate / cycle);
    AddRow("confined RUN 115200 Bd samples/s", Fmt("%.1f", rate),
           Fmt("%.1f %% of the bare client", 100 * ofBare), ">= 97 %", ofBare >= 0.97);
    Measure("quota_run_115200_samples_per_s", rate, "1/s", ofBare, ">= 0.97 of the bare client",
            ofBare >= 0.97);
    const double p50 = Percentile(probe.latencies, 0.5), p99 = Percentile(probe.latencies, 0.99);
    AddRow("  posted event handled, median / 99th pct",
           Fmt("%.2f", 1000 * p50) + Fmt(" / %.2f ms", 1000 * p99),
           Fmt("%.0f events", double(probe.latencies.size())), "p99 <= 100 ms", p99 <= 0.1);
    Measure("quota_posted_event_p99_ms", 1000 * p99, "ms", p99 / 0.1, "<= 100 ms", p99 <= 0.1);
    AddRow("  station CPU (user+sys / wall)", Fmt("%.2f %% of a core", 100 * r.cpu / r.wall));
    Measure("quota_run_115200_cpu_share", r.cpu / r.wall, "of a core", r.cpu / r.wall / fraction);
    AddRow("  periods held back by the quota", Fmt("%.0f", double(periods1 - periods0)),
           Fmt("%.3f s in all", held1 - held0));
    AddRow("  repaints of the main panel /s", Fmt("%.1f", r.updates / r.wall));
    AddRow("  strip-chart paints /s", Fmt("%.1f", r.paints / r.wall));
    AddRow("  event passes per sample", Fmt("%.2f", double(r.polls) / std::max(1L, r.replies)));
    AddRow("  turnaround, reply taken to request written", MedianP99Ms(r.inside));
    if (!r.stoppedByUs) AddRow("  loop ended on its own", szStatus);

    // VIDEO, confined; its exchanges replayed by a bare client, unconfined.
    if (!Reconnect(sim, {"--baud-index", "4"}, 4)) {
        AddRow("confined VIDEO", "no line to the sensor program");
        return;
    }
    g_provider->script.clear();
    g_provider->recording = true;
    group.throttled(periods0, held0);
    SetPolicyOfAllThreads(Policy{});
    group.enter();
    const LoopResult v = RunLoop(&PushVIDEO, seconds);
    group.leave();
    SetPolicyOfAllThreads(policy);
    group.throttled(periods1, held1);
    g_provider->recording = false;
    sim.stop();
    const double cycles = v.toLastCycle > 0 ? (v.blocks / 4) / v.toLastCycle : 0.0;
    std::vector<BenchProvider::Written> whole;
    long blocks = 0;
    for (const auto& w : g_provider->script) {
        if (blocks >= v.blocks / 4 * 4) break;
        whole.push_back(w);
        if (w.replyBytes == kBlockBytes) ++blocks;
    }
    const double bare = blocks >= 4 ? BareReplayOnNewLine(sim, whole) : -1;
    const double bareCycles = bare > 0 ? (blocks / 4) / bare : 0.0;
    const double vOfBare = bareCycles > 0 ? cycles / bareCycles : kNoRatio;
    AddRow("confined VIDEO 115200 Bd cycles/s", Fmt("%.2f", cycles),
           Fmt("%.1f %% of the bare replay", 100 * vOfBare), ">= 95 %", vOfBare >= 0.95);
    Measure("quota_video_115200_cycles_per_s", cycles, "1/s", vOfBare, ">= 0.95 of the bare replay",
            vOfBare >= 0.95);
    AddRow("  bare client replaying the same exchanges", Fmt("%.2f /s", bareCycles));
    Measure("quota_video_bare_replay_cycles_per_s", bareCycles, "1/s", kNoRatio);
    AddRow("  station CPU (user+sys / wall)", Fmt("%.2f %% of a core", 100 * v.cpu / v.wall));
    AddRow("  periods held back by the quota", Fmt("%.0f", double(periods1 - periods0)),
           Fmt("%.3f s in all", held1 - held0));
    if (!v.stoppedByUs) AddRow("  loop ended on its own", szStatus);
    group.remove();
}

// STOP as its callback does it: stop_flag set inside a dispatch, at varying phases of
// the loop; the figure is the time until the loop's handler returns.
void StopLatency(SimProcess& sim) {
    Section("STOP to loop end (stop_flag set inside a dispatch, 115200 Bd)");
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
    Section("Flash download, master table (8 erases + 256 writes)");
    const std::string turnFile = "/tmp/bench_station_flash_turnaround." + std::to_string(getpid());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool paced;
    } cases[] = {{"unpaced", {"--unpaced"}, false},
                 {"115200 Bd", {"--baud-index", "4", "--turnaround-file", turnFile}, true}};
    for (const Case& c : cases) {
        const long writesAtStart = g_provider->writes;
        if (!Reconnect(sim, c.args, 4)) continue;
        const long writesBefore = g_provider->writes;
        g_provider->reset();
        g_provider->script.clear();
        g_provider->recording = c.paced;
        const double t0 = Mono();
        const int failed = WriteXFLinTable(1);
        const double total = Mono() - t0;
        g_provider->recording = false;
        const double net = total - g_provider->pauses;
        const std::string name = std::string("flash ") + c.name + " total / pauses";
        AddRow(name, Fmt("%.2f s", total) + Fmt(" / %.2f s", g_provider->pauses),
               failed ? Fmt("%.0f frames failed", failed) : "all acknowledged");
        if (c.paced) {
            // Both directions on the wire, and the sensor program's answer delay per frame,
            // which is the sensor's time and not the station's. The pauses are counted as
            // asked for: a pause that runs late is the station's time.
            const double wire = kFlashBytes * kBitsPerByte / 115200.0;
            const double delays = kFlashFrames * kSimProcessing;
            const double station = total - delays;
            const double ratio = station / (wire + g_provider->pauses);
            AddRow("  without the pauses", Fmt("%.2f s", net),
                   Fmt("wire %.2f s", wire) + Fmt(" + delays %.2f s", delays));
            AddRow("  total less delays / (wire + pauses)", Fmt("%.3f", ratio), "", "<= 1.0",
                   ratio <= 1.0);
            Measure("flash_115200_s", total, "s", ratio,
                    "<= 1.0 x (wire + pauses), answer delays not counted", ratio <= 1.0);
            sim.stop();  // writes the turnaround file
            auto turn =
                ReadTurnarounds(turnFile, static_cast<size_t>(writesBefore - writesAtStart));
            std::remove(turnFile.c_str());
            // The gaps that hold a pause are the pause's; the rest is the turnaround (ms).
            std::vector<double> turns, afterFrame;
            double turnSum = 0, pauseGaps = 0;
            for (double t : turn)
                if (t < 50)
                    turns.push_back(t), turnSum += t;
                else
                    pauseGaps += t;
            for (double t : g_provider->afterFrame)
                if (t < 0.05) afterFrame.push_back(t);
            AddRow("  turnaround median / 99th percentile",
                   Fmt("%.3f", Percentile(turns, 0.5)) + Fmt(" / %.3f ms", Percentile(turns, 0.99)),
                   Fmt("%.0f ms in all", turnSum));
            AddRow("  gaps holding a pause, beyond the pauses",
                   Fmt("%.1f ms", pauseGaps - 1000 * g_provider->pauses),
                   Fmt("the pauses late by %.2f ms", 1000 * g_provider->pausesLate));
            AddRow("  reply read to next request, median / 99th pct", MedianP99Ms(afterFrame));
            AddRow("  request to reply read beyond the line, median / 99th pct",
                   MedianP99Ms(BeyondTheLine(g_provider->roundTrips, 115200)));
            Measure("flash_115200_turnaround_median_ms", Percentile(turns, 0.5), "ms", kNoRatio);
            // The same frames and pauses from a bare client: what the measure allows any
            // client on this terminal.
            const double bare = BareReplayOnNewLine(sim, g_provider->script);
            if (bare > 0) {
                const double bareRatio = (bare - delays) / (wire + g_provider->pauses);
                AddRow("  bare client, same frames and pauses", Fmt("%.2f s", bare),
                       Fmt("%.3f of wire + pauses", bareRatio));
                Measure("flash_115200_bare_client_s", bare, "s", bareRatio);
            } else {
                AddRow("  bare client, same frames and pauses", "a reply did not come");
            }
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
    Section("Drawing cost of one RUN sample (no line traffic, repaint not held back)");
    for (int c : {PA_STRIPCHART, PA_GRAPH_A, PA_GRAPH_B}) SetCtrlAttribute(pPA, c, ATTR_VISIBLE, 1);
    for (int c : {PA_GRAPHVIDEOMASTER, PA_GRAPHVIDEOSLAVE})
        SetCtrlAttribute(pPA, c, ATTR_VISIBLE, 0);
    if (g_pacer) qApp->removeEventFilter(g_pacer);
    const int n = 300;
    double calls = 0, paint = 0;
    QCoreApplication::processEvents();
    for (int i = 0; i < n; ++i) {
        const double c0 = ProcessCpuSeconds();
        CopyPPtoRAWVars(i % 2 ? 18 : 8);
        PlotRAWGraph(SampleOfRecords());
        PlotVIDEOBarGraph();
        const double c1 = ProcessCpuSeconds();
        QCoreApplication::processEvents();
        paint += ProcessCpuSeconds() - c1;
        calls += c1 - c0;
    }
    if (g_pacer && !std::getenv("KVEX_BENCH_NO_PACER")) g_pacer->install();
    AddRow("station drawing calls per sample", Fmt("%.3f ms CPU", 1000 * calls / n));
    AddRow("repaint per sample", Fmt("%.3f ms CPU", 1000 * paint / n));
}

// ---- start-up, in a child process that does what the program's entry does ----------------

// As the program does; KVEX_BENCH_NO_PACER=1 measures without the pacer,
// KVEX_BENCH_NO_HOLDOFF=1 without its hold-off after a reply, KVEX_BENCH_NO_HELD=1 with
// every figure laid out as it is set.
void SetUpPacer(FramePacer& pacer, BenchProvider& provider) {
    if (!std::getenv("KVEX_BENCH_NO_HOLDOFF"))
        pacer.setHoldOff([&provider] { return provider.answerDue(); });
    if (!std::getenv("KVEX_BENCH_NO_PACER")) pacer.install();
    if (!std::getenv("KVEX_BENCH_NO_PACER") && !std::getenv("KVEX_BENCH_NO_HELD"))
        provider.setFramePacer(&pacer);
}

int StartupChild(const std::string& device, double forkedAt) {
    const double entered = Mono();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char arg0[] = "kvex-zr-ms-scope";
    static char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    BenchProvider provider;
    FramePacer pacer;
    SetUpPacer(pacer, provider);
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
    const double cpuShown = ProcessCpuSeconds();  // start-up's cost whatever the load
    const long rssStart = PeakRssKb();
    const double pauses = provider.pauses;
    const long requests = provider.frames;  // exchanges with a reply

    // Then some work, for the peak of a working station.
    PaintCounter none;
    g_paint = &none;
    RunLoop(&PushRUN, 1.0);
    RunLoop(&PushVIDEO, 1.0);
    const long rssWork = PeakRssKb();

    std::printf(
        "exec %.6f app %.6f start %.6f shown %.6f pauses %.6f connected %d rss0 %ld "
        "rss1 %ld requests %ld cpu %.6f\n",
        entered - forkedAt, appReady - forkedAt, started - forkedAt, painted - forkedAt, pauses,
        connected, rssStart, rssWork, requests, cpuShown);
    std::fflush(stdout);
    EndStation();
    InstallPlatformProvider(nullptr);
    return 0;
}

void StartupTime(const char* self, SimProcess& sim) {
    Section("Start-up of the station (child process, offscreen, 115200 Bd sensor program)");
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
    double exec = 0, app = 0, start = 0, shown = 0, pauses = 0, cpu = 0;
    int connected = 0;
    long rss0 = 0, rss1 = 0, requests = 0;
    const size_t at = line.find("exec ");
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at,
                    "exec %lf app %lf start %lf shown %lf pauses %lf connected %d rss0 %ld rss1 "
                    "%ld requests %ld cpu %lf",
                    &exec, &app, &start, &shown, &pauses, &connected, &rss0, &rss1, &requests,
                    &cpu) != 10) {
        AddRow("start-up", "child failed: " + line);
        return;
    }
    AddRow("process start to main()", Fmt("%.3f s", exec));
    AddRow("  to QApplication and provider ready", Fmt("%.3f s", app));
    AddRow("  to panels, records and connection done", Fmt("%.3f s", start),
           connected == 1 ? "line check good" : Fmt("line check %.0f", connected));
    AddRow("  to main panel painted", Fmt("%.3f s", shown));
    AddRow("  of which specified pauses", Fmt("%.3f s", pauses));
    const double beyond = shown - pauses;
    AddRow("start-up without the pauses", Fmt("%.3f s", beyond), "", "<= 0.2 s", beyond <= 0.2);
    Measure("startup_beyond_pauses_s", beyond, "s", beyond / 0.2, "<= 0.2 s", beyond <= 0.2);
    // Each exchange of the connection sequence is at least a frame each way and the
    // sensor program's answer delay: the line's share, not the station's.
    const double onLine = requests * SimRunCycle(115200);
    AddRow("  of which the line, at least", Fmt("%.3f s", onLine),
           Fmt("%.0f exchanges", static_cast<double>(requests)));
    Measure("startup_beyond_pauses_and_line_s", beyond - onLine, "s", kNoRatio);
    // The wall time above waits for the processor on a loaded host; this does not.
    AddRow("  processor time to main panel painted", Fmt("%.3f s CPU", cpu));
    Measure("startup_cpu_s", cpu, "s", kNoRatio);
    AddRow("peak RSS after start-up", Fmt("%.1f MB", rss0 / 1024.0), "", "<= 40 MB",
           rss0 <= 40 * 1024);
    AddRow("peak RSS after 1 s RUN + 1 s VIDEO", Fmt("%.1f MB", rss1 / 1024.0), "", "<= 40 MB",
           rss1 <= 40 * 1024);
    Measure("peak_rss_mb", rss1 / 1024.0, "MB", rss1 / 1024.0 / 40, "<= 40 MB", rss1 <= 40 * 1024);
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
    double quota = 0;  // of one core; 0: no confined section
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = std::string(",") + argv[++i] + ",";
        } else if (std::strcmp(argv[i], "--bauds") == 0 && i + 1 < argc) {
            g_bauds = std::string(",") + argv[++i] + ",";
        } else if (std::strcmp(argv[i], "--cpu-quota") == 0 && i + 1 < argc) {
            quota = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--sim-per-byte") == 0) {
            g_simPerByte = true;
        } else if (std::strcmp(argv[i], "--json") == 0) {
            g_json = true;
            g_table = stderr;
        } else {
            std::fprintf(stderr,
                         "usage: bench_station [--seconds S] [--only startup,paced,stress,"
                         "unpaced,video,quota,stop,flash,draw] [--bauds B,B] [--sim-per-byte] "
                         "[--cpu-quota FRACTION] [--json]\n");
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
    std::fprintf(g_table, "bench_station %s, %ld cores (%s), build %s, %.1f s per loop, load %s\n",
                 date, sysconf(_SC_NPROCESSORS_ONLN), CpuModel().c_str(), KVEX_BUILD_TYPE, seconds,
                 LoadAverage().c_str());

    SimProcess sim;
    // First, before this process holds any Qt state of its own.
    if (want("startup")) StartupTime(argv[0], sim);

    static int qargc = 1;
    static char arg0[] = "bench_station";
    static char* qargv[] = {arg0, nullptr};
    QApplication app(qargc, qargv);
    BenchProvider provider;
    FramePacer pacer;
    SetUpPacer(pacer, provider);
    g_pacer = &pacer;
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
    if (want("stress")) StressRun(seconds);
    if (want("unpaced")) UnpacedRun(sim, seconds);
    if (want("video")) Video(sim, seconds);
    if (quota > 0 && want("quota")) QuotaRun(sim, seconds, quota);
    if (want("stop")) StopLatency(sim);
    if (want("flash")) Flash(sim);
    if (want("draw")) DrawCost();

    std::fprintf(g_table, "\npeak RSS of this process: %.1f MB; load at the end %s\n",
                 PeakRssKb() / 1024.0, LoadAverage().c_str());
    EndStation();
    InstallPlatformProvider(nullptr);
    sim.stop();
    return 0;
}
