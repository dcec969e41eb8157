/*
 * Decides whether the names collected from a server certificate stand for the host of a
 * connection. MatchHost first tries to read the host's name as a literal address; if that works,
 * just the address entries count, compared byte by byte. Other hosts go through MatchName, which
 * checks a name's syntax, looks up its host entry and compares pointers. The lists must be filled
 * before the match, and the matched name lasts until the next MatchHost.
 */
#include "core/security/cert/cert_host_names.h"

#include <cstring>

#include "core/base/strings/integer_text.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_service.h"

namespace {

// Borrows the array's bytes, so the array must outlive the view. The length is carried along,
// which keeps an embedded NUL visible to the syntax check instead of cutting the name there.
std::string_view View(const ByteArray& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.Data()), bytes.Length());
}

// The unsigned parameter matters: as a signed char, bytes from 0x80 up would be negative and fail
// the last test.
bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c >= 0x80;
}

// Labels of name bytes (beyond ASCII for international names, which the
// look-up converts) parted by single dots; answers the label count, 0 when
// the name is no host name.
int HostSyntaxLabels(std::string_view name) {
  if (name.empty()) return 0;
  int labels = 1;
  size_t label_length = 0;
  for (char ch : name) {
    if (ch == '.') {
      // Refuses a leading dot and an empty label: in "a..b" the second dot comes with a length of
      // 0.
      if (label_length == 0) return 0;
      ++labels;
      label_length = 0;
    } else if (IsNameByte(static_cast<unsigned char>(ch))) {
      ++label_length;
    } else {
      return 0;
    }
  }
  return label_length == 0 ? 0 : labels;
}

size_t ParseIpv4(std::string_view name, uint8_t* out) {
  int part = 0;
  size_t start = 0;
  for (;;) {
    // Stops a fifth part before it could be written past the four bytes.
    if (part == 4) return 0;
    size_t end = name.find('.', start);
    std::string_view digits = name.substr(start, end == std::string_view::npos ? name.size() - start : end - start);
    if (digits.empty() || digits.size() > 3) return 0;
    int value = 0;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') return 0;
      value = value * 10 + (ch - '0');
    }
    if (value > 255) return 0;
    out[part++] = uint8_t(value);
    if (end == std::string_view::npos) return part == 4 ? 4 : 0;
    start = end + 1;
  }
}

// Groups of up to four hex digits, one "::" standing for the zero groups it
// leaves out; a dotted IPv4 tail counts as two groups.
size_t ParseIpv6(std::string_view name, uint8_t* out) {
  uint16_t groups[8] = {};
  int count = 0;
  // -1 means no "::" so far; 0 is a real position, the one of a leading "::".
  int gap = -1;
  size_t i = 0;
  if (name.substr(0, 2) == "::") {
    gap = 0;
    i = 2;
  } else if (!name.empty() && name[0] == ':') {
    return 0;
  }
  while (i < name.size()) {
    if (count == 8) return 0;
    size_t end = name.find(':', i);
    std::string_view group = name.substr(i, end == std::string_view::npos ? name.size() - i : end - i);
    if (group.find('.') != std::string_view::npos) {
      uint8_t v4[4];
      // The dotted tail must be the last group and needs two free places, so at most six groups
      // may stand before it.
      if (end != std::string_view::npos || count > 6 || ParseIpv4(group, v4) != 4) return 0;
      groups[count++] = uint16_t(v4[0] << 8 | v4[1]);
      groups[count++] = uint16_t(v4[2] << 8 | v4[3]);
      break;
    }
    if (group.empty() || group.size() > 4) return 0;
    uint32_t value = 0;
    for (char ch : group) {
      int digit = HexDigitValue(uni_char(static_cast<unsigned char>(ch)));
      if (digit < 0) return 0;
      value = value << 4 | uint32_t(digit);
    }
    groups[count++] = uint16_t(value);
    if (end == std::string_view::npos) break;
    i = end + 1;
    if (i < name.size() && name[i] == ':') {
      // A second "::" is refused, as the zeros could not be shared out between the two.
      if (gap >= 0) return 0;
      gap = count;
      ++i;
    } else if (i == name.size()) {
      return 0;  // a single trailing ":"
    }
  }
  // Without "::" all eight groups must be written out; with it at most seven, so it stands for one
  // zero group or more.
  if (gap < 0 ? count != 8 : count > 7) return 0;
  uint16_t full[8] = {};
  int tail = gap < 0 ? 0 : count - gap;
  // Groups after the gap move to the end. "2001:db8::1" has count 3 and gap 2, so head is 2, tail
  // is 1 and the last group lands in full[7].
  int head = gap < 0 ? count : gap;
  for (int k = 0; k < head; ++k) full[k] = groups[k];
  for (int k = 0; k < tail; ++k) full[8 - tail + k] = groups[head + k];
  for (int k = 0; k < 8; ++k) {
    out[2 * k] = uint8_t(full[k] >> 8);
    out[2 * k + 1] = uint8_t(full[k]);
  }
  return 16;
}

}  // namespace

