// For the fuzz targets: small documents made from bytes (elements a, b, c
// with attributes and namespaces, split text and CDATA, comments, PIs,
// optionally one subtree detached), chains of steps made from bytes with the
// builders, and a reference evaluator that walks the view's primitive
// operations by the definitions of the axes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/xml/xml_tree_sink.h"
#include "core/doctree/xml/doc_tree_xml_view.h"
#include "core/url/resource/content_codes.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_operators.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

namespace xpath_random {

// Bytes read from the front; zeros once they run out.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  bool Empty() const { return at_ >= size_; }

 private:
  // Borrowed, so the buffer must outlive this object.
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Spends one byte per token, 40 at most: the low three bits choose the kind, the rest the details.
// What is still open gets closed at the end, so the tags balance for any input. Bytes 0x28 0x02
// 0x03 give <c n='0'></c>t0 inside r: 0x28 is kind 0, name 5 % 3 = 2 and attribute value 40 % 5 =
// 0; 0x02 closes c; 0x03 writes t0.
inline std::string RandomXml(Bytes* bytes) {
  static const char* const NAMES[] = {"a", "b", "c"};
  std::string xml = "<r xmlns:p='urn:p'>";
  int depth = 0;
  std::vector<std::string> open;
  for (int count = 0; count < 40 && !bytes->Empty(); ++count) {
    const uint8_t b = bytes->Next();
    switch (b % 8) {
      case 0:
      case 1: {
        std::string name = NAMES[(b >> 3) % 3];
        // The prefix p is declared on r, so it is bound wherever it is used.
        if (b & 0x80) name = "p:" + name;
        xml += "<" + name;
        if (b & 0x20) xml += " n='" + std::to_string(b % 5) + "'";
        if (b & 0x40) xml += " p:m='x'";
        // Past 12 open elements a new one closes itself and stays off the stack, which keeps depth
        // equal to open.size().
        if (depth < 12) {
          xml += ">";
          open.push_back(name);
          ++depth;
        } else {
          xml += "/>";
        }
        break;
      }
      case 2:
        if (!open.empty()) {
          xml += "</" + open.back() + ">";
          open.pop_back();
          --depth;
        }
        break;
      case 3:
        xml += "t" + std::to_string(b % 3);
        break;
      case 4:
        // CDATA beside plain text is one text node to XPath though the tree may hold several, the
        // case AllNodes merges.
        xml += "<![CDATA[c" + std::to_string(b % 2) + "]]>";
        break;
      case 5:
        xml += "<!--k-->";
        break;
      case 6:
        xml += (b & 0x10) ? "<?x d?>" : "<?y?>";
        break;
      default:
        xml += (b & 0x10) ? " " : "<e/>";
        break;
    }
  }
  while (!open.empty()) {
    xml += "</" + open.back() + ">";
    open.pop_back();
  }
  return xml + "</r>";
}

// A parsed document, or its first element child of r out of the document.
struct Tree {
  // Widens byte by byte, which is right for ASCII only; RandomXml writes nothing else.
  Tree(const std::string& xml, bool detach) : Tree(std::u16string(xml.begin(), xml.end()), detach) {}
  // Members are built in declaration order, so sink receives the address of kind.document before
  // kind exists; keep sink, maker and kind in that order, and let nothing touch the document
  // before Load.
  Tree(const std::u16string& text, bool detach) : sink(&kind.document), maker(&sink), kind(CONTENT_XML, &maker) {
    kind.Load(text, {});
    MarkupNode* node = nullptr;
    if (detach) {
      // The last child of the document's root is taken for r. When r has no element child,
      // detached and node stay null and the view is made as for an undetached tree.
      MarkupNode* top = kind.document.Root()->LastChildNode();
      for (MarkupNode* child = top ? top->FirstChildNode() : nullptr; child; child = child->NextSiblingNode())
        if (child->IsElement()) {
          detached = child;
          break;
        }
      if (detached) detached->Detach();
      node = detached;
    }
    // A failure shows only as a null view, so test view before calling Root(), which dereferences
    // it.
    if (DocTreeXmlView::Create(&kind.document, &view, &start, node, nullptr, nullptr) != STATUS_OK) view.reset();
  }
  // The view goes first because it looks into the nodes freed next. A detached subtree no longer
  // hangs from the document, so it has to be deleted here.
  ~Tree() {
    view.reset();
    if (detached) MarkupNode::DeleteSubtree(detached);
  }
  doctree_xml_test::XmlTreeSink sink;
  XmlReaderParserMaker maker;
  document_test::KindPage kind;
  MarkupNode* detached = nullptr;
  Own<XmlTreeView> view;
  XmlTreeNode start = 0;
  XmlTreeNode Root() { return view->GetRoot(start); }
};

// One XPath node of the reference: a tree node, and for attributes and
// namespace nodes their name.
struct RefNode {
  uint32_t kind;
  // For an attribute or namespace node this is the element that carries it.
  XmlTreeNode node;
  // Filled for attributes and namespace nodes only; a namespace node keeps its prefix here, empty
  // when it has none, and the namespace it binds in uri. Passes asks the view for element names.
  std::u16string local;
  std::u16string uri;
  // Index of the parent in the vector from AllNodes, -1 for the root.
  int32_t parent;
};

// Every XPath node of the tree in document order, walked from the root with
// the view's unfiltered primitives.
inline std::vector<RefNode> AllNodes(XmlTreeView* view, XmlTreeNode root) {
  // Filters left from an earlier run would hide nodes from this walk.
  view->ClearFilters();
  std::vector<RefNode> nodes;
  std::vector<std::pair<XmlTreeNode, int32_t>> index;
  // Searches from the back, as a parent tends to be among the recent entries. Only tree nodes are
  // entered, so attributes are never found as parents.
  auto find = [&](XmlTreeNode node) {
    for (auto it = index.rbegin(); it != index.rend(); ++it)
      if (it->first == node) return it->second;
    return -1;
  };
  TextBuffer scratch;
  for (XmlTreeNode node = root; node; node = view->GetNextInDocument(node)) {
    const int32_t type = view->GetNodeType(node);
    if (type == XML_TREE_DOCTYPE) continue;
    if (XPathIsTextType(type)) {
      // Of a run of adjacent text and CDATA only the first tree node gets an entry and stands for
      // the whole text node.
      const XmlTreeNode previous = view->GetPreviousSibling(node);
      if (previous && XPathIsTextType(view->GetNodeType(previous))) continue;
    }
    const int32_t parent = node == root ? -1 : find(view->GetParent(node));
    const int32_t self = static_cast<int32_t>(nodes.size());
    nodes.push_back({XPathKindOfTreeNode(type), node, u"", u"", parent});
    index.push_back({node, self});
    if (type != XML_TREE_ELEMENT) continue;
    // Namespace nodes are added before attributes, and both before the walk moves on to the
    // children. That is XPath's document order, and the reference code relies on a lower index
    // meaning earlier in the document.
    XmlTreeNamespaceList* namespaces = nullptr;
    if (view->GetNamespaces(&namespaces, node) == STATUS_OK && namespaces) {
      for (int32_t i = 0; i < namespaces->Count(); ++i) {
        const uni_char* uri = nullptr;
        const uni_char* prefix = nullptr;
        namespaces->Get(i, &uri, &prefix);
        nodes.push_back({XPATH_NODE_NAMESPACE, node, prefix ? prefix : u"", uri ? uri : u"", self});
      }
    }
    XmlTreeAttributeList* list = view->GetAttributes(node, false, true);
    for (int32_t i = 0; i < list->Count(); ++i) {
      XmlPrefixedName name;
      const uni_char* value = nullptr;
      if (list->Get(i, &name, &value, nullptr, nullptr, &scratch) != STATUS_OK) continue;
      nodes.push_back({XPATH_NODE_ATTRIBUTE, node, name.Local() ? name.Local() : u"",
                       name.Uri() ? name.Uri() : u"", self});
    }
  }
  return nodes;
}

// Finds the entry for a produced item, or -1. Attributes and namespace nodes share the tree node
// of their element, so the kind must match as well, and among them the name decides; a null name
// part compares as empty.
inline int32_t IndexOf(const std::vector<RefNode>& nodes, const XPathNodeItem& item) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const RefNode& node = nodes[i];
    if (node.kind != item.Kind() || node.node != item.Node()) continue;
    if (node.kind != XPATH_NODE_ATTRIBUTE && node.kind != XPATH_NODE_NAMESPACE) return static_cast<int32_t>(i);
    const uni_char* local = item.Name().Local() ? item.Name().Local() : u"";
    const uni_char* uri = item.Name().Uri() ? item.Name().Uri() : u"";
    if (node.local == local && node.uri == uri) return static_cast<int32_t>(i);
  }
  return -1;
}

