// PageStyleSteps: what the style computation asks of the page while one of
// its elements is styled: the view fonts are selected on, the page's
// cascade document and the box queries of tables. The page has no skin, no
// WML context and no SVG here, and answers as a page without them does.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/cascade/style_fixups.h"

class CascadeDocument;
class PageDocument;
class StyleDocumentView;

class PageStyleSteps final : public StyleStepHost {
 public:
  PageStyleSteps(PageDocument* page, CascadeDocument* document) noexcept
      : page_(page), document_(document) {}
  // Not owned; null selects no font.
  void SetView(StyleDocumentView* view) noexcept { view_ = view; }

  // StyleFixupHost.
  bool GetActiveHighlightSkin(int32_t*, int32_t*) override { return false; }
  bool GetSkinBackgroundSize(uint32_t, int32_t*, int32_t*) override { return false; }
  int32_t GetSkinBorderColor() override { return 0; }
  // The page's site may keep page styles off its form fields.
  bool IsFormStylingEnabled() override;
  bool GetFlexibleRootWidths(int32_t*, int32_t*) override { return false; }
  void RecordBodyStyle(int32_t font_size, uint32_t color) override;
  void SetBodyRightToLeft(bool) override {}
  void RaiseBidiLevel() override {}
  bool IsInTableRowGroupBox(const MarkupNode* element) override;
  bool HasTvImage(const MarkupNode*) override { return false; }
  Status ResolveObjectType(MarkupNode* element, int32_t* type) override;
  int32_t GetWmlCardState(const MarkupNode*) override { return -1; }

  // HtmlDefaultsHost.
  Status ApplySvgPresentation(ComputedStyle*, MarkupNode*) override { return STATUS_OK; }
  bool HasTableContent(const MarkupNode* table) override;
  bool IsTableCellBox(const MarkupNode* cell) override;
  int32_t GetCellColumn(const MarkupNode* cell) override;
  const MarkupNode* GetColumnElement(const MarkupNode*, int32_t) override { return nullptr; }
  int32_t GetRecordedBodyColor() override { return body_color_; }
  uint32_t GetNormalTextColor() override { return 0; }

  // RenderModeDocument: the page is laid out without adaptation.
  RenderModeState GetRenderModeState() override { return {}; }
  void GetImageSize(const MarkupNode*, int32_t* width, int32_t* height) override {
    *width = *height = 0;
  }

  CascadeDocument* GetCascadeDocument() override { return document_; }
  StyleDocumentView* GetStyleView() override { return view_; }
  RenderModeContentLists GetContentLists() override { return {}; }
  int32_t GetArialFace() override { return -1; }

 private:
  PageDocument* page_;
  CascadeDocument* document_;
  StyleDocumentView* view_ = nullptr;
  int32_t body_color_ = -1;
};
