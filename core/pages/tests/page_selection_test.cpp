// Selecting and finding text on laid-out pages: what select-all copies
// from blocks, inline elements and tables, find in both directions with
// wrap and case, hidden text never found, hits stepped through, and a
// selection that holds a removed element or outlives a reflow.
#include "core/pages/interactive/page_selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/pages/interactive/tree_selection_layout.h"
#include "core/pages/testing/laid_out_page_fixture.h"
#include "testing/one_shot_oracle.h"

namespace {

// Each unit is cut down to one char, so this suits only ASCII text such as the pages here use.
// Null gives an empty string, which SelectedAt relies on for a missing element.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Widens byte by byte, without decoding UTF-8, so callers must pass ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A text area's own text, finding one match after another as the
// control would, with the start modes it was asked for.
class TextAreaObject : public FindTextObject {
 public:
  // Must be set by the test: HarnessGeometry::ObjectOf matches objects to elements by this
  // pointer, and the text below is the object's own copy rather than something read from the tree.
  MarkupNode* element = nullptr;
  std::u16string text;
  bool password = false;
  // Start offset of the last match, or -1 for none. FindText both reads and rewrites it, so a miss
  // also forgets where the search stood.
  int32_t position = -1;
  // One entry for each FindText call, misses included, so a test can check how the object was
  // entered and how often.
  std::vector<int32_t> modes;
  int32_t cleared = 0;
  MarkupNode* GetElement() override { return element; }
  bool GetOwnText(const uni_char** own, int32_t* length) override {
    *own = text.data();
    *length = static_cast<int32_t>(text.size());
    return true;
  }
  bool IsPassword() override { return password; }
  bool FindText(const uni_char* what, int32_t length, bool forward, bool, bool,
                int32_t mode) override {
    modes.push_back(mode);
    const std::u16string needle(what, static_cast<size_t>(length));
    size_t at = std::u16string::npos;
    if (forward) {
      // Continuing starts one unit past the last match's start: in "a key and a key" a match at 2
      // leads to a search from 3, which finds 12. With position at -1 the sum is 0, the start of
      // the text.
      at = text.find(needle, mode == OBJECT_FIND_CONTINUE ? static_cast<size_t>(position + 1) : 0);
    } else if (mode != OBJECT_FIND_CONTINUE || position > 0) {
      // Backwards, continuing needs a position above 0. At 0 nothing can start earlier, and 0 - 1
      // cast to size_t would become the largest value and search from the end again. From 12 the
      // search begins at 11 and finds 2.
      at = text.rfind(needle, mode == OBJECT_FIND_CONTINUE ? static_cast<size_t>(position - 1)
                                                           : std::u16string::npos);
    }
    position = at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
    return position >= 0;
  }
  void SelectText(int32_t, int32_t) override {}
  void ClearSelection() override { ++cleared; }
};

// Answers the selection's layout questions from boxes saved after layout and from values a test
// sets by hand. It owns none of the objects, elements or harness it points to.
class HarnessGeometry : public TextGeometry {
 public:
  geometry_testing::GeometryHarness* harness = nullptr;
  std::vector<TextAreaObject*> objects;
  // The answer TextPointAt gives for whatever coordinates it is asked about; a test moves the
  // pointer by changing this, not by passing other coordinates. Left unset, it makes TextPointAt
  // return false.
  TextPoint pointAt;
  // Taken once the page is laid out, so that looking up allocates nothing.
  std::vector<std::pair<MarkupNode*, SelectionRect>> rects;
  // Must run after every new page load, because the entries hold node pointers into the tree that
  // was laid out. Width and height are turned into right and bottom edges: x 10 with width 30
  // gives a right edge of 40.
  void TakeRects() {
    rects.clear();
    for (const geometry_testing::ElementBox& box : harness->Boxes()) {
      rects.emplace_back(harness->ElementById(box.id),
                         SelectionRect{box.x, box.y, box.x + box.width, box.y + box.height});
    }
  }
  // An element without a saved box returns false and leaves the output untouched.
  bool GetElementRect(MarkupNode* element, SelectionRect* out) override {
    for (const auto& [owner, rect] : rects) {
      if (owner != element) continue;
      *out = rect;
      return true;
    }
    return false;
  }
  bool TextPointAt(int32_t, int32_t, TextPoint* out) override {
    *out = pointAt;
    return pointAt.IsSet();
  }
  FindTextObject* ObjectOf(MarkupNode* element) override {
    for (TextAreaObject* object : objects) {
      if (object->element == element) return object;
    }
    return nullptr;
  }
};

// Stands in for the page around the selection: it counts repaints and scrolls and keeps the
// elements handed over for cleaning. The scroll position stays at 0,0, so scroll requests have no
// effect on later answers.
class RecordingHost : public SelectionDocumentHost {
 public:
  // Set by the test and overwritten through SetFocusedFormElement, so a test can see whether the
  // selection took the focus away from a control.
  MarkupNode* formElement = nullptr;
  int32_t repaints = 0;
  int32_t scrolls = 0;
  std::vector<MarkupNode*> cleaned;
  MarkupNode* GetKeyboardFormElement() override { return formElement; }
  void SetFocusedFormElement(MarkupNode* element) override { formElement = element; }
  MarkupNode* GetFocusedElement() override { return nullptr; }
  int32_t UpdateHighlightDisplay() override { return 0; }
  void Repaint(const SelectionRect*) override { ++repaints; }
  void ScrollRectIntoView(const SelectionRect&) override { ++scrolls; }
  void GetScrollPosition(int32_t* x, int32_t* y) override {
    *x = 0;
    *y = 0;
  }
  void MoveNavigationHighlight(MarkupNode*) override {}
  void CleanUpElement(MarkupNode* element) override { cleaned.push_back(element); }
};

// What headless chromium's document.body.innerText reads of the page, or
// an error.
bool ChromiumInnerText(const std::string& page, std::string* text, std::string* error) {
  nimbo_testing::OneShotOracle chromium;
  // The text is read only once the document is parsed, then stored as an attribute of the root
  // element so that it appears in the dumped DOM. Percent-encoding keeps quotes, line breaks and
  // angle brackets from being mixed up with the markup around them.
  const std::string script =
      "<script>document.addEventListener('DOMContentLoaded',function(){"
      "document.documentElement.setAttribute('data-text',"
      "encodeURIComponent(document.body.innerText));});</script>";
  if (!chromium.RunChromiumDom(page, script)) {
    *error = chromium.Error();
    return false;
  }
  const std::string& dom = chromium.Output();
  const size_t at = dom.find(" data-text=\"");
  if (at == std::string::npos) {
    *error = "no text in the page";
    return false;
  }
  // Skips the 12 characters of the marker just found, from its leading space to the opening quote.
  const size_t from = at + 12;
  // A quote inside the text was encoded as %22, so the next literal quote ends the value.
  const std::string encoded = dom.substr(from, dom.find('"', from) - from);
  text->clear();
  // Turns each %XX back into one byte, so "a%0Ab" becomes a, a line break and b. Text outside
  // ASCII comes out as UTF-8 bytes.
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      *text += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      // Steps over the two hex digits; the loop's own increment steps past the last of the three
      // characters.
      i += 2;
    } else {
      *text += encoded[i];
    }
  }
  return true;
}

