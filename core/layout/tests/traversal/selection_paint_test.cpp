// Painting a laid-out page with a selection: the selected part of a word
// is drawn in the selection's colours clipped to its strip, the rest in
// the word's own; words outside the range are drawn as they are. (Without
// user preferences the selection has no colours of its own.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/layout/paint/paint_traversal.h"
#include "core/layout/paint/testing/null_paint_document.h"
#include "core/layout/tests/traversal/text_page_fixture.h"

namespace layout_test {
namespace {

class SelectionPaintTest : public TextPageFixture {
 protected:
  // The calls from the first text of the word on, up to the next text
  // call of another word.
  std::vector<std::string> Paint(SelectionRange* range) {
    view_.calls.clear();
    PaintTraversal paint(&document_, &view_, &paint_document_, TraversalRect{0, 0, 599, 599}, range,
                         0, 0xFFFFFF, 0);
    EXPECT_EQ(paint.TraverseDocument(Root(), nullptr, false), 0);
    EXPECT_EQ(view_.open_clips, 0);
    std::vector<std::string> texts;
    for (const std::string& call : view_.calls) {
      if (call.rfind("text", 0) == 0 || call.rfind("clip", 0) == 0 || call.rfind("fill", 0) == 0 ||
          call == "end clip") {
        texts.push_back(call);
      }
    }
    return texts;
  }
  static int32_t Count(const std::vector<std::string>& calls, const std::string& part) {
    int32_t n = 0;
    for (const std::string& call : calls) n += call.find(part) != std::string::npos;
    return n;
  }

  NullPaintDocument paint_document_;
};

TEST_F(SelectionPaintTest, TheSelectedPartOfAWordIsHighlighted) {
  LayOut(TextPage("", "<p id=a>ab cdef gh</p>"));
  const std::vector<std::string> plain = Paint(nullptr);
  ASSERT_EQ(Count(plain, "text"), 3);
  ASSERT_EQ(Count(plain, "clip"), 0);
  SelectionRange range;
  // From inside "cdef" to the end of "gh".
  ASSERT_EQ(range.SetPoints(&document_, Root(), &view_, At("a", 5), At("a", 10), true, nullptr), 0);
  const std::vector<std::string> selected = Paint(&range);
  // "ab" as before; "cdef" twice clipped (its first two letters plain, the
  // rest highlighted); "gh" highlighted whole.
  EXPECT_EQ(Count(selected, "\"ab\""), 1);
  EXPECT_EQ(Count(selected, "\"cdef\""), 2);
  EXPECT_EQ(Count(selected, "\"gh\""), 1);
  EXPECT_EQ(Count(selected, "clip "), 3);
  EXPECT_EQ(Count(selected, "end clip"), 3);
  // The plain strip and the highlighted one of "cdef" meet.
  std::vector<std::pair<int32_t, int32_t>> strips;
  for (const std::string& call : selected) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(call.c_str(), "clip %d,%d %dx%d", &x, &y, &w, &h) == 4)
      strips.push_back({x, w});
  }
  ASSERT_EQ(strips.size(), 3u);
  EXPECT_EQ(strips[0].first + strips[0].second, strips[1].first);
  EXPECT_GT(strips[1].second, strips[0].second);
  // After clearing, the page paints as it did.
  ASSERT_EQ(range.Clear(&document_, Root(), &view_), 0);
  EXPECT_EQ(Paint(&range), plain);
}

}  // namespace
}  // namespace layout_test
