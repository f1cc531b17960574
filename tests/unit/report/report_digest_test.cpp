// The recording's checksum: SHA-256 of the file's bytes, its size and its lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "report/report_sources.h"

using namespace kvex;

namespace {

// Writes files of known content to the temporary directory and checks the digest, byte count and
// line count that FileDigest reports for them. Expected digests come from a table for the small
// cases and from the system's sha256sum for a file larger than one read. The same large file then
// goes through TakeRecording, which must store the same results, and is deleted to see how a
// missing recording is reported.
std::string TempFile(const std::string& bytes) {
    std::string path = (std::filesystem::temp_directory_path() / "kvex-digest-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_GE(fd, 0);
    ::close(fd);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A null sha256 leaves the digest's value unchecked and only its length is compared. A last line
// without a newline still counts, so "a\nb" has 2 lines.
struct DigestCase {
    std::string bytes;
    const char* sha256;
    long lines;
};

TEST(ReportDigest, KnownContentsGiveTheirStandardDigestsSizesAndLines) {
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 1},
        // 56 bytes: the length no longer fits the first block's padding.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", 1},
        // Whole blocks only, read in several pieces.
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", 1},
        {"a\r\nb\r\n", nullptr, 2},
        {"a\nb", nullptr, 2},
    };
    for (const DigestCase& c : cases) {
        const std::string path = TempFile(c.bytes);
        std::string sha;
        // Starting at -1 shows that the call really writes its results, even for the empty file,
        // where 0 is expected.
        long long bytes = -1;
        long lines = -1;
        ASSERT_TRUE(FileDigest(path, &sha, &bytes, &lines)) << c.bytes.size();
        if (c.sha256) {
            EXPECT_EQ(sha, c.sha256);
        }
        EXPECT_EQ(sha.size(), 64u);
        EXPECT_EQ(bytes, static_cast<long long>(c.bytes.size()));
        EXPECT_EQ(lines, c.lines) << c.bytes.size();
        std::remove(path.c_str());
    }
    std::string sha;
    long long bytes = 0;
    long lines = 0;
    EXPECT_FALSE(FileDigest("/nonexistent/RECORD.DAT", &sha, &bytes, &lines));
}

// A file larger than one read, against the system's own sha256sum.
TEST(ReportDigest, ALargeFileMatchesSha256sumOfTheSameBytes) {
    std::string bytes;
    // The largest product, 19999 * 7919 = 158372081, fits an int. One line break per pass gives
    // the 20000 lines expected below.
    for (int i = 0; i < 20000; ++i) bytes += std::to_string(i * 7919 % 100003) + "\t0.5\r\n";
    ASSERT_GT(bytes.size(), 65536u * 2);
    const std::string path = TempFile(bytes);
    std::string sha;
    long long size = 0;
    long lines = 0;
    ASSERT_TRUE(FileDigest(path, &sha, &size, &lines));
    EXPECT_EQ(lines, 20000);
    FILE* p = ::popen(("sha256sum " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char out[128] = {};
    ASSERT_NE(std::fgets(out, sizeof out, p), nullptr);
    ::pclose(p);
    // sha256sum prints the 64 hex digits first and the file name after them.
    EXPECT_EQ(sha, std::string(out, 64));

    ReportInputs in;
    EXPECT_TRUE(TakeRecording(&in, path));
    EXPECT_EQ(in.recordingSha256, sha);
    EXPECT_EQ(in.recordingLines, 20000);
    std::remove(path.c_str());
    // With the file gone the call must fail and leave a note saying why, even though the inputs
    // still hold the earlier result.
    EXPECT_FALSE(TakeRecording(&in, path));
    EXPECT_FALSE(in.recordingNote.empty());
}

}  // namespace
