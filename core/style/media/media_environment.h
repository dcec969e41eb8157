// Where media queries get the values they compare with: the device screen
// from the platform's screen information, the viewport of a document from
// the layout above (its page layout state and document view), and the em
// size from the font-and-colour preferences. Both sources are installed at
// start-up and are not owned; without them the device reads as an empty
// screen of 96 dpi and a document's viewport as the device. Core thread
// only.
#pragma once

#include <cstdint>

#include "core/style/media/media_query.h"

class MarkupDocState;
class PortScreenInfo;

class MediaViewportSource {
 public:
  virtual ~MediaViewportSource();
  // The page layout state's media width; false when the document has none.
  virtual bool GetMediaWidth(const MarkupDocState* doc_state, int32_t* width) = 0;
  // The visible height of the document's view; false without a view.
  virtual bool GetVisibleHeight(const MarkupDocState* doc_state, int32_t* height) = 0;
};

// Null removes.
void SetMediaScreenSource(PortScreenInfo* screen) noexcept;
void SetMediaViewportSource(MediaViewportSource* source) noexcept;

// The values for a document, or for the device alone without one.
MediaValues GetMediaValues(const MarkupDocState* doc_state) noexcept;
