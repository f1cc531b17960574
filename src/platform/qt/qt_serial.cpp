// Serial ports: QSerialPort, or the simulated sensor pair for the device "simulator".
#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "platform/qt/qt_impl.h"
#include "sensor/sensor_pair.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvex {

namespace {
const char kDefaultByIdDir[] = "/dev/serial/by-id";

// Qt reads the driver in pieces of this size: a read that came back shorter took all
// there was.
constexpr qint64 kQtReadPiece = 32768;

// For this long after the driver's queue was seen empty, a count of the waiting bytes is
// taken from what was fetched then. A loop asks for the count many times between two
// passes (after every chunk of a reply, around every flush), each a system call; bytes
// that come meanwhile make the port readable, so the next pass fetches them at once.
constexpr double kRecentlyEmpty = 0.0005;

struct OpenFailure {
    int code;
    std::string reason;
};

// QSerialPort folds a missing node, a refused one and a busy one into few error kinds;
// look at the device ourselves so the operator learns which it is.
OpenFailure DiagnoseOpenFailure(const std::string& dev, QSerialPort::SerialPortError qtError,
                                const QString& qtText) {
    const OpenFailure permission{kComErrCannotOpenPort,
                                 "permission denied, the user needs the dialout group"};
    const OpenFailure busy{kComErrCannotOpenPort, "in use by another program"};
    const OpenFailure notSerial{kComErrCannotOpenPort, "not a serial device"};
    const OpenFailure missing{kComErrNoSerialPortFound, "no such device"};
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(dev.c_str(), &st) != 0) {
        if (errno == EACCES) return permission;
        return missing;
    }
    if (!S_ISCHR(st.st_mode)) return notSerial;
    if (::access(dev.c_str(), R_OK | W_OK) != 0 && errno == EACCES) return permission;
    if (qtError == QSerialPort::DeviceNotFoundError) return missing;  // node left by an unplug
    // Allowed to open it, yet refused: another program holds its lock or exclusive mode.
    if (qtError == QSerialPort::PermissionError) return busy;
    // A device that opens but has no terminal settings is no serial port (/dev/null, ...).
    const int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        const bool tty = ::isatty(fd) != 0;
        ::close(fd);
        if (!tty) return notSerial;
    } else if (errno == EBUSY) {
        return busy;
    }
#else
    switch (qtError) {
        case QSerialPort::DeviceNotFoundError:
            return missing;
        case QSerialPort::PermissionError:
            return {kComErrCannotOpenPort, "access denied or in use by another program"};
        default:
            break;
    }
#endif
    return {kComErrUnknownSystemError, fromQ(qtText.toLower())};
}

std::string CanonicalPath(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return fromQ(c.isEmpty() ? path : c);
}

}  // namespace

bool QtProvider::Impl::pull(QtPort& p, bool recentWillDo) {
    if (p.sim) {
        const bool was = p.pulling;
        p.pulling = true;
        simStep(p);
        p.pulling = was;
        return false;
    }
    if (!p.serial || !p.serial->isOpen()) return false;
    if (recentWillDo && p.drainedAt >= 0 && self->Timer() - p.drainedAt < kRecentlyEmpty) {
        takeBuffered(p);
        return false;
    }
    bool osHasData = true;
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (::ioctl(static_cast<int>(p.serial->handle()), FIONREAD, &waiting) == 0) {
        osHasData = waiting > 0;
        if (!osHasData) p.drainedAt = self->Timer();
    }
#endif
    if (osHasData) {
        const bool was = p.pulling;
        p.pulling = true;
        p.serial->waitForReadyRead(0);
        p.pulling = was;
    }
    // readyRead is not emitted while its own slot runs, so take Qt's buffer directly.
    takeBuffered(p);
    return osHasData;
}

void QtProvider::Impl::takeBuffered(QtPort& p) {
    // Exactly what is there: readAll reserves a large block for every few bytes, and
    // allocating and trimming it on each chunk of a reply costs more than the reply.
    const qint64 n = p.serial->bytesAvailable();
    if (n <= 0) return;
    const qsizetype old = p.inq.size();
    p.inq.resize(old + n);
    const qint64 got = p.serial->read(p.inq.data() + old, n);
    p.inq.resize(old + std::max<qint64>(got, 0));
    if (got > 0) p.fresh = true;
}

bool QtProvider::Impl::notifyDue(const QtPort& p) const {
    return p.cb && !delivery.inPortCallback(p.number) && !p.pulling && p.fresh && p.notify > 0 &&
           (p.mask & LWRS_RECEIVE) && p.inq.size() >= p.notify;
}

