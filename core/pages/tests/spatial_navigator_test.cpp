// Keypad moves across a window's documents: the frame stack climbs out of
// frames, steps to the neighbouring frameset frame, enters inline frames,
// scrolls when nothing more lies in the direction, and puts everything
// back when a move fails. The documents here answer their searches from a
// list of element rectangles with the real scorer; the search over laid-out
// boxes has tests of its own.
#include "core/pages/spatial/spatial_navigator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/pages/spatial/navigation_search.h"

namespace {

// Elements are told apart by address alone; nothing here reads them.
char g_tokens[64];
// n must stay within 0 to 63, the size of g_tokens. El(63) serves as the root of each document, so
// tests number their elements from the low end.
MarkupNode* El(int n) { return reinterpret_cast<MarkupNode*>(&g_tokens[n]); }

class FakeFrame;

// A page reduced to rectangles, in the document's own coordinates, and a vertical scroll position.
// Search and GetElementRect read the same list, so a test changes what the navigator finds by
// changing elements, scrollY or the frame tables.
class FakeDocument : public SpatialDocument {
 public:
  // Without a content height the content is as tall as the view, and the document cannot scroll.
  FakeDocument(std::string name, int32_t width, int32_t height, int32_t content_height = 0)
      : name(std::move(name)), width(width), height(height),
        contentHeight(content_height ? content_height : height) {}

  bool IsFrameset() override { return frameset; }
  MarkupNode* GetRoot() override { return hasTree ? El(63) : nullptr; }
  NavRect GetVisibleArea() override {
    // Right and bottom are inclusive here: an 800 by 600 view at scroll 0 is 0,0 to 799,599, and
    // at scroll 300 it covers rows 300 to 899.
    return NavRect{scrollX, scrollY, scrollX + width - 1, scrollY + height - 1};
  }
  bool ScrollBy(int32_t dx, int32_t dy) override {
    // Both limits are 0, so the document never scrolls sideways.
    const int32_t x = std::clamp(scrollX + dx, 0, 0);
    // The furthest scroll is the content below one view: 2000 high content in a 600 high view
    // stops at 1400. At either end nothing changes and the answer is false, which tells the caller
    // that this document could not scroll.
    const int32_t y = std::clamp(scrollY + dy, 0, std::max(0, contentHeight - height));
    const bool moved = x != scrollX || y != scrollY;
    scrollX = x;
    scrollY = y;
    return moved;
  }
  int32_t Search(const NavigationSearch::Setup& setup, SpatialSearchResult* out) override {
    ++searches;
    NavigationScorer scorer;
    NavRect start = setup.startArea;
    // With no element to start from, the start area shrinks to a thin strip at the edge the move
    // comes from. Moving down in a view of rows 0 to 599 starts from rows 0 to 1, so the elements
    // in view lie beyond the start rather than inside it.
    if (!setup.startElement) {
      if (setup.direction == NAV_DIRECTION_DOWN) start.bottom = start.top + 1;
      if (setup.direction == NAV_DIRECTION_UP) start.top = start.bottom - 1;
      if (setup.direction == NAV_DIRECTION_RIGHT) start.right = start.left + 1;
      if (setup.direction == NAV_DIRECTION_LEFT) start.left = start.right - 1;
    }
    scorer.Init(start, setup.direction, setup.startElement != nullptr, setup.startIsUnion);
    const NavRect& a = setup.searchArea;
    MarkupNode* fallback = nullptr;
    NavRect fallback_rect;
    for (const auto& [element, rect] : elements) {
      if (element == setup.startElement) continue;
      // An element that only touches or partly overlaps the search area still counts as a
      // candidate; one wholly outside is not scored at all.
      if (rect.right < a.left || rect.left > a.right || rect.bottom < a.top || rect.top > a.bottom) {
        continue;
      }
      const int32_t answer = scorer.Consider(rect);
      // The scorer remembers its best score, so each BEST answer beats the ones before and the
      // last one written is the winner. Equal scores keep the element listed first.
      if (answer == NAV_CONSIDER_BEST) {
        out->best = element;
        out->bestRect = rect;
      } else if (answer == NAV_CONSIDER_FALLBACK) {
        fallback = element;
        fallback_rect = rect;
      }
    }
    // A fallback is used only when no element lay properly in the direction. It is held apart
    // until the loop ends because a better candidate may still follow it in the list.
    if (!out->best && fallback) {
      out->best = fallback;
      out->bestRect = fallback_rect;
    }
    // The return value is 0 whether or not something was found; the result is told by out->best
    // alone.
    return 0;
  }
  // Answers false, leaving out untouched, both for an unknown element and for one outside the
  // area. A highlight that has been scrolled away therefore has no rectangle.
  bool GetElementRect(MarkupNode* element, const NavRect& area, NavRect* out, bool*) override {
    for (const auto& [at, rect] : elements) {
      if (at != element) continue;
      if (rect.right < area.left || rect.left > area.right || rect.bottom < area.top ||
          rect.top > area.bottom) {
        return false;
      }
      *out = rect;
      return true;
    }
    return false;
  }
  // Defined after FakeFrame, since turning a FakeFrame pointer into a SpatialFrame pointer needs
  // the complete class.
  SpatialFrame* GetInlineFrame(MarkupNode* element) override;
  int32_t CountFrames() override { return static_cast<int32_t>(frames.size()); }
  SpatialFrame* GetFrame(int32_t index) override;
  MarkupNode* GetCurrentElement() override { return current; }
  void SetFocusedElement(MarkupNode* element) override { current = element; }
  Status HighlightElement(MarkupNode* element, bool) override {
    current = element;
    highlights.push_back(element);
    return STATUS_OK;
  }
  void ClearHighlight() override { current = nullptr; }
  void ClearSelection() override {}
  void TakeInputFocus(int32_t) override {}
  void PageScrollContainer(MarkupNode* container, int32_t, int32_t*, int32_t* dy) override {
    if (!containerDy) return;
    pagedContainers.push_back(container);
    *dy = containerDy;
  }

