// Pages laid out by the geometry harness and walked by the rectangles
// walk: the border box the walk finds for an element, every translation
// it made undone.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/layout/tests/harness_fixture.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/paint/paint_doubles.h"
#include "core/layout/traversal/element_rect_traversal.h"

namespace layout_test {

struct WalkRect {
  int32_t x, y, width, height;
  bool operator==(const WalkRect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const WalkRect& r) {
  return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

class RectsWalkFixture : public HarnessFixture {
 protected:
  void SetUp() override {
    HarnessFixture::SetUp();
    if (harness_) document_.view = harness_->View();
  }

  // The rectangle of the mode the walk finds for the element; false for none.
  bool Walked(const std::string& id, int32_t mode, WalkRect* out) {
    MarkupNode* element = harness_->ElementById(id);
    if (!element) return false;
    ElementRectTraversal walk(&document_, &view_, element, mode);
    EXPECT_EQ(walk.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0) << id;
    EXPECT_EQ(view_.tx, 0) << id;
    EXPECT_EQ(view_.ty, 0) << id;
    TraversalRect r;
    if (!walk.GetResult(&r)) return false;
    *out = WalkRect{r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
    return true;
  }

  PageDocumentDouble document_;
  RecordingPaintView view_;
};

}  // namespace layout_test
