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
static_assert(VideoCycle::kSamples == MAXPOINT, "a video cycle holds the video buffers");

}  // namespace

Sample SampleOfRecords() {
    Sample s;
    s.master = {Aval, edcntA, peakwA, dynpowA, parameter.PARA1.TeachValue, umValA, umTeachA};
    s.slave = {Bval, edcntB, peakwB, dynpowB, parameter.PARA2.TeachValue, umValB, umTeachB};
    s.evaluatedPixel = Mvalue;
    s.umValue = umValue;
    s.umMax = umMax;
    s.umMin = umMin;
    s.poti = poti;
    s.instate = instate;
    return s;
}

Sample DecodeSample(int command, const uint16_t words[16], const Sample& before) {
    Sample s = before;
    s.command = command;
    // Measurement replies carry 32-bit values low word first.
    auto low32 = [words](int w) {
        return static_cast<int32_t>(words[w] | (static_cast<uint32_t>(words[w + 1]) << 16));
    };
    switch (command) {
        case Code(Command::RawMeasurement):
            s.master.edge = words[0];
            s.slave.edge = words[1];
            s.evaluatedPixel = words[2];
            s.umValue = low32(3);
            s.poti = words[5];
            s.master.edges = words[6];
            s.slave.edges = words[7];
            s.master.peakWidth = words[8];
            s.slave.peakWidth = words[9];
            s.master.dynamicPower = words[10];
            s.slave.dynamicPower = words[11];
            s.master.teachPixel = words[12];
            s.slave.teachPixel = words[13];
            s.instate = words[15];
            break;
        case Code(Command::MeasuredValues):
            s.master.um = low32(0);
            s.slave.um = low32(2);
            s.umValue = low32(4);
            s.master.umTeach = low32(6);
            s.slave.umTeach = low32(8);
            s.umMax = low32(10);
            s.umMin = low32(12);
            break;
        case Code(Command::RecorderValues):
            s.master.um = low32(0);
            s.slave.um = low32(2);
            s.umValue = low32(4);
            s.master.edges = words[6];
            s.slave.edges = words[7];
            s.master.edge = words[8];
            s.slave.edge = words[9];
            s.evaluatedPixel = words[10];
            break;
        default:
            s.command = 0;
            break;
    }
    return s;
}

namespace {

// The link alone writes the measured values into the records, from the sample it took.
void StoreSample(const Sample& s) {
    Aval = s.master.edge;
    Bval = s.slave.edge;
    Mvalue = s.evaluatedPixel;
    umValue = s.umValue;
    umValA = s.master.um;
    umValB = s.slave.um;
    umTeachA = s.master.umTeach;
    umTeachB = s.slave.umTeach;
    umMax = s.umMax;
    umMin = s.umMin;
    edcntA = s.master.edges;
    edcntB = s.slave.edges;
    peakwA = s.master.peakWidth;
    peakwB = s.slave.peakWidth;
    dynpowA = s.master.dynamicPower;
    dynpowB = s.slave.dynamicPower;
    parameter.PARA1.TeachValue = s.master.teachPixel;
    parameter.PARA2.TeachValue = s.slave.teachPixel;
    poti = s.poti;
    instate = s.instate;
}

}  // namespace

Sample CopyPPtoRAWVars(int command) {
    Sample s = DecodeSample(command, pp, SampleOfRecords());
    if (s.command == 0) return s;
    s.takenAt = Timer();
    StoreSample(s);
    return s;
}

Sample TakeSampleReply(int command) {
    const Sample s = CopyPPtoRAWVars(command);
    NoteSampleTaken(s);
    return s;
}

