// Rules of the touch face that need no panel: digit-editor stepping, the activity
// marks of the touch RUN loop, the page table, the recorder interval, sample count
// and time history. The callbacks only carry them out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvex {

// ---- digit editors ---------------------------------------------------------------
enum class TouchEditor { MeasValue, Setpoint, TolPlus, TolMinus };

// One step of an editor's value (mm) by delta (mm), up or down. Results lie on the
// 1 µm grid so that repeated steps carry no binary fraction error; the tolerances
// stop at exactly 0.
double StepEditorValue(TouchEditor editor, double valueMm, double deltaMm, bool up);

// The recorder increment (s): always 1 s a step, at least 1 going down, at most 60
// going up.
double StepIncrementSeconds(double seconds, bool up);

// Virtual offset (µm) to write: what the editor shows minus the frozen reference,
// rounded to the nearest µm and held within 32 bits.
int32_t VirtualOffsetUm(double shownMm, double freezeMm);

// The step a decade field selects: 0 is the 100 mm field ... 5 the 1 µm field.
double DecadeStepMm(int decade);

// ---- activity marks of the touch RUN loop ------------------------------------------
constexpr int kActivityMarks = 4;
// The mark shown for a counter value 0..3: "->", "-->", "<--", "<-".
const char* ActivityMark(int counter);
int NextActivityCounter(int counter);
// The status text of a measurement request with the counter already advanced.
std::string ActivityStatus(int counter);

// ---- pages ---------------------------------------------------------------------------
enum class TouchPage { Para0, Para1, Para2, Num, Graph, Video, Rec, Mval, Conn };
enum class PageToggle { Para0, Para1, Para2, Num, Graph, Recorder };

struct PageChange {
    std::vector<TouchPage> shows;  // in this order, each brought to the front
    std::vector<TouchPage> hides;
};

// What a page toggle's commit shows and hides.
const PageChange& PageChangeOf(PageToggle toggle);

// ---- timer recorder ------------------------------------------------------------------
constexpr int32_t kRecorderMaxSamples = 30000;
constexpr int kRecTimes = 101;

struct RecorderInterval {
    double seconds = 1.0;
    bool raised = false;  // the sum was below 1 s and the increment input shows 1 now
};
RecorderInterval RecorderIntervalOf(double incrementSeconds, double extraSeconds);

// Counts one sample. Returns false when the recording is full (the count stays at
// the limit and nothing is to be stored).
bool CountRecorderSample(int32_t* count);

// Newest time into entry 100, then everything moves one place toward the start:
// the oldest entry drops out and entries 99 and 100 both hold the newest time.
void PushRecorderTime(std::array<std::string, kRecTimes>* times, const std::string& now);

// The keyboard program may be started when it is a bare name (found on the search
// path) or an absolute path; a relative path would be taken from the working
// directory and is refused.
bool KeyboardProgramAllowed(const std::string& program);

}  // namespace kvex
