// Finding text in laid-out pages: across words, wraps and forced breaks
// but never across blocks; whole words, case, links only; forwards from a
// point and backwards to it; every match handed to the hit list.
#include "core/layout/traversal/find_traversal.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/layout/tests/traversal/text_page_fixture.h"

namespace layout_test {
namespace {

class HitListDouble : public SearchHitList {
 public:
  bool AddSearchHit(const SelectionPoint& start, const SelectionPoint& end, bool current) override {
    // Kept without allocating, so that only the walk's own allocations fail.
    if (refuse || count == CAPACITY) return false;
    EXPECT_FALSE(current);
    hits[count++] = {start, end};
    return true;
  }
  static constexpr int32_t CAPACITY = 16;
  std::pair<SelectionPoint, SelectionPoint> hits[CAPACITY];
  int32_t count = 0;
  bool refuse = false;
};

class FindTraversalTest : public TextPageFixture {
 protected:
  void SetUp() override {
    TextPageFixture::SetUp();
    LayOut(TextPage("",
                    "<p id=a>The quick brown fox</p><p id=b>jumps over the lazy dog</p>"
                    "<div id=w style='width:70px'>alpha beta gamma</div>"
                    "<div id=c>one<br>two</div>"
                    "<p id=d>cat concatenate cat, cat&nbsp;x</p>"
                    "<p id=h style='visibility:hidden'>hidden fox</p>"
                    "<p id=l>see <a id=link href=x>link fox</a> fox</p>"
                    "<p id=e>halt. Run <b id=g>ahead</b> here</p><p id=o>na na na</p>"));
    ids_ = {"a", "b", "w", "c", "d", "h", "l", "link", "e", "g", "o"};
  }

  // The match as its text and where it begins ("text@id:offset"), or "none".
  std::string Find(const char* pattern, FindOptions options = {},
                   SelectionPoint from = SelectionPoint{}) {
    std::u16string wide(pattern, pattern + std::strlen(pattern));
    for (char16_t& c : wide) {
      if (c == u'~') c = 0xA0;
    }
    FindTraversal find(&document_, wide.c_str(), from, options);
    EXPECT_TRUE(find.Init());
    EXPECT_EQ(find.TraverseDocument(Root(), nullptr, false), 0);
    if (!find.HasMatch()) return "none";
    return Describe(find.matchStart, find.matchEnd);
  }
  std::string Describe(const SelectionPoint& start, const SelectionPoint& end) {
    std::string where = "?";
    for (const char* id : ids_) {
      for (int32_t nth = 0; nth < 3; ++nth) {
        MarkupNode* text = Text0(id, nth);
        if (text && text == start.element)
          where = std::string(id) + ":" + std::to_string(start.offset);
      }
    }
    return Text(start, end) + "@" + where;
  }
  MarkupNode* Text0(const char* id, int32_t nth) {
    MarkupNode* element = harness_->ElementById(id);
    for (MarkupNode* at = element ? element->FirstChildNode() : nullptr; at;
         at = at->NextSiblingNode()) {
      if (at->IsText() && nth-- == 0) return at;
    }
    return nullptr;
  }

