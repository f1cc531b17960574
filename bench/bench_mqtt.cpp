// What publishing costs the station: RUN at the 115200-baud wire rate on the headless
// provider with the simulated pair, without the publisher, with it at a live broker, and
// with the broker killed and restarted in the middle of the run.
//
// A measuring program, run by hand (never a test). The headless clock is virtual and the
// loop keeps pace with it in real time, so the RUN rate in station time is the wire rate
// by construction; what publishing can take away is the station thread's own time. The program
// prints, per case, the station thread's processor time per sample, the RUN rate that time allows
// at most (against the wire rate), and the publisher thread's processor share of a real second of
// RUN.
//   bench_mqtt [--seconds S] [--json]     (S: station seconds per case, default 20)
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/records.h"
#include "link/com232.h"
#include "link/link_events.h"
#include "link/measurement.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "process_cpu.h"
#include "publish/broker_fixture.h"
#include "publish/plant_publisher.h"
#include "sensor/sensor_pair.h"

using namespace kvex;

namespace {

constexpr int kBaudIndex = 4;                           // 115200
constexpr double kWireRate = 115200.0 / (2 * 36 * 10);  // request and reply, 10 bits a byte

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Figures {
    const char* name;
    long samples = 0;
    double stationCpuPerSample = 0;  // s
    double otherCpu = 0;             // s, every other thread (the publisher's)
    double stationSeconds = 0;       // virtual
    uint64_t unpublished = 0, published = 0;
};

enum class Case { Plain, Online, BrokerRestart };

Figures Measure(const char* name, Case c, double seconds, brokertest::Broker* broker) {
    kvexsim::Options options;
    options.baudIndex = kBaudIndex;
    kvexsim::SensorPair pair(options);
    HeadlessProvider hp;
    hp.install();
    InitRecordDefaults();
    hp.attachSensorPair(1, &pair);
    InitRS232(1, kBaudIndex);

    std::unique_ptr<PlantPublisher> pub;
    if (c != Case::Plain) {
        MqttSettings s;
        s.enabled = true;
        s.host = "127.0.0.1";
        s.port = broker->port();
        s.clientId = "bench";
        pub = std::make_unique<PlantPublisher>(s, PlantPublisher::Options());
        SetLinkEvents(pub.get());
        pub->Start();
        brokertest::WaitFor([&] { return pub->Online(); });
    }

    Figures f;
    f.name = name;
    const double thread0 = ThreadSeconds(), process0 = ProcessCpuSeconds();
    const double start = Timer();
    const auto wallStart = std::chrono::steady_clock::now();
    int command = 8;
    bool killed = false, restarted = false;
    while (Timer() - start < seconds) {
        if (ReadSample(command) == 0) break;
        command = NextMeasurementCode(command);
        ++f.samples;
        const double t = Timer() - start;
        // Keep pace with the station clock, so that the broker is away for real seconds.
        std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(t));
        if (c == Case::BrokerRestart && !killed && t > seconds / 3) {
            broker->Kill();
            killed = true;
        }
        if (c == Case::BrokerRestart && !restarted && t > 2 * seconds / 3) {
            broker->Start();
            restarted = true;
        }
    }
    const double station = ThreadSeconds() - thread0;
    f.stationSeconds = Timer() - start;
    if (pub) {
        // Let the queue drain before the publisher's share is read.
        brokertest::WaitFor([&] { return pub->Online(); }, std::chrono::milliseconds(10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        f.unpublished = pub->Unpublished();
        f.published = pub->Published();
    }
    f.otherCpu = ProcessCpuSeconds() - process0 - station;
    f.stationCpuPerSample = f.samples ? station / f.samples : 0;
    SetLinkEvents(nullptr);
    if (pub) pub->Stop();
    CloseCom(1);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        if (!std::strcmp(argv[i], "--json")) json = true;
    }
    brokertest::Broker broker({false, false});
    if (!broker.Start()) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    const Figures all[] = {
        Measure("without MQTT", Case::Plain, seconds, &broker),
        Measure("MQTT, broker online", Case::Online, seconds, &broker),
        Measure("MQTT, broker killed and restarted", Case::BrokerRestart, seconds, &broker),
    };
    const Figures& plain = all[0];
    const double plainLimit = 1.0 / plain.stationCpuPerSample;
    if (json) std::printf("[\n");
    for (size_t i = 0; i < 3; ++i) {
        const Figures& f = all[i];
        const double limit = f.stationCpuPerSample > 0 ? 1.0 / f.stationCpuPerSample : 0;
        // RUN at the wire rate: the rate the station thread allows, capped by the wire.
        const double rate = std::min(kWireRate, limit);
        const double plainRate = std::min(kWireRate, plainLimit);
        const double extraShare = (f.stationCpuPerSample - plain.stationCpuPerSample) * kWireRate +
                                  f.otherCpu / (f.stationSeconds > 0 ? f.stationSeconds : 1);
        if (json) {
            std::printf(
                "  {\"case\": \"%s\", \"samples\": %ld, \"station_us_per_sample\": %.2f, "
                "\"run_rate\": %.1f, \"run_rate_vs_plain\": %.4f, \"extra_cpu_share\": %.5f, "
                "\"published\": %llu, \"unpublished\": %llu}%s\n",
                f.name, f.samples, f.stationCpuPerSample * 1e6, rate, rate / plainRate, extraShare,
                static_cast<unsigned long long>(f.published),
                static_cast<unsigned long long>(f.unpublished), i < 2 ? "," : "");
        } else {
            std::printf(
                "%-36s %7ld samples  station %6.2f us/sample (allows %8.0f/s)  RUN %6.1f/s = "
                "%.4f of plain (goal >= 0.95)  extra CPU %.3f %% of one core  published %llu, "
                "unpublished %llu\n",
                f.name, f.samples, f.stationCpuPerSample * 1e6, limit, rate, rate / plainRate,
                extraShare * 100, static_cast<unsigned long long>(f.published),
                static_cast<unsigned long long>(f.unpublished));
        }
    }
    if (json) std::printf("]\n");
    return 0;
}
