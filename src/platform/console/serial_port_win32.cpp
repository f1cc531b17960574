/*
 * Opens, drives and lists COM ports through the Win32 communication calls. OpenWin32Port opens the
 * handle, checks that it is a serial line, sets buffers and time-outs, and passes it to a
 * Win32PortDevice, which applies the line settings and from then on owns the handle. A failed
 * read, or a write that fails before sending anything, marks the device as gone for good, and
 * later reads and writes then fail without asking the driver. The call counter is the caller's and
 * must outlive the device.
 */
#include "platform/console/serial_port_win32.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/text_win32.h"

// After the program's own headers: its macros must not rename them.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace kvex {

namespace {

// The system allocates the message buffer, so it is released with LocalFree. Trailing line ends,
// blanks and full stops are cut so that the text fits inside a longer message; with no text left,
// the error number stands in.
std::string SystemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n && text ? Narrow(std::wstring(text, n)) : std::string();
    if (text) ::LocalFree(text);
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "system error " + std::to_string(error) : out;
}

SerialOpenCause CauseOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return SerialOpenCause::Missing;
        // Another program holding the port is refused as access denied.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return SerialOpenCause::Busy;
        default:
            return SerialOpenCause::Other;
    }
}

class Win32PortDevice : public PortDevice {
public:
    Win32PortDevice(HANDLE h, std::function<double()> clock, long* calls)
        : h_(h), clock_(std::move(clock)), calls_(calls) {}
    ~Win32PortDevice() override { ::CloseHandle(h_); }

    int setLine(const LineSettings& line) override {
        static const BYTE kParity[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
        // The range check must come before kParity is indexed, as parity 0 to 4 is used directly
        // as the index.
        if (line.baud <= 0 || line.parity < 0 || line.parity > 4 || line.dataBits < 5 ||
            line.dataBits > 8 || (line.stopBits != 1 && line.stopBits != 2))
            return kComErrInvalidParameter;
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        // Starting from the driver's current state keeps the fields that are not set below, such
        // as the buffer limits and special characters.
        if (!::GetCommState(h_, &dcb)) return kComErrInvalidParameter;
        dcb.BaudRate = static_cast<DWORD>(line.baud);
        dcb.ByteSize = static_cast<BYTE>(line.dataBits);
        dcb.Parity = kParity[line.parity];
        dcb.fParity = line.parity != 0;
        dcb.StopBits = line.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        // A line error is counted, not a reason to stop every later read.
        dcb.fAbortOnError = FALSE;
        // The flow control choice is applied again here, so a change of rate keeps what setCts
        // chose.
        applyCts(&dcb);
        if (!::SetCommState(h_, &dcb)) return kComErrInvalidParameter;
        // Remembered only once the driver has accepted the settings; a refusal leaves the earlier
        // ones in place.
        line_ = line;
        return 0;
    }

    void setCts(bool on) override {
        cts_ = on;
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!::GetCommState(h_, &dcb)) return;
        applyCts(&dcb);
        ::SetCommState(h_, &dcb);
    }

    // Bytes the driver holds, -1 when the device is gone; unknown (a driver without the
    // call) reads as some, so that a read asks.
    int queued() {
        if (gone_) return -1;
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(h_, &errors, &status)) return 1;
        // ClearCommError resets the driver's error flags as it reports them, so they are gathered
        // here or lost.
        lineErrors_ |= errors;
        return static_cast<int>(status.cbInQue);
    }

    bool fetch(Fetch kind, std::vector<uint8_t>* into) override {
        if (gone_) return false;
        // Nothing is buffered in this class, so a request for held bytes succeeds without a driver
        // call and adds none.
        if (kind == Fetch::Held) return true;
        const int waiting = queued();
        // An empty queue skips the read. An unknown queue length comes back as 1 and so goes on to
        // ReadFile, which then decides whether the device still answers.
        if (waiting == 0) return true;
        uint8_t buf[4096];
        for (;;) {
            DWORD n = 0;
            ++*calls_;
            // The time-outs make a read return at once with what the driver holds.
            if (!::ReadFile(h_, buf, sizeof buf, &n, nullptr)) {
                gone_ = true;
                return false;
            }
            into->insert(into->end(), buf, buf + n);
            // A full buffer may mean that more is waiting, so only a short read ends the loop:
            // 5000 waiting bytes arrive as 4096 and then 904.
            if (n < sizeof buf) return true;
        }
    }

    // Returns the number of bytes sent, which may be less than count, or kComErrPortLost when the
    // device is gone.
    int write(const uint8_t* data, int count, double deadline) override {
        if (gone_) return kComErrPortLost;
        int done = 0;
        while (done < count) {
            DWORD n = 0;
            ++*calls_;
            // Each call waits at most the write time-out set at open.
            if (!::WriteFile(h_, data + done, static_cast<DWORD>(count - done), &n, nullptr)) {
                // Bytes already sent are reported rather than the failure, and the device is not
                // yet marked as gone; a later call that fails at its start does that.
                if (done > 0) return done;
                gone_ = true;
                return kComErrPortLost;
            }
            done += static_cast<int>(n);
            // The deadline counts only when a call moved nothing, so a write that still makes
            // progress runs on past it, and at least one attempt is made even if it has already
            // passed.
            if (n == 0 && clock_() >= deadline) break;
        }
        return done;
    }

    void wait(double until) override {
        // The driver tells of input by its queue length; asked each millisecond, up to a
        // hundredth of a second at a time, as the model's waits expect.
        const double end = std::min(until, clock_() + 0.01);
        while (clock_() < end) {
            // Nonzero covers a lost device (-1) and an unknown length (1) as well as waiting
            // input, so neither holds up the caller.
            if (queued() != 0) return;
            ::Sleep(1);
        }
    }

    void flushInput() override {
        ++*calls_;
        ::PurgeComm(h_, PURGE_RXCLEAR);
    }

    void flushOutput() override {
        ++*calls_;
        ::PurgeComm(h_, PURGE_TXABORT | PURGE_TXCLEAR);
    }

