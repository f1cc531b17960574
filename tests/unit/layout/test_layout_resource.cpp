// The program's layout resource checked against the control-identifier header, the
// callback table and the looks the touch and desktop faces rely on.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/uir.h"
#include "platform/layout.h"
#include "platform/platform.h"
#include "station/callbacks.h"

using namespace kvex;

namespace {

struct HeaderConstant {
    const char* name;
    int value;
};

// Names that start with PNL_ hold panel numbers. The others hold control ids, and the part before
// the first underscore tells which panel they belong to.
const HeaderConstant kHeader[] = {
#include "uir_table.inc"
};

// "PARA0_DROPPOLARITY" gives "PARA0". A name without an underscore comes back whole, since substr
// cuts the length to what is there.
std::string prefixOf(const std::string& name) { return name.substr(0, name.find('_')); }

class LayoutResourceTest : public ::testing::Test {
protected:
    // Runs once before the first test, so the resource is parsed a single time and then only read
    // by the tests. A failure cannot stop the tests from here in a readable way, so the result and
    // its message are kept for SetUp.
    static void SetUpTestSuite() {
        std::string path = std::string(KVEX_SOURCE_DIR) + "/resources/" + kLayoutResourceName;
        loaded_ = LoadLayoutResource(path, &res_, &error_);
    }
    // A fatal failure in SetUp skips the test body, so no test works on a resource that did not
    // load.
    void SetUp() override { ASSERT_TRUE(loaded_) << error_; }

    // The panel whose controls carry this constant prefix.
    static const PanelDef* panelByPrefix(const std::string& prefix) {
        // The pointer refers into res_ and stays valid because the tests leave the panel list
        // unchanged. Null means that no panel has the prefix.
        for (const auto& p : res_.panels)
            if (p.constName == prefix) return &p;
        return nullptr;
    }

    // Static because SetUpTestSuite has no fixture object, and gtest makes a new one for each
    // test.
    static LayoutResource res_;
    static bool loaded_;
    static std::string error_;
};
LayoutResource LayoutResourceTest::res_;
bool LayoutResourceTest::loaded_ = false;
std::string LayoutResourceTest::error_;

// Panel number, prefix and parent (0: top level), as the program loads them.
struct PanelRow {
    int number;
    const char* prefix;
    int parent;
    int top, left;  // -1: the resource's own choice
};
// Top and left count from the parent's corner, which is how the containment test further down uses
// them. Desktop panels hang under PNL_PA and touch panels under PNL_TSD, which is itself a child
// of PNL_PA.
const PanelRow kPanels[] = {
    {PNL_PA, "PA", 0, -1, -1},
    {PNL_PARA0, "PARA0", PNL_PA, 91, 5},
    {PNL_PARA1, "PARA1", PNL_PA, 91, 5},
    {PNL_PARA2, "PARA2", PNL_PA, 91, 5},
    {PNL_CALIB, "CALIB", PNL_PA, 91, 5},
    {PNL_REC, "REC", PNL_PA, 91, 5},
    {PNL_CONN, "CONN", PNL_PA, 243, 381},  // clear of the MIN field, room for the hint
    {PNL_LINK, "LINK", PNL_PA, 250, 252},
    {PNL_TSD, "TSD", PNL_PA, 0, 0},  // the whole main panel, no rim of it around
    {PNL_TNUM, "TNUM", PNL_TSD, 6, 10},
    {PNL_TMVAL, "TMVAL", PNL_TSD, 331, 10},
    {PNL_TGRAPH, "TGRAPH", PNL_TSD, 6, 10},
    {PNL_TREC, "TREC", PNL_TSD, 6, 10},
    {PNL_TVIDEO, "TVIDEO", PNL_TSD, 6, 10},
    {PNL_TPARA0, "TPARA0", PNL_TSD, 6, 10},
    {PNL_TPARA1, "TPARA1", PNL_TSD, 6, 10},
    {PNL_TPARA2, "TPARA2", PNL_TSD, 6, 10},
    {PNL_TCONN, "TCONN", PNL_TSD, 86, 344},  // room for the hint under the buttons
};

TEST_F(LayoutResourceTest, HoldsEveryPanelOfThePanelTable) {
    // Together with the lookups in the loop, equal counts mean that the resource holds no panel
    // outside the table.
    EXPECT_EQ(res_.panels.size(), std::size(kPanels));
    for (const auto& row : kPanels) {
        SCOPED_TRACE(row.prefix);
        const PanelDef* p = res_.find(row.number);
        // Fatal, because the following checks dereference the pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->constName, row.prefix);
        EXPECT_STREQ(kPanelPrefix(row.number), row.prefix);
        // Only rows with a fixed place are compared; the main panel has -1 and keeps whatever
        // position the resource gives it.
        if (row.top >= 0) {
            EXPECT_EQ(p->top, row.top);
            EXPECT_EQ(p->left, row.left);
        }
    }
    const PanelDef* pa = res_.find(PNL_PA);
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->width, 777);
    EXPECT_EQ(pa->height, 534);
    EXPECT_EQ(pa->title, "K-VEX-ZR-Master-Slave-Series CONTROL-PANEL");
}

