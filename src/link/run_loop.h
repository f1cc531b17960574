// The continuous loops of RUN and VIDEO, written once for both faces. The loop owns the
// line (requests, replies, time-outs, torn and stray frames); what a face wants sent and
// shown comes through a small interface, so the link never touches a panel.
#pragma once

#include <cstdint>

#include "core/link_values.h"

namespace kvex {

class RunLoopFace {
public:
    virtual ~RunLoopFace() = default;
    // The request after a reply: `next` (the other measurement request) or another one the
    // face slips in (a recorder request).
    virtual int NextRequest(int next) { return next; }
    // The 16 payload words of a request after the first (the first carries pp as left).
    virtual void Payload(int command, uint16_t words[16]) = 0;
    // A new request (not a repeat) went out.
    virtual void RequestSent(int /*command*/) {}
    // The reply to sample.command was taken; the sample is reported to the link's
    // observers right after this.
    virtual void SampleTaken(const Sample& sample) = 0;
    // No reply within the silence limit: the loop ends after this.
    virtual void Silent() = 0;
    // The lost line was brought back (automatic reconnect); the loop goes on after this.
    virtual void Reconnected() {}
};

enum class RunEnd {
    Stopped,  // stop_flag was set (STOP, a lost port, a first request unanswered)
    Silence,  // the silence limit passed
};

// Measured-value loop: requests 8 and 18 alternately, each reply handed to the face before
// the next request leaves. A frame that answered nothing (stray or torn) has the same
// request sent again at once. Ends on stop_flag, a first-request time-out or 4 s of
// silence. A recorder request still on its way at STOP is awaited, so that its sample is
// not lost.
RunEnd RunMeasurementLoop(RunLoopFace& face);

// Video loop: one measurement request and four 64-word video blocks per cycle; `show`
// draws a cycle. Ends on stop_flag or a cycle that did not come whole.
void RunVideoLoop(void (*show)());

}  // namespace kvex
