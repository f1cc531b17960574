// The report's content against a table of states: no samples, one sample, all out of
// tolerance, s = 0, a spread sample; EEPROM equal, different and not read; line faults.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "report_fixture.h"

using namespace kvex;
using namespace reporttest;

namespace {

// Composes reports from prepared inputs and checks the resulting sections, tables and figures as
// data, without rendering them. A parameterised test runs the measurement section through a table
// of sample sets; separate tests cover tolerance counting, RAM against EEPROM, line faults,
// station and recording details, and the histogram and curve functions on their own. Expected
// texts are written out as the reader would see them, so a change in rounding, unit or wording
// fails here.
struct MeasurementCase {
    const char* name;
    std::vector<int32_t> values;  // µm
    const char* count;
    const char* mean;
    const char* stddev;
    const char* out;
    const char* cp;
    const char* cpk;
    size_t bins;     // histogram bars (0: no figures at all)
    bool curve;      // fitted normal curve drawn
    size_t barsOut;  // bars coloured as out of tolerance
};

const MeasurementCase kMeasurementCases[] = {
    {"no samples", {}, "<none>", "<none>", "<none>", "<none>", "<none>", "<none>", 0, false, 0},
    {"one sample", {50100}, "1", "50.100 mm", "-", "0 (0.0 %)", "-", "-", 1, false, 0},
    // mean 52.500, s 0.5: Cp 2 / 3, Cpk (51 - 52.5) / 1.5
    {"all out of tolerance",
     {52000, 52500, 53000},
     "3",
     "52.500 mm",
     "0.5000 mm",
     "3 (100.0 %)",
     "0.67",
     "-1.00",
     5,
     true,
     5},
    {"s = 0",
     {50000, 50000, 50000},
     "3",
     "50.000 mm",
     "0.0000 mm",
     "0 (0.0 %)",
     "-",
     "-",
     1,
     false,
     0},
    // mean 50.050, s 0.129099: Cp 2 / 0.774597, Cpk 0.95 / 0.387298
    {"spread",
     {49900, 50000, 50100, 50200},
     "4",
     "50.050 mm",
     "0.1291 mm",
     "0 (0.0 %)",
     "2.58",
     "2.45",
     5,
     true,
     0},
};

class MeasurementStates : public ::testing::TestWithParam<MeasurementCase> {};

TEST_P(MeasurementStates, StatisticsHistogramAndTrendFollowTheSamples) {
    const MeasurementCase& c = GetParam();
    ReportInputs in = BaseInputs();
    in.samples = Samples(c.values);
    const Document d = ComposeReport(in);
    const DocSection* m = Section(d, kReportMeasurement);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Value(m, "Samples"), c.count);
    EXPECT_EQ(Value(m, "Mean"), c.mean);
    EXPECT_EQ(Value(m, "Standard deviation"), c.stddev);
    EXPECT_EQ(Value(m, "Out of tolerance"), c.out);
    EXPECT_EQ(Value(m, "Cp"), c.cp);
    EXPECT_EQ(Value(m, "Cpk"), c.cpk);
    EXPECT_NE(Texts(m).find("49.000 ... 51.000 mm around 50.000 mm"), std::string::npos);