  std::string name;
  bool frameset = false;
  bool hasTree = true;
  // What a scroll container paged by the navigator moves; 0 cannot move.
  int32_t containerDy = 0;
  std::vector<MarkupNode*> pagedContainers;
  int32_t width, height, contentHeight;
  int32_t scrollX = 0, scrollY = 0;
  std::vector<std::pair<MarkupNode*, NavRect>> elements;
  std::vector<FakeFrame*> frames;
  std::map<MarkupNode*, FakeFrame*> inlineFrames;
  MarkupNode* current = nullptr;
  std::vector<MarkupNode*> highlights;
  int32_t searches = 0;
};

// Borrows its document and element, so both must outlive it. The element is the one holding an
// inline frame in the parent and is null for frameset frames; a null document makes a frame that
// cannot be entered.
class FakeFrame : public SpatialFrame {
 public:
  FakeFrame(FakeDocument* document, NavRect rect, MarkupNode* element = nullptr)
      : document(document), rect(rect), element(element) {}
  SpatialDocument* GetDocument() override { return document; }
  MarkupNode* GetElement() override { return element; }
  bool HasView() override { return true; }
  NavRect GetAbsoluteRect() override { return rect; }
  FakeDocument* document;
  NavRect rect;
  MarkupNode* element;
};

SpatialFrame* FakeDocument::GetInlineFrame(MarkupNode* element) {
  auto found = inlineFrames.find(element);
  return found == inlineFrames.end() ? nullptr : found->second;
}
// There is no bounds check: index must be below CountFrames().
SpatialFrame* FakeDocument::GetFrame(int32_t index) { return frames[index]; }

class FakeWindow : public SpatialWindow {
 public:
  SpatialDocument* GetTopDocument() override { return top; }
  SpatialDocument* GetActiveFrameDocument() override { return active; }
  void SetActiveDocument(SpatialDocument* document) override {
    // The top document is stored as null, so a test that expects active to be null expects the
    // move to have ended in the top document.
    active = document == top ? nullptr : static_cast<FakeDocument*>(document);
  }
  bool LaysOutFramesInParent() override { return false; }
  void HighlightMoved() override { ++moved; }
  void HighlightGone() override { ++gone; }
  void PassFocusOut(int32_t direction) override { passedOut.push_back(direction); }

