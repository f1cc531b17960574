// Line faults injected into every operation that talks to the sensor pair. For each pair
// of operation and fault: the operation returns, it shows the text the station gives for
// that outcome, a failed read leaves the records as they were, recorder lines written
// before the fault stay in the file, and the line works again once the fault is gone.
#include <functional>
#include <ostream>
#include <string>

#include "faces/common/panel_mapping.h"
#include "files/parameter_file.h"
#include "link/com232.h"
#include "link/parameter_transfer.h"
#include "panels_fixture.h"
#include "station/face.h"

using namespace kvex;

namespace {

enum class Op {
    Connect,
    Get,
    Send,
    Teach,
    Run,
    Video,
    DesktopRecorder,
    TouchRecorder,
    FlashDownload,
    BaudChange
};

enum class Fault { NoReply, Late, TooLate, Short, Long, Garbled, WrongCommand, CablePulled };

const char* Name(Op op) {
    switch (op) {
        case Op::Connect:
            return "Connect";
        case Op::Get:
            return "Get";
        case Op::Send:
            return "Send";
        case Op::Teach:
            return "Teach";
        case Op::Run:
            return "Run";
        case Op::Video:
            return "Video";
        case Op::DesktopRecorder:
            return "DesktopRecorder";
        case Op::TouchRecorder:
            return "TouchRecorder";
        case Op::FlashDownload:
            return "FlashDownload";
        case Op::BaudChange:
            return "BaudChange";
    }
    return "?";
}

const char* Name(Fault f) {
    switch (f) {
        case Fault::NoReply:
            return "NoReply";
        case Fault::Late:
            return "Late1500ms";
        case Fault::TooLate:
            return "Late2500ms";
        case Fault::Short:
            return "ShortFrame";
        case Fault::Long:
            return "LongFrame";
        case Fault::Garbled:
            return "Garbled";
        case Fault::WrongCommand:
            return "WrongCommand";
        case Fault::CablePulled:
            return "CablePulled";
    }
    return "?";
}

// What the station does with the fault in place.
struct Outcome {
    const char* shown;  // the operation's own status place once it has returned
    bool recordsKept;   // parameter and calibration records as before the operation
    bool lineAfter;     // a line check right after the fault is cleared succeeds
};

struct Case {
    Op op;
    Fault fault;
    Outcome expect;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << Name(c.op) << "/" << Name(c.fault);
}

// Texts used in more than one row.
constexpr const char* kTimeout = "Timeout-RS-232...";
constexpr const char* kLineTimeout = "Timeout RS232-Line!";
constexpr const char* kGot = "Parameter-frame received! - Line Ok!";
constexpr const char* kTaught = "New setpoint value teached!";
constexpr const char* kBlockTimeout = "Timeout-RS232 while reading 64 data-words!";
constexpr const char* kStopped = "RS232 data-transfer stopped!";
constexpr const char* kRecTimeout = "REC. ERROR-TIMEOUT! | Data-Recorder error - rs232 timeout!";
constexpr const char* kRecDone = "RECORDER COMPLETED! | Data-Recorder completed successfully!";
constexpr const char* kFlashDone = "XF-master-write OK: PAGE9 ... 0x19FF";
constexpr const char* kFlashStopped159 = "XF-master-table STOPPED: 159 of 256 blocks not written!";
constexpr const char* kBaudTimeout = "Timeout: changing RS-232-baudrate...";
// Stands for the sensor's firmware text, which a completed connection leaves.
constexpr const char* kFirmwareText = "<firmware text>";

// clang-format off
const Case kCases[] = {
    {Op::Connect, Fault::NoReply, {kTimeout, true, true}},
    {Op::Connect, Fault::Late, {kFirmwareText, false, true}},
    {Op::Connect, Fault::TooLate, {kTimeout, true, true}},
    {Op::Connect, Fault::Short, {kTimeout, true, true}},
    {Op::Connect, Fault::Long, {kFirmwareText, false, true}},
    {Op::Connect, Fault::Garbled, {"read error - not sync byte 0xAA!", true, true}},
    // Replies with another command word answer no request: nothing of them is taken.
    {Op::Connect, Fault::WrongCommand, {kFirmwareText, true, true}},
    {Op::Connect, Fault::CablePulled, {kTimeout, true, true}},

    {Op::Get, Fault::NoReply, {kTimeout, true, true}},
    {Op::Get, Fault::Late, {kGot, false, true}},
    // Each set's answer comes during the next set's wait; it carries another set number
    // and is not taken, so no set gets another's words.
    {Op::Get, Fault::TooLate, {kTimeout, true, true}},
    {Op::Get, Fault::Short, {kTimeout, true, true}},
    {Op::Get, Fault::Long, {kGot, false, true}},
    // Garbling hits the set number the reply echoes: no set is taken.
    {Op::Get, Fault::Garbled, {kTimeout, true, true}},
    {Op::Get, Fault::WrongCommand, {kTimeout, true, true}},
    {Op::Get, Fault::CablePulled, {kTimeout, true, true}},

    // No reply is awaited: a send cannot see any fault, a dead line included.
    {Op::Send, Fault::NoReply, {"Line Ok!", true, true}},
    {Op::Send, Fault::Late, {"Line Ok!", true, true}},
    {Op::Send, Fault::TooLate, {"Line Ok!", true, true}},
    {Op::Send, Fault::Short, {"Line Ok!", true, true}},
    {Op::Send, Fault::Long, {"Line Ok!", true, true}},
    {Op::Send, Fault::Garbled, {"Line Ok!", true, true}},
    {Op::Send, Fault::WrongCommand, {"Line Ok!", true, true}},
    {Op::Send, Fault::CablePulled, {"Line Ok!", true, true}},

    {Op::Teach, Fault::NoReply, {kTimeout, true, true}},
    {Op::Teach, Fault::Late, {kTaught, false, true}},
    {Op::Teach, Fault::TooLate, {kTimeout, true, true}},
    {Op::Teach, Fault::Short, {kTimeout, true, true}},
    {Op::Teach, Fault::Long, {kTaught, false, true}},
    {Op::Teach, Fault::Garbled, {kTimeout, true, true}},
    {Op::Teach, Fault::WrongCommand, {kTimeout, true, true}},
    {Op::Teach, Fault::CablePulled, {kTimeout, true, true}},

    {Op::Run, Fault::NoReply, {kLineTimeout, true, true}},
    // Silence up to 4 s keeps the loop going. A shifted frame (the tail of a long one
    // leads the next) or one with another command word is not taken; a garbled one with
    // its command word intact still is (words 12 and 13 become the teach positions).
    {Op::Run, Fault::Late, {"Line Ok!", true, true}},
    {Op::Run, Fault::TooLate, {"Line Ok!", true, true}},
    {Op::Run, Fault::Short, {kLineTimeout, true, true}},
    {Op::Run, Fault::Long, {"Line Ok!", true, true}},
    {Op::Run, Fault::Garbled, {"Line Ok!", false, true}},
    {Op::Run, Fault::WrongCommand, {"Line Ok!", true, true}},
    {Op::Run, Fault::CablePulled, {kLineTimeout, true, true}},

    // STOP comes at 8 s; the 1.5-s replies make a cycle last 7.5 s.
    {Op::Video, Fault::NoReply, {kBlockTimeout, true, true}},
    {Op::Video, Fault::Late, {kStopped, true, true}},
    {Op::Video, Fault::TooLate, {kBlockTimeout, true, true}},
    {Op::Video, Fault::Short, {kBlockTimeout, true, true}},
    // The measurement replies are taken whole; the block with 4 bytes more is rejected.
    {Op::Video, Fault::Long, {kBlockTimeout, true, true}},
    {Op::Video, Fault::Garbled, {kStopped, false, true}},
    {Op::Video, Fault::WrongCommand, {kLineTimeout, true, true}},
    {Op::Video, Fault::CablePulled, {kBlockTimeout, true, true}},

    {Op::DesktopRecorder, Fault::NoReply, {kRecTimeout, true, true}},
    {Op::DesktopRecorder, Fault::Late, {kRecDone, true, true}},
    {Op::DesktopRecorder, Fault::TooLate, {kRecTimeout, true, true}},
    {Op::DesktopRecorder, Fault::Short, {kRecTimeout, true, true}},
    {Op::DesktopRecorder, Fault::Long, {kRecDone, true, true}},
    {Op::DesktopRecorder, Fault::Garbled, {kRecDone, true, true}},
    // A reply of another code answers nothing: the wait for the sample times out.
    {Op::DesktopRecorder, Fault::WrongCommand, {kRecTimeout, true, true}},
    {Op::DesktopRecorder, Fault::CablePulled, {kRecTimeout, true, true}},

    {Op::TouchRecorder, Fault::NoReply, {"TIMEOUT RS232", true, true}},
    {Op::TouchRecorder, Fault::Late, {"WRITE DATA...", true, true}},
    {Op::TouchRecorder, Fault::TooLate, {"TIMEOUT RS232", true, true}},
    // The receive path judges the timer's reply as every other: a torn reply or one of
    // another code is no sample but no silence either (the next tick asks again); a
    // garbled one with its command word intact is taken.
    {Op::TouchRecorder, Fault::Short, {"NO DATA RECEIVED", true, true}},
    {Op::TouchRecorder, Fault::Long, {"WRITE DATA...", true, true}},
    {Op::TouchRecorder, Fault::Garbled, {"WRITE DATA...", true, true}},
    {Op::TouchRecorder, Fault::WrongCommand, {"NO DATA RECEIVED", true, true}},
    {Op::TouchRecorder, Fault::CablePulled, {"TIMEOUT RS232", true, true}},

    // Three unacknowledged frames in a row stop the download. A late answer carries the
    // previous block's address and acknowledges nothing; garbling hits the address.
    {Op::FlashDownload, Fault::NoReply, {kFlashStopped159, true, true}},
    {Op::FlashDownload, Fault::Late, {kFlashDone, true, true}},
    {Op::FlashDownload, Fault::TooLate, {kFlashStopped159, true, true}},
    {Op::FlashDownload, Fault::Short, {kFlashStopped159, true, true}},
    {Op::FlashDownload, Fault::Long, {kFlashDone, true, true}},
    {Op::FlashDownload, Fault::Garbled, {kFlashStopped159, true, true}},
    {Op::FlashDownload, Fault::WrongCommand, {kFlashStopped159, true, true}},
    {Op::FlashDownload, Fault::CablePulled, {"XF-master-table STOPPED: 160 of 256 blocks not written!", true, true}},

    {Op::BaudChange, Fault::NoReply, {kBaudTimeout, true, true}},
    {Op::BaudChange, Fault::Late, {"Baudrate-change OK!", true, true}},
    // The sensor took the new rate, its answer came too late, cut short, garbled (in the
    // echoed rate index) or with another command word.
    {Op::BaudChange, Fault::TooLate, {kBaudTimeout, true, false}},
    {Op::BaudChange, Fault::Short, {kBaudTimeout, true, false}},
    {Op::BaudChange, Fault::Long, {"Baudrate-change OK!", true, true}},
    {Op::BaudChange, Fault::Garbled, {kBaudTimeout, true, false}},
    {Op::BaudChange, Fault::WrongCommand, {kBaudTimeout, true, false}},
    {Op::BaudChange, Fault::CablePulled, {kBaudTimeout, true, true}},
};
// clang-format on

class FaultCampaign : public PanelStation, public ::testing::WithParamInterface<Case> {
protected:
    // Seconds after the operation's start at which the fault strikes: at once for single
    // transactions, part-way for loops, so that some exchanges succeed before it.
    static double FaultDelay(Op op) {
        switch (op) {
            case Op::Run:
            case Op::Video:
                return 1.0;
            case Op::DesktopRecorder:
                return 2.2;
            case Op::TouchRecorder:
                return 3.5;
            case Op::FlashDownload:
                return 3.0;
            default:
                return 0.0;
        }
    }

