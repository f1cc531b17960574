// Runs every file of a fuzz target's seed corpus through the target once. A target
// aborts on a broken invariant, and the sanitizer builds catch memory errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(KVEX_REPLAY_SUITE, EveryCorpusFileRunsThroughTheTarget) {
    namespace fs = std::filesystem;
    const fs::path dir = KVEX_CORPUS_DIR;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0) << "empty corpus " << dir;
}

TEST(KVEX_REPLAY_SUITE, EmptyInputIsHandled) { EXPECT_EQ(LLVMFuzzerTestOneInput(nullptr, 0), 0); }
