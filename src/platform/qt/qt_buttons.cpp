// Adapters of the buttons and lamps: command, toggle, radio and binary switch, LED.
#include <QCheckBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_impl.h"

namespace kvex {

namespace {

// Buttons that carry their label on them.
bool showLabel(QtCtrl& c, int attr) {
    // Returning false tells the caller that the attribute was not dealt with here. The cast needs
    // a widget derived from QAbstractButton, as the adapters that call this build.
    if (attr != ATTR_LABEL_TEXT) return false;
    static_cast<QAbstractButton*>(c.w.data())->setText(toQ(c.m.def().label));
    return true;
}

class CommandAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink& link) override {
        const ControlDef& d = c.m.def();
        auto* b = new QPushButton(toQ(d.label), parent);
        b->setFocusPolicy(Qt::StrongFocus);
        if (!d.image.empty()) {
            QPixmap pix(toQ(FindResourceFile(d.image)));
            // An image that cannot be loaded leaves a plain button with its label.
            if (!pix.isNull()) {
                b->setIcon(QIcon(pix));
                // The icon is 8 pixels smaller than the control in both directions, which leaves
                // room for the button's border.
                b->setIconSize(QSize(d.width - 8, d.height - 8));
            }
        }
        // The link is captured by value, so it outlives this call. With the button as context, the
        // connection ends when the button is destroyed.
        QObject::connect(b, &QPushButton::clicked, b, [link] { link.send(EVENT_COMMIT); });
        return b;
    }
    void restyle(QtCtrl& c) override {
        QPalette pal = c.w->palette();
        // A negative command colour means none is set, and the light grey is used.
        const QColor back = toColor(c.m.cmdColor() >= 0 ? c.m.cmdColor() : 0xE0E0E0);
        pal.setColor(QPalette::Button, back);
        SetTextColor(pal, QPalette::ButtonText, toColor(c.m.def().textColor), back);
        c.w->setPalette(pal);
    }
    bool showAttr(QtCtrl& c, int attr) override { return showLabel(c, attr); }
};

// Its text and colour follow its state: the label when on, the off text when off.
class ToggleAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink& link) override {
        auto* b = new QPushButton(parent);
        b->setCheckable(true);
        // Set before the signals are connected, so that the starting state is not reported as a
        // change.
        b->setChecked(c.m.value() != 0);
        // Qt emits toggled for changes by the user and by setChecked alike, but clicked only for a
        // click. A click therefore sends the value change first and the commit after it.
        QObject::connect(b, &QPushButton::toggled, b, [link](bool on) {
            if (QtCtrl* cc = link.ctrl()) {
                // The model takes the value before the event goes out, so that a handler reads the
                // new state.
                cc->m.takeValue(on);
                cc->view->restyle(*cc);
            }
            link.send(EVENT_VAL_CHANGED);
        });
        QObject::connect(b, &QPushButton::clicked, b, [link] { link.send(EVENT_COMMIT); });
        return b;
    }
    void showValue(QtCtrl& c) override {
        static_cast<QPushButton*>(c.w.data())->setChecked(c.m.value() != 0);
        // setChecked emits nothing when the state is already right, so the look is brought up to
        // date here in any case.
        restyle(c);
    }
    void restyle(QtCtrl& c) override {
        const ControlDef& d = c.m.def();
        auto* b = static_cast<QPushButton*>(c.w.data());
        const bool on = c.m.value() != 0;
        // A button without an off text shows its label in both states.
        b->setText(toQ(on || d.offText.empty() ? d.label : d.offText));
        const int col = on ? (d.onColor >= 0 ? d.onColor : 0xA0DC42)
                           : (d.offColor >= 0 ? d.offColor : 0xE0E0E0);
        // The text is set above this check because it can change while the colours do not; setting
        // the palette is skipped when the same colours are already shown.
        if (shown_ && col == shownColor_ && d.textColor == shownText_) return;
        QPalette pal = b->palette();
        pal.setColor(QPalette::Button, toColor(col));
        SetTextColor(pal, QPalette::ButtonText, toColor(d.textColor), toColor(col));
        b->setPalette(pal);
        shown_ = true;
        shownColor_ = col;
        shownText_ = d.textColor;
    }
    bool showAttr(QtCtrl& c, int attr) override {
        if (attr != ATTR_LABEL_TEXT) return false;
        restyle(c);
        return true;
    }

