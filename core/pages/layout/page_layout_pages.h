// PageLayoutPages: a page document's own page list as a paged layout pass
// asks it: the current page's top and bottom, closing the current page at
// a y and making the next one current, making the page that holds a y
// current, and page numbers from 1. The page records stay the document's
// (PageDocument::AppendPage, PageAt, SetCurrentPage).
//
// Layout asks in the coordinates of the container it lays out; the pass's
// invalidation target keeps how far the blocks around it moved, and that
// is added to reach document positions (and taken off in the answers).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/content/page_break_item.h"

class InvalidationTarget;
class PageDocument;

class PageLayoutPages final : public LayoutPageList {
 public:
  // Neither is owned; the target answers the pass's translation.
  PageLayoutPages(PageDocument* page, InvalidationTarget* translation) noexcept
      : page_(page), translation_(translation) {}

  // The current page's top; 0 without one.
  int32_t GetCurrentPageTop() noexcept override;
  // INT32_MAX without a current page.
  int32_t GetCurrentPageBottom() noexcept override;
  // An open current page ends with the row above y (never shorter than the
  // view shows); the page that starts where it ends becomes current, made when there is
  // none. False without a current page or when no further page can be
  // made.
  bool CloseCurrentPage(int32_t y) noexcept override;
  // The current page stays when it holds y; else the page that does, with
  // pages appended down to it. False when none can be made.
  bool SetCurrentPageAt(int32_t y) noexcept override;
  // 0 without a current page.
  int32_t GetCurrentPageNumber() noexcept override;
  bool KeepsLastPassBreaks() noexcept override { return keeps_last_pass_breaks_; }
  // Set as a pass starts: true for one that lays out again the pages the
  // pass before it cut.
  void SetKeepsLastPassBreaks(bool keeps) noexcept { keeps_last_pass_breaks_ = keeps; }

 private:
  int32_t TranslationY() noexcept;

  PageDocument* page_;
  InvalidationTarget* translation_;
  bool keeps_last_pass_breaks_ = false;
};
