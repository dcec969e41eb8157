// ListMarker: the marker record every list-item box carries: how wide and
// high its bullet, number or image is, and which ordinal it shows. Block
// layout fills it when the item is laid out; painting draws from it.
//
// ListCounterHost and ListMarkerImages are what the marker asks of the
// layers around it: where the list's container keeps its count, and the
// images of skins, URLs and SVG documents. The composition installs them;
// without a counter host the count is the one the item's container keeps
// while it lays out (from an ol's start), and without images none is
// known.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/graphics/images/image_handle.h"

class CascadeNode;
class ComputedStyle;
class LayoutPageDocument;
class UrlHandle;
struct LayoutContext;

// The document flag of a document that shows images.
inline constexpr uint32_t DOCUMENT_FLAG_SHOWS_IMAGES = 2;

struct ListMarker {
  static constexpr uint32_t ORDINAL_MASK = 0x3FFFFFFF;
  static constexpr uint32_t HAS_IMAGE = 1u << 30;
  static constexpr uint32_t IMAGE_SIZE_KNOWN = 1u << 31;
  static constexpr int32_t ORDINAL_MIN = -(1 << 29);
  static constexpr int32_t ORDINAL_MAX = (1 << 29) - 1;
  // Images narrower than this are shown this wide.
  static constexpr int32_t IMAGE_MIN_WIDTH = 15;

  // Negative when the marker sits inside the first line.
  int16_t width = 0;
  int16_t height = 0;
  uint32_t ordinal_and_flags = 0;

  // The ordinal as the signed 30-bit number it is kept as.
  int32_t GetOrdinal() const noexcept;

  // Fills the marker for the node's element: its ordinal (its value
  // attribute, else one after the list's count, which then becomes it) and
  // its size for the style's list-style type, image and position.
  static void Compute(ListMarker* marker, CascadeNode* node, LayoutContext* context) noexcept;
  // The size of the style's list-style image: true with *width and *height
  // when it is known.
  static bool GetImageSize(LayoutPageDocument* document, const ComputedStyle* style, int32_t* width,
                           int32_t* height) noexcept;
  // The style's list-style image itself, a skin element's or the URL's;
  // empty when the document shows no images or none is known (an SVG
  // document's is not drawn from here).
  static ImageHandle GetImage(LayoutPageDocument* document, const ComputedStyle* style) noexcept;
};

class ListCounterHost {
 public:
  virtual ~ListCounterHost();
  // The last ordinal given out in the list the node's element is an item
  // of, kept by that list's container while it is laid out; null when there
  // is none.
  virtual int32_t* GetListCounter(CascadeNode* node, LayoutContext* context) = 0;

  static ListCounterHost* Current() noexcept;
  // Null uninstalls.
  static void Install(ListCounterHost* host) noexcept;
};

class ListMarkerImages {
 public:
  virtual ~ListMarkerImages();
  // The image reference a style's list-style-image word stands for (a URL,
  // or "s:" and a skin element's name); empty when it names nothing.
  virtual std::u16string_view GetReferenceText(uint32_t reference) = 0;
  // The default state image of the skin element of that name; empty when
  // the skin has no such element.
  virtual ImageHandle GetSkinElementImage(std::u16string_view name) = 0;
  // The image of the URL's content; empty when it has none.
  virtual ImageHandle GetImageForUrl(const UrlHandle& url) = 0;
  // The URL holds an SVG document, rendered at that font size: true with
  // its size.
  virtual bool RenderSvgImage(const UrlHandle& url, int32_t font_size, int32_t* width,
                              int32_t* height) = 0;

  static ListMarkerImages* Current() noexcept;
  // Null uninstalls.
  static void Install(ListMarkerImages* images) noexcept;
};
