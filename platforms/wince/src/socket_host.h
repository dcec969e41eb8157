// The Linux side of the stand-in's Winsock, kept apart so that the system's
// socket headers and their macros never meet the device's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wince::internal::host {

// Readiness bits, both asked of and answered by the poller.
inline constexpr unsigned READY_IN = 1;
inline constexpr unsigned READY_OUT = 2;
inline constexpr unsigned READY_RDHUP = 4;
inline constexpr unsigned READY_HUP = 8;
inline constexpr unsigned READY_ERR = 16;

// The Winsock error code for an errno value.
int WsaErrorFromErrno(int error);

// Each answers -1 with *error set to a Winsock code on failure.
int OpenSocket(bool datagram, int* error);
int SetNonBlocking(int fd, bool on, int* error);
int Connect(int fd, uint32_t address_net, uint16_t port_net, int* error);
long Send(int fd, const void* data, size_t length, bool wait, int* error);
long Receive(int fd, void* buffer, size_t length, bool wait, int* error);
// >0 data waits, 0 the peer closed, -1 nothing yet (*error 0) or an error.
long Peek(int fd, int* error);
// Whether a stream socket has bytes to read now (cheaper than a peek).
bool HasWaitingBytes(int fd);
// The outcome of a connect in progress: 0 or a Winsock code.
int ConnectOutcome(int fd);
void Shutdown(int fd, int how);  // 0 receive, 1 send, 2 both
void Close(int fd);

struct Ready {
  uint64_t key;
  unsigned bits;
};
int CreatePoller();
int CreateWaker();
void Wake(int waker);
void Drain(int waker);
// Adds, changes or (with interest 0) removes the descriptor's registration.
void Watch(int poller, int fd, bool watched, unsigned interest, uint64_t key);
int WaitReady(int poller, Ready* ready, int capacity);
// Whether the descriptor can be written now: READY_OUT, or with a failed
// connect READY_ERR or READY_HUP as well; 0 when not yet.
unsigned WritableNow(int fd);

// IPv4 addresses (network byte order) of a name, or a Winsock code.
int LookUp(const char* name, std::vector<uint32_t>* addresses);

}  // namespace wince::internal::host