// Goes from the header to the resource: the prefix selects the panel, the value selects the
// control on it, and the control must carry the same name. The next test goes the other way, and
// both are needed to find an entry that exists on one side only.
TEST_F(LayoutResourceTest, EveryHeaderConstantNamesAControlWithThatIdOnItsPanel) {
    for (const auto& c : kHeader) {
        std::string name = c.name;
        // Panel numbers are no control ids; the end of the next test checks them.
        if (prefixOf(name) == "PNL") continue;
        SCOPED_TRACE(name);
        const PanelDef* p = panelByPrefix(prefixOf(name));
        ASSERT_NE(p, nullptr) << "no panel for the prefix";
        const ControlDef* ctrl = p->find(c.value);
        ASSERT_NE(ctrl, nullptr) << "no control with id " << c.value;
        EXPECT_EQ(ctrl->constName, name);
    }
}

TEST_F(LayoutResourceTest, EveryControlCarriesAHeaderConstantOfItsOwnPanel) {
    std::map<std::string, int> header;
    for (const auto& c : kHeader) header[c.name] = c.value;
    for (const auto& p : res_.panels) {
        // Started afresh for each panel, because an id has to be unique only among the controls of
        // its own panel.
        std::set<int> ids;
        for (const auto& c : p.controls) {
            SCOPED_TRACE(p.constName + ": " + c.constName);
            auto it = header.find(c.constName);
            ASSERT_NE(it, header.end()) << "constant missing from the header";
            EXPECT_EQ(it->second, c.id);
            EXPECT_EQ(prefixOf(c.constName), p.constName);
            EXPECT_GE(c.id, 2);
            // insert reports false in second if the id was already there, so a repeated id fails
            // here.
            EXPECT_TRUE(ids.insert(c.id).second);
        }
    }
    // Panel numbers in the header are those of the resource.
    for (const auto& c : kHeader) {
        if (prefixOf(c.name) != "PNL") continue;
        const PanelDef* p = res_.find(c.value);
        ASSERT_NE(p, nullptr) << c.name;
        // Builds the full constant from the panel's prefix, so "TSD" must be found under the
        // number of PNL_TSD.
        EXPECT_EQ(std::string("PNL_") + p->constName, c.name);
    }
}

TEST_F(LayoutResourceTest, EveryCallbackNameIsRegisteredByTheProgram) {
    // Has to come before the lookups, which search for the names registered here.
    RegisterStationCallbacks();
    // Collects names from panels and controls alike; a name shared by several controls counts
    // once.
    std::set<std::string> used;
    for (const auto& p : res_.panels) {
        if (!p.callback.empty()) {
            EXPECT_NE(FindPanelCallback(p.callback), nullptr) << p.callback;
            used.insert(p.callback);
        }
        for (const auto& c : p.controls) {
            if (c.callback.empty()) continue;
            EXPECT_NE(FindCtrlCallback(c.callback), nullptr) << p.constName << ": " << c.callback;
            used.insert(c.callback);
        }
    }
    // A registered name the resource never uses is a misspelling on one side.
    for (const auto& name : StationCallbackNames()) EXPECT_EQ(used.count(name), 1u) << name;
    // The loop above shows that the registered names are all used. Equal counts add that the
    // resource uses no further name.
    EXPECT_EQ(StationCallbackNames().size(), used.size());
}

