// The plant publisher joins the link's observers when the settings file enables it.
#include <memory>

#include "core/records.h"
#include "link/link_events.h"
#include "publish/plant_publisher.h"
#include "station/face.h"
#include "station/startup.h"

namespace kvex {

namespace {

// Null whenever publishing is off.
std::unique_ptr<PlantPublisher> g_publisher;

}  // namespace

void StartPlantPublisher() {
    // A second start changes nothing, so the one publisher is never added to the observers twice.
    if (g_publisher) return;
    PlantPublisher::Options options;
    options.station = szSoftName;
    options.version = szVersion;
    g_publisher = OpenPlantPublisher(appini_pathname, rs232port, options);
    if (!g_publisher) return;
    g_publisher->SetStateListener(ShowOnBothFaces);
    StationObservers().Add(g_publisher.get());
    g_publisher->DeliverState();
}

void StopPlantPublisher() {
    if (!g_publisher) return;
    // The observer list was given a bare pointer, so the publisher leaves it before Stop() and
    // before reset() destroys the object; otherwise a later link event could reach freed memory.
    StationObservers().Remove(g_publisher.get());
    g_publisher->Stop();
    g_publisher.reset();
}

PlantPublisher* ActivePlantPublisher() { return g_publisher.get(); }

void ShowPlantPublisherState() {
    if (g_publisher) g_publisher->DeliverState();
}

}  // namespace kvex
