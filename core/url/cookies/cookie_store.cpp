/*
 * Turns Set-Cookie and Set-Cookie2 text into cookies, keeps them sorted by domain, and writes the
 * Cookie header for a request. A header is split into views, checked and copied by MakeCookie,
 * then stored or used as the key of a deletion. A request finds its cookies by binary search for
 * its host and each parent domain. One counter, sequence_, stamps creation and use: creation
 * orders cookies of equal path length in the header and the order of saving, use decides which
 * cookie is dropped when the store is full. Times are passed in by the caller, on the same scale
 * as the parsed dates, seconds since 1970. The nodes made for a listing live until the next
 * listing.
 */
#include "core/url/cookies/cookie_store.h"

#include <algorithm>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/records/record_file.h"
#include "core/base/status/raise.h"
#include "core/base/strings/cstring8.h"
#include "core/base/strings/integer_text.h"
#include "core/url/cache/url_store_file.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_parts.h"

namespace {

// The tag of a whole record. The tags below number the fields inside it, so the shared 0x01 does
// not clash. The numbers are written to the file: changing one makes saved cookies unreadable.
constexpr uint32_t TAG_COOKIE = 0x01;
constexpr uint32_t TAG_NAME = 0x01;
constexpr uint32_t TAG_VALUE = 0x02;
constexpr uint32_t TAG_DOMAIN = 0x03;
constexpr uint32_t TAG_PATH = 0x04;
constexpr uint32_t TAG_PORTS = 0x05;
constexpr uint32_t TAG_EXPIRES = 0x06;
constexpr uint32_t TAG_VERSION = 0x07;
constexpr uint32_t TAG_FLAGS = 0x08;
// Name, value, domain, path and ports of one cookie, with their fields.
constexpr size_t MAX_RECORD_BYTES = 4 * COOKIE_MAX_BYTES;

using Text = std::string_view;

// The setters may raise, and this function is noexcept, so they run in a recovery frame and a
// failure is recorded as a status. A null url leaves the entry without an address; without a
// console nothing happens.
void Tell(const UrlParts* url, const char* why) noexcept {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_INTERNAL;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    entry.context.SetFrom8OrRaise("Cookies");
    // The host only: the path and query may carry what the user typed.
    if (url) entry.url.SetFrom8OrRaise(url->host.CStr());
    entry.message.SetFrom8OrRaise(why);
    (void)console->AddMessage(entry);
  });
  if (status.IsError()) RecordErrorCondition(status).Ignore();
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

Text Trim(Text t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

// Takes off one pair of quotes. The size test keeps a lone quote as it is, since it would
// otherwise count as both ends.
Text StripQuotes(Text t) {
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}

// The lengths are compared first, because a view has no terminator to stop the comparison at its
// end.
bool EqualsNoCase(Text a, const char* b) {
  const size_t n = std::char_traits<char>::length(b);
  return a.size() == n && StrNCompareNoCase(a.data(), b, n) == 0;
}

bool EndsWith(Text a, Text b) { return a.size() >= b.size() && a.substr(a.size() - b.size()) == b; }

bool StartsWith(Text a, Text b) { return a.size() >= b.size() && a.substr(0, b.size()) == b; }

// Reads one optional sign and then digits alone: "+5" gives 5, while "", "-" and "5x" fail and
// leave *out untouched. The value stays within INT64_MAX on either side of zero, so the negation
// cannot overflow.
bool ParseInt64(Text t, int64_t* out) {
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    // Saturates: a far date serves as well as the one written.
    const int digit = c - '0';
    // Tested before multiplying, as signed overflow is undefined. With v at 922337203685477580,
    // the digit 7 still fits and gives INT64_MAX exactly, and 8 saturates. Once saturated, v stays
    // so for the remaining digits.
    v = v > (INT64_MAX - digit) / 10 ? INT64_MAX : v * 10 + digit;
  }
  *out = negative ? -v : v;
  return true;
}

