// The publisher against a real broker: what a plant subscriber sees while the station
// identifies the pair, reads and sends parameters, measures, and loses the broker.
#include <nlohmann/json.hpp>

#include "link/identification.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "measure/thresholds.h"
#include "publish/broker_fixture.h"
#include "publish/plant_publisher.h"
#include "station/link_station_fixture.h"
#include "station/startup.h"

using namespace kvex;

using brokertest::Broker;
using brokertest::Subscriber;
using brokertest::WaitFor;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Runs a PlantPublisher as an observer of the simulated sensor pair and checks what a broker on
// the loopback address passes on to subscribers. A test starts the broker and the publisher, makes
// traffic with the station's own calls such as ReadSample, and compares the received payloads with
// the station's globals and counters. Messages and broker states arrive asynchronously, so checks
// wait for a condition, and a short sleep comes before counts that must show nothing more was
// sent. The publisher is in the observer list by plain pointer, so it has to be removed from there
// before it is destroyed.
class PublisherAtBroker : public LinkStation {
protected:
    // Also runs when a failed ASSERT has left the test body early, so a publisher still registered
    // is taken out here. Tests that have already reset `pub` leave it null, and nothing is left to
    // do.
    void TearDown() override {
        if (pub) {
            StationObservers().Remove(pub.get());
            pub.reset();
        }
    }

    // The client id is also the middle part of the topics that T() builds; change both together,
    // or the waits look at topics nobody publishes to.
    MqttSettings Settings(int port) const {
        MqttSettings s;
        s.enabled = true;
        s.host = "127.0.0.1";
        s.port = port;
        s.clientId = "line7-COM1";
        return s;
    }

    // Registers before Start, so no report of the link is missed once the publisher runs. A test
    // that calls this again must first remove the previous publisher from the observers: the
    // assignment to `pub` destroys it, and the list would keep a dangling pointer.
    void StartPublisher(MqttSettings settings,
                        size_t queueLimit = PlantPublisher::kDefaultQueueLimit,
                        double linkPeriod = PlantPublisher::kLinkPeriodSeconds) {
        PlantPublisher::Options o;
        o.version = "V3.14";
        o.queueLimit = queueLimit;
        o.linkPeriodSeconds = linkPeriod;
        pub = std::make_unique<PlantPublisher>(std::move(settings), o);
        StationObservers().Add(pub.get());
        pub->Start();
    }

    std::string T(const std::string& leaf) const { return "kvex/line7-COM1/" + leaf; }

    // Null until StartPublisher, and throughout the test in which the station creates its own
    // publisher.
    std::unique_ptr<PlantPublisher> pub;
};

TEST_F(PublisherAtBroker, LateSubscriberGetsRetainedStatusIdentityAndParams) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    StartPublisher(Settings(broker.port()));
    ASSERT_EQ(GetHARDWAREInfo(1), 1) << szStatus;
    target = 1;
    GetParameters();
    ASSERT_TRUE(WaitFor([&] { return pub->Online(); }));

    // Connects only after the publisher is online, so it depends on what the broker has stored.
    // The retained flag checked below shows this: a broker sets it on a stored message handed to a
    // new subscription.
    Subscriber late(broker.port(), "kvex/#");
    ASSERT_TRUE(late.WaitCount(T("params"), 1));
    ASSERT_TRUE(late.WaitCount(T("identity"), 1));
    ASSERT_TRUE(late.WaitPayload(T("status"), "online"));
    EXPECT_TRUE(late.On(T("status")).front().retained);

    const json id = json::parse(late.On(T("identity")).back().payload);
    EXPECT_EQ(id["schema"], 1);
    EXPECT_EQ(id["version"], "V3.14");
    EXPECT_EQ(id["host"], LocalHostName());
    EXPECT_EQ(id["port"], 1);
    EXPECT_EQ(id["master"]["hardware"], hwtypeA);
    EXPECT_EQ(id["slave"]["hardware"], hwtypeB);
    EXPECT_TRUE(id["master"]["model"].is_string()) << id.dump();
    EXPECT_EQ(id["firmware"], softversion);

    const json params = json::parse(late.On(T("params")).back().payload);
    EXPECT_EQ(params["PARA0"]["Eval-Mode"], parameter.PARA0.EvalMode);
    EXPECT_EQ(params["PARA0"]["um-Setpoint"], parameter.PARA0.umSetpoint);
    EXPECT_EQ(params["PARA1"]["Video-Threshold"], parameter.PARA1.VideoThreshold);
    EXPECT_EQ(params["PARA2"]["um-Teach-Value"], parameter.PARA2.umTeachValue);

    // A SEND publishes the sets that went out.
    parameter.PARA0.umSetpoint = 61234;
    SendParameters();
    // Matches on the new setpoint, not on a count: the set from the read is already in the
    // subscriber's list and would satisfy a count of 1 without any send.
    ASSERT_TRUE(late.WaitMatch(T("params"),
                               [](const json& p) { return p["PARA0"]["um-Setpoint"] == 61234; }));
}

