// The few socket calls the network device makes, on POSIX and on Windows (Winsock): a
// non-blocking stream socket, its errors by kind, and waiting on one socket.
#pragma once

#include <string>

namespace kvex::netos {

// Why a call failed, as far as the device tells the operator.
enum class Failure { WouldBlock, InProgress, Interrupted, Refused, TimedOut, Unreachable, Other };

// Winsock needs starting once per program; elsewhere nothing to do.
void Start();
// A non-blocking TCP socket for the family (AF_INET, AF_INET6); below 0 on failure.
int OpenStream(int family, int* error);
// 0 connected, or the error (InProgress while the handshake runs).
int Connect(int fd, const void* address, unsigned length);
// The error a finished non-blocking connect left (0: connected).
int PendingError(int fd);
void Close(int fd);
// Small requests leave at once; a dead peer is noticed (keep-alive, and unacknowledged
// data for `unackedMs`); received pieces are acknowledged at once.
void Tune(int fd, unsigned unackedMs);
void AcknowledgeAtOnce(int fd);
// Bytes moved, 0 for an orderly close (receive), below 0 with the error in *error.
long Send(int fd, const unsigned char* data, unsigned long count, int* error);
long Receive(int fd, unsigned char* data, unsigned long count, int* error);
// Waits up to `seconds` for input (and room to write, when asked); true when input waits.
bool Wait(int fd, bool forWrite, double seconds, bool* writable = nullptr);

Failure Kind(int error);
std::string Text(int error);

}  // namespace kvex::netos
