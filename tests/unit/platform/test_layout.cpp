/*
 * Checks how JSON text becomes panels and controls, and how bad input is turned down. One entry
 * point reads a file and the other takes the text itself; both fill a LayoutResource, whose panels
 * are found by number and whose controls are found by id within a panel. On failure the caller
 * gets false and a message. The last test covers the lookup of a bare file name, which depends on
 * the current directory of the process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/layout.h"
#include "platform/platform.h"

using namespace kvex;

namespace {

const std::string kFixture =
    std::string(KVEX_SOURCE_DIR) + "/tests/unit/platform/fixtures/small.uir";

TEST(Layout, LoadsPanelsControlsAndTheirFields) {
    LayoutResource res;
    std::string err;
    ASSERT_TRUE(LoadLayoutResource(kFixture, &res, &err)) << err;
    ASSERT_EQ(res.panels.size(), 2u);
    const PanelDef* p = res.find(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->constName, "P1");
    EXPECT_EQ(p->title, "First");
    EXPECT_EQ(p->top, 10);
    EXPECT_EQ(p->left, 20);
    EXPECT_EQ(p->width, 300);
    EXPECT_EQ(p->height, 200);
    EXPECT_EQ(p->callback, "PanelCb");
    EXPECT_EQ(p->backColor, 0xE0E0E0);
    // Lookup goes by panel number, not by position: the file has two panels, but none is numbered
    // 2.
    EXPECT_EQ(res.find(2), nullptr);

    const ControlDef* btn = p->find(2);
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->kind, CtrlKind::CommandButton);
    EXPECT_EQ(btn->label, "GO");
    EXPECT_EQ(btn->callback, "BtnCb");
    // Colours are plain integers with red in the high byte, as 0xRRGGBB, so 255 is pure blue.
    EXPECT_EQ(btn->frameColor, 255);
    EXPECT_EQ(btn->width, 70);

    const ControlDef* tog = p->find(3);
    EXPECT_EQ(tog->kind, CtrlKind::ToggleButton);
    EXPECT_EQ(tog->offText, "OFF");
    EXPECT_EQ(tog->onColor, 0x00FF00);
    EXPECT_EQ(tog->offColor, 0x808080);

    const ControlDef* num = p->find(4);
    EXPECT_DOUBLE_EQ(num->value, 2.5);
    EXPECT_DOUBLE_EQ(num->incr, 0.5);
    EXPECT_EQ(num->precision, 2);
    EXPECT_DOUBLE_EQ(num->max, 10);

    EXPECT_EQ(p->find(5)->text, "abc");

    const ControlDef* ring = p->find(6);
    // Fatal, because the lines below index the items and would read past the end of a shorter
    // list.
    ASSERT_EQ(ring->items.size(), 3u);
    EXPECT_EQ(ring->items[0].label, "SLAVE");
    EXPECT_DOUBLE_EQ(ring->items[0].value, 0);
    EXPECT_EQ(ring->items[1].label, "MASTER");
    EXPECT_DOUBLE_EQ(ring->items[1].value, 1);
    EXPECT_EQ(ring->items[2].label, "WIDTH");
    EXPECT_DOUBLE_EQ(ring->items[2].value, 2);

    const ControlDef* tmr = p->find(7);
    EXPECT_EQ(tmr->kind, CtrlKind::Timer);
    EXPECT_DOUBLE_EQ(tmr->interval, 0.5);
    EXPECT_TRUE(tmr->enabled);

    const ControlDef* graph = p->find(8);
    EXPECT_EQ(graph->graph.cursors, 2);
    EXPECT_DOUBLE_EQ(graph->graph.xmax, 128);
    EXPECT_EQ(graph->graph.yname, "ADC");
    EXPECT_TRUE(graph->graph.rightYAxis);
    EXPECT_DOUBLE_EQ(graph->graph.y2min, -1);

    const ControlDef* chart = p->find(9);
    EXPECT_EQ(chart->graph.traces, 3);
    EXPECT_EQ(chart->graph.pointsPerScreen, 50);
    // One colour per trace in trace order, so the first entry belongs to trace 1.
    EXPECT_EQ(chart->graph.traceColors, (std::vector<int>{0xFF0000, 0x008000, 0x0000FF}));

    // The label without an id takes the next free one after the highest given.
    const ControlDef* label = p->find(12);
    // Control 11 has the highest id in the fixture, which makes this one 12. Adding a control with
    // a higher id there would move the label and break tests that refer to it by number.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->constName, "P1_LABEL");
    EXPECT_TRUE(label->dimmed);
    EXPECT_FALSE(label->visible);
    EXPECT_TRUE(label->bold);
}

// One input that must be refused. The message only has to contain the given fragment, so its
// wording can change as long as it still names the field or position at fault.
struct BadCase {
    const char* name;
    const char* json;
    const char* mentions;  // part of the message that points at the fault
};

TEST(Layout, MalformedInputIsRefusedWithAMessage) {
    // The cases go from the outside in: the text as JSON, the panel list, a single panel, then its
    // controls. Positions in messages count from 0, as in panels[0]. Some values have the right
    // type but an impossible size, such as 1e30 for a coordinate or an interval of 0 for a timer.
    const BadCase cases[] = {
        {"not json", "{\"panels\": [", "not a valid"},
        {"empty text", "", "not a valid"},
        {"no panels", "{\"title\": 1}", "panels"},
        {"panels not a list", "{\"panels\": 3}", "panels"},
        {"panel not an object", "{\"panels\": [7]}", "panels[0]"},
        {"panel without number", "{\"panels\": [{\"title\": \"x\"}]}", "number"},
        {"number is text", "{\"panels\": [{\"number\": \"1\"}]}", "number"},
        {"number zero", "{\"panels\": [{\"number\": 0}]}", "positive"},
        {"duplicate panel", "{\"panels\": [{\"number\": 1}, {\"number\": 1}]}", "duplicate"},
        {"controls not a list", "{\"panels\": [{\"number\": 1, \"controls\": {}}]}", "controls"},
        {"unknown kind", "{\"panels\": [{\"number\": 1, \"controls\": [{\"kind\": \"knob\"}]}]}",
         "knob"},
        {"missing kind", "{\"panels\": [{\"number\": 1, \"controls\": [{\"id\": 1}]}]}", "kind"},
        {"duplicate id",
         "{\"panels\": [{\"number\": 1, \"controls\": [{\"id\": 1, \"kind\": \"led\"}, "
         "{\"id\": 1, \"kind\": \"led\"}]}]}",
         "duplicate"},
        {"bad colour text",
         "{\"panels\": [{\"number\": 1, \"controls\": [{\"kind\": \"led\", \"onColor\": "
         "\"0xGG0000\"}]}]}",
         "onColor"},
        {"colour word",
         "{\"panels\": [{\"number\": 1, \"controls\": [{\"kind\": \"led\", \"onColor\": "
         "\"red\"}]}]}",
         "onColor"},
        {"huge number",
         "{\"panels\": [{\"number\": 1, \"controls\": [{\"kind\": \"led\", \"top\": 1e30}]}]}",
         "top"},
        {"label not text",
         "{\"panels\": [{\"number\": 1, \"controls\": [{\"kind\": \"led\", \"label\": 5}]}]}",
         "label"},
        {"bad ring item",
         "{\"panels\": [{\"number\": 1, \"controls\": [{\"kind\": \"ring\", \"items\": "
         "[true]}]}]}",
         "items[0]"},
        {"timer without interval",
         "{\"panels\": [{\"number\": 1, \"controls\": [{\"kind\": \"timer\", \"interval\": "
         "0}]}]}",
         "interval"},
        {"graph not an object",
         "{\"panels\": [{\"number\": 1, \"controls\": [{\"kind\": \"graph\", \"graph\": "
         "[]}]}]}",
         "graph"},
        {"absurd points per screen",
         "{\"panels\": [{\"number\": 1, \"controls\": [{\"kind\": \"strip_chart\", \"graph\": "
         "{\"pointsPerScreen\": 0}}]}]}",
         "pointsPerScreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutResource res;
        // This marker panel shows whether a failed parse touched the caller's object: the count
        // must still be 1 afterwards, neither 0 from clearing nor 2 from a half-finished result.
        res.panels.push_back(PanelDef{});  // must be left alone on failure
        std::string err;
        EXPECT_FALSE(ParseLayoutResource(c.json, &res, &err));
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        EXPECT_EQ(res.panels.size(), 1u);
    }
}

TEST(Layout, BareListOfPanelsIsAccepted) {
    LayoutResource res;
    std::string err;
    // The list may stand alone without the enclosing object. The panel here also has no controls
    // entry, which is accepted, whereas one of the wrong type is refused.
    ASSERT_TRUE(ParseLayoutResource("[{\"number\": 4, \"title\": \"T\"}]", &res, &err)) << err;
    ASSERT_NE(res.find(4), nullptr);
    EXPECT_EQ(res.find(4)->title, "T");
}

TEST(Layout, MissingFileIsReportedByName) {
    LayoutResource res;
    std::string err;
    EXPECT_FALSE(LoadLayoutResource("/nonexistent/dir/x.uir", &res, &err));
    // The path has to appear in the message, since the parser's own messages speak of fields and
    // not of files.
    EXPECT_NE(err.find("/nonexistent/dir/x.uir"), std::string::npos);
}

TEST(Layout, FindResourceFileLooksInTheCurrentDirectory) {
    // A writable array, because mkdtemp replaces the six X characters in place with the unique
    // part of the name.
    char tmpl[] = "/tmp/kvex-layout-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string name = "kvex-find-test-resource.uir";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything looks for it.
    std::ofstream(dir + "/" + name) << "[]";
    char old[4096];
    // The current directory belongs to the whole process, so it is remembered here and restored
    // before later tests run.
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // Looked up once before the change of directory, to show that the later hit comes from the
    // current directory and not from some other place. A name that is not found gives an empty
    // string.
    EXPECT_EQ(FindResourceFile(name), "");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(FindResourceFile(name), dir + "/" + name);
    ASSERT_EQ(chdir(old), 0);
    // The file has to go first, because rmdir only removes an empty directory.
    std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
    // A name that already has a directory part comes back as it is, with no check that the file
    // exists.
    EXPECT_EQ(FindResourceFile("some/dir/file.uir"), "some/dir/file.uir");
    EXPECT_EQ(FindResourceFile(""), "");
}

}  // namespace
