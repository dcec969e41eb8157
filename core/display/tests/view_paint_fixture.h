// A document view drawing into a real 32-bit pixel buffer through the
// software painter, with a counting painter in between and doubles of what
// lies above the view.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/display/view/background_deferral.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_hosts.h"
#include "core/display/view/view_text_drawing.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/port/core_font.h"
#include "core/port/port_ui_defaults.h"
#include "core/prefs/input/input_command.h"
#include "core/style/fonts/font_cache.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"

// A font whose characters are half its size wide, with metrics from its
// size: what a run measures and where it is drawn follow from the size the
// font was made at.
class BoxFont : public CoreFont {
 public:
  explicit BoxFont(int32_t made_size) : size(made_size) {
    engine.height = size;
    engine.ascent = size * 3 / 4;
    engine.descent = size - engine.ascent;
    engine_font_ = &engine;
  }
  int32_t GetAscent() override { return engine.ascent; }
  int32_t GetDescent() override { return engine.descent; }
  int32_t GetHeight() override { return size; }
  int32_t GetInternalLeading() override { return size / 10; }
  int32_t GetAverageWidth() override { return size / 2; }
  int32_t GetExtraMetric() override { return 0; }
  int32_t GetStringWidth(PortPainter*, const uni_char* text, int32_t length,
                         int32_t spacing) override {
    ++painter_widths;
    return GetStringWidth(text, length, spacing);
  }
  int32_t GetStringWidth(const uni_char*, int32_t length, int32_t spacing) override {
    return length * (size / 2 + spacing);
  }

  int32_t size;
  PortEngineFont engine;
  int32_t painter_widths = 0;
};

// Makes a BoxFont of size × percent / 100 for each request and records what
// was asked and given back.
class BoxFontCache : public FontCache {
 public:
  struct Request {
    int32_t size, percent, face, weight, italic;
  };
  CoreFont* GetFont(const FontSpec& request, int32_t percent, FontDocument*) override {
    requests.push_back({request.size, percent, request.face, request.weight, request.italic});
    if (fail) return nullptr;
    fonts.push_back(std::make_unique<BoxFont>(request.size * percent / 100));
    ++live;
    return fonts.back().get();
  }
  void ReleaseFont(CoreFont*) override { --live; }
  BoxFont* Last() { return fonts.back().get(); }

  std::vector<Request> requests;
  std::vector<std::unique_ptr<BoxFont>> fonts;
  int32_t live = 0;
  bool fail = false;
};

// Forwards to the software painter and counts what the view asked.
class CountingPainter : public PortPainter {
 public:
  explicit CountingPainter(PortPainter* inner) : inner_(inner) {}