// A retained topic goes out when it changes, not again with every other one.
TEST_F(PublisherAtBroker, IdentityAndParameterSetsGoOutOnceForEachChange) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    // Subscribes before the publisher exists, so it sees each message as it is sent. A later
    // subscriber would get only the last retained message of each topic, and the counts below
    // would prove nothing.
    Subscriber plant(broker.port(), "kvex/#");
    StartPublisher(Settings(broker.port()));
    ASSERT_EQ(GetHARDWAREInfo(1), 1) << szStatus;  // before the broker is reached
    ASSERT_TRUE(WaitFor([&] { return pub->Online(); }));
    target = 1;
    GetParameters();
    ASSERT_TRUE(plant.WaitCount(T("params"), 1));
    SendParameters();
    ASSERT_TRUE(plant.WaitCount(T("params"), 2));
    // WaitCount is content once two sets are there; the pause gives a surplus third one time to
    // arrive. The two expected are one from the read and one from the send.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(plant.On(T("identity")).size(), 1u);
    EXPECT_EQ(plant.On(T("params")).size(), 2u);
    EXPECT_EQ(plant.On(T("status")).size(), 1u);
}

// Each change of the broker's state reaches the listener once, in order, and standard
// error once: also while the station asks for it at every report.
TEST_F(PublisherAtBroker, EachStateChangeIsSaidOnce) {
    Broker broker;  // not running yet
    std::vector<std::string> said;
    PlantPublisher::Options o;
    // Built by hand instead of with StartPublisher, because the listener has to be in place before
    // Start to hear the first "connecting...".
    pub = std::make_unique<PlantPublisher>(Settings(broker.port()), o);
    pub->SetStateListener([&](const std::string& text) { said.push_back(text); });
    StationObservers().Add(pub.get());
    testing::internal::CaptureStderr();
    pub->Start();
    const std::string where = "127.0.0.1:" + std::to_string(broker.port());
    // Takes a sample at each poll, since the listener is served when the link reports. Waiting on
    // StateText alone would see the state change without filling `said`.
    auto measureUntil = [&](const std::function<bool()>& done) {
        return WaitFor([&] {
            ReadSample(8);
            return done();
        });
    };
    EXPECT_TRUE(
        measureUntil([&] { return pub->StateText().find("unreachable") != std::string::npos; }));
    ASSERT_TRUE(broker.Start());
    EXPECT_TRUE(measureUntil([&] { return pub->Online(); }));
    // A broker that was reached before is reported as "lost, retrying", while one not reached yet
    // is "unreachable"; the list of wanted texts relies on this difference.
    broker.Kill();
    EXPECT_TRUE(measureUntil([&] { return !pub->Online(); }));
    ASSERT_TRUE(broker.Start());
    // No sample is taken from here on, so the second "online" may still be pending when the
    // publisher stops. DeliverState after Stop hands over what is left, and the list must end with
    // "online" and then "off", not just with the newest text.
    EXPECT_TRUE(WaitFor([&] { return pub->Online(); }, 10000ms));
    StationObservers().Remove(pub.get());
    pub->Stop();
    pub->DeliverState();
    const std::string err = testing::internal::GetCapturedStderr();

    const std::vector<std::string> wanted = {
        "MQTT: connecting...", "MQTT: broker " + where + " unreachable",
        "MQTT: broker " + where + " online", "MQTT: broker " + where + " lost, retrying"};
    // Six texts at least: the four wanted ones, then "online" and "off". More may lie between
    // "lost" and the second "online", so only the first four and the last two are compared by
    // position.
    ASSERT_GE(said.size(), wanted.size() + 2) << err;
    EXPECT_TRUE(std::equal(wanted.begin(), wanted.end(), said.begin())) << err;
    EXPECT_EQ(said[said.size() - 2], "MQTT: broker " + where + " online");
    EXPECT_EQ(said.back(), "MQTT: off");
    for (size_t i = 1; i < said.size(); ++i) EXPECT_NE(said[i], said[i - 1]) << i;
    // Standard error has the same changes, one line each (besides the count of messages
    // a killed broker took with it, which is no state).
    size_t lines = 0;
    // Counts the publisher's lines on standard error. The 22 characters before the line's end are
    // compared because "messages not published" is 22 characters long; a line ending that way is
    // skipped.
    for (size_t at = err.find("kvex mqtt: "); at != std::string::npos;
         at = err.find("kvex mqtt: ", at + 1))
        if (err.compare(err.find('\n', at) - 22, 22, "messages not published") != 0) ++lines;
    EXPECT_EQ(lines, said.size() - 1) << err;  // all but the start's "connecting..."
    pub.reset();
}