  std::vector<const char*> ids_;
};

FindOptions Options(bool forward, bool match_case, bool whole_words, bool links_only = false) {
  FindOptions options;
  options.forward = forward;
  options.matchCase = match_case;
  options.wholeWords = whole_words;
  options.linksOnly = links_only;
  return options;
}

TEST_F(FindTraversalTest, APatternMatchesWithinOneBlockOnly) {
  struct Case {
    const char* pattern;
    FindOptions options;
    const char* found;
  } cases[] = {
      {"quick", {}, "quick@a:4"},
      {"QUICK", {}, "quick@a:4"},
      {"QUICK", Options(true, true, false), "none"},
      {"k b", {}, "k b@a:8"},
      // Two paragraphs: never one match.
      {"fox jumps", {}, "none"},
      // A wrap between the words, and a forced break.
      {"beta gamma", {}, "beta gamma@w:6"},
      {"one two", {}, "one\r\ntwo@c:0"},
      // A no-break space of the text is a space of the pattern.
      {"cat x", {}, "cat x@d:21"},
      // Hidden text is not searched.
      {"hidden", {}, "none"},
      {"link fox", Options(true, false, false, true), "link fox@link:0"},
      {"see", Options(true, false, false, true), "none"},
      // The space after punctuation, and the one a text begins with.
      {"halt. run ahead here", {}, "halt. Run ahead here@e:0"},
      {"ahead here", {}, "ahead here@g:0"},
      {"", {}, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.pattern, c.options), c.found) << c.pattern;
}

TEST_F(FindTraversalTest, AWholeWordIsNotAPieceOfALongerWord) {
  const FindOptions whole = Options(true, false, true);
  EXPECT_EQ(Find("cat", whole, At("d", 0)), "cat@d:16");
  // Before a comma and before a no-break space.
  EXPECT_EQ(Find("cat", whole, At("d", 16)), "cat@d:21");
  EXPECT_EQ(Find("concat", whole), "none");
  EXPECT_EQ(Find("lazy", whole), "lazy@b:15");
  EXPECT_EQ(Find("the", whole), "The@a:0");
  EXPECT_EQ(Find("cat", {}, At("d", 0)), "cat@d:7");
}

TEST_F(FindTraversalTest, ForwardsTheFirstMatchAfterThePointBackwardsTheLastBefore) {
  const FindOptions back = Options(false, false, false);
  struct Case {
    FindOptions options;
    SelectionPoint from;
    const char* found;
  } cases[] = {
      {{}, At("a", 0), "fox@a:16"},
      // Not the match at the point itself: the hidden one is passed over.
      {{}, At("a", 16), "fox@link:5"},
      {{}, At("link", 5), "fox@l:1"},
      {{}, At("l", 1, 1), "none"},
      {back, At("b", 0), "fox@a:16"},
      {back, At("l", 1, 1), "fox@link:5"},
      {back, At("a", 17), "fox@a:16"},
      {back, At("a", 16), "none"},
      // Without a point, the whole page.
      {back, SelectionPoint{}, "fox@l:1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find("fox", c.options, c.from), c.found) << c.options.forward << " " << c.from.offset;
  }
}

TEST_F(FindTraversalTest, FindAllHandsEveryMatchToTheList) {
  struct Case {
    const char* pattern;
    std::vector<std::string> hits;
  } cases[] = {
      {"fox", {"fox@a:16", "fox@link:5", "fox@l:1"}},
      {"cat", {"cat@d:0", "cat@d:7", "cat@d:16", "cat@d:21"}},
      // Apart from one another: no match begins inside the one before.
      {"na na", {"na na@o:0"}},
      {"o",
       {"o@a:12", "o@a:17", "o@b:6", "o@b:21", "o@c:0", "o@c:2", "o@d:5", "o@link:6", "o@l:2"}},
  };
  for (const Case& c : cases) {
    HitListDouble list;
    std::u16string wide(c.pattern, c.pattern + std::strlen(c.pattern));
    FindAllTraversal all(&document_, wide.c_str(), FindOptions{}, &list);
    ASSERT_TRUE(all.Init());
    EXPECT_EQ(all.TraverseDocument(Root(), nullptr, false), 0);
    std::vector<std::string> hits;
    for (int32_t i = 0; i < list.count; ++i) {
      hits.push_back(Describe(list.hits[i].first, list.hits[i].second));
    }
    EXPECT_EQ(hits, c.hits) << c.pattern;
  }
}

TEST_F(FindTraversalTest, AFullListOrNoMemoryFailsTheWalk) {
  HitListDouble refusing;
  refusing.refuse = true;
  FindAllTraversal all(&document_, u"fox", FindOptions{}, &refusing);
  ASSERT_TRUE(all.Init());
  EXPECT_EQ(all.TraverseDocument(Root(), nullptr, false), -2);
  const uint64_t failures = SweepAllocationFailures([&] {
    HitListDouble list;
    FindAllTraversal sweep(&document_, u"fox", FindOptions{}, &list);
    if (!sweep.Init()) return;
    const int32_t answer = sweep.TraverseDocument(Root(), nullptr, false);
    if (answer == 0) {
      EXPECT_EQ(list.count, 3);
    } else {
      EXPECT_EQ(answer, -2);
    }
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace layout_test