// A step of a random chain.
struct Step {
  XPathAxis axis;
  int32_t test;      // 0 node(), 1 *, 2 a, 3 text(), 4 comment(), 5 p:*
  int32_t position;  // 0 none, else [position]
  // At most one of last and position is set by RandomSteps; where both are, last wins.
  bool last;         // [last()] instead
};

// Makes one to four steps of two bytes each. The first byte gives axis and test: 0x23 is axis 35 %
// 13 = 9 and test 2. The second gives the predicate: 7 has low bits 11, so position 1 + 1 % 3 = 2,
// and 6 means last(). The two patterns cannot meet, as 6 & 3 is 2. The cast needs the 13 axes
// numbered 0 to 12. A spent input reads as zeros, a step on axis 0 with node() and no predicate.
inline std::vector<Step> RandomSteps(Bytes* bytes) {
  std::vector<Step> steps;
  const int32_t count = 1 + bytes->Next() % 4;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t a = bytes->Next();
    const uint8_t b = bytes->Next();
    steps.push_back({static_cast<XPathAxis>(a % 13), (a >> 4) % 6, (b & 3) == 3 ? 1 + (b >> 2) % 3 : 0,
                     (b & 7) == 6});
  }
  return steps;
}

inline bool IsAttrOrNs(const RefNode& node) {
  return node.kind == XPATH_NODE_ATTRIBUTE || node.kind == XPATH_NODE_NAMESPACE;
}

