// Matches arbitrary certificate names against arbitrary hosts. The first
// byte picks wildcards; the rest is "host\npattern". A match names the very
// host: the pattern, lower-cased, is the host's name, or "*." and its
// parent domain's name. Names with a NUL or outside host syntax never match.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/security/cert/cert_host_names.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_service.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  }
  return out;
}

bool Ascii(std::string_view text) {
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  UrlService service;
  if (service.Init().IsError()) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t cut = text.find('\n');
  if (cut == std::string_view::npos) return 0;
  std::string_view host_name = text.substr(0, cut);
  std::string_view pattern = text.substr(cut + 1);
  UrlHost* host = nullptr;
  if (service.GetHost(host_name, true, &host).IsError() || host == nullptr) return 0;
  bool wildcards = data[0] & 1;
  CertHostNames names(&service);
  bool match = names.MatchName(pattern, host, wildcards);
  if (match) {
    Check(pattern.find('\0') == std::string_view::npos);
    std::string_view name(host->Name().CStr(), size_t(host->Name().Length()));
    if (Ascii(pattern)) {
      if (wildcards && pattern.substr(0, 2) == "*.") {
        size_t dot = name.find('.');
        Check(dot != std::string_view::npos && name.substr(dot + 1) == Lower(pattern.substr(2)));
      } else {
        Check(name == Lower(pattern));
      }
    }
  }
  // As the one DNS name of a certificate it decides alone (address hosts
  // go by address entries, of which there are none).
  uint8_t address[16];
  bool is_address = CertParseAddressLiteral(std::string_view(host->Name().CStr(), size_t(host->Name().Length())), address) != 0;
  bool by_name = names.MatchName(pattern, host, true);
  if (CertHostNames::AddName(names.DnsNames(), reinterpret_cast<const uint8_t*>(pattern.data()), pattern.size()) == 0) {
    Check(names.MatchHost(host) == (by_name && !is_address));
  }
  return 0;
}
