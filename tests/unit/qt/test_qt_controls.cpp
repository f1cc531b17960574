// Controls of the Qt provider: event order, values set from code, attributes.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <functional>
#include <string>

#include "platform/qt/frame_pacer.h"
#include "qt_fixture.h"

using namespace qtfix;

namespace {

struct ClickCase {
    const char* name;
    int control;
    std::vector<int> events;  // what one left click delivers, in order
    double before, after;     // value seen by the left click, value at commit
};

const ClickCase kClickCases[] = {
    {"toggle", kToggle, {EVENT_LEFT_CLICK, EVENT_VAL_CHANGED, EVENT_COMMIT}, 0, 1},
    {"command button", kButton, {EVENT_LEFT_CLICK, EVENT_COMMIT}, -1, -1},
    {"radio", kRadio, {EVENT_LEFT_CLICK, EVENT_VAL_CHANGED, EVENT_COMMIT}, 0, 1},
    {"binary switch", kSwitch, {EVENT_LEFT_CLICK, EVENT_VAL_CHANGED, EVENT_COMMIT}, 0, 1},
};

}  // namespace

TEST_F(QtProviderTest, LeftClickArrivesBeforeTheValueChangesAndBeforeTheCommit) {
    for (const auto& c : kClickCases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        QTest::mouseClick(W(c.control), Qt::LeftButton);
        EXPECT_EQ(EventsOf(c.control), c.events);
        ASSERT_FALSE(Log().empty());
        EXPECT_EQ(Log().front().valueAtEvent, c.before);  // the press sees the old value
        EXPECT_EQ(Log().back().valueAtEvent, c.after);
    }
}