    void Inject(Fault f) {
        if (f == Fault::CablePulled) {
            pair.pullCable();
            return;
        }
        kvexsim::FaultSpec injected;
        switch (f) {
            case Fault::NoReply:
                injected.kind = kvexsim::Fault::NoReply;
                break;
            case Fault::Late:
                injected.kind = kvexsim::Fault::LateReply;
                injected.lateSeconds = 1.5;
                break;
            case Fault::TooLate:
                injected.kind = kvexsim::Fault::LateReply;
                injected.lateSeconds = 2.5;
                break;
            case Fault::Short:
                injected.kind = kvexsim::Fault::ShortFrame;
                break;
            case Fault::Long:
                injected.kind = kvexsim::Fault::LongFrame;
                break;
            case Fault::Garbled:
                injected.kind = kvexsim::Fault::Garbled;
                break;
            case Fault::WrongCommand:
                injected.kind = kvexsim::Fault::WrongCommand;
                break;
            default:
                break;
        }
        pair.injectFault(injected);  // every command, until cleared
    }

    // Values the sensor does not hold, so that a read that went through shows.
    void MarkRecords() {
        parameter.PARA0.umSetpoint = 43210;
        parameter.PARA1.Power = 321;
        parameter.PARA2.Power = 322;
        calibdata.master.range = 7777;
        calibdata.slave.offset = 8888;
        SetPanelValues(ActiveFace().panels());
        GetPanelValues(ActiveFace().panels());
    }

