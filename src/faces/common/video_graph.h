// Video graphs: the CCD video signal of each sensor with its switching threshold.
#pragma once

#include <cstdint>

namespace kvex {

// The two video graphs of one face: the panel (a handle set at load) and both graphs.
struct VideoGraphs {
    const int* panel;
    int master;
    int slave;
};
extern const VideoGraphs kDesktopVideoGraphs;  // main panel
extern const VideoGraphs kTouchVideoGraphs;    // touch video page

// Draws one sensor's samples (red) and threshold line (dark green) as step lines
// over the x positions, on the given face's graph of that sensor.
void PlotVIDEOCurveA(const VideoGraphs& on, const uint16_t* samples, const uint16_t* threshold,
                     const double* x);
void PlotVIDEOCurveB(const VideoGraphs& on, const uint16_t* samples, const uint16_t* threshold,
                     const double* x);

// One video cycle on a face's graphs: both x axes span the virtual pixels, both sensors'
// curves drawn from adcbufA/adcbufB with their threshold lines.
void PlotVideoCycle(const VideoGraphs& on);

// Fills all entries of a threshold line with percent * ADCMAX / 100.
void FillThresholdLine(uint16_t* line, uint16_t percent);

int CC_SLIDEVideoTHD_A(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_SLIDEVideoTHD_B(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_GRAPHVideoMaster(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_GRAPHVideoSlave(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);

// Callbacks of the layout resource, bound by name.
int CC_GRAPHVideoMaster(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_GRAPHVideoSlave(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_SLIDEVideoTHD_A(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_SLIDEVideoTHD_B(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);

}  // namespace kvex