// Judges by shape: digits and exactly three dots. The callers use it to keep parent-domain
// matching away from addresses, where a shared ending means nothing.
bool IsIpv4(Text host) {
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, so that a leap
// day comes last, in eras of 400 years or 146097 days. For 1970-01-01, y becomes 1969, era 4, yoe
// 369, doy 306 and doe 135080; 584388 + 135080 - 719468 is 0.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The dates of "Expires": day, month name, year and time in any of the
// usual orders, the zone taken as GMT. False when a part is missing.
bool ParseCookieDate(Text text, int64_t* out) {
  static const char* const MONTHS[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
  // A day, month or year left at -1 fails the date at the end, while a missing time means
  // midnight.
  int day = -1, month = -1, hour = 0, minute = 0, second = 0;
  int64_t year = -1;
  size_t i = 0;
  // Tokens end at blanks, commas and hyphens, so "06-Nov-94" and "06 Nov 94" read alike. Words
  // that are no month, such as "Sun" or "GMT", fall through unused.
  while (i < text.size()) {
    while (i < text.size() && (IsSpace(text[i]) || text[i] == ',' || text[i] == '-')) ++i;
    size_t end = i;
    while (end < text.size() && !IsSpace(text[end]) && text[end] != ',' && text[end] != '-') ++end;
    const Text token = text.substr(i, end - i);
    i = end;
    if (token.empty()) continue;
    if (token.find(':') != Text::npos) {
      // Hours and minutes are required and seconds default to 0. The first test lets 60 through
      // for each part; the later one narrows hours to 23 and minutes to 59, which leaves 60 for a
      // leap second.
      int parts[3] = {0, 0, 0};
      int n = 0;
      size_t from = 0;
      while (n < 3 && from <= token.size()) {
        size_t to = token.find(':', from);
        if (to == Text::npos) to = token.size();
        int64_t v = 0;
        if (!ParseInt64(token.substr(from, to - from), &v) || v < 0 || v > 60) return false;
        parts[n++] = static_cast<int>(v);
        from = to + 1;
      }
      if (n < 2 || parts[0] > 23 || parts[1] > 59) return false;
      hour = parts[0], minute = parts[1], second = parts[2];
      continue;
    }
    int64_t number = 0;
    if (ParseInt64(token, &number) && token.front() != '-' && token.front() != '+') {
      // The first number of one or two digits from 1 to 31 is the day, and the next number is the
      // year. "94 Nov 06" works too, since 94 cannot be a day. Two-digit years split at 70: 69 is
      // 2069 and 70 is 1970. A third number fails the date.
      if (day < 0 && token.size() <= 2 && number >= 1 && number <= 31) day = static_cast<int>(number);
      else if (year < 0 && number <= 99999) year = token.size() <= 2 ? number + (number < 70 ? 2000 : 1900) : number;
      else return false;
      continue;
    }
    // Three letters decide, so "November" reads as "Nov". The size test keeps the comparison
    // inside the token, and the first month found stays.
    if (month < 0 && token.size() >= 3) {
      for (int m = 0; m < 12; ++m)
        if (StrNCompareNoCase(token.data(), MONTHS[m], 3) == 0) month = m + 1;
    }
  }
  if (day < 0 || month < 0 || year < 1970) return false;
  *out = ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60 + second;
  return true;
}

// One attribute as read: the name as written and the value, absent when
// no "=" followed.
struct Attribute {
  Text name;
  Text value;
  bool has_value = false;
};

// What a header says of one cookie before the rules are applied.
struct Parsed {
  // The texts are views into the header or into SetCookieHeader's scratch block, so a Parsed must
  // be used up before either goes away. MakeCookie copies what it keeps.
  Text name;
  Text value;
  bool has_value = false;
  // Set by an attribute that lacks a value it needs or has a Max-Age that does not read. It
  // refuses the whole cookie, not just the attribute.
  bool bad = false;
  bool have_version = false, have_domain = false, have_path = false, have_port = false;
  bool have_expires = false, have_max_age = false, secure = false, discard = false, http_only = false;
  Text version, domain, path, port;
  int64_t expires = 0;
  int64_t max_age = 0;
};

// The first occurrence of an attribute counts. A repeat returns before its value is looked at, so
// a second "path" without a value does not spoil the cookie. Unknown names are ignored.
void TakeAttribute(Parsed& p, const Attribute& a) {
  const Text v = a.value;
  auto needs_value = [&] {
    if (!a.has_value) p.bad = true;
    return a.has_value;
  };
  if (EqualsNoCase(a.name, "version")) {
    if (p.have_version || !needs_value()) return;
    p.have_version = true;
    p.version = StripQuotes(v);
  } else if (EqualsNoCase(a.name, "domain")) {
    if (p.have_domain || !needs_value()) return;
    p.have_domain = true;
    p.domain = v;
  } else if (EqualsNoCase(a.name, "path")) {
    if (p.have_path || !needs_value()) return;
    p.have_path = true;
    p.path = v;
  } else if (EqualsNoCase(a.name, "port")) {
    if (p.have_port) return;
    p.have_port = true;
    // No data pointer: "Port" alone, the request's own port.
    p.port = a.has_value ? Text(v.data() ? v.data() : "", v.size()) : Text();
  } else if (EqualsNoCase(a.name, "max-age")) {
    if (p.have_max_age || !needs_value()) return;
    int64_t n = 0;
    if (!ParseInt64(v, &n)) {
      // Stricter than Expires: a Max-Age that is no number refuses the cookie, where an unread
      // date merely leaves it without an expiry.
      p.bad = true;
      return;
    }
    p.have_max_age = true;
    p.max_age = n;
  } else if (EqualsNoCase(a.name, "expires")) {
    if (p.have_expires || !needs_value()) return;
    // A date that does not read leaves a session cookie.
    int64_t when = 0;
    if (ParseCookieDate(StripQuotes(v), &when)) {
      p.have_expires = true;
      p.expires = when;
    }
  } else if (EqualsNoCase(a.name, "secure")) {
    p.secure = true;
  } else if (EqualsNoCase(a.name, "discard")) {
    p.discard = true;
  } else if (EqualsNoCase(a.name, "httponly")) {
    p.http_only = true;
  }
}

// The first pair names the cookie; the others are its attributes.
void TakePair(Parsed& p, const Attribute& a, bool* first) {
  // The first pair skips the attribute names, so a header starting "path=1" sets a cookie called
  // "path".
  if (!*first) return TakeAttribute(p, a);
  p.name = a.name;
  p.value = a.value;
  p.has_value = a.has_value;
  *first = false;
}

// CR and LF would break the Cookie header line that the text is later written into, and a NUL
// would cut the text short where it is read through CStr().
bool HasControl(Text t) {
  for (char c : t)
    if (c == '\r' || c == '\n' || c == '\0') return true;
  return false;
}

Text RequestPath(const UrlParts& url) { return url.path.IsEmpty() ? Text("/") : url.path.View(); }

// A match must end at a folder boundary: "/foo" covers "/foo" and "/foo/x" but not "/foobar". The
// path must not be empty, which MakeCookie and Load ensure. Past the first test the request is
// longer than the path, so the index is in range.
bool PathMatches(Text request, Text path) {
  if (request == path) return true;
  return StartsWith(request, path) && (path.back() == '/' || request[path.size()] == '/');
}

// The newer form's rule: the host itself, or a host ending in a domain
// that begins with ".".
bool DomainMatches(Text host, Text domain) {
  // An address matches by equality alone; the ending rule is for names.
  if (host == domain) return true;
  return !domain.empty() && domain.front() == '.' && EndsWith(host, domain) && !IsIpv4(host);
}

// The cookie's version picks the rule. The domain must not be empty, as its first character is
// read; MakeCookie and Load keep empty ones out.
bool CookieGoesTo(const Cookie& c, Text host) {
  const Text domain = c.domain.CStr();
  if (c.version > 0) return DomainMatches(host, domain);
  // The older form: any host at or below the domain.
  if (host == domain) return true;
  if (domain.front() == '.') return EndsWith(host, domain) || host == domain.substr(1);
  return host.size() > domain.size() && EndsWith(host, domain) && host[host.size() - domain.size() - 1] == '.';
}

// Items that do not read as numbers are passed over here; PortListValid is what rejects them.
bool PortListed(Text ports, uint16_t port) {
  size_t from = 0;
  while (from <= ports.size()) {
    size_t to = ports.find(',', from);
    if (to == Text::npos) to = ports.size();
    int64_t v = 0;
    if (ParseInt64(ports.substr(from, to - from), &v) && v == port) return true;
    from = to + 1;
  }
  return false;
}

// Each item must be a number from 0 to 65535. The loop also visits an end position equal to the
// size, so an empty list and the empty item after a last comma, as in "80,", are refused.
bool PortListValid(Text ports) {
  size_t from = 0;
  while (from <= ports.size()) {
    size_t to = ports.find(',', from);
    if (to == Text::npos) to = ports.size();
    int64_t v = 0;
    if (!ParseInt64(ports.substr(from, to - from), &v) || v < 0 || v > 65535) return false;
    from = to + 1;
  }
  return true;
}

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// An empty view may have no data pointer, so an empty literal stands in for it.
Status SetText(ByteString& out, Text t) { return out.Set(t.data() ? t.data() : "", static_cast<int>(t.size())); }

}  // namespace

// Turns what a header said into a cookie under the rules; null with *why
// set when the rules refuse it, null with *why null for a deletion.
static Status MakeCookie(const UrlParts& url, const Parsed& p, bool cookie2, int64_t now, Own<Cookie>* out,
                         const char** why, bool* deletes) {
  *why = nullptr;
  *deletes = false;
  const Text host = url.host.View();
  if (host.empty()) return (*why = "a URL without a server gets no cookies"), STATUS_OK;
  if (p.bad || p.name.empty()) return (*why = "a cookie attribute has no value it needs"), STATUS_OK;
  // The limit counts name and value together; path, domain and ports are not part of it.
  if (p.name.size() + p.value.size() > static_cast<size_t>(COOKIE_MAX_BYTES))
    return (*why = "a cookie over 4096 bytes was refused"), STATUS_OK;
  // The version, not the header's name, picks the rules below: 0 is the older form and anything
  // above it the newer. A Set-Cookie with "Version=1" is therefore held to the newer rules. The
  // upper bound is what the int32_t field can hold.
  int64_t version = 0;
  if (p.have_version) {
    if (!ParseInt64(p.version, &version) || version < 0 || version > 0x7FFFFFFF)
      return (*why = "a cookie has a version that does not read"), STATUS_OK;
  } else if (cookie2) {
    return (*why = "a Set-Cookie2 cookie without a version was refused"), STATUS_OK;
  }

  Own<Cookie> c = MakeOwn<Cookie>();
  if (!c) return STATUS_NO_MEMORY;
  c->version = static_cast<int32_t>(version);
  RETURN_IF_ERROR(SetText(c->name, p.name));
  RETURN_IF_ERROR(SetText(c->value, p.value));
  // Keeps "name" apart from "name=", so that the cookie is sent back the way it was set.
  if (!p.has_value) c->flags |= Cookie::NO_VALUE;
  if (p.secure) c->flags |= Cookie::SECURE;
  if (p.http_only) c->flags |= Cookie::HTTP_ONLY;

  const Text request_path = RequestPath(url);
  if (p.have_path && !p.path.empty()) {
    // In the newer form the path must be a prefix of the page's own path. The older form takes the
    // path as given.
    if (c->version > 0 && !StartsWith(request_path, p.path))
      return (*why = "a cookie's path is not above the page"), STATUS_OK;
    RETURN_IF_ERROR(SetText(c->path, p.path));
    c->flags |= Cookie::PATH_GIVEN;
  } else {
    // The page's folder: without its "/" in the older form.
    const size_t slash = request_path.rfind('/');
    // For "/a/b.html" the older form gives "/a" and the newer "/a/". For "/page" the older form is
    // left with nothing, which becomes "/", so a stored path is not empty.
    Text folder = request_path.substr(0, slash + (c->version > 0 ? 1 : 0));
    if (folder.empty()) folder = "/";
    RETURN_IF_ERROR(SetText(c->path, folder));
  }

  // The domain is stored in lower case with a leading dot, whichever way it was written:
  // "Example.COM" becomes ".example.com". Lookups compare exact text and rely on this form.
  if (p.have_domain) {
    ByteString domain;
    if (p.domain.empty() || p.domain.front() != '.') RETURN_IF_ERROR(domain.Set("."));
    RETURN_IF_ERROR(domain.Append(p.domain.data(), static_cast<int>(p.domain.size())));
    for (char* at = domain.Data(); *at; ++at) *at = AsciiToLower(*at);
    const Text d = domain.CStr();
    const Text undotted = d.substr(1);
    // Refuses ".com" and "example.com." alike. When nothing follows the dot, the first test
    // already holds and back() is not reached on an empty view.
    if (undotted.find('.') == Text::npos || undotted.back() == '.')
      return (*why = "a cookie's domain has no inner dot"), STATUS_OK;
    // A host that is an address may name itself and no other domain.
    if (IsIpv4(host) && host != undotted) return (*why = "a cookie's domain does not match the host"), STATUS_OK;
    if (c->version == 0) {
      if (!EndsWith(host, d) && host != undotted) return (*why = "a cookie's domain does not match the host"), STATUS_OK;
    } else {
      if (!DomainMatches(host, d)) return (*why = "a cookie's domain does not match the host"), STATUS_OK;
      // What stands before the domain must be a single label. For ".example.com", host
      // "b.example.com" leaves "b" and passes; "a.b.example.com" leaves "a.b" and is refused. The
      // match above ensures that the host is at least as long as the domain.
      if (host.substr(0, host.size() - d.size()).find('.') != Text::npos)
        return (*why = "a cookie's domain is more than one level above the host"), STATUS_OK;
    }
    c->domain.StealFrom(domain);
    c->flags |= Cookie::DOMAIN_GIVEN;
    // The first character exists: an empty Domain became "." and was refused above. The flag
    // decides whether "$Domain" is sent with the dot.
    if (p.domain.front() == '.') c->flags |= Cookie::DOMAIN_DOT_GIVEN;
  } else {
    // Without a Domain attribute the host is stored with no leading dot, which is how
    // BuildCookieHeader knows to send no "$Domain".
    RETURN_IF_ERROR(SetText(c->domain, host));
  }

  if (p.have_port) {
    // A missing data pointer marks a bare "Port": the cookie is tied to the port the page came
    // from.
    if (!p.port.data()) {
      char digits[DECIMAL_TEXT_SIZE];
      FormatDecimal(static_cast<int32_t>(url.EffectivePort()), digits);
      RETURN_IF_ERROR(c->ports.Set(digits));
      c->flags |= Cookie::PORT_BARE;
    } else {
      // Blanks are dropped before checking, so "80, 443" is stored as "80,443".
      for (char ch : p.port)
        if (!IsSpace(ch)) RETURN_IF_ERROR(c->ports.AppendChar(ch));
      if (!PortListValid(c->ports.CStr()) || !PortListed(c->ports.CStr(), url.EffectivePort()))
        return (*why = "a cookie's ports leave out the page's port"), STATUS_OK;
      c->flags |= Cookie::PORT_GIVEN;
    }
  }

  if (p.have_max_age || p.have_expires) {
    // Max-Age wins over Expires. At now 1000, a Max-Age of 60 gives 1060; a value too large to add
    // is held at INT64_MAX.
    const int64_t when = p.have_max_age ? (p.max_age > INT64_MAX - now ? INT64_MAX : now + p.max_age) : p.expires;
    // A Max-Age of 0 or less, or a date already reached, asks for deletion. The cookie is still
    // handed out, because its domain, path and name are the key that Find needs.
    if (when <= now) {
      *deletes = true;
    } else {
      c->expires = when;
    }
  }
  if (p.discard) c->flags |= Cookie::DISCARD;
  *out = std::move(c);
  return STATUS_OK;
}

// Reads the older form as one cookie and the newer as a list. A cookie the rules refuse is told to
// the console and still answers STATUS_OK; an error status means that memory or the store failed.
// In a list, the cookies taken before an error stay set.
Status CookieStore::SetCookieHeader(const UrlParts& url, std::string_view header, bool cookie2, int64_t now,
                                    bool from_script, uint32_t marks) {
  auto take = [&](const Parsed& p, Text text) -> Status {
    if (HasControl(text)) {
      Tell(&url, "a cookie holding CR, LF or NUL was refused");
      return STATUS_OK;
    }
    Own<Cookie> c;
    const char* why = nullptr;
    bool deletes = false;
    RETURN_IF_ERROR(MakeCookie(url, p, cookie2, now, &c, &why, &deletes));
    if (why) {
      Tell(&url, why);
      return STATUS_OK;
    }
    if (deletes) {
      const int32_t at = Find(*c);
      // A script's deletion of an HttpOnly cookie is passed over silently. Remove hands the cookie
      // back, so it is freed here.
      if (at >= 0 && !(from_script && (cookies_.Get(at)->flags & Cookie::HTTP_ONLY))) delete cookies_.Remove(at);
      return STATUS_OK;
    }
    // The mask keeps the caller's marks from touching flags that came from the header.
    c->flags |= marks & Cookie::MARKS;
    return Store(std::move(c), from_script);
  };

  if (!cookie2) {
    // One cookie: "name=value" and attributes split at ";".
    Parsed p;
    size_t from = 0;
    bool first = true;
    while (from <= header.size()) {
      // Commas do not split here, which lets a date such as "Sun, 06 Nov 1994 08:49:37 GMT" stay
      // whole in Expires.
      size_t to = header.find(';', from);
      if (to == Text::npos) to = header.size();
      const Text param = Trim(header.substr(from, to - from));
      from = to + 1;
      const size_t eq = param.find('=');
      Attribute a;
      a.name = Trim(param.substr(0, eq));
      a.has_value = eq != Text::npos;
      if (a.has_value) a.value = Trim(param.substr(eq + 1));
      if (a.name.empty()) {
        // A header whose first part has no name sets nothing and reports nothing. Empty parts
        // further on, as in "a=1;;secure", are skipped.
        if (first) return STATUS_OK;
        continue;
      }
      TakePair(p, a, &first);
    }
    if (first) return STATUS_OK;
    return take(p, header);
  }

  // Several cookies split at ",", attributes at ";", values quoted or not.
  Own<char[]> scratch_block = MakeOwnArray<char>(header.size() + 1);
  // One byte more than the header is enough for the unquoted values together: each copied
  // character uses up at least one of the header.
  if (!scratch_block) return STATUS_NO_MEMORY;
  char* scratch = scratch_block.get();
  size_t used = 0;
  size_t i = 0;
  while (i < header.size()) {
    const size_t start = i;
    Parsed p;
    bool first = true;
    while (i < header.size()) {
      while (i < header.size() && IsSpace(header[i])) ++i;
      if (i >= header.size()) break;
      if (header[i] == ',') break;
      // Stray separators are stepped over here, which also consumes the ";" between attributes.
      if (header[i] == ';' || header[i] == '=') {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < header.size() && !IsSpace(header[end]) && header[end] != '=' && header[end] != ';' &&
             header[end] != ',')
        ++end;
      Attribute a;
      a.name = header.substr(i, end - i);
      i = end;
      // Looks past blanks for "=", so "a = 1" is one pair. Without one, i stays just after the
      // name and the attribute has no value.
      size_t look = i;
      while (look < header.size() && IsSpace(header[look])) ++look;
      if (look < header.size() && header[look] == '=') {
        i = look + 1;
        while (i < header.size() && IsSpace(header[i])) ++i;
        a.has_value = true;
        if (i < header.size() && header[i] == '"') {
          // A quoted value, its "\" escapes undone into the header-sized
          // scratch, which never moves while the header is read.
          size_t q = i + 1;
          char* to = scratch + used;
          size_t n = 0;
          while (q < header.size() && header[q] != '"') {
            // Drops the backslash and takes the next character as it is, so a\"b becomes a"b and
            // the escaped quote does not end the value. A backslash that ends the header is kept.
            if (header[q] == '\\' && q + 1 < header.size()) ++q;
            to[n++] = header[q++];
          }
          a.value = Text(to, n);
          used += n;
          // A quote that is not closed runs to the end of the header.
          i = q < header.size() ? q + 1 : q;
        } else {
          size_t v = i;
          while (v < header.size() && !IsSpace(header[v]) && header[v] != ';' && header[v] != ',') ++v;
          a.value = header.substr(i, v - i);
          i = v;
        }
      }
      TakePair(p, a, &first);
    }
    // The check for control characters gets this cookie's raw text, so a bad one does not refuse
    // its neighbours. Nothing between two commas sets nothing.
    if (!first) RETURN_IF_ERROR(take(p, header.substr(start, i - start)));
    if (i < header.size() && header[i] == ',') ++i;
  }
  return STATUS_OK;
}

Status CookieStore::SetCookiesFromHeaders(const UrlParts& url, const NameValueList& headers, int64_t now,
                                          uint32_t marks) {
  // Headers are taken in their order, so a later cookie with the same key replaces an earlier one.
  // Refused cookies do not stop the loop; an error does.
  for (const NameValueItem* item = headers.First(); item; item = headers.Next(item)) {
    const bool older = EqualsNoCase(item->Name(), "set-cookie");
    if (!older && !EqualsNoCase(item->Name(), "set-cookie2")) continue;
    RETURN_IF_ERROR(SetCookieHeader(url, item->Value(), !older, now, false, marks));
  }
  return STATUS_OK;
}

// Index of the first cookie whose domain is not below the given one, or the count when there is
// none. It depends on cookies_ staying sorted. ".example.com" and "example.com" are two separate
// runs.
int32_t CookieStore::LowerBound(std::string_view domain) const noexcept {
  int32_t low = 0, high = cookies_.GetCount();
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (Text(cookies_.Get(mid)->domain.CStr()) < domain) low = mid + 1;
    else high = mid;
  }
  return low;
}