void QtProvider::Impl::notify(QtPort& p) {
    if (!notifyDue(p)) return;
    p.fresh = false;
    const int number = p.number;
    const int before = static_cast<int>(p.inq.size());
    delivery.portCallback(number, p.cb, LWRS_RECEIVE, p.cbData);
    // The callback may have closed the port. Another full count left waiting fires
    // again, as long as the callback takes bytes.
    if (port(number) != &p) return;
    if (static_cast<int>(p.inq.size()) >= before) return;
    answerDueSince = self->Timer();
    if (p.inq.size() >= p.notify) p.fresh = true;
}

bool QtProvider::answerDue() {
    return d_->answerDueSince >= 0 && Timer() - d_->answerDueSince < kAnswerDueSeconds;
}

void QtProvider::Impl::lose(int number, QSerialPort* serial) {
    QtPort* p = port(number);
    if (!p || p->serial.get() != serial || p->lost) return;
    p->lost = true;
    // Heard once, and never from inside the callback itself; a later write fails anyway.
    delivery.portCallback(number, p->cb, LWRS_PORTLOST, p->cbData);
}

void QtProvider::Impl::simStep(QtPort& p) {
    if (!p.sim) return;
    const double now = self->Timer();
    p.sim->advance(now);
    std::vector<uint8_t> out;
    if (p.sim->read(now, &out) > 0) {
        p.inq.append(reinterpret_cast<const char*>(out.data()), static_cast<int>(out.size()));
        p.fresh = true;
    }
}

void QtProvider::Impl::simSchedule(QtPort& p) {
    if (!p.sim || !p.simTimer) return;
    // Wake when the next byte is due, in steps of at least 2 ms while a reply flows;
    // with nothing due, look in now and then for replies the pair sends on its own.
    const double due = p.sim->nextArrival() - self->Timer();
    int ms = 50;
    if (std::isfinite(due)) ms = std::clamp(static_cast<int>(std::ceil(due * 1000)), 2, 50);
    p.simTimer->start(ms);
}

void QtProvider::Impl::serviceAllPorts() {
    // Bytes still in the driver make the next pass end at once, when Qt fetches them;
    // what Qt fetched without telling (readyRead is not emitted while its own slot runs)
    // is taken over, and a callback put off while a read fetched bytes is run.
    std::vector<int> numbers;
    for (auto& [n, p] : ports) numbers.push_back(n);
    for (int n : numbers) {
        QtPort* p = port(n);
        if (!p) continue;
        if (p->sim)
            pull(*p);
        else if (p->serial)
            takeBuffered(*p);
        if ((p = port(n))) notify(*p);
    }
}

std::string QtProvider::ComDeviceName(int port) {
    if (d_->portResolver) {
        std::string dev = d_->portResolver(port);
        if (!dev.empty()) return dev;
    }
    auto it = d_->portMap.find(port);
    if (it != d_->portMap.end() && !it->second.empty()) return it->second;
#ifdef Q_OS_WIN
    return "COM" + std::to_string(port);
#else
    return "/dev/ttyS" + std::to_string(port - 1);
#endif
}