    const auto figures = Figures(m);
    // Without samples the section holds a note in place of the figures, and nothing below applies.
    if (c.bins == 0) {
        EXPECT_TRUE(figures.empty());
        EXPECT_NE(Texts(m).find(kReportNoSamples), std::string::npos);
        EXPECT_EQ(Value(Section(d, kReportStation), "First sample"), "-");
        return;
    }
    EXPECT_EQ(Texts(m).find(kReportNoSamples), std::string::npos);
    ASSERT_EQ(figures.size(), 2u);
    const DocFigure& hist = *figures[0];
    ASSERT_EQ(hist.bins.size(), c.bins);
    // The bars add up to the number of samples, so no value is lost or counted twice at a bar's
    // edge.
    EXPECT_DOUBLE_EQ(std::accumulate(hist.bins.begin(), hist.bins.end(), 0.0),
                     static_cast<double>(c.values.size()));
    EXPECT_EQ(hist.series.empty(), !c.curve);
    size_t barsOut = 0;
    // Counts the bars that share the first bar's colour. In the case that uses the count every bar
    // lies beyond the upper limit, so all 5 must match.
    for (uint32_t colour : hist.binColors) barsOut += colour != hist.binColors.front() ? 0 : 1;
    if (c.barsOut == 0) {
        for (size_t i = 0; i < hist.bins.size(); ++i) {
            // The middle of bar i. With no sample out of tolerance, every bar has to be centred
            // inside the window.
            const double centre = hist.binStart + (i + 0.5) * hist.binWidth;
            EXPECT_TRUE(centre >= 49.0 && centre <= 51.0) << i;
        }
    } else {
        EXPECT_EQ(barsOut, c.barsOut);
        // One common colour is not enough: it must also differ from this one.
        EXPECT_NE(hist.binColors.front(), 0x9DB8D8u);
    }
    // The limits are marked and inside the drawn range.
    ASSERT_EQ(hist.xMarks.size(), 2u);
    EXPECT_DOUBLE_EQ(hist.xMarks[0].at, 49.0);
    EXPECT_DOUBLE_EQ(hist.xMarks[1].at, 51.0);
    EXPECT_LT(hist.xMin, 49.0);
    EXPECT_GT(hist.xMax, 51.0);
    // The drawn range must reach past the limits when the values do: at 52 to 53 mm the bars end
    // well above the upper limit of 51.
    EXPECT_GE(hist.xMax, hist.binStart + hist.binWidth * hist.bins.size());

    // The trend holds every sample, in order, against the seconds from the first.
    const DocFigure& trend = *figures[1];
    // The measured values are the last series of the trend, whatever is drawn before them.
    const DocSeries& value = trend.series.back();
    ASSERT_EQ(value.y.size(), c.values.size());
    for (size_t i = 0; i < c.values.size(); ++i) {
        EXPECT_DOUBLE_EQ(value.y[i], c.values[i] / 1000.0);
        // A tolerance is needed because the seconds are differences of sums such as 10.1 - 10.0,
        // which is not exactly 0.1.
        EXPECT_NEAR(value.x[i], 0.1 * i, 1e-9);
    }
    EXPECT_LE(trend.yMin, 49.0);
    // The last value stands for the largest, as each case lists its values in ascending order.
    // Keep that order when adding cases.
    EXPECT_GE(trend.yMax, std::max(51.0, c.values.back() / 1000.0));
    // Only the date is compared; the rest of the text is left open.
    EXPECT_EQ(Value(Section(d, kReportStation), "First sample").substr(0, 10), "2026-12-18");
}

