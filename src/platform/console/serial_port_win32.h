// Serial ports on Windows: a device of the shared serial-port model over a COM port's
// handle, and the ports the system lists. Built for Windows only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_serial.h"
#include "platform/serial_model.h"

namespace kvex {

// The name CreateFile takes for a port: "COM5" (any letter case) -> "\\.\COM5", which
// ports above 9 need; another name is taken as it is.
std::string Win32PortPath(const std::string& device);

struct Win32Opened {
    SerialOpenCause cause = SerialOpenCause::Other;
    std::string osText;  // the system's words for Other
    std::unique_ptr<PortDevice> device;
};

// Opens a port for this program alone with the line settings. `clock` is the model's
// clock (deadlines of writes and waits are on it); `driverCalls` counts the reads,
// writes and flushes asked of the driver.
Win32Opened OpenWin32Port(const std::string& device, const LineSettings& line,
                          std::function<double()> clock, long* driverCalls);

// Bytes the driver holds for a device OpenWin32Port made (ClearCommError); -1 when the
// device is gone.
int Win32PortQueued(PortDevice& device);

// The COM ports the registry lists (HARDWARE\DEVICEMAP\SERIALCOMM), in port order.
std::vector<ComDeviceInfo> ListWin32Ports();

}  // namespace kvex