// New-search options for the text, which outlives them.
SearchOptions OptionsFor(const std::u16string& text) {
  SearchOptions options;
  // Only the pointer is kept, so the string has to be a named one in the caller; a temporary would
  // leave it dangling.
  options.text = text.data();
  options.length = static_cast<int32_t>(text.size());
  return options;
}

// Builds a selection over a laid-out page for each test. The selection points to the layout and
// the host, and the layout points to the body node and the geometry, so these are made in that
// order and dropped in reverse.
class PageSelectionTest : public LaidOutPageFixture {
 protected:
  void SetUp() override {
    LaidOutPageFixture::SetUp();
    // The harness is read only after the base class has set up, and the geometry merely borrows
    // it.
    geometry_.harness = harness_.get();
  }
  void TearDown() override {
    // The selection goes before the layout it was given, and both go before the base fixture takes
    // down what they refer to.
    selection_.reset();
    layout_.reset();
    LaidOutPageFixture::TearDown();
  }

  // Puts a new page under test. The old selection and layout are dropped first because they refer
  // to the tree being replaced, and the boxes are taken again before anything can search or
  // select.
  void Load(const std::string& body) {
    selection_.reset();
    layout_.reset();
    LoadBody(body);
    // A fatal assertion inside LoadBody returns only from LoadBody, so without this check the code
    // below would go on with a page that failed to load.
    if (HasFatalFailure()) return;
    MarkupNode* root = nullptr;
    // Walks the tree from its root to find the body element, which becomes the bound of everything
    // the selection can reach.
    for (TreeNode* walk = harness_->Document()->Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement() && node->Type() == HTML_ELEMENT_BODY) root = node;
    }
    ASSERT_NE(root, nullptr);
    geometry_.TakeRects();
    layout_ = std::make_unique<TreeSelectionLayout>(root, &geometry_);
    selection_ = std::make_unique<PageSelection>(layout_.get(), &host_);
  }

  std::string Selected() {
    const int32_t length = selection_->GetSelectedTextLength();
    // Filled with '#' so that a unit the copy skips shows up in the compared text instead of
    // passing for a terminator.
    std::vector<uni_char> buffer(static_cast<size_t>(length) + 1, u'#');
    if (!selection_->GetSelectedText(buffer.data(), length + 1)) return "<none>";
    EXPECT_EQ(static_cast<int32_t>(std::char_traits<char16_t>::length(buffer.data())), length);
    return Narrow(buffer.data());
  }

  // With repeat left at its default, a call goes on from the hit the previous one selected, so
  // consecutive calls step through the page. The rectangle of the hit is dropped; tests look at
  // the selection instead.
  int32_t Find(const std::string& text, bool forward = true, bool match_case = false,
               bool repeat = true, bool wrap = true) {
    const std::u16string wide = Wide(text);
    SelectionRect rect;
    return selection_->FindText(wide.data(), static_cast<int32_t>(wide.size()), forward,
                                match_case, false, repeat, wrap, 0, &rect);
  }

  // The selected text with the id of the element holding its start.
  std::string SelectedAt() {
    TextPoint start;
    TextPoint end;
    if (!selection_->GetSelectionPoints(&start, &end)) return "<none>";
    // The start point lies in a text node, so the id is taken from its parent. A match running
    // over several elements is named after the first, and a parent without an id leaves nothing
    // after the "@".
    const MarkupNode* element = start.node->ParentNode();
    return Selected() + "@" + Narrow(element ? element->GetIdValue() : nullptr);
  }

  HarnessGeometry geometry_;
  RecordingHost host_;
  std::unique_ptr<TreeSelectionLayout> layout_;
  std::unique_ptr<PageSelection> selection_;
};

