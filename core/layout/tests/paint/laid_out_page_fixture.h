// A page laid out by the geometry harness and painted into the recording
// view, with each id'd element's border box, for tests that hold painting
// to the laid-out boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/layout/paint/paint_traversal.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/layout/tests/paint/paint_doubles.h"

namespace layout_test {

// A recorded call split into the translation it was made at and the call.
struct RecordedCall {
  int32_t tx = 0;
  int32_t ty = 0;
  const char* call = nullptr;
};

inline RecordedCall SplitCall(const std::string& recorded) {
  RecordedCall out;
  out.call = recorded.c_str();
  if (*out.call == '@' && std::sscanf(out.call, "@%d,%d ", &out.tx, &out.ty) == 2) {
    out.call = std::strchr(out.call, ' ') + 1;
  }
  return out;
}

class LaidOutPageFixture : public HarnessFixture {
 protected:
  void LayOut(const char* page) {
    ASSERT_TRUE(harness_->Load(page, 800)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    for (const auto& box : harness_->Boxes()) boxes_[box.id] = box;
    view_.visible_width = 800;
    view_.visible_height = 600;
  }
  void TearDown() override {
    if (harness_) harness_->Unload();
    HarnessFixture::TearDown();
  }
  // The whole page into the view; the translation comes back.
  void Paint(BoxPaintDocument* document) {
    PaintTraversal paint(harness_->Page(), &view_, document, TraversalRect{0, 0, 799, 599},
                         nullptr, 0, 0xFFFFFF, 0);
    ASSERT_EQ(paint.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
    EXPECT_EQ(view_.tx, 0);
    EXPECT_EQ(view_.ty, 0);
  }

  std::map<std::string, geometry_testing::ElementBox> boxes_;
  RecordingPaintView view_;
};

}  // namespace layout_test
