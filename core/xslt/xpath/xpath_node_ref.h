// XPathNodeRef: the reference-counted handle through which XSLT and the DOM
// bindings pass XPath nodes in and out of evaluations. It holds one
// reference to an item; a heap item lives as long as the handle, a pooled
// one no longer than its evaluation state. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/xslt/xpath/xpath_node_item.h"

class XPathEvalState;

class XPathNodeRef {
 public:
  // A text node is named by the first node of its run of adjacent text.
  [[nodiscard]] static Status Make(XPathNodeRef** out, XmlTreeView* tree, XmlTreeNode node) noexcept;
  [[nodiscard]] static Status MakeAttribute(XPathNodeRef** out, XmlTreeView* tree, XmlTreeNode element,
                                            const XmlNsName& name) noexcept;
  [[nodiscard]] static Status MakeNamespace(XPathNodeRef** out, XmlTreeView* tree, XmlTreeNode element,
                                            const uni_char* prefix, const uni_char* uri) noexcept;
  // Over an item that already carries the handle's reference.
  [[nodiscard]] static Status Wrap(XPathNodeRef** out, XPathNodeItem* item, XPathEvalState* state) noexcept;
  [[nodiscard]] static Status MakeCopy(XPathNodeRef** out, XPathNodeRef* handle) noexcept;
  static bool Equals(const XPathNodeRef* a, const XPathNodeRef* b) noexcept;

  // 0 root, 1 element, 2 text, 3 attribute, 4 namespace, 5 processing
  // instruction, 6 comment, 7 document type.
  int32_t GetKindIndex() const noexcept;
  XmlTreeView* GetTree() const noexcept { return item_->Tree(); }
  XmlTreeNode GetTreeNode() const noexcept { return item_->Node(); }
  void GetExpandedName(XmlPrefixedName* out) const noexcept;
  void GetName(XmlNsName* out) const noexcept;
  [[nodiscard]] Status GetStringValue(TextBuffer* buffer) const noexcept;
  bool IsWhitespaceText() const noexcept { return item_->IsWhitespaceText(); }
  const uni_char* GetNamespacePrefix() const noexcept;
  const uni_char* GetNamespaceUri() const noexcept;

  void AddRef() noexcept { ++count_; }
  // Deletes the handle with its last reference.
  void DecRef() noexcept;
  const XPathNodeItem& Item() const noexcept { return *item_; }

 private:
  XPathNodeRef(XPathNodeItem* item, XPathEvalState* state) noexcept : item_(item), state_(state) {}
  ~XPathNodeRef();

  XPathNodeItem* item_;
  XPathEvalState* state_;
  uint32_t count_ = 1;
};
