/*
 * Speaks the client side of Telnet with the COM-port option on byte buffers alone, without
 * touching a socket. Outgoing data and settings are appended to a wire buffer with their IAC bytes
 * escaped. Incoming bytes run through a state machine that separates line data from commands;
 * negotiations go on to the option handling, which appends its replies, and subnegotiations update
 * the server's answers and flow state. The caller has to send the replies, and watches the
 * session's state and answer counts to learn when a request has been met.
 */
#include "platform/net/rfc2217.h"

namespace kvex::rfc2217 {

namespace {

// Options this client takes: binary both ways (no CR NUL or CR LF rules on the data) and
// no go-aheads. Echo is refused: a server echoing the requests would look like replies.
bool WeTake(uint8_t opt) { return opt == kBinary || opt == kSuppressGoAhead || opt == kComPort; }
bool TheyMay(uint8_t opt) { return opt == kBinary || opt == kSuppressGoAhead; }

void Say(uint8_t verb, uint8_t opt, std::vector<uint8_t>* wire) {
    wire->insert(wire->end(), {kIac, verb, opt});
}

}  // namespace

void AppendData(const uint8_t* data, size_t count, std::vector<uint8_t>* wire) {
    for (size_t i = 0; i < count; ++i) {
        wire->push_back(data[i]);
        // A lone IAC would start a command at the far end, so it goes out doubled.
        if (data[i] == kIac) wire->push_back(kIac);
    }
}

// The value is escaped like data: a rate of 65280 (00 00 FF 00) goes out as 00 00 FF FF 00, so
// that its FF cannot end the command early.
void AppendComPort(uint8_t command, const std::vector<uint8_t>& value, std::vector<uint8_t>* wire) {
    wire->insert(wire->end(), {kIac, kSb, kComPort, command});
    AppendData(value.data(), value.size(), wire);
    wire->insert(wire->end(), {kIac, kSe});
}

// Four bytes, highest first: 115200 is 0x1C200 and gives 00 01 C2 00.
std::vector<uint8_t> BaudValue(long baud) {
    const auto b = static_cast<uint32_t>(baud);
    return {static_cast<uint8_t>(b >> 24), static_cast<uint8_t>(b >> 16),
            static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(b)};
}

// The reverse of BaudValue. An answer that is not four bytes long gives -1, which matches no real
// rate.
long BaudOf(const std::vector<uint8_t>& v) {
    if (v.size() != 4) return -1;
    return static_cast<long>((uint32_t{v[0]} << 24) | (uint32_t{v[1]} << 16) |
                             (uint32_t{v[2]} << 8) | v[3]);
}

void Session::start(std::vector<uint8_t>* wire) {
    if (asked_) return;
    asked_ = true;
    Say(kWill, kComPort, wire);
}

// The state outlives the call, so a command cut in two by the socket's reads is finished by the
// next call. While a purge is pending only data is dropped; commands are still followed, or the
// purge's own answer would be missed.
void Session::receive(const uint8_t* bytes, size_t count, std::vector<uint8_t>* data,
                      std::vector<uint8_t>* reply) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (state_) {
            case State::Data:
                if (b == kIac)
                    state_ = State::Iac;
                else if (dropUntilPurged == 0)
                    data->push_back(b);
                break;
            case State::Iac:
                state_ = State::Data;
                if (b == kIac) {
                    if (dropUntilPurged == 0) data->push_back(kIac);
                } else if (b >= kWill && b <= kDont) {
                    verb_ = b;
                    state_ = State::Verb;
                } else if (b == kSb) {
                    sub_.clear();
                    state_ = State::Sub;
                }
                // Other commands (NOP, go-ahead, data mark, ...) carry nothing for a line.
                break;
            case State::Verb:
                state_ = State::Data;
                option(verb_, b, reply);
                break;
            case State::Sub:
                if (b == kIac)
                    state_ = State::SubIac;
                else
                    sub_.push_back(b);
                break;
            case State::SubIac:
                if (b == kIac) {
                    sub_.push_back(kIac);
                    state_ = State::Sub;
                } else {
                    // IAC SE ends it; anything else after IAC ends it too (a broken
                    // server), and the byte is taken as a new command's start.
                    state_ = State::Data;
                    subnegotiation(reply);
                    if (b != kSe) {
                        state_ = State::Iac;
                        // The byte is read again as a command. If it is the first of this call, i
                        // wraps round and the loop's ++i brings it back to 0.
                        --i;
                    }
                }
                break;
        }
    }
}

void Session::option(uint8_t verb, uint8_t opt, std::vector<uint8_t>* reply) {
    // Answers only what changes an option's state, so that two sides never echo each
    // other's answers for ever.
    switch (verb) {
        case kDo:
            if (!WeTake(opt)) {
                Say(kWont, opt, reply);
            } else if (!ours_[opt]) {
                ours_[opt] = true;
                // The COM-port option was offered in start(): this DO is its answer.
                if (!(opt == kComPort && asked_)) Say(kWill, opt, reply);
            }
            if (opt == kComPort) {
                asked_ = true;
                comPort_ = ComPort::Accepted;
            }
            break;
        case kDont:
            // A refusal of the COM-port offer made in start() gets no reply, since the option was
            // never on; it only settles comPort_, which NetworkPort::Open waits for.
            if (ours_[opt]) Say(kWont, opt, reply);
            ours_[opt] = false;
            if (opt == kComPort) comPort_ = ComPort::Refused;
            break;
        case kWill:
            if (!TheyMay(opt)) {
                Say(kDont, opt, reply);
            } else if (!theirs_[opt]) {
                theirs_[opt] = true;
                Say(kDo, opt, reply);
            }
            break;
        case kWont:
            if (theirs_[opt]) Say(kDont, opt, reply);
            theirs_[opt] = false;
            break;
        default:
            break;
    }
}

void Session::subnegotiation(std::vector<uint8_t>* reply) {
    (void)reply;
    // Server answers carry the client's command code plus kServerOffset; lower codes and other
    // options are ignored.
    if (sub_.size() < 2 || sub_[0] != kComPort || sub_[1] < kServerOffset) return;
    const uint8_t command = static_cast<uint8_t>(sub_[1] - kServerOffset);
    const std::vector<uint8_t> value(sub_.begin() + 2, sub_.end());
    switch (command) {
        case kNotifyLineState:
            if (!value.empty()) lineState_ = value[0];
            break;
        case kNotifyModemState:
            if (!value.empty()) modemState_ = value[0];
            break;
        case kFlowControlSuspend:
            suspended_ = true;
            break;
        case kFlowControlResume:
            suspended_ = false;
            break;
        case kPurgeData:
            // Only a purge that covers the device's input counts, one answer for each
            // flushInput(). An answer arriving after the count was reset to 0 changes nothing.
            if (dropUntilPurged > 0 && !value.empty() && (value[0] & kPurgeFromDevice))
                --dropUntilPurged;
            break;
        default:
            break;
    }
    // The count rises even when the value is the same as before, which is how setLine() tells a
    // fresh answer from an old one.
    if (command < 16) {
        answers_[command] = value;
        ++answerCount_[command];
    }
}

}  // namespace kvex::rfc2217
