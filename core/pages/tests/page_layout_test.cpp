// A page's tree parsed, styled with the browser sheet and its own, and laid
// out through its layout hosts: box rectangles of blocks, floats, positioned
// boxes and text lines in a view whose characters are all 6 px wide and
// whose lines are 13 px high, against values worked out by hand from the
// page's rules; and what the page answers the cascade, restyling, images
// and box rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/canvas/canvas.h"
#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/layout/restyle.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/document_service_doubles.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/forms/check_field_value.h"
#include "core/forms/field_value.h"
#include "core/forms/select_widget_binding.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/modules/module_slots.h"
#include "core/pages/display/page_record.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/interactive/element_activation.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_activation_host.h"
#include "core/pages/interactive/view_document_lookups.h"
#include "core/pages/layout/page_canvas_host.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_image_content.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_layout_pointer.h"
#include "core/pages/layout/page_match_host.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/styled_pages_fixture.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/pages/tests/page_events_doubles.h"
#include "core/port/port_bitmap.h"
#include "core/prefs/pref_group.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/image_references.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/module/style_module.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/xml/xml_ns_registry.h"
#include "testing/one_shot_oracle.h"

namespace {

struct Rect {
  int32_t x, y, width, height;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
}

// The browser's sheets of a composition: pair 0 is the one a test gives.
class BrowserSheetOnly final : public GlobalStyleSheets {
 public:
  StyleSheet* GetSheet(int32_t pair) override { return pair == 0 ? sheet : nullptr; }
  int32_t PairCount() override { return 3; }
  int32_t HostOverrideState(const uni_char*) override { return 0; }
  void LoadHostSheetOrRaise(const uni_char*, int32_t, MarkupNode** owner,
                            StyleSheet** found) override {
    *owner = nullptr;
    *found = nullptr;
  }
  StyleSheet* sheet = nullptr;
};

class PageLayoutTest : public StyledPagesFixture {
 protected:
  // The markup loaded into a page of the width and laid out.
  void LoadAndLayOut(const std::string& markup, int32_t width) {
    Load(markup, width);
    ASSERT_EQ(page_->Reflow(true, false, false), 0);
  }
  // The markup loaded into a page of the width.
  void Load(const std::string& markup, int32_t width = 240) {
    UrlHandle url = Url(("http://pages.test/layout" + std::to_string(++serial_) + ".html").c_str());
    ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
    const std::string sheet = BrowserSheet();
    // The browser's sheet comes first, as the page's own, so every element
    // has the display a reader expects.
    ASSERT_FALSE(sheet.empty());
    std::string page = "<style>" + sheet + "</style>" + markup;
    std::u16string text(page.begin(), page.end());
    ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, text), STATUS_OK);
    ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
    ASSERT_NE(MakePage(url, width), nullptr);
    ASSERT_EQ(page_->StartLoading(), Status(3));
    ASSERT_EQ(page_->FeedData(false), STATUS_OK);
    ASSERT_EQ(AdoptHosts(), STATUS_OK);
  }
  // The element's border box in the document, as the page answers it.
  Rect Box(const char* id) {
    MarkupNode* element = ById(id);
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    EXPECT_TRUE(element &&
                hosts_->RestyleOf()->GetBorderRect(element, &left, &top, &right, &bottom))
        << id;
    return {left, top, right - left + 1, bottom - top + 1};
  }
  // The box's rectangle of a kind as the box layer answers it.
  Rect Computed(const char* id, int32_t kind) {
    MarkupNode* element = ById(id);
    LayoutNode* node = element ? element->GetLayoutBox() : nullptr;
    LayoutRect rect;
    EXPECT_TRUE(node && node->HasContent() &&
                static_cast<LayoutBox*>(node)->ComputeRect(kind, &rect, nullptr, 0, -1))
        << id;
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  }
  MarkupNode* ById(const char* id) { return FindById(page_.get(), id); }
  static MarkupNode* FindById(PageDocument* page, const char* id) {
    const std::u16string wanted(id, id + std::char_traits<char>::length(id));
    for (TreeNode* at = page->GetRootElement(); at; at = at->Next()) {
      auto* element = static_cast<MarkupNode*>(at);
      if (!element->IsElement()) continue;
      const uni_char* value = element->GetIdValue();
      if (value && wanted == value) return element;
    }
    ADD_FAILURE() << "no element " << id;
    return nullptr;
  }

  int serial_ = 0;
};

// The body's 8 px margin collapses with the first block's 5 px one, the
// 5 px margins between blocks collapse to one, and every block is as wide
// as the view less the margins.
TEST_F(PageLayoutTest, BlocksFlowWithCollapsedMarginsAtEachViewWidth) {
  const std::string page =
      "<html><head><style>div { height: 50px; margin: 5px }</style></head><body>"
      "<div id=a></div><div id=b></div></body></html>";
  for (int32_t width : {240, 320, 500}) {
    SCOPED_TRACE(width);
    LoadAndLayOut(page, width);
    EXPECT_EQ(Box("a"), (Rect{13, 8, width - 26, 50}));
    EXPECT_EQ(Box("b"), (Rect{13, 63, width - 26, 50}));
    // The last block's bottom margin collapses with the body's.
    EXPECT_EQ(hosts_->DocumentHeight(), 8 + 50 + 5 + 50 + 8);
  }
}

// Percentages resolve against the body's 224 px content width (to whole
// pixels, down), auto margins centre a fixed width, a negative margin
// widens the box, and min and max sizes bound it.
TEST_F(PageLayoutTest, WidthsAndMarginsResolveAgainstTheContainingBlock) {
  struct Case {
    const char* rule;
    Rect box;
  };
  const Case cases[] = {
      {"width: 50%", {8, 8, 112, 10}},
      {"width: 100px; margin: 0 auto", {8 + (224 - 100) / 2, 8, 100, 10}},
      {"margin-left: -4px; margin-right: 20%", {4, 8, 224 + 4 - 44, 10}},
      {"max-width: 60px; min-height: 15px", {8, 8, 60, 15}},
      {"height: auto; padding: 10%", {8, 8, 224, 2 * 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    LoadAndLayOut(std::string("<html><head><style>div { height: 10px } #a { ") + c.rule +
                      " }</style></head><body><div id=a></div></body></html>",
                  240);
    EXPECT_EQ(Box("a"), c.box);
  }
}

// A left float takes its own width and keeps its margins apart from the
// block above it: its top margin starts at the block's bottom margin edge
// (58 + 5), so its border box starts 5 further down.
TEST_F(PageLayoutTest, FloatTakesItsOwnWidthBelowTheBlockAbove) {
  LoadAndLayOut(
      "<html><head><style>div { height: 50px; margin: 5px } #f { float: left; width: 40px }"
      "</style></head><body><div id=a></div><div id=f></div></body></html>",
      240);
  EXPECT_EQ(Box("a"), (Rect{13, 8, 214, 50}));
  EXPECT_EQ(Box("f"), (Rect{13, 68, 40, 50}));
  EXPECT_TRUE(ById("f")->GetLayoutBox()->IsFloat());
}

// Words of 24 px with 6 px spaces wrap at the paragraph's width: each line
// is as high as the view's font.
TEST_F(PageLayoutTest, TextWrapsIntoLinesOfTheParagraphWidth) {
  struct Case {
    int32_t width;
    int32_t lines;
  };
  for (const Case& c : {Case{200, 1}, Case{60, 2}, Case{54, 2}, Case{53, 4}, Case{30, 4}}) {
    SCOPED_TRACE(c.width);
    LoadAndLayOut(
        "<html><head><style>body { margin: 0 } p { margin: 0; width: " + std::to_string(c.width) +
            "px }</style></head><body><p id=p>aaaa bbbb cccc dddd</p></body></html>",
        240);
    EXPECT_EQ(Box("p"), (Rect{0, 0, c.width, 13 * c.lines}));
  }
}

// A line break ends the line; an inline element's words join the line of
// the words around it and wrap with them.
TEST_F(PageLayoutTest, BreaksEndLinesAndInlineElementsFlowWithTheirText) {
  struct Case {
    const char* content;
    int32_t width;
    int32_t lines;
  };
  for (const Case& c :
       {Case{"aaaa<br>bbbb", 200, 2}, Case{"aaaa <b>bbbb</b> cccc", 200, 1},
        Case{"aaaa <b>bbbb</b> cccc", 60, 2}, Case{"aaaa <i>bbbb cccc</i>", 30, 3}}) {
    SCOPED_TRACE(c.content);
    LoadAndLayOut(
        "<html><head><style>body { margin: 0 } p { margin: 0; width: " + std::to_string(c.width) +
            "px }</style></head><body><p id=p>" + c.content + "</p></body></html>",
        240);
    EXPECT_EQ(Box("p"), (Rect{0, 0, c.width, 13 * c.lines}));
  }
}

// Inline elements share one line of the page's font height, and the
// white space between two of them is kept as a text of its own.
TEST_F(PageLayoutTest, InlineElementsShareALineAndKeepTheSpaceBetweenThem) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } p { margin: 0 }</style></head><body>"
      "<p id=p>aaaa <b id=b>bbbb</b> <span id=s>cc</span></p></body></html>",
      240);
  EXPECT_EQ(Box("p"), (Rect{0, 0, 240, 13}));
  auto* between = static_cast<MarkupNode*>(ById("b")->NextSibling());
  ASSERT_TRUE(between && between->IsText());
  LayoutNode* space = between->GetLayoutBox();
  ASSERT_NE(space, nullptr);
  EXPECT_TRUE(space->IsText());
  EXPECT_NE(ById("s")->GetLayoutBox(), nullptr);
}

// Laid out again at the width it has, a page measures no text again: the
// words keep their widths, and the boxes stay where they were.
// An inline element's border rectangle is that of its fragments on their
// lines, not an empty box: 6 px a character, lines 13 px apart.
TEST_F(PageLayoutTest, InlineElementsAnswerTheRectangleOfTheirFragments) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } p { margin: 0 }</style></head><body>"
      "<p>aaaa <b id=b>bbbb</b> <span id=s>bbbb cccc</span></p></body></html>",
      60);
  struct Case {
    const char* id;
    Rect rect;
  } cases[] = {
      {"b", {30, 0, 24, 13}},
      // Too long for the rest of the first line: all of it on the second.
      {"s", {0, 13, 54, 13}},
  };
  for (const Case& c : cases) EXPECT_EQ(Box(c.id), c.rect) << c.id;
}

// A block inside an inline-block lies where the inline-block sits in its
// line, below a 100 px block: inside its border and its own margin.
TEST_F(PageLayoutTest, ABlockInsideAnInlineBlockIsPlacedWithTheInlineBlocksLine) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } div { margin: 0 } #top { height: 100px }"
      "</style></head><body><div id=top></div><div>aaaa <span id=ib style='display:inline-block;"
      "border:2px solid'><div id=in style='margin:3px'>cc</div></span></div></body></html>",
      240);
  const Rect ib = Box("ib");
  const Rect in = Box("in");
  EXPECT_EQ(ib.x, 30) << "after five characters";
  EXPECT_GE(ib.y, 100);
  EXPECT_EQ(in.x, ib.x + 5);
  EXPECT_EQ(in.y, ib.y + 5);
  EXPECT_EQ(in.height, 13);
}

// A paint or a layout under way may have the view translated: the page's
// rectangles stay in the document, whether they come from the box (a
// block), from the whole page's walk (spans, one of them wrapped, and a
// block inside an inline-block), and the translation is left as it was.
TEST_F(PageLayoutTest, ElementRectanglesDoNotMoveWithTheViewsTranslation) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } div { margin: 0 } #top { height: 20px }"
      "</style></head><body><div id=top></div><div id=c>aaaa <span id=s>bbb</span> "
      "<span id=w>cccc dddd eeee</span> <span id=ib style='display:inline-block;border:2px solid'>"
      "<div id=in style='margin:3px'>ee</div></span></div></body></html>",
      60);
  const char* const ids[] = {"top", "c", "s", "w", "ib", "in"};
  std::map<std::string, Rect> untranslated;
  for (const char* id : ids) untranslated[id] = Box(id);
  EXPECT_EQ(untranslated["s"], (Rect{30, 20, 18, 13}));
  EXPECT_GT(untranslated["w"].height, 13) << "over two lines";
  DocumentView* view = page_->GetDocumentView();
  ASSERT_NE(view, nullptr);
  const std::pair<int32_t, int32_t> translations[] = {{5, -300}, {-7, 41}};
  for (const auto& [tx, ty] : translations) {
    SCOPED_TRACE(testing::Message() << tx << "," << ty);
    view->SetTranslation(tx, ty);
    for (const char* id : ids) EXPECT_EQ(Box(id), untranslated[id]) << id;
    int32_t x = 0, y = 0;
    view->GetTranslation(&x, &y);
    EXPECT_EQ(x, tx);
    EXPECT_EQ(y, ty);
  }
  view->SetTranslation(0, 0);
}

// Boxes inside lines (a span among words, inlines nested in one another,
// inline-blocks and what lies inside them, one of them in a span) answer
// their rectangles from the lines of their container, placed with the
// container: a relative one 10 px in, 3 px right and 5 px down, below a
// 20 px block, with 4 px of padding above its line. They are where the
// whole page's walk finds them.
//
// The x and widths are chromium's, taken by hand: the same page in
// headless chromium with "DejaVu Sans Mono" 10px (6.02 px a character)
// and 13px lines, getBoundingClientRect of each element. Its inline-blocks
// also have our tops and heights; its spans are its font's 11 px box one
// pixel below the line's top, where ours are the test view's 13 px one.
TEST_F(PageLayoutTest, BoxesInLinesAreFoundInTheLinesOfTheirContainer) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } div { margin: 0 } #top { height: 20px }"
      " #c { margin-left: 10px; padding-top: 4px; position: relative; left: 3px; top: 5px }"
      "</style></head><body><div id=top></div>"
      "<div id=c>aaaa <span id=s>bbb</span> <span id=o>cc <b id=i>dd</b></span> "
      "<span id=ib style='display:inline-block'>ee <b id=deep>ff</b></span> <span id=o2>gg "
      "<span id=ib2 style='display:inline-block'>hh <b id=deep2>ii</b></span></span></div>"
      "</body></html>",
      240);
  struct Case {
    const char* id;
    double x, width;
  } chromium[] = {
      {"s", 43.11, 18.06},
      {"o", 67.20, 30.11},
      {"i", 85.27, 12.05},
      {"ib", 103.34, 30.11},
      // Found in the inline-block's own lines, which lie where it does.
      {"deep", 121.41, 12.05},
      {"o2", 139.48, 48.17},
      {"ib2", 157.55, 30.11},
      // The inline-block is placed in the span around it, and the span in
      // the lines.
      {"deep2", 175.61, 12.05},
  };
  std::map<std::string, Rect> ours;
  for (const Case& c : chromium) {
    SCOPED_TRACE(c.id);
    const Rect rect = Computed(c.id, BOX_RECT_BORDER);
    EXPECT_LE(std::abs(rect.x - c.x), 1.0) << rect;
    EXPECT_LE(std::abs(rect.width - c.width), 1.0) << rect;
    EXPECT_EQ(rect.y, 29);
    EXPECT_EQ(rect.height, 13);
    EXPECT_EQ(rect, Box(c.id));
    ours[c.id] = rect;
  }
  DocumentView* view = page_->GetDocumentView();
  ASSERT_NE(view, nullptr);
  // A paint under way has the view translated; the answers do not move
  // and the paint's translation is left as it was.
  for (int32_t shift : {0, -300}) {
    SCOPED_TRACE(shift);
    view->SetTranslation(5, shift);
    for (const auto& [id, rect] : ours)
      EXPECT_EQ(Computed(id.c_str(), BOX_RECT_BORDER), rect) << id;
    int32_t x = 0, y = 0;
    view->GetTranslation(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, shift);
  }
  view->SetTranslation(0, 0);
}

// A span wrapped over two lines lists one rectangle a line, in the
// document; the rectangle of all is their union. 10 characters a line.
// Chromium, in the font of the test above, gives the two at x 30.11 and 0,
// 12.05 and 24.09 wide, 13 px apart.
TEST_F(PageLayoutTest, AWrappedSpanListsARectangleOnEachLine) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } p { margin: 0 }</style></head><body>"
      "<div style='height: 7px'></div><p>aaaa <span id=w>bb cccc</span></p></body></html>",
      60);
  LayoutBox* box = static_cast<LayoutBox*>(ById("w")->GetLayoutBox());
  ListHead list;
  ASSERT_TRUE(box->GetRects(BOX_RECT_BORDER, &list));
  std::vector<Rect> listed;
  for (ListItem* item = list.First(); item; item = item->Next()) {
    const LayoutRect& r = static_cast<BoxRectItem*>(item)->rect;
    listed.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  list.DeleteAll();
  EXPECT_EQ(listed, (std::vector<Rect>{{30, 7, 12, 13}, {0, 20, 24, 13}}));
  EXPECT_EQ(Computed("w", BOX_RECT_BORDER), (Rect{0, 7, 42, 26}));
  EXPECT_EQ(Computed("w", BOX_RECT_BORDER), Box("w"));
  // A script's client rectangles are these, in the view.
  OwningPtrVector<LayoutRect> client;
  ASSERT_EQ(ById("w")->GetClientRects(page_->GetMarkupDocument(), 4, &client), STATUS_OK);
  ASSERT_EQ(client.GetCount(), 2);
  EXPECT_EQ(*client.Get(0), (LayoutRect{30, 7, 42, 20}));
  EXPECT_EQ(*client.Get(1), (LayoutRect{0, 20, 24, 33}));
}

