/*
 * Holds INI text as ordered sections and items, with hash indexes beside them for lookup by folded
 * name, and provides the file reading and writing around it. Parse and the Put methods both add
 * entries through SectionFor and Put, which keep the vectors and the indexes in step. Reading
 * loads the complete text before it is parsed, and writing first builds the complete text with
 * ToText. The free functions at the end carry the file access and hand replacement and descriptor
 * work to the platform layer.
 */
#include "files/ini.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/platform_system.h"

namespace kvex {

namespace {

// The line feed is left out because Parse splits on it; the carriage return counts as blank, so CR
// LF lines lose it in Trim.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    // For text made of blanks alone, b has reached e and the result is empty.
    return s.substr(b, e - b);
}

// Names are looked up case-blind and without surrounding blanks.
std::string Fold(const std::string& s) {
    std::string t = Trim(s);
    for (char& c : t) {
        // Folding covers ASCII letters alone and does not depend on the locale; other bytes must
        // match exactly.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return t;
}

}  // namespace

bool IniNamesMatch(const std::string& a, const std::string& b) { return Fold(a) == Fold(b); }

// The value is written on success alone, so a caller's default survives a failed parse. A blank
// between sign and digits, as in "- 5", is refused.
bool ParseIniInt(const std::string& text, int* value) {
    const std::string t = Trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i == t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // Checked at each digit so that a long digit string cannot overflow v. The bound is one
        // above INT_MAX to let the digits of -2147483648 through; a positive 2147483648 is then
        // refused by the range test below.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    if (value) *value = static_cast<int>(v);
    return true;
}

IniText::Section* IniText::FindSection(const std::string& name) {
    auto it = sectionIndex_.find(Fold(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const IniText::Section* IniText::FindSection(const std::string& name) const {
    auto it = sectionIndex_.find(Fold(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

// One section number serves both itemIndex_ and sections_. The returned pointer leads into a
// vector and holds until the contents are next changed.
const IniText::Item* IniText::FindItem(const std::string& section, const std::string& key) const {
    auto s = sectionIndex_.find(Fold(section));
    if (s == sectionIndex_.end()) return nullptr;
    const auto& index = itemIndex_[s->second];
    auto k = index.find(Fold(key));
    return k == index.end() ? nullptr : &sections_[s->second].items[k->second];
}

// Keeps the rule that sections_ and itemIndex_ have the same length and order. The returned
// reference can dangle once another section is added, since the vector may move.
IniText::Section& IniText::SectionFor(const std::string& name) {
    const std::string folded = Fold(name);
    auto it = sectionIndex_.find(folded);
    if (it != sectionIndex_.end()) return sections_[it->second];
    // The size before the push is the position the new section will get.
    sectionIndex_.emplace(folded, sections_.size());
    sections_.push_back(Section{Trim(name), {}});
    itemIndex_.emplace_back();
    return sections_.back();
}

// Stores the value as given; trimming is left to the callers.
void IniText::Put(const std::string& section, const std::string& key, const std::string& value) {
    Section& s = SectionFor(section);
    // The section's position is recovered from its address, which works because SectionFor returns
    // an element of sections_.
    auto& index = itemIndex_[static_cast<std::size_t>(&s - sections_.data())];
    const std::string folded = Fold(key);
    auto it = index.find(folded);
    if (it != index.end()) {
        // The key keeps the spelling it was first stored with; the value alone changes.
        s.items[it->second].value = value;
        return;
    }
    index.emplace(folded, s.items.size());
    s.items.push_back(Item{Trim(key), value});
}

void IniText::PutInt(const std::string& section, const std::string& key, long value) {
    Put(section, key, std::to_string(value));
}

void IniText::PutString(const std::string& section, const std::string& key,
                        const std::string& value) {
    // Trimmed so that the stored value equals what Parse would read back.
    Put(section, key, Trim(value));
}

bool IniText::GetInt(const std::string& section, const std::string& key, int* value) const {
    const Item* item = FindItem(section, key);
    // False covers both a missing key and a value such as "12mm", and *value is then left alone.
    return item != nullptr && ParseIniInt(item->value, value);
}

bool IniText::GetString(const std::string& section, const std::string& key,
                        std::string* value) const {
    const Item* item = FindItem(section, key);
    if (item == nullptr) return false;
    if (value) *value = item->value;
    return true;
}

bool IniText::HasSection(const std::string& section) const {
    return FindSection(section) != nullptr;
}

void IniText::CopySection(const Section& section) {
    // Creates the section first, so that one without items is copied too. Items whose key already
    // exists here are overwritten.
    SectionFor(section.name);
    for (const Item& item : section.items) Put(section.name, item.key, item.value);
}

void IniText::Clear() {
    sections_.clear();
    sectionIndex_.clear();
    itemIndex_.clear();
}

void IniText::Parse(const std::string& text) {
    Clear();
    std::string current;  // folded name of the open section; items before one are skipped
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack its line feed.
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // A header without its closing bracket is skipped and the section before it stays
            // open, so the items that follow still go there.
            if (close == std::string::npos) continue;
            current = line.substr(1, close - 1);
            // A section name that occurs again reopens the first section of that name, and its new
            // keys are added there.
            SectionFor(current);
            inSection = true;
            continue;
        }
        // The first '=' splits the line: "a = b=c" gives key "a" and value "b=c".
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        // Needed because Put would overwrite the earlier value.
        if (FindItem(current, key) != nullptr) continue;  // first one wins
        Put(current, key, Trim(line.substr(eq + 1)));
    }
}

std::string IniText::ToText() const {
    std::string out;
    for (const Section& s : sections_) {
        out += "[" + s.name + "]\r\n";
        for (const Item& item : s.items) out += item.key + " = " + item.value + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool IniText::ReadFromFile(const std::string& path) {
    std::string text;
    // Returning before Parse matters, as Parse begins by clearing the contents.
    if (!ReadWholeFile(path, kMaxFileSize, &text)) return false;
    Parse(text);
    return true;
}

bool IniText::WriteToFile(const std::string& path) const { return WriteWholeFile(path, ToText()); }

bool IniText::WriteToFileAtomically(const std::string& path) const {
    return WriteWholeFileAtomically(path, ToText());
}

// Reads in blocks until the file ends or the data exceeds maxSize, so a file of exactly maxSize
// bytes is not too long. For a longer one, longIsError decides between failure and returning the
// first maxSize bytes.
static bool ReadUpTo(const std::string& path, std::size_t maxSize, bool longIsError,
                     std::string* text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::string data;
    char buf[4096];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        data.append(buf, n);
        if (data.size() > maxSize) {
            data.resize(maxSize);
            ok = !longIsError;
            break;
        }
        if (n < sizeof buf) {
            // A short block means either the end of the file or a read error, and ferror tells
            // them apart.
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    // On failure the caller's text is not changed.
    if (ok && text) *text = std::move(data);
    return ok;
}

bool ReadWholeFile(const std::string& path, std::size_t maxSize, std::string* text) {
    return ReadUpTo(path, maxSize, true, text);
}

bool ReadFileHead(const std::string& path, std::size_t maxSize, std::string* text) {
    return ReadUpTo(path, maxSize, false, text);
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
    // Opening with "wb" empties an existing file at once, so a failure after this point leaves it
    // incomplete.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may fail to reach the disk as late as the flush or the close, so both results
    // count. The call stands left of && so that it runs even after an earlier failure; otherwise
    // the file would stay open.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool WriteWholeFileAtomically(const std::string& path, const std::string& text) {
    return ReplaceFileAtomically(path, text) == 0;
}

std::string ResolveWriteTarget(const std::string& path) { return ResolveSymlinks(path); }

int OwnDescriptor(const std::string& path) { return OwnFileDescriptor(path); }

int ReplaceFileContents(const std::string& path, const std::string& text) {
    // Must come before the look at the file kind: standard output redirected into a log is a
    // regular file and would otherwise be replaced.
    const int own = OwnDescriptor(path);
    if (own >= 0) return WriteToDescriptor(own, text);
    // A device or a FIFO takes the text itself: replacing it by a file would cut off its
    // reader (or turn /dev/null into a file).
    const FileKind kind = KindOfFile(path);
    if (kind == FileKind::Directory) return EISDIR;
    if (kind == FileKind::Other) return WriteToOpenEnd(path, text);
    const std::string target = ResolveWriteTarget(path);
    // The error of this attempt is dropped, and the caller gets the result of the rewrite below.
    if (ReplaceFileAtomically(target, text) == 0) return 0;
    // A folder that takes no new file (read-only, full) may still let the file itself
    // be rewritten.
    return RewriteFileInPlace(target, text);
}

}  // namespace kvex
