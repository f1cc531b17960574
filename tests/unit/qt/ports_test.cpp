// Real serial devices as an operator meets them: why a port does not open, the list of
// present devices with their stable names, and assigning one to a port number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/records.h"
#include "faces/common/app_settings.h"
#include "faces/common/connect_popup.h"
#include "files/settings_file.h"
#include "link/com232.h"
#include "platform/platform.h"
#include "platform/qt/qt_provider.h"
#include "qt_test_app.h"
#include "text_file.h"

using namespace kvex;

namespace fs = std::filesystem;

namespace {

// A pseudo-terminal: the station opens its slave side like any serial device.
struct Pty {
    // The slave can be opened only after grantpt and unlockpt have succeeded on the master. If a
    // step fails, slave stays empty, which SetUp of the fixture checks. O_NOCTTY keeps the
    // terminal from becoming the process's controlling one.
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
    }
    ~Pty() {
        // The master stays open for the life of the object, because closing it hangs up the slave
        // side.
        if (master >= 0) ::close(master);
    }
    int master = -1;
    std::string slave;
};

// Each test has its own provider, a pseudo-terminal as its serial device and a temporary folder in
// place of the system's by-id names. The terminal is a member, so it exists before SetUp runs and
// outlives TearDown, where the ports are closed.
class PortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        provider = std::make_unique<QtProvider>();
        InstallPlatformProvider(provider.get());
        char tmpl[] = "/tmp/kvex-ports-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        byId = dir + "/by-id";
        fs::create_directories(byId);
        // Stable names are looked up in the test's folder, so a test can plug in a device by
        // making a symbolic link there.
        provider->setSerialByIdDir([this] { return byId; });
        ASSERT_FALSE(pty.slave.empty());
    }
    void TearDown() override {
        // The ports are closed while the provider is still installed. It is then uninstalled
        // before it is destroyed, so that the platform layer never holds a pointer to a dead
        // object.
        for (int n = 1; n <= 8; ++n) CloseCom(n);
        InstallPlatformProvider(nullptr);
        provider.reset();
        QApplication::processEvents();
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    // What the status lines say after opening `device` as port 2.
    std::string OpenStatus(const std::string& device) {
        // The map sends port 2 to the device under test and stays in place after the call, so a
        // test can open port 2 again and reach the same device.
        provider->setPortMap({{2, device}});
        const int result = OpenAndConfigurePort(2, 1);
        // Callers pass only devices that must not open. The status text is returned even when this
        // expectation fails.
        EXPECT_LT(result, 0) << device;
        return szStatus;
    }

    // Runs `drive` on the dialog once it is up, then lets ComPortsPopup return.
    int RunPortsPopup(int* port, std::string* device, const std::function<void(QWidget*)>& drive) {
        // ComPortsPopup does not return until the dialog is done, so the test's steps have to run
        // from inside its event loop. The timer does that, which means that drive must itself
        // assign a port or close the dialog.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == "portsDialog" && w->isVisible()) {
                    // The timer stops before drive runs, because simulated clicks and keys can
                    // process events and a further tick would start drive a second time.
                    poll.stop();
                    drive(w);
                    // Leaving at once avoids walking on through a widget list whose entries drive
                    // may have destroyed.
                    return;
                }
            }
        });
        poll.start();
        return ComPortsPopup(port, device);
    }

    std::unique_ptr<QtProvider> provider;
    std::string dir, byId;
    Pty pty;
};

TEST_F(PortsTest, OpenErrorsLeadWithTheirOwnTextAndGiveTheSystemsReason) {
    const std::string file = dir + "/plain-file";
    // The file exists and can be opened, so the refusal must come from its not being a terminal
    // and not from a missing path.
    std::ofstream(file) << "not a device";
    struct Case {
        std::string device;
        std::string status;
    } cases[] = {
        {dir + "/ttyUSB7", "No serial port found - no such device"},
        {file, "Cannot open port - not a serial device"},
        {"/dev/null", "Cannot open port - not a serial device"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenStatus(c.device), c.status) << c.device;
        // The detail is the part of the status after the separator, whose three characters are
        // skipped. From "No serial port found - no such device" it leaves "no such device".
        EXPECT_EQ(ComErrorDetail(2), c.status.substr(c.status.find(" - ") + 3)) << c.device;
    }
}

