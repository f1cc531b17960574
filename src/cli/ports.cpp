/*
 * Finds the serial devices of this machine and prints them in a table with the port names that the
 * settings file maps to them. CmdPorts reads the mappings, takes the devices from the system's
 * port list on Windows or from ListSerialDevices elsewhere, and hands both to WritePortsTable. The
 * table joins the two lists by device path, by-id name or resolved link, and a mapping that
 * matches no device still gets a row of its own.
 */
#include "cli/ports.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>

#include "cli/commands.h"
#include "cli/kvex.h"
#include "files/ini.h"
#include "platform/network_device.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

std::vector<std::string> Entries(const std::string& dir) { return FolderEntries(dir); }

// A file that cannot be opened reads as an empty line, which callers treat like an empty
// attribute.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

bool Exists(const std::string& path) { return KindOfFile(path) != FileKind::Missing; }

// Without a slash, find_last_of gives npos and the + 1 wraps to 0, so the whole text is returned.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

std::vector<SerialDevice> ListSerialDevices(const std::string& sysRoot,
                                            const std::string& devRoot) {
    // by-id links name the terminal they point to.
    std::map<std::string, std::string> byId;
    const std::string idDir = devRoot + "/serial/by-id";
    for (const std::string& n : Entries(idDir)) {
        const std::string target = RealPath(idDir + "/" + n);
        // Keyed by the terminal's bare name, as the tty class lists it: a link resolving to
        // /dev/ttyUSB0 is stored under "ttyUSB0". If two links lead to one terminal, the later one
        // wins.
        if (!target.empty()) byId[BaseName(target)] = idDir + "/" + n;
    }

    std::vector<SerialDevice> found;
    const std::string ttyDir = sysRoot + "/class/tty";
    for (const std::string& name : Entries(ttyDir)) {
        const std::string node = ttyDir + "/" + name;
        if (!Exists(node + "/device")) continue;  // virtual terminals, ptys
        // Legacy 8250 ports are listed whether or not a UART answers; type 0 is none.
        if (name.rfind("ttyS", 0) == 0 && FirstLine(node + "/type") == "0") continue;
        SerialDevice d;
        d.path = devRoot + "/" + name;
        if (auto it = byId.find(name); it != byId.end()) d.byId = it->second;
        // Up from the interface to the USB device that carries the ids.
        std::string dev = RealPath(node + "/device");
        // Looks at the device directory and up to three parents. For a USB serial adapter these
        // are typically ttyUSB0, its interface 1-2:1.0 and then the device 1-2, which has
        // idVendor. A port without it keeps an empty usbId.
        for (int up = 0; up < 4 && !dev.empty(); ++up) {
            if (Exists(dev + "/idVendor")) {
                d.usbId = FirstLine(dev + "/idVendor") + ":" + FirstLine(dev + "/idProduct");
                d.description = FirstLine(dev + "/product");
                break;
            }
            dev = dev.substr(0, dev.find_last_of('/'));
        }
        // Reached by ports without USB ids and by USB devices that give no product text.
        if (d.description.empty()) {
            const std::string driver = RealPath(node + "/device/driver");
            if (!driver.empty()) d.description = BaseName(driver);
        }
        found.push_back(d);
    }
    return found;
}

void WritePortsTable(std::ostream& out, const std::vector<SerialDevice>& devices,
                     const std::vector<std::pair<std::string, std::string>>& mappings) {
    auto field = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
    std::vector<SerialDevice> rows = devices;
    SerialDevice sim;
    sim.path = "simulator";
    sim.description = "built-in simulated sensor pair";
    // Added before the mappings are matched, so a port mapped to "simulator" finds this row by its
    // path.
    rows.push_back(sim);
    // A mapping names a device by its path, its by-id name or another link to it.
    auto names = [](const SerialDevice& d, const std::string& value) {
        // Without the test for an empty byId, an empty mapping value would match any device that
        // has no by-id name.
        if (value == d.path || (!d.byId.empty() && value == d.byId)) return true;
        const std::string real = RealPath(value);
        return !real.empty() && real == RealPath(d.path);
    };
    // Runs parallel to rows by index, so each row added below needs its own entry here.
    std::vector<std::string> com(rows.size());
    for (const auto& [port, device] : mappings) {
        size_t i = 0;
        while (i < rows.size() && !names(rows[i], device)) ++i;
        // The new row takes part in the search for later mappings: COM3 and COM4 mapped to the
        // same absent device share one row showing "COM3,COM4".
        if (i == rows.size()) {
            SerialDevice absent;
            absent.path = device;
            absent.description = "not present";
            // A device server is reached when the port opens, not listed by this machine.
            NetworkAddress server;
            if (ParseNetworkDevice(device, &server))
                absent.description = NetworkDeviceNote(server);
            else if (IsNetworkDeviceName(device))
                absent.description = "not a device server address";
            rows.push_back(absent);
            com.emplace_back();
        }
        com[i] += (com[i].empty() ? "" : ",") + port;
    }
    out << "device\tcom\tby_id\tdescription\tusb_id\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const SerialDevice& d = rows[i];
        out << d.path << '\t' << field(com[i]) << '\t' << field(d.byId) << '\t'
            << field(d.description) << '\t' << field(d.usbId) << '\n';
    }
}

int CmdPorts(const GlobalOptions& options, std::ostream& out) {
    std::string path = options.settings;
    if (path.empty()) path = MakePathname(GetProjectDir(), "ZR-MS-Scope.ini");
    IniText ini;
    std::vector<std::pair<std::string, std::string>> mappings;
    // Only a settings file named on the command line must be readable; without the default one the
    // devices are listed with no mappings.
    if (ini.ReadFromFile(path)) {
        for (const IniText::Section& s : ini.Sections()) {
            if (!IniNamesMatch(s.name, "PORTS")) continue;
            for (const IniText::Item& item : s.items) mappings.emplace_back(item.key, item.value);
        }
    } else if (!options.settings.empty()) {
        throw KvexFailure(kExitFile, path + ": settings file cannot be read");
    }
    std::vector<SerialDevice> devices;
    // Windows has no /sys: its serial role lists the ports the system knows.
    if (ThisSystem() == HostSystem::Windows) {
        for (const ComDeviceInfo& c : ListComDevices())
            devices.push_back({c.device, c.stableName, c.description, {}});
    } else {
        devices = ListSerialDevices();
    }
    WritePortsTable(out, devices, mappings);
    out.flush();
    return 0;
}

}  // namespace kvex
