// DocTreeXmlView: the tree view over a page's document tree, through which
// XPath and XSLT walk it. A node of the view is the MarkupNode pointer
// itself; only nodes that are not layout-generated take part. For an element
// outside any document the view puts a root of its own, the fake root, above
// the top of that element's tree. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/element_attribute_iterator.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xml/xml_names.h"

class MarkupDocument;
class XmlNsBinding;

class DocTreeXmlView final : public XmlTreeView {
 public:
  static XmlTreeNode NodeFor(const MarkupNode* node) noexcept {
    return reinterpret_cast<XmlTreeNode>(node);
  }

  // A view for the node's tree: the document's when the node is null or in
  // the document, else the one of the node's top. The URL defaults to the
  // document's and the declaration to the document's; *start is the node's
  // handle, or the view's start. STATUS_NO_MEMORY leaves *view null.
  [[nodiscard]] static Status Create(MarkupDocument* document, Own<XmlTreeView>* view,
                                     XmlTreeNode* start, MarkupNode* node, const UrlHandle* url,
                                     const XmlDeclInfo* info) noexcept;

  DocTreeXmlView(MarkupDocument* document, MarkupNode* start) noexcept;
  ~DocTreeXmlView() override;

  bool IsXml() const noexcept override;
  int32_t GetNodeType(XmlTreeNode node) noexcept override;
  XmlTreeNode GetRoot(XmlTreeNode node) noexcept override;
  XmlTreeNode GetDocumentElement(XmlTreeNode node) noexcept override;
  XmlTreeNode GetParent(XmlTreeNode node) noexcept override;
  XmlTreeNode GetAncestor(XmlTreeNode node) noexcept override;
  XmlTreeNode GetFirstChild(XmlTreeNode node) noexcept override;
  XmlTreeNode GetLastChild(XmlTreeNode node) noexcept override;
  XmlTreeNode GetNextSibling(XmlTreeNode node) noexcept override;
  XmlTreeNode GetPreviousSibling(XmlTreeNode node) noexcept override;
  XmlTreeNode GetNextInDocument(XmlTreeNode node) noexcept override;
  XmlTreeNode GetNextDescendant(XmlTreeNode node, XmlTreeNode top) noexcept override;
  XmlTreeNode GetFollowing(XmlTreeNode node) noexcept override;
  XmlTreeNode GetPreviousInDocument(XmlTreeNode node) noexcept override;
  XmlTreeNode GetPreceding(XmlTreeNode node, XmlTreeNode context) noexcept override;
  bool IsAncestorOrSelf(XmlTreeNode a, XmlTreeNode b) noexcept override;
  bool IsEmptyText(XmlTreeNode node) noexcept override;
  bool IsWhitespaceText(XmlTreeNode node) noexcept override;
  bool Precedes(XmlTreeNode a, XmlTreeNode b) noexcept override;
  void SetStopNode(XmlTreeNode node) noexcept override { stop_ = As(node); }
  void SetTypeFilter(int32_t type, bool include_cdata) noexcept override;
  [[nodiscard]] Status SetNameFilter(const XmlNsName& name, bool copy, int32_t* code_cache,
                                     int32_t* namespace_cache) noexcept override;
  [[nodiscard]] Status SetAlternativeNameFilter(const XmlNsName& name, int32_t* code_cache,
                                                int32_t* namespace_cache) noexcept override;
  [[nodiscard]] Status SetAttributeNameFilter(const XmlNsName& name, bool copy, int32_t* code_cache,
                                              int32_t* namespace_cache) noexcept override;
  [[nodiscard]] Status SetAttributeValueFilter(const uni_char* value, bool copy) noexcept override;
  void ClearFilters() noexcept override;
  [[nodiscard]] Status GetNextNamedDescendant(XmlTreeNode* next, XmlTreeNameWalk* walk,
                                              XmlTreeNode node, XmlTreeNode top) noexcept override;
  bool Matches(XmlTreeNode node) noexcept override;
  void GetNameInto(XmlPrefixedName* name, XmlTreeNode node) noexcept override;
  const uni_char* GetPiTarget(XmlTreeNode node) noexcept override;
  XmlTreeAttributeList* GetAttributesInto(XmlTreeAttributeList** list, XmlTreeNode element,
                                          bool specified_only,
                                          bool without_declarations) noexcept override;
  int32_t FindAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name,
                              const uni_char** value, bool* id, bool* specified,
                              TextBuffer* scratch) noexcept override;
  int32_t FindAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char** value,
                        bool* id, bool* specified, TextBuffer* scratch) noexcept override;
  int32_t IndexOfAttributeInList(XmlTreeAttributeList* list,
                                 const XmlNsName& name) noexcept override;
  int32_t IndexOfAttribute(XmlTreeNode element, const XmlNsName& name) noexcept override;
  bool HasAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name,
                          const uni_char* value) noexcept override;
  bool HasAttribute(XmlTreeNode element, const XmlNsName& name,
                    const uni_char* value) noexcept override;
  [[nodiscard]] Status GetNamespaces(XmlTreeNamespaceList** list,
                                     XmlTreeNode element) noexcept override;
  int32_t IndexOfNamespace(XmlTreeNode element, const uni_char* uri,
                           const uni_char* prefix) noexcept override;
  [[nodiscard]] Status GetText(const uni_char** text, XmlTreeNode node,
                               TextBuffer* scratch) noexcept override;
  [[nodiscard]] Status GetStringValue(const uni_char** text, XmlTreeNode node,
                                      TextBuffer* scratch) noexcept override;
  [[nodiscard]] Status GetStringValueLength(int32_t* length, XmlTreeNode node,
                                            TextBuffer* scratch) noexcept override;
  [[nodiscard]] Status GetElementById(XmlTreeNode* node, const uni_char* id) noexcept override;
  [[nodiscard]] Status GetElementsById(XmlTreeNode* nodes, const uni_char* const* ids,
                                       int32_t count) noexcept override;
  [[nodiscard]] Status GetDocumentUrl(UrlHandle* url) noexcept override;
  const XmlDeclInfo* GetDocumentInfo() noexcept override { return decl_info_.get(); }
  // The text of the view's URL.
  virtual const uni_char* GetDocumentUrlText() noexcept;

 private:
  class AttributeList final : public XmlTreeAttributeList {
   public:
    void Configure(const MarkupNode* element, bool specified_only,
                   bool without_declarations) noexcept;
    int32_t Count() const noexcept override { return count_; }
    [[nodiscard]] Status Get(int32_t index, XmlPrefixedName* name, const uni_char** value, bool* id,
                             bool* specified, TextBuffer* scratch) noexcept override;

   private:
    bool Takes(const ElementAttributeIterator::Attribute& attribute) const noexcept;
    // The attribute at the index, reading on from the last one when it can.
    bool Seek(int32_t index, ElementAttributeIterator::Attribute* out,
              ElementAttributeIterator::RawAttribute* raw) noexcept;

    ElementAttributeIterator iterator_;
    // The same slots, read as stored.
    ElementAttributeIterator raw_;
    const MarkupNode* element_ = nullptr;
    bool specified_only_ = false;
    bool without_declarations_ = false;
    int32_t count_ = 0;
    int32_t next_ = 0;
  };

  class NamespaceList final : public XmlTreeNamespaceList {
   public:
    ~NamespaceList() override;
    [[nodiscard]] Status Configure(const MarkupNode* element) noexcept;
    int32_t Count() const noexcept override;
    void Get(int32_t index, const uni_char** uri, const uni_char** prefix) const noexcept override;

   private:
    const MarkupNode* element_ = nullptr;
    bool configured_ = false;
    XmlNsBinding* chain_ = nullptr;
  };

  static MarkupNode* As(XmlTreeNode node) noexcept { return reinterpret_cast<MarkupNode*>(node); }
  XmlTreeNode Answer(MarkupNode* node) noexcept;
  // The unfiltered walks of the view.
  MarkupNode* ParentOf(const MarkupNode* node) const noexcept;
  MarkupNode* NextOf(const MarkupNode* node) const noexcept;
  MarkupNode* PreviousOf(const MarkupNode* node) const noexcept;
  MarkupNode* NextAfterSubtreeOf(const MarkupNode* node) const noexcept;
  bool IsRootWithoutChildren(const MarkupNode* node) const noexcept;
  // The first node from the walk on that passes, none at the stop node.
  template <class Step>
  XmlTreeNode Walk(MarkupNode* from, Step step) noexcept;
  bool PassesType(const MarkupNode* node) const noexcept;
  // One name of a test, with the tag code and namespace index derived from
  // it. The texts stay whoever set the name's (a filter's copy or a walk's
  // caller), so a walk sets nothing to free per call.
  struct WantedName {
    const uni_char* local = nullptr;
    const uni_char* uri = nullptr;
    int32_t code = -2;
    int32_t namespace_index = -2;
    // The local name's key (AttrEntry::NameKeyOf); 0 for any name.
    uint32_t key = 0;
  };
  // The element's stored name, read once for both names of the filter.
  struct TagName {
    const MarkupNode* element;
    bool read = false;
    const uni_char* name = nullptr;
    const uni_char* Get() noexcept;
  };
  static void Derive(WantedName* wanted, const XmlNsName& name, int32_t* code_cache,
                     int32_t* namespace_cache, int32_t* key_cache = nullptr) noexcept;
  static bool PassesName(TagName* tag, const WantedName& wanted) noexcept;
  bool PassesAttributes(const MarkupNode* element) noexcept;
  bool TextTest(const MarkupNode* node, bool whitespace) const noexcept;

  MarkupDocument* document_;
  MarkupNode* start_;
  MarkupNode* root_ = nullptr;
  MarkupNode* document_element_ = nullptr;
  MarkupNode fake_root_;
  Own<XmlDeclInfo> decl_info_;
  UrlHandle url_;
  UniString url_text_;
  MarkupNode* stop_ = nullptr;
  // The elements' slots and names lie in document order in blocks.
  bool parts_in_order_ = false;
  bool type_on_ = false;
  bool name_on_ = false;
  bool alternative_on_ = false;
  bool attribute_name_on_ = false;
  bool attribute_value_on_ = false;
  // A name or value filter was set since the last clear.
  bool names_set_ = false;
  int32_t wanted_type_ = 0;
  // 0 text without CDATA sections, 1 CDATA sections only, 2 both.
  int32_t text_selector_ = 0;
  XmlNsName name_text_;
  XmlNsName alternative_text_;
  WantedName name_;
  WantedName alternative_;
  XmlNsName attribute_name_;
  UniString value_copy_;
  const uni_char* value_ = nullptr;
  AttributeList attributes_;
  NamespaceList namespaces_;
};
