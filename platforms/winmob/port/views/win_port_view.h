// WinPortView: the port's zoom and pan state of an embedded window. Scales
// are 16.16; every product and quotient of coordinates is formed signed in
// 64 bits, and a scale, percent or width of 0 is refused before it divides.
#pragma once

#include <cstdint>

#include "core/port/port_view.h"

// Keeps one window's pan and zoom state and serves it through the PortView interface. The plain
// getters and flag setters answer inline straight from the fields, without taking the screen lock;
// the operations that work out a rectangle, scale or percent are only declared here. Construction
// stores nothing but the host, and Init supplies the window, so HasWindow() is false and the
// scales are 0 until then. Current and target values are held side by side (scale_ and
// target_scale_, visible_ and target_), so a caller must choose which of the two it means.
class WinPortView : public PortView {
 public:
  // The host is kept as a bare pointer that Screen() dereferences without a check, so it must be
  // non-null and outlive the view.
  explicit WinPortView(PortViewHost* host) : host_(host) {}
  // STATUS_ERROR without a window.
  Status Init(PortWindow* window);

  int32_t GetSourceRect(PixelRect* out) override;
  int32_t GetSourceRectInWindow(PixelRect* out) override;
  void FitWidth() override;
  int32_t SetVisibleRect(const PixelRect& rect) override;
  int32_t AnimateTo(const PixelRect& rect, int32_t duration_ms) override;
  bool Tick() override;
  int32_t GetSourceRectZeroed(PixelRect* out) override;
  void BeginPan() override;
  void EndPan() override;
  int32_t PanBy(int32_t dx, int32_t dy) override;
  void SetFocusRects(const PixelRect& rect, const PixelRect& full_rect) override;
  void ResetZoomLimits() override;
  void SetUserZoomable(int32_t value, int32_t from_host) override;
  // Only raises the flag; this class declares no matching unlock.
  void LockViewport() override { viewport_locked_ = true; }
  void SetDocumentReady() override;
  void SetViewportReady() override;
  bool IsDocumentReady() override { return document_ready_; }
  bool IsViewportReady() override { return viewport_ready_; }
  void ScrollIntoView(const PixelRect& rect) override;
  // Uses the last stored core_percent_, which is 0 until one has been set. A caller that needs the
  // rectangle for another percent goes to GetCoreRectAtPercent directly.
  PixelRect* GetCoreRect(PixelRect* out) override {
    return GetCoreRectAtPercent(out, core_percent_);
  }
  int32_t GetSourceRectInWindowZeroed(PixelRect* out) override;
  // Copies the whole rectangle as it stands, with no null check, so out must point to a real
  // PixelRect.
  void GetVisibleRect(PixelRect* out) override { *out = visible_; }
  void GetTargetRect(PixelRect* out) override { *out = target_; }
  void GetSourceRectScaled(PixelRect* out) override;
  void GetVisibleOrigin(int32_t* x, int32_t* y) override;
  bool HasWindow() override { return window_ != nullptr; }
  int32_t GetZoomPercent() override;
  int32_t GetMinZoomPercent() override;
  int32_t GetMode() override { return mode_; }
  void ScreenToCorePoint(int32_t* x, int32_t* y) override;
  void ScreenToDocumentPoint(int32_t* x, int32_t* y) override;
  int32_t ZoomIn(int32_t ignored, int32_t anchor_y, int32_t step, bool animate) override;
  int32_t ZoomOut(int32_t step, bool animate) override;
  void ZoomToggle(int32_t ignored, int32_t anchor_y, bool animate) override;
  int32_t GetVisibleOriginIfIdle(int32_t* x, int32_t* y) override;
  int32_t ScrollTo(int32_t x, int32_t y, int32_t duration_ms) override;
  int32_t ZoomToPercent(int32_t percent, int32_t duration_ms) override;
  int32_t ScrollCore(int32_t x, int32_t y) override;
  int32_t ZoomCore(int32_t percent) override;
  // Reading does not clear the flag, so repeated calls give the same answer until moved_ is
  // written again.
  bool HasMoved() override { return moved_; }
  bool SetLayout(int32_t scroll_x, int32_t scroll_y, int32_t zoom_percent, int32_t document_width,
                 int32_t document_height) override;
  void MarkChanged() override { changed_ = true; }
  void GetFocusRectsOnScreen(PixelRect* focus, PixelRect* fitted) override;
  void SetMinZoom(int32_t percent, int32_t from_host) override;
  void SetMaxZoom(int32_t value, int32_t from_host) override;
  void SetDefaultZoom(int32_t percent) override;
  int32_t GetFitZoom() override;
  int32_t GetReadableWidth(int32_t ignored) override;
  void SetUserScrolled(bool flag) override { user_scrolled_ = flag; }
  void CanZoom(bool* zoom_in, bool* zoom_out) override;
  bool IsUserScrolled() override { return user_scrolled_; }
  PixelRect* GetCoreRectAtPercent(PixelRect* out, int32_t percent) override;

