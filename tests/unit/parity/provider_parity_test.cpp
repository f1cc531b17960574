// The same station-facing behaviour from both providers: values, limits, attributes,
// dimming and the order in which operator input reaches the callbacks. Each case runs
// over the headless provider and over the Qt provider; on the Qt side the operator's
// input is real mouse and key events posted at the widgets.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/qt/qt_provider.h"
#include "qt_test_app.h"

using namespace kvex;

namespace {

enum Ctl {
    kToggle = 1,
    kRun,
    kStop,
    kNumeric,
    kDisplay,
    kRing,
    kSlider,
    kLed,
    kRadio,
    kSwitch,
    kString,
    kText,
    kTextBox,
    kGraph,
    kStrip,
    kTimer,
    kDeco,
    kPicture
};

struct Event {
    int control, event, d1;
    bool operator==(const Event& o) const {
        return control == o.control && event == o.event && d1 == o.d1;
    }
};
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{ctrl " << e.control << ", event " << e.event << ", " << e.d1 << "}";
}

std::vector<Event>& Log() {
    static std::vector<Event> log;
    return log;
}
// What a case lets a callback do beyond logging (wait, open a pop-up, ...).
std::function<void(int panel, int control, int event)>& Hook() {
    static std::function<void(int, int, int)> hook;
    return hook;
}
int g_depth = 0;     // callbacks running now
int g_maxDepth = 0;  // deepest nesting seen

int ParityCb(int panel, int control, int event, void*, int d1, int) {
    Log().push_back({control, event, event == EVENT_KEYPRESS ? d1 : 0});
    ++g_depth;
    g_maxDepth = std::max(g_maxDepth, g_depth);
    if (Hook()) Hook()(panel, control, event);
    --g_depth;
    return 0;
}

std::vector<Event> Without(int event) {
    std::vector<Event> out;
    for (const auto& e : Log())
        if (e.event != event) out.push_back(e);
    return out;
}
int Count(int control, int event) {
    int n = 0;
    for (const auto& e : Log()) n += e.control == control && e.event == event;
    return n;
}

// ---- the two providers, driven the way an operator drives them ----------------------

class HeadlessDriver {
public:
    HeadlessDriver() { hp_.install(); }
    void pump(double seconds) { hp_.runFor(seconds); }
    void click(int panel, int c) { hp_.press(panel, c); }
    // Press and release arrive together: headless input is always whole clicks.
    void instantClick(int panel, int c) { hp_.press(panel, c); }
    // The click reaches the control `delay` seconds from now, while the loop runs.
    void clickLater(int panel, int c, double delay) {
        hp_.after(delay, [this, panel, c] { hp_.press(panel, c); });
    }
    void rightDoubleClick(int panel, int c) { hp_.rightDoubleClick(panel, c); }
    void keyRepeat(int panel, int c, char key, int times) {
        for (int i = 0; i < times; ++i) hp_.keyPress(panel, c, key);
    }
    // The next confirmation pop-up stays open `seconds`, then is answered.
    void answerConfirmAfter(int answer, double seconds) { hp_.scriptConfirm(answer, seconds); }
    // What the operator sees of the control's value: the provider draws nothing, so
    // its text is all there is.
    std::string shown(int panel, int c) {
        std::string s;
        GetCtrlVal(panel, c, &s);
        return s;
    }

private:
    HeadlessProvider hp_;
};

