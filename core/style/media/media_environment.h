// Where media queries get the values they compare with: the device screen
// from the platform's screen information, the viewport of a document from
// its page layout state (its media width and the visible height of its
// view), and the em size from the font-and-colour preferences. The screen
// getter is installed at start-up; a viewport source installed in place of
// the page layout state answers for every document. Neither is owned.
// Without a screen the device reads as an empty screen of 96 dpi, and a
// document without a layout state has the device as its viewport. Core
// thread only.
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

// The platform's screen information is made as the port starts, after the
// getter is installed; the getter may answer null. Null removes.
using MediaScreenGetter = PortScreenInfo* (*)();
void SetMediaScreenSource(MediaScreenGetter getter) noexcept;
// Null gives the page layout states back their say.
void SetMediaViewportSource(MediaViewportSource* source) noexcept;

// The values for a document, or for the device alone without one.
MediaValues GetMediaValues(const MarkupDocState* doc_state) noexcept;
