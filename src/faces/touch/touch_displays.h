// Measured values, tolerance lamps, bar graphs and charts of the touch face.
#pragma once

#include <cstdint>

#include "core/link_values.h"

namespace kvex {

constexpr int kRecChartTraces = 4;
constexpr int kRecChartSamples = 100;
constexpr int kRecChartValues = kRecChartTraces * kRecChartSamples;

// The recorder chart's history: 100 samples of umTeach, umValue, umupTHD, umloTHD
// in mm, interleaved per sample, oldest first.
extern double arrayREC[kRecChartValues];

// Drops the oldest sample of the recorder history and appends one (µm in, mm kept).
void AppendRecSample(double* history, int32_t teach, int32_t value, int32_t upperThd,
                     int32_t lowerThd);

// The active page's fields, the four tolerance backgrounds, the lamps of the
// numeric or graph page and both touch bar graphs.
void PlotTSD_VIDEOBarGraph();
// Tolerance bands and setpoint markers on the touch bar graphs.
void PlotTSD_TOLWindow(uint16_t evalMode, uint16_t posA, uint16_t posB, uint16_t tolUp,
                       uint16_t tolLo);
// One sample onto the shared trend history, drawn on the graph page.
void PlotTSD_RAWGraph(const Sample& sample);
// One recorded sample onto the recorder page's chart.
void PlotTSD_RECGraph(const Sample& sample);

// Both lamp triples off.
void SwitchTouchLampsOff(bool numericPage, bool graphPage);

}  // namespace kvex
