// The document's element rectangles over a layout double that gives boxes
// rectangles (nested boxes, a box in two pieces, an element without a box,
// a hidden box, a scrolled container), the answers without layout, and
// the tree view's rooting and defaults.
#include "core/doctree/lookups/element_bounds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/testing/layout_node_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/doctree/xml/doc_tree_xml_view.h"
#include "core/xml/xml_decl_info.h"

namespace document_test {
namespace {

using tree_builder_test::Wide;

class ElementBoundsTest : public doctree_test::DoctreeFixture {};

// A box placed in its parent box's coordinates. More than one piece makes
// it an inline box over lines: each piece is passed, children are not.
class RectBox : public LayoutNodeDouble {
 public:
  // At least one piece is needed, since GetRect reads the first without looking at the count.
  RectBox(std::vector<LayoutRect> pieces, bool shown = true, int32_t scroll_y = 0)
      : pieces_(std::move(pieces)), shown_(shown), scroll_y_(scroll_y) {}

  // The question is noted before the kind is checked, so refused kinds are logged as well. Kinds 0
  // to 6 all get the first piece, in the parent box's coordinates; other kinds get false and a
  // zero rectangle.
  bool GetRect(PageDocumentHost*, int32_t kind, LayoutRect* out, int32_t first,
               int32_t second) noexcept override {
    asked.push_back({kind, first, second});
    *out = LayoutRect{};
    if (kind < 0 || kind > 6) return false;
    *out = pieces_[0];
    return true;
  }

  // Each piece is a fragment of its own.
  bool ListRects(PageDocumentHost*, int32_t kind, LayoutRectSink* sink) noexcept override {
    listed_kinds.push_back(kind);
    for (const LayoutRect& piece : pieces_) {
      // A sink that refuses a piece ends the listing, but the box still answers true. The caller
      // therefore has to learn of the failure from the sink, not from this return value.
      if (!sink->Add(piece)) break;
    }
    return true;
  }

  const std::vector<LayoutRect>& Pieces() const { return pieces_; }
  bool Shown() const { return shown_; }
  int32_t ScrollY() const { return scroll_y_; }
  struct Asked {
    int32_t kind, first, second;
  };
  std::vector<Asked> asked;
  std::vector<int32_t> listed_kinds;

 private:
  std::vector<LayoutRect> pieces_;
  bool shown_;
  int32_t scroll_y_;
};

// Stands in for the window's layout: it counts what it is asked, answers with the statuses a test
// sets, and walks the element tree as layout would walk boxes.
class LayoutDouble : public ElementLayoutHost {
 public:
  Status Reflow() override {
    ++reflows;
    return reflow_answer;
  }
  void ReportOutOfMemory() override { ++memory_reports; }
  bool IsParsing() override { return parsing; }
  LayoutRect VisibleArea() override { return visible; }
  Status TraverseBoxes(ElementBoxWalk* traversal, MarkupNode* root) override {
    // Fails before the first box is entered, so an interrupted walk has found nothing at all.
    if (walk_answer != STATUS_OK) return walk_answer;
    WalkChildren(traversal, root);
    return STATUS_OK;
  }
  // Static unless told otherwise.
  Status GetComputedPosition(MarkupNode* element, int32_t* keyword) override {
    if (element == failing_position) return STATUS_NO_MEMORY;
    auto found = positions.find(element);
    *keyword = found == positions.end() ? POSITION_KEYWORD_STATIC : found->second;
    return STATUS_OK;
  }

  Status ScrollElementIntoView(MarkupNode* element, int32_t alignment) override {
    scrolls.emplace_back(element, alignment);
    return STATUS_OK;
  }

  std::map<const MarkupNode*, int32_t> positions;
  const MarkupNode* failing_position = nullptr;
  std::vector<std::pair<const MarkupNode*, int32_t>> scrolls;

