// Element paths over random trees: the first byte sizes a tree of up to 64
// nodes (elements of three types and two origins, layout wrappers, script
// leaves and texts), the next bytes pick each node's kind and parent, and
// the last two pick a node and an offset in it. The tree is built twice
// from the same bytes; the node's path resolves in the copy to the copy's
// node (a text point to the same offset), matches it there, and resolves
// in the first tree to the node itself.
#include "core/doctree/snapshot/element_path.h"

#include <cstdint>
#include <vector>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

const char16_t TEXT[] = u"abcdefghij";

struct Tree {
  MarkupNode* root = nullptr;
  std::vector<MarkupNode*> nodes;
};

Tree Build(const uint8_t* data, size_t size) {
  Tree tree;
  tree.root = MarkupNode::Create();
  Check(tree.root != nullptr);
  std::vector<MarkupNode*> parents{tree.root};
  const size_t count = 1 + data[0] % 64;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t kind = 1 + 2 * i < size ? data[1 + 2 * i] : 0;
    const uint8_t pick = 2 + 2 * i < size ? data[2 + 2 * i] : 0;
    MarkupNode* node = nullptr;
    const int32_t length = 1 + (kind >> 4) % 9;
    if (kind % 8 >= 6) {
      node = MarkupNode::CreateTextNode(nullptr, TEXT, length, false, false, false);
    } else {
      static const int32_t TYPES[] = {HTML_ELEMENT_P, HTML_ELEMENT_DIV, HTML_ELEMENT_SPAN};
      node = MarkupNode::Create();
      Check(node != nullptr);
      node->SetType(TYPES[(kind >> 3) % 3]);
      node->SetNamespaceIndex(XML_NS_INDEX_HTML);
      if (kind % 8 == 3) node->SetOrigin(NODE_ORIGIN_IMPLIED);
      if (kind % 8 == 4) node->SetOrigin(NODE_ORIGIN_LAYOUT);
      if (kind % 8 == 5) node->SetOrigin(NODE_ORIGIN_SCRIPT);
    }
    Check(node != nullptr);
    node->TreeNode::AppendTo(parents[pick % parents.size()]);
    // Script nodes stay leaves: a path never leads through them.
    if (kind % 8 < 5) parents.push_back(node);
    tree.nodes.push_back(node);
  }
  return tree;
}

size_t IndexOf(const Tree& tree, const MarkupNode* node) {
  for (size_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i] == node) return i;
  return tree.nodes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzz::WithMarkupCore([&] {
    fuzz::MarkupBalance balance(MarkupModule::ActiveRegistry());
    {
      Tree tree = Build(data, size);
      Tree copy = Build(data, size);
      MarkupNode* node = tree.nodes[data[size - 2] % tree.nodes.size()];
      const int32_t origin = node->Origin();
      if (origin == NODE_ORIGIN_SOURCE || origin == NODE_ORIGIN_IMPLIED) {
        const bool text = node->IsText();
        const int32_t offset = text ? data[size - 1] % node->GetTextLength() : 0;
        Own<ElementPath> path;
        Check(ElementPath::Create(&path, node, offset).IsOk());
        int32_t found_offset = -1;
        MarkupNode* found = path->Find(copy.root, text ? &found_offset : nullptr);
        Check(found != nullptr);
        Check(IndexOf(copy, found) == IndexOf(tree, node));
        if (text) Check(found_offset == offset);
        Check(path->Matches(found));
        int32_t own_offset = -1;
        Check(path->Find(tree.root, text ? &own_offset : nullptr) == node);
        if (text) Check(own_offset == offset);
      }
      MarkupNode::DeleteSubtree(tree.root);
      MarkupNode::DeleteSubtree(copy.root);
    }
    balance.CheckBack();
  });
  return 0;
}
