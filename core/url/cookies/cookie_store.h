// CookieStore: the cookies the URL service keeps, set from "Set-Cookie" and
// "Set-Cookie2" headers and sent back in "Cookie" headers. Times are whole
// seconds since 1970 given by the caller, so that expiry follows the core's
// clock. The store is kept in "cookies4.dat" through Save and Load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_char.h"

class NameValueList;
class RecordFileIo;
class UrlParts;

// Limits: a longer cookie, or one past the counts, never stands.
inline constexpr int COOKIE_MAX_BYTES = 4096;
inline constexpr int COOKIE_MAX_PER_DOMAIN = 50;
inline constexpr int COOKIE_MAX_TOTAL = 3000;

// A name in the trees a cookie listing walks. A path node is one segment
// of a cookie's path under the node of the segments before it; the top
// path node has the empty name. A domain node is one label of a cookie's
// domain under the node of the labels after it; a top-level label has no
// parent.
class CookieNode {
 public:
  std::string_view Name() const noexcept { return std::string_view(name_.CStr(), name_.Length()); }
  const CookieNode* Parent() const noexcept { return parent_; }

 private:
  friend class CookieStore;
  ByteString name_;
  const CookieNode* parent_ = nullptr;
  CookieNode* first_child_ = nullptr;
  CookieNode* next_sibling_ = nullptr;
};

struct Cookie {
  static constexpr uint32_t SECURE = 1u << 0;
  static constexpr uint32_t HTTP_ONLY = 1u << 1;
  static constexpr uint32_t DISCARD = 1u << 2;
  static constexpr uint32_t DOMAIN_GIVEN = 1u << 3;
  static constexpr uint32_t DOMAIN_DOT_GIVEN = 1u << 4;  // the attribute began with "."
  static constexpr uint32_t PATH_GIVEN = 1u << 5;
  static constexpr uint32_t PORT_GIVEN = 1u << 6;  // a port list was written out
  static constexpr uint32_t PORT_BARE = 1u << 7;   // "Port" alone: the request's port
  static constexpr uint32_t NO_VALUE = 1u << 8;    // a name without "="
  // Set by a response to a request that carried a password (integer 7) or
  // credentials (integer 6): a password cookie.
  static constexpr uint32_t PASSWORD_MARK = 1u << 9;
  static constexpr uint32_t CREDENTIALS_MARK = 1u << 10;
  static constexpr uint32_t MARKS = PASSWORD_MARK | CREDENTIALS_MARK;
  static constexpr uint32_t STORED_FLAGS = (1u << 11) - 1;

  ByteString name;
  ByteString value;
  // Lower case; with a leading "." when a Domain attribute set it, so that
  // hosts below it match too.
  ByteString domain;
  ByteString path;
  // Comma-separated ports the cookie may go to; empty for any.
  ByteString ports;
  int64_t expires = 0;  // 0: ends with the session
  int32_t version = 0;  // 0: the older header form
  uint32_t flags = 0;
  uint64_t created = 0;    // order among cookies of equal path length
  uint64_t last_used = 0;  // the least recent go first past a limit
  // Set for the cookies ListCookies answers, until the next ListCookies;
  // null otherwise.
  const CookieNode* path_node = nullptr;
  const CookieNode* domain_node = nullptr;

  bool IsSession() const noexcept { return expires == 0 || (flags & DISCARD) != 0; }
};

class CookieStore {
 public:
  // What ListCookies answers for each cookie; valid until the store changes.
  using CookieList = PtrVector<Cookie>;

  // max_total: COOKIE_MAX_TOTAL but where a larger jar is measured.
  explicit CookieStore(int32_t max_total = COOKIE_MAX_TOTAL) noexcept : max_total_(max_total) {}
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  // One header value for the URL (cookie2: a "Set-Cookie2" value, which may
  // hold several cookies). A cookie the rules refuse is named on the
  // console; the others stand. from_script: document text, which can
  // neither set nor replace an HttpOnly cookie. marks (Cookie::MARKS) go
  // on every cookie set. STATUS_OK unless memory ran out.
  Status SetCookieHeader(const UrlParts& url, std::string_view header, bool cookie2, int64_t now,
                         bool from_script = false, uint32_t marks = 0);
  // Every "Set-Cookie" and "Set-Cookie2" header of a response's header
  // list, in their order.
  Status SetCookiesFromHeaders(const UrlParts& url, const NameValueList& headers, int64_t now, uint32_t marks = 0);
  // The "Cookie" value for a request to the URL (empty when none applies);
  // *cookie2_version is 1 when the request should also say it understands
  // the newer form (a cookie of another version was sent), else 0.
  // for_script leaves out HttpOnly cookies. *marks: the marks of the
  // cookies sent, together.
  Status BuildCookieHeader(const UrlParts& url, int64_t now, ByteString* out, int* cookie2_version,
                           bool for_script = false, uint32_t* marks = nullptr);

  int GetCount() const noexcept { return cookies_.GetCount(); }
  // The live cookies whose domain is the host or lies below it and whose
  // path starts with path (either null for any), each with its path and
  // domain nodes.
  Status ListCookies(CookieList* out, const char* host, const char* path, int64_t now);
  // Deletes the cookies of that name (every name when empty) stored for the
  // domain (a leading "." ignored) at or below the path (a leading "/"
  // ignored). STATUS_OK when one went, STATUS_ERROR when none matched.
  Status DeleteCookies(std::u16string_view domain, std::u16string_view path, std::u16string_view name);
  void Clear() noexcept { cookies_.Destroy(); }
  // Drops expired cookies.
  void RemoveExpired(int64_t now) noexcept;

  // "cookies4.dat": persistent cookies only. Load adds what the file holds
  // up to any damage, which the console is told about; a record that breaks
  // the rules is skipped. STATUS_BAD_FORMAT for damage, else STATUS_OK or
  // the file's error.
  static constexpr uint32_t FILE_APP_VERSION = 0x00010001;
  Status Save(RecordFileIo* io, int64_t now) const;
  Status Load(RecordFileIo* io, int64_t now);

 private:
  Status Store(Own<Cookie> cookie, bool from_script);
  // The first cookie whose domain is not below the given one.
  int32_t LowerBound(std::string_view domain) const noexcept;
  int32_t Find(const Cookie& key) const noexcept;
  void DropLeastRecent(const char* domain) noexcept;

  // The node of the name under the parent (null: a top node), made when
  // missing; null when memory runs out.
  CookieNode* Node(CookieNode* parent, std::string_view name);
  Status GiveNodes(Cookie* cookie);

  // In domain order.
  OwningPtrVector<Cookie> cookies_;
  // The nodes of the last listing; top domain nodes follow the top path node.
  OwningPtrVector<CookieNode> nodes_;
  CookieNode* top_domains_ = nullptr;
  // The cookies one header is being built from.
  Own<Cookie*[]> sent_;
  int32_t sent_capacity_ = 0;
  uint64_t sequence_ = 0;
  int32_t max_total_;
};

// The text naming a cookie's domain (without the leading ".") in the
// buffer, at most size - 1 characters and terminated; an empty text when it
// would not fit. The characters written.
size_t CookieDomainText(const Cookie& cookie, uni_char* buffer, size_t size) noexcept;
// The same from a domain node: its labels up to the top, joined by ".".
size_t CookieDomainText(const CookieNode* domain, uni_char* buffer, size_t size) noexcept;
// Names a refused or doubtful cookie on the console (source 7), with the
// URL's host only.
void ReportCookieProblem(const UrlParts* url, const char* why) noexcept;
