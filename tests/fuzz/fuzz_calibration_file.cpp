// Calibration file reader: any text must read without harm; a rejected file changes
// nothing, an accepted one fills exactly the announced number of table words.
#include <cstdint>
#include <string>

#include "files/calibration_file.h"
#include "fuzz/fuzz_check.h"

using namespace kvex;

static bool SameSet(const CalibSet& a, const CalibSet& b) {
    return a.hwInfo == b.hwInfo && a.calWord1 == b.calWord1 && a.calWord2 == b.calWord2 &&
           a.linLength == b.linLength && a.range == b.range && a.offset == b.offset;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CalibSet set;
    const CalibSet before = set;
    uint16_t table[kLinTableSize + 1];
    for (uint16_t& w : table) w = 0xA5A5;
    const int n = ParseCalibrationText(text, &set, table);

    FUZZ_CHECK(table[kLinTableSize] == 0xA5A5);  // never past the table
    if (n == 0) {
        FUZZ_CHECK(SameSet(set, before));
        for (int i = 0; i < kLinTableSize; ++i) FUZZ_CHECK(table[i] == 0xA5A5);
    } else {
        FUZZ_CHECK(n == (set.linLength == 1024 ? 1024 : kLinTableSize));
        for (int i = n; i < kLinTableSize; ++i) FUZZ_CHECK(table[i] == 0xA5A5);
    }
    return 0;
}
