// LayerRecord: one open offscreen layer of a document view: the painter
// pixels it covers, the bitmap painting goes to while it is open (none when
// the painter holds the layer itself), and what closing it restores and
// composes. Layers nest; the view closes the newest.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"
#include "core/port/port_bitmap.h"

class PortPainter;

class LayerRecord : public ListItem {
 public:
  // A 32-bit bitmap over area: a copy of the painter's pixels there when
  // copy_background asks and the painter can give one, else cleared to
  // transparent. STATUS_ERROR for a bitmap that is not 32-bit, else the
  // bitmap's or the clearing's failure.
  [[nodiscard]] Status CreateBitmap(const PixelRect& area, PortPainter* painter,
                                    int32_t layer_opacity, bool copy_background);
  // Gives every pixel the opacity as its alpha, but leaves pixels nothing
  // painted transparent in a layer that did not start as a copy. A row
  // that cannot be read is skipped; out of memory leaves the rest.
  void ApplyOpacity();

  // Painter pixels relative to the view origin.
  PixelRect layerRect;
  // The document rectangle it was opened for, translation added.
  PixelRect documentRect;
  int32_t opacity = 255;
  int32_t blurRadius = 0;
  Own<PortBitmap> bitmap;
  PortPainter* previousPainter = nullptr;
  bool backgroundCopied = false;
  int32_t originShiftX = 0;
  int32_t originShiftY = 0;
};

// Clears a 32-bit bitmap to 0 through its pixels or, without direct
// access, row by row; STATUS_NO_MEMORY when the row cannot be allocated.
[[nodiscard]] Status FillBitmap32(PortBitmap* bitmap);
