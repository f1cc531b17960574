// Who observes the link: the faces and, when enabled, the publisher.
#include <string>

#include "faces/common/face_events.h"
#include "link/link_events.h"
#include "station/face.h"

namespace kvex {

LinkEventsFanOut& StationObservers() {
    static LinkEventsFanOut observers;
    return observers;
}

void ShowOnBothFaces(const std::string& text) {
    FacesLinkObserver().StatusText(StatusScope::BothFaces, text);
}

void ConnectFacesToLink() {
    StationObservers().Add(&FacesLinkObserver());
    SetLinkEvents(&StationObservers());
}

}  // namespace kvex
