// Panels and controls of the Qt provider.
#include "platform/qt/qt_provider.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/control_model.h"
#include "platform/qt/graph_widget.h"
#include "platform/qt/qt_impl.h"

namespace kvex {

// ---- text and colour at the widget boundary -----------------------------------------

QString toQ(const std::string& s) {
    QString u = QString::fromUtf8(s.data(), static_cast<int>(s.size()));
    if (!u.contains(QChar::ReplacementCharacter)) return u;
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

std::string fromQ(const QString& s) {
    for (QChar ch : s)
        if (ch.unicode() > 0xFF) return s.toStdString();
    QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

QColor toColor(int c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

namespace {

QString cssColor(int c) { return toColor(c).name(); }

// Kinds whose label stands beside the control rather than on it.
bool hasCaption(CtrlKind k) {
    switch (k) {
        case CtrlKind::NumericEntry:
        case CtrlKind::NumericDisplay:
        case CtrlKind::StringEntry:
        case CtrlKind::TextBox:
        case CtrlKind::Ring:
        case CtrlKind::Slider:
        case CtrlKind::Led:
            return true;
        default:
            return false;
    }
}

QString formatNumber(double v, int precision) { return toQ(ctrl_rules::NumberText(v, precision)); }

// A text colour for the enabled look; a dimmed control shows it greyed towards its
// background, so that dimming is visible whatever colours the station chose.
void setTextColor(QPalette& pal, QPalette::ColorRole role, const QColor& text, const QColor& back) {
    pal.setColor(QPalette::Active, role, text);
    pal.setColor(QPalette::Inactive, role, text);
    pal.setColor(
        QPalette::Disabled, role,
        QColor((text.red() * 2 + back.red() * 3) / 5, (text.green() * 2 + back.green() * 3) / 5,
               (text.blue() * 2 + back.blue() * 3) / 5));
}

// Captions stay one calm size whatever the size of the value under them.
int captionPixelSize(int controlSize) { return std::clamp(controlSize - 1, 10, 12); }
constexpr int kCaptionColor = 0x303030;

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
        int d = std::min(width(), height()) - 2;
        QRectF r(1, (height() - d) / 2.0, d, d);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        p.setBrush(on ? onColor : offColor);
        p.drawEllipse(r);
    }
};

// A framed, filled area.
class DecorationWidget : public QWidget {
public:
    explicit DecorationWidget(QWidget* parent) : QWidget(parent) {}
    int fill = -1, frame = -1;
    QString label;  // drawn in the middle: the idle sign, a decade field's digit
    QColor textColor{0x30, 0x30, 0x30};

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QRect r = rect().adjusted(0, 0, -1, -1);
        if (fill >= 0 && fill < VAL_TRANSPARENT) p.fillRect(r, toColor(fill));
        p.setPen(frame >= 0 && frame < VAL_TRANSPARENT ? toColor(frame) : QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(r);
        if (!label.isEmpty()) {
            p.setPen(textColor);
            p.drawText(rect(), Qt::AlignCenter, label);
        }
    }
};

// A slide with its value shown beside it.
class SliderWidget : public QWidget {
public:
    explicit SliderWidget(QWidget* parent) : QWidget(parent) {
        slider = new QSlider(width() >= height() ? Qt::Horizontal : Qt::Vertical, this);
        readout = new QLabel(this);
        readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    QSlider* slider;
    QLabel* readout;
    double scale = 1;

protected:
    void resizeEvent(QResizeEvent*) override {
        const int rw = std::min(48, width() / 3);
        slider->setOrientation(Qt::Horizontal);
        slider->setGeometry(0, 0, width() - rw - 4, height());
        readout->setGeometry(width() - rw, 0, rw, height());
    }
};

// Panels: the close box and a right double-click go to the panel callback, and the
// window stays open until the station decides.
class PanelWidget : public QWidget {
public:
    PanelWidget(QtProvider::Impl* d, int handle, QWidget* parent)
        : QWidget(parent), d_(d), handle_(handle) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // A sub-panel or pop-up is set off from its parent by a thin grey frame.
        if (!parentWidget()) return;
        QPainter p(this);
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        d_->deliverPanel(handle_, EVENT_CLOSE, 0, 0);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton)
            d_->deliverPanel(handle_, EVENT_RIGHT_DOUBLE_CLICK, e->position().toPoint().y(),
                             e->position().toPoint().x());
    }

private:
    QtProvider::Impl* d_;
    int handle_;
};

double sliderScale(int precision) { return std::pow(10.0, std::clamp(precision, 0, 6)); }

// The range a control shows: its own, widened to a value set from code outside it, so
// that the value is shown as it is rather than cut to the range.
std::pair<double, double> shownRange(const ControlDef& d, double value) {
    return {std::min({d.min, d.max, value}), std::max({d.min, d.max, value})};
}

// The slide's steps are ints: wide ranges are cut to what they can hold.
void setSliderRange(SliderWidget& s, const ControlDef& d, double value) {
    const double limit = 2e9 / s.scale;
    const auto [lo, hi] = shownRange(d, value);
    s.slider->setRange(static_cast<int>(std::lround(std::clamp(lo, -limit, limit) * s.scale)),
                       static_cast<int>(std::lround(std::clamp(hi, -limit, limit) * s.scale)));
}

}  // namespace

// ---- event delivery --------------------------------------------------------------------

int QtProvider::Impl::deliverCtrl(int panel, int control, int event, int d1, int d2) {
    QtCtrl* c = ctrl(panel, control);
    if (!c || c->m.def().callback.empty()) return 0;
    CtrlCallbackPtr cb = FindCtrlCallback(c->m.def().callback);
    if (!cb) return 0;
    return cb(panel, control, event, nullptr, d1, d2);
}

int QtProvider::Impl::deliverPanel(int handle, int event, int d1, int d2) {
    QtPanel* p = panel(handle);
    if (!p) return 0;
    PanelCallbackPtr cb = p->cbInstalled ? p->cb : FindPanelCallback(p->def.callback);
    void* data = p->cbInstalled ? p->cbData : nullptr;
    if (!cb) return 0;
    return cb(handle, event, data, d1, d2);
}

int QtEventFilter::deliverInput(int panel, int control, int event, int d1, int d2) {
    return hold_.deliver([&] { return d_->deliverCtrl(panel, control, event, d1, d2); },
                         [](HeldEvent held) {
                             // Posted, they reach their controls after the press that is
                             // still on its way.
                             if (held.first)
                                 QCoreApplication::postEvent(held.first, held.second.release());
                         });
}

bool QtEventFilter::eventFilter(QObject* obj, QEvent* ev) {
    const QEvent::Type t = ev->type();
    // A press callback that dispatches events (the dummy frame's write) would let a
    // release already queued behind it reach the button before the press has: an
    // instant tap would then never commit. Such input waits for the callback to end.
    if (hold_.holding() &&
        (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
         t == QEvent::MouseButtonDblClick || t == QEvent::KeyPress || t == QEvent::KeyRelease) &&
        obj->property("kvexPanel").isValid()) {
        hold_.hold(HeldEvent(obj, std::unique_ptr<QEvent>(ev->clone())));
        return true;
    }
    if (t == QEvent::MouseButtonRelease || t == QEvent::KeyRelease) {
        lastInput_ = nullptr;  // the press is over; whatever comes next is new
        return false;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick &&
        t != QEvent::KeyPress && t != QEvent::ContextMenu)
        return false;
    QVariant vp = obj->property("kvexPanel");
    if (!vp.isValid()) return false;
    const int panel = vp.toInt();
    const int control = obj->property("kvexCtrl").toInt();
    QWidget* w = qobject_cast<QWidget*>(obj);
    if (!w || !w->isEnabled()) return false;
    // Input sent straight at a hidden control cannot come from the operator.
    if (!w->isVisible()) return true;
    if (t == QEvent::ContextMenu) return true;  // right clicks belong to the station

    // A press a child ignored travels on to its parent within the same control:
    // deliver it once. The event's address alone is no proof, as a new event may
    // take the memory of one already gone.
    auto* ie = static_cast<QInputEvent*>(ev);
    if (ev == lastInput_ && ie->timestamp() == lastStamp_ && panel == lastPanel_ &&
        control == lastCtrl_)
        return false;
    lastInput_ = ev;
    lastStamp_ = ie->timestamp();
    lastPanel_ = panel;
    lastCtrl_ = control;

    QPointer<QObject> guard(obj);
    if (t == QEvent::KeyPress) {
        QtCtrl* c = d_->ctrl(panel, control);
        if (!c || c->w != w) {
            lastInput_ = nullptr;  // let it reach the control itself
            return false;
        }
        auto* ke = static_cast<QKeyEvent*>(ev);
        int key = ke->text().size() == 1 && ke->text()[0].unicode() < 0x100
                      ? ke->text()[0].unicode()
                      : ke->key();
        int r = deliverInput(panel, control, EVENT_KEYPRESS, key, 0);
        return !guard || r != 0;
    }
    auto* me = static_cast<QMouseEvent*>(ev);
    QPoint at;
    if (QtPanel* p = d_->panel(panel); p && p->w)
        at = p->w->mapFromGlobal(me->globalPosition().toPoint());
    if (me->button() == Qt::LeftButton) {
        // The press reaches the station before Qt acts on it (commit, toggle).
        int r = deliverInput(panel, control, EVENT_LEFT_CLICK, at.y(), at.x());
        return !guard || r != 0;
    }
    if (me->button() == Qt::RightButton) {
        deliverInput(
            panel, control,
            t == QEvent::MouseButtonDblClick ? EVENT_RIGHT_DOUBLE_CLICK : EVENT_RIGHT_CLICK, at.y(),
            at.x());
        return true;
    }
    return false;
}

void QtProvider::Impl::watch(QWidget* w, int panel, int control) {
    QList<QWidget*> all = w->findChildren<QWidget*>();
    all.prepend(w);
    for (QWidget* x : all) {
        x->setProperty("kvexPanel", panel);
        x->setProperty("kvexCtrl", control);
        x->installEventFilter(filter.get());
    }
}

// ---- construction ------------------------------------------------------------------------

QtProvider::QtProvider() : d_(std::make_unique<Impl>()) {
    d_->self = this;
    d_->clock.start();
    d_->filter = std::make_unique<QtEventFilter>(d_.get());
    d_->wake = std::make_unique<QTimer>();
    d_->wake->setInterval(kWakeMs);
    d_->wake->setTimerType(Qt::PreciseTimer);
    d_->wake->setSingleShot(true);  // its tick only ends the pass's sleep
    if (qApp) {
        if (auto* app = qobject_cast<QApplication*>(qApp)) {
            app->setQuitOnLastWindowClosed(false);
            if (QStyle* s = QStyleFactory::create("Fusion")) app->setStyle(s);
            // One family everywhere; the resource gives sizes and weights only.
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(12);
            app->setFont(f);
        }
    }
}

void QtProvider::setPortMap(std::map<int, std::string> map) { d_->portMap = std::move(map); }
void QtProvider::setPortResolver(std::function<std::string(int)> resolver) {
    d_->portResolver = std::move(resolver);
}

void QtProvider::setSerialByIdDir(std::function<std::string()> dir) {
    d_->serialByIdDir = std::move(dir);
}

void QtProvider::setProjectDir(std::string dir) { d_->projectDir = std::move(dir); }

QWidget* QtProvider::panelWidget(int panel) const {
    QtPanel* p = d_->panel(panel);
    return p ? p->w.data() : nullptr;
}

QWidget* QtProvider::ctrlWidget(int panel, int control) const {
    QtCtrl* c = d_->ctrl(panel, control);
    return c ? c->w.data() : nullptr;
}

GraphWidget* QtProvider::graphWidget(int panel, int control) const {
    return dynamic_cast<GraphWidget*>(ctrlWidget(panel, control));
}

void QtProvider::Impl::refreshToggle(QtCtrl& c) {
    const ControlDef& d = c.m.def();
    if (d.kind == CtrlKind::ToggleButton) {
        auto* b = static_cast<QPushButton*>(c.w.data());
        bool on = c.m.value() != 0;
        b->setText(toQ(on || d.offText.empty() ? d.label : d.offText));
        QPalette pal = b->palette();
        int col = on ? (d.onColor >= 0 ? d.onColor : 0xA0DC42)
                     : (d.offColor >= 0 ? d.offColor : 0xE0E0E0);
        pal.setColor(QPalette::Button, toColor(col));
        setTextColor(pal, QPalette::ButtonText, toColor(d.textColor), toColor(col));
        b->setPalette(pal);
    } else if (d.kind == CtrlKind::Led) {
        auto* l = static_cast<LampWidget*>(c.w.data());
        l->on = c.m.value() != 0;
        if (d.onColor >= 0) l->onColor = toColor(d.onColor);
        if (d.offColor >= 0) l->offColor = toColor(d.offColor);
        l->update();
    }
}

void QtProvider::Impl::refreshDisplay(QtCtrl& c) {
    if (c.m.kind() != CtrlKind::NumericDisplay) return;
    // The loops show the same figures many times a second; an unchanged text is not
    // laid out and painted again.
    auto* e = static_cast<QLineEdit*>(c.w.data());
    const QString text = formatNumber(c.m.value(), c.m.def().precision);
    if (e->text() != text) e->setText(text);
}

void QtProvider::Impl::fitText(QtCtrl& c) {
    if (c.m.kind() != CtrlKind::TextMessage || !c.w) return;
    // A label never cuts its text off: it grows to fit, and a run-time label takes
    // exactly its text's size.
    c.w->ensurePolished();
    QSize hint = c.w->sizeHint();
    QSize now = c.w->size();
    QSize want = c.sizeToText ? hint : now.expandedTo(hint);
    if (want != now) {
        c.w->resize(want);
        c.m.setGeometry(c.m.def().top, c.m.def().left, want.height(), want.width());
    }
}

void QtProvider::Impl::restyle(QtCtrl& c) {
    const ControlDef& d = c.m.def();
    QWidget* w = c.w;
    if (!w) return;
    // Text sizes are pixel heights, as the layout's fixed positions were measured in;
    // point sizes would grow with the screen's DPI and run into the neighbours.
    QFont f = w->font();
    f.setPixelSize(std::max(1, d.fontSize));
    f.setBold(d.bold);
    w->setFont(f);
    if (c.caption) {
        QFont cf = c.caption->font();
        cf.setPixelSize(captionPixelSize(d.fontSize));
        cf.setBold(false);
        c.caption->setFont(cf);
        QPalette cp = c.caption->palette();
        cp.setColor(QPalette::WindowText, toColor(kCaptionColor));
        c.caption->setPalette(cp);
    }
    switch (d.kind) {
        case CtrlKind::CommandButton:
        case CtrlKind::PictureButton: {
            QPalette pal = w->palette();
            const QColor back = toColor(c.m.cmdColor() >= 0 ? c.m.cmdColor() : 0xE0E0E0);
            pal.setColor(QPalette::Button, back);
            setTextColor(pal, QPalette::ButtonText, toColor(d.textColor), back);
            w->setPalette(pal);
            break;
        }
        case CtrlKind::ToggleButton:
        case CtrlKind::Led:
            refreshToggle(c);
            break;
        case CtrlKind::RadioButton:
        case CtrlKind::BinarySwitch:
        case CtrlKind::NumericEntry:
        case CtrlKind::Ring:
        case CtrlKind::Slider: {
            QPalette pal = w->palette();
            const bool ownBack = d.bgColor >= 0 && d.bgColor < VAL_TRANSPARENT;
            const QColor back = ownBack ? toColor(d.bgColor) : QColor(0xE8, 0xE8, 0xE8);
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                setTextColor(pal, role, toColor(d.textColor), back);
            if (ownBack) {
                pal.setColor(QPalette::Active, QPalette::Base, back);
                pal.setColor(QPalette::Inactive, QPalette::Base, back);
                pal.setColor(QPalette::Disabled, QPalette::Base, back.darker(104));
                pal.setColor(QPalette::Button, back);
            }
            w->setPalette(pal);
            if (auto* sb = qobject_cast<QAbstractSpinBox*>(w)) {
                // Touch-sized entries get arrows a finger can hit.
                QString css;
                if (w->height() >= 36)
                    css = "QAbstractSpinBox::up-button,QAbstractSpinBox::down-button{width:30px;}";
                if (sb->styleSheet() != css) sb->setStyleSheet(css);
            }
            for (QWidget* ch : w->findChildren<QWidget*>()) ch->setPalette(pal);
            break;
        }
        case CtrlKind::NumericDisplay:
        case CtrlKind::StringEntry:
        case CtrlKind::TextMessage:
        case CtrlKind::TextBox: {
            const char* cls = d.kind == CtrlKind::TextMessage ? "QLabel"
                              : d.kind == CtrlKind::TextBox   ? "QPlainTextEdit"
                                                              : "QLineEdit";
            QString css = QString("%1{color:%2;").arg(cls, cssColor(d.textColor));
            if (d.bgColor >= 0 && d.bgColor < VAL_TRANSPARENT)
                css += QString("background-color:%1;").arg(cssColor(d.bgColor));
            else if (d.kind == CtrlKind::TextMessage)
                css += "background:transparent;";
            if (d.frameColor >= 0 && d.frameColor < VAL_TRANSPARENT)
                css += QString("border:2px solid %1;").arg(cssColor(d.frameColor));
            else if (d.kind != CtrlKind::TextMessage)
                css += "border:1px solid #9a9a9a;";
            css += "}";
            const QColor back = d.bgColor >= 0 && d.bgColor < VAL_TRANSPARENT
                                    ? toColor(d.bgColor)
                                    : QColor(0xE8, 0xE8, 0xE8);
            QPalette grey;
            setTextColor(grey, QPalette::Text, toColor(d.textColor), back);
            css += QString("%1:disabled{color:%2;}")
                       .arg(cls, grey.color(QPalette::Disabled, QPalette::Text).name());
            if (w->styleSheet() != css) w->setStyleSheet(css);
            break;
        }
        case CtrlKind::Decoration: {
            auto* dw = static_cast<DecorationWidget*>(w);
            dw->fill = d.frameColor >= 0 ? d.frameColor : d.bgColor;
            dw->frame = d.frameColor;
            dw->label = toQ(d.label);
            dw->textColor = toColor(d.textColor);
            dw->update();
            break;
        }
        case CtrlKind::Graph:
        case CtrlKind::StripChart: {
            QPalette pal = w->palette();
            pal.setColor(QPalette::WindowText, toColor(d.textColor));
            w->setPalette(pal);
            break;
        }
        default:
            break;
    }
    fitText(c);
}

QWidget* QtProvider::Impl::buildControl(QtPanel& p, QtCtrl& c, QWidget* parent) {
    const ControlDef& d = c.m.def();
    const double value = c.m.value();
    const int ph = p.handle, id = d.id;
    QWidget* w = nullptr;
    switch (d.kind) {
        case CtrlKind::CommandButton:
        case CtrlKind::PictureButton: {
            auto* b = new QPushButton(toQ(d.label), parent);
            b->setFocusPolicy(Qt::StrongFocus);
            if (!d.image.empty()) {
                QPixmap pix(toQ(FindResourceFile(d.image)));
                if (!pix.isNull()) {
                    b->setIcon(QIcon(pix));
                    b->setIconSize(QSize(d.width - 8, d.height - 8));
                }
            }
            QObject::connect(b, &QPushButton::clicked, b,
                             [this, ph, id] { deliverCtrl(ph, id, EVENT_COMMIT, 0, 0); });
            w = b;
            break;
        }
        case CtrlKind::ToggleButton: {
            auto* b = new QPushButton(parent);
            b->setCheckable(true);
            b->setChecked(value != 0);
            QObject::connect(b, &QPushButton::toggled, b, [this, ph, id](bool on) {
                if (QtCtrl* cc = ctrl(ph, id)) {
                    cc->m.takeValue(on);
                    refreshToggle(*cc);
                }
                deliverCtrl(ph, id, EVENT_VAL_CHANGED, 0, 0);
            });
            QObject::connect(b, &QPushButton::clicked, b,
                             [this, ph, id] { deliverCtrl(ph, id, EVENT_COMMIT, 0, 0); });
            w = b;
            break;
        }
        case CtrlKind::RadioButton:
        case CtrlKind::BinarySwitch: {
            QAbstractButton* b;
            if (d.kind == CtrlKind::RadioButton) {
                auto* r = new QRadioButton(toQ(d.label), parent);
                r->setAutoExclusive(false);  // the station keeps its groups itself
                b = r;
            } else {
                b = new QCheckBox(toQ(d.label), parent);
            }
            b->setChecked(value != 0);
            QObject::connect(b, &QAbstractButton::toggled, b, [this, ph, id](bool on) {
                if (QtCtrl* cc = ctrl(ph, id)) cc->m.takeValue(on);
                deliverCtrl(ph, id, EVENT_VAL_CHANGED, 0, 0);
            });
            QObject::connect(b, &QAbstractButton::clicked, b,
                             [this, ph, id] { deliverCtrl(ph, id, EVENT_COMMIT, 0, 0); });
            w = b;
            break;
        }
        case CtrlKind::NumericEntry: {
            auto* s = new QDoubleSpinBox(parent);
            s->setDecimals(d.precision);
            s->setRange(d.min, d.max);
            s->setSingleStep(d.incr);
            s->setKeyboardTracking(false);
            s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            s->setValue(value);
            QObject::connect(s, qOverload<double>(&QDoubleSpinBox::valueChanged), s,
                             [this, ph, id](double v) {
                                 if (QtCtrl* cc = ctrl(ph, id)) cc->m.takeValue(v);
                                 deliverCtrl(ph, id, EVENT_VAL_CHANGED, 0, 0);
                                 deliverCtrl(ph, id, EVENT_COMMIT, 0, 0);
                             });
            w = s;
            break;
        }
        case CtrlKind::NumericDisplay: {
            auto* e = new QLineEdit(parent);
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            w = e;
            break;
        }
        case CtrlKind::StringEntry: {
            auto* e = new QLineEdit(toQ(d.text), parent);
            QObject::connect(e, &QLineEdit::textEdited, e, [this, ph, id](const QString& t) {
                if (QtCtrl* cc = ctrl(ph, id)) cc->m.takeText(fromQ(t));
                deliverCtrl(ph, id, EVENT_VAL_CHANGED, 0, 0);
            });
            QObject::connect(e, &QLineEdit::returnPressed, e,
                             [this, ph, id] { deliverCtrl(ph, id, EVENT_COMMIT, 0, 0); });
            w = e;
            break;
        }
        case CtrlKind::TextMessage: {
            auto* l = new QLabel(toQ(d.text), parent);
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            w = l;
            break;
        }
        case CtrlKind::TextBox: {
            auto* t = new QPlainTextEdit(parent);
            t->setReadOnly(true);
            t->document()->setDocumentMargin(2);  // small boxes show a whole line
            t->setPlainText(toQ(d.text));
            t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            w = t;
            break;
        }
        case CtrlKind::Ring: {
            auto* r = new QComboBox(parent);
            for (const auto& it : d.items) r->addItem(toQ(it.label));
            r->setCurrentIndex(c.m.selectedIndex());
            QObject::connect(r, qOverload<int>(&QComboBox::activated), r, [this, ph, id](int i) {
                QtCtrl* cc = ctrl(ph, id);
                double v = 0;
                if (!cc || !cc->m.valueAt(i, &v)) return;
                const bool changed = i != cc->m.selectedIndex();
                cc->m.takeValue(v);
                if (changed) deliverCtrl(ph, id, EVENT_VAL_CHANGED, 0, 0);
                deliverCtrl(ph, id, EVENT_COMMIT, 0, 0);
            });
            w = r;
            break;
        }
        case CtrlKind::Slider: {
            auto* s = new SliderWidget(parent);
            s->scale = sliderScale(d.precision);
            setSliderRange(*s, d, value);
            s->slider->setSingleStep(std::max(1, static_cast<int>(std::lround(d.incr * s->scale))));
            s->slider->setPageStep(s->slider->singleStep() * 10);
            s->slider->setValue(static_cast<int>(std::lround(value * s->scale)));
            s->readout->setText(formatNumber(value, d.precision));
            QObject::connect(s->slider, &QSlider::valueChanged, s, [this, ph, id](int v) {
                QtCtrl* cc = ctrl(ph, id);
                if (!cc) return;
                auto* sw = static_cast<SliderWidget*>(cc->w.data());
                cc->m.takeValue(v / sw->scale);
                sw->readout->setText(formatNumber(cc->m.value(), cc->m.def().precision));
                deliverCtrl(ph, id, EVENT_VAL_CHANGED, 0, 0);
                if (!sw->slider->isSliderDown()) deliverCtrl(ph, id, EVENT_COMMIT, 0, 0);
            });
            QObject::connect(s->slider, &QSlider::sliderReleased, s,
                             [this, ph, id] { deliverCtrl(ph, id, EVENT_COMMIT, 0, 0); });
            w = s;
            break;
        }
        case CtrlKind::Led: {
            w = new LampWidget(parent);
            break;
        }
        case CtrlKind::Graph:
        case CtrlKind::StripChart: {
            auto* g = new GraphWidget(d, d.kind == CtrlKind::StripChart, parent);
            g->setTitle(toQ(d.label));
            w = g;
            break;
        }
        case CtrlKind::Picture: {
            auto* l = new QLabel(parent);
            l->setAlignment(Qt::AlignCenter);
            w = l;
            break;
        }
        case CtrlKind::Decoration:
            w = new DecorationWidget(parent);
            w->lower();
            break;
        case CtrlKind::Timer: {
            w = new QWidget(parent);  // holds the timer; never shown
            auto* t = new QTimer(w);
            t->setInterval(static_cast<int>(std::lround(d.interval * 1000)));
            QObject::connect(t, &QTimer::timeout, w,
                             [this, ph, id] { deliverCtrl(ph, id, EVENT_TIMER_TICK, 0, 0); });
            c.timer = t;
            if (d.enabled) t->start();
            break;
        }
    }
    c.w = w;
    w->setGeometry(d.left, d.top, d.width, d.height);
    if (hasCaption(d.kind) && !d.label.empty()) {
        auto* cap = new QLabel(toQ(d.label), parent);
        c.caption = cap;
    }
    if (d.kind == CtrlKind::Picture && !d.image.empty()) {
        QPixmap pix(toQ(FindResourceFile(d.image)));
        static_cast<QLabel*>(w)->setPixmap(pix);
    }
    restyle(c);
    showValue(c);
    if (c.caption) c.caption->adjustSize();
    return w;
}

namespace {
void placeCaption(QtCtrl& c) {
    if (!c.caption || !c.w) return;
    QRect g = c.w->geometry();
    QSize s = c.caption->sizeHint();
    if (c.m.kind() == CtrlKind::Led)
        c.caption->setGeometry(g.right() + 4, g.center().y() - s.height() / 2, s.width(),
                               s.height());
    else
        c.caption->setGeometry(g.left(), std::max(0, g.top() - s.height() - 1), s.width(),
                               s.height());
    c.caption->setVisible(!c.w->isHidden());
    c.caption->setEnabled(c.w->isEnabled());
}
}  // namespace

// ---- panels --------------------------------------------------------------------------------

int QtProvider::LoadPanel(int parent, const std::string& file, int number) {
    QtPanel* par = nullptr;
    if (parent != 0 && !(par = d_->panel(parent))) return -1;
    std::string path = FindResourceFile(file);
    if (path.empty()) {
        std::fprintf(stderr, "layout resource %s not found\n", file.c_str());
        return -1;
    }
    auto it = d_->resources.find(path);
    if (it == d_->resources.end()) {
        LayoutResource res;
        std::string error;
        if (!LoadLayoutResource(path, &res, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return -1;
        }
        it = d_->resources.emplace(path, std::move(res)).first;
    }
    const PanelDef* def = it->second.find(number);
    if (!def) return -1;

    auto p = std::make_unique<QtPanel>();
    p->handle = d_->nextPanel++;
    p->parent = parent;
    p->def = *def;
    auto* w = new PanelWidget(d_.get(), p->handle, par ? par->w.data() : nullptr);
    p->w = w;
    w->setWindowTitle(toQ(def->title));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toColor(def->backColor));
    w->setPalette(pal);
    w->setGeometry(def->left, def->top, def->width, def->height);
    w->setVisible(false);
    // Decorations first, so that they lie under the controls placed on them.
    std::vector<const ControlDef*> order;
    for (const auto& c : def->controls)
        if (c.kind == CtrlKind::Decoration) order.push_back(&c);
    for (const auto& c : def->controls)
        if (c.kind != CtrlKind::Decoration) order.push_back(&c);
    for (const ControlDef* cd : order) {
        auto c = std::make_unique<QtCtrl>();
        c->panel = p->handle;
        c->m = ControlModel(*cd);
        QWidget* cw = d_->buildControl(*p, *c, w);
        if (cd->kind == CtrlKind::Timer) cw->hide();
        cw->setEnabled(!cd->dimmed);
        cw->setVisible(cd->visible && cd->kind != CtrlKind::Timer);
        placeCaption(*c);
        d_->watch(cw, p->handle, cd->id);
        p->ctrls[cd->id] = std::move(c);
    }
    int h = p->handle;
    d_->panels[h] = std::move(p);
    return h;
}

int QtProvider::DisplayPanel(int panel) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    p->w->show();
    p->w->raise();
    if (p->w->isWindow()) p->w->activateWindow();
    return 0;
}