TEST_F(PageSelectionTest, SelectAllCopiesBlocksInlinesAndTableCells) {
  // Runs of spaces and line breaks in the source shrink to one space, the break between the
  // heading and the paragraph adds nothing, and the undisplayed block is left out. Cells are
  // parted by a tab, rows and blocks by a line break.
  Load(
      "<h1>Title</h1>\n<p>One <b>bold</b>   and\n <i>it</i>alic.</p>"
      "<div style=\"display:none\">hidden words</div>"
      "<table><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr></table>"
      "<p>Last<br>line</p>");
  EXPECT_EQ(selection_->SelectAll(true, nullptr), FIND_FOUND);
  // As the page's innerText reads, with "\r\n" for its line breaks.
  EXPECT_EQ(Selected(), "Title\r\nOne bold and italic.\r\na1\tb1\r\na2\tb2\r\nLast\r\nline");
  // Deselecting reports whether there was something to deselect: found the first time, not found
  // once nothing is selected.
  EXPECT_EQ(selection_->SelectAll(false, nullptr), FIND_FOUND);
  EXPECT_FALSE(selection_->HasSelection());
  EXPECT_EQ(selection_->SelectAll(false, nullptr), FIND_NOT_FOUND);
}

// Blocks, rows and cells break lines as innerText does; only the break
// itself differs ("\r\n" for its "\n").
TEST_F(PageSelectionTest, SelectAllReadsAsChromiumsInnerText) {
  // The blocks are div elements because innerText sets a blank line around a p, whereas select-all
  // gives a single break there, as the test above expects. The hidden span inside "xyz" must
  // vanish without a gap, leaving "xz".
  const std::string body =
      "<div>Title</div>\n<div>One <b>bold</b>   and\n <i>it</i>alic.</div>"
      "<div style=\"display:none\">hidden words</div><div>x<span style=\"display:none\">y</span>z</div>"
      "<table><tr><td>a1</td><td>b 1</td></tr><tr><td>a2</td><td>b2</td></tr></table>"
      "<div>Last<br>line</div>";
  std::string expected;
  std::string error;
  ASSERT_TRUE(ChromiumInnerText(Page(body), &expected, &error)) << error;
  Load(body);
  ASSERT_EQ(selection_->SelectAll(true, nullptr), FIND_FOUND);
  std::string ours = Selected();
  // Erases only the "\r", so the position then rests on the "\n" and the next search moves on from
  // there.
  for (size_t at = ours.find("\r\n"); at != std::string::npos; at = ours.find("\r\n", at)) {
    ours.erase(at, 1);
  }
  EXPECT_EQ(ours, expected);
}

