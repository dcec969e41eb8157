// What an image or canvas content asks of the document it shows in: whether images
// are shown, the element's inline-load record (its image, whether the
// element's current URL is still loading, switching it to that URL), the
// text of the alternative box measured in the element's font, and the
// drawing of the picture, a colour fill or the framed alternative box. The
// page document implements it and installs it; tests install a double.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/graphics/images/image_handle.h"

class ComputedStyle;
class MarkupNode;

// What layout and painting read of an image.
struct ImageFacts {
  bool empty = true;
  int32_t width = 0;
  int32_t height = 0;
  bool failed = false;
  bool color_fill = false;
  bool fully_decoded = false;
  // Rows decoded so far: from the bottom up starting at first_row, or from
  // the top down to last_row.
  bool bottom_up = false;
  int32_t first_row = 0;
  int32_t last_row = 0;
};

ImageFacts ImageFactsOf(const ImageHandle& image) noexcept;

// Rows of the image and of the content box one paint draws.
struct ImageRows {
  int32_t source_y = 0;
  int32_t source_height = 0;
  int32_t dest_y = 0;
  int32_t dest_height = 0;
};

// The decoded part of an image drawn into a content box of the height;
// nothing (heights 0) before the first row.
ImageRows ComputeDecodedRows(const ImageFacts& image, int32_t content_height) noexcept;

struct ImagePaintBox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The document's image scaling: in mode 2 images are shown at scale
// percent of their size against the reference scale (100 when it is 0).
struct ImageScaling {
  int32_t mode = 0;
  int32_t scale = 100;
  int32_t reference = 100;
};

class ImageContentHost {
 public:
  virtual ~ImageContentHost();
  // The document's image scaling; none by default.
  virtual ImageScaling GetImageScaling() { return ImageScaling(); }
  // The document's show-images flag.
  virtual bool ShowsImages() = 0;
  // The record's image, decoding its header when its size is not known;
  // empty when the element has no record.
  virtual ImageFacts GetRecordImage(MarkupNode* element) = 0;
  // The element's current image URL is the record's and is still loading.
  virtual bool IsNewUrlLoading(MarkupNode* element) = 0;
  // The record switches to the element's current URL; STATUS_NO_MEMORY
  // when it cannot.
  [[nodiscard]] virtual Status SwitchToElementUrl(MarkupNode* element) = 0;
  // The text's width in the element's font.
  virtual int32_t MeasureText(const ComputedStyle* style, std::u16string_view text) = 0;
  // The content box is where the image shows; with registered true the
  // record holds that position, which drives decoding of visible images.
  virtual bool SetOnScreenPosition(MarkupNode* element, const ImagePaintBox& box) = 0;
  virtual void FillColor(MarkupNode* element, const ImagePaintBox& box) = 0;
  virtual void DrawRows(MarkupNode* element, const ImagePaintBox& box, const ImageRows& rows) = 0;
  // The size of the element's canvas object; false without one.
  virtual bool GetCanvasSize(MarkupNode* /*element*/, int32_t* /*width*/, int32_t* /*height*/) {
    return false;
  }
  // The element's canvas bitmap stretched into the content box; nothing
  // without one.
  virtual void PaintCanvas(MarkupNode* /*element*/, const ImagePaintBox& /*box*/) {}
  // The framed box with the text, in the colour over the background.
  virtual void DrawAltTextBox(const ImagePaintBox& box, std::u16string_view text, uint32_t color,
                              uint32_t background) = 0;
};

// Installed by the page document; null when none is (images then lay out
// as their alternative text).
void SetImageContentHost(ImageContentHost* host) noexcept;
ImageContentHost* GetImageContentHost() noexcept;

// The grey behind alternative text, from which the view derives the frame.
inline constexpr uint32_t IMAGE_ALT_BACKGROUND = 0xC8C8C8;
// The translation string of the alternative box without an alt attribute.
inline constexpr int32_t IMAGE_ALT_STRING_ID = static_cast<int32_t>(0xA3B8C7E5u);