size_t CertParseAddressLiteral(std::string_view name, uint8_t out[16]) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    return ParseIpv6(name.substr(1, name.size() - 2), out);
  }
  if (name.find(':') != std::string_view::npos) return ParseIpv6(name, out);
  return ParseIpv4(name, out);
}

CertHostNames::~CertHostNames() = default;

void CertHostNames::Clear() {
  dns_names_.Destroy();
  ip_addresses_.Destroy();
  common_names_.Destroy();
  server_name_ext_.Free();
}

int CertHostNames::AddName(NameList& list, const uint8_t* text, size_t length) {
  Own<ByteArrayRecord> name = MakeOwn<ByteArrayRecord>();
  // An empty name skips Set, so text may be null then; it is still added as an empty record, which
  // MatchName refuses.
  if (!name || (length != 0 && name->Set(text, length) != STATUS_OK)) return -2;
  return list.Add(std::move(name)).IsOk() ? 0 : -2;
}

// Null also covers a name without an entry. That is a plain mismatch, since the connection's host
// already has its entry.
UrlHost* CertHostNames::Lookup(std::string_view name) {
  UrlHost* found = nullptr;
  if (service_ == nullptr || service_->GetHost(name, false, &found) != STATUS_OK) return nullptr;
  return found;
}

// The host's name must be a literal address, as MatchHost has checked; a size of 0 would equal an
// empty entry. Comparing sizes first keeps a four-byte host from matching a sixteen-byte entry.
bool CertHostNames::MatchAddress(UrlHost* host) {
  uint8_t address[16];
  const std::string_view name(host->Name().CStr(), size_t(host->Name().Length()));
  size_t size = CertParseAddressLiteral(name, address);
  for (ByteArrayRecord* entry : ip_addresses_) {
    if (entry->Length() == size && std::memcmp(entry->Data(), address, size) == 0) {
      return matched_name_.SetFrom8(name.data(), int(name.size())).IsOk();
    }
  }
  return false;
}

bool CertHostNames::MatchHost(UrlHost* host) {
  matched_name_.Set(nullptr).Ignore();  // emptying keeps the buffer
  if (host == nullptr) return false;
  uint8_t address[16];
  // Address hosts end here, so a DNS or common name spelling out the same address does not count.
  if (CertParseAddressLiteral(std::string_view(host->Name().CStr(), size_t(host->Name().Length())), address)) {
    return MatchAddress(host);
  }
  auto matched = [&](const ByteArray& name) {
    if (!MatchName(View(name), host, true)) return false;
    // Widened byte by byte: the name is plain ASCII once it matched.
    return matched_name_.SetFrom8(reinterpret_cast<const char*>(name.Data()), int(name.Length())).IsOk();
  };
  for (ByteArrayRecord* name : dns_names_) {
    if (matched(*name)) return true;
  }
  // The subject's names only stand for a certificate without DNS names.
  if (dns_names_.GetCount() != 0) return false;
  if (matched(server_name_ext_)) return true;
  for (ByteArrayRecord* name : common_names_) {
    if (matched(*name)) return true;
  }
  return false;
}

bool CertHostNames::MatchName(std::string_view pattern, UrlHost* host, bool wildcards_allowed) {
  if (pattern.empty() || host == nullptr || host->SplitLabels() == 0) return false;
  uint8_t address[16];
  if (CertParseAddressLiteral(std::string_view(host->Name().CStr(), size_t(host->Name().Length())), address)) {
    return false;
  }
  // With wildcards switched off a "*" pattern also comes this way and fails the syntax check.
  if (pattern.find('*') == std::string_view::npos || !wildcards_allowed) {
    if (HostSyntaxLabels(pattern) == 0) return false;
    UrlHost* named = Lookup(pattern);
    return named != nullptr && named == host;
  }
  // Only a whole first label, before a name of two labels or more: no
  // partial labels, no wildcard over a top-level domain.
  if (pattern.substr(0, 2) != "*.") return false;
  std::string_view rest = pattern.substr(2);
  // "*.com" leaves one label and is refused. A further "*" in the rest is no name byte and gives
  // 0.
  if (HostSyntaxLabels(rest) < 2) return false;
  UrlHost* parent = host->GetParentDomain();
  if (parent == nullptr) return false;
  UrlHost* named = Lookup(rest);
  return named != nullptr && named == parent;
}