TEST_F(PageSelectionTest, SelectAllOfOneElement) {
  Load("<p id=a>first</p><p id=b>second <em>part</em></p>");
  // Passing an element limits the selection to its content: the first paragraph stays out, while
  // the nested inline element is included.
  EXPECT_EQ(selection_->SelectAll(true, Element("b")), FIND_FOUND);
  EXPECT_EQ(Selected(), "second part");
}

TEST_F(PageSelectionTest, FindStepsForwardsBackwardsAndWraps) {
  Load("<p id=p1>Cat one</p><p id=p2>the cat two</p><p id=p3>CAT three</p>");
  struct Step {
    const char* text;
    bool forward;
    bool matchCase;
    int32_t answer;
    const char* selected;
  };
  // The rows form one sequence, each starting from the hit the row before it left selected, so
  // they can't be reordered or removed singly without changing the later answers.
  const Step steps[] = {
      {"cat", true, false, FIND_FOUND, "Cat@p1"},
      {"cat", true, false, FIND_FOUND, "cat@p2"},
      {"cat", true, false, FIND_FOUND, "CAT@p3"},
      {"cat", true, false, FIND_FOUND, "Cat@p1"},    // wrapped to the top
      {"cat", false, false, FIND_FOUND, "CAT@p3"},   // backwards wraps to the end
      {"cat", false, false, FIND_FOUND, "cat@p2"},
      {"CAT", true, true, FIND_FOUND, "CAT@p3"},     // match case skips "Cat"
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.selected);
    EXPECT_EQ(Find(step.text, step.forward, step.matchCase), step.answer);
    if (step.answer == FIND_FOUND) {
      EXPECT_EQ(SelectedAt(), step.selected);
    }
  }
}

TEST_F(PageSelectionTest, WithoutWrapTheLastHitIsKept) {
  Load("<p id=p1>dog</p><p id=p2>dog</p>");
  // The last two arguments turn off repeat and wrap; the following calls turn repeat back on to
  // move past this hit.
  EXPECT_EQ(Find("dog", true, false, false, false), FIND_FOUND);
  EXPECT_TRUE(Element("p1")->HasElementMark());
  EXPECT_EQ(Find("dog", true, false, true, false), FIND_FOUND);
  EXPECT_EQ(SelectedAt(), "dog@p2");
  // Only the selected text's element holds the selection.
  EXPECT_FALSE(Element("p1")->HasElementMark());
  EXPECT_TRUE(Element("p2")->HasElementMark());
  // The second paragraph holds the last match and wrap is off, so nothing is left to find; with
  // wrap the search would return to p1.
  EXPECT_EQ(Find("dog", true, false, true, false), FIND_NOT_FOUND);
  // The marks go, the extent stays for the next search.
  EXPECT_FALSE(Element("p2")->HasElementMark());
  EXPECT_EQ(SelectedAt(), "dog@p2");
}