class QtDriver {
public:
    QtDriver() {
        EnsureTestApplication();
        qp_ = std::make_unique<QtProvider>();
        InstallPlatformProvider(qp_.get());
    }
    ~QtDriver() {
        InstallPlatformProvider(nullptr);
        qp_.reset();
        QApplication::processEvents();
    }
    void pump(double seconds) {
        const double end = Timer() + seconds;
        while (Timer() < end) ProcessSystemEvents();
    }
    void click(int panel, int c) {
        postClick(panel, c);
        settle();
    }
    // Press and release queued in one batch, as a touch screen delivers a tap.
    void instantClick(int panel, int c) {
        postClick(panel, c);
        settle();
    }
    void clickLater(int panel, int c, double delay) {
        QTimer::singleShot(static_cast<int>(delay * 1000), qApp,
                           [this, panel, c] { postClick(panel, c); });
    }
    // Through the window, as the window system delivers it: Qt then sends the
    // second press and a double click after it.
    void rightDoubleClick(int panel, int c) {
        QWidget* w = qp_->ctrlWidget(panel, c);
        const QPoint at = w->mapTo(w->window(), w->rect().center());
        QTest::mouseDClick(w->window()->windowHandle(), Qt::RightButton, {}, at);
        settle();
    }
    void keyRepeat(int panel, int c, char key, int times) {
        QWidget* w = qp_->ctrlWidget(panel, c);
        const QString text(QChar::fromLatin1(key));
        const int qtKey = Qt::Key_A + (key - 'a');
        for (int i = 0; i < times; ++i)
            QCoreApplication::postEvent(
                w, new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, text, i > 0));
        QCoreApplication::postEvent(
            w, new QKeyEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier, text, false));
        settle();
    }
    void answerConfirmAfter(int answer, double seconds) {
        QTimer::singleShot(static_cast<int>(seconds * 1000), qApp, [answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) box->button(answer ? QMessageBox::Yes : QMessageBox::No)->click();
        });
    }

    // What the widget shows of the value.
    std::string shown(int panel, int c) {
        QWidget* w = qp_->ctrlWidget(panel, c);
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->text().toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
        // a slide shows its value in the label beside it
        if (auto* readout = w ? w->findChild<QLabel*>() : nullptr)
            return readout->text().toStdString();
        return "<nothing shown>";
    }

private:
    static void postMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button) {
        const QPointF at = QRectF(w->rect()).center();
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QCoreApplication::postEvent(
            w, new QMouseEvent(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier));
    }
    void postClick(int panel, int c) {
        QWidget* w = qp_->ctrlWidget(panel, c);
        ASSERT_NE(w, nullptr);
        postMouse(w, QEvent::MouseButtonPress, Qt::LeftButton);
        postMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton);
    }
    static void settle() {
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
    }
    std::unique_ptr<QtProvider> qp_;
};

template <typename Driver>
class ProviderParity : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCtrlCallback("Parity_Ctrl", &ParityCb);
        driver = std::make_unique<Driver>();
        panel = LoadPanel(0, KVEX_PARITY_FIXTURE, 1);
        ASSERT_GT(panel, 0);
        ASSERT_EQ(DisplayPanel(panel), 0);
        driver->pump(0.01);
        Log().clear();
        Hook() = nullptr;
        g_depth = g_maxDepth = 0;
    }
    void TearDown() override {
        Hook() = nullptr;
        driver.reset();
        Log().clear();
    }
    double Val(int c) {
        double v = std::nan("");
        GetCtrlVal(panel, c, &v);
        return v;
    }
    std::string Text(int c) {
        std::string s = "<none>";
        GetCtrlVal(panel, c, &s);
        return s;
    }
    double Attr(int c, int a) {
        double v = std::nan("");
        GetCtrlAttribute(panel, c, a, &v);
        return v;
    }

    std::unique_ptr<Driver> driver;
    int panel = 0;
};

using Drivers = ::testing::Types<HeadlessDriver, QtDriver>;
class DriverNames {
public:
    template <typename T>
    static std::string GetName(int) {
        return std::is_same<T, HeadlessDriver>() ? "headless" : "qt";
    }
};
TYPED_TEST_SUITE(ProviderParity, Drivers, DriverNames);

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- values ---------------------------------------------------------------------------