// Inline elements inside a block inside a span, and inside a block inside
// an inline-block inside a span: each is found in the lines that hold it,
// where the whole page's walk finds it too. The span's block begins on the
// second line (at 9 + 13); the inline-block, two lines high, sits on the
// line below with its first line at 48.
TEST_F(PageLayoutTest, InlinesInBlocksInsideInlinesAreFoundInTheirLines) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } div { margin: 0 }</style></head><body>"
      "<div style='height: 9px'></div><div style='margin-left: 5px'>aa <span>bb<div>cc "
      "<b id=x>dd</b></div>ee</span></div><div>aa <span>b <span style='display:inline-block'>"
      "xx<div>yy <i id=z>zz</i></div></span></span></div></body></html>",
      240);
  struct Case {
    const char* id;
    Rect rect;
  } cases[] = {
      {"x", {5 + 18, 22, 12, 13}},
      {"z", {30 + 18, 48 + 13, 12, 13}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Computed(c.id, BOX_RECT_BORDER), c.rect) << c.id;
    EXPECT_EQ(Box(c.id), c.rect) << c.id;
  }
}

// Each kind asks the lines for its own edges: the content rectangles of a
// wrapped span lose its left border on the first line only and its right
// padding on the last only; the bounding ones are its border rectangles.
// Chromium's client rectangles of the span, in the font of the tests
// above, are at x 30.11 and 0, 14.05 and 27.09 wide.
TEST_F(PageLayoutTest, TheKindsOfAWrappedSpanTakeItsEdgesOnTheirLines) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } p { margin: 0 }</style></head><body>"
      "<p>aaaa <span id=w style='border-left: 2px solid; padding-right: 3px'>bb cccc</span>"
      "</p></body></html>",
      60);
  LayoutBox* box = static_cast<LayoutBox*>(ById("w")->GetLayoutBox());
  struct Case {
    int32_t kind;
    std::vector<Rect> rects;
  } cases[] = {
      {BOX_RECT_BORDER, {{30, 0, 14, 13}, {0, 13, 27, 13}}},
      {BOX_RECT_CONTENT, {{32, 0, 12, 13}, {0, 13, 24, 13}}},
      {BOX_RECT_BOUNDING, {{30, 0, 14, 13}, {0, 13, 27, 13}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ListHead list;
    ASSERT_TRUE(box->GetRects(c.kind, &list));
    std::vector<Rect> listed;
    for (ListItem* item = list.First(); item; item = item->Next()) {
      const LayoutRect& r = static_cast<BoxRectItem*>(item)->rect;
      listed.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    list.DeleteAll();
    EXPECT_EQ(listed, c.rects);
  }
}

// Out of memory anywhere in the search, the wrapped span answers false
// with no rectangle listed, or both of its rectangles.
TEST_F(PageLayoutTest, OutOfMemoryInTheLinesSearchListsNothing) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } p { margin: 0 }</style></head><body>"
      "<p>aaaa <span id=w>bb cccc</span></p></body></html>",
      60);
  LayoutBox* box = static_cast<LayoutBox*>(ById("w")->GetLayoutBox());
  const uint64_t runs = SweepAllocationFailures([&] {
    ListHead list;
    if (!box->GetRects(BOX_RECT_BORDER, &list)) {
      EXPECT_TRUE(list.IsEmpty());
      return;
    }
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(static_cast<BoxRectItem*>(list.First())->rect, (LayoutRect{30, 0, 42, 13}));
    EXPECT_EQ(static_cast<BoxRectItem*>(list.Last())->rect, (LayoutRect{0, 13, 24, 26}));
    list.DeleteAll();
  });
  EXPECT_GT(runs, 0u);
}

// Out of memory while the place of an inline-block in a span is sought,
// what lies inside it answers false, never a rectangle somewhere else.
TEST_F(PageLayoutTest, OutOfMemoryPlacingAnInlineBlockGivesNoRectangleInIt) {
  LoadAndLayOut(
      "<html><head><style>body { margin: 0 } div { margin: 0 }</style></head><body>"
      "<div>aaaa <span>gg <span style='display:inline-block'>hh <b id=in>ii</b></span></span>"
      "</div></body></html>",
      240);
  LayoutBox* box = static_cast<LayoutBox*>(ById("in")->GetLayoutBox());
  const uint64_t runs = SweepAllocationFailures([&] {
    ListHead list;
    if (!box->GetRects(BOX_RECT_BORDER, &list)) {
      EXPECT_TRUE(list.IsEmpty());
      return;
    }
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(static_cast<BoxRectItem*>(list.First())->rect, (LayoutRect{66, 0, 78, 13}));
    list.DeleteAll();
  });
  EXPECT_GT(runs, 0u);
}

