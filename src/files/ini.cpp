#include "files/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kvex {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Names are looked up case-blind and without surrounding blanks.
std::string Fold(const std::string& s) {
    std::string t = Trim(s);
    for (char& c : t) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return t;
}

}  // namespace

bool IniNamesMatch(const std::string& a, const std::string& b) { return Fold(a) == Fold(b); }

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

const IniText::Item* IniText::FindItem(const std::string& section, const std::string& key) const {
    auto s = sectionIndex_.find(Fold(section));
    if (s == sectionIndex_.end()) return nullptr;
    const auto& index = itemIndex_[s->second];
    auto k = index.find(Fold(key));
    return k == index.end() ? nullptr : &sections_[s->second].items[k->second];
}

IniText::Section& IniText::SectionFor(const std::string& name) {
    const std::string folded = Fold(name);
    auto it = sectionIndex_.find(folded);
    if (it != sectionIndex_.end()) return sections_[it->second];
    sectionIndex_.emplace(folded, sections_.size());
    sections_.push_back(Section{Trim(name), {}});
    itemIndex_.emplace_back();
    return sections_.back();
}

void IniText::Put(const std::string& section, const std::string& key, const std::string& value) {
    Section& s = SectionFor(section);
    auto& index = itemIndex_[static_cast<std::size_t>(&s - sections_.data())];
    const std::string folded = Fold(key);
    auto it = index.find(folded);
    if (it != index.end()) {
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
    Put(section, key, Trim(value));
}

bool IniText::GetInt(const std::string& section, const std::string& key, int* value) const {
    const Item* item = FindItem(section, key);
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
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string::npos) continue;
            current = line.substr(1, close - 1);
            SectionFor(current);
            inSection = true;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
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
    if (!ReadWholeFile(path, kMaxFileSize, &text)) return false;
    Parse(text);
    return true;
}

bool IniText::WriteToFile(const std::string& path) const { return WriteWholeFile(path, ToText()); }

bool IniText::WriteToFileAtomically(const std::string& path) const {
    return WriteWholeFileAtomically(path, ToText());
}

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
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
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
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

static bool WriteAllFd(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// 0 or the error number of the failed step.
static int WriteViaTemporary(const std::string& path, const std::string& text) {
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(&tmp[0]);
    if (fd < 0) return errno;
    // Keep the permissions an existing file had; a new one gets the usual 0644.
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    int error = 0;
    auto step = [&error](bool ok) {
        if (!ok && error == 0) error = errno != 0 ? errno : EIO;
    };
    step(::fchmod(fd, mode) == 0);
    step(WriteAllFd(fd, text));
    step(::fsync(fd) == 0);
    step(::close(fd) == 0);
    if (error == 0) step(::rename(tmp.c_str(), path.c_str()) == 0);
    if (error != 0) {
        ::unlink(tmp.c_str());
        return error;
    }
    // Make the rename itself durable.
    const std::size_t slash = path.find_last_of('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

bool WriteWholeFileAtomically(const std::string& path, const std::string& text) {
    return WriteViaTemporary(path, text) == 0;
}

// Overwrites from the start and cuts the rest: on a nearly full disk the old bytes are
// reused instead of being given up first.
static int WriteInPlace(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int error = 0;
    if (!WriteAllFd(fd, text)) error = errno;
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

std::string ResolveWriteTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), &target[0], target.size());
        if (n <= 0) return current;
        target.resize(static_cast<std::size_t>(n));
        if (target[0] != '/') {
            const std::size_t slash = current.find_last_of('/');
            if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    return current;  // a loop: the write fails there with the system's word for it
}

// A device or a FIFO takes the text itself: replacing it by a file would cut off its
// reader (or turn /dev/null into a file).
static int WriteToOpenEnd(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    int error = 0;
    if (!WriteAllFd(fd, text)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

int OwnDescriptor(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        for (const std::string prefix : {"/proc/self/fd/", "/dev/fd/"}) {
            if (current.compare(0, prefix.size(), prefix) != 0 || current.size() == prefix.size())
                continue;
            int fd = 0;
            for (std::size_t i = prefix.size(); i < current.size(); ++i) {
                if (current[i] < '0' || current[i] > '9' || fd > 1000000) return -1;
                fd = fd * 10 + (current[i] - '0');
            }
            return fd;
        }
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), &target[0], target.size());
        if (n <= 0) return -1;
        target.resize(static_cast<std::size_t>(n));
        if (target[0] != '/') {
            const std::size_t slash = current.find_last_of('/');
            if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    return -1;
}

int ReplaceFileContents(const std::string& path, const std::string& text) {
    const int own = OwnDescriptor(path);
    if (own >= 0) return WriteAllFd(own, text) ? 0 : errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return WriteToOpenEnd(path, text);
    }
    const std::string target = ResolveWriteTarget(path);
    if (WriteViaTemporary(target, text) == 0) return 0;
    // A folder that takes no new file (read-only, full) may still let the file itself
    // be rewritten.
    return WriteInPlace(target, text);
}

}  // namespace kvex
