// The system role's file and process calls on Windows. Paths are UTF-8 in the program
// and wide in the system's calls; a folder the system reports comes back with '/'.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/platform_system.h"
#include "platform/text_win32.h"

// After the program's own headers: its macros (DeleteFile, CreateFile) must not rename them.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace kvex {

namespace {

std::string ForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The C library's number for the last Win32 error, so callers read one kind on every
// system.
int ErrnoOf(DWORD error) {
    // Several Win32 errors share one number, so a missing drive and a missing file both read as
    // ENOENT. Whatever isn't listed becomes EIO.
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        default:
            return EIO;
    }
}
// Call it right after the failed call: any Win32 call in between, even a CloseHandle, may replace
// the error.
int LastErrno() { return ErrnoOf(::GetLastError()); }

// The handle's counterpart of WriteToDescriptor: returns 0 or an errno value, and leaves the file
// pointer right behind the text. RewriteFileInPlace needs that position for its cut.
int WriteAll(HANDLE h, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // WriteFile takes a 32-bit count, so the text goes out in pieces of at most 1 MiB; 2.5 MiB
        // takes three calls when each piece is taken whole.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        DWORD n = 0;
        if (!::WriteFile(h, text.data() + done, chunk, &n, nullptr)) return LastErrno();
        // A success that wrote nothing would keep the loop going for ever.
        if (n == 0) return EIO;
        done += n;
    }
    return 0;
}

