// Both faces of the station rendered offscreen from the real layout resource, after a
// real start-up against the simulated sensor pair and a short RUN and VIDEO on each
// face. Every panel state is saved as a PNG for a person to look at, and checked: each
// control of the resource is a widget inside its panel, no two shown controls or
// captions cover each other, and no shown text is cut off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/trend_graph.h"
#include "link/link_counters.h"
#include "platform/layout.h"
#include "platform/platform.h"
#include "platform/qt/graph_widget.h"
#include "platform/qt/qt_provider.h"
#include "qt_test_app.h"
#include "station/callbacks.h"
#include "station/startup.h"

using namespace kvex;

namespace {

const char kFamily[] = "DejaVu Sans";

struct PanelRef {
    int* handle;
    int number;
    const char* name;
};

const PanelRef kAllPanels[] = {
    {&pPA, PNL_PA, "pPA"},
    {&pPara0, PNL_PARA0, "pPara0"},
    {&pPara1, PNL_PARA1, "pPara1"},
    {&pPara2, PNL_PARA2, "pPara2"},
    {&pCalib, PNL_CALIB, "pCalib"},
    {&pRec, PNL_REC, "pRec"},
    {&pConn, PNL_CONN, "pConn"},
    {&pTSD, PNL_TSD, "pTSD"},
    {&pTNum, PNL_TNUM, "pTNum"},
    {&pTMval, PNL_TMVAL, "pTMval"},
    {&pTGraph, PNL_TGRAPH, "pTGraph"},
    {&pTRec, PNL_TREC, "pTRec"},
    {&pTVideo, PNL_TVIDEO, "pTVideo"},
    {&pTPara0, PNL_TPARA0, "pTPara0"},
    {&pTPara1, PNL_TPARA1, "pTPara1"},
    {&pTPara2, PNL_TPARA2, "pTPara2"},
    {&pTConn, PNL_TCONN, "pTConn"},
    {&pLink, PNL_LINK, "pLink"},
};

// Pop-ups lie over their parent's controls by design.
bool isPopup(int handle) {
    return handle == pConn || handle == pTConn || handle == pTSD || handle == pLink;
}

class RenderPanelsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureTestApplication();
        std::string error;
        resource_ = std::make_unique<LayoutResource>();
        loaded_ =
            LoadLayoutResource(FindResourceFile(kLayoutResourceName), resource_.get(), &error);
        provider_ = std::make_unique<QtProvider>();
        // Every port is the simulated pair, so start-up connects and reads real values.
        provider_->setPortResolver([](int) { return std::string("simulator"); });
        // The recorder's file-name boxes show the project directory: one of fixed length
        // makes what they must hold the same on every machine, wherever the build lies.
        projectDir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kvex-XXXXXX"));
        if (projectDir_->isValid()) provider_->setProjectDir(projectDir_->path().toStdString());
        InstallPlatformProvider(provider_.get());
        RegisterStationCallbacks();
        started_ = loaded_ && StartStation(kLayoutResourceName, &connected_) == 0;
        QDir().mkpath(OutDir());
    }
    static void TearDownTestSuite() {
        if (started_) EndStation();
        InstallPlatformProvider(nullptr);
        provider_.reset();
        resource_.reset();
        projectDir_.reset();
        QApplication::processEvents();
    }
    void SetUp() override {
        ASSERT_TRUE(loaded_);
        ASSERT_TRUE(started_);
        // The tests share one station: each starts on the desktop face, whichever face
        // the one before left up.
        if (tsd_flag == 1) Click(pPA, PA_TOGGBTNTOUCHPANEL);
        ASSERT_EQ(tsd_flag, 0);
    }

    static QString OutDir() { return QString(KVEX_BINARY_DIR) + "/artifacts/panels"; }

    static QWidget* W(int panel, int control) { return provider_->ctrlWidget(panel, control); }

    // Clicks a control the way the operator does; the station's callbacks run.
    static void Click(int panel, int control) {
        QWidget* w = W(panel, control);
        ASSERT_NE(w, nullptr) << control;
        QTest::mouseClick(w, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Starts a loop with one button and ends it with another after a while; the loop
    // runs inside the first click, the second click comes from its event dispatch.
    static void RunFor(int panel, int start, int stop, int ms) {
        QWidget* stopW = W(panel, stop);
        ASSERT_NE(stopW, nullptr);
        QTimer::singleShot(ms, stopW, [stopW] { QTest::mouseClick(stopW, Qt::LeftButton); });
        Click(panel, start);
    }

    static void Save(int top, const char* file, const QRect& part = QRect()) {
        QWidget* w = provider_->panelWidget(top);
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        QImage img = (part.isNull() ? w->grab() : w->grab(part)).toImage();
        EXPECT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(OutDir() + "/" + file)) << file;
    }

    static const PanelRef* Ref(int handle) {
        for (const auto& r : kAllPanels)
            if (*r.handle == handle) return &r;
        return nullptr;
    }

    // Checks one panel as it is shown now.
    static void CheckPanel(int handle) {
        const PanelRef* ref = Ref(handle);
        ASSERT_NE(ref, nullptr);
        SCOPED_TRACE(ref->name);
        const PanelDef* def = resource_->find(ref->number);
        ASSERT_NE(def, nullptr);
        QWidget* pw = provider_->panelWidget(handle);
        ASSERT_NE(pw, nullptr);
        ASSERT_TRUE(pw->isVisible());
        // A sub-panel draws a one-pixel frame that nothing may cover.
        const int frame = pw->parentWidget() ? 1 : 0;
        const QRect inside(frame, frame, pw->width() - 2 * frame, pw->height() - 2 * frame);

        std::map<QWidget*, std::string> names;
        std::set<QWidget*> underlays;  // decorations lie under the controls on them
        for (const auto& c : def->controls) {
            QWidget* w = W(handle, c.id);
            EXPECT_NE(w, nullptr) << c.constName << " has no widget";
            if (!w) continue;
            EXPECT_EQ(w->parentWidget(), pw) << c.constName;
            EXPECT_TRUE(inside.contains(w->geometry())) << c.constName << " leaves its panel";
            names[w] = c.constName;
            if (c.kind == CtrlKind::Decoration) underlays.insert(w);
        }
        std::set<QWidget*> panels;
        for (const auto& r : kAllPanels) panels.insert(provider_->panelWidget(*r.handle));

        std::vector<QWidget*> shown;
        for (QObject* o : pw->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isHidden()) continue;
            if (panels.count(w)) {
                // A sub-panel lies inside its parent.
                EXPECT_TRUE(inside.contains(w->geometry())) << "a sub-panel leaves the panel";
                continue;
            }
            if (!names.count(w)) {
                // Captions and labels made at run time.
                auto* l = qobject_cast<QLabel*>(w);
                names[w] = l ? "label '" + l->text().toStdString() + "'" : "an unnamed widget";
                EXPECT_TRUE(inside.contains(w->geometry())) << names[w] << " leaves its panel";
            }
            if (!underlays.count(w)) shown.push_back(w);
        }

        for (QWidget* w : shown) {
            CheckText(w, names[w]);
            EXPECT_EQ(QFontInfo(w->font()).family(), kFamily) << names[w];
        }
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << names[shown[i]] << " and " << names[shown[j]] << " cover each other";

        // Shown sub-panels must not cover the parent's own controls (pop-ups may).
        for (const auto& r : kAllPanels) {
            QWidget* sub = provider_->panelWidget(*r.handle);
            if (!sub || sub->parentWidget() != pw || sub->isHidden() || isPopup(*r.handle))
                continue;
            for (QWidget* w : shown)
                EXPECT_FALSE(sub->geometry().intersects(w->geometry()))
                    << r.name << " covers " << names[w];
        }
    }

    // The whole text of a shown widget fits inside it.
    static void CheckText(QWidget* w, const std::string& name) {
        const QFontMetrics fm(w->font());
        auto fits = [&](QString text, int room) {
            while (text.endsWith(' ')) text.chop(1);  // padding shows nothing
            EXPECT_LE(fm.horizontalAdvance(text), room)
                << name << ": '" << text.toStdString() << "' is cut off (" << w->width()
                << " px wide)";
        };
        if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
            EXPECT_LE(w->sizeHint().width(), w->width()) << name << " is cut off";
            EXPECT_LE(fm.height(), w->height()) << name;
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            fits(b->text(), w->width() - 8);
            EXPECT_LE(fm.height(), w->height() - 4) << name;
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (!l->pixmap().isNull()) return;
            EXPECT_LE(l->sizeHint().width(), w->width()) << name << " is cut off";
            EXPECT_LE(fm.height(), w->height()) << name;
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Every item, not just the one shown: the operator may pick any of them.
            for (int i = 0; i < c->count(); ++i) fits(c->itemText(i), w->width() - 28);
            EXPECT_LE(fm.height(), w->height() - 4) << name;
        } else if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
            fits(s->text(), w->width() - 28);
            EXPECT_LE(fm.height(), w->height() - 4) << name;
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            fits(e->text(), w->width() - 8);
            if (e->cursorPosition() != 0) {  // scrolled to the end: the beginning is hidden
                EXPECT_LE(fm.horizontalAdvance(e->text()), w->width() - 8)
                    << name << " shows the end of its text only";
            }
            EXPECT_LE(fm.height(), w->height() - 2) << name;
        } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
            // Long lines wrap; what matters is that every wrapped line is in view.
            t->ensurePolished();
            const int lines =
                static_cast<int>(t->document()->documentLayout()->documentSize().height());
            EXPECT_LE(lines * fm.lineSpacing(), w->height() - 4)
                << name << ": " << lines << " lines do not fit";
            EXPECT_FALSE(t->verticalScrollBar()->isVisible()) << name << " needs scrolling";
        }
    }

    static std::unique_ptr<QtProvider> provider_;
    static std::unique_ptr<LayoutResource> resource_;
    static std::unique_ptr<QTemporaryDir> projectDir_;
    static bool loaded_, started_;
    static int connected_;
};

