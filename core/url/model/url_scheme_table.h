// The URL schemes: the built-in table, sorted by name, and the schemes added
// at run time (numbered from URL_TYPE_FIRST_RUNTIME). Names are compared
// without regard to ASCII case and stored in lower case.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/strings/uni_char.h"
#include "core/url/resource/content_codes.h"

struct UrlScheme {
  const char* name;
  const uni_char* name16;
  int type;
  bool has_server;        // the name may carry "//" and an authority
  uint16_t default_port;  // 0 when the scheme has none
  uint32_t flags;         // the registrar's word; 0 for built-in schemes
  bool alias;             // another spelling of a type; the type's name is elsewhere
};

class UrlSchemeTable {
 public:
  UrlSchemeTable() noexcept = default;
  UrlSchemeTable(const UrlSchemeTable&) = delete;
  UrlSchemeTable& operator=(const UrlSchemeTable&) = delete;
  ~UrlSchemeTable();

  static std::span<const UrlScheme> BuiltIn() noexcept;

  // Built-in first, then the run-time schemes; null when unknown.
  const UrlScheme* Find(std::string_view name) const noexcept;
  const UrlScheme* Find(std::u16string_view name) const noexcept;
  // URL_TYPE_UNKNOWN for a name the table does not hold.
  int TypeFromName(std::string_view name) const noexcept;
  int TypeFromName(std::u16string_view name) const noexcept;
  // With create, a missing scheme of valid syntax (a letter, then letters,
  // digits, "+", "-" or ".") is added with the next type and the flags.
  // Null when missing and not made: no create, bad syntax, no memory, or no
  // type left.
  const UrlScheme* FindOrAdd(std::u16string_view name, bool create, uint32_t flags);
  // The entry that names the type (never an alias), or null.
  const UrlScheme* ByType(int type) const noexcept;

 private:
  class RuntimeScheme;
  ListHead runtime_;
  int next_type_ = URL_TYPE_FIRST_RUNTIME;
};

// False for the part URLs of messages, attachments, cid: and the empty URL:
// they have no loader of their own.
bool IsFetchableUrlType(int type) noexcept;
// True for the types whose URLs the history may keep (the URL's own flags
// are asked besides).
bool UrlTypeMayEnterHistory(int type) noexcept;
// Valid scheme syntax, any case.
bool IsSchemeName(std::string_view name) noexcept;