// Climbs the parent links from b, so a node is not its own ancestor, while an attribute's element
// counts as the attribute's ancestor.
inline bool AncestorOf(const std::vector<RefNode>& nodes, int32_t a, int32_t b) {
  for (int32_t at = nodes[static_cast<size_t>(b)].parent; at >= 0; at = nodes[static_cast<size_t>(at)].parent)
    if (at == a) return true;
  return false;
}

// The axis from x in axis order (reverse axes nearest first).
inline std::vector<int32_t> ReferenceAxis(const std::vector<RefNode>& nodes, int32_t x, XPathAxis axis) {
  std::vector<int32_t> out;
  const RefNode& self = nodes[static_cast<size_t>(x)];
  const auto n = static_cast<int32_t>(nodes.size());
  // Attributes and namespace nodes have a parent but are not its children, so the axes that scan
  // the vector must leave them out, apart from their own two.
  auto main_node = [&](int32_t i) { return !IsAttrOrNs(nodes[static_cast<size_t>(i)]); };
  switch (axis) {
    case XPATH_AXIS_SELF:
      out.push_back(x);
      break;
    case XPATH_AXIS_PARENT:
      if (self.parent >= 0) out.push_back(self.parent);
      break;
    case XPATH_AXIS_ANCESTOR_OR_SELF:
      out.push_back(x);
      [[fallthrough]];
    case XPATH_AXIS_ANCESTOR:
      for (int32_t at = self.parent; at >= 0; at = nodes[static_cast<size_t>(at)].parent) out.push_back(at);
      break;
    case XPATH_AXIS_DESCENDANT_OR_SELF:
      out.push_back(x);
      [[fallthrough]];
    case XPATH_AXIS_DESCENDANT:
      // An ancestor comes earlier in document order, so the scan can start after x.
      for (int32_t i = x + 1; i < n; ++i)
        if (main_node(i) && AncestorOf(nodes, x, i)) out.push_back(i);
      break;
    case XPATH_AXIS_CHILD:
      if (!IsAttrOrNs(self))
        for (int32_t i = x + 1; i < n; ++i)
          if (main_node(i) && nodes[static_cast<size_t>(i)].parent == x) out.push_back(i);
      break;
    case XPATH_AXIS_ATTRIBUTE:
    case XPATH_AXIS_NAMESPACE: {
      const uint32_t kind = axis == XPATH_AXIS_ATTRIBUTE ? XPATH_NODE_ATTRIBUTE : XPATH_NODE_NAMESPACE;
      for (int32_t i = x + 1; i < n; ++i)
        if (nodes[static_cast<size_t>(i)].kind == kind && nodes[static_cast<size_t>(i)].parent == x &&
            self.kind == XPATH_NODE_ELEMENT)
          out.push_back(i);
      break;
    }
    case XPATH_AXIS_FOLLOWING_SIBLING:
      if (!IsAttrOrNs(self))
        for (int32_t i = x + 1; i < n; ++i)
          if (main_node(i) && nodes[static_cast<size_t>(i)].parent == self.parent && self.parent >= 0)
            out.push_back(i);
      break;
    case XPATH_AXIS_PRECEDING_SIBLING:
      if (!IsAttrOrNs(self))
        for (int32_t i = x - 1; i >= 0; --i)
          if (main_node(i) && nodes[static_cast<size_t>(i)].parent == self.parent && self.parent >= 0)
            out.push_back(i);
      break;
    case XPATH_AXIS_FOLLOWING:
      // Take <r><a n='1'><b/></a><c/></r>, leaving namespace nodes aside: root 0, r 1, a 2, n 3, b
      // 4, c 5. From a this gives 5. From the attribute n it gives 4 and 5, since n is no ancestor
      // of b.
      for (int32_t i = x + 1; i < n; ++i)
        if (main_node(i) && !AncestorOf(nodes, x, i)) out.push_back(i);
      break;
    case XPATH_AXIS_PRECEDING:
      // Walks backwards to give the nearest first and leaves out ancestors: in the same tree, c
      // gets 4, then 2.
      for (int32_t i = x - 1; i >= 0; --i)
        if (main_node(i) && !AncestorOf(nodes, i, x)) out.push_back(i);
      break;
  }
  return out;
}

