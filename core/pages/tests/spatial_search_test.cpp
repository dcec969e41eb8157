// Keypad moves over laid-out pages: the filters judge the page's own
// elements, and the search walks the boxes that layout placed to find the
// element a move goes to.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/layout/testing/geometry_harness.h"
#include "core/pages/spatial/layout_spatial_document.h"
#include "core/pages/spatial/navigation_filter.h"
#include "core/pages/spatial/navigation_search.h"
#include "core/pages/spatial/spatial_navigator.h"
#include "core/pages/testing/laid_out_page_fixture.h"

namespace {

std::string IdOf(const MarkupNode* element) {
  std::string out;
  for (const uni_char* id = element ? element->GetIdValue() : nullptr; id && *id; ++id) {
    out += static_cast<char>(*id);
  }
  return out;
}

// The forms layer gives inputs, selects and text areas their control
// objects; the page here has none of its own.
class ControlFacts : public MarkupElementFacts {
 public:
  bool HasControlObject(MarkupNode* element) override {
    if (element->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
    const int32_t type = element->Type();
    return type == HTML_ELEMENT_INPUT || type == HTML_ELEMENT_SELECT ||
           type == HTML_ELEMENT_TEXTAREA;
  }
};

class SpatialPageTest : public LaidOutPageFixture {
 protected:
  void Load(const std::string& body) {
    LoadBody(body, "h2{display:block;margin:0;padding:0;border:0}");
  }

  NavRect RectOf(const std::string& id) {
    for (const geometry_testing::ElementBox& box : harness_->Boxes()) {
      if (box.id == id) return NavRect{box.x, box.y, box.x + box.width, box.y + box.height};
    }
    ADD_FAILURE() << "no box for " << id;
    return {};
  }

  // The search from the element (or, without one, from the top of the
  // view) in the direction, over the visible 800 x 600.
  std::unique_ptr<NavigationSearch> Search(const std::string& from, int32_t direction,
                                           uint32_t mask = NAV_FILTER_DEFAULT,
                                           bool narrowing = true) {
    EXPECT_EQ(NavigationFilter::Create(mask, &filter_), STATUS_OK);
    NavigationSearch::Setup setup;
    setup.searchArea = NavRect{0, 0, 799, 599};
    setup.visibleArea = setup.searchArea;
    setup.direction = direction;
    setup.filter = filter_.get();
    setup.facts = &facts_;
    if (!from.empty()) {
      setup.startElement = Element(from);
      setup.startArea = RectOf(from);
    } else {
      setup.startArea = setup.visibleArea;
    }
    auto search = std::make_unique<NavigationSearch>(harness_->Page(), setup);
    if (!narrowing) search->narrowOff = 1;
    EXPECT_EQ(search->Run(harness_->Document()->Root()), 0);
    return search;
  }

  std::string Next(const std::string& from, int32_t direction, uint32_t mask = NAV_FILTER_DEFAULT) {
    return IdOf(Search(from, direction, mask)->bestCandidate);
  }

