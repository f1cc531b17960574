/*
 * Tells device server names from other device names by their scheme and splits them into host and
 * port. ParseNetworkDevice cuts off the scheme, finds the colon before the port, then checks host
 * and port in turn. Each refusal leaves through Fail with a reason that can be shown to the user,
 * and *out is written only when all checks have passed.
 */
#include "platform/network_device.h"

#include <cctype>

namespace kvex {

namespace {

const char kRaw[] = "socket://";
const char kRfc2217[] = "rfc2217://";

// Only s is lowered, so the prefix has to be in lower case already.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

}  // namespace

bool IsNetworkDeviceName(const std::string& name) {
    return StartsWithNoCase(name, kRaw) || StartsWithNoCase(name, kRfc2217);
}

bool ParseNetworkDevice(const std::string& name, NetworkAddress* out, std::string* why) {
    NetworkAddress a;
    std::string rest;
    if (StartsWithNoCase(name, kRfc2217)) {
        a.rfc2217 = true;
        rest = name.substr(sizeof kRfc2217 - 1);
    } else if (StartsWithNoCase(name, kRaw)) {
        rest = name.substr(sizeof kRaw - 1);
    } else {
        return Fail(why, "not a device server address");
    }
    const std::string scheme = a.rfc2217 ? kRfc2217 : kRaw;
    const std::string form = "give " + scheme + "HOST:PORT";
    // Options after the port (as some tools write them) are not taken: say so rather
    // than drop them silently.
    if (rest.find_first_of("/?#") != std::string::npos)
        return Fail(why, "nothing may follow the port, " + form);
    size_t colon = std::string::npos;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) return Fail(why, "unclosed [ in the host, " + form);
        a.host = rest.substr(1, close - 1);
        // For [::1]:2217, close is 4, the host ::1 and the colon at 5.
        if (close + 1 < rest.size() && rest[close + 1] != ':')
            return Fail(why, "a port must follow the host, " + form);
        colon = close + 1 < rest.size() ? close + 1 : std::string::npos;
    } else {
        // With no colon the whole rest becomes the host, and the missing port is refused further
        // down. An unbracketed fe80::1 splits at its last colon, which leaves one in the host and
        // gets it turned away.
        colon = rest.rfind(':');
        a.host = rest.substr(0, colon);
        if (a.host.find(':') != std::string::npos)
            return Fail(why, "an IPv6 address goes in brackets, " + form);
    }
    if (a.host.empty()) return Fail(why, "no host, " + form);
    for (char c : a.host)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '@')
            return Fail(why, "not a host name: " + a.host);
    if (colon == std::string::npos || colon + 1 >= rest.size())
        return Fail(why, "no port, " + form);
    long port = 0;
    for (size_t i = colon + 1; i < rest.size(); ++i) {
        // The size test before each digit keeps port at 655359 or less, so no length of digits can
        // overflow it.
        if (!std::isdigit(static_cast<unsigned char>(rest[i])) || port > 65535)
            return Fail(why, "not a port number: " + rest.substr(colon + 1));
        port = port * 10 + (rest[i] - '0');
    }
    if (port < 1 || port > 65535) return Fail(why, "port outside 1-65535, " + form);
    a.port = static_cast<int>(port);
    if (out) *out = a;
    return true;
}

std::string NetworkDeviceNote(const NetworkAddress& a) {
    return a.rfc2217 ? "device server, RFC 2217" : "device server, raw TCP";
}

}  // namespace kvex
