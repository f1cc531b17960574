/*
 * Turns the link's counters into words for an operator: a list of lines for the dialog, one short
 * line for the touch face and a sentence for the light. Counts are printed as whole numbers, while
 * latencies and rates go through one helper that rounds to a tenth. An empty recentLatency and a
 * line rate of zero or less count as missing figures and get their own wording. Nothing is kept
 * between calls.
 */
#include "link/link_figures.h"

#include <cstdio>
#include <string>

namespace kvex {

namespace {

// A format that uses fewer than three values ignores the rest, so one helper serves one to three
// figures. Placeholders must be floating-point ones to match the doubles. Text beyond 159
// characters is cut off.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string Count(long n) { return std::to_string(n); }

}  // namespace

std::vector<std::string> LinkViewLines(const LinkCounters& c) {
    const LinkFigures& s = c.session;
    const LinkFigures& m = c.lastMinute;
    std::vector<std::string> lines;
    lines.push_back("Frames sent " + Count(s.framesSent) + ", received " + Count(s.framesReceived) +
                    " (last minute " + Count(m.framesSent) + " / " + Count(m.framesReceived) + ")");
    lines.push_back("Time-outs " + Count(s.timeouts) + " (last minute " + Count(m.timeouts) + ")");
    lines.push_back("Bad frames " + Count(s.badTotal()) + ": short " +
                    Count(s.bad(BadFrame::Short)) + ", long " + Count(s.bad(BadFrame::Long)) +
                    ", command " + Count(s.bad(BadFrame::WrongCommand)) + ", garbled " +
                    Count(s.bad(BadFrame::Garbled)) + " (last minute " + Count(m.badTotal()) + ")");
    lines.push_back("Resyncs " + Count(s.resyncs) + " (last minute " + Count(m.resyncs) + ")");
    // Without a round trip in the last minute there is no latency to speak of, not 0 ms.
    if (c.recentLatency.empty())
        lines.push_back("Latency: no reply in the last minute");
    else
        lines.push_back(Format("Latency median %.1f ms, 99 %% %.1f ms, max %.1f ms",
                               m.latencyMedian, m.latency99, m.latencyMax));
    if (c.lineSamplesPerSecond > 0)
        lines.push_back(Format("Samples %.1f/s of %.1f/s the line carries", m.samplesPerSecond,
                               c.lineSamplesPerSecond));
    else
        lines.push_back(Format("Samples %.1f/s (no port open)", m.samplesPerSecond));
    return lines;
}

// A median of 12.34 ms, 50 samples a second, one time-out and two bad frames give "12.3 ms  50.0/s
// 3 err".
std::string TouchLinkLine(const LinkCounters& c) {
    const LinkFigures& m = c.lastMinute;
    const std::string latency =
        c.recentLatency.empty() ? std::string("- ms") : Format("%.1f ms", m.latencyMedian);
    return latency + Format("  %.1f/s  ", m.samplesPerSecond) + Count(m.timeouts + m.badTotal()) +
           " err";
}

const char* LinkLightText(LinkLight light) {
    switch (light) {
        case LinkLight::Green:
            return "Line OK";
        case LinkLight::Amber:
            return "Faults on the line in the last minute";
        case LinkLight::Red:
            return "Line bad: over a quarter of the requests failed";
    }
    // A value outside the cases gives an empty text, not null.
    return "";
}

}  // namespace kvex
