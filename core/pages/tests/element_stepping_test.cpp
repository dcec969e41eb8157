// Stepping through a laid-out page in document order: next and previous
// link, heading and element with the wrap round the page, image maps
// entered on the way, and tab order by tab index with radio groups.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/layout/testing/geometry_harness.h"
#include "core/pages/stepping/element_stepper.h"
#include "core/pages/testing/laid_out_page_fixture.h"

namespace {

// Gives an empty string for a null element or one without an id, which GetElementRect treats as
// having no box.
std::string IdOf(const MarkupNode* element) {
  std::string out;
  for (const uni_char* id = element ? element->GetIdValue() : nullptr; id && *id; ++id) {
    out += static_cast<char>(*id);
  }
  return out;
}

// The interactive document as the walks see it, over the harness's page:
// activation and focus move the navigation element as the page's do.
class PageDouble : public SteppingDocument {
 public:
  // The harness is borrowed, not owned, and has to outlive this object.
  explicit PageDouble(geometry_testing::GeometryHarness* harness) : harness_(harness) {}

  MarkupNode* GetRoot() override { return harness_->Document()->Root(); }
  MarkupNode* GetTabRoot() override { return GetRoot(); }
  MarkupNode* GetNavigationElement() override { return navigation; }
  MarkupNode* GetHighlightArea() override { return area; }
  void DropHighlightArea() override { area = nullptr; }
  MarkupNode* GetFocusedFormElement() override { return focused; }
  // Boxes are matched by id, not by node, so an element without an id has no rectangle, and a test
  // must give an id to whatever needs a position. With a repeated id the first box is used.
  bool GetElementRect(MarkupNode* element, NavRect* out) override {
    const std::string id = IdOf(element);
    for (const geometry_testing::ElementBox& box : harness_->Boxes()) {
      if (box.id != id || id.empty()) continue;
      *out = NavRect{box.x, box.y, box.x + box.width, box.y + box.height};
      return true;
    }
    return false;
  }
  NavRect GetVisibleArea() override { return visible; }
  // Takes the first element in document order whose box touches the visible rows, edges included.
  // Only top and bottom are compared. The html and body elements are passed over, since their
  // boxes would normally match before any of their content.
  MarkupNode* FindFirstVisibleElement() override {
    for (TreeNode* at = GetRoot(); at; at = at->Next()) {
      auto* element = static_cast<MarkupNode*>(at);
      NavRect rect;
      if (element->Type() == HTML_ELEMENT_HTML || element->Type() == HTML_ELEMENT_BODY) continue;
      if (!GetElementRect(element, &rect)) continue;
      if (rect.bottom >= visible.top && rect.top <= visible.bottom) return element;
    }
    return nullptr;
  }
  // An anchor or area without an href is no link, which is why the element called plain is stepped
  // over in the tests.
  bool IsLink(MarkupNode* element) override {
    return element->IsElement() && (element->Type() == HTML_ELEMENT_A ||
                                    element->Type() == HTML_ELEMENT_AREA) &&
           element->HasAttribute(HTML_ATTRIBUTE_HREF, element->NamespaceIndex(), false);
  }
  bool NavigatesImageMap(MarkupNode*) override { return true; }
  // Gives -1 when the element has no computed style.
  int32_t GetFontSize(MarkupNode* element) override {
    const ComputedStyle* style = harness_->StyleOf(element);
    return style ? style->fontSize : -1;
  }
  int32_t CountTextLength(MarkupNode* element) override { return element->GetTextLength(); }
  // A test hides an element by putting its id in the hidden set; the layout itself stays
  // unchanged.
  bool IsShown(MarkupNode* element) override {
    return element->GetLayoutBox() && !hidden.count(IdOf(element));
  }
  // Reads the attribute from the markup, so the checked radio is fixed by the page a test loads.
  bool IsChecked(MarkupNode* radio) override {
    return radio->HasAttribute(HTML_ATTRIBUTE_CHECKED, radio->NamespaceIndex(), false);
  }
  // Skips the first character of usemap and compares the rest with the id of the map around the
  // area: "#m" looks for the id "m". The map's name attribute is not read, so the test pages give
  // each map both. The first matching image in document order wins.
  MarkupNode* FindMapImage(MarkupNode* area_element) override {
    for (TreeNode* at = GetRoot(); at; at = at->Next()) {
      auto* element = static_cast<MarkupNode*>(at);
      if (element->Type() != HTML_ELEMENT_IMG || !element->IsElement()) continue;
      const uni_char* usemap = element->GetAttributeAsString(
          HTML_ATTRIBUTE_USEMAP, element->NamespaceIndex(), false, false, nullptr);
      if (!usemap) continue;
      for (MarkupNode* up = area_element->ParentNode(); up; up = up->ParentNode()) {
        if (up->Type() == HTML_ELEMENT_MAP) {
          std::string name;
          for (const uni_char* c = usemap + 1; *c; ++c) name += static_cast<char>(*c);
          if (IdOf(up) == name) return element;
        }
      }
    }
    return nullptr;
  }
  void ClearSelection(bool update) override { cleared.push_back(update); }
  // A failure returns before anything is recorded or moved. On success the navigation element and
  // the highlight area move together, so the next step starts from the element just reached; a
  // target that is no area clears the highlight area.
  Status ActivateElement(MarkupNode* element) override {
    if (fail_next) return STATUS_NO_MEMORY;
    activated.push_back(IdOf(element));
    navigation = element;
    area = element->Type() == HTML_ELEMENT_AREA ? element : nullptr;
    return STATUS_OK;
  }
  // True means the focus moved between fields within the same control, so the stepper has no other
  // element to look for.
  bool MoveFocusInsideWidget(MarkupNode* element, bool) override {
    return multi_field.count(IdOf(element)) > 0;
  }
  // Focus on a link leaves the focused form element null, so the next tab has just the navigation
  // element to start from.
  Status HighlightAndFocus(MarkupNode* element, bool) override {
    focusedIds.push_back(IdOf(element));
    navigation = element;
    const int32_t type = element->Type();
    const bool control = type == HTML_ELEMENT_INPUT || type == HTML_ELEMENT_SELECT ||
                         type == HTML_ELEMENT_TEXTAREA || type == HTML_ELEMENT_BUTTON;
    focused = control ? element : nullptr;
    return STATUS_OK;
  }

