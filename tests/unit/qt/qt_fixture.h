// A provider with the fixture panel loaded, and a log of every callback it runs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/qt_provider.h"
#include "qt_test_app.h"

using namespace kvex;

namespace qtfix {

// The values run on from 1, so an entry added in the middle renumbers those after it. 0 is not
// used by a control, and PanelCb logs panel events under it.
enum Ctl {
    kToggle = 1,
    kButton,
    kNumeric,
    kDisplay,
    kRing,
    kGraph,
    kStrip,
    kTextBox,
    kLed,
    kTimer,
    kRadio,
    kSlider,
    kString,
    kText,
    kPicture,
    kDeco,
    kSwitch
};

struct Event {
    int panel, control, event, d1, d2;
    double valueAtEvent;  // the control's value as the callback saw it
};

// The local static in an inline function gives one log to the whole program, even when several
// source files include this header.
inline std::vector<Event>& Log() {
    static std::vector<Event> log;
    return log;
}

inline int CtrlCb(int panel, int control, int event, void*, int d1, int d2) {
    // A value that is not filled in shows up in the log as -1.
    double v = -1;
    // The value is read inside the callback, because by the time a test looks at the log it may
    // have changed again.
    GetCtrlVal(panel, control, &v);
    Log().push_back({panel, control, event, d1, d2, v});
    return 0;
}

inline int PanelCb(int panel, int event, void*, int d1, int d2) {
    Log().push_back({panel, 0, event, d1, d2, 0});
    return 0;
}

// Timer ticks are left out, as their number depends on how long a test runs and would upset
// comparisons of exact sequences.
inline std::vector<int> EventsOf(int control) {
    std::vector<int> out;
    for (const auto& e : Log())
        if (e.control == control && e.event != EVENT_TIMER_TICK) out.push_back(e.event);
    return out;
}

class QtProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        // The callbacks are registered by name ahead of LoadPanel, so the names are known by the
        // time the panel is built.
        RegisterCtrlCallback("QtTest_Ctrl", &CtrlCb);
        RegisterPanelCallback("QtTest_Panel", &PanelCb);
        provider = std::make_unique<QtProvider>();
        InstallPlatformProvider(provider.get());
        panel = LoadPanel(0, KVEX_QT_FIXTURE, 1);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
        QApplication::processEvents();
        // Events from loading and showing the panel are dropped, so a test sees only those it
        // causes.
        Log().clear();
    }
    void TearDown() override {
        // The provider is uninstalled before it is destroyed, and the log is cleared last so that
        // events still pending do not reach the next test.
        InstallPlatformProvider(nullptr);
        provider.reset();
        QApplication::processEvents();
        Log().clear();
    }
    // Dispatches events for a while, the way a station loop does.
    void Pump(double seconds) {
        double end = Timer() + seconds;
        while (Timer() < end) ProcessSystemEvents();
    }
    QWidget* W(int control) { return provider->ctrlWidget(panel, control); }

    std::unique_ptr<QtProvider> provider;
    int panel = 0;
};

}  // namespace qtfix
