#include "link/link_counters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "link/com232.h"
#include "link/frame.h"
#include "link/link_events.h"
#include "platform/platform_loop.h"

namespace kvex {

namespace {

constexpr double kMinute = 60.0;
constexpr double kReportEvery = 0.5;
// The minute is kept as per-second buckets: a report adds up a fixed number of them, however
// many frames the minute held. A bucket leaves once all of its second is over a minute old.
constexpr long kBuckets = 61;
// The sparkline shows the newest round trips only, so no more than these are kept.
constexpr size_t kRecentKept = 256;

// Round trips in bins of 0.01 ms up to 1 ms, then 1 % wide up to about 20 s; a percentile is
// read to that precision from a fixed number of bins, however many round trips went in.
class LatencyBins {
public:
    static constexpr int kLinear = 100;
    static constexpr double kLinearMs = 0.01;
    static constexpr double kGrowth = 1.01;
    static constexpr int kCount = kLinear + 1000;

    static int BinOf(double ms) {
        if (ms < kLinear * kLinearMs) return static_cast<int>(ms / kLinearMs);
        const int i =
            kLinear + static_cast<int>(std::log(ms / (kLinear * kLinearMs)) / std::log(kGrowth));
        return std::min(i, kCount - 1);
    }
    // The upper edge of a bin: a percentile is never put below a round trip it counts.
    static double TopOf(int bin) {
        if (bin < kLinear) return (bin + 1) * kLinearMs;
        return kLinear * kLinearMs * std::pow(kGrowth, bin - kLinear + 1);
    }

    void add(int bin, long n) {
        bins_[bin] += n;
        total_ += n;
    }
    long total() const { return total_; }