  MarkupNode* navigation = nullptr;
  MarkupNode* area = nullptr;
  MarkupNode* focused = nullptr;
  NavRect visible{0, 0, 799, 599};
  std::set<std::string> hidden;
  std::set<std::string> multi_field;
  std::vector<std::string> activated;
  std::vector<std::string> focusedIds;
  // Holds the update argument of each ClearSelection call, in order.
  std::vector<bool> cleared;
  bool fail_next = false;

 private:
  geometry_testing::GeometryHarness* harness_;
};

// A test calls Load before stepping, because the page and the stepper do not exist until then. A
// second Load replaces both, so the navigation element, highlight area and recorded ids start
// afresh.
class ElementSteppingTest : public LaidOutPageFixture {
 protected:
  void TearDown() override {
    // Dropped before the base class tears down, because the page double points into the harness.
    page_.reset();
    LaidOutPageFixture::TearDown();
  }

  void Load(const std::string& body) {
    // Removes the margins of headings and forms and makes each link a block 20 pixels high. The
    // class big sets the 24 pixel text that the heading test uses.
    LoadBody(body,
             "h2,form{display:block;margin:0;padding:0;border:0}a{display:block;height:20px}"
             ".big{font-size:24px}");
    // A fatal assertion inside LoadBody returns from that function alone, so without this check
    // the lines below would go on with a page that failed to load.
    if (HasFatalFailure()) return;
    page_ = std::make_unique<PageDouble>(harness_.get());
    stepper_ = std::make_unique<ElementStepper>(page_.get(), &facts_);
  }

  // The ids each call reaches in turn, "-" for a call that reached nothing.
  std::vector<std::string> Steps(int32_t count, int32_t lowest, int32_t highest, bool forward,
                                 bool any_link) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
      const size_t before = page_->activated.size();
      const int32_t answer = stepper_->StepToElement(lowest, highest, forward, any_link);
      // Ties the answer to its effect: 1 exactly when an activation was recorded, else 0.
      EXPECT_EQ(answer, page_->activated.size() > before ? 1 : 0);
      out.push_back(answer ? page_->activated.back() : "-");
    }
    return out;
  }
  std::vector<std::string> Links(int32_t count, bool forward = true) {
    return Steps(count, STEP_TYPE_LINK, STEP_TYPE_LINK, forward, true);
  }
  // Reads the last focused id after each successful answer. A move inside a control also answers 1
  // but records no id, so the test for that case calls TabToElement itself.
  std::vector<std::string> Tabs(int32_t count, bool forward = true) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t answer = stepper_->TabToElement(forward);
      out.push_back(answer ? page_->focusedIds.back() : "-");
    }
    return out;
  }

  MarkupElementFacts facts_;
  std::unique_ptr<PageDouble> page_;
  std::unique_ptr<ElementStepper> stepper_;
};

