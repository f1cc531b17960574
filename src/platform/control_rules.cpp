/*
 * Answers, without keeping any state, what each kind of control may hold. The kind predicates sort
 * kinds into groups, and the other rules build on them: AttrApplies and AttrValueValid together
 * decide whether an attribute can be set, CoerceNumber whether a number can. NumberText and
 * ParseNumber convert between numbers and texts independently of the process's locale. Refusals
 * come back as false or -1, and outputs are written only on success.
 */
#include "platform/control_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

#include "platform/platform.h"

namespace kvex {

namespace ctrl_rules {

namespace {
// Timer intervals are kept in whole milliseconds in an int by the toolkit.
constexpr double kMaxInterval = 2'000'000;
constexpr double kMaxCoordinate = 1e6;
constexpr int kMaxTraces = 64;
constexpr double kMaxPointsPerScreen = 1e6;
// NumberText's buffer depends on this: a sign, 309 digits, a point and 15 decimals make 326
// characters of its 400.
constexpr int kMaxPrecision = 15;
}  // namespace

bool IsTextKind(CtrlKind k) {
    return k == CtrlKind::StringEntry || k == CtrlKind::TextMessage || k == CtrlKind::TextBox;
}
bool IsSwitchKind(CtrlKind k) {
    return k == CtrlKind::ToggleButton || k == CtrlKind::RadioButton ||
           k == CtrlKind::BinarySwitch || k == CtrlKind::Led;
}
bool IsNumericKind(CtrlKind k) {
    return k == CtrlKind::NumericEntry || k == CtrlKind::NumericDisplay || k == CtrlKind::Slider;
}
bool IsGraphKind(CtrlKind k) { return k == CtrlKind::Graph || k == CtrlKind::StripChart; }
// Kinds in neither this group nor IsTextKind, such as timers and graphs, hold no number and no
// text.
bool HasValue(CtrlKind k) { return IsSwitchKind(k) || IsNumericKind(k) || k == CtrlKind::Ring; }

bool IsTextAttr(int a) {
    return a == ATTR_TEXT_FONT || a == ATTR_LABEL_TEXT || a == ATTR_CONSTANT_NAME ||
           a == ATTR_YNAME || a == ATTR_XNAME || a == ATTR_SHORTCUT_KEY;
}

bool AttrApplies(CtrlKind kind, int a) {
    switch (a) {
        case ATTR_INTERVAL:
        case ATTR_ENABLED:
            return kind == CtrlKind::Timer;
        case ATTR_NUM_TRACES:
        case ATTR_POINTS_PER_SCREEN:
            return kind == CtrlKind::StripChart;
        case ATTR_YPRECISION:
        case ATTR_XPRECISION:
        case ATTR_ACTIVE_YAXIS:
        case ATTR_YNAME:
        case ATTR_XNAME:
            return IsGraphKind(kind);
        case ATTR_SHORTCUT_KEY:
            return kind == CtrlKind::CommandButton || kind == CtrlKind::PictureButton;
        default:
            // Relies on the numeric order of the ids: whatever lies between these two applies to
            // every kind unless a case above narrows it. An id outside the range needs a case of
            // its own.
            return a >= ATTR_DIMMED && a <= ATTR_ACTIVE_YAXIS;
    }
}

bool AttrValueValid(int a, double v) {
    if (!std::isfinite(v)) return false;
    switch (a) {
        case ATTR_LEFT:
        case ATTR_TOP:
            return std::fabs(v) <= kMaxCoordinate;
        case ATTR_WIDTH:
        case ATTR_HEIGHT:
            return v >= 0 && v <= kMaxCoordinate;
        case ATTR_TEXT_POINT_SIZE:
            return v >= 1 && v <= 1000;
        case ATTR_PRECISION:
        case ATTR_YPRECISION:
        case ATTR_XPRECISION:
            return v >= 0 && v <= kMaxPrecision;
        case ATTR_INTERVAL:
            // Zero is refused. The upper bound of 2,000,000 seconds is 2,000,000,000 ms, which
            // still fits a 32-bit int (2,147,483,647).
            return v > 0 && v <= kMaxInterval;
        case ATTR_NUM_TRACES:
            return v >= 1 && v <= kMaxTraces;
        case ATTR_POINTS_PER_SCREEN:
            return v >= 1 && v <= kMaxPointsPerScreen;
        case ATTR_ACTIVE_YAXIS:
            // Compared exactly, so a value between the two axes is refused and not rounded to one.
            return v == VAL_LEFT_YAXIS || v == VAL_RIGHT_YAXIS;
        default:
            return true;
    }
}

bool CoerceNumber(CtrlKind kind, const std::vector<RingItem>& items, double v, double* out) {
    if (!std::isfinite(v)) return false;
    if (kind == CtrlKind::Ring) {
        // The number is kept as passed, not replaced by the item's, so later lookups need
        // ItemIndex's tolerance as well.
        if (ItemIndex(items, v) < 0) return false;
    } else if (IsSwitchKind(kind)) {
        // Any non-zero number switches on: 0.2 and -3 both become 1.
        v = v != 0 ? 1 : 0;
    } else if (!IsNumericKind(kind)) {
        return false;
    }
    *out = v;
    return true;
}

// The tolerance absorbs rounding, so 0.1 + 0.2 finds an item of 0.3. Of items with equal values
// the first wins, and NaN matches none.
int ItemIndex(const std::vector<RingItem>& items, double v) {
    for (size_t i = 0; i < items.size(); ++i)
        if (std::fabs(items[i].value - v) < 1e-9) return static_cast<int>(i);
    return -1;
}

int ItemIndexOfLabel(const std::vector<RingItem>& items, const std::string& label) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].label == label) return static_cast<int>(i);
    return -1;
}

std::string NumberText(double v, int precision) {
    // Never the process's locale (the toolkit sets it from the environment, and a
    // decimal comma would not read back), and no stream: the loops format each value
    // field on every sample.
    char buf[400];  // the largest double in fixed notation with 15 decimals fits
    // The clamp turns a precision of -1 into 0 and one of 20 into 15, which keeps the result
    // within the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed,
                                 std::clamp(precision, 0, kMaxPrecision));
    if (r.ec != std::errc()) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buf, r.ptr);
}

bool ParseNumber(const std::string& text, double* value) {
    std::istringstream is(text);
    is.imbue(std::locale::classic());
    double v = 0;
    if (!(is >> v) || !std::isfinite(v)) return false;
    is >> std::ws;
    // Only blanks may follow the number: " 12.5 " gives 12.5, while "12.5 V" and "1,5" stop early
    // and are refused.
    if (!is.eof()) return false;
    *value = v;
    return true;
}

}  // namespace ctrl_rules

}  // namespace kvex
