// Winsock of the Windows CE stand-in: non-blocking IPv4 sockets whose network
// events are recorded on stand-in events, and host look-up by name.
#pragma once

#include "wince/types.h"

namespace wince {

using SOCKET = uintptr_t;
using WSAEVENT = HANDLE;
using u_long = uint32_t;
using u_short = uint16_t;

inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_INET = 2;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int IPPROTO_UDP = 17;
inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;
inline constexpr long FIONBIO = static_cast<long>(0x8004667Eu);
inline constexpr u_long INADDR_NONE = 0xFFFFFFFFu;

// Network events, and the index of each one's error code.
inline constexpr long FD_READ = 1;
inline constexpr long FD_WRITE = 2;
inline constexpr long FD_OOB = 4;
inline constexpr long FD_ACCEPT = 8;
inline constexpr long FD_CONNECT = 16;
inline constexpr long FD_CLOSE = 32;
inline constexpr int FD_READ_BIT = 0;
inline constexpr int FD_WRITE_BIT = 1;
inline constexpr int FD_OOB_BIT = 2;
inline constexpr int FD_ACCEPT_BIT = 3;
inline constexpr int FD_CONNECT_BIT = 4;
inline constexpr int FD_CLOSE_BIT = 5;
inline constexpr int FD_MAX_EVENTS = 10;

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};

struct in_addr {
  u_long s_addr;  // network byte order
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port;  // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

struct WSANETWORKEVENTS {
  long lNetworkEvents;
  int iErrorCode[FD_MAX_EVENTS];
};

constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }

int WSAStartup(WORD version, WSADATA* data) noexcept;
int WSACleanup() noexcept;
int WSAGetLastError() noexcept;
void WSASetLastError(int error) noexcept;

SOCKET socket(int family, int type, int protocol) noexcept;
int ioctlsocket(SOCKET s, long command, u_long* argument) noexcept;
// A stream connect always answers SOCKET_ERROR with WSAEWOULDBLOCK on a
// non-blocking socket; its outcome comes once as FD_CONNECT.
int WSAConnect(SOCKET s, const sockaddr* name, int name_length, void* caller_data, void* callee_data,
               void* socket_qos, void* group_qos) noexcept;
int send(SOCKET s, const char* data, int length, int flags) noexcept;
int recv(SOCKET s, char* buffer, int length, int flags) noexcept;
int shutdown(SOCKET s, int how) noexcept;
int closesocket(SOCKET s) noexcept;

// Manual-reset stand-in events, signalled as network events are recorded.
WSAEVENT WSACreateEvent() noexcept;
BOOL WSACloseEvent(WSAEVENT event) noexcept;
// A mask of 0 stops the recording; any call drops what was recorded before.
int WSAEventSelect(SOCKET s, WSAEVENT event, long network_events) noexcept;
// Answers the recorded events and clears them; resets the event when given.
int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, WSANETWORKEVENTS* events) noexcept;

// IPv4 only. The entry belongs to the calling thread until its next call.
hostent* gethostbyname(const char* name) noexcept;
u_long inet_addr(const char* dotted) noexcept;
// The text belongs to the calling thread until its next call.
char* inet_ntoa(in_addr address) noexcept;
u_short htons(u_short value) noexcept;
u_short ntohs(u_short value) noexcept;
u_long htonl(u_long value) noexcept;
u_long ntohl(u_long value) noexcept;

}  // namespace wince
