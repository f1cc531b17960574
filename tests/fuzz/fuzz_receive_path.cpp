// Receive path: arbitrary bytes from the line, through the headless serial port, into the
// receive callback, the two exchanges that read the port themselves (video block,
// firmware text) and the touch recorder's sample, which waits on the receive callback. Whatever
// arrives, the station reads no more than its buffer, unpacks exactly what the frame rules say,
// touches no record that the exchange does not own, and leaves rx_flag at a value a wait can
// handle.
//
// Input: one byte picks the exchange, a few bytes set its arguments, the rest is a list
// of chunks (delay byte, length byte, bytes) that reach the port at those times.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/records.h"
#include "faces/touch/touch_recorder.h"
#include "fuzz/fuzz_check.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/measurement.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

using namespace kvex;

namespace {

constexpr int kPort = 1;
constexpr double kLastArrival = 2.6;  // chunks are spread over at most this many seconds

struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
};

struct Chunk {
    double at;  // seconds after the exchange starts
    std::vector<uint8_t> bytes;
};

std::vector<Chunk> Chunks(Input& in) {
    std::vector<Chunk> out;
    double t = 0.001;
    while (in.n > 0) {
        t = std::min(kLastArrival, t + in.byte() * 0.002);
        const size_t len = std::min<size_t>(in.byte(), in.n);
        out.push_back({t, std::vector<uint8_t>(in.p, in.p + len)});
        in.p += len;
        in.n -= len;
    }
    return out;
}

std::vector<uint8_t> Stream(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> s;
    for (const Chunk& c : chunks) s.insert(s.end(), c.bytes.begin(), c.bytes.end());
    return s;
}

uint16_t Word(const uint8_t* b) { return static_cast<uint16_t>((b[0] << 8) | b[1]); }

// The frame rules: commands 8, 18 and 19 carry 16 words from byte 4, every other frame
// 15 words from byte 6 (word 15 kept). Returns the value rx_flag takes.
int Unpack(const uint8_t* frame, uint16_t words[16]) {
    const int command = Word(frame + 2);
    if (command == 8 || command == 18 || command == 19) {
        for (int i = 0; i < 16; ++i) words[i] = Word(frame + 4 + 2 * i);
        return command;
    }
    for (int i = 0; i < 15; ++i) words[i] = Word(frame + 6 + 2 * i);
    return 1;
}

HeadlessProvider& Line() {
    static HeadlessProvider* hp = [] {
        auto* p = new HeadlessProvider;  // lives for the whole run
        p->install();
        p->setTimeLimit(1e15);
        p->setQuantum(0.002);
        p->attachSilentLine(kPort);
        InitRecordDefaults();
        FUZZ_CHECK(InitRS232(kPort, 1) >= 0);
        return p;
    }();
    return *hp;
}

void Queue(HeadlessProvider& hp, const std::vector<Chunk>& chunks) {
    const double t0 = hp.now();
    for (const Chunk& c : chunks) hp.queueIncoming(kPort, t0 + c.at, c.bytes);
}

// Lets every queued byte arrive with no reader, then empties the port.
void Drain(HeadlessProvider& hp) {
    RemoveRxCallback();
    hp.runFor(kLastArrival + 0.1);
    FlushInQ(kPort);
    InstallRxCallback();
    FlushInQ(kPort);
    hp.clearWritten(kPort);
    hp.clearEvents();
}

// The records no receive path may write.
struct Untouched {
    ParaGeneral para0 = parameter.PARA0;
    ParaSensor para1 = parameter.PARA1, para2 = parameter.PARA2;
    CalibSet master = calibdata.master, slave = calibdata.slave;
    bool same() const {
        return !std::memcmp(&para0, &parameter.PARA0, sizeof para0) &&
               !std::memcmp(&para1, &parameter.PARA1, sizeof para1) &&
               !std::memcmp(&para2, &parameter.PARA2, sizeof para2) &&
               !std::memcmp(&master, &calibdata.master, sizeof master) &&
               !std::memcmp(&slave, &calibdata.slave, sizeof slave);
    }
};

