// PortSocketAddress: an IPv4 address (network byte order, 0 for none) and a
// port (host byte order).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class PortSocketAddress {
 public:
  // STATUS_OK; STATUS_MISSING without out, STATUS_NO_MEMORY when memory runs out.
  static Status Create(Own<PortSocketAddress>* out);

  virtual ~PortSocketAddress() = default;
  // Dotted decimal text of the address.
  virtual Status ToString(UniString* text) = 0;
  // STATUS_OK always: only dotted decimal text is understood, anything else
  // leaves address 0.
  virtual Status FromString(std::u16string_view text) = 0;
  virtual bool IsValid() = 0;  // the address is not 0
  virtual void SetPort(uint32_t port) = 0;
  virtual uint32_t GetPort() = 0;
  // Takes the other's address and the port its GetPort answers.
  virtual Status CopyFrom(PortSocketAddress* other) = 0;
  virtual bool Equals(PortSocketAddress* other) = 0;    // address and port
  virtual bool SameHost(PortSocketAddress* other) = 0;  // address only
  // The class of network the address is reached over; always 3 here.
  virtual int GetNetType() = 0;
};