using List = std::vector<std::string>;

TEST_F(ElementSteppingTest, NextLinkGoesInDocumentOrderAndWrapsOnce) {
  Load("<a id=l1 href='/1'>one</a><p id=p>text</p><a id=l2 href='/2'>two</a>"
       "<a id=plain>no href</a><a id=l3 href='/3'>three</a>");
  // The fourth step wraps from l3 to l1. The backward steps then start at l1, so the first of them
  // wraps the other way, to l3.
  EXPECT_EQ(Links(4), (List{"l1", "l2", "l3", "l1"}));
  EXPECT_EQ(Links(3, false), (List{"l3", "l2", "l1"}));
  // Stepping clears the selection first without a repaint.
  ASSERT_FALSE(page_->cleared.empty());
  EXPECT_FALSE(page_->cleared.front());
}

TEST_F(ElementSteppingTest, APageWithoutLinksAnswersNothingAfterOneRound) {
  Load("<p id=p1>one</p><p id=p2>two</p>");
  EXPECT_EQ(Links(1), (List{"-"}));
  // Nothing found clears the selection with a repaint.
  EXPECT_TRUE(page_->cleared.back());
}

TEST_F(ElementSteppingTest, NextLinkStartsAtTheFirstVisibleElementWhenTheHighlightIsOutOfView) {
  Load("<a id=top href='/t'>top</a><div id=gap style='height:1000px'></div>"
       "<p id=shown>visible</p><a id=low href='/l'>low</a>");
  // Placed by hand on a link that the view set below no longer shows. The gap of 1000 pixels
  // starts under that link and ends just past 1000, so it still reaches into the view, and low is
  // the first link after it.
  page_->navigation = harness_->ElementById("top");
  // The view is scrolled to 1000: the highlighted link lies above it.
  page_->visible = NavRect{0, 1000, 799, 1599};
  EXPECT_EQ(Links(1), (List{"low"}));
}

TEST_F(ElementSteppingTest, NextHeadingTakesBigShortTextsAsHeadings) {
  // Probes both limits on text length: in big type, 3 characters are too few and 4 are enough,
  // while 79 still count and 80 do not. The element called small has a fitting length but ordinary
  // type. The fifth step wraps round to the h1.
  Load("<h1 id=h>Title</h1><div id=three class=big>abc</div><div id=four class=big>abcd</div>"
       "<div id=small>plain text here</div>"
       "<div id=long class=big>" + std::string(80, 'x') + "</div>"
       "<div id=seventynine class=big>" + std::string(79, 'y') + "</div><h2 id=h2>End</h2>");
  EXPECT_EQ(Steps(5, STEP_TYPE_H1, STEP_TYPE_H6, true, false),
            (List{"h", "four", "seventynine", "h2", "h"}));
}

TEST_F(ElementSteppingTest, NextElementVisitsEveryNodeButNotTheOnlyChildOfTheHighlight) {
  Load("<p id=p>text</p><div id=d><span id=s>inner</span> tail</div>");
  page_->navigation = harness_->ElementById("p");
  // The p's only child (its text) is passed over; the div comes next, then
  // its span, then the span's text.
  const List steps = Steps(2, STEP_TYPE_TEXT, STEP_TYPE_LAST, true, false);
  EXPECT_EQ(steps[0], "d");
  EXPECT_EQ(steps[1], "s");
}