  FakeDocument* top = nullptr;
  FakeDocument* active = nullptr;
  int32_t moved = 0;
  int32_t gone = 0;
  std::vector<int32_t> passedOut;
};

NavRect Box(int32_t x, int32_t y, int32_t w, int32_t h) { return NavRect{x, y, x + w, y + h}; }

class SpatialNavigatorTest : public CoreFixture {
 protected:
  // Replaces any earlier navigator, so a test can start afresh on another page. window_ itself
  // keeps its counters and its active document from one call to the next.
  void Start(FakeDocument* top) {
    window_.top = top;
    navigator_ = std::make_unique<SpatialNavigator>(&window_, &facts_);
    ASSERT_EQ(navigator_->Init(), STATUS_OK);
  }

  FakeWindow window_;
  MarkupElementFacts facts_;
  std::unique_ptr<SpatialNavigator> navigator_;
};

TEST_F(SpatialNavigatorTest, MovingDownPastTheLastVisibleLinkScrollsHalfAViewAndThenFindsMore) {
  // The view shows rows 0 to 599, so El(3) at row 700 is out of reach until the page has scrolled.
  FakeDocument page("page", 800, 600, 2000);
  page.elements = {{El(1), Box(100, 100, 80, 20)}, {El(2), Box(100, 500, 80, 20)},
                   {El(3), Box(100, 700, 80, 20)}};
  Start(&page);
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, true), 1);
  EXPECT_EQ(page.current, El(1));
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, true), 1);
  EXPECT_EQ(page.current, El(2));
  // Nothing more in view: the page scrolls by 300 and the highlight stays.
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, true), 1);
  EXPECT_EQ(page.scrollY, 300);
  EXPECT_EQ(page.current, El(2));
  // The view now covers rows 300 to 899 and holds El(3) at 700, so the same key that scrolled
  // before now moves the highlight.
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, true), 1);
  EXPECT_EQ(page.current, El(3));
  // Without scrolling, a move that finds nothing fails and changes nothing.
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, false), 0);
  EXPECT_EQ(page.current, El(3));
  EXPECT_EQ(page.scrollY, 300);
  // Four moves answered 1, but only three changed the highlight; the one that merely scrolled does
  // not count.
  EXPECT_EQ(window_.moved, 3);
}

TEST_F(SpatialNavigatorTest, AMoveFromAPointTakesTheBestElementBeyondIt) {
  FakeDocument page("page", 800, 600);
  page.elements = {{El(1), Box(100, 100, 80, 20)}, {El(2), Box(100, 300, 80, 20)}};
  Start(&page);
  // The point lies between the two links, at row 200. El(1) ends at row 120 and is behind the
  // move, though a move down with no start would have taken it first.
  const SpatialPoint point{120, 200};
  EXPECT_EQ(navigator_->Navigate(NAV_DIRECTION_DOWN, &point, false, 0), 1);
  EXPECT_EQ(page.current, El(2));
}

// The left frame fills one half and two frames share the other. Element rectangles are in their
// own frame's coordinates: El(4) at 50,50 in lower appears at 450,350 in the frameset. The
// documents are declared before the frames that point at them, and those pointers mean a Frameset
// must not be copied.
struct Frameset {
  FakeDocument top{"top", 800, 600};
  FakeDocument left{"left", 400, 600};
  FakeDocument upper{"upper", 400, 300};
  FakeDocument lower{"lower", 400, 300};
  FakeFrame leftFrame{&left, Box(0, 0, 400, 600)};
  FakeFrame upperFrame{&upper, Box(400, 0, 400, 300)};
  FakeFrame lowerFrame{&lower, Box(400, 300, 400, 300)};
  Frameset() {
    top.frameset = true;
    top.frames = {&leftFrame, &upperFrame, &lowerFrame};
    left.elements = {{El(1), Box(50, 100, 80, 20)}, {El(2), Box(50, 400, 80, 20)}};
    upper.elements = {{El(3), Box(50, 50, 80, 20)}};
    lower.elements = {{El(4), Box(50, 50, 80, 20)}};
  }
};

