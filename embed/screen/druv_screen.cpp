#include "embed/screen/druv_screen.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_host_view.h"
#include "embed/screen/druv_screen_device.h"

namespace {

constexpr const char* ZOOM_SECTION = "Adaptive Zoom";

// Read by the UI thread's direct calls while the core thread starts or
// ends the module.
std::atomic<DruvScreen*> g_screen{nullptr};

int32_t Percent(int32_t percent) { return FixedDiv16(ToFixed16(percent), ToFixed16(100)); }

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

int32_t ReadZoomKey(const PrefGroup* group, const char* key, int32_t fallback) {
  const int32_t index = group->FindInt(ZOOM_SECTION, key);
  return index < 0 ? fallback : group->GetInt(index);
}

}  // namespace

Status DruvScreen::Make(DruvScreenDevice* device, Own<DruvScreen>* out) {
  out->reset();
  if (!device) return STATUS_MISSING;
  void* lock = device->CreateLock();
  if (!lock) return STATUS_NO_MEMORY;
  Own<DruvScreen> screen = MakeOwn<DruvScreen>(device, lock);
  if (!screen) {
    device->DeleteLock(lock);
    return STATUS_NO_MEMORY;
  }
  *out = std::move(screen);
  return STATUS_OK;
}

DruvScreen::DruvScreen(DruvScreenDevice* device, void* lock) noexcept
    : lock_(lock), device_(device), view_calls_{&DRUV_CreateView, &DRUV_DestroyView} {}

DruvScreen::~DruvScreen() {
  ReleaseBuffer();
  device_->DeleteLock(lock_);
}

DruvScreen* DruvScreen::Get() noexcept { return g_screen.load(); }

void DruvScreen::SetCurrent(DruvScreen* screen) noexcept { g_screen.store(screen); }

DruvScreen::ZoomPreferences DruvScreen::ReadZoomPreferences() {
  ZoomPreferences preferences;
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  if (!display) return preferences;
  preferences.present = true;
  preferences.max_zoom = ReadZoomKey(display, "Maximum Zoom", preferences.max_zoom);
  preferences.min_zoom = ReadZoomKey(display, "Minimum Zoom", preferences.min_zoom);
  preferences.min_overview_zoom =
      ReadZoomKey(display, "Minimum Overview Zoom", preferences.min_overview_zoom);
  return preferences;
}

void DruvScreen::Lock() { device_->EnterLock(lock_); }

void DruvScreen::Unlock() { device_->LeaveLock(lock_); }

void DruvScreen::CacheZoomPreferences(const ZoomPreferences& preferences) {
  Hold hold(this);
  preferences_ = preferences;
}

void DruvScreen::SetViewCalls(const ViewCalls& calls) {
  Hold hold(this);
  view_calls_ = calls;
}

void DruvScreen::ResetZoomLimits() {
  Hold hold(this);
  overview_zoom_ = DEFAULT_OVERVIEW_ZOOM;
  max_zoom_ = DEFAULT_MAX_ZOOM;
  min_zoom_ = DEFAULT_MIN_ZOOM;
  min_overview_percent_ = DEFAULT_MIN_OVERVIEW_PERCENT;
  if (!preferences_.present) return;
  if (InRange(preferences_.max_zoom, 30, 300)) max_zoom_ = Percent(preferences_.max_zoom);
  if (InRange(preferences_.min_zoom, 30, 300)) min_zoom_ = Percent(preferences_.min_zoom);
  if (InRange(preferences_.min_overview_zoom, 10, 300)) {
    min_overview_percent_ = preferences_.min_overview_zoom;
  }
}

Status DruvScreen::SetSize(int32_t width, int32_t height) {
  Hold hold(this);
  if (width == 0 || height == 0) {
    rect_.width = 0;
    rect_.height = 0;
    ResetZoomLimits();
    return STATUS_OK;
  }
  int32_t view_width = 0;
  int32_t view_height = 0;
  GetViewSize(&view_width, &view_height);
  if (width < 0 || height < 0 || width > view_width || height > view_height || width > MAX_SIZE) {
    return STATUS_ERROR;
  }
  if (width == rect_.width && height == rect_.height) return STATUS_OK;
  // The overview zoom divides by it.
  if (virtual_width_ <= 0 || virtual_width_ > MAX_SIZE) return STATUS_MISSING;
  rect_.width = width;
  rect_.height = height;
  const int32_t fit = FixedDiv16(ToFixed16(width), ToFixed16(virtual_width_));
  overview_zoom_ = std::max(std::min(fit, max_zoom_), Percent(min_overview_percent_));
  return STATUS_OK;
}

