/*
 * Turns the figures gathered in a session into the sections, tables and figures of a measurement
 * report. ComposeReport is the entry: it passes the same ReportInputs to one builder per section
 * and puts the results in reading order, and the builders share no state. Lengths come in as
 * micrometres and leave as millimetres, either as exact text or as plotted numbers. Whatever was
 * not read or not given shows as a dash or a short sentence, so each section appears even in an
 * empty session. MakeHistogram, NormalCurve and ParameterRows do the calculations behind the
 * figures and the parameter table and can be called without composing a report.
 */
#include "report/report_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "files/parameter_file.h"
#include "measure/process_statistics.h"
#include "platform/platform_system.h"

namespace kvex {

// Section titles, in the order in which ComposeReport places the sections.
const char* const kReportStation = "Station";
const char* const kReportPair = "Sensor pair";
const char* const kReportParameters = "Parameter set in force (RAM)";
const char* const kReportMeasurement = "Measurement";
const char* const kReportLine = "Line health";
const char* const kReportRecording = "Recording";
const char* const kReportNoSamples =
    "No samples were taken: there are no statistics, no histogram and no trend to show.";

namespace {

// Colours as 0xRRGGBB. kBarOut is for histogram bars whose centre lies outside the limits.
constexpr uint32_t kRed = 0xFF0000, kDarkGreen = 0x008000, kBlack = 0x000000;
constexpr uint32_t kBar = 0x9DB8D8, kBarOut = 0xE8A0A0;
// Below this share of the range with the limits, a figure shows the values' range alone.
constexpr double kNarrowShare = 0.1;

// The format must hold exactly one floating-point conversion. Text beyond 63 characters is cut off
// by snprintf.
std::string Fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// µm as mm with three decimals, exact from the integer.
std::string Mm(long um) {
    // The sign is printed separately because integer division drops it for values under a
    // millimetre: -500 would give 0 for the whole part, but comes out as "-0.500". 12345 gives
    // "12.345".
    const long whole = um < 0 ? -um : um;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%ld.%03ld", um < 0 ? "-" : "", whole / 1000, whole % 1000);
    return buf;
}

std::string Count(long n) { return std::to_string(n); }

std::string OrDash(const std::string& s) { return s.empty() ? "-" : s; }

std::string Ms(double ms) { return Fmt("%.2f ms", ms); }

// Two-column table without a header: the labels take labelShare of the width and the values the
// rest, 0.32 and 0.68 unless the caller says otherwise.
DocTable KeyValues(std::vector<std::vector<std::string>> rows, double labelShare = 0.32) {
    DocTable t;
    t.rows = std::move(rows);
    t.widths = {labelShare, 1.0 - labelShare};
    return t;
}

// Text for a coded value. A code outside the list is shown as its number, so an unexpected value
// stays visible in the report: with two items, 1 gives the second text and 7 gives "7".
std::string Item(const std::vector<const char*>& items, long v) {
    if (v >= 0 && v < static_cast<long>(items.size())) return items[static_cast<size_t>(v)];
    return std::to_string(v);
}

// The parameter holds an index, not a rate: 3 gives "57600". An index outside 0 to 4 is printed as
// it is.
std::string BaudText(long index) {
    static const char* const kRates[] = {"9600", "19200", "38400", "57600", "115200"};
    return index >= 0 && index < 5 ? kRates[index] : std::to_string(index);
}

// A field's value as its panel shows it; `key` is the parameter file's name of the field.
struct FieldView {
    // A section name as ParameterField carries it, or "*", which stands for every section except
    // PARA0.
    const char* section;
    const char* key;
    const char* label;
    // Turns the raw value into text. ccdType is passed to every formatter so that they share one
    // signature; CcdModeShown is the one that uses it.
    std::string (*shown)(long value, int ccdType);
};

std::string Plain(long v, int) { return std::to_string(v); }
std::string MmShown(long v, int) { return Mm(v); }
std::string EvalModeShown(long v, int) {
    return Item({"SLAVE", "MASTER", "WIDTH", "CENTER", "DIFF"}, v);
}
std::string OpModeShown(long v, int) { return Item({"MODE 0", "MODE 1"}, v); }
std::string TriggerShown(long v, int) {
    return Item({"NO USE", "IN0 LH", "IN0 HI", "DYN PW", "MODE 4", "MODE 5"}, v);
}
std::string AnalogShown(long v, int) {
    return Item({"ACTUAL VALUE", "MAXIMUM", "MINIMUM", "MODE 3", "MODE 4"}, v);
}
// These texts carry their own number because the same words occur twice: 0 and 2 both read "TOL.
// PANEL".
std::string HardwareShown(long v, int) {
    return Item({"0: TOL. PANEL", "1: TOL. POTI", "2: TOL. PANEL", "3: TOL. POTI", "4"}, v);
}
std::string AverageShown(long v, int) { return v == 0 ? "OFF" : std::to_string(v); }
std::string PolarityShown(long v, int) { return Item({"INVERSE", "DIRECT"}, v); }
std::string ZoomShown(long v, int) { return "ZOOM " + std::to_string(v); }
std::string OnOff(long v, int) { return v == 1 ? "ON" : v == 0 ? "OFF" : std::to_string(v); }
std::string PowerModeShown(long v, int) { return Item({"STA", "DYN", "EXT"}, v); }
// The same field has two meanings: with CCD type 4 the values name the read-out method, with any
// other type the gain.
std::string CcdModeShown(long v, int ccdType) {
    return ccdType == 4 ? Item({"ADC-CONV", "DIG-COMP"}, v) : Item({"LOW GAIN", "HIGH GAIN"}, v);
}
std::string EdgeShown(long v, int) {
    return Item({"MODE 0", "MODE 1", "MODE 2", "MODE 3", "MODE 4"}, v);
}
std::string Rs232ModeShown(long v, int) {
    return Item({"POLLED", "EXT. TRIGGER", "AUTO SEND 2", "AUTO SEND 3"}, v);
}
std::string BaudShown(long v, int) { return BaudText(v); }

// Section and key must match the parameter fields exactly, since ViewOf compares them as text. A
// field without a row here still appears in the report, under its key and with a plain or
// millimetre value.
constexpr FieldView kViews[] = {
    {"PARA0", "Eval-Mode", "EVALUATION MODE", EvalModeShown},
    {"PARA0", "Trigger-Mode", "TRIGGER (IN0)", TriggerShown},
    {"PARA0", "Analog-Out-Mode", "ANALOG OUTPUT", AnalogShown},
    {"PARA0", "Hardware-Mode", "POTI / BUTTON", HardwareShown},
    {"PARA0", "Average", "AVERAGE", AverageShown},
    {"PARA0", "Polarity", "OUTPUT POLARITY", PolarityShown},
    {"PARA0", "Analog-Out-Zoom", "ANALOG ZOOM", ZoomShown},
    {"PARA0", "Measurement-Mode", "RELATIVE", OnOff},
    {"PARA0", "Operation-Mode", "OPERATION MODE", OpModeShown},
    {"PARA0", "um-Lower-Tolerance", "TOL. LO [mm]", MmShown},
    {"PARA0", "um-Upper-Tolerance", "TOL. UP [mm]", MmShown},
    {"PARA0", "um-Setpoint", "SETPOINT [mm]", MmShown},
    {"*", "Power", "LASER POWER", Plain},
    {"*", "Power-Mode", "POWER MODE", PowerModeShown},
    {"*", "Video-Threshold", "VIDEO THRESHOLD [%]", Plain},
    {"*", "Teach-Value [pix]", "TEACH POSITION [pix]", Plain},
    {"*", "Eval-Begin [pix]", "EVAL. BEGIN [pix]", Plain},
    {"*", "Eval-End [pix]", "EVAL. END [pix]", Plain},
    {"*", "Edge-Detection-Mode", "EDGE SEARCH", EdgeShown},
    {"*", "CCD-OP-Mode", "CCD READ-OUT", CcdModeShown},
    {"PARA1", "RS-232-Mode", "RS-232 MODE", Rs232ModeShown},
    {"PARA1", "RS-232-Baudrate", "BAUDRATE", BaudShown},
    {"*", "um-Teach-Value", "TEACH VALUE [mm]", MmShown},
};

// Linear search in which the first match wins. "*" rows are skipped for PARA0, so a general field
// never takes the label of a sensor field with the same key; the RS-232 rows apply to PARA1 alone.
const FieldView* ViewOf(const std::string& section, const std::string& key) {
    for (const FieldView& v : kViews)
        if ((section == v.section || (std::string(v.section) == "*" && section != "PARA0")) &&
            key == v.key)
            return &v;
    // No match is a normal result: ParameterRows then falls back to the field's own key and unit.
    return nullptr;
}

// Any section other than PARA0 and PARA1 is taken as the slave's.
const char* SetName(const std::string& section) {
    if (section == "PARA0") return "GENERAL";
    if (section == "PARA1") return "MASTER";
    return "SLAVE";
}

// A hwInfo above 65000 marks an empty calibration page, so it is tested first and the other fields
// of such a page are not printed. Range and offset are micrometres shown as millimetres.
std::string CalibrationState(const CalibSet& c) {
    if (c.hwInfo > 65000) return "not calibrated (calibration page empty)";
    char buf[160];
    std::snprintf(buf, sizeof buf, "calibrated: range %s mm, offset %s mm, %d-point linearisation",
                  Mm(c.range).c_str(), Mm(c.offset).c_str(), c.linLength == 1024 ? 1024 : 2048);
    return buf;
}

// Joins the model code with the name from the device's info line, less its "MASTER: " or "SLAVE: "
// prefix and trailing blanks. Code 5 with "MASTER: ABC  " gives "code 5 - ABC"; a blank line gives
// "code 5".
std::string ModelText(int code, const std::string& infoLine, const char* side) {
    std::string name = infoLine;
    const std::string prefix = std::string(side) + ": ";
    // compare with a length beyond the end just compares what is there, so a line shorter than the
    // prefix is left unchanged.
    if (name.compare(0, prefix.size(), prefix) == 0) name = name.substr(prefix.size());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return "code " + std::to_string(code) + (name.empty() ? "" : " - " + name);
}

DocSection StationSection(const ReportInputs& in) {
    DocSection s{kReportStation, {}};
    // Guards front() and back() below, which must not be called on an empty vector. The first and
    // last times are right only if the samples are in the order they were taken.
    const bool any = !in.samples.empty();
    s.blocks.push_back(TableBlock(KeyValues({
        {"Host", OrDash(in.host)},
        {"Settings file", OrDash(in.settingsFile)},
        {"Port", in.port > 0 ? "COM " + std::to_string(in.port) : "-"},
        {"Device", OrDash(in.device)},
        {"Stable name", OrDash(in.stableName)},
        {"Baud rate", in.baud > 0 ? std::to_string(in.baud) + " Bd" : "-"},
        {"First sample", any ? IsoTime(in.samples.front().wall) : "-"},
        {"Last sample", any ? IsoTime(in.samples.back().wall) : "-"},
        {"Operator", OrDash(in.operatorName)},
        {"Order", OrDash(in.order)},
        {"Report written", IsoTime(in.writtenAt) + " by the " + in.source},
    })));
    return s;
}

DocSection PairSection(const ReportInputs& in) {
    DocSection s{kReportPair, {}};
    // Without an identification, none of the models, calibrations or hardware lines below are
    // read.
    if (!in.identified) {
        s.blocks.push_back(TextBlock("The sensor pair was not identified."));
        return s;
    }
    std::string hardware;
    // Joins the info lines with " / ", trimmed at the end and without the blank ones: "A  ", ""
    // and "B" give "A / B".
    for (const std::string& line : in.hardwareText) {
        std::string t = line;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (t.empty()) continue;
        hardware += (hardware.empty() ? "" : " / ") + t;
    }
    DocTable t;
    t.header = {"", "MASTER", "SLAVE"};
    t.widths = {0.22, 0.39, 0.39};
    // Entries 2 and 3 of hardwareText are the master's and the slave's lines, so an identified
    // pair must bring at least four entries.
    t.rows = {
        {"Model", ModelText(in.masterModel, in.hardwareText[2], "MASTER"),
         ModelText(in.slaveModel, in.hardwareText[3], "SLAVE")},
        {"Calibration", in.calibrationRead ? CalibrationState(in.masterCalibration) : "not read",
         in.calibrationRead ? CalibrationState(in.slaveCalibration) : "not read"},
    };
    s.blocks.push_back(TableBlock(t));
    s.blocks.push_back(TableBlock(KeyValues({
        {"Hardware", OrDash(hardware)},
        {"CCD type, board, software word", std::to_string(in.ccdType) + ", " +
                                               std::to_string(in.boardType) + ", " +
                                               std::to_string(in.softwareVersion)},
        {"Virtual pixels", std::to_string(in.virtualPixels)},
        {"Firmware", OrDash(in.firmwareText)},
    })));
    return s;
}

DocSection ParameterSection(const ReportInputs& in) {
    DocSection s{kReportParameters, {}};
    // A null EEPROM record tells ParameterRows that there is nothing to compare with; the EEPROM
    // column then holds dashes.
    const std::vector<ParameterRow> rows =
        ParameterRows(in.ram, in.eepromRead ? &in.eeprom : nullptr, in.ccdType);
    // Counted before the table is built because the sentence above the table needs the number.
    long differing = 0;
    for (const ParameterRow& r : rows) differing += r.differs ? 1 : 0;
    // The note starts with the source of the RAM values and gets one sentence about the EEPROM.
    // The case of an unread EEPROM has to be tested first: it also has no differences, and would
    // otherwise be reported as holding the same values.
    std::string note = in.ramSource;
    if (!in.eepromRead)
        note += (note.empty() ? "" : " ") + std::string("EEPROM not read") +
                (in.eepromNote.empty() ? "." : ": " + in.eepromNote + ".");
    else if (differing == 0)
        note += (note.empty() ? "" : " ") + std::string("EEPROM holds the same values.");
    else
        note += (note.empty() ? "" : " ") + std::to_string(differing) +
                (differing == 1 ? " field differs" : " fields differ") +
                " in EEPROM, marked * below.";
    s.blocks.push_back(TextBlock(note));
    DocTable t;
    t.header = {"Set", "Field", "RAM", "EEPROM"};
    t.widths = {0.14, 0.36, 0.25, 0.25};
    for (const ParameterRow& r : rows) {
        // A difference is shown twice, by "* " in the field text and by the flag in marked. Both
        // vectors get one entry per pass, so that marked[i] belongs to rows[i].
        t.rows.push_back({r.set, (r.differs ? "* " : "") + r.field, r.ram, r.eeprom});
        t.marked.push_back(r.differs);
    }
    s.blocks.push_back(TableBlock(t));
    return s;
}

DocSection MeasurementSection(const ReportInputs& in) {
    DocSection s{kReportMeasurement, {}};
    // Micrometres to millimetres. All statistics and plot coordinates below are in millimetres.
    const double lower = in.lowerThd / 1000.0, upper = in.upperThd / 1000.0;
    s.blocks.push_back(TextBlock("Tolerance window " + Mm(in.lowerThd) + " ... " + Mm(in.upperThd) +
                                 " mm around " + Mm(in.setpoint) +
                                 " mm; Cp and Cpk are taken against it."));
    // Everything below needs at least one sample: front(), back() and the minimum and maximum have
    // no meaning without one.
    if (in.samples.empty()) {
        s.blocks.push_back(TextBlock(kReportNoSamples));
        return s;
    }
    ProcessStatistics stats(static_cast<long>(in.samples.size()));
    std::vector<double> values;
    values.reserve(in.samples.size());
    for (const ReportSample& r : in.samples) {
        // Each sample is judged by the thresholds it was taken with, which may differ from the
        // report's own window if they were changed during the session. A value exactly on a
        // threshold is within tolerance.
        const bool out = r.value > r.upperThd || r.value < r.lowerThd;
        stats.Add(r.value / 1000.0, out);
        values.push_back(r.value / 1000.0);
    }
    // Unlike the out-of-tolerance count, Cp and Cpk rest on the one window given in the report's
    // inputs.
    const StatisticsSummary st = stats.Summary(lower, upper);
    // A standard deviation needs at least two values; with one, a dash is shown.
    const bool spread = st.count >= 2;
    s.blocks.push_back(TableBlock(KeyValues({
        {"Samples", Count(st.count)},
        {"Mean", Fmt("%.3f mm", st.mean)},
        {"Standard deviation", spread ? Fmt("%.4f mm", st.stddev) : "-"},
        {"Minimum", Fmt("%.3f mm", st.min)},
        {"Maximum", Fmt("%.3f mm", st.max)},
        {"Out of tolerance",
         Count(st.outOfTolerance) + " (" + Fmt("%.1f", 100.0 * st.outShare) + " %)"},
        {"Cp", st.capable ? Fmt("%.2f", st.cp) : "-"},
        {"Cpk", st.capable ? Fmt("%.2f", st.cpk) : "-"},
    })));

    // Histogram with the limits and the fitted normal curve.
    const Histogram h = MakeHistogram(values, lower, upper);
    DocFigure hist;
    hist.title = "Histogram of " + Count(st.count) + " values";
    hist.xLabel = "Value [mm]";
    hist.yLabel = "Samples";
    hist.binStart = h.start;
    hist.binWidth = h.width;
    hist.bins = h.counts;
    for (size_t i = 0; i < h.counts.size(); ++i) {
        // The centre decides the colour of the whole bar. A bar from 10.00 to 10.04 with an upper
        // limit of 10.03 has its centre at 10.02 and is drawn as within tolerance.
        const double centre = h.start + (static_cast<double>(i) + 0.5) * h.width;
        hist.binColors.push_back(centre > upper || centre < lower ? kBarOut : kBar);
    }
    // Upper edge of the last bin.
    const double hiData = h.start + h.width * static_cast<double>(h.counts.size());
    // Start with a range that covers both the bars and the limits. Values from 10.00 to 10.04 in a
    // window of 9.5 to 10.5 fill 0.04 of 1.0, less than a tenth, so the range shrinks to the bars.
    // A single bin is exempt: it is only a fortieth of the window wide and would otherwise fill
    // the figure.
    double x0 = std::min(h.start, lower), x1 = std::max(hiData, upper);
    // Spread values in a window far wider than they are would be a sliver: the bars get
    // the width, and the title says where the limits are.
    if (h.counts.size() > 1 && hiData - h.start < kNarrowShare * (x1 - x0)) {
        x0 = h.start;
        x1 = hiData;
        hist.title += " (limits " + Mm(in.lowerThd) + " and " + Mm(in.upperThd) +
                      " mm outside the drawn range)";
    }
    // A margin of 5 % on both sides. The lower bound of 1e-3 keeps the axis from having zero
    // length.
    const double pad = 0.05 * std::max(x1 - x0, 1e-3);
    hist.xMin = x0 - pad;
    hist.xMax = x1 + pad;
    // The peak starts at 1 so that the axis always has a height, then grows to the tallest bar
    // and, if there is one, the top of the curve, which may rise above the bars.
    double top = 1;
    for (double c : h.counts) top = std::max(top, c);
    if (st.capable) {
        // Drawn over the padded axis, so xMin and xMax must be set before this. The bin width goes
        // in because the curve is scaled to sample counts.
        DocSeries curve =
            NormalCurve(st.mean, st.stddev, st.count, h.width, hist.xMin, hist.xMax, 121);
        for (double y : curve.y) top = std::max(top, y);
        hist.series.push_back(std::move(curve));
    }
    hist.yMax = top * 1.1;
    hist.xMarks = {{"LSL " + Mm(in.lowerThd), lower, kDarkGreen},
                   {"USL " + Mm(in.upperThd), upper, kDarkGreen}};
    s.blocks.push_back(FigureBlock(hist));

    // The trend of the same samples.
    DocFigure trend;
    trend.title = "Trend";
    trend.xLabel = "Time from the first sample [s]";
    trend.yLabel = "Value [mm]";
    DocSeries value{"value", {}, {}, kRed, false};
    DocSeries up{"upper threshold", {}, {}, kDarkGreen, true};
    DocSeries lo{"lower threshold", {}, {}, kDarkGreen, true};
    // Times are plotted relative to the first sample.
    const double t0 = in.samples.front().time;
    // The range starts from the values and the report's window, and the loop widens it to cover
    // each sample's own thresholds as well.
    double yMin = std::min(st.min, lower), yMax = std::max(st.max, upper);
    for (const ReportSample& r : in.samples) {
        const double t = r.time - t0;
        value.x.push_back(t);
        value.y.push_back(r.value / 1000.0);
        up.x.push_back(t);
        up.y.push_back(r.upperThd / 1000.0);
        lo.x.push_back(t);
        lo.y.push_back(r.lowerThd / 1000.0);
        yMin = std::min(yMin, r.lowerThd / 1000.0);
        yMax = std::max(yMax, r.upperThd / 1000.0);
    }
    trend.xMin = 0;
    // With a single sample the last time is 0; the minimum keeps the axis from collapsing. This
    // reads value.x, so it must come before value is moved into trend.series.
    trend.xMax = std::max(value.x.back(), 1e-3);
    // The same rule as for the histogram: values covering less than a tenth of the range get the
    // full height. Constant values are exempt, as they would leave a range of zero; they are shown
    // together with the thresholds.
    if (st.max > st.min && st.max - st.min < kNarrowShare * (yMax - yMin)) {
        yMin = st.min;
        yMax = st.max;
        trend.title += " (thresholds outside the drawn range)";
    }
    const double ypad = 0.08 * std::max(yMax - yMin, 1e-3);
    trend.yMin = yMin - ypad;
    trend.yMax = yMax + ypad;
    trend.series = {std::move(up), std::move(lo), std::move(value)};
    trend.yMarks = {{"setpoint " + Mm(in.setpoint), in.setpoint / 1000.0, kBlack}};
    s.blocks.push_back(FigureBlock(trend));
    return s;
}

DocSection LineSection(const ReportInputs& in) {
    DocSection s{kReportLine, {}};
    const LinkFigures& f = in.line;
    // With both latency figures at zero no round trip was measured, so dashes are shown instead of
    // "0.00 ms".
    const bool trips = f.latencyMax > 0 || f.latencyMedian > 0;
    s.blocks.push_back(TableBlock(KeyValues({
        {"Frames sent", Count(f.framesSent)},
        {"Frames received", Count(f.framesReceived)},
        {"Time-outs", Count(f.timeouts)},
        {"Bad frames", Count(f.badTotal()) + " (short " + Count(f.bad(BadFrame::Short)) +
                           ", long " + Count(f.bad(BadFrame::Long)) + ", wrong command " +
                           Count(f.bad(BadFrame::WrongCommand)) + ", garbled sync " +
                           Count(f.bad(BadFrame::Garbled)) + ")"},
        {"Resynchronisations", Count(f.resyncs)},
        {"Round trip median", trips ? Ms(f.latencyMedian) : "-"},
        {"Round trip 99th percentile", trips ? Ms(f.latency99) : "-"},
        {"Round trip maximum", trips ? Ms(f.latencyMax) : "-"},
        {"Minutes with faults", Count(static_cast<long>(in.faultMinutes.size()))},
    })));
    if (!in.faultMinutes.empty()) {
        DocTable t;
        t.header = {"Minute of the session", "Time-outs", "Bad frames"};
        // Minutes are counted from 0 in the data and from 1 in the report: minute 0 appears as 1.
        for (const FaultMinute& m : in.faultMinutes)
            t.rows.push_back({Count(m.minute + 1), Count(m.timeouts), Count(m.badFrames)});
        s.blocks.push_back(TableBlock(t));
    }
    return s;
}

DocSection RecordingSection(const ReportInputs& in) {
    DocSection s{kReportRecording, {}};
    // Without a path there is no file to describe, and the note, if given, takes the place of the
    // table.
    if (in.recordingPath.empty()) {
        s.blocks.push_back(
            TextBlock(in.recordingNote.empty() ? "No recording." : in.recordingNote));
        return s;
    }
    // The label column is narrower than usual (0.18) to leave room for the path and the 64
    // hexadecimal digits of the SHA-256.
    s.blocks.push_back(TableBlock(KeyValues(
        {
            {"File", in.recordingPath},
            {"Lines", in.recordingRead ? Count(in.recordingLines) : "-"},
            {"Bytes", in.recordingRead ? std::to_string(in.recordingBytes) : "-"},
            {"SHA-256", in.recordingRead ? in.recordingSha256 : "-"},
        },
        0.18)));
    if (!in.recordingNote.empty()) s.blocks.push_back(TextBlock(in.recordingNote));
    return s;
}

}  // namespace

// Counts the values in bins of equal width from the smallest to the largest. The limits do not
// affect the bins, except for the width of the single bin used when all values are practically
// equal. No values give a default Histogram.
Histogram MakeHistogram(const std::vector<double>& values, double lower, double upper) {
    Histogram h;
    if (values.empty()) return h;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // The iterators point into values and are dereferenced further down, so values must stay
    // unchanged until the end.
    const double span = *hi - *lo;
    // The bound grows with the size of the values, so that differences from rounding alone count
    // as equal. Past this test the span is positive, which makes h.width a valid divisor.
    if (!(span > 1e-9 * std::max(1.0, std::fabs(*lo)))) {
        // One bin around the one value, a fortieth of the window wide (at least 1 µm).
        h.width = std::max(std::fabs(upper - lower) / 40.0, 0.001);
        // Centres the bin on the value. With a window of 1 mm the width is 0.025, so a value of 10
        // gets a bin from 9.9875 to 10.0125.
        h.start = *lo - h.width / 2;
        h.counts = {static_cast<double>(values.size())};
        return h;
    }
    // Square-root rule with bounds: 100 values give 10 bins, 4 values give 5 instead of 2, and
    // 10000 values give 30 instead of 100.
    const int bins = std::clamp(static_cast<int>(std::lround(std::sqrt(values.size()))), 5, 30);
    h.width = span / bins;
    h.start = *lo;
    h.counts.assign(static_cast<size_t>(bins), 0.0);
    for (double v : values) {
        // The largest value falls exactly on the upper edge and would get index bins, one past the
        // end; min puts it into the last bin.
        const int i = std::min(static_cast<int>((v - *lo) / h.width), bins - 1);
        h.counts[static_cast<size_t>(std::max(i, 0))] += 1;
    }
    return h;
}

DocSeries NormalCurve(double mean, double s, long n, double width, double from, double to,
                      int points) {
    DocSeries c{"fitted normal", {}, {}, kRed, false};
    // An empty series is the answer when there is nothing to draw. The first two tests also
    // prevent divisions by zero, by s and by points - 1.
    if (!(s > 0) || points < 2 || !(to > from)) return c;
    constexpr double kPi = 3.14159265358979323846;
    // Scales the density so that the area under the whole curve equals that of the bars, n times
    // width. For n = 100, width = 0.01 and s = 0.02 the peak is 1 / (0.02 * 2.5066), about 19.9
    // samples.
    const double scale = static_cast<double>(n) * width / (s * std::sqrt(2.0 * kPi));
    for (int i = 0; i < points; ++i) {
        // Dividing by points - 1 puts the first point on from and the last on to: 121 points make
        // 120 steps.
        const double x = from + (to - from) * i / (points - 1);
        const double z = (x - mean) / s;
        c.x.push_back(x);
        c.y.push_back(scale * std::exp(-0.5 * z * z));
    }
    return c;
}

// One row per field of the RAM record, in that record's order. eeprom may be null; the rows then
// have a dash in that column.
std::vector<ParameterRow> ParameterRows(const ParameterRecord& ram, const ParameterRecord* eeprom,
                                        int ccdType) {
    // The two lists are paired by position, which relies on ParameterFields returning the fields
    // in the same order for both records.
    const std::vector<ParameterField> now = ParameterFields(ram);
    const std::vector<ParameterField> stored =
        eeprom ? ParameterFields(*eeprom) : std::vector<ParameterField>();
    std::vector<ParameterRow> rows;
    for (size_t i = 0; i < now.size(); ++i) {
        const ParameterField& f = now[i];
        const FieldView* view = ViewOf(f.section, f.key);
        // Used for both columns, so RAM and EEPROM values of a field are always written in the
        // same form.
        auto shown = [&](long v) {
            if (view) return view->shown(v, ccdType);
            return f.micrometre ? Mm(v) : std::to_string(v);
        };
        ParameterRow r;
        r.set = SetName(f.section);
        r.field = view ? view->label : f.key;
        r.ram = shown(f.value);
        if (i < stored.size()) {
            r.eeprom = shown(stored[i].value);
            // Compares the raw numbers, not the texts, so values that happen to read alike are
            // still reported as different.
            r.differs = stored[i].value != f.value;
        } else {
            r.eeprom = "-";
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

// Order and operator join the subtitle only when given. The order of the sections in the list is
// their order in the document.
Document ComposeReport(const ReportInputs& in) {
    Document d;
    d.title = "Measurement report";
    std::string sub = "K-VEX-ZR MASTER/SLAVE sensor pair";
    if (!in.order.empty()) sub += " - order " + in.order;
    if (!in.operatorName.empty()) sub += " - operator " + in.operatorName;
    d.subtitle = sub;
    d.footer = in.program;
    d.sections = {StationSection(in),     PairSection(in), ParameterSection(in),
                  MeasurementSection(in), LineSection(in), RecordingSection(in)};
    return d;
}

}  // namespace kvex
