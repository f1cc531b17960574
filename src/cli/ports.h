// Serial devices present on this machine, as `kvex ports` lists them.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace kvex {

struct SerialDevice {
    std::string path;         // /dev/ttyUSB0
    std::string byId;         // /dev/serial/by-id/... (empty when none)
    std::string description;  // the USB product or the driver's name
    std::string usbId;        // vvvv:pppp (empty for non-USB ports)
};

// Terminals of sysRoot/class/tty that have a device behind them (ttyS ports only when
// their type says a UART is there), with names from devRoot/serial/by-id. Sorted by path.
std::vector<SerialDevice> ListSerialDevices(const std::string& sysRoot = "/sys",
                                            const std::string& devRoot = "/dev");

// The table `kvex ports` prints: a header line, then one TAB-separated row per device
// (the devices, the simulator, then mapped devices that are not present) with the COMn
// names that the settings file maps to it ("-" for an empty field).
void WritePortsTable(std::ostream& out, const std::vector<SerialDevice>& devices,
                     const std::vector<std::pair<std::string, std::string>>& mappings);

}  // namespace kvex
