// What one control holds, apart from how it is drawn: its value or text, its items or
// lines, and every attribute the station reads and sets. Both providers keep each of
// their controls in one of these (as they keep graphs in a GraphModel), so a value or
// attribute means the same whichever provider runs; the Qt provider draws it, the
// headless one only keeps it.
#pragma once

#include <string>
#include <vector>

#include "platform/control_rules.h"
#include "platform/layout.h"

namespace kvex {

class ControlModel {
public:
    ControlModel() = default;
    // Starts from the layout's definition: value, text, items, geometry, colours.
    explicit ControlModel(const ControlDef& def);

    CtrlKind kind() const { return def_.kind; }
    // The current attributes, in the layout's terms.
    const ControlDef& def() const { return def_; }

    // ---- values set from code: false when the control refuses them ----------------------
    // Numbers are kept to the kind's rules; a text control shows them as text.
    bool setNumber(double value);
    // Texts; a selector takes an item's label, number controls a number's text.
    bool setText(const std::string& text);
    bool number(double* value) const;  // texts that read as a number give it
    bool text(std::string* text) const;
    double value() const { return value_; }
    // The operator's entry through a drawn control: already within what it allows.
    void takeValue(double value) { value_ = value; }
    void takeText(const std::string& text);

    // ---- text boxes ------------------------------------------------------------------------
    const std::vector<std::string>& lines() const { return lines_; }
    bool replaceLine(int line, const std::string& text);

    // ---- selectors -------------------------------------------------------------------------
    const std::vector<RingItem>& items() const { return def_.items; }
    int selectedIndex() const { return ctrl_rules::ItemIndex(def_.items, value_); }
    bool replaceItem(int index, const std::string& label, double value);
    // Before `index` (-1 or past the end: after the last); the selection stays.
    bool insertItem(int index, const std::string& label, double value);
    bool valueAt(int index, double* value) const;

    // ---- attributes ------------------------------------------------------------------------
    // Refused when the kind has no such attribute or the value is not one it can take.
    bool setAttr(int attr, double value);
    bool setAttr(int attr, const std::string& value);
    bool attr(int attr, double* value) const;
    bool attr(int attr, std::string* value) const;
    double attr(int attr) const;  // NaN when refused
    bool dimmed() const { return def_.dimmed; }
    bool visible() const { return def_.visible; }
    int cmdColor() const { return cmdColor_; }
    int activeYAxis() const { return activeYAxis_; }
    const std::string& font() const { return font_; }
    const std::string& shortcutKey() const { return shortcutKey_; }
    // Where a run-time label's size follows its text.
    void setGeometry(int top, int left, int height, int width);

private:
    template <typename Self, typename F>
    static bool withField(Self& self, int attr, bool text, F&& f);

    ControlDef def_;
    double value_ = 0;
    std::vector<std::string> lines_;  // text boxes
    int cmdColor_ = -1;
    int activeYAxis_ = 1;  // VAL_LEFT_YAXIS
    std::string font_;
    std::string shortcutKey_;
};

}  // namespace kvex
