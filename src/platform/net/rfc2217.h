// Telnet as a serial device server speaks it (RFC 854) with the COM-port option (RFC
// 2217): the bytes both ways, apart from any socket. Data bytes 0xFF go doubled; the
// server's commands, its answers to ours and its notifications are taken out of the
// stream here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvex::rfc2217 {

enum : uint8_t {
    kIac = 255,
    kDont = 254,
    kDo = 253,
    kWont = 252,
    kWill = 251,
    kSb = 250,
    kSe = 240,
    kBinary = 0,
    kEcho = 1,
    kSuppressGoAhead = 3,
    kComPort = 44,
};

// COM-port commands from the client; the server answers a command with it plus 100.
enum : uint8_t {
    kSignature = 0,
    kSetBaudRate = 1,
    kSetDataSize = 2,
    kSetParity = 3,
    kSetStopSize = 4,
    kSetControl = 5,
    kNotifyLineState = 6,
    kNotifyModemState = 7,
    kFlowControlSuspend = 8,
    kFlowControlResume = 9,
    kSetLineStateMask = 10,
    kSetModemStateMask = 11,
    kPurgeData = 12,
    kServerOffset = 100,
};

// SET-PARITY values, and SET-CONTROL's flow control.
enum : uint8_t {
    kParityNone = 1,
    kParityOdd = 2,
    kParityEven = 3,
    kParityMark = 4,
    kParitySpace = 5
};
enum : uint8_t { kControlNoFlow = 1, kControlHardwareFlow = 3 };
// PURGE-DATA: what the server drops.
enum : uint8_t { kPurgeFromDevice = 1, kPurgeToDevice = 2 };

// Appends data bytes, every 0xFF doubled.
void AppendData(const uint8_t* data, size_t count, std::vector<uint8_t>* wire);
// Appends IAC SB COM-PORT command value IAC SE (0xFF in the value doubled).
void AppendComPort(uint8_t command, const std::vector<uint8_t>& value, std::vector<uint8_t>* wire);
std::vector<uint8_t> BaudValue(long baud);  // four bytes, high byte first
long BaudOf(const std::vector<uint8_t>& value);

// The client's side of one connection.
class Session {
public:
    // What the client says first: it will speak the COM-port option.
    void start(std::vector<uint8_t>* wire);

    // Takes bytes from the server: data bytes go to *data, answers to its requests to
    // *reply. Sequences may be split anywhere between calls.
    void receive(const uint8_t* bytes, size_t count, std::vector<uint8_t>* data,
                 std::vector<uint8_t>* reply);

    enum class ComPort { Asked, Accepted, Refused };
    ComPort comPort() const { return comPort_; }

    // The value of the server's last answer to a command, and how many answers came.
    const std::vector<uint8_t>& answer(uint8_t command) const { return answers_[command & 15]; }
    int answers(uint8_t command) const { return answerCount_[command & 15]; }

    // The server asked the client to hold its data (FLOWCONTROL-SUSPEND) and not yet to
    // go on.
    bool suspended() const { return suspended_; }
    int lineState() const { return lineState_; }
    int modemState() const { return modemState_; }

    // Data from the device is dropped until this many answers to a purge of the data from
    // the device have come: what the server sent before it purged is stale.
    int dropUntilPurged = 0;

private:
    void option(uint8_t verb, uint8_t opt, std::vector<uint8_t>* reply);
    void subnegotiation(std::vector<uint8_t>* reply);

    enum class State { Data, Iac, Verb, Sub, SubIac };
    State state_ = State::Data;
    uint8_t verb_ = 0;
    std::vector<uint8_t> sub_;
    ComPort comPort_ = ComPort::Asked;
    bool asked_ = false;
    // Options in force: ours (WILL) and the server's (DO), by option number.
    bool ours_[256] = {};
    bool theirs_[256] = {};
    std::vector<uint8_t> answers_[16];
    int answerCount_[16] = {};
    bool suspended_ = false;
    int lineState_ = 0, modemState_ = 0;
};

}  // namespace kvex::rfc2217
