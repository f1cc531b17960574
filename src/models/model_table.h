// The sensor models known by their 16-bit model code: name, CCD type and the display
// group that a master of that model applies to the millimetre displays.
#pragma once

#include <cstdint>
#include <vector>

namespace kvexmodels {

enum class DisplayGroup {
    None,             // keep the panels' own precision and increments
    Step01Decimals3,  // tolerance step 0.1 mm, trend axis 3 decimals
    Step01Decimals2,  // tolerance step 0.1 mm, trend axis 2 decimals
    Step02Decimals2,  // tolerance step 0.2 mm, trend axis 2 decimals
    Decimals2,        // millimetre displays with 2 decimals
};

struct Model {
    uint16_t code;
    const char* name;  // "TYPE-A" ... "TYPE-J"
    int ccdType;       // 1 or 4
    DisplayGroup group;
};

// All ten models, in the order TYPE-A to TYPE-J.
const std::vector<Model>& Models();

// The model with this code, or nullptr when the code is unknown.
const Model* FindModel(uint16_t code);

}  // namespace kvexmodels
