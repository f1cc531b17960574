/*
 * Carries the station's events to an MQTT broker while the event handlers never wait for the
 * network. The handlers turn events into JSON and leave it in queue_, where messages line up, or
 * in retained_, which keeps the latest payload per topic. The thread begun by Start() connects,
 * publishes and retries in Run(). mutex_ guards what the two threads share and is not held during
 * calls into the client library. State texts travel the other way: SetState stores them, and the
 * next station event hands them to the listener. Stop() joins the thread and counts what was left.
 */
#include "publish/plant_publisher.h"

#include <mqtt/async_client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "core/records.h"
#include "link/com232.h"
#include "link/evaluation.h"
#include "measure/thresholds.h"
#include "measure/units.h"
#include "platform/platform_loop.h"

namespace kvex {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kConnectTimeout = std::chrono::seconds(3);
// By the MQTT standard a broker gives up on a silent client after one and a half times this, here
// 7.5 s, and then publishes its will.
constexpr auto kKeepAlive = std::chrono::seconds(5);
// The wait doubles with each failed attempt up to kLongestRetry: 250, 500, 1000, 2000, 4000, then
// 5000 ms.
constexpr auto kFirstRetry = std::chrono::milliseconds(250);
constexpr auto kLongestRetry = std::chrono::seconds(5);
// Also the longest the client thread sleeps before it looks at its delivery tokens and the
// connection again.
constexpr auto kIdleWait = std::chrono::milliseconds(100);
constexpr auto kGoodbyeWait = std::chrono::seconds(1);
constexpr auto kLibraryFullWait = std::chrono::milliseconds(20);

// MQTT 3.1.1 CONNACK codes for a refused login.
constexpr int kBadUserOrPassword = 4;
constexpr int kNotAuthorised = 5;

void LogLine(const std::string& text) { std::fprintf(stderr, "kvex mqtt: %s\n", text.c_str()); }

}  // namespace

PlantPublisher::PlantPublisher(MqttSettings settings, Options options)
    : settings_(std::move(settings)), options_(std::move(options)), hostName_(LocalHostName()) {}

// Destroying a std::thread that is still joinable ends the program, so the worker must be joined
// first.
PlantPublisher::~PlantPublisher() { Stop(); }

// Prefix "kvex", client id "PC-COM3" and leaf "link" give "kvex/PC-COM3/link".
std::string PlantPublisher::Topic(const std::string& leaf) const {
    return settings_.topicPrefix + "/" + settings_.clientId + "/" + leaf;
}

void PlantPublisher::Start() {
    // The thread stays joinable even after Run() has returned early, for example over an
    // unreadable password file, so a new start needs a Stop() first.
    if (worker_.joinable()) return;
    if (options_.logToStderr)
        for (const std::string& problem : settings_.problems)
            LogLine("setting ignored: " + problem);
    // Only the first problem becomes the state text. The publisher starts all the same, with
    // defaults in place of the bad values.
    if (!settings_.problems.empty()) SetState("MQTT: bad setting: " + settings_.problems.front());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Left set by an earlier Stop(); without this the new thread would leave its loop at once.
        stopping_ = false;
    }
    worker_ = std::thread([this] { Run(); });
}

void PlantPublisher::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the change cannot fall between the worker's check of its
        // wait condition and its going to sleep, where the wake-up would be lost.
        stopping_ = true;
    }
    wake_.notify_all();
    if (!worker_.joinable()) return;
    worker_.join();
    // Only after the join, because the worker makes a last attempt to send the queue on its way
    // out.
    GiveUpWaiting();
    if (options_.logToStderr && unpublished_ > 0)
        LogLine("MQTT: " + std::to_string(unpublished_) + " messages not published");
}

// Counts what will no longer be sent: three queued messages and one pending retained topic add 4
// to unpublished_. The queue and the flags are cleared along with it, so nothing is counted twice.
void PlantPublisher::GiveUpWaiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    unpublished_ += queue_.size();
    queue_.clear();
    for (auto& [topic, r] : retained_) {
        if (r.pending) ++unpublished_;
        r.pending = false;
    }
    retainedPending_ = false;
}