  int32_t reflows = 0;
  int32_t memory_reports = 0;
  Status reflow_answer = STATUS_OK;
  Status walk_answer = STATUS_OK;
  bool parsing = false;
  LayoutRect visible{0, 0, 240, 200};

 private:
  // The walk asks IsDone before each child, so a traversal that has its answer is not shown
  // further siblings.
  void WalkChildren(ElementBoxWalk* traversal, MarkupNode* parent) {
    for (MarkupNode* child = parent->FirstChildNode(); child && !traversal->IsDone();
         child = child->NextSiblingNode())
      Walk(traversal, child);
  }
  void Walk(ElementBoxWalk* traversal, MarkupNode* node) {
    // The cast holds because Place attaches nothing but RectBox objects; another kind of box on
    // these pages would break it.
    auto* box = static_cast<RectBox*>(node->GetLayoutBox());
    // An element without a box adds no offset: its children are placed from the nearest ancestor
    // that has one.
    if (!box) return WalkChildren(traversal, node);
    for (const LayoutRect& piece : box->Pieces()) {
      // Content is the border rectangle drawn in by 2 on each side: {5, 5, 105, 55} becomes {7, 7,
      // 103, 53}. Both are in the parent's coordinates, and the traversal adds the offsets it was
      // given through Translate.
      LayoutRect content{piece.left + 2, piece.top + 2, piece.right - 2, piece.bottom - 2};
      const BoxVisit visit{box, piece, content, box->Shown()};
      const bool inside = traversal->EnterBox(visit);
      // Children are passed when the traversal wants to go inside, has not finished, and the box
      // is in one piece.
      if (inside && !traversal->IsDone() && box->Pieces().size() == 1) {
        // Scrolling moves the content up against its box. The scroller lies at 100 and is scrolled
        // by 50, so its children start 50 below the outer box's top.
        traversal->Translate(piece.left, piece.top - box->ScrollY());
        WalkChildren(traversal, node);
        // Exactly undoes the move above. Without it the next sibling would be placed from this
        // box's corner instead of the parent's.
        traversal->Translate(-piece.left, -(piece.top - box->ScrollY()));
      }
      // Follows each EnterBox, even one that answered false or ended the walk, so the traversal
      // sees the two in pairs.
      traversal->LeaveBox(visit);
      if (traversal->IsDone()) return;
    }
  }
};

const char PAGE[] =
    "<div id=outer><p id=inner><span id=deep>a</span></p><div id=none></div>"
    "<div id=hidden></div><div id=scroller><p id=scrolled>b</p></div></div>";

struct LaidOutPage {
  explicit LaidOutPage(const char* markup = PAGE) {
    // The elements have to exist before Place can find them by id, so the load comes first. Layout
    // is attached after it, and the reflows counted are those of the test's own queries.
    load.Run(Wide(markup), {});
    document.SetElementLayoutHost(&layout);
    document.SetLayoutState(&layout_state);
    Place(u"outer", &outer);
    Place(u"inner", &inner);
    Place(u"deep", &deep);
    Place(u"hidden", &hidden);
    Place(u"scroller", &scroller);
    Place(u"scrolled", &scrolled);
  }
  // The boxes are members declared after the document and so are destroyed before it. Elements
  // must let go of them first, or the document would be torn down with pointers to dead boxes.
  ~LaidOutPage() {
    for (MarkupNode* element : placed) element->SetLayoutBox(nullptr);
  }
  // Ids that the markup lacks are passed over, which lets a test load a page of its own with the
  // same set of boxes.
  void Place(const char16_t* id, RectBox* box) {
    MarkupNode* element = document.FindById(id);
    if (!element) return;
    element->SetLayoutBox(box);
    placed.push_back(element);
  }
  MarkupNode* Element(const char* id) { return document.FindById(Wide(id).c_str()); }

