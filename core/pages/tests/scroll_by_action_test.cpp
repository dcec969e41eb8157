// Scrolling a view by input actions within the document, and the text of
// an element as menus and tool tips show it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/strings/uni_string.h"
#include "core/base/testing/core_fixture.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/pages/interactive/context_target.h"
#include "core/pages/interactive/scroll_by_action.h"

namespace {

// Checks how input actions move a view, what text an element yields, and what a context menu finds
// under a press. The scrolling tests run ScrollByAction on a double that holds its position and
// document size in plain fields, so they need no document. The other tests load markup through a
// geometry harness and look nodes up by id. For the menu, ContextTarget::Fill takes such a node
// and asks a small host about selection, images and links.
class ViewDouble : public ScrollingView {
 public:
  void GetVisibleRect(int32_t* ox, int32_t* oy, int32_t* w, int32_t* h) override {
    *ox = x;
    *oy = y;
    *w = width;
    *h = height;
  }
  void GetDocumentExtent(int32_t* overflow, int32_t* w, int32_t* h) override {
    *overflow = leftOverflow;
    *w = docWidth;
    *h = docHeight;
  }
  bool ScrollsSmoothly() override { return smooth; }
  // The position is stored as given, without limits, so the positions the tests read back show the
  // clamping done by ScrollByAction.
  void ScrollTo(int32_t nx, int32_t ny, bool animated) override {
    x = nx;
    y = ny;
    lastAnimated = animated;
  }
  int32_t x = 0, y = 0, width = 240, height = 300;
  int32_t leftOverflow = 0, docWidth = 1000, docHeight = 2000;
  bool smooth = false;
  bool lastAnimated = false;
};

TEST(ScrollByActionTest, ActionsMoveTheViewWithinTheDocument) {
  // The answer is 1 when the view moved and 0 when it did not. The limits are 1000 - 240 = 760
  // across and 2000 - 300 = 1700 down. A page is the view less 20, so 280 down and 220 across. A
  // scroll step is 40 for each count, so 3 to the right gives 120, while ACTION_SCROLL takes the
  // count as pixels. The huge count times 40 does not fit in 32 bits and must still end at 1700.
  struct Row {
    const char* what;
    int32_t x, y;
    int32_t action, count;
    int32_t answer;
    int32_t new_x, new_y;
  } rows[] = {
      {"page down keeps 20 px", 0, 0, ACTION_PAGE_DOWN, 1, 1, 0, 280},
      {"page down stops at the end", 0, 1600, ACTION_PAGE_DOWN, 1, 1, 0, 1700},
      {"page up", 0, 1000, ACTION_PAGE_UP, 1, 1, 0, 720},
      {"page up at the top", 0, 0, ACTION_PAGE_UP, 1, 0, 0, 0},
      {"scroll right by 3", 0, 0, ACTION_SCROLL_RIGHT, 3, 1, 120, 0},
      {"scroll right to the edge", 700, 0, ACTION_SCROLL_RIGHT, 3, 1, 760, 0},
      {"scroll left", 200, 0, ACTION_SCROLL_LEFT, 2, 1, 120, 0},
      {"scroll up", 0, 100, ACTION_SCROLL_UP, 1, 1, 0, 60},
      {"scroll down", 0, 100, ACTION_SCROLL_DOWN, 2, 1, 0, 180},
      {"scroll by pixels", 0, 100, ACTION_SCROLL, 7, 1, 0, 107},
      {"a negative count stays inside", 0, 10, ACTION_SCROLL_DOWN, -5, 1, 0, 0},
      {"a huge count stays inside", 0, 0, ACTION_SCROLL_DOWN, 2000000000, 1, 0, 1700},
      {"go to start", 30, 900, ACTION_GO_TO_START, 1, 1, 30, 0},
      {"go to end", 0, 0, ACTION_GO_TO_END, 1, 1, 0, 1700},
      {"page right", 0, 0, ACTION_PAGE_RIGHT, 1, 1, 220, 0},
      {"page left", 500, 0, ACTION_PAGE_LEFT, 1, 1, 280, 0},
      {"another action", 0, 0, 61, 1, 0, 0, 0},
  };
  for (const Row& row : rows) {
    ViewDouble view;
    view.x = row.x;
    view.y = row.y;
    EXPECT_EQ(ScrollByAction(&view, row.action, row.count), row.answer) << row.what;
    EXPECT_EQ(view.x, row.new_x) << row.what;
    EXPECT_EQ(view.y, row.new_y) << row.what;
  }
}

TEST(ScrollByActionTest, LeftOverflowWidensTheLeftLimitAndOnlyVerticalMovesAnimate) {
  ViewDouble view;
  view.leftOverflow = 50;
  view.smooth = true;
  EXPECT_EQ(ScrollByAction(&view, ACTION_SCROLL_LEFT, 5), 1);
  // Five steps would lead to -200; the overflow of 50 moves the left limit from 0 to -50.
  EXPECT_EQ(view.x, -50);
  EXPECT_FALSE(view.lastAnimated);
  EXPECT_EQ(ScrollByAction(&view, ACTION_SCROLL_DOWN, 1), 1);
  EXPECT_TRUE(view.lastAnimated);
  EXPECT_EQ(ScrollByAction(&view, ACTION_GO_TO_END, 1), 1);
  // The jump to the end is vertical too, but it is not animated even in a smooth view. The flag
  // was true after the step before, so this call must have written it.
  EXPECT_FALSE(view.lastAnimated);
}

class ElementTextTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(modules_.Install(), STATUS_OK);
    // The modules are installed before the core is initialised, and the harness is made only after
    // both.
    ASSERT_EQ(InitCore(), STATUS_OK);
    harness_ = std::make_unique<geometry_testing::GeometryHarness>();
  }
  void TearDown() override {
    // Made last, the harness is destroyed first, before the base fixture is torn down.
    harness_.reset();
    CoreFixture::TearDown();
  }
  std::string TextOf(MarkupNode* node) {
    UniString text;
    EXPECT_EQ(GetElementText(node, &text), STATUS_OK);
    std::string out;
    // Each unit is cut to one byte, so this helper suits ASCII text only.
    for (const uni_char* c = text.CStr(); *c; ++c) out += static_cast<char>(*c);
    return out;
  }
  geometry_testing::GeometryModules modules_;
  std::unique_ptr<geometry_testing::GeometryHarness> harness_;
};

