// PortSocket and its listener: a TCP or UDP socket whose events reach the
// core on its own thread. The kinds passed to the listener's errors:
// 2 any other failure (also no data connection), 3 would block or a send
// while one is pending, 4 refused or host not found, 5 address, argument,
// network and reset errors, 6 interrupted or aborted (and a failure reported
// with the peer's close), 7 timed out or any other look-up failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class PortSocket;
class PortSocketAddress;

class PortSocketListener {
 public:
  virtual ~PortSocketListener() = default;
  virtual void OnConnected(PortSocket* socket) = 0;
  virtual void OnDataReady(PortSocket* socket) = 0;
  // This many bytes of the pending or given data were taken.
  virtual void OnDataSent(PortSocket* socket, uint32_t bytes) = 0;
  // The peer closed the connection (or a read found it closed).
  virtual void OnClosed(PortSocket* socket) = 0;
  virtual void OnConnectError(PortSocket* socket, int kind) = 0;
  virtual void OnReceiveError(PortSocket* socket, int kind) = 0;
  virtual void OnSendError(PortSocket* socket, int kind) = 0;
  virtual void OnCloseError(PortSocket* socket, int kind) = 0;
  // A Send was taken whole at once.
  virtual void OnAllSent(PortSocket* socket, uint32_t bytes) = 0;
};

class PortSocket {
 public:
  // STATUS_OK with the socket in *out, which is null when memory ran out.
  // The listener is not owned.
  static Status Create(Own<PortSocket>* out, bool datagram, PortSocketListener* listener);

  virtual ~PortSocket() = default;
  // STATUS_OK when the connect started or waits for the data connection;
  // STATUS_ERROR after OnConnectError (2). The address is not owned and must
  // outlive the socket.
  virtual Status Connect(PortSocketAddress* address) = 0;
  // The data is not copied: what is not taken at once stays pending in the
  // caller's buffer until write events take it. STATUS_ERROR after
  // OnSendError (3) while bytes are pending, or without a callback when the
  // send failed.
  virtual Status Send(const void* data, size_t length) = 0;
  // STATUS_OK with *received set, or STATUS_ERROR (after OnClosed or
  // OnReceiveError); *received is written only on success.
  virtual Status Receive(void* buffer, size_t size, size_t* received) = 0;
  virtual bool IsDatagram() = 0;
  // STATUS_ERROR without an address object.
  virtual Status GetPeerAddress(PortSocketAddress* address) = 0;
  virtual void SetListener(PortSocketListener* listener) = 0;
};