  PageHost page;
  MarkupDocument document{&page, nullptr, nullptr, nullptr};
  PageLoad load{&document, &page};
  LayoutDouble layout;
  LayoutStateDouble layout_state;
  // Offsets add up from here: outer starts at (10, 20), inner at (5, 5) within it, so inner covers
  // {15, 25, 115, 75} on the page and the children of inner start at (15, 25).
  RectBox outer{{{10, 20, 310, 220}}};
  RectBox inner{{{5, 5, 105, 55}}};
  // Two lines; the second overflows the page to the right.
  RectBox deep{{{2, 3, 42, 13}, {0, 60, 400, 70}}};
  // Has a place but is not painted, which separates having bounds from being shown.
  RectBox hidden{{{5, 60, 55, 80}}, false};
  RectBox scroller{{{0, 100, 200, 200}}, true, 50};
  RectBox scrolled{{{10, 120, 260, 140}}};
  std::vector<MarkupNode*> placed;
};

struct RectRow {
  const char* id;
  bool found;
  LayoutRect rect;
};

// The span's lines land at {17, 28, 57, 38} and {15, 85, 415, 95}. Their union is the span's
// bounds, and the right edge of 415 carries up into inner and outer, whose own boxes end at 115
// and 310.
TEST_F(ElementBoundsTest, BoundsAreTheUnionOfAnElementsBoxesAndWhatTheyHold) {
  const RectRow rows[] = {
      // The second line of the span inside it reaches past its own box.
      {"outer", true, {10, 20, 415, 220}},
      {"inner", true, {15, 25, 415, 95}},
      {"deep", true, {15, 28, 415, 95}},
      {"none", false, {}},
      {"hidden", true, {15, 80, 65, 100}},
      // 50 scrolled away inside the scroller.
      {"scrolled", true, {20, 190, 270, 210}},
  };
  LaidOutPage page;
  for (const RectRow& row : rows) {
    SCOPED_TRACE(row.id);
    // Starts as something other than zero, so the row without a box proves that the rectangle is
    // cleared and not just left alone.
    LayoutRect rect{1, 1, 1, 1};
    EXPECT_EQ(page.document.GetElementBounds(page.Element(row.id), &rect), row.found);
    EXPECT_EQ(rect, row.rect);
  }
  // One reflow a query, and the element without a box costs one too: layout is brought up to date
  // before it is known whether there is a box.
  EXPECT_EQ(page.layout.reflows, 6);
  EXPECT_EQ(page.layout_state.reflows, 6);
}

// Content and border come from inner's own box, 2 apart on each side. The extent also takes in the
// span's second line, which reaches to 415 and 95.
TEST_F(ElementBoundsTest, RectTraversalModesTakeContentBorderOrAllThatIsPainted) {
  const std::pair<int32_t, LayoutRect> rows[] = {
      {ELEMENT_RECT_CONTENT, {17, 27, 113, 73}},
      {ELEMENT_RECT_BORDER, {15, 25, 115, 75}},
      {ELEMENT_RECT_EXTENT, {15, 25, 415, 95}},
  };
  LaidOutPage page;
  for (const auto& [mode, rect] : rows) {
    ElementRectWalk traversal(&page.layout, page.Element("inner"), mode);
    ASSERT_EQ(traversal.TraverseDocument(page.document.Root()), STATUS_OK);
    EXPECT_TRUE(traversal.IsFound());
    EXPECT_EQ(traversal.Rect(), rect) << mode;
  }
}

// The answer stays in page coordinates and is cut, not moved: with the view starting at 195,
// scrolled runs from 195 to 210. Just the element's own border box counts, so inner ends at 115 in
// spite of the wider span inside it.
TEST_F(ElementBoundsTest, VisibleRectanglesAreCutToTheView) {
  struct Row {
    const char* id;
    LayoutRect visible;
    bool found;
    LayoutRect rect;
  };
  const Row rows[] = {
      {"outer", {0, 0, 240, 200}, true, {10, 20, 240, 200}},
      {"inner", {0, 0, 240, 200}, true, {15, 25, 115, 75}},
      // The first piece of a box over lines.
      {"deep", {0, 0, 240, 200}, true, {17, 28, 57, 38}},
      {"scrolled", {0, 0, 240, 200}, true, {20, 190, 240, 200}},
      {"scrolled", {0, 195, 240, 395}, true, {20, 195, 240, 210}},
      // Found, but outside the view.
      {"inner", {0, 300, 240, 500}, true, {}},
      {"none", {0, 0, 240, 200}, false, {}},
  };
  LaidOutPage page;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    page.layout.visible = row.visible;
    LayoutRect rect{1, 1, 1, 1};
    // A box outside the view and an element without a box both give an empty rectangle; the return
    // value is what tells them apart.
    EXPECT_EQ(page.document.GetElementVisibleRect(page.Element(row.id), &rect), row.found);
    EXPECT_EQ(rect, row.rect);
  }
}

TEST_F(ElementBoundsTest, ShownNeedsAPaintedBox) {
  const std::pair<const char*, bool> rows[] = {
      {"outer", true}, {"deep", true}, {"scrolled", true}, {"hidden", false}, {"none", false}};
  LaidOutPage page;
  for (const auto& [id, shown] : rows)
    EXPECT_EQ(page.document.IsElementShown(page.Element(id)), shown) << id;
}

// The box is asked directly and no offsets are added, so inner answers {5, 5, 105, 55} where its
// bounds on the page start at (15, 25).
TEST_F(ElementBoundsTest, BoxRectanglesAreTheBoxsAnswerForTheWholeElement) {
  LaidOutPage page;
  LayoutRect rect;
  EXPECT_TRUE(page.document.GetElementBoxRect(page.Element("inner"), BOX_RECT_BORDER, &rect));
  EXPECT_EQ(rect, (LayoutRect{5, 5, 105, 55}));
  ASSERT_EQ(page.inner.asked.size(), 1u);
  EXPECT_EQ(page.inner.asked[0].kind, BOX_RECT_BORDER);
  // 0 and -1 are the range passed for the whole element; a caller after part of the text would
  // give other numbers.
  EXPECT_EQ(page.inner.asked[0].first, 0);
  EXPECT_EQ(page.inner.asked[0].second, -1);
  EXPECT_FALSE(page.document.GetElementBoxRect(page.Element("inner"), 7, &rect));
  EXPECT_FALSE(page.document.GetElementBoxRect(page.Element("none"), BOX_RECT_BORDER, &rect));
  EXPECT_EQ(rect, LayoutRect{});
  // The refused kind and the missing box are counted here as well, since the reflow comes before
  // either is found out.
  EXPECT_EQ(page.layout.reflows, 3);

  // A reflow out of memory is told to the window; the box still answers.
  page.layout.reflow_answer = STATUS_NO_MEMORY;
  EXPECT_TRUE(page.document.GetElementBoxRect(page.Element("inner"), BOX_RECT_CONTENT, &rect));
  EXPECT_EQ(page.layout.memory_reports, 1);
}

// The three look-ups differ in what they can do without. The box rectangle needs a host but no
// walk, bounds and shown need a walk but put up with a stale layout, and the visible rectangle
// also gives up while parsing or when the reflow fails.
TEST_F(ElementBoundsTest, WithoutLayoutOrAWalkNothingIsFound) {
  enum Case { NO_LAYOUT, PARSING, REFLOW_FAILS, WALK_INTERRUPTED };
  struct Row {
    Case what;
    // GetElementBoxRect, GetElementBounds, GetElementVisibleRect, IsElementShown.
    bool box, bounds, visible, shown;
  };
  const Row rows[] = {
      {NO_LAYOUT, false, false, false, false},
      {PARSING, true, true, false, true},
      {REFLOW_FAILS, true, true, false, true},
      {WALK_INTERRUPTED, true, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LaidOutPage page;
    // The boxes stay attached to their elements in this case; taking away the host alone is enough
    // to make all four answers false.
    if (row.what == NO_LAYOUT) page.document.SetElementLayoutHost(nullptr);
    page.layout.parsing = row.what == PARSING;
    if (row.what == REFLOW_FAILS) page.layout.reflow_answer = STATUS_NO_MEMORY;
    if (row.what == WALK_INTERRUPTED) page.layout.walk_answer = STATUS_INTERRUPTED;
    MarkupNode* inner = page.Element("inner");
    LayoutRect rect{1, 1, 1, 1};
    EXPECT_EQ(page.document.GetElementBoxRect(inner, BOX_RECT_BORDER, &rect), row.box);
    EXPECT_EQ(page.document.GetElementBounds(inner, &rect), row.bounds);
    if (!row.bounds) {
      EXPECT_EQ(rect, LayoutRect{});
    }
    EXPECT_EQ(page.document.GetElementVisibleRect(inner, &rect), row.visible);
    // No row has a visible rectangle, so the result must be zero each time, also where the call
    // before it had just filled it with bounds.
    EXPECT_EQ(rect, LayoutRect{});
    EXPECT_EQ(page.document.IsElementShown(inner), row.shown);
  }
}

TEST_F(ElementBoundsTest, TreeViewsAreRootedAtTheTreeTheElementIsIn) {
  LaidOutPage page;
  MarkupDocument& document = page.document;
  MarkupNode* root = document.Root();
  Own<XmlTreeView> view;
  // Set to 1 so that a failed call is seen to write 0.
  XmlTreeNode node = 1;
  MarkupDocument unloaded(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(unloaded.CreateTreeView(&view, &node, nullptr, nullptr, nullptr), STATUS_MISSING);
  EXPECT_EQ(node, 0u);

  // Without a doctype node the parse's declaration is the default.
  Own<XmlDeclInfo> parsed = MakeOwn<XmlDeclInfo>();
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(parsed->SetDoctype(u"parsed", nullptr, nullptr, nullptr), STATUS_OK);
  // The state takes ownership of the declaration, so it has to be checked and filled in before it
  // is moved.
  document.State()->SetDoctypeInfo(std::move(parsed));
  ASSERT_EQ(document.CreateTreeView(&view, &node, nullptr, nullptr, nullptr), STATUS_OK);
  ASSERT_NE(view->GetDocumentInfo(), nullptr);
  EXPECT_EQ(std::u16string_view(view->GetDocumentInfo()->Name()), u"parsed");

  // A doctype node under the root gives the default declaration.
  XmlDeclInfo declared;
  ASSERT_EQ(declared.SetDoctype(u"html", nullptr, nullptr, nullptr), STATUS_OK);
  MarkupNode* doctype = nullptr;
  ASSERT_EQ(MarkupNode::CreateDoctype(&doctype, document.State(), declared), STATUS_OK);
  // From here on the node's "html" is preferred to the parse's "parsed", as the first two rows
  // below show.
  doctype->InsertBefore(root->FirstChild());
  // A subtree taken out of the document is a tree of its own.
  MarkupNode* taken = page.Element("scroller");
  MarkupNode* inside = page.Element("scrolled");
  // The names are taken out while the subtree is still part of the document; Detach comes after.
  ASSERT_EQ(document.RemoveNames(taken, true), STATUS_OK);
  taken->Detach();

  XmlDeclInfo given;
  ASSERT_EQ(given.SetDoctype(u"given", nullptr, nullptr, nullptr), STATUS_OK);
  struct Row {
    MarkupNode* element;
    const XmlDeclInfo* info;
    bool fake_root;
    MarkupNode* node;
    const uni_char* declared;
  };
  // No element means the document's root. For an element in a detached subtree the view gets a
  // root of its own, with the top of that subtree as its first child, even when the element asked
  // for lies deeper.
  const Row rows[] = {
      {nullptr, nullptr, false, root, u"html"},
      {page.Element("deep"), nullptr, false, page.Element("deep"), u"html"},
      // A detached element has no declaration unless one is given.
      {inside, nullptr, true, inside, nullptr},
      {taken, &given, true, taken, u"given"},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(document.CreateTreeView(&view, &node, row.element, nullptr, row.info), STATUS_OK);
    ASSERT_NE(view.get(), nullptr);
    // The node handed back is the element asked for, not the root of the view.
    EXPECT_EQ(node, DocTreeXmlView::NodeFor(row.node));
    const XmlTreeNode view_root = view->GetRoot(node);
    if (row.fake_root) {
      EXPECT_NE(view_root, DocTreeXmlView::NodeFor(root));
      EXPECT_EQ(view->GetFirstChild(view_root), DocTreeXmlView::NodeFor(taken));
    } else {
      EXPECT_EQ(view_root, DocTreeXmlView::NodeFor(root));
    }
    const XmlDeclInfo* info = view->GetDocumentInfo();
    if (row.declared) {
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(std::u16string_view(info->Name()), row.declared);
    } else {
      EXPECT_EQ(info, nullptr);
    }
  }
  ASSERT_NE(doctype->GetDoctypeInfo(), nullptr);

  // Every allocation of making a view may fail; nothing is left then.
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<XmlTreeView> swept;
    XmlTreeNode at = 1;
    const Status status = document.CreateTreeView(&swept, &at, taken, nullptr, &given);
    // A failed call leaves neither a view nor a node behind, whichever allocation it was that
    // failed.
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(swept.get(), nullptr);
      EXPECT_EQ(at, 0u);
    }
  });
  EXPECT_GT(runs, 1u);
  // The last view shows the detached subtree, so it is let go before those nodes are deleted.
  view.reset();

