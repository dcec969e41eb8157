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
                    "<p id=e>halt. Run <b id=g>ahead</b> here</p><p id=o>na na na</p>"
                    "<p id=u>mail a@b [x]</p>"));
    ids_ = {"a", "b", "w", "c", "d", "h", "l", "link", "e", "g", "o", "u"};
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
      // Only letters have another case: marks one bit apart from each
      // other (@ and `, [ and {) never match.
      {"A@B", {}, "a@b@u:5"},
      {"a`b", {}, "none"},
      {"{X]", {}, "none"},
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

#include "core/layout/boxes/layout_box.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/layout/traversal/search_hit_registrar.h"
#include "core/widgets/base/ui_control.h"

namespace layout_test {
namespace {

// Text inputs and text areas between paragraphs; one input is a password.
class FindInControlsTest : public TextPageFixture {
 protected:
  void SetUp() override {
    TextPageFixture::SetUp();
    LayOut(TextPage("",
                    "<p id=a>fox before</p><input id=t><input id=pw type=password>"
                    "<textarea id=x></textarea><p id=z>fox after</p>"));
    // As the user typed them.
    for (auto [id, text] : {std::pair{"t", u"the fox"}, std::pair{"pw", u"fox"},
                            std::pair{"x", u"a fox and a fox"}}) {
      ASSERT_EQ(Control(id)->GetBinding()->GetWidget()->SetText(text), STATUS_OK) << id;
      Control(id)->GetBinding()->GetWidget()->SetSelection(0, 0);
    }
  }
  FormControlContent* Control(const char* id) {
    LayoutNode* box = ById(id)->GetLayoutBox();
    auto* control = box ? dynamic_cast<FormControlContent*>(box->GetContent()) : nullptr;
    EXPECT_NE(control, nullptr) << id;
    EXPECT_NE(control ? control->GetBinding() : nullptr, nullptr) << id;
    return control;
  }
  std::string Selection(const char* id) {
    int32_t start = 0, end = 0;
    Control(id)->GetBinding()->GetWidget()->GetSelection(&start, &end);
    return Format("%d-%d", start, end);
  }
  // Where the search ended: "id start-end" of the control, the page
  // match, or "none".
  std::string Find(FindOptions options, SelectionPoint from, FormControlContent* in = nullptr) {
    FindTraversal find(&document_, u"fox", from, options);
    find.fromControl = in;
    EXPECT_TRUE(find.Init());
    EXPECT_EQ(find.TraverseDocument(Root(), nullptr, false), 0);
    for (const char* id : {"t", "pw", "x"}) {
      if (find.foundControl == Control(id)) return std::string(id) + " " + Selection(id);
    }
    if (!find.HasMatch()) return "none";
    MarkupNode* parent = find.matchStart.element->ParentNode();
    return Format("page %s:%d",
                  parent == ById("z")   ? "z"
                  : parent == ById("a") ? "a"
                                        : "?",
                  find.matchStart.offset);
  }
};

TEST_F(FindInControlsTest, ATextControlIsSearchedWhereItStandsAndShowsTheMatchSelected) {
  // Forwards from inside the first paragraph, the input comes next.
  EXPECT_EQ(Find({}, At("a", 1)), "t 4-7");
  // From that match on: nothing more in the input, the password is passed
  // over, the text area has the next.
  EXPECT_EQ(Find({}, SelectionPoint{}, Control("t")), "x 2-5");
  EXPECT_EQ(Find({}, SelectionPoint{}, Control("x")), "x 12-15");
  EXPECT_EQ(Find({}, SelectionPoint{}, Control("x")), "page z:0");
  // Backwards from the last paragraph: the text area's last match, from
  // there its first, then the input's, then the page's before them.
  FindOptions back;
  back.forward = false;
  EXPECT_EQ(Find(back, At("z", 0)), "x 12-15");
  EXPECT_EQ(Find(back, SelectionPoint{}, Control("x")), "x 2-5");
  EXPECT_EQ(Find(back, SelectionPoint{}, Control("x")), "t 4-7");
  EXPECT_EQ(Find(back, SelectionPoint{}, Control("t")), "page a:0");
  EXPECT_EQ(Selection("pw"), "0-0");
}

TEST_F(FindInControlsTest, FindAllListsTheMatchesOfTextControlsButNeverOfAPassword) {
  ASSERT_EQ(Find({}, At("a", 1)), "t 4-7");
  HitListDouble hits;
  FindAllTraversal all(&document_, u"fox", FindOptions{}, &hits);
  ASSERT_TRUE(all.Init());
  EXPECT_EQ(all.TraverseDocument(Root(), nullptr, false), 0);
  std::vector<std::string> found;
  for (int32_t i = 0; i < hits.count; ++i) {
    const SelectionPoint& start = hits.hits[i].first;
    const SelectionPoint& end = hits.hits[i].second;
    std::string where = "?";
    for (const char* id : {"a", "t", "pw", "x", "z"}) {
      if (start.element == ById(id) || start.element->ParentNode() == ById(id)) where = id;
    }
    found.push_back(Format("%s %d-%d", where.c_str(), start.offset, end.offset));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"a 0-3", "t 4-7", "x 2-5", "x 12-15", "z 0-3"}));
  // The controls keep the selections they had.
  EXPECT_EQ(Selection("t"), "4-7");
  EXPECT_EQ(Selection("x"), "0-0");

  // The registrar places each: the matches in a control on the control,
  // and goes on to the page's after them.
  SearchHit placed[HitListDouble::CAPACITY];
  for (int32_t i = 0; i < hits.count; ++i) {
    placed[i].start = hits.hits[i].first;
    placed[i].end = hits.hits[i].second;
  }
  SearchHitRegistrar registrar(&document_, &view_, placed, hits.count, true, nullptr);
  EXPECT_EQ(registrar.TraverseDocument(Root(), nullptr, false), 0);
  EXPECT_EQ(registrar.current, hits.count);
  const auto& area = harness_->Boxes();
  for (int32_t i : {2, 3}) {
    const TraversalRect& rect = placed[i].rect;
    bool on_area = false;
    for (const auto& box : area) {
      if (box.id == "x") {
        on_area = rect.left == box.x && rect.top == box.y && rect.right == box.x + box.width - 1 &&
                  rect.bottom == box.y + box.height - 1;
      }
    }
    EXPECT_TRUE(on_area) << i << ": " << rect.left << "," << rect.top << " " << rect.right << ","
                         << rect.bottom;
  }
  EXPECT_TRUE(ById("x")->GetLayoutBox()->GetElementMark());
  EXPECT_FALSE(ById("pw")->GetLayoutBox()->GetElementMark());
}

}  // namespace
}  // namespace layout_test
