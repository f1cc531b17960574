// Graph and strip-chart controls: what they keep, and what a screenshot shows.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <functional>

#include "platform/layout.h"
#include "platform/qt/graph_widget.h"
#include "qt_fixture.h"

using namespace kvex;

using namespace qtfix;

// The vector behind plots() keeps drawing order, so the test finds plots by index first. After a
// deletion the later entries move up, and the handles tell which plots are left.
TEST_F(QtProviderTest, PlotsStayUntilDeleted) {
    GraphWidget* g = provider->graphWidget(panel, kGraph);
    ASSERT_NE(g, nullptr);
    const double x[] = {0, 50, 100}, y[] = {10, 200, 30};
    int a = PlotXY(panel, kGraph, x, y, 3, VAL_THIN_STEP, VAL_NO_POINT, VAL_SOLID, VAL_RED);
    int b = PlotRectangle(panel, kGraph, 10, 0, 20, 100, VAL_TRANSPARENT, VAL_GREEN);
    int c = PlotXY(panel, kGraph, x, y, 3, VAL_SCATTER, VAL_SOLID_SQUARE, VAL_SOLID, VAL_BLACK);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    // Plotting more, redrawing, changing scales: nothing already drawn goes away.
    g->repaint();
    // The new x range of 1 to 4096 leaves out the point at x = 0. The plot count and the stored y
    // values must not change, because scaling affects the view and not the data.
    SetAxisScalingMode(panel, kGraph, VAL_XAXIS, VAL_MANUAL, 1, 4096);
    ASSERT_EQ(g->plots().size(), 3u);
    EXPECT_TRUE(g->plots()[1].rectangle);
    // The last argument of PlotRectangle is the fill. The transparent colour before it must not
    // end up here.
    EXPECT_EQ(g->plots()[1].fillColor, VAL_GREEN);
    EXPECT_EQ(g->plots()[0].plotStyle, VAL_THIN_STEP);
    EXPECT_EQ(g->plots()[0].y, (std::vector<double>{10, 200, 30}));

    EXPECT_EQ(DeleteGraphPlot(panel, kGraph, b), 0);
    ASSERT_EQ(g->plots().size(), 2u);
    EXPECT_EQ(g->plots()[0].handle, a);
    // With b gone, c has moved from index 2 to index 1 and kept its handle. Callers can therefore
    // hold on to handles across deletions, but not indexes.
    EXPECT_EQ(g->plots()[1].handle, c);
    EXPECT_LT(DeleteGraphPlot(panel, kGraph, b), 0);  // already gone
    // Handle -1 stands for all plots and succeeds, unlike the stale handle b just before.
    EXPECT_EQ(DeleteGraphPlot(panel, kGraph, -1), 0);
    EXPECT_TRUE(g->plots().empty());
    // A strip chart takes its data through PlotStripChart. An XY plot on it is refused with a
    // negative result instead of a handle.
    EXPECT_LT(PlotXY(panel, kStrip, x, y, 3, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0), 0);
}

