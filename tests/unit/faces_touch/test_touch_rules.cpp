/*
 * Checks the rules behind the touch pages with plain values: stepping an editor value, the offset
 * written to the device, page switching and the recorder limits. Stepping tests pass the result of
 * one StepEditorValue call into the next, then compare the final value in mm and, where it is not
 * negative, also in whole µm. The offset tests feed a stepped value on to VirtualOffsetUm. No
 * fixture or global state is involved: the functions that keep state, such as CountRecorderSample
 * and PushRecorderTime, get it as a pointer to a local variable, so the tests can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "faces/touch/touch_rules.h"
#include "measure/units.h"

using namespace kvex;

namespace {

// A sequence of presses on one editor: each entry steps by `delta` up or down.
struct StepCase {
    const char* name;
    TouchEditor editor;
    double start;
    std::vector<std::pair<double, bool>> presses;
    double expected;
};

// GoogleTest picks this up by argument-dependent lookup; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class EditorStepping : public ::testing::TestWithParam<StepCase> {};

TEST_P(EditorStepping, EndsOnExpectedValue) {
    const StepCase& c = GetParam();
    double v = c.start;
    // Each press starts from the result of the previous one, so rounding errors would pile up
    // here. With the 1000-press row, 0.001 is added 1000 times and must still end on 1.0.
    for (auto [delta, up] : c.presses) v = StepEditorValue(c.editor, v, delta, up);
    EXPECT_DOUBLE_EQ(v, c.expected);
    // SEND reads the panels back as mm x 1000 truncated: the stepped value must give
    // its own µm, not one less.
    if (c.expected >= 0) {
        // This is stricter than the comparison above, which accepts a few units in the last place:
        // a value a hair below the grid would truncate to one µm less. Negative results are
        // skipped because the cast would wrap, for instance -5000 to 4294962296.
        EXPECT_EQ(MmToUm(v), static_cast<uint32_t>(std::llround(c.expected * 1000.0)));
    }
}

// The lambda at the end turns each name into part of the test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorStepping,
    ::testing::Values(
        StepCase{"SetpointUpOneMicron", TouchEditor::Setpoint, 50.0, {{0.001, true}}, 50.001},
        StepCase{"SetpointThenTenMillimetreSteps",
                 TouchEditor::Setpoint,
                 50.0,
                 {{0.001, true}, {10.0, true}, {10.0, true}},
                 70.001},
        StepCase{"SetpointMayGoNegative", TouchEditor::Setpoint, 5.0, {{10.0, false}}, -5.0},
        StepCase{"PlusToleranceBelowStepEndsAtExactlyZero",
                 TouchEditor::TolPlus,
                 0.0004,
                 {{0.001, false}},
                 0.0},
        StepCase{"MinusToleranceClampsAtZero", TouchEditor::TolMinus, 0.5, {{1.0, false}}, 0.0},
        StepCase{"MinusToleranceSteps", TouchEditor::TolMinus, 1.0, {{0.1, false}}, 0.9},
        StepCase{"FreezeValueTenMicronsUp", TouchEditor::MeasValue, 12.345, {{0.01, true}}, 12.355},
        StepCase{
            "MeasuredValueHasNoLowerLimit", TouchEditor::MeasValue, -0.25, {{0.01, false}}, -0.26},
        StepCase{"ThousandMicronStepsStayOnGrid", TouchEditor::Setpoint, 0.0,
                 std::vector<std::pair<double, bool>>(1000, {0.001, true}), 1.0}),
    [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

TEST(VirtualOffset, FrozenValueSteppedTenMicronsWritesTen) {
    const double shown = StepEditorValue(TouchEditor::MeasValue, 12.345, 0.01, true);
    // 12.345 steps to 12.355, and 12.355 - 12.345 is 0.010 mm, hence 10 µm.
    EXPECT_EQ(VirtualOffsetUm(shown, 12.345), 10);
}

TEST(VirtualOffset, ReadOffsetSteppedDownWritesItself) {
    // After a read mmFreeze is 0: the display is the stored offset.
    const double shown = StepEditorValue(TouchEditor::MeasValue, -250 / 1000.0, 0.01, false);
    // With a freeze value of 0 the difference is the display itself: -0.250 steps down to -0.260
    // mm, which is -260 µm.
    EXPECT_EQ(VirtualOffsetUm(shown, 0.0), -260);
}

// 1e9 mm would be 1e12 µm, far beyond int32_t, so the result must stop at the end of the range
// instead of wrapping. The lowest value is written as -2147483647 - 1 because 2147483648 does not
// fit an int.
TEST(VirtualOffset, DifferencesRoundToTheNearestMicronAndSaturate) {
    struct {
        double shown, freeze;
        int32_t expected;
    } cases[] = {
        {0.3, 0.1, 200},  // 299.99999999999994 in binary
        {1.0, 1.0, 0},   {-0.001, 0.0, -1}, {1e9, 0.0, 2147483647}, {-1e9, 0.0, -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualOffsetUm(c.shown, c.freeze), c.expected) << c.shown << " " << c.freeze;
}

// A start of 0 lies below the range and must come out as 1 in both directions: down is clamped, up
// gives 0 + 1.
TEST(IncrementButtons, StayBetweenOneAndSixtySeconds) {
    struct {
        double start;
        bool up;
        double expected;
    } cases[] = {{1.0, false, 1.0},  {2.0, false, 1.0}, {0.0, false, 1.0}, {59.0, true, 60.0},
                 {60.0, true, 60.0}, {0.0, true, 1.0},  {5.0, true, 6.0},  {5.0, false, 4.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StepIncrementSeconds(c.start, c.up), c.expected)
            << c.start << (c.up ? " up" : " down");
}

// The index counts from the largest decade: 0 is 100 mm, and each further index divides the step
// by ten down to 0.001 mm at 5.
TEST(DecadeFields, SelectTheirStep) {
    const double expected[6] = {100, 10, 1, 0.1, 0.01, 0.001};
    for (int d = 0; d < 6; ++d) EXPECT_DOUBLE_EQ(DecadeStepMm(d), expected[d]);
}

TEST(ActivityMarks, RequestsShowMarksInTheirOrder) {
    int counter = 0;  // the loop starts here and advances before each mark
    std::vector<std::string> shown;
    // Six rounds pass the end of the cycle: the marks repeat after four, so the fifth and sixth
    // equal the first and second.
    for (int i = 0; i < 6; ++i) {
        counter = NextActivityCounter(counter);
        shown.push_back(ActivityStatus(counter));
    }
    const std::vector<std::string> expected = {"Reqest RS232-data -->", "Reqest RS232-data <--",
                                               "Reqest RS232-data <-",  "Reqest RS232-data ->",
                                               "Reqest RS232-data -->", "Reqest RS232-data <--"};
    EXPECT_EQ(shown, expected);
}

bool Has(const std::vector<TouchPage>& v, TouchPage p) {
    return std::find(v.begin(), v.end(), p) != v.end();
}

TEST(PageTable, EachToggleShowsItsPageAndHidesTheOthers) {
    using P = TouchPage;
    const struct {
        PageToggle toggle;
        std::vector<P> shows;
        bool keepsVideo;
    } rows[] = {
        {PageToggle::Para0, {P::Para0}, false},          {PageToggle::Para1, {P::Para1}, false},
        {PageToggle::Para2, {P::Para2}, true},           {PageToggle::Num, {P::Num}, false},
        {PageToggle::Graph, {P::Graph, P::Mval}, false}, {PageToggle::Recorder, {P::Rec}, true},
    };
    // Conn and Video are left out because they follow their own rules, checked separately in the
    // loop.
    const P areaPages[] = {P::Para0, P::Para1, P::Para2, P::Num, P::Graph, P::Rec, P::Mval};
    for (const auto& r : rows) {
        const PageChange& c = PageChangeOf(r.toggle);
        // Vector equality also fixes the order, so Graph must come before Mval.
        EXPECT_EQ(c.shows, r.shows);
        EXPECT_TRUE(Has(c.hides, P::Conn));
        EXPECT_EQ(Has(c.hides, P::Video), !r.keepsVideo);
        // Comparing the two answers for inequality means each area page is in exactly one of the
        // lists, neither forgotten nor both shown and hidden.
        for (P p : areaPages) EXPECT_NE(Has(c.shows, p), Has(c.hides, p));
    }
}

// The flag tells a raised sum from one that was already enough: 0.5 + 0.2 = 0.7 becomes 1.0 with
// raised set, while 1 + 0 gives 1.0 without it.
TEST(RecorderInterval, SumBelowOneSecondBecomesOne) {
    struct {
        double inc, extra, seconds;
        bool raised;
    } cases[] = {{0, 0, 1.0, true},
                 {0.5, 0.2, 1.0, true},
                 {1, 0, 1.0, false},
                 {0, 1.5, 1.5, false},
                 {5, 60, 65.0, false}};
    for (const auto& c : cases) {
        const RecorderInterval r = RecorderIntervalOf(c.inc, c.extra);
        EXPECT_DOUBLE_EQ(r.seconds, c.seconds);
        EXPECT_EQ(r.raised, c.raised);
    }
}

TEST(RecorderCount, StopsStoringAtThirtyThousand) {
    // Starting two below the limit leaves room for exactly two samples; the third call must return
    // false and leave the count where it is.
    int32_t n = kRecorderMaxSamples - 2;
    EXPECT_TRUE(CountRecorderSample(&n));
    EXPECT_TRUE(CountRecorderSample(&n));
    EXPECT_EQ(n, kRecorderMaxSamples);
    EXPECT_FALSE(CountRecorderSample(&n));
    EXPECT_EQ(n, kRecorderMaxSamples);
}

TEST(RecorderTimes, NewestGoesToTheEndAndOldestDrops) {
    std::array<std::string, kRecTimes> t{};
    PushRecorderTime(&t, "10:00:00");
    EXPECT_EQ(t[100], "10:00:00");
    // The newest time is expected in both of the slots 99 and 100, so the older ones begin at 98.
    EXPECT_EQ(t[99], "10:00:00");
    EXPECT_EQ(t[98], "");
    PushRecorderTime(&t, "10:00:01");
    EXPECT_EQ(t[100], "10:00:01");
    EXPECT_EQ(t[99], "10:00:01");
    EXPECT_EQ(t[98], "10:00:00");
    for (int i = 0; i < 200; ++i) PushRecorderTime(&t, "x" + std::to_string(i));
    // After 200 pushes x199 fills slots 100 and 99, x198 is in 98, and counting back 98 more
    // places puts x100 in slot 0.
    EXPECT_EQ(t[0], "x100");
    EXPECT_EQ(t[100], "x199");
}

// A name with a slash or backslash passes only if it is rooted, by a leading slash or a drive
// letter; arguments may follow the program. Relative paths would depend on the current directory.
TEST(KeyboardProgram, OnlySearchPathNamesOrAbsolutePaths) {
    EXPECT_TRUE(KeyboardProgramAllowed("onboard"));
    EXPECT_TRUE(KeyboardProgramAllowed("/usr/bin/onboard --xid"));
    EXPECT_TRUE(KeyboardProgramAllowed("C:\\Tools\\FreeVk.exe"));
    EXPECT_FALSE(KeyboardProgramAllowed("./FreeVk.exe"));
    EXPECT_FALSE(KeyboardProgramAllowed("bin/onboard"));
    EXPECT_FALSE(KeyboardProgramAllowed("..\\FreeVk.exe"));
    EXPECT_FALSE(KeyboardProgramAllowed(""));
}

}  // namespace
