// `kvex record --mqtt` against a real broker: the command-line tool publishes through the
// station's publisher, sample for sample what it writes to its own output.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "publish/broker_fixture.h"
#include "publish/mqtt_settings.h"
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

// The CSV lines after the header, split into cells.
std::vector<std::vector<std::string>> CsvRows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// How often `text` occurs in `in`.
size_t Occurrences(const std::string& in, const std::string& text) {
    size_t n = 0;
    for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++n;
    return n;
}

// The number in "kvex: MQTT: <n> messages not published", or -1 without that line.
long NotPublished(const std::string& err) {
    std::smatch m;
    if (!std::regex_search(err, m, std::regex("kvex: MQTT: ([0-9]+) messages not published")))
        return -1;
    return std::stol(m[1]);
}

// A broker's port that takes connections and never says a word: the operating system
// completes each connection into the backlog of a socket nobody accepts from.
class SilentBroker {
public:
    SilentBroker() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 16) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~SilentBroker() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The value column (value_mm) of each CSV line after the header.
std::vector<double> CsvValues(const std::string& csv) {
    std::vector<double> values;
    for (const auto& cells : CsvRows(csv))
        if (cells.size() > 3) values.push_back(std::stod(cells[3]));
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
    const json id = json::parse(plant.On(T("identity")).back().payload);
    EXPECT_EQ(id["station"], "kvex");
    EXPECT_EQ(id["version"], "V3.14");  // named as the station names its version
    EXPECT_EQ(id["host"], LocalHostName());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(plant.On(T("identity")).size(), 1u);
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

// A broker that takes the connection and never answers: nothing reaches it, and the end
// says so with the count of every message that did not go (each sample, each alarm,
// the identity and the parameter sets).
TEST_F(KvexRecordMqtt, EveryMessageASilentBrokerNeverGotIsCountedAtTheEnd) {
    SilentBroker silent;
    ASSERT_GT(silent.port(), 0);
    EnableMqtt(silent.port());
    constexpr int kSamples = 120;
    const clitest::Result r = Run({"record", "--samples", std::to_string(kSamples), "--mqtt"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto rows = CsvRows(r.out);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kSamples));
    long alarms = 0;
    constexpr size_t kInTolerance = 9;  // the csv column
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool in = rows[i].at(kInTolerance) == "1";
        if (i == 0 ? !in : in != (rows[i - 1].at(kInTolerance) == "1")) ++alarms;
    }
    EXPECT_EQ(NotPublished(r.err), kSamples + alarms + 2) << r.err;
    EXPECT_EQ(Occurrences(r.err, "messages not published"), 1u) << r.err;
}

// A broker that comes up while kvex records: the backlog goes out without a line per
// message the client library could not take at once, each state is said once, and
// nothing is lost.
TEST_F(KvexRecordMqtt, ABrokerThatComesLateGetsTheBacklogQuietly) {
    Broker broker;
    EnableMqtt(broker.port());
    std::unique_ptr<Subscriber> plant;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        if (broker.Start()) plant = std::make_unique<Subscriber>(broker.port(), "kvex/#");
    });
    testing::internal::CaptureStderr();
    const clitest::Result r = Run({"record", "--duration", "3", "--mqtt"});
    const std::string stderrText = testing::internal::GetCapturedStderr();
    later.join();
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string all = r.err + stderrText;
    EXPECT_EQ(Occurrences(all, "No more messages can be buffered"), 0u) << all;
    EXPECT_EQ(Occurrences(all, "unreachable"), 1u) << all;
    EXPECT_EQ(Occurrences(all, " online"), 1u) << all;
    EXPECT_EQ(NotPublished(r.err), -1) << all;
    ASSERT_NE(plant, nullptr);
    // The subscriber came with the broker; what the station sent from then on is whole.
    const size_t recorded = CsvValues(r.out).size();
    ASSERT_GT(recorded, 100u);
    ASSERT_TRUE(
        plant->WaitMatch(T("measurement"), [&](const json& m) { return m["seq"] == recorded; }));
    const auto got = plant->On(T("measurement"));
    uint64_t seq = json::parse(got.front().payload)["seq"];
    for (const auto& m : got) EXPECT_EQ(json::parse(m.payload)["seq"], seq++);
}

}  // namespace