namespace {

// A press callback that shows a status text and dispatches events, as the station's
// presses do while they write the dummy frame.
int DispatchingCb(int panel, int control, int event, void* data, int d1, int d2) {
    CtrlCb(panel, control, event, data, d1, d2);
    if (event == EVENT_LEFT_CLICK) {
        static int n = 0;
        SetCtrlVal(panel, kText, "Writing RS-232 dummy frame " + std::to_string(++n));
        ProcessSystemEvents();
    }
    return 0;
}

// An instant tap: press and release queued together, as a touch screen or a fast
// mouse delivers them.
void PostTap(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void DispatchPosted() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

}  // namespace

TEST_F(QtProviderTest, AnInstantTapReachesEveryCallbackOnceAndInOrder) {
    RegisterCtrlCallback("QtTest_Ctrl", &DispatchingCb);
    for (const auto& c : kClickCases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        PostTap(W(c.control));
        DispatchPosted();
        EXPECT_EQ(EventsOf(c.control), c.events);
        ASSERT_FALSE(Log().empty());
        EXPECT_EQ(Log().front().valueAtEvent, c.before);
        EXPECT_EQ(Log().back().valueAtEvent, c.after);
    }
    // Two taps in one batch are two whole clicks: the toggle is back where it was.
    int before = -1;
    GetCtrlVal(panel, kToggle, &before);
    Log().clear();
    PostTap(W(kToggle));
    PostTap(W(kToggle));
    DispatchPosted();
    EXPECT_EQ(EventsOf(kToggle),
              (std::vector<int>{EVENT_LEFT_CLICK, EVENT_VAL_CHANGED, EVENT_COMMIT, EVENT_LEFT_CLICK,
                                EVENT_VAL_CHANGED, EVENT_COMMIT}));
    int after = -1;
    GetCtrlVal(panel, kToggle, &after);
    EXPECT_EQ(after, before);
}

TEST_F(QtProviderTest, ASecondClickSwitchesAToggleOffAgain) {
    QTest::mouseClick(W(kToggle), Qt::LeftButton);
    Log().clear();
    QTest::mouseClick(W(kToggle), Qt::LeftButton);
    EXPECT_EQ(EventsOf(kToggle),
              (std::vector<int>{EVENT_LEFT_CLICK, EVENT_VAL_CHANGED, EVENT_COMMIT}));
    int v = -1;
    GetCtrlVal(panel, kToggle, &v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(static_cast<QAbstractButton*>(W(kToggle))->text(), "IDLE");
}

TEST_F(QtProviderTest, RadioButtonsAreIndependentOfEachOther) {
    // Group rules are the station's: a second radio on the panel must not switch this one off.
    SetCtrlVal(panel, kRadio, 1);
    QTest::mouseClick(W(kRadio), Qt::LeftButton);
    int v = -1;
    GetCtrlVal(panel, kRadio, &v);
    EXPECT_EQ(v, 0);  // clicking an "on" radio switches it off; nothing forces it back
}

TEST_F(QtProviderTest, ValuesSetFromCodeRunNoCallback) {
    struct Case {
        int control;
        double value;
    } cases[] = {{kToggle, 1},    {kRadio, 1}, {kSwitch, 1},   {kNumeric, -7.25},
                 {kDisplay, 3.5}, {kRing, 30}, {kSlider, 128}, {kLed, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(SetCtrlVal(panel, c.control, c.value), 0);
        double got = -99;
        EXPECT_EQ(GetCtrlVal(panel, c.control, &got), 0);
        EXPECT_DOUBLE_EQ(got, c.value);
    }
    EXPECT_EQ(SetCtrlVal(panel, kString, "RECORD.DAT"), 0);
    EXPECT_EQ(SetCtrlVal(panel, kTextBox, "line 0\nline 1"), 0);
    QApplication::processEvents();
    EXPECT_TRUE(Log().empty()) << "first callback: control " << Log().front().control << " event "
                               << Log().front().event;
}

TEST_F(QtProviderTest, NumericEntryKeepsTheFullValueBehindItsDecimals) {
    // Values read back are converted to whole micrometres; rounding to the shown
    // decimals would change them.
    SetCtrlVal(panel, kNumeric, 12.345);
    double v = 0;
    GetCtrlVal(panel, kNumeric, &v);
    EXPECT_DOUBLE_EQ(v, 12.345);
    EXPECT_EQ(static_cast<QDoubleSpinBox*>(W(kNumeric))->text(), "12.35");
    // Beyond the range: a value from code (a sensor's) is kept and shown as it is.
    SetCtrlVal(panel, kNumeric, 1000.0);
    GetCtrlVal(panel, kNumeric, &v);
    EXPECT_DOUBLE_EQ(v, 1000.0);
    EXPECT_EQ(static_cast<QDoubleSpinBox*>(W(kNumeric))->text(), "1000.00");
}

TEST_F(QtProviderTest, ValueSetAgainReplacesWhatWasTyped) {
    // Setting the value a field already has skips the redraw; it must not keep a text
    // the operator left half typed.
    auto* spin = static_cast<QDoubleSpinBox*>(W(kNumeric));
    SetCtrlVal(panel, kNumeric, 12.5);
    const QString shown = spin->text();
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, "-");
    ASSERT_NE(spin->text(), shown);
    SetCtrlVal(panel, kNumeric, 12.5);
    EXPECT_EQ(spin->text(), shown);

    auto* edit = static_cast<QLineEdit*>(W(kString));
    SetCtrlVal(panel, kString, "RECORD.DAT");
    edit->setFocus();
    QTest::keyClicks(edit, "X");
    ASSERT_NE(edit->text(), "RECORD.DAT");
    SetCtrlVal(panel, kString, "RECORD.DAT");
    EXPECT_EQ(edit->text(), "RECORD.DAT");
}

TEST_F(QtProviderTest, TypedNumberCommitsWithValueChangedFirst) {
    auto* spin = static_cast<QDoubleSpinBox*>(W(kNumeric));
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, "3.25");
    QTest::keyClick(spin, Qt::Key_Return);
    std::vector<int> ev = EventsOf(kNumeric);
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2], EVENT_VAL_CHANGED);
    EXPECT_EQ(ev.back(), EVENT_COMMIT);
    EXPECT_DOUBLE_EQ(Log().back().valueAtEvent, 3.25);
}

TEST_F(QtProviderTest, RingSelectsAndReportsItemValues) {
    double v = 0;
    GetCtrlVal(panel, kRing, &v);
    EXPECT_EQ(v, 20);  // the start value picks the item by value, not by position
    EXPECT_EQ(SetCtrlVal(panel, kRing, 10), 0);
    EXPECT_EQ(static_cast<QComboBox*>(W(kRing))->currentText(), "SLAVE");
    EXPECT_LT(SetCtrlVal(panel, kRing, 25), 0);  // no item carries 25: selection unchanged
    GetCtrlVal(panel, kRing, &v);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(ReplaceListItem(panel, kRing, 0, "SLAVE*", 11), 0);
    GetCtrlVal(panel, kRing, &v);
    EXPECT_EQ(v, 11);
    std::string label;
    GetCtrlVal(panel, kRing, &label);
    EXPECT_EQ(label, "SLAVE*");
    EXPECT_LT(ReplaceListItem(panel, kRing, 3, "none", 0), 0);

    // The operator picks the next item: a change, then the commit.
    Log().clear();
    W(kRing)->setFocus();
    QTest::keyClick(W(kRing), Qt::Key_Down);
    std::vector<int> ev = EventsOf(kRing);
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2], EVENT_VAL_CHANGED);
    EXPECT_EQ(ev.back(), EVENT_COMMIT);
    EXPECT_EQ(Log().back().valueAtEvent, 20);
}