    static std::string CalibText(const CalibSet& s) {
        std::string t = std::to_string(s.hwInfo) + " " + std::to_string(s.calWord1) + " " +
                        std::to_string(s.calWord2) + " " + std::to_string(s.linLength) + " " +
                        std::to_string(s.range) + " " + std::to_string(s.offset);
        for (uint16_t r : s.reserved) t += " " + std::to_string(r);
        return t;
    }
    static std::string RecordsText() {
        return ParameterFileText(parameter) + "\nmaster " + CalibText(calibdata.master) +
               "\nslave " + CalibText(calibdata.slave);
    }

    std::string RecLine(int i) const {
        const auto lines = hp.textBoxLines(pTRec, TREC_TBOXSTATUS);
        return i < static_cast<int>(lines.size()) ? lines[i] : std::string();
    }
    std::string RecBox() const {
        const auto lines = hp.textBoxLines(pRec, REC_TBOXSTATUS);
        return lines.empty() ? std::string() : lines[0];
    }

    // Runs the operation as the operator does; returns the text it leaves.
    std::string Run(Op op) {
        switch (op) {
            case Op::Connect:
                SetCtrlVal(pConn, CONN_NUMCOMPORT, 1);
                SetCtrlVal(pConn, CONN_RINGBAUDRATE, 1);
                EXPECT_TRUE(hp.press(pConn, CONN_BTNTRYCONNECT));
                return Status();
            case Op::Get:
                EXPECT_TRUE(hp.press(pPA, PA_BTNGET));
                return Status();
            case Op::Send:
                EXPECT_TRUE(hp.press(pPA, PA_BTNSEND));
                return Status();
            case Op::Teach:
                EXPECT_TRUE(hp.press(pPA, PA_BUTTONTEACH));
                return Status();
            case Op::Run:
            case Op::Video:
                // The operator presses STOP after a while, as after a failure.
                hp.after(8.0, [&] { hp.press(pPA, PA_BTNSTOP); });
                EXPECT_TRUE(hp.press(pPA, op == Op::Run ? PA_BTNRUN : PA_BTNVIDEO));
                return Status();
            case Op::DesktopRecorder:
                SetCtrlVal(pRec, REC_NEDITRECTIME, 0.5);
                SetCtrlVal(pRec, REC_NEDITRECSAMPLES, 10);
                SetCtrlVal(pRec, REC_RINGRS232MODE, 0);
                hp.after(30.0, [&] { hp.press(pRec, REC_PICBTNSTOPRECORD); });
                EXPECT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
                return RecBox() + " | " + Status();
            case Op::TouchRecorder: {
                EXPECT_TRUE(hp.press(pTSD, TSD_TTOGG_RECORDER));
                SetCtrlVal(pTRec, TREC_RBTOUTFILE, 1);
                SetCtrlVal(pTRec, TREC_NUMINCTIME, 1.0);
                SetCtrlVal(pTRec, TREC_NUMINCTIMEADD, 0.0);
                EXPECT_TRUE(hp.press(pTRec, TREC_TBTN_TSDSTARTRECORD));
                hp.runFor(12.0);
                const std::string shown = RecLine(1);
                EXPECT_TRUE(hp.press(pTRec, TREC_PICBTN_TSDSTOPRECORD));
                return shown;
            }
            case Op::FlashDownload:
                EXPECT_TRUE(hp.rightDoubleClick(pCalib, CALIB_TBOXCALIBRATION));  // expert mode
                SetCtrlVal(pCalib, CALIB_BINSWMASTERSLAVE, 1);
                SetCtrlVal(pCalib, CALIB_CHKWRITEWORDS, 0);
                SetCtrlVal(pCalib, CALIB_CHKWRITETABLE, 1);
                EXPECT_TRUE(hp.press(pCalib, CALIB_BTNWRITECALIBXF));
                return Status();
            case Op::BaudChange:
                SetCtrlVal(pConn, CONN_NUMCOMPORT, 1);
                SetCtrlVal(pConn, CONN_RINGBAUDRATE, 4);
                EXPECT_TRUE(hp.press(pConn, CONN_BTNCHANGEBAUDRATE));
                return Status();
        }
        return {};
    }

