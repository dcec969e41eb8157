/*
 * Writes the scheme-and-authority prefix of a parsed name and keeps the records shared by names
 * that match. One template walks the parts in order and hands each piece to a sink, so strings,
 * byte buffers and 16-bit buffers follow one set of rules. The record look-up compares effective
 * ports and unescaped credentials, and fills a new record when asked and none fits. What it finds
 * or makes goes to the front of the list, then to the parts.
 */
#include "core/url/model/url_authority.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/base/encoding/url_unescape.h"
#include "core/base/memory/own.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/utf_convert.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"

namespace {

constexpr const char kMask[] = "*****";

struct FormRule {
  bool user;
  bool password;
  bool masked;
  bool default_port;
};

// A number not listed falls to the default and shows neither user nor password, so a new form
// reveals no credentials until it is given a case here.
FormRule RuleOf(int form) noexcept {
  switch (form) {
    case 0: case 6: case 10: return {true, true, false, false};
    case 4: case 5: return {true, true, false, true};
    case 1: case 7: case 11: return {true, true, true, false};
    case 2: case 9: case 12: return {true, false, false, false};
    default: return {false, false, false, false};
  }
}

// The parts of the prefix in order, for both widths.
template <class Sink>
void WritePrefix(const UrlParts& parts, int form, Sink&& sink) {
  if (parts.scheme_name.IsEmpty()) return;
  // The second argument marks UTF-8 text for the 16-bit sink to decode; the other two sinks ignore
  // it.
  sink.Text(parts.scheme_name.CStr(), false);
  if (!parts.has_authority) {
    sink.Text(":", false);
    return;
  }
  sink.Text("://", false);
  const FormRule rule = RuleOf(form);
  // With user "me" and password "x", form 1 writes "me:*****@", form 2 "me@" and form 3 nothing.
  if (rule.user && (!parts.user.IsEmpty() || !parts.password.IsEmpty())) {
    sink.Text(parts.user.CStr(), true);
    if (rule.password && !parts.password.IsEmpty()) {
      sink.Text(":", false);
      sink.Text(rule.masked ? kMask : parts.password.CStr(), !rule.masked);
    }
    sink.Text("@", false);
  }
  sink.Text(parts.host.CStr(), false);
  const uint16_t port = rule.default_port ? parts.EffectivePort() : parts.port;
  if (port != 0) {
    char digits[DECIMAL_TEXT_SIZE];
    FormatDecimal(port, digits);
    sink.Text(":", false);
    sink.Text(digits, false);
  }
}

struct StringSink {
  ByteString* out;
  Status status = STATUS_OK;
  void Text(const char* text, bool) {
    // After a failed append the later pieces are skipped, so the first error is returned; pieces
    // already appended stay in the string.
    if (status == STATUS_OK) status = out->Append(text);
  }
};

struct BufferSink {
  char* buffer;
  size_t size;
  size_t length;
  void Text(const char* text, bool) noexcept {
    // Needs length below size, which the caller checks, or the subtraction would wrap. With size 8
    // and "abc" held, 4 bytes fit: "http" gives "abchttp" and the terminator takes index 7.
    const size_t n = std::min(std::strlen(text), size - 1 - length);
    std::memcpy(buffer + length, text, n);
    length += n;
    buffer[length] = '\0';
  }
};

struct WideSink {
  uni_char* buffer;
  size_t size;
  size_t length;
  void Text(const char* text, bool utf8) noexcept {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + std::strlen(text);
    while (p < end && length + 1 < size) {
      uint32_t c = utf8 ? ReadUtf8CodePoint(&p, end) : *p++;
      uni_char units[2];
      const int n = PutUtf16CodePoint(c, units);
      // A code point may need two units and is not split: with size 8 and length 6, 6 + 2 + 1 is
      // 9, so the pair is dropped.
      if (length + n + 1 > size) break;
      for (int i = 0; i < n; ++i) buffer[length++] = units[i];
    }
    buffer[length] = u'\0';
  }
};

size_t TextLength(const uni_char* text, size_t size) noexcept {
  size_t n = 0;
  while (n < size && text[n]) ++n;
  return n;
}

// Equal after unescaping, with case.
bool SameUnescaped(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  ByteString ua, ub;
  // Unescaping writes in place, so it runs on copies; "a%40b" and "a@b" then compare equal. A
  // failed copy counts as different.
  if (!ua.Set(a).IsOk() || !ub.Set(b).IsOk()) return false;
  char* pa = ua.ReserveBuffer(ua.Length());
  char* pb = ub.ReserveBuffer(ub.Length());
  if (!pa || !pb) return false;
  UnescapeUrlInPlace(pa);
  UnescapeUrlInPlace(pb);
  return std::strcmp(pa, pb) == 0;
}

}  // namespace

