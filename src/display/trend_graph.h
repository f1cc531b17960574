// Desktop trend graph, the graph-type selectors and the zoom toggles.
#pragma once

// Appends one sample (reference, value, chosen extreme, thresholds, both edges) to
// the shared history and redraws the main panel's trend with the last 100 samples.
void PlotRAWGraph();

// Trace colours of a trend chart: black, red, red, dark green, dark green, dark
// green, blue (set when RUN is pressed).
void SetTrendTraceColours(int panel, int chart);

int CC_RINGgtype(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_TOGGBTNZoom(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