// Domain, path and name together identify a cookie. The scan starts at the domain's run and stops
// where the run ends.
int32_t CookieStore::Find(const Cookie& key) const noexcept {
  const Text domain = key.domain.CStr();
  for (int32_t i = LowerBound(domain); i < cookies_.GetCount(); ++i) {
    const Cookie* c = cookies_.Get(i);
    if (Text(c->domain.CStr()) != domain) break;
    if (c->name.Compare(key.name.CStr()) == 0 && c->path.Compare(key.path.CStr()) == 0) return i;
  }
  return -1;
}

// Removes the cookie with the lowest last_used within one domain, or in the whole store when
// domain is null. Indexes held by the caller are out of date afterwards.
void CookieStore::DropLeastRecent(const char* domain) noexcept {
  int32_t from = 0, to = cookies_.GetCount();
  if (domain) {
    from = LowerBound(domain);
    for (to = from; to < cookies_.GetCount() && cookies_.Get(to)->domain.Compare(domain) == 0;) ++to;
  }
  int32_t oldest = -1;
  for (int32_t i = from; i < to; ++i)
    if (oldest < 0 || cookies_.Get(i)->last_used < cookies_.Get(oldest)->last_used) oldest = i;
  if (oldest >= 0) delete cookies_.Remove(oldest);
}

