// The plant publisher: observes the link on the station's thread and hands JSON
// payloads to an MQTT client running on a thread of its own. The station never waits
// on the network: a sample costs one short lock, and when the broker is away the queue
// keeps the newest messages and counts the ones it had to let go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/link_events.h"
#include "publish/mqtt_settings.h"
#include "publish/payloads.h"

namespace kvex {

class PlantPublisher : public LinkEvents {
public:
    static constexpr std::size_t kDefaultQueueLimit = 2000;
    static constexpr double kLinkPeriodSeconds = 5.0;

    struct Options {
        std::string station = "K-VEX-ZR-MS-Scope";
        std::string version;
        std::size_t queueLimit = kDefaultQueueLimit;
        double linkPeriodSeconds = kLinkPeriodSeconds;
        // Each state change also goes to standard error as it happens ("kvex mqtt: ...").
        // A tool that says the changes itself through the state listener turns it off.
        bool logToStderr = true;
    };

    PlantPublisher(MqttSettings settings, Options options);
    ~PlantPublisher() override;
    PlantPublisher(const PlantPublisher&) = delete;
    PlantPublisher& operator=(const PlantPublisher&) = delete;

    // Starts the client thread and returns at once; connecting happens there.
    void Start();
    // Sends "offline", disconnects and ends the client thread. Waits at most a few
    // seconds, also when the broker is gone. What never reached the broker by then (still
    // queued, a retained topic not sent, or taken by the client library and not
    // delivered) joins Unpublished().
    void Stop();

    // Waits until everything handed over so far has gone to the broker, at most
    // `seconds`; false when that did not happen in time. For a tool that ends soon
    // after its last sample.
    bool Drain(double seconds);

    // "<prefix>/<client id>/<leaf>".
    std::string Topic(const std::string& leaf) const;

    // The broker state as the status line shows it; thread-safe.
    std::string StateText() const;
    bool Online() const { return online_; }
    // Messages that never reached the broker: let go from a full queue, refused or lost
    // by the client library, and after Stop whatever was still waiting.
    uint64_t Unpublished() const { return unpublished_; }
    // Messages the broker's connection took (QoS 0: written to it; QoS 1: acknowledged).
    uint64_t Published() const { return published_; }
    uint64_t SamplesSeen() const { return samples_; }

    // Called on the station's thread with each state text, once per change and in order
    // (the station shows it in its status line). DeliverState hands over the changes
    // since its last call; the link's reports call it, and so may anyone else on that
    // thread (the station's view timer, a tool at its end).
    void SetStateListener(std::function<void(const std::string&)> listener);
    void DeliverState();

    // ---- the link's reports (station thread) ----
    void StatusText(StatusScope scope, const std::string& text) override;
    void StatusAlarm() override;
    void ConnectionState(LinkState state, int port) override;
    void ParameterSetRead(int set, const ParameterSets& sets) override;
    void ParameterSetsSent() override;
    void DeviceIdentified(const Identity& identity) override;
    void SampleReceived(const Sample& sample) override;
    void MeasurementTimedOut() override;
    void LinkCountersChanged(const LinkCounters& counters) override;

    // The same work for callers that do not go through the link's reports.
    void PublishIdentity(const IdentityValues& id);
    void PublishParams(const ParameterRecord& record);
    void PublishSample(SampleValues sample);
    void PublishLinkLost();

private:
    struct Message {
        std::string topic;
        std::string payload;
    };

    // A retained topic's latest payload and whether it still has to go out.
    struct Retained {
        std::string payload;
        bool pending = true;
    };

    void Enqueue(const std::string& leaf, std::string payload);
    void SetRetained(const std::string& leaf, std::string payload);
    // A new state: said once (standard error, the listener), `detail` on standard error only.
    void SetState(const std::string& text, const std::string& detail = {});
    // Publishes the queue from its head until it is empty; a message `send` throws on
    // stays at the head.
    void SendQueued(const std::function<void(const Message&)>& send);
    // Whether nothing handed over is left to go out.
    bool AllSentLocked() const;
    // After the client thread ended: what is still waiting will never go.
    void GiveUpWaiting();
    void Run();
    LinkHealth Health(double seconds, uint64_t samplesBefore) const;

    const MqttSettings settings_;
    const Options options_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Message> queue_;
    std::map<std::string, Retained> retained_;  // by topic
    bool retainedPending_ = false;              // one of them (or all, after a reconnect)
    bool stopping_ = false;
    std::string state_ = "MQTT: connecting...";
    std::deque<std::string> undelivered_{state_};  // state changes the listener has not had
    std::optional<LinkCounters> counters_;         // the link's latest report
    std::size_t inFlight_ = 0;  // taken by the client library, outcome not known yet

    std::atomic<bool> online_{false};
    std::atomic<uint64_t> unpublished_{0};
    std::atomic<uint64_t> published_{0};
    std::atomic<uint64_t> samples_{0};
    std::atomic<uint64_t> measurementTimeouts_{0};
    std::atomic<uint64_t> videoTimeouts_{0};

    // Station thread only.
    std::function<void(const std::string&)> listener_;
    std::optional<bool> lastInTolerance_;
    double lastSampleTime_ = -1e300;
    const std::string hostName_;

    std::thread worker_;
};

// What the station and the command-line tool call: reads the [MQTT] section of the
// settings file and, when it enables publishing, returns a started publisher (the
// caller adds it to the link's observers). nullptr when publishing is off.
std::unique_ptr<PlantPublisher> OpenPlantPublisher(const std::string& settingsPath, int comPort,
                                                   PlantPublisher::Options options);

}  // namespace kvex