// SIGKILL gives the station no chance to send anything, so the "offline" seen here can only be the
// will that the broker publishes when the connection breaks.
TEST_F(PublisherAtBroker, KilledStationLeavesOfflineAsItsLastWill) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    Subscriber watcher(broker.port(), T("status"));
    // A station of its own, in a process that can be killed outright.
    const pid_t station = fork();
    if (station == 0) {
        const std::string port = std::to_string(broker.port());
        // The stub wants exactly host, port and client id, and the id must be the one in T(). The
        // terminating null needs the cast because execl takes variable arguments, where a plain
        // NULL may be passed as an int.
        execl(KVEX_PUBLISHER_STUB, KVEX_PUBLISHER_STUB, "127.0.0.1", port.c_str(), "line7-COM1",
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit ends the child without running the exit handlers
        // copied from the test process; "online" then never arrives and the wait below fails.
        _exit(127);
    }
    ASSERT_TRUE(watcher.WaitPayload(T("status"), "online"));
    kill(station, SIGKILL);
    waitpid(station, nullptr, 0);
    ASSERT_TRUE(watcher.WaitPayload(T("status"), "offline"));
    EXPECT_TRUE(watcher.On(T("status")).back().payload == "offline");
}

TEST_F(PublisherAtBroker, SamplesArriveInOrderWithThePairsValues) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    Subscriber plant(broker.port(), T("measurement"));
    StartPublisher(Settings(broker.port()));
    ASSERT_TRUE(WaitFor([&] { return pub->Online(); }));

    // Copies of the station's globals, taken right after each sample because the next ReadSample
    // overwrites them.
    struct Taken {
        int32_t value, master, slave;
    };
    std::vector<Taken> taken;
    int command = 8;
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(ReadSample(command), 0) << szStatus;
        taken.push_back({umValue, umValA, umValB});
        command = NextMeasurementCode(command);
    }
    ASSERT_TRUE(plant.WaitCount(T("measurement"), taken.size()));
    const auto got = plant.On(T("measurement"));
    // Has to stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(got.size(), taken.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const json m = json::parse(got[i].payload);
        // The publisher numbers its samples from 1, so the message at index 0 carries seq 1. The
        // station counts in whole micrometres and the topic in millimetres: 50200 becomes 50.2.
        EXPECT_EQ(m["seq"], i + 1);
        EXPECT_DOUBLE_EQ(m["value_mm"], taken[i].value / 1000.0) << i;
        EXPECT_DOUBLE_EQ(m["master_mm"], taken[i].master / 1000.0) << i;
        EXPECT_DOUBLE_EQ(m["slave_mm"], taken[i].slave / 1000.0) << i;
        EXPECT_EQ(m["eval_mode"], "MASTER");
        EXPECT_FALSE(got[i].retained);
    }
    // The values move: the test would not notice a stale copy otherwise.
    EXPECT_NE(taken.front().value, taken.back().value);
}