int QtProvider::OpenComConfig(int port, const std::string& deviceName, long baud, int parity,
                              int dataBits, int stopBits, int inQueue, int outQueue) {
    (void)inQueue;
    (void)outQueue;
    if (port < 1 || port > 255) return kComErrInvalidPortNumber;
    d_->openErrorDetail.erase(port);
    if (baud <= 0 || parity < 0 || parity > 4 || dataBits < 5 || dataBits > 8 || stopBits < 1 ||
        stopBits > 2)
        return kComErrInvalidParameter;
    if (d_->port(port)) CloseCom(port);
    const std::string dev = deviceName.empty() ? ComDeviceName(port) : deviceName;
    auto p = std::make_unique<QtPort>();
    p->number = port;
    p->device = dev;

    if (dev == kSimulatorDevice) {
        // The request crosses the line at its rate too, or the demo would beat a real line.
        kvexsim::Options options;
        options.pacedRequests = true;
        p->sim = std::make_unique<kvexsim::SensorPair>(options);
        p->sim->setLineBaud(baud);
        // The pair is paced in real time; a short tick hands its bytes over as they arrive.
        p->simTimer = std::make_unique<QTimer>();
        p->simTimer->setTimerType(Qt::PreciseTimer);
        p->simTimer->setSingleShot(true);
        Impl* d = d_.get();
        QObject::connect(p->simTimer.get(), &QTimer::timeout, p->simTimer.get(), [d, port] {
            QtPort* q = d->port(port);
            if (!q) return;
            if (!q->pulling) {
                d->simStep(*q);
                d->notify(*q);
            }
            if ((q = d->port(port))) d->simSchedule(*q);
        });
        d_->simSchedule(*p);
        d_->ports[port] = std::move(p);
        return 0;
    }

    auto s = std::make_unique<QSerialPort>();
    s->setPortName(toQ(dev));
    if (!s->open(QIODevice::ReadWrite)) {
        const OpenFailure f = DiagnoseOpenFailure(dev, s->error(), s->errorString());
        d_->openErrorDetail[port] = f.reason;
        return f.code;
    }
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    bool ok = s->setBaudRate(static_cast<qint32>(baud)) && s->setParity(parities[parity]) &&
              s->setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
              s->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    if (!ok && s->error() != QSerialPort::UnsupportedOperationError) {
        s->close();
        return kComErrInvalidParameter;
    }
    s->setFlowControl(QSerialPort::NoFlowControl);
    s->clearError();
    Impl* d = d_.get();
    QSerialPort* raw = s.get();
    QObject::connect(raw, &QSerialPort::readyRead, raw, [d, port, raw] {
        QtPort* q = d->port(port);
        if (!q || q->serial.get() != raw) return;
        if (raw->bytesAvailable() < kQtReadPiece) q->drainedAt = d->self->Timer();
        d->takeBuffered(*q);
        d->notify(*q);  // skipped while a read is fetching bytes
    });
    QObject::connect(
        raw, &QSerialPort::errorOccurred, raw, [d, port, raw](QSerialPort::SerialPortError e) {
            // Modem lines on a pseudo-terminal and poll time-outs are harmless.
            if (e == QSerialPort::UnsupportedOperationError || e == QSerialPort::TimeoutError)
                raw->clearError();
            // The device is gone (unplugged, pseudo-terminal closed).
            if (e == QSerialPort::ResourceError) d->lose(port, raw);
        });
    p->serial = std::move(s);
    d_->ports[port] = std::move(p);
    return 0;
}

int QtProvider::CloseCom(int port) {
    auto it = d_->ports.find(port);
    if (it == d_->ports.end()) return kComErrPortNotOpen;
    std::unique_ptr<QtPort> p = std::move(it->second);
    d_->ports.erase(it);
    // Closing may happen inside the port's own notification: delete its objects later.
    if (p->serial) {
        QSerialPort* s = p->serial.release();
        QObject::disconnect(s, nullptr, nullptr, nullptr);
        s->close();
        s->deleteLater();
    }
    if (p->simTimer) {
        QTimer* t = p->simTimer.release();
        t->stop();
        QObject::disconnect(t, nullptr, nullptr, nullptr);
        t->deleteLater();
    }
    return 0;
}

int QtProvider::SetComTime(int port, double seconds) {
    QtPort* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    if (!(seconds >= 0)) return kComErrInvalidParameter;
    p->timeout = seconds;
    return 0;
}