// Takes over the cookie and puts it in place of one with the same key, or inserts it. A script's
// attempt on an HttpOnly cookie is told to the console, frees the new cookie and answers
// STATUS_OK.
Status CookieStore::Store(Own<Cookie> cookie, bool from_script) {
  const int32_t at = Find(*cookie);
  if (from_script && (cookie->flags & Cookie::HTTP_ONLY)) {
    Tell(nullptr, "a script cannot set an HttpOnly cookie");
    return STATUS_OK;
  }
  cookie->last_used = ++sequence_;
  if (at >= 0) {
    Cookie* old = cookies_.Get(at);
    if (from_script && (old->flags & Cookie::HTTP_ONLY)) {
      Tell(nullptr, "a script cannot replace an HttpOnly cookie");
      return STATUS_OK;
    }
    // The replacement keeps the old creation stamp, and so its place among cookies of equal path
    // length in the header. Its domain is the same, so putting it at the same index keeps the sort
    // order.
    cookie->created = old->created;
    Cookie* released = cookie.release();
    RETURN_IF_ERROR(cookies_.Replace(at, released));
    delete old;
    return STATUS_OK;
  }
  cookie->created = ++sequence_;
  // Kept in domain order, so that a request looks only at the domains
  // its host lies in.
  const Text domain = cookie->domain.CStr();
  int32_t in_domain = 0;
  for (int32_t i = LowerBound(domain); i < cookies_.GetCount() && Text(cookies_.Get(i)->domain.CStr()) == domain; ++i)
    ++in_domain;
  // One removal is enough, as one cookie is added; dropping from a full domain also makes room in
  // the total. The text passed belongs to the new cookie, so it outlives the one dropped.
  if (in_domain >= COOKIE_MAX_PER_DOMAIN) DropLeastRecent(cookie->domain.CStr());
  else if (cookies_.GetCount() >= max_total_) DropLeastRecent(nullptr);
  // Searched again because a removal above may have shifted the indexes. The cookie goes to the
  // end of its domain's run.
  int32_t at_end = LowerBound(domain);
  while (at_end < cookies_.GetCount() && Text(cookies_.Get(at_end)->domain.CStr()) == domain) ++at_end;
  return cookies_.Insert(at_end, std::move(cookie));
}

