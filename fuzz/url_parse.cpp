// URL names from pages, typed text and headers: a reference is resolved on a
// base (the input's first line, when it has two); every name that parses
// builds a name that parses back to the same name, within the limits, and
// the forms shown to people never carry the password.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/url/model/host_ace.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckRoundTrip(const UrlSchemeTable& schemes, const UrlParts& parts) {
  fuzz::Check(static_cast<size_t>(parts.host.Length()) <= URL_MAX_HOST_BYTES);
  ByteString name;
  fuzz::Check(BuildUrlName(parts, URL_FORM_REQUEST, true, &name).IsOk());
  fuzz::Check(static_cast<size_t>(name.Length()) <= URL_MAX_NAME_BYTES);
  UrlParts again;
  fuzz::Check(ParseUrlName(schemes, std::string_view(name.CStr(), name.Length()), nullptr, &again).IsOk());
  ByteString rebuilt;
  fuzz::Check(BuildUrlName(again, URL_FORM_REQUEST, true, &rebuilt).IsOk());
  fuzz::Check(std::strcmp(name.CStr(), rebuilt.CStr()) == 0);
  fuzz::Check(again.type == parts.type);

  if (!parts.password.IsEmpty()) {
    ByteString prefix;
    for (int form : {URL_FORM_MASKED, URL_FORM_NO_PASSWORD, URL_FORM_NO_CREDENTIALS}) {
      prefix.Clear();
      fuzz::Check(AppendUrlPrefix(parts, form, &prefix).IsOk());
      const char* at = std::strstr(prefix.CStr(), "://");
      // The password would follow the user's ":" before the last "@".
      if (at && form != URL_FORM_MASKED) {
        const std::string_view authority(at + 3);
        const size_t last_at = authority.rfind('@');
        fuzz::Check(last_at == std::string_view::npos ||
                    authority.substr(0, last_at).find(':') == std::string_view::npos);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  UrlSchemeTable schemes;
  UrlParts base;
  const UrlParts* base_parts = nullptr;
  std::string_view reference = input;
  if (newline != std::string_view::npos) {
    if (ParseUrlName(schemes, input.substr(0, newline), nullptr, &base).IsOk()) {
      CheckRoundTrip(schemes, base);
      base_parts = &base;
    }
    reference = input.substr(newline + 1);
  }
  UrlParts parts;
  const Status status = ParseUrlName(schemes, reference, base_parts, &parts);
  if (status.IsOk()) CheckRoundTrip(schemes, parts);
  return 0;
}
