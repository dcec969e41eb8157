// What a DRM message or DRM content block says it carries, read from the
// first block of its data: the content type inside and how many parts the
// DRM client is to be told of. Every offset is checked against the block,
// which comes from the server.
#pragma once

#include <string_view>

inline constexpr std::string_view DRM_MESSAGE_TYPE = "application/vnd.oma.drm.message";
inline constexpr std::string_view DRM_CONTENT_TYPE = "application/vnd.oma.drm.content";
inline constexpr std::string_view DRM_RIGHTS_XML_TYPE = "application/vnd.oma.drm.rights+xml";
inline constexpr std::string_view DRM_RIGHTS_WBXML_TYPE = "application/vnd.oma.drm.rights+wbxml";

struct DrmContentInfo {
  // A view into the block; empty when none was found.
  std::string_view content_type;
  int part_count = 1;
};

// mime: the URL's MIME type; data: the first block of its data. A type other
// than the two DRM ones, or no data, parses nothing.
DrmContentInfo ParseDrmContent(std::string_view mime, std::string_view data) noexcept;
