// Page breaks in a container laid out in pages.
//
// LayoutPageList is the paged document's side: its current page, making
// the next page current at a y (false when there is no further page: the
// document's page cap is reached or the page would not advance), making
// the page that holds a y current, and page numbers from 1. The page
// documents answer it; a container reaches it through its box side.
//
// PageBreakItem stands in a container's item list between items that fall
// on different pages. It remembers what the item before it showed, so a
// later layout of the same pages can tell whether it still fits. The list
// owns it; it is charged to the document budget while it lives.
//
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/layout/content/layout_item.h"

class MarkupNode;

class LayoutPageList {
 public:
  virtual ~LayoutPageList();
  virtual int32_t GetCurrentPageTop() noexcept = 0;
  virtual int32_t GetCurrentPageBottom() noexcept = 0;
  virtual bool CloseCurrentPage(int32_t y) noexcept = 0;
  virtual bool SetCurrentPageAt(int32_t y) noexcept = 0;
  virtual int32_t GetCurrentPageNumber() noexcept = 0;
  // The pass lays out again the pages the pass before it cut, in the same
  // reflow: a break that pass made before an item already placed stands
  // where it will again, while what is before it is laid out as it was.
  virtual bool KeepsLastPassBreaks() noexcept { return false; }
};

class PageBreakItem : public LayoutItem {
 public:
  enum Kind : uint8_t { EXPLICIT, AUTOMATIC, BEFORE_ITEM };

  // After before (null: the break starts the list), ending the page that
  // starts at ended_top in the container.
  static PageBreakItem* MakeAfter(LayoutItem* before, Kind kind, int32_t ended_top) noexcept;
  ~PageBreakItem() override;
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

  bool IsPageBreak() const noexcept override { return true; }
  bool HasContent(bool /*count_empty_lines*/) const noexcept override { return kind_ == EXPLICIT; }
  int32_t GetHeight() const noexcept override { return 0; }
  int32_t GetY() const noexcept override { return y_; }
  bool IsAutomaticBreak() const noexcept override { return kind_ != EXPLICIT; }
  bool IsBreakBeforeItem() const noexcept override { return kind_ == BEFORE_ITEM; }

  // The item before it still shows what it did when the break was made.
  bool MatchesItemBefore() const noexcept;
  MarkupNode* GetElement() const noexcept { return element_; }
  // The top of the page the break ended, in the container.
  int32_t GetEndedPageTop() const noexcept { return ended_top_; }
  Kind GetKind() const noexcept { return kind_; }

  // What an item shows, as a break after it records it: the element and y.
  static void Describe(LayoutItem* item, MarkupNode** element, int32_t* y) noexcept;

 private:
  PageBreakItem(MarkupNode* element, int32_t y, int32_t ended_top, Kind kind) noexcept
      : element_(element), y_(y), ended_top_(ended_top), kind_(kind) {}

  MarkupNode* element_;
  int32_t y_;
  int32_t ended_top_;
  Kind kind_;
};
