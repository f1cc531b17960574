/*
 * Keeps a queue of received bytes for each open port, in front of the backend's device, with
 * reads, writes, flushes and a callback on top. Bytes enter through pull(), whether a read, a
 * length query or the device's own news asks for them; it fills the queue, arms the callback and
 * notes a lost device. From that state due() decides whether the callback may run, and notify()
 * runs it, called by deviceReadable() or deliverAll() and never for a port inside a read. Error
 * texts are kept by port number in openDetail_.
 */
#include "platform/serial_model.h"

#include <algorithm>
#include <cerrno>

namespace kvex {

namespace {

// Written bytes may sit this long past their time on the wire (a driver's or adapter's
// hand-over) before an output flush is taken to have nothing left to drop.
constexpr double kOutputLeaveSlack = 0.002;

constexpr double kDefaultTimeout = 5.0;
constexpr size_t kDefaultInQueue = 4096;

// Checked before any device is touched. A baud rate of zero would also make byteSeconds() divide
// by zero.
bool ValidLine(const LineSettings& l) {
    return l.baud > 0 && l.parity >= 0 && l.parity <= 4 && l.dataBits >= 5 && l.dataBits <= 8 &&
           l.stopBits >= 1 && l.stopBits <= 2;
}

}  // namespace

// A record in ports_ means that the port is open; closing removes it together with its device.
struct SerialPorts::Port {
    int number = 0;
    uint64_t opening = 0;  // tells a port reopened inside its callback from the old one
    std::unique_ptr<PortDevice> device;
    LineSettings line;
    double timeout = kDefaultTimeout;
    size_t inCap = kDefaultInQueue;
    std::vector<uint8_t> inq;
    ComCallbackPtr cb = nullptr;
    void* cbData = nullptr;
    int mask = 0, notify = 0, eventChar = 0;
    bool armed = false;       // bytes came since the receive callback last ran
    bool reading = false;     // a read is fetching: its callback waits
    bool pulling = false;     // a fetch runs: a device's news of bytes waits for it
    bool inCallback = false;  // never inside itself
    // The first stays set until the port is reopened, the second only until a callback has been
    // told.
    bool lost = false, lossUnheard = false;
    bool cts = false;
    bool writtenSinceFlush = false;
    double outputGoneAt = 0;  // when what was written has left at the line's rate

    // Counts ten bit times for a byte: at 9600 baud that is 10 / 9600, about 1.04 ms.
    double byteSeconds() const { return 10.0 / static_cast<double>(line.baud); }
};

SerialOpenFailure OpenFailureFor(SerialOpenCause cause, const std::string& osText) {
    switch (cause) {
        case SerialOpenCause::Opened:
            return {0, {}};
        case SerialOpenCause::Missing:
            return {kComErrNoSerialPortFound, "no such device"};
        case SerialOpenCause::Busy:
            return {kComErrCannotOpenPort, "in use by another program"};
        case SerialOpenCause::Permission:
            return {kComErrCannotOpenPort, "permission denied, the user needs the dialout group"};
        case SerialOpenCause::NotSerial:
            return {kComErrCannotOpenPort, "not a serial device"};
        case SerialOpenCause::BadSettings:
            return {kComErrInvalidParameter, "unsupported line settings"};
        case SerialOpenCause::Other:
            break;
    }
    return {kComErrUnknownSystemError, osText};
}

SerialOpenCause OpenCauseOfErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return SerialOpenCause::Missing;
        case EACCES:
        case EPERM:
            return SerialOpenCause::Permission;
        case EBUSY:
#if EWOULDBLOCK != EBUSY
        // Where both names have the same value, a second case label would not compile.
        case EWOULDBLOCK:
#endif
            return SerialOpenCause::Busy;
        case ENOTTY:
            return SerialOpenCause::NotSerial;
        default:
            return SerialOpenCause::Other;
    }
}

SerialPorts::SerialPorts(SerialBackend& backend) : backend_(backend) {}

SerialPorts::~SerialPorts() = default;

SerialPorts::Port* SerialPorts::find(int port) {
    auto it = ports_.find(port);
    return it == ports_.end() ? nullptr : it->second.get();
}
const SerialPorts::Port* SerialPorts::find(int port) const {
    auto it = ports_.find(port);
    return it == ports_.end() ? nullptr : it->second.get();
}

// The resolver, when set, has the first say; an empty answer from it falls back to the backend's
// default name.
std::string SerialPorts::ComDeviceName(int port) {
    if (resolver_) {
        std::string dev = resolver_(port);
        if (!dev.empty()) return dev;
    }
    return backend_.defaultDevice(port);
}

