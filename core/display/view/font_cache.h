// FontCache: where the document views get their fonts: one shared font per
// request and percentage, counted by its users. The display's font cache
// implements it; tests use doubles.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/font_request.h"

class CoreFont;
class ViewPageDocument;

class FontCache {
 public:
  virtual ~FontCache();
  // The font for the request at the percentage, or null when none can be
  // made; the changed flag is not part of the request.
  virtual CoreFont* GetFont(const FontSpec& request, int32_t scale_percent,
                            ViewPageDocument* document) = 0;
  // Gives one use back; a font the cache does not hold changes nothing.
  virtual void ReleaseFont(CoreFont* font) = 0;
};
