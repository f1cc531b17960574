#include "link/link_counters.h"

#include <algorithm>
#include <deque>

#include "link/com232.h"
#include "link/frame.h"
#include "link/link_events.h"
#include "platform/platform_loop.h"

namespace kvex {

namespace {

constexpr double kMinute = 60.0;
constexpr double kReportEvery = 0.5;
// Session round trips go into fixed bins, so a session of any length keeps a bounded size.
constexpr double kBinMs = 0.5;
constexpr int kBins = 20000;  // up to 10 s; anything longer lands in the last bin

enum class Kind { Sent, Received, Timeout, Bad, Resync, Sample, Latency };

struct Entry {
    double t;
    Kind kind;
    int bad;  // BadFrame for Kind::Bad
    double ms;
};

struct State {
    LinkFigures session;
    std::vector<long> bins = std::vector<long>(kBins, 0);
    long latencies = 0;
    double sessionStart = 0;
    bool started = false;
    std::deque<Entry> minute;
    double lastReport = -1;
} g;

double Now() { return Timer(); }

void Prune(double now) {
    while (!g.minute.empty() && now - g.minute.front().t > kMinute) g.minute.pop_front();
}

void Report(double now) {
    if (g.lastReport >= 0 && now - g.lastReport < kReportEvery) return;
    g.lastReport = now;
    Events().LinkCountersChanged(ReadLinkCounters());
}

void Note(Kind kind, int bad = 0, double ms = 0) {
    const double now = Now();
    if (!g.started) {
        g.started = true;
        g.sessionStart = now;
    }
    g.minute.push_back({now, kind, bad, ms});
    Prune(now);
    Report(now);
}

// The value below which `fraction` of the sorted `v` lies (nearest rank).
double Rank(const std::vector<double>& v, double fraction) {
    if (v.empty()) return 0;
    size_t at = static_cast<size_t>(fraction * static_cast<double>(v.size()) + 0.999999);
    at = std::clamp<size_t>(at, 1, v.size());
    return v[at - 1];
}

double BinRank(double fraction) {
    if (g.latencies == 0) return 0;
    long want = static_cast<long>(fraction * static_cast<double>(g.latencies) + 0.999999);
    want = std::clamp<long>(want, 1, g.latencies);
    long seen = 0;
    for (int i = 0; i < kBins; ++i) {
        seen += g.bins[i];
        if (seen >= want) return (i + 0.5) * kBinMs;
    }
    return (kBins - 0.5) * kBinMs;
}

}  // namespace

long LinkFigures::badTotal() const {
    long n = 0;
    for (long b : badFrames) n += b;
    return n;
}

void CountFrameSent() {
    ++g.session.framesSent;
    Note(Kind::Sent);
}

void CountFrameReceived() {
    ++g.session.framesReceived;
    Note(Kind::Received);
}

void CountTimeout() {
    ++g.session.timeouts;
    Note(Kind::Timeout);
}

void CountBadFrame(BadFrame kind) {
    ++g.session.badFrames[static_cast<int>(kind)];
    Note(Kind::Bad, static_cast<int>(kind));
}

void CountResync() {
    ++g.session.resyncs;
    Note(Kind::Resync);
}

void CountSample() {
    ++g.session.samples;
    Note(Kind::Sample);
}

void RoundTrip(double ms) {
    ms = std::max(ms, 0.0);
    ++g.bins[std::min(static_cast<int>(ms / kBinMs), kBins - 1)];
    ++g.latencies;
    g.session.latencyMax = std::max(g.session.latencyMax, ms);
    Note(Kind::Latency, 0, ms);
}

long SessionTimeouts() { return g.session.timeouts; }

LinkCounters ReadLinkCounters() {
    const double now = Now();
    Prune(now);
    LinkCounters c;
    c.session = g.session;
    c.session.latencyMedian = BinRank(0.5);
    c.session.latency99 = BinRank(0.99);
    const double sessionSpan = now - g.sessionStart;
    c.session.samplesPerSecond =
        sessionSpan > 0 ? static_cast<double>(g.session.samples) / sessionSpan : 0;

    LinkFigures& m = c.lastMinute;
    for (const Entry& e : g.minute) {
        switch (e.kind) {
            case Kind::Sent:
                ++m.framesSent;
                break;
            case Kind::Received:
                ++m.framesReceived;
                break;
            case Kind::Timeout:
                ++m.timeouts;
                break;
            case Kind::Bad:
                ++m.badFrames[e.bad];
                break;
            case Kind::Resync:
                ++m.resyncs;
                break;
            case Kind::Sample:
                ++m.samples;
                break;
            case Kind::Latency:
                c.recentLatency.push_back(e.ms);
                m.latencyMax = std::max(m.latencyMax, e.ms);
                break;
        }
    }
    std::vector<double> sorted = c.recentLatency;
    std::sort(sorted.begin(), sorted.end());
    m.latencyMedian = Rank(sorted, 0.5);
    m.latency99 = Rank(sorted, 0.99);
    const double minuteSpan = std::min(kMinute, sessionSpan);
    m.samplesPerSecond = minuteSpan > 0 ? static_cast<double>(m.samples) / minuteSpan : 0;

    const int baudIndex = OpenBaudIndex();
    c.lineSamplesPerSecond = baudIndex >= 0 ? LineSamplesPerSecond(BaudRateOf(baudIndex)) : 0;
    c.light = LightOf(m);
    return c;
}

void ResetLinkCounters() {
    g = State();
    g.started = true;
    g.sessionStart = Now();
}

LinkLight LightOf(const LinkFigures& minute) {
    const double faults = static_cast<double>(minute.timeouts + minute.badTotal());
    const double share = faults / static_cast<double>(std::max(minute.framesSent, 1L));
    if (share > kRedFaultShare) return LinkLight::Red;
    if (share > kAmberFaultShare) return LinkLight::Amber;
    return LinkLight::Green;
}

double LineSamplesPerSecond(long baud) {
    constexpr double kBitsPerSample = 2 * kFrameLen * 10.0;
    return baud > 0 ? static_cast<double>(baud) / kBitsPerSample : 0;
}

}  // namespace kvex
