// 36-byte frames, the receive callback and the generic reply wait.
#pragma once

#include <cstdint>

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

// A 32-bit value in pp[word], pp[word + 1], high word first (parameter and
// calibration sets).
void PutHigh32(int word, int32_t value);
int32_t GetHigh32(int word);

// Empties both queues of the port before a request. The rest of a raw block that was cut
// short (NoteBlockCutShort) is awaited first, so that it cannot answer the request.
void FlushBoth(int port);

// A raw block request ended early (STOP) with `missingBytes` still to come; request sent
// at `requestTime`, last byte seen at `lastByte`.
void NoteBlockCutShort(int missingBytes, double requestTime, double lastByte);

// Builds a request in szWriteBuf: sync 0x0055, command, index, then words 0..14
// of `words`, each high byte first. Does not send.
void FillTxBuf(uint16_t command, uint16_t index, const uint16_t words[16]);
// The same frame into `buf`. Frames that await no reply (dummy frame, parameter writes)
// are built apart so that szWriteBuf keeps the request whose reply is awaited: one of
// them sent nested in a waiting transaction must not make its reply a stranger.
void FillFrame(uint8_t* buf, uint16_t command, uint16_t index, const uint16_t words[16]);
inline void FillTxBuf(Command command, uint16_t index, const uint16_t words[16]) {
    FillTxBuf(Code(command), index, words);
}
inline void FillFrame(uint8_t* buf, Command command, uint16_t index, const uint16_t words[16]) {
    FillFrame(buf, Code(command), index, words);
}

// Unpacks szReadBuf into pp. Returns 8, 18 or 19 for a measurement reply (16 words
// from byte 4), 1 for any other reply (15 words from byte 6).
int GetRxBuf36();

// True when a reply frame answers the request in szWriteBuf: the same command word, and
// the same index where the reply echoes it (not for measurement replies and the
// hardware identification). The line check takes any frame.
bool ReplyBelongsToRequest(const uint8_t* frame);

// For modes in which the sensor sends by itself: replies with `command` are taken
// although no request was sent.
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
// unpacks the one that answers the request in szWriteBuf (rx_flag/graph_flag/
// timeout_flag), and then discards the rest of the input.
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
    AnyReply,   // any reply that belongs to the request (rx_flag != 0)
    Kind,       // a reply of one kind (rx_flag == ReplyWait::kind)
    RunSample,  // a measurement reply of the RUN loops (rx_flag 8 or 18)
    Block,      // a raw block of ReplyWait::blockBytes, read straight from the port
};

struct ReplyWait {
    Awaited awaited = Awaited::Kind;
    int kind = 1;  // the ordinary reply unless told otherwise
    // The time the wait counts from (the request's send time, or the wait's start).
    double since = 0;
    // Whether exactly TIMEOUT already counts as late (otherwise only more than TIMEOUT).
    bool lateAtLimit = false;
    // On time-out: the status text to set (none when null) and whether to set timeout_flag.
    const char* timeoutText = nullptr;
    bool flagTimeout = false;
    // Whether a torn reply (cut short, then silence) sends the request in szWriteBuf again.
    bool resendTorn = false;
    // Awaited::Block: the block's size, the port it comes on (its receive callback off),
    // and whether stop_flag ends the wait; the rest of a block cut short that way is
    // drained before the next request (FlushBoth).
    int blockBytes = 0;
    int port = 0;
    bool endOnStop = false;
};

// The one wait for a reply: dispatches events (the receive callback runs only there)
// until rx_flag holds an awaited reply or the time is up. Returns rx_flag on the reply,
// 0 on time-out. Replies of another kind do not end the wait; frames answering no
// request of ours never reach rx_flag (StrayFrames counts them).
// Awaited::Block returns the bytes waiting on the port when the wait ended: blockBytes or
// more once the block is in (more is counted as a long frame), fewer on time-out or stop.
int AwaitReply(const ReplyWait& wait);

// Waits for any reply (rx_flag != 0) up to TIMEOUT, dispatching events.
// Sets "Timeout-RS-232..." on time-out. Returns rx_flag.
int WaitRxFull();

// Sends the frame in szWriteBuf (36 bytes) on the open port.
int SendTxBuf();

// Writes a 36-byte frame and counts it; a frame from szWriteBuf starts the round-trip
// clock of its reply. Returns what the port took.
int SendFrame(int port, const uint8_t* frame);

// A reply read for the request in szWriteBuf, by the receive callback or by a direct
// read: counts it and its round trip (a sample is counted where it is taken,
// NoteSampleTaken). nullptr for a raw reply (a video block, the firmware text), which is
// counted without a look inside.
void NoteReplyTaken(const uint8_t* frame);

// One ordinary transaction: flush both queues, clear flags, FillTxBuf + send,
// wait until rx_flag == `awaited` or TIMEOUT. On time-out sets szStatus to
// `timeoutText` and timeout_flag = 1. Returns 1 on a reply, 0 on time-out.
int Transact(uint16_t command, uint16_t index, const uint16_t words[16], int awaited = 1,
             const char* timeoutText = "Timeout-RS-232...");
// Transact in two halves, for a caller with work to do while the reply is on its way:
// the first flushes, clears the flags and sends; the second waits as Transact does.
void StartTransact(uint16_t command, uint16_t index, const uint16_t words[16]);
int FinishTransact(int awaited = 1, const char* timeoutText = "Timeout-RS-232...");

// Waits until rx_flag == awaited or TIMEOUT passes (flags already cleared, frame sent).
// Returns 1 on a reply, 0 on time-out (timeout_flag set, status text not touched).
int WaitForReply(int awaited);

}  // namespace kvex