TEST_F(PublisherAtBroker, SampleIntervalThinsMeasurementsButNotAlarms) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    Subscriber plant(broker.port(), "kvex/#");
    MqttSettings s = Settings(broker.port());
    s.sampleInterval = 0.5;
    StartPublisher(s);
    ASSERT_TRUE(WaitFor([&] { return pub->Online(); }));
    const double start = Timer();
    int command = 8;
    // With an interval of 0.5 s, samples go out at about 0, 0.5, 1.0, 1.5 and 2.0 s. The next
    // would be due at 2.5 s, so ending at 2.2 s leaves a margin on both sides of the expected
    // five.
    while (Timer() - start < 2.2) {
        ASSERT_NE(ReadSample(command), 0) << szStatus;
        command = NextMeasurementCode(command);
    }
    // Counts samples whether or not they were published; more than 20 here shows that the five
    // messages are the result of thinning and not of a slow link.
    const uint64_t samples = pub->SamplesSeen();
    ASSERT_GT(samples, 20u);
    ASSERT_TRUE(plant.WaitCount(T("measurement"), 5));
    std::this_thread::sleep_for(300ms);
    // One at the start, then one per half second of the station's clock.
    EXPECT_EQ(plant.On(T("measurement")).size(), 5u);
}

// The tolerance rule at the thresholds: a value on a threshold is inside.
TEST_F(PublisherAtBroker, AlarmsMarkEachCrossingOfTheThresholds) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    Subscriber plant(broker.port(), T("alarm"));
    StartPublisher(Settings(broker.port()));
    ASSERT_TRUE(WaitFor([&] { return pub->Online(); }));

    // These values put the thresholds at 50000 + 200 = 50200 and 50000 - 300 = 49700 micrometres,
    // the 50.2 and 49.7 mm expected in each alarm.
    parameter.PARA0.EvalMode = kEvalWidth;  // thresholds around the setpoint
    parameter.PARA0.HardwareMode = 0;       // tolerances from the parameter set
    parameter.PARA0.umSetpoint = 50000;
    parameter.PARA0.umUpperTolerance = 200;
    parameter.PARA0.umLowerTolerance = 300;
    // The order of the rows matters, as an alarm marks a change against the row before. 50201
    // leaves the band and raises one, 50500 is still outside and raises none, 50200 is back on the
    // threshold and counts as inside. The second 49699 is silent for the same reason as 50500.
    const struct {
        int32_t value;
        const char* alarm;  // nullptr: no alarm expected
    } kCases[] = {
        {50000, nullptr},
        {50200, nullptr},  // on the upper threshold
        {50201, "out of tolerance"},
        {50500, nullptr},
        {50200, "in tolerance"},
        {49700, nullptr},  // on the lower threshold
        {49699, "out of tolerance"},
        {49699, nullptr},
        {50000, "in tolerance"},
    };
    std::vector<std::string> expected;
    for (const auto& c : kCases) {
        Sample sample;
        sample.command = 8;
        sample.umValue = c.value;
        // Handed to the publisher directly, so the value is exact to the micrometre instead of
        // whatever the simulated pair measures.
        pub->SampleReceived(sample);
        if (c.alarm) expected.push_back(c.alarm);
    }
    ASSERT_TRUE(plant.WaitCount(T("alarm"), expected.size()));
    std::this_thread::sleep_for(200ms);
    const auto got = plant.On(T("alarm"));
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const json a = json::parse(got[i].payload);
        EXPECT_EQ(a["event"], expected[i]) << i;
        EXPECT_EQ(a["upper_mm"], 50.2);
        EXPECT_EQ(a["lower_mm"], 49.7);
    }
}

