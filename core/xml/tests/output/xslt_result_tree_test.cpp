// The result tree from result events and from parser tokens, and its
// navigator's derived operations: filtered steps, stop nodes, document
// order, attributes, namespaces, string values and IDs; deep trees built,
// walked and freed; out of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/output/xslt_result_tree.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xslt_output_testing.h"

namespace {

using Events = std::vector<XsltTestEvent>;

// Grows result trees by two routes, events played into the tree as a sink and tokens that a reader
// hands to it, and then questions them through node handles, where 0 stands for no node. Build and
// Parse are the set-up for the two routes; they use EXPECT because ASSERT cannot be used in a
// function that returns a value. Filters and the stop node are state of the tree and shape the
// steps taken after them, so the tests call ClearFilters between checks. The last tests repeat the
// growing at great depth and under allocation failures.
Own<XsltResultTree> Build(const Events& events) {
  Own<XsltResultTree> tree = XsltResultTree::Make();
  EXPECT_TRUE(tree);
  EXPECT_EQ(XsltPlay(tree.get(), events), STATUS_OK);
  return tree;
}

// The whole document goes in with a single Feed. The reader ends with this function while the tree
// lives on, so the tree must not need it afterwards.
Own<XsltResultTree> Parse(const std::u16string& document) {
  Own<XsltResultTree> tree = XsltResultTree::Make();
  Own<XmlReader> reader;
  EXPECT_EQ(XmlReader::Make(&reader, nullptr, nullptr, tree.get(), XmlUrl(), XmlReaderServices()), STATUS_OK);
  int32_t consumed = 0;
  EXPECT_EQ(reader->Feed(document.data(), static_cast<int32_t>(document.size()), false, &consumed), STATUS_OK);
  EXPECT_TRUE(reader->IsFinished());
  return tree;
}

// Misplaced events must leave no trace: an attribute at the root, one after text, and an end with
// nothing open. The neighbours t1 and t2 become one node.
TEST(XsltResultTreeTest, ResultEventsGrowTheTree) {
  std::vector<bool> accepted;
  Own<XsltResultTree> tree = XsltResultTree::Make();
  ASSERT_EQ(XsltPlay(tree.get(),
                     {XsltAttr(u"lost", u"at the root"), XsltStart(u"a"), XsltAttr(u"x", u"1"), XsltText(u"t1"),
                      XsltText(u"t2"), XsltAttr(u"late", u"dropped"), XsltText(u"<raw>", true), XsltStart(u"b"),
                      XsltEnd(u"b"), XsltText(u"t3"), XsltComment(u"c"), XsltPi(u"p", u"d"), XsltEnd(u"a"),
                      XsltEnd(u"unbalanced")},
                     true, &accepted),
            STATUS_OK);
  EXPECT_EQ(XsltTestDump(tree.get(), tree->GetRoot(0)), u"<a x=1>[t1t2]<b></>[t3]C:c?p d</>");
  // One answer per text event: t1, t2 and t3 are taken, and the unescaped <raw> is refused, which
  // is why it is absent from the dump.
  EXPECT_EQ(accepted, (std::vector<bool>{true, true, false, true}));
}

// The CDATA section joins the text before it, giving t<u> as one node. The XML declaration becomes
// no node and is found in the document information instead.
TEST(XsltResultTreeTest, TokensGrowTheSameTree) {
  Own<XsltResultTree> tree = Parse(u"<?xml version='1.0'?><!--c--><a x='1'>t<![CDATA[<u>]]><b/>v<?p d?></a>");
  EXPECT_EQ(XsltTestDump(tree.get(), tree->GetRoot(0)), u"C:c<a x=1>[t<u>]<b></>[v]?p d</>");
  ASSERT_NE(tree->GetDocumentInfo(), nullptr);
  EXPECT_TRUE(tree->GetDocumentInfo()->HasXmlDeclaration());
}

TEST(XsltResultTreeTest, FilteredStepsOfTheViewAndTheNavigator) {
  const std::u16string u1 = u"urn:1", u2 = u"urn:2";
  // In document order the nodes are r, p, q, the p of urn:1 with its text x, a:p of urn:2, and the
  // text y. The checks below rely on this order.
  Own<XsltResultTree> tree = Build({XsltStart(u"r"), XsltStart(u"p"), XsltEnd(u"p"), XsltStart(u"q"),
                                    XsltStart(u"p", u1), XsltText(u"x"), XsltEnd(u"p", u1), XsltEnd(u"q"),
                                    XsltStart(u"a:p", u2), XsltEnd(u"a:p", u2), XsltText(u"y"), XsltEnd(u"r")});
  const XmlTreeNode root = tree->GetRoot(0);
  const XmlTreeNode r = tree->GetDocumentElement(root);
  ASSERT_NE(r, 0u);
  XmlNsName p;
  p.SetLocal(u"p");
  tree->SetTypeFilter(XML_TREE_ELEMENT, false);
  ASSERT_EQ(tree->SetNameFilter(p, false, nullptr, nullptr), STATUS_OK);
  // Every p in document order, whatever its namespace.
  int32_t count = 0;
  // With the filter set, a step passes over nodes that fail it, so the walk meets just the three
  // elements named p.
  for (XmlTreeNode at = tree->GetNextInDocument(root); at; at = tree->GetNextInDocument(at)) {
    EXPECT_EQ(XsltTestNameOf(tree.get(), at), u"p");
    ++count;
  }
  EXPECT_EQ(count, 3);
  // The first child that passes, not the first child.
  XmlNsName q;
  q.SetLocal(u"q");
  ASSERT_EQ(tree->SetNameFilter(q, true, nullptr, nullptr), STATUS_OK);
  // The first child of r is p, so the step has to move on to its sibling q.
  const XmlTreeNode q_node = tree->GetFirstChild(r);
  EXPECT_EQ(XsltTestNameOf(tree.get(), q_node), u"q");
  // A stop node bounds the walk and is never answered.
  tree->ClearFilters();
  tree->SetStopNode(q_node);
  std::vector<std::u16string> seen;
  for (XmlTreeNode at = tree->GetNextInDocument(r); at; at = tree->GetNextInDocument(at))
    seen.push_back(XsltTestNameOf(tree.get(), at));
  // From r the walk answers p and then reaches q, the stop node, so nothing inside or after q is
  // seen.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"p"}));
  tree->ClearFilters();
  // A namespace test: the URI must match.
  XmlNsName in_u1;
  in_u1.SetUriAndLocal(u1.c_str(), u"");
  ASSERT_EQ(tree->SetNameFilter(in_u1, false, nullptr, nullptr), STATUS_OK);
  const XmlTreeNode only = tree->GetNextDescendant(r, r);
  // Parent steps obey the filter too. q is in no namespace and fails the test, so the answer is 0
  // until the filters are cleared.
  EXPECT_EQ(tree->GetParent(only), 0u);
  tree->ClearFilters();
  EXPECT_EQ(tree->GetParent(only), q_node);
  // Following, preceding and ancestors.
  tree->SetTypeFilter(XML_TREE_TEXT, false);
  // x lies two levels below r and y is a child of r, so the steps between them have to leave and
  // enter subtrees.
  const XmlTreeNode x = tree->GetNextDescendant(r, r);
  const XmlTreeNode y = tree->GetFollowing(x);
  ASSERT_NE(y, 0u);
  EXPECT_EQ(tree->GetPreviousInDocument(y), x);
  EXPECT_EQ(tree->GetPreceding(y, y), x);
  tree->ClearFilters();
  // The text filter has to be gone first, since an element could not pass it.
  EXPECT_EQ(tree->GetAncestor(x), only);
  EXPECT_TRUE(tree->IsAncestorOrSelf(r, x));
  EXPECT_FALSE(tree->IsAncestorOrSelf(x, r));
  // Document order.
  const XmlTreeNode first_p = tree->GetFirstChild(r);
  EXPECT_TRUE(tree->Precedes(r, first_p));
  EXPECT_FALSE(tree->Precedes(first_p, r));
  // A node counts as preceding itself, so the relation is "not after" and not "strictly before".
  EXPECT_TRUE(tree->Precedes(r, r));
  EXPECT_TRUE(tree->Precedes(x, y));
  EXPECT_FALSE(tree->Precedes(y, first_p));
  // Depth does not matter: x is nested deeper than the first p but comes later in the document.
  EXPECT_TRUE(tree->Precedes(first_p, x));
}

TEST(XsltResultTreeTest, AttributesNamespacesStringValuesAndIds) {
  // The DTD makes k an ID, which the look-ups by ID at the end depend on. Two elements share the
  // value one on purpose.
  Own<XsltResultTree> tree = Parse(
      u"<!DOCTYPE r [<!ATTLIST e k ID #IMPLIED>]>"
      u"<r xmlns='urn:1'><e k='one' v='a'>x<f xmlns:a='urn:2' a:w='2'>y</f>z</e><e k='one'/><e k='two'/></r>");
  const XmlTreeNode r = tree->GetDocumentElement(tree->GetRoot(0));
  const XmlTreeNode e = tree->GetFirstChild(r);
  // The first child of e is the text x, so f is its next sibling.
  const XmlTreeNode f = tree->GetNextSibling(tree->GetFirstChild(e));
  XmlNsName v, missing, w;
  v.SetLocal(u"v");
  missing.SetLocal(u"none");
  w.SetUriAndLocal(u"urn:2", u"w");
  const uni_char* value = nullptr;
  TextBuffer scratch;
  // The result tells found (0) from missing (-1) and is no position: v stands at index 1, behind
  // k.
  EXPECT_EQ(tree->FindAttribute(e, v, &value, nullptr, nullptr, &scratch), 0);
  EXPECT_EQ(std::u16string(value), u"a");
  EXPECT_EQ(tree->FindAttribute(e, missing, &value, nullptr, nullptr, &scratch), -1);
  EXPECT_EQ(tree->IndexOfAttribute(e, v), 1);
  EXPECT_EQ(tree->IndexOfAttribute(e, missing), -1);
  EXPECT_TRUE(tree->HasAttribute(f, w, u"2"));
  // Name and namespace match here, so the differing value alone must make the answer false.
  EXPECT_FALSE(tree->HasAttribute(f, w, u"3"));
  // Attribute tests of the filter leave declarations out.
  XmlNsName k;
  k.SetLocal(u"k");
  ASSERT_EQ(tree->SetAttributeNameFilter(k, false, nullptr, nullptr), STATUS_OK);
  ASSERT_EQ(tree->SetAttributeValueFilter(u"two", true), STATUS_OK);
  // Both attribute filters apply together: all three e elements have k, but just the last has the
  // value two.
  const XmlTreeNode two = tree->GetNextDescendant(r, r);
  tree->ClearFilters();
  EXPECT_EQ(two, tree->GetLastChild(r));

  // The prefixed declarations innermost first, then the default.
  XmlTreeNamespaceList* list = nullptr;
  ASSERT_EQ(tree->GetNamespaces(&list, f), STATUS_OK);
  std::vector<std::u16string> entries;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const uni_char *uri, *prefix;
    list->Get(i, &uri, &prefix);
    // The default namespace has a null prefix, shown as a dash so that it can stand in the list.
    entries.push_back(std::u16string(prefix ? prefix : u"-") + u"=" + uri);
  }
  EXPECT_EQ(entries, (std::vector<std::u16string>{u"a=urn:2", u"xml=http://www.w3.org/XML/1998/namespace",
                                                  u"-=urn:1"}));
  EXPECT_EQ(tree->IndexOfNamespace(f, u"urn:1", nullptr), 2);
  // The URI is in scope but bound to the prefix a, so asking for it with b finds nothing.
  EXPECT_EQ(tree->IndexOfNamespace(f, u"urn:2", u"b"), -1);

