// What the multi-line text model asks of its owner: the layout settings
// before every layout, hit test and paint, repaints, and news of changes.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class ImeComposition;
class MultilineTextModel;
class TextDrawingView;

// One record shared by all owners, refilled by each GetLayoutParams.
struct TextLayoutParams {
  MultilineTextModel* model = nullptr;
  TextDrawingView* view = nullptr;
  bool wrap = true;
  bool right_to_left = false;
  bool read_only = false;
  bool overstrike = false;
  bool selection_visible = true;
  bool caret_visible = true;
  // Ascent plus descent.
  int32_t font_height = 0;
  int32_t composition_anchor = 0;
  ImeComposition* composition = nullptr;
  // 0 left, 1 centre, 2 right.
  int32_t alignment = 0;
  int32_t font_number = 0;
  int32_t font_size = 0;
  int32_t font_weight = 4;
  bool italic = false;
  int32_t fallback_hint = 0;
};

class TextModelListener {
 public:
  virtual ~TextModelListener() = default;
  virtual void OnContentSizeChanged() = 0;
  virtual void OnTextChanging() = 0;
  // Content coordinates.
  virtual void InvalidateRect(const PixelRect& rect) = 0;
  virtual void OnSelectionChanged() = 0;
  virtual TextLayoutParams* GetLayoutParams() = 0;
  // 0 left to right, 1 right to left.
  virtual void SetDirection(int32_t direction) = 0;
};
