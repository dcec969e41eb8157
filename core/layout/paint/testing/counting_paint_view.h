// CountingPaintView: a paint view that draws nothing and counts what it is
// asked, for fuzz targets and benchmarks that paint whole pages: the calls
// of each kind, and whether clips and layers were ended as often as they
// were begun (never more).
#pragma once

#include <cstdint>

#include "core/layout/paint/box_paint_view.h"

// Calls that would draw raise a counter instead, while font, resolution and size queries answer
// with constants or plainly stored fields. Clips, layers and outlines are followed as depths: a
// begin raises one, and an end goes through Close, which lowers it or records that there was
// nothing to end. A caller paints through the view, then reads the public counters and asks
// IsBalanced. Nothing here resets them, so counts add up over repeated paints with one view.
class CountingPaintView : public BoxPaintView {
 public:
  void SetFontNumber(int32_t face_number) override { font_number = face_number; }
  void SetFontSize(int32_t) override {}
  void SetFontWeight(int32_t) override {}
  void SetItalic(bool) override {}
  void SetSmallCaps(bool) override {}
  void SetLetterSpacing(int32_t) override {}
  int32_t GetFontAscent() override { return 10; }
  int32_t GetFontDescent() override { return 3; }
  int32_t GetFontInternalLeading() override { return 1; }
  int32_t GetFontAverageCharWidth() override { return 6; }
  int32_t GetHorizontalResolution() const override { return 96; }
  int32_t GetVerticalResolution() const override { return 96; }
  int32_t GetTextScale() const override { return 100; }
  int32_t GetFontNumber() const override { return font_number; }
  // Every character counts as 6 wide, the same as the average width above, whatever font is set: a
  // run of 5 measures 30. The text itself is not read.
  int32_t GetTextRunWidth(const uni_char*, int32_t length, int32_t) override { return 6 * length; }
  int32_t GetTextWidth(const uni_char*, int32_t length, int32_t) override { return 6 * length; }

  bool HasPainter() override { return true; }
  void GetTranslation(int32_t* x, int32_t* y) override {
    *x = translation_x;
    *y = translation_y;
  }
  // The offset is only kept for GetTranslation to hand back; the counting calls take no account of
  // it.
  void SetTranslation(int32_t x, int32_t y) override {
    translation_x = x;
    translation_y = y;
  }
  void GetViewPosition(int32_t* x, int32_t* y) override {
    *x = view_x;
    *y = view_y;
  }
  int32_t GetVisibleWidth() override { return visible_width; }
  int32_t GetVisibleHeight() override { return visible_height; }

  int32_t FillBackground(const BackgroundPaintRequest&, const PixelRect&, int32_t) override {
    ++fills;
    return 1;
  }
  int32_t DrawBorderSide(const BorderSideDraw&) override {
    ++borders;
    return 1;
  }
  int32_t DrawBackgroundImage(MarkupNode*, const PixelRect&, const ImageHandle&, const PixelRect&,
                              int32_t, int32_t, int32_t, int32_t, int32_t) override {
    ++images;
    return 1;
  }
  void BeginUnscaledPaint(UnscaledPaintState* state, const PixelRect& rect) override {
    state->rect = rect;
  }
  void EndUnscaledPaint(const UnscaledPaintState&) override {}
  void NoteEmptyBackground(const BackgroundPaintRequest&, const PixelRect&) override {}
  void AddFixedBackgroundArea(const PixelRect&) override {}
  void InvalidateRect(const PixelRect&, bool) override { ++invalidations; }

  void SetColor(uint32_t value) override { color = value; }
  uint32_t GetColor() const override { return color; }
  void DrawTextRun(int32_t, int32_t, const uni_char*, int32_t, int32_t) override { ++texts; }
  void FillRect(const PixelRect&) override { ++rects; }
  Status BeginClipping(const PixelRect&) override {
    ++clip_depth;
    return STATUS_OK;
  }
  // A nonzero skip leaves the depth as it is, so the clip still counts as open.
  void EndClipping(int32_t skip) override {
    if (!skip) Close(&clip_depth);
  }
  // Opacity and blur layers share one depth, so ending one kind with the other's call still
  // balances.
  int32_t BeginOpacityLayer(const PixelRect&, int32_t) override { return Open(); }
  void EndLayer() override { Close(&layer_depth); }
  int32_t BeginBlurLayer(const PixelRect&, int32_t) override { return Open(); }
  void EndBlurLayer() override { Close(&layer_depth); }
  void FlushElementBackgrounds(MarkupNode*) override {}
  void RegisterFixedArea(const PixelRect&) override { ++fixed_areas; }
  void InvalidateDuringPaint(const PixelRect&) override { ++invalidations; }
  Status BeginOutline(int32_t, uint32_t, int32_t, MarkupNode*) override {
    ++outline_depth;
    return STATUS_OK;
  }
  Status AddOutlineRect(const PixelRect&) override {
    // A rectangle outside an open outline is refused and not counted.
    if (outline_depth == 0) return STATUS_ERROR;
    ++outline_rects;
    return STATUS_OK;
  }
  void NoteOutlineContent(int32_t) override {}
  void EndOutline() override { Close(&outline_depth); }

  // Clips, layers and outlines ended as often as begun, and never more.
  bool IsBalanced() const {
    // The depths alone would miss an end that comes before its begin: end, begin, end leaves the
    // depth at 0, 1, 0, and only the flag still tells.
    return clip_depth == 0 && layer_depth == 0 && outline_depth == 0 && !overclosed;
  }

  int32_t font_number = 0;
  int32_t translation_x = 0;
  int32_t translation_y = 0;
  int32_t view_x = 0;
  int32_t view_y = 0;
  int32_t visible_width = 240;
  int32_t visible_height = 320;
  uint32_t color = 0;
  // Layers refused when set, as a view without bitmaps refuses them.
  bool refuse_layers = false;
  int64_t fills = 0;
  int64_t borders = 0;
  int64_t images = 0;
  int64_t texts = 0;
  int64_t rects = 0;
  int64_t fixed_areas = 0;
  // Raised both by InvalidateRect and by InvalidateDuringPaint.
  int64_t invalidations = 0;
  int32_t clip_depth = 0;
  int32_t layer_depth = 0;
  int32_t outline_depth = 0;
  int64_t outline_rects = 0;
  bool overclosed = false;

 private:
  int32_t Open() {
    // A refused layer adds no depth, so the caller must not end it: at depth 0 that would set
    // overclosed, and deeper it would close an outer layer's count.
    if (refuse_layers) return -1;
    ++layer_depth;
    return 0;
  }
  void Close(int32_t* depth) {
    // The depth stops at 0 instead of going negative, where a later begin would cancel the surplus
    // end.
    if (*depth == 0) {
      overclosed = true;
      return;
    }
    --*depth;
  }
};