  // The page's destructor goes through placed and touches each element in it. Both nodes must be
  // off that list before the subtree is deleted, or it would write to freed elements.
  taken->SetLayoutBox(nullptr);
  inside->SetLayoutBox(nullptr);
  std::erase(page.placed, taken);
  std::erase(page.placed, inside);
  MarkupNode::DeleteSubtree(taken);
}

// Kinds 3 and 4 are counted from the corner of the visible area: with the view at (7, 30) the
// first line {2, 3, 42, 13} becomes {-5, -27, 35, -17}. The other kinds keep the box's own
// numbers, and the unknown kind 9 is treated as 2.
TEST_F(ElementBoundsTest,
       ClientRectanglesAreOneAFragmentFromTheScrollPositionForKindsThreeAndFour) {
  struct Row {
    int32_t metric;
    int32_t box_kind;
    int32_t dx, dy;
  };
  const Row rows[] = {
      {0, BOX_RECT_OFFSET, 0, 0},   {1, BOX_RECT_CLIENT, 0, 0},  {2, BOX_RECT_SCROLL, 0, 0},
      {3, BOX_RECT_CONTENT, 7, 30}, {4, BOX_RECT_BORDER, 7, 30}, {9, BOX_RECT_SCROLL, 0, 0},
  };
  LaidOutPage page;
  page.layout.visible = LayoutRect{7, 30, 247, 230};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.metric);
    // The log grows across rows; cleared here, it shows that each call lists the box once and with
    // one kind.
    page.deep.listed_kinds.clear();
    OwningPtrVector<LayoutRect> rects;
    ASSERT_EQ(page.Element("deep")->GetClientRects(&page.document, row.metric, &rects), STATUS_OK);
    EXPECT_EQ(page.deep.listed_kinds, std::vector<int32_t>{row.box_kind});
    ASSERT_EQ(rects.GetCount(), 2);
    EXPECT_EQ(*rects.Get(0), (LayoutRect{2 - row.dx, 3 - row.dy, 42 - row.dx, 13 - row.dy}));
    EXPECT_EQ(*rects.Get(1), (LayoutRect{0 - row.dx, 60 - row.dy, 400 - row.dx, 70 - row.dy}));
  }
  EXPECT_EQ(page.layout.reflows, 6);

  // No box, no layout: an empty list; a failed reflow is passed on.
  OwningPtrVector<LayoutRect> rects;
  EXPECT_EQ(page.Element("none")->GetClientRects(&page.document, 4, &rects), STATUS_OK);
  EXPECT_EQ(page.Element("deep")->GetClientRects(nullptr, 4, &rects), STATUS_OK);
  EXPECT_EQ(rects.GetCount(), 0);
  page.layout.reflow_answer = STATUS_ERROR;
  EXPECT_EQ(page.Element("deep")->GetClientRects(&page.document, 4, &rects), STATUS_ERROR);
  EXPECT_EQ(rects.GetCount(), 0);
}

