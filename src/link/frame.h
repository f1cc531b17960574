// 36-byte frames, the receive callback and the generic reply wait.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/records.h"
#include "link/command.h"

namespace kvex {

constexpr int kFrameLen = 36;

// A 16-bit word at `at`, high byte first, as frames and blocks carry it.
inline void PutFrameWord(uint8_t* at, uint16_t w) {
    at[0] = static_cast<uint8_t>(w >> 8);
    at[1] = static_cast<uint8_t>(w & 0xFF);
}
inline uint16_t GetFrameWord(const uint8_t* at) {
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

// A 32-bit value in words[at], words[at + 1], high word first (parameter and calibration
// sets).
void PutHigh32(uint16_t* words, int at, int32_t value);
int32_t GetHigh32(const uint16_t* words, int at);

// Empties both queues of the port before a request. The rest of a raw block that was cut
// short (NoteBlockCutShort) is awaited first, so that it cannot answer the request.
void FlushBoth(int port);

// A raw block request ended early (STOP) with `missingBytes` still to come; request sent
// at `requestTime`, last byte seen at `lastByte`.
void NoteBlockCutShort(int missingBytes, double requestTime, double lastByte);

// ---- the codec: bytes in, bytes out, no state --------------------------------------------

using Frame = std::array<uint8_t, kFrameLen>;

// A request: sync 0x0055, command, index, then words 0..14 of `words`, each high byte
// first.
Frame EncodeFrame(uint16_t command, uint16_t index, const uint16_t words[16]);
inline Frame EncodeFrame(Command command, uint16_t index, const uint16_t words[16]) {
    return EncodeFrame(Code(command), index, words);
}

// A reply as its command word lays it out. The sync word is not judged here: only the
// line check looks at it.
struct Reply {
    ReplyKind kind = ReplyKind::None;  // None: fewer bytes than a frame
    uint16_t sync = 0;
    uint16_t command = 0;
    uint16_t index = 0;  // ordinary replies; a measurement reply has data word 0 there
    // A measurement reply's 16 data words from byte 4; an ordinary reply's 15 from byte 6
    // (word 15 is then not part of the reply and left zero).
    std::array<uint16_t, 16> words{};
    int wordCount = 0;
};

// The kind of reply a command word makes: a measurement reply for 8, 18 and 19, an
// ordinary one for any other word.
ReplyKind ReplyKindOf(uint16_t command);

// Decodes `length` bytes; fewer than a frame decode to ReplyKind::None, bytes beyond the
// frame are not looked at.
Reply DecodeFrame(const uint8_t* bytes, size_t length);

// The reply's data words into a payload: 16 words for a measurement reply, words 0..14
// for an ordinary one (word 15 keeps its value); nothing for no reply.
void UnpackReply(const Reply& reply, uint16_t payload[16]);

// True when a reply frame answers `request`: the same command word, and the same index
// where the reply echoes it (not for measurement replies and the hardware
// identification). The line check takes any frame.
bool ReplyBelongsToRequest(const uint8_t* reply, const uint8_t* request);

// ---- the receive path and the waits -------------------------------------------------

// The last reply the receive callback took for the request awaited.
const Reply& LastReply();

// For modes in which the sensor sends by itself: replies with `command` are taken
// although no request was sent (the request awaited becomes a bare header).
void AwaitUnrequested(uint16_t command);
inline void AwaitUnrequested(Command command) { AwaitUnrequested(Code(command)); }

// How many complete frames the receive callback has dropped as answering no request of
// ours (a running loop compares it across a dispatch).
int StrayFrames();

// Called while a loop awaits a reply: less than a frame that has stopped arriving is a
// torn reply. It is thrown away (counted as a stray frame) so that the next frame starts
// on a boundary and the loop can ask again at once. True when it did so.
bool DropTornFrame(int port);

// One event pass of a loop that must look again at `deadline` (on the Timer clock): it
// sleeps no longer than that, and, when the loop calls DropTornFrame after its passes
// (`watchTorn`), no longer than until the partial frame it last saw would count as torn.
// Anything that happens (bytes, a click, STOP, a timer) ends the pass at once.
void ProcessEventsUntil(double deadline, bool watchTorn);

// The serial receive callback: on the notify-count event reads the frames waiting,
// takes the one that answers the request awaited (szReadBuf, pp, rx_flag, graph_flag,
// timeout_flag and LastReply), and then discards the rest of the input.
void RX_Receive_Function(int port, int eventWord, void* callbackData);

// The open port's device went away: says "sensor port lost - reconnect" on every status
// line, ends a running loop as STOP does and reports LinkState::PortLost, once per open.
void NotePortLost(int port);
bool PortLost();
void ClearPortLost();  // a port was opened

// Installs / removes RX_Receive_Function on the open port.
void InstallRxCallback();
void RemoveRxCallback();

// What ends a wait for a reply.
enum class Awaited {
    AnyReply,   // any reply that belongs to the request
    Kind,       // a reply of one kind (ReplyWait::kind)
    RunSample,  // a measurement reply of the RUN loops (8 or 18)
};

struct ReplyWait {
    Awaited awaited = Awaited::Kind;
    ReplyKind kind = ReplyKind::Ordinary;  // the ordinary reply unless told otherwise
    // The time the wait counts from (the request's send time, or the wait's start).
    double since = 0;
    // Whether exactly TIMEOUT already counts as late (otherwise only more than TIMEOUT).
    bool lateAtLimit = false;
    // On time-out: the status text to set (none when null) and whether to set timeout_flag.
    const char* timeoutText = nullptr;
    bool flagTimeout = false;
    // Whether a torn reply (cut short, then silence) sends the awaited request again.
    bool resendTorn = false;
};

// The one wait for a reply frame: dispatches events (the receive callback runs only
// there) until rx_flag holds an awaited reply or the time is up. Returns the kind taken,
// ReplyKind::None on time-out. Replies of another kind do not end the wait; frames
// answering no request of ours never reach rx_flag (StrayFrames counts them).
ReplyKind AwaitReply(const ReplyWait& wait);

// A raw block (video samples, the firmware text) read straight from the port, its
// receive callback off.
struct BlockWait {
    int blockBytes = 0;
    int port = 0;
    double since = 0;
    const char* timeoutText = nullptr;
    bool flagTimeout = false;
    // Whether stop_flag ends the wait; the rest of a block cut short that way is drained
    // before the next request (FlushBoth).
    bool endOnStop = false;
};

// Returns the bytes waiting on the port when the wait ended: blockBytes or more once the
// block is in (more is counted as a long frame), fewer on time-out or stop.
int AwaitBlock(const BlockWait& wait);

// Waits for any reply up to TIMEOUT, dispatching events. Sets "Timeout-RS-232..." on
// time-out. Returns the kind taken (None on time-out).
ReplyKind WaitRxFull();

// Sends `request` as the request awaited: the receive path takes only its replies, and
// its round-trip clock starts. It is kept in szWriteBuf. Returns what the port took.
int SendRequest(int port, const Frame& request);

// Writes a frame that awaits no reply (dummy frame, parameter writes) and counts it; the
// request awaited stays what it was, so a frame sent nested in a waiting transaction
// cannot make that one's reply a stranger. Returns what the port took.
int SendFrame(int port, const Frame& frame);

// A reply read for the request awaited, by the receive callback or by a direct read:
// counts it and its round trip (a sample is counted where it is taken,
// NoteSampleTaken). nullptr for a raw reply (a video block, the firmware text), which is
// counted without a look inside.
void NoteReplyTaken(const uint8_t* frame);

// One ordinary transaction: flush both queues, clear flags, send the request, wait until
// a reply of kind `awaited` or TIMEOUT. On time-out sets szStatus to `timeoutText` and
// timeout_flag = 1. Returns 1 on a reply, 0 on time-out.
int Transact(uint16_t command, uint16_t index, const uint16_t words[16],
             ReplyKind awaited = ReplyKind::Ordinary,
             const char* timeoutText = "Timeout-RS-232...");
// Transact in two halves, for a caller with work to do while the reply is on its way:
// the first flushes, clears the flags and sends; the second waits as Transact does.
void StartTransact(uint16_t command, uint16_t index, const uint16_t words[16]);
int FinishTransact(ReplyKind awaited = ReplyKind::Ordinary,
                   const char* timeoutText = "Timeout-RS-232...");

// Waits for a reply of kind `awaited` until TIMEOUT passes (flags already cleared,
// request sent). Returns 1 on a reply, 0 on time-out (timeout_flag set, status text not
// touched).
int WaitForReply(ReplyKind awaited);

}  // namespace kvex
