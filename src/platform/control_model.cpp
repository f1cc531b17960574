#include "platform/control_model.h"

#include <cmath>

#include "platform/platform.h"

using namespace ctrl_rules;

namespace {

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

int toInt(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

ControlModel::ControlModel(const ControlDef& def) : def_(def), cmdColor_(def.bgColor) {
    def_.enabled = def.kind == CtrlKind::Timer && def.enabled;
    if (IsTextKind(def.kind)) {
        if (def.text.empty() && def.kind == CtrlKind::TextMessage) def_.text = def.label;
        lines_ = splitLines(def_.text);
    } else if (def.kind == CtrlKind::Ring) {
        value_ = ItemIndex(def.items, def.value) >= 0 || def.items.empty() ? def.value
                                                                           : def.items[0].value;
    } else if (!CoerceNumber(def.kind, def.items, def.value, &value_)) {
        value_ = std::isfinite(def.value) ? def.value : 0;
    }
}

// ---- values ----------------------------------------------------------------------------

bool ControlModel::setNumber(double v) {
    if (!std::isfinite(v)) return false;
    if (IsTextKind(def_.kind)) return setText(NumberText(v, def_.precision));
    return CoerceNumber(def_.kind, def_.items, v, &value_);
}

bool ControlModel::setText(const std::string& t) {
    if (def_.kind == CtrlKind::Ring) {
        const int i = ItemIndexOfLabel(def_.items, t);
        if (i < 0) return false;
        value_ = def_.items[static_cast<size_t>(i)].value;
        return true;
    }
    if (IsNumericKind(def_.kind)) {
        double v = 0;
        return ParseNumber(t, &v) && setNumber(v);
    }
    if (!IsTextKind(def_.kind)) return false;
    takeText(t);
    return true;
}

void ControlModel::takeText(const std::string& t) {
    def_.text = t;
    if (def_.kind == CtrlKind::TextBox) lines_ = splitLines(t);
}

bool ControlModel::number(double* v) const {
    if (HasValue(def_.kind)) {
        *v = value_;
        return true;
    }
    if (!IsTextKind(def_.kind)) return false;
    std::string t;
    *v = 0;
    return text(&t) && ParseNumber(t, v);
}

bool ControlModel::text(std::string* t) const {
    if (IsNumericKind(def_.kind)) {
        *t = NumberText(value_, def_.precision);
    } else if (def_.kind == CtrlKind::Ring) {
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
    if (selectedIndex() == index) value_ = v;
    it = RingItem{label, v};
    return true;
}

bool ControlModel::insertItem(int index, const std::string& label, double v) {
    if (def_.kind != CtrlKind::Ring || !std::isfinite(v)) return false;
    const size_t at = index < 0 || index > static_cast<int>(def_.items.size())
                          ? def_.items.size()
                          : static_cast<size_t>(index);
    def_.items.insert(def_.items.begin() + static_cast<std::ptrdiff_t>(at), RingItem{label, v});
    return true;
}

bool ControlModel::valueAt(int index, double* v) const {
    if (def_.kind != CtrlKind::Ring || index < 0 || index >= static_cast<int>(def_.items.size()))
        return false;
    *v = def_.items[static_cast<size_t>(index)].value;
    return true;
}

// ---- attributes: the one table of what each reads and sets ----------------------------------

bool ControlModel::setAttr(int a, double v) {
    if (IsTextAttr(a) || !AttrApplies(def_.kind, a) || !AttrValueValid(a, v)) return false;
    ControlDef& d = def_;
    switch (a) {
        case ATTR_DIMMED:
            d.dimmed = v != 0;
            break;
        case ATTR_VISIBLE:
            d.visible = v != 0;
            break;
        case ATTR_LEFT:
            d.left = toInt(v);
            break;
        case ATTR_TOP:
            d.top = toInt(v);
            break;
        case ATTR_WIDTH:
            d.width = toInt(v);
            break;
        case ATTR_HEIGHT:
            d.height = toInt(v);
            break;
        case ATTR_TEXT_COLOR:
            d.textColor = toInt(v);
            break;
        case ATTR_TEXT_BGCOLOR:
            d.bgColor = toInt(v);
            break;
        case ATTR_FRAME_COLOR:
            d.frameColor = toInt(v);
            break;
        case ATTR_CMD_BUTTON_COLOR:
            cmdColor_ = toInt(v);
            // A toggle button wears the one colour whether on or off.
            if (d.kind == CtrlKind::ToggleButton) d.onColor = d.offColor = cmdColor_;
            break;
        case ATTR_ON_COLOR:
            d.onColor = toInt(v);
            break;
        case ATTR_OFF_COLOR:
            d.offColor = toInt(v);
            break;
        case ATTR_TEXT_BOLD:
            d.bold = v != 0;
            break;
        case ATTR_TEXT_POINT_SIZE:
            d.fontSize = toInt(v);
            break;
        case ATTR_INCR_VALUE:
            d.incr = v;
            break;
        case ATTR_PRECISION:
            d.precision = toInt(v);
            break;
        case ATTR_INTERVAL:
            d.interval = v;
            break;
        case ATTR_ENABLED:
            d.enabled = v != 0;
            break;
        case ATTR_MIN_VALUE:
        case ATTR_MAX_VALUE:
            (a == ATTR_MIN_VALUE ? d.min : d.max) = v;
            break;
        case ATTR_NUM_TRACES:
            d.graph.traces = toInt(v);
            break;
        case ATTR_POINTS_PER_SCREEN:
            d.graph.pointsPerScreen = toInt(v);
            break;
        case ATTR_YPRECISION:
            d.graph.yprecision = toInt(v);
            break;
        case ATTR_XPRECISION:
            d.graph.xprecision = toInt(v);
            break;
        case ATTR_ACTIVE_YAXIS:
            activeYAxis_ = toInt(v);
            break;
        default:
            return false;
    }
    return true;
}

bool ControlModel::attr(int a, double* v) const {
    if (IsTextAttr(a) || !AttrApplies(def_.kind, a)) return false;
    const ControlDef& d = def_;
    switch (a) {
        case ATTR_DIMMED:
            *v = d.dimmed;
            break;
        case ATTR_VISIBLE:
            *v = d.visible;
            break;
        case ATTR_LEFT:
            *v = d.left;
            break;
        case ATTR_TOP:
            *v = d.top;
            break;
        case ATTR_WIDTH:
            *v = d.width;
            break;
        case ATTR_HEIGHT:
            *v = d.height;
            break;
        case ATTR_TEXT_COLOR:
            *v = d.textColor;
            break;
        case ATTR_TEXT_BGCOLOR:
            *v = d.bgColor;
            break;
        case ATTR_FRAME_COLOR:
            *v = d.frameColor;
            break;
        case ATTR_CMD_BUTTON_COLOR:
            *v = cmdColor_;
            break;
        case ATTR_ON_COLOR:
            *v = d.onColor;
            break;
        case ATTR_OFF_COLOR:
            *v = d.offColor;
            break;
        case ATTR_TEXT_BOLD:
            *v = d.bold;
            break;
        case ATTR_TEXT_POINT_SIZE:
            *v = d.fontSize;
            break;
        case ATTR_INCR_VALUE:
            *v = d.incr;
            break;
        case ATTR_PRECISION:
            *v = d.precision;
            break;
        case ATTR_INTERVAL:
            *v = d.interval;
            break;
        case ATTR_ENABLED:
            *v = d.enabled;
            break;
        case ATTR_MIN_VALUE:
            *v = d.min;
            break;
        case ATTR_MAX_VALUE:
            *v = d.max;
            break;
        case ATTR_NUM_TRACES:
            *v = d.graph.traces;
            break;
        case ATTR_POINTS_PER_SCREEN:
            *v = d.graph.pointsPerScreen;
            break;
        case ATTR_YPRECISION:
            *v = d.graph.yprecision;
            break;
        case ATTR_XPRECISION:
            *v = d.graph.xprecision;
            break;
        case ATTR_ACTIVE_YAXIS:
            *v = activeYAxis_;
            break;
        default:
            return false;
    }
    return true;
}

double ControlModel::attr(int a) const {
    double v = std::nan("");
    attr(a, &v);
    return v;
}

bool ControlModel::setAttr(int a, const std::string& v) {
    if (!IsTextAttr(a) || !AttrApplies(def_.kind, a)) return false;
    switch (a) {
        case ATTR_LABEL_TEXT:
            def_.label = v;
            break;
        case ATTR_CONSTANT_NAME:
            def_.constName = v;
            break;
        case ATTR_TEXT_FONT:
            font_ = v;
            break;
        case ATTR_YNAME:
            def_.graph.yname = v;
            break;
        case ATTR_XNAME:
            def_.graph.xname = v;
            break;
        default:
            return false;
    }
    return true;
}

bool ControlModel::attr(int a, std::string* v) const {
    if (!IsTextAttr(a) || !AttrApplies(def_.kind, a)) return false;
    switch (a) {
        case ATTR_LABEL_TEXT:
            *v = def_.label;
            break;
        case ATTR_CONSTANT_NAME:
            *v = def_.constName;
            break;
        case ATTR_TEXT_FONT:
            *v = font_;
            break;
        case ATTR_YNAME:
            *v = def_.graph.yname;
            break;
        case ATTR_XNAME:
            *v = def_.graph.xname;
            break;
        default:
            return false;
    }
    return true;
}

void ControlModel::setGeometry(int top, int left, int height, int width) {
    def_.top = top;
    def_.left = left;
    def_.height = height;
    def_.width = width;
}
