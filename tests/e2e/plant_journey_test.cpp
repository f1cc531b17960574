// The plant publisher in the real station: RUN, VIDEO and the recorders of both faces
// against the sensor program on a pseudo-terminal paced at 115200 Bd, with a real
// mosquitto broker. What a plant subscriber receives is held against what the station
// showed, counted on its line and wrote into its recorder files.
#include "publish/broker_fixture.h"
// The broker client's headers before Qt's, whose keyword macros they do not expect.
#include <array>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "e2e_fixture.h"
#include "faces/common/statistics_strip.h"
#include "link/link_counters.h"
#include "publish/mqtt_settings.h"

using namespace kvex;

namespace e2e {
namespace {

using brokertest::Broker;
using brokertest::Subscriber;
using nlohmann::json;
using namespace std::chrono_literals;

int32_t Um(const json& mm) { return static_cast<int32_t>(std::lround(mm.get<double>() * 1000)); }

// The recorder file's sample lines as master, slave and value in µm (its first columns).
std::vector<std::array<int32_t, 3>> RecordedSamples(const std::string& path) {
    std::vector<std::array<int32_t, 3>> out;
    for (const std::string& line : Lines(ReadFile(path))) {
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            continue;
        std::istringstream in(line);
        std::array<int32_t, 3> v{};
        if (in >> v[0] >> v[1] >> v[2]) out.push_back(v);
    }
    return out;
}

class PlantJourney : public Journey {
protected:
    void TearDown() override {
        StopTimers();  // the status watch reads widgets that go with the station
        Journey::TearDown();
    }

    // The sensor program paced at 115200 Bd, the station publishing to the broker. The
    // broker comes up after the station: its state then changes while the line is quiet.
    void Launch() {
        StartSim({"--baud-index", "4"});
        if (HasFatalFailure()) return;
        WriteIni(PortsOnlyIni() + "[MQTT]\r\nEnabled = 1\r\nHost = 127.0.0.1\r\nPort = " +
                 std::to_string(broker.port()) + "\r\nClient id = line7\r\n");
        StartStation();
        ASSERT_GE(connectResult, 0);
        // The texts both faces' status lines show, looked at as often as a person could.
        Every(0.02, [this] {
            for (auto [text, seen] :
                 {std::pair{Status(), &desktopTexts}, {TouchStatus(), &touchTexts}})
                if (seen->empty() || seen->back() != text) seen->push_back(text);
            return true;
        });
        ASSERT_TRUE(broker.Start());
        plant = std::make_unique<Subscriber>(broker.port(), "kvex/#");
    }

