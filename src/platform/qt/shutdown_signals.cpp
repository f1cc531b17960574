/*
 * Turns termination signals into an ordinary call on the event loop. The handler writes one byte
 * into a socket pair, and a notifier on the other end drains it and calls the close function. The
 * destructor puts the earlier handlers back before it closes the sockets.
 */
#include "platform/qt/shutdown_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace kvex {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the notifier: the one thing a handler may safely do.
int wakeWrite = -1;

void OnSignal(int) {
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

struct ShutdownSignals::Impl {
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previous[sizeof kSignals / sizeof kSignals[0]] = {};
    bool installed = false;
};

ShutdownSignals::ShutdownSignals(std::function<void()> close) : d_(std::make_unique<Impl>()) {
    // Without the pair no handler is installed, and the signals keep their previous effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, d_->fds) != 0) return;
    // Non-blocking on both ends: a full socket cannot stall the handler, and the draining loop
    // ends when nothing is left.
    for (int fd : d_->fds) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    wakeWrite = d_->fds[0];
    d_->notifier = std::make_unique<QSocketNotifier>(d_->fds[1], QSocketNotifier::Read);
    const int readFd = d_->fds[1];
    QObject::connect(d_->notifier.get(), &QSocketNotifier::activated, [readFd, close] {
        char buf[16];
        bool any = false;
        while (::read(readFd, buf, sizeof buf) > 0) any = true;
        // Signals that piled up before the loop got here lead to one close.
        if (any) close();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &sa, &d_->previous[i]);
    d_->installed = true;
}

ShutdownSignals::~ShutdownSignals() {
    if (d_->installed)
        for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
            ::sigaction(kSignals[i], &d_->previous[i], nullptr);
    // The notifier goes before the descriptor it watches is closed.
    d_->notifier.reset();
    wakeWrite = -1;
    for (int fd : d_->fds)
        if (fd >= 0) ::close(fd);
}

}  // namespace kvex
