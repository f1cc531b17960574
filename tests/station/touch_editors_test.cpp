// Digit editors of the numeric page and the recorder increment buttons.
#include <gtest/gtest.h>

#include "link/flash_transfer.h"
#include "touch_fixture.h"

using namespace kvex;

namespace {

// Presses the digit editors as a user would and checks the result in three places: the controls,
// the frames written to port 1, and the offset the simulated sensor then holds. Tapping a value
// opens its editor, a decade field chooses the step, and the arrow buttons apply it. The measured
// value also has a reference, mmFreeze, which decides what offset is written.
class TouchEditors : public TouchStation {
protected:
    // Offset frames (command 25) on the wire: their first two payload words, high first.
    std::vector<int32_t> WrittenOffsets() const {
        std::vector<int32_t> out;
        for (const auto& w : hp.written(1)) {
            // The command is in bytes 2 and 3 and the payload starts at byte 6. Two payload words
            // end at byte 9, so shorter frames are skipped before they are indexed.
            if (w.bytes.size() < 10 || ((w.bytes[2] << 8) | w.bytes[3]) != 25) continue;
            // Widening to uint32_t keeps the top byte from being shifted into the sign bit of an
            // int. The cast then restores negative values: FF FF FE FC becomes -260.
            out.push_back(static_cast<int32_t>((uint32_t(w.bytes[6]) << 24) |
                                               (uint32_t(w.bytes[7]) << 16) |
                                               (uint32_t(w.bytes[8]) << 8) | w.bytes[9]));
        }
        return out;
    }
};

TEST_F(TouchEditors, SetpointStepsByTheChosenDecadeAndWritesItsMirrors) {
    SetCtrlVal(pTNum, TNUM_NDISPMMSETPOINT, 50.0);
    ASSERT_TRUE(hp.press(pTNum, TNUM_NDISPMMSETPOINT));
    EXPECT_FALSE(Dimmed(pTNum, TNUM_PICBTNSETPUP));
    EXPECT_TRUE(Visible(pTNum, TNUM_SETP_DECO_10MM));
    // No decade has been chosen yet, so the step is 0.001 mm.
    ASSERT_TRUE(hp.press(pTNum, TNUM_PICBTNSETPUP));
    EXPECT_DOUBLE_EQ(Value(pTNum, TNUM_NDISPMMSETPOINT), 50.001);
    ASSERT_TRUE(hp.press(pTNum, TNUM_SETP_DECO_10MM));
    EXPECT_DOUBLE_EQ(mmDelta, 10.0);
    // Two steps of 10 mm take 50.001 to 70.001; the digits below the chosen decade stay as they
    // are.
    ASSERT_TRUE(hp.press(pTNum, TNUM_PICBTNSETPUP));
    ASSERT_TRUE(hp.press(pTNum, TNUM_PICBTNSETPUP));
    EXPECT_DOUBLE_EQ(Value(pTNum, TNUM_NDISPMMSETPOINT), 70.001);
    EXPECT_DOUBLE_EQ(Value(pTPara0, TPARA0_NUMSETPOINT), 70.001);
    EXPECT_DOUBLE_EQ(Value(pCalib, CALIB_NUMSETPOINT), 70.001);
}

TEST_F(TouchEditors, PlusToleranceStepsDownToExactlyZeroAndMirrorsBothFaces) {
    // Less than one step of 0.001: a plain subtraction would give -0.0006, so the result must be
    // clamped. It is compared exactly, since a tiny remainder would not be zero.
    SetCtrlVal(pTNum, TNUM_NDISPMMTOLPLUS, 0.0004);
    ASSERT_TRUE(hp.press(pTNum, TNUM_NDISPMMTOLPLUS));
    ASSERT_TRUE(hp.press(pTNum, TNUM_PICBTNTOLPLUSDOWN));
    EXPECT_EQ(Value(pTNum, TNUM_NDISPMMTOLPLUS), 0.0);
    EXPECT_EQ(Value(pTPara0, TPARA0_NUMTOLERANCEUP), 0.0);
    EXPECT_EQ(Value(pPA, PA_NUMTOLERANCEUP), 0.0);
}

TEST_F(TouchEditors, SendClosesEveryOpenEditor) {
    for (int c :
         {TNUM_NDISPMMSETPOINT, TNUM_NDISPMMTOLPLUS, TNUM_NDISPMMTOLMINUS, TNUM_TEXTMEASVALUE})
        ASSERT_TRUE(hp.press(pTNum, c));
    // Shows that the measured value editor was really open, so that the 0 after Send means it was
    // closed.
    ASSERT_EQ(vioff_flag, 1);
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNSEND));
    for (int c : {TNUM_PICBTNSETPUP, TNUM_PICBTNTOLPLUSDOWN, TNUM_PICBTNTOLMINUSUP})
        EXPECT_TRUE(Dimmed(pTNum, c)) << c;
    EXPECT_FALSE(Visible(pTNum, TNUM_PICBTNMVALUEUP));
    EXPECT_FALSE(Visible(pTNum, TNUM_BTNWRITEVIRTOFFSETTOEE));
    for (int row = 0; row < 4; ++row)
        for (int c : kTNumDecadeFields[row]) EXPECT_FALSE(Visible(pTNum, c)) << c;
    EXPECT_EQ(vioff_flag, 0);
}

