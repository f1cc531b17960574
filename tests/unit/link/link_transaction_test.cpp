// Request and reply handling of the link's transactions against a scripted far end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/connect_popup.h"
#include "faces/common/face_events.h"
#include "fake_port.h"
#include "link/com232.h"
#include "link/flash_transfer.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "station/face.h"

using namespace kvex;

namespace {

// Gives each test the same start: default records, faces attached to the link, known panel handles
// and a port opened at baud index 1. The tests talk to the fake alone, so a reply, its delay and
// the clock are all set by the test.
class LinkTransaction : public ::testing::Test {
protected:
    void SetUp() override {
        InitRecordDefaults();
        // The faces show what the link reports; the fake records their panel writes.
        ConnectFacesToLink();
        // The handles differ from one another because the fake files its panel writes by panel and
        // control. Two equal handles could let a text on one panel pass for the text on another.
        pPA = 3;
        pTSD = 16;
        pConn = 2;
        pTConn = 8;
        pCalib = 1;
        pPara1 = 5;
        pPara2 = 6;
        pTPara1 = 13;
        pTPara2 = 14;
        pTVideo = 17;
        ASSERT_GE(InitRS232(1, 1), 0);
        // Tests count frames from zero, as in a check for exactly one write, so whatever opening
        // the port may have sent must be gone before they start.
        fake.writes.clear();
    }
    std::string Info(int line) { return fake.textLines[{pCalib, CALIB_TBOXINFO, line}]; }
    std::string Item(int panel, int ctrl, int i) { return fake.listItems[{panel, ctrl, i}]; }
    FakePort fake;
};

// Replies with a fixed ordinary frame to every request.
FakePort::Responder Answer(std::vector<uint8_t> reply) {
    // The reply is captured by value, so it outlives this call. The request is ignored, which lets
    // a test answer with a command or index that was not asked for.
    return [reply](const FakePort::Frame&, double*) { return reply; };
}

// Replies to every request with its own command and index and these data words.
FakePort::Responder Echo(std::vector<uint16_t> words) {
    // Taking command and index from the request makes the reply match whichever transaction is
    // waiting. A fixed frame would suit only one of them.
    return [words](const FakePort::Frame& f, double*) {
        return ReplyFrame(0x00AA, static_cast<uint16_t>(f.command()),
                          static_cast<uint16_t>(f.index()), words);
    };
}

TEST_F(LinkTransaction, LineCheckPassesWhenEitherOfTheFirstTwoWordsIsTheMark) {
    // A row gives the first two words of the reply. In the second row word 0 is 0 and the mark
    // 0x00AA stands in the command's place, which still passes. A wrong answer gives 0, while no
    // answer gives -1.
    const struct {
        uint16_t w0, w1;
        bool answer;
        int result;
        const char* text;
    } cases[] = {
        {0x00AA, 5, true, 1, "Echo Check - Line Ok!"},
        {0x0000, 0x00AA, true, 1, "Echo Check - Line Ok!"},
        {0x0055, 5, true, 0, "read error - not sync byte 0xAA!"},
        {0, 0, false, -1, "Timeout-RS-232..."},
    };
    for (const auto& c : cases) {
        fake.responder = c.answer ? Answer(ReplyFrame(c.w0, c.w1, 0, {})) : FakePort::Responder();
        EXPECT_EQ(CheckComLine(1), c.result) << c.text;
        EXPECT_EQ(szStatus, c.text);
        // One check must show the same text in the global status and on three panels, so a face
        // that misses the report fails here.
        EXPECT_EQ(fake.str(pConn, CONN_STATUS), c.text);
        EXPECT_EQ(fake.str(pTConn, TCONN_STATUS), c.text);
        EXPECT_EQ(fake.str(pTSD, TSD_STATUS), c.text);
        ASSERT_FALSE(fake.writes.empty());
        EXPECT_EQ(fake.writes.back().command(), 5);
    }
}

TEST_F(LinkTransaction, LineCheckCarriesTheGeneralSet) {
    // 70000 is 0x11170, more than one 16-bit word holds. It travels high word first: 0x0001 in
    // data word 13 and 0x1170 in word 14, the last of the 15 data words in a 36-byte frame.
    parameter.PARA0.umSetpoint = 70000;
    fake.responder = Answer(ReplyFrame(0x00AA, 5, 0, {}));
    CheckComLine(1);
    ASSERT_EQ(fake.writes.size(), 1u);
    EXPECT_EQ(fake.writes[0].bytes.size(), 36u);
    EXPECT_EQ(fake.writes[0].word(13), 0x0001);
    EXPECT_EQ(fake.writes[0].word(14), 0x1170);
}

TEST_F(LinkTransaction, OpeningAtAnUnknownIndexRunsAt19200AndFailuresShowTheirText) {
    // Index 7 has no rate of its own, so the port opens at 19200 and the index in use reads back
    // as 1, not 7.
    EXPECT_GE(InitRS232(1, 7), 0);
    EXPECT_EQ(fake.openBaud, 19200);
    EXPECT_EQ(OpenBaudIndex(), 1);
    EXPECT_EQ(fake.value(pPA, PA_NUMPORT), 1);
    // The port layer's own negative code must come back unchanged, so the caller sees -7 and not a
    // general failure value.
    fake.openResult = -7;
    EXPECT_EQ(InitRS232(3, 2), -7);
    EXPECT_EQ(szStatus, "Cannot open port");
    EXPECT_EQ(fake.str(pPA, PA_STATUS), "Cannot open port");
    // The port number asked for is shown even though the open failed.
    EXPECT_EQ(fake.value(pTSD, TSD_NUMPORT), 3);
}

TEST_F(LinkTransaction, ParameterReadWaitsForTheReplyAndKeepsTheSetOnTimeOut) {
    parameter.PARA1.Power = 321;
    fake.responder = [](const FakePort::Frame& f, double*) {
        return ReplyFrame(0x00AA, f.command(), f.index(), {777, 2});
    };
    // The first argument picks the request, 2 sending command 4 and 1 sending command 2. The
    // second is the parameter set and travels as the frame's index.
    PushGET(2, 1);
    ASSERT_EQ(fake.writes.size(), 1u);
    EXPECT_EQ(fake.writes[0].command(), 4);
    EXPECT_EQ(fake.writes[0].index(), 1);
    EXPECT_EQ(fake.writes[0].word(0), 321);  // present value travels with the request
    EXPECT_EQ(parameter.PARA1.Power, 777);
    EXPECT_EQ(szStatus, "Parameter-frame received! - Line Ok!");

    // With no responder nothing comes back. The set must keep the 777 from the first reply, which
    // shows that a time-out writes neither defaults nor the old 321.
    fake.responder = nullptr;
    double start = fake.now;
    PushGET(1, 1);
    EXPECT_EQ(fake.writes.back().command(), 2);
    EXPECT_EQ(parameter.PARA1.Power, 777);
    EXPECT_EQ(szStatus, "Timeout-RS-232...");
    // Time is the fake's clock, so the full TIMEOUT can be checked to a hundredth without the test
    // waiting for real.
    EXPECT_NEAR(fake.now - start, TIMEOUT, 0.01);
}

TEST_F(LinkTransaction, MeasurementReplyDoesNotCountAsAParameterReply) {
    // This frame differs from the expected reply in its first word, 0x0055, and in its command, 18
    // against the 2 that was sent. It is dropped and the wait runs on until it times out.
    fake.responder = Answer(ReplyFrame(0x0055, 18, 1, {2, 3, 4}));
    parameter.PARA0.Average = 44;
    PushGET(1, 0);
    EXPECT_EQ(parameter.PARA0.Average, 44);
    EXPECT_EQ(szStatus, "Timeout-RS-232...");
}

TEST_F(LinkTransaction, ResetHandsARunningLoopItsTurnBack) {
    fake.responder = Answer(ReplyFrame(0x00AA, 11, 0, {}));
    // A stop_flag of 0 means a measuring loop is running. The reset borrows the receive state for
    // its own reply and must then set rx_flag back to RawMeasurement, or the loop would no longer
    // take its frames. With stop_flag at 1 there is no loop to return to and rx_flag ends as
    // Ordinary.
    stop_flag = 0;
    ResetMaxMin();
    EXPECT_EQ(szStatus, "Reset Max/Min OK!");
    EXPECT_EQ(rx_flag, ReplyKind::RawMeasurement);
    stop_flag = 1;
    ResetMaxMin();
    EXPECT_EQ(rx_flag, ReplyKind::Ordinary);

    fake.responder = nullptr;
    // The on or off state travels as the index of command 12. Without a reply the time-out is
    // reported both in the text and in timeout_flag.
    PowerOnOff(1);
    EXPECT_EQ(fake.writes.back().command(), 12);
    EXPECT_EQ(fake.writes.back().index(), 1);
    EXPECT_EQ(szStatus, "Timeout-RS-232...");
    EXPECT_EQ(timeout_flag, 1);
    PowerOnOff(0);
    EXPECT_EQ(fake.writes.back().index(), 0);
}

// ---- video blocks -------------------------------------------------------------------------
struct BlockCase {
    // Number of bytes the far end sends, where 64 words need exactly 128.
    int bytes;
    int result;
    const char* text;
};

TEST_F(LinkTransaction, VideoBlockIsTakenOnlyWhenExactly128BytesCame) {
    const BlockCase cases[] = {
        {128, 1, "Data[64] block received!"},
        {130, 0, "Timeout-RS232 while reading 64 data-words!"},
        {100, 0, "Timeout-RS232 while reading 64 data-words!"},
        {3000, 0, "Timeout-RS232 while reading 64 data-words!"},
    };
    // A block is plain data without mark, command or index, so the callback that receives frames
    // comes off before the read.
    RemoveRxCallback();
    for (const BlockCase& c : cases) {
        // The filler shows which words were written. No word of the test block can equal 0x4242,
        // because its low byte is always odd.
        for (int i = 0; i < MAXPOINT; ++i) adcbufB[i] = 0x4242;
        // Must be 0 here, since a set stop_flag ends the wait before any byte is counted.
        stop_flag = 0;
        fake.responder = [&c](const FakePort::Frame&, double*) {
            std::vector<uint8_t> block(c.bytes);
            // Each byte holds its own position, so the word order can be checked: bytes 0 and 1
            // make 0x0001, bytes 126 and 127 make 0x7E7F, high byte first. Beyond 255 the values
            // wrap round.
            for (int i = 0; i < c.bytes; ++i) block[i] = static_cast<uint8_t>(i);
            return block;
        };
        // The first argument is both the index sent and the place of the first word in the buffer.
        // Block 64 therefore fills entries 64 to 127 and leaves entry 63 alone.
        EXPECT_EQ(ReadData64(64, 1), c.result) << c.bytes;
        EXPECT_EQ(szStatus, c.text) << c.bytes;
        const auto& req = fake.writes.back();
        EXPECT_EQ(req.command(), 9);
        EXPECT_EQ(req.index(), 64);
        EXPECT_EQ(req.word(0), 1);
        if (c.result) {
            EXPECT_EQ(adcbufB[64], 0x0001);
            EXPECT_EQ(adcbufB[127], (126 << 8) | 127);
            EXPECT_EQ(adcbufB[63], 0x4242);
        } else {
            // A short or long block must leave the whole buffer as it was. Storing the 100 bytes
            // that did arrive would mix two scans in one curve.
            for (int i = 0; i < MAXPOINT; ++i) ASSERT_EQ(adcbufB[i], 0x4242) << c.bytes;
            EXPECT_EQ(timeout_flag, 1);
            EXPECT_EQ(fake.value(pTSD, TSD_STATUS, ATTR_FRAME_COLOR), kTouchStatusAlarm);
        }
    }
}

TEST_F(LinkTransaction, StopEndsTheBlockWaitAtOnce) {
    RemoveRxCallback();
    fake.responder = nullptr;
    // The flag is set before the call, so the read must notice it while waiting. It returns 0 as a
    // time-out does, and only the status text tells the two apart.
    stop_flag = 1;
    double start = fake.now;
    EXPECT_EQ(ReadData64(0, 0), 0);
    EXPECT_EQ(szStatus, "RS232 data-transfer stopped!");
    EXPECT_LT(fake.now - start, 0.01);
}

// ---- identification ------------------------------------------------------------------------
std::vector<uint8_t> HardwareFrame(uint16_t command, int type, int real, int virt, int modelA,
                                   int modelB, int adc) {
    // The sensor type sits in the place of the index, so this reply cannot be matched by index as
    // others are, only by its command. The command is an argument so that a test can send a wrong
    // one.
    return ReplyFrame(0x00AA, command, static_cast<uint16_t>(type),
                      {3, static_cast<uint16_t>(real), static_cast<uint16_t>(virt), 1,
                       static_cast<uint16_t>(real), 314, static_cast<uint16_t>(modelA),
                       static_cast<uint16_t>(modelB), static_cast<uint16_t>(adc)});
}

TEST_F(LinkTransaction, IdentificationWithAnotherCommandWordStoresNothing) {
    // The content is a complete type 4 description, and only the command is 5 instead of 10. Its
    // values differ from the defaults checked below, so a single stored field would show.
    fake.responder = Answer(HardwareFrame(5, 4, 2048, 2048, 10, 10, 1024));
    EXPECT_EQ(GetHARDWAREInfo(1), 0);
    EXPECT_EQ(ccdtype, 0);
    EXPECT_EQ(ccdvirtpixel, 4096);
    EXPECT_EQ(hwtypeA, 0);
    EXPECT_EQ(adcmax, 0);
    EXPECT_EQ(ADCMAX, 256);
}

TEST_F(LinkTransaction, IdentificationOfCcdType1) {
    // Model 1 is known and 99 is not. The unknown slave costs only its own info line, and the rest
    // of the set-up still takes place.
    fake.responder = Answer(HardwareFrame(10, 1, 1024, 4096, 1, 99, 1024));
    EXPECT_EQ(GetHARDWAREInfo(1), 1);
    EXPECT_EQ(xArray[1], 8.0);
    // A spacing of 32 puts entry 127 at 4064, just inside the 4096 subpixels.
    EXPECT_EQ(xArray8[1], 32.0);
    EXPECT_EQ(xArray8[127], 127 * 32.0);
    EXPECT_EQ(Info(0), "CCD-LINE-SENSOR");
    EXPECT_EQ(Info(1), "4096-subpixel");
    EXPECT_EQ(Info(2), "MASTER: TYPE-A");
    EXPECT_EQ(Info(3), "SLAVE: No info avialable!");
    // The same ring exists on four panels, and each must offer the texts that fit the sensor type.
    for (auto [panel, ctrl] : {std::pair{pPara1, PARA1_RINGCCDMODE},
                               {pPara2, PARA2_RINGCCDMODE},
                               {pTPara1, TPARA1_RINGCCDMODE},
                               {pTPara2, TPARA2_RINGCCDMODE}}) {
        EXPECT_EQ(Item(panel, ctrl, 0), "LOW GAIN");
        EXPECT_EQ(Item(panel, ctrl, 1), "HIGH GAIN");
    }
    EXPECT_EQ(ADCMAX, 1024);
    EXPECT_EQ(YAXISMAX, 4096);
    EXPECT_EQ(YPRECISION, 3);  // TYPE-A's display group
    EXPECT_EQ(fake.value(pPA, PA_NUMTOLERANCEUP, ATTR_INCR_VALUE), 0.1);
}

TEST_F(LinkTransaction, IdentificationOfCcdType4WithUnknownModels) {
    // Both models are unknown here, yet the call returns 1: the identification counts as received
    // even if the models cannot be named.
    fake.responder = Answer(HardwareFrame(10, 4, 1024, 2048, 77, 78, 512));
    EXPECT_EQ(GetHARDWAREInfo(1), 1);
    EXPECT_EQ(Info(1), "2048-subpixel");
    EXPECT_EQ(Info(2), "MASTER: No info avialable!");
    EXPECT_EQ(Info(3), "SLAVE: no info avialable!");
    EXPECT_EQ(Item(pTPara2, TPARA2_RINGCCDMODE, 1), "DIG-COMP");
    // Type 4 reporting 512 gives 256, whereas type 1 reporting 1024 gave 1024.
    EXPECT_EQ(ADCMAX, 256);
    EXPECT_EQ(YAXISMAX, 2048);
}

TEST_F(LinkTransaction, IdentificationOfAnUnknownTypeWithUnlistedPixelCount) {
    fake.responder = Answer(HardwareFrame(10, 2, 1000, 3000, 1, 1, 1024));
    EXPECT_EQ(GetHARDWAREInfo(1), 1);
    // Pixel counts outside the known ones are replaced: 3000 becomes 2048 and 1000 becomes 1024.
    // The array spacing then follows the replaced value.
    EXPECT_EQ(ccdvirtpixel, 2048);
    EXPECT_EQ(ccdmaxpixel, 1024);
    EXPECT_EQ(xArray8[2], 32.0);  // spacing 16
    EXPECT_EQ(xArray[2], 16.0);   // spacing 8
    auto axis = fake.axes[{pPA, PA_GRAPHVIDEOMASTER, VAL_XAXIS}];
    // The graph's axis still ends at the reported 3000, not at the 2048 that was stored.
    EXPECT_EQ(axis.second, 3000);
    EXPECT_EQ(Info(0), "CCD-SENSOR: No Info Avialable!");
    // The line is overwritten with 31 blanks, so no slave text from an earlier identification
    // stays on the panel.
    EXPECT_EQ(Info(3), std::string(31, ' '));
    EXPECT_EQ(ADCMAX, 256);
    EXPECT_EQ(YAXISMAX, 4096);
    // An unknown type puts no entries in the mode rings at all.
    EXPECT_TRUE(fake.listItems.empty());
}

TEST_F(LinkTransaction, FirmwareTextIsCutAt72AndNeverOverrunsTheBuffer) {
    fake.responder = [](const FakePort::Frame&, double*) {
        // The reply is far longer than a version text. The number returned may reach kBufSize at
        // most, while the text shown stops at 72 characters.
        return std::vector<uint8_t>(3000, 'V');
    };
    int got = GetVERSIONInfo(1);
    EXPECT_LE(got, kBufSize);
    EXPECT_GE(got, 72);
    EXPECT_EQ(szStatus, std::string(72, 'V'));
    EXPECT_EQ(fake.writes.back().command(), 7);
    // The version is read as plain text, not as a frame. Afterwards the callback must be in place
    // again and the input queue empty, or the surplus bytes would run into the next reply.
    EXPECT_TRUE(fake.callbackInstalled());
    EXPECT_EQ(fake.GetInQLen(1), 0);

    fake.responder = [](const FakePort::Frame&, double*) {
        // A zero byte ends the text but not the count: 5 bytes are reported, and the X behind the
        // zero is not shown.
        std::vector<uint8_t> t = {'K', '-', 'V', 0, 'X'};
        return t;
    };
    EXPECT_EQ(GetVERSIONInfo(1), 5);
    EXPECT_EQ(szStatus, "K-V");
}

// ---- flash -------------------------------------------------------------------------------
TEST_F(LinkTransaction, CalibrationReadTellsAnEmptyPageByItsHwInfo) {
    // The border lies at 65000, which still counts as a written page, while 65001 does not. An
    // erased flash word reads 65535 and so falls on the empty side. The negative result names the
    // side: -1 master, -2 slave.
    const struct {
        int set;
        uint16_t hwInfo;
        int result;
        const char* text;
    } cases[] = {
        {1, 65001, -1, "Error-read-MASTER-hw-info"},
        {1, 65000, 1, "XF-read-master OK: PAGE1"},
        {2, 65535, -2, "Error-read-SLAVE-hw-info"},
        {2, 1055, 1, "XF-read-slave  OK: PAGE1"},
    };
    for (const auto& c : cases) {
        fake.responder = Echo({c.hwInfo, 7});
        EXPECT_EQ(ReadXFCALIB(c.set), c.result) << c.hwInfo;
        EXPECT_EQ(szStatus, c.text);
        // The slave's data starts 15 words behind the master's, which is what one frame carries.
        EXPECT_EQ(fake.writes.back().index(), c.set == 1 ? 0x1100 : 0x110F);
        // The words are stored even when the page is judged empty, so a caller has to go by the
        // result and not by the record.
        EXPECT_EQ((c.set == 1 ? calibdata.master : calibdata.slave).hwInfo, c.hwInfo);
    }
    fake.responder = nullptr;
    // A marker value: without a reply the result is 0 and the record keeps what it held.
    calibdata.master.calWord1 = 99;
    EXPECT_EQ(ReadXFCALIB(1), 0);
    EXPECT_EQ(calibdata.master.calWord1, 99);
}

TEST_F(LinkTransaction, VirtualOffsetTravelsHighWordFirst) {
    fake.responder = Echo({});
    EXPECT_EQ(WriteCALIBVirtOffset(0x1100, -1500), 1);
    const auto& f = fake.writes.back();
    EXPECT_EQ(f.command(), 25);
    EXPECT_EQ(f.index(), 0x1100);
    // -1500 is 0xFFFFFA24 in 32 bits, so the high word 0xFFFF goes first and 0xFA24 second.
    EXPECT_EQ(f.word(0), 0xFFFF);
    EXPECT_EQ(f.word(1), 0xFA24);
    for (int i = 2; i < 15; ++i) EXPECT_EQ(f.word(i), 0);
    EXPECT_EQ(fake.str(pTSD, TSD_STATUS), "XF-write OK:  XF-PAGE1 ...");

    // One reply serves both reads. Index 0x1100 takes words 0 and 1, giving -1500, and index 1
    // takes words 2 and 3, giving 0x0064 or 100.
    fake.responder = Echo({0xFFFF, 0xFA24, 0x0000, 0x0064});
    EXPECT_EQ(ReadCALIBVirtOffset(0x1100), -1500);
    EXPECT_EQ(ReadCALIBVirtOffset(1), 100);
    EXPECT_EQ(szStatus, "RAM-read OK:");
    EXPECT_EQ(fake.writes.back().index(), 1);
}

TEST_F(LinkTransaction, SlaveTableDownloadErasesEightPagesThenWrites256Blocks) {
    // Each entry is three times its position, so a block sent to the wrong place or with shifted
    // words is noticed.
    for (int i = 0; i < 2048; ++i) linArrayB[i] = static_cast<uint16_t>(i * 3);
    fake.responder = [](const FakePort::Frame& f, double* delay) {
        *delay = 0.005;
        return ReplyFrame(0x00AA, f.command(), f.index(), {});
    };
    EXPECT_EQ(WriteXFLinTable(0), 0);
    ASSERT_EQ(fake.writes.size(), 8u + 256u);
    // All eight erases come before the first block, because flash takes new data only where it has
    // been erased. An erase in between could wipe blocks already written.
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(fake.writes[p].command(), 100);
        EXPECT_EQ(fake.writes[p].index(), 0x1200 + 0x100 * p);
    }
    // A block is a count of 8 followed by eight table words. 256 blocks of 8 cover all 2048
    // entries, and the last one starts at 0x1200 + 8 * 255 = 0x19F8.
    for (int k = 0; k < 256; ++k) {
        const auto& f = fake.writes[8 + k];
        ASSERT_EQ(f.command(), 102);
        ASSERT_EQ(f.index(), 0x1200 + 8 * k);
        ASSERT_EQ(f.word(0), 8);
        ASSERT_EQ(f.word(1), (8 * k) * 3);
        ASSERT_EQ(f.word(8), (8 * k + 7) * 3 & 0xFFFF);
    }
    EXPECT_EQ(szStatus, "XF-slave-write  OK: PAGE9 ... 0x19FF");
    ASSERT_FALSE(fake.rectangles.empty());
    EXPECT_EQ(fake.rectangles.back().control, PA_GRAPH_B);
    EXPECT_EQ(fake.rectangles.back().x2, 0x19F8);
    EXPECT_EQ(fake.rectangles.back().color, 0x00FF00);
    auto axis = fake.axes[{pPA, PA_GRAPH_B, VAL_XAXIS}];
    // The axis runs from 0x1000 to 0x1A00 and so takes in the table's whole range, 0x1200 to
    // 0x19FF.
    EXPECT_EQ(axis.first, 4096);
    EXPECT_EQ(axis.second, 6656);
}

