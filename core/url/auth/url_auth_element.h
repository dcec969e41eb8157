// What the URL layer keeps of stored credentials: the element classes
// (credentials, Basic, Digest, references) derive from UrlAuthElement and
// hosts keep them by path.
#pragma once

#include <cstdint>

// Flag bit of an element for a proxy (the rest name the scheme).
inline constexpr uint32_t URL_AUTH_PROXY = 4;

class UrlAuthElement {
 public:
  virtual ~UrlAuthElement() = default;
  virtual int GetUrlType() const = 0;
  virtual uint32_t GetPort() const = 0;
  // UTF-8; empty when the element names no user.
  virtual const char* GetUserName() const = 0;
  virtual uint32_t GetFlags() const = 0;
};
