// ImageListener: a user that shows an image. While at least one listener is
// registered the image is decoded; each is told after every decode step.
// Not owned by the image.
//
// Core thread only.
#pragma once

#include "core/base/status/status.h"

class ImageListener {
 public:
  virtual ~ImageListener() = default;
  // More of the image was decoded (also when nothing changed). A listener
  // may remove itself from the image inside this call.
  virtual void OnImageChanged() = 0;
  // -2 when the image ran out of memory, else -1.
  virtual void OnImageFailed(Status status) = 0;
};