INSTANTIATE_TEST_SUITE_P(Report, MeasurementStates, ::testing::ValuesIn(kMeasurementCases),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "s = 0" becomes "s___0". Two cases must not end up with
                             // the same name.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Samples judged against the thresholds in force at the time: a value out of one sample's
// window counts even when today's window would take it.
TEST(Report, OutOfToleranceCountsEachSampleAgainstItsOwnThresholds) {
    ReportInputs in = BaseInputs();
    in.samples = Samples({50500, 50500});
    // The first sample's own limit is now 50.200, so its 50.500 is out, while the second is still
    // judged against 51.000: 1 of 2, or 50.0 %.
    in.samples[0].upperThd = 50200;
    const Document d = ComposeReport(in);
    const DocSection* m = Section(d, kReportMeasurement);
    EXPECT_EQ(Value(m, "Out of tolerance"), "1 (50.0 %)");
}

TEST(Report, ParameterRowsMarkEveryFieldWhereEepromDiffers) {
    ReportInputs in = BaseInputs();
    in.ram.PARA0.umSetpoint = 50100;
    in.ram.PARA1.Power = 700;
    // Copied after the RAM changes, so both sides start out equal.
    in.eeprom = in.ram;

    // Equal.
    in.eepromRead = true;
    Document d = ComposeReport(in);
    // The section and table pointers refer to d. Each time d is composed again they must be looked
    // up again, or they would point into the replaced document.
    const DocSection* p = Section(d, kReportParameters);
    const DocTable* t = TableHeaded(p, "Set");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::count(t->marked.begin(), t->marked.end(), true), 0);
    EXPECT_NE(Texts(p).find("EEPROM holds the same values."), std::string::npos);

    // Different: the setpoint of the general set and the slave's power mode.
    in.eeprom.PARA0.umSetpoint = 50000;
    in.eeprom.PARA2.PowerMode = 2;
    d = ComposeReport(in);
    p = Section(d, kReportParameters);
    t = TableHeaded(p, "Set");
    ASSERT_NE(t, nullptr);
    std::vector<std::vector<std::string>> marked;
    // The marks run parallel to the rows, one for each, so the same index serves both.
    for (size_t i = 0; i < t->rows.size(); ++i)
        if (t->marked[i]) marked.push_back(t->rows[i]);
    ASSERT_EQ(marked.size(), 2u);
    // The cells are set, parameter, RAM value and EEPROM value. A differing row also gets "* "
    // before its name, so a search by the plain name finds only rows that agree.
    EXPECT_EQ(marked[0],
              (std::vector<std::string>{"GENERAL", "* SETPOINT [mm]", "50.100", "50.000"}));
    EXPECT_EQ(marked[1], (std::vector<std::string>{"SLAVE", "* POWER MODE", "DYN", "EXT"}));
    EXPECT_NE(Texts(p).find("2 fields differ in EEPROM, marked * below."), std::string::npos);
    // Every field of the three sets is listed, by the panels' names where they have one.
    EXPECT_EQ(t->rows.size(), 12u + 2 * 14u);
    // Stays false if the row is missing, so the check covers both its presence and its value.
    bool power = false;
    for (const auto& r : t->rows)
        if (r[0] == "MASTER" && r[1] == "LASER POWER") power = r[2] == "700";
    EXPECT_TRUE(power);

    // Not read.
    in.eepromRead = false;
    in.eepromNote = "the line was busy measuring";
    d = ComposeReport(in);
    p = Section(d, kReportParameters);
    t = TableHeaded(p, "Set");
    EXPECT_NE(Texts(p).find("EEPROM not read: the line was busy measuring."), std::string::npos);
    for (size_t i = 0; i < t->rows.size(); ++i) {
        EXPECT_EQ(t->rows[i][3], "-");
        EXPECT_FALSE(t->marked[i]);
    }
}

TEST(Report, LineHealthCountsFaultsByKindAndListsTheMinutesWithFaults) {
    ReportInputs in = BaseInputs();
    // Default counters first: the median is a dash rather than 0 ms, and the table of minutes is
    // left out instead of being empty.
    const Document first = ComposeReport(in);
    const DocSection* line = Section(first, kReportLine);
    EXPECT_EQ(Value(line, "Round trip median"), "-");
    EXPECT_EQ(Value(line, "Minutes with faults"), "0");
    EXPECT_EQ(TableHeaded(line, "Minute of the session"), nullptr);

    in.line.framesSent = 1200;
    in.line.framesReceived = 1195;
    in.line.timeouts = 2;
    // The counters are indexed by the kind of bad frame. The report gives their sum and then each
    // kind: 1 short and 3 garbled make 4.
    in.line.badFrames[static_cast<int>(BadFrame::Short)] = 1;
    in.line.badFrames[static_cast<int>(BadFrame::Garbled)] = 3;
    in.line.latencyMedian = 6.25;
    in.line.latency99 = 9.5;
    in.line.latencyMax = 2003.1;
    // Minutes count from 0 here and from 1 in the report, so minute 4 becomes row "5". The other
    // two numbers add up to the 2 time-outs and 4 bad frames set above.
    in.faultMinutes = {{0, 1, 0}, {4, 1, 4}};
    const Document d = ComposeReport(in);
    line = Section(d, kReportLine);
    EXPECT_EQ(Value(line, "Frames sent"), "1200");
    EXPECT_EQ(Value(line, "Frames received"), "1195");
    EXPECT_EQ(Value(line, "Time-outs"), "2");
    EXPECT_EQ(Value(line, "Bad frames"), "4 (short 1, long 0, wrong command 0, garbled sync 3)");
    EXPECT_EQ(Value(line, "Round trip median"), "6.25 ms");
    EXPECT_EQ(Value(line, "Round trip 99th percentile"), "9.50 ms");
    EXPECT_EQ(Value(line, "Round trip maximum"), "2003.10 ms");
    EXPECT_EQ(Value(line, "Minutes with faults"), "2");
    const DocTable* minutes = TableHeaded(line, "Minute of the session");
    ASSERT_NE(minutes, nullptr);
    EXPECT_EQ(minutes->rows,
              (std::vector<std::vector<std::string>>{{"1", "1", "0"}, {"5", "1", "4"}}));
}

