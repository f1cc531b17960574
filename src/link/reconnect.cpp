#include "link/reconnect.h"

#include <string>

#include "core/records.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/link_events.h"
#include "platform/platform_loop.h"
#include "platform/platform_serial.h"

namespace kvex {

namespace {

void SayOnAllLines(const std::string& text) {
    SetStatus(text);
    Events().StatusText(StatusScope::All, szStatus);
}

// Waits `seconds`, dispatching events; false when STOP came meanwhile.
bool PauseUnlessStopped(double seconds) {
    const double until = Timer() + seconds;
    while (Timer() < until) {
        ProcessSystemEvents();
        if (stop_flag != 0) return false;
    }
    return true;
}

}  // namespace

LineTrouble CurrentLineTrouble(bool timedOut) {
    if (PortLost()) return LineTrouble::PortLost;
    if (timedOut) return LineTrouble::Timeout;
    return LineTrouble::None;
}

bool ReconnectLine(int port) {
    const int baud = OpenBaudIndex() >= 0 ? OpenBaudIndex() : rs232baudrate;
    Events().ConnectionState(LinkState::Reconnecting, port);
    // A lost port has set stop_flag as STOP does; from here on only STOP sets it.
    stop_flag = 0;
    for (int attempt = 0;; ++attempt) {
        SayOnAllLines("sensor line lost - reconnecting, try " + std::to_string(attempt + 1) +
                      " (STOP cancels)");
        if (!PauseUnlessStopped(ReconnectDelay(attempt))) break;
        CloseCom(port);
        if (OpenAndConfigurePort(port, baud) < 0) continue;
        if (CheckComLine(port) != 1) continue;
        ReadDeviceAfterLineCheck(port);
        if (stop_flag != 0) break;
        SayOnAllLines("sensor line back - resumed");
        Events().ConnectionState(LinkState::Reconnected, port);
        return true;
    }
    SayOnAllLines("reconnect cancelled");
    return false;
}

AfterTrouble HandleLineTrouble(LineTrouble trouble, int timeoutsInARow) {
    const bool enabled = autoreconnect_flag == 1;
    if (ShouldReconnect(enabled, trouble, timeoutsInARow))
        return ReconnectLine(rs232port) ? AfterTrouble::Reconnected : AfterTrouble::Cancelled;
    if (trouble == LineTrouble::Timeout && RetryAfterTimeout(enabled, timeoutsInARow))
        return AfterTrouble::AskAgain;
    return AfterTrouble::End;
}

}  // namespace kvex