TEST_F(LayoutResourceTest, ControlsLieInsideTheirPanelsAndPanelsInsideTheirParents) {
    for (const auto& p : res_.panels) {
        for (const auto& c : p.controls) {
            SCOPED_TRACE(c.constName);
            EXPECT_GE(c.top, 0);
            EXPECT_GE(c.left, 0);
            EXPECT_GT(c.width, 0);
            EXPECT_GT(c.height, 0);
            // A control may end exactly on the panel's edge, hence the comparison that allows
            // equality.
            EXPECT_LE(c.left + c.width, p.width);
            EXPECT_LE(c.top + c.height, p.height);
        }
    }
    for (const auto& row : kPanels) {
        // A top-level panel has no parent to fit into.
        if (row.parent == 0) continue;
        const PanelDef* p = res_.find(row.number);
        const PanelDef* parent = res_.find(row.parent);
        ASSERT_TRUE(p && parent);
        SCOPED_TRACE(row.prefix);
        // CONN, for example, starts at left 381 in a main panel 777 wide, so it may be at most 396
        // wide; from top 243 in a height of 534 it may be at most 291 high.
        EXPECT_LE(p->left + p->width, parent->width);
        EXPECT_LE(p->top + p->height, parent->height);
    }
}

// Decides which controls the overlap test compares. Most kinds are settled by the kind alone, but
// decorations and numeric displays count only when a callback is attached, since one without it
// does not react.
bool takesInput(const ControlDef& c) {
    switch (c.kind) {
        case CtrlKind::CommandButton:
        case CtrlKind::PictureButton:
        case CtrlKind::ToggleButton:
        case CtrlKind::RadioButton:
        case CtrlKind::BinarySwitch:
        case CtrlKind::NumericEntry:
        case CtrlKind::StringEntry:
        case CtrlKind::Ring:
        case CtrlKind::Slider:
            return true;
        case CtrlKind::Decoration:
        case CtrlKind::NumericDisplay:
            return !c.callback.empty();  // decade fields and the touch value displays
        // Kinds such as strip charts and timers end here, so they may share space with other
        // controls.
        default:
            return false;
    }
}

