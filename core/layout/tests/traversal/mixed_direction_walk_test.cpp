// The words of lines split into direction runs, as every line is from the
// first right-to-left text of a page on. Runs all of one level have nothing
// to reorder, so such a line is walked as one: every word, in its inline
// elements too, is reached once at its own place, painting draws it once
// and find-all lists a match once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/layout/tests/traversal/text_page_fixture.h"
#include "core/layout/traversal/find_traversal.h"

namespace layout_test {
namespace {

class HitCounter : public SearchHitList {
 public:
  bool AddSearchHit(const SelectionPoint& start, const SelectionPoint&, bool) override {
    starts.emplace_back(start.element, start.offset);
    return true;
  }
  std::vector<std::pair<MarkupNode*, int32_t>> starts;
};

// Each word reached, by the address of its first character, with the left
// edge it was reached at in the page.
class WordPlaces : public FindAllTraversal {
 public:
  using FindAllTraversal::FindAllTraversal;
  void VisitWord(const TraversalWordVisit& word) noexcept override {
    if (word.text && word.count > 0) {
      ++visits[word.text];
      lefts[word.text] = GetTranslationX() + word.x;
    }
    FindAllTraversal::VisitWord(word);
  }
  std::map<const char16_t*, int32_t> visits;
  std::map<const char16_t*, int32_t> lefts;
};

class MixedDirectionWalkTest : public TextPageFixture {};

TEST_F(MixedDirectionWalkTest, EveryWordIsReachedOnceAtItsPlace) {
  const std::string ltr =
      "<p id=l>one <a href=x>two</a> three <b>four</b> five <i>six</i> seven</p>";
  const struct {
    const char* name;
    std::string body;
    bool mixed;  // holds a line of both directions
  } pages[] = {
      {"left to right only", ltr, false},
      {"after a paragraph of both directions", "<p>\xD7\x90\xD7\x91 \xD7\x92\xD7\x93 abc</p>" + ltr,
       true},
      {"after a right-to-left paragraph",
       "<p style='direction:rtl'>\xD7\x90\xD7\x91 \xD7\x92\xD7\x93 \xD7\x94\xD7\x95</p>" + ltr,
       false},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    LayOut(TextPage("", page.body));
    HitCounter hits;
    WordPlaces walk(&document_, u"e", FindOptions{}, &hits);
    ASSERT_TRUE(walk.Init());
    ASSERT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
    MarkupNode* line = ById("l");
    // The line's words, by their texts in reading order.
    std::vector<std::pair<const char16_t*, const char16_t*>> texts;
    for (MarkupNode* at = line; at && at != line->NextAfterSubtree();
         at = static_cast<MarkupNode*>(at->Next())) {
      if (at->IsText()) {
        texts.emplace_back(at->GetTextOrNewline(), at->GetTextOrNewline() + at->GetOwnTextLength());
      }
    }
    auto in_line = [&](const char16_t* text) {
      for (const auto& [from, to] : texts) {
        if (text >= from && text < to) return true;
      }
      return false;
    };
    std::vector<int32_t> lefts;
    for (const auto& [from, to] : texts) {
      for (const auto& [text, left] : walk.lefts) {
        if (text >= from && text < to) lefts.push_back(left);
      }
    }
    EXPECT_EQ(lefts.size(), 7u);
    // A line of both directions aside, every word once.
    for (const auto& [text, count] : walk.visits) {
      if (in_line(text) || !page.mixed) EXPECT_EQ(count, 1) << static_cast<int>(text[0]);
    }
    // Every match once: in "one", twice in "three", "five", twice in "seven".
    std::map<std::pair<MarkupNode*, int32_t>, int32_t> seen;
    int32_t matches = 0;
    for (const auto& start : hits.starts) {
      if (!line->IsAncestorOf(start.first)) continue;
      ++matches;
      EXPECT_EQ(++seen[start], 1) << start.second;
    }
    EXPECT_EQ(matches, 6);
    // In their reading order, none past the line's width.
    for (size_t i = 1; i < lefts.size(); ++i) EXPECT_LT(lefts[i - 1], lefts[i]) << i;
    EXPECT_LT(lefts.back(), 600);
    harness_->Unload();
  }
}

}  // namespace
}  // namespace layout_test
