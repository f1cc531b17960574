// Hardware and firmware identification of the sensor pair.
#pragma once

#include <cstdint>
#include <string>

#include "link/outcome.h"

namespace kvex {

struct Reply;

// The words of a hardware identification reply.
struct HardwareReply {
    uint16_t command;
    int16_t ccdtype;
    uint16_t pcbtype, ccdmaxpixel, ccdvirtpixel, ccdpixB, ccdpixE, softversion;
    uint16_t hwtypeA, hwtypeB;
    int16_t adcmax;
};
HardwareReply DecodeHardwareReply(const Reply& reply);

// Sample spacing for a real or a virtual pixel count; 0 when the count is not one the
// station knows (callers then fall back to 1024 real / 2048 virtual pixels).
int RealPixelSpacing(int count);
int VirtualPixelSpacing(int count);

// Video full scale in use for a reported one: 1024 only when 1024 was reported.
uint16_t VideoFullScale(int reported);

// Command 10. Ok when a valid identification arrived and was applied (reported with
// DeviceIdentified); WrongReply when something else came (a measurement reply, a frame
// with another command word), which changes nothing; TimedOut on silence. Both failures
// carry "Error reading HARDWARE-info!".
Outcome IdentifyHardware(int port);
// The same, 1 or 0.
int GetHARDWAREInfo(int port);

// Command 7. Ok with the text the sensor sent (at most 72 characters); WrongReply when
// fewer than 72 bytes came, TimedOut when none did, both with "Error reading
// firmware-info!" (szStatus keeps what came, as GetVERSIONInfo leaves it).
Outcome ReadFirmware(int port);
// The same, returning the number of bytes received (72 or more is a success); szStatus
// holds the text, at most 72 characters.
int GetVERSIONInfo(int port);
// The firmware text of the last GetVERSIONInfo that brought one; empty before.
const std::string& FirmwareText();

// The model name of a sensor's model code on a line of `ccdType`; empty when the code
// names no model of that line.
std::string SensorModelName(uint16_t code, int16_t ccdType);

struct Identity;
// What the last valid hardware identification found; nullptr before the first.
const Identity* LastDeviceIdentity();

}  // namespace kvex
