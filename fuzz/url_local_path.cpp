// File URLs to device paths: the input is a name read as a file: URL. A
// path is a device path (a root, a drive or a server) without NUL, and a
// name that is no file URL names none.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/url/model/url_local_path.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/content_codes.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "file:" + std::string(reinterpret_cast<const char*>(data), size);
  static UrlSchemeTable schemes;
  UrlParts parts;
  if (ParseUrlName(schemes, name, nullptr, &parts) != STATUS_OK) return 0;
  UniString path;
  const Status status = UrlLocalFilePath(parts, &path);
  fuzz::Check(status == STATUS_OK || status == STATUS_BAD_FORMAT);
  if (parts.type != URL_TYPE_FILE) fuzz::Check(status == STATUS_BAD_FORMAT);
  if (status != STATUS_OK) return 0;
  const std::u16string_view text(path.CStr(), static_cast<size_t>(path.Length()));
  fuzz::Check(!text.empty());
  fuzz::Check(text.find(u'\0') == std::u16string_view::npos);
  const bool drive = text.size() >= 2 && text[1] == u':';
  fuzz::Check(text[0] == u'\\' || drive);
  return 0;
}
