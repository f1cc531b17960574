// A real mosquitto broker on a free loopback port, with a throw-away configuration in a
// temporary folder, and a subscriber that collects what arrives under a topic filter.
#pragma once

#include <arpa/inet.h>
#include <mqtt/async_client.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "local_services.h"

namespace brokertest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `done` until it holds or `limit` passes.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 8000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

using testlocal::FreeLoopbackPort;

inline bool PortAccepts(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

inline int Run(const std::string& command) { return std::system(command.c_str()); }

// A missing program is left to the shell, which says so.
inline std::string Program(const std::string& name) {
    const std::string found = testlocal::FindProgram(name);
    return found.empty() ? name : found;
}

class Broker {
public:
    struct Config {
        bool passwords;  // user "station", password "s3cret-pass"
        bool tls;        // server certificate for 127.0.0.1 from a test CA
    };
    static constexpr const char* kUser = "station";
    static constexpr const char* kPassword = "s3cret-pass";

    explicit Broker(Config config = {false, false}) : config_(config) {
        char name[] = "/tmp/kvex-broker-XXXXXX";
        dir_ = mkdtemp(name);
        port_ = FreeLoopbackPort();
        std::ofstream conf(Path("mosquitto.conf"));
        conf << "listener " << port_ << " 127.0.0.1\n"
             << "persistence false\n"
             << "log_dest file " << Path("broker.log") << "\n";
        // Started as root, mosquitto would switch to its own user and lose our files.
        if (getuid() == 0) conf << "user root\n";
        if (config.passwords) {
            Run(Program("mosquitto_passwd") + " -c -b " + Path("passwords") + " " + kUser + " " +
                kPassword + " >/dev/null 2>&1");
            conf << "allow_anonymous false\npassword_file " << Path("passwords") << "\n";
        } else {
            conf << "allow_anonymous true\n";
        }
        if (config.tls) {
            MakeCertificates();
            conf << "cafile " << Path("ca.crt") << "\ncertfile " << Path("server.crt")
                 << "\nkeyfile " << Path("server.key") << "\n";
        }
    }
    ~Broker() {
        Kill();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    int port() const { return port_; }
    std::string Path(const std::string& file) const { return (fs::path(dir_) / file).string(); }

    // Starts the broker and waits until it takes connections.
    bool Start() {
        if (pid_ > 0) return true;
        pid_ = fork();
        if (pid_ == 0) {
            const std::string exe = Program("mosquitto");
            const std::string conf = Path("mosquitto.conf");
            execl(exe.c_str(), exe.c_str(), "-c", conf.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return WaitFor([this] { return PortAccepts(port_); }, 5000ms);
    }
    // Ends the broker at once, as a crash or a pulled plug would.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // A self-signed CA other than the broker's, for the wrong-CA case.
    std::string ForeignCa() {
        Run("cd " + dir_ +
            " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 " +
            "-nodes -keyout other.key -out other.crt -days 2 -subj /CN=other-ca >/dev/null 2>&1");
        return Path("other.crt");
    }

private:
    void MakeCertificates() {
        std::ofstream(Path("san.ext")) << "subjectAltName=IP:127.0.0.1\n";
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        Run("cd " + dir_ + " && openssl req -x509" + ec +
            "-keyout ca.key -out ca.crt -days 2 -subj /CN=kvex-test-ca >/dev/null 2>&1 && "
            "openssl req" +
            ec +
            "-keyout server.key -out server.csr -subj /CN=127.0.0.1 "
            ">/dev/null 2>&1 && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key "
            "-CAcreateserial -out server.crt -days 2 -extfile san.ext >/dev/null 2>&1 && "
            "chmod 644 *.key");
    }

    Config config_;
    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// Subscribes to a filter and keeps every message that arrives, in order.
class Subscriber {
public:
    struct Received {
        std::string topic;
        std::string payload;
        bool retained;
    };

    Subscriber(int port, const std::string& filter, const std::string& id = "test-subscriber")
        : client_("tcp://127.0.0.1:" + std::to_string(port), id,
                  static_cast<mqtt::iclient_persistence*>(nullptr)) {
        client_.set_message_callback([this](mqtt::const_message_ptr m) {
            std::lock_guard<std::mutex> lock(mutex_);
            got_.push_back({m->get_topic(), m->to_string(), m->is_retained()});
        });
        auto options = mqtt::connect_options_builder().clean_session(true).finalize();
        client_.connect(options)->wait();
        client_.subscribe(filter, 1)->wait();
    }
    ~Subscriber() {
        try {
            client_.disconnect()->wait_for(2000ms);
        } catch (...) {
        }
    }

    std::vector<Received> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_;
    }
    std::vector<Received> On(const std::string& topic) const {
        std::vector<Received> out;
        for (const Received& r : All())
            if (r.topic == topic) out.push_back(r);
        return out;
    }
    // Waits until `count` messages arrived on a topic.
    bool WaitCount(const std::string& topic, size_t count,
                   std::chrono::milliseconds limit = 8000ms) const {
        return WaitFor([&] { return On(topic).size() >= count; }, limit);
    }
    // Waits until a message with this payload arrived on a topic.
    bool WaitPayload(const std::string& topic, const std::string& payload,
                     std::chrono::milliseconds limit = 8000ms) const {
        return WaitFor(
            [&] {
                for (const Received& r : On(topic))
                    if (r.payload == payload) return true;
                return false;
            },
            limit);
    }

    // Waits until a JSON payload on a topic satisfies `match`.
    bool WaitMatch(const std::string& topic,
                   const std::function<bool(const nlohmann::json&)>& match,
                   std::chrono::milliseconds limit = 8000ms) const {
        return WaitFor(
            [&] {
                for (const Received& r : On(topic)) {
                    const auto j = nlohmann::json::parse(r.payload, nullptr, false);
                    if (!j.is_discarded() && match(j)) return true;
                }
                return false;
            },
            limit);
    }

private:
    mqtt::async_client client_;
    mutable std::mutex mutex_;
    std::vector<Received> got_;
};

}  // namespace brokertest