// The nodes of the chain from the root, in document order.
template <class NameOf>
std::vector<int32_t> ReferenceChain(const std::vector<RefNode>& nodes, const std::vector<Step>& steps,
                                    NameOf&& name_matches) {
  // Index 0 is the root, which AllNodes enters first.
  std::vector<int32_t> current = {0};
  for (const Step& step : steps) {
    // Marking by index drops nodes reached from several origins and brings the result back into
    // document order, whatever the direction of the axis.
    std::vector<bool> taken(nodes.size(), false);
    for (int32_t origin : current) {
      // Predicates count within one origin's axis, before the results are joined: child::*[1]
      // keeps the first child element of each origin, not one in all.
      std::vector<int32_t> passed;
      for (int32_t i : ReferenceAxis(nodes, origin, step.axis))
        if (name_matches(nodes[static_cast<size_t>(i)], step)) passed.push_back(i);
      // The last in axis order is the farthest node, so on a reverse axis it is the earliest in
      // the document.
      if (step.last) {
        if (!passed.empty()) taken[static_cast<size_t>(passed.back())] = true;
      } else if (step.position) {
        // A position beyond the matches selects nothing.
        if (static_cast<size_t>(step.position) <= passed.size())
          taken[static_cast<size_t>(passed[static_cast<size_t>(step.position - 1)])] = true;
      } else {
        for (int32_t i : passed) taken[static_cast<size_t>(i)] = true;
      }
    }
    current.clear();
    for (size_t i = 0; i < taken.size(); ++i)
      if (taken[i]) current.push_back(static_cast<int32_t>(i));
  }
  return current;
}

// Whether a node passes a step's test by the definitions (principal kinds,
// names without and with the p namespace).
inline bool Passes(XmlTreeView* view, const RefNode& node, const Step& step) {
  const uint32_t principal = step.axis == XPATH_AXIS_ATTRIBUTE   ? XPATH_NODE_ATTRIBUTE
                             : step.axis == XPATH_AXIS_NAMESPACE ? XPATH_NODE_NAMESPACE
                                                                 : XPATH_NODE_ELEMENT;
  switch (step.test) {
    case 0:
      return true;
    case 3:
      return node.kind == XPATH_NODE_TEXT;
    case 4:
      return node.kind == XPATH_NODE_COMMENT;
    default:
      break;
  }
  // What remains are the name tests *, a and p:*, which match only the axis's principal kind;
  // child::* therefore passes over text and comments.
  if (node.kind != principal) return false;
  std::u16string local = node.local;
  std::u16string uri = node.uri;
  if (principal == XPATH_NODE_ELEMENT) {
    XmlPrefixedName name;
    view->GetName(&name, node.node);
    local = name.Local() ? name.Local() : u"";
    uri = name.Uri() ? name.Uri() : u"";
  }
  // The stored uri of a namespace node is its value, not part of its name. Clearing it lets a
  // prefix a match the test a and keeps p:* from matching.
  if (principal == XPATH_NODE_NAMESPACE) uri.clear();
  if (step.test == 1) return true;
  if (step.test == 2) return local == u"a" && uri.empty();
  return uri == u"urn:p";
}