std::unique_ptr<QtProvider> RenderPanelsTest::provider_;
std::unique_ptr<LayoutResource> RenderPanelsTest::resource_;
std::unique_ptr<QTemporaryDir> RenderPanelsTest::projectDir_;
bool RenderPanelsTest::loaded_ = false;
bool RenderPanelsTest::started_ = false;
int RenderPanelsTest::connected_ = -1;

struct SubPanelCase {
    int* panel;
    int toggle;  // the main panel's toggle that shows it
    const char* file;
};

TEST_F(RenderPanelsTest, DesktopFaceShowsEverySubPanelWhole) {
    EXPECT_GE(connected_, 0) << "start-up did not reach the simulated pair";
    RunFor(pPA, PA_BTNRUN, PA_BTNSTOP, 1500);
    EXPECT_NE(umValue, 0) << "RUN brought no measured value";

    const SubPanelCase cases[] = {
        {&pPara0, PA_TOGGBTN_PARA0, "pPA_pPara0.png"},
        {&pPara1, PA_TOGGBTN_PARA1, "pPA_pPara1.png"},
        {&pPara2, PA_TOGGBTN_PARA2, "pPA_pPara2.png"},
        {&pCalib, PA_TOGGBTN_CALIB, "pPA_pCalib.png"},
        {&pRec, PA_TOGGBTN_RECORDER, "pPA_pRec.png"},
    };
    // The layout is fixed, and so is the window.
    QWidget* main = provider_->panelWidget(pPA);
    EXPECT_EQ(main->minimumSize(), QSize(777, 534));
    EXPECT_EQ(main->maximumSize(), QSize(777, 534));
    // The window in force beside the value.
    auto* window = qobject_cast<QLabel*>(W(pPA, PA_TEXTWINDOW));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->text().startsWith("REF ")) << window->text().toStdString();
    // One font for the trend's row of controls and its statistics button.
    const int rowFont = W(pPA, PA_TOGGBTNZOOM)->font().pixelSize();
    for (int c :
         {PA_RINGGTYPE, PA_TOGGBTNFREEZE, PA_BTNSAVEPICTURE, PA_BTNSAVEDATA, PA_BTNSTATRESET})
        EXPECT_EQ(W(pPA, c)->font().pixelSize(), rowFont) << c;
    // The trend (pixel view) names its traces and its x axis, and marks round values.
    GraphWidget* trend = provider_->graphWidget(pPA, PA_STRIPCHART);
    ASSERT_NE(trend, nullptr);
    std::vector<std::string> legend;
    for (const auto& e : trend->legend()) legend.push_back(e.name.toStdString());
    EXPECT_EQ(legend, (std::vector<std::string>{"MASTER", "SLAVE"}));
    EXPECT_EQ(trend->xName(), "Sample / [no.]");
    for (const AxisTicks& t : {trend->xTicks(), trend->yTicks()}) {
        ASSERT_GE(t.count, 2);
        const double mantissa = t.step / std::pow(10.0, std::floor(std::log10(t.step)));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                    std::fabs(mantissa - 5) < 1e-9)
            << t.step;
        EXPECT_NEAR(std::remainder(t.first, t.step), 0.0, 1e-9) << t.first;
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Click(pPA, c.toggle);
        ASSERT_TRUE(provider_->panelWidget(*c.panel)->isVisible());
        for (const auto& other : cases)
            if (other.panel != c.panel) {
                EXPECT_FALSE(provider_->panelWidget(*other.panel)->isVisible());
            }
        Save(pPA, c.file);
        CheckPanel(pPA);
        CheckPanel(*c.panel);
    }

    // The video graphs take the trend graph's place.
    Click(pPA, PA_TOGGBTN_PARA0);
    RunFor(pPA, PA_BTNVIDEO, PA_BTNSTOP, 1500);
    Save(pPA, "pPA_video.png");
    CheckPanel(pPA);
    EXPECT_EQ(provider_->graphWidget(pPA, PA_GRAPHVIDEOMASTER)->title(), "MASTER");
    EXPECT_EQ(provider_->graphWidget(pPA, PA_GRAPHVIDEOSLAVE)->title(), "SLAVE");

    Click(pPA, PA_TOGGBTNCONNECT);
    ASSERT_TRUE(provider_->panelWidget(pConn)->isVisible());
    Save(pPA, "pPA_pConn.png");
    CheckPanel(pConn);
    // The pop-up leaves the row of fields beside it whole.
    for (int c : {PA_NUMTOLERANCEUP, PA_NUMTOLERANCELO, PA_NUMMAX, PA_NUMMIN})
        EXPECT_FALSE(provider_->panelWidget(pConn)->geometry().intersects(W(pPA, c)->geometry()))
            << c;
    Click(pConn, CONN_BTNDISCARDCOM);
}

