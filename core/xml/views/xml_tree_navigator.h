// XmlTreeNavigator: the derived operations of a tree view (filtered axis
// steps, document order, attribute and namespace look-ups, string values,
// IDs) and its node-test filter, computed once from any view's primitive
// operations. A view that gives only the primitives owns one and forwards
// the rest to it (XmlTreeView does so by default). Every walk follows
// links, never recursion, so trees of any depth are walked. Core thread
// only.
#pragma once

#include <cstdint>

#include "core/base/containers/string_key_table.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xml/xml_names.h"

class XmlNsBinding;

class XmlTreeNavigator final : public XmlTreeView {
 public:
  // The view is not owned and outlives the navigator.
  explicit XmlTreeNavigator(XmlTreeView* view) noexcept;
  ~XmlTreeNavigator() override;

  // Null when memory runs out.
  static Own<XmlTreeNavigator> Make(XmlTreeView* view) noexcept;

  // The primitives are the served view's; the navigator answers them with
  // nothing.
  bool IsXml() const noexcept override { return true; }
  int32_t GetNodeType(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetRoot(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetParent(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetFirstChild(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetLastChild(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetNextSibling(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetPreviousSibling(XmlTreeNode) noexcept override { return 0; }
  bool IsEmptyText(XmlTreeNode) noexcept override { return false; }
  bool IsWhitespaceText(XmlTreeNode) noexcept override { return false; }
  void GetNameInto(XmlPrefixedName*, XmlTreeNode) noexcept override {}
  const uni_char* GetPiTarget(XmlTreeNode) noexcept override { return nullptr; }
  XmlTreeAttributeList* GetAttributesInto(XmlTreeAttributeList** list, XmlTreeNode, bool, bool) noexcept override {
    return *list;
  }
  Status GetText(const uni_char** text, XmlTreeNode, TextBuffer*) noexcept override {
    *text = nullptr;
    return STATUS_ERROR;
  }
  Status GetDocumentUrl(UrlHandle* url) noexcept override;
  const XmlDeclInfo* GetDocumentInfo() noexcept override { return nullptr; }

  XmlTreeNode GetDocumentElement(XmlTreeNode node) noexcept override;
  XmlTreeNode GetAncestor(XmlTreeNode node) noexcept override;
  XmlTreeNode GetNextInDocument(XmlTreeNode node) noexcept override;
  XmlTreeNode GetNextDescendant(XmlTreeNode node, XmlTreeNode top) noexcept override;
  XmlTreeNode GetFollowing(XmlTreeNode node) noexcept override;
  XmlTreeNode GetPreviousInDocument(XmlTreeNode node) noexcept override;
  XmlTreeNode GetPreceding(XmlTreeNode node, XmlTreeNode context) noexcept override;
  bool IsAncestorOrSelf(XmlTreeNode a, XmlTreeNode b) noexcept override;
  // A node compared with itself answers true.
  bool Precedes(XmlTreeNode a, XmlTreeNode b) noexcept override;

  void SetStopNode(XmlTreeNode node) noexcept override { stop_ = node; }
  void SetTypeFilter(int32_t type, bool include_cdata) noexcept override;
  [[nodiscard]] Status SetNameFilter(const XmlNsName& name, bool copy, int32_t* code_cache,
                                     int32_t* namespace_cache) noexcept override;
  [[nodiscard]] Status SetAttributeNameFilter(const XmlNsName& name, bool copy, int32_t* code_cache,
                                              int32_t* namespace_cache) noexcept override;
  [[nodiscard]] Status SetAttributeValueFilter(const uni_char* value, bool copy) noexcept override;
  void ClearFilters() noexcept override;
  // Every node passes while the navigator walks the served view itself,
  // so that the view's own filtered steps see the whole tree then.
  bool Matches(XmlTreeNode node) noexcept override;

  int32_t FindAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name, const uni_char** value, bool* id,
                              bool* specified, TextBuffer* scratch) noexcept override;
  int32_t FindAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char** value, bool* id,
                        bool* specified, TextBuffer* scratch) noexcept override;
  int32_t IndexOfAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name) noexcept override;
  int32_t IndexOfAttribute(XmlTreeNode element, const XmlNsName& name) noexcept override;
  bool HasAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name, const uni_char* value) noexcept override;
  bool HasAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char* value) noexcept override;
  // Prefixed declarations in scope innermost first (the xml prefix among
  // them), then the default namespace when one is declared.
  [[nodiscard]] Status GetNamespaces(XmlTreeNamespaceList** list, XmlTreeNode element) noexcept override;
  int32_t IndexOfNamespace(XmlTreeNode element, const uni_char* uri, const uni_char* prefix) noexcept override;
  [[nodiscard]] Status GetStringValue(const uni_char** text, XmlTreeNode node, TextBuffer* scratch) noexcept override;
  // The first element in document order whose first ID attribute has the
  // value; learned once per value.
  [[nodiscard]] Status GetElementById(XmlTreeNode* node, const uni_char* id) noexcept override;

 private:
  class NamespaceList final : public XmlTreeNamespaceList {
   public:
    ~NamespaceList() override;
    int32_t Count() const noexcept override;
    void Get(int32_t index, const uni_char** uri, const uni_char** prefix) const noexcept override;

    XmlNsBinding* chain = nullptr;
    XmlTreeNode element = 0;
    bool built = false;
  };

  // Raised while the navigator walks the served view.
  class Walking {
   public:
    explicit Walking(XmlTreeNavigator* navigator) noexcept : navigator_(navigator) { ++navigator_->reentry_; }
    ~Walking() { --navigator_->reentry_; }
    Walking(const Walking&) = delete;
    Walking& operator=(const Walking&) = delete;

   private:
    XmlTreeNavigator* navigator_;
  };

  bool Test(XmlTreeNode node) noexcept;
  bool NameMatches(const XmlNsName& test, XmlTreeNode node) noexcept;
  bool HasMatchingAttribute(XmlTreeNode element) noexcept;
  // Document order without filter; 0 after the last node.
  XmlTreeNode NextOf(XmlTreeNode node) noexcept;
  XmlTreeNode NextWithin(XmlTreeNode node, XmlTreeNode top) noexcept;
  XmlTreeNode PreviousOf(XmlTreeNode node) noexcept;
  XmlTreeAttributeList* AttributesOf(XmlTreeNode element, bool without_declarations) noexcept;
  Status BuildIdIndex() noexcept;

  XmlTreeView* view_;
  int32_t reentry_ = 0;
  XmlTreeNode stop_ = 0;
  int32_t type_ = -1;
  bool include_cdata_ = false;
  bool name_test_ = false;
  XmlNsName name_;
  bool attribute_test_ = false;
  XmlNsName attribute_name_;
  bool value_test_ = false;
  const uni_char* value_ = nullptr;
  UniString value_copy_;
  XmlTreeAttributeList* attributes_ = nullptr;
  NamespaceList namespaces_;
  StringKeyTable ids_;
  bool ids_built_ = false;
};