TEST_F(ElementBoundsTest, ClientRectanglesOutOfMemoryKeepWhatWasMadeAndFail) {
  LaidOutPage page;
  MarkupNode* deep = page.Element("deep");
  // The double's own record must not take the failing allocation.
  page.deep.listed_kinds.reserve(4);
  const uint64_t failures = SweepAllocationFailures([&] {
    page.deep.listed_kinds.clear();
    OwningPtrVector<LayoutRect> rects;
    const Status status = deep->GetClientRects(&page.document, 4, &rects);
    // With an allocation refused, the list may hold the first fragment or none, but never both,
    // and the status has to say that it is short.
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_LT(rects.GetCount(), 2);
      return;
    }
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(rects.GetCount(), 2);
  });
  EXPECT_GT(failures, 0u);
}

// Unlike the document's GetElementBoxRect, which answers false, this form reports success with a
// zero rectangle when there is no box.
TEST_F(ElementBoundsTest, BoxRectanglesForScriptsAreZeroWithoutABox) {
  LaidOutPage page;
  LayoutRect rect{1, 1, 1, 1};
  EXPECT_EQ(page.Element("inner")->GetBoxRect(&page.page, BOX_RECT_CONTENT, &rect), STATUS_OK);
  EXPECT_EQ(rect, (LayoutRect{5, 5, 105, 55}));
  EXPECT_EQ(page.inner.asked.back().kind, BOX_RECT_CONTENT);
  EXPECT_EQ(page.Element("none")->GetBoxRect(&page.page, BOX_RECT_CONTENT, &rect), STATUS_OK);
  EXPECT_EQ(rect, LayoutRect{});
}