// A port that reaches no sensor: after the status text the pop-up names the port, its
// device and rate and what to check.
TEST_F(RenderPanelsTest, ConnectPopupSaysWhatToCheckWhenNoSensorAnswers) {
    provider_->setPortResolver(
        [](int n) { return n == 7 ? std::string("/dev/kvex-no-such-port") : "simulator"; });
    Click(pPA, PA_TOGGBTNCONNECT);
    ASSERT_TRUE(provider_->panelWidget(pConn)->isVisible());
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 7);
    CC_NUMComPort(pConn, CONN_NUMCOMPORT, EVENT_COMMIT, nullptr, 0, 0);
    Click(pConn, CONN_BTNTRYCONNECT);
    auto* hint = qobject_cast<QPlainTextEdit*>(W(pConn, CONN_TEXTHINT));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->toPlainText().startsWith("COM 7 - /dev/kvex-no-such-port at 19200 Bd: "))
        << hint->toPlainText().toStdString();
    Save(pPA, "pPA_pConn_hint.png");
    CheckPanel(pConn);
    // Back to the simulated pair: the hint goes once the line answers.
    provider_->setPortResolver([](int) { return std::string("simulator"); });
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 1);
    CC_NUMComPort(pConn, CONN_NUMCOMPORT, EVENT_COMMIT, nullptr, 0, 0);
    Click(pConn, CONN_BTNTRYCONNECT);
    EXPECT_TRUE(hint->toPlainText().isEmpty()) << hint->toPlainText().toStdString();
    Click(pConn, CONN_BTNACCEPTCOM);
    EXPECT_FALSE(provider_->panelWidget(pConn)->isVisible());
}