// Builds the chain from the root with the builders.
inline Own<XPathNodeProducer> BuildChain(XPathCompileContext* context, const std::vector<Step>& steps, bool optimize) {
  // RaiseNoMemory does not return, so call this under a recovery frame.
  Own<XPathNodeProducer> chain = MakeOwn<XPathStartNode>(context, true);
  if (!chain) RaiseNoMemory();
  for (const Step& step : steps) {
    XmlNsName name;
    const XmlNsName* named = nullptr;
    // Zero kinds and no name together stand for node().
    uint32_t kinds = 0;
    switch (step.test) {
      case 1:
        name.SetUriAndLocal(nullptr, u"*");
        named = &name;
        break;
      case 2:
        name.SetUriAndLocal(nullptr, u"a");
        named = &name;
        break;
      case 3:
        kinds = XPATH_NODE_TEXT;
        break;
      case 4:
        kinds = XPATH_NODE_COMMENT;
        break;
      case 5:
        name.SetUriAndLocal(u"urn:p", u"*");
        named = &name;
        break;
      default:
        break;
    }
    chain = XPathBuildStep(context, std::move(chain), step.axis, kinds, named, nullptr);
    if (step.position || step.last) {
      Own<XPathExprNode> predicate;
      if (step.last) {
        // last() of the context, as the function library will give it.
        class Last final : public XPathExprNode {
         public:
          int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
          // The size flag announces that EvaluateNumber reads frame->size.
          uint32_t GetFlags() const noexcept override { return XPATH_EXPR_NUMBER | XPATH_EXPR_NEEDS_SIZE; }
          double EvaluateNumber(XPathEvalFrame* frame, bool) override { return frame->size; }
          bool IsLastCall() const noexcept override { return true; }
        };
        predicate = MakeOwn<Last>();
      } else {
        // A number as predicate means position() equal to that number.
        predicate = MakeOwn<XPathNumberLiteral>(step.position);
      }
      if (!predicate) RaiseNoMemory();
      chain = XPathPredicateFilter::Make(context, std::move(chain), std::move(predicate), false);
    }
  }
  if (optimize) chain->Optimize(0);
  // Asks for document order without duplicates, the form ReferenceChain returns, so the two lists
  // can be compared directly.
  return XPathProducerWrap(context, std::move(chain), XPATH_WANT_DOC_ORDER | XPATH_WANT_UNIQUE);
}

// The chain's nodes as reference indexes, in the order produced; -1 for a
// node the reference does not know. Budget 0 runs unblocked.
inline std::vector<int32_t> RunChain(XPathCompileContext* context, XPathNodeProducer* chain, XmlTreeView* view,
                                     XmlTreeNode root, const std::vector<RefNode>& nodes, uint64_t budget,
                                     int32_t* blocks) {
  std::vector<int32_t> out;
  XPathEvalState state;
  // Prepare works from the slots counted while building, so the chain must be built with this same
  // context beforehand. The lone -2 here and the -3 below cannot be mistaken for results, whose
  // entries are -1 or more.
  if (state.Prepare(context->counts) != STATUS_OK) return {-2};
  state.SetStepBudget(budget);
  XPathNodeItem node;
  node.SetNode(view, root);
  XPathEvalFrame frame;
  // The chain starts from a context of one node: position 1, size 1.
  frame.Init(&state, &node, 1, 1);
  for (;;) {
    XPathNodeItem* item = nullptr;
    const Status status = XPathNodeProducer::NextTrapped(chain, &item, &frame);
    // The step budget ran out; the next call goes on with the same frame. The count is added to
    // *blocks, which the caller must have set.
    if (status == STATUS_XPATH_BLOCKED) {
      ++*blocks;
      continue;
    }
    if (status != STATUS_XPATH_DONE) return {-3};
    // Done without an item is the end of the nodes.
    if (!item) break;
    // The index is looked up before Release, after which the item must not be read.
    out.push_back(IndexOf(nodes, *item));
    item->Release(&frame);
  }
  (void)RecoveryFrame::Run([&] { chain->Reset(&frame, false); });
  // Comes after the Reset, which still works through the frame on this state.
  state.EndRun();
  return out;
}

}  // namespace xpath_random
