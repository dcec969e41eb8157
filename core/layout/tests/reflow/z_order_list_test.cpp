// The z-order list: order by z with equal values in insertion order, the
// chain of recent entries, repositioning and reinsertion of a subtree, the
// layer walks, and that the list stays whole as boxes and lists go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/reflow/reflow_fixture.h"
#include "core/layout/traversal/box_traversal.h"

namespace layout_test {
namespace {

// Builds z-order lists from real stacking boxes and checks what the lists do with them. LoggingBox
// appends a line to the vector behind g_log whenever the list calls one of its logging methods, so
// a test can compare which boxes were asked and in what order. The fixture points g_log at its own
// vector for the length of one test. List state is checked by name instead: Order() spells out an
// ordered or pending list, and Chain() spells out the recent entries. Box() sets the z value
// first, because Insert() places an entry by the z it has at that moment.
std::vector<std::string>* g_log = nullptr;

// An absolutely positioned block that logs what the list asks of it.
class LoggingBox : public AbsoluteStackingBlockBox {
 public:
  using AbsoluteStackingBlockBox::AbsoluteStackingBlockBox;
  int32_t RepositionAfterMove(LayoutContext*, int32_t) noexcept override {
    if (g_log) g_log->push_back("move " + name);
    // 0 stands for a failed move, so a test can fail one box and see how the list's answer and its
    // remaining work change.
    return fails ? 0 : 1;
  }
  int32_t Traverse(BoxTraversal* traversal, CascadeNode*, int32_t) noexcept override {
    if (g_log) g_log->push_back("walk " + name);
    // Leaves the traversal displaced on purpose. The layer walk has to put the translation back
    // itself, and the walk test checks that it does.
    traversal->Translate(1000, 1000);
    return walk_answer;
  }
  bool IsFixedPositioned() const noexcept override { return fixed; }
  void RepositionIfPending(LayoutContext*) noexcept override {
    if (g_log) g_log->push_back("pending " + name);
  }
  void ReportExtentToContainer(int32_t a, int32_t b, int32_t c, int32_t d) noexcept override {
    // The suffix appears when at least one of the four values is not zero. A log line without it
    // therefore also shows that the list passed four zeros.
    if (g_log) g_log->push_back("extent " + name + (a | b | c | d ? " with values" : ""));
  }
  int32_t GetPositionedWidthHint() const noexcept override { return hint; }

  std::string name;
  bool fails = false;
  bool fixed = false;
  int32_t walk_answer = 1;
  int32_t hint = 0;
};

// Keeps the translation in plain fields. It starts at 7 and 9 rather than at zero, so a walk that
// reset the translation instead of restoring it would be noticed.
class TranslationTraversal : public BoxTraversal {
 public:
  using BoxTraversal::BoxTraversal;
  int32_t GetTranslationX() noexcept override { return x; }
  int32_t GetTranslationY() noexcept override { return y; }
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x += dx;
    y += dy;
  }
  int32_t x = 7;
  int32_t y = 9;
};

class ZOrderListTest : public ReflowFixture {
 protected:
  void SetUp() override {
    ReflowFixture::SetUp();
    g_log = &log_;
  }
  // The pointer is dropped before the base teardown, so a logging method called on a box from then
  // on writes nothing, and no pointer to this fixture's vector outlives it.
  void TearDown() override {
    g_log = nullptr;
    ReflowFixture::TearDown();
  }

  // The entry is not inserted here; each test chooses the list and the moment. A null parent is
  // used where the box's place in the tree does not matter.
  LoggingBox* Box(MarkupNode* parent, const std::string& name, int32_t z) {
    LoggingBox* box = Make<LoggingBox>(parent, 0, 0, 10, 10);
    box->name = name;
    box->GetListEntry()->SetZ(z);
    return box;
  }
  // The casts are unchecked, so the list may hold only entries whose boxes are LoggingBox objects.
  // An empty list gives an empty string.
  static std::string Order(ListHead* list) {
    std::string out;
    for (ListItem* item = list->First(); item; item = item->Next()) {
      auto* box = static_cast<LoggingBox*>(static_cast<ZOrderEntry*>(item)->GetBox());
      out += (out.empty() ? "" : " ") + box->name;
    }
    return out;
  }
  // Follows the links of the recent chain, not the z order. The newest insertion comes first, so
  // inserting a, b and c reads "c b a".
  static std::string Chain(ZOrderList* list) {
    std::string out;
    for (PendingLink* link = list->Recent()->First(); link; link = link->Next()) {
      auto* box = static_cast<LoggingBox*>(link->GetEntry()->GetBox());
      out += (out.empty() ? "" : " ") + box->name;
    }
    return out;
  }

