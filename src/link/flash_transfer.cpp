// Calibration sets, virtual offset and linearisation table in the sensors' flash.
#include "link/flash_transfer.h"

#include <cstdio>
#include <cstring>

#include "core/records.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/link_events.h"
#include "platform/platform_loop.h"

namespace kvex {

namespace {

// Erased flash reads as 0xFFFF (65535), which lies above this limit. A hardware word of exactly
// 65000 still counts as data.
constexpr uint16_t kEmptyPageAbove = 65000;

// The caller supplies the numbering because it differs by direction: the slave is 0 when a set is
// sent and 2 when one is read. The result points into the global calibdata, or is null for any
// other number.
CalibSet* CalibOf(int set, int masterNumber, int slaveNumber) {
    if (set == masterNumber) return &calibdata.master;
    if (set == slaveNumber) return &calibdata.slave;
    return nullptr;
}

// Upper case without prefix or leading zeros, so 0x1200 gives "1200". XFPageText already ends in
// "0x".
std::string Hex(unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", value);
    return buf;
}

}  // namespace

void CopyCalibToPP(int set) {
    // Cleared before the set is looked up, so an unknown number leaves zeros and not the words of
    // an earlier request.
    std::memset(pp, 0, sizeof pp);
    const CalibSet* c = CalibOf(set, 1, 0);
    if (!c) return;
    pp[0] = c->hwInfo;
    pp[1] = c->calWord1;
    pp[2] = c->calWord2;
    pp[3] = c->linLength;
    for (int i = 0; i < 7; ++i) pp[4 + i] = c->reserved[i];
    // Range and offset take two words each, 11 to 12 and 13 to 14, which fills the 15 data words
    // exactly. CopyPPtoCalib must keep the same layout.
    PutHigh32(pp, 11, c->range);
    PutHigh32(pp, 13, c->offset);
}

void CopyPPtoCalib(int set) {
    CalibSet* c = CalibOf(set, 1, 2);
    // An unknown number leaves the records as they were.
    if (!c) return;
    c->hwInfo = pp[0];
    c->calWord1 = pp[1];
    c->calWord2 = pp[2];
    c->linLength = pp[3];
    for (int i = 0; i < 7; ++i) c->reserved[i] = pp[4 + i];
    c->range = GetHigh32(pp, 11);
    c->offset = GetHigh32(pp, 13);
}

std::string XFPageText(const char* action, int master, uint16_t address) {
    // Integer division gives all addresses of a page the same number: kXFPage0 + 0x210 is in page
    // 2. The text ends in "0x" and the caller appends the address.
    int page = (address - kXFPage0) / 0x100;
    char buf[64];
    // The slave texts carry a second blank so that both columns line up.
    std::snprintf(buf, sizeof buf, "XF-%s-%s%s OK: PAGE%d ... 0x", master ? "master" : "slave",
                  action, master ? "" : " ", page);
    return buf;
}

// The bytes behind the page address stay zero from the initialisation.
Frame BuildEraseFrame(uint16_t command, uint16_t pageAddress) {
    Frame frame{};
    uint8_t* buf = frame.data();
    PutFrameWord(buf, 0x0055);
    PutFrameWord(buf + 2, command);
    PutFrameWord(buf + 4, pageAddress);
    return frame;
}

Frame BuildWriteWordFrame(uint16_t command, uint16_t address, int count, const uint16_t* words) {
    Frame frame{};
    uint8_t* buf = frame.data();
    PutFrameWord(buf, 0x0055);
    PutFrameWord(buf + 2, command);
    PutFrameWord(buf + 4, address);
    if (count < 0) count = 0;
    // Data starts at byte 8, so 14 words end at byte 36, the frame length. A count of 16 sends 14
    // words and also writes 14 into the count word; the rest is dropped without notice to the
    // caller.
    if (count > 14) count = 14;  // what fits behind the count word
    PutFrameWord(buf + 6, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) PutFrameWord(buf + 8 + 2 * i, words[i]);
    return frame;
}

// Sends what calibdata holds now, so the records have to be filled beforehand. The result is 1
// when answered, and only then is a new status text set here.
int WriteXFCALIB(int master) {
    calibdata.sync = 0x0055;
    calibdata.command = Code(Command::WriteCalibration);
    calibdata.index = master ? kXFCalibMaster : kXFCalibSlave;
    CopyCalibToPP(master ? 1 : 0);
    int ok = Transact(calibdata.command, calibdata.index, pp);
    if (ok) SetStatus(master ? "XF-write-master OK: PAGE1 ..." : "XF-write-slave  OK: PAGE1 ...");
    ShowStatusAbout(StatusScope::Calibration);
    return ok;
}

// Returns 1 for a set that was read, 0 when the exchange failed, -1 for an empty master page and
// -2 for an empty slave page. Any set other than 1 asks for the slave's address, but only 1 and 2
// are stored in the records.
int ReadXFCALIB(int set) {
    calibdata.sync = 0x0055;
    calibdata.command = Code(Command::ReadCalibration);
    calibdata.index = set == 1 ? kXFCalibMaster : kXFCalibSlave;
    int result = 0;
    if (Transact(calibdata.command, calibdata.index, pp)) {
        SetStatus(set == 1 ? "XF-read-master OK: PAGE1" : "XF-read-slave  OK: PAGE1");
        result = 1;
        // The copy comes before the empty-page test, so after -1 or -2 the records hold the words
        // of the empty page and not the earlier values.
        CopyPPtoCalib(set);
        const CalibSet* c = CalibOf(set, 1, 2);
        if (c && c->hwInfo > kEmptyPageAbove) {
            if (set == 1) {
                SetStatus("Error-read-MASTER-hw-info");
                result = -1;
            } else {
                SetStatus("Error-read-SLAVE-hw-info");
                result = -2;
            }
        }
    }
    ShowStatusAbout(StatusScope::Calibration);
    return result;
}

CalibrationRead ReadCalibrationSet(int set) {
    const int result = ReadXFCALIB(set);
    CalibrationRead read;
    if (result == 0) {
        read.kind = OutcomeKind::TimedOut;
        read.text =
            set == 1 ? "Error reading MASTER-CALIB-data!" : "Error reading SLAVE-CALIB-data!";
        return read;
    }
    // An empty page was still answered, so it is marked here and the kind keeps its default. Only
    // a result of 0 is reported as TimedOut.
    read.emptyPage = result < 0;
    read.text = szStatus;
    return read;
}

Outcome WriteCalibrationSet(int master) {
    if (WriteXFCALIB(master) == 1) return {OutcomeKind::Ok, szStatus};
    return {OutcomeKind::TimedOut, szStatus};
}

int WriteCALIBVirtOffset(int where, int32_t value) {
    // Only kXFCalibMaster selects the flash. Every other value means RAM and is sent as index 1.
    bool flash = where == kXFCalibMaster;
    calibdata.sync = 0x0055;
    calibdata.command = Code(Command::WriteVirtualOffset);
    calibdata.index = flash ? kXFCalibMaster : 1;
    StatusAbout(StatusScope::VirtualOffset,
                flash ? "Writing virtual-offset to XF" : "Writing virtual-offset to RAM");
    std::memset(pp, 0, sizeof pp);
    PutHigh32(pp, 0, value);
    int ok = Transact(calibdata.command, calibdata.index, pp);
    if (ok)
        StatusAbout(StatusScope::VirtualOffset,
                    flash ? "XF-write OK:  XF-PAGE1 ..." : "RAM-write OK: ...");
    else
        StatusAbout(StatusScope::VirtualOffset, "Timeout-RS-232...");
    return ok;
}

int32_t ReadCALIBVirtOffset(int where) {
    bool flash = where == kXFCalibMaster;
    calibdata.sync = 0x0055;
    calibdata.command = Code(Command::ReadVirtualOffset);
    calibdata.index = flash ? kXFCalibMaster : 1;
    StatusAbout(StatusScope::VirtualOffset,
                flash ? "Reading virtual-offset from XF" : "Reading virtual-offset from RAM");
    std::memset(pp, 0, sizeof pp);
    if (!Transact(calibdata.command, calibdata.index, pp)) {
        StatusAbout(StatusScope::VirtualOffset, "Timeout-RS-232...");
        // A stored offset of zero gives the same return value. The status text tells the two
        // apart.
        return 0;
    }
    StatusAbout(StatusScope::VirtualOffset, flash ? "XF-read  OK: PAGE1" : "RAM-read OK:");
    // The value's place in the reply depends on the source: words 0 and 1 for flash, words 2 and 3
    // for RAM.
    return flash ? GetHigh32(pp, 0) : GetHigh32(pp, 2);
}

int ClearXFPAGE(uint16_t pageAddress, int master) {
    FlushBoth(rs232port);
    // Both flags are cleared before the request goes out, so that a reply or time-out left from an
    // earlier exchange is not taken for this one's.
    rx_flag = ReplyKind::None;
    timeout_flag = 0;
    parameter.command = Code(master ? Command::EraseMasterPage : Command::EraseSlavePage);
    parameter.index = pageAddress;
    SendRequest(rs232port, BuildEraseFrame(parameter.command, pageAddress));
    int ok = WaitForReply(ReplyKind::Ordinary);
    if (ok)
        SetStatus(XFPageText("erase", master, pageAddress) + Hex(pageAddress));
    else
        SetStatus("Timeout-RS-232...");
    ShowStatusAbout(StatusScope::Calibration);
    return ok;
}

namespace {

// One write-word frame on its way: sent, awaiting its reply.
uint16_t SendXFLASHFrame(int count, uint16_t base, int offset, const uint16_t* table, int master) {
    FlushBoth(rs232port);
    timeout_flag = 0;
    rx_flag = ReplyKind::None;
    parameter.command = Code(master ? Command::WriteMasterFlash : Command::WriteSlaveFlash);
    // The offset counts words and applies to both sides: offset 16 sends the table from entry 16
    // on to address base + 16.
    const uint16_t address = static_cast<uint16_t>(base + offset);
    parameter.index = address;
    SendRequest(rs232port, BuildWriteWordFrame(parameter.command, address, count, table + offset));
    return address;
}

// What a write-word frame's outcome shows: the status text and the progress bar.
struct WrittenFrame {
    bool ok = false;
    uint16_t address = 0;
    int master = 0;
};

void ShowXFLASHOutcome(const WrittenFrame& frame) {
    if (frame.ok) {
        // Every frame of a page shows the page text with its own last address, also
        // when the page's first frame went unanswered.
        SetStatus(XFPageText("write", frame.master, frame.address) + Hex(frame.address + 7u));
    } else {
        SetStatus("Timeout-RS-232...");
    }
    ShowStatusAbout(StatusScope::Calibration);
    // The progress moves on after a failed frame as well. The first argument is 1 for the master
    // and 2 for the slave.
    Events().TransferProgress(frame.master ? 1 : 2, frame.address);
}

}  // namespace

// Sends one frame and blocks until it is answered or timed out. DownloadLinTable uses the same
// helpers separately, so that it can show a frame's outcome later.
int WriteXFLASH(int count, uint16_t base, int offset, const uint16_t* table, int master) {
    WrittenFrame frame;
    frame.address = SendXFLASHFrame(count, base, offset, table, master);
    frame.master = master;
    frame.ok = WaitForReply(ReplyKind::Ordinary) == 1;
    ShowXFLASHOutcome(frame);
    return frame.ok ? 1 : 0;
}

namespace {

constexpr int kStopAfterFailuresInARow = 3;

bool downloadRunning = false;
bool abortRequested = false;

// Counts one frame's outcome; true when the download must stop here.
bool MustStop(bool ok, int* failuresInARow) {
    *failuresInARow = ok ? 0 : *failuresInARow + 1;
    // One success resets the count: two failures, a success and another failure leave it at 1, and
    // the download goes on.
    return abortRequested || *failuresInARow >= kStopAfterFailuresInARow;
}

}  // namespace

bool FlashDownloadRunning() { return downloadRunning; }

// The request is only noted here, and the download sees it at its next MustStop. If it comes
// during the pause after an erase, one more frame still goes out. Without a running download it
// has no effect, and each download clears the flag at its start.
void AbortFlashDownload() {
    if (downloadRunning) abortRequested = true;
}

namespace {

struct Download {
    int failed = 0;  // erases and blocks that went unacknowledged
    bool aborted = false;
};

Download DownloadLinTable(int master) {
    const uint16_t* table = master ? linArrayA : linArrayB;
    const char* sensor = master ? "master" : "slave";
    const int blocks = kXFTableWords / kXFWordsPerFrame;
    downloadRunning = true;
    abortRequested = false;

    // With the cable pulled every frame would wait out its time-out (minutes for the
    // whole table); a few failures in a row end the download instead.
    int failedErases = 0, failedBlocks = 0, inARow = 0, written = 0;
    bool stopped = false;
    // All pages are erased before the first block is written. When this loop stops early, the
    // write loop does not run at all.
    for (uint16_t page = kXFTableBase; page <= 0x1900 && !stopped; page += 0x100) {
        const bool ok = ClearXFPAGE(page, master) == 1;
        if (!ok) ++failedErases;
        // The count of failures in a row carries over into the write loop: two failed erases at
        // the end and a failed first block together stop the download.
        stopped = MustStop(ok, &inARow);
        if (!stopped) Delay(0.1);
    }
    // A frame's outcome is shown once the next frame has gone: the texts and the progress
    // bar are the same, in the same order, but the line does not wait for them.
    WrittenFrame shown;
    bool toShow = false;
    for (int k = 0; k < blocks && !stopped; ++k) {
        WrittenFrame frame;
        frame.master = master;
        frame.address =
            SendXFLASHFrame(kXFWordsPerFrame, kXFTableBase, kXFWordsPerFrame * k, table, master);
        // The previous frame's outcome is shown while the present one is already on its way, which
        // uses the time the reply takes.
        if (toShow) ShowXFLASHOutcome(shown);
        frame.ok = WaitForReply(ReplyKind::Ordinary) == 1;
        frame.ok ? ++written : ++failedBlocks;
        stopped = MustStop(frame.ok, &inARow);
        shown = frame;
        toShow = true;
    }
    // The last frame sent has no successor to show it, whether the loop ran to its end or stopped.
    if (toShow) ShowXFLASHOutcome(shown);
    // Copied before the flags are reset, since both the text and the result below depend on it.
    const bool aborted = abortRequested;
    downloadRunning = false;
    abortRequested = false;

    // A later block's success text must not hide a gap in the table. timeout_flag stays
    // as the last frame left it: a timer recorder waiting on it must not stall.
    char buf[96];
    if (stopped) {
        std::snprintf(buf, sizeof buf, "XF-%s-table %s: %d of %d blocks not written!", sensor,
                      aborted ? "ABORTED" : "STOPPED", blocks - written, blocks);
        StatusAbout(StatusScope::Calibration, buf);
        // After a stop, blocks that were never sent count as failed too: with 40 of 100 blocks
        // written and 2 failed erases the result is 62.
        return {failedErases + blocks - written, aborted};
    }
    if (failedErases || failedBlocks) {
        std::snprintf(buf, sizeof buf, "XF-%s-table ERROR: %d of %d blocks, %d of 8 erases failed!",
                      sensor, failedBlocks, blocks, failedErases);
        StatusAbout(StatusScope::Calibration, buf);
    }
    return {failedErases + failedBlocks, false};
}

}  // namespace

// Returns the number of failures, so 0 means that the whole table was written.
int WriteXFLinTable(int master) { return DownloadLinTable(master).failed; }

Outcome WriteLinearisationTable(int master) {
    const Download done = DownloadLinTable(master);
    if (done.failed == 0) return {};
    // Whenever something failed, DownloadLinTable sets its summary last, so szStatus holds that
    // summary here.
    return {done.aborted ? OutcomeKind::Cancelled : OutcomeKind::TimedOut, szStatus};
}

}  // namespace kvex