TEST_F(ElementSteppingTest, TheAreasOfAnImageMapAreVisitedInOrderBeforeTheWalkLeavesIt) {
  // A bare BMP header without pixels is enough to give the image a size of 100 by 50.
  std::string bmp(54, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[18] = 100;
  bmp[22] = 50;
  harness_->SetImages({{"m.bmp", bmp}});
  Load("<a id=before href='/b'>b</a><img id=img src=m.bmp usemap=#m style='display:block'>"
       "<map id=m name=m><area id=a1 href='/1' shape=rect coords='0,0,10,10'>"
       "<area id=a2 href='/2' shape=rect coords='10,0,20,10'></map><a id=after href='/a'>a</a>");
  // The image is not a stop itself; reaching it leads into the areas of its map. After a2 the walk
  // continues behind the image, and the map's own place in the document does not bring the areas
  // up a second time.
  EXPECT_EQ(Links(5), (List{"before", "a1", "a2", "after", "before"}));
  // Backward from the last area: the one before it, then out of the map.
  page_->navigation = harness_->ElementById("a2");
  // Both fields are set because a real step to an area sets both.
  page_->area = page_->navigation;
  EXPECT_EQ(Links(2, false), (List{"a1", "before"}));

  // A map written before its image: past its last area the walk goes on,
  // and does not enter the map again through the image.
  Load("<map id=m name=m><area id=a1 href='/1' shape=rect coords='0,0,10,10'>"
       "<area id=a2 href='/2' shape=rect coords='10,0,20,10'></map>"
       "<img id=img src=m.bmp usemap=#m style='display:block'><a id=after href='/a'>a</a>");
  // The second Load built a new document, so the area is looked up again; a node kept from the
  // first page would not belong to it.
  page_->navigation = harness_->ElementById("a2");
  page_->area = page_->navigation;
  EXPECT_EQ(Links(1), (List{"after"}));
}

TEST_F(ElementSteppingTest, AFailedActivationIsPassedUp) {
  Load("<a id=l1 href='/1'>one</a>");
  page_->fail_next = true;
  // A failed activation answers 0, just like a search that finds nothing. lastStatus is what tells
  // the two apart.
  EXPECT_EQ(stepper_->StepToElement(STEP_TYPE_LINK, STEP_TYPE_LINK, true, true), 0);
  EXPECT_EQ(stepper_->lastStatus, STATUS_NO_MEMORY);
}

TEST_F(ElementSteppingTest, TabFollowsTabIndexOrder) {
  // Four elements are no stops: the hidden input, the disabled one, the one with index -1 and the
  // link without a tabindex. The link with tabindex 0 is one. Equal indexes keep document order,
  // so one comes before one_b.
  Load("<form><input id=zero1><input id=three tabindex=3><input id=one tabindex=1>"
       "<input id=zero2><input id=one_b tabindex=1><input id=hidden type=hidden>"
       "<input id=off disabled><input id=minus tabindex=-1>"
       "<a id=plain href='/p'>no tabindex</a><a id=tabbed href='/t' tabindex=0>tab</a>"
       "</form>");
  // Without a start: index 1 first, then upwards, then round to index 0.
  EXPECT_EQ(Tabs(7), (List{"one", "one_b", "three", "zero1", "zero2", "tabbed", "one"}));
  // Backward is the mirror image.
  page_->navigation = page_->focused = harness_->ElementById("zero1");
  // zero1 is the first stop with index 0, so going back leads to the highest index, 3, then down
  // through the two with index 1, and round to tabbed, the last with index 0.
  EXPECT_EQ(Tabs(4, false), (List{"three", "one_b", "one", "tabbed"}));
}

TEST_F(ElementSteppingTest, TabReachesOnlyTheCheckedRadioOfAGroup) {
  // Group g has a checked radio, so r2 is its single stop. Group h has none checked, so n1 and n2
  // are both reached.
  Load("<form><input id=t1><input id=r1 type=radio name=g><input id=r2 type=radio name=g checked>"
       "<input id=r3 type=radio name=g><input id=n1 type=radio name=h>"
       "<input id=n2 type=radio name=h></form>");
  EXPECT_EQ(Tabs(5), (List{"t1", "r2", "n1", "n2", "t1"}));
}

TEST_F(ElementSteppingTest, AControlOfSeveralFieldsMovesInsideItselfFirst) {
  Load("<form><input id=date><input id=next></form>");
  page_->focused = page_->navigation = harness_->ElementById("date");
  page_->multi_field.insert("date");
  // The answer is 1 although no element was highlighted, because the move inside the control
  // already used up this tab.
  EXPECT_EQ(stepper_->TabToElement(true), 1);
  EXPECT_TRUE(page_->focusedIds.empty());
  page_->multi_field.clear();
  EXPECT_EQ(Tabs(1), (List{"next"}));
}

TEST_F(ElementSteppingTest, ControlsOutOfViewAreNoTabStops) {
  Load("<form><input id=a><input id=b><input id=c></form>");
  // The input b is still laid out, so it is the IsShown answer that removes it from the tab order.
  page_->hidden.insert("b");
  EXPECT_EQ(Tabs(3), (List{"a", "c", "a"}));
}

}  // namespace