// A value outside the list is refused until it is an item; inserting an item before
// the selected one leaves the selection where it was, on screen and in the value.
TEST_F(QtProviderTest, RingTakesInsertedItemsAndKeepsItsSelection) {
    auto* combo = static_cast<QComboBox*>(W(kRing));
    EXPECT_LT(SetCtrlVal(panel, kRing, 15), 0);
    EXPECT_EQ(InsertListItem(panel, kRing, 1, "15", 15), 0);
    EXPECT_EQ(InsertListItem(panel, kRing, -1, "99", 99), 0);
    double v = 0;
    GetCtrlVal(panel, kRing, &v);
    EXPECT_EQ(v, 20);
    EXPECT_EQ(combo->currentText(), "MASTER");
    std::vector<double> values;
    for (int i = 0; GetValueFromIndex(panel, kRing, i, &v) >= 0; ++i) values.push_back(v);
    EXPECT_EQ(values, (std::vector<double>{10, 15, 20, 30, 99}));
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->itemText(1), "15");
    EXPECT_EQ(SetCtrlVal(panel, kRing, 15), 0);
    EXPECT_EQ(combo->currentText(), "15");
    GetCtrlVal(panel, kRing, &v);
    EXPECT_EQ(v, 15);
    // No callback runs for items set from code.
    EXPECT_TRUE(EventsOf(kRing).empty());
    // The operator picks the inserted item after it: the value of that item.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().valueAtEvent, 20);
}

// Loading and restyling a selector do not make its drop-down list; the list is made as
// it first opens, in the selector's font and colours, and watched like the selector.
TEST_F(QtProviderTest, RingListIsMadeAsItOpensInTheSelectorsFontAndColours) {
    auto* combo = static_cast<QComboBox*>(W(kRing));
    EXPECT_EQ(combo->findChild<QAbstractItemView*>(), nullptr);
    ASSERT_EQ(SetCtrlAttribute(panel, kRing, ATTR_TEXT_POINT_SIZE, 17), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, kRing, ATTR_TEXT_COLOR, 0x123456), 0);
    EXPECT_EQ(combo->findChild<QAbstractItemView*>(), nullptr);

    combo->showPopup();
    QAbstractItemView* list = combo->findChild<QAbstractItemView*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->font().pixelSize(), 17);
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(list->palette() == combo->palette());
    EXPECT_TRUE(list->window()->palette() == combo->palette());
    EXPECT_EQ(list->viewport()->property("kvexCtrl").toInt(), kRing);
    combo->hidePopup();
}

TEST_F(QtProviderTest, RightClicksAndKeysReachTheControl) {
    QTest::mouseClick(W(kButton), Qt::RightButton);
    EXPECT_EQ(EventsOf(kButton), std::vector<int>{EVENT_RIGHT_CLICK});
    Log().clear();
    QTest::mouseDClick(W(kTextBox), Qt::RightButton);
    std::vector<int> ev = EventsOf(kTextBox);
    EXPECT_NE(std::find(ev.begin(), ev.end(), EVENT_RIGHT_DOUBLE_CLICK), ev.end());
    Log().clear();
    W(kButton)->setFocus();
    QTest::keyClick(W(kButton), Qt::Key_S);
    ASSERT_EQ(EventsOf(kButton), std::vector<int>{EVENT_KEYPRESS});
    EXPECT_EQ(Log().back().d1, 's');
    // The press position is given in panel coordinates: vertical first.
    Log().clear();
    QTest::mouseClick(W(kButton), Qt::RightButton, {}, QPoint(5, 7));
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].d1, 10 + 7);
    EXPECT_EQ(Log()[0].d2, 110 + 5);
}

TEST_F(QtProviderTest, DimmedControlIgnoresTheOperator) {
    EXPECT_EQ(SetCtrlAttribute(panel, kToggle, ATTR_DIMMED, 1), 0);
    QTest::mouseClick(W(kToggle), Qt::LeftButton);
    EXPECT_TRUE(Log().empty());
    int v = -1;
    GetCtrlVal(panel, kToggle, &v);
    EXPECT_EQ(v, 0);
    GetCtrlAttribute(panel, kToggle, ATTR_DIMMED, &v);
    EXPECT_EQ(v, 1);
    SetCtrlAttribute(panel, kToggle, ATTR_DIMMED, 0);
    QTest::mouseClick(W(kToggle), Qt::LeftButton);
    EXPECT_EQ(EventsOf(kToggle).size(), 3u);
}

TEST_F(QtProviderTest, ClosingThePanelAsksTheStationAndLeavesItOpen) {
    QWidget* w = provider->panelWidget(panel);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].event, EVENT_CLOSE);
    EXPECT_EQ(Log()[0].panel, panel);
}