TEST_F(QtProviderTest, PlotsFollowTheActiveYAxisAndManualScales) {
    GraphWidget* g = provider->graphWidget(panel, kGraph);
    const double x[] = {1, 2}, y[] = {3, 4};
    // The active axis is read at the moment of plotting and stored with the plot. Switching back
    // to the left axis afterwards must not move the first plot, which the two yaxis checks below
    // confirm.
    SetCtrlAttribute(panel, kGraph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    PlotXY(panel, kGraph, x, y, 2, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0);
    SetCtrlAttribute(panel, kGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    PlotXY(panel, kGraph, x, y, 2, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0);
    EXPECT_EQ(g->plots()[0].yaxis, VAL_RIGHT_YAXIS);
    EXPECT_EQ(g->plots()[1].yaxis, VAL_LEFT_YAXIS);

    // Here ok says whether the call must return 0. The order matters: the refused left-axis case
    // comes after the accepted one, so there is an earlier range for it to leave untouched.
    struct Case {
        int axis;
        double min, max;
        bool ok;
    } cases[] = {{VAL_LEFT_YAXIS, 0, 1024, true},
                 {VAL_RIGHT_YAXIS, -5, 5, true},
                 {VAL_XAXIS, 1, 4096, true},
                 {VAL_LEFT_YAXIS, 5, 5, false},  // empty range refused, old one kept
                 {7, 0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        int r = SetAxisScalingMode(panel, kGraph, c.axis, VAL_MANUAL, c.min, c.max);
        EXPECT_EQ(r == 0, c.ok);
        // A refused range has nothing to compare with, and axis 7 is not an axis whose range could
        // be read back.
        if (!c.ok) continue;
        double lo, hi;
        g->axisRange(c.axis, &lo, &hi);
        EXPECT_EQ(lo, c.min);
        EXPECT_EQ(hi, c.max);
    }
    double lo, hi;
    // The refused 5 to 5 came last for this axis, so the upper end must still be the 1024 set by
    // the first case.
    g->axisRange(VAL_LEFT_YAXIS, &lo, &hi);
    EXPECT_EQ(hi, 1024);
    SetCtrlAttribute(panel, kGraph, ATTR_YNAME, "Meas.-Value / [mm]");
    SetCtrlAttribute(panel, kGraph, ATTR_YPRECISION, 3);
    std::string name;
    GetCtrlAttribute(panel, kGraph, ATTR_YNAME, &name);
    EXPECT_EQ(name, "Meas.-Value / [mm]");
    EXPECT_EQ(g->yPrecision(), 3);
}

TEST_F(QtProviderTest, CursorsKeepPositionAndPointStyle) {
    GraphWidget* g = provider->graphWidget(panel, kGraph);
    // Cursor numbers start at 1 in the calls, while cursors() is indexed from 0. Cursor 2 is
    // therefore cursors()[1] in the checks below.
    EXPECT_EQ(SetGraphCursor(panel, kGraph, 1, 0, 1.0), 0);
    EXPECT_EQ(SetGraphCursor(panel, kGraph, 2, 512, 0.25), 0);
    EXPECT_LT(SetGraphCursor(panel, kGraph, 3, 0, 0), 0);  // the graph has two
    EXPECT_EQ(SetCursorAttribute(panel, kGraph, 2, ATTR_CURSOR_POINT_STYLE, VAL_NO_POINT), 0);
    // Neither start value is an expected result, so a call that reports success without filling
    // them in still fails the test.
    double x = -1, y = -1;
    EXPECT_EQ(GetGraphCursor(panel, kGraph, 2, &x, &y), 0);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 0.25);
    EXPECT_EQ(g->cursors()[1].pointStyle, VAL_NO_POINT);
    EXPECT_EQ(g->cursors()[0].pointStyle, VAL_SOLID_CIRCLE);
    // Deleting plots leaves the cursors where they are.
    DeleteGraphPlot(panel, kGraph, -1);
    // Before this call y still holds 0.25 from cursor 2, so reading 1.0 proves that cursor 1 was
    // fetched and had not moved.
    GetGraphCursor(panel, kGraph, 1, &x, &y);
    EXPECT_EQ(y, 1.0);
}

TEST_F(QtProviderTest, StripChartSplitsInterleavedPointsAndScrolls) {
    GraphWidget* g = provider->graphWidget(panel, kStrip);
    ASSERT_NE(g, nullptr);
    double n = 0;
    GetCtrlAttribute(panel, kStrip, ATTR_NUM_TRACES, &n);
    EXPECT_EQ(n, 3);
    // Seven samples of three traces: trace t gets t*100 + sample.
    std::vector<double> v;
    // The sample loop is the outer one because the chart expects one value per trace, then the
    // next sample: 100, 200, 300, 101, 201, 301 and so on, 21 values in all.
    for (int s = 0; s < 7; ++s)
        for (int t = 1; t <= 3; ++t) v.push_back(t * 100 + s);
    // The count is the number of values over all traces, not the number of samples: 21 here, which
    // the chart splits into 7 samples for each of its 3 traces.
    EXPECT_EQ(PlotStripChart(panel, kStrip, v.data(), static_cast<int>(v.size())), 0);
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        const auto* tr = g->trace(t);
        ASSERT_NE(tr, nullptr);
        // Five points per screen: the first two samples have scrolled out.
        std::vector<double> want;
        // Samples 2 to 6 remain, so trace 1 must hold 102 to 106 with the oldest first.
        for (int s = 2; s < 7; ++s) want.push_back(t * 100 + s);
        EXPECT_EQ(std::vector<double>(tr->values.begin(), tr->values.end()), want);
    }
    // One more sample scrolls every trace by one.
    const double more[] = {1007, 2007, 3007};
    // Trace 2 held 202 to 206. Adding 2007 pushes out 202, which leaves 203 at the front and the
    // new value at the back.
    PlotStripChart(panel, kStrip, more, 3);
    EXPECT_EQ(g->trace(2)->values.front(), 203);
    EXPECT_EQ(g->trace(2)->values.back(), 2007);

    EXPECT_EQ(SetTraceAttribute(panel, kStrip, 3, ATTR_TRACE_COLOR, 0x0000FF), 0);
    EXPECT_EQ(SetTraceAttribute(panel, kStrip, 1, ATTR_TRACE_VISIBLE, 0), 0);
    // Traces are numbered from 1 and the chart has three at this point, so 4 is refused.
    EXPECT_LT(SetTraceAttribute(panel, kStrip, 4, ATTR_TRACE_VISIBLE, 0), 0);
    EXPECT_FALSE(g->trace(1)->visible);
    EXPECT_EQ(g->trace(3)->color, 0x0000FF);

    EXPECT_EQ(ClearStripChart(panel, kStrip), 0);
    EXPECT_TRUE(g->trace(1)->values.empty());

    // The trend sets 7 traces and 101 points, then draws its whole history each pass.
    SetCtrlAttribute(panel, kStrip, ATTR_NUM_TRACES, 7);
    SetCtrlAttribute(panel, kStrip, ATTR_POINTS_PER_SCREEN, 101);
    // 700 values for 7 traces make 100 samples per call, one fewer than fit on the screen. Each
    // value equals its index, so a kept value tells which sample and trace it came from.
    std::vector<double> hist(700);
    for (int i = 0; i < 700; ++i) hist[i] = i;
    PlotStripChart(panel, kStrip, hist.data(), 700);
    // The second call appends to the first, giving 200 samples of which 101 are kept: the last
    // sample of the first call and all 100 of the second. Trace 1 therefore starts with hist[99 *
    // 7] = 693, and trace 7 ends with hist[699].
    PlotStripChart(panel, kStrip, hist.data(), 700);
    EXPECT_EQ(g->numTraces(), 7);
    EXPECT_EQ(g->trace(7)->values.size(), 101u);
    EXPECT_EQ(g->trace(7)->values.back(), 699);
    EXPECT_EQ(g->trace(1)->values.front(), 7 * 99);  // 101 newest of 200 samples
}

TEST_F(QtProviderTest, FixturePanelRendersToPng) {
    // Fill the panel the way a running station would, then save what it looks like.
    SetCtrlVal(panel, kDisplay, 12.345);
    SetCtrlVal(panel, kToggle, 1);
    SetCtrlVal(panel, kLed, 1);
    SetCtrlVal(panel, kTextBox, "RECORDER ACTIVE\nAPPEND DATA ...");
    SetCtrlVal(panel, kString, "RECORD.DAT");
    std::vector<double> x(100), sig(100), thd(100, 128);
    for (int i = 0; i < 100; ++i) {
        x[i] = i;
        // The signal drops to 40 for samples 31 to 59 and is 220 elsewhere, so it crosses the
        // constant 128 line twice and gives the step style vertical edges to draw.
        sig[i] = (i > 30 && i < 60) ? 40 : 220;
    }
    PlotXY(panel, kGraph, x.data(), sig.data(), 100, VAL_THIN_STEP, VAL_NO_POINT, VAL_SOLID,
           VAL_RED);
    PlotXY(panel, kGraph, x.data(), thd.data(), 100, VAL_THIN_STEP, VAL_NO_POINT, VAL_SOLID,
           VAL_DK_GREEN);
    PlotRectangle(panel, kGraph, 40, 0, 50, 60, VAL_TRANSPARENT, VAL_GREEN);
    SetGraphCursor(panel, kGraph, 1, 45, 128);
    std::vector<double> trend;
    // Trace t alternates between 2 + 3t and 3 + 3t, that is 2 and 3, 5 and 6, 8 and 9, so the
    // three curves never overlap in the picture.
    for (int s = 0; s < 5; ++s)
        for (int t = 0; t < 3; ++t) trend.push_back(2 + 3 * t + (s % 2));
    PlotStripChart(panel, kStrip, trend.data(), static_cast<int>(trend.size()));

    const QString dir = QString(KVEX_BINARY_DIR) + "/artifacts";
    QDir().mkpath(dir);
    QImage shot = provider->panelWidget(panel)->grab().toImage();
    // A grabbed pixmap is measured in device pixels, so this size holds for a display scale factor
    // of 1.
    ASSERT_EQ(shot.size(), QSize(560, 420));
    ASSERT_TRUE(shot.save(dir + "/qt_fixture_panel.png"));
    // The step line is drawn in red where the signal is, and the band in green.
    GraphWidget* g = provider->graphWidget(panel, kGraph);
    QImage graph = g->grab().toImage();
    int red = 0, green = 0;
    for (int yy = 0; yy < graph.height(); ++yy)
        for (int xx = 0; xx < graph.width(); ++xx) {
            QRgb p = graph.pixel(xx, yy);
            // The comparison is exact, so pixels blended by antialiasing do not count. The
            // threshold of 100 below must be met by pure red and pure green pixels alone.
            red += p == qRgb(255, 0, 0);
            green += p == qRgb(0, 255, 0);
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(green, 100);
}

TEST_F(QtProviderTest, StationResourcePanelsRenderToPng) {
    std::string res = FindResourceFile(kLayoutResourceName);
    // The resource is optional, so a checkout or machine without it skips the test instead of
    // failing.
    if (res.empty()) GTEST_SKIP() << "layout resource not present";
    LayoutResource layout;
    std::string error;
    ASSERT_TRUE(LoadLayoutResource(res, &layout, &error)) << error;
    const QString dir = QString(KVEX_BINARY_DIR) + "/artifacts";
    QDir().mkpath(dir);
    // Every panel loads, as top level, and renders.
    for (const auto& p : layout.panels) {
        SCOPED_TRACE(p.number);
        int h = LoadPanel(0, res, p.number);
        ASSERT_GT(h, 0);
        QImage shot = provider->panelWidget(h)->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        // The file is there for a person to look at. Its saving is not checked, and the null check
        // above is what decides the result.
        shot.save(QString("%1/qt_resource_panel_%2.png").arg(dir).arg(p.number));
        DiscardPanel(h);
    }
}

namespace {

// A graph with scales and axis names, like the video graphs.
ControlDef VideoLikeGraph() {
    // Fields not set here keep the defaults of ControlDef, including the lower ends of both axes.
    ControlDef def;
    def.kind = CtrlKind::Graph;
    def.graph.xmax = 100;
    def.graph.ymax = 256;
    def.graph.xname = "pixel";
    def.graph.yname = "ADC";
    return def;
}

}  // namespace

// The background, scales and names are drawn once and reused; every change to them must
// show exactly as on a graph that had it from the start.
TEST_F(QtProviderTest, ScaleAndNameChangesShowAsOnAFreshGraph) {
    const ControlDef def = VideoLikeGraph();
    const double x[] = {0, 50, 100}, y[] = {10, 200, 30};

    // Each change must be visible at the starting size and scales, because the test also requires
    // the picture to differ from the one before. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    struct Change {
        const char* name;
        void (*apply)(GraphWidget&);
    } changes[] = {
        {"left axis range", [](GraphWidget& g) { g.setAxis(VAL_LEFT_YAXIS, VAL_MANUAL, 0, 4096); }},
        {"x axis range", [](GraphWidget& g) { g.setAxis(VAL_XAXIS, VAL_MANUAL, 1, 4096); }},
        {"x name", [](GraphWidget& g) { g.setXName("time"); }},
        {"y name", [](GraphWidget& g) { g.setYName("Meas.-Value / [mm]"); }},
        {"y precision", [](GraphWidget& g) { g.setYPrecision(3); }},
        {"title", [](GraphWidget& g) { g.setTitle("MASTER"); }},
        {"size", [](GraphWidget& g) { g.resize(260, 150); }},
        {"font",
         [](GraphWidget& g) {
             QFont f = g.font();
             f.setPixelSize(15);
             g.setFont(f);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // The two graphs differ in one respect: seen is drawn before the change and so has its
        // background already stored, while fresh is drawn for the first time afterwards. A change
        // that fails to renew the stored background makes their pictures differ.
        GraphWidget seen(def, false, nullptr), fresh(def, false, nullptr);
        for (GraphWidget* g : {&seen, &fresh}) {
            g->resize(300, 200);
            g->addXY(x, y, 3, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, VAL_RED);
        }
        const QImage before = seen.grab().toImage();
        c.apply(seen);
        c.apply(fresh);
        const QImage after = seen.grab().toImage();
        // Without this check a change that has no effect on either graph would pass the comparison
        // with the fresh one.
        EXPECT_TRUE(after != before) << "the change shows nothing";
        EXPECT_TRUE(after == fresh.grab().toImage()) << "the old scales are still shown";
    }
}

// New data repaints the plot alone while the scales stay; when they follow the data the
// whole graph is repainted. Either way the screen then shows what a fresh graph shows.
TEST_F(QtProviderTest, NewDataRepaintsOnlyThePlotUnlessTheScalesFollowIt) {
    // Adds up the regions of the paint events sent to the watched widget. Returning false lets
    // each event go on to the widget, which still paints itself as usual.
    struct PaintLog : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    };
    const ControlDef def = VideoLikeGraph();
    const double x[] = {0, 50, 100}, low[] = {10, 200, 30}, high[] = {10, 900, 30};
    // The member whole says whether the margins must be repainted too. The data in low spans 10 to
    // 200 and in high 10 to 900, so adding low again leaves an autoscaled axis alone and adding
    // high stretches it. A manual axis stays at 0 to 256 either way.
    struct Case {
        const char* name;
        int mode;
        const double* next;
        bool whole;
    } cases[] = {
        {"manual scales", VAL_MANUAL, high, false},
        {"autoscaled, the same extent", VAL_AUTOSCALE, low, false},
        {"autoscaled, a wider extent", VAL_AUTOSCALE, high, true},
    };
    // Runs the event loop until done() holds, for at most 200 rounds. A condition that never holds
    // uses up all the rounds, which serves below to let pending events settle.
    auto pump = [](const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphWidget shown(def, false, nullptr), fresh(def, false, nullptr);
        for (GraphWidget* g : {&shown, &fresh}) {
            g->resize(300, 200);
            g->setAxis(VAL_LEFT_YAXIS, c.mode, 0, 256);
            g->addXY(x, low, 3, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, VAL_RED);
        }
        PaintLog log;
        shown.installEventFilter(&log);
        shown.show();
        pump([&] { return !log.region.isEmpty(); });
        ASSERT_FALSE(log.region.isEmpty()) << "never painted";
        // Showing a window can cause more than one paint. Late ones have to arrive before the log
        // is cleared, or they would be counted as caused by the new data.
        pump([] { return false; });
        log.region = QRegion();

        shown.addXY(x, c.next, 3, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, VAL_BLACK);
        fresh.addXY(x, c.next, 3, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, VAL_BLACK);
        pump([&] { return !log.region.isEmpty(); });
        ASSERT_FALSE(log.region.isEmpty()) << "the new plot was not painted";
        // The point (1, 1) lies in the margin outside the plot area, so it is in the painted
        // region when the whole graph was repainted and not when the plot alone was.
        EXPECT_EQ(log.region.contains(QPoint(1, 1)), c.whole)
            << "painted " << log.region.rectCount() << " rects";

        // This reads the pixels already on the screen. Calling grab() on the shown graph would
        // paint it afresh and hide any part that the partial repaint had left out of date.
        const QImage screen = shown.screen()
                                  ->grabWindow(shown.winId())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        // QImage comparison also looks at the pixel format, so both pictures are brought to the
        // same one first.
        const QImage expected = fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(screen == expected) << "the screen differs from a fresh graph";
    }
}

// A held trend: the wheel, a dragged box and a Shift drag change only what is shown,
// and only while held; letting go returns to the chart's own axes.
TEST_F(QtProviderTest, HeldStripChartZoomsAndPansUnderTheMouseOnly) {
    GraphWidget* g = provider->graphWidget(panel, kStrip);
    ASSERT_NE(g, nullptr);
    // With 101 points per screen the x axis runs from 0 to 100, the range expected while the chart
    // is live.
    SetCtrlAttribute(panel, kStrip, ATTR_POINTS_PER_SCREEN, 101);
    ASSERT_EQ(SetAxisScalingMode(panel, kStrip, VAL_LEFT_YAXIS, VAL_MANUAL, 40.0, 60.0), 0);
    // The fixed size makes the mouse positions below meaningful: (200, 100) is the centre, and
    // (100, 50) to (300, 150) covers the middle half in each direction.
    g->resize(400, 200);
    const QPoint mid(200, 100);
    // A delta of 120 is one notch of a usual wheel. sendEvent delivers it directly, so the new
    // range can be read as soon as the lambda returns.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(mid), g->mapToGlobal(QPointF(mid)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(g, &e);
    };
    // The order is x low, x high, y low, y high, so [1] - [0] is the visible width and [3] - [2]
    // the visible height.
    auto shown = [&] {
        double x0, x1, y0, y1;
        g->axisRange(VAL_XAXIS, &x0, &x1);
        g->axisRange(VAL_LEFT_YAXIS, &y0, &y1);
        return std::vector<double>{x0, x1, y0, y1};
    };

    wheel(120);  // live: the wheel does nothing
    EXPECT_EQ(shown(), (std::vector<double>{0, 100, 40, 60}));
    EXPECT_FALSE(g->frozen());

    ASSERT_EQ(SetGraphViewFrozen(panel, kStrip, 1), 0);
    // Holding the chart does not change the view by itself. It starts from the live axes.
    EXPECT_EQ(shown(), (std::vector<double>{0, 100, 40, 60}));
    wheel(120);
    const std::vector<double> closer = shown();
    // One notch must narrow x from 100 to below 81 and y from 20 to below 16.2, so both axes zoom
    // together.
    EXPECT_LT(closer[1] - closer[0], 100.0 * 0.81);
    EXPECT_LT(closer[3] - closer[2], 20.0 * 0.81);

    // A box from a quarter to three quarters of the widget.
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTest::mouseMove(g, QPoint(300, 150));
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    const std::vector<double> boxed = shown();
    EXPECT_LT(boxed[1] - boxed[0], closer[1] - closer[0]);
    EXPECT_GT(boxed[0], closer[0]);

    // Dragging with Shift moves the picture: the x range keeps its width.
    QTest::mousePress(g, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 100));
    QTest::mouseMove(g, QPoint(250, 100));
    QTest::mouseRelease(g, Qt::LeftButton, Qt::ShiftModifier, QPoint(250, 100));
    const std::vector<double> panned = shown();
    // Both ends are shifted in floating point, so the widths are compared with a small tolerance.
    EXPECT_NEAR(panned[1] - panned[0], boxed[1] - boxed[0], 1e-9);
    EXPECT_LT(panned[0], boxed[0]);  // dragged right: earlier samples come in

    // The station's own scaling while held does not take the picture away.
    SetAxisScalingMode(panel, kStrip, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 10.0);
    // The call is made while the chart is held, and the four limits must stay exactly as the drag
    // left them.
    EXPECT_EQ(shown(), panned);

    ASSERT_EQ(SetGraphViewFrozen(panel, kStrip, 0), 0);
    // The y range is the 0 to 10 set during the hold, not the 40 to 60 from before it. Scaling
    // calls made while held are remembered and take effect on release.
    EXPECT_EQ(shown(), (std::vector<double>{0, 100, 0, 10}));
}