int QtProvider::HidePanel(int panel) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    p->w->hide();
    return 0;
}

int QtProvider::DiscardPanel(int panel) {
    if (!d_->panel(panel)) return -1;
    // Children go with their parent.
    std::vector<int> doomed{panel};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (auto& [h, p] : d_->panels)
            if (p->parent == doomed[i]) doomed.push_back(h);
    QPointer<QWidget> top = d_->panel(panel)->w;
    for (int h : doomed) d_->panels.erase(h);
    if (d_->activePanel == panel) d_->activePanel = 0;
    // The discard may come from a callback of one of its own controls.
    if (top) {
        top->hide();
        // Its timers would tick until the deferred delete, maybe after the provider is gone.
        for (QTimer* t : top->findChildren<QTimer*>()) t->stop();
        top->deleteLater();
    }
    return 0;
}

int QtProvider::SetPanelPos(int panel, int top, int left) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    QWidget* w = p->w;
    QRect area;
    if (w->isWindow()) {
        QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    } else {
        area = w->parentWidget()->rect();
    }
    if (top == VAL_AUTO_CENTER) top = area.top() + (area.height() - w->height()) / 2;
    if (left == VAL_AUTO_CENTER) left = area.left() + (area.width() - w->width()) / 2;
    w->setGeometry(left, top, w->width(), w->height());
    return 0;
}