TEST(Report, StationPairAndRecordingSayWhatTheyKnowAndDashWhatTheyDoNot) {
    ReportInputs in = BaseInputs();
    in.operatorName = "A. Weber";
    in.order = "4711-03";
    // This affects the master's column only; the slave keeps its default calibration and must
    // still read as calibrated.
    in.masterCalibration.hwInfo = 65535;  // empty calibration page
    in.recordingPath = "/data/RECORD.DAT";
    in.recordingRead = true;
    in.recordingLines = 204;
    in.recordingBytes = 9120;
    in.recordingSha256 = std::string(64, 'a');
    Document d = ComposeReport(in);
    EXPECT_EQ(d.footer, "K-VEX-ZR-MS-Scope V3.14");
    EXPECT_NE(d.subtitle.find("order 4711-03"), std::string::npos);
    const DocSection* st = Section(d, kReportStation);
    EXPECT_EQ(Value(st, "Host"), "line7-station");
    EXPECT_EQ(Value(st, "Port"), "COM 3");
    EXPECT_EQ(Value(st, "Stable name"), "/dev/serial/by-id/usb-FTDI_FT232R_A12345-if00-port0");
    EXPECT_EQ(Value(st, "Baud rate"), "115200 Bd");
    EXPECT_EQ(Value(st, "Operator"), "A. Weber");
    EXPECT_EQ(Value(st, "Order"), "4711-03");
    const DocSection* pair = Section(d, kReportPair);
    const DocTable* models = TableHeaded(pair, "");
    ASSERT_NE(models, nullptr);
    // Column 1 is the master and column 2 the slave; row 0 holds the model and row 1 the
    // calibration.
    EXPECT_EQ(models->rows[0][1], "code 1055 - ZR-MS 50");
    EXPECT_EQ(models->rows[1][1], "not calibrated (calibration page empty)");
    // Only the 11 characters of "calibrated:" are compared, not the details after them.
    EXPECT_EQ(models->rows[1][2].substr(0, 11), "calibrated:");
    EXPECT_EQ(Value(pair, "Firmware"), "K-VEX-ZR V2.07");
    const DocSection* rec = Section(d, kReportRecording);
    EXPECT_EQ(Value(rec, "File"), "/data/RECORD.DAT");
    EXPECT_EQ(Value(rec, "Lines"), "204");
    EXPECT_EQ(Value(rec, "SHA-256"), std::string(64, 'a'));

    in.operatorName.clear();
    in.order.clear();
    // The hardware texts and model codes stay set, so the flag by itself must lead to the "not
    // identified" text.
    in.identified = false;
    in.recordingPath.clear();
    in.recordingNote = "No recorder file.";
    d = ComposeReport(in);
    EXPECT_EQ(Value(Section(d, kReportStation), "Operator"), "-");
    EXPECT_EQ(Value(Section(d, kReportStation), "Order"), "-");
    EXPECT_NE(Texts(Section(d, kReportPair)).find("not identified"), std::string::npos);
    // An exact match: without a recording path the note is the only text in the section.
    EXPECT_EQ(Texts(Section(d, kReportRecording)), "No recorder file.\n");
}