TEST_F(QtProviderTest, PicturesOfAControlAndOfThePanelHaveTheirSizes) {
    const QString dir = QDir::tempPath() + "/kvex_qt_pictures";
    QDir().mkpath(dir);
    const std::string strip = (dir + "/strip.png").toStdString();
    const std::string whole = (dir + "/panel.png").toStdString();
    ASSERT_EQ(SaveCtrlImage(panel, kStrip, strip), 0);
    // Control number 0 selects the whole panel instead of one control.
    ASSERT_EQ(SaveCtrlImage(panel, 0, whole), 0);
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(panel, kStrip, &top, &left, &height, &width);
    const QImage s(QString::fromStdString(strip));
    ASSERT_FALSE(s.isNull());
    // The bounding rectangle is returned with height before width, while QSize takes width first.
    EXPECT_EQ(s.size(), QSize(width, height));
    double pw = 0, ph = 0;
    GetPanelAttribute(panel, ATTR_PANEL_WIDTH, &pw);
    GetPanelAttribute(panel, ATTR_PANEL_HEIGHT, &ph);
    const QImage p(QString::fromStdString(whole));
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(p.size(), QSize(static_cast<int>(pw), static_cast<int>(ph)));
    EXPECT_LT(SaveCtrlImage(panel, 999, strip), 0);
    // The missing folders are not created for the caller. The save reports a negative result, as
    // it does for the unknown control 999.
    EXPECT_LT(SaveCtrlImage(panel, kStrip, dir.toStdString() + "/no/such/folder/x.png"), 0);
    QDir(dir).removeRecursively();
}
