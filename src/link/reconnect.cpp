/*
 * Decides what a loop does after a failed exchange and carries out the reconnect when the rules
 * ask for one. HandleLineTrouble acts on the trouble that CurrentLineTrouble named; ReconnectLine
 * then closes, reopens and checks the port until it answers or the tries are cancelled. The caller
 * is blocked meanwhile, but the pauses dispatch events, so a STOP can still get through.
 */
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
    // The event is handed szStatus, not `text`, so SetStatus has to run first.
    Events().StatusText(StatusScope::All, szStatus);
}

bool Cancelled(const ReconnectCancel& cancel) {
    return cancel.cancelled ? cancel.cancelled() : stop_flag != 0;
}

// Waits `seconds`, dispatching events; false when the tries were cancelled meanwhile.
bool PauseUnlessCancelled(double seconds, const ReconnectCancel& cancel) {
    const double until = Timer() + seconds;
    while (Timer() < until) {
        ProcessSystemEvents();
        if (Cancelled(cancel)) return false;
    }
    return true;
}

}  // namespace

LineTrouble CurrentLineTrouble(bool timedOut) {
    // Tested before the time-out: a lost port reconnects at once, while a single time-out does
    // not.
    if (PortLost()) return LineTrouble::PortLost;
    if (timedOut) return LineTrouble::Timeout;
    return LineTrouble::None;
}

bool ReconnectLine(int port, const ReconnectCancel& cancel) {
    // Taken once, before the first CloseCom, so each try uses the same rate.
    const int baud = OpenBaudIndex() >= 0 ? OpenBaudIndex() : rs232baudrate;
    Events().ConnectionState(LinkState::Reconnecting, port);
    // A lost port has set stop_flag as STOP does; from here on only STOP sets it.
    if (!cancel.cancelled) stop_flag = 0;
    for (int attempt = 0;; ++attempt) {
        SayOnAllLines("sensor line lost - reconnecting, try " + std::to_string(attempt + 1) + " (" +
                      cancel.how + ")");
        if (!PauseUnlessCancelled(ReconnectDelay(attempt), cancel)) break;
        CloseCom(port);
        if (OpenAndConfigurePort(port, baud) < 0) continue;
        // A port that opened but failed the check stays open until the next try closes it.
        if (CheckComLine(port) != 1) continue;
        ReadDeviceAfterLineCheck(port);
        if (Cancelled(cancel)) break;
        SayOnAllLines("sensor line back - resumed");
        Events().ConnectionState(LinkState::Reconnected, port);
        return true;
    }
    SayOnAllLines("reconnect cancelled");
    return false;
}

AfterTrouble HandleLineTrouble(LineTrouble trouble, int timeoutsInARow,
                               const ReconnectCancel& cancel) {
    const bool enabled = autoreconnect_flag == 1;
    // With a limit of 2, the first time-out gives AskAgain and the second reconnects; with
    // reconnecting off, both end the loop.
    if (ShouldReconnect(enabled, trouble, timeoutsInARow))
        return ReconnectLine(rs232port, cancel) ? AfterTrouble::Reconnected
                                                : AfterTrouble::Cancelled;
    if (trouble == LineTrouble::Timeout && RetryAfterTimeout(enabled, timeoutsInARow))
        return AfterTrouble::AskAgain;
    return AfterTrouble::End;
}

}  // namespace kvex
