/*
 * Simulates the sensor end of a serial line on a clock the caller supplies. Bytes from the station
 * go through write, which gathers them into 36-byte requests; frame passes each to the device,
 * send applies the pending faults to the answer, and enqueue stamps every byte with an arrival
 * time and a baud rate. read later hands over the bytes that are due. The out queue stays in time
 * order because each reply starts no earlier than lineFreeAt, and read, nextArrival and
 * lastArrivalBy depend on that order. Unrequested recorder replies join the same queue, but only
 * when advance is called.
 */
#include "sensor_pair.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "sensor_device.h"

namespace kvexsim {

const std::vector<long>& BaudTable() {
    static const std::vector<long> table = {9600, 19200, 38400, 57600, 115200};
    return table;
}

namespace {

// An index outside the table yields 19200, the same rate as index 1, which the Impl constructor
// substitutes for a bad option.
long BaudOf(int index) {
    const auto& t = BaudTable();
    return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : 19200;
}

// frame exempts these commands from NoReply faults, so they still reach the device and don't use
// up a fault's count.
bool SilentCommand(int cmd) { return cmd == 0 || cmd == 1 || cmd == 3; }

}  // namespace

struct SensorPair::Impl {
    struct OutByte {
        double at;
        uint8_t value;
        long baud;  // the rate it was sent at; a port at another rate loses it
    };

    explicit Impl(const Options& o)
        : opt(o), device(o, o.baudIndex >= 0 && o.baudIndex <= 4 ? o.baudIndex : 1) {}

    Options opt;
    detail::Device device;
    long lineBaud = 0;  // 0: the port accepts whatever rate the sensor uses
    std::deque<OutByte> out;
    // Minus infinity marks an idle line, so the max in enqueue picks the reply's own start time.
    double lineFreeAt = -std::numeric_limits<double>::infinity();
    std::vector<uint8_t> rx;
    double lastRx = 0;
    double rxLineFreeAt = -std::numeric_limits<double>::infinity();  // station to sensor
    std::vector<FaultSpec> faults;
    bool pulled = false;
    // Requests still to be served before the cable goes; -1 means no pull is scheduled.
    int cableCountdown = -1;
    // NaN means no recorder schedule is running, and advance then starts one at the current time.
    double nextRecorder = std::numeric_limits<double>::quiet_NaN();

    long baud() const { return BaudOf(device.baudIndex()); }

    bool rateMatches(long b) const { return lineBaud == 0 || lineBaud == b; }

    void enqueue(const std::vector<uint8_t>& bytes, double start) {
        const long b = baud();
        // Ten bits a byte: at 19200 baud a byte takes about 0.52 ms and a 36-byte reply 18.75 ms.
        // Unpaced, all bytes of a reply share one arrival time.
        const double perByte = 10.0 / b;
        double t = std::max(start, lineFreeAt);
        for (uint8_t v : bytes) {
            if (opt.paced) t += perByte;
            out.push_back({t, v, b});
        }
        lineFreeAt = t;
    }

    // Consumes one hit of a fault; true when it is used up.
    static bool Spend(FaultSpec* f) { return f->count > 0 && --f->count == 0; }

    bool matches(const FaultSpec& f, int cmd) const { return f.command < 0 || f.command == cmd; }