// A value set from code is the sensor's: beyond the range the operator may type it is
// still shown and read back as it is, never cut to the range.
TYPED_TEST(ProviderParity, NumbersInAtAndBeyondTheLimitsAreShownAndKeptAsSet) {
    struct Case {
        int control;
        double set;
        const char* shown;
    };
    const Case cases[] = {
        {kNumeric, 12.34, "12.34"},      {kNumeric, -100, "-100.00"},     {kNumeric, 100, "100.00"},
        {kNumeric, 100.01, "100.01"},    {kNumeric, -1e6, "-1000000.00"}, {kSlider, 0, "0"},
        {kSlider, 255, "255"},           {kSlider, 300, "300"},           {kSlider, -1, "-1"},
        {kDisplay, 1e7, "10000000.000"}, {kDisplay, -0.125, "-0.125"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "control " << c.control << " set " << c.set);
        EXPECT_EQ(SetCtrlVal(this->panel, c.control, c.set), 0);
        EXPECT_DOUBLE_EQ(this->Val(c.control), c.set);
        EXPECT_EQ(this->Text(c.control), c.shown);
        EXPECT_EQ(this->driver->shown(this->panel, c.control), c.shown);
    }
    // Back inside, the control is its usual self again.
    EXPECT_EQ(SetCtrlVal(this->panel, kNumeric, 5), 0);
    EXPECT_EQ(this->driver->shown(this->panel, kNumeric), "5.00");
    EXPECT_TRUE(Log().empty());  // values set from code run no callback
}

TYPED_TEST(ProviderParity, NaNAndInfinitiesAreRefusedAndTheValueStays) {
    for (int c : {kNumeric, kDisplay, kSlider, kRing, kToggle, kLed, kRadio, kSwitch}) {
        const double before = this->Val(c);
        for (double bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(::testing::Message() << "control " << c << " set " << bad);
            EXPECT_LT(SetCtrlVal(this->panel, c, bad), 0);
            EXPECT_EQ(this->Val(c), before);
        }
    }
}

TYPED_TEST(ProviderParity, SwitchesHoldZeroOrOne) {
    for (int c : {kToggle, kLed, kRadio, kSwitch}) {
        SCOPED_TRACE(c);
        for (auto [set, want] : {std::pair{1.0, 1.0}, {0.0, 0.0}, {-3.0, 1.0}, {0.5, 1.0}}) {
            EXPECT_EQ(SetCtrlVal(this->panel, c, set), 0);
            EXPECT_EQ(this->Val(c), want);
        }
    }
}

TYPED_TEST(ProviderParity, SelectorTakesItsItemsOnlyAndKeepsItsSelectionOtherwise) {
    EXPECT_EQ(this->Val(kRing), 10);
    EXPECT_EQ(this->Text(kRing), "10");
    EXPECT_EQ(SetCtrlVal(this->panel, kRing, 100), 0);
    EXPECT_EQ(this->Val(kRing), 100);
    EXPECT_EQ(this->Text(kRing), "100");
    for (double outside : {2.0, 1000.0, -1.0}) {
        EXPECT_LT(SetCtrlVal(this->panel, kRing, outside), 0);
        EXPECT_EQ(this->Val(kRing), 100);
    }
    // An item added for a value the sensor holds can then be selected.
    EXPECT_EQ(InsertListItem(this->panel, kRing, -1, "1000", 1000), 0);
    EXPECT_EQ(SetCtrlVal(this->panel, kRing, 1000), 0);
    EXPECT_EQ(this->Val(kRing), 1000);
    EXPECT_EQ(SetCtrlVal(this->panel, kRing, std::string("1")), 0);
    EXPECT_EQ(this->Val(kRing), 1);
    EXPECT_LT(SetCtrlVal(this->panel, kRing, std::string("7")), 0);
    EXPECT_EQ(this->Val(kRing), 1);
}

TYPED_TEST(ProviderParity, TextsOfEveryLengthComeBackWhole) {
    const std::string lengths[] = {"", "x", std::string(255, 'a'), std::string(4000, 'b'),
                                   "Ger\xe4t \xb0"
                                   "C"};
    for (int c : {kString, kText, kTextBox}) {
        for (const auto& s : lengths) {
            SCOPED_TRACE(::testing::Message() << "control " << c << " length " << s.size());
            EXPECT_EQ(SetCtrlVal(this->panel, c, s), 0);
            EXPECT_EQ(this->Text(c), s);
        }
    }
    EXPECT_EQ(SetCtrlVal(this->panel, kTextBox, std::string("one\ntwo")), 0);
    EXPECT_EQ(ReplaceTextBoxLine(this->panel, kTextBox, 3, "four"), 0);
    EXPECT_EQ(this->Text(kTextBox), "one\ntwo\n\nfour");
}