constexpr int32_t POSITION_RELATIVE = 29;
constexpr int32_t POSITION_ABSOLUTE = 1;

// A positioned element passes over the static cell: rel goes up to pos, where its static sibling
// stops at the cell. A fixed element has no offset parent, nor do body and html, and deep skips
// the static paragraph to reach the body.
TEST_F(ElementBoundsTest, OffsetParentsArePositionedAncestorsTheBodyOrForStaticElementsTheirCell) {
  LaidOutPage page(
      "<body id=body><div id=pos><table id=table><tr><td id=cell><span id=static></span>"
      "<span id=rel></span><span id=fixed></span></td></tr></table><i id=plain></i></div>"
      "<p id=loose><b id=deep></b></p></body>");
  MarkupNode* html = page.document.Root()->FindFirstOfType(HTML_ELEMENT_HTML, XML_NS_TYPE_HTML);
  page.layout.positions[page.Element("pos")] = POSITION_ABSOLUTE;
  page.layout.positions[page.Element("rel")] = POSITION_RELATIVE;
  page.layout.positions[page.Element("fixed")] = POSITION_KEYWORD_FIXED;
  struct Row {
    const char* id;
    const char* parent;
  };
  const Row rows[] = {
      {"static", "cell"}, {"rel", "pos"},   {"fixed", nullptr}, {"plain", "pos"},
      {"cell", "table"},  {"table", "pos"}, {"deep", "body"},   {"body", nullptr},
  };
  for (const Row& row : rows) {
    // A value that is neither null nor a node, never followed, so a null result must have been
    // written by the call.
    MarkupNode* parent = reinterpret_cast<MarkupNode*>(1);
    ASSERT_EQ(page.Element(row.id)->GetOffsetParent(&page.document, &parent), STATUS_OK) << row.id;
    EXPECT_EQ(parent, row.parent ? page.Element(row.parent) : nullptr) << row.id;
  }
  MarkupNode* parent = reinterpret_cast<MarkupNode*>(1);
  ASSERT_EQ(html->GetOffsetParent(&page.document, &parent), STATUS_OK);
  EXPECT_EQ(parent, nullptr);

  // A cell that layout made stands for no cell of the page.
  page.Element("cell")->SetOrigin(NODE_ORIGIN_LAYOUT);
  ASSERT_EQ(page.Element("static")->GetOffsetParent(&page.document, &parent), STATUS_OK);
  EXPECT_EQ(parent, page.Element("table"));
  page.Element("cell")->SetOrigin(0);

  // Out of the document, or without layout: none; failures are passed on.
  MarkupNode* outside = MarkupNode::Create();
  ASSERT_NE(outside, nullptr);
  outside->SetType(HTML_ELEMENT_SPAN);
  outside->SetNamespaceIndex(XML_NS_INDEX_HTML);
  EXPECT_EQ(outside->GetOffsetParent(&page.document, &parent), STATUS_OK);
  EXPECT_EQ(parent, nullptr);
  MarkupNode::DeleteSubtree(outside);
  // The failure is met on the way up from the span, at the cell, and leaves no half-found parent
  // behind.
  page.layout.failing_position = page.Element("cell");
  EXPECT_EQ(page.Element("static")->GetOffsetParent(&page.document, &parent), STATUS_NO_MEMORY);
  EXPECT_EQ(parent, nullptr);
  // The failing position is still set, yet the reflow's error is the one returned: layout is
  // brought up to date before positions are read.
  page.layout.reflow_answer = STATUS_ERROR;
  EXPECT_EQ(page.Element("static")->GetOffsetParent(&page.document, &parent), STATUS_ERROR);
  // The reflow would still fail, but with no host there is none to ask for, and the answer is
  // success without a parent.
  page.document.SetElementLayoutHost(nullptr);
  EXPECT_EQ(page.Element("static")->GetOffsetParent(&page.document, &parent), STATUS_OK);
  EXPECT_EQ(parent, nullptr);
}

