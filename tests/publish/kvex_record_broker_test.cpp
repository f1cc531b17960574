// `kvex record --mqtt` against a real broker: the command-line tool publishes through the
// station's publisher, sample for sample what it writes to its own output.
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "publish/broker_fixture.h"
#include "unit/cli/kvex_fixture.h"

using namespace kvex;

using brokertest::Broker;
using brokertest::Subscriber;
using nlohmann::json;

namespace {

class KvexRecordMqtt : public clitest::KvexTest {
protected:
    void EnableMqtt(int port, const std::string& enabled = "1") {
        std::ofstream(settings, std::ios::app)
            << "[MQTT]\r\nEnabled = " << enabled << "\r\nHost = 127.0.0.1\r\nPort = " << port
            << "\r\nClient id = bench-3\r\n";
    }
    static std::string T(const std::string& leaf) { return "kvex/bench-3/" + leaf; }
};

// The value column (value_mm) of each CSV line after the header.
std::vector<double> CsvValues(const std::string& csv) {
    std::vector<double> values;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        if (cells.size() > 3) values.push_back(std::stod(cells[3]));
    }
    return values;
}

TEST_F(KvexRecordMqtt, PublishesEverySampleItRecordsInOrderWithIdentityAndParameters) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    Subscriber plant(broker.port(), "kvex/#");
    EnableMqtt(broker.port());
    constexpr int kSamples = 30;
    const clitest::Result r = Run({"record", "--samples", std::to_string(kSamples), "--mqtt"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<double> recorded = CsvValues(r.out);
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kSamples));

    ASSERT_TRUE(plant.WaitCount(T("measurement"), kSamples)) << r.err;
    const auto got = plant.On(T("measurement"));
    ASSERT_EQ(got.size(), static_cast<size_t>(kSamples));
    for (size_t i = 0; i < got.size(); ++i) {
        const json m = json::parse(got[i].payload);
        EXPECT_EQ(m["seq"], i + 1);
        EXPECT_DOUBLE_EQ(m["value_mm"].get<double>(), recorded[i]) << i;
    }
    EXPECT_NE(recorded.front(), recorded.back());  // the values move

    ASSERT_TRUE(plant.WaitCount(T("identity"), 1));
    EXPECT_EQ(json::parse(plant.On(T("identity")).back().payload)["station"], "kvex");
    ASSERT_TRUE(plant.WaitCount(T("params"), 1));
    EXPECT_TRUE(json::parse(plant.On(T("params")).back().payload).contains("PARA0"));
    // The tool says goodbye when it ends.
    ASSERT_TRUE(plant.WaitPayload(T("status"), "offline"));
    EXPECT_EQ(plant.On(T("status")).back().payload, "offline");
}

TEST_F(KvexRecordMqtt, WithoutEnabledPublishingMqttIsRefusedBeforeAnySample) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    EnableMqtt(broker.port(), "0");
    const clitest::Result r = Run({"record", "--samples", "3", "--mqtt"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("does not enable [MQTT]"), std::string::npos) << r.err;
    EXPECT_EQ(CsvValues(r.out).size(), 0u);
}

TEST_F(KvexRecordMqtt, AnUnreachableBrokerNeitherStopsNorFailsTheRecording) {
    EnableMqtt(brokertest::FreeLoopbackPort());
    const clitest::Result r = Run({"record", "--samples", "10", "--mqtt"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(CsvValues(r.out).size(), 10u);
    EXPECT_NE(r.err.find("unreachable"), std::string::npos) << r.err;
}

}  // namespace
