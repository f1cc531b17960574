/*
 * Plays the hardware side of the serial ports. Attaching a peer marks a port's line as existing,
 * and opening that port hands the model a device tied to the line. Writes pass through the device
 * into the line's record and on to its peer; in the other direction a pump gathers what the peer
 * and the queued bytes have due by now and puts it in the device's buffer, from which it is
 * fetched. Lines are created on first mention and stay for the life of the object, so settings
 * made before an attach or an open remain in force.
 */
#include "platform/headless/peer_ports.h"

#include <algorithm>
#include <limits>

namespace kvex {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A peer that only hears: answers go through queueIncoming from the test's handler.
class ScriptedPeer : public SerialPeer {
public:
    explicit ScriptedPeer(PeerPorts::WriteHandler h) : handler_(std::move(h)) {}
    void write(const uint8_t* data, size_t count, double now) override {
        if (handler_) handler_(std::vector<uint8_t>(data, data + count), now);
    }
    double nextArrival() const override { return kInf; }
    size_t read(double, std::vector<uint8_t>*) override { return 0; }

private:
    PeerPorts::WriteHandler handler_;
};

}  // namespace

struct PeerPorts::Line {
    // Naming a port in a setter already creates its line, so this flag, set by the attach calls
    // alone, tells an open whether the port is there.
    bool exists = false;
    SerialOpenCause failCause = SerialOpenCause::Opened;
    int openError = 0;
    std::string openErrorDetail;
    SerialPeer* peer = nullptr;
    std::unique_ptr<SerialPeer> ownedPeer;
    bool simulator = false;
    // Sorted by arrival time; entries with equal times keep the order in which they were queued.
    std::multimap<double, std::vector<uint8_t>> injected;
    std::vector<Written> written;
    std::string device;
    Device* open = nullptr;  // the device of the open port
    bool lost = false;

    double nextArrival() const {
        double t = peer ? peer->nextArrival() : kInf;
        if (!injected.empty()) t = std::min(t, injected.begin()->first);
        return t;
    }
};

// An open port's device: the line's bytes as they arrive, writes to its peer.
class PeerPorts::Device : public PortDevice {
public:
    Device(PeerPorts& owner, Line& line) : owner_(owner), line_(line) { line_.open = this; }
    ~Device() override { line_.open = nullptr; }

    std::vector<uint8_t> arrived;

    int setLine(const LineSettings& l) override {
        if (line_.peer) line_.peer->setLineBaud(l.baud);
        return 0;
    }
    bool fetch(Fetch, std::vector<uint8_t>* into) override {
        // Pumping first lets the fetch see bytes due at this very moment, even if no dispatch came
        // before it. After a loss, bytes already buffered are still handed over along with the
        // false result.
        owner_.pumpLines();
        into->insert(into->end(), arrived.begin(), arrived.end());
        arrived.clear();
        return !line_.lost;
    }
    int write(const uint8_t* data, int count, double) override {
        const double now = owner_.clock_.now_;
        // Recorded before the peer hears of it, so a handler that looks at written() finds the
        // current write there. An empty write is recorded but not passed on.
        line_.written.push_back(Written{now, std::vector<uint8_t>(data, data + count)});
        if (line_.peer && count > 0) line_.peer->write(data, static_cast<size_t>(count), now);
        return count;
    }
    // Virtual time jumps to the next byte, or to the deadline when none comes sooner.
    void wait(double until) override {
        double& now = owner_.clock_.now_;
        // At 1.0 with a deadline of 1.5, a byte due at 1.2 moves the clock to 1.2, and one due at
        // 1.8 moves it to 1.5. A byte already overdue still adds 1e-9, so a caller that waits in a
        // loop makes progress.
        const double next = line_.nextArrival();
        if (next > until)
            now = std::max(now, until);
        else
            now = std::max(next, now + 1e-9);
    }
    // Writes leave at once, and the line's bytes are all taken at every fetch.
    void flushInput() override {}
    void flushOutput() override {}

private:
    PeerPorts& owner_;
    Line& line_;
};

PeerPorts::PeerPorts(VirtualClock& clock) : clock_(clock), model_(*this) {}
// Defaulted here because Line must be a complete type where the map deletes its entries.
PeerPorts::~PeerPorts() = default;

PeerPorts::Line& PeerPorts::line(int n) {
    auto& l = lines_[n];
    if (!l) l = std::make_unique<Line>();
    return *l;
}
const PeerPorts::Line* PeerPorts::findLine(int n) const {
    auto it = lines_.find(n);
    return it == lines_.end() ? nullptr : it->second.get();
}

