// DRM message and content blocks as a server may send them: the first byte
// picks the MIME type, the rest is the block, held in a buffer of exactly its
// size. The parse never reads outside the block, its content type is a part
// of it, and it counts one to three parts.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platforms/winmob/port/download/drm_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view types[] = {DRM_MESSAGE_TYPE, DRM_CONTENT_TYPE, DRM_RIGHTS_XML_TYPE, "image/jpeg"};
  std::string_view mime = types[data[0] % 4];
  size_t length = size - 1;
  std::unique_ptr<char[]> copy(new char[length ? length : 1]);
  if (length) std::memcpy(copy.get(), data + 1, length);
  std::string_view block(copy.get(), length);

  DrmContentInfo info = ParseDrmContent(mime, block);
  fuzz::Check(info.part_count >= 1 && info.part_count <= 3);
  if (!info.content_type.empty()) {
    fuzz::Check(info.content_type.data() >= block.data());
    fuzz::Check(info.content_type.data() + info.content_type.size() <= block.data() + block.size());
  }
  if (mime != DRM_MESSAGE_TYPE && mime != DRM_CONTENT_TYPE) fuzz::Check(info.part_count == 1 && info.content_type.empty());
  return 0;
}
