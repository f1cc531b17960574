// The [MQTT] section of the settings file, read into the publisher's settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "files/ini.h"
#include "files/settings_file.h"
#include "publish/mqtt_settings.h"

using namespace kvex;

namespace {

// Feeds small settings texts through the INI parser and the interpreter, then checks the resulting
// publisher settings, including the defaults and the list of problems. This helper puts a
// CONNECTION section ahead of the given text and passes a fixed machine name and port number, from
// which the default client id press-2-COM3 is made. Later tests cover the password file, which is
// read by a separate call, and the settings writer, whose output is parsed and interpreted again.
MqttSettings Read(const std::string& section) {
    IniText ini;
    ini.Parse("[CONNECTION]\r\nCOM-Port = 3\r\n\r\n" + section);
    return InterpretMqttSettings(ini, "press-2", 3);
}

TEST(MqttSettings, DefaultsWhenTheSectionIsMissingLeavePublishingOff) {
    const MqttSettings s = Read("");
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.host, "localhost");
    EXPECT_EQ(s.port, 1883);
    EXPECT_EQ(s.clientId, "press-2-COM3");
    EXPECT_EQ(s.topicPrefix, "kvex");
    EXPECT_EQ(s.qos, 0);
    EXPECT_EQ(s.sampleInterval, 0);
    // A missing section is a normal state and is not reported as a problem.
    EXPECT_TRUE(s.problems.empty());
}

// Port 8884 differs from both defaults, 1883 and 8883, so this also shows that a given port wins
// over the one a CA file would select. The password and CA files are taken as plain paths: the
// test creates neither, and no problem is reported.
TEST(MqttSettings, EveryKeyIsTaken) {
    const MqttSettings s = Read(
        "[MQTT]\r\nEnabled = 1\r\nHost = broker.plant\r\nPort = 8884\r\nClient id = line7\r\n"
        "Topic prefix = site/hall2\r\nUsername = station\r\nPassword file = /etc/kvex/pw\r\n"
        "CA file = /etc/kvex/ca.crt\r\nQoS = 1\r\nSample interval = 0.25\r\n");
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.host, "broker.plant");
    EXPECT_EQ(s.port, 8884);
    EXPECT_EQ(s.clientId, "line7");
    EXPECT_EQ(s.topicPrefix, "site/hall2");
    EXPECT_EQ(s.username, "station");
    EXPECT_EQ(s.passwordFile, "/etc/kvex/pw");
    EXPECT_EQ(s.caFile, "/etc/kvex/ca.crt");
    EXPECT_EQ(s.qos, 1);
    EXPECT_DOUBLE_EQ(s.sampleInterval, 0.25);
    EXPECT_TRUE(s.problems.empty());
}

TEST(MqttSettings, TlsWithoutAPortUsesTheTlsPort) {
    EXPECT_EQ(Read("[MQTT]\r\nCA file = ca.crt\r\n").port, 8883);
}