  void GetResolution(int32_t* x, int32_t* y) override { inner_->GetResolution(x, y); }
  void SetColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) override {
    ++set_colors;
    inner_->SetColor(r, g, b, a);
  }
  void SetFont(PortEngineFont* f) override { inner_->SetFont(f); }
  Status PushClip(const PixelRect& rect) override {
    if (fail_clips) return STATUS_NO_MEMORY;
    const Status status = inner_->PushClip(rect);
    if (status == STATUS_OK) ++clip_depth;
    return status;
  }
  void PopClip() override {
    --clip_depth;
    inner_->PopClip();
  }
  void GetClip(PixelRect* out) override { inner_->GetClip(out); }
  void DrawRect(const PixelRect& rect, int32_t thickness) override {
    ++outlines;
    inner_->DrawRect(rect, thickness);
  }
  void FillRect(const PixelRect& rect) override {
    ++fills;
    PixelRect clip, shown;
    inner_->GetClip(&clip);
    PixelRect::Intersection(&shown, rect, clip);
    filled_area += int64_t{shown.width} * shown.height;
    inner_->FillRect(rect);
  }
  void DrawEllipse(const PixelRect& rect, int32_t pen) override { inner_->DrawEllipse(rect, pen); }
  void FillEllipse(const PixelRect& rect) override { inner_->FillEllipse(rect); }
  void DrawPolygon(const PainterPoint* points, int32_t count, int32_t pen) override {
    inner_->DrawPolygon(points, count, pen);
  }
  void DrawLine(PainterPoint from, PainterPoint to, int32_t pen) override {
    ++lines;
    last_pen = pen;
    inner_->DrawLine(from, to, pen);
  }
  void FillBar(PainterPoint at, int32_t length, bool horizontal, int32_t thickness) override {
    inner_->FillBar(at, length, horizontal, thickness);
  }
  void DrawText(PainterPoint at, const uni_char* text, int32_t length, int32_t spacing) override {
    inner_->DrawText(at, text, length, spacing);
  }
  void InvertRect(const PixelRect& rect) override {
    ++inversions;
    inner_->InvertRect(rect);
  }
  void InvertFrame(const PixelRect& rect, int32_t thickness) override {
    frames.push_back({rect, thickness});
    inner_->InvertFrame(rect, thickness);
  }
  void InvertEllipseRing(const PixelRect& rect, int32_t thickness) override {
    inner_->InvertEllipseRing(rect, thickness);
  }
  void InvertPolygon(const PainterPoint* points, int32_t count) override {
    inner_->InvertPolygon(points, count);
  }
  void DrawBitmap(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y) override {
    inner_->DrawBitmap(bitmap, source, x, y);
  }
  PortBitmap* CopyToBitmap(const PixelRect& rect) override { return inner_->CopyToBitmap(rect); }
  int32_t Unsupported33() override { return inner_->Unsupported33(); }
  void Unsupported34() override { inner_->Unsupported34(); }
  uint32_t GetColor() override { return inner_->GetColor(); }

  int64_t set_colors = 0, fills = 0, outlines = 0, inversions = 0, lines = 0;
  // Inverted frames and their thickness.
  std::vector<std::pair<PixelRect, int32_t>> frames;
  // Pixels the fills reached inside the clip.
  int64_t filled_area = 0;
  int32_t last_pen = 0, clip_depth = 0;
  bool fail_clips = false;

 private:
  PortPainter* inner_;
};

inline bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

inline std::string Text(const PixelRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
         std::to_string(r.height);
}

class RecordingWindow : public ViewWindow {
 public:
  void RaiseErrorStatus(Status status) override { raised.push_back(status.Value()); }
  int32_t GetWindowType() override { return type; }
  void OnUpdatesResumed() override { ++resumed; }
  bool HasContentOfItsOwn() override { return own_content; }
  bool IsHighlightShown() override { return highlight; }
  bool IsZoomWithoutReflow() override { return zoom_without_reflow; }
  bool zoom_without_reflow = false;
  int32_t GetZoomPercent() override { return zoom; }
  void ApplyZoom(int32_t percent) override { zooms.push_back(percent); }
  int32_t GetControlLayoutMode() override { return layout_mode; }
  void SetControlLayoutMode(int32_t mode) override { layout_mode = mode; }
  ViewSpatialNavigator* GetSpatialNavigator() override { return navigator; }
  DocumentView* GetWindowView() override { return window_view; }
  void RefreshScrollState() override { ++refreshes; }
  bool GetPlatformVisibleRect(PixelRect* out) override {
    if (platform_visible.IsEmpty()) return false;
    *out = platform_visible;
    return true;
  }
  PixelRect platform_visible;
  void OnContentSizeChanged(int32_t width, int32_t height) override {
    content_sizes.push_back({width, height});
  }
  bool OpenHighlightedLink(bool new_page, bool background, Status* status) override {
    *status = STATUS_OK;
    if (!has_highlighted_link) return false;
    opened.push_back(std::string("highlighted") + (new_page ? " new" : "") +
                     (background ? " background" : ""));
    return true;
  }
  bool OpenPendingLink(int32_t action_id, Status* status) override {
    *status = STATUS_OK;
    if (!has_pending_link) return false;
    opened.push_back("pending " + std::to_string(action_id));
    return true;
  }
  bool own_content = false;
  bool highlight = true;
  bool has_highlighted_link = false;
  bool has_pending_link = false;
  std::vector<int32_t> raised;
  std::vector<int32_t> zooms;
  std::vector<std::string> opened;
  std::vector<std::pair<int32_t, int32_t>> content_sizes;
  int32_t type = 0;
  int32_t resumed = 0;
  int32_t zoom = 100;
  int32_t layout_mode = 0;
  int32_t refreshes = 0;
  ViewSpatialNavigator* navigator = nullptr;
  DocumentView* window_view = nullptr;
};

