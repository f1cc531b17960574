// 36-byte frames, the receive callback and the generic reply wait.
#pragma once

#include <cstdint>

constexpr int kFrameLen = 36;

// Builds a request in szWriteBuf: sync 0x0055, command, index, then words 0..14
// of `words`, each high byte first. Does not send.
void FillTxBuf(uint16_t command, uint16_t index, const uint16_t words[16]);

// Unpacks szReadBuf into pp. Returns 8, 18 or 19 for a measurement reply (16 words
// from byte 4), 1 for any other reply (15 words from byte 6).
int GetRxBuf36();

// The serial receive callback: on the notify-count event reads one frame, unpacks
// it, sets rx_flag/graph_flag/timeout_flag and discards the rest of the input.
void RX_Receive_Function(int port, int eventWord, void* callbackData);

// Installs / removes RX_Receive_Function on the open port.
void InstallRxCallback();
void RemoveRxCallback();

// Waits for any reply (rx_flag != 0) up to TIMEOUT, dispatching events.
// Sets "Timeout-RS-232..." on time-out. Returns rx_flag.
int WaitRxFull();

// Sends the frame in szWriteBuf (36 bytes) on the open port.
int SendTxBuf();

// One ordinary transaction: flush both queues, clear flags, FillTxBuf + send,
// wait until rx_flag == `awaited` or TIMEOUT. On time-out sets szStatus to
// `timeoutText` and timeout_flag = 1. Returns 1 on a reply, 0 on time-out.
int Transact(uint16_t command, uint16_t index, const uint16_t words[16], int awaited = 1,
             const char* timeoutText = "Timeout-RS-232...");

// Waits until rx_flag == awaited or TIMEOUT passes (flags already cleared, frame sent).
// Returns 1 on a reply, 0 on time-out (timeout_flag set, status text not touched).
int WaitForReply(int awaited);