    std::string Online() const {
        return "MQTT: broker 127.0.0.1:" + std::to_string(broker.port()) + " online";
    }
    static bool Seen(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Waits (the station's events going on) until a status line showed `text`.
    bool PumpUntilShown(const std::vector<std::string>& texts, const std::string& text) {
        const double end = Timer() + 8.0;
        while (!Seen(texts, text) && Timer() < end) Pump(0.05);
        return Seen(texts, text);
    }

    static std::string T(const std::string& leaf) { return "kvex/line7/" + leaf; }
    std::vector<json> Measurements() const {
        std::vector<json> out;
        for (const auto& m : plant->On(T("measurement"))) out.push_back(json::parse(m.payload));
        return out;
    }
    // Waits until exactly `count` measurements arrived: as many, and none come after.
    void ExpectMeasurements(size_t count, const std::string& what) {
        plant->WaitCount(T("measurement"), count);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(plant->On(T("measurement")).size(), count) << what;
    }
    long LineSamples() const { return ReadLinkCounters().session.samples; }
    static long ShownSamples() { return TrendStatistics().Summary(0, 0).count; }

    // Every measurement numbered once in order, and an alarm exactly where the tolerance
    // changed (the first sample only when it is outside).
    void ExpectSequenceAndAlarms(int* outAlarms, int* inAlarms) {
        const std::vector<json> ms = Measurements();
        std::vector<std::pair<std::string, uint64_t>> expected, got;
        for (size_t i = 0; i < ms.size(); ++i) {
            ASSERT_EQ(ms[i]["seq"], i + 1) << "a sample published twice or not at all";
            const bool in = ms[i]["in_tolerance"];
            if (i == 0 ? !in : in != ms[i - 1]["in_tolerance"].get<bool>())
                expected.emplace_back(in ? "in tolerance" : "out of tolerance", i + 1);
        }
        ASSERT_TRUE(plant->WaitCount(T("alarm"), expected.size()));
        std::this_thread::sleep_for(200ms);
        for (const auto& a : plant->On(T("alarm"))) {
            const json j = json::parse(a.payload);
            got.emplace_back(j["event"], j.value("seq", uint64_t{0}));
            (j["event"] == "in tolerance" ? *inAlarms : *outAlarms) += 1;
        }
        EXPECT_EQ(got, expected);
    }

    Broker broker;
    std::unique_ptr<Subscriber> plant;
    std::vector<std::string> desktopTexts, touchTexts;
};

TEST_F(PlantJourney, DesktopRunVideoAndRecorderPublishEverySampleOnce) {
    Launch();
    ASSERT_FALSE(HasFatalFailure());
    // The broker state reaches both faces while nothing else happens on the line.
    EXPECT_TRUE(PumpUntilShown(desktopTexts, Online()));
    EXPECT_TRUE(Seen(touchTexts, Online()));
    ASSERT_TRUE(plant->WaitCount(T("identity"), 1));
    const json id = json::parse(plant->On(T("identity")).back().payload);
    EXPECT_EQ(id["version"], "V3.14");
    EXPECT_EQ(id["host"], LocalHostName());

    // Tolerances from the panel: first a window nothing leaves.
    Click(pPA, PA_RBTRAM);
    Choose(pPara0, PARA0_DROPHARDWAREMODE, 0);
    auto window = [&](double mm) {
        Enter(pPA, PA_NUMTOLERANCEUP, mm);
        Enter(pPA, PA_NUMTOLERANCELO, mm);
        Click(pPA, PA_BTNSEND);
    };
    window(100.0);

    size_t published = 0;
    // Each RUN: the samples shown (statistics), taken on the line (Link view) and
    // published are the same count.
    auto run = [&](double seconds, const std::string& what) {
        const long lineBefore = LineSamples();
        After(seconds, [this] { Click(pPA, PA_BTNSTOP); });
        Click(pPA, PA_BTNRUN);
        const long shown = ShownSamples();
        EXPECT_GT(shown, 20) << what;
        EXPECT_EQ(LineSamples() - lineBefore, shown) << what;
        published += static_cast<size_t>(shown);
        ExpectMeasurements(published, what);
    };
    run(2.0, "RUN, all inside");
    // A window of one point: the next RUN's samples are outside, then inside again.
    window(0.0);
    run(0.6, "RUN, outside");
    window(100.0);
    run(0.6, "RUN, inside again");
    // The last sample shown is the last one published.
    EXPECT_EQ(Um(Measurements().back()["value_mm"]), umValue);

    // VIDEO's measurement requests are samples too.
    const long beforeVideo = LineSamples();
    After(1.2, [this] { Click(pPA, PA_BTNSTOP); });
    Click(pPA, PA_BTNVIDEO);
    const long videoSamples = LineSamples() - beforeVideo;
    EXPECT_GT(videoSamples, 3);
    published += static_cast<size_t>(videoSamples);
    ExpectMeasurements(published, "VIDEO");

    // The recorder: what it wrote is what went out, sample for sample.
    Click(pPA, PA_TOGGBTN_RECORDER);
    Enter(pRec, REC_NEDITRECTIME, 0.02);
    Enter(pRec, REC_NEDITRECSAMPLES, 60);
    Click(pRec, REC_CBTNSTARTRECORD);  // returns when the recording is done
    ASSERT_EQ(Status(), "Data-Recorder completed successfully!");
    const auto recorded = RecordedSamples(dir + "/RECORD.DAT");
    ASSERT_EQ(recorded.size(), 60u);
    ExpectMeasurements(published + recorded.size(), "recorder");
    const std::vector<json> ms = Measurements();
    for (size_t i = 0; i < recorded.size(); ++i) {
        const json& m = ms[published + i];
        EXPECT_EQ(Um(m["master_mm"]), recorded[i][0]) << i;
        EXPECT_EQ(Um(m["slave_mm"]), recorded[i][1]) << i;
        EXPECT_EQ(Um(m["value_mm"]), recorded[i][2]) << i;
    }
    published += recorded.size();

    int outAlarms = 0, inAlarms = 0;
    ExpectSequenceAndAlarms(&outAlarms, &inAlarms);
    EXPECT_GE(outAlarms, 1);
    EXPECT_GE(inAlarms, 1);

    // The link topic counts what the publisher saw (it goes every 5 s).
    ASSERT_TRUE(plant->WaitMatch(
        T("link"), [&](const json& l) { return l["samples"] == published; }, 7000ms));
}

TEST_F(PlantJourney, TouchRunWithTheTimerRecorderPublishesEverySampleOnce) {
    Launch();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(PumpUntilShown(touchTexts, Online()));
    EXPECT_TRUE(Seen(desktopTexts, Online()));
    Click(pPA, PA_TOGGBTNTOUCHPANEL);
    ASSERT_EQ(tsd_flag, 1);

    // The timer recorder takes a sample a second: on its own while no loop runs, slipped
    // into the RUN loop while it runs.
    const long lineBefore = LineSamples();
    Click(pTSD, TSD_TTOGG_RECORDER);
    Click(pTRec, TREC_TBTN_TSDSTARTRECORD);
    Pump(1.5);
    Click(pTSD, TSD_TTOGG_NUM);  // the recorder page leaves the line to the recorder
    After(3.0, [this] { Click(pTSD, TSD_BTNSTOP); });
    Click(pTSD, TSD_BTNRUN);
    const long shown = ShownSamples();
    Click(pTSD, TSD_TTOGG_RECORDER);
    Pump(1.2);
    Click(pTRec, TREC_PICBTN_TSDSTOPRECORD);
    Pump(0.2);

    const auto recorded = RecordedSamples(dir + "/RECORD.DAT");
    EXPECT_GE(recorded.size(), 4u);
    EXPECT_GT(shown, 20);
    // Everything taken on the line was either shown by RUN or written by the recorder.
    const long taken = LineSamples() - lineBefore;
    EXPECT_EQ(taken, shown + static_cast<long>(recorded.size()));
    ExpectMeasurements(static_cast<size_t>(taken), "touch RUN and timer recorder");

    // The recorder's lines are among the published samples, in their order.
    const std::vector<json> ms = Measurements();
    size_t next = 0;
    for (const auto& r : recorded) {
        while (next < ms.size() &&
               !(Um(ms[next]["master_mm"]) == r[0] && Um(ms[next]["slave_mm"]) == r[1] &&
                 Um(ms[next]["value_mm"]) == r[2]))
            ++next;
        ASSERT_LT(next, ms.size())
            << "recorded " << r[0] << " " << r[1] << " " << r[2] << " was not published";
        ++next;
    }
    int outAlarms = 0, inAlarms = 0;
    ExpectSequenceAndAlarms(&outAlarms, &inAlarms);
}

}  // namespace
}  // namespace e2e