TEST_F(QtProviderTest, TimerTicksWhileEnabledOnly) {
    auto ticks = [] {
        int n = 0;
        for (const auto& e : Log()) n += e.control == kTimer && e.event == EVENT_TIMER_TICK;
        return n;
    };
    Pump(0.1);
    EXPECT_EQ(ticks(), 0);  // the fixture's timer starts disabled
    ASSERT_EQ(SetCtrlAttribute(panel, kTimer, ATTR_ENABLED, 1), 0);
    Pump(0.2);
    EXPECT_GE(ticks(), 4);  // 20 ms interval
    SetCtrlAttribute(panel, kTimer, ATTR_ENABLED, 0);
    Log().clear();
    Pump(0.1);
    EXPECT_EQ(ticks(), 0);
    double interval = 0;
    SetCtrlAttribute(panel, kTimer, ATTR_INTERVAL, 0.5);
    GetCtrlAttribute(panel, kTimer, ATTR_INTERVAL, &interval);
    EXPECT_DOUBLE_EQ(interval, 0.5);
}

TEST_F(QtProviderTest, AttributesChangeTheWidgets) {
    EXPECT_EQ(SetCtrlAttribute(panel, kButton, ATTR_VISIBLE, 0), 0);
    EXPECT_FALSE(W(kButton)->isVisible());
    EXPECT_EQ(SetCtrlAttribute(panel, kButton, ATTR_LEFT, 200), 0);
    EXPECT_EQ(SetCtrlAttribute(panel, kButton, ATTR_TOP, 45), 0);
    int top, left, height, width;
    GetCtrlBoundingRect(panel, kButton, &top, &left, &height, &width);
    EXPECT_EQ(top, 45);
    EXPECT_EQ(left, 200);
    EXPECT_EQ(width, 90);
    EXPECT_EQ(height, 28);
    SetCtrlAttribute(panel, kButton, ATTR_LABEL_TEXT, "STOP");
    EXPECT_EQ(static_cast<QAbstractButton*>(W(kButton))->text(), "STOP");
    SetCtrlAttribute(panel, kDisplay, ATTR_PRECISION, 1);
    SetCtrlVal(panel, kDisplay, 2.26);
    EXPECT_EQ(static_cast<QLineEdit*>(W(kDisplay))->text(), "2.3");
    SetCtrlAttribute(panel, kDisplay, ATTR_TEXT_BGCOLOR, VAL_RED);
    EXPECT_TRUE(W(kDisplay)->styleSheet().contains("#ff0000"));
    SetCtrlAttribute(panel, kNumeric, ATTR_INCR_VALUE, 0.2);
    EXPECT_DOUBLE_EQ(static_cast<QDoubleSpinBox*>(W(kNumeric))->singleStep(), 0.2);
    SetCtrlAttribute(panel, kText, ATTR_TEXT_POINT_SIZE, 18);
    EXPECT_EQ(W(kText)->font().pixelSize(), 18);
    SetCtrlToolTipAttribute(panel, kButton, "Start RS-232 meas.-value-transfer...");
    EXPECT_EQ(W(kButton)->toolTip(), "Start RS-232 meas.-value-transfer...");
    EXPECT_LT(SetCtrlAttribute(panel, 999, ATTR_VISIBLE, 1), 0);
}

TEST_F(QtProviderTest, TextBoxLinesAreReplacedAndAddedAsNeeded) {
    // A status box written line by line from empty grows to the line written.
    EXPECT_EQ(ReplaceTextBoxLine(panel, kTextBox, 3, "START-DATE:"), 0);
    EXPECT_EQ(ReplaceTextBoxLine(panel, kTextBox, 0, "RECORDER ACTIVE"), 0);
    std::string text;
    GetCtrlVal(panel, kTextBox, &text);
    EXPECT_EQ(text, "RECORDER ACTIVE\n\n\nSTART-DATE:");
    ResetTextBox(panel, kTextBox, "one");
    GetCtrlVal(panel, kTextBox, &text);
    EXPECT_EQ(text, "one");
    EXPECT_LT(ReplaceTextBoxLine(panel, kTextBox, -1, "x"), 0);
    EXPECT_LT(ReplaceTextBoxLine(panel, kButton, 0, "x"), 0);
}

TEST_F(QtProviderTest, TextsPassAsLatin1WhenTheyAreNotUtf8) {
    SetCtrlVal(panel, kText, std::string("Value [\xB5m]"));
    EXPECT_EQ(static_cast<QLabel*>(W(kText))->text(), QString::fromUtf8("Value [\xC2\xB5m]"));
    std::string back;
    GetCtrlVal(panel, kText, &back);
    EXPECT_EQ(back, "Value [\xB5m]");
    SetCtrlVal(panel, kText, std::string("\xC2\xB5m"));  // a UTF-8 literal shows the same sign
    EXPECT_EQ(static_cast<QLabel*>(W(kText))->text(), QString::fromUtf8("\xC2\xB5m"));
}

