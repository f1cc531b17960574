// GoogleTest main for the Qt tests: offscreen platform, QApplication made lazily.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "qt_test_app.h"

namespace {
int g_argc = 1;
char g_arg0[] = "kvex-qt-tests";
char* g_argv[] = {g_arg0, nullptr};

// The offscreen platform reports every window-manager request it cannot honour.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (msg.startsWith("This plugin does not support")) return;
    if (type != QtDebugMsg) fprintf(stderr, "%s\n", qPrintable(msg));
}

}  // namespace

QApplication* EnsureTestApplication() {
    static QApplication* app = nullptr;
    if (!app) app = new QApplication(g_argc, g_argv);
    return app;
}

int main(int argc, char** argv) {
    // Tests never need a screen; the offscreen platform also makes them repeatable.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietHandler);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
