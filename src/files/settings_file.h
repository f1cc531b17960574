// Application settings file "ZR-MS-Scope.ini": serial port, baud rate and the main
// panel's window state, read once at start-up and written once on close. The file alone:
// what it means for the panels is applied by the station.
//
// Sections other than CONNECTION and APPLICATION ([PORTS], [STATION] and any other)
// are carried over unchanged when the file is rewritten.
#pragma once

#include <optional>
#include <string>

namespace kvex {

class IniText;

// From the settings last read: the device of port n ([PORTS] COM<n>, empty if none),
// the on-screen keyboard program ([STATION] Keyboard, default "onboard") and the service
// code ([STATION] Service code, default 7315).
std::string SettingsPortDevice(int port);
// Sets [PORTS] COM<n> in the file now, keeping the rest of it, and in the settings last
// read, so the next open of the port reaches the device. 1 when written, 0 otherwise.
int WriteSettingsPortDevice(const std::string& path, int port, const std::string& device);
// The settings file as the status line names it: the bare name in the program's folder,
// else the whole path with the home folder as "~".
std::string SettingsFileShownName(const std::string& path);
std::string SettingsKeyboardProgram();
int SettingsServiceCode();
// Operator tools ([STATION]): the statistics window in samples ("Statistics samples",
// default 1000, at least 2) and whether SEND first shows what it would change
// ("Confirm send", default 1; 0 sends at once).
long SettingsStatisticsWindow();
// The samples the statistics need before they show Cp and Cpk ("Capability min. samples",
// default 30, at least 2).
long SettingsCapabilityMinimum();
bool SettingsConfirmSend();
// Who measured and for which order ([STATION] Operator and Order), named in a report;
// empty by default.
std::string SettingsOperator();
std::string SettingsOrder();

// ---- the file logic without the panels ----------------------------------------------

// What a settings file supplies, after the acceptance rules.
struct AppSettingsIn {
    std::optional<int> comPort;         // 1 to 255
    std::optional<int> baudrate;        // 0 to 4, under "Baudrate" in any letter case
    bool maximise = false;              // "Panel max" = 1
    std::optional<int> posX, posY;      // both set, or neither
    std::optional<int> width, height;   // both set, or neither
    std::optional<bool> touchscreen;    // "Panel touchscreen" = 1
    std::optional<bool> zoom;           // "Zoom button-state" = 1
    std::optional<bool> autoReconnect;  // CONNECTION "Auto reconnect" = 1
};
AppSettingsIn InterpretAppSettings(const IniText& ini);

// Reads the settings file and keeps it for the accessors above and for the next write.
struct AppSettingsRead {
    bool found = false;  // the file is there
    bool read = false;   // and was read; `in` holds what it supplies
    AppSettingsIn in;
};
AppSettingsRead ReadAppSettings(const std::string& path);
// Takes what the file supplies into the records: rs232port, rs232baudrate, tsd_flag,
// zoom_flag, autoreconnect_flag.
void TakeAppSettings(const AppSettingsIn& in);

// What the station writes.
struct AppSettingsOut {
    int comPort = 1;
    int baudrate = 1;
    int panelMax = 0;
    int touchscreen = 0;
    int zoom = 0;
    int autoReconnect = 0;  // written only when on: off is the default
    int posX = 0, posY = 0, width = 0, height = 0;
};
// The file text; sections of `keep` other than CONNECTION and APPLICATION follow in
// their own order.
std::string AppSettingsText(const AppSettingsOut& out, const IniText* keep);

// Writes `out`, keeping the other sections of the file: through a symbolic link to its
// target, atomically where the folder allows a temporary file, else in place. A file
// that exists but could not be read (at start or now) is left as it is. Returns 1 when
// written, 0 otherwise with the reason in problem.
int WriteAppSettings(const std::string& path, const AppSettingsOut& out,
                     std::string* problem = nullptr);

}  // namespace kvex