TEST_F(PortsTest, PortHeldByAnotherProgramCannotBeOpened) {
    // Another program holding the device keeps its lock and exclusive mode on it.
    QSerialPort other;
    other.setPortName(QString::fromStdString(pty.slave));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    EXPECT_EQ(OpenStatus(pty.slave), "Cannot open port - in use by another program");
    // Port 2 is still mapped to the held terminal by OpenStatus, so this attempt meets the same
    // obstacle and checks the code instead of the text.
    EXPECT_EQ(OpenComConfig(2, "", 19200, 0, 8, 1, 512, 512), kComErrCannotOpenPort);
    other.close();
    EXPECT_EQ(OpenComConfig(2, "", 19200, 0, 8, 1, 512, 512), 0);  // free again
    // A successful open clears the reason left by the failed one.
    EXPECT_EQ(ComErrorDetail(2), "");
}

TEST_F(PortsTest, PortWithoutPermissionNamesTheDialoutGroup) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens a device whatever its mode";
    // grantpt makes the current user the owner of the slave, so even the owner's bits have to go
    // for the open to be denied.
    ASSERT_EQ(::chmod(pty.slave.c_str(), 0), 0);
    EXPECT_EQ(OpenStatus(pty.slave),
              "Cannot open port - permission denied, the user needs the dialout group");
    // A denied device gives the same code as one in use by another program, so only the detail
    // text tells the two apart.
    EXPECT_EQ(OpenComConfig(2, "", 19200, 0, 8, 1, 512, 512), kComErrCannotOpenPort);
    ::chmod(pty.slave.c_str(), 0620);
}

TEST_F(PortsTest, PresentDevicesCarryTheirStableName) {
    const std::string link = byId + "/usb-Kvex_Test_Adapter_0001-if00-port0";
    ASSERT_EQ(::symlink(pty.slave.c_str(), link.c_str()), 0);
    // A name left behind by an unplugged adapter lists nothing.
    ASSERT_EQ(::symlink("/dev/kvex-gone", (byId + "/usb-Gone-if00").c_str()), 0);

    // The machine may have serial devices of its own, so only entries from the test's folder
    // count. Calling rfind with position 0 is a test for the prefix.
    std::vector<ComDeviceInfo> found;
    for (const ComDeviceInfo& d : ListComDevices())
        if (d.stableName.rfind(byId, 0) == 0) found.push_back(d);
    // One entry shows that the dangling link was skipped. It is an ASSERT because the lines after
    // it index the vector.
    ASSERT_EQ(found.size(), 1u);
    // The device is the link's target and the stable name is the link's own path, so both ways to
    // the terminal are kept.
    EXPECT_EQ(found[0].device, pty.slave);
    EXPECT_EQ(found[0].stableName, link);
}