// Runs of blanks and line breaks become one space and the ends are trimmed, but a single tab
// between words stays. The title is found from the text inside the nested b as well as from the
// link itself. An empty element and a null node both give an empty text with STATUS_OK.
TEST_F(ElementTextTest, TextIsFoldedAndALinksTitleComesFirst) {
  ASSERT_TRUE(harness_->Load("<html><body><p id=p>  a\n\n  b  </p>"
                             "<a id=a href='/x' title='Go there'><b id=b>bold</b></a>"
                             "<p id=t>one\ttwo\r\nthree</p><div id=empty></div></body></html>",
                             800))
      << harness_->Error();
  EXPECT_EQ(TextOf(harness_->ElementById("p")->FirstChildNode()), "a b");
  EXPECT_EQ(TextOf(harness_->ElementById("b")->FirstChildNode()), "Go there");
  EXPECT_EQ(TextOf(harness_->ElementById("a")), "Go there");
  EXPECT_EQ(TextOf(harness_->ElementById("t")->FirstChildNode()), "one\ttwo three");
  EXPECT_EQ(TextOf(harness_->ElementById("empty")), "");
  EXPECT_EQ(TextOf(nullptr), "");
}

// The page's answers: links by href, images by src, a selection when set.
class MenuHost : public ContextMenuHost {
 public:
  // A failed copy is answered like a missing selection. The pointer is borrowed, so the text it
  // refers to must outlive the calls to Fill.
  bool GetSelectedText(UniString* out) override {
    if (!selection) return false;
    return out->Set(selection) == STATUS_OK;
  }
  // The answer is no for every element, so the image flag expected for the img below does not
  // depend on it.
  bool ShowsImage(MarkupNode*) override { return false; }
  const uni_char* GetImageUrl(MarkupNode* image) override {
    return image->GetAttributeAsString(HTML_ATTRIBUTE_SRC, image->NamespaceIndex(), false, false,
                                       nullptr);
  }
  MarkupNode* GetAreaAtPoint(MarkupNode*) override { return nullptr; }
  const uni_char* GetLinkUrl(MarkupNode* element) override {
    // Only the link element itself gets an answer here. For the img inside the link, Fill has to
    // reach the enclosing element to find "/x".
    if (!element->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML)) return nullptr;
    return element->GetAttributeAsString(HTML_ATTRIBUTE_HREF, element->NamespaceIndex(), false,
                                         false, nullptr);
  }
  const uni_char* selection = nullptr;
};

TEST_F(ElementTextTest, TheContextMenuOffersWhatLiesUnderThePointer) {
  ASSERT_TRUE(harness_->Load("<html><body><a id=a href='/x'><img id=img src='pic.png'></a>"
                             "<p id=p>plain words</p><a id=mail href='MailTo:me@example.com'>"
                             "write</a></body></html>",
                             800))
      << harness_->Error();
  MenuHost host;
  ContextTarget target;
  ASSERT_EQ(target.Fill(harness_->ElementById("img"), false, &host), STATUS_OK);
  EXPECT_EQ(target.flags, CONTEXT_ALWAYS | CONTEXT_LINK | CONTEXT_IMAGE);
  EXPECT_EQ(target.imageElement, harness_->ElementById("img"));
  EXPECT_EQ(std::u16string(target.imageUrl.CStr()), u"pic.png");
  EXPECT_EQ(std::u16string(target.linkUrl.CStr()), u"/x");

  host.selection = u"words";
  MarkupNode* text = harness_->ElementById("p")->FirstChildNode();
  // The same target is filled again, and the exact comparison shows that the link and image flags
  // of the previous fill are gone.
  ASSERT_EQ(target.Fill(text, true, &host), STATUS_OK);
  EXPECT_EQ(target.flags, CONTEXT_ALWAYS | CONTEXT_SELECTION);
  EXPECT_EQ(std::u16string(target.selectedText.CStr()), u"words");
  // The text element climbs from the text node to its paragraph.
  EXPECT_EQ(target.textElement, harness_->ElementById("p"));
  // The selection only counts for a press on text.
  ASSERT_EQ(target.Fill(harness_->ElementById("p"), false, &host), STATUS_OK);
  EXPECT_EQ(target.flags, CONTEXT_ALWAYS);

  // This press is on text as well, so a selection left set would add its flag to the ones
  // expected.
  host.selection = nullptr;
  ASSERT_EQ(target.Fill(harness_->ElementById("mail")->FirstChildNode(), true, &host), STATUS_OK);
  // The scheme is recognised although it is written "MailTo:", and the mail flag comes in addition
  // to the link flag.
  EXPECT_EQ(target.flags, CONTEXT_ALWAYS | CONTEXT_LINK | CONTEXT_MAILTO);
  EXPECT_EQ(target.secondFlags, target.flags);
}

}  // namespace
