// Builds a tree the input picks (elements of a few namespaces, text and
// CDATA, some layout-generated wrappers, a detached top or a root above)
// and a node test it picks, then walks it through the document tree's
// view: every step answers the node a reference walk over the
// non-generated links finds with the view's own test, forwards and
// backwards, by children and by descendants; the fake root stands above a
// detached top; what the view gave out is all given back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/xml/doc_tree_xml_view.h"
#include "core/xml/xml_namespaces.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

MarkupNode* Make(Bytes* in) {
  const uint8_t kind = in->Next();
  MarkupNode* node = MarkupNode::Create();
  if (!node) return nullptr;
  switch (kind % 6) {
    case 0:
    case 1: {
      const char16_t* texts[] = {u"", u" \n", u"a", u"b c"};
      if (node->InitText(texts[(kind >> 3) % 4], -1, false, (kind & 0x40) != 0) != STATUS_OK) {
        MarkupNode::DeleteSubtree(node);
        return nullptr;
      }
      return node;
    }
    case 2:
      node->SetType(HTML_ELEMENT_DIV);
      node->SetNamespaceIndex(XML_NS_INDEX_HTML);
      break;
    default: {
      static const int32_t NAMESPACES[] = {0, XML_NS_INDEX_HTML, XML_NS_INDEX_SVG, XML_NS_INDEX_XHTML};
      node->SetType(NODE_TYPE_UNKNOWN_ELEMENT);
      node->SetNamespaceIndex(NAMESPACES[(kind >> 3) % 4]);
      break;
    }
  }
  // Now and then a wrapper the layout made, which the view sees through.
  if ((kind & 0xE0) == 0xE0) node->SetOrigin(NODE_ORIGIN_LAYOUT);
  return node;
}

// The view's root, then every non-generated node below it in order.
std::vector<MarkupNode*> Reference(XmlTreeView* view, MarkupNode* top, bool fake) {
  std::vector<MarkupNode*> order;
  order.push_back(reinterpret_cast<MarkupNode*>(view->GetRoot(0)));
  MarkupNode* first = fake ? top : top->NextNonGenerated();
  for (MarkupNode* node = first; node; node = node->NextNonGenerated()) order.push_back(node);
  return order;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzz::WithMarkupCore([&] {
    fuzz::MarkupBalance balance(MarkupModule::ActiveRegistry());
    Bytes in(data, size);
    const bool fake = in.Next() & 1;
    MarkupNode* top = MarkupNode::Create();
    Check(top != nullptr);
    if (fake) {
      top->SetType(NODE_TYPE_UNKNOWN_ELEMENT);
    }
    // Each node goes under the one the input names among those made.
    std::vector<MarkupNode*> made{top};
    for (int count = 0; in.More() && count < 200; ++count) {
      const uint8_t where = in.Next();
      MarkupNode* parent = made[where % made.size()];
      if (parent->IsText()) parent = made[0];
      MarkupNode* node = Make(&in);
      if (!node) break;
      node->TreeNode::AppendTo(parent);
      made.push_back(node);
    }
    const uint8_t test = in.Next();
    {
      Own<XmlTreeView> view;
      XmlTreeNode start = 0;
      Check(DocTreeXmlView::Create(nullptr, &view, &start, top, nullptr, nullptr).IsOk());
      Check(start == DocTreeXmlView::NodeFor(top));
      const std::vector<MarkupNode*> order = Reference(view.get(), top, fake);
      Check((order[0] == top) == !fake);
      static const int32_t TYPES[] = {XML_TREE_ROOT, XML_TREE_ELEMENT, XML_TREE_TEXT, XML_TREE_CDATA};
      if (test & 1) view->SetTypeFilter(TYPES[(test >> 1) % 4], (test & 0x08) != 0);
      XmlNsName name;
      static const uni_char* const URIS[] = {nullptr, XML_SVG_NAMESPACE, XML_XHTML_NAMESPACE, u"urn:never"};
      name.SetUriAndLocal(URIS[(test >> 4) % 4], u"");
      if (test & 0x40) Check(view->SetNameFilter(name, (test & 0x80) != 0, nullptr, nullptr).IsOk());
      std::vector<XmlTreeNode> passing;
      for (MarkupNode* node : order)
        if (view->Matches(DocTreeXmlView::NodeFor(node))) passing.push_back(DocTreeXmlView::NodeFor(node));
      // Document order forwards and backwards.
      const XmlTreeNode root = view->GetRoot(0);
      size_t at = passing.size() && passing[0] == root ? 1 : 0;
      for (XmlTreeNode node = view->GetNextInDocument(root); node; node = view->GetNextInDocument(node)) {
        Check(at < passing.size() && passing[at] == node);
        ++at;
      }
      Check(at == passing.size());
      if (!passing.empty()) {
        size_t back = passing.size() - 1;
        for (XmlTreeNode node = view->GetPreviousInDocument(passing.back()); node;
             node = view->GetPreviousInDocument(node)) {
          Check(back > 0 && passing[back - 1] == node);
          --back;
        }
        Check(back == 0);
      }
      // Children and descendants of each node, without a test: the
      // children are the nodes whose parent step names the node.
      view->ClearFilters();
      for (MarkupNode* node : order) {
        const XmlTreeNode handle = DocTreeXmlView::NodeFor(node);
        std::vector<XmlTreeNode> all_children;
        for (XmlTreeNode child = view->GetFirstChild(handle); child; child = view->GetNextSibling(child)) {
          Check(view->GetParent(child) == handle);
          all_children.push_back(child);
        }
        size_t children = 0;
        for (MarkupNode* other : order)
          if (other != node && view->GetParent(DocTreeXmlView::NodeFor(other)) == handle) ++children;
        Check(children == all_children.size());
        XmlTreeNode last = view->GetLastChild(handle);
        Check(all_children.empty() ? last == 0 : last == all_children.back());
        std::vector<XmlTreeNode> below;
        for (XmlTreeNode d = view->GetNextDescendant(handle, handle); d; d = view->GetNextDescendant(d, handle)) {
          Check(view->IsAncestorOrSelf(handle, d));
          Check(view->Precedes(handle, d));
          below.push_back(d);
        }
        size_t counted = 0;
        for (MarkupNode* other : order)
          if (other != node && view->IsAncestorOrSelf(handle, DocTreeXmlView::NodeFor(other))) ++counted;
        Check(counted == below.size());
        Check(!view->Precedes(handle, handle));
      }
      TextBuffer scratch;
      const uni_char* value = nullptr;
      Check(view->GetStringValue(&value, root, &scratch).IsOk() && value != nullptr);
    }
    MarkupNode::DeleteSubtree(top);
    balance.CheckBack();
  });
  return 0;
}
