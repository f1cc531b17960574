// How a transaction with the sensor pair ended, for callers that decide by it; the text
// is the status text the station shows for that end.
#pragma once

#include <string>

namespace kvex {

enum class OutcomeKind {
    Ok,
    TimedOut,    // no reply within the time limit
    WrongReply,  // something came, but not the reply asked for
    PortLost,    // the port's device went away
    Refused,     // the port could not be opened or set up
    Cancelled,   // the operator stopped it
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Ok;
    std::string text;

    bool ok() const { return kind == OutcomeKind::Ok; }
};

}  // namespace kvex
