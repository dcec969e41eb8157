// PageInvalidation: what a page's layout pass tells the page's view to
// paint again. Blocks that moved, grew or shrank report where they were and
// where they are, in document units, and the view repaints both. It is
// installed for the length of one pass (Scope), so a pass of another page
// reports to that page's own view.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/reflow/block_reports.h"

class PageDocument;

class PageInvalidation final : public InvalidationTarget {
 public:
  explicit PageInvalidation(PageDocument* page) noexcept : page_(page) {}

  void GetViewTranslation(int32_t* x, int32_t* y) override;
  void GetScrollPosition(int32_t* x, int32_t* y) override;
  void Invalidate(const BoxRect& rect, int32_t flag) override;
  void Translate(int32_t dx, int32_t dy) override;

  // Installs the target for the pass and puts back what stood before.
  class Scope {
   public:
    explicit Scope(PageInvalidation* target) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    InvalidationTarget* before_;
  };

 private:
  PageDocument* page_;
  // Where the container being laid out lies: the sum of the translations
  // the blocks around it made.
  int64_t x_ = 0;
  int64_t y_ = 0;
};
