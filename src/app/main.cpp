// The station program: a Qt application with the Qt provider installed, the
// station's callbacks registered, then the station's own start-up and event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "files/settings_file.h"
#include "platform/platform.h"
#include "platform/qt/frame_pacer.h"
#include "platform/qt/qt_provider.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "kvex-zr-ms-scope: no display found. Start it in a graphical session "
                     "(DISPLAY or WAYLAND_DISPLAY set).\n");
        return 1;
    }
    // The station takes no arguments; Qt still gets its own (e.g. -platform) untouched.
    QApplication app(argc, argv);
    QApplication::setApplicationName("kvex-zr-ms-scope");

    kvex::QtProvider provider;
    // Loops redraw on every pass; the screen needs it only once per frame, and never
    // between a reply and the request that answers it.
    kvex::FramePacer pacer;
    pacer.setHoldOff([&provider] { return provider.answerDue(); });
    pacer.install();

    // Port numbers map to devices through the settings file's [PORTS] section,
    // which start-up reads before it opens the port.
    provider.setPortResolver([](int port) { return kvex::SettingsPortDevice(port); });
    kvex::InstallPlatformProvider(&provider);
    kvex::RegisterStationCallbacks();

    int code = kvex::WinMain();
    kvex::InstallPlatformProvider(nullptr);
    return code;
}
