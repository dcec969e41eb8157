#include "platforms/winmob/port/download/drm_message.h"

#include <cstddef>

#include "core/base/strings/cstring8.h"

namespace {

constexpr std::string_view kContentTypeLabel = "Content-type:";
constexpr std::string_view kLineEnd = "\r\n";
// The value starts one character after the label (its space).
constexpr size_t kValueOffset = 14;
// A DCF header: version 1, the type's length, the URI's length, the type.
constexpr char kDcfVersion = 1;

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
  }
  return true;
}

size_t FindNoCase(std::string_view text, std::string_view what, size_t from) noexcept {
  if (what.size() > text.size()) return std::string_view::npos;
  for (size_t i = from; i + what.size() <= text.size(); ++i) {
    if (EqualsNoCase(text.substr(i, what.size()), what)) return i;
  }
  return std::string_view::npos;
}

// The value of the "Content-type:" line whose label starts at label, up to
// its CR LF; false when the line has no end inside the block.
bool ReadContentTypeValue(std::string_view data, size_t label, std::string_view* value) noexcept {
  size_t start = label + kValueOffset;
  if (start > data.size()) return false;
  size_t end = data.find(kLineEnd, start);
  if (end == std::string_view::npos) return false;
  *value = data.substr(start, end - start);
  return true;
}

// The content type of the DCF header at offset: its length in the next byte,
// the text two bytes after that.
bool ReadDcfContentType(std::string_view data, size_t offset, std::string_view* type) noexcept {
  if (offset + 3 > data.size() || data[offset] != kDcfVersion) return false;
  size_t length = static_cast<unsigned char>(data[offset + 1]);
  size_t start = offset + 3;
  if (length > data.size() - start) return false;
  *type = data.substr(start, length);
  return true;
}

void ParseMessage(std::string_view data, DrmContentInfo* info) noexcept {
  size_t boundary_end = data.find(kLineEnd);
  if (boundary_end == std::string_view::npos || boundary_end == 0) return;
  std::string_view boundary = data.substr(0, boundary_end);

  size_t label = FindNoCase(data, kContentTypeLabel, 0);
  if (label == std::string_view::npos) return;
  std::string_view type;
  if (!ReadContentTypeValue(data, label, &type)) return;
  info->content_type = type;

  if (EqualsNoCase(type, DRM_CONTENT_TYPE)) {
    size_t blank = data.find("\r\n\r\n");
    if (blank == std::string_view::npos) return;
    std::string_view dcf_type;
    if (ReadDcfContentType(data, blank + 4, &dcf_type)) {
      info->content_type = dcf_type;
      info->part_count = 2;
    }
  } else if (!EqualsNoCase(type, DRM_RIGHTS_XML_TYPE) &&
             !EqualsNoCase(type, DRM_RIGHTS_WBXML_TYPE)) {
    info->part_count = 2;
    return;
  }

  // A further part: the boundary again, then its own content-type line.
  size_t next = data.find(boundary, 1);
  if (next == std::string_view::npos) return;
  size_t next_label = FindNoCase(data, kContentTypeLabel, next + boundary.size());
  if (next_label == std::string_view::npos) return;
  if (!ReadContentTypeValue(data, next_label, &type)) return;
  info->content_type = type;
  info->part_count += 1;
}

}  // namespace

DrmContentInfo ParseDrmContent(std::string_view mime, std::string_view data) noexcept {
  DrmContentInfo info;
  if (data.empty()) return info;
  if (mime == DRM_MESSAGE_TYPE) {
    ParseMessage(data, &info);
  } else if (mime == DRM_CONTENT_TYPE) {
    std::string_view type;
    if (ReadDcfContentType(data, 0, &type)) {
      info.content_type = type;
      info.part_count = 2;
    }
  }
  return info;
}