int QtProvider::SetPanelSize(int panel, int height, int width) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || height < 0 || width < 0) return -1;
    p->w->resize(width, height);
    return 0;
}

int QtProvider::SetPanelAttribute(int panel, int attr, double value) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    QWidget* w = p->w;
    QRect g = w->geometry();
    const int v = static_cast<int>(std::lround(value));
    switch (attr) {
        case ATTR_PANEL_TOP:
            return SetPanelPos(panel, v, g.left());
        case ATTR_PANEL_LEFT:
            return SetPanelPos(panel, g.top(), v);
        case ATTR_PANEL_WIDTH:
            return SetPanelSize(panel, g.height(), v);
        case ATTR_PANEL_HEIGHT:
            return SetPanelSize(panel, v, g.width());
        case ATTR_WINDOW_ZOOM:
            if (v == VAL_MAXIMIZE)
                w->setWindowState(w->windowState() | Qt::WindowMaximized);
            else
                w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
            return 0;
        case ATTR_PANEL_VISIBLE:
            w->setVisible(v != 0);
            return 0;
        case ATTR_BACKCOLOR: {
            p->def.backColor = v;
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, toColor(v));
            w->setPalette(pal);
            return 0;
        }
        default:
            return -1;
    }
}

int QtProvider::SetPanelAttribute(int panel, int attr, const std::string& value) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || attr != ATTR_TITLE) return -1;
    p->def.title = value;
    p->w->setWindowTitle(toQ(value));
    return 0;
}

