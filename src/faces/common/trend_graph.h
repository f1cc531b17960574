// Desktop trend graph, the graph-type selectors and the zoom toggles.
#pragma once

#include <vector>

#include "core/link_values.h"
#include "measure/trend_export.h"
#include "measure/trend_history.h"

namespace kvex {

// The history both faces' trend charts draw from, oldest sample first.
extern double arrayNORM[kTrendValues];
// Zeroes the history (start state).
void ClearTrendHistory();

// Axis names of the trend and recorder charts.
extern const char* const kTrendPixelAxis;
extern const char* const kTrendMmAxis;

// Appends one sample (reference, value, chosen extreme, thresholds, both edges) to the
// shared history and redraws `chart` with the last 100 samples, scaled by the face's
// graph-type selector `ring` and zoom toggle. While the trend is frozen the sample
// still counts (history, statistics) but the chart keeps its picture.
void PlotTrendSample(int panel, int ring, int zoomToggle, int chart, const Sample& sample);

// Holds both faces' trend charts for a closer look (the operator may zoom and pan them)
// or returns them to the live history at once.
void FreezeTrend(bool on);
bool TrendFrozen();
// The samples the trend shows: the held ones while frozen, else the latest.
const std::vector<TrendRecord>& ShownTrendRecords();
// Forgets the samples behind the trend (start state).
void ClearTrendRecords();

// Appends one sample (reference, value, chosen extreme, thresholds, both edges) to
// the shared history and redraws the main panel's trend with the last 100 samples.
// Sets the chart to its seven traces first.
void PlotRAWGraph(const Sample& sample);

// The unit a trend chart's y axis was last scaled in.
enum class TrendAxisUnit { None, Pixel, Mm };
enum class TrendFillAxis { Keep, SetPixel, SetMm };
// What a panel fill (after every GET, answered or not) does to a trend's y axis: the
// range the operator looks at stays, unless the view's unit is not the axis's unit yet.
TrendFillAxis FillAxisAction(TrendAxisUnit shown, bool mmView);
// Applies it to the trend `chart` of `panel` (the main panel's or the graph page's).
void FillTrendAxis(int panel, int chart);
// Start state: no chart has been scaled yet.
void ForgetTrendAxes();

// Trace colours of a trend chart: black, red, red, dark green, dark green, dark
// green, blue (set when RUN is pressed).
void SetTrendTraceColours(int panel, int chart);

// Puts both trend charts (main panel, touch graph page) into the view their
// graph-type selectors show: traces, y axis name, precision and, for pixels, range.
void ApplyGraphTypes();

int CC_RINGgtype(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_TOGGBTNZoom(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);

// Callbacks of the layout resource, bound by name.
int CC_RINGgtype(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_TOGGBTNZoom(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);

}  // namespace kvex