TEST_F(PageSelectionTest, MatchesCrossInlineElementsButNotHiddenOrBlocks) {
  Load(
      "<p id=p1>a sp<b id=b>lit</b> word</p><p>ends</p><p>here</p>"
      "<p style=\"display:none\">secret</p><p>visi<span style=\"display:none\">XX</span>ble</p>");
  // The match is pieced together from three text nodes, "sp", "lit" and " word". It is reported at
  // p1 because the first of them belongs to the paragraph itself.
  EXPECT_EQ(Find("split word"), FIND_FOUND);
  EXPECT_EQ(SelectedAt(), "split word@p1");
  EXPECT_EQ(Find("secret"), FIND_NOT_FOUND);
  // A block boundary counts neither as nothing nor as a space, so both this spelling and the next
  // one must fail.
  EXPECT_EQ(Find("endshere"), FIND_NOT_FOUND);
  EXPECT_EQ(Find("ends here"), FIND_NOT_FOUND);
  // The undisplayed span is passed over without ending the match, so "visi" and "ble" join up.
  EXPECT_EQ(Find("visible"), FIND_FOUND);
}

TEST_F(PageSelectionTest, MatchesInAControlsOwnTextAreTheControls) {
  Load(
      "<p id=p1>no hit</p><textarea id=t>a key and a key</textarea>"
      "<input id=pw type=password value=key><p id=p2>last key</p>");
  // The text is given again here because the object doesn't read it from the page; it has to agree
  // with the markup for the offsets below to make sense.
  TextAreaObject area;
  area.element = Element("t");
  area.text = u"a key and a key";
  TextAreaObject password;
  password.element = Element("pw");
  password.text = u"key";
  password.password = true;
  geometry_.objects = {&area, &password};

  // The area is reached from the page and searched from its start, giving the match at 2.
  EXPECT_EQ(Find("key", true, false, false), FIND_FOUND);
  EXPECT_EQ(selection_->Selection()->object, &area);
  EXPECT_EQ(area.position, 2);
  // The next search stands in the text area and continues there.
  EXPECT_EQ(Find("key"), FIND_FOUND);
  EXPECT_EQ(area.position, 12);
  // Nothing further there: the page goes on past the password field.
  EXPECT_EQ(Find("key"), FIND_FOUND);
  EXPECT_EQ(SelectedAt(), "key@p2");
  // The third entry is the call that missed: it continued from 13, found nothing and let the
  // search go on in the page.
  EXPECT_EQ(area.modes, (std::vector<int32_t>{OBJECT_FIND_FROM_START, OBJECT_FIND_CONTINUE,
                                              OBJECT_FIND_CONTINUE}));
  EXPECT_GE(area.cleared, 1);
  EXPECT_TRUE(password.modes.empty());
  // Backwards from there the text area is entered from its end.
  EXPECT_EQ(Find("key", false), FIND_FOUND);
  EXPECT_EQ(area.modes.back(), OBJECT_FIND_FROM_END);
  EXPECT_EQ(area.position, 12);
  // The list belongs to the fixture and would otherwise keep pointers to this test's local
  // objects.
  geometry_.objects.clear();
}