TEST_F(SpatialNavigatorTest, ScrollingMovesTheCurrentDocumentOrElseItsParents) {
  Frameset frames;
  frames.top.contentHeight = 1200;
  Start(&frames.top);
  window_.active = &frames.left;
  frames.left.current = El(1);
  // Only run so that the navigator builds its frame stack, which ScrollFrames then climbs; the
  // answer does not matter.
  navigator_->Move(NAV_DIRECTION_DOWN, nullptr, false);
  // The frame cannot scroll; its frameset can.
  EXPECT_EQ(navigator_->ScrollFrames(NAV_DIRECTION_DOWN, 100), 1);
  EXPECT_EQ(frames.top.scrollY, 100);
  EXPECT_EQ(frames.left.scrollY, 0);
  // 45 is not one of the four directions, so nothing scrolls.
  EXPECT_EQ(navigator_->ScrollFrames(45, 100), 0);
  // A step percent given with a move replaces both.
  FakeDocument page("page", 800, 600, 5000);
  Start(&page);
  // 25 percent of the 600 high view is 150.
  EXPECT_EQ(navigator_->Navigate(NAV_DIRECTION_DOWN, nullptr, true, 25), 1);
  EXPECT_EQ(page.scrollY, 150);
  // A percent of 0 leaves the earlier 25 in force: the page moves another 150 to 300. Going back
  // to half a view would have ended at 450.
  EXPECT_EQ(navigator_->Navigate(NAV_DIRECTION_DOWN, nullptr, true, 0), 1);
  EXPECT_EQ(page.scrollY, 300);
}

TEST_F(SpatialNavigatorTest, ALoadedPageGetsItsFirstElementOnlyWhenAskedAndNothingHasFocus) {
  FakeDocument page("page", 800, 600);
  page.elements = {{El(1), Box(100, 100, 80, 20)}};
  Start(&page);
  navigator_->OnDocumentLoaded(false);
  EXPECT_EQ(page.current, nullptr);
  navigator_->SetSelectOnLoad(true);
  // With the option now set, only the argument saying that something already has focus holds the
  // selection back. The option survives this call, as the next one relies on it.
  navigator_->OnDocumentLoaded(true);
  EXPECT_EQ(page.current, nullptr);
  navigator_->OnDocumentLoaded(false);
  EXPECT_EQ(page.current, El(1));
  navigator_->RemoveHighlight(nullptr);
  EXPECT_EQ(page.current, nullptr);
}

// El(1) covers rows 100 to 120, with its middle at 110, inside upper's 0 to 300. El(2) has its
// middle at 410, inside lower's 300 to 600.
TEST_F(SpatialNavigatorTest, MovingRightEntersTheFrameWhoseSpanHoldsTheMiddleOfTheHighlight) {
  // Two frames share a left edge: the one beside the highlight wins.
  for (auto [start, expected_frame] : {std::pair{El(1), "upper"}, std::pair{El(2), "lower"}}) {
    Frameset frames;
    Start(&frames.top);
    window_.active = &frames.left;
    frames.left.current = start;
    EXPECT_EQ(navigator_->Move(NAV_DIRECTION_RIGHT, nullptr, false), 1);
    ASSERT_NE(window_.active, nullptr);
    EXPECT_EQ(window_.active->name, expected_frame);
    // Made a std::string so that the names are compared as text and not as pointers.
    EXPECT_EQ(window_.active->current, expected_frame == std::string("upper") ? El(3) : El(4));
  }
}

TEST_F(SpatialNavigatorTest, AFailedMoveInTheRightmostFrameLeavesEverythingAsItWas) {
  Frameset frames;
  Start(&frames.top);
  window_.active = &frames.upper;
  frames.upper.current = El(3);
  navigator_->Move(NAV_DIRECTION_DOWN, nullptr, false);  // builds the stack
  const int32_t depth = navigator_->frameStack.Count();
  // The move above may have left this frame, so the active document and the highlight are set
  // again before the move under test.
  window_.active = &frames.upper;
  frames.upper.current = El(3);
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_RIGHT, nullptr, false), 0);
  EXPECT_EQ(window_.active, &frames.upper);
  EXPECT_EQ(frames.upper.current, El(3));
  EXPECT_EQ(navigator_->frameStack.Count(), depth);
  EXPECT_EQ(navigator_->frameStack.First()->document, &frames.upper);
  // The key that found nothing hands the focus out of the page.
  EXPECT_EQ(navigator_->HandleKey(SPATIAL_KEY_RIGHT), 0);
  EXPECT_EQ(window_.passedOut, (std::vector<int32_t>{NAV_DIRECTION_RIGHT}));
  EXPECT_EQ(navigator_->HandleKey(127), 0);
  EXPECT_EQ(window_.passedOut.size(), 1u);
}

