/*
 * Checks the rules between a parameter record and the panel: replacing out-of-range fields,
 * turning millimetre entries into micrometres, dimming teach entries, choosing status texts and
 * splitting recorder seconds. Each range case pairs a function that changes a default record with
 * one that checks it, and a single loop runs the replacement between the two. The other tests
 * mostly feed values straight into the function under test and compare the result with fixed
 * expectations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/records.h"
#include "faces/common/panel_mapping.h"
#include "faces/desktop/desktop_recorder.h"

using namespace kvex;

namespace {

// ---- range replacements ------------------------------------------------------------

struct RangeCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; whatever a
    // row needs must be written inside its own lambda.
    void (*set)(ParameterRecord*);
    // Line length handed to the replacement. It is the upper limit for EvalBegin, EvalEnd and
    // TeachValue, so 2049 is out of range on a 2048 line although it would fit on a 4096 one.
    uint16_t n;
    void (*check)(const ParameterRecord&);
};

// A replacement is not always a clamp to the nearest limit. With a length of 4096, EvalEnd 5000
// becomes 4096, but EvalBegin 5000 becomes 1 and TeachValue 4097 becomes 4096 / 2 = 2048. Rows
// ending in "Stays" hold the largest accepted value, so an off-by-one in a limit is caught from
// both sides.
const RangeCase kRangeCases[] = {
    {"EvalEndAboveLineBecomesLineLength", [](ParameterRecord* r) { r->PARA1.EvalEnd = 5000; }, 4096,
     [](const ParameterRecord& r) { EXPECT_EQ(r.PARA1.EvalEnd, 4096); }},
    {"EvalBeginAboveLineBecomesOne", [](ParameterRecord* r) { r->PARA2.EvalBegin = 5000; }, 4096,
     [](const ParameterRecord& r) { EXPECT_EQ(r.PARA2.EvalBegin, 1); }},
    {"TeachPositionAboveLineBecomesHalf", [](ParameterRecord* r) { r->PARA1.TeachValue = 4097; },
     4096, [](const ParameterRecord& r) { EXPECT_EQ(r.PARA1.TeachValue, 2048); }},
    {"TeachPositionOnLineEndStays", [](ParameterRecord* r) { r->PARA2.TeachValue = 4096; }, 4096,
     [](const ParameterRecord& r) { EXPECT_EQ(r.PARA2.TeachValue, 4096); }},
    {"ShortLineUsesItsOwnLength", [](ParameterRecord* r) { r->PARA2.EvalEnd = 2049; }, 2048,
     [](const ParameterRecord& r) { EXPECT_EQ(r.PARA2.EvalEnd, 2048); }},
    {"MasterBaudrateNineBecomesOneAndModeStays",
     [](ParameterRecord* r) {
         r->PARA1.RS232Baudrate = 9;
         // A valid mode next to the bad baud rate shows that fields are judged one by one: one bad
         // field must not reset its neighbour.
         r->PARA1.RS232Mode = 2;
     },
     4096,
     [](const ParameterRecord& r) {
         EXPECT_EQ(r.PARA1.RS232Baudrate, 1);
         EXPECT_EQ(r.PARA1.RS232Mode, 2);
     }},
    {"SlaveReservedWordsAreNeverReplaced",
     [](ParameterRecord* r) {
         // The same 9 that is replaced in PARA1 must survive in PARA2, and so must a mode far
         // above 3. These two words have a range rule in PARA1 only.
         r->PARA2.RS232Baudrate = 9;
         r->PARA2.RS232Mode = 77;
     },
     4096,
     [](const ParameterRecord& r) {
         EXPECT_EQ(r.PARA2.RS232Baudrate, 9);
         EXPECT_EQ(r.PARA2.RS232Mode, 77);
     }},
    {"MasterRs232ModeAboveThreeBecomesZero", [](ParameterRecord* r) { r->PARA1.RS232Mode = 4; },
     4096, [](const ParameterRecord& r) { EXPECT_EQ(r.PARA1.RS232Mode, 0); }},
    {"VideoThreshold300Becomes128", [](ParameterRecord* r) { r->PARA1.VideoThreshold = 300; }, 4096,
     [](const ParameterRecord& r) { EXPECT_EQ(r.PARA1.VideoThreshold, 128); }},
    {"VideoThreshold255Stays", [](ParameterRecord* r) { r->PARA2.VideoThreshold = 255; }, 4096,
     [](const ParameterRecord& r) { EXPECT_EQ(r.PARA2.VideoThreshold, 255); }},
    {"PowerAboveThousandBecomes500", [](ParameterRecord* r) { r->PARA2.Power = 1001; }, 4096,
     [](const ParameterRecord& r) { EXPECT_EQ(r.PARA2.Power, 500); }},
    {"PowerModeThreeBecomesStatic", [](ParameterRecord* r) { r->PARA1.PowerMode = 3; }, 4096,
     [](const ParameterRecord& r) { EXPECT_EQ(r.PARA1.PowerMode, 0); }},
    {"GeneralSetReplacements",
     [](ParameterRecord* r) {
         // For EvalMode, TriggerMode, AnalogOutZoom and Average these are the first values past
         // the limit; the next row holds the limits themselves.
         r->PARA0.EvalMode = 5;
         r->PARA0.TriggerMode = 6;
         r->PARA0.AnalogOutMode = 5;
         r->PARA0.AnalogOutZoom = 8;
         r->PARA0.HardwareMode = 5;
         r->PARA0.Average = 2049;
         r->PARA0.Polarity = 2;
         r->PARA0.MeasurementMode = 2;
         r->PARA0.OperationMode = 2;
     },
     4096,
     [](const ParameterRecord& r) {
         // The fallback differs by field, 1 for some and 0 for others, so one common reset value
         // would not pass. Average 2049 drops to 1, not to 2048.
         EXPECT_EQ(r.PARA0.EvalMode, 1);
         EXPECT_EQ(r.PARA0.TriggerMode, 0);
         EXPECT_EQ(r.PARA0.AnalogOutMode, 0);
         EXPECT_EQ(r.PARA0.AnalogOutZoom, 0);
         EXPECT_EQ(r.PARA0.HardwareMode, 1);
         EXPECT_EQ(r.PARA0.Average, 1);
         EXPECT_EQ(r.PARA0.Polarity, 1);
         EXPECT_EQ(r.PARA0.MeasurementMode, 1);
         EXPECT_EQ(r.PARA0.OperationMode, 0);
     }},
    {"GeneralSetUpperLimitsStay",
     [](ParameterRecord* r) {
         r->PARA0.EvalMode = 4;
         r->PARA0.TriggerMode = 5;
         r->PARA0.AnalogOutZoom = 7;
         r->PARA0.Average = 2048;
         r->PARA0.Polarity = 0;
     },
     4096,
     [](const ParameterRecord& r) {
         EXPECT_EQ(r.PARA0.EvalMode, 4);
         EXPECT_EQ(r.PARA0.TriggerMode, 5);
         EXPECT_EQ(r.PARA0.AnalogOutZoom, 7);
         EXPECT_EQ(r.PARA0.Average, 2048);
         EXPECT_EQ(r.PARA0.Polarity, 0);
     }},
    {"ThirtyTwoBitFieldsAreNeverReplaced",
     [](ParameterRecord* r) {
         // Negative and very large values pass through unchanged, because no range rule applies to
         // the 32-bit micrometre fields.
         r->PARA0.umUpperTolerance = -5;
         r->PARA0.umSetpoint = 2000000000;
         r->PARA1.umTeachValue = -1;
     },
     4096,
     [](const ParameterRecord& r) {
         EXPECT_EQ(r.PARA0.umUpperTolerance, -5);
         EXPECT_EQ(r.PARA0.umSetpoint, 2000000000);
         EXPECT_EQ(r.PARA1.umTeachValue, -1);
     }},
};

TEST(RangeReplacements, ReplaceOnlyOutOfRangeFields) {
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(c.name);
        ParameterRecord rec;
        // The record starts from its defaults, so apart from what the row sets, the replacement
        // sees default values only.
        c.set(&rec);
        ParameterRecord untouched = rec;
        ApplyRangeReplacements(&rec, c.n);
        c.check(rec);
        // Applying twice changes nothing more.
        untouched = rec;
        ApplyRangeReplacements(&rec, c.n);
        // Comparing the whole record also catches a second-pass change in a field that the row's
        // own check does not look at. It would fail, for example, if a replacement value were
        // itself out of range.
        EXPECT_EQ(std::memcmp(&untouched, &rec, sizeof rec), 0);
    }
}

// The defaults must already lie inside the ranges for a 4096 line; a new default outside its range
// would make this comparison fail.
TEST(RangeReplacements, DefaultRecordIsLeftAlone) {
    ParameterRecord rec;
    rec.PARA2.RS232Baudrate = 0;
    const ParameterRecord before = rec;
    ApplyRangeReplacements(&rec, 4096);
    EXPECT_EQ(std::memcmp(&before, &rec, sizeof rec), 0);
}

// ---- millimetre entries ------------------------------------------------------------------

TEST(PanelMmToUm, TruncatesTowardZero) {
    // The fraction of a micrometre is cut off, not rounded: 12.3456 mm is 12345.6 um and gives
    // 12345, and 0.9999 mm gives 999.
    const struct {
        double mm;
        int32_t um;
    } cases[] = {{12.3456, 12345}, {1.2345, 1234}, {0.0005, 0},  {12.5, 12500},
                 {0.0, 0},         {55.0, 55000},  {0.9999, 999}};
    for (const auto& c : cases) EXPECT_EQ(PanelMmToUm(c.mm), c.um) << c.mm;
}

// Bare truncation of mm * 1000 would fail here: 1.005 * 1000 is slightly below 1005 in double
// arithmetic and would be cut to 1004. The conversion has to absorb that error and still cut real
// fractions. ASSERT stops at the first mismatch, which avoids a flood of messages from the loop.
TEST(PanelMmToUm, AFilledValueReadsBackUnchanged) {
    // A fill shows um / 1000.0; reading that back must not lose a micrometre.
    for (int32_t um = 0; um <= 200000; ++um)
        ASSERT_EQ(PanelMmToUm(static_cast<double>(um) / 1000.0), um) << um;
    EXPECT_EQ(PanelMmToUm(12.345), 12345);
}

// ---- teach entries -------------------------------------------------------------------------

TEST(TeachEntries, DimmingFollowsTheEvaluationMode) {
    // Read with the mode labels tested below: mode 0 is SLAVE and sets only the master flag, mode
    // 3 is CENTER and sets both, mode 4 is DIFF and sets neither.
    const struct {
        uint16_t mode;
        bool master, slave;
    } cases[] = {
        {0, true, false}, {1, false, true}, {2, false, false}, {3, true, true}, {4, false, false}};
    for (const auto& c : cases) {
        const TeachDimming d = TeachEntryDimming(c.mode);
        EXPECT_EQ(d.master, c.master) << c.mode;
        EXPECT_EQ(d.slave, c.slave) << c.mode;
    }
}

// ---- status labels -------------------------------------------------------------------------

void ExpectTexts(const LabelTexts& t, const char* main, const char* graph, const char* num) {
    // A failed ASSERT leaves only this helper; the calling test carries on with its next label.
    ASSERT_NE(t.main, nullptr);
    // STREQ compares characters, not pointers, so every space, colon and underscore in the
    // expected texts counts.
    EXPECT_STREQ(t.main, main);
    EXPECT_STREQ(t.graph, graph);
    EXPECT_STREQ(t.num, num);
}

TEST(StatusLabels, EvaluationModeShortAndLongForms) {
    ExpectTexts(EvalModeLabel(0), "EM: SLAVE", "EVAL-MODE: SLAVE", "EVAL-MODE: SLAVE");
    ExpectTexts(EvalModeLabel(3), "EM: CENTER", "EVAL-MODE: CENTER", "EVAL-MODE: CENTER");
    ExpectTexts(EvalModeLabel(4), "EM: DIFF", "EVAL-MODE: DIFF", "EVAL-MODE: DIFF");
    // A mode past 4 has no label, signalled by a null main text, so callers must check it before
    // use.
    EXPECT_EQ(EvalModeLabel(5).main, nullptr);
}

TEST(StatusLabels, PowerModes) {
    ExpectTexts(MasterPowerModeLabel(1), "PM: DYN", "POW-MODE: DYN", "POW-MODE: DYN");
    ExpectTexts(MasterPowerModeLabel(2), "PM: EXT", "POW-MODE: EXT", "POW-MODE: EXT");
    ExpectTexts(MasterPowerModeLabel(0), "PM: STA", "POW-MODE: STA", "POW-MODE: STA");
    // Unlike the evaluation mode, an unknown power mode still gets a text, the same STA as mode 0.
    ExpectTexts(MasterPowerModeLabel(7), "PM: STA", "POW-MODE: STA", "POW-MODE: STA");
    ExpectTexts(SlavePowerModeLabel(2), "/EXT", "/EXT", "/EXT");
    ExpectTexts(SlavePowerModeLabel(0), "/STA", "/STA", "/STA");
}

// The texts depend on both the source and the flag, and their differences are deliberate
// expectations. A panel fill with false writes TRG_MODE with an underscore, start-up with true
// drops the space after the colon in the first two texts but not the third, and the selector with
// true puts the long form in the main text. Merging these into one format would break the test.
TEST(StatusLabels, EachOperationWritesItsOwnTriggerTexts) {
    ExpectTexts(TriggerDynPwLabel(LabelSource::PanelFill, false), "TRG: DYN PW", "TRG_MODE: DYN PW",
                "TRG_MODE: DYN PW");
    ExpectTexts(TriggerDynPwLabel(LabelSource::PanelFill, true), "TRG: DYN PW", "TRG-MODE: DYN PW",
                "TRG-MODE: DYN PW");
    ExpectTexts(TriggerDynPwLabel(LabelSource::StartUp, false), "TRG: DYN PW", "TRG-MODE: DYN PW",
                "TRG-MODE: DYN PW");
    ExpectTexts(TriggerDynPwLabel(LabelSource::StartUp, true), "TRG:DYN PW", "TRG-MODE:DYN PW",
                "TRG-MODE: DYN PW");
    ExpectTexts(TriggerDynPwLabel(LabelSource::Selector, false), "TRG: DYN PW", "TRG-MODE: DYN PW",
                "TRG-MODE: DYN PW");
    ExpectTexts(TriggerDynPwLabel(LabelSource::Selector, true), "TRG-MODE: DYN PW",
                "TRG-MODE: DYN PW", "TRG-MODE: DYN PW");
}

TEST(StatusLabels, TriggerSelectorTexts) {
    // Only this mode has no space after the colon in its two long texts. Modes 0 and 5 below share
    // the NO USE texts.
    ExpectTexts(TriggerSelectorLabel(1), "TRG: IN0 LH", "TRG-MODE:IN0 LH", "TRG-MODE:IN0 LH");
    ExpectTexts(TriggerSelectorLabel(2), "TRG: IN0 HI", "TRG-MODE: IN0 HI", "TRG-MODE: IN0 HI");
    ExpectTexts(TriggerSelectorLabel(3), "TRG: DYN PW", "TRG-MODE: DYN PW", "TRG-MODE: DYN PW");
    ExpectTexts(TriggerSelectorLabel(0), "TRG: NO USE", "TRG-MODE: NO USE", "TRG-MODE: NO USE");
    ExpectTexts(TriggerSelectorLabel(5), "TRG: NO USE", "TRG-MODE: NO USE", "TRG-MODE: NO USE");
}

// For polarity 0 the wording swaps between sources: a panel fill writes INVERSE in the short text
// and INVERT in the long ones, start-up does the reverse. The selector uses INVERSE throughout,
// with two spaces in its short text.
TEST(StatusLabels, EachOperationWritesItsOwnPolarityTexts) {
    ExpectTexts(PolarityLabel(LabelSource::PanelFill, 1), "POL: DIRECT", "POLARITY: DIRECT",
                "POLARITY: DIRECT");
    ExpectTexts(PolarityLabel(LabelSource::PanelFill, 0), "POL: INVERSE", "POLARITY: INVERT",
                "POLARITY: INVERT");
    ExpectTexts(PolarityLabel(LabelSource::StartUp, 1), "POL: DIRECT", "POLARITY: DIRECT",
                "POLARITY: DIRECT");
    ExpectTexts(PolarityLabel(LabelSource::StartUp, 0), "POL: INVERT", "POLARITY: INVERSE",
                "POLARITY: INVERSE");
    ExpectTexts(PolarityLabel(LabelSource::Selector, 1), "POL:  DIRECT", "POLARITY: DIRECT",
                "POLARITY: DIRECT");
    ExpectTexts(PolarityLabel(LabelSource::Selector, 0), "POL:  INVERSE", "POLARITY: INVERSE",
                "POLARITY: INVERSE");
}

// ---- recorder time -------------------------------------------------------------------------

TEST(RecorderTime, SplitsSecondsIntoDaysHoursMinutesSeconds) {
    // The rows sit on both sides of each carry: 59 and 60, 3599 and 3600, 86399 and 86400. In the
    // last one, 31999 * 3599 = 115164401 s, which is 1332 days with 79601 s left, or 22 h 6 min 41
    // s.
    const struct {
        int32_t s;
        uint16_t d, h, m, sec;
    } cases[] = {{50, 0, 0, 0, 50},      {0, 0, 0, 0, 0},
                 {59, 0, 0, 0, 59},      {60, 0, 0, 1, 0},
                 {3599, 0, 0, 59, 59},   {3600, 0, 1, 0, 0},
                 {86399, 0, 23, 59, 59}, {86400, 1, 0, 0, 0},
                 {90061, 1, 1, 1, 1},    {31999 * 3599, 1332, 22, 6, 41}};
    for (const auto& c : cases) {
        const RecTime t = SplitRecTime(c.s);
        EXPECT_EQ(t.days, c.d) << c.s;
        EXPECT_EQ(t.hours, c.h) << c.s;
        EXPECT_EQ(t.minutes, c.m) << c.s;
        EXPECT_EQ(t.seconds, c.sec) << c.s;
    }
}

}  // namespace
