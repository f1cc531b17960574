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

TEST_F(KvexPorts, PortsShowsTheSimulatorAndTheComMappingsOfTheSettingsFile) {
    std::ofstream(settings) << "[CONNECTION]\r\nCOM Port = 2\r\n\r\n[PORTS]\r\nCOM1 = "
                               "/dev/ttyUSB0\r\nCOM2 = simulator\r\n";
    const clitest::Result r = Run({"ports"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = testtext::Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "simulator\t-\tbuilt-in simulated sensor pair\t-");
    EXPECT_EQ(lines[lines.size() - 2], "COM1\t/dev/ttyUSB0");
    EXPECT_EQ(lines[lines.size() - 1], "COM2\tsimulator");

    // The settings file's port is the default port: COM2 is the simulator here.
    const clitest::Result id = RunRaw({"kvex", "--settings", settings, "identify"});
    EXPECT_EQ(id.code, 0) << id.err;
}

}  // namespace
