// Identification, measurement and video transfers, and the flash transfers against the
// simulated pair.
#include "link/flash_transfer.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "link_station_fixture.h"
#include "station/callbacks.h"

using namespace kvex;

namespace {

using kvexsim::Fault;
using kvexsim::FaultSpec;

// Checks what the link's transfers leave behind: the return value, the global records and buffers,
// the frames written and the status texts. WithProfile fills the options of the simulated pair,
// and Type4Station and Type2Station hand them to the LinkStation constructor, because the pair
// must have its profile before SetUp connects to it. Tests that need a failure inject a fault for
// a command number first and then make the request. stop_flag and timeout_flag are shared globals
// that outlast a request, so tests that depend on stop_flag set it themselves beforehand.
kvexsim::Options WithProfile(int type, int real, int virt, int adc, int master, int slave) {
    kvexsim::Options o;
    o.profile.ccdType = type;
    o.profile.realPixels = real;
    o.profile.virtualPixels = virt;
    o.profile.adcFullScale = adc;
    o.profile.modelMaster = master;
    o.profile.modelSlave = slave;
    return o;
}

class Type4Station : public LinkStation {
protected:
    Type4Station() : LinkStation(WithProfile(4, 1024, 2048, 1024, 10, 3)) {}
};
// The 3000 virtual pixels and the ADC full scale of 512 are both values that identification
// replaces: the test below expects 2048 in ccdvirtpixel and 256 in ADCMAX.
class Type2Station : public LinkStation {
protected:
    Type2Station() : LinkStation(WithProfile(2, 1024, 3000, 512, 1, 1)) {}
};

// Keeps the order of the ring, so a comparison with a literal list also fails when two labels are
// swapped.
std::vector<std::string> Items(const HeadlessProvider& hp, int panel, int ctrl) {
    std::vector<std::string> labels;
    for (const RingItem& i : hp.items(panel, ctrl)) labels.push_back(i.label);
    return labels;
}

TEST_F(LinkStation, IdentificationOfType1AppliesModelLinesAndLabels) {
    ASSERT_EQ(GetHARDWAREInfo(1), 1);
    std::vector<std::string> info = hp.textBoxLines(pCalib, CALIB_TBOXINFO);
    // Ends the test before info[3] could be read beyond the end of a shorter text box.
    ASSERT_GE(info.size(), 4u);
    EXPECT_EQ(info[0], "CCD-LINE-SENSOR");
    EXPECT_EQ(info[1], "4096-subpixel");
    EXPECT_EQ(info[2], "MASTER: TYPE-A");
    EXPECT_EQ(info[3], "SLAVE: TYPE-A");
    // The labels must reach both parameter panels under pPA and both under pTSD.
    for (auto [panel, ctrl] : {std::pair{pPara1, PARA1_RINGCCDMODE},
                               {pPara2, PARA2_RINGCCDMODE},
                               {pTPara1, TPARA1_RINGCCDMODE},
                               {pTPara2, TPARA2_RINGCCDMODE}})
        EXPECT_EQ(Items(hp, panel, ctrl), (std::vector<std::string>{"LOW GAIN", "HIGH GAIN"}));
    EXPECT_EQ(xArray[1], 8.0);
    // The step of xArray8 follows the sub-pixel count: 32 here with 4096, and 16 in the
    // Type2Station test, where ccdvirtpixel is 2048.
    EXPECT_EQ(xArray8[1], 32.0);
    EXPECT_EQ(hp.axis(pPA, PA_GRAPHVIDEOMASTER, VAL_XAXIS).max, 4096);
    EXPECT_EQ(YPRECISION, 3);
    EXPECT_DOUBLE_EQ(hp.attr(pTPara0, TPARA0_NUMTOLERANCEUP, ATTR_INCR_VALUE), 0.1);
}

TEST_F(Type4Station, IdentificationOfType4) {
    ASSERT_EQ(GetHARDWAREInfo(1), 1);
    std::vector<std::string> info = hp.textBoxLines(pCalib, CALIB_TBOXINFO);
    ASSERT_GE(info.size(), 4u);
    EXPECT_EQ(info[1], "2048-subpixel");
    EXPECT_EQ(info[2], "MASTER: TYPE-J");
    EXPECT_EQ(info[3], "SLAVE: no info avialable!");  // a type-1 model on a type-4 line
    // Type 4 gets its own pair of ring labels in place of the gain labels that type 1 shows.
    EXPECT_EQ(Items(hp, pTPara1, TPARA1_RINGCCDMODE),
              (std::vector<std::string>{"ADC-CONV", "DIG-COMP"}));
    EXPECT_EQ(ADCMAX, 1024);
    EXPECT_EQ(YAXISMAX, 2048);
}

TEST_F(Type2Station, IdentificationOfAnUnknownTypeWith3000VirtualPixels) {
    ASSERT_EQ(GetHARDWAREInfo(1), 1);
    std::vector<std::string> info = hp.textBoxLines(pCalib, CALIB_TBOXINFO);
    ASSERT_GE(info.size(), 4u);
    EXPECT_EQ(info[0], "CCD-SENSOR: No Info Avialable!");
    // The model line is overwritten with 31 blanks here, neither left empty nor given a "MASTER:"
    // text.
    EXPECT_EQ(info[2], std::string(31, ' '));
    // The reported 3000 is not taken over into ccdvirtpixel, yet the video axes checked below do
    // run to 3000. Code that scales by one of them cannot assume the other.
    EXPECT_EQ(ccdvirtpixel, 2048);
    EXPECT_EQ(xArray8[1], 16.0);
    EXPECT_EQ(hp.axis(pPA, PA_GRAPHVIDEOSLAVE, VAL_XAXIS).max, 3000);
    EXPECT_EQ(hp.axis(pTVideo, TVIDEO_GRAPHVIDEOMASTER, VAL_XAXIS).max, 3000);
    EXPECT_EQ(ADCMAX, 256);  // 512 reported
    EXPECT_EQ(YAXISMAX, 4096);
}

// PushGETRAW returns the command number of the reply it accepted, or 0 when none came. The list of
// commands holds just these two requests because SetUp empties the write log after connecting.
TEST_F(LinkStation, MeasurementRequestsTakeTheirReplyKinds) {
    EXPECT_EQ(PushGETRAW(8), 8);
    EXPECT_EQ(PushGETRAW(18), 18);
    EXPECT_EQ(Commands(), (std::vector<int>{8, 18}));
    EXPECT_EQ(Status(), "Line Ok!");

    Inject(Fault::WrongCommand, 8, 1);  // answered as command 9: not a measurement
    // Cleared first, so that the 1 expected at the end can only come from the failed request.
    stop_flag = 0;
    EXPECT_EQ(PushGETRAW(8), 0);
    EXPECT_EQ(Status(), "Timeout RS232-Line!");
    EXPECT_EQ(TouchStatus(), "Timeout RS232-Line!");
    EXPECT_EQ(stop_flag, 1);
}

struct VideoFault {
    Fault kind;
    int result;
    const char* text;
};

// The buffer is filled with a marker before each read, which shows exactly which words ReadData64
// stored. A block that fails must leave the buffer as it was, even when part of it had arrived.
TEST_F(LinkStation, VideoBlocksAreTakenWholeOrNotAtAll) {
    const VideoFault cases[] = {
        {Fault::None, 1, "Data[64] block received!"},
        {Fault::NoReply, 0, "Timeout-RS232 while reading 64 data-words!"},
        {Fault::ShortFrame, 0, "Timeout-RS232 while reading 64 data-words!"},
        // On a paced line the block is complete before the surplus arrives; the
        // surplus goes with the next flush.
        {Fault::LongFrame, 1, "Data[64] block received!"},
    };
    RemoveRxCallback();
    for (const VideoFault& c : cases) {
        for (int i = 0; i < MAXPOINT; ++i) adcbufA[i] = 0xBEEF;
        pair.clearFaults();
        // Lets bytes still on their way from the case before arrive, so that the flush removes
        // them. Otherwise they could be counted towards this case's block.
        hp.runFor(0.5);
        FlushInQ(1);
        if (c.kind != Fault::None) {
            FaultSpec spec;
            spec.kind = c.kind;
            spec.command = 9;
            spec.count = 1;
            spec.extraBytes = 2;
            spec.shortBytes = 100;
            pair.injectFault(spec);
        }
        // With stop_flag at 1 the read would end as stopped, not with the outcome under test, so
        // whatever the case before left there is cleared.
        stop_flag = 0;
        EXPECT_EQ(ReadData64(0, 0), c.result) << static_cast<int>(c.kind);
        EXPECT_EQ(szStatus, c.text) << static_cast<int>(c.kind);
        int untouched = 0;
        for (int i = 0; i < 64; ++i) untouched += adcbufA[i] == 0xBEEF;
        // Either no marker or all 64 must remain. A block stored up to word 20, for example, would
        // leave 44 and fail in both kinds of case.
        EXPECT_EQ(untouched, c.result ? 0 : 64) << static_cast<int>(c.kind);
        for (int i = 64; i < MAXPOINT; ++i) ASSERT_EQ(adcbufA[i], 0xBEEF);
    }
    InstallRxCallback();
}

// The reply is withheld, so the stop has to end the wait. The flag goes up after 0.3 s on the
// provider's clock and the read must be back before 0.35 s, which gives it 50 ms to notice.
TEST_F(LinkStation, StopDuringAVideoBlockEndsTheWaitAtOnce) {
    RemoveRxCallback();
    Inject(Fault::NoReply, 9, 1);
    stop_flag = 0;
    hp.after(0.3, [] { stop_flag = 1; });
    double start = hp.now();
    EXPECT_EQ(ReadData64(64, 1), 0);
    EXPECT_EQ(szStatus, "RS232 data-transfer stopped!");
    EXPECT_LT(hp.now() - start, 0.35);
    InstallRxCallback();
}

TEST_F(LinkStation, CalibrationReadsTellEmptyPagesApart) {
    // Read results are 1 for a good page and -1 for hwInfo 65001, although the record is filled in
    // both cases. The entry with 65000 has to come last, because the final ReadXFCALIB(1) of this
    // test reads that page again and expects 1.
    const struct {
        uint16_t hwInfo;
        int result;
    } master[] = {{65001, -1}, {65000, 1}};
    for (const auto& c : master) {
        calibdata.master.hwInfo = c.hwInfo;
        calibdata.master.calWord1 = 4711;
        ASSERT_EQ(WriteXFCALIB(1), 1);
        EXPECT_EQ(szStatus, "XF-write-master OK: PAGE1 ...");
        // Wiped between write and read, so the values checked below must have come back from the
        // pair.
        calibdata.master = CalibSet{};
        EXPECT_EQ(ReadXFCALIB(1), c.result) << c.hwInfo;
        EXPECT_EQ(calibdata.master.hwInfo, c.hwInfo);
        EXPECT_EQ(calibdata.master.calWord1, 4711);
    }
    // Command 24 reads a calibration page, and a count of 1 uses the fault up on the slave's read.
    // The result is then -2 and hwInfo holds 65535, all bits set.
    Inject(Fault::EmptyCalibPage, 24, 1);
    EXPECT_EQ(ReadXFCALIB(2), -2);
    EXPECT_EQ(calibdata.slave.hwInfo, 65535);
    EXPECT_EQ(Status(), "Error-read-SLAVE-hw-info");
    EXPECT_EQ(ReadXFCALIB(1), 1);  // the master's page is not affected
}

TEST_F(LinkStation, ConnectionWithEmptyCalibrationPagesWritesTheModelLines) {
    // A count of 2 covers both calibration reads of the connection, master and slave. Empty pages
    // do not make the connection fail; they only change the two model lines.
    Inject(Fault::EmptyCalibPage, 24, 2);
    ASSERT_EQ(InitRS232DataExchange(1), 1);
    std::vector<std::string> info = hp.textBoxLines(pCalib, CALIB_TBOXINFO);
    ASSERT_GE(info.size(), 4u);
    EXPECT_EQ(info[2], "MASTER: No info avialable!");
    EXPECT_EQ(info[3], "SLAVE: No info avialable!");
}

TEST_F(LinkStation, CalibrationReadWithoutReplyKeepsTheSet) {
    // A marker value: a missing reply returns 0 and must not touch the record, unlike an empty
    // page, which does overwrite it.
    calibdata.slave.range = 1234;
    Inject(Fault::NoReply, 24, 1);
    EXPECT_EQ(ReadXFCALIB(2), 0);
    EXPECT_EQ(calibdata.slave.range, 1234);
    EXPECT_EQ(Status(), "Timeout-RS-232...");
}

// A download is 8 erase frames followed by 256 write frames of 8 words, 264 in all for 2048 words.
// WriteXFLinTable returns the number of failures, so 0 means complete.
TEST_F(LinkStation, SlaveTableDownloadFramesAndProgress) {
    // Each word is different, so a shifted or swapped word shows. All lie above 32767, so they
    // also need the full unsigned 16-bit range.
    for (int i = 0; i < 2048; ++i) linArrayB[i] = static_cast<uint16_t>(40000 + i);
    EXPECT_EQ(WriteXFLinTable(0), 0);
    std::vector<Frame> f = Frames();
    ASSERT_EQ(f.size(), 264u);
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(f[p].command, 100);
        EXPECT_EQ(f[p].index, 0x1200 + 0x100 * p);
        // Successive erase frames must be at least 0.1 s apart; the first has no predecessor to
        // measure from.
        if (p) {
            EXPECT_GE(f[p].time - f[p - 1].time, 0.1);
        }
    }
    // Word 0 carries the count and the data follow it. The last frame, k = 255, goes to 0x1200 +
    // 2040 = 0x19F8 and ends with 42047 at 0x19FF, the address named in the status text.
    for (int k = 0; k < 256; ++k) {
        const Frame& w = f[8 + k];
        ASSERT_EQ(w.command, 102);
        ASSERT_EQ(w.index, 0x1200 + 8 * k);
        ASSERT_EQ(w.word(0), 8);
        for (int j = 0; j < 8; ++j) ASSERT_EQ(w.word(1 + j), 40000 + 8 * k + j);
    }
    EXPECT_EQ(Status(), "XF-slave-write  OK: PAGE9 ... 0x19FF");
    // One bar, the last: the earlier ones lie under it and are gone.
    auto plots = hp.plots(pPA, PA_GRAPH_B);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_TRUE(plots.back().rectangle);
    EXPECT_EQ(plots.back().x2, 0x19F8);
    EXPECT_EQ(plots.back().fillColor, 0x00FF00);
    EXPECT_EQ(hp.axis(pPA, PA_GRAPH_B, VAL_XAXIS).min, 4096);
    EXPECT_EQ(hp.axis(pPA, PA_GRAPH_B, VAL_XAXIS).max, 6656);
}

