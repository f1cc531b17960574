// The test side of the wire: requests built and replies read by hand, byte by byte,
// so the sensor's own codec is checked against the frame tables and not against itself.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sensor/sensor_pair.h"

namespace sensortest {

inline std::vector<uint8_t> Request(int cmd, int index,
                                    std::initializer_list<uint16_t> words = {}) {
    std::vector<uint8_t> f = {
        0x00, 0x55, uint8_t(cmd >> 8), uint8_t(cmd), uint8_t(index >> 8), uint8_t(index)};
    for (uint16_t w : words) {
        f.push_back(uint8_t(w >> 8));
        f.push_back(uint8_t(w));
    }
    f.resize(36, 0);
    return f;
}

// Word at byte offset `at`, high byte first.
inline uint16_t W(const std::vector<uint8_t>& b, size_t at) {
    return b.size() < at + 2 ? 0xDEAD : uint16_t((b[at] << 8) | b[at + 1]);
}
// Data word i of an ordinary reply (from byte 6) and of a measurement reply (from byte 4).
inline uint16_t D(const std::vector<uint8_t>& b, int i) { return W(b, 6 + 2 * i); }
inline uint16_t M(const std::vector<uint8_t>& b, int i) { return W(b, 4 + 2 * i); }
// 32-bit values: measurement replies low word first, sets high word first.
inline int32_t M32(const std::vector<uint8_t>& b, int i) {
    return int32_t(uint32_t(M(b, i)) | uint32_t(M(b, i + 1)) << 16);
}
inline int32_t D32(const std::vector<uint8_t>& b, int i) {
    return int32_t(uint32_t(D(b, i)) << 16 | uint32_t(D(b, i + 1)));
}

// Still edges, so values can be compared between requests.
inline kvexsim::Options Quiet() {
    kvexsim::Options o;
    o.edgeNoisePixels = 0;
    o.edgeSwingFraction = 0;
    return o;
}

struct Bench {
    explicit Bench(const kvexsim::Options& o = Quiet()) : pair(o) {}
    // Sends a request at `t` and collects everything that arrives within 5 s.
    std::vector<uint8_t> ask(int cmd, int index, std::initializer_list<uint16_t> words = {}) {
        const auto f = Request(cmd, index, words);
        pair.write(f.data(), f.size(), t);
        std::vector<uint8_t> out;
        pair.read(t + 5, &out);
        t += 5;
        return out;
    }
    kvexsim::SensorPair pair;
    double t = 1.0;
};

}  // namespace sensortest
