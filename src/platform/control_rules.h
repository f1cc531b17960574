// What a control of each kind holds and accepts, whatever draws it: which values a
// value set from code becomes (or why it is refused), how numbers and texts turn into
// each other, and which attributes belong to which kinds with which values. Both
// providers ask here, so a value the station sets means the same on either.
#pragma once

#include <string>
#include <vector>

#include "platform/layout.h"

namespace kvex {

namespace ctrl_rules {

bool IsTextKind(CtrlKind k);     // string, label, text box
bool IsSwitchKind(CtrlKind k);   // toggle, radio, binary switch, lamp: 0 or 1
bool IsNumericKind(CtrlKind k);  // numeric entry, indicator, slider
bool IsGraphKind(CtrlKind k);    // graph, strip chart
bool HasValue(CtrlKind k);       // a number: switches, numerics and selectors

bool IsTextAttr(int attr);
// Whether controls of `kind` have the attribute at all.
bool AttrApplies(CtrlKind kind, int attr);
// Whether `value` is one the attribute can take (finite, and within its range).
bool AttrValueValid(int attr, double value);

// The value a number set from code leaves in a control of that kind and items; false
// when the control refuses it (not finite, no such item, no number at all). A number
// outside an entry's range is kept as it is: the range bounds what the operator types,
// and a value read from a sensor must not change on its way through a control.
bool CoerceNumber(CtrlKind kind, const std::vector<RingItem>& items, double value, double* out);

// Index of the item with that value or label; -1 when there is none.
int ItemIndex(const std::vector<RingItem>& items, double value);
int ItemIndexOfLabel(const std::vector<RingItem>& items, const std::string& label);

// A number as a control shows it: fixed with `precision` decimals.
std::string NumberText(double value, int precision);
// A text read as a number (blanks around it allowed); false when it is none.
bool ParseNumber(const std::string& text, double* value);

}  // namespace ctrl_rules

}  // namespace kvex
