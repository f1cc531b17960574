// Controls that the desktop and the touch face both carry: what one shows, the other
// shows too, so a write goes to both through this table.
#pragma once

#include <string>

namespace kvex {

enum class Twin {
    ZoomToggle,
    TriggerMode,
    SwitchMode,
    SetpointEntry,
    MasterPowerMode,
    SlavePowerMode,
    MasterPower,
    SlavePower,
    MasterTeach,
    SlaveTeach,
    ToleranceUp,
    ToleranceLo,
    RamTarget,
    EepromTarget,
    PortNumber,
    ConnectToggle,
    ConnectPort,
    ConnectBaudrate,
    AutoReconnect,
    FreezeToggle,
    StatisticsLocation,  // the statistics strip's two text lines
    StatisticsRange,
};
constexpr int kTwinCount = static_cast<int>(Twin::StatisticsRange) + 1;

struct TwinControls {
    int* desktopPanel;
    int desktopControl;
    int* touchPanel;
    int touchControl;
};

const TwinControls& ControlsOf(Twin twin);

// Writes the value into the desktop control, then into its touch twin.
void SetTwins(Twin twin, double value);
void SetTwins(Twin twin, const std::string& text);
// Dims or undims both.
void DimTwins(Twin twin, bool dimmed);

}  // namespace kvex