    void send(detail::Reply reply, double now) {
        double start = now + opt.processingSeconds;
        const bool framed = reply.command != 7 && reply.command != 9;
        if (framed && reply.command != 5 && reply.bytes.size() >= 2) {
            reply.bytes[0] = static_cast<uint8_t>(opt.replySync >> 8);
            reply.bytes[1] = static_cast<uint8_t>(opt.replySync & 0xFF);
        }
        // Faults act in the order they were injected, each on the bytes the previous one left: a
        // short fault of 20 followed by a long fault of 4 gives 24 bytes. A fault that finds
        // nothing to change sets applied to false, so its count isn't spent.
        for (size_t i = 0; i < faults.size();) {
            FaultSpec& f = faults[i];
            bool applied = matches(f, reply.command);
            if (applied) {
                switch (f.kind) {
                    case Fault::LateReply:
                        start = now + f.lateSeconds;
                        break;
                    case Fault::ShortFrame:
                        // The min keeps resize from padding a reply that is already shorter with
                        // zeros; a negative shortBytes counts as 0.
                        reply.bytes.resize(std::min(
                            reply.bytes.size(), static_cast<size_t>(std::max(f.shortBytes, 0))));
                        break;
                    case Fault::LongFrame:
                        reply.bytes.insert(reply.bytes.end(), std::max(f.extraBytes, 0), 0xEE);
                        break;
                    case Fault::Garbled:
                        // Inverts bytes 1, 4, 9, 14 and so on; the first step is 3 and the later
                        // ones 5.
                        for (size_t k = 1; k < reply.bytes.size(); k += (k == 1 ? 3 : 5))
                            reply.bytes[k] ^= 0xFF;
                        break;
                    case Fault::WrongCommand:
                        if (framed && reply.bytes.size() >= 4) {
                            const uint16_t w = static_cast<uint16_t>(reply.command + 1);
                            reply.bytes[2] = static_cast<uint8_t>(w >> 8);
                            reply.bytes[3] = static_cast<uint8_t>(w & 0xFF);
                        } else {
                            applied = false;
                        }
                        break;
                    case Fault::EmptyCalibPage:
                        if (reply.command == 24 && reply.bytes.size() >= 8) {
                            reply.bytes[6] = reply.bytes[7] = 0xFF;
                        } else {
                            applied = false;
                        }
                        break;
                    default:
                        applied = false;
                        break;
                }
            }
            // A count of -1 is never spent, so that fault stays until cleared. After an erase the
            // next fault moves into slot i, hence no increment.
            if (applied && Spend(&f)) {
                faults.erase(faults.begin() + i);
            } else {
                ++i;
            }
        }
        // Must run before setBaudIndex, because enqueue stamps the bytes with the device's current
        // rate.
        enqueue(reply.bytes, start);
        // The answer to a rate change still leaves at the old rate.
        if (reply.newBaudIndex >= 0) device.setBaudIndex(reply.newBaudIndex);
    }

    // Bytes due by now have already crossed and stay readable; later ones are lost. Pulling
    // lineFreeAt back stops the dropped bytes from delaying replies after the cable is plugged in
    // again.
    void pullAt(double now) {
        pulled = true;
        rx.clear();
        while (!out.empty() && out.back().at > now) out.pop_back();
        lineFreeAt = std::min(lineFreeAt, now);
    }

