// The port's socket, resolver and IPv4 address over Winsock. Sockets report
// through the network window's messages, so every callback comes on the core
// thread; look-ups run on threads of their own.
#pragma once

#include <wince/winsock.h>

#include <atomic>
#include <cstdint>

#include "core/base/messages/message_listener.h"
#include "core/port/port_resolver.h"
#include "core/port/port_socket.h"
#include "core/port/port_socket_address.h"
#include "core/port/port_thread.h"

class WinPortSocketAddress : public PortSocketAddress {
 public:
  Status ToString(UniString* text) override;
  Status FromString(std::u16string_view text) override;
  bool IsValid() override { return address_ != 0; }
  void SetPort(uint32_t port) override { port_ = port; }
  uint32_t GetPort() override { return port_; }
  Status CopyFrom(PortSocketAddress* other) override;
  bool Equals(PortSocketAddress* other) override;
  bool SameHost(PortSocketAddress* other) override;
  int GetNetType() override { return 3; }

  // Network byte order. Every address is one of these: the port makes them all.
  uint32_t Address() const { return address_; }
  void SetAddress(uint32_t address) { address_ = address; }

 private:
  uint32_t address_ = 0;
  uint32_t port_ = 0;
};

// The error kind the listener is told for a connect that failed with error.
int ConnectErrorKind(int error);

class WinPortSocket : public PortSocket {
 public:
  WinPortSocket(bool datagram, PortSocketListener* listener);
  ~WinPortSocket() override;

  Status Connect(PortSocketAddress* address) override;
  Status Send(const void* data, size_t length) override;
  Status Receive(void* buffer, size_t size, size_t* received) override;
  bool IsDatagram() override { return datagram_; }
  Status GetPeerAddress(PortSocketAddress* address) override;
  void SetListener(PortSocketListener* listener) override { listener_ = listener; }

  // The data connection's answer for a waiting socket (or at once when up).
  void StartConnect(bool available);
  // A socket event message; one for a socket that is gone is ignored.
  static void DispatchNetworkEvent(wince::SOCKET socket, int code, int error);
  static int LiveCount();

  wince::SOCKET Handle() const { return socket_; }

 private:
  // The delayed close check, on the core's main router.
  class CloseCheck : public MessageListener {
   public:
    explicit CloseCheck(WinPortSocket* socket) : socket_(socket) {}
    void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

   private:
    WinPortSocket* socket_;
  };

  void HandleNetworkEvent(int code, int error);
  void ReadInRow(int error);
  void OnCloseCheck();
  void PostCloseCheck();
  void CloseNow();
  void StopCloseCheck();
  static uint32_t ConnectThreadMain(void* argument) noexcept;

  PortSocketListener* listener_;
  bool datagram_;
  wince::SOCKET socket_ = wince::INVALID_SOCKET;
  PortSocketAddress* peer_ = nullptr;
  const char* pending_ = nullptr;
  size_t pending_length_ = 0;
  bool close_pending_ = false;
  bool close_check_subscribed_ = false;
  bool waiting_ = false;
  bool uses_connection_ = false;
  // Set by the destructor, so a caller can tell that a callback deleted it.
  bool* deleted_ = nullptr;
  CloseCheck close_check_{this};
  WinPortSocket* previous_ = nullptr;
  WinPortSocket* next_ = nullptr;
};

// A look-up's name and result, shared by its resolver and its thread and
// freed by whichever lets go last.
struct LookupRecord {
  static constexpr uint32_t RESULT_SIZE = 1024;

  void AddRef() { refs.fetch_add(1); }
  void Release() {
    if (refs.fetch_sub(1) == 1) delete this;
  }

  std::atomic<int> refs{1};
  std::atomic<bool> cancelled{false};
  uint64_t serial = 0;
  char name[256] = {};
  alignas(wince::hostent) unsigned char result[RESULT_SIZE] = {};
};

class PortLookupThread : public PortThread {
 public:
  // Takes a reference to the record.
  PortLookupThread(wince::HWND window, wince::UINT message, LookupRecord* record);
  ~PortLookupThread() override;
  uint32_t Run() override;
  // Look-up threads not yet ended, cancelled ones too.
  static int LiveCount();

 private:
  wince::HWND window_;
  wince::UINT message_;
  LookupRecord* record_;
};

class WinPortResolver : public PortResolver {
 public:
  explicit WinPortResolver(PortResolverListener* listener);
  ~WinPortResolver() override;

  Status Resolve(std::u16string_view host_name) override;
  Status GetLocalHostName(UniString* text) override;
  uint32_t GetAddressCount() override;
  Status GetAddress(PortSocketAddress* address, uint32_t index) override;

  // The data connection's answer for a waiting resolver (or at once when up).
  void StartLookup(bool available);
  // A look-up result message; one for a look-up that is gone is ignored.
  static void DispatchLookupResult(uint64_t serial, int error);
  static int LiveCount();

 private:
  void CancelLookup();
  void ReportError(int kind);

  PortResolverListener* listener_;
  LookupRecord* record_ = nullptr;  // the last look-up, running or done
  bool running_ = false;
  bool waiting_ = false;
  uint32_t count_ = 0;
  WinPortResolver* previous_ = nullptr;
  WinPortResolver* next_ = nullptr;
};