// Collects the matching cookies in sent_, sorts them and writes them out. It changes the store
// too: expired cookies go, and those sent count as freshly used. When nothing matches, *out stays
// empty and the status is STATUS_OK.
Status CookieStore::BuildCookieHeader(const UrlParts& url, int64_t now, ByteString* out, int* cookie2_version,
                                      bool for_script, uint32_t* marks) {
  out->Clear();
  *cookie2_version = 0;
  if (marks) *marks = 0;
  const Text host = url.host.View();
  if (host.empty()) return STATUS_OK;
  // Done before gathering, so the loops below need no expiry test and the pointers they collect
  // stay valid.
  RemoveExpired(now);
  const bool https = url.scheme_name.View() == "https";
  const Text request_path = RequestPath(url);
  // Every domain a cookie for this host can have: the host and each
  // parent at a label boundary, each with and without a leading ".".
  int32_t count = 0;
  auto gather = [&](Text domain) -> Status {
    for (int32_t i = LowerBound(domain); i < cookies_.GetCount(); ++i) {
      Cookie* c = cookies_.Get(i);
      if (Text(c->domain.CStr()) != domain) break;
      if ((c->flags & Cookie::SECURE) && !https) continue;
      if (for_script && (c->flags & Cookie::HTTP_ONLY)) continue;
      if (!CookieGoesTo(*c, host) || !PathMatches(request_path, c->path.CStr())) continue;
      if (!c->ports.IsEmpty() && !PortListed(c->ports.CStr(), url.EffectivePort())) continue;
      // The buffer is a member kept between calls and grows 16, 32, 64. It holds borrowed
      // pointers; the cookies still belong to cookies_.
      if (count == sent_capacity_) {
        const int32_t capacity = sent_capacity_ ? sent_capacity_ * 2 : 16;
        Own<Cookie*[]> grown = MakeOwnArray<Cookie*>(static_cast<size_t>(capacity));
        if (!grown) return STATUS_NO_MEMORY;
        std::copy(sent_.get(), sent_.get() + count, grown.get());
        sent_ = std::move(grown);
        sent_capacity_ = capacity;
      }
      sent_[count++] = c;
    }
    return STATUS_OK;
  };
  ByteString dotted;
  RETURN_IF_ERROR(dotted.Set("."));
  RETURN_IF_ERROR(dotted.Append(host.data(), static_cast<int>(host.size())));
  const Text all_dotted(dotted.CStr(), host.size() + 1);
  RETURN_IF_ERROR(gather(host));
  for (size_t dot = 0; dot < all_dotted.size(); ++dot) {
    if (all_dotted[dot] != '.') continue;
    RETURN_IF_ERROR(gather(all_dotted.substr(dot)));
    if (dot > 0) RETURN_IF_ERROR(gather(all_dotted.substr(dot + 1)));
  }
  Cookie** sent = sent_.get();
  // Longer paths come first, and among equal lengths the cookie created earlier.
  const auto before = [](const Cookie* a, const Cookie* b) {
    const int la = a->path.Length(), lb = b->path.Length();
    return la != lb ? la > lb : a->created < b->created;
  };
  // Insertion keeps equal cookies in the order gathered without a scratch
  // buffer outside the allocator; a host sends few cookies.
  for (Cookie** it = sent; it != sent + count; ++it)
    std::rotate(std::upper_bound(sent, it, *it, before), it, it + 1);
  auto part = [&](const char* text, int n = -1) -> Status {
    if (!out->IsEmpty()) RETURN_IF_ERROR(out->Append("; "));
    return out->Append(text, n);
  };
  for (int32_t i = 0; i < count; ++i) {
    Cookie* c = sent[i];
    // Sending counts as use, which keeps a cookie in demand from being the first one dropped.
    c->last_used = ++sequence_;
    if (marks) *marks |= c->flags & Cookie::MARKS;
    // Becomes 1 as soon as one cookie sent has a version other than 1, the older form's 0
    // included; otherwise it stays 0.
    if (c->version != 1) *cookie2_version = 1;
    // "$Version" is written once, at the front, and takes its number from the first cookie in
    // sorted order.
    if (i == 0 && c->version > 0) {
      char digits[DECIMAL_TEXT_SIZE];
      FormatDecimal(c->version, digits);
      RETURN_IF_ERROR(part("$Version="));
      RETURN_IF_ERROR(out->Append(digits));
    }
    RETURN_IF_ERROR(part(c->name.CStr()));
    if (!(c->flags & Cookie::NO_VALUE)) {
      RETURN_IF_ERROR(out->AppendChar('='));
      const Text value = c->value.CStr();
      const bool escape = c->version > 0 && std::any_of(value.begin(), value.end(), [](char ch) { return !IsWordChar(ch); });
      for (char ch : value) {
        if (escape && (ch == '"' || ch == '\\')) RETURN_IF_ERROR(out->AppendChar('\\'));
        RETURN_IF_ERROR(out->AppendChar(ch));
      }
    }
    // The "$" attributes belong to the newer form; an older cookie is sent as its name and value
    // alone.
    if (c->version == 0) continue;
    if (c->flags & Cookie::PATH_GIVEN) {
      RETURN_IF_ERROR(part("$Path=\""));
      RETURN_IF_ERROR(out->Append(c->path.CStr()));
      RETURN_IF_ERROR(out->AppendChar('"'));
    }
    if (c->domain.CStr()[0] == '.') {
      RETURN_IF_ERROR(part("$Domain=\""));
      // Leaves out the dot that MakeCookie added when the header had none, so the server gets its
      // Domain back with or without the dot it wrote.
      RETURN_IF_ERROR(out->Append(c->domain.CStr() + ((c->flags & Cookie::DOMAIN_DOT_GIVEN) ? 0 : 1)));
      RETURN_IF_ERROR(out->AppendChar('"'));
    }
    if (c->flags & Cookie::PORT_GIVEN) {
      RETURN_IF_ERROR(part("$Port=\""));
      RETURN_IF_ERROR(out->Append(c->ports.CStr()));
      RETURN_IF_ERROR(out->AppendChar('"'));
    } else if (c->flags & Cookie::PORT_BARE) {
      RETURN_IF_ERROR(part("$Port"));
    }
  }
  return STATUS_OK;
}

