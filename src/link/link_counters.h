// Health figures of the serial line, kept for the whole session and the last minute.
// The receive path and the reply waits call the hooks; a view, a publisher or a test
// reads a snapshot.
#pragma once

#include <vector>

namespace kvex {

enum class BadFrame {
    Short,         // fewer than 36 bytes came before the wait ran out (a torn frame)
    Long,          // bytes beyond a frame, or ahead of the next frame's header
    WrongCommand,  // a whole frame with another command word than the request's
    Garbled,       // a frame not taken whose start word no reply of the peer has
};
constexpr int kBadFrameKinds = 4;

struct LinkFigures {
    long framesSent = 0;
    long framesReceived = 0;  // frames taken as the reply to a request
    long timeouts = 0;
    long badFrames[kBadFrameKinds] = {};
    long resyncs = 0;
    long samples = 0;  // samples taken into the measured values
    // Round trip from a request's last byte written to its reply taken, ms; 0 without one.
    double latencyMedian = 0, latency99 = 0, latencyMax = 0;
    double samplesPerSecond = 0;

    long bad(BadFrame kind) const { return badFrames[static_cast<int>(kind)]; }
    long badTotal() const;
};

enum class LinkLight { Green, Amber, Red };

struct LinkCounters {
    LinkFigures session;
    LinkFigures lastMinute;
    // Samples per second the line could carry at the open port's rate: a 36-byte request
    // and a 36-byte reply per sample at 10 bits a byte. 0 while no port is open.
    double lineSamplesPerSecond = 0;
    // The last minute's newest round trips (at most a few hundred), oldest first, ms.
    std::vector<double> recentLatency;
    LinkLight light = LinkLight::Green;
};

// A minute of the session in which the line had faults, counted from the session's start
// (minute 0 is its first minute).
struct FaultMinute {
    long minute = 0;
    long timeouts = 0;
    long badFrames = 0;
};

// Hooks.
void CountFrameSent();
void CountFrameReceived();
void CountTimeout();
void CountBadFrame(BadFrame kind);
void CountResync();
void CountSample();
void RoundTrip(double ms);

// The figures as they stand now (on the platform's clock). The minute is counted per
// second, so it ends on a whole second and may reach up to a second further back; its
// latency percentiles are read to 0.01 ms below 1 ms and to 1 % above.
LinkCounters ReadLinkCounters();
// The session's time-outs alone: a loop asks for them every cycle.
long SessionTimeouts();
// Every minute of the session with a time-out or a bad frame, oldest first.
std::vector<FaultMinute> SessionFaultMinutes();
// Starts a new session: every figure back to zero.
void ResetLinkCounters();

// The light of a minute's figures, from the share of requests that timed out or came back
// bad: red above kRedFaultShare, amber above kAmberFaultShare (any fault at all), green
// otherwise. A minute with faults but no request counts as all faults.
constexpr double kAmberFaultShare = 0.0;
constexpr double kRedFaultShare = 0.25;
LinkLight LightOf(const LinkFigures& minute);

// Samples per second a line at `baud` carries (72 bytes of 10 bits per sample).
double LineSamplesPerSecond(long baud);

}  // namespace kvex