TYPED_TEST(ProviderParity, NumbersAndTextsConvertOneIntoTheOther) {
    // A number given to a text control shows with the control's decimals.
    EXPECT_EQ(SetCtrlVal(this->panel, kText, 42), 0);
    EXPECT_EQ(this->Text(kText), "42");
    EXPECT_EQ(SetCtrlVal(this->panel, kString, std::string("42")), 0);
    EXPECT_EQ(this->Val(kString), 42);
    // Text given to a number control is read as a number, and refused when it is none.
    EXPECT_EQ(SetCtrlVal(this->panel, kNumeric, std::string(" 7.25 ")), 0);
    EXPECT_DOUBLE_EQ(this->Val(kNumeric), 7.25);
    EXPECT_EQ(this->Text(kNumeric), "7.25");
    EXPECT_LT(SetCtrlVal(this->panel, kNumeric, std::string("abc")), 0);
    EXPECT_DOUBLE_EQ(this->Val(kNumeric), 7.25);
    EXPECT_EQ(SetCtrlVal(this->panel, kDisplay, std::string("1.5")), 0);
    EXPECT_EQ(this->Text(kDisplay), "1.500");
}

// ---- attributes -------------------------------------------------------------------------

TYPED_TEST(ProviderParity, AttributesTheStationSetsReadBackAsSet) {
    struct Case {
        int control, attr;
        double value;
    };
    const Case cases[] = {
        {kRun, ATTR_LEFT, 150},
        {kRun, ATTR_TOP, 45},
        {kRun, ATTR_WIDTH, 120},
        {kRun, ATTR_HEIGHT, 30},
        {kRun, ATTR_WIDTH, 0},
        {kRun, ATTR_CMD_BUTTON_COLOR, 0xFF0000},
        {kRun, ATTR_TEXT_COLOR, 0x00FF00},
        {kRun, ATTR_TEXT_BOLD, 1},
        {kRun, ATTR_TEXT_POINT_SIZE, 18},
        {kDisplay, ATTR_TEXT_BGCOLOR, 0x008000},
        {kString, ATTR_FRAME_COLOR, 0x0000FF},
        {kDeco, ATTR_FRAME_COLOR, 0x123456},
        {kToggle, ATTR_ON_COLOR, 0x00C000},
        {kToggle, ATTR_OFF_COLOR, 0xC00000},
        {kLed, ATTR_ON_COLOR, 0x00FF00},
        {kNumeric, ATTR_INCR_VALUE, 0.5},
        {kNumeric, ATTR_PRECISION, 3},
        {kNumeric, ATTR_MIN_VALUE, -50},
        {kNumeric, ATTR_MAX_VALUE, 50},
        {kTimer, ATTR_INTERVAL, 0.25},
        {kTimer, ATTR_INTERVAL, 0.001},
        {kTimer, ATTR_ENABLED, 1},
        {kTimer, ATTR_ENABLED, 0},
        {kStrip, ATTR_NUM_TRACES, 2},
        {kStrip, ATTR_NUM_TRACES, 64},
        {kStrip, ATTR_POINTS_PER_SCREEN, 200},
        {kGraph, ATTR_YPRECISION, 2},
        {kGraph, ATTR_XPRECISION, 1},
        {kGraph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS},
        {kRing, ATTR_VISIBLE, 0},
        {kRing, ATTR_VISIBLE, 1},
        {kRing, ATTR_DIMMED, 1},
        {kRing, ATTR_DIMMED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "control " << c.control << " attr " << c.attr << " " << c.value);
        EXPECT_EQ(SetCtrlAttribute(this->panel, c.control, c.attr, c.value), 0);
        EXPECT_DOUBLE_EQ(this->Attr(c.control, c.attr), c.value);
    }
    int top = 0, left = 0, height = 0, width = 0;
    SetCtrlAttribute(this->panel, kRun, ATTR_WIDTH, 120);
    EXPECT_EQ(GetCtrlBoundingRect(this->panel, kRun, &top, &left, &height, &width), 0);
    EXPECT_EQ(std::vector<int>({top, left, height, width}), std::vector<int>({45, 150, 30, 120}));
}