// The text is stored by number and not in the port's record, so it can be read after a failed open
// or a close. The next attempt to open the port clears it.
std::string SerialPorts::ComErrorDetail(int port) {
    auto it = openDetail_.find(port);
    return it == openDetail_.end() ? std::string() : it->second;
}

int SerialPorts::OpenComConfig(int port, const std::string& deviceName, long baud, int parity,
                               int dataBits, int stopBits, int inQueue, int) {
    if (port < 1 || port > 255) return kComErrInvalidPortNumber;
    openDetail_.erase(port);
    const LineSettings line{baud, parity, dataBits, stopBits};
    // Comes before the close below, so bad settings leave a port that is already open as it was.
    if (!ValidLine(line)) {
        openDetail_[port] = OpenFailureFor(SerialOpenCause::BadSettings, {}).detail;
        return kComErrInvalidParameter;
    }
    // The old device is released before the new one is opened. If that open then fails, the port
    // stays closed.
    if (find(port)) CloseCom(port);
    const std::string dev = deviceName.empty() ? ComDeviceName(port) : deviceName;
    SerialBackend::Opened o = backend_.open(port, dev, line, inQueue);
    if (!o.device) {
        SerialOpenFailure f = OpenFailureFor(o.cause, o.osText);
        // A code given by the backend itself takes precedence over the one derived from the cause.
        if (o.code != 0) f = {o.code, o.detail};
        openDetail_[port] = f.detail;
        // Without a device the result must be an error, even if the cause maps to 0.
        return f.code < 0 ? f.code : kComErrUnknownSystemError;
    }
    auto p = std::make_unique<Port>();
    p->number = port;
    // The count is never reused, so notify() can tell this opening from an earlier one of the same
    // number.
    p->opening = ++openings_;
    p->device = std::move(o.device);
    p->line = line;
    p->inCap = inQueue > 0 ? static_cast<size_t>(inQueue) : kDefaultInQueue;
    ports_[port] = std::move(p);
    return 0;
}

int SerialPorts::CloseCom(int port) {
    auto it = ports_.find(port);
    if (it == ports_.end()) return kComErrPortNotOpen;
    // The port may be closed from inside its own callback: its record goes after.
    std::unique_ptr<Port> gone = std::move(it->second);
    // Erased while the local pointer still holds the device: whatever runs during its destruction
    // finds the port closed already.
    ports_.erase(it);
    return 0;
}

void SerialPorts::closeAll() { ports_.clear(); }

int SerialPorts::SetComTime(int port, double seconds) {
    Port* p = find(port);
    if (!p) return kComErrPortNotOpen;
    // Written as a negation so that NaN is refused too. Zero is allowed: a read then makes one
    // attempt and does not wait.
    if (!(seconds >= 0)) return kComErrInvalidParameter;
    p->timeout = seconds;
    return 0;
}

int SerialPorts::SetCTSMode(int port, int mode) {
    Port* p = find(port);
    if (!p) return kComErrPortNotOpen;
    p->cts = mode != 0;
    p->device->setCts(p->cts);
    return 0;
}

int SerialPorts::ComWrt(int port, const uint8_t* data, int count) {
    Port* p = find(port);
    if (!p) return kComErrPortNotOpen;
    if (count < 0 || (count > 0 && !data)) return kComErrInvalidParameter;
    if (p->lost) return kComErrPortLost;
    // A new request makes the time of the previous answer void; notify() sets it again when the
    // callback takes bytes.
    answerTakenAt_ = -1;
    const double start = backend_.timeNow();
    const int done = p->device->write(data, count, start + p->timeout);
    if (done == kComErrPortLost) {
        markLost(*p);
        return done;
    }
    if (done > 0) {
        p->writtenSinceFlush = true;
        // Output queues up behind what is still leaving. At 9600 baud, 24 bytes take 25 ms,
        // counted from now or from the end of the earlier bytes, whichever is later.
        p->outputGoneAt = std::max(backend_.timeNow(), p->outputGoneAt) + done * p->byteSeconds();
    }
    // Only a write that got nothing out is a time-out; a partial one returns the number of bytes
    // written.
    if (done == 0 && count > 0) return kComErrTimeout;
    return done;
}