TEST_F(PublisherAtBroker, UnansweredMeasurementRaisesLinkLostAlarm) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    Subscriber plant(broker.port(), "kvex/#");
    // The 0.2 s link period makes the `link` topic come often enough to show the new figures soon;
    // the queue limit is passed only because it stands before it.
    StartPublisher(Settings(broker.port()), PlantPublisher::kDefaultQueueLimit, 0.2);
    ASSERT_TRUE(WaitFor([&] { return pub->Online(); }));
    // One answered sample before the fault, so that the link report can be told by both figures:
    // one sample and one time-out.
    ASSERT_NE(ReadSample(8), 0);
    Inject(kvexsim::Fault::NoReply, 18);
    EXPECT_EQ(ReadSample(18), 0);
    ASSERT_TRUE(
        plant.WaitMatch(T("alarm"), [](const json& a) { return a["event"] == "link lost"; }));
    ASSERT_TRUE(plant.WaitMatch(T("link"), [](const json& l) {
        return l["measurement_timeouts"] == 1 && l["samples"] == 1;
    }));
}

// The `link` topic carries the link's own figures: long replies and a time-out on the
// line show up as counts, and the frame counts are the link's.
TEST_F(PublisherAtBroker, LinkTopicCarriesTheLinksFrameFaultAndLatencyFigures) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    Subscriber plant(broker.port(), T("link"));
    StartPublisher(Settings(broker.port()), PlantPublisher::kDefaultQueueLimit, 0.2);
    ASSERT_TRUE(WaitFor([&] { return pub->Online(); }));
    // Starts the session figures at zero; frames exchanged earlier would otherwise spoil the exact
    // counts below.
    ResetLinkCounters();
    Inject(kvexsim::Fault::LongFrame, 8, 3);  // taken; the bytes behind count as long frames
    int command = 8;
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(ReadSample(command), 0) << szStatus;
        command = NextMeasurementCode(command);
    }
    Inject(kvexsim::Fault::NoReply, 18, 1);
    EXPECT_EQ(ReadSample(18), 0);
    // Twenty answered requests and one without a reply: 21 frames sent, 20 received. The three
    // long replies are among the 20, since their samples are taken.
    const LinkFigures want = ReadLinkCounters().session;
    ASSERT_EQ(want.framesSent, 21);
    ASSERT_EQ(want.framesReceived, 20);

    json got;
    // Waits for both figures, because a periodic report may fall between the sending of the last
    // request and its time-out. `got` keeps the last report looked at, for the checks below and
    // for the failure text.
    ASSERT_TRUE(plant.WaitMatch(T("link"), [&](const json& l) {
        got = l;
        return l["frames_sent"] == 21 && l["timeouts"] == 1;
    })) << got.dump();
    EXPECT_EQ(got["frames_received"], 20);
    EXPECT_EQ(got["bad_frames"], 3);
    EXPECT_EQ(got["bad_frames_by_kind"]["long"], 3);
    EXPECT_EQ(got["bad_frames_by_kind"]["garbled"], 0);
    EXPECT_EQ(got["bad_frames_by_kind"]["short"], 0);
    // The simulated pair answers after 2 ms plus 18.75 ms of reply on the wire at 19200 Bd.
    EXPECT_GE(got["latency_ms"]["median"].get<double>(), 20.5);
    EXPECT_LT(got["latency_ms"]["median"].get<double>(), 30.0);
    EXPECT_GE(got["latency_ms"]["p99"].get<double>(), got["latency_ms"]["median"].get<double>());
    // 18.75 ms of reply at 19200 Bd are 360 bits; 720 is twice that, for request and reply
    // together. This gives about 26.67 samples per second as the line's limit.
    EXPECT_DOUBLE_EQ(got["line_samples_per_s"].get<double>(), 19200.0 / 720.0);
}

