// The command words of the frame format and how each one's request and reply are laid out.
#pragma once

#include <cstdint>

namespace kvex {

enum class Command : uint16_t {
    Dummy = 0,
    WriteRam = 1,
    ReadRam = 2,
    WriteEeprom = 3,
    ReadEeprom = 4,
    LineCheck = 5,
    Teach = 6,
    FirmwareText = 7,
    RawMeasurement = 8,
    VideoBlock = 9,
    HardwareInfo = 10,
    ResetMaxMin = 11,
    LaserPower = 12,
    MeasuredValues = 18,
    RecorderValues = 19,
    WriteCalibration = 23,
    ReadCalibration = 24,
    WriteVirtualOffset = 25,
    ReadVirtualOffset = 26,
    EraseSlavePage = 100,
    WriteSlaveFlash = 102,
    EraseMasterPage = 180,
    WriteMasterFlash = 182,
    ChangeBaudRate = 190,
};

constexpr uint16_t Code(Command c) { return static_cast<uint16_t>(c); }

// What the index word of a request carries.
enum class IndexWord {
    Zero,
    ParameterSet,
    OnOff,
    CalibrationSet,
    OffsetPlace,
    PageAddress,
    WordAddress,
    BaudRateIndex,
    FirstSample
};

// What the station puts into data words 0 to 14.
enum class Payload {
    Zero,
    AsLeft,
    ParameterSet,
    GeneralSet,
    RunRule,
    VideoSelector,
    CalibrationSet,
    VirtualOffset,
    FlashWords,
    RecorderRule
};

// What comes back.
enum class ReplyForm {
    None,         // nothing awaited
    Ordinary,     // 36 bytes, index word then 15 data words
    Measurement,  // 36 bytes, 16 data words from byte 4 on
    RawText,      // firmware text, read straight from the port
    RawBlock,     // 128 bytes of video samples, read straight from the port
};

struct CommandLayout {
    Command command;
    const char* role;
    IndexWord index;
    Payload payload;
    ReplyForm reply;
    // The reply's index word repeats the request's (false where it carries data).
    bool replyEchoesIndex;
};

// Every command word the station sends, in code order.
const CommandLayout* CommandTable(int* count);

// The layout of `code`, or nullptr for a word the station never sends.
const CommandLayout* FindCommand(uint16_t code);

// How a reply with command word `code` is unpacked: only the measurement words carry 16
// data words; any other word, known or not, is taken as an ordinary reply.
bool IsMeasurementReply(uint16_t code);

// Whether a reply with command word `code` must repeat the request's index to belong to
// it. Unknown words are held to it.
bool ReplyEchoesIndex(uint16_t code);

}  // namespace kvex
