// `kvex ports` on a small sysfs and /dev tree.
#include <filesystem>
#include <fstream>

#include "cli/ports.h"
#include "kvex_fixture.h"
#include "text_file.h"

using namespace kvex;

namespace {

namespace fs = std::filesystem;
using KvexPorts = clitest::KvexTest;

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text << "\n";
}

TEST_F(KvexPorts, PortsListsRealSerialDevicesWithTheirStableNameAndUsbIds) {
    const fs::path sys = dir + "/sys", dev = dir + "/dev";
    // A USB adapter: tty -> interface -> USB device with the ids.
    const fs::path usb = sys / "devices/pci0/usb1/1-1";
    Write(usb / "idVendor", "0403");
    Write(usb / "idProduct", "6001");
    Write(usb / "product", "FT232R USB UART");
    fs::create_directories(usb / "1-1:1.0/ttyUSB0");
    fs::create_directories(sys / "class/tty");
    fs::create_directory_symlink(usb / "1-1:1.0", sys / "class/tty/ttyUSB0");
    fs::create_directory_symlink(usb / "1-1:1.0", sys / "class/tty/ttyUSB0/device");
    // A legacy port with a UART and one without; a virtual terminal without a device.
    for (const char* n : {"ttyS0", "ttyS1"}) {
        fs::create_directories(sys / "devices/platform/serial8250" / n);
        fs::create_directory_symlink(sys / "devices/platform/serial8250", sys / "class/tty" / n);
    }
    fs::create_directories(sys / "class/tty/tty0");
    Write(dev / "ttyUSB0", "");
    fs::create_directories(dev / "serial/by-id");
    fs::create_symlink(dev / "ttyUSB0", dev / "serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0");

    // The sysfs nodes of class/tty are directories in their own right.
    fs::remove(sys / "class/tty/ttyS0");
    fs::remove(sys / "class/tty/ttyS1");
    for (auto [n, type] : {std::pair{"ttyS0", "4"}, std::pair{"ttyS1", "0"}}) {
        Write(sys / "class/tty" / n / "type", type);
        fs::create_directory_symlink(sys / "devices/platform/serial8250",
                                     sys / "class/tty" / n / "device");
    }

    const auto found = ListSerialDevices(sys.string(), dev.string());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, dev.string() + "/ttyS0");
    EXPECT_EQ(found[0].usbId, "");
    EXPECT_EQ(found[1].path, dev.string() + "/ttyUSB0");
    EXPECT_EQ(found[1].byId, dev.string() + "/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0");
    EXPECT_EQ(found[1].usbId, "0403:6001");
    EXPECT_EQ(found[1].description, "FT232R USB UART");
}

// One table: a header, then every device with the COMn names mapped to it, then the
// mapped devices that are not there; five columns in every row.
TEST_F(KvexPorts, PortsTableGivesEveryDeviceItsComNamesUnderOneHeader) {
    const fs::path dev = dir + "/dev";
    Write(dev / "ttyUSB0", "");
    fs::create_directories(dev / "serial/by-id");
    const std::string byId = (dev / "serial/by-id/usb-FTDI_A1B2-if00-port0").string();
    fs::create_symlink(dev / "ttyUSB0", byId);
    fs::create_symlink(dev / "ttyUSB0", dev / "plc-line");
    SerialDevice usb{(dev / "ttyUSB0").string(), byId, "FT232R USB UART", "0403:6001"};
    SerialDevice legacy{(dev / "ttyS0").string(), "", "serial8250", ""};

    std::ostringstream out;
    WritePortsTable(out, {legacy, usb},
                    {{"COM1", usb.path},
                     {"COM2", "simulator"},
                     {"COM3", byId},
                     {"COM4", (dev / "plc-line").string()},
                     {"COM5", "/dev/ttyACM7"},
                     {"COM6", "rfc2217://line7-gateway:4001"},
                     {"COM7", "socket://line7-gateway"}});
    const std::vector<std::string> want = {
        "device\tcom\tby_id\tdescription\tusb_id",
        legacy.path + "\t-\t-\tserial8250\t-",
        usb.path + "\tCOM1,COM3,COM4\t" + byId + "\tFT232R USB UART\t0403:6001",
        "simulator\tCOM2\t-\tbuilt-in simulated sensor pair\t-",
        "/dev/ttyACM7\tCOM5\t-\tnot present\t-",
        // A device server is reached when the port opens, never listed as present.
        "rfc2217://line7-gateway:4001\tCOM6\t-\tdevice server, RFC 2217\t-",
        "socket://line7-gateway\tCOM7\t-\tnot a device server address\t-",
    };
    EXPECT_EQ(testtext::Lines(out.str()), want);
}

TEST_F(KvexPorts, PortsReadsTheMappingsOfTheSettingsFile) {
    std::ofstream(settings) << "[CONNECTION]\r\nCOM Port = 2\r\n\r\n[PORTS]\r\nCOM1 = "
                               "/dev/no-such-tty\r\nCOM2 = simulator\r\n";
    const clitest::Result r = Run({"ports"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = testtext::Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "device\tcom\tby_id\tdescription\tusb_id");
    EXPECT_EQ(lines[lines.size() - 2], "simulator\tCOM2\t-\tbuilt-in simulated sensor pair\t-");
    EXPECT_EQ(lines[lines.size() - 1], "/dev/no-such-tty\tCOM1\t-\tnot present\t-");
    for (const std::string& line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;

    // The settings file's port is the default port: COM2 is the simulator here.
    const clitest::Result id = RunRaw({"kvex", "--settings", settings, "identify"});
    EXPECT_EQ(id.code, 0) << id.err;
}

}  // namespace
