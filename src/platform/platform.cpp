/*
 * Routes the platform's free functions to the objects installed for the five roles, so callers
 * need no pointer to any of them. The FWD macros pass a call to forward(), which runs it on the
 * installed role, or else returns that call's fallback value and records the role's name for
 * MissingPlatformRole(). The int and C-string overloads convert their values and go through the
 * double, std::string or byte versions. Path and time helpers and the callback registries at the
 * end work with no role installed. An install replaces the whole set, so it has to come before the
 * first call that needs a real answer.
 */
#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/platform_roles.h"

namespace kvex {

namespace {
// Holds plain pointers, where null means the role is not installed. An installed object must
// therefore outlive its installation.
PlatformServices g_services;
PlatformProvider* g_provider = nullptr;  // when one object serves every role
// Points at a string literal, so nothing is owned or freed. It keeps the latest failure: a later
// successful call does not clear it, only the next install does.
const char* g_missing = nullptr;

// A call to a role not installed fails instead of crashing, and says which role it was.
template <typename Role, typename F, typename R>
R forward(Role* role, const char* name, F f, R fail) {
    // R is deduced from `fail` alone, and the role's result is converted to it. That is why the
    // callers pass std::string() rather than "" and cast enum constants to int: an int result
    // would not convert back to an enum type.
    if (role) return f(*role);
    g_missing = name;
    return fail;
}

// Built on first use, so a static initialiser in another source file can register a callback
// whatever the initialisation order.
std::map<std::string, CtrlCallbackPtr>& ctrlRegistry() {
    static std::map<std::string, CtrlCallbackPtr> r;
    return r;
}
std::map<std::string, PanelCallbackPtr>& panelRegistry() {
    static std::map<std::string, PanelCallbackPtr> r;
    return r;
}
}  // namespace

// Replaces every role at once; a role left null in `services` becomes missing even if it was
// installed before. The single provider is forgotten too, as it may no longer be the one in use.
void InstallPlatformServices(const PlatformServices& services) {
    g_services = services;
    g_provider = nullptr;
    g_missing = nullptr;
}
// A reference to the live set, not a snapshot: a caller that means to restore it after another
// install must copy it first.
const PlatformServices& InstalledPlatformServices() { return g_services; }
std::string MissingPlatformRole() { return g_missing ? g_missing : ""; }

void InstallPlatformProvider(PlatformProvider* provider) {
    // The one pointer converts to each of the five role base classes. A null provider gives an
    // empty set, so every later call takes its fallback.
    InstallPlatformServices(provider
                                ? PlatformServices{provider, provider, provider, provider, provider}
                                : PlatformServices{});
    // Has to follow the install above, which resets g_provider to null.
    g_provider = provider;
}
PlatformProvider* CurrentPlatformProvider() { return g_provider; }

// Inside the lambda the name is looked up as a member of `p`, so a wrapper reaches the role's
// method of the same name and does not call itself. The arguments in `expr` are evaluated only
// when the role is installed, while `fail` is evaluated on each call.
#define FWD_ROLE(role, name, expr, fail) \
    forward(                             \
        g_services.role, name, [&](auto& p) { return p.expr; }, fail)
#define FWD_PANELS(expr, fail) FWD_ROLE(panels, "panels", expr, fail)
#define FWD_DIALOGS(expr, fail) FWD_ROLE(dialogs, "dialogs", expr, fail)
#define FWD_LOOP(expr, fail) FWD_ROLE(loop, "loop", expr, fail)
#define FWD_SERIAL(expr, fail) FWD_ROLE(serial, "serial", expr, fail)
#define FWD_SYSTEM(expr, fail) FWD_ROLE(system, "system", expr, fail)

int LoadPanel(int parent, const std::string& file, int n) {
    return FWD_PANELS(LoadPanel(parent, file, n), -1);
}
int DisplayPanel(int panel) { return FWD_PANELS(DisplayPanel(panel), -1); }
int HidePanel(int panel) { return FWD_PANELS(HidePanel(panel), -1); }
int DiscardPanel(int panel) { return FWD_PANELS(DiscardPanel(panel), -1); }
int SetPanelPos(int panel, int top, int left) {
    return FWD_PANELS(SetPanelPos(panel, top, left), -1);
}
int SetPanelSize(int panel, int h, int w) { return FWD_PANELS(SetPanelSize(panel, h, w), -1); }
int SetPanelAttribute(int panel, int attr, double v) {
    return FWD_PANELS(SetPanelAttribute(panel, attr, v), -1);
}
int SetPanelAttribute(int panel, int attr, const std::string& v) {
    return FWD_PANELS(SetPanelAttribute(panel, attr, v), -1);
}
int GetPanelAttribute(int panel, int attr, double* v) {
    return FWD_PANELS(GetPanelAttribute(panel, attr, v), -1);
}
// The role deals in doubles, so the value is read as one and cut towards zero: 2.9 gives 2 and
// -2.9 gives -2. `v` must not be null, and it is written even on failure, with 0 if no panels role
// is installed.
int GetPanelAttribute(int panel, int attr, int* v) {
    double d = 0;
    int r = GetPanelAttribute(panel, attr, &d);
    *v = static_cast<int>(d);
    return r;
}
int GetPanelAttribute(int panel, int attr, std::string* v) {
    return FWD_PANELS(GetPanelAttribute(panel, attr, v), -1);
}
int SetActivePanel(int panel) { return FWD_PANELS(SetActivePanel(panel), -1); }
int GetActivePanel() { return FWD_PANELS(GetActivePanel(), -1); }
int SetActiveCtrl(int panel, int control) { return FWD_PANELS(SetActiveCtrl(panel, control), -1); }
int InstallPanelCallback(int panel, PanelCallbackPtr cb, void* data) {
    return FWD_PANELS(InstallPanelCallback(panel, cb, data), -1);
}

int SetCtrlVal(int panel, int c, double v) { return FWD_PANELS(SetCtrlVal(panel, c, v), -1); }
// Widens to double, which holds every 32-bit int exactly, so the role needs no int version.
int SetCtrlVal(int panel, int c, int v) { return SetCtrlVal(panel, c, static_cast<double>(v)); }
int SetCtrlVal(int panel, int c, const std::string& v) {
    return FWD_PANELS(SetCtrlVal(panel, c, v), -1);
}
// A null text is shown as an empty one, because a std::string may not be built from a null
// pointer.
int SetCtrlVal(int panel, int c, const char* v) {
    return SetCtrlVal(panel, c, std::string(v ? v : ""));
}
int GetCtrlVal(int panel, int c, double* v) { return FWD_PANELS(GetCtrlVal(panel, c, v), -1); }
// Truncates towards zero and writes *v even on failure, as the int version of GetPanelAttribute
// does.
int GetCtrlVal(int panel, int c, int* v) {
    double d = 0;
    int r = GetCtrlVal(panel, c, &d);
    *v = static_cast<int>(d);
    return r;
}
int GetCtrlVal(int panel, int c, std::string* v) { return FWD_PANELS(GetCtrlVal(panel, c, v), -1); }
int SetCtrlAttribute(int panel, int c, int a, double v) {
    return FWD_PANELS(SetCtrlAttribute(panel, c, a, v), -1);
}
int SetCtrlAttribute(int panel, int c, int a, int v) {
    return SetCtrlAttribute(panel, c, a, static_cast<double>(v));
}
int SetCtrlAttribute(int panel, int c, int a, const std::string& v) {
    return FWD_PANELS(SetCtrlAttribute(panel, c, a, v), -1);
}
int SetCtrlAttribute(int panel, int c, int a, const char* v) {
    return SetCtrlAttribute(panel, c, a, std::string(v ? v : ""));
}
int GetCtrlAttribute(int panel, int c, int a, double* v) {
    return FWD_PANELS(GetCtrlAttribute(panel, c, a, v), -1);
}
// Goes through the double version, so a fraction is dropped and *v is written whatever the result;
// check the return value before trusting a 0.
int GetCtrlAttribute(int panel, int c, int a, int* v) {
    double d = 0;
    int r = GetCtrlAttribute(panel, c, a, &d);
    *v = static_cast<int>(d);
    return r;
}
int GetCtrlAttribute(int panel, int c, int a, std::string* v) {
    return FWD_PANELS(GetCtrlAttribute(panel, c, a, v), -1);
}
int GetCtrlBoundingRect(int panel, int c, int* top, int* left, int* height, int* width) {
    // Starts as all zeros, so with no panels role the caller gets an empty rectangle along with
    // -1. Each output pointer may be null when that side is not wanted.
    Rect r;
    int res = FWD_PANELS(GetCtrlBoundingRect(panel, c, &r), -1);
    if (top) *top = r.top;
    if (left) *left = r.left;
    if (height) *height = r.height;
    if (width) *width = r.width;
    return res;
}
int ResetTextBox(int panel, int c, const std::string& t) {
    return FWD_PANELS(ResetTextBox(panel, c, t), -1);
}
int ReplaceTextBoxLine(int panel, int c, int line, const std::string& t) {
    return FWD_PANELS(ReplaceTextBoxLine(panel, c, line, t), -1);
}
int ReplaceListItem(int panel, int c, int index, const std::string& label, double value) {
    return FWD_PANELS(ReplaceListItem(panel, c, index, label, value), -1);
}
int InsertListItem(int panel, int c, int index, const std::string& label, double value) {
    return FWD_PANELS(InsertListItem(panel, c, index, label, value), -1);
}
int GetValueFromIndex(int panel, int c, int index, double* value) {
    return FWD_PANELS(GetValueFromIndex(panel, c, index, value), -1);
}
int NewCtrl(int panel, int style, const std::string& label, int top, int left) {
    return FWD_PANELS(NewCtrl(panel, style, label, top, left), -1);
}
int DisplayImageFile(int panel, int c, const std::string& file) {
    return FWD_PANELS(DisplayImageFile(panel, c, file), -1);
}
int SetCtrlToolTipAttribute(int panel, int c, const std::string& text) {
    return FWD_PANELS(SetCtrlToolTipAttribute(panel, c, text), -1);
}

int PlotXY(int panel, int c, const double* x, const double* y, int n, int plotStyle, int pointStyle,
           int lineStyle, int color) {
    return FWD_PANELS(PlotXY(panel, c, x, y, n, plotStyle, pointStyle, lineStyle, color), -1);
}
int PlotRectangle(int panel, int c, double x1, double y1, double x2, double y2, int color,
                  int fillColor) {
    return FWD_PANELS(PlotRectangle(panel, c, x1, y1, x2, y2, color, fillColor), -1);
}
int PlotStripChart(int panel, int c, const double* values, int n) {
    return FWD_PANELS(PlotStripChart(panel, c, values, n), -1);
}
int ClearStripChart(int panel, int c) { return FWD_PANELS(ClearStripChart(panel, c), -1); }
int DeleteGraphPlot(int panel, int c, int plot) {
    return FWD_PANELS(DeleteGraphPlot(panel, c, plot), -1);
}
int SetAxisScalingMode(int panel, int c, int axis, int mode, double min, double max) {
    return FWD_PANELS(SetAxisScalingMode(panel, c, axis, mode, min, max), -1);
}
int SetGraphCursor(int panel, int c, int cursor, double x, double y) {
    return FWD_PANELS(SetGraphCursor(panel, c, cursor, x, y), -1);
}
int GetGraphCursor(int panel, int c, int cursor, double* x, double* y) {
    return FWD_PANELS(GetGraphCursor(panel, c, cursor, x, y), -1);
}
int SetCursorAttribute(int panel, int c, int cursor, int attr, double v) {
    return FWD_PANELS(SetCursorAttribute(panel, c, cursor, attr, v), -1);
}
int SetTraceAttribute(int panel, int c, int trace, int attr, double v) {
    return FWD_PANELS(SetTraceAttribute(panel, c, trace, attr, v), -1);
}
// A -1 can mean that there is no panels role or that the role keeps the default, which does not
// support freezing. Only the first case records a missing role.
int SetGraphViewFrozen(int panel, int c, int frozen) {
    return FWD_PANELS(SetGraphViewFrozen(panel, c, frozen), -1);
}
int SaveCtrlImage(int panel, int c, const std::string& path) {
    return FWD_PANELS(SaveCtrlImage(panel, c, path), -1);
}

int FileSelectPopup(const std::string& dir, const std::string& name, const std::string& filter,
                    const std::string& title, int buttonKind, std::string* chosen) {
    // Without a dialogs role the answer is the same as when no file is selected, and *chosen is
    // left as it was.
    return FWD_DIALOGS(FileSelectPopup(dir, name, filter, title, buttonKind, chosen),
                       static_cast<int>(VAL_NO_FILE_SELECTED));
}
// The fallback 0 counts as not confirmed, so an action that waits for a yes does not go ahead when
// nobody could be asked.
int ConfirmPopup(const std::string& title, const std::string& q) {
    return FWD_DIALOGS(ConfirmPopup(title, q), 0);
}
int ChoicePopup(const std::string& title, const std::string& message, const std::string& yesText,
                const std::string& noText) {
    return FWD_DIALOGS(ChoicePopup(title, message, yesText, noText), 0);
}
int OptionPopup(const std::string& title, const std::string& message,
                const std::vector<std::string>& options) {
    // Falls back to -1, the Cancel answer, since 0 would mean that the first option was taken.
    return FWD_DIALOGS(OptionPopup(title, message, options), -1);
}
// forward() needs a value to return, so this void call does the same check and record by hand, as
// Delay does.
void InfoPopup(const std::string& title, const std::string& message) {
    if (g_services.dialogs)
        g_services.dialogs->InfoPopup(title, message);
    else
        g_missing = "dialogs";
}

int RunUserInterface() { return FWD_LOOP(RunUserInterface(), -1); }
int QuitUserInterface(int code) { return FWD_LOOP(QuitUserInterface(code), -1); }
int ProcessSystemEvents() { return FWD_LOOP(ProcessSystemEvents(), 0); }
int ProcessSystemEventsFor(double seconds) { return FWD_LOOP(ProcessSystemEventsFor(seconds), 0); }
// Without a loop role the time stays at 0.0, so a wait that polls it needs the role installed.
double Timer() { return FWD_LOOP(Timer(), 0.0); }
// Returns at once when no loop role is installed.
void Delay(double s) {
    if (g_services.loop)
        g_services.loop->Delay(s);
    else
        g_missing = "loop";
}

// Opening, reading, writing and asking the queue length fail with the port-not-open code, so a
// missing serial role looks like a closed port to their callers. The other int calls of this role
// fall back to -1, or to 0 for the pop-up.
int OpenComConfig(int port, const std::string& dev, long baud, int parity, int dataBits,
                  int stopBits, int inQ, int outQ) {
    return FWD_SERIAL(OpenComConfig(port, dev, baud, parity, dataBits, stopBits, inQ, outQ),
                      static_cast<int>(kComErrPortNotOpen));
}
int CloseCom(int port) { return FWD_SERIAL(CloseCom(port), -1); }
int SetComTime(int port, double s) { return FWD_SERIAL(SetComTime(port, s), -1); }
int SetCTSMode(int port, int mode) { return FWD_SERIAL(SetCTSMode(port, mode), -1); }
int ComWrt(int port, const uint8_t* d, int n) {
    return FWD_SERIAL(ComWrt(port, d, n), static_cast<int>(kComErrPortNotOpen));
}
// The same bytes under another pointer type. `n` alone sets the length, so a terminating zero is
// sent only if it is counted in.
int ComWrt(int port, const char* d, int n) {
    return ComWrt(port, reinterpret_cast<const uint8_t*>(d), n);
}
int ComRd(int port, uint8_t* d, int n) {
    return FWD_SERIAL(ComRd(port, d, n), static_cast<int>(kComErrPortNotOpen));
}
// Adds no terminating zero; a caller that wants a C string must leave room and write it.
int ComRd(int port, char* d, int n) { return ComRd(port, reinterpret_cast<uint8_t*>(d), n); }
int FlushInQ(int port) { return FWD_SERIAL(FlushInQ(port), -1); }
int FlushOutQ(int port) { return FWD_SERIAL(FlushOutQ(port), -1); }
int GetInQLen(int port) {
    return FWD_SERIAL(GetInQLen(port), static_cast<int>(kComErrPortNotOpen));
}
int InstallComCallback(int port, int mask, int notify, int ch, ComCallbackPtr cb, void* data) {
    return FWD_SERIAL(InstallComCallback(port, mask, notify, ch, cb, data), -1);
}
std::string ComDeviceName(int port) { return FWD_SERIAL(ComDeviceName(port), std::string()); }
std::string ComErrorDetail(int port) { return FWD_SERIAL(ComErrorDetail(port), std::string()); }
std::vector<ComDeviceInfo> ListComDevices() {
    return FWD_SERIAL(ListComDevices(), std::vector<ComDeviceInfo>());
}
int ComPortsPopup(int* port, std::string* device) {
    return FWD_SERIAL(ComPortsPopup(port, device), 0);
}

// The fallback "." keeps paths usable: MakePathname(".", "a.txt") gives "./a.txt", relative to the
// working directory.
std::string GetProjectDir() { return FWD_SYSTEM(GetProjectDir(), std::string(".")); }
std::string GetProgramDir() { return FWD_SYSTEM(GetProgramDir(), std::string(".")); }
int LaunchExecutableEx(const std::string& program, int windowState, int* handle) {
    return FWD_SYSTEM(LaunchExecutableEx(program, windowState, handle), -1);
}
int TerminateExecutable(int handle) { return FWD_SYSTEM(TerminateExecutable(handle), -1); }

namespace {
// Built on first use, so a writer can be installed during static initialisation. It is kept apart
// from the roles, and installing services does not change it.
DocumentWriter& installedWriter() {
    static DocumentWriter w;
    return w;
}
}  // namespace

void InstallDocumentWriter(DocumentWriter writer) { installedWriter() = std::move(writer); }

// Passes the job to the installed writer, which keeps this code free of any PDF library. With no
// writer it returns 0 and gives a reason, if the caller asked for one.
int SystemServices::WriteDocumentPdf(const Document& doc, const std::string& path,
                                     std::string* problem) {
    if (installedWriter()) return installedWriter()(doc, path, problem);
    if (problem) *problem = "this program writes no PDF";
    return 0;
}

int WriteDocumentPdf(const Document& doc, const std::string& path, std::string* problem) {
    // Collected locally so that the caller may pass a null `problem`, and so that the two failures
    // stay apart: a missing system role gets its own text, not an empty one. On success *problem
    // is overwritten too, with whatever was left here.
    std::string why;
    const int written = FWD_SYSTEM(WriteDocumentPdf(doc, path, &why), 0);
    if (problem) *problem = g_services.system ? why : "no platform provider";
    return written;
}

#undef FWD_PANELS
#undef FWD_DIALOGS
#undef FWD_LOOP
#undef FWD_SERIAL
#undef FWD_SYSTEM
#undef FWD_ROLE

std::string MakePathname(const std::string& directory, const std::string& file) {
    // An empty directory must not gain a slash, or "a.txt" would become "/a.txt" at the root.
    if (directory.empty()) return file;
    if (directory.back() == '/') return directory + file;
    return directory + "/" + file;
}

// Gets the one plain suffix a filter stands for: "*.csv" gives "csv". A bare "*.", "*.*",
// "*.tar.gz" and "*.csv;*.txt" all give an empty string, which WithDefaultSuffix takes as nothing
// to add.
std::string FilterSuffix(const std::string& filter) {
    if (filter.size() < 3 || filter.compare(0, 2, "*.") != 0) return {};
    const std::string suffix = filter.substr(2);
    for (char c : suffix) {
        // Any of these marks a pattern, a list or a compound suffix, none of which names a single
        // ending to append.
        if (c == '*' || c == '?' || c == '.' || c == ';' || c == ' ' || c == '[') return {};
    }
    return suffix;
}

std::string WithDefaultSuffix(const std::string& path, const std::string& suffix) {
    if (suffix.empty() || path.empty() || path.back() == '/') return path;
    // Only the part after the last slash is searched for a dot, so "v1.2/run" with "csv" becomes
    // "v1.2/run.csv" instead of passing for a name that has a suffix.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Any dot in the name counts, even a leading one: "run.txt", "run." and ".run" are all
    // returned unchanged.
    if (path.find('.', nameStart) != std::string::npos) return path;
    return path + "." + suffix;
}

// Turns every failure into -1, including a file that was not there to begin with.
int DeleteFile(const std::string& path) { return std::remove(path.c_str()) == 0 ? 0 : -1; }

// The four attribute values are not applied; the result rests only on whether GetFileInfo answers
// 1 for the path.
int SetFileAttrs(const std::string& path, int, int, int, int) {
    return GetFileInfo(path, nullptr) == 1 ? 0 : -1;
}

static std::string formatNow(const char* fmt) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    LocalTime(t, &tm);
    // strftime leaves the buffer unspecified if the text does not fit, so a format may yield at
    // most 31 characters. The two used below yield 10 and 8.
    char buf[32];
    std::strftime(buf, sizeof buf, fmt, &tm);
    return buf;
}
// Keeps the fraction of a second. It follows the system clock, so it can jump when that clock is
// set.
double WallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string IsoTime(double wallSeconds) {
    // Floor picks the second that the moment lies in, also before the epoch: -0.5 gives -1, where
    // a plain cast would give 0.
    const std::time_t t = static_cast<std::time_t>(std::floor(wallSeconds));
    std::tm tm{};
    LocalTime(t, &tm);
    char stamp[32], zone[8];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    std::strftime(zone, sizeof zone, "%z", &tm);  // +hhmm
    const std::string z = zone;
    // Without a five-character offset there is nothing to split, so the local time is returned
    // with no zone.
    if (z.size() != 5) return stamp;
    // Puts in the colon that %z leaves out: "+0530" is split into "+05" and "30" and becomes
    // "+05:30".
    return std::string(stamp) + z.substr(0, 3) + ":" + z.substr(3);
}

