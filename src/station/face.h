// The two faces as the shared callbacks see them, and the one that is in use.
#pragma once

#include <string>

namespace kvex {

struct FacePanelSet;

struct Face {
    void (*runPress)();    // RUN's left click
    void (*run)();         // RUN's commit: the measured-value loop
    void (*videoPress)();  // VIDEO's left click
    void (*video)();       // VIDEO's commit: the video loop
    void (*stopCommit)();  // STOP's commit, after the loops were told to end
    // The pages a parameter read-back takes the sets from and whose graphs a fill resets.
    const FacePanelSet& (*panels)();
};

const Face& DesktopFace();
const Face& TouchFace();
// The touch face while tsd_flag is set, the desktop face otherwise.
const Face& ActiveFace();

// Connects both faces to the link's reports (status lines, dimming, panel fills).
void ConnectFacesToLink();

class LinkEventsFanOut;
// Everyone the station lets observe the link: the faces and, when enabled, the publisher.
LinkEventsFanOut& StationObservers();
// A status text of the station's own (not the link's) on both faces' status lines.
void ShowOnBothFaces(const std::string& text);

}  // namespace kvex
