// The evaluation machine and its data: node items and handles, document
// order, slots and pools, error messages, node sets, namespace maps, the
// step rewrites and merges, name rules, deep trees, blocks and resumption,
// and out-of-memory paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xslt/tests/xpath_tree_fixture.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_operators.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

namespace {

using xpath_test::EvalOptions;
using xpath_test::Evaluate;
using xpath_test::HtmlTree;
using xpath_test::NotationContext;
using xpath_test::Utf8;
using xpath_test::XmlTree;

// The tests that build trees run on this fixture. Their trees, handles and items live in an inner
// block, so the destructors have run by the time ExpectAllReturned is called. A tree declared
// outside that block would still be alive at the check.
class XPathMachineTest : public doctree_test::DoctreeFixture {};

TEST(XPathSmallFunctionsTest, HashRoundingAndKindMaps) {
  EXPECT_EQ(XPathStrHash(u"abc"), 1363u);
  EXPECT_EQ(XPathStrHash(u""), 0u);
  // A null string hashes like the empty one, so callers may look up either without a test of their
  // own.
  EXPECT_EQ(XPathStrHash(nullptr), 0u);
  // Halves round towards positive infinity, so 2.5 gives 3 but -2.5 gives -2. A negative input
  // that rounds to zero keeps its sign: -0.5 gives -0.0. The last row is far too large to have a
  // fraction and must come back unchanged.
  const struct {
    double in;
    double out;
  } rounds[] = {{-0.5, -0.0}, {-0.6, -1},   {2.5, 3},      {-2.5, -2},
                {0.4, 0},     {-0.0, -0.0}, {1e300, 1e300}};
  for (const auto& row : rounds) {
    const double got = XPathRound(row.in);
    EXPECT_EQ(got, row.out) << row.in;
    // EXPECT_EQ holds -0.0 and 0.0 equal, so the sign bit needs a check of its own. Without it a
    // -0.5 that rounded to plain 0 would pass.
    EXPECT_EQ(std::signbit(got), std::signbit(row.out)) << row.in;
  }
  // NaN is unequal to itself, which rules out EXPECT_EQ here.
  EXPECT_TRUE(std::isnan(XPathRound(NAN)));
  EXPECT_EQ(XPathRound(-INFINITY), -INFINITY);
  // XPath has no CDATA kind: a CDATA section counts as text.
  EXPECT_EQ(XPathKindOfTreeNode(XML_TREE_CDATA), XPATH_NODE_TEXT);
  EXPECT_EQ(XPathKindOfTreeNode(XML_TREE_PROCESSING_INSTRUCTION), XPATH_NODE_PI);
  EXPECT_EQ(XPathKindToTreeType(XPATH_NODE_COMMENT), XML_TREE_COMMENT);
  EXPECT_EQ(XPathKindIndexToTreeType(6), XML_TREE_COMMENT);
  EXPECT_EQ(XPathKindIndexToTreeType(3), XML_TREE_ROOT);
}

TEST(XPathEvalStateTest, PrepareRefusesMoreThan1024SlotsOfAKind) {
  // The limit is tried on one slot kind at a time while the counts of the other kinds keep their
  // defaults. 1025 is the first count refused and 1024 the last one accepted.
  for (int32_t kind = 0; kind < XPATH_SLOT_KINDS; ++kind) {
    XPathSlotCounts counts;
    counts.count[kind] = 1025;
    XPathEvalState over;
    EXPECT_EQ(over.Prepare(counts), STATUS_ERROR) << kind;
    counts.count[kind] = 1024;
    // The accepted count goes to a fresh state, so nothing the refused Prepare did can influence
    // the result.
    XPathEvalState at;
    EXPECT_EQ(at.Prepare(counts), STATUS_OK) << kind;
    EXPECT_EQ(at.Length(static_cast<XPathSlotKind>(kind)), 1024u);
  }
}

TEST(XPathEvalStateTest, PoolsGrowFromSixteenAndDoubleTheirTable) {
  XPathEvalState state;
  XPathEvalFrame frame;
  // The frame has no context node. The pool calls below need a frame to reach the state, but
  // evaluate nothing.
  frame.Init(&state, nullptr, 1, 1);
  std::vector<XPathNodeItem*> items;
  for (int i = 0; i < 16; ++i) items.push_back(XPathNodeItem::Acquire(&frame, false));
  // Sixteen records fit the first block exactly. The seventeenth, acquired next, is what forces a
  // second block.
  EXPECT_EQ(state.Items().Blocks(), 1);
  items.push_back(XPathNodeItem::Acquire(&frame, false));
  EXPECT_EQ(state.Items().Blocks(), 2);
  EXPECT_EQ(state.Items().Outstanding(), 17);
  for (XPathNodeItem* item : items) item->Release(&frame);
  // Releasing the records brings Outstanding to zero but keeps both blocks: the next seventeen
  // acquisitions still find Blocks at 2.
  EXPECT_EQ(state.Items().Outstanding(), 0);
  // Records given back are handed out again before a block is added.
  for (int i = 0; i < 17; ++i)
    items[static_cast<size_t>(i)] = XPathNodeItem::Acquire(&frame, false);
  EXPECT_EQ(state.Items().Blocks(), 2);
  for (XPathNodeItem* item : items) item->Release(&frame);
  // Blocks are given up by EndRun, not by Release. The records go back first, so no pointer from
  // the pool is in use when its blocks go.
  state.EndRun();
  EXPECT_EQ(state.Items().Blocks(), 0);
}

// Each row pairs a source text and a failing range with the full message expected. The quoted part
// appears when the range lies inside the text, and source text is copied literally: the percent
// signs in the last row are not taken as format directives.
TEST(XPathEvalStateTest, ErrorMessagesNameTheLocationAndTheKind) {
  const struct {
    const char16_t* source;
    // Offsets count from zero and the end is exclusive, while the message counts from one. So 0
    // and 6 print as characters 1-6, and the empty range 2 and 2 prints as character 3. A start
    // and end of 0xFFFF print as an unknown location.
    uint32_t start;
    // An end past the text keeps its range but loses the quotation: 3 and 9 over the six
    // characters of abcdef give "characters 4-9" with nothing quoted.
    uint32_t end;
    const char* message;
    // The kind is written out where the message has %s: 2 gives node-set, 5 boolean and 6 string.
    // A message without %s, such as "boom", does not show it.
    int32_t kind;
    const char* expected;
  } rows[] = {
      {nullptr, 0xFFFF, 0xFFFF, "boom", 4, "evaluation error (unknown location): boom"},
      {u"abcdef", 0, 6, "boom", 4, "evaluation error (characters 1-6, \"abcdef\"): boom"},
      {u"abcdef", 2, 2, "boom", 4, "evaluation error (character 3, \"\"): boom"},
      {u"abcdef", 3, 9, "boom", 4, "evaluation error (characters 4-9): boom"},
      {u"a", 0xFFFF, 0xFFFF, "expected %s", 5,
       "evaluation error (unknown location): expected boolean"},
      {u"a", 0xFFFF, 0xFFFF, "got %s here", 2,
       "evaluation error (unknown location): got node-set here"},
      {u"'%s%d'", 0, 6, "x %s", 6, "evaluation error (characters 1-6, \"'%s%d'\"): x string"},
  };
  for (const auto& row : rows) {
    XPathEvalState state;
    UniString text;
    state.SetErrorText(&text);
    // The row with a null source leaves the state without any source text, which reporting must
    // also cope with.
    if (row.source)
      state.SetSourceText(row.source, static_cast<int32_t>(std::u16string(row.source).size()));
    EXPECT_EQ(state.ReportError(row.message, row.start, row.end, row.kind), STATUS_ERROR);
    EXPECT_EQ(Utf8(text.CStr()), row.expected);
  }
  // With no string set to receive the text, ReportError must still return the error status.
  XPathEvalState silent;
  EXPECT_EQ(silent.ReportError("boom", 0xFFFF, 0xFFFF, 4), STATUS_ERROR);
}

TEST_F(XPathMachineTest, HandlesNameTheFirstNodeOfATextRun) {
  {
    // The parser leaves three siblings here, text a, CDATA b and text c, which XPath regards as
    // one text node. The handle is made from the middle one to show that it moves back to the
    // start of the run.
    XmlTree tree("<r>a<![CDATA[b]]>c<e/></r>", false);
    XmlTreeView* view = tree.view.get();
    const XmlTreeNode r = view->GetFirstChild(tree.Root());
    const XmlTreeNode first = view->GetFirstChild(r);
    const XmlTreeNode second = view->GetNextSibling(first);
    ASSERT_EQ(view->GetNodeType(second), XML_TREE_CDATA);
    XPathNodeRef* handle = nullptr;
    ASSERT_EQ(XPathNodeRef::Make(&handle, view, second), STATUS_OK);
    EXPECT_EQ(handle->GetTreeNode(), first);
    EXPECT_EQ(handle->GetKindIndex(), 2);
    TextBuffer value;
    // The string value is gathered over the whole run, so it is "abc" although the handle stores
    // the node of "a".
    ASSERT_EQ(handle->GetStringValue(&value), STATUS_OK);
    EXPECT_EQ(Utf8(value.CStr()), "abc");
    XPathNodeRef* copy = nullptr;
    ASSERT_EQ(XPathNodeRef::MakeCopy(&copy, handle), STATUS_OK);
    // A copy of a handle is the same object with one more reference. Hence the DecRef that
    // follows, which must leave the original usable for the rest of the test.
    EXPECT_EQ(copy, handle);
    copy->DecRef();
    XmlNsName name;
    name.SetUriAndLocal(nullptr, u"n");
    XPathNodeRef* attribute = nullptr;
    // The element has no attribute n, and Make succeeds all the same: an attribute handle is
    // described by its element and name. The namespace handle below likewise takes a prefix and
    // URI that the markup does not declare.
    ASSERT_EQ(XPathNodeRef::MakeAttribute(&attribute, view, r, name), STATUS_OK);
    EXPECT_EQ(attribute->GetKindIndex(), 3);
    EXPECT_FALSE(XPathNodeRef::Equals(attribute, handle));
    XPathNodeRef* ns = nullptr;
    ASSERT_EQ(XPathNodeRef::MakeNamespace(&ns, view, r, u"p", u"urn:p"), STATUS_OK);
    EXPECT_EQ(Utf8(ns->GetNamespaceUri()), "urn:p");
    EXPECT_EQ(Utf8(ns->GetNamespacePrefix()), "p");
    // A text handle has no namespace, and the answer is null, not an empty string.
    EXPECT_EQ(handle->GetNamespaceUri(), nullptr);
    ns->DecRef();
    attribute->DecRef();
    handle->DecRef();
  }
  ExpectAllReturned();
}

TEST_F(XPathMachineTest, DocumentOrderWithinAndAcrossTrees) {
  {
    // Attribute b is written before a, so list order and alphabetical order differ and the test
    // can tell which of them is used.
    XmlTree tree("<r xmlns:p='urn:p' b='1' a='2'><e/></r>", false);
    XmlTreeView* view = tree.view.get();
    const XmlTreeNode r = view->GetFirstChild(tree.Root());
    XPathNodeItem element;
    element.SetNode(view, r);
    XPathNodeItem child;
    child.SetNode(view, view->GetFirstChild(r));
    XmlNsName a;
    a.SetUriAndLocal(nullptr, u"a");
    XmlNsName b;
    b.SetUriAndLocal(nullptr, u"b");
    XPathNodeItem attribute_a;
    attribute_a.SetAttribute(view, r, a);
    XPathNodeItem attribute_b;
    attribute_b.SetAttribute(view, r, b);
    XPathNodeItem ns;
    ns.SetNamespace(view, r, u"p", u"urn:p");
    // The element, its namespace nodes, its attributes in list order, then
    // its children.
    const XPathNodeItem* order[] = {&element, &ns, &attribute_b, &attribute_a, &child};
    // Every ordered pair is tried, including an item with itself. The expected i <= j means that
    // Precedes is true for equal items, so it works as "not after" and not as a strict less-than.
    for (size_t i = 0; i < std::size(order); ++i)
      for (size_t j = 0; j < std::size(order); ++j)
        EXPECT_EQ(XPathNodeItem::Precedes(*order[i], *order[j]), i <= j) << i << " " << j;

    XmlTree other("<r/>", false);
    XPathNodeItem there;
    there.SetNode(other.view.get(), other.Root());
    // Two trees without URLs: by accessor, the same way every time.
    const bool first = XPathNodeItem::Precedes(element, there);
    // Swapping the arguments must flip the answer, or a sort over nodes of both trees would have
    // no consistent order.
    EXPECT_NE(first, XPathNodeItem::Precedes(there, element));
    // The child gives the same answer as its parent element, because the trees decide and not the
    // nodes. Nodes of two trees therefore never interleave.
    EXPECT_EQ(first, XPathNodeItem::Precedes(child, there));
    EXPECT_EQ(first, XPathNodeItem::Precedes(element, there));
  }
  ExpectAllReturned();
}

TEST_F(XPathMachineTest, NodeSetsSortByWalkOrByMergeAndKeepOneOfEachNode) {
  {
    std::string xml = "<r>";
    for (int i = 0; i < 40; ++i) xml += "<e n='" + std::to_string(i) + "'/>";
    xml += "</r>";
    XmlTree tree(xml, false);
    XmlTreeView* view = tree.view.get();
    XPathEvalState state;
    XPathSlotCounts counts;
    ASSERT_EQ(state.Prepare(counts), STATUS_OK);
    XPathEvalFrame frame;
    frame.Init(&state, nullptr, 1, 1);
    std::vector<XmlTreeNode> elements;
    for (XmlTreeNode e = view->GetFirstChild(view->GetFirstChild(tree.Root())); e;
         e = view->GetNextSibling(e))
      elements.push_back(e);
    ASSERT_EQ(elements.size(), 40u);
    // The same 33 elements are sorted twice, first alone and then with one attribute among them.
    // That single attribute is enough to change the way the set is sorted.
    for (const bool with_attribute : {false, true}) {
      XPathNodeSet set;
      // Add and Sort are run under a RecoveryFrame, so a failure raised inside them comes back as
      // a status to compare and does not leave the test.
      ASSERT_EQ(RecoveryFrame::Run([&] {
                  // 33 nodes, added backwards.
                  for (size_t i = 33; i-- > 0;) {
                    XPathNodeItem item;
                    item.SetNode(view, elements[i]);
                    EXPECT_EQ(set.Add(&frame, &item), 1);
                  }
                  if (with_attribute) {
                    XmlNsName n;
                    n.SetUriAndLocal(nullptr, u"n");
                    XPathNodeItem attribute;
                    attribute.SetAttribute(view, elements[5], n);
                    // The attribute is added after all the elements, although it belongs right
                    // behind elements[5]. Sorting has to move it there.
                    EXPECT_EQ(set.Add(&frame, &attribute), 1);
                    XPathNodeItem again;
                    again.SetAttribute(view, elements[5], n);
                    // Add answers 0 for a node the set already holds, even when a different item
                    // object describes it.
                    EXPECT_EQ(set.Add(&frame, &again), 0);
                  }
                  set.Sort(&frame);
                }),
                STATUS_OK);
      // A set of elements alone is sorted by walking the tree, while the attribute makes the set
      // fall back to merging. The paths checked below must come out right in both cases.
      EXPECT_EQ(set.LastSortWalked(), !with_attribute);
      std::vector<std::string> got;
      for (uint32_t i = 0; i < set.Count(); ++i) got.push_back(xpath_test::NodePath(*set.At(i)));
      std::vector<std::string> wanted;
      for (int i = 0; i < 33; ++i) {
        // Path positions count from one, so elements[5] is /1/6. Its attribute follows it directly
        // and comes before /1/7.
        wanted.push_back("/1/" + std::to_string(i + 1));
        if (with_attribute && i == 5) wanted.push_back("/1/6/@n");
      }
      EXPECT_EQ(got, wanted);
      // The set gives its items back while the state's pools still exist. EndRun, which drops the
      // blocks, comes after both rounds.
      set.Clear(&frame);
    }
    state.EndRun();
  }
  ExpectAllReturned();
}

TEST(XPathNamespaceMapTest, DeclarationsInOrderWithXmlAlwaysBound) {
  XPathNamespaces* namespaces = nullptr;
  ASSERT_EQ(XPathNamespaces::Make(&namespaces), STATUS_OK);
  // The prefix xml is bound without any Set, and it is not an entry of the list: Count is 2 once p
  // and q are declared.
  EXPECT_EQ(Utf8(namespaces->UriOf(u"xml")), "http://www.w3.org/XML/1998/namespace");
  EXPECT_EQ(namespaces->UriOf(u"p"), nullptr);
  // A null URI leaves p unbound for lookup but still gives it a place in the list. That is why p
  // is found at index 0 below, although its URI arrives after q was declared.
  ASSERT_EQ(namespaces->Set(u"p", nullptr), STATUS_OK);
  EXPECT_EQ(namespaces->UriOf(u"p"), nullptr);
  ASSERT_EQ(namespaces->Set(u"q", u"urn:q"), STATUS_OK);
  ASSERT_EQ(namespaces->Set(u"p", u"urn:p"), STATUS_OK);
  EXPECT_EQ(namespaces->Count(), 2);
  EXPECT_EQ(Utf8(namespaces->PrefixAt(0)), "p");
  EXPECT_EQ(Utf8(namespaces->UriAt(0)), "urn:p");
  // Reading past the end answers null, whereas writing past the end, as with index 5 below, is an
  // error.
  EXPECT_EQ(namespaces->PrefixAt(2), nullptr);
  ASSERT_EQ(namespaces->SetUriAt(1, u"urn:q2"), STATUS_OK);
  EXPECT_EQ(Utf8(namespaces->UriOf(u"q")), "urn:q2");
  EXPECT_EQ(namespaces->SetUriAt(5, u"x"), STATUS_ERROR);
  EXPECT_EQ(namespaces->Remove(u"absent"), STATUS_ERROR);
  ASSERT_EQ(namespaces->Remove(u"p"), STATUS_OK);
  EXPECT_EQ(namespaces->Count(), 1);
  // Removing p moves q down from index 1 to index 0, so indexes kept from before a removal are no
  // longer valid.
  EXPECT_EQ(Utf8(namespaces->PrefixAt(0)), "q");
  delete namespaces;
  // The body is run repeatedly with allocations made to fail, so it has to accept failure at any
  // step. When Make fails there is no map to delete, and the body simply returns.
  const uint64_t runs = SweepAllocationFailures([] {
    XPathNamespaces* made = nullptr;
    if (XPathNamespaces::Make(&made) != STATUS_OK) return;
    const Status status = made->Set(u"p", u"urn:p");
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // A Set that runs out of memory must leave no half-made entry behind: the count stays at 0.
    EXPECT_EQ(made->Count(), status == STATUS_OK ? 1 : 0);
    delete made;
  });
  EXPECT_GT(runs, 2u);
}

// The top producer of a compiled path, compiled as written.
Own<XPathNodeProducer> Compile(NotationContext* context, const std::string& notation) {
  Own<XPathExprNode> expr;
  std::string error;
  // This expectation does not end the test. On failure the helper returns null, and callers that
  // assert on the result stop there.
  EXPECT_EQ(xpath_test::BuildTrapped(context, notation, &expr, &error), STATUS_OK) << error;
  // TakeProducer moves the producer out, so it outlives the expression that is destroyed on
  // return.
  return expr ? expr->TakeProducer() : nullptr;
}

TEST(XPathCompileTest, AttributeTestsMergeIntoTheStepWhenTheyCan) {
  NotationContext context;
  {
    // [@id='x']: the view alone answers.
    Own<XPathNodeProducer> top = Compile(&context, "(. (child * (= (. (attribute id)) 'x')))");
    ASSERT_TRUE(top);
    // An axis step on top means that no predicate filter is left above it: the comparison has been
    // absorbed completely.
    ASSERT_EQ(top->FamilyKind(), XPATH_CHAIN_AXIS_STEP);
    const XPathStepTest& test = static_cast<XPathAxisStep*>(top.get())->Test();
    // The mask 0xC keeps the two attribute bits, and here both must be set: the attribute has to
    // exist and has to have the stored value.
    EXPECT_EQ(test.flags & 0xC, XPathStepTest::ATTRIBUTE | XPathStepTest::ATTRIBUTE_VALUE);
    EXPECT_EQ(Utf8(test.AttributeValue()), "x");
  }
  {
    // [@id!='x']: narrowed to elements with the attribute, still tested.
    Own<XPathNodeProducer> top = Compile(&context, "(. (child * (!= (. (attribute id)) 'x')))");
    // The filter stays on top, and the step is found further down its chain. An element without id
    // can be ruled out early, since comparing an empty node-set with a string by != is false.
    ASSERT_EQ(top->FamilyKind(), XPATH_CHAIN_PREDICATE);
    auto* step = static_cast<XPathAxisStep*>(top->FindInChain(XPATH_CHAIN_AXIS_STEP, true));
    EXPECT_EQ(step->Test().flags & 0xC, XPathStepTest::ATTRIBUTE);
  }
  {
    // [@id=$v]: a value of run-time kind is not merged.
    Own<XPathNodeProducer> top =
        Compile(&context, "(. (child * (= (. (attribute id)) (var 'x'))))");
    // Requiring the attribute here could lose matches. If the variable held the boolean false, an
    // element without id would satisfy the test, because an empty node-set converts to false.
    ASSERT_EQ(top->FamilyKind(), XPATH_CHAIN_PREDICATE);
    auto* step = static_cast<XPathAxisStep*>(top->FindInChain(XPATH_CHAIN_AXIS_STEP, true));
    EXPECT_EQ(step->Test().flags & 0xC, 0u);
  }
  {
    // //a[1] keeps its descendant-or-self step; //a does not.
    Own<XPathNodeProducer> first = Compile(&context, "(/ (descendant-or-self node) (child a 1))");
    // In //a[1] the position counts among the children of one parent, so several elements can
    // match. Folding the steps into descendant::a would count over the whole tree and give at most
    // one.
    auto* kept = static_cast<XPathAxisStep*>(first->FindInChain(XPATH_CHAIN_AXIS_STEP, true));
    EXPECT_EQ(kept->Axis(), XPATH_AXIS_CHILD);
    Own<XPathNodeProducer> all = Compile(&context, "(/ (descendant-or-self node) (child a))");
    // Without a position the two steps select the same nodes as a single descendant step, which is
    // what remains on top.
    EXPECT_EQ(static_cast<XPathAxisStep*>(all.get())->Axis(), XPATH_AXIS_DESCENDANT);
  }
}

// A filter that counts the candidates it is shown.
class CountingTest final : public XPathNodeTest {
 public:
  // The counter is borrowed from the caller and must outlive the filter.
  CountingTest(Own<XPathNodeProducer> input, int32_t* seen)
      : XPathNodeTest(std::move(input)), seen_(seen) {}
  // Each candidate passes, so the filter changes nothing in the result and merely records how many
  // nodes were requested from it.
  bool Test(XPathEvalFrame*, XPathNodeItem*) override {
    ++*seen_;
    return true;
  }
  uint32_t PrincipalKind() const noexcept override { return 0; }

