// ScrollTarget: what SmoothScroll moves, one position at a time: a
// scrollbar, or a document's own smooth scrolling.
#pragma once

#include <cstdint>

class ScrollTarget {
 public:
  virtual ~ScrollTarget() = default;
  virtual void Reserved1() {}
  // True when the position changed.
  virtual bool ScrollTo(int32_t value) = 0;
};

// Moves target from one position to another in steps inside this one call:
// a tenth of the distance (1 to 60), doubled after a step that took 20 ms or
// more, with a short pause after quick ones. It ends once the distance is
// covered whatever the clock does, or when a step changes nothing.
void SmoothScroll(ScrollTarget* target, int32_t from, int32_t to);