TEST_F(PageSelectionTest, FindAllStepsThroughHits) {
  Load("<p>ab x ab</p><p>ab</p>");
  const std::u16string text = u"ab";
  SearchOptions options = OptionsFor(text);
  // The first call collects all the hits, two in the first paragraph and one in the second, and
  // makes the first of them current.
  EXPECT_EQ(selection_->FindNextHit(&options), FIND_FOUND);
  ASSERT_EQ(selection_->hitList.Count(), 3);
  EXPECT_EQ(selection_->CurrentHit(), selection_->FirstHit());
  EXPECT_EQ(selection_->CurrentHit()->kind, SEARCH_HIT_CURRENT);
  EXPECT_EQ(selection_->FindNextHit(&options), FIND_FOUND);
  EXPECT_EQ(selection_->CurrentHit(), selection_->FirstHit()->NextHit());
  EXPECT_EQ(selection_->FirstHit()->kind, SEARCH_HIT_OTHER);
  // Back to the first, then past it to none; forwards starts over.
  options.forward = false;
  // The second hit is current here, so one step back reaches the first and another runs off the
  // front. Stepping through hits doesn't wrap.
  EXPECT_EQ(selection_->FindNextHit(&options), FIND_FOUND);
  EXPECT_EQ(selection_->FindNextHit(&options), FIND_NOT_FOUND);
  EXPECT_EQ(selection_->CurrentHit(), nullptr);
  options.forward = true;
  EXPECT_EQ(selection_->FindNextHit(&options), FIND_FOUND);
  EXPECT_EQ(selection_->CurrentHit(), selection_->FirstHit());
  EXPECT_EQ(Selected(), "ab");

  const std::u16string missing = u"zz";
  SearchOptions none = OptionsFor(missing);
  // A search without matches also drops the hits of the search before it.
  EXPECT_EQ(selection_->FindAll(&none, nullptr, 0), FIND_NOT_FOUND);
  EXPECT_TRUE(selection_->hitList.IsEmpty());
  EXPECT_EQ(selection_->FindNextHit(&none), FIND_NOT_FOUND);
}

// A hit that cannot be kept leaves the hits and the current one as they
// were; one that can becomes the current one at the end of the list.
TEST_F(PageSelectionTest, AHitThatCannotBeKeptLeavesTheHitsAsTheyWere) {
  Load("<p id=p1>ab ab</p>");
  MarkupNode* text = Element("p1")->FirstChildNode();
  // Offsets count from the start of the text node and the end is exclusive, so 3 to 5 covers the
  // second "ab" of "ab ab".
  const TextPoint start{text, 3}, end{text, 5};
  const uint64_t failed = SweepAllocationFailures([&] {
    // Read afresh on each run, since the block runs repeatedly against the same selection and a
    // hit added by one run is still there in the next.
    const int32_t before = selection_->hitList.Count();
    SearchHit* current = selection_->CurrentHit();
    const Status added = selection_->AddSearchHit(start, end, true);
    if (added.IsError()) {
      EXPECT_EQ(added, STATUS_NO_MEMORY);
      EXPECT_EQ(selection_->hitList.Count(), before);
      EXPECT_EQ(selection_->CurrentHit(), current);
      return;
    }
    EXPECT_EQ(selection_->hitList.Count(), before + 1);
    ASSERT_NE(selection_->CurrentHit(), nullptr);
    EXPECT_EQ(selection_->CurrentHit()->start.offset, 3);
    EXPECT_EQ(selection_->CurrentHit()->NextHit(), nullptr);
  });
  // Zero would mean that no allocation had failed, and the error branch above would have gone
  // untested.
  EXPECT_GT(failed, 0u);
  selection_->ClearSearchMarks();
}

TEST_F(PageSelectionTest, SelectionSurvivesAReflow) {
  Load("<p id=p1>alpha beta gamma</p>");
  ASSERT_EQ(Find("beta"), FIND_FOUND);
  // Lays out the same tree again. A selection point is a node and an offset, not a place on the
  // screen, so it still names the same text.
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  EXPECT_EQ(SelectedAt(), "beta@p1");
  EXPECT_EQ(Find("gamma"), FIND_FOUND);
}

