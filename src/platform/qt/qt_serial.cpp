// Serial ports: QSerialPort, or the simulated sensor pair for the device "simulator".
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "platform/net/network_port.h"
#include "platform/network_device.h"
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

// QSerialPort folds a missing node, a refused one and a busy one into few error kinds;
// look at the device ourselves so the operator learns which it is.
SerialOpenCause DiagnoseOpenFailure(const std::string& dev, QSerialPort::SerialPortError qtError) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(dev.c_str(), &st) != 0) {
        if (errno == EACCES) return SerialOpenCause::Permission;
        return SerialOpenCause::Missing;
    }
    if (!S_ISCHR(st.st_mode)) return SerialOpenCause::NotSerial;
    if (::access(dev.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
        return SerialOpenCause::Permission;
    // A node left by an unplug.
    if (qtError == QSerialPort::DeviceNotFoundError) return SerialOpenCause::Missing;
    // Allowed to open it, yet refused: another program holds its lock or exclusive mode.
    if (qtError == QSerialPort::PermissionError) return SerialOpenCause::Busy;
    // A device that opens but has no terminal settings is no serial port (/dev/null, ...).
    const int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        const bool tty = ::isatty(fd) != 0;
        ::close(fd);
        if (!tty) return SerialOpenCause::NotSerial;
    } else if (errno == EBUSY) {
        return SerialOpenCause::Busy;
    }
#else
    switch (qtError) {
        case QSerialPort::DeviceNotFoundError:
            return SerialOpenCause::Missing;
        case QSerialPort::PermissionError:
            return SerialOpenCause::Busy;
        default:
            break;
    }
#endif
    return SerialOpenCause::Other;
}

std::string CanonicalPath(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return fromQ(c.isEmpty() ? path : c);
}

// A device on QSerialPort. Qt reads the driver when the event loop serves the port's
// read notifier; a read or a count asks the driver itself first.
class QtSerialDevice : public PortDevice {
public:
    QtSerialDevice(QtProvider& provider, int port, std::unique_ptr<QSerialPort> serial)
        : provider_(provider), port_(port), serial_(serial.release()) {
        QSerialPort* raw = serial_;
        QtSerialDevice* self = this;
        QObject::connect(raw, &QSerialPort::readyRead, raw, [self, raw] {
            if (raw->bytesAvailable() < kQtReadPiece) self->drainedAt_ = self->provider_.Timer();
            self->provider_.deviceReadable(self->port_);  // put off while a read fetches
        });
        QObject::connect(
            raw, &QSerialPort::errorOccurred, raw, [self, raw](QSerialPort::SerialPortError e) {
                // Modem lines on a pseudo-terminal and poll time-outs are
                // harmless.
                if (e == QSerialPort::UnsupportedOperationError || e == QSerialPort::TimeoutError)
                    raw->clearError();
                // The device is gone (unplugged, pseudo-terminal closed).
                if (e == QSerialPort::ResourceError) self->lose();
            });
    }
    // Closing may happen inside the port's own notification: the object goes later.
    ~QtSerialDevice() override {
        QObject::disconnect(serial_, nullptr, nullptr, nullptr);
        serial_->close();
        serial_->deleteLater();
    }

