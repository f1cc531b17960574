// The real station on the Qt provider (offscreen widgets) with kvex-sensor-sim on a
// pseudo-terminal at the far end of the line. Tests act through the widgets with
// QTest input; actions during a running loop are queued on timers, which fire in the
// loop's own event dispatch.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "files/settings_file.h"
#include "platform/layout.h"
#include "platform/platform.h"
#include "platform/qt/graph_widget.h"
#include "platform/qt/qt_provider.h"
#include "station/callbacks.h"
#include "station/startup.h"
#include "text_file.h"
#include "unit/sensor/sim_process.h"

using namespace kvex;

namespace e2e {

using testtext::Lines;
using testtext::ReadFile;

inline int Rgb(const QColor& c) { return (c.red() << 16) | (c.green() << 8) | c.blue(); }

class Journey : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvex-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        link = dir + "/ttySIM";
    }

    void TearDown() override {
        if (started) {
            if (!closed) CloseMainPanel();
            EndStation();
        }
        InstallPlatformProvider(nullptr);
        provider.reset();
        QApplication::processEvents();
        sim.reset();
        std::error_code ec;
        if (!HasFailure() && !keepDir) std::filesystem::remove_all(dir, ec);
    }

    // Starts (or restarts) the sensor program on the fixed link path.
    void StartSim(std::vector<std::string> args) {
        sim.reset();
        sim = std::make_unique<sensortest::SimProcess>();
        args.push_back("--link");
        args.push_back(link);
        ptyPath = sim->start(args);
        ASSERT_FALSE(ptyPath.empty()) << "kvex-sensor-sim did not start";
    }
    void StopSim() { sim.reset(); }

    void WriteIni(const std::string& text) { std::ofstream(IniPath(), std::ios::binary) << text; }
    std::string IniPath() const { return dir + "/ZR-MS-Scope.ini"; }
    std::string PortsOnlyIni() const { return "[PORTS]\r\nCOM1 = " + link + "\r\n"; }

    // The program's own start: provider, callbacks, then the start-up steps.
    void StartStation() {
        provider = std::make_unique<QtProvider>();
        provider->setProjectDir(dir);
        provider->setPortResolver([](int port) { return SettingsPortDevice(port); });
        InstallPlatformProvider(provider.get());
        RegisterStationCallbacks();
        ASSERT_EQ(kvex::StartStation(kLayoutResourceName, &connectResult), 0);
        started = true;
        SetSendPreview(false);  // no modal preview in the journeys' way
        Pump(0.05);
    }

    // The close box of the main panel, as the window manager delivers it.
    void CloseMainPanel() {
        if (QWidget* w = provider->panelWidget(pPA)) w->close();
        closed = true;
    }

    // ---- widgets ---------------------------------------------------------------------
    QWidget* W(int panel, int ctrl) const {
        QWidget* w = provider->ctrlWidget(panel, ctrl);
        EXPECT_NE(w, nullptr) << "no widget for " << panel << "/" << ctrl;
        return w;
    }
    GraphWidget* Graph(int panel, int ctrl) const { return provider->graphWidget(panel, ctrl); }
    bool Usable(int panel, int ctrl) const {
        QWidget* w = W(panel, ctrl);
        return w && w->isVisible() && w->isEnabled();
    }

    // A left click where an operator would click: buttons in the middle, radio buttons
    // and check boxes on their mark.
    void Click(int panel, int ctrl) {
        QWidget* w = W(panel, ctrl);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << "hidden control " << panel << "/" << ctrl;
        ASSERT_TRUE(w->isEnabled()) << "dimmed control " << panel << "/" << ctrl;
        QPoint at = w->rect().center();
        if (qobject_cast<QAbstractButton*>(w) && !w->inherits("QPushButton"))
            at = QPoint(8, w->height() / 2);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    }
    void RightDoubleClick(int panel, int ctrl) {
        QWidget* w = W(panel, ctrl);
        ASSERT_NE(w, nullptr);
        QWidget* target = w;
        // Text boxes take the mouse on their viewport.
        if (auto* area = w->findChild<QWidget*>("qt_scrollarea_viewport")) target = area;
        QTest::mouseDClick(target, Qt::RightButton, Qt::NoModifier, target->rect().center());
    }

    // Typing a number into a numeric entry and confirming with Return.
    void Enter(int panel, int ctrl, double value) {
        auto* spin = qobject_cast<QDoubleSpinBox*>(W(panel, ctrl));
        ASSERT_NE(spin, nullptr) << "not a numeric entry: " << panel << "/" << ctrl;
        ASSERT_TRUE(spin->isEnabled()) << "dimmed entry " << panel << "/" << ctrl;
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value, 'f', spin->decimals()));
        QTest::keyClick(spin, Qt::Key_Return);
        ASSERT_NEAR(spin->value(), value, std::pow(10.0, -spin->decimals()))
            << "entry " << panel << "/" << ctrl << " did not take " << value;
    }

    // Choosing a ring item with the keyboard, the way the arrow keys walk the list.
    void Choose(int panel, int ctrl, int index) {
        auto* combo = qobject_cast<QComboBox*>(W(panel, ctrl));
        ASSERT_NE(combo, nullptr) << "not a ring: " << panel << "/" << ctrl;
        ASSERT_TRUE(combo->isEnabled());
        combo->setFocus();
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), index);
    }

    double Num(int panel, int ctrl) const {
        double v = 0;
        GetCtrlVal(panel, ctrl, &v);
        return v;
    }
    std::string Text(int panel, int ctrl) const {
        std::string s;
        GetCtrlVal(panel, ctrl, &s);
        return s;
    }
    // What the status line widget shows.
    std::string Status() const {
        auto* e = qobject_cast<QLineEdit*>(W(pPA, PA_STATUS));
        return e ? e->text().toStdString() : std::string();
    }
    std::string TouchStatus() const { return Text(pTSD, TSD_STATUS); }

    // The colour painted near the left edge of a field, inside its frame.
    int PaintedBackground(int panel, int ctrl) const {
        QWidget* w = W(panel, ctrl);
        if (!w) return -1;
        QImage img = w->grab().toImage();
        return Rgb(img.pixelColor(4, img.height() / 2));
    }

    // ---- time and timers ---------------------------------------------------------------
    void Pump(double seconds) {
        const double end = Timer() + seconds;
        do ProcessSystemEvents();
        while (Timer() < end);
    }
    void After(double seconds, std::function<void()> fn) {
        QTimer::singleShot(static_cast<int>(seconds * 1000), qApp, std::move(fn));
    }
    // Runs fn every `seconds` until it returns false; the timer lives in the fixture.
    void Every(double seconds, std::function<bool()> fn) {
        auto* t = new QTimer(qApp);
        t->setInterval(static_cast<int>(seconds * 1000));
        QObject::connect(t, &QTimer::timeout, t, [t, fn] {
            if (!fn()) {
                t->stop();
                t->deleteLater();
            }
        });
        timers.push_back(t);
        t->start();
    }
    void StopTimers() {
        for (QTimer* t : timers)
            if (t) t->stop();
    }

    // Answers the next file dialog with `path` (accepted) once it is open: the path typed
    // into the name field and Return, as an operator does.
    void AnswerFileDialog(const std::string& path, bool* answered = nullptr) {
        Every(0.02, [path, answered] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg) return true;
            auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
            if (!name) {
                ADD_FAILURE() << "file dialog without a name field";
                dlg->reject();
                return false;
            }
            // A question from the dialog itself would block here: report and close it.
            QTimer::singleShot(500, qApp, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ADD_FAILURE() << "file dialog asked: " << box->text().toStdString();
                    box->done(QMessageBox::No);
                }
            });
            name->setText(QString::fromStdString(path));
            QTest::keyClick(name, Qt::Key_Return);
            if (answered) *answered = true;
            return false;
        });
    }
    // Answers the next confirmation box with Yes or No.
    void AnswerConfirm(bool yes) {
        Every(0.02, [yes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return true;
            box->done(yes ? QMessageBox::Yes : QMessageBox::No);
            return false;
        });
    }

    // ---- artefacts -----------------------------------------------------------------------
    void Shot(int panel, const std::string& name) const {
        const std::string out = std::string(KVEX_BINARY_DIR) + "/artifacts/e2e";
        std::filesystem::create_directories(out);
        QWidget* w = provider->panelWidget(panel);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->grab().save(QString::fromStdString(out + "/" + name + ".png")));
    }

    std::string dir, link, ptyPath;
    std::unique_ptr<sensortest::SimProcess> sim;
    std::unique_ptr<QtProvider> provider;
    std::vector<QPointer<QTimer>> timers;
    int connectResult = 0;
    bool started = false;
    bool closed = false;
    bool keepDir = false;
};

}  // namespace e2e