    // Nearest rank, capped at the largest round trip seen: the bin's edge may lie above it.
    double rank(double fraction, double max) const {
        if (total_ == 0) return 0;
        long want = static_cast<long>(fraction * static_cast<double>(total_) + 0.999999);
        want = std::clamp<long>(want, 1, total_);
        long seen = 0;
        for (int i = 0; i < kCount; ++i) {
            seen += bins_[i];
            if (seen >= want) return std::min(TopOf(i), max);
        }
        return max;
    }

private:
    std::array<long, kCount> bins_{};
    long total_ = 0;
};

struct Bucket {
    long second = std::numeric_limits<long>::min();
    LinkFigures counts;                             // latency fields unused but for latencyMax
    std::vector<std::pair<int, long>> latencyBins;  // the second's round trips, by bin
};

struct State {
    LinkFigures session;
    LatencyBins sessionLatency;
    double sessionStart = 0;
    bool started = false;
    std::array<Bucket, kBuckets> buckets;
    LinkFigures minute;  // the sum of the live buckets' counts
    LatencyBins minuteLatency;
    long retiredThrough = std::numeric_limits<long>::min();
    std::deque<std::pair<double, double>> recent;  // time, round trip
    std::map<long, FaultMinute> faultMinutes;
    double lastReport = -1;
} g;

double Now() { return Timer(); }

long SecondOf(double t) { return static_cast<long>(std::floor(t)); }

void AddCounts(LinkFigures& to, const LinkFigures& from, long sign) {
    to.framesSent += sign * from.framesSent;
    to.framesReceived += sign * from.framesReceived;
    to.timeouts += sign * from.timeouts;
    for (int i = 0; i < kBadFrameKinds; ++i) to.badFrames[i] += sign * from.badFrames[i];
    to.resyncs += sign * from.resyncs;
    to.samples += sign * from.samples;
}

void Retire(Bucket& b) {
    AddCounts(g.minute, b.counts, -1);
    for (const auto& [bin, n] : b.latencyBins) g.minuteLatency.add(bin, -n);
    b = Bucket();
}

// The slot of second `s`, shared with the seconds a multiple of kBuckets apart.
Bucket& SlotOf(long s) {
    return g.buckets[static_cast<size_t>(((s % kBuckets) + kBuckets) % kBuckets)];
}

// Drops every bucket whose whole second lies over a minute back.
void Prune(double now) {
    const long last = SecondOf(now) - kBuckets;
    if (last <= g.retiredThrough) return;
    for (long s = std::max(g.retiredThrough + 1, last - kBuckets + 1); s <= last; ++s) {
        Bucket& b = SlotOf(s);
        if (b.second == s) Retire(b);
    }
    g.retiredThrough = last;
    while (!g.recent.empty() && SecondOf(g.recent.front().first) <= last) g.recent.pop_front();
}

Bucket& BucketAt(double now) {
    const long s = SecondOf(now);
    Bucket& b = SlotOf(s);
    if (b.second != s) {
        if (b.second != std::numeric_limits<long>::min()) Retire(b);
        b.second = s;
    }
    return b;
}

void Report(double now) {
    if (g.lastReport >= 0 && now - g.lastReport < kReportEvery) return;
    g.lastReport = now;
    Events().LinkCountersChanged(ReadLinkCounters());
}

// Starts the session at its first event, brings the minute up to `now` and gives the
// current second's bucket.
Bucket& Current(double now) {
    if (!g.started) {
        g.started = true;
        g.sessionStart = now;
    }
    Prune(now);
    return BucketAt(now);
}

// Counts one event in the session, the current second and the minute.
template <typename Field>
void Count(Field field) {
    const double now = Now();
    Bucket& b = Current(now);
    ++field(g.session);
    ++field(b.counts);
    ++field(g.minute);
    Report(now);
}

// The session minute of `now`, for the minutes with faults.
FaultMinute& FaultMinuteAt(double now) {
    const long m = static_cast<long>(std::floor((now - g.sessionStart) / kMinute));
    FaultMinute& f = g.faultMinutes[m];
    f.minute = m;
    return f;
}

}  // namespace

long LinkFigures::badTotal() const {
    long n = 0;
    for (long b : badFrames) n += b;
    return n;
}

void CountFrameSent() {
    Count([](LinkFigures& f) -> long& { return f.framesSent; });
}

void CountFrameReceived() {
    Count([](LinkFigures& f) -> long& { return f.framesReceived; });
}

void CountTimeout() {
    Count([](LinkFigures& f) -> long& { return f.timeouts; });
    ++FaultMinuteAt(Now()).timeouts;
}

void CountBadFrame(BadFrame kind) {
    Count([kind](LinkFigures& f) -> long& { return f.badFrames[static_cast<int>(kind)]; });
    ++FaultMinuteAt(Now()).badFrames;
}

void CountResync() {
    Count([](LinkFigures& f) -> long& { return f.resyncs; });
}

void CountSample() {
    Count([](LinkFigures& f) -> long& { return f.samples; });
}

void RoundTrip(double ms) {
    ms = std::max(ms, 0.0);
    const double now = Now();
    Bucket& b = Current(now);
    const int bin = LatencyBins::BinOf(ms);
    g.sessionLatency.add(bin, 1);
    g.minuteLatency.add(bin, 1);
    auto it = std::find_if(b.latencyBins.begin(), b.latencyBins.end(),
                           [bin](const std::pair<int, long>& p) { return p.first == bin; });
    if (it == b.latencyBins.end())
        b.latencyBins.emplace_back(bin, 1);
    else
        ++it->second;
    b.counts.latencyMax = std::max(b.counts.latencyMax, ms);
    g.session.latencyMax = std::max(g.session.latencyMax, ms);
    g.recent.emplace_back(now, ms);
    if (g.recent.size() > kRecentKept) g.recent.pop_front();
    Report(now);
}

long SessionTimeouts() { return g.session.timeouts; }

std::vector<FaultMinute> SessionFaultMinutes() {
    std::vector<FaultMinute> out;
    out.reserve(g.faultMinutes.size());
    for (const auto& [m, f] : g.faultMinutes) out.push_back(f);
    return out;
}

LinkCounters ReadLinkCounters() {
    const double now = Now();
    Prune(now);
    LinkCounters c;
    c.session = g.session;
    c.session.latencyMedian = g.sessionLatency.rank(0.5, g.session.latencyMax);
    c.session.latency99 = g.sessionLatency.rank(0.99, g.session.latencyMax);
    const double sessionSpan = now - g.sessionStart;
    c.session.samplesPerSecond =
        sessionSpan > 0 ? static_cast<double>(g.session.samples) / sessionSpan : 0;

    LinkFigures& m = c.lastMinute;
    m = g.minute;
    m.latencyMax = 0;
    for (const Bucket& b : g.buckets)
        if (b.second != std::numeric_limits<long>::min())
            m.latencyMax = std::max(m.latencyMax, b.counts.latencyMax);
    m.latencyMedian = g.minuteLatency.rank(0.5, m.latencyMax);
    m.latency99 = g.minuteLatency.rank(0.99, m.latencyMax);
    const double minuteSpan = std::min(kMinute, sessionSpan);
    m.samplesPerSecond = minuteSpan > 0 ? static_cast<double>(m.samples) / minuteSpan : 0;
    c.recentLatency.reserve(g.recent.size());
    for (const auto& r : g.recent) c.recentLatency.push_back(r.second);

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