private:
    // With flow control off, RTS is held on rather than dropped; with it on, the driver works RTS
    // itself and sends only while CTS is raised.
    void applyCts(DCB* dcb) const {
        dcb->fOutxCtsFlow = cts_ ? TRUE : FALSE;
        dcb->fRtsControl = cts_ ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    }

    HANDLE h_;
    std::function<double()> clock_;
    long* calls_;
    LineSettings line_;
    bool cts_ = false;
    bool gone_ = false;
    DWORD lineErrors_ = 0;  // CE_FRAME, CE_RXPARITY, CE_OVERRUN seen so far
};

// Gives the number of a COM name in either letter case, with one to three digits, and 0 for
// anything else: "com12" gives 12, "COM1x" gives 0.
int ComNumber(const std::string& name) {
    if (name.size() < 4 || name.size() > 6) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    int n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

std::string Win32PortPath(const std::string& device) {
    if (const int n = ComNumber(device)) return "\\\\.\\COM" + std::to_string(n);
    return device;
}

Win32Opened OpenWin32Port(const std::string& device, const LineSettings& line,
                          std::function<double()> clock, long* driverCalls) {
    Win32Opened o;
    // No sharing: one program per line, as a second one would steal half of every reply.
    HANDLE h = ::CreateFileW(Wide(Win32PortPath(device)).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Read before any other call can overwrite the thread's last error.
        const DWORD error = ::GetLastError();
        o.cause = CauseOf(error);
        o.osText = SystemText(error);
        return o;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetFileType(h) != FILE_TYPE_CHAR || !::GetCommState(h, &dcb)) {
        ::CloseHandle(h);
        o.cause = SerialOpenCause::NotSerial;
        return o;
    }
    ::SetupComm(h, 4096, 4096);
    // Reads return at once with what is there; a write waits at most 50 ms per call.
    COMMTIMEOUTS timeouts{};
    // MAXDWORD here with both read totals left at zero is the Win32 setting for reads that never
    // wait.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = 50;
    ::SetCommTimeouts(h, &timeouts);
    // From here the device owns the handle, so the early return below closes it through the
    // destructor; a CloseHandle there would close it twice.
    auto port = std::make_unique<Win32PortDevice>(h, std::move(clock), driverCalls);
    if (port->setLine(line) != 0) {
        o.cause = SerialOpenCause::BadSettings;
        return o;
    }
    ::PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    o.cause = SerialOpenCause::Opened;
    o.device = std::move(port);
    return o;
}

// The cast is unchecked: the device must be one that OpenWin32Port made.
int Win32PortQueued(PortDevice& device) { return static_cast<Win32PortDevice&>(device).queued(); }

std::vector<ComDeviceInfo> ListWin32Ports() {
    std::vector<ComDeviceInfo> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // Both lengths are in-out arguments that the call overwrites, so they are set afresh for
        // each value. The name is counted in characters, the data in bytes.
        DWORD nameLength = 256;
        wchar_t data[256];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG r = ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                       reinterpret_cast<BYTE*>(data), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        // Registry strings may be stored with or without a closing null, so the length comes from
        // the byte count and any nulls at the end are dropped.
        std::size_t chars = dataBytes / sizeof(wchar_t);
        while (chars > 0 && data[chars - 1] == L'\0') --chars;
        ComDeviceInfo info;
        info.device = Narrow(std::wstring(data, chars));
        info.description = Narrow(std::wstring(name, nameLength));  // "\Device\Serial0"
        ports.push_back(info);
    }
    ::RegCloseKey(key);
    // Ordered by number, so COM9 comes before COM10. Names that are not COM names count as 0 and
    // come first, in text order.
    std::sort(ports.begin(), ports.end(), [](const ComDeviceInfo& a, const ComDeviceInfo& b) {
        const int na = ComNumber(a.device), nb = ComNumber(b.device);
        return na != nb ? na < nb : a.device < b.device;
    });
    return ports;
}

}  // namespace kvex
