// DruvScreen: the one shared screen of the embedded browser (module 55):
// the host view it shows, the pixel buffer when it made that view itself,
// the screen size and the zoom limits of the pan-and-zoom viewport on it,
// and the one lock that the UI thread and the core thread share for it.
//
// Threads: the UI thread (direct screen calls) and the core thread. Every
// member is read and written under the screen's lock, which is recursive;
// the host may hold it around several calls. No other lock is held while
// a view is made or destroyed, since those calls may wait for the core
// thread. The display preferences the zoom limits come from are read on
// the core thread only and kept here for either thread.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"
#include "embed/screen/fixed_point16.h"

class DruvHostView;
class DruvScreenDevice;

class DruvScreen {
 public:
  static constexpr int32_t DEFAULT_OVERVIEW_ZOOM = 0x4CCC;  // 0.3
  static constexpr int32_t DEFAULT_MAX_ZOOM = FIXED16_ONE;
  static constexpr int32_t DEFAULT_MIN_ZOOM = 0xB333;  // 0.7
  static constexpr int32_t DEFAULT_MIN_OVERVIEW_PERCENT = 30;
  // Larger sizes do not fit the 16.16 arithmetic.
  static constexpr int32_t MAX_SIZE = 0x7FFF;

  // The "Adaptive Zoom" keys of the display preferences, as last read.
  struct ZoomPreferences {
    bool present = false;
    int32_t max_zoom = 100;
    int32_t min_zoom = 70;
    int32_t min_overview_zoom = 30;
  };

  // How the screen makes and destroys a view of its own: by default the
  // host view calls. create answers 0, -1 when memory ran out, else a
  // failure; destroy answers 0 once the view is gone.
  struct ViewCalls {
    int32_t (*create)(intptr_t width, intptr_t height, intptr_t row_length, intptr_t kind,
                      void* pixels, void* out_view);
    int32_t (*destroy)(void* view);
  };

  // STATUS_MISSING without a device; -2 when the screen or its lock cannot
  // be made.
  [[nodiscard]] static Status Make(DruvScreenDevice* device, Own<DruvScreen>* out);
  // Null before the screen's module starts and after it ends.
  static DruvScreen* Get() noexcept;
  static void SetCurrent(DruvScreen* screen) noexcept;

  // The display group's keys now; on the core thread.
  static ZoomPreferences ReadZoomPreferences();

  // Takes over the device's lock; Make is the usual way in.
  DruvScreen(DruvScreenDevice* device, void* lock) noexcept;
  ~DruvScreen();
  DruvScreen(const DruvScreen&) = delete;
  DruvScreen& operator=(const DruvScreen&) = delete;

  void Lock();
  void Unlock();

  // Keeps the preferences for ResetZoomLimits on either thread.
  void CacheZoomPreferences(const ZoomPreferences& preferences);
  void SetViewCalls(const ViewCalls& calls);

  void ResetZoomLimits();
  // 0; -1 for a size larger than the view (or negative, or past MAX_SIZE);
  // STATUS_MISSING while the virtual width is not positive or past MAX_SIZE.
  // A refusal changes nothing.
  [[nodiscard]] Status SetSize(int32_t width, int32_t height);
  // With no view given and none kept, makes the screen's own of width x
  // height at bytes_per_pixel (its low 8 bits): STATUS_OUT_OF_RANGE for a
  // buffer of no bytes or past 2 GB, -2 when the buffer cannot be had or
  // the view call ran out of memory, -1 when the view call refused.
  [[nodiscard]] Status Setup(const PixelRect& rect, int32_t width, int32_t height,
                             int32_t virtual_width, int32_t kind, int32_t bytes_per_pixel,
                             DruvHostView* view);
  [[nodiscard]] Status Attach(DruvHostView* view, int32_t width, int32_t height,
                              int32_t virtual_width);
  // (0, 0, view width, view height), or empty without a view.
  void GetViewRect(PixelRect* out);
  // Each 0 when negative or without a view.
  void GetViewSize(int32_t* width, int32_t* height);
  // Frees the buffer and destroys the view when the screen made them.
  void ReleaseBuffer();
  // The view is going: the screen shows none until the next one is set
  // (its own buffer, when it had one, is freed as usual).
  void ForgetView(const DruvHostView* view);

  DruvHostView* View();
  int32_t Width();
  int32_t Height();
  void GetScreenRect(PixelRect* out);
  int32_t VirtualWidth();
  int32_t OverviewZoom();
  int32_t MaxZoom();
  void SetMaxZoom(int32_t zoom);
  int32_t MinZoom();
  int32_t MinOverviewPercent();
  bool WidthLimit();
  void SetWidthLimit(bool on);

 private:
  // Holds the lock for a scope.
  class Hold {
   public:
    explicit Hold(DruvScreen* screen) : screen_(screen) { screen_->Lock(); }
    ~Hold() { screen_->Unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    DruvScreen* screen_;
  };

  [[nodiscard]] Status MakeOwnView(int32_t width, int32_t height, int32_t kind,
                                   int32_t bytes_per_pixel);

  // Members in the record's order.
  DruvHostView* view_ = nullptr;
  void* pixels_ = nullptr;
  int32_t virtual_width_ = 0;
  int32_t view_kind_ = 0;
  PixelRect rect_;
  int32_t overview_zoom_ = DEFAULT_OVERVIEW_ZOOM;
  int32_t max_zoom_ = DEFAULT_MAX_ZOOM;
  int32_t min_zoom_ = DEFAULT_MIN_ZOOM;
  int32_t min_overview_percent_ = DEFAULT_MIN_OVERVIEW_PERCENT;
  bool width_limit_ = true;
  void* lock_;

  DruvScreenDevice* device_;
  ZoomPreferences preferences_;
  ViewCalls view_calls_;
};

// Holds the current screen's lock for a scope, when there is a screen: what
// the core changes that the host reads under the lock (a view's size and
// pixels) changes inside one.
class DruvScreenHold {
 public:
  DruvScreenHold() : screen_(DruvScreen::Get()) {
    if (screen_) screen_->Lock();
  }
  ~DruvScreenHold() {
    if (screen_) screen_->Unlock();
  }
  DruvScreenHold(const DruvScreenHold&) = delete;
  DruvScreenHold& operator=(const DruvScreenHold&) = delete;

 private:
  DruvScreen* screen_;
};