// The caller must hold mutex_. Messages handed to the client library but not yet settled count as
// unsent, through inFlight_.
bool PlantPublisher::AllSentLocked() const {
    if (!queue_.empty() || inFlight_ != 0) return false;
    for (const auto& [topic, r] : retained_)
        if (r.pending) return false;
    return true;
}

// Polls every 10 ms and lets go of the mutex in between so that the client thread can get on.
// Being offline does not end the wait, since a reconnect may still come in time; a publisher that
// is stopping or was never started returns false at once. With 0 seconds the state is checked
// once.
bool PlantPublisher::Drain(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (online_ && AllSentLocked()) return true;
            if (stopping_ || !worker_.joinable()) return false;
        }
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string PlantPublisher::StateText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

// Locks mutex_ itself, so it must be called without it. A repeated text is dropped, so a broker
// that stays away gives one entry and not one per attempt. The detail goes to the log only and
// takes no part in the comparison.
void PlantPublisher::SetState(const std::string& text, const std::string& detail) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == text) return;
        state_ = text;
        // A listener that never comes keeps only the latest few.
        constexpr std::size_t kUndeliveredKept = 16;
        undelivered_.push_back(text);
        if (undelivered_.size() > kUndeliveredKept) undelivered_.pop_front();
    }
    if (options_.logToStderr) LogLine(detail.empty() ? text : text + " (" + detail + ")");
}

// listener_ is written without the mutex, so set it from the thread that delivers the events, or
// before they start.
void PlantPublisher::SetStateListener(std::function<void(const std::string&)> listener) {
    listener_ = std::move(listener);
}

void PlantPublisher::DeliverState() {
    std::deque<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without a listener the texts stay where they are, and one that is set later still gets
        // the latest of them.
        if (!listener_) return;
        texts.swap(undelivered_);
    }
    // Called with the mutex released, so a listener may call StateText() without locking up, and a
    // slow one does not hold back the client thread.
    for (const std::string& text : texts) listener_(text.substr(0, kStatusMax));
}

// ---- station thread ------------------------------------------------------------------------

void PlantPublisher::Enqueue(const std::string& leaf, std::string payload) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A limit of zero means no queue at all: each message is counted as unpublished and
        // dropped.
        if (options_.queueLimit == 0) {
            ++unpublished_;
            return;
        }
        // The newest values matter most: a full queue lets the oldest go.
        if (queue_.size() >= options_.queueLimit) {
            queue_.pop_front();
            ++unpublished_;
        }
        queue_.push_back({Topic(leaf), std::move(payload)});
    }
    wake_.notify_one();
}

// A payload that replaces an unsent one takes its place without counting as a loss, because only
// the latest matters for a retained topic. retainedPending_ sums up the per-topic flags for the
// worker's wait condition and is set under the same lock as they are.
void PlantPublisher::SetRetained(const std::string& leaf, std::string payload) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Retained& r = retained_[Topic(leaf)];
        r.payload = std::move(payload);
        r.pending = true;
        retainedPending_ = true;
    }
    wake_.notify_one();
}

// The event itself is not used here; it is an occasion to hand over state texts on the station's
// thread.
void PlantPublisher::StatusText(StatusScope, const std::string&) { DeliverState(); }

void PlantPublisher::StatusAlarm() {
    ++videoTimeouts_;
    DeliverState();
}

void PlantPublisher::ConnectionState(LinkState, int) { DeliverState(); }

void PlantPublisher::ParameterSetRead(int set, const ParameterSets& sets) {
    // The three sets are read in a row; publish once the last is in.
    if (set == 2) {
        ParameterRecord read;
        read.PARA0 = sets.general;
        read.PARA1 = sets.master;
        read.PARA2 = sets.slave;
        PublishParams(read);
    }
    DeliverState();
}