// The Link view after a RUN: the light, the figures of the line and the sparkline of its
// round trips, over the desktop face.
TEST_F(RenderPanelsTest, LinkViewShowsTheFiguresOfTheLineOverTheDesktopFace) {
    ResetLinkCounters();
    RunFor(pPA, PA_BTNRUN, PA_BTNSTOP, 1500);
    Click(pPA, PA_BTNLINK);
    ASSERT_TRUE(provider_->panelWidget(pLink)->isVisible());
    auto* figures = qobject_cast<QPlainTextEdit*>(W(pLink, LINK_TBOXFIGURES));
    ASSERT_NE(figures, nullptr);
    const long sent = ReadLinkCounters().session.framesSent;
    ASSERT_GT(sent, 10);
    EXPECT_TRUE(figures->toPlainText().startsWith(QString("Frames sent %1,").arg(sent)))
        << figures->toPlainText().toStdString();
    EXPECT_TRUE(figures->toPlainText().contains("Latency median ")) << sent;
    Save(pPA, "pPA_pLink.png");
    CheckPanel(pPA);
    CheckPanel(pLink);
    Click(pLink, LINK_BTNCLOSE);
    EXPECT_FALSE(provider_->panelWidget(pLink)->isVisible());
}

// A port that reaches a sensor pair behind a device server: the pop-up's device line
// names it, and the Ports dialog lists it and takes a typed address.
TEST_F(RenderPanelsTest, ConnectPopupAndPortsDialogShowADeviceServer) {
    const std::string url = "rfc2217://line7-gateway:4001";
    provider_->setPortResolver([url](int n) { return n == 4 ? url : std::string("simulator"); });
    Click(pPA, PA_TOGGBTNCONNECT);
    ASSERT_TRUE(provider_->panelWidget(pConn)->isVisible());
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 4);
    CC_NUMComPort(pConn, CONN_NUMCOMPORT, EVENT_COMMIT, nullptr, 0, 0);
    std::string shown;
    GetCtrlVal(pConn, CONN_TEXTDEVICE, &shown);
    EXPECT_EQ(shown, "COM 4 - " + url + " (device server)");
    Save(pPA, "pPA_pConn_device_server.png");
    CheckPanel(pConn);

    bool listed = false, typed = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "portsDialog" || !w->isVisible()) continue;
            poll.stop();
            auto* table = w->findChild<QTableWidget*>("portsTable");
            for (int r = 0; table && r < table->rowCount(); ++r)
                if (table->item(r, 1)->text().toStdString() == url)
                    listed = table->item(r, 0)->text() == "4" &&
                             table->item(r, 3)->text() == "device server, RFC 2217";
            auto* address = w->findChild<QLineEdit*>("portsAddress");
            if (address) {
                QTest::keyClicks(address, "socket://10.1.7.20:4002");
                typed = w->findChild<QPushButton*>("portsAssign")->isEnabled();
            }
            EXPECT_TRUE(w->grab().save(OutDir() + "/ports_dialog_device_server.png"));
            w->close();
            return;
        }
    });
    poll.start();
    Click(pConn, CONN_BTNPORTS);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(typed);

    provider_->setPortResolver([](int) { return std::string("simulator"); });
    Click(pConn, CONN_BTNDISCARDCOM);
}

