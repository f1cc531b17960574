#include "link/frame.h"

#include <algorithm>
#include <cstring>

#include "core/records.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "platform/platform_loop.h"
#include "platform/platform_serial.h"

namespace kvex {

namespace {

constexpr int kSyncWord = 0x0055;
constexpr int kReplySyncWord = 0x00AA;
constexpr int kNotifyCount = kFrameLen;
constexpr int kEventChar = 0x55;

}  // namespace

void PutHigh32(uint16_t* words, int at, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    words[at] = static_cast<uint16_t>(v >> 16);
    words[at + 1] = static_cast<uint16_t>(v & 0xFFFF);
}

int32_t GetHigh32(const uint16_t* words, int at) {
    return static_cast<int32_t>((static_cast<uint32_t>(words[at]) << 16) | words[at + 1]);
}

namespace {

// A raw block the operator stopped is still arriving: how much of it, and since when.
struct CutShortBlock {
    int missing = 0;
    double requestTime = 0, lastByte = 0;
} cutShort;

// A block that stopped arriving for this long has ended.
constexpr double kBlockQuietGap = 0.1;
constexpr double kDrainPoll = 0.005;

// Reads the rest of a cut-short block to its end, or until the line has been quiet for a
// while, dispatching nothing, so that its tail answers no later request.
void DrainCutShortBlock(int port) {
    uint8_t scratch[kBufSize];
    int missing = cutShort.missing;
    double lastByte = cutShort.lastByte;
    const double requestTime = cutShort.requestTime;
    cutShort = CutShortBlock();
    for (;;) {
        const int waiting = std::min(GetInQLen(port), kBufSize);
        if (waiting > 0) {
            missing -= ComRd(port, scratch, waiting);
            lastByte = Timer();
        }
        if (missing <= 0 || Timer() - requestTime > TIMEOUT || Timer() - lastByte >= kBlockQuietGap)
            break;
        Delay(kDrainPoll);
    }
}

}  // namespace

void NoteBlockCutShort(int missingBytes, double requestTime, double lastByte) {
    cutShort.missing = missingBytes;
    cutShort.requestTime = requestTime;
    cutShort.lastByte = lastByte;
}

namespace {

// Whether the request awaited has had its reply taken, and when it
// went out: bytes still waiting when the next request flushes them are then the excess
// of a long frame, or, once the wait has run out, the torn start of a reply that never
// completed. Earlier (STOP) they are a reply we stopped waiting for: no fault.
bool replyTaken = true;
double requestSent = 0;

// Bytes left behind a taken frame, or a torn frame, are thrown away here.
void DiscardInput(int port) {
    if (GetInQLen(port) > 0) {
        if (replyTaken)
            CountBadFrame(BadFrame::Long);
        else if (Timer() - requestSent > TIMEOUT)
            CountBadFrame(BadFrame::Short);
    }
    FlushInQ(port);
}

}  // namespace

void FlushBoth(int port) {
    if (cutShort.missing > 0) DrainCutShortBlock(port);
    DiscardInput(port);
    FlushOutQ(port);
}

Frame EncodeFrame(uint16_t command, uint16_t index, const uint16_t words[16]) {
    Frame frame{};
    PutFrameWord(frame.data(), kSyncWord);
    PutFrameWord(frame.data() + 2, command);
    PutFrameWord(frame.data() + 4, index);
    for (int i = 0; i < 15; ++i) PutFrameWord(frame.data() + 6 + 2 * i, words[i]);
    return frame;
}

ReplyKind ReplyKindOf(uint16_t command) {
    return IsMeasurementReply(command) ? static_cast<ReplyKind>(command) : ReplyKind::Ordinary;
}

Reply DecodeFrame(const uint8_t* bytes, size_t length) {
    Reply reply;
    if (!bytes || length < static_cast<size_t>(kFrameLen)) return reply;
    reply.sync = GetFrameWord(bytes);
    reply.command = GetFrameWord(bytes + 2);
    reply.kind = ReplyKindOf(reply.command);
    if (reply.kind == ReplyKind::Ordinary) {
        reply.index = GetFrameWord(bytes + 4);
        reply.wordCount = 15;
        for (int i = 0; i < 15; ++i) reply.words[i] = GetFrameWord(bytes + 6 + 2 * i);
    } else {
        reply.wordCount = 16;
        for (int i = 0; i < 16; ++i) reply.words[i] = GetFrameWord(bytes + 4 + 2 * i);
    }
    return reply;
}

void UnpackReply(const Reply& reply, uint16_t payload[16]) {
    for (int i = 0; i < reply.wordCount; ++i) payload[i] = reply.words[i];
}

namespace {

uint16_t RequestCommand(const uint8_t* request) { return GetFrameWord(request + 2); }
uint16_t RequestIndex(const uint8_t* request) { return GetFrameWord(request + 4); }

// The word a reply of this peer starts with. Sensors answer with 0x00AA there, others
// with a word of their own; nothing but the line check holds a reply to it, so the word
// of the replies taken counts as this peer's.
uint16_t peerReplyWord = kReplySyncWord;

bool StartsReply(uint16_t word) { return word == kReplySyncWord || word == peerReplyWord; }

// Bytes at `at` (n of them, at least 2, fewer than 4 allowed) could start the header of
// a reply to `request`.
bool CouldStartReply(const uint8_t* at, int n, const uint8_t* request) {
    if (!StartsReply(GetFrameWord(at))) return false;
    if (n >= 4) return GetFrameWord(at + 2) == RequestCommand(request);
    return n < 3 || at[2] == (RequestCommand(request) >> 8);
}

// A frame that does not belong is often the tail of an earlier reply (or junk behind
// it) followed by the start of ours: shift to the first place where our header could
// begin and read the missing bytes. False when no such place exists or the bytes do not
// come.
bool Realign(int port, uint8_t* frame, const uint8_t* request) {
    // A whole reply to something else is dropped as it is; the next one starts behind it.
    if (StartsReply(GetFrameWord(frame))) return false;
    for (int at = 1; at <= kFrameLen - 2; ++at) {
        if (!CouldStartReply(frame + at, kFrameLen - at, request)) continue;
        CountBadFrame(BadFrame::Long);
        CountResync();
        std::memmove(frame, frame + at, static_cast<size_t>(kFrameLen - at));
        return ComRd(port, frame + kFrameLen - at, at) == at;
    }
    return false;
}

// A frame that answers no request: its kind for the counters. A start word that no
// reply of this peer has is a frame hit on the way; a whole reply with another command
// word answers something else.
void CountStranger(const uint8_t* frame, const uint8_t* request) {
    if (!StartsReply(GetFrameWord(frame)))
        CountBadFrame(BadFrame::Garbled);
    else if (GetFrameWord(frame + 2) != RequestCommand(request))
        CountBadFrame(BadFrame::WrongCommand);
    // The right command with another index is a late reply to an earlier request: it
    // is a stray, not a fault of the line.
}

int strayFrames = 0;

// A partial frame that has stopped growing for this long will not be completed: the
// sensor's frames leave in one piece, so a pause inside one means bytes were lost.
constexpr double kTornFrameGap = 0.1;
int tornBytes = 0;
double tornSince = 0;

}  // namespace

int StrayFrames() { return strayFrames; }

bool DropTornFrame(int port) {
    const int waiting = GetInQLen(port);
    if (waiting <= 0 || waiting >= kFrameLen) {
        tornBytes = 0;
        return false;
    }
    if (waiting != tornBytes) {
        tornBytes = waiting;
        tornSince = Timer();
        return false;
    }
    if (Timer() - tornSince < kTornFrameGap) return false;
    FlushInQ(port);
    tornBytes = 0;
    CountBadFrame(BadFrame::Short);
    CountResync();
    ++strayFrames;
    return true;
}

void ProcessEventsUntil(double deadline, bool watchTorn) {
    double look = deadline;
    if (watchTorn && tornBytes > 0) look = std::min(look, tornSince + kTornFrameGap);
    ProcessSystemEventsFor(look - Timer());
}

bool ReplyBelongsToRequest(const uint8_t* reply, const uint8_t* request) {
    const uint16_t asked = RequestCommand(request);
    // The line check judges any echo itself: a wrong one is its "bad reply".
    if (asked == Code(Command::LineCheck)) return true;
    const uint16_t command = GetFrameWord(reply + 2);
    if (command != asked) return false;
    return !ReplyEchoesIndex(command) || GetFrameWord(reply + 4) == RequestIndex(request);
}

namespace {
Reply lastReply;
}  // namespace

const Reply& LastReply() { return lastReply; }

void AwaitUnrequested(uint16_t command) {
    replyTaken = true;  // no request, so no round trip
    std::memset(szWriteBuf, 0, kFrameLen);
    PutFrameWord(szWriteBuf, kSyncWord);
    PutFrameWord(szWriteBuf + 2, command);
}

void RX_Receive_Function(int port, int eventWord, void*) {
    if (eventWord & LWRS_PORTLOST) {
        NotePortLost(port);
        return;
    }
    if (!(eventWord & LWRS_RECEIVE)) return;
    // Only a reply to the request last sent is unpacked: a late reply to an earlier
    // request, or bytes that were on the line before it, must not land in pp. Whole
    // frames are taken in order, so a nested command's reply queued right behind the
    // loop's still counts. The bound keeps a peer that never stops talking from holding
    // the callback.
    uint8_t frame[kFrameLen];
    bool took = false;
    for (int frames = 0; frames < kBufSize / kFrameLen; ++frames) {
        // A frame cut short (the port timed out) would mix new bytes with the previous
        // frame's tail; it is dropped instead of unpacked.
        const int got = ComRd(port, frame, kFrameLen);
        if (got != kFrameLen) {
            if (got > 0) CountBadFrame(BadFrame::Short);
            break;
        }
        bool belongs = ReplyBelongsToRequest(frame, szWriteBuf);
        for (int shifts = 0; !belongs && shifts < 4 && Realign(port, frame, szWriteBuf); ++shifts)
            belongs = ReplyBelongsToRequest(frame, szWriteBuf);
        if (belongs) {
            NoteReplyTaken(frame);
            std::memcpy(szReadBuf, frame, kFrameLen);
            lastReply = DecodeFrame(frame, kFrameLen);
            UnpackReply(lastReply, pp);
            rx_flag = lastReply.kind;
            graph_flag = 1;
            timeout_flag = 0;
            took = true;
        } else {
            CountStranger(frame, szWriteBuf);
            ++strayFrames;
        }
        if (GetInQLen(port) < kFrameLen) break;
    }
    // After a stray frame the start of the awaited reply may already wait: keep it.
    if (took) DiscardInput(port);
}

void InstallRxCallback() {
    InstallComCallback(rs232port, eventMask, kNotifyCount, kEventChar, RX_Receive_Function,
                       nullptr);
}

void RemoveRxCallback() {
    InstallComCallback(rs232port, eventMask, kNotifyCount, kEventChar, nullptr, nullptr);
    FlushInQ(rs232port);
}

namespace {

bool IsAwaited(const ReplyWait& wait, ReplyKind kind) {
    switch (wait.awaited) {
        case Awaited::AnyReply:
            return kind != ReplyKind::None;
        case Awaited::Kind:
            return kind == wait.kind;
        case Awaited::RunSample:
            return kind == ReplyKind::RawMeasurement || kind == ReplyKind::MeasuredValues;
    }
    return false;
}

bool Late(double since, bool atLimit) {
    const double elapsed = Timer() - since;
    return atLimit ? elapsed >= TIMEOUT : elapsed > TIMEOUT;
}

void TimedOut(const char* timeoutText, bool flagTimeout) {
    CountTimeout();
    if (timeoutText) SetStatus(timeoutText);
    if (flagTimeout) timeout_flag = 1;
}

}  // namespace

// A raw block has no frame to unpack: what counts is how many of its bytes wait. The
// dispatch comes before each look, as the block starts coming while the request leaves.
int AwaitBlock(const BlockWait& wait) {
    int waiting = 0;
    double lastByte = wait.since;
    for (;;) {
        ProcessSystemEvents();
        const int before = waiting;
        waiting = std::max(GetInQLen(wait.port), 0);
        if (waiting > before) lastByte = Timer();
        // A block that came in the last dispatch still counts, also past the limit.
        if (waiting >= wait.blockBytes) {
            NoteReplyTaken(nullptr);
            if (waiting > wait.blockBytes) CountBadFrame(BadFrame::Long);
            return waiting;
        }
        if (Late(wait.since, false)) {
            TimedOut(wait.timeoutText, wait.flagTimeout);
            return waiting;
        }
        if (wait.endOnStop && stop_flag == 1) {
            NoteBlockCutShort(wait.blockBytes - waiting, wait.since, lastByte);
            return waiting;
        }
    }
}

namespace {
void ResendRequest(int port);
}  // namespace

ReplyKind AwaitReply(const ReplyWait& wait) {
    for (;;) {
        // A reply that came in the last dispatch still counts, also past the limit.
        if (IsAwaited(wait, rx_flag)) return rx_flag;
        if (Late(wait.since, wait.lateAtLimit)) break;
        ProcessEventsUntil(wait.since + TIMEOUT, wait.resendTorn);
        if (wait.resendTorn && DropTornFrame(rs232port)) ResendRequest(rs232port);
    }
    TimedOut(wait.timeoutText, wait.flagTimeout);
    return ReplyKind::None;
}

ReplyKind WaitRxFull() {
    rx_flag = ReplyKind::None;
    ReplyWait wait;
    wait.awaited = Awaited::AnyReply;
    wait.since = Timer();
    wait.timeoutText = "Timeout-RS-232...";
    return AwaitReply(wait);
}

namespace {
bool portLost = false;
}  // namespace

void NotePortLost(int port) {
    if (portLost) return;
    portLost = true;
    // A running loop ends as on STOP: its requests would only go nowhere.
    stop_flag = 1;
    // A device that can say more (a device server's connection) says it.
    const std::string why = ComErrorDetail(port);
    SetStatus(why.empty() ? "sensor port lost - reconnect"
                          : "sensor port lost (" + why + ") - reconnect");
    Events().StatusText(StatusScope::All, szStatus);
    Events().ConnectionState(LinkState::PortLost, port);
}

bool PortLost() { return portLost; }

void ClearPortLost() { portLost = false; }

namespace {

int WriteFrame(int port, const uint8_t* frame) {
    const int written = ComWrt(port, frame, kFrameLen);
    if (written == kComErrPortLost) NotePortLost(port);
    if (written == kFrameLen) CountFrameSent();
    return written;
}

// Only the request awaited starts the round-trip clock; a nested frame keeps it.
int WriteRequest(int port) {
    const int written = WriteFrame(port, szWriteBuf);
    if (written == kFrameLen) {
        requestSent = Timer();
        replyTaken = false;
    }
    return written;
}

void ResendRequest(int port) { WriteRequest(port); }

}  // namespace

int SendRequest(int port, const Frame& request) {
    std::memcpy(szWriteBuf, request.data(), kFrameLen);
    return WriteRequest(port);
}

int SendFrame(int port, const Frame& frame) { return WriteFrame(port, frame.data()); }

void NoteReplyTaken(const uint8_t* frame) {
    CountFrameReceived();
    if (!replyTaken) RoundTrip((Timer() - requestSent) * 1000.0);
    replyTaken = true;
    if (!frame) return;
    // A reply the receive path took is no bad frame, whatever word it starts with.
    peerReplyWord = GetFrameWord(frame);
}

int WaitForReply(ReplyKind awaited) {
    // Success is the awaited reply itself, never just "not too late".
    ReplyWait wait;
    wait.kind = awaited;
    wait.since = Timer();
    wait.lateAtLimit = true;
    wait.flagTimeout = true;
    return AwaitReply(wait) != ReplyKind::None ? 1 : 0;
}

int Transact(uint16_t command, uint16_t index, const uint16_t words[16], ReplyKind awaited,
             const char* timeoutText) {
    StartTransact(command, index, words);
    return FinishTransact(awaited, timeoutText);
}

void StartTransact(uint16_t command, uint16_t index, const uint16_t words[16]) {
    FlushBoth(rs232port);
    timeout_flag = 0;
    rx_flag = ReplyKind::None;
    SendRequest(rs232port, EncodeFrame(command, index, words));
}

int FinishTransact(ReplyKind awaited, const char* timeoutText) {
    if (WaitForReply(awaited)) return 1;
    SetStatus(timeoutText ? timeoutText : "Timeout-RS-232...");
    timeout_flag = 1;
    return 0;
}

}  // namespace kvex
