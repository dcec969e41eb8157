/*
 * Finds the patterns that match a node and counts matching nodes for numbering by levels. Each
 * entry point runs its body under RecoveryFrame::Run, so a raise inside comes back as a status and
 * a normal end becomes STATUS_XPATH_DONE. Both counts start alike: an attribute or namespace item
 * is tested itself, then the walk moves to its Node(). The level count climbs parents and numbers
 * each match among its preceding siblings; the any count walks back in document order. Both begin
 * again from nothing on each call, while the pattern search goes on from *index.
 */
#include "core/xslt/xpath/xpath_count_levels.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xslt/xpath/xpath_match_pattern.h"

namespace {

// An item on the stack that no release frees.
class LocalItem {
 public:
  LocalItem() noexcept {
    item.SetFixedSlot(true);
    item.AddRef();
  }
  XPathNodeItem item;
};

// Null and empty compare equal, so a missing URI matches an empty one.
bool SameText(const uni_char* a, const uni_char* b) noexcept {
  return UniStrEquals(a ? a : u"", b ? b : u"");
}

// Same kind and, but for the root, text and comments, the same expanded name.
bool SameNodeType(const XPathNodeItem& a, const XPathNodeItem& b) noexcept {
  if (a.Kind() != b.Kind()) return false;
  if (a.Kind() == XPATH_NODE_ROOT || a.Kind() == XPATH_NODE_TEXT || a.Kind() == XPATH_NODE_COMMENT) return true;
  XmlNsName na;
  XmlNsName nb;
  a.GetExpandedName(&na);
  b.GetExpandedName(&nb);
  // The prefix plays no part: x:item and y:item bound to one URI are the same type.
  return SameText(na.Uri(), nb.Uri()) && SameText(na.Local(), nb.Local());
}

// The numbered item matters only when there are no count patterns. With count_first 3 and
// count_count 2, patterns 3 and 4 are tried in turn.
bool CountMatches(const XPathCountPatterns& p, const XPathNodeItem& numbered, XPathNodeItem* node) {
  if (!p.count_count) return SameNodeType(numbered, *node);
  for (int32_t i = 0; i < p.count_count; ++i)
    if (p.group->Matches(p.count_first + i, node)) return true;
  return false;
}

// Without from patterns this is false, so a walk ends only where the tree does.
bool FromMatches(const XPathCountPatterns& p, XPathNodeItem* node) {
  for (int32_t i = 0; i < p.from_count; ++i)
    if (p.group->Matches(p.from_first + i, node)) return true;
  return false;
}

// XPath sees a run of adjacent text siblings as its first node.
XmlTreeNode PreviousXPathSibling(XmlTreeView* tree, XmlTreeNode node) {
  XmlTreeNode previous = tree->GetPreviousSibling(node);
  // Moving to the head of the run makes it count once: behind the siblings a, "x", "y", b the walk
  // from b goes to "x" and then to a.
  if (previous && XPathIsTextType(tree->GetNodeType(previous))) previous = XPathFirstOfTextRun(tree, previous);
  return previous;
}

XmlTreeNode PreviousXPathNode(XmlTreeView* tree, XmlTreeNode node) {
  XmlTreeNode previous = tree->GetPreviousInDocument(node);
  if (previous && XPathIsTextType(tree->GetNodeType(previous))) previous = XPathFirstOfTextRun(tree, previous);
  return previous;
}

void Push(uint32_t** counts, uint32_t* count, uint32_t* capacity, uint32_t value) {
  if (*count == *capacity) {
    const uint32_t grown = *capacity ? *capacity * 2 : 1;
    auto* list = static_cast<uint32_t*>(CoreAlloc(sizeof(uint32_t) * grown));
    // A raise here leaves the old list, count and capacity untouched, so the caller still owns a
    // valid list.
    if (!list) RaiseNoMemory();
    for (uint32_t i = 0; i < *count; ++i) list[i] = (*counts)[i];
    CoreFree(*counts);
    *counts = list;
    *capacity = grown;
  }
  (*counts)[(*count)++] = value;
}

}  // namespace

