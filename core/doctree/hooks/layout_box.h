// What the document tree asks of an element's layout box. Layout derives its
// boxes from this class and answers the queries it decides; a box that does
// not override one answers no.
#pragma once

#include <cstdint>

class PageDocumentHost;

// A rectangle in document coordinates.
struct LayoutRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const LayoutRect&) const noexcept = default;
};

// Kinds of LayoutBox::GetRect.
inline constexpr int32_t BOX_RECT_BOUNDING = 0;
inline constexpr int32_t BOX_RECT_CLIENT = 2;
inline constexpr int32_t BOX_RECT_CONTENT = 3;
inline constexpr int32_t BOX_RECT_OFFSET = 4;
inline constexpr int32_t BOX_RECT_SCROLL = 5;
inline constexpr int32_t BOX_RECT_BORDER = 6;

// A table content with this flag has the parse go on in incremental layout.
inline constexpr int32_t TABLE_CONTENT_INCREMENTAL = 4;

class LayoutBox {
 public:
  LayoutBox() noexcept = default;
  LayoutBox(const LayoutBox&) = delete;
  LayoutBox& operator=(const LayoutBox&) = delete;
  virtual ~LayoutBox();

  // The element's extent is decided by layout, not by its end tag.
  virtual bool HoldsContent(int32_t /*namespace_index*/) const noexcept { return false; }
  virtual bool IsReplacedContent(int32_t /*element_type*/) const noexcept { return false; }
  virtual bool IsContainingBlock() const noexcept { return false; }
  virtual bool IsPositioned() const noexcept { return false; }
  virtual bool IsBlockContainer() const noexcept { return false; }
  // A box standing in for content still to come (an object's).
  virtual bool IsPlaceholder() const noexcept { return false; }
  // The box lays its image out with the element's client-side map.
  virtual bool LaysOutImageMap() const noexcept { return false; }
  // The box shows a scroll widget of its own.
  virtual bool HasScrollWidget() const noexcept { return false; }
  // The flags of the box's table content; 0 without one.
  virtual int32_t TableContentFlags() const noexcept { return 0; }
  // The element's content is complete; a box that shows none ignores it.
  virtual void NotifyContentChanged() noexcept {}
  // The rectangle of the kind for the part of the element from first to
  // second (0 and -1: all of it); false leaves it all zero.
  virtual bool GetRect(PageDocumentHost* /*document*/, int32_t /*kind*/, LayoutRect* out, int32_t /*first*/,
                       int32_t /*second*/) noexcept {
    *out = LayoutRect{};
    return false;
  }
};