int QtProvider::GetPanelAttribute(int panel, int attr, double* value) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || !value) return -1;
    QRect g = p->w->geometry();
    switch (attr) {
        case ATTR_PANEL_TOP:
            *value = g.top();
            return 0;
        case ATTR_PANEL_LEFT:
            *value = g.left();
            return 0;
        case ATTR_PANEL_WIDTH:
            *value = g.width();
            return 0;
        case ATTR_PANEL_HEIGHT:
            *value = g.height();
            return 0;
        case ATTR_WINDOW_ZOOM:
            *value = p->w->isMaximized() ? VAL_MAXIMIZE : VAL_NO_ZOOM;
            return 0;
        case ATTR_PANEL_VISIBLE:
            *value = p->w->isHidden() ? 0 : 1;
            return 0;
        case ATTR_BACKCOLOR:
            *value = p->def.backColor;
            return 0;
        default:
            return -1;
    }
}

int QtProvider::GetPanelAttribute(int panel, int attr, std::string* value) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || !value || attr != ATTR_TITLE) return -1;
    *value = fromQ(p->w->windowTitle());
    return 0;
}

int QtProvider::SetActivePanel(int panel) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w) return -1;
    d_->activePanel = panel;
    p->w->raise();
    if (p->w->window()->isVisible()) p->w->window()->activateWindow();
    if (!p->w->isAncestorOf(QApplication::focusWidget())) p->w->setFocus();
    return 0;
}