// Walks backwards, so a removal does not shift the cookies still to be looked at. An expiry of 0
// marks a cookie without a date, which stays.
void CookieStore::RemoveExpired(int64_t now) noexcept {
  for (int32_t i = cookies_.GetCount() - 1; i >= 0; --i) {
    const Cookie* c = cookies_.Get(i);
    if (c->expires != 0 && c->expires <= now) delete cookies_.Remove(i);
  }
}

// Finds the child of that name or makes it; a null parent means the list of top domains. Null is
// returned when memory runs out. The new node is linked after nodes_ has taken it, so a failure
// leaves no link to a freed node.
CookieNode* CookieStore::Node(CookieNode* parent, Text name) {
  CookieNode** first = parent ? &parent->first_child_ : &top_domains_;
  for (CookieNode* node = *first; node; node = node->next_sibling_)
    if (node->Name() == name) return node;
  Own<CookieNode> made = MakeOwn<CookieNode>();
  if (!made || made->name_.Set(name.data(), static_cast<int>(name.size())).IsError()) return nullptr;
  CookieNode* node = made.get();
  if (nodes_.Add(std::move(made)).IsError()) return nullptr;
  node->parent_ = parent;
  node->next_sibling_ = *first;
  *first = node;
  return node;
}

Status CookieStore::GiveNodes(Cookie* cookie) {
  // Node 0 is the top of every path.
  CookieNode* node = nodes_.Get(0);
  Text path = cookie->path.CStr();
  while (!path.empty()) {
    if (path.front() == '/') path.remove_prefix(1);
    const size_t end = std::min(path.find('/'), path.size());
    // Empty steps make no node, so "/a" and "/a/" share one.
    if (end > 0) node = Node(node, path.substr(0, end));
    if (!node) return STATUS_NO_MEMORY;
    path.remove_prefix(end);
  }
  cookie->path_node = node;
  Text domain = cookie->domain.CStr();
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  node = nullptr;
  while (!domain.empty()) {
    const size_t dot = domain.rfind('.');
    const Text label = dot == Text::npos ? domain : domain.substr(dot + 1);
    node = Node(node, label);
    if (!node) return STATUS_NO_MEMORY;
    domain.remove_suffix(dot == Text::npos ? domain.size() : label.size() + 1);
  }
  cookie->domain_node = node;
  return STATUS_OK;
}