  const uni_char* text = nullptr;
  // The value joins the text of all descendants in document order: x, then y from inside f, then
  // z.
  ASSERT_EQ(tree->GetStringValue(&text, e, &scratch), STATUS_OK);
  EXPECT_EQ(std::u16string(text), u"xyz");
  ASSERT_EQ(tree->GetStringValue(&text, f, &scratch), STATUS_OK);
  EXPECT_EQ(std::u16string(text), u"y");
  ASSERT_EQ(tree->GetStringValue(&text, two, &scratch), STATUS_OK);
  EXPECT_EQ(std::u16string(text), u"");

  // The first element of an ID in document order.
  XmlTreeNode found = 0;
  ASSERT_EQ(tree->GetElementById(&found, u"one"), STATUS_OK);
  EXPECT_EQ(found, e);
  ASSERT_EQ(tree->GetElementById(&found, u"two"), STATUS_OK);
  EXPECT_EQ(found, two);
  // An unknown ID is no failure: the call succeeds and answers 0.
  ASSERT_EQ(tree->GetElementById(&found, u"three"), STATUS_OK);
  EXPECT_EQ(found, 0u);
}

// Code that recursed once per level could exhaust the stack at this depth, so building, stepping,
// collecting text and namespaces, and freeing are each tried. XsltTestDump, which does recurse, is
// not used here.
TEST(XsltResultTreeTest, AHundredThousandDeepTreeIsBuiltWalkedAndFreed) {
  constexpr int32_t DEPTH = 100000;
  Own<XsltResultTree> tree = XsltResultTree::Make();
  XmlPrefixedName name;
  name.SetShallow(nullptr, nullptr, u"d");
  // The tree is called directly, without a list of events, so the frame that catches a raise has
  // to be set up here.
  ASSERT_EQ(RecoveryFrame::Run([&] {
              for (int32_t i = 0; i < DEPTH; ++i) tree->StartElement(name);
              (void)tree->Characters(u"leaf", false);
              for (int32_t i = 0; i < DEPTH; ++i) tree->EndElement(name);
            }),
            STATUS_OK);
  const XmlTreeNode top = tree->GetDocumentElement(tree->GetRoot(0));
  XmlTreeNode deepest = top;
  // Each element has a single child, so the last node in document order is also the deepest, the
  // text leaf.
  for (XmlTreeNode next; (next = tree->GetNextInDocument(deepest));) deepest = next;
  EXPECT_EQ(tree->GetNodeType(deepest), XML_TREE_TEXT);
  EXPECT_TRUE(tree->Precedes(top, deepest));
  EXPECT_FALSE(tree->Precedes(deepest, top));
  TextBuffer scratch;
  const uni_char* text = nullptr;
  ASSERT_EQ(tree->GetStringValue(&text, top, &scratch), STATUS_OK);
  EXPECT_EQ(std::u16string(text), u"leaf");
  XmlTreeNamespaceList* list = nullptr;
  ASSERT_EQ(tree->GetNamespaces(&list, tree->GetParent(deepest)), STATUS_OK);
  // No element declares a namespace, so only the built-in binding of xml remains, even after a
  // search through all the ancestors.
  EXPECT_EQ(list->Count(), 1);
  // Frees the tree inside the test body, as a step of its own.
  tree.reset();
}