int QtProvider::GetActivePanel() { return d_->activePanel; }

int QtProvider::SetActiveCtrl(int panel, int control) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c) return -1;
    c->w->setFocus(Qt::OtherFocusReason);
    return 0;
}

int QtProvider::InstallPanelCallback(int panel, PanelCallbackPtr cb, void* data) {
    QtPanel* p = d_->panel(panel);
    if (!p) return -1;
    p->cb = cb;
    p->cbData = data;
    p->cbInstalled = true;
    return 0;
}

// ---- control values -------------------------------------------------------------------------

int QtProvider::SetCtrlVal(int panel, int control, double value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.setNumber(value)) return -1;
    d_->showValue(*c);
    return 0;
}

int QtProvider::SetCtrlVal(int panel, int control, const std::string& value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.setText(value)) return -1;
    d_->showValue(*c);
    return 0;
}

void QtProvider::Impl::showValue(QtCtrl& c) {
    QWidget* w = c.w;
    const QSignalBlocker block(w);  // a value set from code runs no callback
    const ControlDef& d = c.m.def();
    const double v = c.m.value();
    switch (d.kind) {
        case CtrlKind::ToggleButton:
            static_cast<QPushButton*>(w)->setChecked(v != 0);
            refreshToggle(c);
            break;
        case CtrlKind::RadioButton:
        case CtrlKind::BinarySwitch:
            static_cast<QAbstractButton*>(w)->setChecked(v != 0);
            break;
        case CtrlKind::Led:
            refreshToggle(c);
            break;
        case CtrlKind::NumericEntry: {
            auto* box = static_cast<QDoubleSpinBox*>(w);
            // Unchanged value and text: nothing to lay out again (typing may have left
            // a text that does not show the value, which is then replaced).
            const auto [lo, hi] = shownRange(d, v);
            if (box->minimum() != lo || box->maximum() != hi) box->setRange(lo, hi);
            if (box->value() != v || box->cleanText() != box->textFromValue(v)) box->setValue(v);
            break;
        }
        case CtrlKind::NumericDisplay:
            refreshDisplay(c);
            break;
        case CtrlKind::Slider: {
            auto* s = static_cast<SliderWidget*>(w);
            const QSignalBlocker b2(s->slider);
            setSliderRange(*s, d, v);
            s->slider->setValue(static_cast<int>(std::lround(v * s->scale)));
            s->readout->setText(formatNumber(v, d.precision));
            break;
        }
        case CtrlKind::Ring:
            static_cast<QComboBox*>(w)->setCurrentIndex(c.m.selectedIndex());
            break;
        case CtrlKind::StringEntry: {
            auto* e = static_cast<QLineEdit*>(w);
            const QString text = toQ(d.text);
            if (e->text() != text) e->setText(text);
            e->setCursorPosition(0);  // a long or padded text shows its beginning
            break;
        }
        case CtrlKind::TextMessage:
            static_cast<QLabel*>(w)->setText(toQ(d.text));
            fitText(c);
            break;
        case CtrlKind::TextBox: {
            std::string text;
            c.m.text(&text);
            static_cast<QPlainTextEdit*>(w)->setPlainText(toQ(text));
            break;
        }
        default:
            break;
    }
}