// Two rectangles overlap when they do so in both directions. The strict comparisons let neighbours
// touch: a control at left 0 with width 10 and another at left 10 are apart, because 10 < 10 is
// false.
bool overlap(const ControlDef& a, const ControlDef& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

TEST_F(LayoutResourceTest, NoTwoInteractiveControlsShownTogetherOverlap) {
    // Controls hidden at start are shown as a group (expert mode, an editor, the other
    // sensor's fields), in place of controls visible at start; so pairs within the
    // visible set and within the hidden set must be apart.
    for (const auto& p : res_.panels) {
        for (size_t i = 0; i < p.controls.size(); ++i) {
            const ControlDef& a = p.controls[i];
            if (!takesInput(a)) continue;
            // Starting after i visits each pair once and keeps a control from being compared with
            // itself.
            for (size_t j = i + 1; j < p.controls.size(); ++j) {
                const ControlDef& b = p.controls[j];
                // Pairs with different start visibility are skipped, since a hidden control may
                // lie in the place of a visible one.
                if (!takesInput(b) || a.visible != b.visible) continue;
                EXPECT_FALSE(overlap(a, b))
                    << p.constName << ": " << a.constName << " and " << b.constName;
            }
        }
    }
}

TEST_F(LayoutResourceTest, TouchButtonsAreLargeEnoughForAFinger) {
    // Only these touch panels are measured; a new touch panel has to be added here to be covered.
    for (int number : {PNL_TSD, PNL_TNUM, PNL_TGRAPH, PNL_TREC, PNL_TCONN}) {
        const PanelDef* p = res_.find(number);
        ASSERT_NE(p, nullptr);
        for (const auto& c : p->controls) {
            // Only the button kinds are held to the minimum, and only in height; 48 itself is
            // enough.
            bool button = c.kind == CtrlKind::CommandButton || c.kind == CtrlKind::PictureButton ||
                          c.kind == CtrlKind::ToggleButton || c.kind == CtrlKind::RadioButton;
            if (button) {
                EXPECT_GE(c.height, 48) << c.constName;
            }
        }
    }
}

// Every value the panel fill may show (after its range replacements) must be an item of
// the selector, or the selector would show nothing for it.
struct SelectorRange {
    int panel;
    int control;
    // Both ends belong to the range, so 0 to 5 asks for six items.
    int first, last;
};
// When the fill can show a new value, the range here has to grow with it, or the test will not
// notice a missing item.
const SelectorRange kSelectors[] = {
    {PNL_PARA0, PARA0_DROPEVALMODE, 0, 4}, {PNL_PARA0, PARA0_DROPTRIGMODE, 0, 5},
    {PNL_PARA0, PARA0_DROPANAMODE, 0, 4},  {PNL_PARA0, PARA0_DROPHARDWAREMODE, 0, 4},
    {PNL_PARA0, PARA0_DROPPOLARITY, 0, 1}, {PNL_PARA0, PARA0_RINGANAZOOM, 0, 7},
    {PNL_PARA0, PARA0_DROPOPMODE, 0, 1},   {PNL_PARA1, PARA1_DROPPMODEA, 0, 2},
    {PNL_PARA1, PARA1_DROPEDMODEA, 0, 4},  {PNL_PARA1, PARA1_RINGCCDMODE, 0, 1},
    {PNL_PARA2, PARA2_DROPPMODEB, 0, 2},   {PNL_PARA2, PARA2_DROPEDMODEB, 0, 4},
    {PNL_PARA2, PARA2_RINGCCDMODE, 0, 1},  {PNL_REC, REC_RINGRS232MODE, 0, 3},
    {PNL_CONN, CONN_RINGBAUDRATE, 0, 4},   {PNL_PA, PA_RINGGTYPE, 0, 1},
    {PNL_TGRAPH, TGRAPH_RINGGTYPE, 0, 1},
};

TEST_F(LayoutResourceTest, SelectorsOfferEveryValueTheFillCanShow) {
    for (const auto& s : kSelectors) {
        const PanelDef* p = res_.find(s.panel);
        ASSERT_NE(p, nullptr);
        const ControlDef* c = p->find(s.control);
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->constName);
        EXPECT_EQ(c->kind, CtrlKind::Ring);
        // Item values are doubles; the small integers of the ranges convert to them exactly, so
        // the lookups below need no tolerance.
        std::set<double> values;
        for (const auto& item : c->items) {
            EXPECT_FALSE(item.label.empty());
            // With two items of the same value, the value alone would not tell which label is
            // meant.
            EXPECT_TRUE(values.insert(item.value).second) << "duplicate value " << item.value;
        }
        // Checks only that the range is covered; items with values outside it are allowed.
        for (int v = s.first; v <= s.last; ++v) EXPECT_EQ(values.count(v), 1u) << v;
        // The value the control starts with must be on offer too, not only those set later.
        EXPECT_EQ(values.count(c->value), 1u) << "start value is no item";
    }
    // The averaging selector at least holds the record's start value and its limits.
    const ControlDef* avg = res_.find(PNL_PARA0)->find(PARA0_RINGAVERAGE);
    ASSERT_NE(avg, nullptr);
    std::set<double> values;
    for (const auto& item : avg->items) values.insert(item.value);
    for (double v : {0.0, 1.0, 2048.0}) EXPECT_EQ(values.count(v), 1u) << v;
}