TEST(Report, HistogramBinsHoldEveryValueAndTheCurveHoldsTheirNumber) {
    std::vector<double> v;
    // The values stay between 49.99 and 50.022, inside the range passed to the histogram, so none
    // may be dropped at its ends.
    for (int i = 0; i < 400; ++i) v.push_back(50.0 + 0.01 * std::sin(i * 1.7) + 0.002 * (i % 7));
    const Histogram h = MakeHistogram(v, 49.9, 50.1);
    ASSERT_EQ(h.counts.size(), 20u);  // the square root of 400
    EXPECT_DOUBLE_EQ(std::accumulate(h.counts.begin(), h.counts.end(), 0.0), 400.0);
    // Dividing the maximum's distance from the start by the bar width gives 20, one past the last
    // index, so it has to be put into bar 19.
    EXPECT_GT(h.counts.back(), 0);  // the maximum falls into the last bar
    EXPECT_DOUBLE_EQ(h.start, *std::min_element(v.begin(), v.end()));

    // The fitted curve, integrated over x in bar widths, is the number of samples.
    const DocSeries c = NormalCurve(50.0, 0.01, 400, h.width, 49.9, 50.1, 2001);
    double area = 0;
    // Trapezoidal rule. The curve is scaled to bar heights, so its area is the number of samples
    // times the bar width, and dividing by the width gives 400 back.
    for (size_t i = 1; i < c.x.size(); ++i)
        area += (c.x[i] - c.x[i - 1]) * (c.y[i] + c.y[i - 1]) / 2;
    EXPECT_NEAR(area / h.width, 400.0, 0.5);
    // A spread of zero has no curve; the result is an empty series instead of a division by zero.
    EXPECT_TRUE(NormalCurve(50.0, 0.0, 400, h.width, 49.9, 50.1, 11).y.empty());
}

}  // namespace

namespace {

// Values spread over a twentieth of a wide window: both figures show the values' range
// and say that the limits lie beyond it.
TEST(Report, FiguresOfValuesFarNarrowerThanTheWindowShowTheValuesRange) {
    ReportInputs in = BaseInputs();
    in.lowerThd = 40000;
    in.upperThd = 60000;
    in.samples = Samples({50000, 50100, 50200, 50300, 50400, 50500});
    // Each sample carries its own thresholds, which Samples sets to 49 and 51 mm, so the wider
    // window has to be set here as well as in the inputs.
    for (ReportSample& s : in.samples) {
        s.lowerThd = 40000;
        s.upperThd = 60000;
    }
    const Document d = ComposeReport(in);
    const auto figures = Figures(Section(d, kReportMeasurement));
    ASSERT_EQ(figures.size(), 2u);
    const DocFigure& hist = *figures[0];
    EXPECT_NE(hist.title.find("limits 40.000 and 60.000 mm outside the drawn range"),
              std::string::npos)
        << hist.title;
    // The values cover 50.0 to 50.5 mm of a 20 mm window. Each axis may add less than 0.1 mm at
    // either end, where drawing the limits too would squeeze the values into a narrow strip.
    EXPECT_GT(hist.xMin, 49.9);
    EXPECT_LT(hist.xMax, 50.6);
    // The first bar must not be cut off at the left edge.
    EXPECT_LE(hist.xMin, hist.binStart);
    const DocFigure& trend = *figures[1];
    EXPECT_NE(trend.title.find("outside the drawn range"), std::string::npos);
    EXPECT_GT(trend.yMin, 49.9);
    EXPECT_LT(trend.yMax, 50.6);
}

}  // namespace
