// Adapters of the drawn and silent controls: graph and strip chart, picture,
// decoration, timer.
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cmath>

#include "platform/qt/graph_widget.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_impl.h"

namespace kvex {

namespace {

// One adapter serves both the plain graph and the strip chart: the boolean handed to GraphWidget
// is the only difference made between them here. Later changes arrive one attribute at a time
// through showAttr(), which reads the current value from the control's model and hands it to the
// widget.
class GraphAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink&) override {
        const ControlDef& d = c.m.def();
        auto* g = new GraphWidget(d, d.kind == CtrlKind::StripChart, parent);
        g->setTitle(toQ(d.label));
        return g;
    }
    void restyle(QtCtrl& c) override {
        // Works on a copy of the palette, so every role other than WindowText keeps its colour.
        QPalette pal = c.w->palette();
        pal.setColor(QPalette::WindowText, toColor(c.m.def().textColor));
        c.w->setPalette(pal);
    }
    // Returns true once the attribute has been passed on, and false, with the widget untouched,
    // for one that is not in the list.
    bool showAttr(QtCtrl& c, int attr) override {
        // The cast is unchecked: c.w must hold the widget that build() returned.
        auto* g = static_cast<GraphWidget*>(c.w.data());
        const GraphDef& d = c.m.def().graph;
        switch (attr) {
            case ATTR_NUM_TRACES:
                g->setNumTraces(d.traces);
                return true;
            case ATTR_POINTS_PER_SCREEN:
                g->setPointsPerScreen(d.pointsPerScreen);
                return true;
            case ATTR_YPRECISION:
                g->setYPrecision(d.yprecision);
                return true;
            case ATTR_XPRECISION:
                g->setXPrecision(d.xprecision);
                return true;
            case ATTR_ACTIVE_YAXIS:
                // Unlike its neighbours, this value comes from the model itself and not from the
                // graph definition.
                g->setActiveYAxis(c.m.activeYAxis());
                return true;
            case ATTR_LABEL_TEXT:
                g->setTitle(toQ(c.m.def().label));
                return true;
            case ATTR_XNAME:
                g->setXName(d.xname);
                return true;
            case ATTR_YNAME:
                g->setYName(d.yname);
                return true;
            default:
                return false;
        }
    }
};

// The picture is loaded once, in build(); a control without an image name becomes an empty label.
class PictureAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink&) override {
        auto* l = new QLabel(parent);
        l->setAlignment(Qt::AlignCenter);
        if (!c.m.def().image.empty()) l->setPixmap(QPixmap(toQ(FindResourceFile(c.m.def().image))));
        return l;
    }
};

// A framed, filled area.
class DecorationWidget : public QWidget {
public:
    explicit DecorationWidget(QWidget* parent) : QWidget(parent) {}
    // Negative means not set: no fill is painted and the outline falls back to grey.
    int fill = -1, frame = -1;
    QString label;  // drawn in the middle: the idle sign, a decade field's digit
    QColor textColor{0x30, 0x30, 0x30};

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A one-pixel outline reaches one pixel beyond its rectangle's width and height. For a 100
        // by 20 widget the rectangle is 99 by 19, which puts the right and bottom lines on the
        // last visible pixels.
        QRect r = rect().adjusted(0, 0, -1, -1);
        // Painted first, so that the outline and the label stay on top of it.
        if (fill >= 0 && fill < VAL_TRANSPARENT) p.fillRect(r, toColor(fill));
        p.setPen(frame >= 0 && frame < VAL_TRANSPARENT ? toColor(frame) : QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(r);
        if (!label.isEmpty()) {
            p.setPen(textColor);
            p.drawText(rect(), Qt::AlignCenter, label);
        }
    }
};

class DecorationAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl&, QWidget* parent, const CtrlLink&) override {
        auto* w = new DecorationWidget(parent);
        // Goes beneath the siblings that already exist, so the area does not cover controls lying
        // on it.
        w->lower();
        return w;
    }
    void restyle(QtCtrl& c) override {
        const ControlDef& d = c.m.def();
        auto* dw = static_cast<DecorationWidget*>(c.w.data());
        // A set frame colour fills the area as well. With frameColor -1 the background colour
        // fills it, and paintEvent() draws the grey outline.
        const int fill = d.frameColor >= 0 ? d.frameColor : d.bgColor;
        const QString label = toQ(d.label);
        const QColor text = toColor(d.textColor);
        // Compares with what the widget already shows, so a restyle that changes nothing costs no
        // repaint.
        if (fill == dw->fill && d.frameColor == dw->frame && label == dw->label &&
            text == dw->textColor)
            return;
        dw->fill = fill;
        dw->frame = d.frameColor;
        dw->label = label;
        dw->textColor = text;
        dw->update();
    }
};

// Holds the timer on a widget that is never shown.
class TimerAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink& link) override {
        const ControlDef& d = c.m.def();
        auto* w = new QWidget(parent);
        auto* t = new QTimer(w);
        t->setInterval(static_cast<int>(std::lround(d.interval * 1000)));
        // The link is captured by value and outlives this call. With w as the context object, the
        // connection ends when w is destroyed, and the timer goes with it as its child.
        QObject::connect(t, &QTimer::timeout, w, [link] { link.tick(); });
        c.timer = t;
        if (d.enabled) t->start();
        return w;
    }
    bool showAttr(QtCtrl& c, int attr) override {
        const ControlDef& d = c.m.def();
        switch (attr) {
            case ATTR_VISIBLE:
                return true;  // never shown
            case ATTR_INTERVAL:
                // Seconds become whole milliseconds, at least one: 0.25 gives 250, while 0.0002
                // rounds to 0 and is raised to 1. A zero interval would fire on every turn of the
                // event loop.
                c.timer->setInterval(std::max(1, static_cast<int>(std::lround(d.interval * 1000))));
                return true;
            case ATTR_ENABLED:
                // Starting a timer that already runs begins its interval anew.
                if (d.enabled)
                    c.timer->start();
                else
                    c.timer->stop();
                return true;
            default:
                return false;
        }
    }
};

}  // namespace

// Makes a new adapter on each call, owned by the caller. A kind not handled here gives null, which
// the caller must check for.
std::unique_ptr<CtrlAdapter> MakeShapeAdapter(CtrlKind kind) {
    switch (kind) {
        case CtrlKind::Graph:
        case CtrlKind::StripChart:
            return std::make_unique<GraphAdapter>();
        case CtrlKind::Picture:
            return std::make_unique<PictureAdapter>();
        case CtrlKind::Decoration:
            return std::make_unique<DecorationAdapter>();
        case CtrlKind::Timer:
            return std::make_unique<TimerAdapter>();
        default:
            return nullptr;
    }
}

}  // namespace kvex
