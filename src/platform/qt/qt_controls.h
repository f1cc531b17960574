// The Qt provider's controls: one small adapter per kind of control draws what the
// control's model holds and turns its widget's signals into the model's events. The
// model keeps every rule; an adapter only shows and reports.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <memory>
#include <utility>

#include "platform/layout.h"
#include "platform/qt/qt_provider.h"

class QWidget;

namespace kvex {

struct QtCtrl;

// What a widget's signal handler needs: the control, looked up when the signal comes
// (its panel may have been discarded meanwhile), and the station's callback.
struct CtrlLink {
    QtProvider::Impl* d = nullptr;
    int panel = 0, id = 0;
    QtCtrl* ctrl() const;
    void send(int event) const;
    void tick() const;  // a timer control's tick
};

class CtrlAdapter {
public:
    virtual ~CtrlAdapter() = default;

    // The widget for the model's state as it stands, its signals wired to `link`.
    virtual QWidget* build(QtCtrl& c, QWidget* parent, const CtrlLink& link) = 0;
    // The model's value into the widget. What the widget already shows is left alone,
    // so that a value set again repaints nothing.
    virtual void showValue(QtCtrl&) {}
    // The kind's colours, after the common font has been set.
    virtual void restyle(QtCtrl&) {}
    // Attributes the kind draws in its own way; false leaves `attr` to the common code.
    virtual bool showAttr(QtCtrl&, int /*attr*/) { return false; }
    // The model's list items into a selector.
    virtual void showItems(QtCtrl&) {}
    // Whether the label stands beside the control rather than on it.
    virtual bool hasCaption() const { return false; }
};

std::unique_ptr<CtrlAdapter> MakeCtrlAdapter(CtrlKind kind);
// By family; null for kinds of another family.
std::unique_ptr<CtrlAdapter> MakeButtonAdapter(CtrlKind kind);
std::unique_ptr<CtrlAdapter> MakeEntryAdapter(CtrlKind kind);
std::unique_ptr<CtrlAdapter> MakeShapeAdapter(CtrlKind kind);

// ---- shared by the adapters -------------------------------------------------------------

QString FormatNumber(double value, int precision);
// A text colour for the enabled look; a dimmed control shows it greyed towards its
// background, so that dimming is visible whatever colours the station chose.
void SetTextColor(QPalette& pal, QPalette::ColorRole role, const QColor& text, const QColor& back);
// The range a control shows: its own, widened to a value set from code outside it, so
// that the value is shown as it is rather than cut to the range.
std::pair<double, double> ShownRange(const ControlDef& d, double value);
// Colours of the controls the operator sets (switches, entries, selectors, slides).
void StyleInput(QtCtrl& c);
// Colours and frame of the text kinds, by style sheet of the widget class `cls`.
void StyleText(QtCtrl& c, const char* cls);

}  // namespace kvex
