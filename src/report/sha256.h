// SHA-256 (FIPS 180-4), fed in pieces: the digest of a recording file, the same on every
// system without a crypto library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvex {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t size);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string HexDigest();

private:
    void Block(const uint8_t* block);

    uint32_t state_[8];
    uint8_t buffer_[64];
    std::size_t buffered_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace kvex
