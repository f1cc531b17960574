// The calibration panel: sensor information, calibration words of master or slave,
// calibration file, and the flash transfers of expert mode.
#pragma once

#include <cstdint>

namespace kvex {

// 0 expert mode, 1 (or more) normal mode.
void DimmCalibElements(uint16_t mode);

// Shows the two controls that normal mode hides (service code on the recorder panel).
void RevealCalibServiceControls();

// Shows the six calibration words of the master (1) or the slave (other) in its fields.
void ShowCalibFields(int master);

// The flash pages of the linearisation table, erased in this order before a write.
constexpr uint16_t kLinTablePages[] = {0x1200, 0x1300, 0x1400, 0x1500,
                                       0x1600, 0x1700, 0x1800, 0x1900};
constexpr int kLinTableBlocks = 256;  // blocks of 8 words

// Callbacks of the layout resource, bound by name.
int CC_BINSWmasterslave(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_BTNReadCalibXF(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_BTNWriteCalibXF(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_PICBTNSelectCalibFile(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
int CC_TBOXCalibration(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);

}  // namespace kvex