  std::vector<std::string> log_;
  ZOrderList list_;
};

TEST_F(ZOrderListTest, InsertOrdersByZAndKeepsInsertionOrderForEqualValues) {
  // In "negative layers first", c at -3 leads, then b and e, both at -1 and in the order they were
  // inserted, then a at 0 and d at 1, which gives "c b e a d".
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int32_t>> inserts;
    const char* order;
    bool first_negative;
  } cases[] = {
      {"ascending", {{"a", 0}, {"b", 1}, {"c", 2}}, "a b c", false},
      {"descending", {{"a", 2}, {"b", 1}, {"c", 0}}, "c b a", false},
      {"equal values", {{"a", 5}, {"b", 5}, {"c", 5}}, "a b c", false},
      {"negative layers first",
       {{"a", 0}, {"b", -1}, {"c", -3}, {"d", 1}, {"e", -1}},
       "c b e a d",
       true},
      {"equal among others", {{"a", 1}, {"b", 0}, {"c", 1}, {"d", 0}}, "b d a c", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZOrderList list;
    std::string chain;
    for (const auto& [name, z] : c.inserts) {
      list.Insert(Box(nullptr, name, z)->GetListEntry());
      // Each name goes in front of the earlier ones, since the chain is expected newest first
      // whatever the z values are.
      chain = name + (chain.empty() ? "" : " " + chain);
    }
    EXPECT_EQ(Order(list.Ordered()), c.order);
    EXPECT_EQ(Chain(&list), chain);
    EXPECT_EQ(list.IsFirstNegative(), c.first_negative);
  }
}

TEST_F(ZOrderListTest, InsertingAgainMovesTheEntryInsteadOfDoublingIt) {
  LoggingBox* a = Box(nullptr, "a", 0);
  LoggingBox* b = Box(nullptr, "b", 0);
  list_.Insert(a->GetListEntry());
  list_.Insert(b->GetListEntry());
  // Changing z on a linked entry is followed by a second Insert(), which takes the entry out of
  // its old place. It ends up behind b in the order and at the front of the chain, once in each.
  a->GetListEntry()->SetZ(3);
  list_.Insert(a->GetListEntry());
  EXPECT_EQ(Order(list_.Ordered()), "b a");
  EXPECT_EQ(Chain(&list_), "a b");

  // An entry waiting outside the order is taken from there.
  b->GetListEntry()->AppendTo(list_.Pending());
  // An entry sits in one list at a time, so appending b to the pending list has already taken it
  // out of the ordered one.
  EXPECT_EQ(Order(list_.Ordered()), "a");
  list_.Insert(b->GetListEntry());
  EXPECT_TRUE(list_.Pending()->IsEmpty());
  EXPECT_EQ(Order(list_.Ordered()), "b a");
}

TEST_F(ZOrderListTest, DestroyedBoxesAndListsLeaveNothingBehind) {
  LoggingBox* a = Box(nullptr, "a", 0);
  LoggingBox* b = Box(nullptr, "b", 1);
  LoggingBox* c = Box(nullptr, "c", 2);
  {
    ZOrderList list;
    list.Insert(a->GetListEntry());
    list.Insert(b->GetListEntry());
    list.Insert(c->GetListEntry());
    // The box goes while its entry is still linked. Both the ordered list and the recent chain
    // have to close up around it.
    Delete(b);
    EXPECT_EQ(Order(list.Ordered()), "a c");
    EXPECT_EQ(Chain(&list), "c a");
  }
  // The list is gone here but a and c live on. Their entries must no longer be linked and their
  // pending links must name no chain, or later use would reach into the destroyed list.
  EXPECT_FALSE(a->GetListEntry()->IsLinked());
  EXPECT_EQ(a->GetListEntry()->GetPendingLink()->Chain(), nullptr);
  EXPECT_EQ(c->GetListEntry()->GetPendingLink()->Chain(), nullptr);

  // A stacking box heading a list goes with entries still in it.
  LoggingBox* head = Box(nullptr, "head", 0);
  head->GetStackingContext()->Insert(a->GetListEntry());
  head->GetStackingContext()->Insert(c->GetListEntry());
  Delete(head);
  EXPECT_FALSE(a->GetListEntry()->IsLinked());
  EXPECT_EQ(c->GetListEntry()->GetPendingLink()->Chain(), nullptr);
}

TEST_F(ZOrderListTest, MoveToListEmptiesTheChainOldestFirst) {
  for (const char* name : {"a", "b", "c"}) list_.Insert(Box(nullptr, name, 0)->GetListEntry());
  // The chain reads "c b a", yet the pending list comes out as "a b c", so the chain is emptied
  // from its oldest end. Moving an entry to the pending list also takes it out of the z order.
  list_.Recent()->MoveToList(list_.Pending());
  EXPECT_TRUE(list_.Recent()->IsEmpty());
  EXPECT_TRUE(list_.Ordered()->IsEmpty());
  EXPECT_EQ(Order(list_.Pending()), "a b c");
}

// The subtree under "skipped" holds a, d and, inside a, c; b lies outside it. With the z order
// emptied, only the recent chain can still supply the entries.
TEST_F(ZOrderListTest, ReinsertAndRepositionTouchOnlyTheSubtree) {
  MarkupNode* skipped = Element(HTML_ELEMENT_DIV);
  MarkupNode* other = Element(HTML_ELEMENT_DIV);
  LoggingBox* a = Box(skipped, "a", 0);
  LoggingBox* b = Box(other, "b", 0);
  LoggingBox* c = Box(a->GetElement(), "c", 0);
  LoggingBox* d = Box(skipped, "d", -1);
  for (LoggingBox* box : {a, b, c, d}) list_.Insert(box->GetListEntry());
  // The last pass's order is gone; the chain still knows the entries.
  list_.Ordered()->UnlinkAll();

  EXPECT_TRUE(list_.ReinsertWithin(skipped, nullptr));
  EXPECT_EQ(Order(list_.Ordered()), "d a c");
  // The boxes are repositioned oldest first, a, c, d, although the chain lists them newest first.
  // The chain keeps its order through a reinsertion.
  EXPECT_EQ(log_, (std::vector<std::string>{"move a", "move c", "move d"}));
  EXPECT_EQ(Chain(&list_), "d c b a");

  log_.clear();
  // Puts b back behind a and c, giving "d a c b". The reinsertion below then takes out a, c and d
  // and lands a and c behind b, since all three have z 0: "d b a c".
  list_.Insert(b->GetListEntry());
  c->fails = true;
  EXPECT_FALSE(list_.RepositionWithin(a->GetElement(), nullptr));
  EXPECT_EQ(log_, (std::vector<std::string>{"move a", "move c"}));
  log_.clear();
  EXPECT_FALSE(list_.ReinsertWithin(skipped, nullptr));
  EXPECT_EQ(Order(list_.Ordered()), "d b a c");
  // One failed move makes the answer false but does not end the work: d is still moved after c has
  // failed.
  EXPECT_EQ(log_.size(), 3u);
}

TEST_F(ZOrderListTest, WholeListOperationsVisitTheBoxesInOrder) {
  MarkupNode* inside = Element(HTML_ELEMENT_DIV);
  LoggingBox* a = Box(inside, "a", 2);
  LoggingBox* b = Box(nullptr, "b", 0);
  LoggingBox* c = Box(inside, "c", 1);
  for (LoggingBox* box : {a, b, c}) list_.Insert(box->GetListEntry());
  // With every hint at zero the maximum is zero. With 40, 90 and -5 it is 90, from a box in the
  // middle of neither the order nor the tree but simply the largest.
  EXPECT_EQ(list_.MaxStaticOffset(), 0);
  a->hint = 40;
  b->hint = 90;
  c->hint = -5;
  EXPECT_EQ(list_.MaxStaticOffset(), 90);

  // The order is b at 0, c at 1, a at 2. RepositionAll() asks all three in that order, while
  // ExtendFor() passes over b, which is not inside the given element.
  list_.RepositionAll(nullptr);
  list_.ExtendFor(inside);
  EXPECT_EQ(log_, (std::vector<std::string>{"pending b", "pending c", "pending a", "extent c",
                                            "extent a"}));
}

TEST_F(ZOrderListTest, HasFixedLooksIntoNestedListsWithoutRecursing) {
  MarkupNode* root = Element(HTML_ELEMENT_DIV);
  LoggingBox* outer = Box(root, "outer", 0);
  list_.Insert(outer->GetListEntry());
  EXPECT_FALSE(list_.HasFixed());

  // A chain of stacking boxes, each heading the next one's list.
  LoggingBox* parent = outer;
  // Builds 2000 nested lists of one entry each. A search that called itself for each level would
  // use stack in step with this depth.
  for (int i = 0; i < 2000; ++i) {
    LoggingBox* child = Box(parent->GetElement(), "n", 0);
    parent->GetStackingContext()->Insert(child->GetListEntry());
    parent = child;
  }
  LoggingBox* sibling = Box(root, "sibling", 1);
  list_.Insert(sibling->GetListEntry());
  EXPECT_FALSE(list_.HasFixed());
  // Only the innermost box is fixed, so the search has to reach the bottom. Below, only the
  // sibling is, so the search must also climb back out and go on in the outer list.
  parent->fixed = true;
  EXPECT_TRUE(list_.HasFixed());
  parent->fixed = false;
  sibling->fixed = true;
  EXPECT_TRUE(list_.HasFixed());
}

TEST_F(ZOrderListTest, LayerWalksVisitOneSignAndRestoreTheTraversal) {
  MarkupNode* root = Element(HTML_ELEMENT_DIV);
  LoggingBox* low = Box(root, "low", -2);
  LoggingBox* zero = Box(root, "zero", 0);
  LoggingBox* high = Box(root, "high", 4);
  LoggingBox* minus = Box(root, "minus", -1);
  for (LoggingBox* box : {low, zero, high, minus}) list_.Insert(box->GetListEntry());

  PageDocumentDouble document;
  TranslationTraversal traversal(&document);
  // The flag selects the negative layer, here low at -2 and minus at -1. A box at z 0 belongs to
  // the other walk, together with the positive ones.
  EXPECT_EQ(list_.TraverseLayer(&traversal, nullptr, true), 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"walk low", "walk minus"}));
  // Two boxes were walked and each moved the traversal by 1000, so without restoring x would stand
  // at 2007.
  EXPECT_EQ(traversal.x, 7);
  EXPECT_EQ(traversal.y, 9);
  log_.clear();
  EXPECT_EQ(list_.TraverseLayer(&traversal, nullptr, false), 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"walk zero", "walk high"}));

  // A target limits the walk to its path.
  log_.clear();
  traversal.target = high->GetElement();
  EXPECT_EQ(list_.TraverseLayer(&traversal, nullptr, false), 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"walk high"}));
  traversal.target = nullptr;

  // Running out of memory stops the walk and marks it.
  log_.clear();
  // The answer -2 comes back unchanged, high is not walked after zero, and the translation is
  // restored on this path as well.
  zero->walk_answer = -2;
  EXPECT_EQ(list_.TraverseLayer(&traversal, nullptr, false), -2);
  EXPECT_EQ(traversal.failed, 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"walk zero"}));
  EXPECT_EQ(traversal.x, 7);
}

class LoggingPainter : public LayerPainter {
 public:
  int32_t PaintBox(LayoutNode* box, BoxTraversal*, CascadeNode*, int32_t a, int32_t b,
                   int32_t c) noexcept override {
    painted.push_back(static_cast<LoggingBox*>(box)->name + " " + std::to_string(a + b + c));
    return 1;
  }
  std::vector<std::string> painted;
};

TEST_F(ZOrderListTest, PaintLayerHandsTheValuesToThePainter) {
  list_.Insert(Box(nullptr, "a", -1)->GetListEntry());
  list_.Insert(Box(nullptr, "b", 2)->GetListEntry());
  list_.Insert(Box(nullptr, "c", 0)->GetListEntry());
  PageDocumentDouble document;
  TranslationTraversal traversal(&document);
  LoggingPainter painter;
  // a at -1 is left out of this layer, then c at 0 comes before b at 2. Each name carries the sum
  // of the three values, 1 + 2 + 3 = 6.
  EXPECT_EQ(list_.PaintLayer(&traversal, nullptr, &painter, false, 1, 2, 3), 1);
  EXPECT_EQ(painter.painted, (std::vector<std::string>{"c 6", "b 6"}));
}

}  // namespace
}  // namespace layout_test
