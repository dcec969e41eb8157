// The registrar after a find-all: each match gets the rectangle of its
// words, invalidated once; the elements holding matches are flagged and
// indexed, and cleared again on request.
#include "core/layout/traversal/search_hit_registrar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/layout/tests/traversal/text_page_fixture.h"
#include "core/layout/traversal/element_rect_traversal.h"
#include "core/layout/traversal/find_traversal.h"

namespace layout_test {
namespace {

// Serves both sides of the run: the find-all walk appends its matches here, then the registrar
// reports the elements that hold them. Nothing empties either vector, so repeated searches and
// registrations accumulate.
class HitCollector : public SearchHitList, public SearchHitIndex {
 public:
  bool AddSearchHit(const SelectionPoint& start, const SelectionPoint& end, bool) override {
    SearchHit hit;
    hit.start = start;
    hit.end = end;
    // Only the two ends are filled in; the rectangle and the placed flag are left for the
    // registrar.
    hits.push_back(hit);
    return true;
  }
  bool AddMatchElement(MarkupNode* element) override {
    indexed.push_back(element);
    return true;
  }
  std::vector<SearchHit> hits;
  std::vector<MarkupNode*> indexed;
};

class SearchHitRegistrarTest : public TextPageFixture {
 protected:
  void SetUp() override {
    TextPageFixture::SetUp();
    LayOut(TextPage("",
                    "<p id=a>one fox</p><div id=w style='width:70px'>alpha beta gamma</div>"
                    "<p id=s>x<span id=sp>yz</span>w</p><p id=n>none</p>"));
  }
  // A failed ASSERT leaves only this helper, not the calling test, which is why the tests check
  // the number of hits before indexing them.
  void FindAll(const char16_t* pattern) {
    FindAllTraversal all(&document_, pattern, FindOptions{}, &list);
    ASSERT_TRUE(all.Init());
    ASSERT_EQ(all.TraverseDocument(Root(), nullptr, false), 0);
  }
  void Register(bool select) {
    view_.calls.clear();
    // The registrar works on the vector's own storage, so its results are read back from
    // list.hits; the vector must not grow while it runs.
    SearchHitRegistrar registrar(&document_, &view_, list.hits.data(),
                                 static_cast<int32_t>(list.hits.size()), select, &list);
    EXPECT_EQ(registrar.TraverseDocument(Root(), nullptr, false), 0);
    EXPECT_EQ(registrar.current, static_cast<int32_t>(list.hits.size()));
  }
  // The range is half-open: in "one fox", 4 to 7 covers the characters 4, 5 and 6, "fox".
  TraversalRect WordsOf(const char* id, int32_t first, int32_t end) {
    ElementRectTraversal walk(&document_, &view_, TextOf(id), ELEMENT_RECT_BORDER);
    walk.charStart = first;
    walk.charEnd = end;
    EXPECT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
    TraversalRect r{};
    EXPECT_TRUE(walk.GetResult(&r));
    return r;
  }
  static bool Marked(MarkupNode* element) { return element->GetLayoutBox()->GetElementMark(); }

  HitCollector list;
};

TEST_F(SearchHitRegistrarTest, EachMatchGetsTheRectangleOfItsWords) {
  // The patterns are searched in page order, so hits[0] is "fox" and hits[1] is "beta gamma".
  FindAll(u"fox");
  FindAll(u"beta gamma");
  ASSERT_EQ(list.hits.size(), 2u);
  Register(true);
  const TraversalRect fox = list.hits[0].rect;
  const TraversalRect words = WordsOf("a", 4, 7);
  EXPECT_EQ(list.hits[0].placed, 1);
  EXPECT_EQ(std::vector<int32_t>({fox.left, fox.top, fox.right, fox.bottom}),
            std::vector<int32_t>({words.left, words.top, words.right, words.bottom}));
  // Over a wrap: from the first line's word down to the second's.
  const TraversalRect wrapped = list.hits[1].rect;
  const TraversalRect beta = WordsOf("w", 6, 10);
  const TraversalRect gamma = WordsOf("w", 11, 16);
  EXPECT_EQ(wrapped.top, beta.top);
  EXPECT_EQ(wrapped.bottom, gamma.bottom);
  // Proves that the 70px width really broke the line between the two words; on one line the checks
  // above would hold trivially.
  EXPECT_GT(gamma.top, beta.bottom);
  // The WordsOf walks share this view, so the count also requires that they invalidate nothing.
  EXPECT_EQ(view_.Only("invalidate").size(), 2u);
  EXPECT_TRUE(Marked(TextOf("a")));
  EXPECT_TRUE(Marked(TextOf("w")));
  EXPECT_FALSE(Marked(TextOf("n")));
  Register(false);
  EXPECT_FALSE(Marked(TextOf("a")));
  EXPECT_FALSE(Marked(TextOf("w")));
}

TEST_F(SearchHitRegistrarTest, AMatchOverSeveralTextsHoldsEachOfThem) {
  FindAll(u"xyzw");
  FindAll(u"none");
  ASSERT_EQ(list.hits.size(), 2u);
  Register(true);
  // "xyzw" is one hit across "x", "yz" and "w"; the span's text holds neither end of it, yet must
  // be marked and indexed too.
  for (const char* id : {"s", "sp", "n"}) EXPECT_TRUE(Marked(TextOf(id))) << id;
  EXPECT_FALSE(Marked(TextOf("a")));
  EXPECT_TRUE(std::find(list.indexed.begin(), list.indexed.end(), TextOf("sp")) !=
              list.indexed.end());
  for (const SearchHit& hit : list.hits) EXPECT_EQ(hit.placed, 1);
}

}  // namespace
}  // namespace layout_test