TEST_F(QtProviderTest, NewCtrlMakesALabelWithAFreshId) {
    int id = NewCtrl(panel, CTRL_TEXT_MSG, "K-VEX-ZR-MS-Scope", 35, 250);
    EXPECT_GT(id, kSwitch);
    std::string text;
    EXPECT_EQ(GetCtrlVal(panel, id, &text), 0);
    EXPECT_EQ(text, "K-VEX-ZR-MS-Scope");
    EXPECT_EQ(SetCtrlAttribute(panel, id, ATTR_CONSTANT_NAME, "Build: V3.14"), 0);
    GetCtrlAttribute(panel, id, ATTR_CONSTANT_NAME, &text);
    EXPECT_EQ(text, "Build: V3.14");
    EXPECT_NE(NewCtrl(panel, CTRL_TEXT_MSG, "second", 50, 250), id);
}

TEST_F(QtProviderTest, LabelsGrowToShowTheirWholeText) {
    // Run-time labels start empty and get their font and text afterwards.
    int id = NewCtrl(panel, CTRL_TEXT_MSG, "", 35, 250);
    SetCtrlAttribute(panel, id, ATTR_TEXT_POINT_SIZE, 18);
    SetCtrlVal(panel, id, "K-VEX-ZR-MS-Scope");
    QWidget* w = provider->ctrlWidget(panel, id);
    EXPECT_GE(w->width(), w->sizeHint().width());
    EXPECT_GE(w->height(), w->sizeHint().height());
    EXPECT_GT(w->width(), 150);
    // A label of the resource keeps its place and grows only when its text needs it.
    SetCtrlVal(panel, kText, "EVAL-MODE: CENTER (relative to the setpoint)");
    EXPECT_GE(W(kText)->width(), W(kText)->sizeHint().width());
    EXPECT_EQ(W(kText)->pos(), QPoint(400, 10));
}

