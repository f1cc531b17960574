// Platform services, system: the program's folders, files, date and time texts, outside
// programs and printed documents.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace kvex {

struct Document;

// Writes a document as a PDF file; 1 when the whole file was written, 0 otherwise with
// the reason in *problem.
using DocumentWriter =
    std::function<int(const Document& doc, const std::string& path, std::string* problem)>;

class SystemServices {
public:
    virtual ~SystemServices() = default;

    // files and processes
    virtual std::string GetProjectDir() = 0;
    // The folder of the program itself; GetProjectDir differs from it when that folder
    // cannot take the program's files.
    virtual std::string GetProgramDir() { return GetProjectDir(); }
    virtual int LaunchExecutableEx(const std::string& program, int windowState, int* handle) = 0;
    virtual int TerminateExecutable(int handle) = 0;
    // A provider that prints by itself overrides this; the others use the writer the
    // program installed (InstallDocumentWriter), if any.
    virtual int WriteDocumentPdf(const Document& doc, const std::string& path,
                                 std::string* problem);
};

// ---- files and the process, as this system does them -----------------------------------
// Error results are the C library's error numbers (errno values), on every system.

// Which system's rules a path or an environment follows; the pure rules below take it
// as an argument so that both can be checked on either.
enum class HostSystem { Posix, Windows };
HostSystem ThisSystem();
// The folder that holds a path's file, as that system writes it: "." for a bare name,
// the root ("/", "C:\\") for a file in it.
std::string FolderOfPath(HostSystem system, const std::string& path);
// The user's folder for the station's own files: %APPDATA%\kvex-zr-ms-scope on Windows,
// $XDG_CONFIG_HOME/kvex-zr-ms-scope (or ~/.config/...) elsewhere. `env` gives a
// variable's value, empty when unset; a relative value is ignored, as desktops do.
std::string PerUserConfigDirFor(HostSystem system,
                                const std::function<std::string(const char*)>& env);

enum class FileKind { Missing, Regular, Directory, Other, Unknown };
// What a path names, through symbolic links; Other is a device, FIFO or socket.
FileKind KindOfFile(const std::string& path);
// Replaces the file's contents through a temporary file beside it, on disk before it
// takes the file's place (fsync and rename, then the folder synced, on POSIX;
// FlushFileBuffers and MoveFileEx with write-through on Windows), so that a crash or a
// full disk leaves either the old file or the new one. An existing file's permission
// bits are kept on POSIX. 0 or the error number of the failed step; the temporary file
// is removed.
int ReplaceFileAtomically(const std::string& path, const std::string& text);
// Overwrites the file from its start, cuts the rest and syncs it; creates it if need be.
int RewriteFileInPlace(const std::string& path, const std::string& text);
// Writes text to what path names as it stands (a device, a FIFO), without replacing it.
int WriteToOpenEnd(const std::string& path, const std::string& text);
// Symbolic links followed to the path they name (relative targets taken from the
// link's folder); a path that is no link is returned as it is.
std::string ResolveSymlinks(const std::string& path);
// The descriptor when path names one of this process's open files ("/dev/stdout",
// "/dev/fd/1", "/proc/self/fd/1", or a link to one of them); -1 otherwise, and always
// on a system without such names.
int OwnFileDescriptor(const std::string& path);
// The whole text to an open descriptor. 0 or the error number.
int WriteToDescriptor(int descriptor, const std::string& text);
// A file opened for appending whole lines: emptied first when `truncate` (a regular
// file only; a FIFO or device is left alone), created when missing. The descriptor,
// or -1 with the error number in *error.
int OpenAppendFile(const std::string& path, bool truncate, int* error);
// A second descriptor of an open one (not inherited by programs started later).
int DuplicateDescriptor(int descriptor, int* error);
// Appends a line whole or not at all: what part of it a full disk let through is cut
// off again, so the file never ends in a torn line. 0 or the error number.
int AppendWholeLine(int descriptor, const std::string& line);
// 0 or the error number (a delayed write error shows only here).
int CloseDescriptor(int descriptor);
// Names in a folder, sorted, without "." and ".."; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& dir);
// The absolute path without links or "..", or empty when it does not exist.
std::string RealPath(const std::string& path);
// New files can be made in the folder.
bool FolderWritable(const std::string& dir);
// The running program's own file, or empty when unknown.
std::string ExecutablePath();
std::string WorkingFolder();
enum class StdStream { Out, Err };
bool IsTerminal(StdStream stream);
// Standard output is a pipe or socket whose reader has gone: a failed write to it is no
// file error but the end of the reader's interest.
bool StdoutReaderGone();
// An interrupt (Ctrl+C) or a request to end calls onStop, without restarting the wait it
// broke into; a write to a pipe whose reader has gone fails instead of ending the
// program.
void InstallStopHandler(void (*onStop)(int));
// Local time and UTC of a time_t; false when it cannot be had.
bool LocalTime(std::time_t t, std::tm* out);
bool UtcTime(std::time_t t, std::tm* out);

// The writer a provider without its own uses (a program without a window installs one);
// an empty function takes it away.
void InstallDocumentWriter(DocumentWriter writer);

std::string GetProjectDir();
std::string GetProgramDir();
std::string MakePathname(const std::string& directory, const std::string& file);
// The suffix a file dialog gives a typed name that has none: "ini" for the filter
// "*.ini"; empty unless the filter is one "*.ext" pattern.
std::string FilterSuffix(const std::string& filter);
// path with "." and the suffix added when its file name holds no '.' at all.
std::string WithDefaultSuffix(const std::string& path, const std::string& suffix);
// 1 when the file exists (size in *size), 0 when it does not, negative on error.
int GetFileInfo(const std::string& path, long* size);
int DeleteFile(const std::string& path);
// Linux has no hidden attribute; kept so callers read as they do on the other systems.
int SetFileAttrs(const std::string& path, int readOnly, int system, int hidden, int archive);
std::string DateStr();  // MM-DD-YYYY
std::string TimeStr();  // HH:MM:SS
// Elements move toward the start by `shift` places; the freed end is zeroed.
void Shift(const double* in, int count, int shift, double* out);
int LaunchExecutableEx(const std::string& program, int windowState, int* handle);
int TerminateExecutable(int handle);
int WriteDocumentPdf(const Document& doc, const std::string& path, std::string* problem = nullptr);
// This machine's network name.
std::string HostName();
// The wall clock: seconds since 1970-01-01 UTC.
double WallClock();
// A wall-clock time as ISO 8601 local time with its offset, "2026-12-18T03:05:09+01:00".
std::string IsoTime(double wallSeconds);

}  // namespace kvex
