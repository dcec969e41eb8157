// PageLayoutPaint: the page's interactive side as far as its laid-out
// boxes answer it: a paint request walks the boxes that meet the rectangle
// through the layout's paint traversal (laying the tree out first when it
// waits for a reflow), and the page's size is that of its root box. It
// also answers what box painting asks of the page. PageLayoutHosts owns
// it.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/layout/paint/box_paint_document.h"
#include "core/pages/display/interactive_side.h"
#include "core/style/computed/computed_style.h"
#include "core/url/resource/url_handle.h"

class PageDocument;
class PageLayoutHosts;

class PageLayoutPaint final : public InteractiveSide, public BoxPaintDocument {
 public:
  PageLayoutPaint(PageDocument* page, PageLayoutHosts* hosts) noexcept
      : page_(page), hosts_(hosts) {}

  // InteractiveSide. The rectangle is in document units.
  int32_t Display(const PixelRect& rect, DocumentView* view) override;
  void PaintRootWithTemporaryStyle(const PixelRect& rect, DocumentView* view) override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  void ScrollY(int32_t, bool, int32_t) override {}
  void Resize(int32_t width, int32_t height, bool relayout) override;
  void DropState() override {}
  Status DocumentLoaded() override { return STATUS_OK; }
  Status Show(bool) override { return STATUS_OK; }
  Status SaveState() override { return STATUS_OK; }

  // BoxPaintDocument: background images load as the page's inline loads;
  // no skin parts or SVG backgrounds yet.
  uint32_t GetFlags() override;
  void SetFixedBackground() override;
  void SetFixedContent() override;
  int32_t GetLayoutMode() override;
  bool BackgroundsFollowBoxZoom() override { return false; }
  MarkupDocState* GetParseState() override;
  bool RootIsHtmlOrXml() override { return true; }
  bool GetCanvasBackground(CanvasBackground* out) override;
  bool BodyBackgroundOnCanvas() override;
  bool ShowsThrough() override { return false; }
  void SetTransparent() override {}
  int32_t GetDefaultBackgroundColor() override { return 0xFFFFFF; }
  int32_t GetDocumentWidth() override { return GetWidth(); }
  int32_t GetDocumentHeight(int32_t) override { return GetHeight(); }
  int32_t GetScrollOriginX() override { return 0; }
  std::u16string_view GetReferenceText(uint32_t reference) override;
  bool GetBackgroundImage(MarkupNode* element, std::u16string_view text,
                          BackgroundImageLoad* out) override;
  bool RenderSvgBackground(MarkupNode*, int32_t, int32_t, int32_t*, int32_t*,
                           ImageHandle*) override {
    return false;
  }
  bool SwitchBackgroundRecord(MarkupNode* element) override;
  void NoteInlineImageArea(MarkupNode* element, const PixelRect& area,
                           uint32_t paint_flags) override;
  void DecodeNow(MarkupNode* element) override;
  void NoteListMarkerImage(MarkupNode* element, const PixelRect& area) override;
  bool PaintSkinPart(BoxPaintView*, std::u16string_view, const PixelRect&) override {
    return false;
  }
  MarkupNode* GetHighlightedElement() override;

 private:
  // A render-mode section's integer setting for the page's host.
  int32_t RenderModeColor(int32_t section, int32_t kind) const;

  PageDocument* page_;
  PageLayoutHosts* hosts_;
  // The canvas background's values as a style, for the painter to
  // position its image by.
  ComputedStyle canvas_style_;
  // The URL GetBackgroundImage found last, for the record to switch to.
  UrlHandle background_url_;
};