// Scattered failures are reported at the end; three frames failing in a row stop the
// download there, naming the blocks that never reached the flash. timeout_flag is what
// the last frame left, so a good last frame clears it.
TEST_F(LinkStation, DownloadFailuresAreReportedAndThreeInARowStopIt) {
    // The field frames is how many are sent before the download ends. In the cable case 100 frames
    // get through, 8 erases and 92 blocks, so 256 - 92 = 164 blocks are missing, and three more
    // frames go out before it gives up, 103 in all. When the download runs to its end, result is
    // failed blocks plus failed erases.
    struct Case {
        const char* name;
        Fault kind;
        int command, count, afterFrames;
        size_t frames;
        int result;
        const char* status;
        int timeoutFlag;
    } cases[] = {
        {"three blocks in a row", Fault::NoReply, 182, 3, 0, 8 + 3, 256,
         "XF-master-table STOPPED: 256 of 256 blocks not written!", 1},
        {"two blocks", Fault::NoReply, 182, 2, 0, 264, 2,
         "XF-master-table ERROR: 2 of 256 blocks, 0 of 8 erases failed!", 0},
        {"one erase", Fault::ShortFrame, 180, 1, 0, 264, 1,
         "XF-master-table ERROR: 0 of 256 blocks, 1 of 8 erases failed!", 0},
        {"cable pulled after 100 frames", Fault::CablePulled, -1, -1, 100, 100 + 3, 164,
         "XF-master-table STOPPED: 164 of 256 blocks not written!", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pair.clearFaults();
        // The last case pulls the cable, so it is plugged in again along with clearing the faults;
        // each case then stands on its own whatever their order.
        pair.plugCable();
        hp.clearWritten(1);
        FaultSpec fault;
        fault.kind = c.kind;
        fault.command = c.command;
        fault.count = c.count;
        fault.afterFrames = c.afterFrames;
        pair.injectFault(fault);
        EXPECT_EQ(WriteXFLinTable(1), c.result);
        EXPECT_EQ(Frames().size(), c.frames);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(timeout_flag, c.timeoutFlag);
        EXPECT_FALSE(FlashDownloadRunning());
    }
}

// Closing the window while a table is written asks first; yes stops the download
// between frames with its report and keeps the port and the window, no lets it finish.
TEST_F(LinkStation, CloseDuringADownloadAsksAndAbortsBetweenFrames) {
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        hp.clearWritten(1);
        hp.scriptConfirm(answer);
        // Both the answer and the close event are set up beforehand, because WriteXFLinTable does
        // not return until the download is over and the question comes up inside that call.
        hp.after(1.5, [] { CC_PANEL(pPA, EVENT_CLOSE, nullptr, 0, 0); });
        const int result = WriteXFLinTable(0);
        ASSERT_FALSE(hp.popups().empty());
        EXPECT_EQ(hp.popups().back().question, "Flash download running - abort it ?");
        EXPECT_TRUE(hp.portOpen(1));
        if (answer == 1) {
            const size_t frames = Frames().size();
            // Makes sure that the close came among the block writes, after the 8 erases and before
            // the last frame.
            ASSERT_GT(frames, 8u);
            ASSERT_LT(frames, 264u);
            // No fault is injected, so each write frame sent counts as written: 108 frames would
            // be 100 blocks, leaving 156 missing.
            const int missing = 256 - static_cast<int>(frames - 8);
            EXPECT_EQ(result, missing);
            EXPECT_EQ(Status(), "XF-slave-table ABORTED: " + std::to_string(missing) +
                                    " of 256 blocks not written!");
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Frames().size(), 264u);
            EXPECT_EQ(Status(), "XF-slave-write  OK: PAGE9 ... 0x19FF");
        }
    }
}

