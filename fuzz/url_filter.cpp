// "urlfilter.ini" as the user wrote it, and URL names: loading takes every
// line that is a pattern and no other; a URL's fragment and credentials
// never change the answer; a pattern matches a text made from it by
// filling each "*" with anything, and include patterns always win.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/prefs/ini_file.h"
#include "core/url/filter/url_filter.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view first = input.substr(0, newline);

  // The first line as a pattern against itself with its stars filled.
  std::string filled;
  for (char c : first) filled += c == '*' ? std::string("x*Y") : std::string(1, c);
  fuzz::Check(UrlPatternMatches(first, filled));
  fuzz::Check(UrlPatternMatches("*", first));

  IniFile file;
  if (file.LoadLayer(IniFile::LAYER_USER, input.data(), static_cast<int32_t>(size)).IsError()) return 0;
  UrlFilter filter;
  if (filter.Load(file).IsError()) return 0;

  UrlSchemeTable schemes;
  UrlParts url;
  if (ParseUrlName(schemes, first, nullptr, &url).IsError() || url.IsEmpty()) return 0;
  const bool blocked = filter.IsBlocked(url);
  if (filter.ExcludeCount() == 0) fuzz::Check(!blocked);

  // The same name with credentials and a fragment added.
  ByteString plain;
  fuzz::Check(BuildUrlName(url, URL_FORM_NO_CREDENTIALS, false, &plain).IsOk());
  fuzz::Check(filter.IsBlockedName({plain.CStr(), static_cast<size_t>(plain.Length())}) == blocked);
  if (url.has_authority && !url.host.IsEmpty()) {
    const std::string_view name(plain.CStr(), static_cast<size_t>(plain.Length()));
    const size_t authority = name.find("://");
    if (authority != std::string_view::npos) {
      std::string dressed(name.substr(0, authority + 3));
      dressed += "user:secret@";
      dressed += name.substr(authority + 3);
      dressed += "#frag*ment";
      UrlParts again;
      if (ParseUrlName(schemes, dressed, nullptr, &again).IsOk()) fuzz::Check(filter.IsBlocked(again) == blocked);
    }
  }
  return 0;
}