void PlantPublisher::ParameterSetsSent() {
    PublishParams(parameter);
    DeliverState();
}

void PlantPublisher::DeviceIdentified(const Identity& identity) {
    IdentityValues id = IdentityValuesOf(identity);
    id.station = options_.station;
    id.host = hostName_;
    id.version = options_.version;
    id.port = rs232port;
    // Only the indexes 0 to 4 are looked up; with others the baud rate is reported as 0.
    id.baud = rs232baudrate >= 0 && rs232baudrate < 5 ? BaudRateOf(rs232baudrate) : 0;
    PublishIdentity(id);
    DeliverState();
}

void PlantPublisher::SampleReceived(const Sample& sample) {
    const uint16_t mode = parameter.PARA0.EvalMode;
    // The same rules the displays colour by, computed without touching a panel.
    ThresholdInput in = CurrentThresholdInput(mode);
    // Replaces the value from CurrentThresholdInput, so that the thresholds belong to the same
    // sample as the measured value.
    in.poti = sample.poti;
    const ThresholdResult t = ComputeThresholds(in);
    SampleValues s;
    s.timeMs = NowMsUtc();
    s.evalMode = mode;
    s.umValue = sample.umValue;
    s.umSetpoint = t.umTeach;
    s.umLower = t.umloTHD;
    s.umUpper = t.umupTHD;
    s.referenceSource = ReferenceSourceName(t.reference);
    s.thresholdSource = ToleranceSourceName(t.tolFieldsEnabled);
    s.umMaster = sample.master.um;
    s.umSlave = sample.slave.um;
    s.inTolerance = !IsOutOfTolerance(sample.umValue, t.umupTHD, t.umloTHD);
    PublishSample(s);
    DeliverState();
}

void PlantPublisher::MeasurementTimedOut() {
    ++measurementTimeouts_;
    // The link reports at most twice a second; a time-out may be the last thing for a while.
    LinkCountersChanged(ReadLinkCounters());
    PublishLinkLost();
    DeliverState();
}

// The client thread copies counters_ in Health(), so it is replaced under the mutex.
void PlantPublisher::LinkCountersChanged(const LinkCounters& counters) {
    std::lock_guard<std::mutex> lock(mutex_);
    counters_ = counters;
}

void PlantPublisher::PublishIdentity(const IdentityValues& id) {
    SetRetained("identity", IdentityJson(id));
}

void PlantPublisher::PublishParams(const ParameterRecord& record) {
    SetRetained("params", ParamsJson(record));
}

void PlantPublisher::PublishSample(SampleValues s) {
    // Counted before the interval check below, so samples that are held back show up as gaps in
    // the published sequence.
    s.sequence = ++samples_;
    // An alarm marks a change. With no earlier sample to compare, at the start or after a lost
    // link, only a sample out of tolerance raises one; a good first sample stays quiet.
    const bool transition = lastInTolerance_ ? *lastInTolerance_ != s.inTolerance : !s.inTolerance;
    lastInTolerance_ = s.inTolerance;
    if (transition)
        Enqueue(
            "alarm",
            AlarmJson(s.inTolerance ? AlarmKind::BackInTolerance : AlarmKind::OutOfTolerance, s));

    // Thins out measurements only; the alarm above has already gone to the queue. With an interval
    // of 0.5 and a sample sent at 10.0, those at 10.2 and 10.4 are skipped, and the one at 10.6
    // goes out and starts the next interval.
    if (settings_.sampleInterval > 0) {
        const double now = Timer();
        if (now - lastSampleTime_ < settings_.sampleInterval) return;
        lastSampleTime_ = now;
    }
    Enqueue("measurement", MeasurementJson(s));
}

void PlantPublisher::PublishLinkLost() {
    SampleValues s;
    s.timeMs = NowMsUtc();
    Enqueue("alarm", AlarmJson(AlarmKind::LinkLost, s));
    // Whatever comes after the line is back is reported afresh.
    lastInTolerance_.reset();
}