TEST(XsltResultTreeTest, OutOfMemoryWhileGrowingLeaksNothing) {
  const Events events = {XsltStart(u"a"), XsltAttr(u"x", u"1"), XsltText(u"t"), XsltText(u"u"), XsltStart(u"b"),
                         XsltComment(u"c"), XsltPi(u"p", u"d"), XsltEnd(u"b"), XsltEnd(u"a")};
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<XsltResultTree> tree = XsltResultTree::Make();
    if (!tree) return;
    // The status alone decides what may be asked: a tree that stopped growing half way is not
    // inspected, only freed.
    const Status status = XsltPlay(tree.get(), events);
    // Failure injection may still be armed here: no allocation.
    if (status == STATUS_OK) {
      // The children of a are the joined text and b, so the last one must be an element.
      EXPECT_EQ(tree->GetNodeType(tree->GetLastChild(tree->GetDocumentElement(tree->GetRoot(0)))), XML_TREE_ELEMENT);
    } else {
      // Stricter than merely failing: when events grow the tree directly, lack of memory is the
      // only accepted cause.
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  EXPECT_GT(runs, 5u);
  const std::u16string document = u"<!DOCTYPE a [<!ATTLIST a i ID #IMPLIED>]><a i='v' x='1'>t<b/><!--c--><?p d?></a>";
  const uint64_t token_runs = SweepAllocationFailures([&] {
    Own<XsltResultTree> tree = XsltResultTree::Make();
    if (!tree) return;
    Own<XmlReader> reader;
    if (XmlReader::Make(&reader, nullptr, nullptr, tree.get(), XmlUrl(), XmlReaderServices()) != STATUS_OK) return;
    int32_t consumed = 0;
    (void)reader->Feed(document.data(), static_cast<int32_t>(document.size()), false, &consumed);
    XmlTreeNode found = 0;
    // The feed may have stopped at some point, so its status is dropped. A look-up in a partly
    // grown tree must still succeed, whether or not it finds the element.
    EXPECT_EQ(tree->GetElementById(&found, u"v"), STATUS_OK);
  });
  EXPECT_GT(token_runs, 5u);
}

}  // namespace
