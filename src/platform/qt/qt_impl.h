// Internal state of the Qt provider, shared by its source files.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/control_model.h"
#include "platform/event_delivery.h"
#include "platform/input_hold.h"
#include "platform/layout.h"
#include "platform/qt/frame_pacer.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_provider.h"
#include "sensor/sensor_pair.h"

class QLabel;
class QShortcut;

namespace kvex {

// The device name that selects the built-in simulated sensor pair.
inline constexpr char kSimulatorDevice[] = "simulator";

// Texts from the station are ISO 8859-1 unless they are valid UTF-8 (texts from the
// resource and from source literals).
QString toQ(const std::string& s);
std::string fromQ(const QString& s);
QColor toColor(int rgb);

struct QtCtrl;
// Puts a control's caption above it (beside an LED) and follows its visibility.
void PlaceCaption(QtCtrl& c);

// Longest sleep of one ProcessSystemEvents call with nothing to do, in milliseconds.
constexpr int kWakeMs = 5;
// A held repaint due within this share of a frame is served by the pass about to sleep.
constexpr double kServeEarly = 0.1;
// Longest sleep a caller of ProcessSystemEventsFor may ask for, in seconds (the wake-up
// timer counts whole milliseconds in an int).
constexpr double kLongestSleep = 3600.0;

// A control: the model holds its value and attributes, the widgets draw them.
struct QtCtrl {
    int panel = 0;
    ControlModel m;
    QPointer<QWidget> w;                // the control itself
    QPointer<QLabel> caption;           // label beside the control, for kinds that have one
    QPointer<QTimer> timer;             // timer controls
    QPointer<QShortcut> shortcut;       // its keys (ATTR_SHORTCUT_KEY), on its window
    std::unique_ptr<CtrlAdapter> view;  // draws the model and reports the widget's input
    bool sizeToText = false;            // run-time labels follow their text's size
    bool held = false;                  // its value waits for its window's next repaint
    bool unshown = false;               // its value waits for the control to be shown
};

struct QtPanel {
    int handle = 0;
    int parent = 0;
    PanelDef def;
    QPointer<QWidget> w;
    PanelCallbackSlot callback;
    std::map<int, std::unique_ptr<QtCtrl>> ctrls;
};

class QtEventFilter;

struct QtProvider::Impl {
    QtProvider* self = nullptr;
    QElapsedTimer clock;
    std::map<std::string, LayoutResource> resources;  // by resolved path
    std::map<int, std::unique_ptr<QtPanel>> panels;
    int nextPanel = 1;
    int activePanel = 0;
    std::unique_ptr<QtEventFilter> filter;
    std::unique_ptr<QTimer> wake;  // bounds the sleep of ProcessSystemEvents
    bool quitPending = false;
    int quitCode = 0;
    int loopDepth = 0;
    int connecting = 0;  // a network port's connection is being made: no timer ticks

    std::map<int, std::string> portMap;
    std::function<std::string()> serialByIdDir;

    std::map<int, std::unique_ptr<QProcess>> processes;
    int nextProcess = 1;
    std::string projectDir;  // overrides the program's directory when set

    QPointer<FramePacer> pacer;
    std::vector<std::pair<int, int>> held;  // panel and control of each held value
    bool holdValue(QtCtrl& c, int control);
    void showHeld(QObject* window);  // the held values of the window's controls
    void showWhenShown(QtCtrl& c);   // a value that waited for the control to be shown

    QtPanel* panel(int h) {
        auto it = panels.find(h);
        return it == panels.end() ? nullptr : it->second.get();
    }
    QtCtrl* ctrl(int p, int c) {
        QtPanel* pn = panel(p);
        if (!pn) return nullptr;
        auto it = pn->ctrls.find(c);
        return it == pn->ctrls.end() || !it->second->w ? nullptr : it->second.get();
    }

    // event delivery; looked up by handle at event time, so a discarded panel is safe
    EventDelivery delivery{[this](int p, int c) -> const std::string* {
                               const QtCtrl* x = ctrl(p, c);
                               return x ? &x->m.def().callback : nullptr;
                           },
                           [this](int h) -> const PanelCallbackSlot* {
                               const QtPanel* x = panel(h);
                               return x ? &x->callback : nullptr;
                           }};
    int deliverCtrl(int panel, int control, int event, int d1, int d2) {
        return delivery.control(panel, control, event, d1, d2).value_or(0);
    }
    int deliverPanel(int panel, int event, int d1, int d2) {
        return delivery.panel(panel, event, d1, d2).value_or(0);
    }

    // controls
    QWidget* buildControl(QtCtrl& c, QWidget* parent);
    void restyle(QtCtrl& c);                     // font and caption, then the kind's colours
    void showValue(QtCtrl& c, int control = 0);  // the model's value into the widget
    void showAttr(QtCtrl& c, int attr);          // the model's attribute into the widgets
    void showShortcut(QtCtrl& c);                // the model's shortcut keys onto its window
    void watch(QWidget* w, int panel, int control);

    // One event pass sleeping at most sleepMs when nothing is pending (none at 0).
    void pass(int sleepMs);
};

// Delivers mouse and key events of controls before Qt acts on them.
class QtEventFilter : public QObject {
public:
    explicit QtEventFilter(QtProvider::Impl* d) : d_(d) {}
    bool eventFilter(QObject* obj, QEvent* ev) override;

    // A button's shortcut key: a press and a commit, as a click in its middle gives, while
    // the operator could click it. Held like any input while an input callback runs.
    void operateByKey(int panel, int control);

protected:
    bool event(QEvent* ev) override;  // held key operations come back here

private:
    // Runs the station's callback for a press or key; input that arrives while it
    // dispatches events is held and posted again once the control has had its press.
    int deliverInput(int panel, int control, int event, int d1, int d2);

    QtProvider::Impl* d_;
    const QEvent* lastInput_ = nullptr;  // the press or key last delivered
    quint64 lastStamp_ = 0;
    int lastPanel_ = 0, lastCtrl_ = 0;
    using HeldEvent = std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>;
    InputHold<HeldEvent> hold_;
};

}  // namespace kvex