TEST_F(TouchEditors, TappingTheMeasuredValueTwiceOpensClosesAndClearsTheFreeze) {
    SetCtrlVal(pTNum, TNUM_TEXTMEASVALUE, 12.345);
    ASSERT_TRUE(hp.press(pTNum, TNUM_TEXTMEASVALUE));
    EXPECT_EQ(vioff_flag, 1);
    // Opening the editor keeps the value shown at that moment as the reference for the offset.
    EXPECT_DOUBLE_EQ(mmFreeze, 12.345);
    EXPECT_TRUE(Visible(pTNum, TNUM_PICBTNMVALUEUP));
    EXPECT_TRUE(Visible(pTNum, TNUM_BTNREADVIRTOFFSETFROMEE));
    ASSERT_TRUE(hp.press(pTNum, TNUM_TEXTMEASVALUE));
    EXPECT_EQ(vioff_flag, 0);
    EXPECT_EQ(mmFreeze, 0.0);
    EXPECT_FALSE(Visible(pTNum, TNUM_PICBTNMVALUEUP));
}

TEST_F(TouchEditors, FreezeSteppedTenMicronsWritesTenToRam) {
    SetCtrlVal(pTNum, TNUM_TEXTMEASVALUE, 12.345);
    ASSERT_TRUE(hp.press(pTNum, TNUM_TEXTMEASVALUE));
    ASSERT_TRUE(hp.press(pTNum, TNUM_MVALUE_DECO_10UM));
    ASSERT_TRUE(hp.press(pTNum, TNUM_PICBTNMVALUEUP));
    EXPECT_DOUBLE_EQ(Value(pTNum, TNUM_TEXTMEASVALUE), 12.355);
    EXPECT_DOUBLE_EQ(mmFreeze, 12.345);  // stepping leaves the reference
    // Drops the earlier frames so that the list below holds just what this one button sends.
    hp.clearWritten(1);
    ASSERT_TRUE(hp.press(pTNum, TNUM_BTNWRITEVIRTOFFSETTOEE));
    EXPECT_EQ(target, 1);
    // The offset is the shown value minus the reference, in micrometres: 12.355 - 12.345 = 0.010
    // mm, which is 10.
    EXPECT_EQ(WrittenOffsets(), std::vector<int32_t>{10});
    EXPECT_EQ(ReadCALIBVirtOffset(1), 10);  // the sensor holds it
}