int SerialPorts::ComRd(int port, uint8_t* data, int count) {
    Port* p = find(port);
    if (!p) return kComErrPortNotOpen;
    if (count < 0 || (count > 0 && !data)) return kComErrInvalidParameter;
    const size_t want = static_cast<size_t>(count);
    const double deadline = backend_.timeNow() + p->timeout;
    // Waits, dispatching nothing, up to the time-out for the bytes asked for; a device
    // that went away has nothing more to give.
    p->reading = true;
    // The first round makes do with a recent fetch, and rounds after a wait ask for a fresh one.
    // The queue is tested before the clock, so bytes that arrive right at the deadline still
    // count.
    for (Fetch kind = Fetch::Recent;; kind = Fetch::Fresh) {
        if (p->inq.size() < want) pull(*p, kind);
        if (p->inq.size() >= want || p->lost) break;
        if (backend_.timeNow() >= deadline) break;
        p->device->wait(deadline);
    }
    p->reading = false;
    // After a time-out or a loss this is fewer than asked for, possibly 0, and no error code.
    // Bytes queued before a loss can still be read.
    const size_t got = std::min(want, p->inq.size());
    std::copy(p->inq.begin(), p->inq.begin() + static_cast<long>(got), data);
    p->inq.erase(p->inq.begin(), p->inq.begin() + static_cast<long>(got));
    return static_cast<int>(got);
}

int SerialPorts::FlushInQ(int port) {
    Port* p = find(port);
    if (!p) return kComErrPortNotOpen;
    // Takes over what the device side already holds, so that it is dropped along with the queue.
    pull(*p, Fetch::Fresh);
    p->device->flushInput();
    p->inq.clear();
    // The bytes that armed the callback are gone, so it waits for new ones.
    p->armed = false;
    return 0;
}

int SerialPorts::FlushOutQ(int port) {
    Port* p = find(port);
    if (!p) return kComErrPortNotOpen;
    // Nothing written since the last flush leaves nothing to drop (the loops flush before
    // every request), nor does output that has had its time on the wire when nothing
    // (CTS) can hold it back.
    const bool mayBeQueued = p->writtenSinceFlush &&
                             (p->cts || backend_.timeNow() < p->outputGoneAt + kOutputLeaveSlack);
    if (mayBeQueued) {
        p->device->flushOutput();
        // The dropped bytes need no more time on the wire, so the next write is timed from now.
        p->outputGoneAt = backend_.timeNow();
    }
    p->writtenSinceFlush = false;
    return 0;
}

int SerialPorts::GetInQLen(int port) {
    Port* p = find(port);
    if (!p) return kComErrPortNotOpen;
    pull(*p, Fetch::Recent);
    return static_cast<int>(p->inq.size());
}

int SerialPorts::InstallComCallback(int port, int eventMask, int notifyCount, int eventChar,
                                    ComCallbackPtr cb, void* data) {
    Port* p = find(port);
    if (!p) return kComErrPortNotOpen;
    if (notifyCount < 0) return kComErrInvalidParameter;
    p->cb = cb;
    p->cbData = data;
    // A null callback uninstalls: mask and count go to zero with it.
    p->mask = cb ? eventMask : 0;
    p->notify = cb ? notifyCount : 0;
    p->eventChar = eventChar;
    p->armed = cb != nullptr;  // bytes already waiting count as news
    return 0;
}

void SerialPorts::pull(Port& p, Fetch kind) {
    // The guard keeps a fetch from starting inside another on the same port, which would clear
    // scratch_ while it is being filled.
    if (p.lost || p.pulling) return;
    scratch_.clear();
    p.pulling = true;
    const bool alive = p.device->fetch(kind, &scratch_);
    p.pulling = false;
    if (!scratch_.empty()) {
        // A full queue drops the rest, as a driver's does.
        const size_t room = p.inCap > p.inq.size() ? p.inCap - p.inq.size() : 0;
        // With room for 4096 bytes and 4090 queued, 10 fetched bytes leave the first 6 in the
        // queue and lose the last 4.
        const size_t take = std::min(room, scratch_.size());
        p.inq.insert(p.inq.end(), scratch_.begin(), scratch_.begin() + static_cast<long>(take));
        p.armed = true;
    }
    // Comes after the queueing, so the last bytes of a dying device are kept.
    if (!alive) markLost(p);
}

void SerialPorts::markLost(Port& p) {
    // Later reports of the same loss change nothing, so the callback is not told twice.
    if (p.lost) return;
    p.lost = p.lossUnheard = true;
    const std::string why = p.device->lostDetail();
    if (!why.empty()) openDetail_[p.number] = why;
}

void SerialPorts::pullAll(Fetch kind) {
    for (auto& [n, p] : ports_) pull(*p, kind);
}

