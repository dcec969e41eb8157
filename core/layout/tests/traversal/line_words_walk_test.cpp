// Every word of a line reaches the visitors, wherever the line begins in
// nested inline elements: a line after a break that opens an element
// inside another one holds that element's words too.
#include <gtest/gtest.h>

#include <string>

#include "core/layout/tests/traversal/text_page_fixture.h"
#include "core/layout/traversal/box_traversal.h"

namespace layout_test {
namespace {

// Logs the words, with "/" where each line ends.
class WordLog : public BoxTraversal {
 public:
  WordLog() : BoxTraversal(nullptr) { state = TRAVERSAL_PLAIN; }
  bool IgnoresPaintOrder() noexcept override { return true; }
  int32_t GetTranslationX() noexcept override { return 0; }
  int32_t GetTranslationY() noexcept override { return 0; }
  void Translate(int32_t, int32_t) noexcept override {}
  void VisitWord(const TraversalWordVisit& word) noexcept override {
    log += std::string(word.text, word.text + word.count) + " ";
  }
  void LeaveLine(CascadeNode*, LineItem*, MarkupNode*, TraversalScratch*) noexcept override {
    log += "/";
  }
  std::string log;
};

class LineWordsWalkTest : public TextPageFixture {};

TEST_F(LineWordsWalkTest, ALineAfterABreakInsideNestedElementsHoldsItsWords) {
  struct Case {
    const char* body;
    const char* words;
  } cases[] = {
      {"<p><span><br>ab cd</span> ef</p>", "/ab cd ef /"},
      {"<p><span><span><br>ab cd</span></span> ef</p>", "/ab cd ef /"},
      {"<p><a href=x><b><i><br>ab</i> cd</b></a> ef</p>", "/ab cd ef /"},
      {"<p>x<span><span>y<br>ab</span><br>cd</span></p>", "x y /ab /cd /"},
  };
  for (const Case& c : cases) {
    LayOut(TextPage("b,i{display:inline}", c.body));
    WordLog walk;
    ASSERT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
    EXPECT_EQ(walk.log, c.words) << c.body;
  }
}

}  // namespace
}  // namespace layout_test
