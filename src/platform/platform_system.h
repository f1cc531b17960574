// Platform services, system: the program's folders, files, date and time texts, outside
// programs and printed documents.
#pragma once

#include <functional>
#include <string>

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