TEST_F(SpatialNavigatorTest, AnInlineFrameTheSearchChoosesIsEnteredAndSearchedInside) {
  FakeDocument page("page", 800, 600);
  FakeDocument inner("inner", 300, 150);
  FakeFrame frame(&inner, Box(100, 200, 300, 150), El(10));
  // Going down from El(1), the frame's element at rows 200 to 350 comes before El(2) at 500, so
  // the search answers with the frame. El(5) then lies at 120,220 in the page.
  page.elements = {{El(1), Box(100, 100, 80, 20)}, {El(10), Box(100, 200, 300, 150)},
                   {El(2), Box(100, 500, 80, 20)}};
  page.inlineFrames[El(10)] = &frame;
  inner.elements = {{El(5), Box(20, 20, 80, 20)}};
  Start(&page);
  page.current = El(1);
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, false), 1);
  EXPECT_EQ(window_.active, &inner);
  EXPECT_EQ(inner.current, El(5));
  // Down again: nothing below inside, so the parent is searched on from
  // the frame's element.
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, false), 1);
  EXPECT_EQ(window_.active, nullptr);
  EXPECT_EQ(page.current, El(2));
}

TEST_F(SpatialNavigatorTest, AnInlineFrameScrolledOutOfItsParentIsNotSearched) {
  FakeDocument page("page", 800, 600, 2000);
  FakeDocument inner("inner", 300, 150);
  FakeFrame frame(&inner, Box(100, 0, 300, 150), El(10));
  page.elements = {{El(10), Box(100, 0, 300, 150)}, {El(2), Box(100, 700, 80, 20)}};
  page.inlineFrames[El(10)] = &frame;
  inner.elements = {{El(5), Box(20, 100, 80, 20)}};
  Start(&page);
  // The highlight is inside the frame, which the parent scrolled away.
  window_.active = &inner;
  inner.current = El(5);
  page.scrollY = 400;
  // The stack is built by hand, outermost document first, so that First() is the inner frame, as
  // if earlier moves had entered it. topDocument and currentDocument have to agree with it.
  ASSERT_EQ(navigator_->frameStack.Push(&page, nullptr, {}, nullptr), STATUS_OK);
  ASSERT_EQ(navigator_->frameStack.Push(&inner, &frame, Box(100, 0, 300, 150), nullptr), STATUS_OK);
  navigator_->topDocument = &page;
  navigator_->currentDocument = &inner;
  const int32_t searches = inner.searches;
  // The parent shows rows 400 to 999 and the frame ends at row 150, so the inner search count must
  // not change and the move goes on in the page to El(2) at row 700.
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, false), 1);
  EXPECT_EQ(inner.searches, searches);
  EXPECT_EQ(page.current, El(2));
}