// ---- client thread -------------------------------------------------------------------------

void PlantPublisher::SendQueued(const std::function<void(const Message&)>& send) {
    // Takes one message per turn and calls `send` with the mutex released, since `send` locks it
    // again and the station must be able to add messages meanwhile.
    for (;;) {
        Message m;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) return;
            m = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            send(m);
        } catch (...) {
            // Not taken: it goes back to the head of the line for the next try.
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_front(std::move(m));
            // Passed on to end the loop; trying the same message again at once would most likely
            // fail the same way.
            throw;
        }
    }
}

// The rate covers the time since the last report: 1200 samples now, 1000 before and 10 s between
// them give 20 per second. An interval of zero gives 0 instead of a division by zero. The caller
// must not hold mutex_, which is taken here to copy the counters.
LinkHealth PlantPublisher::Health(double seconds, uint64_t samplesBefore) const {
    LinkHealth h;
    h.timeMs = NowMsUtc();
    h.intervalSeconds = seconds;
    h.samples = samples_;
    h.samplesPerSecond = seconds > 0 ? static_cast<double>(h.samples - samplesBefore) / seconds : 0;
    h.measurementTimeouts = measurementTimeouts_;
    h.videoTimeouts = videoTimeouts_;
    h.published = published_;
    h.unpublished = unpublished_;
    std::lock_guard<std::mutex> lock(mutex_);
    h.counters = counters_;
    return h;
}

