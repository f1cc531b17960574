/*
 * Holds one control's state by kind: number kinds in value_, text kinds in def_.text, with a text
 * box's lines kept beside it in lines_. setNumber and setText each convert what they get to the
 * form the kind holds and store it only once accepted, so a refusal leaves the old state.
 * Attributes take a separate path through withField, which maps an id to its field for readers and
 * writers alike. A ring's selection is not stored as an index but worked out from value_, so
 * changes to the items and to value_ have to stay in step.
 */
#include "platform/control_model.h"

#include <cmath>
#include <type_traits>

#include "platform/platform.h"

namespace kvex {

using namespace ctrl_rules;

namespace {

// A trailing newline gives an empty last line: "a\n" becomes "a" and "". Empty text gives no lines
// at all. joinLines undoes the split exactly.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) s += '\n';
        s += lines[i];
    }
    return s;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int toInt(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

ControlModel::ControlModel(const ControlDef& def) : def_(def), cmdColor_(def.bgColor) {
    // Only a timer can start enabled; for other kinds the definition's flag is cleared.
    def_.enabled = def.kind == CtrlKind::Timer && def.enabled;
    if (IsTextKind(def.kind)) {
        if (def.text.empty() && def.kind == CtrlKind::TextMessage) def_.text = def.label;
        lines_ = splitLines(def_.text);
    } else if (def.kind == CtrlKind::Ring) {
        // A ring with items 1, 2, 3 and a definition value of 0 starts on 1, so that an item is
        // selected; without items there is nothing to match and the value is kept.
        value_ = ItemIndex(def.items, def.value) >= 0 || def.items.empty() ? def.value
                                                                           : def.items[0].value;
    } else if (!CoerceNumber(def.kind, def.items, def.value, &value_)) {
        // CoerceNumber also refuses kinds that hold no number, such as a timer: they keep a finite
        // value as given, and a non-finite one becomes 0.
        value_ = std::isfinite(def.value) ? def.value : 0;
    }
}

// ---- values ----------------------------------------------------------------------------

bool ControlModel::setNumber(double v) {
    // Checked before the branch, because the text path would otherwise format a NaN or infinity
    // and store it as text.
    if (!std::isfinite(v)) return false;
    // The decimals beyond the precision are lost here: with a precision of 2, 3.14159 is stored as
    // "3.14", and number() then reads back 3.14.
    if (IsTextKind(def_.kind)) return setText(NumberText(v, def_.precision));
    return CoerceNumber(def_.kind, def_.items, v, &value_);
}

bool ControlModel::setText(const std::string& t) {
    if (def_.kind == CtrlKind::Ring) {
        const int i = ItemIndexOfLabel(def_.items, t);
        if (i < 0) return false;
        // Keeps the item's value, not its index, so if an earlier item has the same value
        // selectedIndex() reports that one.
        value_ = def_.items[static_cast<size_t>(i)].value;
        return true;
    }
    if (IsNumericKind(def_.kind)) {
        double v = 0;
        // For numeric kinds setNumber goes straight to CoerceNumber, so the two setters cannot
        // call each other in a circle.
        return ParseNumber(t, &v) && setNumber(v);
    }
    if (!IsTextKind(def_.kind)) return false;
    takeText(t);
    return true;
}

void ControlModel::takeText(const std::string& t) {
    def_.text = t;
    // lines_ is what text() reads for a text box, so it has to be split anew whenever def_.text is
    // replaced.
    if (def_.kind == CtrlKind::TextBox) lines_ = splitLines(t);
}

bool ControlModel::number(double* v) const {
    if (HasValue(def_.kind)) {
        *v = value_;
        return true;
    }
    if (!IsTextKind(def_.kind)) return false;
    // From here on, a text that is no number leaves 0 in *v along with the false; the kinds
    // refused above leave *v untouched.
    std::string t;
    *v = 0;
    return text(&t) && ParseNumber(t, v);
}

bool ControlModel::text(std::string* t) const {
    if (IsNumericKind(def_.kind)) {
        *t = NumberText(value_, def_.precision);
    } else if (def_.kind == CtrlKind::Ring) {
        // A ring with no matching item, for instance an empty one, gives an empty text and still
        // returns true.
        const int i = selectedIndex();
        *t = i < 0 ? std::string() : def_.items[static_cast<size_t>(i)].label;
    } else if (def_.kind == CtrlKind::TextBox) {
        *t = joinLines(lines_);
    } else if (IsTextKind(def_.kind)) {
        *t = def_.text;
    } else {
        return false;
    }
    return true;
}

// ---- text boxes and selectors ------------------------------------------------------------

bool ControlModel::replaceLine(int line, const std::string& t) {
    if (def_.kind != CtrlKind::TextBox || line < 0 || line > 10000) return false;
    if (static_cast<size_t>(line) >= lines_.size()) lines_.resize(static_cast<size_t>(line) + 1);
    lines_[static_cast<size_t>(line)] = t;
    def_.text = joinLines(lines_);
    return true;
}

bool ControlModel::replaceItem(int index, const std::string& label, double v) {
    if (def_.kind != CtrlKind::Ring || index < 0 || index >= static_cast<int>(def_.items.size()) ||
        !std::isfinite(v))
        return false;
    RingItem& it = def_.items[static_cast<size_t>(index)];
    // Has to come before the item is overwritten, since selectedIndex() finds it by its old value.
    // With items 1, 2, 3 and 2 selected, giving index 1 the value 5 moves value_ to 5 too;
    // otherwise nothing would be selected.
    if (selectedIndex() == index) value_ = v;
    it = RingItem{label, v};
    return true;
}

bool ControlModel::insertItem(int index, const std::string& label, double v) {
    if (def_.kind != CtrlKind::Ring || !std::isfinite(v)) return false;
    const size_t at = index < 0 || index > static_cast<int>(def_.items.size())
                          ? def_.items.size()
                          : static_cast<size_t>(index);
    // value_ is left alone, so the index follows the item: with 10 and 20 and 20 selected,
    // inserting 5 at 0 moves selectedIndex() from 1 to 2.
    def_.items.insert(def_.items.begin() + static_cast<std::ptrdiff_t>(at), RingItem{label, v});
    return true;
}

bool ControlModel::valueAt(int index, double* v) const {
    if (def_.kind != CtrlKind::Ring || index < 0 || index >= static_cast<int>(def_.items.size()))
        return false;
    *v = def_.items[static_cast<size_t>(index)].value;
    return true;
}

// ---- attributes: the one table of where each is kept --------------------------------------

// Calls `f` with the field that holds attribute `a` (numbers and switches, or texts
// when `text`); false when no field does. Reading and setting both go through it.
template <typename Self, typename F>
bool ControlModel::withField(Self& self, int a, bool text, F&& f) {
    // Self is const for the getters and not for the setters, and the field handed to `f` is const
    // accordingly.
    auto& d = self.def_;
    // Refuses a text attribute asked for as a number, or the reverse, before any field is reached.
    // `f` is still compiled for every field type below, which is why the callers' lambdas branch
    // with if constexpr.
    if (text != IsTextAttr(a) || !AttrApplies(d.kind, a)) return false;
    switch (a) {
        case ATTR_DIMMED:
            return f(d.dimmed);
        case ATTR_VISIBLE:
            return f(d.visible);
        case ATTR_LEFT:
            return f(d.left);
        case ATTR_TOP:
            return f(d.top);
        case ATTR_WIDTH:
            return f(d.width);
        case ATTR_HEIGHT:
            return f(d.height);
        case ATTR_TEXT_COLOR:
            return f(d.textColor);
        case ATTR_TEXT_BGCOLOR:
            return f(d.bgColor);
        case ATTR_FRAME_COLOR:
            return f(d.frameColor);
        // Kept outside def_: it starts as the definition's bgColor, but setting it later leaves
        // bgColor as it was.
        case ATTR_CMD_BUTTON_COLOR:
            return f(self.cmdColor_);
        case ATTR_ON_COLOR:
            return f(d.onColor);
        case ATTR_OFF_COLOR:
            return f(d.offColor);
        case ATTR_TEXT_BOLD:
            return f(d.bold);
        case ATTR_TEXT_POINT_SIZE:
            return f(d.fontSize);
        case ATTR_INCR_VALUE:
            return f(d.incr);
        case ATTR_PRECISION:
            return f(d.precision);
        case ATTR_INTERVAL:
            return f(d.interval);
        case ATTR_ENABLED:
            return f(d.enabled);
        case ATTR_MIN_VALUE:
            return f(d.min);
        case ATTR_MAX_VALUE:
            return f(d.max);
        case ATTR_NUM_TRACES:
            return f(d.graph.traces);
        case ATTR_POINTS_PER_SCREEN:
            return f(d.graph.pointsPerScreen);
        case ATTR_YPRECISION:
            return f(d.graph.yprecision);
        case ATTR_XPRECISION:
            return f(d.graph.xprecision);
        case ATTR_ACTIVE_YAXIS:
            return f(self.activeYAxis_);
        case ATTR_LABEL_TEXT:
            return f(d.label);
        case ATTR_CONSTANT_NAME:
            return f(d.constName);
        case ATTR_TEXT_FONT:
            return f(self.font_);
        case ATTR_SHORTCUT_KEY:
            return f(self.shortcutKey_);
        case ATTR_YNAME:
            return f(d.graph.yname);
        case ATTR_XNAME:
            return f(d.graph.xname);
        // AttrApplies lets through a whole range of ids, so one without a case here is still
        // refused.
        default:
            return false;
    }
}

bool ControlModel::setAttr(int a, double v) {
    if (!AttrValueValid(a, v)) return false;
    const bool set = withField(*this, a, false, [v](auto& field) {
        using T = std::decay_t<decltype(field)>;
        // The field's type picks the conversion: 2.6 becomes true in a switch, 3 in an int and
        // stays 2.6 in a double.
        if constexpr (std::is_same_v<T, bool>)
            field = v != 0;
        else if constexpr (std::is_same_v<T, int>)
            field = toInt(v);
        else if constexpr (std::is_same_v<T, double>)
            field = v;
        return std::is_arithmetic_v<T>;
    });
    // A toggle button wears the one colour whether on or off.
    if (set && a == ATTR_CMD_BUTTON_COLOR && def_.kind == CtrlKind::ToggleButton)
        def_.onColor = def_.offColor = cmdColor_;
    return set;
}

bool ControlModel::attr(int a, double* v) const {
    return withField(*this, a, false, [v](const auto& field) {
        // Switches read back as 1 or 0. On refusal *v is not written, which the NaN overload below
        // depends on.
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(field)>>) *v = field;
        return std::is_arithmetic_v<std::decay_t<decltype(field)>>;
    });
}

double ControlModel::attr(int a) const {
    // Stays NaN if the lookup refuses, as the result of the call is not checked.
    double v = std::nan("");
    attr(a, &v);
    return v;
}

// Unlike numbers, texts have no validity check: any string is taken once the kind has the
// attribute.
bool ControlModel::setAttr(int a, const std::string& v) {
    return withField(*this, a, true, [&v](auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) field = v;
        return std::is_same_v<std::decay_t<decltype(field)>, std::string>;
    });
}

bool ControlModel::attr(int a, std::string* v) const {
    return withField(*this, a, true, [v](const auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) *v = field;
        return std::is_same_v<std::decay_t<decltype(field)>, std::string>;
    });
}

// Writes the fields directly, without the ranges setAttr enforces, so the caller answers for the
// values. Note the order: top before left, height before width.
void ControlModel::setGeometry(int top, int left, int height, int width) {
    def_.top = top;
    def_.left = left;
    def_.height = height;
    def_.width = width;
}

}  // namespace kvex