// A desktop control and its touch twin are filled with the same value, so they must
// offer the same items and accept the same range.
TEST_F(LayoutResourceTest, TwinControlsOfTheTwoFacesAgree) {
    // A desktop panel can appear more than once because its twins are spread over several touch
    // panels: those of PNL_PA are looked for on PNL_TSD, PNL_TPARA0 and PNL_TGRAPH.
    const std::pair<int, int> kFaces[] = {{PNL_PARA0, PNL_TPARA0}, {PNL_PARA1, PNL_TPARA1},
                                          {PNL_PARA2, PNL_TPARA2}, {PNL_CONN, PNL_TCONN},
                                          {PNL_PA, PNL_TSD},       {PNL_PA, PNL_TPARA0},
                                          {PNL_CALIB, PNL_TPARA0}, {PNL_PA, PNL_TGRAPH}};
    // Counts the pairs found. Without it a change of naming could leave nothing to compare and the
    // test would still pass.
    int compared = 0;
    for (const auto& [desk, touch] : kFaces) {
        const PanelDef* d = res_.find(desk);
        const PanelDef* t = res_.find(touch);
        ASSERT_TRUE(d && t);
        for (const auto& dc : d->controls) {
            // Keeps the underscore: "PARA0_DROPPOLARITY" gives "_DROPPOLARITY", which joined to
            // "TPARA0" forms the name of the twin.
            std::string suffix = dc.constName.substr(dc.constName.find('_'));
            for (const auto& tc : t->controls) {
                // Controls without a counterpart are passed over in silence, as not every control
                // exists on both faces.
                if (tc.constName != t->constName + suffix) continue;
                SCOPED_TRACE(dc.constName + " / " + tc.constName);
                ++compared;
                EXPECT_EQ(dc.kind, tc.kind);
                // A touch control without a callback is accepted, because the desktop name is then
                // compared with itself. Only a different, non-empty name fails.
                EXPECT_EQ(dc.callback, tc.callback.empty() ? dc.callback : tc.callback);
                EXPECT_EQ(dc.precision, tc.precision);
                EXPECT_EQ(dc.min, tc.min);
                EXPECT_EQ(dc.max, tc.max);
                // Fatal, because the loop below uses the desktop item count to index the touch
                // items.
                ASSERT_EQ(dc.items.size(), tc.items.size());
                for (size_t i = 0; i < dc.items.size(); ++i) {
                    EXPECT_EQ(dc.items[i].label, tc.items[i].label);
                    EXPECT_EQ(dc.items[i].value, tc.items[i].value);
                }
            }
        }
    }
    EXPECT_GT(compared, 30);  // the name rule above actually paired the twins
}

// Colours the program's displays depend on, as the resource starts them.
TEST_F(LayoutResourceTest, FixedColoursAndChartTraces) {
    const ControlDef* logo = res_.find(PNL_PA)->find(PA_LOGOFRAME);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->frameColor, 0x0080FF);
    const ControlDef* pic = res_.find(PNL_PA)->find(PA_LOGO);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->image, "logo_kel.bmp");
    EXPECT_EQ(pic->top, 10);
    EXPECT_EQ(pic->left, 250);
    const ControlDef* big = res_.find(PNL_TNUM)->find(TNUM_TEXTMEASVALUE);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->bgColor, 0x484848);

    // One colour per trace, in trace order, so the list has to keep the same length as the 7
    // traces checked below.
    const std::vector<int> trend = {0x000000, 0xFF0000, 0xFF0000, 0x008000,
                                    0x008000, 0x008000, 0x0000FF};
    // The desktop and touch charts must agree with the same expectations, so a change to one has
    // to be made to the other.
    for (auto [panel, ctrl] : {std::pair{PNL_PA, PA_STRIPCHART}, {PNL_TGRAPH, TGRAPH_STRIPCHART}}) {
        const ControlDef* c = res_.find(panel)->find(ctrl);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, CtrlKind::StripChart);
        EXPECT_EQ(c->graph.traces, 7);
        EXPECT_EQ(c->graph.pointsPerScreen, 101);
        EXPECT_EQ(c->graph.traceColors, trend);
    }
    const ControlDef* rec = res_.find(PNL_TREC)->find(TREC_STRIPCHART);
    ASSERT_NE(rec, nullptr);
    // The recording chart has 4 traces instead of 7 but the same 101 points per screen.
    EXPECT_EQ(rec->graph.traces, 4);
    EXPECT_EQ(rec->graph.pointsPerScreen, 101);
    for (auto [panel, ctrl] : {std::pair{PNL_PA, PA_GRAPH_A},
                               {PNL_PA, PA_GRAPH_B},
                               {PNL_TSD, TSD_GRAPH_A},
                               {PNL_TSD, TSD_GRAPH_B}}) {
        const ControlDef* c = res_.find(panel)->find(ctrl);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->graph.cursors, 2) << c->constName;
    }
    const ControlDef* timer = res_.find(PNL_TREC)->find(TREC_TIMER1INTERRUPT);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->kind, CtrlKind::Timer);
    EXPECT_FALSE(timer->enabled);  // off until a touch recording starts
}

}  // namespace
