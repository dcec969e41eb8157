// A URL name taken apart: scheme, credentials, host, port, path and query,
// with the fragment kept beside it. Parsing resolves a reference against a
// base and normalises the result, so two names that mean the same parse to
// the same parts and build the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"

struct UrlScheme;
class UrlAuthority;
class UrlSchemeTable;

// Longest name in bytes that is parsed at all.
inline constexpr size_t URL_MAX_NAME_BYTES = 65536;

// One part of a parsed name: terminated text inside its parts' one buffer,
// valid while the parts are and until they are set again.
class UrlText {
 public:
  const char* CStr() const noexcept { return text_; }
  int Length() const noexcept { return length_; }
  bool IsEmpty() const noexcept { return length_ == 0; }
  std::string_view View() const noexcept { return {text_, static_cast<size_t>(length_)}; }

 private:
  friend class UrlParts;
  const char* text_ = "";
  int length_ = 0;
};

class UrlParts {
 public:
  UrlParts() noexcept = default;
  UrlParts(const UrlParts&) = delete;
  UrlParts& operator=(const UrlParts&) = delete;
  ~UrlParts();

  // The scheme's record; null for a scheme the table does not know, whose
  // name is still kept (lower case) in scheme_name.
  // First: the one part read on every load of a URL.
  int type = 0;
  // "//" was given: the name has an authority, possibly with an empty host.
  bool has_authority = false;
  const UrlScheme* scheme = nullptr;
  UrlText scheme_name;
  // UTF-8, escapes as written.
  UrlText user;
  UrlText password;
  // ASCII-compatible form, lower case.
  UrlText host;
  // 0 when absent or equal to the scheme's default.
  uint16_t port = 0;
  UrlText path;
  bool has_query = false;
  UrlText query;
  bool has_fragment = false;
  UrlText fragment;

  // The port, or the scheme's default when none is set.
  uint16_t EffectivePort() const noexcept;
  bool IsEmpty() const noexcept { return scheme_name.IsEmpty(); }

  // Counted: the parts hold one reference while it is set.
  UrlAuthority* Authority() const noexcept { return authority_; }
  void SetAuthority(UrlAuthority* authority) noexcept;

  // Every text part at once, in one allocation; the texts may lie in these
  // parts' own buffer.
  Status SetTexts(std::string_view scheme_text, std::string_view user_text, std::string_view password_text,
                  std::string_view host_text, std::string_view path_text, std::string_view query_text,
                  std::string_view fragment_text);
  // Copies every part but the authority reference.
  Status CopyFrom(const UrlParts& other);
  // Takes the other's parts but its authority reference, leaving it empty.
  void TakeFrom(UrlParts& other) noexcept;
  void DropFragment() noexcept;

 private:
  char* buffer_ = nullptr;
  UrlAuthority* authority_ = nullptr;
};

// Resolves the reference against the base (null: the reference must be
// absolute) into *out, which must be empty. A name of the base's scheme
// without "//" ("http:g" on an http base) is read as relative for schemes
// with a server. The scheme and host are lower-cased, the host made ASCII
// (HostToAce), a default port dropped, an empty http or https path made "/",
// and a javascript: name keeps its "#" and "?" in the path.
// STATUS_OUT_OF_RANGE for a name over URL_MAX_NAME_BYTES or a host over its
// limit; STATUS_BAD_FORMAT for a name that does not parse; STATUS_NO_MEMORY.
Status ParseUrlName(const UrlSchemeTable& schemes, std::string_view reference, const UrlParts* base, UrlParts* out);

// The name in a name form (see AppendUrlPrefix), without the fragment, or
// with it when with_fragment is set; replaces *out.
Status BuildUrlName(const UrlParts& parts, int form, bool with_fragment, ByteString* out);