    int setLine(const LineSettings& l) override {
        static const QSerialPort::Parity parities[] = {
            QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
            QSerialPort::MarkParity, QSerialPort::SpaceParity};
        const bool ok =
            serial_->setBaudRate(static_cast<qint32>(l.baud)) &&
            serial_->setParity(parities[l.parity]) &&
            serial_->setDataBits(static_cast<QSerialPort::DataBits>(l.dataBits)) &&
            serial_->setStopBits(l.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
        if (!ok && serial_->error() != QSerialPort::UnsupportedOperationError)
            return kComErrInvalidParameter;
        serial_->clearError();
        return 0;
    }

    void setCts(bool on) override {
        serial_->setFlowControl(on ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
        serial_->clearError();
    }

    bool fetch(Fetch kind, std::vector<uint8_t>* into) override {
        sawDriverInput_ = false;
        if (kind == Fetch::Held || !serial_->isOpen() ||
            (kind == Fetch::Recent && drainedAt_ >= 0 &&
             provider_.Timer() - drainedAt_ < kRecentlyEmpty)) {
            takeBuffered(into);
            return !lost_;
        }
        bool osHasData = true;
#ifdef Q_OS_UNIX
        int waiting = 0;
        if (::ioctl(static_cast<int>(serial_->handle()), FIONREAD, &waiting) == 0) {
            osHasData = waiting > 0;
            if (!osHasData) drainedAt_ = provider_.Timer();
        }
#endif
        if (osHasData) serial_->waitForReadyRead(0);
        sawDriverInput_ = osHasData;
        // readyRead is not emitted while its own slot runs, so take Qt's buffer directly.
        takeBuffered(into);
        return !lost_;
    }

    int write(const uint8_t* data, int count, double) override {
        if (count <= 0) return 0;
        int done = 0;
#ifdef Q_OS_UNIX
        // Straight to the driver when Qt has nothing queued: through QSerialPort a request
        // costs four more system calls (its write notifier armed, the event loop woken,
        // the notifier disarmed), all between a reply and the next request. Whatever the
        // driver does not take at once goes the usual way.
        if (serial_->bytesToWrite() == 0) {
            const ssize_t n = ::write(static_cast<int>(serial_->handle()), data, count);
            if (n > 0) done = static_cast<int>(n);
            if (done == count) return count;
            // Qt would take the bytes into its buffer and report them written.
            if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) lose();
        }
        if (lost_) return done > 0 ? done : kComErrPortLost;
#endif
        const qint64 n = serial_->write(reinterpret_cast<const char*>(data) + done, count - done);
        if (n < 0) return done > 0 ? done : (lost_ ? kComErrPortLost : kComErrUnknownSystemError);
        serial_->flush();  // hand the bytes to the driver now, not at the next event pass
        return done + static_cast<int>(n);
    }

    void wait(double until) override {
        const double left = until - provider_.Timer();
        serial_->waitForReadyRead(static_cast<int>(std::clamp(left * 1000, 1.0, 50.0)));
    }

    void flushInput() override {
        // When the device had nothing waiting, taking Qt's buffer and dropping it empties
        // every queue as of now, without the system call of a driver flush (a loop
        // flushes twice a sample). Bytes that were waiting may be more than one read takes.
        if (sawDriverInput_) {
            serial_->clear(QSerialPort::Input);
            drainedAt_ = provider_.Timer();
        }
        serial_->clearError();
    }

    void flushOutput() override {
        serial_->clear(QSerialPort::Output);
        serial_->clearError();
    }

private:
    void lose() {
        lost_ = true;
        provider_.deviceLost(port_);
    }
    void takeBuffered(std::vector<uint8_t>* into) {
        // Exactly what is there: readAll reserves a large block for every few bytes.
        const qint64 n = serial_->bytesAvailable();
        if (n <= 0) return;
        const size_t old = into->size();
        into->resize(old + static_cast<size_t>(n));
        const qint64 got = serial_->read(reinterpret_cast<char*>(into->data() + old), n);
        into->resize(old + static_cast<size_t>(std::max<qint64>(got, 0)));
    }

    QtProvider& provider_;
    const int port_;
    QSerialPort* serial_;
    double drainedAt_ = -1;  // when the driver's queue was last seen empty (Timer)
    bool sawDriverInput_ = false;
    bool lost_ = false;
};

// The simulated pair, paced in real time; a short tick hands its bytes over as they come.
class QtPairDevice : public PortDevice {
public:
    QtPairDevice(QtProvider& provider, int port) : provider_(provider), port_(port) {
        // The request crosses the line at its rate too, or the demo would beat a real line.
        kvexsim::Options options;
        options.pacedRequests = true;
        pair_ = std::make_unique<kvexsim::SensorPair>(options);
        timer_ = new QTimer;
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(true);
        QtPairDevice* self = this;
        QObject::connect(timer_, &QTimer::timeout, timer_, [self] {
            QtProvider& p = self->provider_;
            const int port = self->port_;
            p.deviceReadable(port);
            // The callback may have closed the port.
            if (p.device(port) == self) self->schedule();
        });
        schedule();
    }
    ~QtPairDevice() override {
        timer_->stop();
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        timer_->deleteLater();
    }

    int setLine(const LineSettings& l) override {
        pair_->setLineBaud(l.baud);
        return 0;
    }
    bool fetch(Fetch, std::vector<uint8_t>* into) override {
        const double now = provider_.Timer();
        pair_->advance(now);
        pair_->read(now, into);
        return true;
    }
    int write(const uint8_t* data, int count, double) override {
        if (count > 0) pair_->write(data, static_cast<size_t>(count), provider_.Timer());
        schedule();
        return count;
    }
    void wait(double until) override {
        const double next = std::min(pair_->nextArrival(), until);
        const double wait = std::clamp(next - provider_.Timer(), 0.0005, 0.01);
        QThread::usleep(static_cast<unsigned long>(wait * 1e6));
    }
    void flushInput() override {}
    void flushOutput() override {}

private:
    void schedule() {
        // Wake when the next byte is due, in steps of at least 2 ms while a reply flows;
        // with nothing due, look in now and then for replies the pair sends on its own.
        const double due = pair_->nextArrival() - provider_.Timer();
        int ms = 50;
        if (std::isfinite(due)) ms = std::clamp(static_cast<int>(std::ceil(due * 1000)), 2, 50);
        timer_->start(ms);
    }