// Each answer of one document's search, as the move shows it: what
// moved, what scrolled, and what the move answers. Every row moves down
// with scrolling allowed, from El(1) in the page or El(5) in the inline
// frame; a step is half the scrolled document's height.
TEST_F(SpatialNavigatorTest, EachAnswerOfADocumentsSearchEndsTheMoveItsOwnWay) {
  struct Scene {
    FakeDocument page{"page", 800, 600, 2000};
    FakeDocument inner{"inner", 300, 150, 1000};
    FakeFrame frame{&inner, Box(100, 200, 300, 150), El(10)};
    FakeFrame lost{nullptr, Box(100, 200, 300, 150), El(10)};
  };
  struct Row {
    const char* name;
    // A plain function pointer, so the row's lambdas cannot capture; they reach everything through
    // the scene and the navigator.
    void (*setup)(Scene&, SpatialNavigator&);
    bool inFrame;  // the move starts inside the inline frame
    int32_t answer;
    MarkupNode* highlight;  // in the document the move ends in
    int32_t pageScroll, innerScroll;
    size_t pagedContainers;
  };
  const Row rows[] = {
      {"0 nothing below: the page scrolls a step", [](Scene&, SpatialNavigator&) {}, false, 1,
       El(1), 300, 0, 0},
      {"1 found",
       [](Scene& s, SpatialNavigator&) {
         s.page.elements.push_back({El(2), Box(100, 300, 80, 20)});
       },
       false, 1, El(2), 0, 0, 0},
      {"2 the remembered scroll container pages instead of the page",
       [](Scene& s, SpatialNavigator& n) {
         // El(2) is in view, yet the highlight must stay: the remembered container covers rows 50
         // to 250, holds El(1) and can still move, so it pages before the search looks beyond it.
         s.page.elements.push_back({El(2), Box(100, 400, 80, 20)});
         s.page.containerDy = 40;
         n.rememberedElement = El(20);
         n.rememberedRect = Box(50, 50, 300, 200);
       },
       false, 1, El(1), 0, 0, 1},
      {"0 inside a frame its parent shows whole: the frame scrolls",
       [](Scene& s, SpatialNavigator&) {
         // Rows 200 to 350 fit in the 600 high page, so the frame itself scrolls, by half its own
         // height: 150 / 2 = 75.
         s.frame.rect = s.page.elements[1].second = Box(100, 200, 300, 150);
       },
       true, 1, El(5), 0, 75, 0},
      {"3 inside a frame cut off below: its parent scrolls, not the frame",
       [](Scene& s, SpatialNavigator&) {
         // The frame covers rows 500 to 650 but the page shows only up to 599. Scrolling the page
         // by 300 brings the rest into view, and the frame keeps its own position.
         s.frame.rect = s.page.elements[1].second = Box(100, 500, 300, 150);
       },
       true, 1, El(5), 300, 0, 0},
      {"4 no tree: nothing scrolls and the move fails",
       [](Scene& s, SpatialNavigator&) { s.page.hasTree = false; }, false, 0, El(1), 0, 0, 0},
      {"5 a frame that cannot be entered: the page scrolls as for nothing",
       [](Scene& s, SpatialNavigator&) {
         s.page.elements.push_back({El(10), Box(100, 300, 300, 150)});
         s.page.inlineFrames[El(10)] = &s.lost;
       },
       false, 1, El(1), 300, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene;
    scene.page.elements = {{El(1), Box(100, 100, 80, 20)}};
    scene.inner.elements = {{El(5), Box(20, 20, 80, 20)}};
    // The frame's element must be in the list before setup runs, because the rows that start
    // inside the frame change elements[1].
    if (row.inFrame) {
      scene.page.elements.push_back({El(10), scene.frame.rect});
      scene.page.inlineFrames[El(10)] = &scene.frame;
    }
    Start(&scene.page);
    row.setup(scene, *navigator_);
    FakeDocument* at = &scene.page;
    if (row.inFrame) {
      at = &scene.inner;
      window_.active = &scene.inner;
      ASSERT_EQ(navigator_->frameStack.Push(&scene.page, nullptr, {}, nullptr), STATUS_OK);
      // Pushed after setup, so the entry carries the rectangle the row has just chosen.
      ASSERT_EQ(navigator_->frameStack.Push(&scene.inner, &scene.frame, scene.frame.rect, nullptr),
                STATUS_OK);
      navigator_->topDocument = &scene.page;
      navigator_->currentDocument = &scene.inner;
    }
    at->current = row.inFrame ? El(5) : El(1);
    EXPECT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, true), row.answer);
    EXPECT_EQ(at->current, row.highlight);
    EXPECT_EQ(scene.page.scrollY, row.pageScroll);
    EXPECT_EQ(scene.inner.scrollY, row.innerScroll);
    EXPECT_EQ(scene.page.pagedContainers.size(), row.pagedContainers);
    EXPECT_EQ(window_.active, row.inFrame ? &scene.inner : nullptr);
    // Assigned in place, as navigator_ holds the address of window_. This clears the counters and
    // drops the pointers into the scene, which ends with this round.
    window_ = FakeWindow();
  }
}

