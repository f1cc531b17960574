// Measurement replies into the measured values; the video block transfer.
#include "link/measurement.h"

#include <algorithm>
#include <cstring>

#include "core/records.h"
#include "link/com232.h"
#include "link/frame.h"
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

namespace {
bool stopFromTimeout = false;
}  // namespace

bool StopFlagFromSampleTimeout() { return stopFromTimeout; }

int PushGETRAW(int command) {
    stopFromTimeout = false;
    FlushBoth(rs232port);
    parameter.command = static_cast<uint16_t>(command);
    parameter.index = 0;
    FillTxBuf(static_cast<uint16_t>(command), 0, pp);
    graph_flag = 0;
    rx_flag = 0;
    if (SendFrame(rs232port, szWriteBuf) == kFrameLen) {
        SetStatus("Line Ok!");
        ShowStatusBothFaces();
    }
    ReplyWait wait;
    wait.awaited = Awaited::RunSample;
    wait.since = Timer();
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

int ReadData64(int firstSample, int selector) {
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

    const char* waiting = firstSample == 0    ? "Waiting for Data[64] Block 0 ..."
                          : firstSample == 64 ? "Waiting for Data[64] Block 1 ..."
                                              : "Waiting for Data[64] Block x ...";
    StatusActive(waiting);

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

    int result = 0;
    if (got == kBlockBytes) {
        SetStatus("Data[64] block received!");
        uint16_t* buf = selector == 1 ? adcbufB : adcbufA;
        for (int i = 0; i < kBlockSamples; ++i) {
            int pos = firstSample + i;
            if (pos < 0 || pos >= MAXPOINT) continue;
            buf[pos] = static_cast<uint16_t>((szReadBuf[2 * i] << 8) | szReadBuf[2 * i + 1]);
        }
        result = 1;
    } else if (stop_flag == 1) {
        SetStatus("RS232 data-transfer stopped!");
    } else {
        timeout_flag = 1;
        SetStatus("Timeout-RS232 while reading 64 data-words!");
        Events().StatusAlarm();
    }
    ShowStatusActive();
    return result;
}

int ReadSample(int command) {
    const int kind = PushGETRAW(command);
    if (kind != Code(Command::RawMeasurement) && kind != Code(Command::MeasuredValues)) return 0;
    CopyPPtoRAWVars(command);
    Events().SampleReceived(command);
    return kind;
}

int ReadVideoCycle(int command) {
    if (!ReadSample(command)) return 0;

    RemoveRxCallback();
    FlushBoth(rs232port);
    const bool blocks = ReadData64(0, 0) > 0 && ReadData64(64, 0) > 0 && ReadData64(0, 1) > 0 &&
                        ReadData64(64, 1) > 0;
    if (!blocks) return 0;
    InstallRxCallback();
    Events().VideoCycleReceived();
    return 1;
}

}  // namespace kvex