// Builds the trees anew and fills out with pointers to cookies the store still owns. Nodes from an
// earlier listing are destroyed here, so pointers to them must not be kept. Expired cookies are
// left out but not removed.
Status CookieStore::ListCookies(CookieList* out, const char* host, const char* path, int64_t now) {
  out->Clear();
  // Cleared before the nodes go, so that a cookie filtered out below, or not reached after an
  // error, holds no pointer to a destroyed node.
  for (Cookie* c : cookies_) c->path_node = c->domain_node = nullptr;
  nodes_.Destroy();
  top_domains_ = nullptr;
  Own<CookieNode> top = MakeOwn<CookieNode>();
  if (!top) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(nodes_.Add(std::move(top)));
  for (Cookie* c : cookies_) {
    if (c->expires != 0 && c->expires <= now) continue;
    if (host) {
      // The host's domain or one below it, at a label boundary.
      Text d = c->domain.CStr();
      if (d.front() == '.') d.remove_prefix(1);
      const Text h = host;
      if (d != h && !(EndsWith(d, h) && d.size() > h.size() && d[d.size() - h.size() - 1] == '.')) continue;
    }
    // A plain text prefix, unlike PathMatches: "/a" lists "/ab" as well.
    if (path && !StartsWith(c->path.CStr(), path)) continue;
    RETURN_IF_ERROR(GiveNodes(c));
    RETURN_IF_ERROR(out->Add(c));
  }
  return STATUS_OK;
}

static bool SameAscii(Text narrow, std::u16string_view wide) {
  if (narrow.size() != wide.size()) return false;
  for (size_t i = 0; i < wide.size(); ++i)
    if (AsciiToLower16(wide[i]) != static_cast<char16_t>(AsciiToLower(narrow[i]))) return false;
  return true;
}

// The domain must match whole; a leading dot is ignored on both sides, so "example.com" deletes
// both stored forms. An empty path or name matches whatever the cookie has. Domain and path ignore
// ASCII case, the name does not. STATUS_ERROR means that nothing was deleted.
Status CookieStore::DeleteCookies(std::u16string_view domain, std::u16string_view path, std::u16string_view name) {
  if (!domain.empty() && domain.front() == u'.') domain.remove_prefix(1);
  if (!path.empty() && path.front() == u'/') path.remove_prefix(1);
  bool any = false;
  for (int32_t i = cookies_.GetCount() - 1; i >= 0; --i) {
    const Cookie* c = cookies_.Get(i);
    Text d = c->domain.CStr();
    if (!d.empty() && d.front() == '.') d.remove_prefix(1);
    if (!SameAscii(d, domain)) continue;
    Text p = c->path.CStr();
    if (!p.empty() && p.front() == '/') p.remove_prefix(1);
    if (p.size() < path.size() || !SameAscii(p.substr(0, path.size()), path)) continue;
    // The prefix must end at a folder: "a" covers "a" and "a/b" but not "ab". A path given with a
    // final "/" already ends at one.
    if (!path.empty() && p.size() > path.size() && path.back() != u'/' && p[path.size()] != '/') continue;
    if (!name.empty()) {
      const Text n = c->name.CStr();
      if (n.size() != name.size() || !std::equal(n.begin(), n.end(), name.begin(),
                                                 [](char a, char16_t b) { return static_cast<char16_t>(a) == b; }))
        continue;
    }
    delete cookies_.Remove(i);
    any = true;
  }
  return any ? STATUS_OK : STATUS_ERROR;
}

