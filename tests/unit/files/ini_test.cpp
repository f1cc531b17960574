/*
 * Exercises IniText both in memory and through files. Put calls or Parse fill an object, and the
 * Get calls, ToText or a file written to a temporary directory show the result. Names are matched
 * loosely while the text that is written is fixed to the byte, including order and CR LF. The
 * remaining tests cover strict integer values and writes and reads that must fail.
 */
#include "files/ini.h"

#include <gtest/gtest.h>

#include "unit/files/temp_dir.h"

using namespace kvex;

TEST(IniText, WritesSectionsAndItemsInPutOrderWithCrLfAndEmptyLineAfterEachSection) {
    IniText ini;
    ini.PutInt("B", "z", 1);
    ini.PutInt("A", "y", -2);
    // Goes back to section B after A was begun: the item joins the existing section, and B stays
    // first.
    ini.PutInt("B", "a", 3);
    ini.PutString("A", "Dev", "/dev/ttyUSB0");
    EXPECT_EQ(ini.ToText(),
              "[B]\r\nz = 1\r\na = 3\r\n\r\n"
              "[A]\r\ny = -2\r\nDev = /dev/ttyUSB0\r\n\r\n");
}

TEST(IniText, PuttingAnExistingKeyReplacesItsValueInPlace) {
    IniText ini;
    ini.PutInt("S", "first", 1);
    ini.PutInt("S", "second", 2);
    // Finds the entry despite case and outer blanks, and keeps the spelling and the place of the
    // first put.
    ini.PutInt("s", " FIRST ", 9);
    EXPECT_EQ(ini.ToText(), "[S]\r\nfirst = 9\r\nsecond = 2\r\n\r\n");
}

TEST(IniText, MatchesNamesCaseBlindAndIgnoresBlanksAroundThem) {
    IniText ini;
    ini.Parse("  [ Connection ]  \r\n   BAUDRATE   =    3   \r\nTeach-Value [pix]=17\r\n");
    int v = 0;
    ASSERT_TRUE(ini.GetInt("CONNECTION", "Baudrate", &v));
    EXPECT_EQ(v, 3);
    ASSERT_TRUE(ini.GetInt("connection", "teach-value [PIX]", &v));
    EXPECT_EQ(v, 17);
    EXPECT_FALSE(ini.GetInt("CONNECTION", "Teach-Value[pix]", &v));  // inner blanks count
}

// A value that is no valid integer is only hidden from GetInt; GetString must still find the key,
// even when its value is empty.
TEST(IniText, ValueCountsOnlyWhenItIsAWholeIntegerWithinIntRange) {
    struct Case {
        const char* value;
        bool present;
        int expected;
    } cases[] = {
        {"42", true, 42},
        {"-250", true, -250},
        {"+7", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"12abc", false, 0},
        {"1.5", false, 0},
        {"0x10", false, 0},
        {"-", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        IniText ini;
        ini.Parse(std::string("[S]\nk = ") + c.value + "\n");
        int v = 12345;
        EXPECT_EQ(ini.GetInt("S", "k", &v), c.present) << c.value;
        if (c.present) {
            EXPECT_EQ(v, c.expected) << c.value;
        }
        std::string s;
        EXPECT_TRUE(ini.GetString("S", "k", &s)) << c.value;
    }
}

TEST(IniText, SkipsCommentsStrayLinesItemsBeforeAnySectionAndKeepsTheFirstOfRepeatedKeys) {
    IniText ini;
    // orphan stands before any section and is dropped, junk line has no equals sign, and of the
    // two k items the first one, 7, counts.
    ini.Parse("orphan = 1\n; k = 5\n[S]\njunk line\n;k = 6\nk = 7\nk = 8\n[T\nm = 1\n");
    int v = 0;
    EXPECT_FALSE(ini.GetInt("S", "orphan", &v));
    ASSERT_TRUE(ini.GetInt("S", "k", &v));
    EXPECT_EQ(v, 7);
    // "[T" is no section header, so its item still belongs to S.
    EXPECT_FALSE(ini.HasSection("T"));
    EXPECT_TRUE(ini.GetInt("S", "m", &v));
}

TEST(IniText, FileRoundTripAndUnreadableFiles) {
    TempDir dir;
    IniText out;
    out.PutInt("P", "Power", 700);
    ASSERT_TRUE(out.WriteToFile(dir.File("a.ini")));
    IniText in;
    ASSERT_TRUE(in.ReadFromFile(dir.File("a.ini")));
    int v = 0;
    ASSERT_TRUE(in.GetInt("p", "power", &v));
    EXPECT_EQ(v, 700);

    IniText keep;
    keep.PutInt("K", "x", 1);
    EXPECT_FALSE(keep.ReadFromFile(dir.File("missing.ini")));
    EXPECT_FALSE(keep.ReadFromFile(dir.path()));  // a directory
    EXPECT_TRUE(keep.HasSection("K"));            // a failed read changes nothing
    // /dev/full can be opened but has no room for data, so the failure appears only when the data
    // is written out; a check of the open alone would miss it.
    EXPECT_FALSE(out.WriteToFile("/dev/full"));
    EXPECT_FALSE(out.WriteToFile(dir.File("no/such/dir.ini")));
}

TEST(IniText, AtomicWriteReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempDir dir;
    // The target already exists, so the write has to replace it and not just create it.
    const std::string path = dir.Write("s.ini", "old contents");
    IniText ini;
    ini.PutInt("A", "b", 1);
    ASSERT_TRUE(ini.WriteToFileAtomically(path));
    EXPECT_EQ(TempDir::Read(path), "[A]\r\nb = 1\r\n\r\n");
    int files = 0;
    // Counts every entry in the directory: one means that only the target is left.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(ini.WriteToFileAtomically(dir.File("no/such/dir.ini")));
}
