// The system role's file and process calls on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/platform_system.h"

namespace kvex {

namespace {

// The link's target, relative ones taken from the link's folder; empty when path is
// no link.
std::string LinkTarget(const std::string& path) {
    // lstat looks at the link itself; stat would follow it, so S_ISLNK would never hold and every
    // link would seem a plain file.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), &target[0], target.size());
    // readlink adds no terminating zero and returns the length, so the string is cut to n before
    // it is used.
    if (n <= 0) return {};
    target.resize(static_cast<std::size_t>(n));
    if (target[0] != '/') {
        // With path "/a/b/l" and target "../c" the result is "/a/b/../c"; the dots stay for the
        // system to resolve. A path without a slash lies in the working folder, and so does its
        // target, which is then returned as it is.
        const std::size_t slash = path.find_last_of('/');
        if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    return target;
}

}  // namespace

// Loops because write may take only part of the text; done counts what has gone out. Returns 0 or
// an errno value, and after a failure the bytes already written stay written.
int WriteToDescriptor(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // InstallStopHandler sets its handlers without restart, so a signal can break off a write
        // that has taken nothing yet. That is no failure, and the same bytes are offered again.
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 sets no errno, so EIO stands in for it; going round again could loop for
        // ever.
        if (n <= 0) return n == 0 ? EIO : errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

FileKind KindOfFile(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as Missing. ENOTDIR means that a
    // parent in the path is no folder, so nothing can exist below it.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unknown;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    return FileKind::Other;
}

// Writes a temporary file beside the target and renames it over the old one, so a reader finds
// either the whole old text or the whole new one. A symlink at path would itself be replaced by
// the rename; ResolveSymlinks gives the path behind it.
int ReplaceFileAtomically(const std::string& path, const std::string& text) {
    std::string tmp = path + ".XXXXXX";
    // mkstemp puts the chosen name into tmp in place, and the later rename and unlink rely on
    // that. The file starts out readable by its owner only, which is why the mode is set by hand
    // below.
    const int fd = ::mkstemp(&tmp[0]);
    if (fd < 0) return errno;
    // Keep the permissions an existing file had; a new one gets the usual 0644.
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    int error = 0;
    auto step = [&error](int result) {
        // Keeps the first error. Later steps still run, so the descriptor is closed after a failed
        // write too, but their results can't hide the cause.
        if (error == 0 && result != 0) error = result;
    };
    step(::fchmod(fd, mode) == 0 ? 0 : errno);
    step(WriteToDescriptor(fd, text));
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an empty or partial file.
    step(::fsync(fd) == 0 ? 0 : errno);
    step(::close(fd) == 0 ? 0 : errno);
    if (error == 0) step(::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno);
    if (error != 0) {
        ::unlink(tmp.c_str());
        return error;
    }
    // Make the rename itself durable.
    const std::string dir = FolderOfPath(HostSystem::Posix, path);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // The result is 0 even when the folder couldn't be opened or synced, as the new file is in
    // place by then.
    return 0;
}

// Overwrites from the start and cuts the rest: on a nearly full disk the old bytes are
// reused instead of being given up first.
int RewriteFileInPlace(const std::string& path, const std::string& text) {
    // No O_TRUNC here: it would free the old blocks at once, and the old text would be lost before
    // any new byte is written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int error = WriteToDescriptor(fd, text);
    // The cut comes after a complete write: 60 new bytes over 100 old ones leave bytes 60 to 99 to
    // be removed. EINVAL from fsync means the file's kind can't be synced, which isn't counted as
    // a failure.
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

int WriteToOpenEnd(const std::string& path, const std::string& text) {
    // Without O_CREAT a missing path fails instead of becoming a regular file. O_NOCTTY keeps a
    // terminal opened here from becoming the program's controlling one. Opening a FIFO waits until
    // it has a reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    int error = WriteToDescriptor(fd, text);
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

std::string ResolveSymlinks(const std::string& path) {
    std::string current = path;
    // Follows only links in the last part of the path, one per round. A link to a file that
    // doesn't exist yet gives that file's path, so a write can create it there.
    for (int hops = 0; hops < 40; ++hops) {
        std::string target = LinkTarget(current);
        if (target.empty()) return current;
        current = std::move(target);
    }
    return current;  // a loop: the write fails there with the system's word for it
}

// Finds the number of a descriptor that path names, or -1. Where /dev/stdout links to
// /proc/self/fd/1, the first round follows the link and the second reads 1.
int OwnFileDescriptor(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        for (const std::string prefix : {"/proc/self/fd/", "/dev/fd/"}) {
            // The prefix is tested before the link is followed, because an entry such as
            // /proc/self/fd/1 is itself a link to the open file and the number would be lost. A
            // bare prefix holds no number.
            if (current.compare(0, prefix.size(), prefix) != 0 || current.size() == prefix.size())
                continue;
            int fd = 0;
            for (std::size_t i = prefix.size(); i < current.size(); ++i) {
                // The bound is tested before the multiplication, so fd reaches at most 10000009
                // and can't overflow an int. Any other character, as in "/dev/fd/3/x", gives -1.
                if (current[i] < '0' || current[i] > '9' || fd > 1000000) return -1;
                fd = fd * 10 + (current[i] - '0');
            }
            return fd;
        }
        std::string target = LinkTarget(current);
        if (target.empty()) return -1;
        current = std::move(target);
    }
    return -1;
}

int OpenAppendFile(const std::string& path, bool truncate, int* error) {
    // O_TRUNC empties a regular file in place and leaves a FIFO or a device alone;
    // appending keeps each line right behind the last whole one after a cut-back.
    const int fd = ::open(
        path.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | (truncate ? O_TRUNC : 0), 0644);
    // *error is written on failure only; a caller must not read it after a success.
    if (fd < 0 && error) *error = errno;
    return fd;
}

int DuplicateDescriptor(int descriptor, int* error) {
    // Takes the lowest free number and sets close-on-exec in the same call. The copy shares the
    // file offset and status flags with the original, but each needs its own close.
    const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 && error) *error = errno;
    return fd;
}

// Appends all of line or, in a regular file, nothing: when a file of 100 bytes takes 8 of 20 and
// then fails, it's cut back to 100. This counts on fd being open for appending and on no one else
// adding to the file meanwhile.
int AppendWholeLine(int fd, const std::string& line) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    const off_t before = st.st_size;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // errno is saved before ftruncate can change it. A write that takes nothing without an
        // error is reported as a full disk.
        const int error = n < 0 ? errno : ENOSPC;
        if (done > 0 && S_ISREG(st.st_mode)) (void)::ftruncate(fd, before);
        return error;
    }
    return 0;
}

int CloseDescriptor(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }

std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    // A folder that can't be opened gives an empty list, the same as an empty folder.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    // readdir promises no order; sorting by bytes makes the result the same on each call.
    std::sort(names.begin(), names.end());
    return names;
}

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool FolderWritable(const std::string& dir) { return ::access(dir.c_str(), W_OK) == 0; }

