// Desktop bar graphs and value fields after each measurement reply.
#pragma once

#include <cstdint>

#include "core/link_values.h"
#include "core/records.h"
#include "measure/bar_bands.h"

namespace kvex {

// Cursor positions of the master and slave bar graphs (clamped to 1..N).
extern uint16_t curposA, curposB;

// Value fields, tolerance colour, both bar graphs and the tolerance window. May set
// umValue (Analog-Out-Mode 1 and 2) and Mvalue (the 2N limit in CENTER/DIFF).
void PlotVIDEOBarGraph();

// A sample as the desktop's value fields show it after PlotVIDEOBarGraph: the value
// chosen by Analog-Out-Mode and the limited evaluated pixel; the rest as taken. The
// desktop recorder writes this.
Sample ShownSample(const Sample& sample, uint16_t analogOutMode, uint16_t evalMode, uint16_t n);

// Tolerance bands and setpoint markers on both bar graphs of the main panel.
void PlotTOLWindow(uint16_t evalMode, uint16_t posA, uint16_t posB, uint16_t tolUp, uint16_t tolLo);

// The inputs of the tolerance window as the records hold them now.
TolWindowInput CurrentTolWindowInput(uint16_t evalMode, uint16_t posA, uint16_t posB,
                                     uint16_t tolUp, uint16_t tolLo);
TolWidthInput CurrentTolWidthInput();

// The tolerance window on one face's pair of bar graphs (cursor 2 is the setpoint
// marker; bands green from y 0 to 0.35). Sets Mvalue to the plan's limited value.
void PlotTolWindowOn(int panel, int graphA, int graphB, uint16_t evalMode, uint16_t posA,
                     uint16_t posB, uint16_t tolUp, uint16_t tolLo);

// One face's pair of bar graphs after a measurement reply: edge cursors (clamped into
// curposA/curposB), edge bars and the tolerance window.
void PlotBarGraphPair(int panel, int graphA, int graphB);

// The laser power a sensor's power field shows: the measured one in the dynamic and
// external power modes, the set one otherwise.
int LaserPowerShown(const ParaSensor& s, uint16_t dynpow);

}  // namespace kvex
