// Device names that reach a serial line through a device server on the network:
// `socket://HOST:PORT` (raw TCP) and `rfc2217://HOST:PORT` (Telnet with the COM-port
// option, which carries the line settings to the far end). Names only: the sockets are
// in platform/net.
#pragma once

#include <string>

namespace kvex {

struct NetworkAddress {
    bool rfc2217 = false;  // else raw TCP
    std::string host;      // a name or an address; IPv6 without its brackets
    int port = 0;
};

// True when the name starts with one of the two schemes (any letter case), well formed
// or not: such a name is never a path.
bool IsNetworkDeviceName(const std::string& name);

// Splits a network device name; false with the reason in *why when it is not one.
bool ParseNetworkDevice(const std::string& name, NetworkAddress* out, std::string* why = nullptr);

// A few words on what such a name reaches, for lists and pop-ups.
std::string NetworkDeviceNote(const NetworkAddress& a);

}  // namespace kvex