TYPED_TEST(ProviderParity, TextAttributesReadBackAsSet) {
    struct Case {
        int control, attr;
        const char* value;
    };
    const Case cases[] = {
        {kNumeric, ATTR_LABEL_TEXT, "Tolerance up [mm]"},
        {kRun, ATTR_LABEL_TEXT, "STOP"},
        {kRun, ATTR_CONSTANT_NAME, "PP_RUN_AGAIN"},
        {kGraph, ATTR_YNAME, "Intensity"},
        {kGraph, ATTR_XNAME, "Pixel"},
        {kText, ATTR_TEXT_FONT, "DejaVu Sans Mono"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "control " << c.control << " attr " << c.attr);
        EXPECT_EQ(SetCtrlAttribute(this->panel, c.control, c.attr, c.value), 0);
        std::string got;
        EXPECT_EQ(GetCtrlAttribute(this->panel, c.control, c.attr, &got), 0);
        EXPECT_EQ(got, c.value);
    }
    std::string name;
    EXPECT_EQ(GetCtrlAttribute(this->panel, kStop, ATTR_CONSTANT_NAME, &name), 0);
    EXPECT_EQ(name, "PP_STOP");
}

TYPED_TEST(ProviderParity, BadAttributeValuesAreRefusedAndChangeNothing) {
    struct Case {
        int control, attr;
        double value;
    };
    const Case cases[] = {
        {kRun, ATTR_WIDTH, -5},
        {kRun, ATTR_HEIGHT, -1},
        {kRun, ATTR_WIDTH, kNaN},
        {kRun, ATTR_LEFT, kInf},
        {kRun, ATTR_TEXT_POINT_SIZE, 0},
        {kNumeric, ATTR_PRECISION, -1},
        {kTimer, ATTR_INTERVAL, 0},
        {kTimer, ATTR_INTERVAL, -1},
        {kTimer, ATTR_INTERVAL, kNaN},
        {kTimer, ATTR_INTERVAL, kInf},
        {kStrip, ATTR_NUM_TRACES, 0},
        {kStrip, ATTR_NUM_TRACES, 65},
        {kStrip, ATTR_POINTS_PER_SCREEN, 0},
        {kGraph, ATTR_ACTIVE_YAXIS, VAL_XAXIS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "control " << c.control << " attr " << c.attr << " " << c.value);
        const double before = this->Attr(c.control, c.attr);
        EXPECT_LT(SetCtrlAttribute(this->panel, c.control, c.attr, c.value), 0);
        EXPECT_EQ(this->Attr(c.control, c.attr), before);
    }
}

TYPED_TEST(ProviderParity, AttributesOfOtherKindsAreRefused) {
    struct Case {
        int control, attr;
    };
    // A timer's interval on a button, a strip chart's traces on a graph, ...
    const Case cases[] = {
        {kRun, ATTR_INTERVAL},
        {kRun, ATTR_ENABLED},
        {kGraph, ATTR_NUM_TRACES},
        {kRun, ATTR_NUM_TRACES},
        {kGraph, ATTR_POINTS_PER_SCREEN},
        {kNumeric, ATTR_YPRECISION},
        {kRun, ATTR_ACTIVE_YAXIS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "control " << c.control << " attr " << c.attr);
        double v = 0;
        EXPECT_LT(SetCtrlAttribute(this->panel, c.control, c.attr, 1.0), 0);
        EXPECT_LT(GetCtrlAttribute(this->panel, c.control, c.attr, &v), 0);
    }
    std::string s;
    EXPECT_LT(SetCtrlAttribute(this->panel, kRun, ATTR_YNAME, "x"), 0);
    EXPECT_LT(GetCtrlAttribute(this->panel, kRun, ATTR_XNAME, &s), 0);
}