TEST_F(PortsTest, AssigningADeviceWritesItsStableNameAndThePortReachesIt) {
    const std::string link = byId + "/usb-Kvex_Test_Adapter_0001-if00-port0";
    ASSERT_EQ(::symlink(pty.slave.c_str(), link.c_str()), 0);
    const std::string ini = dir + "/ZR-MS-Scope.ini";
    // The settings hold a section that has nothing to do with ports, so that the test can show the
    // later write leaves it alone.
    std::ofstream(ini) << "[CONNECTION]\r\nCOM Port = 1\r\n\r\n[STATION]\r\nKeyboard = xvkbd\r\n";
    ReadAppVarFromIniFile(ini);
    // The resolver asks the settings for each port, so a port assigned during the test is found
    // without installing a new map.
    provider->setPortResolver([](int port) { return SettingsPortDevice(port); });

    int port = 1;
    std::string device;
    const int chosen = RunPortsPopup(&port, &device, [&](QWidget* dlg) {
        auto* table = dlg->findChild<QTableWidget*>("portsTable");
        // The row is searched by device, since the machine's own devices may be listed too and
        // their number is unknown.
        int row = -1;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 1)->text().toStdString() == pty.slave) row = r;
        ASSERT_GE(row, 0);
        EXPECT_EQ(table->item(row, 2)->text().toStdString(), link);
        table->selectRow(row);
        // The number differs from the initial 1, so the 3 that comes back in port must have come
        // from the dialog.
        dlg->findChild<QSpinBox*>("portsNumber")->setValue(3);
        dlg->findChild<QPushButton*>("portsAssign")->click();
    });
    ASSERT_EQ(chosen, 1);
    EXPECT_EQ(port, 3);
    EXPECT_EQ(device, link);  // survives a replug that renumbers the adapter

    ASSERT_EQ(WriteSettingsPortDevice(ini, port, device), 1);
    const std::string text = testtext::ReadFile(ini);
    EXPECT_NE(text.find("COM3 = " + link), std::string::npos) << text;
    EXPECT_NE(text.find("Keyboard = xvkbd"), std::string::npos) << text;  // the rest stays
    EXPECT_NE(text.find("COM Port = 1"), std::string::npos) << text;

    // The settings file is not read again after the write, so the new assignment must already be
    // visible through the resolver.
    EXPECT_EQ(ComDeviceName(3), link);
    const std::string entry = PortEntryText(3);
    // Only the start of the entry is fixed, because the long by-id name is shortened. In full,
    // with a device like /dev/pts/5, the entry would take 8 + 10 + 8 + 37 + 1 = 64 characters,
    // above the limit of 56.
    EXPECT_EQ(entry.rfind("COM 3 - " + pty.slave + " (by-id usb-Kvex", 0), 0u) << entry;
    EXPECT_LE(entry.size(), 56u) << entry;
    // A number without an assignment stands for the ttyS device one lower, so 200 gives
    // /dev/ttyS199.
    EXPECT_EQ(PortEntryText(200), "COM 200 - /dev/ttyS199 (not present)");
    ASSERT_EQ(OpenComConfig(3, "", 19200, 0, 8, 1, 512, 512), 0);
    // The first byte is zero, so a length taken from a C string would send nothing.
    const uint8_t hello[] = {0x00, 0x55};
    ASSERT_EQ(ComWrt(3, hello, 2), 2);
    uint8_t got[2] = {};
    // What the station writes to the slave side comes out at the master, so this read proves that
    // port 3 reaches the terminal through its stable name.
    ASSERT_EQ(::read(pty.master, got, 2), 2);
    EXPECT_EQ(got[1], 0x55);

    // The list in the dialog shows the number that now reaches the device.
    RunPortsPopup(&port, &device, [&](QWidget* dlg) {
        auto* table = dlg->findChild<QTableWidget*>("portsTable");
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 1)->text().toStdString() == pty.slave) {
                EXPECT_EQ(table->item(r, 0)->text(), "3");
            }
        }
        dlg->close();
    });
}

// A device server is typed in: a bad address is named and cannot be assigned; a good one
// is, and then listed with the number that reaches it.
TEST_F(PortsTest, ADeviceServerAddressTypedInIsAssignedAndListed) {
    const std::string ini = dir + "/ZR-MS-Scope.ini";
    std::ofstream(ini) << "[CONNECTION]\r\nCOM Port = 1\r\n";
    ReadAppVarFromIniFile(ini);
    provider->setPortResolver([](int port) { return SettingsPortDevice(port); });
    const std::string url = "rfc2217://line7-gateway:4001";

    int port = 1;
    std::string device;
    std::string problemShown;
    // This starts as the wrong answer, so the check fails if the dialog is never driven.
    bool assignableWhenBad = true;
    const int chosen = RunPortsPopup(&port, &device, [&](QWidget* dlg) {
        auto* address = dlg->findChild<QLineEdit*>("portsAddress");
        auto* assign = dlg->findChild<QPushButton*>("portsAssign");
        ASSERT_NE(address, nullptr);
        address->setFocus();
        // The address still lacks its port here. The button's state and the problem text are taken
        // now, because the next keys complete the address in the same field.
        QTest::keyClicks(address, "rfc2217://line7-gateway");
        assignableWhenBad = assign->isEnabled();
        problemShown = dlg->findChild<QLabel*>("portsAddressProblem")->text().toStdString();
        // The keys are added to the text already there, which makes up the full url.
        QTest::keyClicks(address, ":4001");
        dlg->findChild<QSpinBox*>("portsNumber")->setValue(3);
        ASSERT_TRUE(assign->isEnabled());
        assign->click();
    });
    EXPECT_FALSE(assignableWhenBad);
    EXPECT_EQ(problemShown, "no port, give rfc2217://HOST:PORT");
    ASSERT_EQ(chosen, 1);
    EXPECT_EQ(port, 3);
    EXPECT_EQ(device, url);
    ASSERT_EQ(WriteSettingsPortDevice(ini, port, device), 1);
    EXPECT_NE(testtext::ReadFile(ini).find("COM3 = " + url), std::string::npos);
    // For a device server the address itself is the name of the port, as there is no device path
    // or link behind it.
    EXPECT_EQ(ComDeviceName(3), url);
    EXPECT_EQ(PortEntryText(3), "COM 3 - " + url + " (device server)");

    bool listed = false;
    // The dialog is opened a second time to see the address as a row of its own, with its port
    // number and its kind.
    RunPortsPopup(&port, &device, [&](QWidget* dlg) {
        auto* table = dlg->findChild<QTableWidget*>("portsTable");
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 1)->text().toStdString() == url)
                listed = table->item(r, 0)->text() == "3" &&
                         table->item(r, 3)->text() == "device server, RFC 2217";
        dlg->close();
    });
    EXPECT_TRUE(listed);
}

