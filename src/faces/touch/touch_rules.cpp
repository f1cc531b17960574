/*
 * Computes the values, texts and page tables that the touch face's callbacks act on, without
 * touching a panel. Each function works from its arguments alone, and the two that change
 * something, the sample count and the time history, do so through the caller's pointer. Limits are
 * applied here by clamping or by a false return, so a caller has to look at the result before it
 * stores or starts anything.
 */
#include "faces/touch/touch_rules.h"

#include <cmath>
#include <limits>

namespace kvex {

namespace {

// Values are kept in whole µm while stepping; the controls show mm.
long long ToUm(double mm) { return std::llround(mm * 1000.0); }

bool HasLowerLimitZero(TouchEditor editor) {
    return editor == TouchEditor::TolPlus || editor == TouchEditor::TolMinus;
}

}  // namespace

double StepEditorValue(TouchEditor editor, double valueMm, double deltaMm, bool up) {
    const long long step = ToUm(deltaMm);
    long long um = ToUm(valueMm) + (up ? step : -step);
    if (HasLowerLimitZero(editor) && um < 0) um = 0;
    return static_cast<double>(um) / 1000.0;
}

// Each direction checks its own limit alone: 60 up stays 60 and 1.5 down gives 1, but 100 down
// gives 99.
double StepIncrementSeconds(double seconds, bool up) {
    if (up) {
        const double v = seconds + 1.0;
        return v > 60.0 ? 60.0 : v;
    }
    const double v = seconds - 1.0;
    return v < 1.0 ? 1.0 : v;
}

int32_t VirtualOffsetUm(double shownMm, double freezeMm) {
    const double um = 1000.0 * shownMm - 1000.0 * freezeMm;
    if (!(um == um)) return 0;  // NaN
    // The limits are tested on the double, before rounding, because converting an out-of-range
    // value to an integer has no defined result.
    if (um >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (um <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::llround(um));
}

double DecadeStepMm(int decade) {
    static const double steps[6] = {100.0, 10.0, 1.0, 0.1, 0.01, 0.001};
    // An index outside the table falls back to the finest step.
    if (decade < 0 || decade > 5) return 0.001;
    return steps[decade];
}

const char* ActivityMark(int counter) {
    static const char* const marks[kActivityMarks] = {"->", "-->", "<--", "<-"};
    // The second modulo brings negative counters into range: -1 % 4 is -1, plus 4 is 3, which
    // selects "<-".
    return marks[((counter % kActivityMarks) + kActivityMarks) % kActivityMarks];
}

int NextActivityCounter(int counter) { return (counter + 1) % kActivityMarks; }

std::string ActivityStatus(int counter) {
    return std::string("Reqest RS232-data ") + ActivityMark(counter);
}

const PageChange& PageChangeOf(PageToggle toggle) {
    using P = TouchPage;
    static const PageChange para0{
        {P::Para0}, {P::Para1, P::Para2, P::Num, P::Mval, P::Graph, P::Video, P::Rec, P::Conn}};
    static const PageChange para1{
        {P::Para1}, {P::Para0, P::Para2, P::Num, P::Mval, P::Graph, P::Video, P::Rec, P::Conn}};
    // Parameter page 2 and the recorder page leave the video page as it is: the
    // shown page lies on top of it.
    static const PageChange para2{{P::Para2},
                                  {P::Para0, P::Para1, P::Num, P::Mval, P::Graph, P::Rec, P::Conn}};
    static const PageChange num{
        {P::Num}, {P::Graph, P::Mval, P::Video, P::Para0, P::Para1, P::Para2, P::Rec, P::Conn}};
    // The order of the shown pages matters: Mval comes last and so ends up in front of Graph.
    static const PageChange graph{
        {P::Graph, P::Mval}, {P::Para0, P::Para1, P::Para2, P::Num, P::Video, P::Rec, P::Conn}};
    static const PageChange rec{{P::Rec},
                                {P::Mval, P::Num, P::Graph, P::Para0, P::Para1, P::Para2, P::Conn}};
    switch (toggle) {
        case PageToggle::Para0:
            return para0;
        case PageToggle::Para1:
            return para1;
        case PageToggle::Para2:
            return para2;
        case PageToggle::Num:
            return num;
        case PageToggle::Graph:
            return graph;
        case PageToggle::Recorder:
            break;
    }
    // The recorder's table also serves as the result for a value outside the enumeration, so a
    // valid reference is returned in every case.
    return rec;
}

// A sum of 0.5 + 0.25 gives 1.0 with raised set, while exactly 1.0 passes with raised left false.
RecorderInterval RecorderIntervalOf(double incrementSeconds, double extraSeconds) {
    RecorderInterval r;
    r.seconds = incrementSeconds + extraSeconds;
    if (!(r.seconds >= 1.0)) {  // also catches NaN
        r.seconds = 1.0;
        r.raised = true;
    }
    return r;
}

bool CountRecorderSample(int32_t* count) {
    // Sample 30000 is still accepted; the next one makes 30001, is set back to 30000 and reports
    // false.
    ++*count;
    if (*count > kRecorderMaxSamples) {
        *count = kRecorderMaxSamples;
        return false;
    }
    return true;
}

void PushRecorderTime(std::array<std::string, kRecTimes>* times, const std::string& now) {
    auto& t = *times;
    t[kRecTimes - 1] = now;
    // The copy must run upward so that each entry is read before it is overwritten; downward, the
    // newest time would fill the whole array.
    for (int i = 0; i < kRecTimes - 1; ++i) t[i] = t[i + 1];
}

bool KeyboardProgramAllowed(const std::string& program) {
    if (program.empty()) return false;
    // The first word is the program; the rest are its arguments.
    const std::string name = program.substr(0, program.find(' '));
    // A leading space leaves an empty first word, which is refused.
    if (name.empty()) return false;
    if (name[0] == '/') return true;
    const bool drive = name.size() > 2 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
    if (drive) return true;
    // "kbd -x" passes as a bare name, while "./kbd" and "bin/kbd" are refused for their separator.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

}  // namespace kvex