// Boxes that size to fit what they hold have their width once a single
// reflow returns, however many passes that takes: a script reading the
// layout at once reads the final one.
TEST_F(PageLayoutTest, OneReflowGivesShrinkingBoxesTheWidthOfWhatTheyHold) {
  struct Case {
    const char* markup;
    Rect rect;
  } cases[] = {
      {"<div><span id=box style='display:inline-block'><div>cc</div></span></div>", {0, 0, 12, 13}},
      {"<div id=box style='float:left'><div>ccc</div><div>c</div></div>", {0, 0, 18, 26}},
      {"<div id=box style='position:absolute'><p style='margin:0'>cc cc</p></div>",
       {0, 0, 30, 13}},
      {"<div>aaaa <span id=box style='display:inline-block;border:2px solid'><div "
       "style='margin:3px'>cc</div></span></div>",
       {30, 0, 22, 23}},
      {"<div>a<span style='display:inline-block'><span id=box style='display:inline-block'>"
       "<div>cc</div><div>c</div></span></span></div>",
       {6, 0, 12, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    LoadAndLayOut(std::string("<html><head><style>body { margin: 0 }</style></head><body>") +
                      c.markup + "</body></html>",
                  240);
    EXPECT_EQ(Box("box"), c.rect);
  }
}

TEST_F(PageLayoutTest, RelayoutAtTheSameWidthMeasuresNoTextAgain) {
  LoadAndLayOut(
      "<html><head><style>p { margin: 0 }</style></head><body>"
      "<p id=p>aaaa bbbb cccc dddd eeee</p><div id=d>x</div></body></html>",
      240);
  const int measured = view_.run_calls + view_.text_calls;
  ASSERT_GT(measured, 0);
  const Rect p = Box("p"), d = Box("d");
  hosts_->MarkRootForReflow(page_->GetRootElement());
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  ById("d")->MarkBoxDirty(hosts_->TreeView(), true, false);
  ASSERT_TRUE(page_->GetRootElement()->HasState(MarkupNode::STATE_BOX_DIRTY));
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(view_.run_calls + view_.text_calls, measured);
  EXPECT_EQ(Box("p"), p);
  EXPECT_EQ(Box("d"), d);
}

// Laid out again at another width, a page has the rectangles a page laid
// out at that width from the start has.
TEST_F(PageLayoutTest, RelayoutAtANewWidthGivesTheFreshLayout) {
  const std::string page =
      "<html><head><style>div { margin: 4px; padding: 3px } p { margin: 0 }</style></head><body>"
      "<div id=a><p id=p>aaaa bbbb cccc dddd eeee ffff gggg hhhh</p></div>"
      "<div id=b>iiii</div></body></html>";
  LoadAndLayOut(page, 320);
  const Rect fresh_a = Box("a"), fresh_p = Box("p"), fresh_b = Box("b");
  LoadAndLayOut(page, 160);
  ASSERT_NE(Box("p"), fresh_p) << "the narrower view wraps the text";
  page_->SetViewSize(320, 320, true);
  // As the page's display does after the view changed its width; a
  // traversal finds the page wanting a reflow and has it run.
  hosts_->MarkRootForReflow(page_->GetRootElement());
  TraversalDocumentHost* traversal = hosts_;
  EXPECT_TRUE(traversal->NeedsReflow(hosts_, page_->GetRootElement()));
  ASSERT_EQ(traversal->Reflow(hosts_), 0);
  EXPECT_FALSE(traversal->NeedsReflow(hosts_, page_->GetRootElement()));
  EXPECT_EQ(Box("a"), fresh_a);
  EXPECT_EQ(Box("p"), fresh_p);
  EXPECT_EQ(Box("b"), fresh_b);
}

// A relative block shows moved by its offsets but keeps its place in the
// flow; an absolute one takes no place; borders and padding add to a fixed
// width and to the height.
TEST_F(PageLayoutTest, OffsetBordersAndPaddingShapeTheFlow) {
  LoadAndLayOut(
      "<html><head><style>div { height: 20px } #r { position: relative; left: 3px; top: 5px }"
      " #p { position: absolute; left: 10px; top: 30px; width: 40px; height: 10px }"
      " #w { border: 2px solid black; padding: 4px; width: 50px }</style></head><body>"
      "<div id=a></div><div id=r></div><div id=p></div><div id=w></div><div id=z></div>"
      "</body></html>",
      240);
  EXPECT_EQ(Box("a"), (Rect{8, 8, 224, 20}));
  EXPECT_EQ(Box("r"), (Rect{8 + 3, 28 + 5, 224, 20}));
  EXPECT_EQ(Box("p"), (Rect{10, 30, 40, 10})) << "placed in the initial containing block";
  EXPECT_EQ(Box("w"), (Rect{8, 48, 50 + 2 * (2 + 4), 20 + 2 * (2 + 4)}));
  EXPECT_EQ(Box("z"), (Rect{8, 80, 224, 20}));
  for (const char* id : {"a", "r", "p", "w", "z"})
    EXPECT_EQ(Computed(id, BOX_RECT_BORDER), Box(id)) << id;
}

// An absolute box inside a relative one is placed from that box, which is
// also the offset parent of its children.
TEST_F(PageLayoutTest, AbsoluteBoxInsideARelativeOneIsPlacedFromIt) {
  LoadAndLayOut(
      "<html><head><style>#c { position: relative; margin-left: 20px; height: 50px }"
      " #q { position: absolute; left: 5px; top: 6px; width: 10px; height: 10px }"
      " #d { height: 5px; margin-left: 7px }</style></head><body>"
      "<div id=c><div id=d></div><div id=q></div></div></body></html>",
      240);
  EXPECT_EQ(Box("c"), (Rect{28, 8, 204, 50}));
  EXPECT_EQ(Box("q"), (Rect{28 + 5, 8 + 6, 10, 10}));
  EXPECT_EQ(Computed("d", BOX_RECT_OFFSET), (Rect{7, 0, 197, 5}));
  EXPECT_EQ(Computed("q", BOX_RECT_OFFSET), (Rect{5, 6, 10, 10}));
}

// A relative box's percentage top is of its container's height when that
// is fixed, and nothing when the container follows its content.
TEST_F(PageLayoutTest, PercentageTopOfARelativeBoxTakesAFixedContainerHeight) {
  LoadAndLayOut(
      "<html><head><style>.r { position: relative; top: 10%; height: 5px }</style></head><body>"
      "<div style='height: 200px'><div id=fixed class=r></div></div>"
      "<div><div id=auto class=r></div></div></body></html>",
      240);
  EXPECT_EQ(Box("fixed"), (Rect{8, 8 + 20, 224, 5}));
  EXPECT_EQ(Box("auto"), (Rect{8, 8 + 200, 224, 5}));
}

// The tree's element rectangles and offset parents are the page's layout's
// answers: the box found walking down to it, clipped to the view.
TEST_F(PageLayoutTest, TheTreeAsksThePagesLayoutForElementRectangles) {
  LoadAndLayOut(
      "<html><head><style>#c { position: relative; margin-left: 20px; height: 50px }"
      " #q { position: absolute; left: 5px; top: 6px; width: 10px; height: 10px }"
      " #d { height: 5px } #far { margin-top: 1000px; height: 10px }</style></head><body>"
      "<div id=c><div id=d></div><div id=q></div></div><div>xx <span id=s>ab</span></div>"
      "<div id=far></div></body></html>",
      240);
  MarkupDocument* document = page_->GetMarkupDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->ElementLayout(), hosts_->ElementLayout());
  LayoutRect rect;
  ASSERT_TRUE(document->GetElementVisibleRect(ById("q"), &rect));
  EXPECT_EQ(rect, (LayoutRect{33, 14, 43, 24}));
  // An inline element: its first fragment, after "xx " on the line below c.
  ASSERT_TRUE(document->GetElementVisibleRect(ById("s"), &rect));
  EXPECT_EQ(rect, (LayoutRect{8 + 18, 58, 8 + 30, 71}));
  ASSERT_TRUE(document->GetElementVisibleRect(ById("far"), &rect));
  EXPECT_EQ(rect, LayoutRect{}) << "below the view";
  ASSERT_TRUE(document->GetElementBounds(ById("c"), &rect));
  EXPECT_EQ(rect, (LayoutRect{28, 8, 232, 58}));
  EXPECT_TRUE(document->IsElementShown(ById("d")));
  for (const char* id : {"d", "q"}) {
    MarkupNode* parent = nullptr;
    ASSERT_EQ(ById(id)->GetOffsetParent(document, &parent), STATUS_OK);
    EXPECT_EQ(parent, ById("c")) << id;
  }
}

// The browser's sheets given to the page style it below the page's own.
TEST_F(PageLayoutTest, GivenBrowserSheetsStyleBelowThePagesOwn) {
  Load("<html><head><style id=ua>div { height: 7px; margin: 0 }</style></head></html>");
  Own<PageDocument> source = std::move(page_);
  StyleSheetBuildRequest request;
  request.element = FindById(source.get(), "ua");
  request.doc_state = source->GetMarkupDocument()->State();
  Own<StyleSheet> sheet;
  ASSERT_EQ(CssBuildStyleSheet(request, &sheet), STATUS_OK);
  ASSERT_NE(sheet, nullptr);
  BrowserSheetOnly browser;
  browser.sheet = sheet.get();

  Load(
      "<html><head><style>#b { height: 9px }</style></head><body>"
      "<div id=a></div><div id=b></div></body></html>");
  hosts_->SetGlobalSheets(&browser);
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(Box("a"), (Rect{8, 8, 224, 7}));
  EXPECT_EQ(Box("b"), (Rect{8, 15, 224, 9}));

  // Without them the page, once reformatted, styles with its own alone.
  hosts_->SetGlobalSheets(nullptr);
  hosts_->CascadeDocumentOf()->ReformatDocument();
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(Box("a").height, 0);
  page_.reset();
  sheet.reset();
}

// Boxes are held against their elements' styles as the rules give them
// now: with the rules unchanged every box stands; a rule that floats an
// element has its box made again, as a float, in the next pass.
TEST_F(PageLayoutTest, BoxKindsAreHeldAgainstTheRulesOfNow) {
  Load("<html><head><style id=ua>#a { float: left; width: 30px }</style></head></html>");
  Own<PageDocument> source = std::move(page_);
  StyleSheetBuildRequest request;
  request.element = FindById(source.get(), "ua");
  request.doc_state = source->GetMarkupDocument()->State();
  Own<StyleSheet> sheet;
  ASSERT_EQ(CssBuildStyleSheet(request, &sheet), STATUS_OK);
  BrowserSheetOnly browser;

  LoadAndLayOut(
      "<html><head><style>div { height: 10px } #f { float: left } p { margin: 0 }</style>"
      "</head><body><div id=a></div><div id=f></div><p id=p>words <b id=b>x</b></p><ul><li id=l>"
      "</ul></body></html>",
      240);
  hosts_->SetGlobalSheets(&browser);
  auto rebuilt = [&] {
    std::string marked;
    for (TreeNode* at = page_->GetRootElement(); at; at = at->Next()) {
      auto* element = static_cast<MarkupNode*>(at);
      const uni_char* id = element->IsElement() ? element->GetIdValue() : nullptr;
      if (id && element->HasState(MarkupNode::STATE_STRUCTURE_DIRTY)) marked += char(*id);
    }
    return marked;
  };
  hosts_->LayoutState()->CheckBoxKinds(true, true, false);
  EXPECT_EQ(rebuilt(), "");

  browser.sheet = sheet.get();
  hosts_->LayoutState()->CheckBoxKinds(true, true, false);
  EXPECT_EQ(rebuilt(), "a");
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_TRUE(ById("a")->GetLayoutBox()->IsFloat());
  EXPECT_EQ(Box("a"), (Rect{8, 8, 30, 10}));
  EXPECT_EQ(rebuilt(), "");
  page_.reset();
  sheet.reset();
}

// A node that leaves the tree is no longer where a pass resumes, and its
// boxes go with it.
TEST_F(PageLayoutTest, ANodeThatLeavesTakesItsBoxesAndResumePointAlong) {
  LoadAndLayOut("<html><body><div id=o><p id=p>words</p></div></body></html>", 240);
  MarkupNode* p = ById("p");
  PageLayoutState* state = hosts_->LayoutState();
  state->SetResumeElement(p);
  state->AddElementReference(p, true);
  ASSERT_EQ(state->PendingCount(), 1);
  hosts_->TreeView()->NodeRemoved(p);
  EXPECT_EQ(state->ResumeElement(), ById("o"));
  EXPECT_EQ(state->PendingCount(), 0);
  state->SetResumeElement(nullptr);
  ASSERT_NE(p->GetLayoutBox(), nullptr);
  hosts_->TreeView()->ReleaseNode(p);
  EXPECT_EQ(p->GetLayoutBox(), nullptr);
  EXPECT_NE(ById("o")->GetLayoutBox(), nullptr);
}

// Two pages laid out in turn each keep their own geometry; the one going
// takes its hosts with it and the other lays out on.
TEST_F(PageLayoutTest, PagesLaidOutInTurnKeepTheirOwnGeometry) {
  const std::string markup =
      "<html><head><style>div { height: 20px }</style></head><body><div id=a></div></body></html>";
  LoadAndLayOut(markup, 240);
  Own<PageDocument> first = std::move(page_);
  PageLayoutHosts* first_hosts = hosts_;
  LoadAndLayOut(markup, 320);
  EXPECT_TRUE(hosts_->IsInstalled());
  EXPECT_FALSE(first_hosts->IsInstalled());

  first_hosts->MarkRootForReflow(first->GetRootElement());
  ASSERT_EQ(first->Reflow(true, false, false), 0);
  EXPECT_TRUE(first_hosts->IsInstalled());
  EXPECT_EQ(first->GetRootElement()->GetLayoutBox()->GetWidth(), 240);
  EXPECT_EQ(Box("a"), (Rect{8, 8, 320 - 16, 20}));

  // The installed page goes; the other installs itself again for its pass.
  first.reset();
  hosts_->MarkRootForReflow(page_->GetRootElement());
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(Box("a"), (Rect{8, 8, 320 - 16, 20}));
}

// Pages with little or nothing to show lay out to the height of what they
// show, and a restyle for another layout mode builds the same boxes again.
TEST_F(PageLayoutTest, SparsePagesLayOutAndRebuildTheSame) {
  struct Case {
    const char* markup;
    int32_t height;
  };
  const Case cases[] = {
      {"plain words", 8 + 13 + 8},
      {"<style>html { display: none }</style><p>hidden", 0},
      {"<style>body { display: none }</style><p>hidden", 0},
      {"<style>body { margin: 0 } div { padding-top: 1px }</style><div><div><div><div>x", 4 + 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    LoadAndLayOut(c.markup, 240);
    EXPECT_EQ(hosts_->DocumentHeight(), c.height);
    hosts_->RestyleForLayoutMode(page_->GetRootElement(), true, true, true);
    ASSERT_EQ(page_->Reflow(true, false, false), 0);
    EXPECT_EQ(hosts_->DocumentHeight(), c.height);
  }
}

// A page shown in a paged medium is cut into the page document's own page
// records as its layout reaches them; a screen page gets none.
struct Page {
  int32_t top, height, limit;
  bool operator==(const Page&) const = default;
};

void PrintTo(const Page& page, std::ostream* out) {
  *out << page.top << "+" << page.height << " limit " << page.limit;
}

class PagedLayoutTest : public PageLayoutTest {
 protected:
  // The markup laid out in pages of the layout height, the view showing
  // the visible height of them.
  void LayOutPaged(const std::string& markup, int32_t page_height, int32_t visible_height) {
    Load(markup);
    setting_.window.SetPresentationMode(true);
    page_->GetMarkupDocument()->State()->AddModeFlags(MEDIA_PROJECTION);
    setting_.view.SetViewSize(240, visible_height);
    setting_.view.SetLayoutSize(240, page_height);
    ASSERT_EQ(page_->Reflow(true, false, false), 0);
  }
  std::vector<Page> Pages() {
    std::vector<Page> pages;
    for (ListItem* item = page_->GetPageList()->First(); item; item = item->Next()) {
      auto* page = static_cast<PageRecord*>(item);
      pages.push_back({page->Top(), page->Height(), page->BottomLimit()});
    }
    return pages;
  }
};

TEST_F(PagedLayoutTest, ATallBlockGetsPagesDownToItsBottom) {
  LayOutPaged("<style>body { margin: 0 } div { height: 700px }</style><div></div>", 320, 320);
  EXPECT_EQ(Pages(),
            (std::vector<Page>{{0, 320, PAGE_OPEN}, {320, 320, PAGE_OPEN}, {640, 320, PAGE_OPEN}}));
  EXPECT_EQ(page_->GetCurrentPage(), page_->GetPageByNumber(3)) << "the page of the bottom";

  // The next paged pass starts from the first page again, at the height
  // the view now lays out.
  setting_.view.SetLayoutSize(240, 400);
  hosts_->MarkRootForReflow(page_->GetRootElement());
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(Pages(), (std::vector<Page>{{0, 400, PAGE_OPEN}, {400, 400, PAGE_OPEN}}));
}

// A line that crosses the page bottom closes the page above it, in document
// positions though its container lies lower, and never shorter than the
// view shows.
TEST_F(PagedLayoutTest, ALineAcrossThePageBottomClosesThePageAboveIt) {
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "a<br>";
  const std::string markup =
      "<style>body { margin: 0 } div { height: 100px } p { margin: 0 }</style><div></div><p>" +
      lines;
  struct Case {
    int32_t visible;
    std::vector<Page> pages;
  };
  // The 17th line of the paragraph at 100 starts at 308 and crosses 320.
  // The first page keeps rows 0 to 307 (its limit the last of them); the
  // second starts at 308, with no row on both.
  const Case cases[] = {
      {200, {{0, 308, 307}, {308, 320, PAGE_OPEN}}},
      {320, {{0, 320, 319}, {320, 320, PAGE_OPEN}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible);
    LayOutPaged(markup, 320, c.visible);
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_EQ(page_->GetCurrentPage(), page_->GetPageByNumber(2));
  }
}

// Blocks in turn leave the page holding their own bottom current, in
// document positions: five 130 px blocks end at 650, on the third page.
TEST_F(PagedLayoutTest, BlocksLowerDownLeaveThePageOfTheirBottomCurrent) {
  LayOutPaged(
      "<style>body { margin: 0 } p { margin: 0; height: 130px }</style>"
      "<p></p><p></p><p></p><p></p><p></p>",
      320, 320);
  EXPECT_EQ(hosts_->DocumentHeight(), 650);
  EXPECT_EQ(Pages(),
            (std::vector<Page>{{0, 320, PAGE_OPEN}, {320, 320, PAGE_OPEN}, {640, 320, PAGE_OPEN}}));
  EXPECT_EQ(page_->GetCurrentPage(), page_->GetPageByNumber(3));
}

// The line that crossed a page bottom is laid out again on the next page:
// it starts at that page's top as the first line starts at the
// paragraph's, and the lines after it follow it down, down to the next
// crossing. Lines are 13 px: the 17th starts at 308, below the first page,
// and the 41st crosses the second page's bottom once the 17th moved. A
// view shorter than the page lets a page end just above the line: its
// last row is the one above, and the next page starts on the line's own
// row. The second pass finds the page each break ended, not the one after
// it.
TEST_F(PagedLayoutTest, TheLineAcrossThePageBottomMovesToTheNextPage) {
  std::string lines;
  for (int i = 1; i <= 45; ++i) {
    const char* id = i == 1    ? "first"
                     : i == 17 ? "crossing"
                     : i == 18 ? "after"
                     : i == 41 ? "second"
                               : nullptr;
    lines += id ? std::string("<span id=") + id + ">a</span><br>" : std::string("a<br>");
  }
  const std::string markup =
      "<style>body { margin: 0 } div { height: 100px } p { margin: 0 }</style><div></div><p>" +
      lines;
  struct Case {
    int32_t visible;
    int32_t second_top, third_top;
    std::vector<Page> pages;
  };
  const Case cases[] = {
      {320, 320, 640, {{0, 320, 319}, {320, 320, 319}, {640, 320, PAGE_OPEN}}},
      {200, 308, 620, {{0, 308, 307}, {308, 312, 311}, {620, 320, PAGE_OPEN}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible);
    LayOutPaged(markup, 320, c.visible);
    const int32_t offset = Box("first").y - 100;
    EXPECT_EQ(Box("crossing").y - c.second_top, offset) << Box("crossing");
    EXPECT_EQ(Box("after").y - 13 - c.second_top, offset);
    EXPECT_EQ(Box("second").y - c.third_top, offset) << Box("second");
    EXPECT_EQ(Pages(), c.pages);
  }
}

// page-break-before ends the page above the block: the block starts the
// next page, and left and right go on to a page of their side (left an
// even page number). The 50 px view lets a page end where the block above
// does, at 100, so the block starts the next page's first row and no row
// lies on both; the empty page right makes keeps the view's height.
TEST_F(PagedLayoutTest, PageBreakBeforeABlockStartsItOnTheNextPage) {
  struct Case {
    const char* keyword;
    int32_t top;
    std::vector<Page> pages;
  };
  const Case cases[] = {
      {"always", 100, {{0, 100, 99}, {100, 320, PAGE_OPEN}}},
      {"left", 100, {{0, 100, 99}, {100, 320, PAGE_OPEN}}},
      {"right", 150, {{0, 100, 99}, {100, 50, 49}, {150, 320, PAGE_OPEN}}},
      {"avoid", 100, {{0, 320, PAGE_OPEN}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    LayOutPaged(std::string("<style>body { margin: 0 } p { margin: 0; height: 100px }</style>"
                            "<p></p><p id=b style='page-break-before: ") +
                    c.keyword + "'></p>",
                320, 50);
    EXPECT_EQ(Box("b").y, c.top);
    EXPECT_EQ(Pages(), c.pages);
  }
}

// A paged pass styles the page for its own medium: the rules for it apply
// there, and only there.
TEST_F(PagedLayoutTest, ThePagedMediumsRulesApplyInAPagedPass) {
  const std::string markup =
      "<style>body { margin: 0 } div { height: 100px }"
      "@media projection { div { height: 700px } } @media screen { div { width: 50px } }"
      "</style><div id=d></div>";
  LayOutPaged(markup, 320, 320);
  EXPECT_EQ(Box("d"), (Rect{0, 0, 240, 700}));
  EXPECT_EQ(Pages().size(), 3u);

  setting_.window.SetPresentationMode(false);
  Load(markup);
  setting_.view.SetLayoutSize(240, 320);
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(Box("d"), (Rect{0, 0, 50, 100}));
}

TEST_F(PagedLayoutTest, AScreenPageGetsNoPages) {
  Load("<style>body { margin: 0 } div { height: 700px }</style><div></div>");
  setting_.view.SetLayoutSize(240, 320);
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(hosts_->DocumentHeight(), 700);
  EXPECT_TRUE(Pages().empty());
  EXPECT_EQ(page_->GetCurrentPage(), nullptr);
}

// A size attribute changed on an element that takes it as style rebuilds
// or lays the element out again; on one that does not it costs nothing.
TEST_F(PageLayoutTest, SizeAttributeChangesCostWhatTheElementMakesOfThem) {
  Load("<html><body><table id=t></table><div id=d></div><img id=i src=a.png></body></html>");
  struct Case {
    const char* id;
    int32_t attribute;
    uint32_t impact;
  };
  const Case cases[] = {
      {"t", HTML_ATTRIBUTE_WIDTH, CHANGE_STRUCTURE},
      {"d", HTML_ATTRIBUTE_WIDTH, 0},
      {"i", HTML_ATTRIBUTE_HEIGHT, CHANGE_LAYOUT},
      {"d", HTML_ATTRIBUTE_HEIGHT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.attribute));
    EXPECT_EQ(
        AttributeChangeImpact(hosts_->LayoutState(), ById(c.id), c.attribute, XML_NS_TYPE_HTML),
        c.impact);
  }
}

// The cascade reads the user's display preferences: the display mode picks
// which section's switches count, and the link settings and colours are
// the user's.
TEST_F(PageLayoutTest, CascadeAnswersFollowTheUsersDisplayPreferences) {
  Load("<html><body></body></html>");
  CascadeDocument* document = hosts_->CascadeDocumentOf();
  EXPECT_EQ(document->DisplayMode(), 1);
  EXPECT_TRUE(document->Preference(CascadePref::AUTHOR_CSS));
  EXPECT_TRUE(document->Preference(CascadePref::LINK_UNDERLINE));
  EXPECT_FALSE(document->Preference(CascadePref::LINK_STRIKE_THROUGH));
  EXPECT_EQ(document->LinkColorPreference(false), 0xFF0000u) << "blue, as 0x00BBGGRR";
  EXPECT_EQ(document->MinimumFontSize(), 9);

  SetPref(PREF_GROUP_DISPLAY, "Link", "Underline", 0);
  SetPref(PREF_GROUP_DISPLAY, "Visited Link", "StrikeThrough", 1);
  SetPref(PREF_GROUP_DISPLAY, "User Prefs", "Minimum Font Size", (1 << 30) | 12);
  SetPref(PREF_GROUP_DISPLAY, "Author Display Mode", "Author CSS", 0);
  SetPref(PREF_GROUP_DISPLAY, "User Display Mode", "Author CSS", 1);
  EXPECT_FALSE(document->Preference(CascadePref::LINK_UNDERLINE));
  EXPECT_TRUE(document->Preference(CascadePref::VISITED_LINK_STRIKE_THROUGH));
  EXPECT_EQ(document->MinimumFontSize(), 12) << "without the no-reformat bit";
  EXPECT_FALSE(document->Preference(CascadePref::AUTHOR_CSS));
  SetPref(PREF_GROUP_DISPLAY, "User Prefs", "Document Mode", 0);
  EXPECT_EQ(document->DisplayMode(), 0);
  EXPECT_TRUE(document->Preference(CascadePref::AUTHOR_CSS)) << "the user mode's switch";
  EXPECT_FALSE(document->Preference(CascadePref::IFRAMES)) << "not shown here";
}

// What matching asks of the page about links: the URL an a, area or link
// names, resolved against the page; none for an a without an href or any
// other element. Clickable: links, areas with an href, form controls,
// elements with a tabindex and those under a pointer handler.
TEST_F(PageLayoutTest, TheMatchHostAnswersLinkUrlsAndClickableElements) {
  Load(
      "<html><head><link id=next rel=next href='next.html'></head><body>"
      "<a id=link href='dir/a.html'>a</a><a id=bare name=b>b</a>"
      "<map name=m><area id=area href='area.html' coords='0,0,1,1'><area id=dead></map>"
      "<div id=handler onclick='go()'><span id=inside>i</span></div>"
      "<div id=tab tabindex=0>t</div><form><input id=field></form><p id=plain>p</p>"
      "</body></html>");
  PageMatchHost host(page_.get());
  struct Case {
    const char* id;
    const char* url;
    bool clickable;
  } cases[] = {
      {"link", "http://pages.test/dir/a.html", true},
      {"bare", nullptr, false},
      {"next", "http://pages.test/next.html", false},
      {"area", "http://pages.test/area.html", true},
      {"dead", nullptr, false},
      {"handler", nullptr, true},
      {"inside", nullptr, true},
      {"tab", nullptr, true},
      {"field", nullptr, true},
      {"plain", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    MarkupNode* element = ById(c.id);
    ASSERT_NE(element, nullptr);
    const UrlHandle* url = host.GetAnchorUrl(element);
    if (!c.url) {
      EXPECT_EQ(url, nullptr);
    } else {
      ASSERT_NE(url, nullptr);
      EXPECT_EQ(url->Record(), Url(c.url).Record());
      // Kept in the attribute: the same handle again.
      EXPECT_EQ(host.GetAnchorUrl(element), url);
    }
    EXPECT_EQ(host.IsClickable(element), c.clickable);
  }
}

// An SVG link's URL is the one the SVG service reads for it; without the
// service it has none.
TEST_F(PageLayoutTest, AnSvgLinksUrlComesFromTheSvgService) {
  Load("<html><body><span id=s>x</span></body></html>");
  MarkupNode* link = ById("s");
  ASSERT_NE(link, nullptr);
  // The page parser knows no foreign content: the span stands for the a of
  // an SVG picture.
  link->SetType(SVG_ELEMENT_A);
  link->SetNamespaceIndex(XML_NS_INDEX_SVG);
  PageMatchHost host(page_.get());
  EXPECT_EQ(host.GetAnchorUrl(link), nullptr);
  doctree_testing::SvgElementServicesDouble svg;
  svg.link_url = u"http://pages.test/drawn.html";
  markup_.SetSvgServices(&svg);
  const UrlHandle* url = host.GetAnchorUrl(link);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->Record(), Url("http://pages.test/drawn.html").Record());
  svg.link_url = u"";
  EXPECT_EQ(host.GetAnchorUrl(link), nullptr);
  markup_.SetSvgServices(nullptr);
}

// The body's colour attributes are the page's link and background colours;
// one it does not give, or one that is no colour, is none.
TEST_F(PageLayoutTest, BodyColourAttributesAreThePagesColours) {
  Load("<html><body link=#00ff00 alink=#123456 bgcolor=red vlink=nonsense></body></html>");
  CascadeDocument* document = hosts_->CascadeDocumentOf();
  // Colours are 0x00BBGGRR.
  EXPECT_EQ(document->GetDocumentColor(DocumentColor::LINK), 0x00FF00);
  EXPECT_EQ(document->GetDocumentColor(DocumentColor::ACTIVE_LINK), 0x563412);
  EXPECT_EQ(document->GetDocumentColor(DocumentColor::BODY_BACKGROUND), 0x0000FF);
  EXPECT_EQ(document->GetDocumentColor(DocumentColor::VISITED_LINK), -1);
  Load("<html><body></body></html>");
  EXPECT_EQ(hosts_->CascadeDocumentOf()->GetDocumentColor(DocumentColor::LINK), -1);
}

// The body's margin attributes set its margins, the left one also the
// right and the top one the bottom; a side neither gives keeps 8 px, and a
// page's own rule wins over them.
TEST_F(PageLayoutTest, BodyMarginAttributesPlaceTheBodysContent) {
  struct Case {
    const char* body;
    Rect box;
  };
  const Case cases[] = {
      {"<body>", {8, 8, 224, 10}},
      {"<body leftmargin=0 topmargin=0>", {0, 0, 240, 10}},
      {"<body marginwidth=20 marginheight=3>", {20, 3, 200, 10}},
      {"<body leftmargin=4 marginwidth=30>", {4, 8, 232, 10}},
      {"<body topmargin=15 marginheight=2>", {8, 15, 224, 10}},
      {"<body leftmargin=0>", {0, 8, 240, 10}},
      {"<body style='margin: 2px' leftmargin=30 topmargin=30>", {2, 2, 236, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    LoadAndLayOut(std::string("<html><head><style>div { height: 10px }</style></head>") + c.body +
                      "<div id=a></div></body></html>",
                  240);
    EXPECT_EQ(Box("a"), c.box);
  }
}

// A page laid out from the start keeps what its complete body's style
// gives: the body's font size, colour and weight, and the html element's
// background; a page whose layout came after its parse keeps nothing.
TEST_F(PageLayoutTest, APagesDocumentKeepsItsBodysStyleOnceTheBodyIsComplete) {
  UrlHandle url = Url("http://pages.test/body-defaults.html");
  ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  const std::u16string text =
      u"<html style='background: #ff0000'><body style='font-size: 20px; color: #00ff00; "
      u"font-weight: bold; background: #0000ff'>x</body></html>";
  ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, text), STATUS_OK);
  ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
  setting_.view.SetViewSize(240, 320);
  page_ = MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
  Own<PageLayoutHosts> hosts = MakeOwn<PageLayoutHosts>(page_.get());
  ASSERT_NE(hosts, nullptr);
  hosts_ = hosts.get();
  hosts_->SetView(&view_);
  page_->AdoptLayout(std::move(hosts));
  ASSERT_EQ(page_->StartLoading(), Status(3));
  ASSERT_EQ(page_->FeedData(false), STATUS_OK);
  const DocumentStyleDefaults& kept = page_->GetMarkupDocument()->State()->StyleDefaults();
  EXPECT_EQ(kept.font_size, 20);
  // Colours are 0x00BBGGRR.
  EXPECT_EQ(kept.color, 0x00FF00);
  EXPECT_EQ(kept.text.font_weight, 7);
  EXPECT_EQ(kept.background.color, 0x0000FF);
  ASSERT_EQ(page_->Reflow(true, false, false), 0);

  Load(std::string(text.begin(), text.end()));
  EXPECT_EQ(page_->GetMarkupDocument()->State()->StyleDefaults().font_size, 0);
}

// The tree takes the page's layout mode: in the normal mode a cell's
// bgcolor and the body's text colour are the page's, also once a page
// in the narrow mode 1, where neither applies, widens into the normal mode.
TEST_F(PageLayoutTest, CellAndBodyColourAttributesFollowThePagesLayoutMode) {
  const std::string markup =
      "<html><body text=#00ff00><table><tr><td id=c bgcolor=#0000ff>x</td></tr></table>"
      "</body></html>";
  struct Colours {
    int32_t background = 0;
    uint32_t text = 0;
  };
  auto colours_of = [this](const char* id) {
    ListHead chain;
    CascadeNode* node =
        GetCascadeForElement(ById(id), nullptr, &chain, page_->GetMarkupDocument()->State(), false);
    EXPECT_NE(node, nullptr) << id;
    Colours colours;
    if (node) colours = {node->Style()->backgroundColor, node->Style()->color};
    chain.DeleteAll();
    return colours;
  };
  LoadAndLayOut(markup, 240);
  ASSERT_EQ(page_->GetLayoutMode(), 0);
  EXPECT_EQ(page_->GetMarkupDocument()->State()->LayoutMode(), 0);
  // Colours are 0x00BBGGRR.
  Colours cell = colours_of("c");
  EXPECT_EQ(cell.background, 0xFF0000);
  EXPECT_EQ(cell.text, 0x00FF00u) << "the body's text colour, inherited";

  // Chosen by the width: narrow at 199 px, normal once the view widens.
  setting_.window.SetAutomaticModes(true);
  LoadAndLayOut(markup, 199);
  ASSERT_EQ(page_->GetLayoutMode(), 1);
  EXPECT_EQ(page_->GetMarkupDocument()->State()->LayoutMode(), 1);
  cell = colours_of("c");
  EXPECT_NE(cell.background, 0xFF0000);
  EXPECT_NE(cell.text, 0x00FF00u);
  setting_.view.SetViewSize(900, 320);
  page_->SetViewSize(900, 320, false);
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  ASSERT_EQ(page_->GetLayoutMode(), 0);
  EXPECT_EQ(page_->GetMarkupDocument()->State()->LayoutMode(), 0);
  cell = colours_of("c");
  EXPECT_EQ(cell.background, 0xFF0000);
  EXPECT_EQ(cell.text, 0x00FF00u);
}

// Only a link with a target is styled as one; an empty href targets the
// page itself.
TEST_F(PageLayoutTest, OnlyALinkWithATargetCountsAsOne) {
  Load(
      "<html><body><a id=t href=next.html>t</a><a id=e href=\"\">e</a><a id=n>n</a>"
      "</body></html>");
  CascadeDocument* document = hosts_->CascadeDocumentOf();
  EXPECT_TRUE(document->HasLinkTarget(ById("t")));
  EXPECT_TRUE(document->HasLinkTarget(ById("e")));
  EXPECT_FALSE(document->HasLinkTarget(ById("n")));
}

// Image contents ask the page for the element's record: a record showing
// another URL switches to the element's, and while that one loads the old
// picture would stay; alternative text is measured in the page's view.
TEST_F(PageLayoutTest, ImageContentFollowsTheElementsRecordAndMeasuresInTheView) {
  Load("<html><body><img id=i src=pic.png alt=abcd><img id=j alt=x></body></html>", 240);
  PageImageContent images(page_.get());
  MarkupNode* image = ById("i");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(PageImageContent::RecordOf(image), nullptr);
  EXPECT_TRUE(images.GetRecordImage(image).empty);
  EXPECT_EQ(images.SwitchToElementUrl(image), STATUS_OK) << "no record, nothing to switch";
  EXPECT_FALSE(images.SetOnScreenPosition(image, ImagePaintBox{}));

  Own<InlineLoadRecord> record(InlineLoadRecord::Create(image, INLINE_KIND_IMAGE, nullptr));
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(PageImageContent::RecordOf(image), record.get());
  (void)record->SetUrl(Url("http://pages.test/old.png"));
  EXPECT_FALSE(images.IsNewUrlLoading(image)) << "the record still shows another URL";
  ASSERT_EQ(images.SwitchToElementUrl(image), STATUS_OK);
  EXPECT_EQ(record->Url().Record(), Url("http://pages.test/pic.png").Record());
  EXPECT_TRUE(images.IsNewUrlLoading(image));
  record->SetFlag(InlineLoadRecord::FLAG_LOADED, true);
  EXPECT_FALSE(images.IsNewUrlLoading(image));
  // An element without a source keeps its record as it is.
  EXPECT_EQ(images.SwitchToElementUrl(ById("j")), STATUS_OK);

  ComputedStyle plain;
  const ComputedStyle* style = &plain;
  EXPECT_EQ(images.MeasureText(style, u"abcd"), 0) << "no view measures nothing";
  images.SetView(&view_);
  EXPECT_EQ(images.MeasureText(style, u"abcd"), 4 * 6);
  EXPECT_EQ(images.MeasureText(style, u""), 0);
  record.reset();
  EXPECT_EQ(PageImageContent::RecordOf(image), nullptr);
}

// Out of memory anywhere in a pass answers -2 and leaves no box half
// made; the next pass lays the page out as if nothing had failed.
TEST_F(PageLayoutTest, OutOfMemoryInAPassLeavesNoBoxAndTheNextPassRecovers) {
  const std::string page =
      "<html><head><style>div { margin: 4px } #f { float: left; width: 30px }"
      " #r { position: relative; top: 2px } #x { position: absolute; left: 3px; width: 9px }"
      "</style></head><body><div id=a>aaaa <b>bbbb</b><br>cccc</div><div id=f>cc</div>"
      "<div id=r><div id=x>x</div></div><p id=p>dddd eeee ffff</p><img alt=gg></body></html>";
  LoadAndLayOut(page, 200);
  const Rect a = Box("a"), p = Box("p");
  const uint64_t runs = SweepAllocationFailures([&] {
    // Styles are compiled again too, not only the boxes.
    hosts_->RestyleForLayoutMode(page_->GetRootElement(), true, true, true);
    const int32_t answer = page_->Reflow(true, false, false);
    if (answer != 0) {
      ASSERT_EQ(answer, STATUS_NO_MEMORY.Value());
      ASSERT_EQ(page_->GetRootElement()->GetLayoutBox(), nullptr);
      return;
    }
    // A pass that answers done laid everything out.
    EXPECT_EQ(Box("a"), a);
    EXPECT_EQ(Box("p"), p);
  });
  EXPECT_GT(runs, 0u);
  hosts_->ReleaseBoxes();
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(Box("a"), a);
  EXPECT_EQ(Box("p"), p);
}

// Boxes hang off the tree's nodes, which never free them: a page leaving
// the screen lets them go with its tree, or on their own when it keeps
// the tree to lay it out again when it shows.
TEST_F(PageLayoutTest, APageLeavingTheScreenFreesItsBoxes) {
  const std::string markup =
      "<html><body><div id=a>aaaa <b>bbbb</b><br>cccc</div><p id=p>dddd eeee</p></body></html>";
  // What a laid-out page leaves behind once undisplayed and gone.
  auto residue = [&]() {
    const int64_t before = static_cast<int64_t>(CoreAllocator::BytesInUse());
    LoadAndLayOut(markup, 240);
    EXPECT_NE(page_->GetRootElement()->GetLayoutBox(), nullptr);
    EXPECT_EQ(page_->Undisplay(false), 1);
    EXPECT_EQ(page_->GetMarkupDocument(), nullptr);
    hosts_ = nullptr;
    page_.reset();
    RunDue();
    return static_cast<int64_t>(CoreAllocator::BytesInUse()) - before;
  };
  // The pools and caches the first pages fill stay.
  (void)residue();
  (void)residue();
  EXPECT_EQ(residue(), 0);

  LoadAndLayOut(markup, 240);
  const Rect a = Box("a"), p = Box("p");
  const size_t laid_out = CoreAllocator::BytesInUse();
  EXPECT_EQ(page_->Undisplay(true), 1);
  ASSERT_NE(page_->GetMarkupDocument(), nullptr);
  EXPECT_EQ(page_->GetRootElement()->GetLayoutBox(), nullptr);
  EXPECT_LT(CoreAllocator::BytesInUse(), laid_out);
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(Box("a"), a);
  EXPECT_EQ(Box("p"), p);
}

}  // namespace

namespace {

// A fixed box is placed against the page's view: the viewport positioned
// layout reads is the page's own.
TEST_F(PageLayoutTest, AFixedBoxTakesItsPlaceInThePagesView) {
  const std::string page =
      "<html><head><style>#f { position: fixed; right: 0; bottom: 0; width: 20px; height: 10px }"
      "</style></head><body><div id=f></div></body></html>";
  for (int32_t width : {240, 320}) {
    SCOPED_TRACE(width);
    LoadAndLayOut(page, width);
    EXPECT_EQ(Box("f"), (Rect{width - 20, 320 - 10, 20, 10}));
  }
}

}  // namespace

namespace {

// A page's canvas elements keep their drawing surface, sized by their
// attributes until first drawn; with "Enable Canvas" off they keep none.
TEST_F(PageLayoutTest, CanvasElementsGetTheirSurfaceSizedByTheirAttributes) {
  LoadAndLayOut(
      "<body><canvas id=a width=20 height=10></canvas><canvas id=b></canvas>"
      "<canvas id=c width=0 height=-4></canvas><div id=d></div></body>",
      240);
  struct Case {
    const char* id;
    int32_t width, height;
  };
  for (const Case& c : {Case{"a", 20, 10}, Case{"b", 300, 150}, Case{"c", 300, 150}}) {
    Canvas* canvas = PageCanvasHost::CanvasOf(ById(c.id));
    ASSERT_NE(canvas, nullptr) << c.id;
    EXPECT_EQ(canvas->GetWidth(), c.width) << c.id;
    EXPECT_EQ(canvas->GetHeight(), c.height) << c.id;
  }
  EXPECT_EQ(PageCanvasHost::CanvasOf(ById("d")), nullptr);

  // Drawing into a canvas of the page shows in its bitmap; repainting a
  // canvas that is in the tree with a box asks nothing unsafe of the page.
  MemoryBitmap::Install();
  Canvas* canvas = PageCanvasHost::CanvasOf(ById("a"));
  ASSERT_EQ(canvas->SetSize(20, 10), STATUS_OK);
  canvas->Invalidate();
  ASSERT_NE(canvas->GetBitmap(), nullptr);
  EXPECT_EQ(canvas->GetBitmap()->GetWidth(), 20);

  SetPref(PREF_GROUP_DISPLAY, "Extensions", "Enable Canvas", 0);
  LoadAndLayOut("<body><canvas id=a width=20 height=10></canvas></body>", 240);
  EXPECT_EQ(PageCanvasHost::CanvasOf(ById("a")), nullptr);
}

}  // namespace

// Every form control of a page gets its value as the page is built, and
// each shown one a box with its widget's binding.
TEST_F(PageLayoutTest, FormControlsCarryTheirValuesAndLayOutWithTheirWidgets) {
  LoadAndLayOut(
      "<html><body><form><input id=text value=hello> <input id=check type=checkbox checked>"
      " <input id=go type=submit value=Go> <input id=secret type=hidden value=s>"
      " <textarea id=area>typed</textarea> <select id=pick><option>One</option></select>"
      " <button id=press>Press</button></form></body></html>",
      320);
  const struct {
    const char* id;
    int32_t kind;
    bool shown;
  } controls[] = {
      {"text", FieldValue::KIND_TEXT, true},      {"check", FieldValue::KIND_CHECK, true},
      {"go", FieldValue::KIND_BUTTON, true},      {"secret", FieldValue::KIND_BUTTON, false},
      {"area", FieldValue::KIND_TEXT_AREA, true}, {"pick", FieldValue::KIND_LIST, false},
      {"press", FieldValue::KIND_BUTTON, false},
  };
  for (const auto& control : controls) {
    MarkupNode* element = ById(control.id);
    ASSERT_NE(element, nullptr);
    FieldValue* value = FieldValue::Of(element);
    ASSERT_NE(value, nullptr) << control.id;
    EXPECT_EQ(value->GetKind(), control.kind) << control.id;
    FormWidgetBinding* binding = PageFormControls::FindElementBinding(element);
    // A select's widget comes with the list and drop-down widgets, and a
    // button element is a box of its own.
    EXPECT_EQ(binding != nullptr, control.shown) << control.id;
    if (binding == nullptr) continue;
    const Rect box = Box(control.id);
    EXPECT_GT(box.width, 0) << control.id;
    EXPECT_EQ(binding->GetWidth(), box.width) << control.id;
  }
  UniString text;
  ASSERT_EQ(FieldValue::Of(ById("text"))->GetText(ById("text"), &text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"hello");
  EXPECT_LT(Box("check").width, Box("text").width);
}

// With the list and drop-down bindings installed, a select lays out with
// its widget: a multiple one without a size is a list box of four rows,
// a plain one a drop-down showing its selected option, each item selected
// as its option is, and a choice in the widget is the binding's text.
TEST_F(PageLayoutTest, SelectsLayOutAsListBoxesAndDropdownsOfTheirOptions) {
  SelectBindingMaker::Install(SelectWidgetBindingMaker::Shared());
  LoadAndLayOut(
      "<html><body><form><select id=many multiple><option>a</option><option selected>b</option>"
      "<option>c</option><option selected>d</option><option>e</option></select>"
      " <select id=two size=2><option>a</option><option>b</option><option>c</option></select>"
      " <select id=one><option>x</option><option selected>longest "
      "text</option><option>z</option></select>"
      "</form></body></html>",
      320);
  auto* many =
      dynamic_cast<SelectWidgetBinding*>(PageFormControls::FindElementBinding(ById("many")));
  auto* two = dynamic_cast<SelectWidgetBinding*>(PageFormControls::FindElementBinding(ById("two")));
  auto* one = dynamic_cast<SelectWidgetBinding*>(PageFormControls::FindElementBinding(ById("one")));
  ASSERT_TRUE(many && two && one);
  ASSERT_NE(many->GetList(), nullptr);
  ASSERT_NE(one->GetDropdown(), nullptr);
  // Four rows against two: two rows more of the same height.
  EXPECT_EQ(Box("many").height - Box("two").height, 2 * (Box("two").height - Box("one").height));
  EXPECT_EQ(many->GetItemCount(), 5);
  uni_char text[32] = {};
  ASSERT_GT(many->GetText(text, false), 0);
  EXPECT_EQ(std::u16string(text), u"1,3");
  EXPECT_EQ(one->GetSelectedIndex(), 1);
  EXPECT_GT(Box("one").width, Box("two").width) << "as wide as its longest option";
  // The user picks the last option.
  one->GetDropdown()->SelectItem(2, true);
  EXPECT_EQ(one->GetSelectedIndex(), 2);
  ASSERT_EQ(one->GetText(text, false), 10);
  EXPECT_EQ(std::u16string(text), u"2");
  // The value choosing one row of "many" leaves it alone selected.
  many->SelectOnly(4);
  ASSERT_GT(many->GetText(text, false), 0);
  EXPECT_EQ(std::u16string(text), u"4");
  SelectBindingMaker::Install(nullptr);
}

// The page's pointer reaches the control under it: a press and a release
// on a check box go to its widget, which checks it; the move between them
// follows the widget that took the press; beside the box no control hears.
// With the widgets' shared state, which tells the widget that took a press.
// The part the box factory splits a first letter into is styled by the
// page's ::first-letter rules, over what it inherits from its block.
TEST_F(PageLayoutTest, AFirstLetterPartTakesThePagesFirstLetterRules) {
  LoadAndLayOut(
      "<html><head><style>p{color:#00ff00}p::first-letter{color:#ff0000}</style></head>"
      "<body><p id=p>Hello</p></body></html>",
      240);
  MarkupNode* p = ById("p");
  ASSERT_NE(p, nullptr);
  auto* text = static_cast<MarkupNode*>(p->FirstChild());
  MarkupDocState* state = page_->GetMarkupDocument()->State();
  MarkupNode* part = MarkupNode::Create();
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(
      part->Construct(state, p->NamespaceIndex(), p->Type(), nullptr, NODE_ORIGIN_LAYOUT, false),
      STATUS_OK);
  part->SetGeneratedKind(MarkupNode::GENERATED_FIRST_LETTER);
  part->InsertBefore(text);
  hosts_->Install();
  EXPECT_TRUE(hosts_->CompileFirstLetterStyle(part));
  ListHead chain;
  CascadeNode* node = GetCascadeForElement(part, nullptr, &chain, state, false);
  // Colours are 0x00BBGGRR.
  EXPECT_EQ(node ? node->Style()->color : 0u, 0x0000FFu);
  chain.DeleteAll();
  MarkupNode::DeleteSubtree(part);
}

class PageControlPointerTest : public PageLayoutTest {
 protected:
  Status InstallMore() override {
    RETURN_IF_ERROR(PageLayoutTest::InstallMore());
    return g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets_);
  }
  WidgetsModule widgets_;
};

TEST_F(PageControlPointerTest, PointerEventsOnAControlReachItsWidget) {
  LoadAndLayOut("<html><body style='margin:0'><input id=c type=checkbox><p>words</p></body></html>",
                320);
  // Painted once into a small bitmap, as a window would, so the control's
  // widget holds its value and knows its place.
  std::vector<uint32_t> pixels(320 * 320, 0);
  PixelBuffer buffer;
  PixelBuffer::Init(320, 320, 320 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                    &buffer);
  RecordingFontEngine fonts;
  BitmapPainter painter(&fonts);
  painter.Attach(&buffer);
  setting_.view.SetPainter(&painter);
  page_->SetInteractiveSide(hosts_->Painting());
  ASSERT_EQ(page_->Display(PixelRect{0, 0, 320, 320}), 0);
  setting_.view.SetPainter(nullptr);
  painter.Detach();
  MarkupNode* check = ById("c");
  FormWidgetBinding* binding = PageFormControls::FindElementBinding(check);
  ASSERT_NE(binding, nullptr);
  EXPECT_TRUE(binding->IsPlaced());
  const Rect box = Box("c");
  const int32_t x = box.x + box.width / 2;
  const int32_t y = box.y + box.height / 2;
  EXPECT_EQ(page_->FormControlAt(x, y), binding);
  EXPECT_EQ(page_->FormControlAt(x, box.y + box.height + 20), nullptr);
  constexpr int32_t ONE_CLICK = 1 << 16;
  page_->OnPointerDown(x, y, ONE_CLICK);
  EXPECT_EQ(PageFormControls::PointerHolder(), binding);
  // The widget asks where the pointer is as its listener reports a row.
  WidgetPoint pointer, place;
  binding->GetWidget()->GetPointerPosition(&pointer);
  binding->GetWidget()->GetDocumentPosition(&place);
  EXPECT_EQ(pointer.x, x - place.x);
  EXPECT_EQ(pointer.y, y - place.y);
  ASSERT_EQ(page_->OnPointerMove(x + 1, y, ONE_CLICK, true), STATUS_OK);
  ASSERT_EQ(page_->OnPointerUp(x + 1, y, ONE_CLICK), STATUS_OK);
  EXPECT_EQ(PageFormControls::PointerHolder(), nullptr);
  CheckFieldValue* value = CheckFieldValue::Of(check);
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(value->IsChecked(check));
  // A press beside it changes nothing.
  page_->OnPointerDown(x, box.y + box.height + 20, ONE_CLICK);
  ASSERT_EQ(page_->OnPointerUp(x, box.y + box.height + 20, ONE_CLICK), STATUS_OK);
  EXPECT_TRUE(value->IsChecked(check));
}

// The page host's answers about controls: a changed value records the
// change (and who made it), and the control whose widget holds the focus
// gives it up when the navigation highlight leaves it, its own blur
// announced only when a blur was asked, never a second one from the page.
class FocusedControls final : public FormControlDocument {
 public:
  FormPageDocument* GetFormPage() override { return nullptr; }
  FormWidgetBinding* GetFocusedControl() override { return focused; }
  void SetFocusedControl(FormWidgetBinding* binding) override { focused = binding; }
  Status DispatchFocusEvent(MarkupNode*, int32_t event_code) override {
    events.push_back(event_code);
    return STATUS_OK;
  }
  bool HasScriptEnvironment() override { return false; }
  bool DispatchKeyEvent(MarkupNode*, int32_t, int32_t, int32_t) override { return false; }
  void RaiseErrorStatus(Status) override {}
  FormWidgetBinding* focused = nullptr;
  std::vector<int32_t> events;
};

TEST_F(PageControlPointerTest, ThePageHostRecordsChangesAndReleasesAControlsFocus) {
  LoadAndLayOut("<html><body><input id=c type=checkbox><input id=t value=v></body></html>", 320);
  std::vector<std::string> log;
  EventServicesDouble services(&log);
  page_->SetEventServices(&services);
  InteractiveDocument* interactive = hosts_->Interaction()->Document();
  struct Change {
    const char* id;
    bool by_user;
    uint32_t flags;
  } changes[] = {{"c", true, FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER},
                 {"t", false, FieldValue::FLAG_CHANGED}};
  for (const Change& c : changes) {
    FieldValue* value = FieldValue::Of(ById(c.id));
    ASSERT_NE(value, nullptr) << c.id;
    ASSERT_EQ(value->GetFlags() & (FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER),
              0u);
    ASSERT_EQ(interactive->OnFieldValueChanged(ById(c.id), false, c.by_user, 0), STATUS_OK);
    EXPECT_EQ(value->GetFlags() & (FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER),
              c.flags)
        << c.id;
  }

  FormWidgetBinding* binding = PageFormControls::FindElementBinding(ById("t"));
  ASSERT_NE(binding, nullptr);
  FocusedControls controls;
  binding->SetDocument(&controls);
  struct Release {
    bool send_blur;
    std::vector<int32_t> control_events;
  } releases[] = {{true, {FormWidgetBinding::EVENT_BLUR}}, {false, {}}};
  for (const Release& r : releases) {
    controls.focused = binding;
    controls.events.clear();
    log.clear();
    interactive->navigationElement = ById("t");
    interactive->ClearHighlight(r.send_blur, false, false);
    EXPECT_EQ(controls.focused, nullptr) << r.send_blur;
    EXPECT_EQ(controls.events, r.control_events) << r.send_blur;
    for (const std::string& line : log)
      EXPECT_NE(line, "default " + std::to_string(FOCUS_EVENT_BLUR)) << "the page sends no blur";
  }
  // A control without the focus is blurred by the page.
  log.clear();
  interactive->navigationElement = ById("t");
  interactive->ClearHighlight(true, false, false);
  EXPECT_NE(std::find(log.begin(), log.end(), "default " + std::to_string(FOCUS_EVENT_BLUR)),
            log.end());
  binding->SetDocument(nullptr);
}

// The colour each text run is drawn in, as the page's paint sets it.
class TextColourView final : public DocumentView {
 public:
  void DrawTextRun(int32_t, int32_t, const uni_char* text, int32_t length, int32_t) override {
    drawn[std::u16string(text, static_cast<size_t>(length))] = GetColor();
  }
  std::map<std::u16string, uint32_t> drawn;
};

// The render mode's text colours: a page in layout mode 0 paints its text
// as its styles give it whatever the sections say (mode 0 would read the
// fourth section's settings); a page laid out for a narrow screen takes
// its section's dark colour for text on a light background when the
// section asks for more contrast than there is, and its light colour on a
// dark one. Colours are 0x00BBGGRR.
TEST_F(PageControlPointerTest, TextColoursFollowTheRenderModeOfTheLayoutMode) {
  const std::string markup =
      "<html><body><p style='background:#ffffff;color:#e0e0e0'>pale</p>"
      "<p style='background:#000000;color:#202020'>dim</p></body></html>";
  for (const char* section : {"RM2", "RM4"}) {
    // More than black on white has: every text is replaced.
    SetPref(PREF_GROUP_DISPLAY, section, "tcc", 300);
    SetPref(PREF_GROUP_DISPLAY, section, "tcl", 0x654321);
    SetPref(PREF_GROUP_DISPLAY, section, "tcd", 0x123456);
  }
  struct Case {
    int32_t width;
    int32_t mode;
    uint32_t pale;
    uint32_t dim;
  } cases[] = {
      {240, 0, 0xE0E0E0, 0x202020},
      // Far less contrast than 300: the dark colour on white, the light
      // one on black.
      {220, 2, 0x123456, 0x654321},
  };
  for (const Case& c : cases) {
    setting_.window.SetAutomaticModes(c.mode != 0);
    LoadAndLayOut(markup, c.width);
    ASSERT_EQ(page_->GetLayoutMode(), c.mode);
    std::vector<uint32_t> pixels(240 * 320, 0);
    PixelBuffer buffer;
    PixelBuffer::Init(240, 320, 240 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                      &buffer);
    RecordingFontEngine fonts;
    BitmapPainter painter(&fonts);
    painter.Attach(&buffer);
    TextColourView view;
    view.SetViewSize(c.width, 320);
    view.SetPainter(&painter);
    ASSERT_EQ(hosts_->Painting()->Display(PixelRect{0, 0, c.width, 320}, &view), 0);
    view.SetPainter(nullptr);
    painter.Detach();
    ASSERT_EQ(view.drawn.count(u"pale"), 1u) << c.mode;
    EXPECT_EQ(view.drawn[u"pale"], c.pale) << c.mode;
    EXPECT_EQ(view.drawn[u"dim"], c.dim) << c.mode;
  }
}

// Options inside an optgroup are items of their select as much as its own
// children are, in document order.
TEST_F(PageLayoutTest, OptionsInsideGroupsBecomeItemsOfTheirSelect) {
  SelectBindingMaker::Install(SelectWidgetBindingMaker::Shared());
  LoadAndLayOut(
      "<html><body><form><select id=drop><optgroup label=G><option>a1</option><option "
      "selected>a2</option>"
      "</optgroup><option>b</option></select>"
      " <select id=rows size=3><option>x</option><optgroup label=H><option>y</option></optgroup>"
      "<optgroup label=Empty></optgroup><option selected>z</option></select></form></body></html>",
      320);
  auto* drop =
      dynamic_cast<SelectWidgetBinding*>(PageFormControls::FindElementBinding(ById("drop")));
  auto* rows =
      dynamic_cast<SelectWidgetBinding*>(PageFormControls::FindElementBinding(ById("rows")));
  ASSERT_TRUE(drop && rows);
  EXPECT_EQ(drop->GetItemCount(), 3);
  EXPECT_EQ(drop->GetSelectedIndex(), 1);
  EXPECT_EQ(rows->GetItemCount(), 3);
  EXPECT_EQ(rows->GetSelectedIndex(), 2);
  // Each option's box keeps its place among the select's options.
  const char* ids[] = {"drop", "rows"};
  for (const char* id : ids) {
    int32_t index = 0;
    for (TreeNode* at = ById(id)->Next(); at != nullptr && at != ById(id)->NextAfterSubtree();
         at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      if (!node->IsElement() || node->Type() != HTML_ELEMENT_OPTION) continue;
      auto* box = dynamic_cast<OptionBox*>(node->GetLayoutBox());
      ASSERT_NE(box, nullptr) << id << " option " << index;
      EXPECT_EQ(box->GetIndex(), index++) << id;
    }
  }
  SelectBindingMaker::Install(nullptr);
}

namespace {

InlineLoadRecord* BackgroundRecord(const MarkupNode* element) {
  return reinterpret_cast<InlineLoadRecord*>(
      element->GetAttribute(InlineLoadAttributeCode(INLINE_KIND_BACKGROUND), ATTR_INLINE_LOAD, 0,
                            ATTR_GROUP_MARKUP, true));
}

// A box whose style names a background image starts the element's
// background load as it is made; painting finds the record by the image's
// text, resolved against the page, and a text for another URL moves the
// element's record to it. No text and skin parts load nothing.
TEST_F(PageLayoutTest, BackgroundImagesLoadAsTheElementsBackgroundLoads) {
  LoadAndLayOut(
      "<div id=d style='background-image:url(tile.png)'>x</div>"
      "<div id=s style='background-image:-o-skin(\"Box\")'>y</div><div id=n>z</div>",
      240);
  // Generated pages count as stored parts, which load nothing from the
  // net: this one is a plain page, its boxes made again.
  ASSERT_EQ(const_cast<UrlHandle&>(page_->GetUrl()).SetIntAttribute(URL_INT_STORAGE_KIND, 0),
            STATUS_OK);
  hosts_->ReleaseBoxes();
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  MarkupNode* tiled = ById("d");
  ASSERT_NE(tiled, nullptr);
  InlineLoadRecord* record = BackgroundRecord(tiled);
  ASSERT_NE(record, nullptr);
  const UrlHandle tile = Url("http://pages.test/tile.png");
  EXPECT_EQ(record->Url().Record(), tile.Record());
  EXPECT_EQ(BackgroundRecord(ById("s")), nullptr);
  EXPECT_EQ(BackgroundRecord(ById("n")), nullptr);

  PageLayoutPaint* paint = hosts_->Painting();
  const uint32_t word = ImageReferenceWord(u"http://pages.test/tile.png", true);
  EXPECT_EQ(paint->GetReferenceText(word), u"http://pages.test/tile.png");
  UrlHandle resolved;
  ASSERT_EQ(hosts_->ResolveImageWord(tiled, ImageReferenceWord(u"s:Box", true), &resolved),
            STATUS_OK);
  EXPECT_TRUE(resolved.IsEmpty());

  BackgroundImageLoad load;
  ASSERT_TRUE(paint->GetBackgroundImage(tiled, u"tile.png", &load));
  EXPECT_TRUE(load.record_has_url);
  EXPECT_FALSE(load.is_svg);
  EXPECT_EQ(BackgroundRecord(tiled), record) << "the same URL keeps the record";
  EXPECT_FALSE(paint->SwitchBackgroundRecord(tiled));
  EXPECT_FALSE(paint->GetBackgroundImage(tiled, u"", &load));

  const char16_t* other =
      u"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAGElEQVR4nGP4z8AARG"
      u"DiPwMKB0LBhJA4AJ6jD/HJJiyMAAAAAElFTkSuQmCC";
  ASSERT_TRUE(paint->GetBackgroundImage(tiled, other, &load));
  RunDue();
  record = BackgroundRecord(tiled);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(paint->GetBackgroundImage(tiled, other, &load));
  EXPECT_TRUE(load.loaded);
  EXPECT_TRUE(load.record_has_url);
  paint->NoteInlineImageArea(tiled, PixelRect{3, 5, 7, 9}, 0);
  EXPECT_EQ(record->Y(), 5);
  EXPECT_EQ(record->Height(), 9);
}

// Pointer input on a laid-out page goes through the page's interactive
// document to the page's event handling, each event finished by the
// page's message before the next action is dispatched.
class PageInteractionTest : public PageLayoutTest {
 protected:
  void LoadLinks() {
    LoadAndLayOut(
        "<html><head><style>a{display:block;height:20px}a:hover{color:#ff0000}</style></head><body>"
        "<div id=d><a id=l href=x.html>link</a></div><p id=p>plain</p></body></html>",
        240);
    page_->SetEventServices(&services_);
  }
  // The events that reached the page, as "type id".
  std::vector<std::string> Dispatched() {
    std::vector<std::string> out;
    for (const std::string& line : log_)
      if (line.rfind("default ", 0) == 0) out.push_back(line.substr(8));
    return out;
  }
  static std::string Code(int32_t type) { return std::to_string(type); }
  std::pair<int32_t, int32_t> Inside(const char* id) {
    Rect box = Box(id);
    return {box.x + 2, box.y + 2};
  }
  uint32_t ColourOf(const char* id) {
    ListHead chain;
    CascadeNode* node =
        GetCascadeForElement(ById(id), nullptr, &chain, page_->GetMarkupDocument()->State(), false);
    uint32_t colour = node ? node->Style()->color : 0xFFFFFFFFu;
    chain.DeleteAll();
    return colour;
  }
  // The colour each run of text is painted in, by its text.
  std::map<std::u16string, uint32_t> PaintedTextColours() {
    std::vector<uint32_t> pixels(240 * 320, 0);
    PixelBuffer buffer;
    PixelBuffer::Init(240, 320, 240 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                      &buffer);
    RecordingFontEngine fonts;
    BitmapPainter painter(&fonts);
    painter.Attach(&buffer);
    TextColourView view;
    view.SetViewSize(240, 320);
    view.SetPainter(&painter);
    EXPECT_EQ(hosts_->Painting()->Display(PixelRect{0, 0, 240, 320}, &view), 0);
    view.SetPainter(nullptr);
    painter.Detach();
    return view.drawn;
  }
  uint32_t DecorationOf(const char* id) {
    ListHead chain;
    CascadeNode* node =
        GetCascadeForElement(ById(id), nullptr, &chain, page_->GetMarkupDocument()->State(), false);
    uint32_t decoration = node ? node->Style()->textDecoration : 0xFFFFu;
    chain.DeleteAll();
    return decoration;
  }
  InteractiveDocument* Interactive() { return hosts_->Interaction()->Document(); }

  std::vector<std::string> log_;
  EventServicesDouble services_{&log_};
};

TEST_F(PageInteractionTest, APressAndReleaseOnALinkReachItInOrder) {
  LoadLinks();
  ASSERT_EQ(page_->GetInteractive(), hosts_->Interaction());
  auto [x, y] = Inside("l");
  page_->OnPointerDown(x, y, 1 | (1 << 16));
  ASSERT_NE(Interactive()->pointerElement, nullptr);
  EXPECT_EQ(Interactive()->pointerElement->ParentNode(), ById("l")) << "the link's text";
  EXPECT_GT(Interactive()->GetEventsInFlight(), 0);
  // The release waits for the events in flight.
  ASSERT_EQ(page_->OnPointerUp(x, y, 1 | (1 << 16)), STATUS_OK);
  EXPECT_EQ(Interactive()->GetQueueLength(), 1);
  RunDue();
  EXPECT_EQ(Interactive()->GetEventsInFlight(), 0);
  EXPECT_EQ(Interactive()->GetQueueLength(), 0);
  const std::vector<std::string> expected = {Code(PAGE_EVENT_MOUSEMOVE), Code(PAGE_EVENT_MOUSEOVER),
                                             Code(PAGE_EVENT_MOUSEDOWN), Code(PAGE_EVENT_MOUSEUP)};
  std::vector<std::string> got = Dispatched();
  EXPECT_EQ(got, expected);
}

TEST_F(PageInteractionTest, ARemovedSubtreeUnderThePointerIsForgotten) {
  LoadLinks();
  auto [x, y] = Inside("l");
  ASSERT_EQ(page_->OnPointerMove(x, y, 0, false), STATUS_OK);
  ASSERT_NE(Interactive()->pointerElement, nullptr);
  ASSERT_EQ(Interactive()->pointerElement->ParentNode(), ById("l"));
  ASSERT_EQ(Interactive()->hoverRoot, ById("l"));
  // The link's container leaves: nothing may still point into it.
  hosts_->TreeView()->NodeRemoved(ById("d"));
  EXPECT_EQ(Interactive()->pointerElement, nullptr);
  EXPECT_EQ(Interactive()->hoverRoot, nullptr);
  RunDue();
}

// The fragment's element matches :target until it leaves the tree, and
// then nothing holds it.
TEST_F(PageInteractionTest, ARemovedFragmentTargetIsForgotten) {
  LoadAndLayOut(
      "<html><head><style>:target{color:#00ff00}</style></head><body>"
      "<div id=d><p id=t>target</p></div><p id=p>plain</p></body></html>",
      240);
  ElementActivation* activation = hosts_->Interaction()->Activation()->Activation();
  const uint32_t plain = ColourOf("t");
  activation->ScrollToFragment(u"t", page_->GetRootElement(), true);
  // Colours are 0x00BBGGRR.
  EXPECT_EQ(ColourOf("t"), 0x00FF00u);
  EXPECT_EQ(ColourOf("p"), plain);
  hosts_->TreeView()->NodeRemoved(ById("d"));
  EXPECT_EQ(activation->fragmentTarget, nullptr);
}

TEST_F(PageInteractionTest, AHoverRuleRestylesThePageAfterAMove) {
  LoadLinks();
  const uint32_t before = ColourOf("l");
  auto [x, y] = Inside("l");
  ASSERT_EQ(page_->OnPointerMove(x, y, 0, false), STATUS_OK);
  RunDue();
  // Colours are 0x00BBGGRR.
  EXPECT_EQ(ColourOf("l"), 0x0000FFu);
  EXPECT_NE(before, 0x0000FFu);
  auto [px, py] = Inside("p");
  ASSERT_EQ(page_->OnPointerMove(px, py, 0, false), STATUS_OK);
  RunDue();
  EXPECT_EQ(ColourOf("l"), before);
}

// Form-state rules match by the controls' states as their values give them:
// a box checked in the markup and a disabled one match from the first
// layout, and a box checked later restyles the span its rule reaches (and
// only that change marks anything) without a new layout.
TEST_F(PageInteractionTest, FormStateRulesFollowTheControlsStates) {
  LoadAndLayOut(
      "<html><head><style>input:checked+span{color:#00ff00}"
      "input:disabled+span{color:#0000ff}</style></head><body><form>"
      "<input type=checkbox id=on checked><span id=a>a</span>"
      "<input type=checkbox id=off><span id=b>b</span>"
      "<input type=checkbox id=dead disabled><span id=c>c</span>"
      "</form></body></html>",
      240);
  // Colours are 0x00BBGGRR.
  EXPECT_EQ(ColourOf("a"), 0x00FF00u);
  EXPECT_NE(ColourOf("b"), 0x00FF00u);
  EXPECT_EQ(ColourOf("c"), 0xFF0000u);
  const uint32_t plain = ColourOf("b");

  PageFormDocument* forms = page_->GetFormDocument();
  ASSERT_NE(forms, nullptr);
  MarkupNode* off = ById("off");
  // Nothing changed: nothing is marked.
  ASSERT_EQ(forms->ApplyPseudoClassChanges(off), STATUS_OK);
  EXPECT_FALSE(ById("b")->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_FALSE(page_->GetRootElement()->HasState(MarkupNode::STATE_STYLE_STALE));

  CheckFieldValue* value = CheckFieldValue::Of(off);
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->SetChecked(off, true, forms, false), STATUS_OK);
  ASSERT_TRUE(value->IsChecked(off));
  ASSERT_EQ(forms->ApplyPseudoClassChanges(off), STATUS_OK);
  EXPECT_TRUE(ById("b")->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_FALSE(ById("a")->HasState(MarkupNode::STATE_STYLE_STALE));
  // A new colour moves no box: the page restyles and repaints without
  // laying anything out again.
  const int32_t layouts = hosts_->LayoutState()->ReflowCount();
  ASSERT_GT(layouts, 0) << "the first layout counts";
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(ColourOf("b"), 0x00FF00u);
  EXPECT_EQ(hosts_->LayoutState()->ReflowCount(), layouts);
  EXPECT_FALSE(ById("b")->HasState(MarkupNode::STATE_STYLE_STALE));

  ASSERT_EQ(value->SetChecked(off, false, forms, false), STATUS_OK);
  ASSERT_EQ(forms->ApplyPseudoClassChanges(off), STATUS_OK);
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(ColourOf("b"), plain);
}

// Links take the browser sheet's :link and :visited looks as they are
// painted: an a with an href (resolved against the document's base) is a
// link, visited by its URL's own mark (a link to a part of a page by the
// part's), and so is one whose href is empty: it names its base. An a
// without an href is plain text. A computed-style query reads
// every link as unvisited. A URL visited after the page was shown restyles
// the links to it alone.
TEST_F(PageInteractionTest, LinksArePaintedInTheLinkAndVisitedLooksOfTheBrowserSheet) {
  // Held, so the records keep their marks until the links resolve to them.
  UrlHandle seen = Url("http://pages.test/seen.html");
  UrlHandle based = Url("http://other.test/dir/seen.html");
  ASSERT_EQ(seen.MarkVisited(true), STATUS_OK);
  ASSERT_EQ(based.MarkVisited(true), STATUS_OK);
  UrlHandle part = Url("http://pages.test/seen.html#done");
  ASSERT_EQ(part.MarkVisited(true), STATUS_OK);
  LoadAndLayOut(
      "<html><head><base href='http://other.test/dir/'></head><body><p>"
      "<a id=fresh href='http://pages.test/fresh.html'>fresh</a> "
      "<a id=seen href='http://pages.test/seen.html'>seen</a> "
      "<a id=done href='http://pages.test/seen.html#done'>done</a> "
      "<a id=part href='http://pages.test/seen.html#part'>part</a> "
      "<a id=based href='seen.html'>based</a> <a id=later href='later.html'>later</a> "
      "<a id=named name=n>named</a> <a id=empty href=''>empty</a> "
      "<span id=text>text</span></p></body></html>",
      240);
  // Colours are 0x00BBGGRR: #0000ee and #551a8b.
  constexpr uint32_t kLink = 0xEE0000u;
  constexpr uint32_t kVisited = 0x8B1A55u;
  std::map<std::u16string, uint32_t> drawn = PaintedTextColours();
  ASSERT_EQ(drawn.count(u"text"), 1u);
  const uint32_t plain = drawn[u"text"];
  ASSERT_NE(plain, kLink);
  struct Case {
    const char* id;
    const char16_t* text;
    uint32_t colour;
    bool underlined;
  } cases[] = {
      {"fresh", u"fresh", kLink, true},    {"seen", u"seen", kVisited, true},
      {"based", u"based", kVisited, true}, {"later", u"later", kLink, true},
      {"named", u"named", plain, false},   {"empty", u"empty", kLink, true},
      {"done", u"done", kVisited, true},   {"part", u"part", kLink, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(drawn.count(c.text), 1u);
    EXPECT_EQ(drawn[c.text], c.colour);
    EXPECT_EQ(DecorationOf(c.id) & ComputedStyle::DECORATION_UNDERLINE, c.underlined ? 1 : 0);
    // What a query reads shows no visit.
    EXPECT_EQ(ColourOf(c.id), c.colour == kVisited ? kLink : c.colour);
  }

  UrlHandle later = Url("http://other.test/dir/later.html");
  ASSERT_EQ(later.MarkVisited(true), STATUS_OK);
  page_->RestyleLinksTo(later);
  EXPECT_TRUE(ById("later")->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_FALSE(ById("fresh")->HasState(MarkupNode::STATE_STYLE_STALE));
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  drawn = PaintedTextColours();
  EXPECT_EQ(drawn[u"later"], kVisited);
  EXPECT_EQ(drawn[u"fresh"], kLink);
}

// The navigation element is the page's pre-focus element to its rules.
TEST_F(PageInteractionTest, TheNavigationElementMatchesThePrefocusRule) {
  LoadAndLayOut(
      "<html><head><style>a:-n-prefocus{color:#00ff00}</style></head><body>"
      "<a id=one href='one.html'>one</a> <a id=two href='two.html'>two</a></body></html>",
      240);
  EXPECT_NE(ColourOf("one"), 0x00FF00u);
  Interactive()->SetNavigationElement(ById("one"), false);
  EXPECT_EQ(ColourOf("one"), 0x00FF00u);
  EXPECT_NE(ColourOf("two"), 0x00FF00u);
}

// Chromium's computed colour (as 0x00BBGGRR) and whether it underlines,
// for each element with an id of the page, "colour underline" by id.
bool ChromiumLinkLooks(const std::string& page, std::map<std::string, std::string>* looks,
                       std::string* error) {
  nimbo_testing::OneShotOracle chromium;
  const std::string script =
      "<script>document.addEventListener('DOMContentLoaded',function(){"
      "document.querySelectorAll('[id]').forEach(function(e){var s=getComputedStyle(e);"
      "var c=s.color.match(/\\d+/g);"
      "var word=((+c[2]<<16)|(+c[1]<<8)|+c[0]).toString(16);"
      "e.setAttribute('data-look',word+' '+(s.textDecorationLine.indexOf('underline')>=0?1:0));"
      "});});</script>";
  if (!chromium.RunChromiumDom(page, script)) {
    *error = chromium.Error();
    return false;
  }
  const std::string& dom = chromium.Output();
  for (size_t at = dom.find(" data-look=\""); at != std::string::npos;
       at = dom.find(" data-look=\"", at + 1)) {
    const size_t open = dom.rfind('<', at);
    const std::string tag = dom.substr(open, dom.find('>', at) - open);
    const size_t id = tag.find(" id=\"");
    if (id == std::string::npos) continue;
    const std::string name = tag.substr(id + 5, tag.find('"', id + 5) - id - 5);
    const size_t value = at + 12;
    (*looks)[name] = dom.substr(value, dom.find('"', value) - value);
  }
  if (looks->empty()) *error = "no looks in the page";
  return !looks->empty();
}

// Unvisited links, one with an empty href, an anchor without an href and a
// link the page styles itself are painted in the colours chromium computes
// for them and underlined as it underlines them. (Here the browser's sheet is one of
// the page's, so the page's rule is as specific as a:link.) Chromium reads
// every link as unvisited, so visited looks are not compared.
TEST_F(PageInteractionTest, UnvisitedLinksLookAsChromiumStylesThem) {
  const std::string page =
      "<html><head><style>a.own{color:#00aa00;text-decoration:none}</style></head><body>"
      "<p style='color:#804020'><a id=fresh href='fresh.html'>fresh</a> "
      "<a id=named name=n>named</a> <a id=own class=own href='own.html'>own</a> "
      "<a id=empty href=''>empty</a> <span id=text>text</span></p></body></html>";
  std::map<std::string, std::string> expected;
  std::string error;
  ASSERT_TRUE(ChromiumLinkLooks(page, &expected, &error)) << "chromium: " << error;
  LoadAndLayOut(page, 240);
  std::map<std::u16string, uint32_t> drawn = PaintedTextColours();
  for (const char* id : {"fresh", "named", "own", "empty", "text"}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(expected.count(id), 1u);
    const std::u16string text(id, id + std::char_traits<char>::length(id));
    ASSERT_EQ(drawn.count(text), 1u);
    char look[32];
    std::snprintf(look, sizeof look, "%x %d", drawn[text],
                  (DecorationOf(id) & ComputedStyle::DECORATION_UNDERLINE) ? 1 : 0);
    EXPECT_EQ(look, expected[id]);
  }
}

// The page's own pointer side: a press and a drag over laid-out text select
// it as the view shows it, in characters 6 px wide from the body's 8 px
// margin; a press on a link follows it and never selects.
class PagePointerSelectionTest : public PageInteractionTest {
 protected:
  void LoadText() {
    LoadAndLayOut(
        "<html><head><base target=side></head><body><p id=a>alpha beta gamma</p>"
        "<p id=b>delta epsilon</p><p><a id=l href=next.html>go on</a></p></body></html>",
        240);
    page_->SetEventServices(&services_);
  }
  // The press as the element's default action takes it.
  void Press(int32_t x, int32_t y) {
    page_->OnPointerDown(x, y, 1 << 16);
    RunDue();
    ASSERT_EQ(page_->BeginPointerSelection(x, y, Interactive()->pointerElement), STATUS_OK);
  }
  void Drag(int32_t x, int32_t y) {
    ASSERT_EQ(page_->OnPointerMove(x, y, 1 << 16, true), STATUS_OK);
  }
  void Release(int32_t x, int32_t y) {
    ASSERT_EQ(page_->OnPointerUp(x, y, 1 << 16), STATUS_OK);
    RunDue();
  }
  void DragTo(int32_t x, int32_t y) {
    Drag(x, y);
    Release(x, y);
  }
  std::u16string Selected() {
    UniString text;
    EXPECT_EQ(page_->GetSelectedText(&text), STATUS_OK);
    return std::u16string(text.CStr() ? text.CStr() : u"");
  }
  int32_t LineOf(const char* id) { return Box(id).y + 6; }
  // The left edge of the character at the index of a paragraph's text.
  static int32_t At(int32_t index) { return 8 + 6 * index; }
};

TEST_F(PagePointerSelectionTest, ADragSelectsTheTextBetweenPressAndRelease) {
  LoadText();
  struct Case {
    const char* name;
    int32_t from_x;
    const char* from_line;
    int32_t to_x;
    const char* to_line;
    std::u16string text;
  } cases[] = {
      {"within a line", At(6), "a", At(10), "a", u"beta"},
      // Past the last word of a line: that word's end.
      {"to the line's end", At(6), "a", 230, "a", u"beta gamma"},
      {"backwards", At(16), "a", At(11), "a", u"gamma"},
      {"over two blocks", At(11), "a", At(5), "b", u"gamma\r\ndelta"},
  };
  for (const Case& c : cases) {
    Press(c.from_x, LineOf(c.from_line));
    EXPECT_TRUE(page_->IsSelecting()) << c.name;
    EXPECT_FALSE(page_->HasSelection()) << c.name << ": a press alone selects nothing";
    Drag((c.from_x + c.to_x) / 2, LineOf(c.to_line));
    Release(c.to_x, LineOf(c.to_line));
    EXPECT_TRUE(page_->DragSelectionEnded()) << c.name;
    EXPECT_TRUE(page_->HasSelection()) << c.name;
    EXPECT_EQ(Selected(), c.text) << c.name;
    EXPECT_EQ(page_->GetSelectedTextLength(), static_cast<int32_t>(c.text.size())) << c.name;
  }
  page_->ClearSelection(true, false);
  EXPECT_FALSE(page_->HasSelection());
  EXPECT_EQ(Selected(), u"");
}

TEST_F(PagePointerSelectionTest, ANewPressDropsTheOldSelectionAndItsMarks) {
  LoadText();
  Press(At(0), LineOf("a"));
  DragTo(At(5), LineOf("a"));
  ASSERT_EQ(Selected(), u"alpha");
  MarkupNode* text =
      ById("a")->FirstChild() ? static_cast<MarkupNode*>(ById("a")->FirstChild()) : nullptr;
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->GetLayoutBox()->GetElementMark());
  Press(At(0), LineOf("b"));
  EXPECT_FALSE(page_->HasSelection());
  EXPECT_FALSE(text->GetLayoutBox()->GetElementMark()) << "the old range's text is unmarked";
  DragTo(At(5), LineOf("b"));
  EXPECT_EQ(Selected(), u"delta");
}

// The page's paint draws the selected words in the selection's colours,
// and the same words as the rest once the selection is cleared.
TEST_F(PagePointerSelectionTest, ThePaintShowsTheSelectedWordsApart) {
  LoadText();
  Press(At(6), LineOf("a"));
  DragTo(At(10), LineOf("a"));
  ASSERT_EQ(Selected(), u"beta");
  std::map<std::u16string, uint32_t> drawn = PaintedTextColours();
  EXPECT_NE(drawn[u"beta"], drawn[u"alpha"]);
  EXPECT_EQ(drawn[u"gamma"], drawn[u"alpha"]);
  page_->ClearSelection(true, false);
  drawn = PaintedTextColours();
  EXPECT_EQ(drawn[u"beta"], drawn[u"alpha"]);
}

TEST_F(PagePointerSelectionTest, APressOnALinkFindsItAndSelectsNothing) {
  LoadText();
  const Rect link = Box("l");
  const int32_t x = link.x + 3, y = link.y + 6;
  Press(x, y);
  EXPECT_FALSE(page_->IsSelecting());
  EXPECT_FALSE(page_->IsSelectionDeferred());
  Drag(x + 30, y);
  Release(x + 30, y);
  EXPECT_FALSE(page_->HasSelection());
  UrlHandle url;
  UniString target;
  int32_t frame_id = 0;
  ASSERT_EQ(page_->GetLinkAtPoint(x, y, &url, &target, &frame_id), STATUS_OK);
  ASSERT_FALSE(url.IsEmpty());
  ByteString name;
  ASSERT_EQ(url.CopyStringAttribute(URL_STR_NAME, &name), STATUS_OK);
  EXPECT_EQ(std::string(name.CStr()), "http://pages.test/next.html");
  // The base element's target, which no frame of the page has.
  EXPECT_EQ(std::u16string(target.CStr()), u"side");
  EXPECT_EQ(frame_id, -1);
  // Beside the link there is none.
  ASSERT_EQ(page_->GetLinkAtPoint(x, LineOf("a"), &url, &target, &frame_id), STATUS_OK);
  EXPECT_TRUE(url.IsEmpty());
  // The cascade sees the link and nothing of a paragraph.
  EXPECT_EQ(page_->GetElementStateBits(ById("l")) & 0x200u, 0x200u);
  EXPECT_EQ(page_->GetElementStateBits(ById("a")) & 0x200u, 0u);
}

// Without services of its own the page runs the elements' default actions
// itself: a press on plain text starts the selection, one on an image, a
// button or a form control waits for the pointer to move, one inside a
// link neither; with text selection switched off, or SVG content taking
// the press, no press selects. The pressed element is kept until the
// release.
TEST_F(PageInteractionTest, APressSelectsAsTheElementsDefaultActionGivesIt) {
  LoadAndLayOut(
      "<html><head><style>img,button,input{display:block;width:60px;height:20px}</style></head>"
      "<body><p id=p>plain words</p><p><a id=l href=x.html>a link</a></p>"
      "<img id=i src=none.png><button id=b>push</button><input id=t></body></html>",
      240);
  std::vector<std::string> svg_log;
  SvgDouble svg(&svg_log);
  page_->SetSvgService(&svg);
  struct Case {
    const char* name;
    const char* id;
    bool allowed;
    bool svg_claims;
    bool selecting;
    bool deferred;
  } cases[] = {
      {"plain text", "p", true, false, true, false},
      {"inside a link", "l", true, false, false, false},
      {"an image", "i", true, false, false, true},
      {"a button", "b", true, false, false, true},
      {"a text field", "t", true, false, false, true},
      {"plain text, selection off", "p", false, false, false, false},
      {"plain text, SVG content takes it", "p", true, true, false, false},
  };
  for (const Case& c : cases) {
    SetPref(PREF_GROUP_UI, "User Prefs", "DisableTextSelect", c.allowed ? 0 : 1);
    svg.claims_presses = c.svg_claims;
    auto [x, y] = Inside(c.id);
    page_->OnPointerDown(x, y, 1 << 16);
    EXPECT_EQ(page_->IsSelecting(), c.selecting) << c.name;
    EXPECT_EQ(page_->IsSelectionDeferred(), c.deferred) << c.name;
    EXPECT_NE(Interactive()->pressedElement, nullptr) << c.name;
    RunDue();
    ASSERT_EQ(page_->OnPointerUp(x, y, 1 << 16), STATUS_OK);
    RunDue();
    EXPECT_FALSE(page_->IsSelecting()) << c.name;
    EXPECT_EQ(Interactive()->pressedElement, nullptr) << c.name;
  }
  SetPref(PREF_GROUP_UI, "User Prefs", "DisableTextSelect", 0);
  page_->SetSvgService(nullptr);
}

// The highlighted link is the focused element's, with the base target;
// without a focused link there is none.
TEST_F(PagePointerSelectionTest, TheHighlightedLinkIsTheFocusedOnes) {
  LoadText();
  struct Case {
    const char* focused;
    const char* url;
  } cases[] = {{"l", "http://pages.test/next.html"}, {"a", nullptr}, {nullptr, nullptr}};
  for (const Case& c : cases) {
    Interactive()->SetFocusedElement(c.focused ? ById(c.focused) : nullptr);
    UrlHandle url;
    UniString target;
    ASSERT_EQ(page_->GetHighlightedLinkUrl(&url, &target), STATUS_OK);
    if (!c.url) {
      EXPECT_TRUE(url.IsEmpty()) << (c.focused ? c.focused : "none");
      continue;
    }
    ASSERT_FALSE(url.IsEmpty());
    ByteString name;
    ASSERT_EQ(url.CopyStringAttribute(URL_STR_NAME, &name), STATUS_OK);
    EXPECT_EQ(std::string(name.CStr()), c.url);
    EXPECT_EQ(std::u16string(target.CStr()), u"side");
  }
  RunDue();
}

// A view point is hit at the document point its view shows: scrolled by
// the view's position, nothing while disabled.
TEST_F(PagePointerSelectionTest, AViewPointIsHitWhereTheViewShowsIt) {
  LoadText();
  const Rect link = Box("l");
  setting_.view.SetViewPosition(0, 10);
  struct Case {
    bool enabled;
    int32_t y;  // in the view
    const char* parent;
  } cases[] = {
      {true, link.y + 6 - 10, "l"},
      {true, LineOf("a") - 10, "a"},
      {false, link.y + 6 - 10, nullptr},
  };
  for (const Case& c : cases) {
    MarkupNode* hit = HitTestAtViewPoint(&setting_.view, c.enabled, page_.get(), link.x + 3, c.y);
    LayoutNode* object =
        HitObjectAtViewPoint(&setting_.view, c.enabled, page_.get(), link.x + 3, c.y);
    if (!c.parent) {
      EXPECT_EQ(hit, nullptr);
      EXPECT_EQ(object, nullptr);
      continue;
    }
    ASSERT_NE(hit, nullptr) << c.parent;
    EXPECT_EQ(hit->ParentNode(), ById(c.parent)) << "the text inside";
    EXPECT_EQ(object, hit->GetLayoutBox());
  }
  setting_.view.SetViewPosition(0, 0);
}

// Memory running out anywhere in a press, a drag and the copy answers
// STATUS_NO_MEMORY and leaks nothing; the next selection is whole.
TEST_F(PagePointerSelectionTest, RunningOutOfMemoryWhileSelectingIsAnsweredAndRecovered) {
  LoadText();
  PageLayoutPointer* pointer = hosts_->Pointer();
  const uint64_t runs = SweepAllocationFailures([&] {
    page_->ClearSelection(true, false);
    Status status = pointer->StartSelectionAt(At(6), LineOf("a"));
    if (status.IsOk()) status = pointer->ExtendSelectionTo(At(16), LineOf("a"));
    UniString text;
    if (status.IsOk()) status = page_->GetSelectedText(&text);
    if (!status.IsOk()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    // Read in place: the sweep fails every allocation in turn.
    EXPECT_EQ(std::u16string_view(text.CStr() ? text.CStr() : u""), u"beta gamma");
  });
  EXPECT_GT(runs, 0u);
  page_->ClearSelection(true, false);
  ASSERT_EQ(pointer->StartSelectionAt(At(0), LineOf("a")), STATUS_OK);
  ASSERT_EQ(pointer->ExtendSelectionTo(At(5), LineOf("a")), STATUS_OK);
  EXPECT_EQ(Selected(), u"alpha");
}

// A tree released as a whole (a reload, a page leaving the screen) takes
// the selection and the pointer's elements with it.
TEST_F(PagePointerSelectionTest, AReleasedTreeLeavesNoSelectionOrPointerElement) {
  LoadText();
  Press(At(6), LineOf("a"));
  DragTo(At(10), LineOf("a"));
  ASSERT_TRUE(page_->HasSelection());
  ASSERT_NE(Interactive()->pointerElement, nullptr);
  hosts_->ReleaseTree();
  EXPECT_FALSE(page_->HasSelection());
  EXPECT_EQ(hosts_->Pointer()->Selection(), nullptr);
  EXPECT_EQ(Interactive()->pointerElement, nullptr);
  EXPECT_EQ(Interactive()->hoverRoot, nullptr);
  RunDue();
}

// A selection outlives a relayout at another width and a rebuild of every
// box: the rebuilt text is marked selected again, reads as selected and
// paints in the selection's colours.
TEST_F(PagePointerSelectionTest, ASelectionStaysSelectedAcrossARelayoutAndARebuild) {
  struct Case {
    const char* name;
    bool rebuild;
  } cases[] = {{"a narrower view", false}, {"every box built again", true}};
  for (const Case& c : cases) {
    LoadText();
    Press(At(6), LineOf("a"));
    DragTo(At(10), LineOf("a"));
    ASSERT_EQ(Selected(), u"beta") << c.name;
    if (c.rebuild) {
      hosts_->StyleSheetsChanged();
    } else {
      setting_.view.SetViewSize(200, 320);
      page_->SetViewSize(200, 320, true);
      hosts_->MarkRootForReflow(page_->GetRootElement());
    }
    ASSERT_EQ(page_->Reflow(true, false, false), 0) << c.name;
    auto* text = static_cast<MarkupNode*>(ById("a")->FirstChild());
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetLayoutBox(), nullptr) << c.name;
    EXPECT_TRUE(text->GetLayoutBox()->GetElementMark()) << c.name;
    EXPECT_FALSE(
        static_cast<MarkupNode*>(ById("b")->FirstChild())->GetLayoutBox()->GetElementMark())
        << c.name << ": text after the end is not selected";
    EXPECT_EQ(Selected(), u"beta") << c.name;
    std::map<std::u16string, uint32_t> drawn = PaintedTextColours();
    EXPECT_NE(drawn[u"beta"], drawn[u"alpha"]) << c.name;
    EXPECT_EQ(drawn[u"gamma"], drawn[u"alpha"]) << c.name;
    page_->ClearSelection(true, false);
  }
}

// Text that comes into the tree inside a kept selection is laid out
// selected: the next pass marks it from the selection's two ends.
TEST_F(PagePointerSelectionTest, TextAddedInsideASelectionIsLaidOutSelected) {
  LoadText();
  Press(At(11), LineOf("a"));
  DragTo(At(5), LineOf("b"));
  ASSERT_EQ(Selected(), u"gamma\r\ndelta");
  auto* end = static_cast<MarkupNode*>(ById("b")->FirstChild());
  MarkupNode* added = MarkupNode::Create();
  ASSERT_NE(added, nullptr);
  added->InitDocumentNode();
  ASSERT_EQ(added->InitText(u"new ", 4, false, false), STATUS_OK);
  added->InsertBefore(end);
  hosts_->MarkStructureDirty(ById("b"), hosts_);
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  ASSERT_NE(added->GetLayoutBox(), nullptr);
  EXPECT_TRUE(added->GetLayoutBox()->GetElementMark());
  auto* after = static_cast<MarkupNode*>(ById("l")->FirstChild());
  ASSERT_NE(after, nullptr);
  ASSERT_NE(after->GetLayoutBox(), nullptr);
  EXPECT_FALSE(after->GetLayoutBox()->GetElementMark()) << "text after the end stays unselected";
  page_->ClearSelection(true, false);
}

// A view that keeps what the page asks it to paint again, in document
// units.
class InvalidationView final : public DocumentView {
 public:
  void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height, bool) override {
    rects.push_back(PixelRect{x, y, width, height});
  }
  void InvalidateAll() override { ++all; }
  // Some one rectangle asked for holds the whole of r.
  bool Covers(const Rect& r) const {
    for (const PixelRect& at : rects) {
      if (at.x <= r.x && at.y <= r.y && int64_t{at.x} + at.width >= int64_t{r.x} + r.width &&
          int64_t{at.y} + at.height >= int64_t{r.y} + r.height) {
        return true;
      }
    }
    return false;
  }
  bool Meets(const Rect& r) const {
    for (const PixelRect& at : rects) {
      if (at.x < r.x + r.width && r.x < at.x + at.width && at.y < r.y + r.height &&
          r.y < at.y + at.height) {
        return true;
      }
    }
    return false;
  }
  std::vector<PixelRect> rects;
  int all = 0;
};

// What the page's relayouts and blinking text ask its own view to paint
// again.
class PageRepaintTest : public PageInteractionTest {
 protected:
  void SetUp() override {
    PageInteractionTest::SetUp();
    invalidations_.SetViewSize(240, 320);
    setting_.manager.SetDocumentView(&invalidations_);
  }
  void TearDown() override {
    PageInteractionTest::TearDown();
    setting_.manager.SetDocumentView(&setting_.view);
  }
  // The page painted over the areas into a grid of its box colours, cut
  // to each area as a window's paint is.
  class GridView final : public DocumentView {
   public:
    explicit GridView(std::vector<uint32_t>* grid) : grid_(grid) {
      SetViewSize(240, 320);
      PixelBuffer::Init(240, 320, 240 * 4, 0, reinterpret_cast<uint8_t*>(pixels_.data()), nullptr,
                        &buffer_);
      painter_.Attach(&buffer_);
      SetPainter(&painter_);
    }
    ~GridView() override {
      SetPainter(nullptr);
      painter_.Detach();
    }
    void ClearRect(const PixelRect& rect) override { Fill(rect, 0xFFFFFF); }
    int32_t FillBackground(const BackgroundPaintRequest&, const PixelRect& rect,
                           int32_t color) override {
      int32_t x = 0, y = 0;
      GetTranslation(&x, &y);
      Fill(PixelRect{rect.x + x, rect.y + y, rect.width, rect.height},
           static_cast<uint32_t>(color));
      return 0;
    }
    PixelRect area;

   private:
    void Fill(const PixelRect& rect, uint32_t color) {
      PixelRect cut;
      PixelRect::Intersection(&cut, rect, area);
      for (int32_t y = cut.y; y < cut.y + cut.height; ++y)
        for (int32_t x = cut.x; x < cut.x + cut.width; ++x) (*grid_)[y * 240 + x] = color;
    }
    std::vector<uint32_t>* grid_;
    // What text and borders draw on; the grid keeps the box colours.
    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(240 * 320, 0);
    PixelBuffer buffer_;
    RecordingFontEngine fonts_;
    BitmapPainter painter_{&fonts_};
  };
  void Paint(std::vector<uint32_t>* grid, const std::vector<PixelRect>& areas) {
    GridView view(grid);
    for (const PixelRect& area : areas) {
      PixelRect::Intersection(&view.area, area, PixelRect{0, 0, 240, 320});
      if (view.area.IsEmpty()) continue;
      EXPECT_GE(hosts_->Painting()->Display(view.area, &view), 0);
    }
  }

  InvalidationView invalidations_;
};

// A hover rule that makes a block taller moves the blocks below it: they
// are painted again where they were and where they are now, so a window
// that paints only what its view asked for shows what a whole new paint
// shows, with nothing left where the moved blocks stood.
TEST_F(PageRepaintTest, BlocksMovedByAHoverRuleArePaintedWhereTheyWereAndWhereTheyAre) {
  LoadAndLayOut(
      "<html><head><style>div{display:block;margin:0}#grow{height:20px}"
      "#grow:hover{height:50px}#below{height:30px;background:#0000ff}"
      "#last{height:10px;background:#00ff00}</style></head><body style='margin:0'>"
      "<div id=grow>grow</div><div id=below>below</div><div id=last></div></body></html>",
      240);
  page_->SetEventServices(&services_);
  const Rect below = Box("below");
  const Rect last = Box("last");
  std::vector<uint32_t> shown(240 * 320, 0);
  Paint(&shown, {PixelRect{0, 0, 240, 320}});

  invalidations_.rects.clear();
  invalidations_.all = 0;
  auto [x, y] = Inside("grow");
  ASSERT_EQ(page_->OnPointerMove(x, y, 0, false), STATUS_OK);
  RunDue();
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  ASSERT_EQ(Box("grow").height, 50) << "the hover rule applies to the block";
  const Rect moved = Box("below");
  ASSERT_EQ(moved.y, below.y + 30);
  EXPECT_EQ(invalidations_.all, 0) << "only what changed is painted again";
  for (const Rect& place : {below, moved, last, Box("last")}) {
    EXPECT_TRUE(invalidations_.Covers(place))
        << place.x << "," << place.y << " " << place.width << "x" << place.height;
  }

  Paint(&shown, invalidations_.rects);
  std::vector<uint32_t> fresh(240 * 320, 0);
  Paint(&fresh, {PixelRect{0, 0, 240, 320}});
  for (int32_t row = 0; row < 320; ++row) {
    ASSERT_TRUE(std::equal(shown.begin() + row * 240, shown.begin() + row * 240 + 240,
                           fresh.begin() + row * 240))
        << "row " << row << " keeps stale colours";
  }
}

// A picture that decodes more is painted again where it lies in the
// document, however far the page is scrolled: the view takes document
// units.
TEST_F(PageRepaintTest, ADecodedPictureIsPaintedAgainWhereItLiesOnAScrolledPage) {
  LoadAndLayOut("<html><body style='margin:0'><div style='height:2000px'></div></body></html>",
                240);
  invalidations_.SetContentSize(240, 2000, 0);
  page_->SetScrollY(300, false, 0);
  ASSERT_EQ(page_->ScrollY(), 300);
  invalidations_.rects.clear();
  page_->InlineWork().Invalidate(InlinePaintRect{10, 400, 20, 30}, false);
  ASSERT_EQ(invalidations_.rects.size(), 1u);
  EXPECT_EQ(invalidations_.rects[0].x, 10);
  EXPECT_EQ(invalidations_.rects[0].y, 400);
  EXPECT_EQ(invalidations_.rects[0].height, 30);
}

// Blinking text is painted again every second of the core's clock, only
// where its words are, and each tick turns the blink phase over.
TEST_F(PageRepaintTest, BlinkingWordsAreInvalidatedEverySecond) {
  LoadAndLayOut(
      "<html><body style='margin:0'><p id=p style='margin:0'>still "
      "<span id=b style='text-decoration:blink'>blinking</span></p>"
      "<p id=q style='margin:0'>steady</p></body></html>",
      240);
  const Rect word = Box("b");
  const Rect steady = Box("q");
  const Rect still{0, word.y, word.x - 8, word.height};
  bool phase = false;
  for (int tick = 0; tick < 3; ++tick) {
    SCOPED_TRACE(tick);
    invalidations_.rects.clear();
    clock_.Advance(999);
    RunDue();
    EXPECT_TRUE(invalidations_.rects.empty()) << "nothing before the second is up";
    clock_.Advance(1);
    RunDue();
    EXPECT_TRUE(invalidations_.Meets(word));
    EXPECT_FALSE(invalidations_.Meets(steady));
    EXPECT_FALSE(invalidations_.Meets(still)) << "the words that do not blink stay";
    if (tick > 0) {
      EXPECT_NE(IsBlinkPhaseOn(), phase);
    }
    phase = IsBlinkPhaseOn();
  }
}

TEST_F(PagePointerSelectionTest, ABlockLeavingTheTreeTakesTheSelectionsEndsOut) {
  struct Case {
    const char* removed;
    std::u16string left;
  } cases[] = {
      // The start moves to the next text outside the block.
      {"a", u"delta"},
      {"body", u""},
  };
  for (const Case& c : cases) {
    LoadText();
    Press(At(6), LineOf("a"));
    DragTo(At(5), LineOf("b"));
    ASSERT_EQ(Selected(), u"beta gamma\r\ndelta");
    MarkupNode* removed =
        std::string(c.removed) == "body" ? ById("a")->ParentNode() : ById(c.removed);
    hosts_->TreeView()->NodeRemoved(removed);
    EXPECT_EQ(page_->HasSelection(), !c.left.empty()) << c.removed;
    EXPECT_EQ(Selected(), c.left) << c.removed;
    RunDue();
  }
}

// Presses on a box's own widgets: a scroll bar dragged scrolls its box and
// keeps the press from the page's events; a button's face shows the press
// while the page's events go on.
TEST_F(PageControlPointerTest, ScrollBarDragsScrollTheBoxAndButtonFacesTakePresses) {
  LoadAndLayOut(
      "<html><body style='margin:0'><div id=s style='overflow:scroll;width:200px;height:100px'>"
      "<div style='height:600px'>tall</div></div><button id=b "
      "style='display:block'>press</button></body></html>",
      320);
  std::vector<std::string> log;
  EventServicesDouble services(&log);
  page_->SetEventServices(&services);
  std::vector<uint32_t> pixels(320 * 320, 0);
  PixelBuffer buffer;
  PixelBuffer::Init(320, 320, 320 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                    &buffer);
  RecordingFontEngine fonts;
  BitmapPainter painter(&fonts);
  painter.Attach(&buffer);
  setting_.view.SetPainter(&painter);
  page_->SetInteractiveSide(hosts_->Painting());
  ASSERT_EQ(page_->Display(PixelRect{0, 0, 320, 320}), 0);
  setting_.view.SetPainter(nullptr);
  painter.Detach();

  LayoutNode* box = ById("s")->GetLayoutBox();
  ScrollableContent* scrolled = box ? box->GetScrollableContent() : nullptr;
  ASSERT_NE(scrolled, nullptr);
  ContentScrollbar* bar = scrolled->GetVerticalBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetValue(), 0);
  const Rect outer = Box("s");
  // The vertical bar stands at the box's right edge; its thumb at the top.
  const int32_t x = outer.x + outer.width - bar->GetThickness() / 2 - 1;
  const int32_t y = outer.y + bar->GetThickness() + 4;
  constexpr int32_t ONE_CLICK = 1 << 16;
  page_->OnPointerDown(x, y, ONE_CLICK | 1);
  ASSERT_EQ(page_->OnPointerMove(x, y + 30, ONE_CLICK | 1, true), STATUS_OK);
  EXPECT_GT(bar->GetValue(), 0) << "the drag scrolls the box";
  // Followed off the bar until the release.
  ASSERT_EQ(page_->OnPointerMove(x - 100, y + 50, ONE_CLICK | 1, true), STATUS_OK);
  const int32_t dragged = bar->GetValue();
  EXPECT_GT(dragged, 0);
  ASSERT_EQ(page_->OnPointerUp(x - 100, y + 50, ONE_CLICK | 1), STATUS_OK);
  RunDue();
  for (const std::string& line : log)
    EXPECT_NE(line, "default " + std::to_string(PAGE_EVENT_MOUSEDOWN)) << "the bar's press";
  // After the release a move over the box no longer drags.
  ASSERT_EQ(page_->OnPointerMove(x, y + 80, 0, false), STATUS_OK);
  EXPECT_EQ(bar->GetValue(), dragged);

  LayoutNode* button_box = ById("b")->GetLayoutBox();
  ButtonContent* button = button_box ? button_box->GetButtonContent() : nullptr;
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->GetWidget(), nullptr);
  const Rect face = Box("b");
  const int32_t bx = face.x + face.width / 2, by = face.y + face.height / 2;
  log.clear();
  page_->OnPointerDown(bx, by, ONE_CLICK | 1);
  EXPECT_TRUE(button->GetWidget()->IsPressed());
  RunDue();
  ASSERT_EQ(page_->OnPointerUp(bx, by, ONE_CLICK | 1), STATUS_OK);
  RunDue();
  EXPECT_FALSE(button->GetWidget()->IsPressed());
  EXPECT_NE(std::find(log.begin(), log.end(), "default " + std::to_string(PAGE_EVENT_MOUSEDOWN)),
            log.end())
      << "the page still hears the press";
}
}  // namespace

// An end tag closed inside an element without a box (here one that is not
// displayed) leaves that element and its box-less ancestors a placeholder
// box up to the first ancestor with a box of its own; what they hold is
// still not laid out, on the first layout and on a rebuild.
TEST_F(PageLayoutTest, AMisnestedEndInsideABoxlessElementGivesItAPlaceholder) {
  LoadAndLayOut(
      "<html><body><b id=b>1<div id=n style=\"display:none\"><p id=c>x</p>"
      "<i id=i>2</b>3</i></div>4</body></html>",
      240);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    for (const char* id : {"n", "i"}) {
      LayoutNode* box = ById(id)->GetLayoutBox();
      EXPECT_TRUE(box && box->IsPlaceholder()) << id;
    }
    LayoutNode* bold = ById("b")->GetLayoutBox();
    EXPECT_TRUE(bold && !bold->IsPlaceholder());
    EXPECT_EQ(ById("c")->GetLayoutBox(), nullptr);
    ASSERT_EQ(page_->Reflow(true, true, false), 0);
  }
}

// Every line of a long paragraph gets the break it needs, however many
// pages it fills: 13 px lines are 15 to a 200 px page and 3 to a 40 px
// one, so 200 lines cross 13 and 66 page bottoms, more than the passes a
// reflow may take.
TEST_F(PagedLayoutTest, EveryLineOfALongParagraphGetsItsBreak) {
  constexpr int32_t kLines = 200;
  std::string lines;
  for (int32_t i = 0; i < kLines; ++i) lines += "<span id=l" + std::to_string(i) + ">a</span><br>";
  for (const int32_t page_height : {200, 40}) {
    SCOPED_TRACE(page_height);
    LayOutPaged("<style>body { margin: 0 } p { margin: 0 }</style><p>" + lines, page_height,
                page_height);
    const int32_t per_page = page_height / 13;
    const std::vector<Page> pages = Pages();
    ASSERT_EQ(pages.size(), static_cast<size_t>((kLines + per_page - 1) / per_page));
    for (size_t i = 0; i < pages.size(); ++i)
      EXPECT_EQ(pages[i].top, static_cast<int32_t>(i) * page_height) << i;
    for (int32_t i = 0; i < kLines; ++i) {
      EXPECT_EQ(Box(("l" + std::to_string(i)).c_str()).y,
                i / per_page * page_height + i % per_page * 13)
          << i;
    }
  }
}

// A break asked for where the page holds nothing yet opens no page: not
// above the first block, however deep it lies or whatever margins stand
// above it, nor a second time where one break already ended the page
// above. Left and right break only to reach their side (the first page is
// a right one). The 50 px view would let an empty page end at 50.
TEST_F(PagedLayoutTest, ABreakAtTheTopOfAPageThatHoldsNothingOpensNoPage) {
  struct Case {
    const char* name;
    const char* body;
    int32_t top;
    std::vector<Page> pages;
  };
  const Case cases[] = {
      {"the first block",
       "<p id=a style='page-break-before: always'></p>",
       0,
       {{0, 320, PAGE_OPEN}}},
      {"below the body's margin",
       "<body style='margin: 8px'><p id=a style='page-break-before: always'></p>",
       8,
       {{0, 320, PAGE_OPEN}}},
      {"below its own margin",
       "<p id=a style='page-break-before: always; margin-top: 20px'></p>",
       20,
       {{0, 320, PAGE_OPEN}}},
      {"the first block of the first block",
       "<div><div><p id=a style='page-break-before: always'></p></div></div>",
       0,
       {{0, 320, PAGE_OPEN}}},
      {"right on the first page",
       "<p id=a style='page-break-before: right'></p>",
       0,
       {{0, 320, PAGE_OPEN}}},
      {"left on the first page",
       "<p id=a style='page-break-before: left'></p>",
       50,
       {{0, 50, 49}, {50, 320, PAGE_OPEN}}},
      {"after a break after",
       "<p style='page-break-after: always'></p><p id=a style='page-break-before: always'></p>",
       100,
       {{0, 100, 99}, {100, 320, PAGE_OPEN}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayOutPaged(std::string("<style>body { margin: 0 } p { margin: 0; height: 100px }</style>") +
                    c.body + "<p id=b></p>",
                320, 50);
    EXPECT_EQ(Box("a").y, c.top);
    EXPECT_EQ(Box("b").y, c.top + 100);
    EXPECT_EQ(Pages(), c.pages);
  }
}
