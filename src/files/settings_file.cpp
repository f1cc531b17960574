/*
 * Reads, interprets and writes the settings INI file and answers questions about single settings.
 * ReadAppSettings stores the parsed file in LastSettings and returns the interpreted values, which
 * TakeAppSettings copies into the program's globals. The Settings accessors answer from
 * LastSettings and do not read the file again, so they give their defaults until it has been
 * filled. Writing carries over the sections this code does not own and refuses to replace a file
 * whose contents could not be read.
 */
#include "files/settings_file.h"

#include <cstdlib>
#include <cstring>

#include "core/records.h"
#include "files/ini.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

const char kConnection[] = "CONNECTION";
const char kApplication[] = "APPLICATION";
const char kPorts[] = "PORTS";
const char kStation[] = "STATION";

// The settings as last read, for the accessors and for carrying sections over.
IniText& LastSettings() {
    // Created on first use and then shared by every function here; callers get a reference, so
    // changes to it are seen by all accessors.
    static IniText ini;
    return ini;
}

// A file that was there at start but could not be read (too large, no permission):
// what it holds is unknown, so it is not replaced by settings made without it.
std::string& UnreadFile() {
    static std::string path;
    return path;
}

bool Exists(const std::string& path) {
    const FileKind kind = KindOfFile(path);
    // An Unknown kind counts as not existing, so it does not block a write.
    return kind != FileKind::Missing && kind != FileKind::Unknown;
}

const char kLeftAsItIs[] = "the file could not be read and is left as it is";

// Keeps a key that is missing or not readable as a number apart from a real 0, which the optional
// fields of AppSettingsIn depend on.
std::optional<int> Value(const IniText& ini, const char* section, const char* key) {
    int v = 0;
    if (!ini.GetInt(section, key, &v)) return std::nullopt;
    return v;
}

bool IsOwnSection(const std::string& name) {
    return IniNamesMatch(name, kConnection) || IniNamesMatch(name, kApplication);
}

}  // namespace

AppSettingsIn InterpretAppSettings(const IniText& ini) {
    AppSettingsIn in;
    // A port outside 1 to 255 is treated like a missing one: the field stays empty and
    // TakeAppSettings leaves the global alone.
    if (auto port = Value(ini, kConnection, "COM Port"); port && *port >= 1 && *port <= 255) {
        in.comPort = port;
    }
    // Written as "BAUDRATE"; the case-blind match reads it under "Baudrate".
    if (auto baud = Value(ini, kConnection, "Baudrate"); baud && *baud >= 0 && *baud <= 4) {
        in.baudrate = baud;
    }
    // A present key gives true for 1 and false for any other number; an absent key leaves the
    // field empty.
    if (auto again = Value(ini, kConnection, "Auto reconnect")) in.autoReconnect = *again == 1;
    // Without "Panel max" the position and size are not looked at, and with a value of 1 they are
    // ignored.
    if (auto max = Value(ini, kApplication, "Panel max")) {
        if (*max == 1) {
            in.maximise = true;
        } else {
            auto x = Value(ini, kApplication, "Panel pos. x");
            auto y = Value(ini, kApplication, "Panel pos. y");
            // Position and size count only as pairs: an x without a y is dropped, while a complete
            // width and height are still taken.
            if (x && y) {
                in.posX = x;
                in.posY = y;
            }
            auto w = Value(ini, kApplication, "Panel width");
            auto h = Value(ini, kApplication, "Panel height");
            if (w && h) {
                in.width = w;
                in.height = h;
            }
        }
    }
    if (auto touch = Value(ini, kApplication, "Panel touchscreen")) in.touchscreen = *touch == 1;
    if (auto zoom = Value(ini, kApplication, "Zoom button-state")) in.zoom = *zoom == 1;
    return in;
}

std::string AppSettingsText(const AppSettingsOut& out, const IniText* keep) {
    IniText ini;
    ini.PutInt(kConnection, "COM Port", out.comPort);
    ini.PutInt(kConnection, "BAUDRATE", out.baudrate);
    // Written only when set, so a file without the key leaves the field empty on the next read
    // instead of making it false.
    if (out.autoReconnect) ini.PutInt(kConnection, "Auto reconnect", 1);
    ini.PutInt(kApplication, "Panel max", out.panelMax);
    ini.PutInt(kApplication, "Panel touchscreen", out.touchscreen);
    ini.PutInt(kApplication, "Zoom button-state", out.zoom);
    ini.PutInt(kApplication, "Panel pos. x", out.posX);
    ini.PutInt(kApplication, "Panel pos. y", out.posY);
    ini.PutInt(kApplication, "Panel width", out.width);
    ini.PutInt(kApplication, "Panel height", out.height);
    if (keep) {
        for (const IniText::Section& s : keep->Sections()) {
            // The own sections were written afresh above; copying them too would bring the old
            // values back in.
            if (!IsOwnSection(s.name)) ini.CopySection(s);
        }
    }
    return ini.ToText();
}