int QtProvider::GetCtrlVal(int panel, int control, double* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.number(value) ? 0 : -1;
}

int QtProvider::GetCtrlVal(int panel, int control, std::string* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.text(value) ? 0 : -1;
}

// ---- control attributes -----------------------------------------------------------------------

int QtProvider::SetCtrlAttribute(int panel, int control, int attr, double value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c) return -1;
    const double before = c->m.attr(attr);
    if (!c->m.setAttr(attr, value)) return -1;
    // The loops set the same colours on every sample; restyling costs a relayout.
    if (c->m.attr(attr) != before || attr == ATTR_CMD_BUTTON_COLOR) d_->showAttr(*c, attr);
    return 0;
}

// Draws what the model now holds for `attr`.
void QtProvider::Impl::showAttr(QtCtrl& c, int attr) {
    QWidget* w = c.w;
    const ControlDef& d = c.m.def();
    GraphWidget* g = dynamic_cast<GraphWidget*>(w);
    auto* spin = dynamic_cast<QDoubleSpinBox*>(w);
    auto* slide = dynamic_cast<SliderWidget*>(w);
    switch (attr) {
        case ATTR_DIMMED:
            w->setEnabled(!d.dimmed);
            break;
        case ATTR_VISIBLE:
            if (d.kind != CtrlKind::Timer) w->setVisible(d.visible);
            break;
        case ATTR_LEFT:
        case ATTR_TOP:
            w->move(d.left, d.top);
            break;
        case ATTR_WIDTH:
        case ATTR_HEIGHT:
            w->resize(d.width, d.height);
            break;
        case ATTR_TEXT_COLOR:
        case ATTR_TEXT_BGCOLOR:
        case ATTR_FRAME_COLOR:
        case ATTR_CMD_BUTTON_COLOR:
        case ATTR_ON_COLOR:
        case ATTR_OFF_COLOR:
        case ATTR_TEXT_BOLD:
        case ATTR_TEXT_POINT_SIZE:
            restyle(c);
            break;
        case ATTR_INCR_VALUE:
            if (spin) spin->setSingleStep(d.incr);
            if (slide)
                slide->slider->setSingleStep(
                    std::max(1, static_cast<int>(std::lround(d.incr * slide->scale))));
            break;
        case ATTR_PRECISION:
        case ATTR_MIN_VALUE:
        case ATTR_MAX_VALUE:
            if (spin) {
                const QSignalBlocker b(spin);
                spin->setDecimals(d.precision);
            }
            showValue(c);  // with the range, widened to a value outside it
            break;
        case ATTR_INTERVAL:
            c.timer->setInterval(std::max(1, static_cast<int>(std::lround(d.interval * 1000))));
            break;
        case ATTR_ENABLED:
            if (d.enabled)
                c.timer->start();
            else
                c.timer->stop();
            break;
        case ATTR_NUM_TRACES:
            g->setNumTraces(d.graph.traces);
            break;
        case ATTR_POINTS_PER_SCREEN:
            g->setPointsPerScreen(d.graph.pointsPerScreen);
            break;
        case ATTR_YPRECISION:
            g->setYPrecision(d.graph.yprecision);
            break;
        case ATTR_XPRECISION:
            g->setXPrecision(d.graph.xprecision);
            break;
        case ATTR_ACTIVE_YAXIS:
            g->setActiveYAxis(c.m.activeYAxis());
            break;
        case ATTR_LABEL_TEXT: {
            const QString label = toQ(d.label);
            if (d.kind == CtrlKind::ToggleButton)
                refreshToggle(c);
            else if (auto* b = dynamic_cast<QAbstractButton*>(w))
                b->setText(label);
            else if (g)
                g->setTitle(label);
            else if (c.caption) {
                c.caption->setText(label);
                c.caption->adjustSize();
            } else if (hasCaption(d.kind) && w->parentWidget()) {
                c.caption = new QLabel(label, w->parentWidget());
                restyle(c);
                c.caption->adjustSize();
            }
            break;
        }
        case ATTR_TEXT_FONT: {
            QFont f = w->font();
            f.setFamily(toQ(c.m.font()));
            w->setFont(f);
            break;
        }
        case ATTR_XNAME:
            g->setXName(d.graph.xname);
            break;
        case ATTR_YNAME:
            g->setYName(d.graph.yname);
            break;
        default:
            break;
    }
    placeCaption(c);
}