    QtProvider& provider_;
    const int port_;
    std::unique_ptr<kvexsim::SensorPair> pair_;
    QTimer* timer_;
};

// A line behind a device server: the network device, its socket watched by the event
// loop as QSerialPort's descriptor is.
class QtNetworkDevice : public PortDevice {
public:
    QtNetworkDevice(QtProvider& provider, int port, std::unique_ptr<NetworkPort> net)
        : provider_(provider), port_(port), net_(std::move(net)) {
        notifier_ = new QSocketNotifier(net_->handle(), QSocketNotifier::Read);
        // The callback may close the port, and this device with it: only the provider,
        // the number and the notifier (deleted later) are used after it.
        QtProvider* owner = &provider_;
        const int number = port_;
        QtNetworkDevice* self = this;
        QSocketNotifier* notifier = notifier_;
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_,
                         [owner, number, self, notifier] {
                             owner->deviceReadable(number);  // put off while a read fetches
                             // A closed connection stays readable: once heard, it is
                             // watched no more.
                             if (owner->device(number) == self && owner->lost(number))
                                 notifier->setEnabled(false);
                         });
    }
    ~QtNetworkDevice() override {
        notifier_->setEnabled(false);
        QObject::disconnect(notifier_, nullptr, nullptr, nullptr);
        notifier_->deleteLater();
    }
    int setLine(const LineSettings& l) override { return net_->setLine(l); }
    void setCts(bool on) override { net_->setCts(on); }
    bool fetch(Fetch kind, std::vector<uint8_t>* into) override {
        const bool alive = net_->fetch(kind, into);
        if (!alive) notifier_->setEnabled(false);
        return alive;
    }
    int write(const uint8_t* data, int count, double deadline) override {
        return net_->write(data, count, deadline);
    }
    void wait(double until) override { net_->wait(until); }
    void flushInput() override { net_->flushInput(); }
    void flushOutput() override { net_->flushOutput(); }
    std::string lostDetail() const override { return net_->lostDetail(); }

private:
    QtProvider& provider_;
    const int port_;
    std::unique_ptr<NetworkPort> net_;
    QSocketNotifier* notifier_;
};

}  // namespace

bool QtProvider::answerDue() {
    const double t = answerTakenAt();
    return t >= 0 && Timer() - t < kAnswerDueSeconds;
}

std::string QtProvider::defaultDevice(int port) {
    auto it = d_->portMap.find(port);
    if (it != d_->portMap.end() && !it->second.empty()) return it->second;
#ifdef Q_OS_WIN
    return "COM" + std::to_string(port);
#else
    return "/dev/ttyS" + std::to_string(port - 1);
#endif
}

SerialBackend::Opened QtProvider::open(int port, const std::string& dev, const LineSettings& line,
                                       int) {
    Opened o;
    if (dev == kSimulatorDevice) {
        auto d = std::make_unique<QtPairDevice>(*this, port);
        d->setLine(line);
        o.cause = SerialOpenCause::Opened;
        o.device = std::move(d);
        return o;
    }
    if (IsNetworkDeviceName(dev)) {
        // The window repaints while the connection is made; the operator's input waits
        // for its end, and timer ticks of the station are dropped meanwhile.
        NetworkPort::Hooks hooks;
        hooks.now = [this] { return Timer(); };
        Impl* d = d_.get();
        hooks.idle = [d] {
            ++d->connecting;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::ExcludeSocketNotifiers);
            --d->connecting;
        };
        Opened net = NetworkPort::Open(dev, line, std::move(hooks));
        if (!net.device) return net;
        std::unique_ptr<NetworkPort> device(static_cast<NetworkPort*>(net.device.release()));
        o.cause = SerialOpenCause::Opened;
        o.device = std::make_unique<QtNetworkDevice>(*this, port, std::move(device));
        return o;
    }
    auto s = std::make_unique<QSerialPort>();
    s->setPortName(toQ(dev));
    if (!s->open(QIODevice::ReadWrite)) {
        o.cause = DiagnoseOpenFailure(dev, s->error());
        o.osText = fromQ(s->errorString().toLower());
        return o;
    }
    s->setFlowControl(QSerialPort::NoFlowControl);
    s->clearError();
    auto d = std::make_unique<QtSerialDevice>(*this, port, std::move(s));
    if (d->setLine(line) != 0) {
        o.cause = SerialOpenCause::BadSettings;
        return o;
    }
    o.cause = SerialOpenCause::Opened;
    o.device = std::move(d);
    return o;
}

std::vector<ComDeviceInfo> QtProvider::listDevices() {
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
