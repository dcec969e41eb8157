// A document view drawing into a real 32-bit pixel buffer through the
// software painter, with a counting painter in between and doubles of what
// lies above the view.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/display/view/background_deferral.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_hosts.h"
#include "core/display/view/view_text_drawing.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/port/port_ui_defaults.h"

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
  // Pixels the fills reached inside the clip.
  int64_t filled_area = 0;
  int32_t last_pen = 0, clip_depth = 0;
  bool fail_clips = false;

 private:
  PortPainter* inner_;
};

class RecordingWindow : public ViewWindow {
 public:
  void RaiseErrorStatus(Status status) override { raised.push_back(status.Value()); }
  int32_t GetWindowType() override { return type; }
  void OnUpdatesResumed() override { ++resumed; }
  bool HasContentOfItsOwn() override { return own_content; }
  bool own_content = false;
  std::vector<int32_t> raised;
  int32_t type = 0;
  int32_t resumed = 0;
};

class FixedNavigationManager : public ViewNavigationManager {
 public:
  ViewWindow* GetWindow() override { return window; }
  int32_t GetLoadState() override { return load_state; }
  bool IsTopDocument() override { return top; }
  ViewPageDocument* GetCurrentDocument() override { return document; }
  ViewPageDocument* document = nullptr;
  ViewWindow* window = nullptr;
  int32_t load_state = VIEW_LOAD_STATE_SHOWN;
  bool top = true;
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