TEST_F(PublisherAtBroker, BrokerLostMidRunCostsNoSampleAndDropsAreReported) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    StartPublisher(Settings(broker.port()), 10);
    ASSERT_TRUE(WaitFor([&] { return pub->Online(); }));

    int command = 8;
    auto measure = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_NE(ReadSample(command), 0) << szStatus;
            command = NextMeasurementCode(command);
        }
    };
    measure(5);
    broker.Kill();
    // The 60 samples must start only after the loss is noticed, so that they meet the queue and
    // not a connection still taken for good.
    ASSERT_TRUE(WaitFor([&] { return !pub->Online(); }));
    EXPECT_NE(pub->StateText().find("lost"), std::string::npos) << pub->StateText();
    measure(60);  // every request answered while the broker is away
    EXPECT_EQ(pub->SamplesSeen(), 65u);
    // A queue of 10 can hold at most 10 of the 60 samples, so at least 50 are given up. Other
    // messages may add to the count, hence no exact figure.
    EXPECT_GE(pub->Unpublished(), 50u);

    ASSERT_TRUE(broker.Start());
    // Subscribes as soon as the broker is back, since measurements are not retained and the queued
    // ones go out when the publisher reconnects.
    Subscriber plant(broker.port(), "kvex/#");
    ASSERT_TRUE(WaitFor([&] { return pub->Online(); }, 10000ms));
    const uint64_t dropped = pub->Unpublished();
    ASSERT_TRUE(
        plant.WaitMatch(T("link"), [&](const json& l) { return l["unpublished"] == dropped; }));
    // The newest samples were kept and go out once the broker is back; retained topics too.
    ASSERT_TRUE(plant.WaitMatch(T("measurement"), [](const json& m) { return m["seq"] == 65; }));
    // The numbering goes on across the loss: 5 + 60 samples before, three more now, so the last is
    // 68.
    measure(3);
    ASSERT_TRUE(plant.WaitMatch(T("measurement"), [](const json& m) { return m["seq"] == 68; }));
    ASSERT_TRUE(plant.WaitPayload(T("status"), "online"));
}

TEST_F(PublisherAtBroker, LoginWithPasswordFile) {
    Broker broker({/*passwords=*/true, /*tls=*/false});
    ASSERT_TRUE(broker.Start());
    // The file ends with a line break, as an editor would leave it; the login succeeds only if
    // that is not taken as part of the password.
    std::ofstream(broker.Path("right.pw")) << Broker::kPassword << "\n";
    std::ofstream(broker.Path("wrong.pw")) << "guess\n";
    const struct {
        const char* file;
        const char* state;  // nullptr: online
    } kCases[] = {
        {"right.pw", nullptr},
        {"wrong.pw", "MQTT: broker refused user or password"},
        {"missing.pw", "MQTT: password file cannot be read"},
        {".", "MQTT: password file cannot be read"},  // the folder
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        MqttSettings s = Settings(broker.port());
        s.username = Broker::kUser;
        s.passwordFile = broker.Path(c.file);
        StartPublisher(s);
        if (c.state)
            EXPECT_TRUE(WaitFor([&] { return pub->StateText() == c.state; })) << pub->StateText();
        else
            EXPECT_TRUE(WaitFor([&] { return pub->Online(); })) << pub->StateText();
        // Whatever the broker said, the station measures on.
        EXPECT_NE(ReadSample(8), 0);
        // Each case needs a publisher of its own, and the old one must leave the observer list
        // before the next StartPublisher replaces it.
        StationObservers().Remove(pub.get());
        pub.reset();
    }
}