class FixedNavigationManager : public ViewNavigationManager {
 public:
  ViewWindow* GetWindow() override { return window; }
  int32_t GetLoadState() override { return load_state; }
  bool IsTopDocument() override { return top; }
  ViewPageDocument* GetCurrentDocument() override { return document; }
  int32_t GetFrameId() override { return frame_id; }
  void SetDocumentViewSize(int32_t width, int32_t height, bool relayout) override {
    view_sizes.push_back({width, height, relayout});
  }
  bool IsFrameVisibilityUnknown() override { return frame_visibility_unknown; }
  int32_t GetInlineFrameViewCount() override { return int32_t(inline_views.size()); }
  DocumentView* GetInlineFrameView(int32_t index) override { return inline_views[size_t(index)]; }
  bool frame_visibility_unknown = false;
  std::vector<DocumentView*> inline_views;
  struct ViewSize {
    int32_t width, height;
    bool relayout;
  };
  ViewPageDocument* document = nullptr;
  ViewWindow* window = nullptr;
  int32_t load_state = VIEW_LOAD_STATE_SHOWN;
  int32_t frame_id = -1;
  bool top = true;
  std::vector<ViewSize> view_sizes;
};

// The frame's node: records what the view asks of it.
class RecordingViewNode : public DocumentViewNode {
 public:
  bool IsShownInTree() override { return shown; }
  void Invalidate(const PixelRect& rect) override { invalidated.push_back(rect); }
  void LockUpdates(bool lock) override { locks += lock ? 1 : -1; }
  void GetContainerPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  bool Scroll(int32_t dx, int32_t dy) override {
    scrolls.push_back({dx, dy});
    return copies;
  }
  bool ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) override {
    rect_scrolls.push_back(rect);
    (void)dx;
    (void)dy;
    return copies;
  }
  void MoveChildren(int32_t dx, int32_t dy) override { moved_children.push_back({dx, dy}); }
  void UpdateNow() override { ++updates_now; }
  void GetPointerPosition(int32_t* x, int32_t* y) override {
    *x = pointer_x;
    *y = pointer_y;
  }
  int32_t QueryPress() override { return press; }
  void SetPosition(int32_t x, int32_t y) override { positions.push_back({x, y}); }
  void SetSize(int32_t width, int32_t height) override { sizes.push_back({width, height}); }
  void RedeliverPointer() override { ++redeliveries; }
  bool ContainerPaintsWithoutCopy() override { return container_no_copy; }
  void SetNoScrollCopy(bool on) override { no_copy_marks.push_back(on); }
  void PaintTree(PortPainter* painter, int32_t x, int32_t y) override {
    tree_paints.push_back({painter, x, y});
  }
  struct TreePaint {
    PortPainter* painter;
    int32_t x, y;
  };
  bool container_no_copy = false;
  std::vector<bool> no_copy_marks;
  std::vector<TreePaint> tree_paints;
  bool shown = true;
  bool copies = true;
  int32_t locks = 0;
  int32_t updates_now = 0;
  int32_t redeliveries = 0;
  int32_t pointer_x = -1, pointer_y = -1;
  int32_t press = 0;
  std::vector<PixelRect> invalidated;
  std::vector<PixelRect> rect_scrolls;
  std::vector<std::pair<int32_t, int32_t>> scrolls, moved_children, positions, sizes;
};

class FixedSettings : public ViewSettings {
 public:
  int32_t GetUpdateDelay() override { return update_delay; }
  int32_t GetFirstUpdateDelay() override { return first_delay; }
  uint32_t GetBackgroundColor() override { return 0x00FFFFFFu; }
  bool IsLeftHandedUi() override { return left_handed; }
  bool RtlFlipsUi() override { return rtl_flips; }
  bool FramesShowActive() override { return frames_show_active; }
  // With colors_host set, only that host's documents may colour their bars.
  bool ScrollbarColorsEnabled(const uni_char* host) override {
    if (colors_host.empty()) return scrollbar_colors;
    return scrollbar_colors && host != nullptr && colors_host == host;
  }
  bool scrollbar_colors = false;
  std::u16string colors_host;
  int32_t update_delay = 2000;
  int32_t first_delay = 2000;
  bool left_handed = false;
  bool rtl_flips = true;
  bool frames_show_active = false;
};

