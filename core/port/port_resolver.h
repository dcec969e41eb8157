// PortResolver and its listener: host look-up off the core thread, reported
// back on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class PortResolver;
class PortSocketAddress;

class PortResolverListener {
 public:
  virtual ~PortResolverListener() = default;
  virtual void OnResolved(PortResolver* resolver, int kind) = 0;  // kind 0
  // Kind 4 the host was not found, 7 any other failure.
  virtual void OnResolveError(PortResolver* resolver, int kind) = 0;
};

class PortResolver {
 public:
  // STATUS_OK, or STATUS_NO_MEMORY with a null resolver. The listener is not
  // owned.
  static Status Create(Own<PortResolver>* out, PortResolverListener* listener);

  virtual ~PortResolver() = default;
  // STATUS_OK when the look-up started or waits for the data connection (a
  // look-up still running is dropped); STATUS_ERROR after OnResolveError (7);
  // STATUS_NO_MEMORY. A name with a character above U+007F is not found.
  virtual Status Resolve(std::u16string_view host_name) = 0;
  virtual Status GetLocalHostName(UniString* text) = 0;
  // Addresses in the last result; 0 without one.
  virtual uint32_t GetAddressCount() = 0;
  // Sets the address part of *address (its port is kept). STATUS_NO_MEMORY
  // before any look-up, STATUS_OUT_OF_RANGE for an index not below the count.
  virtual Status GetAddress(PortSocketAddress* address, uint32_t index) = 0;
};