  // A 16.16 factor, not a percent: 1.5 is held as 98304 (1.5 * 65536).
  int32_t GetScale() const { return scale_; }
  int32_t GetTargetScale() const { return target_scale_; }
  bool IsPanning() const { return pan_active_; }

 private:
  // The screen lock, taken once however deeply the operations nest; calls
  // into the embedding layer run outside it.
  class Locked {
   public:
    // The lock object keeps a bare pointer to the view, so it must end before the view does.
    explicit Locked(WinPortView* view);
    ~Locked();

   private:
    WinPortView* view_;
  };

  // Asks the host at each call and caches nothing in the view, so the reference should not be held
  // across changes to the host.
  const PortViewScreen& Screen() const { return host_->GetScreen(); }
  int32_t ScaleForWidth(int32_t width, bool clamp_upwards);
  // Takes the rectangle by value and returns the result, so the caller's copy is untouched.
  // MoveInsideDocument instead edits the rectangle it is given.
  PixelRect CenterAtScale(PixelRect rect, int32_t scale, bool keep_focus_top);
  void MoveInsideDocument(PixelRect* rect) const;
  void Align(const PixelRect& target, int32_t vertical, int32_t horizontal, int32_t percent,
             bool no_clamp);
  void ScrollCoreAtEdges(const PixelRect& visible, const PixelRect& core, bool no_clamp,
                         bool force);
  void BeginAnimation();
  void EndAnimation(const PixelRect& rect);
  void SetPriorities(int32_t core, int32_t caller);
  bool Gate(int32_t from_host) const;
  PixelRect ToScreen(const PixelRect& rect) const;
  int32_t EffectiveMin() const;
  int32_t EffectiveMax() const;

  PortViewHost* host_;
  PortWindow* window_ = nullptr;
  int32_t lock_depth_ = 0;
  int32_t offset_x_ = 0;
  int32_t offset_y_ = 0;
  int32_t document_width_ = 0;
  int32_t document_height_ = 0;
  int32_t core_scroll_x_ = 0;
  int32_t core_scroll_y_ = 0;
  int32_t core_percent_ = 0;
  int32_t scale_ = 0;
  int32_t target_scale_ = 0;
  int32_t min_scale_ = 0;  // the page's; 0 for the device's
  int32_t max_scale_ = 0;
  int32_t default_scale_ = 0;
  int32_t mode_ = 0;
  bool pan_active_ = false;
  bool animating_ = false;
  uint32_t start_seconds_ = 0;
  uint32_t start_milliseconds_ = 0;
  int32_t duration_ = 0;
  bool apply_target_ = false;
  PixelRect start_;
  PixelRect target_;
  PixelRect visible_;
  PixelRect focus_;
  PixelRect full_focus_;
  int32_t remainder_x_ = 0;
  int32_t remainder_y_ = 0;
  int32_t last_dx_ = 0;
  int32_t last_dy_ = 0;
  bool changed_ = false;
  bool busy_ = false;
  // Starts true, unlike the other state flags here except user_zoom_allowed_.
  bool immediate_ = true;
  bool viewport_locked_ = false;
  bool document_ready_ = false;
  bool viewport_ready_ = false;
  bool user_zoom_allowed_ = true;
  bool moved_ = false;
  bool user_scrolled_ = false;
  int32_t last_vertical_ = 0;
  int32_t last_horizontal_ = 0;
};