std::string ExecutablePath() {
    char buf[4096];
    // The length comes from n, as readlink adds no terminating zero.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string WorkingFolder() {
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

bool IsTerminal(StdStream stream) {
    return ::isatty(stream == StdStream::Out ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

bool StdoutReaderGone() {
    // errno still has to be that of the failed write, so call this before anything else can change
    // it.
    if (errno == EPIPE) return true;
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return false;
    // POLLERR and POLLHUP are reported without being asked for, and the time-out of 0 makes this a
    // look, not a wait.
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

void InstallStopHandler(void (*onStop)(int)) {
    struct sigaction sa {};
    // onStop runs in signal context, so it may do only what is allowed there, such as setting a
    // flag.
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a wait in poll ends at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a failed write instead
}

bool LocalTime(std::time_t t, std::tm* out) { return ::localtime_r(&t, out) != nullptr; }
bool UtcTime(std::time_t t, std::tm* out) { return ::gmtime_r(&t, out) != nullptr; }

// Returns 1 when the path exists, 0 when it's missing and -1 when that can't be told. *size is 0
// in the last two cases; size may be null.
int GetFileInfo(const std::string& path, long* size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (size) *size = 0;
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    }
    if (size) *size = static_cast<long>(st.st_size);
    return 1;
}

std::string HostName() {
    // The zeroed buffer and the size less one leave a terminating zero even if the system cuts the
    // name.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
    return name;
}

}  // namespace kvex