// The path a handle's file has now, links resolved; empty on failure.
std::string FinalPath(const std::string& path) {
    // Access 0 asks only for facts about the file, so it needs no right to read the content, and
    // the full sharing keeps out no other user. Without FILE_FLAG_BACKUP_SEMANTICS a folder
    // couldn't be opened.
    HANDLE h =
        ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::wstring buf(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(h, &buf[0], static_cast<DWORD>(buf.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(h);
    // When the buffer is too small, n is the size needed, not a length, and the buffer holds no
    // usable path.
    if (n == 0 || n >= buf.size()) return {};
    buf.resize(n);
    // "\\?\C:\x" and "\\?\UNC\server\share" back to the names users write.
    if (buf.compare(0, 8, L"\\\\?\\UNC\\") == 0) return Narrow(L"\\\\" + buf.substr(8));
    // The UNC form has to be tested first, since it begins with these four characters too:
    // "\\?\UNC\s\x" would become "UNC\s\x" here instead of "\\s\x".
    if (buf.compare(0, 4, L"\\\\?\\") == 0) return Narrow(buf.substr(4));
    return Narrow(buf);
}

}  // namespace

int WriteToDescriptor(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // _write reports its count as an int, so a piece must stay well below that limit; 1 MiB
        // does.
        const unsigned chunk =
            static_cast<unsigned>(std::min<std::size_t>(text.size() - done, 1 << 20));
        const int n = ::_write(fd, text.data() + done, chunk);
        if (n <= 0) return n == 0 ? EIO : errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Asks for the attributes first and tries to open the path only when there are none, so ordinary
// files and folders cost one call.
FileKind KindOfFile(const std::string& path) {
    const DWORD attrs = ::GetFileAttributesW(Wide(path).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES)
        return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : FileKind::Regular;
    // Saved now because CreateFileW below sets its own error, while the answer at the end rests on
    // the first one.
    const DWORD error = ::GetLastError();
    // Devices ("NUL", "COM3") have no attributes but open.
    HANDLE h = ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(h);
        ::CloseHandle(h);
        // The path has no readable attributes and yet opens: on a disk it's a file, anything else
        // is a device or the like.
        return type == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
    }
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::Missing
                                                                          : FileKind::Unknown;
}

// Same promise as on POSIX: the text goes to a temporary file that is moved over the target only
// when complete. Each failure after the temporary file is made removes it again.
int ReplaceFileAtomically(const std::string& path, const std::string& text) {
    const std::wstring target = Wide(path);
    const std::wstring folder = Wide(FolderOfPath(HostSystem::Windows, path));
    wchar_t tmp[MAX_PATH + 1] = {};
    // Beside the target, so that the move is a rename on one volume.
    if (::GetTempFileNameW(folder.c_str(), L"kvx", 0, tmp) == 0) return LastErrno();
    // GetTempFileNameW has already created the file to reserve its name, hence TRUNCATE_EXISTING.
    // Sharing is 0, so no one else can open it while it's being written.
    HANDLE h = ::CreateFileW(tmp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    int error = h == INVALID_HANDLE_VALUE ? LastErrno() : 0;
    if (error == 0) {
        error = WriteAll(h, text);
        // Flushed before the move, so that the new name can't come to stand for data that isn't on
        // the disk yet.
        if (error == 0 && !::FlushFileBuffers(h)) error = LastErrno();
        // The handle is closed on failure too, and before the move or the delete: it shares
        // nothing, so either would be refused while it's open.
        if (!::CloseHandle(h) && error == 0) error = LastErrno();
    }
    // Write-through: the call returns once the move is on the disk.
    if (error == 0 &&
        !::MoveFileExW(tmp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = LastErrno();
    if (error != 0) ::DeleteFileW(tmp);
    return error;
}

int RewriteFileInPlace(const std::string& path, const std::string& text) {
    // OPEN_ALWAYS creates a missing file but keeps the content of an existing one, so the old
    // bytes are overwritten and not given up first. Others may read meanwhile but not write.
    HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastErrno();
    int error = WriteAll(h, text);
    // Cuts at the file pointer, which WriteAll left behind the last new byte: 60 bytes over 100
    // leave a file of 60. After a failed write there is no cut.
    if (error == 0 && !::SetEndOfFile(h)) error = LastErrno();
    if (error == 0 && !::FlushFileBuffers(h)) error = LastErrno();
    if (!::CloseHandle(h) && error == 0) error = LastErrno();
    return error;
}

int WriteToOpenEnd(const std::string& path, const std::string& text) {
    // OPEN_EXISTING makes a missing name an error instead of a new file. Sharing for reading and
    // writing lets the call succeed where another program already uses the file that way.
    HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastErrno();
    // Neither cut nor flushed: the text is only handed over, and an existing regular file would
    // keep its old bytes beyond it.
    int error = WriteAll(h, text);
    if (!::CloseHandle(h) && error == 0) error = LastErrno();
    return error;
}

std::string ResolveSymlinks(const std::string& path) {
    const DWORD attrs = ::GetFileAttributesW(Wide(path).c_str());
    // Only a reparse point is opened and resolved; other paths come back exactly as given, missing
    // ones included.
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    const std::string target = FinalPath(path);
    // When the target can't be opened, as with a link to a missing file, the link's own path is
    // returned.
    return target.empty() ? path : target;
}

// No path names a descriptor here, so callers always get the answer for "none".
int OwnFileDescriptor(const std::string&) { return -1; }

int OpenAppendFile(const std::string& path, bool truncate, int* error) {
    // _O_BINARY keeps "\n" from being written as "\r\n", so lengths in the file match those of the
    // text. _O_NOINHERIT keeps child processes from getting the descriptor.
    const int fd = ::_wopen(
        Wide(path).c_str(),
        _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT | (truncate ? _O_TRUNC : 0),
        _S_IREAD | _S_IWRITE);
    if (fd < 0 && error) *error = errno;
    return fd;
}

int DuplicateDescriptor(int descriptor, int* error) {
    // Both descriptors share one file position, and each needs its own CloseDescriptor.
    const int fd = ::_dup(descriptor);
    if (fd < 0 && error) *error = errno;
    return fd;
}

int AppendWholeLine(int fd, const std::string& line) {
    // The 64-bit form gives the true size of a file over 2 GiB; a wrong one would make the cut
    // below remove earlier lines.
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) return errno;
    const long long before = st.st_size;
    std::size_t done = 0;
    while (done < line.size()) {
        const int n = ::_write(fd, line.data() + done, static_cast<unsigned>(line.size() - done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // Taken before _chsize_s can change errno. A count of 0 is reported as a full disk.
        const int error = n < 0 ? errno : ENOSPC;
        // Removes the part of the line that did get written, so the next append starts behind a
        // whole line. Pipes and devices can't be cut and are left as they are.
        if (done > 0 && (st.st_mode & _S_IFREG)) (void)::_chsize_s(fd, before);
        return error;
    }
    return 0;
}

int CloseDescriptor(int descriptor) { return ::_close(descriptor) == 0 ? 0 : errno; }

std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(Wide(dir + "\\*").c_str(), &found);
    // A folder that can't be read gives an empty list, not an error. The search must not go on to
    // FindClose with this value.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string n = Narrow(found.cFileName);
        if (n != "." && n != "..") names.push_back(n);
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
    // Sorted by the UTF-8 bytes, so upper-case letters come before lower-case ones, as on POSIX.
    std::sort(names.begin(), names.end());
    return names;
}

// FinalPath opens the file, so a path that doesn't exist gives an empty string, just as realpath
// does on POSIX.
std::string RealPath(const std::string& path) { return FinalPath(path); }

bool FolderWritable(const std::string& dir) {
    // Permissions are lists here, not bits: the one sure answer is a file made and gone.
    wchar_t tmp[MAX_PATH + 1] = {};
    // With 0 as its number the call creates the file and doesn't just make up a name; that
    // creation is the test. An empty dir stands for the working folder.
    if (::GetTempFileNameW(Wide(dir.empty() ? "." : dir).c_str(), L"kvx", 0, tmp) == 0)
        return false;
    ::DeleteFileW(tmp);
    return true;
}

std::string ExecutablePath() {
    std::wstring buf(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, &buf[0], static_cast<DWORD>(buf.size()));
    // A path that doesn't fit is cut and n equals the buffer's size, so it's refused instead of
    // being returned in part.
    if (n == 0 || n >= buf.size()) return {};
    buf.resize(n);
    return ForwardSlashes(Narrow(buf));
}

std::string WorkingFolder() {
    std::wstring buf(32768, L'\0');
    const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), &buf[0]);
    // Here a value at or above the buffer's size is the room needed, and buf holds no path.
    if (n == 0 || n >= buf.size()) return {};
    buf.resize(n);
    return ForwardSlashes(Narrow(buf));
}

bool IsTerminal(StdStream stream) {
    return ::_isatty(::_fileno(stream == StdStream::Out ? stdout : stderr)) != 0;
}

bool StdoutReaderGone() {
    // Reads the errno of the write that just failed, so nothing that sets errno may come between.
    if (errno == EPIPE) return true;
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // The handle is null when the program has no standard output at all. Only a pipe can lose its
    // reader, so a file or a console answers false.
    if (out == INVALID_HANDLE_VALUE || out == nullptr || ::GetFileType(out) != FILE_TYPE_PIPE)
        return false;
    // A write of nothing to a pipe whose reader closed fails as a broken pipe.
    DWORD n = 0;
    return !::WriteFile(out, "", 0, &n, nullptr) &&
           (::GetLastError() == ERROR_NO_DATA || ::GetLastError() == ERROR_BROKEN_PIPE);
}

void InstallStopHandler(void (*onStop)(int)) {
    // Windows has no SIGPIPE: a write to a closed pipe fails by itself.
    std::signal(SIGINT, onStop);
    // Console signals call onStop on a thread of their own, so what it shares with the rest of the
    // program must allow for that. The C library also restores the default action before each
    // call, so a handler serves once unless it's set again.
    std::signal(SIGTERM, onStop);
    std::signal(SIGBREAK, onStop);
}

// The arguments stand the other way round than in localtime_r, and success is 0 instead of a
// pointer.
bool LocalTime(std::time_t t, std::tm* out) { return ::localtime_s(out, &t) == 0; }
bool UtcTime(std::time_t t, std::tm* out) { return ::gmtime_s(out, &t) == 0; }

int GetFileInfo(const std::string& path, long* size) {
    struct _stat64 st {};
    // Same answers as on POSIX: 1 for a path that exists, 0 for a missing one, -1 when it can't be
    // told, with *size set to 0 unless it exists.
    if (::_wstat64(Wide(path).c_str(), &st) != 0) {
        if (size) *size = 0;
        return errno == ENOENT ? 0 : -1;
    }
    if (size) *size = static_cast<long>(st.st_size);
    return 1;
}

std::string HostName() {
    wchar_t name[256] = {};
    DWORD n = 256;
    // n goes in as the buffer's size and comes back as the length without the terminating zero,
    // which is why the name is built from n characters.
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &n) || n == 0) return "unknown";
    return Narrow(std::wstring(name, n));
}

}  // namespace kvex