Status XPathFirstMatchingPatternTrapped(XPathPatternGroup* group, int32_t* index, XPathNodeItem* item,
                                        bool* matched) noexcept {
  *matched = false;
  const Status status = RecoveryFrame::Run([&] {
    // The caller's *index is the loop variable itself, so a raise inside Matches leaves it at the
    // pattern under test, which the next call tries again. To search beyond a match, the caller
    // must first add one.
    for (; *index < group->Count(); ++*index) {
      if (group->Matches(*index, item)) {
        *matched = true;
        return;
      }
    }
  });
  return status == STATUS_OK ? STATUS_XPATH_DONE : status;
}

Status XPathCountLevelsTrapped(uint32_t** counts, uint32_t* count, bool single, const XPathCountPatterns& p,
                               XPathNodeItem* item) noexcept {
  // An earlier list is freed here, so *counts must be null or come from the core allocator.
  CoreFree(*counts);
  *counts = nullptr;
  *count = 0;
  uint32_t capacity = 0;
  const Status status = RecoveryFrame::Run([&] {
    XmlTreeView* tree = item->Tree();
    LocalItem node;
    LocalItem probe;
    if (item->Kind() == XPATH_NODE_ATTRIBUTE || item->Kind() == XPATH_NODE_NAMESPACE) {
      if (CountMatches(p, *item, item)) {
        // An attribute or namespace item is numbered 1 without a look at siblings.
        Push(counts, count, &capacity, 1);
        if (single) return;
      }
      node.item.SetNode(tree, item->Node());
      if (FromMatches(p, &node.item)) return;
    } else {
      node.item.CopyFrom(*item);
    }
    for (;;) {
      // For the third matching section inside the second matching chapter the list becomes 3, 2;
      // with single it stops at 3.
      if (CountMatches(p, *item, &node.item)) {
        uint32_t number = 1;
        for (XmlTreeNode s = PreviousXPathSibling(tree, node.item.Node()); s; s = PreviousXPathSibling(tree, s)) {
          // A second item is needed because node must stay at this level for the step to its
          // parent.
          probe.item.SetNode(tree, s);
          if (CountMatches(p, *item, &probe.item)) ++number;
        }
        Push(counts, count, &capacity, number);
        if (single) return;
      }
      const XmlTreeNode parent = tree->GetParent(node.item.Node());
      if (!parent) return;
      node.item.SetNode(tree, parent);
      // Tested before the next round counts, so an ancestor that matches a from pattern ends the
      // climb and adds no number.
      if (FromMatches(p, &node.item)) return;
    }
  });
  return status == STATUS_OK ? STATUS_XPATH_DONE : status;
}

Status XPathCountAnyTrapped(uint32_t* number, const XPathCountPatterns& p, XPathNodeItem* item,
                            uint32_t* tests) noexcept {
  *number = 0;
  *tests = 0;
  const Status status = RecoveryFrame::Run([&] {
    XmlTreeView* tree = item->Tree();
    LocalItem node;
    if (item->Kind() == XPATH_NODE_ATTRIBUTE || item->Kind() == XPATH_NODE_NAMESPACE) {
      ++*tests;
      if (CountMatches(p, *item, item)) ++*number;
      node.item.SetNode(tree, item->Node());
      if (FromMatches(p, &node.item)) return;
    } else {
      node.item.CopyFrom(*item);
    }
    for (XmlTreeNode at = node.item.Node(); at; at = PreviousXPathNode(tree, at)) {
      node.item.SetNode(tree, at);
      // The from test precedes the count, so the node that stops the walk is neither counted nor
      // added to *tests.
      if (FromMatches(p, &node.item)) return;
      ++*tests;
      if (CountMatches(p, *item, &node.item)) ++*number;
    }
  });
  return status == STATUS_OK ? STATUS_XPATH_DONE : status;
}