// STOP during a video block on a slow line: the rest of the block still comes; it must
// not become the reply to the next request.
TEST_F(LinkStation, AVideoBlockStoppedMidwayDoesNotAnswerTheNextRequest) {
    PushGET(1, 0);
    ASSERT_EQ(Status(), "Parameter-frame received! - Line Ok!");
    // A copy, since the second request writes into the same record.
    const ParaGeneral before = parameter.PARA0;

    RemoveRxCallback();
    stop_flag = 0;
    hp.after(0.03, [] { stop_flag = 1; });  // about half of the 128 bytes are in
    EXPECT_EQ(ReadData64(0, 0), 0);
    EXPECT_EQ(Status(), "RS232 data-transfer stopped!");
    InstallRxCallback();
    FlushBoth(1);

    // Leftover video bytes taken for a parameter frame would either spoil the status or change the
    // values compared below.
    PushGET(1, 0);
    EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");
    EXPECT_EQ(parameter.PARA0.Average, before.Average);
    EXPECT_EQ(parameter.PARA0.umSetpoint, before.umSetpoint);
    EXPECT_EQ(parameter.PARA0.umUpperTolerance, before.umUpperTolerance);
}

TEST_F(LinkStation, VirtualOffsetOnTheWireAndBack) {
    EXPECT_EQ(WriteCALIBVirtOffset(0x1100, -1500), 1);
    std::vector<Frame> f = Frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].command, 25);
    EXPECT_EQ(f[0].index, 0x1100);
    // The offset travels as a signed 32-bit value, high word first: -1500 is 0xFFFFFA24, hence
    // 0xFFFF and then 0xFA24. Reading it back has to join both words to recover the sign.
    EXPECT_EQ(f[0].word(0), 0xFFFF);
    EXPECT_EQ(f[0].word(1), 0xFA24);
    // The touch face's editor asks for it: the desktop line is not written.
    EXPECT_EQ(TouchStatus(), "XF-write OK:  XF-PAGE1 ...");
    EXPECT_NE(Status(), "XF-write OK:  XF-PAGE1 ...");
    EXPECT_EQ(ReadCALIBVirtOffset(0x1100), -1500);
    EXPECT_EQ(TouchStatus(), "XF-read  OK: PAGE1");
    EXPECT_NE(Status(), "XF-read  OK: PAGE1");
}

}  // namespace
