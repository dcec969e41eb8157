// PageRecord: one page of a document cut into pages for paged media
// (projection, print, tv), an item of the page list of the document that
// owns the view. The last page stays open (its height PAGE_OPEN) until
// layout closes it. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"

inline constexpr int32_t PAGE_OPEN = 0x3FFFFFFF;
// A document is cut into no more pages than this.
inline constexpr int32_t PAGE_LIST_CAP = 10000;

class PageRecord : public ListItem {
 public:
  PageRecord(int32_t top, int32_t height) noexcept
      : top_(top), height_(height), height_copy_(height) {}

  // Document y of the page's first line.
  int32_t Top() const noexcept { return top_; }
  int32_t Height() const noexcept { return height_; }
  void SetHeight(int32_t height) noexcept { height_ = height; }
  int32_t BottomLimit() const noexcept { return bottom_limit_; }
  void SetBottomLimit(int32_t limit) noexcept { bottom_limit_ = limit; }
  PageRecord* NextPage() const noexcept { return static_cast<PageRecord*>(Next()); }

 private:
  int32_t top_;
  int32_t height_;
  int32_t height_copy_;
  int32_t bottom_limit_ = PAGE_OPEN;
  int32_t bottom_limit_copy_ = PAGE_OPEN;
  int16_t close_margins_[2] = {0, 0};
};
