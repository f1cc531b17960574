// A small INI text object for the parameter file and the settings file.
//
// Sections and items keep the order in which they were put or read; nothing is
// sorted. Section and key names match without regard to letter case and to blanks
// around them. Written layout: "[name]", then "key = value" lines, then one empty
// line after each section; every line ends with CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace kvex {

class IniText {
public:
    struct Item {
        std::string key;
        std::string value;  // as written or read, blanks around it removed
    };
    struct Section {
        std::string name;
        std::vector<Item> items;
    };

    // Puts an item at the end of its section (the section is added at the end if new);
    // an existing key of that section keeps its place and takes the new value.
    void PutInt(const std::string& section, const std::string& key, long value);
    void PutString(const std::string& section, const std::string& key, const std::string& value);

    // True when the key exists and its whole value is a decimal integer that fits an int.
    bool GetInt(const std::string& section, const std::string& key, int* value) const;
    // True when the key exists (the value may be empty).
    bool GetString(const std::string& section, const std::string& key, std::string* value) const;

    bool HasSection(const std::string& section) const;
    const std::vector<Section>& Sections() const { return sections_; }
    // Appends a copy of a section (all its items) from another object.
    void CopySection(const Section& section);
    void Clear();

    // Replaces the contents with the parsed text. Lines starting with ';' are comments;
    // lines that are neither a section nor an item, and items before the first section,
    // are skipped. A repeated key keeps its first value. Never fails.
    void Parse(const std::string& text);
    std::string ToText() const;

    // Reads and parses a file; false when it cannot be read (or exceeds kMaxFileSize),
    // leaving the contents unchanged.
    bool ReadFromFile(const std::string& path);
    // Writes the file in place, replacing it. False if any write step failed.
    bool WriteToFile(const std::string& path) const;
    // Writes a temporary file beside the target, syncs it and renames it over the
    // target, so a crash or full disk never leaves a half-written file behind.
    bool WriteToFileAtomically(const std::string& path) const;

    static constexpr std::size_t kMaxFileSize = 1 << 20;

private:
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;
    const Item* FindItem(const std::string& section, const std::string& key) const;
    Section& SectionFor(const std::string& name);
    void Put(const std::string& section, const std::string& key, const std::string& value);

    std::vector<Section> sections_;
    // Folded name -> index, for sections and for the items of each section.
    std::unordered_map<std::string, std::size_t> sectionIndex_;
    std::vector<std::unordered_map<std::string, std::size_t>> itemIndex_;
};

// Whole-file helpers shared by the file formats.
bool ReadWholeFile(const std::string& path, std::size_t maxSize, std::string* text);
// Reads at most maxSize bytes from the start of a file; a longer file is not an error.
bool ReadFileHead(const std::string& path, std::size_t maxSize, std::string* text);
bool WriteWholeFile(const std::string& path, const std::string& text);
bool WriteWholeFileAtomically(const std::string& path, const std::string& text);
// The file a write to path lands in: symbolic links are followed to the file they
// name, so that the link itself stays a link.
std::string ResolveWriteTarget(const std::string& path);
// The descriptor when path names one of this process's open files ("/dev/stdout",
// "/dev/fd/1", "/proc/self/fd/1", or a link to one of them); -1 otherwise. Such a file
// is written through the descriptor as it stands: standard output redirected into a
// log is appended to, not replaced.
int OwnDescriptor(const std::string& path);
// Replaces the contents of the file at path (through symbolic links) with text: through
// a temporary file beside the target when its folder allows that (keeping the file's
// permissions, synced before the rename), otherwise in place. A device or a FIFO is
// written to as it is, and so is one of the process's open files (/dev/stdout, through
// its descriptor); a directory is refused with EISDIR. 0 on success, else the system's
// error number of the last attempt.
int ReplaceFileContents(const std::string& path, const std::string& text);
// True when two section or key names match (letter case and surrounding blanks aside).
bool IniNamesMatch(const std::string& a, const std::string& b);
// True when the text (blanks around it allowed) is a decimal integer within int range.
bool ParseIniInt(const std::string& text, int* value);

}  // namespace kvex
