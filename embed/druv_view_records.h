// DruvViewRecords: where the platform keeps the place of each host view in
// the front end's own window (its window, its rectangle, the region other
// windows cover), so that the native windows of embedded controls shown in
// the view are clipped to it. app/ fills it from the platform port.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

class DruvHostView;

// The view's area in the front end window's client coordinates.
struct DruvClipRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class DruvViewRecords {
 public:
  static void Install(DruvViewRecords* records) { installed_ = records; }
  static DruvViewRecords* Installed() { return installed_; }

  virtual ~DruvViewRecords() = default;
  // Replaces the view's record (without a rectangle the old one is kept)
  // and has the platform windows in the view take it up.
  virtual void Set(DruvHostView* view, intptr_t host_window, const DruvClipRect* rect,
                   void* covered_region) = 0;

 private:
  inline static DruvViewRecords* installed_ = nullptr;
};
