/*
 * Turns host spellings into one key form and compares hosts with such keys. ScanHostKey holds the
 * grammar that NormaliseHostKey and IsNormalisedHostKey share, and FoldHostChar is the one case
 * rule, also used by HostKeyMatches. FindUrlHost stands apart: it cuts the host out of a URL text
 * without checking its characters.
 */
#include "core/prefs/host/host_name.h"

#include "core/base/unicode/uni_case.h"
#include "core/base/strings/uni_cstring.h"

PrefHostSource::~PrefHostSource() = default;

namespace {

bool IsHostNameChar(uni_char c) noexcept {
  if (c >= u'a' && c <= u'z') return true;
  if (c >= u'A' && c <= u'Z') return true;
  if (c >= u'0' && c <= u'9') return true;
  if (c == u'-' || c == u'_' || c == u'.') return true;
  // Unicode host names are kept as they are (lower-cased); white space and
  // the specials stay out.
  return c >= 0xA0 && c != 0xFEFF && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000;
}

// ASCII capitals are folded by arithmetic, "A" (65) to "a" (97); UniToLower is asked only from
// 0x80 on.
uni_char FoldHostChar(uni_char c) noexcept {
  if (c >= u'A' && c <= u'Z') return static_cast<uni_char>(c + 32);
  return c < 0x80 ? c : UniToLower(c);
}

// Length of the name part and whether the whole text is an acceptable key.
bool ScanHostKey(const uni_char* host, int32_t* name_length, int32_t* total_length) noexcept {
  if (!host) return false;
  int32_t i = 0;
  bool label_empty = true;
  for (; host[i] && host[i] != u':'; ++i) {
    uni_char c = host[i];
    if (!IsHostNameChar(c)) return false;
    if (c == u'.') {
      // No character since the last dot means an empty label, so ".com" and "a..com" are refused.
      if (label_empty) return false;
      label_empty = true;
    } else {
      label_empty = false;
    }
    if (i >= HOST_KEY_MAX_LENGTH) return false;
  }
  int32_t name_end = i;
  if (name_end == 0) return false;
  // One trailing dot is the fully qualified spelling of the same host.
  if (host[name_end - 1] == u'.') --name_end;
  if (name_end == 0 || host[name_end - 1] == u'.') return false;
  if (host[i] == u':') {
    ++i;
    int32_t port = 0;
    int32_t digits = 0;
    for (; host[i]; ++i, ++digits) {
      // The limit of five digits keeps port at 99999 or less, so it cannot overflow before the
      // range test below.
      if (host[i] < u'0' || host[i] > u'9' || digits >= 5) return false;
      port = port * 10 + (host[i] - u'0');
    }
    if (digits == 0 || port < 1 || port > 65535) return false;
  }
  // The limit covers the port as well: a name of 255 characters with ":65535" makes 261 and is
  // refused.
  if (i > HOST_KEY_MAX_LENGTH) return false;
  *name_length = name_end;
  *total_length = i;
  return true;
}

}  // namespace

Status NormaliseHostKey(const uni_char* host, UniString* out) {
  int32_t name_length = 0;
  int32_t total = 0;
  if (!ScanHostKey(host, &name_length, &total)) return STATUS_BAD_FORMAT;
  // For "Example.COM.:8080" the name length is 11 and the total 17. name_end moves past the dot to
  // 12, which leaves 5 characters of port, and the key becomes "example.com:8080".
  int32_t name_end = name_length;
  while (host[name_end] && host[name_end] != u':') ++name_end;  // past a dropped dot
  int32_t port_length = total - name_end;
  uni_char* buffer = out->ReserveBuffer(name_length + port_length);
  if (!buffer) return STATUS_NO_MEMORY;
  for (int32_t i = 0; i < name_length; ++i) buffer[i] = FoldHostChar(host[i]);
  for (int32_t i = 0; i < port_length; ++i) buffer[name_length + i] = host[name_end + i];
  buffer[name_length + port_length] = 0;
  return STATUS_OK;
}

bool IsNormalisedHostKey(const uni_char* host) noexcept {
  int32_t name_length = 0;
  int32_t total = 0;
  if (!ScanHostKey(host, &name_length, &total)) return false;
  // The scan accepts a trailing dot but does not count it in the name, so it has to be refused
  // here.
  if (host[name_length] == u'.') return false;
  for (int32_t i = 0; i < name_length; ++i)
    if (FoldHostChar(host[i]) != host[i]) return false;
  return true;
}

// Only the host is folded, so the key must already be normalised; a key with capitals would not
// match.
bool HostKeyMatches(const uni_char* key, const uni_char* host) noexcept {
  if (!key || !host) return false;
  int32_t i = 0;
  for (; key[i] && host[i]; ++i)
    if (key[i] != FoldHostChar(host[i])) {
      // "host." matches "host", with or without a port after it.
      return host[i] == u'.' && (host[i + 1] == 0 || host[i + 1] == u':') &&
             UniStrEquals(key + i, host + i + 1);
    }
  // The key ran out first and a single dot is left, as with "a.com" and "a.com.". A dot before a
  // port is handled in the loop, where the key has ":" at that place.
  if (!key[i] && host[i] == u'.' && !host[i + 1]) return true;
  return !key[i] && !host[i];
}

void FindUrlHost(const uni_char* url, const uni_char** start, int32_t* length) noexcept {
  *start = url;
  *length = 0;
  if (!url) return;
  const uni_char* p = url;
  while (*p && *p != u':' && *p != u'/' && *p != u'?' && *p != u'#') ++p;
  // Without "//" after the scheme there is no host: "mailto:x" answers length 0.
  if (*p != u':' || p[1] != u'/' || p[2] != u'/') return;
  const uni_char* authority = p + 3;
  const uni_char* end = authority;
  while (*end && *end != u'/' && *end != u'\\' && *end != u'?' && *end != u'#') ++end;
  const uni_char* host = authority;
  for (const uni_char* q = authority; q < end; ++q)
    if (*q == u'@') host = q + 1;
  const uni_char* host_end = host;
  while (host_end < end && *host_end != u':') ++host_end;
  *start = host;
  *length = static_cast<int32_t>(host_end - host);
}