int QtProvider::SetCtrlAttribute(int panel, int control, int attr, const std::string& value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.setAttr(attr, value)) return -1;
    d_->showAttr(*c, attr);
    return 0;
}

int QtProvider::GetCtrlAttribute(int panel, int control, int attr, double* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.attr(attr, value) ? 0 : -1;
}

int QtProvider::GetCtrlAttribute(int panel, int control, int attr, std::string* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.attr(attr, value) ? 0 : -1;
}

int QtProvider::GetCtrlBoundingRect(int panel, int control, Rect* rect) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !rect) return -1;
    QRect g = c->w->geometry();
    rect->top = g.top();
    rect->left = g.left();
    rect->height = g.height();
    rect->width = g.width();
    return 0;
}

int QtProvider::ResetTextBox(int panel, int control, const std::string& text) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::TextBox) return -1;
    c->m.takeText(text);
    d_->showValue(*c);
    return 0;
}

int QtProvider::ReplaceTextBoxLine(int panel, int control, int line, const std::string& text) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.replaceLine(line, text)) return -1;
    d_->showValue(*c);
    return 0;
}

int QtProvider::ReplaceListItem(int panel, int control, int index, const std::string& label,
                                double value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.replaceItem(index, label, value)) return -1;
    auto* r = static_cast<QComboBox*>(c->w.data());
    const QSignalBlocker block(r);
    r->setItemText(index, toQ(label));
    return 0;
}

