// DocumentViewGeometry: the scrolling side of a page on the document view
// that shows it, the view of the page's navigation manager, looked up at
// each call so a view replaced or gone is never used. The view keeps the
// content size, its bars and a position to come back to; where the view
// moves itself (a kept position restored), the page's scroll position
// follows it. Owned by the page. Core thread only.
#pragma once

#include <cstdint>

#include "core/pages/display/page_view_geometry.h"

class BaseDocument;
class DocumentView;

class DocumentViewGeometry final : public PageViewGeometry {
 public:
  explicit DocumentViewGeometry(BaseDocument* document) : document_(document) {}

  int32_t ScrollingMode() override;
  bool HasViewNode() override;
  void GetPosition(int32_t* x, int32_t* y) override;
  void SetContentSizeAndScroll(int32_t width, int32_t height, int32_t negative_overflow, int32_t x,
                               int32_t y, bool scroll) override;
  void SetContentSize(int32_t width, int32_t height, int32_t negative_overflow) override;
  void UpdateScrollbars() override;
  void UpdateLayoutSize() override;
  void RestorePagePosition() override;
  void SetPendingScrollRestore(int32_t x, int32_t y) override;
  void DrawActiveFrameBorder() override;

  // A page shown again without loading goes back to its kept position.
  void ApplyPendingScroll();

 private:
  DocumentView* View() const;
  void FollowView(DocumentView* view);

  BaseDocument* document_;
};
