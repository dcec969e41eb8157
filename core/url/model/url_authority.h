// The scheme-and-authority prefix of a URL name in its name forms, and the
// authority records that let the URLs of one server and user share one set
// of credentials.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_char.h"

class UrlParts;
struct UrlScheme;

// Name forms. Forms 0, 4, 5, 6 and 10 show the password and only compose
// requests; every form shown, logged, stored or sent as a referrer masks it
// or leaves the credentials out.
enum UrlNameForm : int {
  URL_FORM_REQUEST = 0,          // user, password, port when set
  URL_FORM_MASKED = 1,           // password as "*****"
  URL_FORM_NO_PASSWORD = 2,      // user only
  URL_FORM_NO_CREDENTIALS = 3,   // neither
  URL_FORM_REQUEST_PORT = 4,     // as 0, with the default port when none is set
};

// Appends scheme and authority to the text in *out (nothing when the name
// has no scheme).
Status AppendUrlPrefix(const UrlParts& parts, int form, ByteString* out);
// The same into a terminated buffer that already holds text, never writing
// beyond size (the terminator included); the prefix is cut to fit.
void AppendUrlPrefix(const UrlParts& parts, int form, char* buffer, size_t size) noexcept;
// The 16-bit form: user and password decoded from UTF-8.
void AppendUrlPrefixWide(const UrlParts& parts, int form, uni_char* buffer, size_t size) noexcept;

// One server's scheme, credentials and port, shared by the parsed names that
// match it; kept in the URL service's list, most recently used first.
class UrlAuthority : public ListItem {
 public:
  UrlAuthority() noexcept = default;
  // Deleted through Release; the list threads the records, never owns them.
  ~UrlAuthority() override = default;

  // The matching record moved to the front of the list; else with create a
  // new one put there; else null. The parts' reference is set to the answer.
  // A name without a scheme answers null and keeps its reference.
  static UrlAuthority* FindOrAdd(ListHead* list, UrlParts* parts, bool create);

  // Same scheme and host, equal ports (none counting as the default), and
  // user and password equal after unescaping, with case.
  bool Matches(const UrlParts& parts) const noexcept;
  // STATUS_MISSING without parts.
  Status SetFrom(const UrlParts* parts);

  void AddRef() noexcept { ++references_; }
  // Deletes the record at the last release.
  void Release() noexcept;
  int32_t References() const noexcept { return references_; }

  const ByteString& User() const noexcept { return user_; }
  const ByteString& Password() const noexcept { return password_; }
  const ByteString& Host() const noexcept { return host_; }
  uint16_t Port() const noexcept { return port_; }

 private:
  ByteString scheme_name_;
  const UrlScheme* scheme_ = nullptr;
  ByteString user_;
  ByteString password_;
  ByteString host_;
  uint16_t port_ = 0;
  int32_t references_ = 0;
};