Status AppendUrlPrefix(const UrlParts& parts, int form, ByteString* out) {
  StringSink sink{out};
  WritePrefix(parts, form, sink);
  return sink.status;
}

void AppendUrlPrefix(const UrlParts& parts, int form, char* buffer, size_t size) noexcept {
  if (!buffer || size == 0) return;
  const size_t used = strnlen(buffer, size);
  if (used >= size) return;
  WritePrefix(parts, form, BufferSink{buffer, size, used});
}

void AppendUrlPrefixWide(const UrlParts& parts, int form, uni_char* buffer, size_t size) noexcept {
  if (!buffer || size == 0) return;
  const size_t used = TextLength(buffer, size);
  if (used >= size) return;
  WritePrefix(parts, form, WideSink{buffer, size, used});
}

UrlAuthority* UrlAuthority::FindOrAdd(ListHead* list, UrlParts* parts, bool create) {
  if (!parts || parts->scheme_name.IsEmpty()) return nullptr;
  UrlAuthority* found = nullptr;
  for (ListItem* item = list->First(); item; item = item->Next()) {
    auto* authority = static_cast<UrlAuthority*>(item);
    if (authority->Matches(*parts)) {
      found = authority;
      break;
    }
  }
  if (!found && create) {
    Own<UrlAuthority> made(MakeOwn<UrlAuthority>());
    // A record that could not be filled is dropped here, and the parts get a null reference.
    if (made && made->SetFrom(parts).IsOk()) found = made.release();
  }
  if (found) found->PrependTo(list);
  parts->SetAuthority(found);
  return found;
}

bool UrlAuthority::Matches(const UrlParts& parts) const noexcept {
  if (std::strcmp(scheme_name_.CStr(), parts.scheme_name.CStr()) != 0) return false;
  if (std::strcmp(host_.CStr(), parts.host.CStr()) != 0) return false;
  // The scheme names are equal by now, so one default serves both sides. With a default of 80, a
  // record without a port matches a name with port 80 but not one with 8080.
  const uint16_t default_port = scheme_ ? scheme_->default_port : 0;
  const uint16_t mine = port_ ? port_ : default_port;
  const uint16_t theirs = parts.port ? parts.port : default_port;
  return mine == theirs && SameUnescaped(user_.CStr(), parts.user.CStr()) &&
         SameUnescaped(password_.CStr(), parts.password.CStr());
}

Status UrlAuthority::SetFrom(const UrlParts* parts) {
  if (!parts) return STATUS_MISSING;
  RETURN_IF_ERROR(scheme_name_.Set(parts->scheme_name.CStr()));
  scheme_ = parts->scheme;
  RETURN_IF_ERROR(user_.Set(parts->user.CStr()));
  RETURN_IF_ERROR(password_.Set(parts->password.CStr()));
  // A known scheme without a server leaves the host empty.
  if (!scheme_ || scheme_->has_server) RETURN_IF_ERROR(host_.Set(parts->host.CStr()));
  port_ = parts->port;
  return STATUS_OK;
}

void UrlAuthority::Release() noexcept {
  if (--references_ <= 0) delete this;
}