TEST_F(PageSelectionTest, ForgettingAnElementDropsItsPointsAndHits) {
  Load("<p id=p1>keep one</p><p id=p2>drop one</p>");
  const std::u16string text = u"one";
  SearchOptions options = OptionsFor(text);
  ASSERT_EQ(selection_->FindNextHit(&options), FIND_FOUND);
  // The second step moves the current hit into p2, so the element forgotten below holds both the
  // selection and the current hit.
  ASSERT_EQ(selection_->FindNextHit(&options), FIND_FOUND);
  ASSERT_EQ(SelectedAt(), "one@p2");
  MarkupNode* dropped = Element("p2");
  EXPECT_NE(selection_->FindElementReference(dropped), nullptr);
  selection_->ForgetElementAndObject(dropped);
  EXPECT_FALSE(selection_->HasSelection());
  EXPECT_EQ(selection_->hitList.Count(), 1);
  // The current hit isn't passed on to the one that remains in p1; it is simply unset.
  EXPECT_EQ(selection_->CurrentHit(), nullptr);
  EXPECT_EQ(selection_->FindElementReference(dropped), nullptr);
  // The other paragraph is still referred to, by its hit in the list.
  EXPECT_NE(selection_->FindElementReference(Element("p1")), nullptr);
  ASSERT_EQ(host_.cleaned.size(), 1u);
  EXPECT_EQ(host_.cleaned[0], dropped);
}

TEST_F(PageSelectionTest, DragSelectsBetweenAnchorAndPoint) {
  Load("<p id=p1>left side</p><p id=p2>right side</p>");
  // The anchor is set after "right" in the second paragraph; the coordinates passed below play no
  // part in the test geometry.
  geometry_.pointAt = TextPoint{Element("p2")->FirstChildNode(), 5};
  ASSERT_EQ(selection_->StartSelectionAt(0, 0), STATUS_OK);
  EXPECT_FALSE(selection_->HasSelection());
  geometry_.pointAt = TextPoint{Element("p1")->FirstChildNode(), 5};
  MarkupNode* field = Element("p1");
  host_.formElement = field;
  selection_->ExtendSelectionTo(0, 0);
  // Dragged backwards: the earlier point starts the range.
  EXPECT_EQ(SelectedAt(), "side\r\nright@p1");
  // Extending a selection over page text takes the keyboard focus away from the form control.
  EXPECT_EQ(host_.formElement, nullptr);
  int32_t x, y, width, height;
  EXPECT_TRUE(selection_->GetSelectionRect(&x, &y, &width, &height));
  // The range covers parts of two paragraphs, so its rectangle must be taller than a small single
  // line.
  EXPECT_GT(height, 20);
  EXPECT_EQ(selection_->ClearSelection(true, true), 0);
  EXPECT_FALSE(selection_->GetSelectionRect(&x, &y, &width, &height));
}

TEST_F(PageSelectionTest, OutOfMemoryLeavesNoSelection) {
  Load("<p id=p1>some text and more text</p>");
  const std::u16string text = u"text";
  SearchOptions options = OptionsFor(text);
  // Only the operations run while allocations fail; the test's own
  // strings are made outside.
  const char* broken = nullptr;
  int32_t answer = 0;
  const uint64_t failed = SweepAllocationFailures([&] {
    selection_->ClearSelection(false, true);
    const int32_t all = selection_->SelectAll(true, nullptr);
    // Two outcomes are acceptable: everything selected, or the out-of-memory answer with nothing
    // selected. A partial selection or another answer counts as broken.
    if (all != FIND_FOUND && (all != STATUS_NO_MEMORY.Value() || selection_->HasSelection())) {
      broken = "select all";
      answer = all;
    }
    const std::u16string& more = text;
    const int32_t found = selection_->FindText(more.data(), 4, true, false, false, false, true, 0,
                                               nullptr);
    // Unlike select-all above, a failed find is judged by its answer alone; whether a selection
    // remains is checked only on success.
    if (found != FIND_FOUND && found != STATUS_NO_MEMORY.Value()) {
      broken = "find";
      answer = found;
    }
    if (found == FIND_FOUND && !selection_->HasSelection()) broken = "found text";
    // The options are shared by all runs, so each has to ask for a new search itself.
    options.newSearch = true;
    const int32_t hits = selection_->FindNextHit(&options);
    // When memory runs out, the list must be empty rather than hold only some of the hits.
    if (hits != FIND_FOUND && (hits != STATUS_NO_MEMORY.Value() || !selection_->hitList.IsEmpty())) {
      broken = "find all";
      answer = hits;
    }
  });
  EXPECT_EQ(broken, nullptr) << broken << " answered " << answer;
  EXPECT_GT(failed, 0u);
  selection_->ClearSelection(false, true);
}

}  // namespace