// A USB adapter stands in as a pseudo-terminal behind a stable name: the pop-up names
// the device its port number reaches, and the Ports dialog lists it with that number.
TEST_F(RenderPanelsTest, ConnectPopupShowsTheDeviceItsPortReaches) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    QTemporaryDir byId(QStringLiteral("/tmp/kvex-by-id-XXXXXX"));
    ASSERT_TRUE(byId.isValid());
    const std::string dir = byId.path().toStdString();
    const std::string link = dir + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    ASSERT_EQ(::symlink(slave.c_str(), link.c_str()), 0);
    provider_->setSerialByIdDir([dir] { return dir; });
    provider_->setPortResolver([link](int n) { return n == 3 ? link : std::string("simulator"); });

    Click(pPA, PA_TOGGBTNCONNECT);
    ASSERT_TRUE(provider_->panelWidget(pConn)->isVisible());
    SetCtrlVal(pConn, CONN_NUMCOMPORT, 3);
    CC_NUMComPort(pConn, CONN_NUMCOMPORT, EVENT_COMMIT, nullptr, 0, 0);
    std::string shown;
    GetCtrlVal(pConn, CONN_TEXTDEVICE, &shown);
    EXPECT_EQ(shown.rfind("COM 3 - " + slave + " (by-id usb-FTDI", 0), 0u) << shown;
    Save(pPA, "pPA_pConn_ports.png");
    CheckPanel(pConn);

    // The dialog lists the adapter with the number that reaches it; closed, nothing changes.
    bool listed = false, simulatorListed = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "portsDialog" || !w->isVisible()) continue;
            poll.stop();
            auto* table = w->findChild<QTableWidget*>("portsTable");
            for (int r = 0; table && r < table->rowCount(); ++r) {
                if (table->item(r, 1)->text().toStdString() == slave)
                    listed = table->item(r, 0)->text() == "3" &&
                             table->item(r, 2)->text().toStdString() == link;
                // Every other number reaches the simulated pair, listed as runs.
                if (table->item(r, 1)->text() == "simulator")
                    simulatorListed = table->item(r, 0)->text() == "1-2, 4-255";
            }
            EXPECT_TRUE(w->grab().save(OutDir() + "/ports_dialog.png"));
            w->close();
            return;
        }
    });
    poll.start();
    Click(pConn, CONN_BTNPORTS);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(simulatorListed);

    provider_->setPortResolver([](int) { return std::string("simulator"); });
    Click(pConn, CONN_BTNDISCARDCOM);
    ::close(master);
}

struct PageCase {
    int toggle;  // the touch panel's toggle that shows the page
    std::vector<int*> pages;
    const char* file;
};