 private:
  int32_t* seen_;
};

TEST_F(XPathMachineTest, APositionStopsReadingItsOriginOncePassed) {
  {
    // The three origins have four, three and one x. Reading them to the end would show 4 + 3 + 1 =
    // 8 candidates.
    XmlTree tree("<r><o><x/><x/><x/><x/></o><o><x/><x/><x/></o><o><x/></o></r>", false);
    NotationContext context;
    int32_t seen = 0;
    Own<XPathNodeProducer> chain;
    ASSERT_EQ(
        RecoveryFrame::Run([&] {
          XmlNsName o;
          o.SetUriAndLocal(nullptr, u"o");
          XmlNsName x;
          x.SetUriAndLocal(nullptr, u"x");
          // The chain is put together by hand because the notation has no way to place a
          // CountingTest between a step and its position filter. It stands for the path
          // /descendant::o/child::x[2].
          chain = MakeOwn<XPathStartNode>(&context, true);
          chain = XPathBuildStep(&context, std::move(chain), XPATH_AXIS_DESCENDANT, 0, &o, nullptr);
          chain = XPathBuildStep(&context, std::move(chain), XPATH_AXIS_CHILD, 0, &x, nullptr);
          // Placed directly below the position filter, the counter sees exactly what that filter
          // pulls.
          chain = MakeOwn<CountingTest>(std::move(chain), &seen);
          chain = XPathPredicateFilter::Make(&context, std::move(chain),
                                             MakeOwn<XPathNumberLiteral>(2), false);
        }),
        STATUS_OK);
    XPathEvalState state;
    // Building the chain reserves slots in the context, so the state can be prepared only once the
    // chain is complete.
    ASSERT_EQ(state.Prepare(context.counts), STATUS_OK);
    XPathNodeItem root;
    root.SetNode(tree.view.get(), tree.Root());
    XPathEvalFrame frame;
    frame.Init(&state, &root, 1, 1);
    std::vector<std::string> got;
    for (;;) {
      XPathNodeItem* item = nullptr;
      ASSERT_EQ(XPathNodeProducer::NextTrapped(chain.get(), &item, &frame), STATUS_XPATH_DONE);
      // The end is reported as STATUS_XPATH_DONE with a null item, so the status alone does not
      // tell a node from the end.
      if (!item) break;
      got.push_back(xpath_test::NodePath(*item));
      item->Release(&frame);
    }
    // The third origin has a single x and contributes nothing to position 2.
    EXPECT_EQ(got, (std::vector<std::string>{"/1/1/2", "/1/2/2"}));
    // Two candidates of each origin that has two, one of the last: never
    // a third.
    EXPECT_EQ(seen, 5);
    state.EndRun();
  }
  ExpectAllReturned();
}

// A child has one parent, so descendant a followed by child b cannot repeat a node, but nested
// origins can upset the order. In <a><a><b/></a><b/></a> the outer a gives the later b first.
// Steps to parents, ancestors or siblings lose uniqueness as well, since two origins can share
// them.
TEST(XPathCompileTest, StepFlagsTellOrderAndUniqueness) {
  const struct {
    const char* notation;
    uint32_t flags;
  } rows[] = {
      {"(/ (child a) (child b))", XPATH_PRODUCES_DOC_ORDER | XPATH_PRODUCES_UNIQUE},
      {"(/ (descendant a) (child b))", XPATH_PRODUCES_UNIQUE},
      {"(/ (descendant a) (descendant b))", XPATH_PRODUCES_DOC_ORDER | XPATH_PRODUCES_UNIQUE},
      {"(/ (descendant a) (parent node))", 0},
      {"(/ (descendant a) (ancestor node))", 0},
      {"(/ (child a) (preceding-sibling node))", 0},
      {"(/ (descendant a) (attribute node))", XPATH_PRODUCES_DOC_ORDER | XPATH_PRODUCES_UNIQUE},
      {"(/ (descendant a) (self node))", XPATH_PRODUCES_DOC_ORDER | XPATH_PRODUCES_UNIQUE},
      {"(/ (child a) (following-sibling b))", 0},
      // Siblings share ancestors; one origin's ancestors come nearest first.
      {"(/ (child a) (ancestor node))", 0},
      {"(. (ancestor-or-self node))", XPATH_PRODUCES_REVERSE | XPATH_PRODUCES_UNIQUE},
      {"(. (self node))", 0x1D},
  };
  for (const auto& row : rows) {
    NotationContext context;
    Own<XPathNodeProducer> top = Compile(&context, row.notation);
    ASSERT_TRUE(top) << row.notation;
    // The mask keeps the five lowest flag bits. The value 0x1D of the last row is each of these
    // except 0x02, for a path that yields at most the start node itself.
    EXPECT_EQ(top->GetFlags() & 0x1F, row.flags) << row.notation;
  }
}

// Where a member is not in document order, uniqueness depends on the names. Children b and c of
// the same origins cannot be the same node, so that union stays unique. With b on both sides, or
// with * on one, a node could come twice and no flag may be claimed.
TEST(XPathCompileTest, UnionsKnowWhenTheirMembersCannotMeet) {
  // Members in document order merge, which drops a node both give; other
  // members are only put one after the other.
  const struct {
    const char* notation;
    uint32_t flags;
  } rows[] = {
      {"(| (/ (descendant a)) (/ (descendant b)))",
       XPATH_PRODUCES_DOC_ORDER | XPATH_PRODUCES_UNIQUE},
      {"(| (/ (descendant a)) (/ (descendant a)))",
       XPATH_PRODUCES_DOC_ORDER | XPATH_PRODUCES_UNIQUE},
      {"(| (| (/ (descendant a)) (/ (descendant b))) (/ (descendant *)))",
       XPATH_PRODUCES_DOC_ORDER | XPATH_PRODUCES_UNIQUE},
      {"(| (/ (descendant a) (child b)) (/ (descendant a) (child c)))", XPATH_PRODUCES_UNIQUE},
      {"(| (/ (descendant a) (child b)) (/ (descendant a) (child b)))", 0},
      {"(| (/ (descendant a) (child b)) (/ (descendant *)))", 0},
      {"(| (/ (descendant a)) (. (ancestor node)))", 0},
  };
  NotationContext context;
  for (const auto& row : rows) {
    Own<XPathNodeProducer> top = Compile(&context, row.notation);
    ASSERT_TRUE(top) << row.notation;
    EXPECT_EQ(top->GetFlags() & (XPATH_PRODUCES_ORDER_BITS | XPATH_PRODUCES_UNIQUE), row.flags)
        << row.notation;
  }
  for (const char* wrong : {"(| 1 (/ (child a)))", "(filter 1 1)"}) {
    Own<XPathExprNode> expr;
    std::string error;
    EXPECT_EQ(xpath_test::BuildTrapped(&context, wrong, &expr, &error), STATUS_ERROR) << wrong;
    // This text does not come from the notation reader. It is the context's last_error, which
    // BuildTrapped copies out when the build ends in STATUS_ERROR.
    EXPECT_EQ(error, "expected node-set expression") << wrong;
  }
}

TEST_F(XPathMachineTest, HtmlNamesIgnoreCaseAndXmlNamesDoNot) {
  {
    HtmlTree html("<!DOCTYPE html><html><body><div>a</div><DIV>b</DIV></body></html>");
    ASSERT_TRUE(html.view);
    // The name DIV finds both elements in the HTML tree, however they were typed. In the XML tree
    // below it finds one of the two.
    EXPECT_EQ(Evaluate(html.view.get(), html.Root(), "(count (/ (descendant DIV)))").line,
              xpath_test::NumberLine(2));
    XmlTree xml("<r><div/><DIV/></r>", false);
    EXPECT_EQ(Evaluate(xml.view.get(), xml.Root(), "(count (/ (descendant DIV)))").line,
              xpath_test::NumberLine(1));
  }
  ExpectAllReturned();
}

TEST_F(XPathMachineTest, SkippingSubtreesGivesTheUnrewrittenAnswer) {
  {
    // Elements named a are nested so that origins overlap. Taken origin by origin, the first chain
    // meets 3 + 2 + 1 + 1 + 0 = 7 b nodes, of which four are distinct.
    XmlTree tree("<r><a><a><b/><a><b/></a></a><b/></a><c><b/></c><a><c><b/><a/></c></a></r>",
                 false);
    const char* const chains[] = {
        "(/ (descendant a) (descendant b))",
        "(/ (descendant-or-self node) (child a) (descendant-or-self node) (child b))",
        "(/ (descendant a) (descendant-or-self a))",
        "(/ (descendant node) (descendant node) (descendant b))",
        "(/ (descendant a 1) (descendant b))",
        "(/ (descendant a (. (child b))) (descendant b))",
    };
    for (const char* chain : chains) {
      EvalOptions plain;
      // The unoptimised evaluation serves as the reference, so no answers are written out by hand.
      // A chain added to the list needs nothing but its notation.
      plain.optimize = false;
      const auto unoptimised = Evaluate(tree.view.get(), tree.Root(), chain, plain);
      const auto optimised = Evaluate(tree.view.get(), tree.Root(), chain);
      EXPECT_EQ(optimised.line, unoptimised.line) << chain;
    }
  }
  ExpectAllReturned();
}

TEST_F(XPathMachineTest, AHundredThousandLevelsOnEveryAxis) {
  constexpr int32_t DEPTH = 100000;
  {
    XmlTree tree("<r/>", false);
    MarkupNode* top = tree.kind.document.Root()->LastChildNode();
    MarkupNode* deepest = top;
    // The nodes are linked one below the other directly, which gives the depth without sending
    // such markup through the parser.
    for (int32_t i = 0; i < DEPTH; ++i) {
      MarkupNode* child = Element(NODE_TYPE_UNKNOWN_ELEMENT, 0);
      ASSERT_NE(child, nullptr);
      child->TreeNode::AppendTo(deepest);
      deepest = child;
    }
    MarkupNode* text = MarkupNode::Create();
    ASSERT_EQ(text->InitText(u"deep", 4, false, false), STATUS_OK);
    text->TreeNode::AppendTo(deepest);
    XmlTreeView* view = tree.view.get();
    const XmlTreeNode bottom = DocTreeXmlView::NodeFor(deepest);
    const XmlTreeNode summit = DocTreeXmlView::NodeFor(top);
    // Above the deepest element are 99,999 added elements, r and the root, hence DEPTH + 1
    // ancestors. Below r are 100,000 elements and one text, again DEPTH + 1. The last union has r,
    // the elements and the text, plus the root as the ancestor of r, hence DEPTH + 3.
    const struct {
      XmlTreeNode from;
      const char* notation;
      double count;
    } rows[] = {
        {bottom, "(count (. (ancestor node)))", DEPTH + 1},
        {bottom, "(count (. (ancestor-or-self node)))", DEPTH + 2},
        {bottom, "(count (. (child node)))", 1},
        {summit, "(count (. (descendant node)))", DEPTH + 1},
        {summit, "(count (. (descendant-or-self node)))", DEPTH + 2},
        {bottom, "(count (. (following node)))", 0},
        {bottom, "(count (. (child text) (preceding node)))", 0},
        {bottom, "(count (. (following-sibling node)))", 0},
        {bottom, "(count (. (preceding-sibling node)))", 0},
        {bottom, "(count (. (parent node)))", 1},
        {bottom, "(count (. (self node)))", 1},
        {bottom, "(count (. (attribute node)))", 0},
        {bottom, "(count (. (namespace node)))", 1},
        {summit, "(count (/ (descendant node) (descendant node)))", DEPTH + 1},
        {summit, "(count (| (/ (descendant node)) (. (ancestor node))))", DEPTH + 3},
    };
    for (const auto& row : rows)
      EXPECT_EQ(Evaluate(view, row.from, row.notation).line, xpath_test::NumberLine(row.count))
          << row.notation;
    // The string value of the root has to descend to the bottom, where the only text of the tree
    // is.
    EXPECT_EQ(Evaluate(view, tree.Root(), "(string (/))").line, "s:\"deep\"");
    EXPECT_EQ(Evaluate(view, tree.Root(), "(= (/ (descendant text)) 'deep')").line, "b:true");
  }
  ExpectAllReturned();
}

// Every producer class and a node-set comparison, under failing
// allocations: -2 or the full answer, nothing leaked, and the pools whole.
TEST_F(XPathMachineTest, OutOfMemoryAnswersMinusTwoAndLeavesTheStateWhole) {
  {
    XmlTree tree("<r xmlns:p='urn:p'><a n='1'>x<b/>y</a><a n='2'><b>3</b></a><?t d?><!--c--></r>",
                 false);
    XmlTreeView* view = tree.view.get();
    const char* const notations[] = {
        "(/ (descendant a) (child b))",
        "(filter (| (/ (descendant b)) (/ (descendant a))) (last))",
        "(/ (descendant node) (namespace node))",
        "(/ (descendant a (= (position) (last))) (attribute n))",
        "(/ (descendant * (. (child b))) (preceding node))",
        "(= (/ (descendant a) (attribute n)) (/ (descendant b)))",
        "(!= (/ (descendant a)) (/ (descendant b)))",
        "(< (/ (descendant b)) (/ (descendant a) (attribute n)))",
        "(= (var (/ (descendant b))) 3)",
        "(string (+ (number (/ (descendant b 2))) 0.5))",
    };
    for (const char* notation : notations) {
      // A run with memory available supplies the answer that the failing runs are measured
      // against. For a scalar no count is kept, and the comparisons below apply to node-sets.
      const std::string line = Evaluate(view, tree.Root(), notation).line;
      ASSERT_FALSE(line.empty()) << notation;
      // Read before the sweep: the sweep's checks allocate nothing.
      const int32_t wanted = line[0] == 'N' ? std::stoi(line.substr(2)) : -1;
      const std::string text = notation;
      // Each pass builds context, expression and state from nothing, so a failure can strike
      // during the build, the wrapping, Prepare or the evaluation.
      uint64_t failures = SweepAllocationFailures([&] {
        NotationContext context;
        Own<XPathExprNode> expr;
        std::string error;
        Status status = xpath_test::BuildTrapped(&context, text, &expr, &error);
        if (status != STATUS_OK) {
          // The notations are well formed, so a lack of memory is the one acceptable reason for a
          // failed build.
          EXPECT_EQ(status, STATUS_NO_MEMORY) << notation;
          return;
        }
        Own<XPathNodeProducer> producer;
        if (expr->ResultKind() == XPATH_KIND_NODE_SET) {
          // Wrapping reserves slots: before the state is prepared.
          status = RecoveryFrame::Run([&] {
            producer = XPathProducerWrap(&context, expr->TakeProducer(),
                                         XPATH_WANT_DOC_ORDER | XPATH_WANT_UNIQUE);
          });
          if (status != STATUS_OK) return;
        }
        XPathEvalState state;
        XPathNodeItem node;
        node.SetNode(view, tree.Root());
        // One run: its status, and the nodes counted or the scalar kept.
        auto run = [&](int32_t* count) -> Status {
          // Prepare is part of the run because EndRun closes the previous one. The second run thus
          // starts on the same state with its slots set up again.
          if (Status prepared = state.Prepare(context.counts); prepared != STATUS_OK)
            return prepared;
          XPathEvalFrame frame;
          frame.Init(&state, &node, 1, 1);
          Status answer = STATUS_XPATH_DONE;
          *count = 0;
          if (producer) {
            for (;;) {
              XPathNodeItem* item = nullptr;
              answer = XPathNodeProducer::NextTrapped(producer.get(), &item, &frame);
              // A failure and the normal end both leave the loop, and the Reset after it is
              // reached either way, so the producer can be started again.
              if (answer != STATUS_XPATH_DONE || !item) break;
              item->Release(&frame);
              ++*count;
            }
            (void)RecoveryFrame::Run([&] { producer->Reset(&frame, false); });
          } else {
            XPathValue* value = nullptr;
            answer = XPathExprNode::EvaluateAsTrapped(expr.get(), &value, &frame, true, nullptr);
            // A value exists to be released only after success, and releasing it must come before
            // the Outstanding check.
            if (answer == STATUS_XPATH_DONE) state.Release(&frame, value);
          }
          if (answer == STATUS_XPATH_DONE) {
            // The balance of values is checked after a completed run. After a failed one, EndRun
            // is what clears up.
            EXPECT_EQ(state.Values().Outstanding(), 0) << notation;
          }
          state.EndRun();
          return answer;
        };
        int32_t count = 0;
        status = run(&count);
        if (status == STATUS_XPATH_DONE) {
          if (producer) {
            EXPECT_EQ(count, wanted) << notation;
          }
          return;
        }
        EXPECT_EQ(status, STATUS_NO_MEMORY) << notation;
        // The same state and expression serve the next run whole.
        status = run(&count);
        // A failed run must leave nothing behind in the state or the expression that spoils the
        // next one. The second run therefore has to finish and, for a node-set, give the full
        // count.
        EXPECT_EQ(status, STATUS_XPATH_DONE) << notation;
        if (producer) {
          EXPECT_EQ(count, wanted) << notation;
        }
      });
      EXPECT_GT(failures, 0u) << notation;
    }
  }
  ExpectAllReturned();
}

}  // namespace