AppSettingsRead ReadAppSettings(const std::string& path) {
    AppSettingsRead result;
    long size = 0;
    // Determined apart from reading, so that a result with found set and read unset tells of a
    // file that is there but could not be read.
    result.found = GetFileInfo(path, &size) >= 0;

    IniText ini;
    if (!ini.ReadFromFile(path)) {
        // Settings from an earlier read must not answer for this file, so the accessors fall back
        // to their defaults.
        LastSettings().Clear();
        UnreadFile() = Exists(path) ? path : std::string();
        return result;
    }
    // A successful read lifts the block that WriteAppSettings applies to an unread file.
    UnreadFile().clear();
    LastSettings() = ini;
    result.read = true;
    result.in = InterpretAppSettings(ini);
    return result;
}

// Only fields that hold a value are taken; the globals behind empty ones keep what they had. Panel
// position and size are not handled here.
void TakeAppSettings(const AppSettingsIn& in) {
    if (in.comPort) rs232port = *in.comPort;
    if (in.baudrate) rs232baudrate = *in.baudrate;
    if (in.touchscreen) tsd_flag = *in.touchscreen ? 1 : 0;
    if (in.zoom) zoom_flag = *in.zoom ? 1 : 0;
    if (in.autoReconnect) autoreconnect_flag = *in.autoReconnect ? 1 : 0;
}

int WriteAppSettings(const std::string& path, const AppSettingsOut& out, std::string* problem) {
    auto fail = [problem](const std::string& why) {
        if (problem) *problem = why;
        return 0;
    };
    // This holds even if the file has become readable since, because the running settings were
    // made without its contents. Reading it successfully through ReadAppSettings clears the block.
    if (!UnreadFile().empty() && UnreadFile() == path) return fail(kLeftAsItIs);

    // Carry over what the file holds now; if it has gone, what was read at start. A
    // file that is there but cannot be read is not replaced.
    IniText current;
    // The fresh copy is preferred so that sections edited in the file while the program runs are
    // kept. Since keep may point to current, current has to live until the text has been built.
    const IniText* keep = &LastSettings();
    if (current.ReadFromFile(path))
        keep = &current;
    else if (Exists(path))
        return fail(kLeftAsItIs);
    const int error = ReplaceFileContents(path, AppSettingsText(out, keep));
    if (error != 0) return fail(std::strerror(error));
    SetFileAttrs(path, -1, -1, 1, -1);
    return 1;
}

// An empty result stands both for a port without an entry and for an entry without a value.
std::string SettingsPortDevice(int port) {
    std::string device;
    if (!LastSettings().GetString(kPorts, "COM" + std::to_string(port), &device)) return {};
    return device;
}

std::string SettingsKeyboardProgram() {
    std::string program;
    if (!LastSettings().GetString(kStation, "Keyboard", &program) || program.empty()) {
        return "onboard";
    }
    return program;
}

int SettingsServiceCode() {
    int code = 0;
    return LastSettings().GetInt(kStation, "Service code", &code) ? code : 7315;
}

int WriteSettingsPortDevice(const std::string& path, int port, const std::string& device) {
    // Works on the file's present contents rather than on LastSettings, so everything else in it
    // is written back as it now stands. A missing file simply starts out empty.
    IniText ini;
    // A file that is there but cannot be read is not replaced by one holding [PORTS] only.
    if (!ini.ReadFromFile(path) && GetFileInfo(path, nullptr) == 1) return 0;
    const std::string key = "COM" + std::to_string(port);
    ini.PutString(kPorts, key, device);
    // The same writer as at close, so a linked settings file stays a link.
    if (ReplaceFileContents(path, ini.ToText()) != 0) return 0;
    // Done only after the file was replaced, so that SettingsPortDevice gives the new device at
    // once but never one that failed to be saved.
    LastSettings().PutString(kPorts, key, device);
    return 1;
}

std::string SettingsFileShownName(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // For a path without a slash, npos + 1 wraps to 0 and the whole path is returned.
    if (dir.empty() || dir == GetProgramDir()) return path.substr(slash + 1);
    const char* home = std::getenv("HOME");
    const std::string h = home ? home : "";
    // The slash is part of the comparison so that only whole directory names match: with HOME
    // "/home/ab", "/home/ab/x.ini" becomes "~/x.ini", while "/home/abc/x.ini" is shown in full.
    if (!h.empty() && h != "/" && path.compare(0, h.size() + 1, h + "/") == 0)
        return "~" + path.substr(h.size());
    return path;
}

long SettingsStatisticsWindow() {
    int n = 0;
    // A missing number and one below 2 both give 1000; there is no upper limit here.
    if (!LastSettings().GetInt(kStation, "Statistics samples", &n) || n < 2) return 1000;
    return n;
}

std::string SettingsOperator() {
    std::string name;
    return LastSettings().GetString(kStation, "Operator", &name) ? name : std::string();
}

std::string SettingsOrder() {
    std::string order;
    return LastSettings().GetString(kStation, "Order", &order) ? order : std::string();
}

long SettingsCapabilityMinimum() {
    int n = 0;
    // Falls back to 30 in the same way, so a configured 1 gives 30 and a configured 2 is kept.
    if (!LastSettings().GetInt(kStation, "Capability min. samples", &n) || n < 2) return 30;
    return n;
}

bool SettingsConfirmSend() {
    int on = 1;
    // Confirmation is on unless the file holds a readable 0; a missing key or an unreadable value
    // leaves it on.
    if (!LastSettings().GetInt(kStation, "Confirm send", &on)) return true;
    return on != 0;
}

}  // namespace kvex
