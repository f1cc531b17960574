// Device names of serial lines behind a device server.
#include "platform/network_device.h"

#include <gtest/gtest.h>

using namespace kvex;

// Parsing splits a name into scheme, host and port, or gives a reason that repeats the scheme in
// its hint. The scheme is matched without regard to case while the host keeps its own, and
// brackets around an IPv6 address are removed. Without brackets the colon before the port could
// not be told from those in the address.
TEST(NetworkDeviceName, TheTwoSchemesWithHostAndPortAreTaken) {
    struct Case {
        const char* name;
        bool ok;
        bool rfc2217;
        const char* host;
        int port;
        const char* why;
    } cases[] = {
        {"rfc2217://line7-gateway:4001", true, true, "line7-gateway", 4001, ""},
        {"socket://192.168.1.20:4002", true, false, "192.168.1.20", 4002, ""},
        {"RFC2217://Host:1", true, true, "Host", 1, ""},
        {"rfc2217://[fe80::1]:65535", true, true, "fe80::1", 65535, ""},
        {"rfc2217://host", false, true, "", 0, "no port, give rfc2217://HOST:PORT"},
        {"socket://host:", false, false, "", 0, "no port, give socket://HOST:PORT"},
        {"socket://:4001", false, false, "", 0, "no host, give socket://HOST:PORT"},
        {"rfc2217://host:0", false, true, "", 0, "port outside 1-65535, give rfc2217://HOST:PORT"},
        {"rfc2217://host:70000", false, true, "", 0,
         "port outside 1-65535, give rfc2217://HOST:PORT"},
        {"rfc2217://host:40a1", false, true, "", 0, "not a port number: 40a1"},
        {"rfc2217://fe80::1:4001", false, true, "", 0,
         "an IPv6 address goes in brackets, give rfc2217://HOST:PORT"},
        {"rfc2217://host:4001/?ign_set_control", false, true, "", 0,
         "nothing may follow the port, give rfc2217://HOST:PORT"},
        {"/dev/ttyUSB0", false, false, "", 0, "not a device server address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkAddress a;
        std::string why;
        EXPECT_EQ(ParseNetworkDevice(c.name, &a, &why), c.ok);
        EXPECT_EQ(IsNetworkDeviceName(c.name), std::string(c.name) != "/dev/ttyUSB0");
        if (c.ok) {
            EXPECT_EQ(a.rfc2217, c.rfc2217);
            EXPECT_EQ(a.host, c.host);
            EXPECT_EQ(a.port, c.port);
        } else {
            // For a refused name just the reason is compared; the address columns of those rows
            // are placeholders.
            EXPECT_EQ(why, c.why);
        }
    }
}