  ControlFacts facts_;
  Own<NavigationFilter> filter_;
};

// A block placed at (x, y) in the page's flow: its left margin gives x, and
// its top margin (negative where it goes up) the distance from the bottom
// of the block before it.
struct Placed {
  std::string tag;
  std::string id;
  int32_t x, y, w, h;
  std::string extra = "";  // more style
  std::string attributes = "";
  std::string inside = "";
};

std::string Blocks(const std::vector<Placed>& blocks) {
  std::string out;
  int32_t bottom = 0;
  for (const Placed& b : blocks) {
    out += "<" + b.tag + " id=" + b.id + " " + b.attributes +
           " style='display:block;margin:0;margin-left:" + std::to_string(b.x) +
           "px;margin-top:" + std::to_string(b.y - bottom) + "px;width:" + std::to_string(b.w) +
           "px;height:" + std::to_string(b.h) + "px" + b.extra + "'>" + b.inside + "</" + b.tag +
           ">";
    bottom = b.y + b.h;
  }
  return out;
}

Placed Link(const char* id, int32_t x, int32_t y, int32_t w, int32_t h, std::string extra = "") {
  return Placed{"a", id, x, y, w, h, std::move(extra), std::string("href='/") + id + "'"};
}

// The fixture of the scoring rows: start at (100, 100) 80 x 20.
const std::vector<Placed> kFour = {Link("above", 100, 40, 80, 20),  Link("start", 100, 100, 80, 20),
                                   Link("right", 200, 100, 60, 20), Link("left", 20, 100, 60, 20),
                                   Link("aside", 220, 140, 40, 20), Link("below", 100, 150, 80, 20)};

TEST_F(SpatialPageTest, EachDirectionGoesToTheBestScoredBox) {
  Load(Blocks(kFour));
  for (const Placed& b : kFour) {
    ASSERT_EQ(RectOf(b.id), (NavRect{b.x, b.y, b.x + b.w, b.y + b.h})) << b.id;
  }
  ASSERT_EQ(RectOf("start"), (NavRect{100, 100, 180, 120}));
  struct Row {
    int32_t direction;
    const char* expected;
    int64_t score;
  } rows[] = {
      // below 90,000 against aside 1,960,150.
      {NAV_DIRECTION_DOWN, "below", 90000},
      // right 40,000 against aside 2,590,200.
      {NAV_DIRECTION_RIGHT, "right", 40000},
      // left: turned start (100, -180, 20, 80), left (100, -80, 20, 60): dy 200.
      {NAV_DIRECTION_LEFT, "left", 40000},
      // above: turned start (-180, -120, 80, 20), above (-180, -60, 80, 20): dy 400.
      {NAV_DIRECTION_UP, "above", 160000},
  };
  for (const Row& row : rows) {
    auto search = Search("start", row.direction);
    EXPECT_EQ(IdOf(search->bestCandidate), row.expected) << row.direction;
    EXPECT_EQ(search->scorer.GetBestScore(), row.score) << row.direction;
  }
}

TEST_F(SpatialPageTest, NarrowingJudgesFewerBoxesAndFindsTheSame) {
  std::vector<Placed> blocks = {Link("start", 100, 0, 80, 20)};
  for (int32_t i = 1; i <= 25; ++i) {
    blocks.push_back(Link(("l" + std::to_string(i)).c_str(), 100, 22 * i, 80, 20));
  }
  Load(Blocks(blocks));
  auto narrowed = Search("start", NAV_DIRECTION_DOWN);
  auto full = Search("start", NAV_DIRECTION_DOWN, NAV_FILTER_DEFAULT, false);
  EXPECT_EQ(IdOf(narrowed->bestCandidate), "l1");
  EXPECT_EQ(IdOf(full->bestCandidate), "l1");
  EXPECT_LT(narrowed->judged, full->judged);
}

TEST_F(SpatialPageTest, AFallbackIsTakenOnlyWhenNothingLiesInTheDirection) {
  // Far to the side and only a little lower: not in the direction.
  Load(Blocks({Link("start", 100, 100, 80, 20), Link("far", 500, 130, 40, 20)}));
  auto search = Search("start", NAV_DIRECTION_DOWN);
  EXPECT_EQ(IdOf(search->bestCandidate), "far");
  EXPECT_EQ(IdOf(search->fallbackCandidate), "far");
  Load(Blocks({Link("start", 100, 100, 80, 20), Link("far", 500, 130, 40, 20),
               Link("low", 100, 400, 80, 20)}));
  EXPECT_EQ(Next("start", NAV_DIRECTION_DOWN), "low");
}

TEST_F(SpatialPageTest, WithoutAStartTheMoveBeginsAtTheEdgeOfTheView) {
  Load(Blocks(kFour));
  // Down from the top edge of the view: the highest element first.
  EXPECT_EQ(Next("", NAV_DIRECTION_DOWN), "above");
}

TEST_F(SpatialPageTest, HiddenBoxesAndElementsTheFilterRefusesAreNoCandidates) {
  Load(Blocks({Link("start", 100, 100, 80, 20), Link("hidden", 100, 130, 80, 20, ";visibility:hidden"),
               Placed{"p", "para", 100, 160, 80, 20, "", "", "text"}, Link("low", 100, 300, 80, 20)}));
  EXPECT_EQ(Next("start", NAV_DIRECTION_DOWN), "low");
  // The paragraph filter takes the p and nothing else.
  EXPECT_EQ(Next("start", NAV_DIRECTION_DOWN, NAV_FILTER_PARAGRAPHS), "para");
}

TEST_F(SpatialPageTest, AScrollContainerIsOneCandidateUnlessSearchedInside) {
  Load(Blocks({Link("start", 100, 0, 80, 20),
               Placed{"div", "box", 100, 100, 200, 60, ";overflow:scroll", "",
                      "<a href='/in' id=in style='display:block;height:20px'>in</a>"
                      "<div style='height:400px'></div>"}}));
  auto outside = Search("start", NAV_DIRECTION_DOWN);
  EXPECT_EQ(IdOf(outside->bestCandidate), "box");
  EXPECT_EQ(IdOf(outside->rememberResult), "box");

  // Remembered, it is walked into and its own links are judged.
  ASSERT_EQ(NavigationFilter::Create(NAV_FILTER_DEFAULT, &filter_), STATUS_OK);
  NavigationSearch::Setup setup;
  setup.searchArea = RectOf("box");
  setup.visibleArea = setup.searchArea;
  setup.direction = NAV_DIRECTION_DOWN;
  setup.filter = filter_.get();
  setup.facts = &facts_;
  // The highlight lies outside the container: no start element.
  setup.startArea = RectOf("box");
  setup.rememberedElement = Element("box");
  NavigationSearch inside(harness_->Page(), setup);
  ASSERT_EQ(inside.Run(harness_->Document()->Root()), 0);
  EXPECT_TRUE(inside.passedRemembered);
  EXPECT_EQ(IdOf(inside.bestCandidate), "in");
}

TEST_F(SpatialPageTest, ANavValueOnTheStartGoesToItsTargetWhereverItLies) {
  std::vector<Placed> blocks = kFour;
  blocks[1].extra = ";nav-down:#above";
  Load(Blocks(blocks));
  auto search = Search("start", NAV_DIRECTION_DOWN);
  EXPECT_EQ(IdOf(search->namedTarget), "above");
  EXPECT_EQ(search->bestCandidate, nullptr);
  // Other directions score as ever.
  EXPECT_EQ(Next("start", NAV_DIRECTION_RIGHT), "right");
  // A target that is not there leaves the move to the scores.
  blocks[1].extra = ";nav-down:#nowhere";
  Load(Blocks(blocks));
  search = Search("start", NAV_DIRECTION_DOWN);
  EXPECT_EQ(search->namedTarget, nullptr);
  EXPECT_EQ(IdOf(search->bestCandidate), "below");
}

TEST_F(SpatialPageTest, AnElementInsideTheStartWinsOverEverythingOutside) {
  Load(Blocks({Placed{"div", "start", 100, 100, 200, 100, "", "tabindex=0",
                      "<a href='/in' id=in style='display:block;margin:30px 0 0 40px;width:50px;"
                      "height:20px'></a>"},
               Link("near", 100, 205, 200, 20)}));
  auto search = Search("start", NAV_DIRECTION_DOWN);
  EXPECT_EQ(IdOf(search->bestCandidate), "in");
  EXPECT_EQ(search->scorer.GetBestScore(), NAV_SCORE_INSIDE);
}

TEST_F(SpatialPageTest, TheAreasOfAnImageMapAreScoredOnTheImage) {
  // A 200 x 100 BMP: the header's size fields are all layout reads.
  std::string bmp(54, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[18] = static_cast<char>(200);
  bmp[22] = static_cast<char>(100);
  harness_->SetImages({{"i.bmp", bmp}});
  Load(Blocks({Link("start", 100, 0, 80, 20),
               Placed{"img", "img", 100, 100, 200, 100, "", "src=i.bmp usemap=#m"}}) +
       "<map name=m id=m><area id=whole shape=default href='/w'>"
       "<area id=small shape=rect coords='10,20,5,40' href='/s'></map>");
  const NavRect image = RectOf("img");
  ASSERT_EQ(image, (NavRect{100, 100, 300, 200}));
  // From the whole image's area (its rectangle is the image's), the small
  // one lies inside: left 5, right 10, top 20, bottom 40 on the image.
  ASSERT_EQ(NavigationFilter::Create(NAV_FILTER_DEFAULT, &filter_), STATUS_OK);
  NavigationSearch::Setup setup;
  setup.searchArea = NavRect{0, 0, 799, 599};
  setup.visibleArea = setup.searchArea;
  setup.direction = NAV_DIRECTION_DOWN;
  setup.filter = filter_.get();
  setup.facts = &facts_;
  setup.startElement = Element("whole");
  setup.startArea = image;
  NavigationSearch search(harness_->Page(), setup);
  ASSERT_EQ(search.Run(harness_->Document()->Root()), 0);
  EXPECT_EQ(IdOf(search.bestCandidate), "small");
  EXPECT_EQ(search.bestRect, (NavRect{105, 120, 110, 140}));
  EXPECT_EQ(search.scorer.GetBestScore(), NAV_SCORE_INSIDE);
  // From the link above, moving down reaches the image's top before any
  // area inside it.
  EXPECT_EQ(Next("start", NAV_DIRECTION_DOWN), "whole");
}

// The SVG side's answers: two focusable shapes inside any svg it is asked
// about, and a fixed next element from an SVG start.
class SvgDouble : public SpatialSvgService {
 public:
  bool FindNextInDirection(MarkupNode* start, int32_t, int32_t mode, MarkupNode** found,
                           int32_t* x, int32_t* y, int32_t* w, int32_t* h) override {
    modes.push_back(mode);
    if (!next) return false;
    *found = start == next ? start : next;
    *x = 100;
    *y = 400;
    *w = 10;
    *h = 10;
    return true;
  }
  void ListFocusable(MarkupNode* svg, const NavRect& area, SvgCandidateSink* sink) override {
    asked = svg;
    listed = area;
    sink->AddCandidate(first, NavRect{svg_left + 10, area.top + 50, svg_left + 30, area.top + 60});
    sink->AddCandidate(second, NavRect{svg_left + 10, area.top + 5, svg_left + 30, area.top + 15});
  }
  MarkupNode* first = nullptr;
  MarkupNode* second = nullptr;
  MarkupNode* next = nullptr;
  int32_t svg_left = 0;
  MarkupNode* asked = nullptr;
  NavRect listed;
  std::vector<int32_t> modes;
};

TEST_F(SpatialPageTest, SvgContentIsSearchedThroughTheSvgSide) {
  Load(Blocks({Link("start", 100, 0, 80, 20)}) +
       "<svg id=pic style='display:block;margin-left:100px;margin-top:80px;width:200px;"
       "height:100px'></svg>" + Blocks({Link("after", 100, 300, 80, 20)}) +
       "<span id=s1></span><span id=s2></span>");
  MarkupNode* svg = Element("pic");
  ASSERT_NE(svg, nullptr);
  ASSERT_NE(svg->GetLayoutBox(), nullptr);
  // The page parser knows no foreign content: the element laid out as a
  // block is made the SVG root an SVG document would have.
  svg->SetType(SVG_ELEMENT_SVG);
  svg->SetNamespaceIndex(XML_NS_INDEX_SVG);
  SvgDouble side;
  // Two spans stand for the shapes the SVG side lists.
  side.first = Element("s1");
  side.second = Element("s2");
  side.svg_left = RectOf("pic").left;
  ASSERT_EQ(NavigationFilter::Create(NAV_FILTER_DEFAULT, &filter_), STATUS_OK);
  NavigationSearch::Setup setup;
  setup.searchArea = NavRect{0, 0, 799, 599};
  setup.visibleArea = setup.searchArea;
  setup.direction = NAV_DIRECTION_DOWN;
  setup.filter = filter_.get();
  setup.facts = &facts_;
  setup.startElement = Element("start");
  setup.startArea = RectOf("start");
  setup.svg = &side;
  NavigationSearch search(harness_->Page(), setup);
  ASSERT_EQ(search.Run(harness_->Document()->Root()), 0);
  // The listed shape nearer the start wins over the link further down.
  EXPECT_EQ(search.bestCandidate, side.second);
  EXPECT_EQ(side.asked, svg);
  EXPECT_EQ(side.listed.top, RectOf("pic").top);
  EXPECT_TRUE(side.modes.empty());

  // From an SVG start the SVG side names the next element at once.
  MarkupNode* shape = Element("s1");
  shape->SetType(SVG_ELEMENT_SVG + 1);
  shape->SetNamespaceIndex(XML_NS_INDEX_SVG);
  side.next = Element("after");
  setup.startElement = shape;
  setup.startArea = NavRect{110, 150, 130, 160};
  setup.svgNavigationFlag = false;
  NavigationSearch from_svg(harness_->Page(), setup);
  ASSERT_EQ(from_svg.Run(harness_->Document()->Root()), 0);
  EXPECT_EQ(side.modes, (std::vector<int32_t>{2}));
  EXPECT_EQ(from_svg.bestRect, (NavRect{100, 400, 109, 409}));
}

TEST_F(SpatialPageTest, TheFiltersTellElementsApart) {
  Load(
      "<h2 id=h>Title</h2><p id=p>words</p>"
      "<a id=mail href='MAILTO:x@example.com'>mail</a><a id=tel href='Tel:123'>call</a>"
      "<a id=plain href='/x'>link</a><img id=img>"
      "<select id=dead><option disabled>a</option><option disabled>b</option></select>"
      "<select id=live><option disabled>a</option><option>b</option></select>"
      "<input id=submit type=submit><input id=off type=submit disabled>"
      "<fieldset disabled><button id=fenced>b</button></fieldset>"
      "<div id=click onclick='x()'>press</div><div id=tab tabindex=0>tab</div>"
      "<span id=span>s</span>");
  struct Row {
    const char* id;
    bool by_default;   // 1
    bool headings_or_paragraphs;  // 6
    bool controls_or_links;       // 24
    bool non_links;               // 64
  } rows[] = {
      {"h", false, true, false, true},       {"p", false, true, false, true},
      {"mail", true, false, true, false},    {"tel", true, false, true, false},
      {"plain", true, false, true, false},   {"img", true, false, false, true},
      {"dead", true, false, false, true},    {"live", true, false, true, true},
      {"submit", true, false, true, true},   {"off", false, false, false, true},
      {"fenced", false, false, false, true}, {"click", true, false, false, true},
      {"tab", true, false, false, true},     {"span", false, false, false, true},
  };
  Own<NavigationFilter> by_default, six, twenty_four, non_links;
  ASSERT_EQ(NavigationFilter::Create(1, &by_default), STATUS_OK);
  ASSERT_EQ(NavigationFilter::Create(6, &six), STATUS_OK);
  ASSERT_EQ(NavigationFilter::Create(24, &twenty_four), STATUS_OK);
  ASSERT_EQ(NavigationFilter::Create(64, &non_links), STATUS_OK);
  EXPECT_TRUE(by_default->FirstFlag());
  EXPECT_EQ(std::u16string(by_default->GetName()), u"Picker mode filter");
  EXPECT_FALSE(six->FirstFlag());
  EXPECT_EQ(six->GetName(), nullptr);
  for (const Row& row : rows) {
    MarkupNode* element = Element(row.id);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(by_default->Accept(element, &facts_), row.by_default) << row.id;
    EXPECT_EQ(six->Accept(element, &facts_), row.headings_or_paragraphs) << row.id;
    EXPECT_EQ(twenty_four->Accept(element, &facts_), row.controls_or_links) << row.id;
    EXPECT_EQ(non_links->Accept(element, &facts_), row.non_links) << row.id;
  }
  // Text inside a link is a link through its ancestor.
  MarkupNode* text = Element("plain")->FirstChildNode();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(IsNavigationLink(text));
}

TEST_F(SpatialPageTest, TheCurrentElementFlagsSayWhatItIs) {
  Load("<a id=a href='/x' onclick='f()'>l</a><img id=img>"
       "<input id=text><input id=box type=checkbox><input id=radio type=radio>"
       "<select id=sel><option>o</option></select><textarea id=area></textarea>"
       "<input id=pw type=password><input id=button type=button><span id=span>s</span>");
  struct Row {
    const char* id;
    uint32_t flags;
  } rows[] = {
      {"a", NAV_FLAG_LINK | NAV_FLAG_HANDLER | NAV_FLAG_TAB_STOP},
      {"img", NAV_FLAG_IMAGE | NAV_FLAG_TAB_STOP},
      {"text", NAV_FLAG_FORM_CONTROL | 0x1000 | NAV_FLAG_TAB_STOP},
      {"box", NAV_FLAG_FORM_CONTROL | 0x4000 | NAV_FLAG_TAB_STOP},
      {"radio", NAV_FLAG_FORM_CONTROL | 0x8000 | NAV_FLAG_TAB_STOP},
      {"sel", NAV_FLAG_FORM_CONTROL | 0x400 | NAV_FLAG_TAB_STOP},
      {"area", NAV_FLAG_FORM_CONTROL | 0x800 | NAV_FLAG_TAB_STOP},
      {"pw", NAV_FLAG_FORM_CONTROL | 0x2000 | NAV_FLAG_TAB_STOP},
      {"button", NAV_FLAG_FORM_CONTROL | 0x200000 | NAV_FLAG_TAB_STOP},
      {"span", NAV_FLAG_TAB_STOP},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GetCurrentElementFlags(Element(row.id), &facts_), row.flags) << row.id;
  }
  EXPECT_EQ(GetCurrentElementFlags(nullptr, &facts_), 0u);
}

// The harness's page as a window's only document: a view of 800 x 600
// over it, scrolled by the moves, its highlight kept here.
class HarnessDocument : public LayoutSpatialDocument {
 public:
  HarnessDocument(geometry_testing::GeometryHarness* harness, int32_t content_height)
      : LayoutSpatialDocument(harness->Page(), harness->Document()->Root()),
        contentHeight(content_height) {}
  bool IsFrameset() override { return false; }
  NavRect GetVisibleArea() override { return NavRect{0, scrollY, 799, scrollY + 599}; }
  bool ScrollBy(int32_t, int32_t dy) override {
    const int32_t y = std::clamp(scrollY + dy, 0, std::max(0, contentHeight - 600));
    const bool moved = y != scrollY;
    scrollY = y;
    return moved;
  }
  SpatialFrame* GetInlineFrame(MarkupNode*) override { return nullptr; }
  int32_t CountFrames() override { return 0; }
  SpatialFrame* GetFrame(int32_t) override { return nullptr; }
  MarkupNode* GetCurrentElement() override { return current; }
  void SetFocusedElement(MarkupNode* element) override { current = element; }
  Status HighlightElement(MarkupNode* element, bool) override {
    current = element;
    return STATUS_OK;
  }
  void ClearHighlight() override { current = nullptr; }
  void ClearSelection() override {}
  void TakeInputFocus(int32_t) override {}
  void PageScrollContainer(MarkupNode*, int32_t, int32_t*, int32_t*) override {}

