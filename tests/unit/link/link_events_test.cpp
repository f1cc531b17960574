// Several observers of the link at once: each report reaches every one, in order.
#include "link/link_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kvex;

namespace {

// Drives the link's event reporting with recorders that write one line per report into a shared
// log, so the order across observers can be checked as a single list. The test installs a fan-out
// with SetLinkEvents, sends reports through Events(), removes one observer and finally uninstalls
// the fan-out.
struct Recorder : LinkEvents {
    Recorder(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void StatusText(StatusScope, const std::string& text) override { Note("status " + text); }
    void SampleReceived(const Sample& s) override {
        Note("sample " + std::to_string(s.command) + " " + std::to_string(s.umValue));
    }
    void ParameterSetsSent() override { Note("sent"); }
    void MeasurementTimedOut() override { Note("timeout"); }
    void LinkCountersChanged(const LinkCounters& c) override {
        Note("counters " + std::to_string(c.session.framesSent));
    }
    void Note(const std::string& what) { log->push_back(name + ": " + what); }
    std::vector<std::string>* log;
    std::string name;
};

Sample Taken(int command, int32_t value) {
    Sample s;
    s.command = command;
    s.umValue = value;
    return s;
}

TEST(LinkEventsFanOut, EveryObserverHearsEachReportInTheOrderAdded) {
    std::vector<std::string> log;
    // Declared before the fan-out, which is given their addresses, so they are destroyed after it.
    Recorder faces(&log, "faces"), publisher(&log, "publisher");
    LinkEventsFanOut fan;
    fan.Add(&faces);
    fan.Add(&publisher);
    fan.Add(&faces);  // once is enough
    SetLinkEvents(&fan);
    Events().StatusText(StatusScope::All, "Line Ok!");
    Events().SampleReceived(Taken(18, 51234));
    Events().ParameterSetsSent();
    Events().MeasurementTimedOut();
    LinkCounters counters;
    counters.session.framesSent = 7;
    Events().LinkCountersChanged(counters);
    // One removal must silence this observer although it was added twice; the next sample, -7, is
    // logged by the publisher alone.
    fan.Remove(&faces);
    Events().SampleReceived(Taken(8, -7));
    // Must come before fan goes out of scope, or the link would keep the address of a destroyed
    // object. Events() has to remain callable afterwards.
    SetLinkEvents(nullptr);
    Events().SampleReceived(Taken(8, 1));  // nobody listening: nothing happens
    EXPECT_EQ(log, (std::vector<std::string>{"faces: status Line Ok!", "publisher: status Line Ok!",
                                             "faces: sample 18 51234", "publisher: sample 18 51234",
                                             "faces: sent", "publisher: sent", "faces: timeout",
                                             "publisher: timeout", "faces: counters 7",
                                             "publisher: counters 7", "publisher: sample 8 -7"}));
}

}  // namespace
