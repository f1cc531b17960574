#include "link/frame.h"

#include "core/records.h"
#include "platform/platform.h"

namespace {

constexpr int kSyncWord = 0x0055;
constexpr int kNotifyCount = kFrameLen;
constexpr int kEventChar = 0x55;

bool isMeasurementCommand(int command) { return command == 8 || command == 18 || command == 19; }

}  // namespace

void PutHigh32(int word, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    pp[word] = static_cast<uint16_t>(v >> 16);
    pp[word + 1] = static_cast<uint16_t>(v & 0xFFFF);
}

int32_t GetHigh32(int word) {
    return static_cast<int32_t>((static_cast<uint32_t>(pp[word]) << 16) | pp[word + 1]);
}

void FlushBoth(int port) {
    FlushInQ(port);
    FlushOutQ(port);
}

void FillTxBuf(uint16_t command, uint16_t index, const uint16_t words[16]) {
    PutFrameWord(szWriteBuf, kSyncWord);
    PutFrameWord(szWriteBuf + 2, command);
    PutFrameWord(szWriteBuf + 4, index);
    for (int i = 0; i < 15; ++i) PutFrameWord(szWriteBuf + 6 + 2 * i, words[i]);
}

int GetRxBuf36() {
    int command = GetFrameWord(szReadBuf + 2);
    if (isMeasurementCommand(command)) {
        for (int i = 0; i < 16; ++i) pp[i] = GetFrameWord(szReadBuf + 4 + 2 * i);
        return command;
    }
    for (int i = 0; i < 15; ++i) pp[i] = GetFrameWord(szReadBuf + 6 + 2 * i);
    return 1;
}

void RX_Receive_Function(int port, int eventWord, void*) {
    if (!(eventWord & LWRS_RECEIVE)) return;
    // A command nested in a running loop (teach, reset) can find its reply queued
    // right behind the loop's: whole frames are unpacked in order, so the last one
    // counts, and only an incomplete tail is discarded. The bound keeps a peer that
    // never stops talking from holding the callback.
    for (int frames = 0; frames < kBufSize / kFrameLen; ++frames) {
        int got = ComRd(port, szReadBuf, kFrameLen);
        // A frame cut short (the port timed out) would mix new bytes with the previous
        // frame's tail; it is dropped instead of unpacked.
        if (got != kFrameLen) break;
        rx_flag = GetRxBuf36();
        graph_flag = 1;
        timeout_flag = 0;
        if (GetInQLen(port) < kFrameLen) break;
    }
    FlushInQ(port);
}

void InstallRxCallback() {
    InstallComCallback(rs232port, eventMask, kNotifyCount, kEventChar, RX_Receive_Function,
                       nullptr);
}

void RemoveRxCallback() {
    InstallComCallback(rs232port, eventMask, kNotifyCount, kEventChar, nullptr, nullptr);
    FlushInQ(rs232port);
}

int WaitRxFull() {
    rx_flag = 0;
    double start = Timer();
    do {
        ProcessSystemEvents();
        // A reply that came in the last dispatch still counts.
        if (rx_flag != 0) break;
        if (Timer() - start > TIMEOUT) {
            SetStatus("Timeout-RS-232...");
            return rx_flag;
        }
    } while (rx_flag == 0);
    return rx_flag;
}

int SendTxBuf() { return ComWrt(rs232port, szWriteBuf, kFrameLen); }

int WaitForReply(int awaited) {
    double start = Timer();
    for (;;) {
        // Success is the awaited reply itself, never just "not too late".
        if (rx_flag == awaited) return 1;
        if (Timer() - start >= TIMEOUT) break;
        ProcessSystemEvents();
    }
    timeout_flag = 1;
    return 0;
}

int Transact(uint16_t command, uint16_t index, const uint16_t words[16], int awaited,
             const char* timeoutText) {
    FlushBoth(rs232port);
    timeout_flag = 0;
    rx_flag = 0;
    FillTxBuf(command, index, words);
    SendTxBuf();
    if (WaitForReply(awaited)) return 1;
    SetStatus(timeoutText ? timeoutText : "Timeout-RS-232...");
    timeout_flag = 1;
    return 0;
}
