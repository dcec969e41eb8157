// Painting a laid-out page with a selection: the selected part of a word
// is drawn in the selection's colours clipped to its strip, the rest in
// the word's own; words outside the range are drawn as they are; the
// range's kind picks the user's selection or match colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/layout/paint/paint_traversal.h"
#include "core/layout/paint/testing/null_paint_document.h"
#include "core/layout/tests/traversal/text_page_fixture.h"
#include "core/layout/traversal/element_rect_traversal.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace layout_test {
namespace {

class SelectionPaintTest : public TextPageFixture {
 protected:
  // The harness's core with the preferences, which hold the user's
  // selection and highlight colours.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(modules_.Install(), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    harness_ = std::make_unique<geometry_testing::GeometryHarness>();
    ASSERT_TRUE(harness_->IsUsable());
    document_.view = harness_->View();
    colors_ = static_cast<FontColorPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FONT_COLOR));
    ASSERT_NE(colors_, nullptr);
  }
  void SetColor(int32_t id, int32_t color) { ASSERT_EQ(colors_->SetColor(id, color), STATUS_OK); }

  // The text, highlight and clip calls of a paint of the page.
  std::vector<std::string> Paint(SelectionRange* range) {
    view_.calls.clear();
    PaintTraversal paint(&document_, &view_, &paint_document_, TraversalRect{0, 0, 599, 599}, range,
                         0, 0xFFFFFF, 0);
    EXPECT_EQ(paint.TraverseDocument(Root(), nullptr, false), 0);
    EXPECT_EQ(view_.open_clips, 0);
    std::vector<std::string> texts;
    for (const std::string& call : view_.calls) {
      if (call.rfind("text", 0) == 0 || call.rfind("clip", 0) == 0 || call.rfind("rect", 0) == 0 ||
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
  PrefModule prefs_;
  FontColorPrefGroup* colors_ = nullptr;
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

TEST_F(SelectionPaintTest, TheRangeKindPicksTheHighlightColours) {
  LayOut(TextPage("p{color:#000000}", "<p id=a>ab cd</p>"));
  SetColor(6, 0x0000FF);   // selected background
  SetColor(13, 0x00FFFF);  // selected text
  SetColor(8, 0x00FF00);   // current match background
  SetColor(15, 0xFF0000);  // current match text
  SetColor(16, 0xFFFFFF);  // other match text, when the own colour is not readable
  SelectionRange range;
  ASSERT_EQ(range.SetPoints(&document_, Root(), &view_, At("a", 3), At("a", 5), true, nullptr), 0);
  struct Case {
    int32_t kind;
    int32_t other_background;
    const char* fill;
    const char* text;
  } cases[] = {
      {SELECTION_KIND_TEXT, 0, "#0000ff", "#00ffff"},
      {SELECTION_KIND_CURRENT_MATCH, 0, "#00ff00", "#ff0000"},
      // Black text stays on a light highlight, not on a dark one.
      {SELECTION_KIND_OTHER_MATCH, 0xEEEEEE, "#eeeeee", "#000000"},
      {SELECTION_KIND_OTHER_MATCH, 0x101010, "#101010", "#ffffff"},
  };
  for (const Case& c : cases) {
    SetColor(9, c.other_background);
    range.kind = c.kind;
    const std::vector<std::string> calls = Paint(&range);
    EXPECT_EQ(Count(calls, std::string("rect")), 1) << c.kind;
    EXPECT_EQ(Count(calls, std::string(" ") + c.fill), 1) << c.kind;
    EXPECT_EQ(Count(calls, std::string("\"cd\" ") + c.text), 1) << c.kind;
  }
}

TEST_F(SelectionPaintTest, ARightToLeftWordIsHighlightedFromItsRightEdge) {
  // Hebrew letters read right to left in a paragraph of either direction;
  // Latin ones from the left.
  struct Case {
    const char* direction;
    const char* text;
    bool at_right;
  } cases[] = {{"rtl", "&#x5d0;&#x5d1;&#x5d2;&#x5d3;", true},
               {"ltr", "&#x5d0;&#x5d1;&#x5d2;&#x5d3;", true},
               {"ltr", "abcd", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + " " + c.text);
    LayOut(TextPage(
        "", std::string("<p id=a style='direction:") + c.direction + "'>" + c.text + "</p>"));
    SelectionRange range;
    // The first letter, which reads first.
    ASSERT_EQ(range.SetPoints(&document_, Root(), &view_, At("a", 0), At("a", 1), true, nullptr),
              0);
    // The highlight: the strip its fill covers, in the page's coordinates.
    int32_t fill_x = 0, fill_w = 0;
    (void)Paint(&range);
    for (const std::string& call : view_.calls) {
      int32_t tx = 0, ty = 0, x = 0, y = 0, w = 0, h = 0;
      if (std::sscanf(call.c_str(), "@%d,%d rect %d,%d %dx%d", &tx, &ty, &x, &y, &w, &h) == 6 ||
          std::sscanf(call.c_str(), "rect %d,%d %dx%d", &x, &y, &w, &h) == 4) {
        fill_x = tx + x;
        fill_w = w;
      }
    }
    ElementRectTraversal walk(&document_, &view_, TextOf("a"), ELEMENT_RECT_BORDER);
    ASSERT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
    TraversalRect word{};
    ASSERT_TRUE(walk.GetResult(&word));
    const int32_t text_w = word.right - word.left + 1;
    // (The recording view measures a letter as one unit.)
    ASSERT_GT(fill_w, 0);
    ASSERT_LT(fill_w, text_w);
    // Right to left the first letter stands at the word's right end.
    EXPECT_EQ(fill_x == word.left + text_w - fill_w, c.at_right) << fill_x << " " << fill_w;
    EXPECT_EQ(fill_x == word.left, !c.at_right) << fill_x << " " << fill_w;
  }
}

}  // namespace
}  // namespace layout_test
