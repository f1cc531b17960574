// Measurement replies into the measured values; the video block transfer.
#include "link/measurement.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/records.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "platform/platform_loop.h"
#include "platform/platform_serial.h"

namespace kvex {

namespace {

constexpr int kBlockBytes = 128;
constexpr int kBlockSamples = 64;

// Measurement replies carry 32-bit values low word first.
int32_t Low32(int word) {
    return static_cast<int32_t>(pp[word] | (static_cast<uint32_t>(pp[word + 1]) << 16));
}

}  // namespace

void CopyPPtoRAWVars(int command) {
    switch (command) {
        case Code(Command::RawMeasurement):
            Aval = pp[0];
            Bval = pp[1];
            Mvalue = pp[2];
            umValue = Low32(3);
            poti = pp[5];
            edcntA = pp[6];
            edcntB = pp[7];
            peakwA = pp[8];
            peakwB = pp[9];
            dynpowA = pp[10];
            dynpowB = pp[11];
            parameter.PARA1.TeachValue = pp[12];
            parameter.PARA2.TeachValue = pp[13];
            instate = pp[15];
            break;
        case Code(Command::MeasuredValues):
            umValA = Low32(0);
            umValB = Low32(2);
            umValue = Low32(4);
            umTeachA = Low32(6);
            umTeachB = Low32(8);
            umMax = Low32(10);
            umMin = Low32(12);
            break;
        case Code(Command::RecorderValues):
            umValA = Low32(0);
            umValB = Low32(2);
            umValue = Low32(4);
            edcntA = pp[6];
            edcntB = pp[7];
            Aval = pp[8];
            Bval = pp[9];
            Mvalue = pp[10];
            break;
        default:
            break;
    }
}

void TakeSampleReply(int command) {
    CopyPPtoRAWVars(command);
    NoteSampleTaken(command);
}

void NoteSampleTaken(int command) {
    CountSample();
    Events().SampleReceived(command);
}

namespace {

bool stopFromTimeout = false;
double measurementSentAt = 0;

// A measurement request on its way: the first half of PushGETRAW.
void SendGETRAW(int command) {
    stopFromTimeout = false;
    FlushBoth(rs232port);
    parameter.command = static_cast<uint16_t>(command);
    parameter.index = 0;
    FillTxBuf(static_cast<uint16_t>(command), 0, pp);
    graph_flag = 0;
    rx_flag = 0;
    measurementSentAt = Timer();
    if (SendFrame(rs232port, szWriteBuf) == kFrameLen) {
        SetStatus("Line Ok!");
        ShowStatusBothFaces();
    }
}

// The second half: the wait for the reply, counted from the request.
int AwaitGETRAW() {
    ReplyWait wait;
    wait.awaited = Awaited::RunSample;
    wait.since = measurementSentAt;
    wait.timeoutText = "Timeout RS232-Line!";
    wait.resendTorn = true;  // a torn reply is asked for again; the wait keeps its start
    const int kind = AwaitReply(wait);
    if (kind == 0) {
        ShowStatusBothFaces();
        stopFromTimeout = stop_flag == 0;
        stop_flag = 1;
        Events().MeasurementTimedOut();
    }
    return kind;
}

// The reply to a measurement request taken into the measured values.
int TakeSample(int command, int kind) {
    if (kind != Code(Command::RawMeasurement) && kind != Code(Command::MeasuredValues)) return 0;
    TakeSampleReply(command);
    return kind;
}

// A video block request on its way: ReadData64 up to the write.
void SendBlockRequest(int firstSample, int selector) {
    parameter.command = Code(Command::VideoBlock);
    timeout_flag = 0;
    FlushBoth(rs232port);

    std::memset(szWriteBuf, 0, kFrameLen);
    szWriteBuf[0] = static_cast<uint8_t>(parameter.sync >> 8);
    szWriteBuf[1] = static_cast<uint8_t>(parameter.sync & 0xFF);
    szWriteBuf[2] = 0;
    szWriteBuf[3] = 9;
    szWriteBuf[4] = static_cast<uint8_t>((firstSample >> 8) & 0xFF);
    szWriteBuf[5] = static_cast<uint8_t>(firstSample & 0xFF);
    szWriteBuf[6] = static_cast<uint8_t>((selector >> 8) & 0xFF);
    szWriteBuf[7] = static_cast<uint8_t>(selector & 0xFF);
    SendFrame(rs232port, szWriteBuf);
}

void ShowBlockAwaited(int firstSample) {
    StatusActive(firstSample == 0    ? "Waiting for Data[64] Block 0 ..."
                 : firstSample == 64 ? "Waiting for Data[64] Block 1 ..."
                                     : "Waiting for Data[64] Block x ...");
}

// The wait for a requested block and its outcome in szStatus (not shown yet).
int TakeBlock(int firstSample, int selector) {
    ReplyWait wait;
    wait.awaited = Awaited::Block;
    wait.blockBytes = kBlockBytes;
    wait.port = rs232port;
    wait.since = Timer();
    wait.timeoutText = "Timeout-RS-232 while reading 64 data-words!";
    wait.flagTimeout = true;
    wait.endOnStop = true;
    const int waitingBytes = AwaitReply(wait);

    // Never more than the receive buffer holds; a longer answer is rejected anyway.
    const int toRead = std::min(waitingBytes, kBufSize);
    const int got = toRead > 0 ? ComRd(rs232port, szReadBuf, toRead) : 0;

    if (got == kBlockBytes) {
        SetStatus("Data[64] block received!");
        uint16_t* buf = selector == 1 ? adcbufB : adcbufA;
        for (int i = 0; i < kBlockSamples; ++i) {
            int pos = firstSample + i;
            if (pos < 0 || pos >= MAXPOINT) continue;
            buf[pos] = static_cast<uint16_t>((szReadBuf[2 * i] << 8) | szReadBuf[2 * i + 1]);
        }
        return 1;
    }
    if (stop_flag == 1) {
        SetStatus("RS232 data-transfer stopped!");
    } else {
        timeout_flag = 1;
        SetStatus("Timeout-RS232 while reading 64 data-words!");
        Events().StatusAlarm();
    }
    return 0;
}

}  // namespace

bool StopFlagFromSampleTimeout() { return stopFromTimeout; }

int PushGETRAW(int command) {
    SendGETRAW(command);
    return AwaitGETRAW();
}

int ReadData64(int firstSample, int selector) {
    SendBlockRequest(firstSample, selector);
    ShowBlockAwaited(firstSample);
    const int result = TakeBlock(firstSample, selector);
    ShowStatusActive();
    return result;
}

int ReadSample(int command) { return TakeSample(command, PushGETRAW(command)); }

void StartVideoCycle(int command) { SendGETRAW(command); }

int FinishVideoCycle(int command) {
    if (!TakeSample(command, AwaitGETRAW())) return 0;

    RemoveRxCallback();
    FlushBoth(rs232port);
    // Master's two blocks, then the slave's; each block's request leaves as soon as the
    // one before is in, and the texts about that one follow it (in the same order).
    const struct { int firstSample, selector; } blocks[] = {{0, 0}, {64, 0}, {0, 1}, {64, 1}};
    SendBlockRequest(blocks[0].firstSample, blocks[0].selector);
    ShowBlockAwaited(blocks[0].firstSample);
    for (size_t i = 0; i < std::size(blocks); ++i) {
        const bool ok = TakeBlock(blocks[i].firstSample, blocks[i].selector) == 1;
        const bool next = ok && i + 1 < std::size(blocks);
        if (next) SendBlockRequest(blocks[i + 1].firstSample, blocks[i + 1].selector);
        ShowStatusActive();
        if (!ok) return 0;
        if (next) ShowBlockAwaited(blocks[i + 1].firstSample);
    }
    InstallRxCallback();
    Events().VideoCycleReceived();
    return 1;
}

int ReadVideoCycle(int command) {
    StartVideoCycle(command);
    return FinishVideoCycle(command);
}

}  // namespace kvex