void PeerPorts::pumpLines() {
    const double now = clock_.now_;
    for (auto& [n, lp] : lines_) {
        Line& l = *lp;
        std::vector<uint8_t> got;
        if (l.peer) {
            l.peer->advance(now);
            l.peer->read(now, &got);
        }
        // The first entry is the earliest, so the loop can stop at one still to come: at 2.0 it
        // takes those for 1.5 and 2.0 and leaves 2.1.
        while (!l.injected.empty() && l.injected.begin()->first <= now) {
            auto& bytes = l.injected.begin()->second;
            got.insert(got.end(), bytes.begin(), bytes.end());
            l.injected.erase(l.injected.begin());
        }
        // Bytes towards a closed or lost port are lost.
        if (!l.open || l.lost || got.empty()) continue;
        l.open->arrived.insert(l.open->arrived.end(), got.begin(), got.end());
    }
}

void PeerPorts::pumpSerial() {
    pumpLines();
    model_.pullAll(Fetch::Held);
}

bool PeerPorts::serialPending() const { return nextSerialArrival() < kInf || model_.callbackDue(); }

double PeerPorts::nextSerialArrival() const {
    double t = kInf;
    for (const auto& [n, l] : lines_)
        if (l->open) t = std::min(t, l->nextArrival());
    return t;
}

void PeerPorts::attachSensorPair(int n, kvexsim::SensorPair* pair) {
    Line& l = line(n);
    l.ownedPeer = MakeSensorPairPeer(pair);
    l.peer = l.ownedPeer.get();
    l.exists = true;
    l.simulator = true;
    // A port opened earlier gave its baud rate to the former peer, so the new one has to be told
    // here.
    if (l.open) l.peer->setLineBaud(model_.baud(n));
}

void PeerPorts::attachScriptedPeer(int n, WriteHandler onWrite) {
    Line& l = line(n);
    l.ownedPeer = std::make_unique<ScriptedPeer>(std::move(onWrite));
    l.peer = l.ownedPeer.get();
    l.exists = true;
    l.simulator = false;
}

void PeerPorts::attachPeer(int n, SerialPeer* peer) {
    Line& l = line(n);
    l.ownedPeer.reset();
    l.peer = peer;
    l.exists = true;
    l.simulator = false;
    if (l.open && peer) peer->setLineBaud(model_.baud(n));
}

void PeerPorts::attachSilentLine(int n) {
    Line& l = line(n);
    l.ownedPeer.reset();
    l.peer = nullptr;
    l.exists = true;
    l.simulator = false;
}

void PeerPorts::setPortOpenError(int n, int code, const std::string& detail) {
    line(n).openError = code;
    line(n).openErrorDetail = detail;
}
void PeerPorts::setPortOpenCause(int n, SerialOpenCause cause) { line(n).failCause = cause; }
void PeerPorts::setDeviceName(int n, const std::string& d) { line(n).device = d; }

void PeerPorts::queueIncoming(int n, double t, const std::vector<uint8_t>& bytes) {
    line(n).injected.emplace(t, bytes);
}

const std::vector<PeerPorts::Written>& PeerPorts::written(int n) const {
    static const std::vector<Written> none;
    const Line* l = findLine(n);
    return l ? l->written : none;
}
void PeerPorts::clearWritten(int n) { line(n).written.clear(); }

void PeerPorts::losePort(int n) {
    Line& l = line(n);
    if (!l.open) return;
    // Set before the model is told, so that a fetch made during that call already reports the
    // loss.
    l.lost = true;
    l.injected.clear();
    model_.deviceLost(n);
}

SerialBackend::Opened PeerPorts::open(int n, const std::string&, const LineSettings& settings,
                                      int) {
    Line& l = line(n);
    Opened o;
    // An error code wins over a set cause, and both apply even to a port that does not exist.
    if (l.openError) {
        o.code = l.openError;
        o.detail = l.openErrorDetail;
        return o;
    }
    if (l.failCause != SerialOpenCause::Opened) {
        o.cause = l.failCause;
        return o;
    }
    if (!l.exists) {
        o.cause = SerialOpenCause::Missing;
        return o;
    }
    l.lost = false;
    auto d = std::make_unique<Device>(*this, l);
    d->setLine(settings);
    o.cause = SerialOpenCause::Opened;
    o.device = std::move(d);
    return o;
}

std::string PeerPorts::defaultDevice(int n) {
    const Line* l = findLine(n);
    if (l && !l->device.empty()) return l->device;
    if (l && l->simulator) return "simulator";
    return "/dev/ttyS" + std::to_string(n - 1);
}

int PeerPorts::portsPopup(int* port, std::string* device) {
    ++portsPopupCalls_;
    const PortsAnswer a = portsAnswer_;
    // Cleared before answering, so one prepared answer serves a single popup; without one the
    // outputs stay untouched.
    portsAnswer_ = PortsAnswer();
    if (!a.given) return 0;
    if (port) *port = a.port;
    if (device) *device = a.device;
    return 1;
}

}  // namespace kvex