// ---- dimming and visibility -------------------------------------------------------------

TYPED_TEST(ProviderParity, DimmedOrHiddenControlsIgnoreTheOperator) {
    for (int attr : {ATTR_DIMMED, ATTR_VISIBLE}) {
        SCOPED_TRACE(attr);
        const double off = attr == ATTR_DIMMED ? 1 : 0;
        ASSERT_EQ(SetCtrlAttribute(this->panel, kToggle, attr, off), 0);
        this->driver->click(this->panel, kToggle);
        this->driver->keyRepeat(this->panel, kToggle, 'a', 1);
        EXPECT_TRUE(Log().empty());
        EXPECT_EQ(this->Val(kToggle), 0);
        // Set from code, the value changes all the same.
        EXPECT_EQ(SetCtrlVal(this->panel, kToggle, 1), 0);
        EXPECT_EQ(this->Val(kToggle), 1);
        SetCtrlVal(this->panel, kToggle, 0);
        ASSERT_EQ(SetCtrlAttribute(this->panel, kToggle, attr, 1 - off), 0);
        this->driver->click(this->panel, kToggle);
        EXPECT_EQ(Count(kToggle, EVENT_COMMIT), 1);
        SetCtrlVal(this->panel, kToggle, 0);
        Log().clear();
    }
}

// ---- event order --------------------------------------------------------------------------

TYPED_TEST(ProviderParity, AnInstantClickReachesEveryCallbackOnceAndInOrder) {
    // The press callback waits on the loop, as the station's presses do while a frame
    // goes out: the release queued behind the press must still make a whole click.
    Hook() = [](int panel, int, int event) {
        if (event != EVENT_LEFT_CLICK) return;
        SetCtrlVal(panel, kText, "Writing RS-232 dummy frame");
        ProcessSystemEvents();
    };
    const std::vector<Event> toggle = {{kToggle, EVENT_LEFT_CLICK, 0},
                                       {kToggle, EVENT_VAL_CHANGED, 0},
                                       {kToggle, EVENT_COMMIT, 0}};
    this->driver->instantClick(this->panel, kToggle);
    EXPECT_EQ(Without(EVENT_TIMER_TICK), toggle);
    EXPECT_EQ(this->Val(kToggle), 1);
    Log().clear();
    this->driver->instantClick(this->panel, kRun);
    EXPECT_EQ(Without(EVENT_TIMER_TICK),
              (std::vector<Event>{{kRun, EVENT_LEFT_CLICK, 0}, {kRun, EVENT_COMMIT, 0}}));
    Log().clear();
    this->driver->instantClick(this->panel, kSwitch);
    this->driver->instantClick(this->panel, kSwitch);
    EXPECT_EQ(Without(EVENT_TIMER_TICK), (std::vector<Event>{{kSwitch, EVENT_LEFT_CLICK, 0},
                                                             {kSwitch, EVENT_VAL_CHANGED, 0},
                                                             {kSwitch, EVENT_COMMIT, 0},
                                                             {kSwitch, EVENT_LEFT_CLICK, 0},
                                                             {kSwitch, EVENT_VAL_CHANGED, 0},
                                                             {kSwitch, EVENT_COMMIT, 0}}));
    EXPECT_EQ(this->Val(kSwitch), 0);
    EXPECT_EQ(g_maxDepth, 1);  // no callback ran inside another
}

TYPED_TEST(ProviderParity, ARightDoubleClickIsOneRightClickAndOneDoubleClick) {
    this->driver->rightDoubleClick(this->panel, kTextBox);
    EXPECT_EQ(Without(EVENT_TIMER_TICK),
              (std::vector<Event>{{kTextBox, EVENT_RIGHT_CLICK, 0},
                                  {kTextBox, EVENT_RIGHT_DOUBLE_CLICK, 0}}));
}