TEST_F(LinkTransaction, DownloadWithLostFramesEndsNamingTheFailure) {
    // Counts requests across both phases: 1 to 8 are erases, so 20 and 100 are the 12th and the
    // 92nd table block.
    int n = 0;
    fake.responder = [&n](const FakePort::Frame& f, double* delay) {
        *delay = 0.005;
        ++n;
        // the erase of page 3 and two table blocks go unanswered
        if (n == 2 || n == 20 || n == 100) return std::vector<uint8_t>();
        return ReplyFrame(0x00AA, f.command(), f.index(), {});
    };
    // The result is the number of failed steps, one erase plus two blocks. The 264 writes below
    // show that a lost frame is not sent again.
    EXPECT_EQ(WriteXFLinTable(1), 3);
    EXPECT_EQ(fake.writes.size(), 8u + 256u);  // runs to its end all the same
    EXPECT_EQ(szStatus, "XF-master-table ERROR: 2 of 256 blocks, 1 of 8 erases failed!");
    EXPECT_EQ(fake.str(pPA, PA_STATUS), szStatus);
    EXPECT_EQ(fake.rectangles.back().control, PA_GRAPH_A);
}

TEST_F(LinkTransaction, BaudRateChangeWithoutReplyKeepsTheRunningIndex) {
    // The new rate index and the port come from the controls of the connect panel, so the test
    // sets them there.
    fake.num[{pConn, CONN_RINGBAUDRATE, 0}] = 4;
    fake.num[{pConn, CONN_NUMCOMPORT, 0}] = 1;
    fake.responder = nullptr;
    ChangeBaudRate();
    ASSERT_EQ(fake.writes.size(), 1u);
    EXPECT_EQ(fake.writes[0].command(), 190);
    EXPECT_EQ(fake.writes[0].index(), 4);
    EXPECT_EQ(szStatus, "Timeout: changing RS-232-baudrate...");
    // Without an acknowledgement the far end may still run at the old rate, so the port stays at
    // 19200 and the index at 1.
    EXPECT_EQ(rs232baudrate, 1);
    EXPECT_EQ(fake.openBaud, 19200);

    fake.responder = Answer(ReplyFrame(0x00AA, 190, 4, {}));
    int opened = fake.openCount;
    ChangeBaudRate();
    EXPECT_EQ(szStatus, "Baudrate-change OK!");
    // The port is opened again exactly once, and only after the reply to command 190. The callback
    // must be back as well, or replies at the new rate would go unseen.
    EXPECT_EQ(fake.openCount, opened + 1);
    EXPECT_EQ(fake.openBaud, 115200);
    EXPECT_EQ(rs232baudrate, 4);
    EXPECT_EQ(OpenBaudIndex(), 4);
    EXPECT_TRUE(fake.callbackInstalled());
}

}  // namespace

