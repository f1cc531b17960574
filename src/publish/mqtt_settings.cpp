/*
 * Turns the MQTT section of an INI text into an MqttSettings and holds small helpers for the names
 * and files around it. ReadMqttSettings loads the file and hands it to InterpretMqttSettings,
 * which starts from the struct's defaults and replaces them key by key. A value out of range keeps
 * its default and adds a line to problems, so the caller gets complete settings either way.
 */
#include "publish/mqtt_settings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "files/ini.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

const char kSection[] = "MQTT";
// MQTT 3.1.1 brokers must take ids up to 23 characters and may refuse longer ones; beyond
// this a setting is surely a mistake, and a broker that hangs up on it would look away.
constexpr size_t kLongestClientId = 256;

// Succeeds only when strtod uses the text to its last character: "1.5" gives 1.5, "1.5s" fails.
// errno is cleared first because strtod sets it on overflow but never resets it. On failure *value
// is left alone.
bool ParseNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    *value = v;
    return true;
}

}  // namespace

// Replaces byte by byte, so the length stays the same: "a/b+" gives "a_b_", and a two-byte UTF-8
// letter becomes two underscores. An empty level stays empty, which the prefix loop below relies
// on.
std::string SafeTopicLevel(const std::string& level) {
    std::string out;
    for (char c : level) {
        const bool bad = c == '/' || c == '+' || c == '#' || c == '\0' ||
                         static_cast<unsigned char>(c) < 0x20 ||
                         static_cast<unsigned char>(c) > 0x7E;
        out += bad ? '_' : c;
    }
    return out;
}

std::string LocalHostName() {
    const std::string name = HostName();
    return name.empty() || name == "unknown" ? "station" : name;
}

MqttSettings InterpretMqttSettings(const IniText& ini, const std::string& hostName, int comPort) {
    MqttSettings s;
    // Set before the section is looked for, so settings without one still carry an id: host "PC/1"
    // and port 3 give "PC_1-COM3".
    s.clientId = SafeTopicLevel(hostName + "-COM" + std::to_string(comPort));
    if (!ini.HasSection(kSection)) return s;

    int enabled = 0;
    std::string text;
    // A missing key leaves the publisher off without a problem; a key that is there must hold 0 or
    // 1.
    if (ini.GetString(kSection, "Enabled", &text)) {
        if (ini.GetInt(kSection, "Enabled", &enabled) && (enabled == 0 || enabled == 1))
            s.enabled = enabled == 1;
        else
            s.problems.push_back("Enabled must be 0 or 1");
    }
    if (ini.GetString(kSection, "Host", &text) && !text.empty()) s.host = text;
    if (ini.GetString(kSection, "Client id", &text) && !text.empty()) {
        if (text.size() <= kLongestClientId)
            s.clientId = SafeTopicLevel(text);
        else
            s.problems.push_back("Client id must be 1 to 256 characters");
    }
    if (ini.GetString(kSection, "Topic prefix", &text) && !text.empty()) {
        // The prefix may have levels of its own, but no wildcards and no empty levels.
        std::string prefix;
        size_t start = 0;
        // Splits at the slashes, cleans each level and joins the ones that are not empty:
        // "/plant//line/" gives "plant/line". The check for $ comes after this, so "/$x" is caught
        // as "$x".
        while (start <= text.size()) {
            size_t slash = text.find('/', start);
            if (slash == std::string::npos) slash = text.size();
            const std::string level = SafeTopicLevel(text.substr(start, slash - start));
            if (!level.empty()) prefix += (prefix.empty() ? "" : "/") + level;
            start = slash + 1;
        }
        // Topics starting with $ are the broker's own: it takes the messages and drops them.
        if (!prefix.empty() && prefix[0] == '$')
            s.problems.push_back("Topic prefix must not start with $");
        else if (!prefix.empty())
            s.topicPrefix = prefix;
    }
    ini.GetString(kSection, "Username", &s.username);
    ini.GetString(kSection, "Password file", &s.passwordFile);
    ini.GetString(kSection, "CA file", &s.caFile);
    // Has to come before Port is read: a valid port then wins over 8883, and a bad or empty one
    // leaves 8883 standing.
    if (!s.caFile.empty()) s.port = 8883;

    int number = 0;
    if (ini.GetString(kSection, "Port", &text) && !text.empty()) {
        if (ini.GetInt(kSection, "Port", &number) && number >= 1 && number <= 65535)
            s.port = number;
        else
            s.problems.push_back("Port must be 1 to 65535");
    }
    if (ini.GetString(kSection, "QoS", &text) && !text.empty()) {
        if (ini.GetInt(kSection, "QoS", &number) && (number == 0 || number == 1))
            s.qos = number;
        else
            s.problems.push_back("QoS must be 0 or 1");
    }
    if (ini.GetString(kSection, "Sample interval", &text) && !text.empty()) {
        double seconds = 0;
        // strtod also reads "nan", which fails both comparisons and so ends up among the problems.
        if (ParseNumber(text, &seconds) && seconds >= 0 && seconds <= 86400)
            s.sampleInterval = seconds;
        else
            s.problems.push_back("Sample interval must be 0 to 86400 seconds");
    }
    return s;
}

MqttSettings ReadMqttSettings(const std::string& path, const std::string& hostName, int comPort) {
    IniText ini;
    // Clearing drops whatever a failed read left behind, so the result is the defaults plus the
    // client id.
    if (!ini.ReadFromFile(path)) ini.Clear();
    return InterpretMqttSettings(ini, hostName, comPort);
}

bool FileReadable(const std::string& path) {
    // A folder opens for reading here and fails only at the first read.
    const FileKind kind = KindOfFile(path);
    if (kind == FileKind::Missing || kind == FileKind::Directory) return false;
    return static_cast<bool>(std::ifstream(path, std::ios::binary));
}

bool ReadPasswordFile(const std::string& path, std::string* password) {
    if (!FileReadable(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    std::getline(in, line);
    // An empty file sets only the fail bit, not the bad bit, so it counts as read and gives an
    // empty password.
    if (in.bad()) return false;
    // The file is opened as binary, so a Windows line end leaves its carriage return on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    *password = line;
    return true;
}

}  // namespace kvex
