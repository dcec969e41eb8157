// BackgroundPiecePainter: paints one piece of a deferred background, for the
// queue that decides which pieces are still seen. The document view
// implements it; tests record the pieces.
//
// Core thread only.
#pragma once

#include "core/port/pixel_rect.h"

struct BackgroundRecord;

class BackgroundPiecePainter {
 public:
  virtual ~BackgroundPiecePainter();
  virtual void PaintBackgroundPiece(const PixelRect& piece, const BackgroundRecord& record) = 0;
};