private:
    // Until the first restyle the two remembered colours mean nothing. They belong to one button,
    // so an adapter cannot be shared between controls.
    bool shown_ = false;
    int shownColor_ = 0, shownText_ = 0;
};

class SwitchAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink& link) override {
        const ControlDef& d = c.m.def();
        QAbstractButton* b;
        if (d.kind == CtrlKind::RadioButton) {
            auto* r = new QRadioButton(toQ(d.label), parent);
            // Otherwise Qt would uncheck the other radio buttons with the same parent.
            r->setAutoExclusive(false);  // the station keeps its groups itself
            b = r;
        } else {
            b = new QCheckBox(toQ(d.label), parent);
        }
        b->setChecked(c.m.value() != 0);
        QObject::connect(b, &QAbstractButton::toggled, b, [link](bool on) {
            // As with the toggle button, the model is updated before the event is sent. No restyle
            // is needed, because Qt draws the check mark itself.
            if (QtCtrl* cc = link.ctrl()) cc->m.takeValue(on);
            link.send(EVENT_VAL_CHANGED);
        });
        QObject::connect(b, &QAbstractButton::clicked, b, [link] { link.send(EVENT_COMMIT); });
        return b;
    }
    void showValue(QtCtrl& c) override {
        static_cast<QAbstractButton*>(c.w.data())->setChecked(c.m.value() != 0);
    }
    void restyle(QtCtrl& c) override { StyleInput(c); }
    bool showAttr(QtCtrl& c, int attr) override { return showLabel(c, attr); }
};

// A lamp: a filled circle in its on or off colour.
class LampWidget : public QWidget {
public:
    explicit LampWidget(QWidget* parent) : QWidget(parent) {}
    bool on = false;
    QColor onColor{0x20, 0xD0, 0x20}, offColor{0x50, 0x50, 0x50};

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The pixel left free on each side keeps the outline inside the widget. The circle sits at
        // the left and is centred in height: 60 by 20 gives a diameter of 18 at (1, 1).
        int d = std::min(width(), height()) - 2;
        QRectF r(1, (height() - d) / 2.0, d, d);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        p.setBrush(on ? onColor : offColor);
        p.drawEllipse(r);
    }
};

class LedAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl&, QWidget* parent, const CtrlLink&) override {
        return new LampWidget(parent);
    }
    // State and colours take the same path, so one comparison covers both.
    void showValue(QtCtrl& c) override { restyle(c); }
    void restyle(QtCtrl& c) override {
        const ControlDef& d = c.m.def();
        auto* l = static_cast<LampWidget*>(c.w.data());
        const bool on = c.m.value() != 0;
        // A negative colour in the layout keeps the one the lamp has, which at first is its
        // built-in default.
        const QColor onColor = d.onColor >= 0 ? toColor(d.onColor) : l->onColor;
        const QColor offColor = d.offColor >= 0 ? toColor(d.offColor) : l->offColor;
        // A lamp set to what it shows is not painted again.
        if (on == l->on && onColor == l->onColor && offColor == l->offColor) return;
        l->on = on;
        l->onColor = onColor;
        l->offColor = offColor;
        l->update();
    }
    bool hasCaption() const override { return true; }
};

}  // namespace

// Creates a new adapter for each call. Kinds that are not buttons or lamps give null, which the
// caller has to check for.
std::unique_ptr<CtrlAdapter> MakeButtonAdapter(CtrlKind kind) {
    switch (kind) {
        case CtrlKind::CommandButton:
        case CtrlKind::PictureButton:
            return std::make_unique<CommandAdapter>();
        case CtrlKind::ToggleButton:
            return std::make_unique<ToggleAdapter>();
        case CtrlKind::RadioButton:
        case CtrlKind::BinarySwitch:
            return std::make_unique<SwitchAdapter>();
        case CtrlKind::Led:
            return std::make_unique<LedAdapter>();
        default:
            return nullptr;
    }
}

}  // namespace kvex
