// SIGTERM, SIGINT and SIGHUP (a shutdown, `systemctl stop`, Ctrl+C in the terminal, the
// terminal closed) end the station as its window's close box does: settings saved, port
// closed. The handler only notes the signal; the close runs in the event loop.
#pragma once

#include <functional>
#include <memory>

namespace kvex {

class ShutdownSignals {
public:
    // `close` runs on the event loop's thread for each signal that arrives.
    explicit ShutdownSignals(std::function<void()> close);
    ~ShutdownSignals();
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kvex
