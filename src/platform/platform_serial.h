// Platform services, the serial line: ports, their queues and receive callbacks, and
// the devices present.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvex {

using ComCallbackPtr = void (*)(int port, int eventMask, void* callbackData);

// ---- serial port ----------------------------------------------------------------
// Error codes of OpenComConfig and friends (negative means failure). Each has its own
// status text in the station, so a refused port never reads like a missing one.
enum : int {
    kComErrUnknownSystemError = -1,
    kComErrInvalidPortNumber = -2,  // outside 1..255
    kComErrPortNotOpen = -3,
    kComErrUnknownIOError = -4,
    kComErrNoSerialPortFound = -6,  // nothing behind the device name
    kComErrCannotOpenPort = -7,     // there, but refused: permission, busy, not a serial device
    kComErrInvalidParameter = -13,
    kComErrTimeout = -99,
    kComErrPortLost = -100,  // the device went away while the port was open
};

// A serial device present on this machine, as the port dialog lists it.
struct ComDeviceInfo {
    std::string device;       // system location, e.g. /dev/ttyUSB0
    std::string stableName;   // a name that survives a replug (/dev/serial/by-id/...), or empty
    std::string description;  // maker and product as the device reports them, or empty
    int vendorId = -1;        // USB ids, -1 when unknown
    int productId = -1;
};

enum : int {
    LWRS_RXCHAR = 0x0001,
    LWRS_RXFLAG = 0x0002,   // event character received
    LWRS_TXEMPTY = 0x0004,  // transmit queue empty
    LWRS_RECEIVE = 0x8000,  // at least the notify count of bytes wait
    // The device went away (adapter unplugged, pseudo-terminal closed): given once to the
    // installed receive callback, whatever its mask. Writes then fail with kComErrPortLost.
    LWRS_PORTLOST = 0x4000,
};

class SerialServices {
public:
    virtual ~SerialServices() = default;

    // serial port
    virtual int OpenComConfig(int port, const std::string& deviceName, long baud, int parity,
                              int dataBits, int stopBits, int inQueue, int outQueue) = 0;
    virtual int CloseCom(int port) = 0;
    virtual int SetComTime(int port, double seconds) = 0;
    virtual int SetCTSMode(int port, int mode) = 0;
    virtual int ComWrt(int port, const uint8_t* data, int count) = 0;
    virtual int ComRd(int port, uint8_t* data, int count) = 0;
    virtual int FlushInQ(int port) = 0;
    virtual int FlushOutQ(int port) = 0;
    virtual int GetInQLen(int port) = 0;
    virtual int InstallComCallback(int port, int eventMask, int notifyCount, int eventChar,
                                   ComCallbackPtr cb, void* data) = 0;
    // Device a port number maps to (shown in the connect pop-up).
    virtual std::string ComDeviceName(int port) = 0;
    // Why the last OpenComConfig of the port failed, in a few words for the operator
    // ("no such device", ...); empty when it did not fail or the reason is unknown.
    virtual std::string ComErrorDetail(int port) {
        (void)port;
        return {};
    }
    // The serial devices present now.
    virtual std::vector<ComDeviceInfo> ListComDevices() { return {}; }
    // Lets the operator pick a present device for a port number, starting at *port.
    // 1 with the choice in *port and *device, 0 when closed without one.
    virtual int ComPortsPopup(int* port, std::string* device) {
        (void)port;
        (void)device;
        return 0;
    }
};

int OpenComConfig(int port, const std::string& deviceName, long baud, int parity, int dataBits,
                  int stopBits, int inQueue, int outQueue);
int CloseCom(int port);
int SetComTime(int port, double seconds);
int SetCTSMode(int port, int mode);
int ComWrt(int port, const uint8_t* data, int count);
int ComWrt(int port, const char* data, int count);
int ComRd(int port, uint8_t* data, int count);
int ComRd(int port, char* data, int count);
int FlushInQ(int port);
int FlushOutQ(int port);
int GetInQLen(int port);
int InstallComCallback(int port, int eventMask, int notifyCount, int eventChar, ComCallbackPtr cb,
                       void* data);
std::string ComDeviceName(int port);
std::string ComErrorDetail(int port);
std::vector<ComDeviceInfo> ListComDevices();
int ComPortsPopup(int* port, std::string* device);

}  // namespace kvex
