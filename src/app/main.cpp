// The station program: a Qt application with the Qt provider installed, the
// station's callbacks registered, then the station's own start-up and event loop.
// --help and --version answer on standard output without a window.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/records.h"
#include "files/settings_file.h"
#include "platform/platform.h"
#include "platform/qt/frame_pacer.h"
#include "platform/qt/qt_provider.h"
#include "platform/qt/shutdown_signals.h"
#include "station/callbacks.h"
#include "station/startup.h"

namespace {

// Without a display Qt would abort with a message about platform plugins; say plainly
// what is missing instead.
bool displayAvailable() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

const char* const kUsage =
    "Usage: kvex-zr-ms-scope [--help] [--version] [Qt options]\n"
    "\n"
    "Configuration and monitoring station for a K-VEX-ZR MASTER/SLAVE laser CCD\n"
    "line-sensor pair on one RS-232 line: parameter sets, live measurement against a\n"
    "tolerance window, CCD video, teaching, data recording and calibration downloads,\n"
    "on a desktop panel and a full-screen touch panel.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Qt's own options (for example -platform offscreen) are passed on.\n"
    "Keys on the desktop panel: F5 RUN, F6 or Esc STOP, F7 VIDEO, F8 GET, F9 SEND.\n"
    "SIGTERM, SIGINT and SIGHUP end the station as its close box does.\n"
    "Settings: ZR-MS-Scope.ini beside the program when its folder is writable,\n"
    "otherwise in $XDG_CONFIG_HOME/kvex-zr-ms-scope (~/.config/kvex-zr-ms-scope).\n"
    "See kvex-zr-ms-scope(1).\n";

// The answers that need no window; -1 when the station is to start.
int AnswerWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kvex-zr-ms-scope %s\n", KVEX_VERSION);
            return 0;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = AnswerWithoutWindow(argc, argv); answered >= 0) return answered;
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "kvex-zr-ms-scope: no display found. Start it in a graphical session "
                     "(DISPLAY or WAYLAND_DISPLAY set).\n");
        return 1;
    }
    // The station takes no other arguments; Qt still gets its own (e.g. -platform) untouched.
    QApplication app(argc, argv);
    QApplication::setApplicationName("kvex-zr-ms-scope");

    kvex::QtProvider provider;
    // Loops redraw on every pass; the screen needs it only once per frame, and never
    // between a reply and the request that answers it.
    kvex::FramePacer pacer;
    pacer.setHoldOff([&provider] { return provider.answerDue(); });
    pacer.install();
    provider.setFramePacer(&pacer);

    // Port numbers map to devices through the settings file's [PORTS] section,
    // which start-up reads before it opens the port.
    provider.setPortResolver([](int port) { return kvex::SettingsPortDevice(port); });
    kvex::InstallPlatformProvider(&provider);
    kvex::RegisterStationCallbacks();

    // A signal closes the main panel as its close box would; the station decides the rest.
    kvex::ShutdownSignals closeOnSignal([&provider] {
        if (QWidget* main = provider.panelWidget(kvex::pPA)) main->close();
    });

    int code = kvex::WinMain();
    kvex::InstallPlatformProvider(nullptr);
    return code;
}
