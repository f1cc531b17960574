#include <gtest/gtest.h>

#include "core/records.h"
#include "link/parameter_transfer.h"

using namespace kvex;

namespace {

// The general set's start values as they go on the wire, 32-bit fields high word first.
TEST(RecordDefaultsOnTheWire, GeneralSetStartValuesOnTheWire) {
    InitRecordDefaults();
    CopyVarsToPP(0);
    const uint16_t expected[15] = {1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1000, 0, 1000, 0, 50000};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(pp[i], expected[i]) << "word " << i;

    parameter.PARA0.umUpperTolerance = 70000;
    CopyVarsToPP(0);
    EXPECT_EQ(pp[9], 0x0001);
    EXPECT_EQ(pp[10], 0x1170);

    CopyVarsToPP(1);
    EXPECT_EQ(pp[0], 500);
    EXPECT_EQ(pp[5], 4096);
    EXPECT_EQ(pp[9], 1);
    EXPECT_EQ(pp[13], 0);  // 55000 fits the low word
    EXPECT_EQ(pp[14], 55000);
}

}  // namespace