TEST_F(RenderPanelsTest, TouchFaceShowsEveryPageWhole) {
    Click(pPA, PA_TOGGBTNTOUCHPANEL);
    ASSERT_TRUE(provider_->panelWidget(pTSD)->isVisible());
    ASSERT_EQ(tsd_flag, 1);
    // Nothing of the desktop face shows around the touch panel.
    EXPECT_EQ(provider_->panelWidget(pTSD)->geometry(), provider_->panelWidget(pPA)->rect());
    // Statistics large enough to read on a touch screen.
    for (int c : {TGRAPH_TEXTSTATS1, TGRAPH_TEXTSTATS2})
        EXPECT_GE(W(pTGraph, c)->font().pixelSize(), 13) << c;

    RunFor(pTSD, TSD_BTNRUN, TSD_BTNSTOP, 1500);
    auto* window = qobject_cast<QLabel*>(W(pTSD, TSD_TEXTWINDOW));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(), qobject_cast<QLabel*>(W(pPA, PA_TEXTWINDOW))->text());
    QTest::qWait(600);  // the Link line's refresh
    Save(pTSD, "pTSD_pTNum.png");
    CheckPanel(pTSD);
    CheckPanel(pTNum);
    // The status strip with the line's figures beside the status text.
    QWidget* link = W(pTSD, TSD_TEXTLINK);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(qobject_cast<QLabel*>(link)->text().endsWith(" err"));
    EXPECT_FALSE(qobject_cast<QLabel*>(link)->text().startsWith("- ms"));  // replies came
    Save(pTSD, "pTSD_status_strip.png", QRect(0, 440, provider_->panelWidget(pTSD)->width(), 32));

    Click(pTSD, TSD_TTOGG_GRAPH);
    RunFor(pTSD, TSD_BTNRUN, TSD_BTNSTOP, 1500);

    const PageCase cases[] = {
        {TSD_TTOGG_GRAPH, {&pTGraph, &pTMval}, "pTSD_pTGraph.png"},
        {TSD_TTOGG_RECORDER, {&pTRec}, "pTSD_pTRec.png"},
        {TSD_TTOGG_PARA0, {&pTPara0}, "pTSD_pTPara0.png"},
        {TSD_TTOGG_PARA1, {&pTPara1}, "pTSD_pTPara1.png"},
        {TSD_TTOGG_PARA2, {&pTPara2}, "pTSD_pTPara2.png"},
        {TSD_TTOGG_CONNECT, {&pTConn}, "pTSD_pTConn.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!provider_->panelWidget(*c.pages.front())->isVisible()) Click(pTSD, c.toggle);
        for (int* page : c.pages) ASSERT_TRUE(provider_->panelWidget(*page)->isVisible());
        Save(pTSD, c.file);
        CheckPanel(pTSD);
        for (int* page : c.pages) CheckPanel(*page);
        if (c.toggle == TSD_TTOGG_CONNECT) Click(pTSD, c.toggle);  // close the pop-up again
    }

    Click(pTSD, TSD_TTOGG_NUM);
    RunFor(pTSD, TSD_BTNVIDEO, TSD_BTNSTOP, 1500);
    ASSERT_TRUE(provider_->panelWidget(pTVideo)->isVisible());
    Save(pTSD, "pTSD_pTVideo.png");
    CheckPanel(pTSD);
    CheckPanel(pTVideo);
}

