/*
 * Builds a backslashed device path byte by byte from the path of a file: name, undoing escapes on
 * the way, then converts the whole to UTF-16 and tests that final text for steps up. The caller's
 * string is replaced only after the last check, so a failure leaves it as it was.
 */
#include "core/url/model/url_local_path.h"

#include <utility>

#include "core/base/encoding/url_path_steps.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/integer_text.h"
#include "core/url/model/url_parts.h"
#include "core/url/resource/content_codes.h"

Status UrlLocalFilePath(const UrlParts& parts, UniString* out) {
  if (parts.type != URL_TYPE_FILE) return STATUS_BAD_FORMAT;
  const std::string_view path = parts.path.View();
  const std::string_view host = parts.host.View();
  const bool local_host = host.empty() || host == "localhost";
  if (path.empty() || path == "/") return STATUS_BAD_FORMAT;
  ByteString bytes;
  if (!local_host) {
    RETURN_IF_ERROR(bytes.Set("\\\\"));
    RETURN_IF_ERROR(bytes.Append(host.data(), static_cast<int>(host.size())));
  }
  size_t i = 0;
  // "/C:/dir" names the drive itself.
  const bool drive = local_host && path.size() >= 3 && path[0] == '/' && path[2] == ':' &&
                     ((path[1] >= 'A' && path[1] <= 'Z') || (path[1] >= 'a' && path[1] <= 'z'));
  // Skips the leading slash, so "/C:/dir" gives "C:\dir".
  if (drive) i = 1;
  // The device has no current folder: a path without a root starts at it.
  if (!drive && path[0] != '/') RETURN_IF_ERROR(bytes.AppendChar('\\'));
  for (; i < path.size(); ++i) {
    char c = path[i];
    // A "%" without two characters after it stays as written: in "/a%4" it stands at 2, and 2 + 2
    // is not below the size, 4.
    if (c == '%' && i + 2 < path.size()) {
      const int value = HexPairValue(path[i + 1], path[i + 2]);
      if (value == 0) return STATUS_BAD_FORMAT;
      if (value > 0) {
        c = static_cast<char>(value);
        i += 2;
      }
    } else if (c == '/') {
      c = '\\';
    }
    RETURN_IF_ERROR(bytes.AppendChar(c));
  }
  UniString decoded;
  // Converted only once whole, because one UTF-8 character may be spelled by several escapes.
  RETURN_IF_ERROR(decoded.SetFromUtf8(bytes.CStr(), bytes.Length()));
  // Checked as it will be opened: escapes can spell a step up.
  if (PathClimbsAboveStart(std::u16string_view(decoded.CStr(), static_cast<size_t>(decoded.Length())), false)) {
    return STATUS_BAD_FORMAT;
  }
  *out = std::move(decoded);
  return STATUS_OK;
}