TEST_F(SpatialNavigatorTest, ARemovedElementOrDocumentIsForgottenEverywhere) {
  Frameset frames;
  Start(&frames.top);
  window_.active = &frames.left;
  frames.left.current = El(1);
  ASSERT_EQ(navigator_->Move(NAV_DIRECTION_DOWN, nullptr, false), 1);
  // El(7) belongs to no document; it is planted in the three places that can hold an element, so
  // each must be cleared by address alone.
  navigator_->rememberedElement = El(7);
  navigator_->startOverride = El(7);
  navigator_->frameStack.First()->savedRemembered = El(7);
  navigator_->ForgetElement(El(7));
  EXPECT_EQ(navigator_->rememberedElement, nullptr);
  EXPECT_EQ(navigator_->startOverride, nullptr);
  EXPECT_EQ(navigator_->frameStack.First()->savedRemembered, nullptr);
  navigator_->ForgetDocument(&frames.left);
  EXPECT_EQ(navigator_->GetDocument(), nullptr);
  // Forgetting one document empties the whole stack, including the entry of the frameset above it.
  EXPECT_TRUE(navigator_->frameStack.IsEmpty());
  // The next move starts afresh from the window's documents.
  window_.active = &frames.left;
  // The first move left the highlight on El(2), so moving up brings it back to El(1), now with a
  // newly built stack.
  EXPECT_EQ(navigator_->Move(NAV_DIRECTION_UP, nullptr, false), 1);
  EXPECT_EQ(frames.left.current, El(1));
}

TEST_F(SpatialNavigatorTest, FilterTypesChooseTheFiltersAndTheDefaultComesBack) {
  FakeDocument page("page", 800, 600);
  Start(&page);
  NavigationFilter* by_default = navigator_->GetFilter();
  ASSERT_NE(by_default, nullptr);
  EXPECT_TRUE(by_default->FirstFlag());
  NavigationFilter* six = navigator_->SetFilterType(6);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(navigator_->GetFilterType(), 6u);
  EXPECT_FALSE(six->FirstFlag());
  EXPECT_NE(navigator_->SetFilterType(24), nullptr);
  // Compared by address: type 1 gives back the very object the navigator started with, so that
  // object must stay alive while other types are in use.
  EXPECT_EQ(navigator_->SetFilterType(1), by_default);
  navigator_->SetFilterType(16);
  navigator_->SetFilter(nullptr);
  EXPECT_EQ(navigator_->GetFilter(), by_default);
}

TEST_F(SpatialNavigatorTest, OutOfMemoryWhileBuildingTheStackFailsTheMoveCleanly) {
  // The doubles are made before the sweep: only the navigator allocates.
  Frameset frames;
  FakeWindow window;
  window.top = &frames.top;
  for (FakeDocument* document : {&frames.left, &frames.upper, &frames.lower}) {
    // Highlights pile up over the runs of the sweep, so room is set aside for them; otherwise a
    // vector growing in the double would be made to fail instead of the navigator.
    document->highlights.reserve(64);
  }
  const uint64_t failures = SweepAllocationFailures([&] {
    // The documents are shared by all runs, so each run first puts back what an earlier successful
    // move changed. The navigator is local and starts with an empty stack.
    window.active = &frames.left;
    frames.left.current = El(1);
    frames.upper.current = nullptr;
    SpatialNavigator navigator(&window, &facts_);
    if (navigator.Init() != STATUS_OK) return;
    const int32_t moved = navigator.Move(NAV_DIRECTION_RIGHT, nullptr, false);
    // Each run must end in one of two states: moved into upper, which lies beside El(1), or failed
    // with the highlight where it was.
    if (moved) {
      EXPECT_EQ(window.active, &frames.upper);
    } else {
      EXPECT_EQ(frames.left.current, El(1));
    }
  });
  // A lower bound, not an exact count: it shows that the sweep reached the navigator's allocations
  // without fixing how many there are.
  EXPECT_GE(failures, 3u);
}

}  // namespace
