// The table of controls both faces carry.
#include "faces/common/twins.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/records.h"
#include "unit/files/fake_platform.h"

using namespace kvex;

namespace {

// The twin table holds pointers to the panel variables, not handles, so the numbers assigned in
// SetUp are what a test sees when it dereferences an entry.
class Twins : public ::testing::Test {
protected:
    void SetUp() override {
        // Every panel its own handle, desktop ones below 100, touch ones above.
        int next = 1;
        for (int* p : {&pPA, &pPara0, &pPara1, &pPara2, &pCalib, &pRec, &pConn}) *p = next++;
        // Desktop handles run from 1 to 7 and touch handles from 101 to 110, so a comparison with
        // 100 tells the faces apart.
        next = 101;
        for (int* p : {&pTSD, &pTNum, &pTMval, &pTGraph, &pTRec, &pTVideo, &pTPara0, &pTPara1,
                       &pTPara2, &pTConn})
            *p = next++;
        InstallPlatformProvider(&fake);
    }
    // The installed pointer refers to the member fake, so it is cleared before the fixture is
    // destroyed.
    void TearDown() override { InstallPlatformProvider(nullptr); }

    FakePlatform fake;
};

TEST_F(Twins, EachPairJoinsADesktopControlWithATouchControlUsedByNoOtherPair) {
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < kTwinCount; ++i) {
        const TwinControls& c = ControlsOf(static_cast<Twin>(i));
        EXPECT_LT(*c.desktopPanel, 100) << i;
        EXPECT_GT(*c.touchPanel, 100) << i;
        // insert returns false in second when an earlier twin already used this panel and control.
        EXPECT_TRUE(seen.insert({*c.desktopPanel, c.desktopControl}).second) << i;
        EXPECT_TRUE(seen.insert({*c.touchPanel, c.touchControl}).second) << i;
    }
}

TEST_F(Twins, AWriteReachesBothControlsOfItsPairAndNoOther) {
    for (int i = 0; i < kTwinCount; ++i) {
        // Emptied on each pass, so a count of two means this write reached its pair and nothing
        // else.
        fake.ctrlValues.clear();
        const Twin twin = static_cast<Twin>(i);
        SetTwins(twin, 7.5);
        const TwinControls& c = ControlsOf(twin);
        ASSERT_EQ(fake.ctrlValues.size(), 2u) << i;
        EXPECT_EQ(fake.Ctrl(*c.desktopPanel, c.desktopControl), 7.5) << i;
        EXPECT_EQ(fake.Ctrl(*c.touchPanel, c.touchControl), 7.5) << i;
    }
}

}  // namespace