TYPED_TEST(ProviderParity, RepeatedKeysArriveOneByOneInOrder) {
    this->driver->keyRepeat(this->panel, kRun, 'a', 5);
    EXPECT_EQ(Without(EVENT_TIMER_TICK), std::vector<Event>(5, Event{kRun, EVENT_KEYPRESS, 'a'}));
    EXPECT_EQ(g_maxDepth, 1);
}

TYPED_TEST(ProviderParity, StopReachesItsCallbackWhileRunWaitsForAReply) {
    // RUN's commit waits for a reply on the loop; STOP, clicked meanwhile, ends it.
    bool stopped = false;
    Hook() = [&stopped](int, int control, int event) {
        if (control == kStop && event == EVENT_COMMIT) stopped = true;
        if (control != kRun || event != EVENT_COMMIT) return;
        const double end = Timer() + 2.0;
        while (!stopped && Timer() < end) ProcessSystemEvents();
        Log().push_back({kRun, EVENT_COMMIT, stopped ? 1 : -1});  // how the wait ended
    };
    this->driver->clickLater(this->panel, kStop, 0.05);
    this->driver->click(this->panel, kRun);
    this->driver->pump(0.02);
    EXPECT_EQ(Without(EVENT_TIMER_TICK), (std::vector<Event>{{kRun, EVENT_LEFT_CLICK, 0},
                                                             {kRun, EVENT_COMMIT, 0},
                                                             {kStop, EVENT_LEFT_CLICK, 0},
                                                             {kStop, EVENT_COMMIT, 0},
                                                             {kRun, EVENT_COMMIT, 1}}));
}

TYPED_TEST(ProviderParity, ALongPassEndsAtTheFirstEventAndOtherwiseSleepsToItsBound) {
    // RUN's commit waits for STOP with passes that may sleep two seconds each: STOP,
    // clicked 50 ms later, ends the wait at once. Then, with nothing to do, passes bounded
    // at 60 ms sleep that long: a handful of passes, not one per short wake-up.
    bool stopped = false;
    double stoppedAfter = -1;
    int passes = 0;
    Hook() = [&](int, int control, int event) {
        if (control == kStop && event == EVENT_COMMIT) stopped = true;
        if (control != kRun || event != EVENT_COMMIT) return;
        const double start = Timer();
        while (!stopped && Timer() - start < 2.0) ProcessSystemEventsFor(2.0);
        stoppedAfter = Timer() - start;
    };
    this->driver->clickLater(this->panel, kStop, 0.05);
    this->driver->click(this->panel, kRun);
    this->driver->pump(0.02);
    ASSERT_TRUE(stopped);
    EXPECT_LT(stoppedAfter, 1.0);

    const double start = Timer();
    while (Timer() - start < 0.06) {
        ProcessSystemEventsFor(start + 0.06 - Timer());
        ++passes;
    }
    EXPECT_LE(passes, 4);  // a 5 ms wake-up would take 12
}

TYPED_TEST(ProviderParity, APassWithoutSleepStillDispatchesAndLetsTimeMove) {
    // Asked for no sleep (or a negative one), a pass returns at once, yet serves what is
    // pending: a click already queued reaches its callback.
    for (double bound : {0.0, -1.0}) {
        SCOPED_TRACE(bound);
        const double start = Timer();
        int passes = 0;
        while (Timer() - start < 0.1) {
            ProcessSystemEventsFor(bound);
            ++passes;
        }
        EXPECT_GE(passes, 25);  // one sleep of the 5 ms wake-up per pass would allow 20
    }
    this->driver->clickLater(this->panel, kStop, 0);
    const double start = Timer();
    while (Count(kStop, EVENT_COMMIT) == 0 && Timer() - start < 1.0) ProcessSystemEventsFor(0);
    EXPECT_EQ(Count(kStop, EVENT_COMMIT), 1);
}