int QtProvider::SetCTSMode(int port, int mode) {
    QtPort* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    if (p->serial) {
        p->serial->setFlowControl(mode ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
        p->serial->clearError();
    }
    return 0;
}

int QtProvider::ComWrt(int port, const uint8_t* data, int count) {
    QtPort* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    if (count <= 0) return 0;
    if (!data) return kComErrInvalidParameter;
    d_->answerDueSince = -1;
    if (p->sim) {
        p->sim->write(data, static_cast<size_t>(count), Timer());
        d_->simSchedule(*p);
        return count;
    }
    if (p->lost) return kComErrPortLost;
    p->unflushedOutput = true;
    int done = 0;
#ifdef Q_OS_UNIX
    // Straight to the driver when Qt has nothing queued: through QSerialPort a request
    // costs four more system calls (its write notifier armed, the event loop woken, the
    // notifier disarmed), all between a reply and the next request. Whatever the driver
    // does not take at once goes the usual way.
    if (p->serial->bytesToWrite() == 0) {
        const ssize_t n = ::write(static_cast<int>(p->serial->handle()), data, count);
        if (n > 0) done = static_cast<int>(n);
        if (done == count) return count;
    }
#endif
    qint64 n = p->serial->write(reinterpret_cast<const char*>(data) + done, count - done);
    if (n < 0) return done > 0 ? done : kComErrUnknownSystemError;
    p->serial->flush();  // hand the bytes to the driver now, not at the next event pass
    return done + static_cast<int>(n);
}

int QtProvider::ComRd(int port, uint8_t* data, int count) {
    QtPort* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    if (count <= 0) return 0;
    if (!data) return kComErrInvalidParameter;
    const double deadline = Timer() + p->timeout;
    for (bool first = true;; first = false) {
        d_->pull(*p, first);
        if (p->inq.size() >= count) break;
        const double left = deadline - Timer();
        if (left <= 0) break;
        // Wait for bytes without dispatching anything of the station.
        p->pulling = true;
        if (p->sim) {
            double next = std::min(p->sim->nextArrival(), deadline);
            double wait = std::clamp(next - Timer(), 0.0005, 0.01);
            QThread::usleep(static_cast<unsigned long>(wait * 1e6));
        } else {
            p->serial->waitForReadyRead(static_cast<int>(std::clamp(left * 1000, 1.0, 50.0)));
        }
        p->pulling = false;
    }
    const int n = std::min(count, static_cast<int>(p->inq.size()));
    std::memcpy(data, p->inq.constData(), static_cast<size_t>(n));
    p->inq.remove(0, n);
    return n;
}

int QtProvider::FlushInQ(int port) {
    QtPort* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    // When the device had nothing waiting, taking Qt's buffer and dropping it empties
    // every queue as of now, without the system call of a driver flush (a loop flushes
    // twice a sample). Bytes that were waiting may be more than one read takes.
    const bool waited = d_->pull(*p);
    if (p->serial) {
        if (waited) {
            p->serial->clear(QSerialPort::Input);
            p->drainedAt = Timer();
        }
        p->serial->clearError();
    }
    p->inq.clear();
    p->fresh = false;
    return 0;
}

int QtProvider::FlushOutQ(int port) {
    QtPort* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    // Nothing written since the last flush: nothing to drop. The loops flush both queues
    // twice between two requests; the second is then free.
    if (p->serial && p->unflushedOutput) {
        p->serial->clear(QSerialPort::Output);
        p->serial->clearError();
        p->unflushedOutput = false;
    }
    return 0;
}

int QtProvider::GetInQLen(int port) {
    QtPort* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    d_->pull(*p, true);
    return static_cast<int>(p->inq.size());
}

int QtProvider::InstallComCallback(int port, int eventMask, int notifyCount, int eventChar,
                                   ComCallbackPtr cb, void* data) {
    (void)eventChar;
    QtPort* p = d_->port(port);
    if (!p) return kComErrPortNotOpen;
    if (notifyCount < 0) return kComErrInvalidParameter;
    p->cb = cb;
    p->cbData = data;
    p->mask = eventMask;
    p->notify = notifyCount;
    p->fresh = cb != nullptr && !p->inq.isEmpty();
    return 0;
}

std::string QtProvider::ComErrorDetail(int port) {
    auto it = d_->openErrorDetail.find(port);
    return it == d_->openErrorDetail.end() ? std::string() : it->second;
}

std::vector<ComDeviceInfo> QtProvider::ListComDevices() {
    QString byIdDir = kDefaultByIdDir;
    if (d_->serialByIdDir) {
        const std::string dir = d_->serialByIdDir();
        if (!dir.empty()) byIdDir = toQ(dir);
    }
    // Stable names by the device they point at; a replug renumbers ttyUSB*, not these.
    std::map<std::string, std::string> stable;
    const QFileInfoList links = QDir(byIdDir).entryInfoList(QDir::System | QDir::Files, QDir::Name);
    for (const QFileInfo& fi : links) {
        if (!fi.isSymLink()) continue;
        const std::string target = CanonicalPath(fi.absoluteFilePath());
        if (!stable.count(target)) stable[target] = fromQ(fi.absoluteFilePath());
    }

    std::vector<ComDeviceInfo> out;
    std::set<std::string> seen;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ComDeviceInfo d;
        d.device = fromQ(info.systemLocation());
        const std::string canonical = CanonicalPath(info.systemLocation());
        if (auto it = stable.find(canonical); it != stable.end()) d.stableName = it->second;
        QString text = info.manufacturer();
        if (!info.description().isEmpty() && info.description() != text)
            text += (text.isEmpty() ? "" : " ") + info.description();
        d.description = fromQ(text.trimmed());
        if (info.hasVendorIdentifier()) d.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) d.productId = info.productIdentifier();
        seen.insert(canonical);
        out.push_back(std::move(d));
    }
    // Devices only a stable name tells of (adapters the enumeration misses).
    for (const auto& [target, name] : stable) {
        if (seen.count(target) || !QFileInfo::exists(toQ(target))) continue;
        ComDeviceInfo d;
        d.device = target;
        d.stableName = name;
        QSerialPortInfo info(toQ(target));
        if (info.hasVendorIdentifier()) d.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) d.productId = info.productIdentifier();
        d.description = fromQ((info.manufacturer() + " " + info.description()).trimmed());
        out.push_back(std::move(d));
    }
    std::sort(out.begin(), out.end(),
              [](const ComDeviceInfo& a, const ComDeviceInfo& b) { return a.device < b.device; });
    return out;
}

}  // namespace kvex