// ---- replies that belong to another request ----------------------------------------------

// A reply to an earlier request (same command, another index, or another command) that
// arrives while the next transaction waits is not its answer: the transaction takes its
// own reply behind it, or times out when none comes.
TEST_F(LinkTransaction, AReplyToAnEarlierRequestNeverAnswersTheNextOne) {
    // Different fill values tell which of the two replies was stored.
    const std::vector<uint16_t> mine(15, 222), earlier(15, 111);
    struct Case {
        const char* name;
        int command;                 // the request that meets the stale reply
        std::vector<uint8_t> stale;  // arrives 5 ms after that request
        std::vector<uint8_t> reply;  // arrives 20 ms after it (empty: none)
        std::function<int()> run;    // returns what the check below compares
        int expected;
    } cases[] = {
        {"get set 1 meets the late set 0", 2, ReplyFrame(0x00AA, 2, 0, earlier),
         ReplyFrame(0x00AA, 2, 1, mine),
         [] {
             PushGET(1, 1);
             return static_cast<int>(parameter.PARA1.Power);
         },
         222},
        {"flash block meets the previous block's late ack",
         182,
         ReplyFrame(0x00AA, 182, 0x1200, {}),
         {},
         [] {
             // The block goes to 0x1208, eight words past the base, so the acknowledgement for
             // 0x1200 must not count as its own. Taking it would report a lost block as written.
             const uint16_t table[16] = {};
             return WriteXFLASH(8, 0x1200, 8, table, 1);
         },
         0},
        {"erase meets the previous page's late ack",
         100,
         ReplyFrame(0x00AA, 100, 0x1200, {}),
         {},
         [] { return ClearXFPAGE(0x1300, 0); },
         0},
        {"measurement 18 meets a late 8", 18, ReplyFrame(0x00AA, 8, 0x0101, earlier),
         ReplyFrame(0x00AA, 18, 0x0202, mine), [] { return PushGETRAW(18); }, 18},
        {"reset meets a late parameter reply",
         11,
         ReplyFrame(0x00AA, 2, 0, earlier),
         {},
         [] {
             ResetMaxMin();
             return timeout_flag;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are reset for each case, so a value stored by an earlier one cannot make the
        // next one pass.
        InitRecordDefaults();
        stop_flag = 1;
        fake.responder = [&](const FakePort::Frame& f, double* delay) {
            if (f.command() != c.command) return std::vector<uint8_t>();
            // The stale frame goes into the queue directly, 5 ms after the request, while the
            // returned reply is held back 20 ms. The wrong frame thus always comes first.
            fake.queueIncoming(fake.now + 0.005, c.stale);
            *delay = 0.02;
            return c.reply;
        };
        EXPECT_EQ(c.run(), c.expected);
    }
}

// The tail of an earlier reply that was still on the line when the request left comes
// first; the reply behind it is found and taken whole.
TEST_F(LinkTransaction, BytesOnTheLineBeforeTheRequestDoNotShiftItsReply) {
    std::vector<uint8_t> tail = ReplyFrame(0x00AA, 8, 0x1234, std::vector<uint16_t>(15, 0x1234));
    // The 16 bytes cut off include mark, command and index, so what remains is data with nothing
    // to recognise it by. Taking the first 36 bytes as a frame would join these 20 to the first 16
    // of the real reply.
    tail.erase(tail.begin(), tail.begin() + 16);  // its last 20 bytes
    fake.responder = [&](const FakePort::Frame& f, double* delay) {
        fake.queueIncoming(fake.now + 0.001, tail);
        *delay = 0.02;
        return f.command() == 2 ? ReplyFrame(0x00AA, 2, 2, std::vector<uint16_t>(15, 321))
                                : ReplyFrame(0x00AA, f.command(), f.index(), {});
    };
    PushGET(1, 2);
    EXPECT_EQ(parameter.PARA2.Power, 321);
    EXPECT_EQ(parameter.PARA2.Para12, 321);
    EXPECT_EQ(szStatus, "Parameter-frame received! - Line Ok!");

    const uint16_t table[16] = {};
    // The flash write gets the same leftover bytes ahead of its acknowledgement and must find it
    // behind them too.
    EXPECT_EQ(WriteXFLASH(8, 0x1200, 0, table, 0), 1);
}

// A reset nested in a running loop hands the loop its turn back, but its own reply is
// no measurement for the loop to show.
TEST_F(LinkTransaction, ResetInsideALoopHandsBackWithoutItsReplyToShow) {
    fake.responder = [](const FakePort::Frame& f, double* delay) {
        *delay = 0.01;
        return ReplyFrame(0x00AA, f.command(), f.index(), std::vector<uint16_t>(15, 7));
    };
    stop_flag = 0;
    ResetMaxMin();
    EXPECT_EQ(szStatus, "Reset Max/Min OK!");
    EXPECT_EQ(rx_flag, ReplyKind::RawMeasurement);
    // The reply carried data words like a measurement would, but nothing may be marked for
    // drawing.
    EXPECT_EQ(graph_flag, 0);
}