  int32_t contentHeight;
  int32_t scrollY = 0;
  MarkupNode* current = nullptr;
};

class OneDocumentWindow : public SpatialWindow {
 public:
  explicit OneDocumentWindow(SpatialDocument* top) : top_(top) {}
  SpatialDocument* GetTopDocument() override { return top_; }
  SpatialDocument* GetActiveFrameDocument() override { return nullptr; }
  void SetActiveDocument(SpatialDocument*) override {}
  bool LaysOutFramesInParent() override { return false; }
  void HighlightMoved() override {}
  void HighlightGone() override {}
  void PassFocusOut(int32_t) override {}

 private:
  SpatialDocument* top_;
};

TEST_F(SpatialPageTest, TheNavigatorMovesOverTheLaidOutPage) {
  std::vector<Placed> blocks = kFour;
  blocks.push_back(Link("far", 100, 850, 80, 20));
  Load(Blocks(blocks));
  HarnessDocument page(harness_.get(), 1000);
  OneDocumentWindow window(&page);
  SpatialNavigator navigator(&window, &facts_);
  ASSERT_EQ(navigator.Init(), STATUS_OK);
  // From the top of the view, then round the start.
  EXPECT_EQ(navigator.Move(NAV_DIRECTION_DOWN, nullptr, false), 1);
  EXPECT_EQ(IdOf(page.current), "above");
  page.current = Element("start");
  EXPECT_EQ(navigator.Move(NAV_DIRECTION_RIGHT, nullptr, false), 1);
  EXPECT_EQ(IdOf(page.current), "right");
  EXPECT_EQ(navigator.Move(NAV_DIRECTION_LEFT, nullptr, false), 1);
  EXPECT_EQ(IdOf(page.current), "start");
  EXPECT_EQ(navigator.Move(NAV_DIRECTION_DOWN, nullptr, false), 1);
  EXPECT_EQ(IdOf(page.current), "below");
  // The link far down is out of view: the page scrolls by half a view and
  // the next move reaches it.
  EXPECT_EQ(navigator.Move(NAV_DIRECTION_DOWN, nullptr, true), 1);
  EXPECT_EQ(IdOf(page.current), "below");
  EXPECT_EQ(page.scrollY, 300);
  EXPECT_EQ(navigator.Move(NAV_DIRECTION_DOWN, nullptr, true), 1);
  EXPECT_EQ(IdOf(page.current), "far");
}

TEST_F(SpatialPageTest, AStartOverSeveralLinesIsTheUnionOfItsFragments) {
  Load("<div id=col style='width:120px'>aaaa <a id=wrap href='/w'>bbbb cccc dddd eeee</a> "
       "ffff</div>");
  HarnessDocument page(harness_.get(), 600);
  NavRect rect;
  bool joined = false;
  ASSERT_TRUE(page.GetElementRect(Element("wrap"), NavRect{0, 0, 799, 599}, &rect, &joined));
  EXPECT_TRUE(joined);
  // Over two lines or more, and inside the column.
  EXPECT_GE(rect.bottom - rect.top, 40);
  EXPECT_LE(rect.right, 120);
  // Outside the area nothing is joined.
  EXPECT_FALSE(page.GetElementRect(Element("wrap"), NavRect{0, 300, 799, 599}, &rect, &joined));
}

}  // namespace
