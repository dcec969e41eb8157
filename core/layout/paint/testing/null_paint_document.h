// NullPaintDocument: a paint document with no images, no canvas and no
// render mode, for fuzz targets and benchmarks that paint box trees.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/layout/paint/box_paint_document.h"

// Answers each question of the painter with a constant or an empty result and ignores what it is
// told, so painting depends on the box tree and the view alone. It holds no state, and calls may
// come in any order.
class NullPaintDocument : public BoxPaintDocument {
 public:
  uint32_t GetFlags() override { return 2; }
  void SetFixedBackground() override {}
  int32_t GetLayoutMode() override { return 0; }
  bool BackgroundsFollowBoxZoom() override { return false; }
  MarkupDocState* GetParseState() override { return nullptr; }
  bool RootIsHtmlOrXml() override { return true; }
  // The false return is the whole answer: the caller's structure is left unwritten.
  bool GetCanvasBackground(CanvasBackground*) override { return false; }
  bool BodyBackgroundOnCanvas() override { return false; }
  bool ShowsThrough() override { return false; }
  void SetTransparent() override {}
  int32_t GetDefaultBackgroundColor() override { return 0xFFFFFF; }
  int32_t GetDocumentWidth() override { return 0; }
  int32_t GetDocumentHeight(int32_t) override { return 0; }
  int32_t GetScrollOriginX() override { return 0; }
  std::u16string_view GetReferenceText(uint32_t) override { return {}; }
  bool GetBackgroundImage(MarkupNode*, std::u16string_view, BackgroundImageLoad*) override {
    return false;
  }
  // None of the three outputs is written, so after false they hold whatever the caller put there.
  bool RenderSvgBackground(MarkupNode*, int32_t, int32_t, int32_t*, int32_t*,
                           ImageHandle*) override {
    return false;
  }
  bool SwitchBackgroundRecord(MarkupNode*) override { return false; }
  void NoteInlineImageArea(MarkupNode*, const PixelRect&, uint32_t) override {}
  void DecodeNow(MarkupNode*) override {}
  bool PaintSkinPart(BoxPaintView*, std::u16string_view, const PixelRect&) override {
    return false;
  }
  MarkupNode* GetHighlightedElement() override { return nullptr; }
};
