// ImageContentProvider: where an image reads its bytes: a URL's feeder, or
// the widget and skin code's own data. The image asks for the bytes held
// now, consumes what its decoder used, and rewinds to decode again.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class ImageContentProvider {
 public:
  virtual ~ImageContentProvider() = default;
  virtual bool IsUrlFeeder() { return false; }
  // The bytes held now and not yet consumed; more is set when further bytes
  // wait that did not fit.
  [[nodiscard]] virtual Status GetData(const uint8_t** data, int32_t* length, bool* more) = 0;
  // A content type id, 0 not yet, -1 unknown.
  virtual int32_t DetectType(const uint8_t*, int32_t) { return -1; }
  // 0 enlarged, -2 out of memory, -1 no buffer to enlarge.
  [[nodiscard]] virtual Status GrowBuffer() = 0;
  virtual void Consume(int32_t count) = 0;
  virtual int32_t GetContentType() = 0;
  virtual void SetContentType(int32_t content_type) = 0;
  virtual void Rewind() = 0;
  virtual bool IsSameSource(ImageContentProvider* other) = 0;
  virtual bool IsLoaded() = 0;
};
