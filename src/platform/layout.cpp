/*
 * Turns a JSON layout resource into panel and control definitions, and finds the resource file on
 * disk. Loading reads the whole file and hands its text to the parser, which descends from the
 * resource to panels, controls, graphs and ring items. Each level passes down the path of the
 * value it is reading, and the first bad value throws an error carrying that path, which is turned
 * into a false result at the top. Fields that are absent keep the defaults of their structures.
 * The caller's layout is replaced only when the entire resource has been accepted.
 */
#include "platform/layout.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/platform.h"

namespace kvex {

using nlohmann::json;

#ifndef KVEX_RESOURCE_SOURCE_DIR
#define KVEX_RESOURCE_SOURCE_DIR ""
#endif
#ifndef KVEX_RESOURCE_DATA_DIR
#define KVEX_RESOURCE_DATA_DIR ""
#endif
#ifndef KVEX_RESOURCE_BUILD_DIR
#define KVEX_RESOURCE_BUILD_DIR ""
#endif

// Returns a pointer into the controls vector, valid only until that vector changes, or null when
// no control has the id.
const ControlDef* PanelDef::find(int id) const {
    for (const auto& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

const PanelDef* LayoutResource::find(int number) const {
    for (const auto& p : panels)
        if (p.number == number) return &p;
    return nullptr;
}

namespace {

// A malformed value is reported with the path to it, so a broken resource can be fixed
// without guessing.
struct ParseError {
    // The complete message, path included, such as "panels[0].controls[2]: negative size". It is
    // thrown and caught within this file only.
    std::string what;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ParseError{where + ": " + what};
}

// The path to a member value, spelt out only when it is reported: a resource has
// thousands of values and, once it works, no error.
struct Where {
    // Left implicit so that callers can pass a plain string where a Where is expected.
    Where(const std::string& base, const char* key = nullptr) : base(base), key(key) {}
    std::string text() const { return key ? base + "." + key : base; }
    // Only a reference, so a Where must not outlive the string it was made from. Passing one built
    // from a temporary is fine within a single call, but storing it is not.
    const std::string& base;
    const char* key;
};

[[noreturn]] void fail(const Where& where, const std::string& what) { fail(where.text(), what); }

const std::map<std::string, CtrlKind>& kindTable() {
    // Built once, on first use. The names must match exactly, including case.
    static const std::map<std::string, CtrlKind> t = {
        {"command_button", CtrlKind::CommandButton},
        {"picture_button", CtrlKind::PictureButton},
        {"toggle_button", CtrlKind::ToggleButton},
        {"radio_button", CtrlKind::RadioButton},
        {"binary_switch", CtrlKind::BinarySwitch},
        {"numeric", CtrlKind::NumericEntry},
        {"numeric_display", CtrlKind::NumericDisplay},
        {"string", CtrlKind::StringEntry},
        {"text_msg", CtrlKind::TextMessage},
        {"text_box", CtrlKind::TextBox},
        {"ring", CtrlKind::Ring},
        {"slider", CtrlKind::Slider},
        {"led", CtrlKind::Led},
        {"graph", CtrlKind::Graph},
        {"strip_chart", CtrlKind::StripChart},
        {"picture", CtrlKind::Picture},
        {"decoration", CtrlKind::Decoration},
        {"timer", CtrlKind::Timer},
    };
    return t;
}

// Gives the value of the first key that is present and not null, so the order of the spellings
// sets their priority. A null counts as absent: the search goes on to the next spelling, and in
// the end the default stays.
const json* member(const json& obj, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        auto it = obj.find(k);
        if (it != obj.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

double toNumber(const json& v, const Where& where) {
    if (v.is_number()) {
        double d = v.get<double>();
        if (!std::isfinite(d)) fail(where, "not a finite number");
        return d;
    }
    // Booleans pass as numbers, and getBool relies on this to accept both true and 1.
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    fail(where, "expected a number");
}

int toInt(const json& v, const Where& where) {
    double d = toNumber(v, where);
    // Checked before the cast, because converting a double outside the range of int is undefined
    // behaviour. Fractions within the range are cut towards zero, so 2.9 becomes 2.
    if (d < INT_MIN || d > INT_MAX) fail(where, "number out of range");
    return static_cast<int>(d);
}

void getNumber(const json& obj, std::initializer_list<const char*> keys, double* out,
               const std::string& where) {
    // An absent key leaves *out as it was, which is how the structure's default survives. An error
    // names the first spelling in the list, even if the file used another.
    if (const json* v = member(obj, keys)) *out = toNumber(*v, Where(where, *keys.begin()));
}

void getInt(const json& obj, std::initializer_list<const char*> keys, int* out,
            const std::string& where) {
    if (const json* v = member(obj, keys)) *out = toInt(*v, Where(where, *keys.begin()));
}

void getBool(const json& obj, std::initializer_list<const char*> keys, bool* out,
             const std::string& where) {
    // Zero is false and any other number is true; a text such as "true" is refused by toNumber.
    if (const json* v = member(obj, keys)) *out = toNumber(*v, Where(where, *keys.begin())) != 0;
}

void getString(const json& obj, std::initializer_list<const char*> keys, std::string* out,
               const std::string& where) {
    if (const json* v = member(obj, keys)) {
        // Numbers are not turned into text; a label of 5 has to be written as "5".
        if (!v->is_string()) fail(Where(where, *keys.begin()), "expected a text");
        *out = v->get<std::string>();
    }
}

// Colours: a number, or a text "0xRRGGBB" / "#RRGGBB"; -1 keeps "provider default".
int parseColor(const json& v, const Where& where) {
    if (v.is_number()) {
        int c = toInt(v, where);
        // The lower bound admits -1, which the text form cannot express.
        if (c < -1 || c > VAL_TRANSPARENT) fail(where, "colour out of range");
        return c;
    }
    if (!v.is_string()) fail(where, "expected a colour");
    std::string s = v.get<std::string>();
    std::string digits;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        digits = s.substr(2);
    else if (s.size() > 1 && s[0] == '#')
        digits = s.substr(1);
    else
        fail(where, "colour text must look like 0xRRGGBB");
    // Seven hex digits give at most 0xFFFFFFF, which still fits in an int, so the sum below cannot
    // overflow. The upper limit for colours is checked after the loop.
    if (digits.empty() || digits.size() > 7) fail(where, "bad colour \"" + s + "\"");
    int c = 0;
    for (char ch : digits) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            fail(where, "bad colour \"" + s + "\"");
        // Each digit shifts the earlier ones up by four bits: "#1A" gives 1, then 1 * 16 + 10 =
        // 26. Short texts are not padded or widened.
        c = c * 16 + d;
    }
    if (c > VAL_TRANSPARENT) fail(where, "colour out of range");
    return c;
}

void getColor(const json& obj, std::initializer_list<const char*> keys, int* out,
              const std::string& where) {
    if (const json* v = member(obj, keys)) *out = parseColor(*v, Where(where, *keys.begin()));
}

void parseGraph(const json& g, GraphDef* out, const std::string& where) {
    if (!g.is_object()) fail(where, "expected an object");
    getNumber(g, {"xmin"}, &out->xmin, where);
    getNumber(g, {"xmax"}, &out->xmax, where);
    getNumber(g, {"ymin"}, &out->ymin, where);
    getNumber(g, {"ymax"}, &out->ymax, where);
    getNumber(g, {"y2min"}, &out->y2min, where);
    getNumber(g, {"y2max"}, &out->y2max, where);
    getBool(g, {"rightYAxis", "right_y_axis"}, &out->rightYAxis, where);
    getString(g, {"xname"}, &out->xname, where);
    getString(g, {"yname"}, &out->yname, where);
    getInt(g, {"xprecision"}, &out->xprecision, where);
    getInt(g, {"yprecision"}, &out->yprecision, where);
    getInt(g, {"cursors"}, &out->cursors, where);
    getInt(g, {"traces"}, &out->traces, where);
    getInt(g, {"pointsPerScreen", "points_per_screen"}, &out->pointsPerScreen, where);
    getColor(g, {"plotBgColor", "plot_bg_color"}, &out->plotBgColor, where);
    getColor(g, {"gridColor", "grid_color"}, &out->gridColor, where);
    // The limits are checked on the resulting values, whether they were read from the file or kept
    // from the defaults.
    if (out->cursors < 0 || out->cursors > 16) fail(where + ".cursors", "out of range");
    if (out->traces < 0 || out->traces > 64) fail(where + ".traces", "out of range");
    if (out->pointsPerScreen < 1 || out->pointsPerScreen > 1000000)
        fail(where + ".pointsPerScreen", "out of range");
    if (const json* tc = member(g, {"traceColors", "trace_colors"})) {
        if (!tc->is_array()) fail(where + ".traceColors", "expected a list");
        // A list in the file replaces the default colours as a whole; an empty one leaves none.
        out->traceColors.clear();
        for (size_t i = 0; i < tc->size(); ++i)
            out->traceColors.push_back(
                parseColor((*tc)[i], where + ".traceColors[" + std::to_string(i) + "]"));
    }
    if (const json* tn = member(g, {"traceNames", "trace_names"})) {
        if (!tn->is_array()) fail(where + ".traceNames", "expected a list");
        out->traceNames.clear();
        for (size_t i = 0; i < tn->size(); ++i) {
            if (!(*tn)[i].is_string())
                fail(where + ".traceNames[" + std::to_string(i) + "]", "expected a text");
            out->traceNames.push_back((*tn)[i].get<std::string>());
        }
    }
}

// Accepts three forms of item, which may be mixed in one list. The items ["Off", ["Auto", 5],
// {"label": "On"}] get the values 0, 5 and 2, since an item without a value of its own takes its
// position in the list.
void parseItems(const json& items, std::vector<RingItem>* out, const std::string& where) {
    if (!items.is_array()) fail(where, "expected a list");
    out->clear();
    for (size_t i = 0; i < items.size(); ++i) {
        std::string w = where + "[" + std::to_string(i) + "]";
        const json& it = items[i];
        RingItem item;
        // Set before the form is known, so that the text form and an object without "value" keep
        // the index.
        item.value = static_cast<double>(i);
        if (it.is_string()) {
            item.label = it.get<std::string>();
        } else if (it.is_array() && it.size() == 2 && it[0].is_string()) {
            item.label = it[0].get<std::string>();
            item.value = toNumber(it[1], w);
        } else if (it.is_object()) {
            getString(it, {"label"}, &item.label, w);
            getNumber(it, {"value"}, &item.value, w);
        } else {
            fail(w, "expected a text, [label, value] or {label, value}");
        }
        out->push_back(std::move(item));
    }
}

ControlDef parseControl(const json& c, const std::string& where) {
    if (!c.is_object()) fail(where, "expected an object");
    ControlDef d;
    getString(c, {"constName", "name", "const"}, &d.constName, where);
    std::string kind;
    getString(c, {"kind", "type"}, &kind, where);
    // An empty kind is treated like a missing one. There is no default, since the kind decides how
    // the control is built and checked.
    if (kind.empty()) fail(where, "control without a kind");
    auto k = kindTable().find(kind);
    if (k == kindTable().end()) fail(where + ".kind", "unknown kind \"" + kind + "\"");
    d.kind = k->second;
    getInt(c, {"id"}, &d.id, where);
    getString(c, {"label"}, &d.label, where);
    getString(c, {"offText", "off_text"}, &d.offText, where);
    getInt(c, {"top"}, &d.top, where);
    getInt(c, {"left"}, &d.left, where);
    getInt(c, {"width"}, &d.width, where);
    getInt(c, {"height"}, &d.height, where);
    getString(c, {"callback"}, &d.callback, where);
    // One key serves both texts and numbers: a string goes to the text field, and anything else
    // must pass as a number.
    if (const json* v = member(c, {"value"})) {
        if (v->is_string())
            d.text = v->get<std::string>();
        else
            d.value = toNumber(*v, where + ".value");
    }
    // Read after "value", so an explicit "text" wins when both keys hold a string.
    getString(c, {"text"}, &d.text, where);
    getNumber(c, {"min"}, &d.min, where);
    getNumber(c, {"max"}, &d.max, where);
    getNumber(c, {"incr"}, &d.incr, where);
    getInt(c, {"precision"}, &d.precision, where);
    if (const json* items = member(c, {"items"})) parseItems(*items, &d.items, where + ".items");
    getColor(c, {"textColor", "text_color"}, &d.textColor, where);
    getColor(c, {"bgColor", "bg_color"}, &d.bgColor, where);
    getColor(c, {"frameColor", "frame_color"}, &d.frameColor, where);
    getColor(c, {"onColor", "on_color"}, &d.onColor, where);
    getColor(c, {"offColor", "off_color"}, &d.offColor, where);
    getInt(c, {"fontSize", "font_size"}, &d.fontSize, where);
    getBool(c, {"bold"}, &d.bold, where);
    getBool(c, {"dimmed"}, &d.dimmed, where);
    getBool(c, {"visible"}, &d.visible, where);
    getNumber(c, {"interval"}, &d.interval, where);
    getBool(c, {"enabled"}, &d.enabled, where);
    getString(c, {"image"}, &d.image, where);
    if (const json* g = member(c, {"graph"})) parseGraph(*g, &d.graph, where + ".graph");
    if (d.width < 0 || d.height < 0) fail(where, "negative size");
    if (d.precision < 0 || d.precision > 15) fail(where + ".precision", "out of range");
    // Applies to timers only; other kinds may carry any interval. The negated comparison would
    // refuse a NaN as well.
    if (d.kind == CtrlKind::Timer && !(d.interval > 0)) fail(where + ".interval", "not positive");
    return d;
}

PanelDef parsePanel(const json& p, const std::string& where) {
    if (!p.is_object()) fail(where, "expected an object");
    PanelDef d;
    const json* num = member(p, {"number"});
    // The number has no default, because panels are looked up by it. Whether it is positive and
    // unique is checked in parseResource, which sees all the panels.
    if (!num) fail(where, "panel without a number");
    d.number = toInt(*num, where + ".number");
    getString(p, {"constName", "name", "const"}, &d.constName, where);
    getString(p, {"title"}, &d.title, where);
    getInt(p, {"top"}, &d.top, where);
    getInt(p, {"left"}, &d.left, where);
    getInt(p, {"width"}, &d.width, where);
    getInt(p, {"height"}, &d.height, where);
    getString(p, {"callback"}, &d.callback, where);
    getColor(p, {"backColor", "back_color", "bgColor"}, &d.backColor, where);
    if (d.width < 0 || d.height < 0) fail(where, "negative size");
    if (const json* ctrls = member(p, {"controls"})) {
        if (!ctrls->is_array()) fail(where + ".controls", "expected a list");
        // Holds the explicit ids only, to catch duplicates and to find the highest one.
        std::set<int> ids;
        std::vector<size_t> unnumbered;
        for (size_t i = 0; i < ctrls->size(); ++i) {
            ControlDef c =
                parseControl((*ctrls)[i], where + ".controls[" + std::to_string(i) + "]");
            // Zero stands for "no id", so a control that states 0 is numbered like one that leaves
            // the key out.
            if (c.id != 0) {
                if (c.id < 0) fail(where + ".controls[" + std::to_string(i) + "]", "negative id");
                if (!ids.insert(c.id).second)
                    fail(where + ".controls[" + std::to_string(i) + "]",
                         "duplicate id " + std::to_string(c.id));
            } else {
                // The index this control is about to take in d.controls. An index stays valid
                // while the vector grows, where a pointer would not.
                unnumbered.push_back(d.controls.size());
            }
            d.controls.push_back(std::move(c));
        }
        // Controls without an id get the next free ones, in file order.
        int next = ids.empty() ? 1 : *ids.rbegin() + 1;
        // Done after the whole list is read, so an assigned id cannot clash with one stated
        // further down. Ids 3, none, 7, none end as 3, 8, 7, 9: numbering goes on from the
        // highest, and gaps are not filled.
        for (size_t idx : unnumbered) d.controls[idx].id = next++;
    }
    return d;
}

void parseResource(const json& root, LayoutResource* out) {
    const json* panels = &root;
    // The resource may be an object with a "panels" list or simply the list itself.
    if (root.is_object()) {
        panels = member(root, {"panels"});
        if (!panels) fail("resource", "no \"panels\" list");
    }
    if (!panels->is_array()) fail("panels", "expected a list");
    std::set<int> numbers;
    for (size_t i = 0; i < panels->size(); ++i) {
        std::string where = "panels[" + std::to_string(i) + "]";
        PanelDef p = parsePanel((*panels)[i], where);
        if (p.number <= 0) fail(where + ".number", "must be positive");
        // LayoutResource::find returns the first match, so a second panel with the same number
        // could never be reached.
        if (!numbers.insert(p.number).second)
            fail(where, "duplicate panel number " + std::to_string(p.number));
        out->panels.push_back(std::move(p));
    }
}

std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    // "/opt/app/prog" gives "/opt/app", and a bare "prog" gives the current directory.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string exeDir() {
    const std::string exe = ExecutablePath();
    // An unknown program path stays empty instead of becoming ".", so FindResourceFile does not
    // search the working directory by mistake.
    return exe.empty() ? std::string() : dirOf(exe);
}

}  // namespace

bool ParseLayoutResource(const std::string& jsonText, LayoutResource* out, std::string* error) {
    // Filled separately from *out, so a failure halfway through leaves the caller's layout as it
    // was.
    LayoutResource result;
    try {
        json root = json::parse(jsonText);
        parseResource(root, &result);
    } catch (const ParseError& e) {
        if (error) *error = e.what;
        return false;
    } catch (const json::exception& e) {
        // Reached when the text is not valid JSON; ParseError covers values that are well formed
        // but unsuitable.
        if (error) *error = std::string("not a valid layout resource: ") + e.what();
        return false;
    }
    // Both pointers may be null; without out the call only checks the text. On success an old
    // error message is cleared.
    if (out) *out = std::move(result);
    if (error) error->clear();
    return true;
}

bool LoadLayoutResource(const std::string& path, LayoutResource* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    if (!ParseLayoutResource(text.str(), out, error)) {
        // The parser knows only the path inside the resource, so the file's name is put in front
        // of it here.
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

// Looks beside the program first, then in its data folder, and for programs of the build tree also
// in the working directory and the source tree. The first file found wins; an empty result means
// there is none.
std::string FindResourceFile(const std::string& fileName) {
    if (fileName.empty()) return std::string();
    // Not checked for existence; a wrong path shows up when the file is opened.
    if (fileName.find('/') != std::string::npos) return fileName;  // a path is taken as it is
    std::vector<std::string> dirs;
    const std::string exe = exeDir();
    if (!exe.empty()) {
        dirs.push_back(exe);
        // Installed: the data folder relative to the program, so an unpacked or moved
        // tree finds its own files and never another installation's.
        if (*KVEX_RESOURCE_DATA_DIR) dirs.push_back(MakePathname(exe, KVEX_RESOURCE_DATA_DIR));
    }
    // The working directory and the source tree serve programs of the build tree only
    // (tests); an installed program must not pick up a layout from wherever it starts.
    const std::string build = KVEX_RESOURCE_BUILD_DIR;
    // The prefix must end at a folder boundary: with a build folder /w/build, a program in
    // /w/build or /w/build/bin qualifies, while one in /w/build2 does not. An empty program path
    // fails the comparison, so no folder is searched at all.
    if (!build.empty() && exe.compare(0, build.size(), build) == 0 &&
        (exe.size() == build.size() || exe[build.size()] == '/')) {
        const std::string cwd = WorkingFolder();
        if (!cwd.empty()) dirs.push_back(cwd);
        if (*KVEX_RESOURCE_SOURCE_DIR) dirs.push_back(KVEX_RESOURCE_SOURCE_DIR);
    }
    for (const auto& d : dirs) {
        std::string p = MakePathname(d, fileName);
        if (GetFileInfo(p, nullptr) == 1) return p;
    }
    return std::string();
}

}  // namespace kvex
