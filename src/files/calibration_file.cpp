#include "files/calibration_file.h"

#include <climits>
#include <cstring>
#include <vector>

#include "files/ini.h"

namespace kvex {

namespace {

// Longest section mark and label the format allows (their historic buffers were 40
// and 48 characters with the terminator); longer words make the file invalid.
constexpr std::size_t kMaxMarkLength = 39;
constexpr std::size_t kMaxLabelLength = 47;
// Only the head of a file is read: a complete file is far smaller, and this bounds what
// a stray file can make us load.
constexpr std::size_t kMaxCalibFileSize = 4u << 20;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

class WordReader {
public:
    explicit WordReader(const std::string& text) : text_(text) {}

    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }

    // Next white-space separated word; false at the end or when it is longer than max.
    bool Word(std::size_t max, std::string* word) {
        SkipSpace();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_])) {
            if (pos_ - start >= max) return false;
            ++pos_;
        }
        if (pos_ == start) return false;
        *word = text_.substr(start, pos_ - start);
        return true;
    }

    // A decimal integer word within int range.
    bool Int(int* value) {
        std::string w;
        // Leading zeros aside, 11 characters hold any int.
        return Word(32, &w) && ParseIniInt(w, value);
    }

    // Label, then white space holding at least one TAB, then an integer. Line breaks
    // are ordinary white space here too: "label TAB line-break value" is accepted.
    bool LabelledInt(int* value) {
        std::string label;
        if (!Word(kMaxLabelLength, &label)) return false;
        bool tab = false;
        while (pos_ < text_.size() && IsSpace(text_[pos_])) {
            tab = tab || text_[pos_] == '\t';
            ++pos_;
        }
        if (!tab) return false;
        return Int(value);
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

bool MarkIs(const std::string& word, const char* mark) {
    return word.size() >= 8 && std::memcmp(word.data(), mark, 8) == 0;
}

uint16_t Low16(int v) { return static_cast<uint16_t>(static_cast<unsigned>(v) & 0xFFFFu); }

}  // namespace

int ParseCalibrationText(const std::string& text, CalibSet* set, uint16_t* table) {
    WordReader in(text);
    std::string word;
    if (!in.Word(kMaxMarkLength, &word) || !MarkIs(word, "[HEADER]")) return 0;

    // In file order: hwInfo, calWord1, range, offset, calWord2, linLength.
    int v[6];
    for (int& value : v) {
        if (!in.LabelledInt(&value)) return 0;
    }
    CalibSet next = *set;
    next.hwInfo = Low16(v[0]);
    next.calWord1 = Low16(v[1]);
    next.range = v[2];
    next.offset = v[3];
    next.calWord2 = Low16(v[4]);
    next.linLength = Low16(v[5]);
    const int count = next.linLength == 1024 ? 1024 : kLinTableSize;

    if (!in.Word(kMaxMarkLength, &word) || !MarkIs(word, "[XFLASH]")) return 0;

    std::vector<uint16_t> values(static_cast<std::size_t>(count));
    for (uint16_t& out : values) {
        int x = 0;
        if (!in.Int(&x)) return 0;
        out = Low16(x);
    }
    // Nothing after the table is read. Only a complete file reaches the records.
    *set = next;
    std::memcpy(table, values.data(), values.size() * sizeof(uint16_t));
    return count;
}

int32_t ReadCalibrationDataFromPath(const std::string& path, uint16_t* table, uint16_t sensor) {
    std::string text;
    if (!ReadFileHead(path, kMaxCalibFileSize, &text)) return 0;
    CalibSet& set = sensor == 1 ? calibdata.master : calibdata.slave;
    return ParseCalibrationText(text, &set, table) > 0 ? 1 : 0;
}

}  // namespace kvex