// The operator's tools as they look: the trend held and zoomed beside its statistics on
// both faces, and the list of changes before a SEND.
TEST_F(RenderPanelsTest, HeldZoomedTrendAndTheChangesBeforeSend) {
    auto zoomIn = [](int panel, int chart) {
        GraphWidget* g = provider_->graphWidget(panel, chart);
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->frozen());
        const QPointF at(g->width() * 0.7, g->height() * 0.5);
        QWheelEvent e(at, g->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g, &e);
        EXPECT_LT(g->view().x1 - g->view().x0, 100.0);
    };
    // The millimetre view zoomed to the tolerance band, as an operator would look at it.
    SetCtrlVal(pPA, PA_RINGGTYPE, 1);
    CC_RINGgtype(pPA, PA_RINGGTYPE, EVENT_VAL_CHANGED, nullptr, 0, 0);
    Click(pPA, PA_TOGGBTNZOOM);
    RunFor(pPA, PA_BTNRUN, PA_BTNSTOP, 2500);
    Click(pPA, PA_TOGGBTNFREEZE);
    zoomIn(pPA, PA_STRIPCHART);
    Save(pPA, "pPA_trend_held.png");
    CheckPanel(pPA);
    Click(pPA, PA_TOGGBTNFREEZE);

    // The changes a SEND to RAM would make, shown before anything is written.
    SetSendPreview(true);
    SetCtrlVal(pPA, PA_NUMTOLERANCEUP, 0.25);
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        if (!box) return;
        poll.stop();
        shown = box->text().startsWith("SEND to RAM: 1 change\n") &&
                box->text().contains("um-Upper-Tolerance");
        EXPECT_TRUE(shown) << box->text().toStdString();
        EXPECT_TRUE(box->grab().save(OutDir() + "/send_changes.png"));
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "Cancel") b->click();
    });
    poll.start();
    Click(pPA, PA_RBTRAM);
    Click(pPA, PA_BTNSEND);
    EXPECT_TRUE(shown);
    SetSendPreview(false);

    // Save picture and Save data through the real dialogs: "Trend", then a name typed
    // without a suffix.
    QTemporaryDir saveDir(QStringLiteral("/tmp/kvex-save-XXXXXX"));
    ASSERT_TRUE(saveDir.isValid());
    auto answerDialogs = [&](QTimer& timer, const QString& name) {
        QObject::connect(&timer, &QTimer::timeout, [&timer, &saveDir, name] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == "Trend") b->click();
                } else if (auto* dlg = qobject_cast<QFileDialog*>(w)) {
                    timer.stop();
                    // Typed into the name field: selectFile leaves a focused field alone,
                    // which kept the default name whenever the field had the focus first.
                    dlg->setDirectory(saveDir.path());
                    auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_NE(edit, nullptr);
                    edit->setText(name);
                    static_cast<QDialog*>(dlg)->accept();  // as the Save button does
                }
            }
        });
        timer.start(10);
    };
    {
        QTimer t;
        answerDialogs(t, "trend");
        Click(pPA, PA_BTNSAVEPICTURE);
    }
    const QImage picture(saveDir.filePath("trend.png"));
    EXPECT_EQ(picture.size(), W(pPA, PA_STRIPCHART)->size());
    std::string status;
    GetCtrlVal(pPA, PA_STATUS, &status);
    EXPECT_EQ(status, "Picture saved to file! " + saveDir.filePath("trend.png").toStdString());

    // The question offers Cancel, and Escape abandons the picture: no file dialog.
    {
        bool cancelOffered = false, escaped = false, fileDialog = false;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* box = qobject_cast<QMessageBox*>(w); box && !escaped) {
                    for (QAbstractButton* b : box->buttons())
                        if (box->buttonRole(b) == QMessageBox::RejectRole) cancelOffered = true;
                    escaped = true;
                    QTest::keyClick(box, Qt::Key_Escape);
                } else if (auto* dlg = qobject_cast<QFileDialog*>(w)) {
                    fileDialog = true;
                    dlg->reject();
                }
            }
        });
        t.start(10);
        Click(pPA, PA_BTNSAVEPICTURE);
        EXPECT_TRUE(cancelOffered);
        EXPECT_TRUE(escaped);
        EXPECT_FALSE(fileDialog);
        GetCtrlVal(pPA, PA_STATUS, &status);
        EXPECT_EQ(status, "Picture not saved!");
    }
    {
        QTimer t;
        answerDialogs(t, "trend");
        Click(pPA, PA_BTNSAVEDATA);
    }
    QFile csv(saveDir.filePath("trend.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly))
        << QDir(saveDir.path()).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_TRUE(csv.readLine().startsWith("time [s],value [mm]"));
    EXPECT_GT(csv.readAll().count('\n'), 10);
    GetCtrlVal(pPA, PA_STATUS, &status);
    EXPECT_EQ(status, "Data saved to file! " + saveDir.filePath("trend.csv").toStdString());

    // COMPARE shows what differs with one button that closes it.
    {
        QStringList buttons;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                t.stop();
                for (QAbstractButton* b : box->buttons()) buttons << b->text();
                EXPECT_TRUE(box->grab().save(OutDir() + "/compare.png"));
                box->buttons().front()->click();
            }
        });
        t.start(10);
        Click(pPA, PA_TOGGBTN_PARA0);
        Click(pPara0, PARA0_BTNCOMPARE);
        EXPECT_EQ(buttons, QStringList{"Close"});
    }

    Click(pPA, PA_TOGGBTNTOUCHPANEL);
    if (!provider_->panelWidget(pTGraph)->isVisible()) Click(pTSD, TSD_TTOGG_GRAPH);
    ASSERT_TRUE(provider_->panelWidget(pTGraph)->isVisible());
    SetCtrlVal(pTGraph, TGRAPH_RINGGTYPE, 1);
    CC_RINGgtype(pTGraph, TGRAPH_RINGGTYPE, EVENT_VAL_CHANGED, nullptr, 0, 0);
    RunFor(pTSD, TSD_BTNRUN, TSD_BTNSTOP, 2500);
    Click(pTGraph, TGRAPH_TOGGBTNFREEZE);
    zoomIn(pTGraph, TGRAPH_STRIPCHART);
    Save(pTSD, "pTSD_trend_held.png");
    CheckPanel(pTGraph);
    Click(pTGraph, TGRAPH_TOGGBTNFREEZE);
    Click(pPA, PA_TOGGBTNTOUCHPANEL);
}

}  // namespace

