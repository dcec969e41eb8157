// PortUiDefaults: the colours of user-interface elements, the CSS system
// colours, the scrollbar size and the default fonts of a few text kinds.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

// The parts of a font description this object sets: the face, the size in
// pixels and the weight in hundreds (4 normal, 7 bold); changed is set when
// the size or the weight is changed here.
struct PortFontDescription {
  const uni_char* face = nullptr;
  int32_t size = 0;
  int32_t weight = 4;
  bool changed = false;
};

class PortUiDefaults {
 public:
  static Status Create(Own<PortUiDefaults>* out);

  virtual ~PortUiDefaults() = default;
  virtual int32_t GetScrollbarHeight() = 0;
  virtual int32_t GetScrollbarWidth() = 0;
  // The colour word as the scheme stores it (red in the lowest byte).
  virtual uint32_t GetUiColor(int32_t index) = 0;
  virtual void GetSystemFont(int32_t kind, PortFontDescription* font) = 0;
  // 0xRRGGBB.
  virtual uint32_t GetCssSystemColor(int32_t keyword) = 0;
  virtual int32_t GetDefaultFont(PortFontDescription* font) = 0;
  virtual int32_t ButtonsTakeFocus() = 0;  // 1
};
