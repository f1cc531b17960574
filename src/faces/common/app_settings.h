// The application settings file as the panels see it: read at start-up, written on close.
#pragma once

#include <string>

namespace kvex {

// Reads the file and applies it: rs232port, rs232baudrate, tsd_flag, zoom_flag, the
// port and baud-rate fields of both connect pop-ups, both zoom toggles and the geometry
// of the main panel. A missing or unreadable file leaves the start values (port field 1).
void ReadAppVarFromIniFile(const std::string& path);

// Writes the file from the connect pop-up, the flags and the main panel (see
// WriteAppSettings for how). Returns 1 when written, 0 otherwise with the reason in
// problem.
int WriteAppVarToIniFile(const std::string& path, std::string* problem = nullptr);

}  // namespace kvex