// A loss is due whatever the event mask says, and stays due until a callback is there to hear it.
// Received bytes need the receive bit, a count above zero, news since the last run and a full
// count in the queue.
bool SerialPorts::due(const Port& p) const {
    if (p.inCallback || p.reading || !p.cb) return false;
    if (p.lossUnheard) return true;
    return p.armed && (p.mask & LWRS_RECEIVE) && p.notify > 0 &&
           p.inq.size() >= static_cast<size_t>(p.notify);
}

bool SerialPorts::callbackDue() const {
    for (const auto& [n, p] : ports_)
        if (due(*p)) return true;
    return false;
}

// With a count of 8 and 5 bytes queued this gives 3. It is 0 when the count is reached or no
// callback waits for bytes.
int SerialPorts::bytesShortOfNotify(int port) const {
    const Port* p = find(port);
    if (!p || !p->cb || p->notify <= 0) return 0;
    const int have = static_cast<int>(p->inq.size());
    return p->notify > have ? p->notify - have : 0;
}

void SerialPorts::notify(int number) {
    Port* p = find(number);
    if (!p || !due(*p)) return;
    const ComCallbackPtr cb = p->cb;
    void* data = p->cbData;
    const uint64_t opening = p->opening;
    // The callback may close the port, or close and reopen it (a rate change).
    auto same = [&] {
        Port* q = find(number);
        return q && q->opening == opening ? q : nullptr;
    };
    p->inCallback = true;
    // The loss goes first and alone; bytes that are also due wait for the next call.
    if (p->lossUnheard) {
        // Heard once; writes fail from then on and nothing more arrives.
        p->lossUnheard = false;
        cb(number, LWRS_PORTLOST, data);
        if ((p = same())) p->inCallback = false;
        return;
    }
    // Cleared before the call, so bytes fetched while the callback runs arm it again.
    p->armed = false;
    const size_t before = p->inq.size();
    cb(number, LWRS_RECEIVE, data);
    // One that took bytes and left another full count hears of it again; one that took
    // nothing waits for new bytes.
    if (!(p = same())) return;
    p->inCallback = false;
    if (p->inq.size() < before) {
        answerTakenAt_ = backend_.timeNow();
        // With a count of 4 and 10 bytes queued, a callback that takes 4 leaves 6 and is armed
        // again. It runs at the next notify(), not in a loop here.
        if (p->notify > 0 && p->inq.size() >= static_cast<size_t>(p->notify)) p->armed = true;
    }
}

void SerialPorts::deliverAll() {
    numbers_.clear();
    for (const auto& [n, p] : ports_) numbers_.push_back(n);
    // A callback may open or close ports: the numbers are looked up afresh.
    const std::vector<int> numbers = numbers_;
    // Walks a copy, because a callback that leads back here refills numbers_.
    for (int n : numbers) notify(n);
}

void SerialPorts::deviceReadable(int port) {
    Port* p = find(port);
    // A running read or fetch collects the bytes itself.
    if (!p || p->reading || p->pulling) return;
    pull(*p, Fetch::Held);
    notify(port);
}

void SerialPorts::deviceLost(int port) {
    // Only marks the port; the callback hears of it at a later notify().
    if (Port* p = find(port)) markLost(*p);
}

// This and the queries below give 0 or false for a port that is not open, and none of them fetches
// from the device.
long SerialPorts::baud(int port) const {
    const Port* p = find(port);
    return p ? p->line.baud : 0;
}
double SerialPorts::timeout(int port) const {
    const Port* p = find(port);
    return p ? p->timeout : 0;
}
int SerialPorts::inQueueLength(int port) const {
    const Port* p = find(port);
    return p ? static_cast<int>(p->inq.size()) : 0;
}
bool SerialPorts::callbackInstalled(int port) const {
    const Port* p = find(port);
    return p && p->cb;
}
int SerialPorts::notifyCount(int port) const {
    const Port* p = find(port);
    return p ? p->notify : 0;
}
int SerialPorts::eventMask(int port) const {
    const Port* p = find(port);
    return p ? p->mask : 0;
}
int SerialPorts::eventChar(int port) const {
    const Port* p = find(port);
    return p ? p->eventChar : 0;
}
bool SerialPorts::lost(int port) const {
    const Port* p = find(port);
    return p && p->lost;
}
// The port keeps ownership: the pointer is valid only until the port is closed or reopened.
PortDevice* SerialPorts::device(int port) {
    Port* p = find(port);
    return p ? p->device.get() : nullptr;
}

}  // namespace kvex