    // Data lines of the recorder file (the header ends with the column titles "MA[").
    static int DataLines(const std::string& text) {
        const auto lines = Lines(text);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind("MA[", 0) == 0) return static_cast<int>(lines.size() - i - 1);
        return -1;
    }
};

TEST_P(FaultCampaign, StationKeepsRunningAndReportsTheFault) {
    const Case& c = GetParam();
    const std::string firmwareText = szStatus;  // left by the start-up's connection
    ASSERT_EQ(connectResult, 1);
    if (c.op == Op::TouchRecorder) {
        ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));
        ASSERT_EQ(tsd_flag, 1);
    }
    MarkRecords();
    const std::string before = RecordsText();
    hp.setTimeLimit(hp.now() + 1200.0);

    // The recorder file as it stood when the fault struck.
    std::string fileAtFault;
    bool struck = false;
    const auto strike = [&] {
        fileAtFault = ReadFile(rec_fname);
        Inject(c.fault);
        struck = true;
    };
    const double delay = FaultDelay(c.op);
    if (delay > 0)
        hp.after(delay, strike);
    else
        strike();

    const std::string shown = Run(c.op);
    // Let every scheduled action (STOP presses) and stray late byte pass.
    hp.runUntil([&] { return hp.pendingActions() == 0; }, 60.0);
    hp.runFor(3.0);
    ASSERT_TRUE(struck) << "the operation ended before the fault struck";

    const std::string after = RecordsText();
    pair.clearFaults();
    pair.plugCable();
    int line = CheckComLine(rs232port);
    const bool lineAfter = line == 1;
    if (!lineAfter) {
        // The sensor took the new rate but its answer never came: the way back is a
        // connection try at the rate the pop-up still shows.
        ASSERT_TRUE(hp.press(pConn, CONN_BTNTRYCONNECT));
        line = CheckComLine(rs232port);
        EXPECT_EQ(line, 1) << "no way back to a working line";
    }

    EXPECT_NE(stop_flag, 0) << "a loop still counts as running";
    const std::string expected = c.expect.shown == kFirmwareText ? firmwareText : c.expect.shown;
    EXPECT_EQ(shown, expected);
    if (c.expect.recordsKept)
        EXPECT_EQ(after, before);
    else
        EXPECT_NE(after, before);
    EXPECT_EQ(lineAfter, c.expect.lineAfter);

    if (c.op == Op::DesktopRecorder || c.op == Op::TouchRecorder) {
        const std::string file = ReadFile(rec_fname);
        // Every line written before the fault is still there, unchanged.
        EXPECT_EQ(file.compare(0, fileAtFault.size(), fileAtFault), 0);
        const int samples = c.op == Op::DesktopRecorder ? Int(pRec, REC_NUMSAMPLE) : recidx;
        EXPECT_EQ(DataLines(file), samples);
        EXPECT_GT(DataLines(fileAtFault), 0);
    }

    // The next operation works: a parameter read after the line is clean again.
    if (line == 1) {
        PushGET(1, 0);
        EXPECT_EQ(szStatus, kGot);
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(Name(info.param.op)) + "_" + Name(info.param.fault);
}