Status CookieStore::Save(RecordFileIo* io, int64_t now) const {
  RecordFile file;
  // In the order they were made, which loading gives them again: it orders
  // cookies of equal path length in the Cookie header.
  const int32_t count = cookies_.GetCount();
  // Room for at least one, so that an empty store does not ask for an array of no elements.
  Own<const Cookie*[]> order = MakeOwnArray<const Cookie*>(static_cast<size_t>(count > 0 ? count : 1));
  if (!order) return STATUS_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) order[i] = cookies_.Get(i);
  std::sort(order.get(), order.get() + count, [](const Cookie* a, const Cookie* b) { return a->created < b->created; });
  RETURN_IF_ERROR(file.OpenForWriting(io, FILE_APP_VERSION, 1, 4));
  for (int32_t i = 0; i < count; ++i) {
    const Cookie* c = order[i];
    // Session cookies and expired ones are not written.
    if (c->IsSession() || c->expires <= now) continue;
    FileRecord record(TAG_COOKIE, file);
    // Each write runs if the ones before it succeeded, so status keeps the first failure.
    Status status = record.WriteStringRecord(TAG_NAME, c->name.CStr(), c->name.Length());
    if (status.IsOk()) status = record.WriteStringRecord(TAG_VALUE, c->value.CStr(), c->value.Length());
    if (status.IsOk()) status = record.WriteStringRecord(TAG_DOMAIN, c->domain.CStr(), c->domain.Length());
    if (status.IsOk()) status = record.WriteStringRecord(TAG_PATH, c->path.CStr(), c->path.Length());
    if (status.IsOk() && !c->ports.IsEmpty())
      status = record.WriteStringRecord(TAG_PORTS, c->ports.CStr(), c->ports.Length());
    if (status.IsOk()) status = record.WriteInt64Record(TAG_EXPIRES, c->expires);
    if (status.IsOk()) status = record.WriteIntRecord(TAG_VERSION, c->version);
    if (status.IsOk()) status = record.WriteIntRecord(TAG_FLAGS, static_cast<int32_t>(c->flags & Cookie::STORED_FLAGS));
    if (status.IsOk()) status = record.WriteInto(file);
    if (status.IsError()) {
      // The result of closing is ignored here so that the caller gets the error that stopped the
      // writing.
      file.Close().Ignore();
      return status;
    }
  }
  return file.Close();
}

// A CR, LF or NUL marks the record as bad through ok and is no error of its own. The length is
// passed along so that a NUL inside the text is seen.
static Status ReadText(const StoreFields& record, uint32_t tag, ByteString& out, bool* ok) {
  RETURN_IF_ERROR(ReadStoreText(record, tag, &out, ok));
  if (HasControl(Text(out.CStr(), out.Length()))) *ok = false;
  return STATUS_OK;
}

Status CookieStore::Load(RecordFileIo* io, int64_t now) {
  static constexpr StoreFileTexts TEXTS = {"The cookie file is of another version", "A damaged cookie record was skipped",
                                           "A cookie record that breaks the rules was skipped"};
  // The lambda runs for the cookie records found. It applies the limits that hold for headers,
  // since the rest of the store counts on a domain and a path that are not empty.
  return ReadStoreRecords(io, FILE_APP_VERSION, 1u << TAG_COOKIE, MAX_RECORD_BYTES, TEXTS,
                          [&](uint32_t, const StoreFields& record) -> Status {
    Own<Cookie> c = MakeOwn<Cookie>();
    if (!c) return STATUS_NO_MEMORY;
    // Name, domain and path must be there. A record without ports is normal, as Save leaves out
    // empty ones.
    bool ok = record.Has(TAG_NAME) && record.Has(TAG_DOMAIN) && record.Has(TAG_PATH);
    RETURN_IF_ERROR(ReadText(record, TAG_NAME, c->name, &ok));
    RETURN_IF_ERROR(ReadText(record, TAG_VALUE, c->value, &ok));
    RETURN_IF_ERROR(ReadText(record, TAG_DOMAIN, c->domain, &ok));
    RETURN_IF_ERROR(ReadText(record, TAG_PATH, c->path, &ok));
    RETURN_IF_ERROR(ReadText(record, TAG_PORTS, c->ports, &ok));
    c->expires = record.Int64(TAG_EXPIRES);
    c->version = record.Int(TAG_VERSION);
    c->flags = static_cast<uint32_t>(record.Int(TAG_FLAGS)) & Cookie::STORED_FLAGS;
    if (!ok || c->name.IsEmpty() || c->domain.IsEmpty() || c->path.IsEmpty() || c->version < 0 ||
        c->name.Length() + c->value.Length() > COOKIE_MAX_BYTES ||
        (!c->ports.IsEmpty() && !PortListValid(c->ports.CStr())))
      return STATUS_BAD_FORMAT;
    // A cookie that expired since it was saved is passed over without being treated as damaged.
    if (c->IsSession() || c->expires <= now) return STATUS_OK;
    // Storing gives a fresh creation stamp, so the order of records in the file becomes the order
    // of creation. It is not a script's call, so HttpOnly cookies are accepted.
    return Store(std::move(c), false);
  });
}

// Writes the domain without its leading dot and returns its length without the terminator. The
// text fits whole or not at all: "example.com" needs 12 units, and with fewer the buffer holds an
// empty text and 0 is returned.
size_t CookieDomainText(const Cookie& cookie, uni_char* buffer, size_t size) noexcept {
  if (!buffer || size == 0) return 0;
  Text d = cookie.domain.CStr();
  if (!d.empty() && d.front() == '.') d.remove_prefix(1);
  if (d.size() > size - 1) {
    buffer[0] = 0;
    return 0;
  }
  // Goes through unsigned char so that a byte above 0x7F is not sign-extended into another
  // character.
  for (size_t i = 0; i < d.size(); ++i) buffer[i] = static_cast<uni_char>(static_cast<unsigned char>(d[i]));
  buffer[d.size()] = 0;
  return d.size();
}

// Walks from the deepest label up to the top, which gives the normal written order. The first pass
// measures: "www", "example" and "com" make 3 + 8 + 4 = 15 with the dots. Nothing is written
// before the size is known to fit. A null node gives an empty text.
size_t CookieDomainText(const CookieNode* domain, uni_char* buffer, size_t size) noexcept {
  if (!buffer || size == 0) return 0;
  size_t length = 0;
  for (const CookieNode* node = domain; node; node = node->Parent())
    length += node->Name().size() + (node == domain ? 0 : 1);
  if (length > size - 1) {
    buffer[0] = 0;
    return 0;
  }
  size_t at = 0;
  for (const CookieNode* node = domain; node; node = node->Parent()) {
    if (node != domain) buffer[at++] = u'.';
    for (char c : node->Name()) buffer[at++] = static_cast<uni_char>(static_cast<unsigned char>(c));
  }
  buffer[at] = 0;
  return at;
}

void ReportCookieProblem(const UrlParts* url, const char* why) noexcept { Tell(url, why); }