TEST_F(QtProviderTest, PictureShowsABitmapAndStaysEmptyWhenItIsMissing) {
    QImage img(16, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    std::string path = std::string(KVEX_BINARY_DIR) + "/qt_test_logo.bmp";
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
    EXPECT_EQ(DisplayImageFile(panel, kPicture, path), 0);
    auto* label = static_cast<QLabel*>(W(kPicture));
    EXPECT_FALSE(label->pixmap().isNull());
    EXPECT_LT(DisplayImageFile(panel, kPicture, std::string(KVEX_BINARY_DIR) + "/no_such.bmp"), 0);
    EXPECT_TRUE(label->pixmap().isNull());
}

// A control in the application's own font keeps it without a font change of its own;
// any other size or weight is its own font, as are later changes.
TEST_F(QtProviderTest, ControlsTakeTheirFontSizeAndWeight) {
    const int sub = LoadPanel(panel, KVEX_QT_FIXTURE, 2);  // its button: 12 px, not bold
    ASSERT_GT(sub, 0);
    QWidget* ok = provider->ctrlWidget(sub, 1);
    EXPECT_FALSE(ok->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(ok->font().pixelSize(), 12);
    EXPECT_FALSE(ok->font().bold());
    EXPECT_EQ(W(kButton)->font().pixelSize(), 10);  // the layout's default size
    EXPECT_TRUE(W(kDisplay)->font().bold());

    ASSERT_EQ(SetCtrlAttribute(sub, 1, ATTR_TEXT_BOLD, 1), 0);
    EXPECT_TRUE(ok->font().bold());
    ASSERT_EQ(SetCtrlAttribute(sub, 1, ATTR_TEXT_POINT_SIZE, 16), 0);
    EXPECT_EQ(ok->font().pixelSize(), 16);
    EXPECT_TRUE(ok->font().bold());
    EXPECT_EQ(DiscardPanel(sub), 0);
}

TEST_F(QtProviderTest, PanelsLoadWithParentsAndGoWithThem) {
    EXPECT_LT(LoadPanel(0, KVEX_QT_FIXTURE, 77), 0);           // number not in the file
    EXPECT_LT(LoadPanel(0, "/nonexistent/layout.uir", 1), 0);  // no file
    EXPECT_LT(LoadPanel(9999, KVEX_QT_FIXTURE, 2), 0);         // no such parent
    int sub = LoadPanel(panel, KVEX_QT_FIXTURE, 2);
    ASSERT_GT(sub, 0);
    EXPECT_EQ(provider->panelWidget(sub)->parentWidget(), provider->panelWidget(panel));
    EXPECT_FALSE(provider->panelWidget(sub)->isVisible());  // shown only on request
    SetPanelPos(sub, 91, 5);
    DisplayPanel(sub);
    EXPECT_TRUE(provider->panelWidget(sub)->isVisible());
    EXPECT_EQ(provider->panelWidget(sub)->geometry().topLeft(), QPoint(5, 91));
    HidePanel(sub);
    EXPECT_FALSE(provider->panelWidget(sub)->isVisible());
    EXPECT_EQ(DiscardPanel(panel), 0);
    EXPECT_EQ(provider->panelWidget(sub), nullptr);
    EXPECT_LT(SetCtrlVal(sub, 1, 1), 0);
    EXPECT_LT(DisplayPanel(panel), 0);
    QApplication::processEvents();
}

TEST_F(QtProviderTest, PanelAttributesAndAutoCentre) {
    SetPanelAttribute(panel, ATTR_TITLE, "K-VEX-ZR-Master-Slave-Series CONTROL-PANEL");
    std::string title;
    GetPanelAttribute(panel, ATTR_TITLE, &title);
    EXPECT_EQ(title, "K-VEX-ZR-Master-Slave-Series CONTROL-PANEL");
    SetPanelSize(panel, 534, 777);
    int h = 0, w = 0;
    GetPanelAttribute(panel, ATTR_PANEL_HEIGHT, &h);
    GetPanelAttribute(panel, ATTR_PANEL_WIDTH, &w);
    EXPECT_EQ(h, 534);
    EXPECT_EQ(w, 777);
    SetPanelPos(panel, VAL_AUTO_CENTER, VAL_AUTO_CENTER);
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    int top = 0, left = 0;
    GetPanelAttribute(panel, ATTR_PANEL_TOP, &top);
    GetPanelAttribute(panel, ATTR_PANEL_LEFT, &left);
    EXPECT_NEAR(left + w / 2, screen.center().x(), 2);
    EXPECT_NEAR(top + h / 2, screen.center().y(), 2);
}

namespace {

// Paints a control's widget and its children receive.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) {
        w->installEventFilter(this);
        for (QWidget* ch : w->findChildren<QWidget*>()) ch->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

struct RepaintCase {
    const char* name;
    int control;
    std::function<void(int panel, bool second)> set;  // one of two different values
};

void SetNumber(int p, int c, double a, double b, bool second) { SetCtrlVal(p, c, second ? b : a); }

}  // namespace

// The loops set every display on every sample, mostly to what it already shows: such
// a value must cost no repaint, while a new one is painted.
TEST_F(QtProviderTest, AValueSetAgainRepaintsNothing) {
    const RepaintCase cases[] = {
        {"led", kLed, [](int p, bool s) { SetNumber(p, kLed, 1, 0, s); }},
        {"toggle", kToggle, [](int p, bool s) { SetNumber(p, kToggle, 1, 0, s); }},
        {"radio", kRadio, [](int p, bool s) { SetNumber(p, kRadio, 1, 0, s); }},
        {"numeric", kNumeric, [](int p, bool s) { SetNumber(p, kNumeric, 2.5, 3.5, s); }},
        {"display", kDisplay, [](int p, bool s) { SetNumber(p, kDisplay, 1.25, 2.5, s); }},
        {"slider", kSlider, [](int p, bool s) { SetNumber(p, kSlider, 2, 4, s); }},
        {"string", kString,
         [](int p, bool s) { SetCtrlVal(p, kString, std::string(s ? "two" : "one")); }},
        {"label", kText, [](int p, bool s) { SetCtrlVal(p, kText, std::string(s ? "B" : "A")); }},
        {"text box", kTextBox,
         [](int p, bool s) { ResetTextBox(p, kTextBox, s ? "RUN\nSTOP" : "RUN"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(panel, false);
        Pump(0.05);
        PaintCounter count(W(c.control));
        c.set(panel, false);
        Pump(0.05);
        EXPECT_EQ(count.paints, 0);
        c.set(panel, true);
        Pump(0.05);
        EXPECT_GT(count.paints, 0);
    }
}

namespace {

// The area of each paint a panel receives.
class PanelPaints : public QObject {
public:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::Paint)
            areas.push_back(static_cast<QPaintEvent*>(ev)->region().boundingRect());
        return false;
    }
    std::vector<QRect> areas;
};

}  // namespace

// A sample changes a few figures and the trend: the panel repaints under them only,
// never the whole window.
TEST_F(QtProviderTest, ASampleRepaintsOnlyTheControlsItChanged) {
    QWidget* pw = provider->panelWidget(panel);
    SetCtrlVal(panel, kDisplay, 1.0);
    Pump(0.05);
    PanelPaints paints;
    pw->installEventFilter(&paints);
    PaintCounter display(W(kDisplay));
    SetCtrlVal(panel, kDisplay, 2.0);
    const double v[] = {1.0, 2.0};
    PlotStripChart(panel, kStrip, v, 2);
    Pump(0.05);
    pw->removeEventFilter(&paints);
    EXPECT_GT(display.paints, 0);  // the sample was drawn
    const QRect changed = W(kDisplay)->geometry().united(W(kStrip)->geometry());
    for (const QRect& r : paints.areas) {
        EXPECT_NE(r, pw->rect());
        EXPECT_TRUE(changed.contains(r))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

// With the frame pacer, a figure set on every sample is laid out once per frame with
// the last value, while its value reads back new at once; a hidden figure, and any
// figure without a pacer, shows each value as it is set.
TEST_F(QtProviderTest, WithAPacerAFigureIsLaidOutOncePerFrame) {
    auto* edit = static_cast<QLineEdit*>(W(kDisplay));
    SetCtrlAttribute(panel, kDisplay, ATTR_PRECISION, 1);
    // A long frame, so that the burst below falls within one however busy the machine.
    FramePacer pacer(1000.0);
    pacer.install();
    provider->setFramePacer(&pacer);
    SetCtrlVal(panel, kDisplay, 1.0);
    Pump(0.1);  // the window's first repaint goes at once and opens a frame
    ASSERT_EQ(edit->text(), "1.0");

    // What the figure shows each time it is painted.
    struct Shown : QObject {
        std::vector<QString> texts;
        bool eventFilter(QObject* obj, QEvent* ev) override {
            if (ev->type() == QEvent::Paint) texts.push_back(static_cast<QLineEdit*>(obj)->text());
            return false;
        }
    } shown;
    edit->installEventFilter(&shown);
    for (int i = 1; i <= 30; ++i) {
        SetCtrlVal(panel, kDisplay, 10.0 + i);
        double v = 0;
        GetCtrlVal(panel, kDisplay, &v);
        EXPECT_EQ(v, 10.0 + i);
        QApplication::processEvents();
        QThread::usleep(1000);
    }
    EXPECT_TRUE(shown.texts.empty());
    EXPECT_EQ(edit->text(), "1.0");
    Pump(1.1);
    edit->removeEventFilter(&shown);
    // Laid out and painted once, with the last value, when its frame came.
    EXPECT_EQ(edit->text(), "40.0");
    EXPECT_EQ(shown.texts, std::vector<QString>{"40.0"});

    // Set again to what it shows: nothing to lay out or paint.
    PaintCounter paints(edit);
    SetCtrlVal(panel, kDisplay, 40.0);
    Pump(0.1);
    EXPECT_EQ(paints.paints, 0);

    // Hidden, it takes each value at once: no repaint would show a held one.
    SetCtrlAttribute(panel, kDisplay, ATTR_VISIBLE, 0);
    SetCtrlVal(panel, kDisplay, 5.0);
    EXPECT_EQ(edit->text(), "5.0");

    // Shown again within the frame: held, and shown at once when the pacer goes.
    SetCtrlAttribute(panel, kDisplay, ATTR_VISIBLE, 1);
    SetCtrlVal(panel, kDisplay, 6.0);
    EXPECT_EQ(edit->text(), "5.0");
    provider->setFramePacer(nullptr);
    EXPECT_EQ(edit->text(), "6.0");
    SetCtrlVal(panel, kDisplay, 7.0);
    EXPECT_EQ(edit->text(), "7.0");
}

namespace {

// A line edit set up as the figure `fig` is, beside it on the same panel.
QImage AsALineEditShowsIt(QLineEdit* fig) {
    QLineEdit ref(fig->parentWidget());
    ref.setReadOnly(true);
    ref.setFocusPolicy(Qt::NoFocus);
    ref.setAlignment(fig->alignment());
    ref.setStyleSheet(fig->styleSheet());
    ref.setFont(fig->font());
    ref.setGeometry(fig->geometry());
    ref.setEnabled(fig->isEnabled());
    ref.setText(fig->text());
    ref.show();
    return ref.grab().toImage();
}

int PixelsApart(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

}  // namespace

// A figure draws its frame and background from a kept picture and its text on top of
// it: in every look the station gives it, after each change of look or size and for
// the values that follow, it shows exactly what a line edit would.
TEST_F(QtProviderTest, AFigureLooksExactlyAsALineEditWould) {
    auto* fig = static_cast<QLineEdit*>(W(kDisplay));
    struct Step {
        const char* name;
        int attr;
        double attrValue;
        double value;
    };
    const Step steps[] = {
        {"as loaded", 0, 0, 12.345},
        {"in tolerance colour", ATTR_TEXT_BGCOLOR, VAL_DK_GREEN, -0.5},
        {"out of tolerance", ATTR_TEXT_BGCOLOR, VAL_RED, 1234.5678},
        {"dark text", ATTR_TEXT_COLOR, VAL_BLACK, 7.0},
        {"framed", ATTR_FRAME_COLOR, VAL_GRAY, 99.999},
        {"no background", ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT, 3.14159},
        {"larger type", ATTR_TEXT_POINT_SIZE, 14, 45.678},
        {"smaller type, the same text", ATTR_TEXT_POINT_SIZE, 11, 45.678},
        {"not bold", ATTR_TEXT_BOLD, 0, 0.001},
        {"narrower", ATTR_WIDTH, 60, 8.25},
        {"nearly too wide", 0, 0, 888.888},
        {"too wide: scrolled", 0, 0, 123456789.125},
        {"dimmed", ATTR_DIMMED, 1, 42.0},
        {"back again", ATTR_DIMMED, 0, 42.5},
        {"wider", ATTR_WIDTH, 140, -1234.567},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.attr != 0) {
            ASSERT_EQ(SetCtrlAttribute(panel, kDisplay, s.attr, s.attrValue), 0);
        }
        // The first value after a change of look, then another in the same look.
        for (double value : {s.value, s.value * 3 - 1}) {
            ASSERT_EQ(SetCtrlVal(panel, kDisplay, value), 0);
            QApplication::processEvents();
            const QImage shown = fig->grab().toImage();
            const QImage wanted = AsALineEditShowsIt(fig);
            EXPECT_EQ(PixelsApart(shown, wanted), 0) << "text " << fig->text().toStdString();
        }
    }
}

// With the pacer, a numeric entry that is not shown takes a value set from code when it
// is shown, before it is painted; its value reads back new at once. Without a pacer it
// takes each value at once.
TEST_F(QtProviderTest, WithAPacerAHiddenEntryTakesItsValueWhenShown) {
    auto* spin = static_cast<QDoubleSpinBox*>(W(kNumeric));
    FramePacer pacer(1000.0);
    pacer.install();
    provider->setFramePacer(&pacer);
    struct Way {
        const char* name;
        std::function<void()> hide, show;
    };
    const Way ways[] = {
        {"the entry hidden", [&] { SetCtrlAttribute(panel, kNumeric, ATTR_VISIBLE, 0); },
         [&] { SetCtrlAttribute(panel, kNumeric, ATTR_VISIBLE, 1); }},
        {"its panel hidden", [&] { HidePanel(panel); }, [&] { DisplayPanel(panel); }},
    };
    double value = 3.0;
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        w.hide();
        ASSERT_FALSE(spin->isVisible());
        const QString before = spin->text();
        struct Painted : QObject {
            std::vector<QString> texts;
            bool eventFilter(QObject* obj, QEvent* ev) override {
                if (ev->type() == QEvent::Paint)
                    texts.push_back(static_cast<QDoubleSpinBox*>(obj)->text());
                return false;
            }
        } painted;
        spin->installEventFilter(&painted);
        for (int i = 0; i < 5; ++i) {
            value += 1.25;
            ASSERT_EQ(SetCtrlVal(panel, kNumeric, value), 0);
            double back = 0;
            GetCtrlVal(panel, kNumeric, &back);
            EXPECT_EQ(back, value);
        }
        EXPECT_EQ(spin->text(), before);  // nothing laid out while nobody sees it
        w.show();
        EXPECT_EQ(spin->text(), QString::number(value, 'f', 2));  // at once, not at a pass
        Pump(0.1);
        spin->removeEventFilter(&painted);
        ASSERT_FALSE(painted.texts.empty());
        EXPECT_EQ(painted.texts.front(), QString::number(value, 'f', 2));
        // Shown, it takes a value at once as before.
        value += 1.25;
        SetCtrlVal(panel, kNumeric, value);
        EXPECT_EQ(spin->text(), QString::number(value, 'f', 2));
    }
    // Without a pacer nothing waits; one still waiting is shown when the pacer goes.
    SetCtrlAttribute(panel, kNumeric, ATTR_VISIBLE, 0);
    SetCtrlVal(panel, kNumeric, 9.5);
    EXPECT_NE(spin->text(), "9.50");
    provider->setFramePacer(nullptr);
    EXPECT_EQ(spin->text(), "9.50");
    SetCtrlVal(panel, kNumeric, 10.5);
    EXPECT_EQ(spin->text(), "10.50");
}