bool RxFlagValid() {
    const int flag = static_cast<int>(rx_flag);
    return flag == 0 || flag == 1 || flag == 8 || flag == 18 || flag == 19;
}

// The receive callback, chunk by chunk, against a request taken from the input: only a
// frame that answers it (ReplyBelongsToRequest) is unpacked, and then the rest of the
// queue is discarded; anything else leaves pp and rx_flag alone.
void ReceiveCallback(HeadlessProvider& hp, Input& in) {
    const uint16_t command = static_cast<uint16_t>((in.byte() << 8) | in.byte());
    const uint16_t index = static_cast<uint16_t>((in.byte() << 8) | in.byte());
    uint16_t zero[16] = {};
    SendRequest(kPort, EncodeFrame(command, index, zero));
    while (in.n > 0) {
        const size_t len = std::min<size_t>(in.byte(), in.n);
        const std::vector<uint8_t> chunk(in.p, in.p + len);
        in.p += len;
        in.n -= len;

        uint16_t ppBefore[16];
        std::memcpy(ppBefore, pp, sizeof pp);
        const ReplyKind rxBefore = rx_flag;
        graph_flag = 0;
        std::memset(szReadBuf, 0xA5, kBufSize);

        hp.queueIncoming(kPort, hp.now() + 0.001, chunk);
        hp.runFor(0.004);
        FUZZ_CHECK(RxFlagValid());
        // Nothing past a frame is ever read into the receive buffer.
        for (int i = kFrameLen; i < kBufSize; ++i) FUZZ_CHECK(szReadBuf[i] == 0xA5);
        if (graph_flag == 0) {
            FUZZ_CHECK(rx_flag == rxBefore);
            FUZZ_CHECK(!std::memcmp(ppBefore, pp, sizeof pp));
            continue;
        }
        // The frame taken (the last one, if several answered) answers the request, pp
        // holds its words by the frame rules, and the queue is empty.
        FUZZ_CHECK(timeout_flag == 0);
        FUZZ_CHECK(ReplyBelongsToRequest(szReadBuf, szWriteBuf));
        FUZZ_CHECK(GetInQLen(kPort) == 0);
        uint16_t model[16];
        std::memcpy(model, pp, sizeof model);
        const int flag = Unpack(szReadBuf, model);
        FUZZ_CHECK(static_cast<int>(rx_flag) == flag);
        FUZZ_CHECK(!std::memcmp(pp, model, sizeof model));
    }
}

void VideoBlock(HeadlessProvider& hp, Input& in) {
    const int first = static_cast<int16_t>((in.byte() << 8) | in.byte());
    const int selector = in.byte();
    stop_flag = in.byte() & 1;
    const std::vector<Chunk> chunks = Chunks(in);
    const std::vector<uint8_t> stream = Stream(chunks);

    uint16_t aBefore[MAXPOINT], bBefore[MAXPOINT];
    std::memcpy(aBefore, adcbufA, sizeof aBefore);
    std::memcpy(bBefore, adcbufB, sizeof bBefore);

    RemoveRxCallback();
    Queue(hp, chunks);
    const int result = ReadData64(first, selector);
    FUZZ_CHECK(result == 0 || result == 1);

    const uint16_t* chosen = selector == 1 ? adcbufB : adcbufA;
    const uint16_t* chosenBefore = selector == 1 ? bBefore : aBefore;
    const uint16_t* other = selector == 1 ? adcbufA : adcbufB;
    const uint16_t* otherBefore = selector == 1 ? aBefore : bBefore;
    FUZZ_CHECK(!std::memcmp(other, otherBefore, sizeof aBefore));
    if (result == 0) {
        FUZZ_CHECK(!std::memcmp(chosen, chosenBefore, sizeof aBefore));
        FUZZ_CHECK(szStatus == "RS232 data-transfer stopped!" ||
                   szStatus == "Timeout-RS232 while reading 64 data-words!");
        return;
    }
    // Exactly one block of 128 bytes, stored from the first sample on, inside the buffer.
    FUZZ_CHECK(stream.size() >= 128);
    FUZZ_CHECK(!std::memcmp(szReadBuf, stream.data(), 128));
    FUZZ_CHECK(szStatus == "Data[64] block received!");
    for (int pos = 0; pos < MAXPOINT; ++pos) {
        const int i = pos - first;
        if (i >= 0 && i < 64)
            FUZZ_CHECK(chosen[pos] == Word(stream.data() + 2 * i));
        else
            FUZZ_CHECK(chosen[pos] == chosenBefore[pos]);
    }
}

