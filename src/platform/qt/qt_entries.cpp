// Adapters of the value and text controls: numeric entry and indicator, string, label,
// text box, selector, slide.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QStaticText>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_impl.h"

namespace kvex {

namespace {

class NumericEntryAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink& link) override {
        const ControlDef& d = c.m.def();
        auto* s = new QDoubleSpinBox(parent);
        s->setDecimals(d.precision);
        s->setRange(d.min, d.max);
        s->setSingleStep(d.incr);
        s->setKeyboardTracking(false);
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        s->setValue(c.m.value());
        QObject::connect(s, qOverload<double>(&QDoubleSpinBox::valueChanged), s, [link](double v) {
            if (QtCtrl* cc = link.ctrl()) cc->m.takeValue(v);
            link.send(EVENT_VAL_CHANGED);
            link.send(EVENT_COMMIT);
        });
        return s;
    }
    void showValue(QtCtrl& c) override {
        auto* box = static_cast<QDoubleSpinBox*>(c.w.data());
        const double v = c.m.value();
        // Unchanged value and text: nothing to lay out again (typing may have left a
        // text that does not show the value, which is then replaced).
        const auto [lo, hi] = ShownRange(c.m.def(), v);
        if (box->minimum() != lo || box->maximum() != hi) box->setRange(lo, hi);
        if (box->value() != v || box->cleanText() != box->textFromValue(v)) box->setValue(v);
    }
    void restyle(QtCtrl& c) override { StyleInput(c); }
    bool showAttr(QtCtrl& c, int attr) override {
        auto* box = static_cast<QDoubleSpinBox*>(c.w.data());
        if (attr == ATTR_INCR_VALUE) {
            box->setSingleStep(c.m.def().incr);
            return true;
        }
        if (attr == ATTR_PRECISION || attr == ATTR_MIN_VALUE || attr == ATTR_MAX_VALUE) {
            {
                const QSignalBlocker b(box);
                box->setDecimals(c.m.def().precision);
            }
            showValue(c);  // with the range, widened to a value outside it
            return true;
        }
        return false;
    }
    bool hasCaption() const override { return true; }
};

// A figure: a read-only line edit that draws itself from what it keeps. A line edit with
// a style sheet asks the style for its frame and background at every paint and draws its
// text through its editing machinery; the loops change a figure many times a second, so
// the frame and background are kept as a picture, drawn again only when the look or the
// size changes, and the text is laid out once per change and put where the line edit
// would put it. Anything a figure does not usually meet (a text too wide, focus, another
// alignment) is painted by the line edit itself.
class FigureEdit : public QLineEdit {
public:
    explicit FigureEdit(QWidget* parent) : QLineEdit(parent) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!isReadOnly() || hasFocus() || hasSelectedText() ||
            alignment() != (Qt::AlignRight | Qt::AlignVCenter)) {
            QLineEdit::paintEvent(e);
            return;
        }
        if (panel_.isNull()) keepLook();
        if (lineTop_ < 0) {
            // The first paint of a look is the line edit's own; where it put the line of
            // text is kept.
            QLineEdit::paintEvent(e);
            lineTop_ = cursorRect().top();
            return;
        }
        const QString t = text();
        if (t != laidOut_.text()) {
            laidOut_.setText(t);
            laidOut_.prepare(QTransform(), font());
        }
        const int width = qRound(laidOut_.size().width());
        // The line edit's room for the text; wider text scrolls, which it draws itself.
        if (width + 1 > line_.width()) {
            QLineEdit::paintEvent(e);
            return;
        }
        QPainter p(this);
        p.drawPixmap(0, 0, panel_);
        p.setClipRect(contents_);
        p.setPen(palette().color(QPalette::Text));
        p.setFont(font());
        p.drawStaticText(QPointF(line_.right() - width - 1, lineTop_), laidOut_);
    }
    void changeEvent(QEvent* e) override {
        // Colours, font, style or state: drawn and laid out afresh.
        panel_ = QPixmap();
        lineTop_ = -1;
        laidOut_ = QStaticText();
        QLineEdit::changeEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        panel_ = QPixmap();
        lineTop_ = -1;
        QLineEdit::resizeEvent(e);
    }

private:
    // The frame and background as the style draws them, and where the text goes.
    void keepLook() {
        QStyleOptionFrame opt;
        initStyleOption(&opt);
        const qreal dpr = devicePixelRatio();
        QImage img((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
        }
        // Covering all it occupies, nothing behind it needs drawing first.
        bool opaque = true;
        for (int y = 0; y < img.height() && opaque; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(row[x]) != 255) {
                    opaque = false;
                    break;
                }
        }
        setAttribute(Qt::WA_OpaquePaintEvent, opaque);
        panel_ = QPixmap::fromImage(img);
        contents_ = style()
                        ->subElementRect(QStyle::SE_LineEditContents, &opt, this)
                        .marginsRemoved(textMargins());
        constexpr int kHorizontalMargin = 2;  // the line edit's own, around its text
        line_ = QRect(contents_.x() + kHorizontalMargin, contents_.y(),
                      contents_.width() - 2 * kHorizontalMargin, contents_.height());
    }

    QPixmap panel_;
    QRect contents_, line_;
    int lineTop_ = -1;
    QStaticText laidOut_;
};

class NumericDisplayAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl&, QWidget* parent, const CtrlLink&) override {
        auto* e = new FigureEdit(parent);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    }
    void showValue(QtCtrl& c) override {
        // The loops show the same figures many times a second; an unchanged text is not
        // laid out and painted again.
        auto* e = static_cast<QLineEdit*>(c.w.data());
        const QString text = FormatNumber(c.m.value(), c.m.def().precision);
        if (e->text() != text) e->setText(text);
    }
    void restyle(QtCtrl& c) override { StyleText(c, "QLineEdit"); }
    bool hasCaption() const override { return true; }
};

class StringAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink& link) override {
        auto* e = new QLineEdit(toQ(c.m.def().text), parent);
        QObject::connect(e, &QLineEdit::textEdited, e, [link](const QString& t) {
            if (QtCtrl* cc = link.ctrl()) cc->m.takeText(fromQ(t));
            link.send(EVENT_VAL_CHANGED);
        });
        QObject::connect(e, &QLineEdit::returnPressed, e, [link] { link.send(EVENT_COMMIT); });
        return e;
    }
    void showValue(QtCtrl& c) override {
        auto* e = static_cast<QLineEdit*>(c.w.data());
        const QString text = toQ(c.m.def().text);
        if (e->text() != text) e->setText(text);
        e->setCursorPosition(0);  // a long or padded text shows its beginning
    }
    void restyle(QtCtrl& c) override { StyleText(c, "QLineEdit"); }
    bool hasCaption() const override { return true; }
};

// A label never cuts its text off: it grows to fit, and a run-time label takes exactly
// its text's size.
class LabelAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink&) override {
        auto* l = new QLabel(toQ(c.m.def().text), parent);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    }
    void showValue(QtCtrl& c) override {
        auto* l = static_cast<QLabel*>(c.w.data());
        const QString text = toQ(c.m.def().text);
        if (l->text() != text) l->setText(text);
        fit(c);
    }
    void restyle(QtCtrl& c) override {
        StyleText(c, "QLabel");
        fit(c);
    }

private:
    static void fit(QtCtrl& c) {
        c.w->ensurePolished();
        const QSize hint = c.w->sizeHint();
        const QSize now = c.w->size();
        const QSize want = c.sizeToText ? hint : now.expandedTo(hint);
        if (want != now) {
            c.w->resize(want);
            c.m.setGeometry(c.m.def().top, c.m.def().left, want.height(), want.width());
        }
    }
};

class TextBoxAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink&) override {
        auto* t = new QPlainTextEdit(parent);
        t->setReadOnly(true);
        t->document()->setDocumentMargin(2);  // small boxes show a whole line
        t->setPlainText(toQ(c.m.def().text));
        t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return t;
    }
    void showValue(QtCtrl& c) override {
        std::string text;
        c.m.text(&text);
        // Laying a document out again costs; the same lines are left as they are.
        if (shown_ && text == shownText_) return;
        static_cast<QPlainTextEdit*>(c.w.data())->setPlainText(toQ(text));
        shown_ = true;
        shownText_ = std::move(text);
    }
    void restyle(QtCtrl& c) override { StyleText(c, "QPlainTextEdit"); }
    bool hasCaption() const override { return true; }

private:
    bool shown_ = false;
    std::string shownText_;
};

// A selector whose drop-down list is made when it is first needed. Qt makes the list
// on every font change, and each selector gets its font as its panel is loaded, though
// most are never opened: building the lists was a tenth of the start-up.
class RingBox : public QComboBox {
public:
    RingBox(QWidget* parent, const CtrlLink& link) : QComboBox(parent), link_(link) {}
    void showPopup() override {
        makeList();
        QComboBox::showPopup();
    }
    QSize sizeHint() const override {
        const_cast<RingBox*>(this)->makeList();
        return QComboBox::sizeHint();
    }
    QSize minimumSizeHint() const override {
        const_cast<RingBox*>(this)->makeList();
        return QComboBox::minimumSizeHint();
    }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange && !hasList()) {
            fontPending_ = true;
            QWidget::changeEvent(e);
            return;
        }
        QComboBox::changeEvent(e);
    }

private:
    bool hasList() const { return findChild<QAbstractItemView*>() != nullptr; }
    // What the font change would have done; the new list's presses reach the station
    // as the selector's, like those of its other parts.
    void makeList() {
        if (!fontPending_) return;
        fontPending_ = false;
        QEvent fontChange(QEvent::FontChange);
        QComboBox::changeEvent(&fontChange);
        if (QtCtrl* c = link_.ctrl(); c && c->w == this)
            link_.d->watch(this, link_.panel, link_.id);
    }

    CtrlLink link_;
    bool fontPending_ = false;
};

class RingAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink& link) override {
        auto* r = new RingBox(parent, link);
        for (const auto& it : c.m.items()) r->addItem(toQ(it.label));
        r->setCurrentIndex(c.m.selectedIndex());
        QObject::connect(r, qOverload<int>(&QComboBox::activated), r, [link](int i) {
            QtCtrl* cc = link.ctrl();
            double v = 0;
            if (!cc || !cc->m.valueAt(i, &v)) return;
            const bool changed = i != cc->m.selectedIndex();
            cc->m.takeValue(v);
            if (changed) link.send(EVENT_VAL_CHANGED);
            link.send(EVENT_COMMIT);
        });
        return r;
    }
    void showValue(QtCtrl& c) override {
        static_cast<QComboBox*>(c.w.data())->setCurrentIndex(c.m.selectedIndex());
    }
    void showItems(QtCtrl& c) override {
        auto* r = static_cast<QComboBox*>(c.w.data());
        const QSignalBlocker block(r);
        const auto& items = c.m.items();
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const QString label = toQ(items[i].label);
            if (i >= r->count())
                r->addItem(label);
            else if (r->itemText(i) != label)
                r->setItemText(i, label);
        }
        while (r->count() > static_cast<int>(items.size())) r->removeItem(r->count() - 1);
        r->setCurrentIndex(c.m.selectedIndex());  // the selection stays on its item
    }
    void restyle(QtCtrl& c) override { StyleInput(c); }
    bool hasCaption() const override { return true; }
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

class SliderAdapter : public CtrlAdapter {
public:
    QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink& link) override {
        const ControlDef& d = c.m.def();
        auto* s = new SliderWidget(parent);
        s->scale = std::pow(10.0, std::clamp(d.precision, 0, 6));
        s->slider->setSingleStep(std::max(1, static_cast<int>(std::lround(d.incr * s->scale))));
        s->slider->setPageStep(s->slider->singleStep() * 10);
        setRange(*s, d, c.m.value());
        s->slider->setValue(static_cast<int>(std::lround(c.m.value() * s->scale)));
        s->readout->setText(FormatNumber(c.m.value(), d.precision));
        QObject::connect(s->slider, &QSlider::valueChanged, s, [link](int v) {
            QtCtrl* cc = link.ctrl();
            if (!cc) return;
            auto* sw = static_cast<SliderWidget*>(cc->w.data());
            cc->m.takeValue(v / sw->scale);
            sw->readout->setText(FormatNumber(cc->m.value(), cc->m.def().precision));
            link.send(EVENT_VAL_CHANGED);
            if (!sw->slider->isSliderDown()) link.send(EVENT_COMMIT);
        });
        QObject::connect(s->slider, &QSlider::sliderReleased, s,
                         [link] { link.send(EVENT_COMMIT); });
        return s;
    }
    void showValue(QtCtrl& c) override {
        auto* s = static_cast<SliderWidget*>(c.w.data());
        const QSignalBlocker block(s->slider);
        const double v = c.m.value();
        setRange(*s, c.m.def(), v);
        s->slider->setValue(static_cast<int>(std::lround(v * s->scale)));
        s->readout->setText(FormatNumber(v, c.m.def().precision));
    }
    void restyle(QtCtrl& c) override { StyleInput(c); }
    bool showAttr(QtCtrl& c, int attr) override {
        if (attr != ATTR_INCR_VALUE) return false;
        auto* s = static_cast<SliderWidget*>(c.w.data());
        s->slider->setSingleStep(
            std::max(1, static_cast<int>(std::lround(c.m.def().incr * s->scale))));
        return true;
    }
    bool hasCaption() const override { return true; }

private:
    // The slide's steps are ints: wide ranges are cut to what they can hold.
    static void setRange(SliderWidget& s, const ControlDef& d, double value) {
        const double limit = 2e9 / s.scale;
        const auto [lo, hi] = ShownRange(d, value);
        s.slider->setRange(static_cast<int>(std::lround(std::clamp(lo, -limit, limit) * s.scale)),
                           static_cast<int>(std::lround(std::clamp(hi, -limit, limit) * s.scale)));
    }
};

}  // namespace

std::unique_ptr<CtrlAdapter> MakeEntryAdapter(CtrlKind kind) {
    switch (kind) {
        case CtrlKind::NumericEntry:
            return std::make_unique<NumericEntryAdapter>();
        case CtrlKind::NumericDisplay:
            return std::make_unique<NumericDisplayAdapter>();
        case CtrlKind::StringEntry:
            return std::make_unique<StringAdapter>();
        case CtrlKind::TextMessage:
            return std::make_unique<LabelAdapter>();
        case CtrlKind::TextBox:
            return std::make_unique<TextBoxAdapter>();
        case CtrlKind::Ring:
            return std::make_unique<RingAdapter>();
        case CtrlKind::Slider:
            return std::make_unique<SliderAdapter>();
        default:
            return nullptr;
    }
}

}  // namespace kvex