Status DruvScreen::Setup(const PixelRect& rect, int32_t width, int32_t height,
                         int32_t virtual_width, int32_t kind, int32_t bytes_per_pixel,
                         DruvHostView* view) {
  {
    Hold hold(this);
    rect_ = rect;
    virtual_width_ = virtual_width;
  }
  ReleaseBuffer();
  ResetZoomLimits();
  if (view) {
    Hold hold(this);
    view_ = view;
  } else if (!View()) {
    RETURN_IF_ERROR(MakeOwnView(width, height, kind, bytes_per_pixel));
  }
  Hold hold(this);
  // Cleared so that the overview zoom is computed afresh.
  rect_.width = 0;
  rect_.height = 0;
  return SetSize(rect.width, rect.height);
}

Status DruvScreen::MakeOwnView(int32_t width, int32_t height, int32_t kind,
                               int32_t bytes_per_pixel) {
  const uint64_t pixel_bytes = static_cast<uint8_t>(bytes_per_pixel);
  if (width <= 0 || height <= 0 || pixel_bytes == 0) return STATUS_OUT_OF_RANGE;
  const uint64_t row_length = uint64_t(width) * pixel_bytes;
  const uint64_t bytes = row_length * uint64_t(height);
  if (bytes > uint64_t(INT32_MAX)) return STATUS_OUT_OF_RANGE;
  void* pixels = CoreAlloc(bytes);
  if (!pixels) return STATUS_NO_MEMORY;
  // The host may show the buffer before the first paint.
  std::memset(pixels, 0, bytes);
  void* made = nullptr;
  const int32_t answer = view_calls_.create(width, height, static_cast<intptr_t>(row_length), kind,
                                            pixels, &made);
  if (answer != 0 || !made) {
    CoreFree(pixels);
    return answer == -1 ? STATUS_NO_MEMORY : STATUS_ERROR;
  }
  Hold hold(this);
  view_ = static_cast<DruvHostView*>(made);
  pixels_ = pixels;
  view_kind_ = kind;
  return STATUS_OK;
}

Status DruvScreen::Attach(DruvHostView* view, int32_t width, int32_t height,
                          int32_t virtual_width) {
  ReleaseBuffer();
  Hold hold(this);
  virtual_width_ = virtual_width;
  PixelRect::Clear(&rect_);
  ResetZoomLimits();
  view_ = view;
  return SetSize(width, height);
}

void DruvScreen::GetViewRect(PixelRect* out) {
  Hold hold(this);
  if (!view_) {
    PixelRect::Clear(out);
    return;
  }
  PixelRect::Set(out, 0, 0, view_->Width(), view_->Height());
}

void DruvScreen::GetViewSize(int32_t* width, int32_t* height) {
  Hold hold(this);
  *width = view_ ? std::max(view_->Width(), 0) : 0;
  *height = view_ ? std::max(view_->Height(), 0) : 0;
}

void DruvScreen::ReleaseBuffer() {
  DruvHostView* view = nullptr;
  void* pixels = nullptr;
  int32_t (*destroy)(void*) = nullptr;
  {
    Hold hold(this);
    if (!pixels_) return;
    view = view_;
    pixels = pixels_;
    destroy = view_calls_.destroy;
    view_ = nullptr;
    pixels_ = nullptr;
  }
  // Outside the lock: the call may wait for the core thread. A view that
  // is still in use stays, but empty, so nothing reaches the freed pixels.
  if (view && destroy(view) != 0) static_cast<void>(view->ResizeAll(0, 0, 0, nullptr));
  CoreFree(pixels);
}

void DruvScreen::ForgetView(const DruvHostView* view) {
  Hold hold(this);
  if (view_ == view) view_ = nullptr;
}

DruvHostView* DruvScreen::View() {
  Hold hold(this);
  return view_;
}

int32_t DruvScreen::Width() {
  Hold hold(this);
  return rect_.width;
}

int32_t DruvScreen::Height() {
  Hold hold(this);
  return rect_.height;
}

void DruvScreen::GetScreenRect(PixelRect* out) {
  Hold hold(this);
  *out = rect_;
}

int32_t DruvScreen::VirtualWidth() {
  Hold hold(this);
  return virtual_width_;
}

int32_t DruvScreen::OverviewZoom() {
  Hold hold(this);
  return overview_zoom_;
}

int32_t DruvScreen::MaxZoom() {
  Hold hold(this);
  return max_zoom_;
}

void DruvScreen::SetMaxZoom(int32_t zoom) {
  Hold hold(this);
  max_zoom_ = zoom;
}

int32_t DruvScreen::MinZoom() {
  Hold hold(this);
  return min_zoom_;
}

int32_t DruvScreen::MinOverviewPercent() {
  Hold hold(this);
  return min_overview_percent_;
}

bool DruvScreen::WidthLimit() {
  Hold hold(this);
  return width_limit_;
}

void DruvScreen::SetWidthLimit(bool on) {
  Hold hold(this);
  width_limit_ = on;
}