    void frame(const uint8_t* f, double now) {
        // With afterFrames at 2, two requests are served and the third pulls the cable without
        // being answered. Silent commands count as well.
        if (cableCountdown == 0) {
            cableCountdown = -1;
            pullAt(now);
            return;
        }
        if (cableCountdown > 0) --cableCountdown;

        const int cmd = detail::GetWord(f + 2);
        if (!SilentCommand(cmd)) {
            for (size_t i = 0; i < faults.size(); ++i) {
                if (faults[i].kind == Fault::NoReply && matches(faults[i], cmd)) {
                    if (Spend(&faults[i])) faults.erase(faults.begin() + i);
                    // Returning here means the device never sees the request, so a swallowed
                    // command changes none of its state either.
                    return;
                }
            }
        }
        detail::Reply reply;
        if (device.handle(f, now, &reply)) send(std::move(reply), now);
    }
};

SensorPair::SensorPair(const Options& options) : impl_(new Impl(options)) {}
SensorPair::~SensorPair() = default;

void SensorPair::setLineBaud(long baud) { impl_->lineBaud = baud; }
long SensorPair::sensorBaud() const { return impl_->baud(); }
int SensorPair::sensorBaudIndex() const { return impl_->device.baudIndex(); }

void SensorPair::write(const uint8_t* data, size_t count, double now) {
    Impl& d = *impl_;
    if (d.pulled || count == 0) return;
    if (!d.rateMatches(d.baud())) {
        // At the wrong rate the sensor sees only noise; whatever it had is spoilt too.
        d.rx.clear();
        return;
    }
    // Written bytes queue on the line towards the sensor; each arrives a byte time later.
    const double perByte = d.opt.paced && d.opt.pacedRequests ? 10.0 / d.baud() : 0.0;
    double at = perByte > 0 ? std::max(now, d.rxLineFreeAt) : now;
    // Measures from the last received byte to the arrival of the first new one, so a stale partial
    // request can't be completed by the start of a new one.
    if (!d.rx.empty() && at + perByte - d.lastRx > d.opt.rxGapSeconds) d.rx.clear();
    for (size_t i = 0; i < count && !d.pulled; ++i) {
        at += perByte;
        d.rx.push_back(data[i]);
        // Hunt for the sync word 00 55 at the start of a request.
        while (!d.rx.empty() && (d.rx[0] != 0x00 || (d.rx.size() >= 2 && d.rx[1] != 0x55)))
            d.rx.erase(d.rx.begin());
        if (d.rx.size() == detail::kFrameBytes) {
            std::vector<uint8_t> f;
            // Swapping leaves rx empty, so the next byte of the same write starts a new request.
            f.swap(d.rx);
            d.frame(f.data(), at);
        }
    }
    // With paced requests, 36 bytes written at time 0 at 19200 baud hold the line until 0.01875 s,
    // and a write at 0.005 s queues behind them.
    d.rxLineFreeAt = at;
    d.lastRx = at;
}

// Skips bytes sent at another rate, since read would discard them. The rate is compared at call
// time, so setLineBaud also affects bytes already queued.
double SensorPair::nextArrival() const {
    for (const auto& b : impl_->out)
        if (impl_->rateMatches(b.baud)) return b.at;
    return std::numeric_limits<double>::infinity();
}

double SensorPair::lastArrivalBy(double until) const {
    double last = std::numeric_limits<double>::infinity();
    for (const auto& b : impl_->out) {
        if (b.at > until) break;
        if (impl_->rateMatches(b.baud)) last = b.at;
    }
    return last;
}

// Bytes at a mismatched rate are removed but not counted. With a null out, matching bytes are
// still consumed and counted.
size_t SensorPair::read(double now, std::vector<uint8_t>* out) {
    Impl& d = *impl_;
    size_t n = 0;
    while (!d.out.empty() && d.out.front().at <= now) {
        if (d.rateMatches(d.out.front().baud)) {
            if (out) out->push_back(d.out.front().value);
            ++n;
        }
        d.out.pop_front();
    }
    return n;
}

void SensorPair::advance(double now) {
    Impl& d = *impl_;
    // Written as a negated comparison so that a NaN period also stops here; a period of zero would
    // keep the loop below from ending.
    if (d.pulled || !d.device.sendsUnrequested() || !(d.opt.recorderPeriod > 0)) {
        d.nextRecorder = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // After a long pause start afresh instead of flooding the line with old samples.
    if (std::isnan(d.nextRecorder) || d.nextRecorder < now - 1.0) d.nextRecorder = now;
    while (d.nextRecorder <= now) {
        // Each sample is taken at its scheduled time, not at now, so spacing survives irregular
        // calls. With a period of 0.1 and the next sample due at 0.1, a call at 0.35 sends three
        // and leaves 0.4 due.
        d.send(d.device.recorderReply(d.nextRecorder), d.nextRecorder);
        d.nextRecorder += d.opt.recorderPeriod;
    }
}

void SensorPair::injectFault(const FaultSpec& fault) {
    if (fault.kind == Fault::None) return;
    if (fault.kind == Fault::CablePulled) {
        // Kept apart from the fault list: a new cable fault replaces the earlier countdown, and
        // its command and count have no effect.
        impl_->cableCountdown = std::max(fault.afterFrames, 0);
        return;
    }
    impl_->faults.push_back(fault);
}

// Cancels a scheduled pull but doesn't reconnect a cable already pulled; that takes plugCable.
void SensorPair::clearFaults() {
    impl_->faults.clear();
    impl_->cableCountdown = -1;
}

// Minus infinity discards every queued byte, even those due but not yet read, unlike a pull
// triggered by the countdown.
void SensorPair::pullCable() { impl_->pullAt(-std::numeric_limits<double>::infinity()); }

// Drops any partial request and scheduled pull, but other injected faults stay active.
void SensorPair::plugCable() {
    impl_->pulled = false;
    impl_->cableCountdown = -1;
    impl_->rx.clear();
}

bool SensorPair::cablePulled() const { return impl_->pulled; }

}  // namespace kvexsim