namespace {

std::string PdfText(const QString& pdf) {
    FILE* p = ::popen(("pdftotext '" + pdf.toStdString() + "' -").c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

// The save dialog gets `name` typed into it; an overwrite question gets `overwrite`.
void AnswerReportDialogs(QTimer& timer, const QString& dir, const QString& name, bool overwrite) {
    QObject::connect(&timer, &QTimer::timeout, [&timer, dir, name, overwrite] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                timer.stop();
                box->button(overwrite ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* dlg = qobject_cast<QFileDialog*>(w)) {
                dlg->setDirectory(dir);
                auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(edit, nullptr);
                edit->setText(name);
                static_cast<QDialog*>(dlg)->accept();
            }
        }
    });
    timer.start(10);
}

}  // namespace

// REPORT on both faces through the real dialogs: a bare name gets ".pdf", the file is a
// report of that face, and a declined overwrite keeps the file.
TEST_F(RenderPanelsTest, ReportOnBothFacesWritesAPdfThroughTheRealDialogs) {
    QTemporaryDir saveDir(QStringLiteral("/tmp/kvex-report-XXXXXX"));
    ASSERT_TRUE(saveDir.isValid());
    RunFor(pPA, PA_BTNRUN, PA_BTNSTOP, 1500);
    {
        QTimer t;
        AnswerReportDialogs(t, saveDir.path(), QStringLiteral("desktop"), true);
        Click(pPA, PA_BTNREPORT);
    }
    const QString desktop = saveDir.filePath(QStringLiteral("desktop.pdf"));
    ASSERT_TRUE(QFile::exists(desktop)) << QDir(saveDir.path()).entryList().join(' ').toStdString();
    std::string status;
    GetCtrlVal(pPA, PA_STATUS, &status);
    EXPECT_EQ(status, "Report saved to file!");
    std::string text = PdfText(desktop);
    EXPECT_NE(text.find("Measurement report"), std::string::npos) << text;
    EXPECT_NE(text.find("by the desktop face"), std::string::npos) << text;
    EXPECT_NE(text.find("Histogram of"), std::string::npos) << text;
    QFile::remove(OutDir() + "/report_desktop.pdf");
    EXPECT_TRUE(QFile::copy(desktop, OutDir() + "/report_desktop.pdf"));

    Click(pPA, PA_TOGGBTNTOUCHPANEL);
    if (!provider_->panelWidget(pTGraph)->isVisible()) Click(pTSD, TSD_TTOGG_GRAPH);
    ASSERT_TRUE(provider_->panelWidget(pTGraph)->isVisible());
    RunFor(pTSD, TSD_BTNRUN, TSD_BTNSTOP, 1500);
    Save(pTSD, "pTSD_graph_report.png");
    CheckPanel(pTGraph);
    {
        QTimer t;
        AnswerReportDialogs(t, saveDir.path(), QStringLiteral("touch"), true);
        Click(pTGraph, TGRAPH_BTNREPORT);
    }
    const QString touch = saveDir.filePath(QStringLiteral("touch.pdf"));
    ASSERT_TRUE(QFile::exists(touch));
    text = PdfText(touch);
    EXPECT_NE(text.find("by the touch face"), std::string::npos) << text;
    const QByteArray before = [&] {
        QFile f(touch);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        QTimer t;
        AnswerReportDialogs(t, saveDir.path(), QStringLiteral("touch.pdf"), false);
        Click(pTGraph, TGRAPH_BTNREPORT);
    }
    GetCtrlVal(pTSD, TSD_STATUS, &status);
    EXPECT_EQ(status, "Report not saved!");
    QFile f(touch);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    Click(pPA, PA_TOGGBTNTOUCHPANEL);
}