// A script's scroll brings layout up to date first, then asks the page to
// align the element to the view's top or bottom; a failed reflow scrolls
// nothing, and without a page nothing is asked.
TEST_F(ElementBoundsTest, AScrollIntoViewReflowsThenAlignsToTopOrBottom) {
  LaidOutPage page;
  MarkupNode* deep = page.Element("deep");
  ASSERT_EQ(deep->ScrollIntoView(&page.document, true), STATUS_OK);
  ASSERT_EQ(deep->ScrollIntoView(&page.document, false), STATUS_OK);
  EXPECT_EQ(page.layout.reflows, 2);
  using Scroll = std::pair<const MarkupNode*, int32_t>;
  // True is passed on as alignment 1 and false as 2, in the order of the calls.
  EXPECT_EQ(page.layout.scrolls, (std::vector<Scroll>{{deep, 1}, {deep, 2}}));

  page.layout.reflow_answer = STATUS_NO_MEMORY;
  EXPECT_EQ(deep->ScrollIntoView(&page.document, true), STATUS_NO_MEMORY);
  EXPECT_EQ(deep->ScrollIntoView(nullptr, true), STATUS_OK);
  // Still the two scrolls from before: neither the failed reflow nor the call without a document
  // added one.
  EXPECT_EQ(page.layout.scrolls.size(), 2u);
}

}  // namespace
}  // namespace document_test
