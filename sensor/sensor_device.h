// The inside of the simulated pair: parameter memory, flash, the moving edges and the
// answer to each request. Timing, the wire and faults are SensorPair's business.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sensor_pair.h"

namespace kvexsim {
namespace detail {

constexpr size_t kFrameBytes = 36;
constexpr int kWords = 15;
constexpr uint16_t kRequestSync = 0x0055;
constexpr uint16_t kReplySync = 0x00AA;

// Flash of one sensor: ten pages of 256 words from 0x1000.
constexpr uint16_t kFlashBase = 0x1000;
constexpr int kFlashPages = 10;
constexpr int kPageWords = 0x100;
constexpr uint16_t kCalibMaster = 0x1100;
constexpr uint16_t kCalibSlave = 0x110F;
constexpr uint16_t kVirtOffsetAddr = 0x1120;  // two words, high word first

using Set = std::array<uint16_t, kWords>;
using Flash = std::vector<uint16_t>;  // kFlashPages * kPageWords words

struct Reply {
    std::vector<uint8_t> bytes;
    int command = 0;
    int newBaudIndex = -1;  // >= 0: switch to this rate once the reply has left
};

// One evaluation of both sensors at one instant.
struct Sample {
    uint16_t aval = 0, bval = 0, mvalue = 0;
    int32_t umA = 0, umB = 0, umValue = 0;
    uint16_t edcntA = 0, edcntB = 0, peakwA = 0, peakwB = 0;
    uint16_t dynpowA = 0, dynpowB = 0, poti = 1024, instate = 0;
    double edgeA = 0, edgeB = 0;  // exact positions, virtual pixels
};

class Device {
public:
    Device(const Options& options, int baudIndex);

    // Answers one complete 36-byte request received at `now`. False: no reply.
    bool handle(const uint8_t* frame, double now, Reply* reply);
    // An unrequested recorder reply (command 19).
    Reply recorderReply(double now);
    // RS-232-Mode of the master set: non-zero sends recorder replies by itself.
    bool sendsUnrequested() const { return ram_[1][8] != 0; }
    int baudIndex() const { return baudIndex_; }
    void setBaudIndex(int index) { baudIndex_ = index; }

    Sample evaluate(double now);

private:
    uint16_t& flashWord(Flash& f, uint16_t addr) { return f[addr - kFlashBase]; }
    Set calibSet(uint16_t addr) const;
    void defaults();
    bool load();
    void save() const;
    std::vector<uint8_t> videoBlock(int sensor, int first, double now);

    Options opt_;
    int baudIndex_;
    std::array<Set, 3> ram_{}, eeprom_{};
    Flash flashM_, flashS_;
    int32_t virtOffsetRam_ = 0;
    bool laserOn_ = true;
    bool haveExtremes_ = false;
    int32_t umMax_ = 0, umMin_ = 0;
    std::mt19937 rng_;
    std::normal_distribution<double> noise_{0.0, 1.0};
};

// Big-endian word helpers of the wire format.
inline uint16_t GetWord(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline void PutWord(std::vector<uint8_t>* v, uint16_t w) {
    v->push_back(static_cast<uint8_t>(w >> 8));
    v->push_back(static_cast<uint8_t>(w & 0xFF));
}

}  // namespace detail
}  // namespace kvexsim
