// The [MQTT] section of the settings file: whether and where the station publishes.
#pragma once

#include <string>
#include <vector>

namespace kvex {

class IniText;

struct MqttSettings {
    bool enabled = false;
    std::string host = "localhost";
    int port = 1883;  // 8883 when a CA file is given and no port
    std::string clientId;
    std::string topicPrefix = "kvex";
    std::string username;
    std::string passwordFile;   // the password itself never sits in the settings file
    std::string caFile;         // set: TLS, the broker's certificate checked against it
    int qos = 0;                // 0 or 1
    double sampleInterval = 0;  // seconds between published samples; 0: every sample
    // Values that could not be taken (their defaults stand), one text each.
    std::vector<std::string> problems;
};

// Reads the section. `hostName` and `comPort` make the default client id
// ("<host name>-COM<port>").
MqttSettings InterpretMqttSettings(const IniText& ini, const std::string& hostName, int comPort);
// The same from the file; a missing file or section leaves the publisher off.
MqttSettings ReadMqttSettings(const std::string& path, const std::string& hostName, int comPort);

// Whether `path` can be opened for reading as a file (a folder cannot).
bool FileReadable(const std::string& path);

// The first line of the password file, without its line end. False when the file
// cannot be read.
bool ReadPasswordFile(const std::string& path, std::string* password);

// This machine's host name ("station" when it has none).
std::string LocalHostName();

// A topic level must not carry MQTT wildcards or separators; anything else is replaced.
std::string SafeTopicLevel(const std::string& level);

}  // namespace kvex
