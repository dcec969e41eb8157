// PageImageContent: what image and canvas contents ask of the page they
// show in. The element's inline-load record gives the picture and takes
// its painted place; text is measured in the page's view and pictures are
// drawn into the page's document view while it has one.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/layout/replaced/image_content_host.h"

class InlineLoadRecord;
class LayoutView;
class PageDocument;
class UrlHandle;

class PageImageContent final : public ImageContentHost {
 public:
  explicit PageImageContent(PageDocument* page) noexcept : page_(page) {}

  // The view text is measured in; not owned, null measures nothing.
  void SetView(LayoutView* view) noexcept { view_ = view; }

  bool ShowsImages() override;
  ImageFacts GetRecordImage(MarkupNode* element) override;
  bool IsNewUrlLoading(MarkupNode* element) override;
  [[nodiscard]] Status SwitchToElementUrl(MarkupNode* element) override;
  int32_t MeasureText(const ComputedStyle* style, std::u16string_view text) override;
  bool SetOnScreenPosition(MarkupNode* element, const ImagePaintBox& box) override;
  void FillColor(MarkupNode* element, const ImagePaintBox& box) override;
  void DrawRows(MarkupNode* element, const ImagePaintBox& box, const ImageRows& rows) override;
  bool GetCanvasSize(MarkupNode* element, int32_t* width, int32_t* height) override;
  void PaintCanvas(MarkupNode* element, const ImagePaintBox& box) override;
  void DrawAltTextBox(const ImagePaintBox& box, std::u16string_view text, uint32_t color,
                      uint32_t background) override;

  // The element's image record; null without one.
  static InlineLoadRecord* RecordOf(const MarkupNode* element) noexcept;

 private:
  // The element's image URL resolved against its base; null when it has
  // none.
  const UrlHandle* ElementUrl(const MarkupNode* element) noexcept;

  PageDocument* page_;
  LayoutView* view_ = nullptr;
};