// Month first and year last, so these texts do not sort by date across years; IsoTime puts the
// year first.
std::string DateStr() { return formatNow("%m-%d-%Y"); }
std::string TimeStr() { return formatNow("%H:%M:%S"); }

// Moves samples towards the start and fills the end with zeros: 1 2 3 4 with shift 1 gives 2 3 4
// 0, and with shift 4 only zeros. A negative shift counts as 0, a plain copy.
void Shift(const double* in, int count, int shift, double* out) {
    if (count <= 0) return;
    if (shift < 0) shift = 0;
    // Reads at or ahead of the place it writes, going forward, so `out` may be the same array as
    // `in`.
    for (int i = 0; i < count; ++i) out[i] = (i + shift < count) ? in[i + shift] : 0.0;
}

// A second registration under the same name replaces the first.
void RegisterCtrlCallback(const std::string& name, CtrlCallbackPtr cb) {
    ctrlRegistry()[name] = cb;
}
void RegisterPanelCallback(const std::string& name, PanelCallbackPtr cb) {
    panelRegistry()[name] = cb;
}
CtrlCallbackPtr FindCtrlCallback(const std::string& name) {
    // Uses find, not [], which would add an empty entry that RegisteredCallbackNames would then
    // list. Null means the name is unknown, or was registered with a null callback.
    auto it = ctrlRegistry().find(name);
    return it == ctrlRegistry().end() ? nullptr : it->second;
}
PanelCallbackPtr FindPanelCallback(const std::string& name) {
    auto it = panelRegistry().find(name);
    return it == panelRegistry().end() ? nullptr : it->second;
}
// Control names come first, then panel names, each group in alphabetical order because the maps
// are sorted. A name registered in both appears twice.
std::vector<std::string> RegisteredCallbackNames() {
    std::vector<std::string> names;
    for (auto& [n, _] : ctrlRegistry()) names.push_back(n);
    for (auto& [n, _] : panelRegistry()) names.push_back(n);
    return names;
}

}  // namespace kvex