// A bad value is named, keeps its default, and does not switch publishing off.
TEST(MqttSettings, BadValuesKeepTheirDefaultsAndAreNamed) {
    // 18x3 must be refused as a whole, as its leading 18 alone would be a valid port. The prefix
    // /$share/plant shows that the $ is looked for after leading slashes are dropped.
    const struct {
        const char* line;
        const char* problem;
    } kCases[] = {
        {"Port = 0", "Port must be 1 to 65535"},
        {"Port = 70000", "Port must be 1 to 65535"},
        {"Port = 18x3", "Port must be 1 to 65535"},
        {"QoS = 2", "QoS must be 0 or 1"},
        {"Sample interval = -1", "Sample interval must be 0 to 86400 seconds"},
        {"Sample interval = soon", "Sample interval must be 0 to 86400 seconds"},
        {"Enabled = yes", "Enabled must be 0 or 1"},
        {"Client id = $LONG", "Client id must be 1 to 256 characters"},
        // The broker's own topics: it takes what is published there and drops it.
        {"Topic prefix = $SYS", "Topic prefix must not start with $"},
        {"Topic prefix = /$share/plant", "Topic prefix must not start with $"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        const size_t at = line.find("$LONG");
        // $LONG stands for 257 characters, one more than the limit, and 5 is the length of the
        // placeholder itself.
        if (at != std::string::npos) line.replace(at, 5, std::string(257, 'x'));
        const MqttSettings s = Read("[MQTT]\r\n" + line + "\r\n");
        // This has to be an ASSERT, since the next line reads the first entry and an empty list
        // has none.
        ASSERT_EQ(s.problems.size(), 1u);
        EXPECT_EQ(s.problems[0], c.problem);
        EXPECT_EQ(s.clientId, "press-2-COM3");
        EXPECT_EQ(s.topicPrefix, "kvex");
        EXPECT_EQ(s.port, 1883);
        EXPECT_EQ(s.qos, 0);
        EXPECT_EQ(s.sampleInterval, 0);
    }
}

// Ids and prefixes become topic levels: wildcards and separators must not get through.
TEST(MqttSettings, TopicLevelsCannotCarryWildcards) {
    // In a client id the slash is replaced too, because the id is a single topic level: a/b
    // becomes a_b. In a prefix slashes separate levels and empty levels vanish, so /plant//hall#/
    // becomes plant/hall_, while /// leaves no level and falls back to kvex.
    const struct {
        const char* section;
        const char* clientId;
        const char* prefix;
    } kCases[] = {
        {"Client id = a/b\r\n", "a_b", "kvex"},
        {"Client id = +#\r\n", "__", "kvex"},
        {"Topic prefix = /plant//hall#/\r\n", "press-2-COM3", "plant/hall_"},
        {"Topic prefix = +\r\n", "press-2-COM3", "_"},
        {"Topic prefix = ///\r\n", "press-2-COM3", "kvex"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.section);
        const MqttSettings s = Read(std::string("[MQTT]\r\n") + c.section);
        EXPECT_EQ(s.clientId, c.clientId);
        EXPECT_EQ(s.topicPrefix, c.prefix);
    }
    // The machine name is cleaned in the same way when it goes into the default id: each of its
    // three special characters becomes an underscore.
    EXPECT_EQ(InterpretMqttSettings(IniText(), "host/+#", 1).clientId, "host___-COM1");
    // The longest id taken, and a $ that does not start a topic.
    const std::string longest(256, 'y');
    // 256 characters is the upper edge and is kept whole; 257 is refused in the test of bad
    // values.
    EXPECT_EQ(Read("[MQTT]\r\nClient id = " + longest + "\r\n").clientId, longest);
    EXPECT_EQ(Read("[MQTT]\r\nClient id = $line\r\nTopic prefix = a/$b\r\n").topicPrefix, "a/$b");
}

TEST(MqttSettings, PasswordComesFromTheFirstLineOfItsFile) {
    const std::string path = testing::TempDir() + "kvex-mqtt-password";
    // Binary mode keeps the \r\n as written on every platform. The reader must drop the \r as
    // well, or it would become part of the password, while the space inside is kept.
    std::ofstream(path, std::ios::binary) << "pa ss\r\nsecond line\r\n";
    std::string password = "unchanged";
    ASSERT_TRUE(ReadPasswordFile(path, &password));
    EXPECT_EQ(password, "pa ss");
    // Removing the file makes the next read fail, and a failed read must leave the caller's string
    // as it was.
    std::remove(path.c_str());
    password = "unchanged";
    EXPECT_FALSE(ReadPasswordFile(path, &password));
    EXPECT_EQ(password, "unchanged");
    // A folder opens for reading, but it is no password file.
    EXPECT_FALSE(ReadPasswordFile(testing::TempDir(), &password));
    EXPECT_EQ(password, "unchanged");
}

// The settings writer rewrites its own sections and keeps [MQTT] as it was.
TEST(MqttSettings, SettingsWriterCarriesTheSectionOver) {
    IniText keep;
    keep.Parse("[MQTT]\r\nEnabled = 1\r\nHost = broker.plant\r\nPassword file = pw.txt\r\n");
    IniText written;
    // The old text is handed to the writer, which copies over the sections it does not own;
    // without it the [MQTT] section would have no source.
    written.Parse(AppSettingsText(AppSettingsOut(), &keep));
    // The name and port given here only feed the default client id, which this test does not
    // check.
    const MqttSettings s = InterpretMqttSettings(written, "h", 1);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.host, "broker.plant");
    EXPECT_EQ(s.passwordFile, "pw.txt");
}

}  // namespace
