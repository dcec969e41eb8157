// Scrolling a rectangle into view through a scroll container, the view and
// the frame around the document, with the arithmetic in each row.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/pages/interactive/rect_scroller.h"

namespace {

class FakeFrame : public ScrollFrameHost {
 public:
  std::vector<ScrollContainerState> containers;
  PixelRect view;
  int32_t width = 0;
  int32_t height = 0;
  FakeFrame* parent = nullptr;
  PixelRect frameBox;
  std::vector<std::string> log;

  bool GetScrollContainer(MarkupNode*, int32_t index, ScrollContainerState* out) override {
    if (index >= static_cast<int32_t>(containers.size())) return false;
    *out = containers[static_cast<size_t>(index)];
    return true;
  }
  void SetContainerScroll(MarkupNode*, int32_t index, int32_t x, int32_t y) override {
    log.push_back("container " + std::to_string(index) + " " + std::to_string(x) + "," +
                  std::to_string(y));
  }
  PixelRect GetVisibleRect() override { return view; }
  void GetDocumentSize(int32_t* w, int32_t* h) override {
    *w = width;
    *h = height;
  }
  void SetPendingScroll(int32_t x, int32_t y) override {
    log.push_back("view " + std::to_string(x) + "," + std::to_string(y));
  }
  ScrollFrameHost* GetParentFrame(MarkupNode** element, PixelRect* box) override {
    *element = nullptr;
    *box = frameBox;
    return parent;
  }
};

MarkupNode* const kElement = reinterpret_cast<MarkupNode*>(alignof(std::max_align_t));

TEST(RectScrollerTest, AContainerScrollsFirstAndTheRectFollows) {
  FakeFrame top;
  top.view = {0, 0, 240, 320};
  top.width = 1000;
  top.height = 3000;
  // Content at y 100, 200 x 100 visible of 200 x 1000. The rect at 600 is
  // 500 into it: centred, 500 + 20 / 2 - 100 / 2 = 460; then at
  // 600 - 460 = 140 it lies inside the view, which stays.
  top.containers = {{0, 100, {0, 0, 200, 100}, 200, 1000}};
  EXPECT_TRUE(RectScroller::ScrollRectIntoView(&top, {10, 600, 50, 20}, true, 0, kElement));
  EXPECT_EQ(top.log, (std::vector<std::string>{"container 0 0,460"}));
}

TEST(RectScrollerTest, AFramesParentScrollsToTheFrameRect) {
  FakeFrame parent;
  parent.view = {0, 0, 240, 320};
  parent.width = 1000;
  parent.height = 3000;
  FakeFrame child;
  child.view = {0, 0, 200, 200};
  child.width = 200;
  child.height = 2000;
  child.parent = &parent;
  child.frameBox = {300, 2000, 200, 200};
  // Child: 1000 + 10 - 100 = 910. In the parent the rect is at
  // (0 + 300 - 0, 1000 + 2000 - 910) = (300, 2090): x 300 + 25 - 120 = 205,
  // y 2090 + 10 - 160 = 1940.
  EXPECT_TRUE(RectScroller::ScrollRectIntoView(&child, {0, 1000, 50, 20}, true, 0, nullptr));
  EXPECT_EQ(child.log, (std::vector<std::string>{"view 0,910"}));
  EXPECT_EQ(parent.log, (std::vector<std::string>{"view 205,1940"}));
}

TEST(RectScrollerTest, ModesAndTallRects) {
  struct Case {
    const char* name;
    PixelRect rect;
    int32_t mode;
    bool apply;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      // 600 high in a 300 high view counts as 240: 1000 + 120 - 150 = 970,
      // the top one tenth of the view below its top.
      {"tall centred", {0, 1000, 100, 600}, 0, true, {"view 0,970"}},
      {"top aligned", {0, 1000, 100, 20}, 1, true, {"view 0,1000"}},
      // 1000 + 20 - 300.
      {"bottom aligned", {0, 1000, 100, 20}, 2, true, {"view 0,720"}},
      {"near the end", {0, 2990, 100, 10}, 0, true, {"view 0,2700"}},
      {"visible", {0, 10, 100, 20}, 0, true, {}},
      {"not applied", {0, 1000, 100, 20}, 0, false, {}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    FakeFrame top;
    top.view = {0, 0, 240, 300};
    top.width = 240;
    top.height = 3000;
    RectScroller::ScrollRectIntoView(&top, one.rect, one.apply, one.mode, nullptr);
    EXPECT_EQ(top.log, one.log);
  }
}

}  // namespace
