/*
 * Passes the link's reports on to whoever listens. Reporting code calls through Events(), which
 * yields the observer set last or a silent stand-by. To serve several listeners, a
 * LinkEventsFanOut is set there and repeats each call to its list. Observers are held as plain
 * pointers and not owned, so they must be unregistered before they are destroyed.
 */
#include "link/link_events.h"

#include <algorithm>

namespace kvex {

namespace {

LinkEvents g_silent;
// Kept non-null by SetLinkEvents, so callers of Events() need no check.
LinkEvents* g_events = &g_silent;

}  // namespace

void SetLinkEvents(LinkEvents* events) { g_events = events ? events : &g_silent; }

LinkEvents& Events() { return *g_events; }

void LinkEventsFanOut::Add(LinkEvents* observer) {
    // Null and duplicates are ignored: an observer hears a report once, and one Remove is enough.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void LinkEventsFanOut::Remove(LinkEvents* observer) {
    // Keeps the order of the rest; an observer not in the list changes nothing.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Each report goes to a copy of the list, so an observer may add or remove one in passing.
#define KVEX_FAN_OUT(call)                                     \
    do {                                                       \
        const std::vector<LinkEvents*> observers = observers_; \
        for (LinkEvents * o : observers) o->call;              \
    } while (0)

// Because of the copy, an observer removed during a report may still receive it, and one added
// hears the next.
void LinkEventsFanOut::StatusText(StatusScope scope, const std::string& text) {
    KVEX_FAN_OUT(StatusText(scope, text));
}
void LinkEventsFanOut::StatusAlarm() { KVEX_FAN_OUT(StatusAlarm()); }
void LinkEventsFanOut::ConnectionState(LinkState state, int port) {
    KVEX_FAN_OUT(ConnectionState(state, port));
}
void LinkEventsFanOut::TransferControlsDimmed(bool dimmed) {
    KVEX_FAN_OUT(TransferControlsDimmed(dimmed));
}
void LinkEventsFanOut::ParameterSetRead(int set, const ParameterSets& sets) {
    KVEX_FAN_OUT(ParameterSetRead(set, sets));
}
void LinkEventsFanOut::ParameterSetsSent() { KVEX_FAN_OUT(ParameterSetsSent()); }
void LinkEventsFanOut::DeviceIdentified(const Identity& identity) {
    KVEX_FAN_OUT(DeviceIdentified(identity));
}
void LinkEventsFanOut::DeviceInfoLine(int line, const std::string& text) {
    KVEX_FAN_OUT(DeviceInfoLine(line, text));
}
void LinkEventsFanOut::SampleReceived(const Sample& sample) {
    KVEX_FAN_OUT(SampleReceived(sample));
}
void LinkEventsFanOut::MeasurementTimedOut() { KVEX_FAN_OUT(MeasurementTimedOut()); }
void LinkEventsFanOut::VideoCycleReceived(const VideoCycle& cycle) {
    KVEX_FAN_OUT(VideoCycleReceived(cycle));
}
void LinkEventsFanOut::TransferProgress(int set, unsigned address) {
    KVEX_FAN_OUT(TransferProgress(set, address));
}
// The counters may be a temporary of the caller, so an observer copies what it wants to keep.
void LinkEventsFanOut::LinkCountersChanged(const LinkCounters& counters) {
    KVEX_FAN_OUT(LinkCountersChanged(counters));
}

#undef KVEX_FAN_OUT

}  // namespace kvex