// A page whose answers to scrolling, highlighting and input are set by the
// test, and which records what it is told.
class ScriptedDocument : public ViewPageDocument {
 public:
  Status Display(int32_t, int32_t, int32_t, int32_t, DocumentView*) override { return STATUS_OK; }
  void ClearFixedContentFlags() override { ++fixed_cleared; }
  int32_t GetRootOverflowKeyword() override { return overflow; }
  bool IsRootRightToLeft() override { return right_to_left; }
  bool HasFixedPositionContent() override { return fixed_content; }
  bool IsFramesetDocument() override { return frameset; }
  int32_t GetViewFrameMode() override { return frame_mode; }
  int32_t GetRootBoxHeight() override { return root_box_height; }
  bool IsActiveFrameOfTop() override { return active_frame; }
  bool HasActiveElement() override { return active_element; }
  Status ReflowForView() override {
    ++reflows;
    return reflow_answer;
  }
  Status HandlePageAction(InputCommand*, bool* handled) override {
    *handled = page_handles;
    return page_answer;
  }
  bool HandleDocumentAction(InputCommand* action, int32_t count) override {
    document_actions.push_back({action->ActionId(), count});
    return true;
  }
  void SendFocusEvent() override { events.push_back("focus"); }
  void LoseFocus() override { events.push_back("blur"); }
  void UpdateHoverAt(int32_t x, int32_t y) override {
    events.push_back("hover " + std::to_string(x) + "," + std::to_string(y));
  }
  void BecomeActiveFrame() override { events.push_back("active frame"); }
  const uni_char* GetUrlText() override { return u"http://example.org/"; }
  const uni_char* GetHostName() override { return host_name; }
  const uni_char* host_name = nullptr;
  int32_t GetMediaType() override { return media; }
  int32_t GetPageCount() override { return page_count; }
  // Pages of page_height units from 0.
  int32_t PageAt(int32_t y) override { return y < 0 ? 0 : y / page_height + 1; }
  bool GetPageTop(int32_t number, int32_t* top) override {
    *top = (number - 1) * page_height;
    return true;
  }
  bool HasStoredLogin() override { return stored_login; }
  bool GetScrollbarColors(WidgetColors* out) override {
    if (!has_scrollbar_colors) return false;
    out->colors[0] = 0x112233;
    out->any_set = true;
    return true;
  }
  bool has_scrollbar_colors = false;
  bool ActivateHighlightedField(int32_t mode, Status* status) override {
    *status = STATUS_OK;
    if (!highlighted_field) return false;
    events.push_back("field " + std::to_string(mode));
    return true;
  }
  int32_t overflow = 0;
  int32_t media = 0;
  int32_t page_count = 1;
  int32_t page_height = 100;
  bool right_to_left = false;
  bool fixed_content = false;
  bool frameset = false;
  int32_t frame_mode = VIEW_FRAME_MODE_NORMAL;
  int32_t root_box_height = 0;
  bool active_frame = false;
  bool active_element = false;
  bool page_handles = false;
  bool stored_login = false;
  bool highlighted_field = false;
  Status page_answer = STATUS_OK;
  Status reflow_answer = STATUS_OK;
  int32_t reflows = 0;
  int32_t fixed_cleared = 0;
  std::vector<std::pair<int32_t, int32_t>> document_actions;
  std::vector<std::string> events;
};

