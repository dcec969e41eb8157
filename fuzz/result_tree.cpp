// Random result streams grow result trees, by result events and by the
// tokens of parsing what the xml writer made of them; over each tree the
// navigator's parent, child, sibling, ancestor and document-order answers
// agree with one walk of the primitives, unfiltered and under type, name
// and stop-node filters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/output/xslt_output_buffer.h"
#include "core/xml/output/xslt_result_tree.h"
#include "core/xml/output/xslt_xml_writer.h"
#include "core/xml/testing/xslt_output_testing.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

// Document order from the primitives alone.
std::vector<XmlTreeNode> Walk(XsltResultTree* tree) {
  // Uses only GetRoot, GetFirstChild, GetNextSibling and GetParent. CheckTree measures the other
  // navigator calls against this order, so calling one of them here would make the test compare it
  // with itself.
  std::vector<XmlTreeNode> order;
  XmlTreeNode node = tree->GetRoot(0);
  while (node) {
    order.push_back(node);
    if (XmlTreeNode child = tree->GetFirstChild(node)) {
      node = child;
      continue;
    }
    // From a node without children, climb to the nearest node with a next sibling. In root(a(b),
    // c) the climb from b stops at a, and c comes next; from c it passes the root, where GetParent
    // must give 0 to end both loops.
    for (; node && !tree->GetNextSibling(node); node = tree->GetParent(node)) {
    }
    node = node ? tree->GetNextSibling(node) : 0;
  }
  return order;
}

// Expects a tree with no filter or stop node set. The input bytes do not shape the tree here: they
// only pick the pairs to compare and the stop node.
void CheckTree(XsltResultTree* tree, const uint8_t* data, size_t size) {
  const std::vector<XmlTreeNode> order = Walk(tree);
  const size_t n = order.size();
  Check(n >= 1 && order[0] == tree->GetRoot(0));
  // A node the walk did not meet, 0 included, gets n, so the test that a parent stands before its
  // child fails for it.
  auto index_of = [&](XmlTreeNode node) -> size_t {
    for (size_t i = 0; i < n; ++i)
      if (order[i] == node) return i;
    return n;
  };
  // Unfiltered steps.
  for (size_t i = 0; i < n; ++i) {
    const XmlTreeNode node = order[i];
    Check(tree->GetNextInDocument(node) == (i + 1 < n ? order[i + 1] : 0));
    if (i > 0) {
      Check(tree->GetPreviousInDocument(node) == order[i - 1]);
      const XmlTreeNode parent = tree->GetParent(node);
      Check(index_of(parent) < i && tree->IsAncestorOrSelf(parent, node) && !tree->IsAncestorOrSelf(node, parent));
      Check(tree->GetAncestor(node) == parent);
    }
    // The first later node outside this node's subtree: in root(a(b), c) it is c for both a and b,
    // and 0 for c.
    XmlTreeNode following = 0;
    for (size_t j = i + 1; j < n && !following; ++j)
      if (!tree->IsAncestorOrSelf(node, order[j])) following = order[j];
    Check(tree->GetFollowing(node) == following);
    // The nearest earlier node that is not an ancestor: b for c in root(a(b), c), and 0 for b. The
    // condition lowers j before the body runs, so the first candidate is i - 1.
    XmlTreeNode preceding = 0;
    for (size_t j = i; j-- > 0 && !preceding;)
      if (!tree->IsAncestorOrSelf(order[j], node)) preceding = order[j];
    Check(tree->GetPreceding(node, node) == preceding);
    // In document order a subtree is one unbroken run, so end is one past the last descendant.
    size_t end = i + 1;
    while (end < n && tree->IsAncestorOrSelf(node, order[end])) ++end;
    XmlTreeNode inside = tree->GetNextDescendant(node, node);
    for (size_t j = i + 1; j < end; ++j, inside = tree->GetNextDescendant(inside, node)) Check(inside == order[j]);
    Check(inside == 0);
    TextBuffer scratch;
    const uni_char* text = nullptr;
    Check(tree->GetStringValue(&text, node, &scratch) == STATUS_OK && text != nullptr);
  }
  // Document order of pairs the input picks.
  for (size_t k = 0; k + 1 < size && k < 200; k += 2) {
    // The check at the top makes n at least 1, so the remainder is defined. A node paired with
    // itself must answer true.
    const size_t a = data[k] % n, b = data[k + 1] % n;
    Check(tree->Precedes(order[a], order[b]) == (a <= b));
  }
  // Element and name filters: the same nodes, in order.
  tree->SetTypeFilter(XML_TREE_ELEMENT, false);
  XmlTreeNode at = tree->GetNextInDocument(order[0]);
  for (size_t i = 1; i < n; ++i) {
    if (tree->GetNodeType(order[i]) != XML_TREE_ELEMENT) continue;
    Check(at == order[i]);
    at = tree->GetNextInDocument(at);
  }
  Check(at == 0);
  // The type filter is still set, so the nodes expected below are elements whose local name is
  // "e".
  XmlNsName e;
  e.SetLocal(u"e");
  Check(tree->SetNameFilter(e, false, nullptr, nullptr) == STATUS_OK);
  at = tree->GetNextInDocument(order[0]);
  for (size_t i = 1; i < n; ++i) {
    XmlPrefixedName name;
    tree->GetNameInto(&name, order[i]);
    if (tree->GetNodeType(order[i]) != XML_TREE_ELEMENT || !UniStrEquals(name.Local(), u"e")) continue;
    Check(at == order[i]);
    at = tree->GetNextInDocument(at);
  }
  Check(at == 0);
  tree->ClearFilters();
  // A stop node ends the walk there.
  if (n > 1) {
    // Falls in 1 to n - 1, never on the root: with n = 5 and a first byte of 7 it is 1 + 7 % 4 =
    // 4. The walk must then give nodes 1 to 3 and 0 in place of the stop node.
    const size_t stop = 1 + (size ? data[0] : 0) % (n - 1);
    tree->SetStopNode(order[stop]);
    at = tree->GetNextInDocument(order[0]);
    for (size_t i = 1; i < stop; ++i, at = tree->GetNextInDocument(at)) Check(at == order[i]);
    Check(at == 0);
    tree->ClearFilters();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<XsltTestEvent> events = XsltTestEventsFromBytes(data, size, false);
  Own<XsltResultTree> built = XsltResultTree::Make();
  Check(built != nullptr);
  Check(XsltPlay(built.get(), events) == STATUS_OK);
  CheckTree(built.get(), data, size);

  XsltTestSheet sheet;
  XsltStringTarget target;
  XsltOutputBuffer buffer(&target);
  XsltXmlWriter writer(&sheet, &buffer, false);
  // The writer may refuse a stream the tree accepted; there is then no complete text to parse,
  // which is no failure.
  if (XsltPlay(&writer, events) != STATUS_OK) return 0;
  Own<XsltResultTree> parsed = XsltResultTree::Make();
  Check(parsed != nullptr);
  Own<XmlReader> reader;
  Check(XmlReader::Make(&reader, nullptr, nullptr, parsed.get(), XmlUrl(), XmlReaderServices()) == STATUS_OK);
  int32_t consumed = 0;
  const std::u16string& text = target.Text();
  Check(reader->Feed(text.data(), static_cast<int32_t>(text.size()), false, &consumed) == STATUS_OK);
  Check(reader->IsFinished() && !reader->IsFailed());
  // The two trees are not compared with each other; each has to agree with its own walk.
  CheckTree(parsed.get(), data, size);
  return 0;
}
