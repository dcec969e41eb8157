// What the document tree asks of an element's layout box. Layout derives its
// boxes from this class and answers the queries it decides; a box that does
// not override one answers no.
#pragma once

#include <cstdint>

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
  // The element's content is complete; a box that shows none ignores it.
  virtual void NotifyContentChanged() noexcept {}
};