INSTANTIATE_TEST_SUITE_P(OperationTimesFault, FaultCampaign, ::testing::ValuesIn(kCases), CaseName);

// ---- closing the window during each operation ------------------------------------------

class CloseDuringOperation : public FaultCampaign {};

// The close comes while the first request of a single exchange waits for its reply, 1 s
// into a loop, and 3 s into the flash download, which is then asked whether to abort:
// yes. Every operation returns; nothing is written after the port was closed; the flash
// download stops between frames with its report and keeps the port, since the window
// stays open to show the report.
TEST_P(CloseDuringOperation, OperationEndsAndNothingIsSentAfterThePortCloses) {
    const Op op = GetParam().op;
    ASSERT_EQ(connectResult, 1);
    if (op == Op::TouchRecorder) {
        ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));
        ASSERT_EQ(tsd_flag, 1);
    }
    const bool loop =
        op == Op::Run || op == Op::Video || op == Op::DesktopRecorder || op == Op::TouchRecorder;
    hp.setTimeLimit(hp.now() + 600.0);
    hp.scriptConfirm(1);
    double closedAt = -1;
    size_t framesAtClose = 0;
    hp.after(op == Op::FlashDownload ? 3.0
             : loop                  ? 1.0
                                     : 0.005,
             [&] {
                 closedAt = hp.now();
                 if (tsd_flag)
                     CC_TSDPANEL(pTSD, EVENT_CLOSE, nullptr, 0, 0);
                 else
                     CC_PANEL(pPA, EVENT_CLOSE, nullptr, 0, 0);
                 framesAtClose = hp.written(1).size();
             });
    const std::string shown = Run(op);
    const double returnedAt = hp.now();
    ASSERT_GE(closedAt, 0) << "the operation ended before the close";
    // A loop ends at its next check; a waiting exchange runs out its remaining waits on
    // the closed port (GET: three sets). The touch recorder's run is timed by Run().
    if (op == Op::Run || op == Op::Video || op == Op::DesktopRecorder) {
        EXPECT_LT(returnedAt - closedAt, 0.5);
    } else if (op != Op::TouchRecorder) {
        EXPECT_LE(returnedAt - closedAt, 3 * TIMEOUT + 0.5);
    }
    EXPECT_EQ(hp.written(1).size(), framesAtClose);
    if (op == Op::FlashDownload) {
        EXPECT_TRUE(hp.portOpen(1));
        EXPECT_EQ(shown.rfind("XF-master-table ABORTED: ", 0), 0u) << shown;
    } else {
        EXPECT_FALSE(hp.portOpen(1));
    }
}

std::vector<Case> OneCasePerOperation() {
    std::vector<Case> out;
    for (const Case& c : kCases)
        if (c.fault == Fault::NoReply) out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(EachOperation, CloseDuringOperation,
                         ::testing::ValuesIn(OneCasePerOperation()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(Name(info.param.op));
                         });

}  // namespace