TEST_F(TouchEditors, ReadOffsetSteppedDownIsWrittenBackToFlashWhenEepromIsSelected) {
    ASSERT_EQ(WriteCALIBVirtOffset(kXFCalibMaster, -250), 1);
    ASSERT_TRUE(hp.press(pTSD, TSD_RBTEEPROM));
    ASSERT_TRUE(hp.press(pTNum, TNUM_TEXTMEASVALUE));
    ASSERT_TRUE(hp.press(pTNum, TNUM_BTNREADVIRTOFFSETFROMEE));
    EXPECT_EQ(target, 2);
    EXPECT_DOUBLE_EQ(Value(pTNum, TNUM_TEXTMEASVALUE), -0.25);
    // Reading an offset sets the reference to 0, so the stepped value is written whole: -0.25 -
    // 0.01 = -0.26 mm, sent as -260. With the reference of the tap still in place, a difference
    // would be sent instead.
    EXPECT_EQ(mmFreeze, 0.0);
    ASSERT_TRUE(hp.press(pTNum, TNUM_MVALUE_DECO_10UM));
    ASSERT_TRUE(hp.press(pTNum, TNUM_PICBTNMVALUEDOWN));
    hp.clearWritten(1);
    ASSERT_TRUE(hp.press(pTNum, TNUM_BTNWRITEVIRTOFFSETTOEE));
    EXPECT_EQ(WrittenOffsets(), std::vector<int32_t>{-260});
    EXPECT_EQ(ReadCALIBVirtOffset(kXFCalibMaster), -260);
}

TEST_F(TouchEditors, StepButtonPressStopsARunningLoopBeforeTheValueChanges) {
    const double t0 = hp.now();
    ASSERT_TRUE(hp.press(pTNum, TNUM_NDISPMMSETPOINT));
    double during = 0;
    // Runs inside the RUN loop, since the press of RUN below returns only when the loop has ended.
    // The value is read right before the step, so the last check also shows that no later reply
    // overwrote the result.
    hp.after(1.0, [&] {
        during = Value(pTNum, TNUM_NDISPMMSETPOINT);
        hp.press(pTNum, TNUM_PICBTNSETPUP);
    });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));
    // The step at 1.0 s must end the loop itself; nothing else in this test stops it.
    EXPECT_LT(hp.now() - t0, 1.5);
    EXPECT_EQ(stop_flag, 1);
    EXPECT_DOUBLE_EQ(Value(pTNum, TNUM_NDISPMMSETPOINT), during + 0.001);
    EXPECT_EQ(TouchStatus(), "RS232 data-transfer stopped!");
}

TEST_F(TouchEditors, IncrementButtonsClampAndNeverStopALoop) {
    // Two steps up from 59 would reach 61, so the second one must stop at the limit of 60.
    SetCtrlVal(pTRec, TREC_NUMINCTIME, 59.0);
    bool running = false;
    hp.after(0.5, [&] {
        hp.press(pTRec, TREC_PICBTNINCTIMEUP);
        hp.press(pTRec, TREC_PICBTNINCTIMEUP);
        // Read inside the loop right after both presses, where 0 means that neither asked it to
        // stop.
        running = stop_flag == 0;
    });
    // The increment buttons leave the loop running, so it needs a STOP of its own for the RUN
    // press to return.
    hp.after(1.0, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));
    EXPECT_TRUE(running);
    EXPECT_DOUBLE_EQ(Value(pTRec, TREC_NUMINCTIME), 60.0);
    // The lower limit works the same way: two steps down from 2 would give 0, but the value stays
    // at 1.
    SetCtrlVal(pTRec, TREC_NUMINCTIME, 2.0);
    ASSERT_TRUE(hp.press(pTRec, TREC_PICBTNINCTIMEDOWN));
    ASSERT_TRUE(hp.press(pTRec, TREC_PICBTNINCTIMEDOWN));
    EXPECT_DOUBLE_EQ(Value(pTRec, TREC_NUMINCTIME), 1.0);
}

}  // namespace