TYPED_TEST(ProviderParity, AClickWhileAPressCallbackWaitsComesAfterThatWholeClick) {
    // RUN's press waits on the loop; STOP, clicked meanwhile, neither runs inside the
    // press nor overtakes RUN's own commit.
    Hook() = [](int, int control, int event) {
        if (control != kRun || event != EVENT_LEFT_CLICK) return;
        const double end = Timer() + 0.1;
        while (Timer() < end) ProcessSystemEvents();
    };
    this->driver->clickLater(this->panel, kStop, 0.03);
    this->driver->instantClick(this->panel, kRun);
    this->driver->pump(0.1);
    EXPECT_EQ(Without(EVENT_TIMER_TICK), (std::vector<Event>{{kRun, EVENT_LEFT_CLICK, 0},
                                                             {kRun, EVENT_COMMIT, 0},
                                                             {kStop, EVENT_LEFT_CLICK, 0},
                                                             {kStop, EVENT_COMMIT, 0}}));
    EXPECT_EQ(g_maxDepth, 1);
}

TYPED_TEST(ProviderParity, TimerTicksGoOnWhileAPopUpWaitsAndNeverNest) {
    // RUN's commit asks a question that stays open for a while; the timer keeps its
    // pace meanwhile, and its own callback, waiting on the loop, is not entered again.
    int answer = -1;
    Hook() = [&answer](int, int control, int event) {
        if (control == kRun && event == EVENT_COMMIT) answer = ConfirmPopup("Save", "Overwrite?");
        if (control == kTimer && event == EVENT_TIMER_TICK) {
            const double end = Timer() + 0.03;
            while (Timer() < end) ProcessSystemEvents();
        }
    };
    ASSERT_EQ(SetCtrlAttribute(this->panel, kTimer, ATTR_ENABLED, 1), 0);
    this->driver->answerConfirmAfter(1, 0.3);
    this->driver->click(this->panel, kRun);
    EXPECT_EQ(answer, 1);
    SetCtrlAttribute(this->panel, kTimer, ATTR_ENABLED, 0);
    EXPECT_GE(Count(kTimer, EVENT_TIMER_TICK), 3);
    EXPECT_EQ(Count(kRun, EVENT_COMMIT), 1);
    EXPECT_EQ(g_maxDepth, 2);  // a tick inside the pop-up's wait, never a tick in a tick
}

TYPED_TEST(ProviderParity, ATickDueWhileItsOwnCallbackWaitsIsDroppedNotKept) {
    // The first tick waits on the loop for several intervals; the ticks due meanwhile
    // neither run inside it nor come in a burst once it is over.
    std::vector<double> at;
    Hook() = [&at](int, int control, int event) {
        if (control != kTimer || event != EVENT_TIMER_TICK) return;
        at.push_back(Timer());
        if (at.size() > 1) return;
        const double end = Timer() + 0.15;  // 7 intervals of the timer
        while (Timer() < end) ProcessSystemEvents();
    };
    ASSERT_EQ(SetCtrlAttribute(this->panel, kTimer, ATTR_ENABLED, 1), 0);
    this->driver->pump(0.25);
    SetCtrlAttribute(this->panel, kTimer, ATTR_ENABLED, 0);
    EXPECT_EQ(g_maxDepth, 1);
    ASSERT_GE(at.size(), 2u);
    // About five in all; kept ticks would add the 7 due during the wait.
    EXPECT_LE(at.size(), 8u);
}

TYPED_TEST(ProviderParity, AClickHeldForAControlDiscardedMeanwhileReachesNoCallback) {
    // STOP is clicked while RUN's press waits; the press then discards the panel. The
    // held click, and RUN's own release, find no control and call nothing.
    Hook() = [](int panel, int control, int event) {
        if (control != kRun || event != EVENT_LEFT_CLICK) return;
        const double end = Timer() + 0.1;
        while (Timer() < end) ProcessSystemEvents();
        DiscardPanel(panel);
    };
    this->driver->clickLater(this->panel, kStop, 0.03);
    this->driver->instantClick(this->panel, kRun);
    this->driver->pump(0.1);
    EXPECT_EQ(Without(EVENT_TIMER_TICK), (std::vector<Event>{{kRun, EVENT_LEFT_CLICK, 0}}));
}

}  // namespace