void NoteSampleTaken(const Sample& sample) {
    CountSample();
    Events().SampleReceived(sample);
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
    const Frame request = EncodeFrame(static_cast<uint16_t>(command), 0, pp);
    graph_flag = 0;
    rx_flag = ReplyKind::None;
    measurementSentAt = Timer();
    if (SendRequest(rs232port, request) == kFrameLen) {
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
    const ReplyKind kind = AwaitReply(wait);
    if (kind == ReplyKind::None) {
        ShowStatusBothFaces();
        stopFromTimeout = stop_flag == 0;
        stop_flag = 1;
        Events().MeasurementTimedOut();
    }
    return static_cast<int>(kind);
}

// The reply to a measurement request taken into the measured values.
int TakeSample(int command, int kind, Sample* taken) {
    if (kind != Code(Command::RawMeasurement) && kind != Code(Command::MeasuredValues)) return 0;
    const Sample s = TakeSampleReply(command);
    if (taken) *taken = s;
    return kind;
}

// A video block request on its way: ReadData64 up to the write.
void SendBlockRequest(int firstSample, int selector) {
    parameter.command = Code(Command::VideoBlock);
    timeout_flag = 0;
    FlushBoth(rs232port);

    // Built by hand: the sync word is the record's, and words 1 to 14 go as zero.
    Frame request{};
    PutFrameWord(request.data(), parameter.sync);
    PutFrameWord(request.data() + 2, Code(Command::VideoBlock));
    PutFrameWord(request.data() + 4, static_cast<uint16_t>(firstSample));
    PutFrameWord(request.data() + 6, static_cast<uint16_t>(selector));
    SendRequest(rs232port, request);
}

void ShowBlockAwaited(int firstSample) {
    StatusActive(firstSample == 0    ? "Waiting for Data[64] Block 0 ..."
                 : firstSample == 64 ? "Waiting for Data[64] Block 1 ..."
                                     : "Waiting for Data[64] Block x ...");
}

// The wait for a requested block and its outcome in szStatus (not shown yet).
int TakeBlock(int firstSample, int selector) {
    BlockWait wait;
    wait.blockBytes = kBlockBytes;
    wait.port = rs232port;
    wait.since = Timer();
    wait.timeoutText = "Timeout-RS-232 while reading 64 data-words!";
    wait.flagTimeout = true;
    wait.endOnStop = true;
    const int waitingBytes = AwaitBlock(wait);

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

namespace {
double recorderSentAt = 0;
int straysBeforeRecorderRequest = 0;
const char* const kRecorderTimeoutText = "Timeout-RS-232...";
}  // namespace

void SendRecorderRequest(const uint16_t words[16]) {
    FlushBoth(rs232port);
    const Frame request = EncodeFrame(Command::RecorderValues, 0, words);
    rx_flag = ReplyKind::None;
    graph_flag = 0;
    straysBeforeRecorderRequest = StrayFrames();
    SendRequest(rs232port, request);
    recorderSentAt = Timer();
}

Outcome AwaitRecorderValues(Sample* sample) {
    // The receive path takes the reply: frames that answer no request and junk behind
    // a reply are dropped and counted there, as for every other exchange.
    ReplyWait wait;
    wait.kind = ReplyKind::RecorderValues;
    wait.since = recorderSentAt;
    const bool replied = AwaitReply(wait) != ReplyKind::None;
    // Something came but no reply to us (a torn reply, another command's frame): the line
    // is alive, so this is a bad reply, not silence.
    const bool heardOther =
        StrayFrames() != straysBeforeRecorderRequest || GetInQLen(rs232port) > 0;
    rx_flag = ReplyKind::None;
    graph_flag = 0;
    FlushBoth(rs232port);
    if (replied) {
        const Sample taken = TakeSampleReply(Code(Command::RecorderValues));
        if (sample) *sample = taken;
        return {OutcomeKind::Ok, {}};
    }
    if (heardOther) return {OutcomeKind::WrongReply, kRecorderTimeoutText};
    Events().MeasurementTimedOut();
    return {OutcomeKind::TimedOut, kRecorderTimeoutText};
}

Outcome RequestRecorderValues(const uint16_t words[16], Sample* sample) {
    SendRecorderRequest(words);
    return AwaitRecorderValues(sample);
}

Outcome RefreshRawValues(const uint16_t words[16]) {
    const int raw = Code(Command::RawMeasurement);
    if (!Transact(static_cast<uint16_t>(raw), 0, words, ReplyKind::RawMeasurement)) {
        Events().MeasurementTimedOut();
        return {OutcomeKind::TimedOut, szStatus};
    }
    CopyPPtoRAWVars(raw);
    return {OutcomeKind::Ok, {}};
}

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

int ReadSample(int command, Sample* taken) {
    return TakeSample(command, PushGETRAW(command), taken);
}

void StartVideoCycle(int command) { SendGETRAW(command); }

int FinishVideoCycle(int command) {
    if (!TakeSample(command, AwaitGETRAW(), nullptr)) return 0;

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
    VideoCycle cycle;
    std::copy(adcbufA, adcbufA + MAXPOINT, cycle.master);
    std::copy(adcbufB, adcbufB + MAXPOINT, cycle.slave);
    std::copy(xArray8, xArray8 + MAXPOINT, cycle.pixel);
    cycle.fullScale = ADCMAX;
    Events().VideoCycleReceived(cycle);
    return 1;
}

int ReadVideoCycle(int command) {
    StartVideoCycle(command);
    return FinishVideoCycle(command);
}

Outcome ReadVideo(int command) {
    timeout_flag = 0;
    if (ReadVideoCycle(command) == 1) return {OutcomeKind::Ok, szStatus};
    OutcomeKind kind = OutcomeKind::TimedOut;
    if (PortLost())
        kind = OutcomeKind::PortLost;
    else if (stop_flag == 1 && !StopFlagFromSampleTimeout() && timeout_flag == 0)
        kind = OutcomeKind::Cancelled;
    return {kind, szStatus};
}

}  // namespace kvex