// A host that does not answer: the open gives up after its time-out with the words for
// it, and the window's event loop runs meanwhile.
TEST_F(PortsTest, AnUnansweredConnectionTimesOutWhileTheWindowRepaints) {
    // A listening socket whose queue is full drops further connection requests unanswered.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port number stays zero, so the system picks a free one and getsockname then tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The test never accepts, so the queue cannot drain. With a backlog of 0 very few connections
    // fill it.
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    std::vector<int> queued;
    for (int i = 0; i < 3; ++i) {
        // The sockets do not block, because a connect that finds the queue full would otherwise
        // hold up the test itself.
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        queued.push_back(c);
    }
    // The pause lets the connections settle in the queue before the station makes its own attempt.
    QTest::qWait(100);
    const std::string url = "rfc2217://127.0.0.1:" + std::to_string(ntohs(a.sin_port));

    int ticks = 0;
    QTimer repaint;
    // The counter can rise only while an event loop runs, so ticks gathered during the open show
    // that the call keeps dispatching events.
    QObject::connect(&repaint, &QTimer::timeout, [&] { ++ticks; });
    repaint.start(50);
    const double start = Timer();
    EXPECT_EQ(OpenComConfig(2, url, 19200, 0, 8, 1, 512, 512), kComErrTimeout);
    const double took = Timer() - start;
    EXPECT_EQ(ComErrorDetail(2), "no answer within the time-out");
    // The two bounds hold the time-out to about 3 s. An earlier return would mean a refusal and
    // not silence.
    EXPECT_GE(took, 2.9);
    EXPECT_LT(took, 4.0);
    // The loop ran all along: about one tick per 50 ms.
    EXPECT_GE(ticks, 40) << "the event loop stood still for " << took << " s";
    for (int c : queued) ::close(c);
    ::close(listener);
}

TEST_F(PortsTest, RefreshListsADevicePluggedInWhileTheDialogIsOpen) {
    int port = 2;
    std::string device;
    // Both flags start opposite to what is expected, so a dialog that is never driven fails the
    // test.
    bool before = true, after = false;
    RunPortsPopup(&port, &device, [&](QWidget* dlg) {
        auto* table = dlg->findChild<QTableWidget*>("portsTable");
        // The rows are read again at each call, since the refresh changes the table between the
        // two uses.
        auto listed = [&] {
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->item(r, 1)->text().toStdString() == pty.slave) return true;
            return false;
        };
        // The terminal has no by-id link yet, so it is not listed. The link made after this stands
        // for plugging the device in.
        before = listed();
        ::symlink(pty.slave.c_str(), (byId + "/usb-Late-if00").c_str());
        dlg->findChild<QPushButton*>("portsRefresh")->click();
        after = listed();
        dlg->close();
    });
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

}  // namespace