void FirmwareText(HeadlessProvider& hp, Input& in) {
    const std::vector<Chunk> chunks = Chunks(in);
    const std::vector<uint8_t> stream = Stream(chunks);
    Queue(hp, chunks);
    const int got = GetVERSIONInfo(kPort);

    FUZZ_CHECK(got >= 0 && got <= kBufSize && static_cast<size_t>(got) <= stream.size());
    FUZZ_CHECK(!std::memcmp(szReadBuf, stream.data(), got));
    size_t len = 0;
    while (len < static_cast<size_t>(std::min(got, kStatusMax)) && stream[len] != 0) ++len;
    FUZZ_CHECK(szStatus == std::string(stream.begin(), stream.begin() + len));
    FUZZ_CHECK(hp.comCallbackInstalled(kPort) && rx_flag == ReplyKind::None);
}

void RecorderSample(HeadlessProvider& hp, Input& in) {
    const std::vector<Chunk> chunks = Chunks(in);
    const std::vector<uint8_t> stream = Stream(chunks);
    Queue(hp, chunks);
    Sample sample;
    sample.command = -1;
    sample.umValue = 0x5A5A5A5A;
    timeout_flag = 0;
    const int result = GetRecorderData(&sample);

    FUZZ_CHECK(result == -1 || result == 0 || result == 1);
    FUZZ_CHECK(hp.comCallbackInstalled(kPort) && rx_flag == ReplyKind::None && graph_flag == 0);
    FUZZ_CHECK((result == -1) == (timeout_flag == 1));
    if (result != 1) {
        FUZZ_CHECK(sample.command == -1 && sample.umValue == 0x5A5A5A5A);  // left alone
        return;
    }
    // The sample is the frame the receive callback took as the reply to request 19.
    FUZZ_CHECK(stream.size() >= static_cast<size_t>(kFrameLen));
    FUZZ_CHECK(ReplyBelongsToRequest(szReadBuf, szWriteBuf) && Word(szReadBuf + 2) == 19);
    for (int i = 0; i < 16; ++i) FUZZ_CHECK(pp[i] == Word(szReadBuf + 4 + 2 * i));
    const int32_t expected[8] = {static_cast<int32_t>(pp[0] | (static_cast<uint32_t>(pp[1]) << 16)),
                                 static_cast<int32_t>(pp[2] | (static_cast<uint32_t>(pp[3]) << 16)),
                                 static_cast<int32_t>(pp[4] | (static_cast<uint32_t>(pp[5]) << 16)),
                                 pp[6],
                                 pp[7],
                                 pp[8],
                                 pp[9],
                                 pp[10]};
    const int32_t got[8] = {sample.master.um,    sample.slave.um,      sample.umValue,
                            sample.master.edges, sample.slave.edges,   sample.master.edge,
                            sample.slave.edge,   sample.evaluatedPixel};
    FUZZ_CHECK(sample.command == 19);
    for (int i = 0; i < 8; ++i) FUZZ_CHECK(got[i] == expected[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeadlessProvider& hp = Line();
    Input in{data, size};
    const Untouched records;
    switch (in.byte() % 4) {
        case 0:
            ReceiveCallback(hp, in);
            break;
        case 1:
            VideoBlock(hp, in);
            break;
        case 2:
            FirmwareText(hp, in);
            break;
        case 3:
            RecorderSample(hp, in);
            break;
    }
    FUZZ_CHECK(RxFlagValid());
    FUZZ_CHECK(records.same());
    stop_flag = 1;
    Drain(hp);
    return 0;
}