int QtProvider::InsertListItem(int panel, int control, int index, const std::string& label,
                               double value) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || !c->m.insertItem(index, label, value)) return -1;
    auto* r = static_cast<QComboBox*>(c->w.data());
    const QSignalBlocker block(r);
    const int at = index < 0 || index >= r->count() ? r->count() : index;
    r->insertItem(at, toQ(label));
    r->setCurrentIndex(c->m.selectedIndex());  // the selection stays on its item
    return 0;
}

int QtProvider::GetValueFromIndex(int panel, int control, int index, double* value) {
    QtCtrl* c = d_->ctrl(panel, control);
    return c && value && c->m.valueAt(index, value) ? 0 : -1;
}

int QtProvider::NewCtrl(int panel, int style, const std::string& label, int top, int left) {
    QtPanel* p = d_->panel(panel);
    if (!p || !p->w || style != CTRL_TEXT_MSG) return -1;
    int id = 1;
    if (!p->ctrls.empty()) id = p->ctrls.rbegin()->first + 1;
    for (const auto& cd : p->def.controls) id = std::max(id, cd.id + 1);
    ControlDef def;
    def.id = id;
    def.kind = CtrlKind::TextMessage;
    def.label = def.text = label;
    def.top = top;
    def.left = left;
    auto c = std::make_unique<QtCtrl>();
    c->panel = panel;
    c->m = ControlModel(def);
    c->sizeToText = true;
    QWidget* w = d_->buildControl(*p, *c, p->w);
    w->show();
    d_->watch(w, panel, id);
    p->ctrls[id] = std::move(c);
    return id;
}

int QtProvider::DisplayImageFile(int panel, int control, const std::string& file) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::Picture) return -1;
    auto* l = static_cast<QLabel*>(c->w.data());
    std::string path = FindResourceFile(file);
    QPixmap pix;
    if (path.empty() || !pix.load(toQ(path))) {
        l->clear();  // a missing bitmap leaves the picture empty
        return -1;
    }
    if (pix.width() > l->width() || pix.height() > l->height())
        pix = pix.scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    l->setPixmap(pix);
    return 0;
}

int QtProvider::SetCtrlToolTipAttribute(int panel, int control, const std::string& text) {
    QtCtrl* c = d_->ctrl(panel, control);
    if (!c) return -1;
    c->w->setToolTip(toQ(text));
    return 0;
}

// ---- graphs -------------------------------------------------------------------------------------

int QtProvider::PlotXY(int panel, int control, const double* x, const double* y, int count,
                       int plotStyle, int pointStyle, int lineStyle, int color) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || g->isStripChart()) return -1;
    return g->addXY(x, y, count, plotStyle, pointStyle, lineStyle, color);
}

int QtProvider::PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2,
                              int color, int fillColor) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || g->isStripChart()) return -1;
    return g->addRectangle(x1, y1, x2, y2, color, fillColor);
}

int QtProvider::PlotStripChart(int panel, int control, const double* values, int count) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || !g->isStripChart() || count < 0 || (count > 0 && !values)) return -1;
    g->appendStrip(values, count);
    return 0;
}

int QtProvider::ClearStripChart(int panel, int control) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || !g->isStripChart()) return -1;
    g->clearStrip();
    return 0;
}

int QtProvider::DeleteGraphPlot(int panel, int control, int plot) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g) return -1;
    return g->deletePlot(plot) ? 0 : -1;
}

int QtProvider::SetAxisScalingMode(int panel, int control, int axis, int mode, double min,
                                   double max) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g) return -1;
    return g->setAxis(axis, mode, min, max) ? 0 : -1;
}

int QtProvider::SetGraphCursor(int panel, int control, int cursor, double x, double y) {
    GraphWidget* g = graphWidget(panel, control);
    return g && g->setCursor(cursor, x, y) ? 0 : -1;
}

int QtProvider::GetGraphCursor(int panel, int control, int cursor, double* x, double* y) {
    GraphWidget* g = graphWidget(panel, control);
    return g && g->cursorAt(cursor, x, y) ? 0 : -1;
}

int QtProvider::SetCursorAttribute(int panel, int control, int cursor, int attr, double value) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g) return -1;
    const int v = static_cast<int>(std::lround(value));
    switch (attr) {
        case ATTR_CURSOR_POINT_STYLE:
            return g->setCursorPointStyle(cursor, v) ? 0 : -1;
        case ATTR_CURSOR_COLOR:
            return g->setCursorColor(cursor, v) ? 0 : -1;
        default:
            return -1;
    }
}

int QtProvider::SetTraceAttribute(int panel, int control, int trace, int attr, double value) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || !g->isStripChart()) return -1;
    const int v = static_cast<int>(std::lround(value));
    switch (attr) {
        case ATTR_TRACE_COLOR:
            return g->setTraceColor(trace, v) ? 0 : -1;
        case ATTR_TRACE_VISIBLE:
            return g->setTraceVisible(trace, v != 0) ? 0 : -1;
        default:
            return -1;
    }
}

}  // namespace kvex
