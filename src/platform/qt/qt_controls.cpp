// What the control adapters share: the adapter for a kind, number texts, colours.
#include "platform/qt/qt_controls.h"

#include <QAbstractSpinBox>
#include <QWidget>
#include <algorithm>

#include "platform/control_rules.h"
#include "platform/qt/qt_impl.h"

namespace kvex {

// Asks the families in turn and takes the first adapter made. A family answers null for a kind it
// does not know, so the order only matters if two families claim the same kind. What the last one
// returns goes to the caller as it is, null included.
std::unique_ptr<CtrlAdapter> MakeCtrlAdapter(CtrlKind kind) {
    if (auto a = MakeButtonAdapter(kind)) return a;
    if (auto a = MakeEntryAdapter(kind)) return a;
    return MakeShapeAdapter(kind);
}

QString FormatNumber(double v, int precision) { return toQ(ctrl_rules::NumberText(v, precision)); }

// The disabled colour mixes two parts of text with three of background, channel by channel in
// whole numbers: black on 0xE8 (232) gives 696 / 5 = 139, a mid grey.
void SetTextColor(QPalette& pal, QPalette::ColorRole role, const QColor& text, const QColor& back) {
    pal.setColor(QPalette::Active, role, text);
    pal.setColor(QPalette::Inactive, role, text);
    pal.setColor(
        QPalette::Disabled, role,
        QColor((text.red() * 2 + back.red() * 3) / 5, (text.green() * 2 + back.green() * 3) / 5,
               (text.blue() * 2 + back.blue() * 3) / 5));
}

// A range of 0 to 10 with the value 12 becomes 0 to 12. Taking both ends from all three numbers
// also puts a min and max given the wrong way round in order.
std::pair<double, double> ShownRange(const ControlDef& d, double value) {
    return {std::min({d.min, d.max, value}), std::max({d.min, d.max, value})};
}

void StyleInput(QtCtrl& c) {
    const ControlDef& d = c.m.def();
    QWidget* w = c.w;
    QPalette pal = w->palette();
    // A negative colour, or one from VAL_TRANSPARENT up, means no background of its own. The light
    // grey is then only what dimmed text is blended towards; it is not painted.
    const bool ownBack = d.bgColor >= 0 && d.bgColor < VAL_TRANSPARENT;
    const QColor back = ownBack ? toColor(d.bgColor) : QColor(0xE8, 0xE8, 0xE8);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        SetTextColor(pal, role, toColor(d.textColor), back);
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
        // An entry now lower than 36 gets the empty sheet, which takes the wide arrows off again.
        if (sb->styleSheet() != css) sb->setStyleSheet(css);
    }
    // The inner widgets, such as a spin box's line edit, are given the palette directly, so they
    // match the control around them.
    for (QWidget* ch : w->findChildren<QWidget*>()) ch->setPalette(pal);
}

void StyleText(QtCtrl& c, const char* cls) {
    const ControlDef& d = c.m.def();
    const bool label = d.kind == CtrlKind::TextMessage;
    const bool ownBack = d.bgColor >= 0 && d.bgColor < VAL_TRANSPARENT;
    // The class name is a style sheet type selector, which matches subclasses too; "QLineEdit"
    // therefore also reaches FigureEdit.
    QString css = QString("%1{color:%2;").arg(cls, toColor(d.textColor).name());
    if (ownBack)
        css += QString("background-color:%1;").arg(toColor(d.bgColor).name());
    else if (label)
        css += "background:transparent;";
    if (d.frameColor >= 0 && d.frameColor < VAL_TRANSPARENT)
        css += QString("border:2px solid %1;").arg(toColor(d.frameColor).name());
    else if (!label)
        css += "border:1px solid #9a9a9a;";
    css += "}";
    const QColor back = ownBack ? toColor(d.bgColor) : QColor(0xE8, 0xE8, 0xE8);
    QPalette grey;
    // A scratch palette: only its Disabled text is read back, so both styling paths grey a dimmed
    // text by the same mix.
    SetTextColor(grey, QPalette::Text, toColor(d.textColor), back);
    css += QString("%1:disabled{color:%2;}")
               .arg(cls, grey.color(QPalette::Disabled, QPalette::Text).name());
    // Setting a style sheet polishes the widget again, so an equal one is not set.
    if (c.w->styleSheet() != css) c.w->setStyleSheet(css);
}

}  // namespace kvex
