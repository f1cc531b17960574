// Start-up and shutdown of the station.
#pragma once

#include <string>

namespace kvex {

// The process entry's work: loads the panels, sets up the records and the panels,
// connects, runs the event loop and takes everything down again. Returns 0 after a
// normal run, -1 when the platform or a panel cannot be loaded.
int WinMain();
// The same with another layout resource file.
int WinMainWithResource(const std::string& resourceFile);

// The steps before the event loop: panels, records, settings, connection, panel set-up
// and the face. Returns -1 when the platform or a panel cannot be loaded (nothing is
// shown then), otherwise 0; *connectResult gets the result of the connection try.
int StartStation(const std::string& resourceFile, int* connectResult = nullptr);
// The steps after the event loop: closes the port and discards the panels.
void EndStation();

class PlantPublisher;
// Starts the plant publisher when the settings file's [MQTT] section enables it; it never
// waits for the broker. Stop sends "offline" and takes it down again.
void StartPlantPublisher();
void StopPlantPublisher();
// The running publisher, nullptr when publishing is off.
PlantPublisher* ActivePlantPublisher();
// A change of the broker's state, shown on both faces' status lines. The link's reports
// show it too; the Link view's timer calls this twice a second for the quiet times.
void ShowPlantPublisherState();

// Start values, identity texts, logo, settings file and the first panel fill.
void InitVars();
// Mode-dependent dimming and labels, touch idle colours, tool tips (desktop face only).
void InitGUI();

// Panel callbacks of the main panel and of the touch panel: close and right double-click.
int CC_PANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);
int CC_TSDPANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);

// Identity texts.
extern const char* const kSoftName;
extern const char* const kVersion;
extern const char* const kSoftBuildDate;
extern const char* const kMainPanelTitle;

}  // namespace kvex
