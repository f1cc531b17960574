// Serial ports: QSerialPort, or the simulated sensor pair for the device "simulator".
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/qt/qt_impl.h"
#include "sensor/sensor_pair.h"

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {
const char kSimulatorDevice[] = "simulator";
}

bool QtProvider::Impl::pull(QtPort& p) {
    if (p.sim) {
        const bool was = p.pulling;
        p.pulling = true;
        simStep(p);
        p.pulling = was;
        return false;
    }
    if (!p.serial || !p.serial->isOpen()) return false;
    bool osHasData = true;
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (::ioctl(static_cast<int>(p.serial->handle()), FIONREAD, &waiting) == 0)
        osHasData = waiting > 0;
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

void QtProvider::Impl::notify(QtPort& p) {
    if (!p.cb || p.inCallback || p.pulling || !p.fresh || p.notify <= 0) return;
    if (!(p.mask & LWRS_RECEIVE)) return;
    if (p.inq.size() < p.notify) return;
    p.fresh = false;
    p.inCallback = true;
    const int number = p.number;
    const int before = static_cast<int>(p.inq.size());
    ComCallbackPtr cb = p.cb;
    cb(number, LWRS_RECEIVE, p.cbData);
    // The callback may have closed the port.
    if (QtPort* q = port(number); q == &p) {
        p.inCallback = false;
        // Another full count left waiting fires again, as long as the callback takes bytes.
        if (p.inq.size() >= p.notify && static_cast<int>(p.inq.size()) < before) p.fresh = true;
    }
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
    std::vector<int> numbers;
    for (auto& [n, p] : ports) numbers.push_back(n);
    for (int n : numbers) {
        QtPort* p = port(n);
        if (!p) continue;
        pull(*p);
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
    if (port < 1 || port > 255) return kComErrNonexistentPort;
    if (baud <= 0 || parity < 0 || parity > 4 || dataBits < 5 || dataBits > 8 || stopBits < 1 ||
        stopBits > 2)
        return kComErrInvalidParameter;
    if (d_->port(port)) CloseCom(port);
    const std::string dev = deviceName.empty() ? ComDeviceName(port) : deviceName;
    auto p = std::make_unique<QtPort>();
    p->number = port;
    p->device = dev;

    if (dev == kSimulatorDevice) {
        p->sim = std::make_unique<kvexsim::SensorPair>();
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
        switch (s->error()) {
            case QSerialPort::DeviceNotFoundError:
                return kComErrNonexistentPort;
            case QSerialPort::PermissionError:
            case QSerialPort::OpenError:
                return kComErrNoDriver;
            default:
                return kComErrUnknownSystemError;
        }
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
        d->takeBuffered(*q);
        d->notify(*q);  // skipped while a read is fetching bytes
    });
    QObject::connect(raw, &QSerialPort::errorOccurred, raw, [raw](QSerialPort::SerialPortError e) {
        // Modem lines on a pseudo-terminal and poll time-outs are harmless.
        if (e == QSerialPort::UnsupportedOperationError || e == QSerialPort::TimeoutError)
            raw->clearError();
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
    if (p->sim) {
        p->sim->write(data, static_cast<size_t>(count), Timer());
        d_->simSchedule(*p);
        return count;
    }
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
    for (;;) {
        d_->pull(*p);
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
        if (waited) p->serial->clear(QSerialPort::Input);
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
    d_->pull(*p);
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
