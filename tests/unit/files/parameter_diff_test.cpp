/*
 * Checks how two parameter records are compared and how the differences read. DiffParameters
 * returns one entry for each changed field, with section, file key and both values as display
 * text, and DiffText joins the entries into lines. Each test copies a default record, changes the
 * copy and compares the two.
 */
#include "files/parameter_diff.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/records.h"

using namespace kvex;

namespace {

struct DiffCase {
    const char* name;
    std::function<void(ParameterRecord&)> change;
    std::vector<std::string> lines;  // section key: before -> after
};

// Flattens each change to one string, so a whole result can be compared at once, order included.
std::vector<std::string> Lines(const std::vector<ParameterChange>& changes) {
    std::vector<std::string> out;
    for (const auto& c : changes)
        out.push_back(c.section + " " + c.key + ": " + c.before + " -> " + c.after);
    return out;
}

// Lengths are kept in µm and shown in mm with three decimals: 50125 becomes "50.125 mm". Other
// fields appear as plain numbers.
TEST(ParameterDiff, ListsExactlyTheChangedFieldsByFileKeyAndPanelUnits) {
    const DiffCase cases[] = {
        {"same", [](ParameterRecord&) {}, {}},
        {"setpoint in mm",
         [](ParameterRecord& r) { r.PARA0.umSetpoint = 50125; },
         {"PARA0 um-Setpoint: 50.000 mm -> 50.125 mm"}},
        {"negative tolerance",
         [](ParameterRecord& r) { r.PARA0.umLowerTolerance = -250; },
         {"PARA0 um-Lower-Tolerance: 1.000 mm -> -0.250 mm"}},
        // Word 8 and 9 carry different keys in the master and the slave set.
        {"master and slave words 8",
         [](ParameterRecord& r) {
             r.PARA1.RS232Mode = 2;
             r.PARA2.RS232Mode = 3;
         },
         {"PARA1 RS-232-Mode: 0 -> 2", "PARA2 Para8: 0 -> 3"}},
        {"file order across sets",
         [](ParameterRecord& r) {
             // The fields are changed from the last set to the first, so the expected order can
             // only come from the comparison and not from the order of the edits.
             r.PARA2.umTeachValue = 60000;
             r.PARA1.TeachValue = 700;
             r.PARA0.EvalMode = 2;
         },
         {"PARA0 Eval-Mode: 1 -> 2", "PARA1 Teach-Value [pix]: 512 -> 700",
          "PARA2 um-Teach-Value: 55.000 mm -> 60.000 mm"}},
    };
    for (const DiffCase& c : cases) {
        ParameterRecord before;
        ParameterRecord after = before;
        c.change(after);
        EXPECT_EQ(Lines(DiffParameters(before, after)), c.lines) << c.name;
    }
}

TEST(ParameterDiff, HeaderWordsAreNoFieldsOfTheSets) {
    ParameterRecord before;
    ParameterRecord after = before;
    after.command = 3;
    after.index = 2;
    EXPECT_TRUE(DiffParameters(before, after).empty());
    EXPECT_EQ(DiffText({}), "No differences.");
}

TEST(ParameterDiff, TextHasOneChangeALine) {
    ParameterRecord before;
    ParameterRecord after = before;
    after.PARA1.Power = 700;
    after.PARA2.Power = 650;
    // The line break stands between changes only; there is none after the last.
    EXPECT_EQ(DiffText(DiffParameters(before, after)),
              "PARA1 Power: 500 -> 700\nPARA2 Power: 500 -> 650");
}

}  // namespace