TEST_F(PublisherAtBroker, TlsWithTheBrokersCaOnly) {
    Broker broker({/*passwords=*/false, /*tls=*/true});
    ASSERT_TRUE(broker.Start());
    // A CA file that cannot be read and a readable one that did not sign the broker's certificate
    // give different texts. Neither may end in a connection, which the check on Online below makes
    // sure of.
    const struct {
        std::string ca;
        std::string state;  // empty: online
    } kCases[] = {
        {broker.Path("ca.crt"), ""},
        {broker.ForeignCa(),
         "MQTT: no TLS connection to 127.0.0.1:" + std::to_string(broker.port())},
        {broker.Path("missing.crt"), "MQTT: CA file cannot be read"},
        {broker.Path("."), "MQTT: CA file cannot be read"},  // a folder opens, but reads nothing
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ca);
        MqttSettings s = Settings(broker.port());
        // Naming a CA file is the only setting that differs from the tests without TLS.
        s.caFile = c.ca;
        StartPublisher(s);
        if (c.state.empty()) {
            EXPECT_TRUE(WaitFor([&] { return pub->Online(); })) << pub->StateText();
            ASSERT_NE(ReadSample(8), 0);
            EXPECT_TRUE(WaitFor([&] { return pub->Published() >= 3; }));  // status, link, sample
        } else {
            EXPECT_TRUE(WaitFor([&] { return pub->StateText() == c.state; })) << pub->StateText();
            EXPECT_FALSE(pub->Online());
        }
        StationObservers().Remove(pub.get());
        pub.reset();
    }
}

TEST_F(PublisherAtBroker, UnreachableBrokerIsReportedAndSamplesAreCounted) {
    const int closedPort = brokertest::FreeLoopbackPort();
    // Two ways to fail with the same text: a port where nobody listens, and a name that cannot
    // resolve, since the top-level domain .invalid is reserved for that.
    const struct {
        std::string host;
        int port;
    } kCases[] = {{"127.0.0.1", closedPort}, {"no-such-broker.invalid", 1883}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.host);
        MqttSettings s = Settings(c.port);
        s.host = c.host;
        StartPublisher(s, 4);
        const std::string want =
            "MQTT: broker " + c.host + ":" + std::to_string(c.port) + " unreachable";
        EXPECT_TRUE(WaitFor([&] { return pub->StateText() == want; })) << pub->StateText();
        // The state is already "unreachable" here, so nothing can leave the queue of 4. The exact
        // count below also requires that no other message takes a place in it or is counted.
        for (int i = 0; i < 10; ++i) ASSERT_NE(ReadSample(8), 0);
        EXPECT_EQ(pub->Unpublished(), 6u);  // ten samples, four kept for later
        StationObservers().Remove(pub.get());
        pub.reset();
    }
}

TEST_F(PublisherAtBroker, StationStartsThePublisherFromItsSettingsAndShowsTheBrokerState) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    Subscriber plant(broker.port(), "kvex/#");
    // Points the station at a settings file in the broker's folder. Each temporary stream below
    // closes at the end of its statement, so the file is complete before StartPlantPublisher reads
    // it.
    appini_pathname = broker.Path("ZR-MS-Scope.ini");
    std::ofstream(appini_pathname)
        << "[MQTT]\r\nEnabled = 1\r\nHost = 127.0.0.1\r\nPort = " << broker.port()
        << "\r\nClient id = line7-COM1\r\n";
    StartPlantPublisher();
    ASSERT_NE(ActivePlantPublisher(), nullptr);
    ASSERT_TRUE(WaitFor([] { return ActivePlantPublisher()->Online(); }));
    // The status lines change only when the link reports, so without this sample they would not
    // show the broker yet, although the publisher is online.
    ASSERT_NE(ReadSample(8), 0);
    // The state shows on the station's own thread, at the next report of the link.
    const std::string online =
        "MQTT: broker 127.0.0.1:" + std::to_string(broker.port()) + " online";
    EXPECT_EQ(Status(), online);
    EXPECT_EQ(TouchStatus(), online);
    ASSERT_TRUE(plant.WaitCount(T("measurement"), 1));
    StopPlantPublisher();
    EXPECT_EQ(ActivePlantPublisher(), nullptr);
    // An orderly stop leaves "offline" on the status topic as well, so a plant sees the same
    // payload as after a killed station.
    EXPECT_TRUE(plant.WaitPayload(T("status"), "offline"));

    // The host is still given, so `Enabled = 0` is what keeps the station from creating a
    // publisher.
    std::ofstream(appini_pathname) << "[MQTT]\r\nEnabled = 0\r\nHost = 127.0.0.1\r\n";
    StartPlantPublisher();
    EXPECT_EQ(ActivePlantPublisher(), nullptr);
}

}  // namespace
