// Video graphs: the CCD video signal of each sensor with its switching threshold.
#pragma once

#include <cstdint>

// Draws one sensor's samples (red) and threshold line (dark green) as step lines
// over the x positions, on the main panel or, on the touch face, the video page.
void PlotVIDEOCurveA(const uint16_t* samples, const uint16_t* threshold, const double* x);
void PlotVIDEOCurveB(const uint16_t* samples, const uint16_t* threshold, const double* x);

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