// Body of the client thread. It checks the files, builds the client and its options once, and then
// loops: settle old deliveries, watch the connection, send, wait. The early returns leave only a
// state text behind; messages then gather up to the queue limit until Stop() counts them.
void PlantPublisher::Run() {
    std::string password;
    if (!settings_.passwordFile.empty() && !ReadPasswordFile(settings_.passwordFile, &password)) {
        SetState("MQTT: password file cannot be read");
        return;
    }
    if (!settings_.caFile.empty() && !FileReadable(settings_.caFile)) {
        SetState("MQTT: CA file cannot be read");
        return;
    }
    const bool tls = !settings_.caFile.empty();
    const std::string where = settings_.host + ":" + std::to_string(settings_.port);
    const std::string uri = (tls ? "ssl://" : "tcp://") + where;
    const int qos = settings_.qos;

    std::unique_ptr<mqtt::async_client> client;
    mqtt::connect_options options;
    try {
        // The cast names the overload that takes a persistence object. With a null one, messages
        // are kept in memory only and do not outlive the process.
        client = std::make_unique<mqtt::async_client>(
            uri, settings_.clientId, static_cast<mqtt::iclient_persistence*>(nullptr));
        // The will is what the broker publishes when the connection ends without a proper goodbye.
        // It is retained on the same topic as "online", so it replaces that text for later
        // subscribers too.
        auto builder = mqtt::connect_options_builder()
                           .mqtt_version(MQTTVERSION_3_1_1)
                           .clean_session(true)
                           .keep_alive_interval(kKeepAlive)
                           .connect_timeout(kConnectTimeout)
                           .will(mqtt::message(Topic("status"), "offline", qos, true));
        if (!settings_.username.empty()) builder.user_name(settings_.username);
        if (!password.empty()) builder.password(password);
        if (tls) {
            builder.ssl(mqtt::ssl_options_builder()
                            .trust_store(settings_.caFile)
                            .enable_server_cert_auth(true)
                            .verify(true)
                            .finalize());
        }
        options = builder.finalize();
    } catch (const std::exception& e) {
        SetState("MQTT: bad broker address " + where, e.what());
        return;
    }
    password.assign(password.size(), '\0');

    // What the client library took: each message counts as published once its token says
    // it went out, as unpublished when the token failed or never completed.
    std::deque<mqtt::delivery_token_ptr> taken;
    // Moves finished tokens out of `taken` and into one of the two counts; a token that throws has
    // failed. With `final` set, those still open count as unpublished, so nothing stays behind
    // uncounted. It must run without mutex_ held, as it locks it at the end.
    auto settle = [&](bool final) {
        for (auto it = taken.begin(); it != taken.end();) {
            bool done = false, delivered = false;
            try {
                done = delivered = (*it)->try_wait();
            } catch (const mqtt::exception&) {
                done = true;
            }
            if (!done && !final) {
                ++it;
                continue;
            }
            ++(delivered ? published_ : unpublished_);
            it = taken.erase(it);
        }
        std::lock_guard<std::mutex> hold(mutex_);
        inFlight_ = taken.size();
    };
    auto publish = [&](const std::string& topic, const std::string& payload, bool retained) {
        // When the library refuses the message this throws before anything is added to `taken`, so
        // the message can be tried again without being counted twice.
        taken.push_back(client->publish(topic, payload.data(), payload.size(), qos, retained));
        std::lock_guard<std::mutex> hold(mutex_);
        inFlight_ = taken.size();
    };

    mqtt::token_ptr connecting;
    auto retry = kFirstRetry;
    Clock::time_point nextTry = Clock::now();
    bool wasOnline = false;
    Clock::time_point lastHealth = Clock::now();
    uint64_t samplesAtHealth = samples_;
    const auto healthPeriod = std::chrono::duration<double>(options_.linkPeriodSeconds);

    // The old sample count is saved before it is overwritten, because Health() needs it for the
    // rate over the period just ended.
    auto sendHealth = [&] {
        const double seconds = std::chrono::duration<double>(Clock::now() - lastHealth).count();
        const uint64_t before = samplesAtHealth;
        lastHealth = Clock::now();
        samplesAtHealth = samples_;
        publish(Topic("link"), LinkJson(Health(seconds, before)), false);
    };

    // The lock is held while stopping_ is tested and during the waits, and released for the work
    // of each pass: settle, publish and SetState take the mutex themselves.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        settle(false);
        const bool connected = client->is_connected();
        // The loss of a connection is noticed by polling, once per pass; wasOnline makes sure that
        // it is reported once.
        if (!connected && wasOnline) {
            wasOnline = false;
            online_ = false;
            SetState("MQTT: broker " + where + " lost, retrying");
            nextTry = Clock::now() + kFirstRetry;
        }
        if (!connected && connecting && connecting->is_complete()) {
            // The attempt is over; wait() tells how it ended.
            try {
                connecting->wait();
            } catch (const mqtt::exception& e) {
                // A reason code of zero says nothing, so the return code is used instead. The
                // login codes are tested before the TLS case, so that a refused password over TLS
                // is not reported as a TLS problem.
                const int code = e.get_reason_code() ? e.get_reason_code() : e.get_return_code();
                if (code == kBadUserOrPassword || code == kNotAuthorised)
                    SetState("MQTT: broker refused user or password", e.what());
                else if (tls)
                    SetState("MQTT: no TLS connection to " + where, e.what());
                else
                    SetState("MQTT: broker " + where + " unreachable", e.what());
            }
            connecting.reset();
            nextTry = Clock::now() + retry;
            // Doubled after nextTry is set, so the first wait is the full 250 ms. Going online
            // resets it.
            retry = std::min<std::chrono::milliseconds>(retry * 2, kLongestRetry);
        }
        if (!connected && !connecting && Clock::now() >= nextTry) {
            try {
                connecting = client->connect(options);
            } catch (const mqtt::exception& e) {
                SetState("MQTT: broker " + where + " unreachable", e.what());
                nextTry = Clock::now() + retry;
            }
        }

        // The client library holds only so many messages; while it is full (a broker
        // slow to take a backlog, or one that is going away) the rest wait in the queue.
        bool libraryFull = false;
        if (connected) {
            try {
                // Runs once per connection. wasOnline is set only after "online" has been taken,
                // so if that publish throws, the next pass repeats the whole announcement.
                if (!wasOnline) {
                    // A restarted broker may have lost its retained messages: send them again.
                    connecting.reset();
                    retry = kFirstRetry;
                    publish(Topic("status"), "online", true);
                    {
                        std::lock_guard<std::mutex> hold(mutex_);
                        retainedPending_ = true;
                        for (auto& [topic, r] : retained_) r.pending = true;
                    }
                    wasOnline = true;
                    online_ = true;
                    SetState("MQTT: broker " + where + " online");
                    // The drop count goes out as soon as the broker is back.
                    sendHealth();
                }
                // Picks one pending topic per turn and copies it, because publish() needs the
                // mutex free. If the payload changed meanwhile, the flag stays set and the next
                // turn sends the newer one.
                for (;;) {
                    Message m;
                    {
                        std::lock_guard<std::mutex> hold(mutex_);
                        auto next = std::find_if(retained_.begin(), retained_.end(),
                                                 [](const auto& r) { return r.second.pending; });
                        retainedPending_ = next != retained_.end();
                        if (!retainedPending_) break;
                        m = {next->first, next->second.payload};
                    }
                    publish(m.topic, m.payload, true);
                    std::lock_guard<std::mutex> hold(mutex_);
                    // Unless a newer payload came meanwhile, this one has gone.
                    Retained& r = retained_[m.topic];
                    if (r.payload == m.payload) r.pending = false;
                }
                // Comes after the retained topics, so a fresh connection gets identity and
                // parameters ahead of the waiting measurements.
                SendQueued([&](const Message& m) { publish(m.topic, m.payload, false); });
                if (Clock::now() - lastHealth >= healthPeriod) sendHealth();
            } catch (const mqtt::exception&) {
                // Mostly a full library or a broker that went away a moment ago: what was
                // not taken waits, and the next pass tries again or notices the loss.
                libraryFull = true;
            }
        }

        lock.lock();
        if (stopping_) break;
        if (libraryFull) {
            // Wakes early for a stop only. The condition used below is already true while messages
            // wait, so the loop would spin on a full library.
            wake_.wait_for(lock, kLibraryFullWait, [this] { return stopping_; });
            continue;
        }
        // Waiting messages end the sleep only while online; offline they would keep the condition
        // true and the loop would spin. Without a wake-up the next pass comes after 100 ms.
        wake_.wait_for(lock, kIdleWait, [this] {
            return stopping_ || ((retainedPending_ || !queue_.empty()) && online_);
        });
    }
    lock.unlock();

    // A last attempt at the queue, made only with a live connection; there is no reconnecting once
    // a stop is asked for.
    if (client->is_connected()) {
        try {
            SendQueued([&](const Message& m) { publish(m.topic, m.payload, false); });
        } catch (const mqtt::exception&) {
            // What the library did not take is counted with the rest of the queue.
        }
        try {
            // A proper disconnect makes the broker discard the will, so "offline" (7 bytes) has to
            // be published by hand. It bypasses publish() and so appears in neither count.
            client->publish(Topic("status"), "offline", 7, qos, true)->wait_for(kGoodbyeWait);
            client->disconnect(kGoodbyeWait)->wait_for(kGoodbyeWait * 2);
        } catch (const mqtt::exception& e) {
            if (options_.logToStderr) LogLine(e.what());
        }
    }
    // Runs after the goodbye, which gives open deliveries a little more time to complete before
    // they are counted as unpublished.
    settle(true);
    online_ = false;
    SetState("MQTT: off");
}

// Returns null when the settings leave publishing off, as they do without a file or section, so
// the caller must check. Otherwise the publisher is already running, and destroying it stops it.
std::unique_ptr<PlantPublisher> OpenPlantPublisher(const std::string& settingsPath, int comPort,
                                                   PlantPublisher::Options options) {
    MqttSettings settings = ReadMqttSettings(settingsPath, LocalHostName(), comPort);
    if (!settings.enabled) return nullptr;
    auto publisher = std::make_unique<PlantPublisher>(std::move(settings), std::move(options));
    publisher->Start();
    return publisher;
}

}  // namespace kvex