// The clip stack of the deferred backgrounds, recorded without allocating
// (the allocation sweeps fail the core's allocations); a push can be made to
// fail.
class RecordingDeferral : public BackgroundDeferral {
 public:
  static constexpr int CAPACITY = 32;
  Status AllocateRecords() override { return fail_allocation ? STATUS_NO_MEMORY : STATUS_OK; }
  void FlushAll() override { ++flushes; }
  void FlushUnder(const PixelRect& rect) override {
    ++flushes_under;
    last_flushed_under = rect;
  }
  Status PushClip(const PixelRect& rect) override {
    if (fail_pushes || depth == CAPACITY) return STATUS_NO_MEMORY;
    stack[depth++] = rect;
    return STATUS_OK;
  }
  void PopClip() override { --depth; }
  bool GetClip(PixelRect* out) const override {
    if (depth == 0) return false;
    *out = stack[depth - 1];
    return true;
  }
  // Nothing waits: the view draws at once, as without a queue.
  bool HasPending() const override { return false; }
  void AddColorBackground(MarkupNode*, uint32_t, const PixelRect&) override {}
  void AddImageBackground(MarkupNode*, const ImageHandle&, const PixelRect&, int32_t, int32_t,
                          ImageListener*, int32_t, int32_t) override {}
  void Cover(const PixelRect&, bool) override {}
  void FlushElement(MarkupNode*) override {}

  int64_t flushes = 0;
  int64_t flushes_under = 0;
  bool fail_pushes = false;
  bool fail_allocation = false;
  PixelRect last_flushed_under;
  PixelRect stack[CAPACITY];
  int depth = 0;
};

class RecordingTextDrawing : public ViewTextDrawing {
 public:
  struct Call {
    int32_t x, y;
    std::u16string text;
    PixelRect clip;
  };
  void DrawTextWithFallback(DocumentView* view, int32_t x, int32_t y, const uni_char* text,
                            int32_t length) override {
    PixelRect clip;
    view->GetPainter()->GetClip(&clip);
    calls.push_back(Call{x, y, std::u16string(text, size_t(length)), clip});
  }
  std::vector<Call> calls;
};

class FixedUiDefaults : public PortUiDefaults {
 public:
  int32_t GetScrollbarHeight() override { return 16; }
  int32_t GetScrollbarWidth() override { return 16; }
  uint32_t GetUiColor(int32_t index) override { return index == 6 ? 0x00804020u : 0x00FFFFFFu; }
  void GetSystemFont(int32_t, PortFontDescription*) override {}
  uint32_t GetCssSystemColor(int32_t) override { return 0; }
  int32_t GetDefaultFont(PortFontDescription*) override { return 1; }
  int32_t ButtonsTakeFocus() override { return 1; }
};

// The pixel word the painter writes for a view colour 0x00BBGGRR.
inline uint32_t Word(uint32_t c) {
  return 0xFF000000u | (c & 255) << 16 | (c & 0xFF00) | (c >> 16 & 255);
}

using Spans = std::vector<std::pair<int, int>>;

class ViewPaintTest : public testing::Test {
 protected:
  static constexpr int W = 64, H = 48;

  void SetUp() override {
    PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels_.data()), nullptr,
                      &buffer_);
    software_.Attach(&buffer_);
    view_.SetPainter(&painter_);
    view_.SetViewSize(W, H);
    view_.SetNavigationManager(&manager_);
    view_.SetBackgroundDeferral(&deferral_);
    view_.SetTextDrawing(&text_);
    view_.SetUiDefaults(&ui_);
    view_.SetColorRgb(0x10, 0x20, 0x30);
  }
  void TearDown() override { software_.Detach(); }

  uint32_t At(int x, int y) const { return pixels_[size_t(y) * W + x]; }
  void Clear() { std::fill(pixels_.begin(), pixels_.end(), 0u); }
  // The x ranges [from, to) of one row that hold a colour.
  Spans RunsOf(int y, uint32_t word) const {
    Spans runs;
    for (int x = 0; x < W; ++x) {
      if (At(x, y) != word) continue;
      if (!runs.empty() && runs.back().second == x) {
        ++runs.back().second;
      } else {
        runs.push_back({x, x + 1});
      }
    }
    return runs;
  }

  TestPixelRoutines routines_;
  RecordingFontEngine fonts_;
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(W * H, 0);
  PixelBuffer buffer_;
  BitmapPainter software_{&fonts_};
  CountingPainter painter_{&software_};
  RecordingWindow window_;
  FixedNavigationManager manager_;
  RecordingDeferral deferral_;
  RecordingTextDrawing text_;
  FixedUiDefaults ui_;
  DocumentView view_;
};
