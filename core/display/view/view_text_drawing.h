// ViewTextDrawing: the text service the document view draws replacement
// text through: a run with font fallback at a document point, in the view's
// current font and colour.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class DocumentView;

class ViewTextDrawing {
 public:
  virtual ~ViewTextDrawing();
  virtual void DrawTextWithFallback(DocumentView* view, int32_t x, int32_t y, const uni_char* text,
                                    int32_t length) = 0;
};
