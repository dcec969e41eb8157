// XPathNodeItem: the record by which node-sets, slots and values name an
// XPath node: a tree view, one of its nodes and, for attributes and namespace
// nodes, the name that tells them apart on their element. Nothing is copied
// out of the tree; everything else is asked of the view. Items live in a
// state's slots (fixed), in its pool, or on the heap for handles that leave
// an evaluation. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_char.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xml/xml_names.h"

class XPathEvalFrame;

// One bit a kind, so sets of kinds are OR-ed bits.
inline constexpr uint32_t XPATH_NODE_ROOT = 1;
inline constexpr uint32_t XPATH_NODE_ELEMENT = 2;
inline constexpr uint32_t XPATH_NODE_TEXT = 4;
inline constexpr uint32_t XPATH_NODE_ATTRIBUTE = 8;
inline constexpr uint32_t XPATH_NODE_NAMESPACE = 16;
inline constexpr uint32_t XPATH_NODE_PI = 32;
inline constexpr uint32_t XPATH_NODE_COMMENT = 64;
inline constexpr uint32_t XPATH_NODE_DOCTYPE = 128;

uint32_t XPathKindOfTreeNode(int32_t tree_type) noexcept;
int32_t XPathKindToTreeType(uint32_t kind) noexcept;
int32_t XPathKindIndexToTreeType(int32_t index) noexcept;
// 0 for null or empty text; else the length, then h = 3h + c from the last
// character to the first.
uint32_t XPathStrHash(const uni_char* text) noexcept;
// Rounds half up, keeping negative zero for -0.5 <= x < 0.
double XPathRound(double x) noexcept;
inline bool XPathIsDigit(uni_char c) noexcept { return c >= u'0' && c <= u'9'; }
// A core-allocated copy of at most length characters (-1: to the end); raises
// STATUS_NO_MEMORY.
uni_char* XPathStrDup(const uni_char* text, int32_t length);
// The text runs of XPath: text and CDATA siblings join into one node.
bool XPathIsTextType(int32_t tree_type) noexcept;
// The first node of the run of text siblings the node belongs to.
XmlTreeNode XPathFirstOfTextRun(XmlTreeView* tree, XmlTreeNode node) noexcept;

// The index of the attribute in the list (its stored name in *exact), or
// -1; raises the list's failures, which the view's own index search would
// answer as not found.
int32_t XPathFindAttribute(XmlTreeAttributeList* list, const XmlNsName& name, XmlPrefixedName* exact,
                           TextBuffer* scratch);

class XPathNodeItem {
 public:
  static constexpr uint32_t COUNT_MASK = 0x3FFFFFFFu;
  static constexpr uint32_t FIXED_SLOT = 1u << 30;
  static constexpr uint32_t HEAP = 1u << 31;

  XPathNodeItem() noexcept { Init(false); }
  XPathNodeItem(const XPathNodeItem&) = delete;
  XPathNodeItem& operator=(const XPathNodeItem&) = delete;

  void Init(bool heap) noexcept;
  void InitForNode(XmlTreeView* tree, XmlTreeNode node, bool heap) noexcept;
  void Clear() noexcept {
    // Only attributes and namespace nodes hold a name.
    if (kind_ == XPATH_NODE_ATTRIBUTE || kind_ == XPATH_NODE_NAMESPACE) name_.Free();
    kind_ = XPATH_NODE_ROOT;
    tree_ = nullptr;
    node_ = 0;
  }
  void SetNode(XmlTreeView* tree, XmlTreeNode node) noexcept;
  // SetNode for a node the caller knows is an element, as a named walk's
  // are: the kind without asking the tree.
  void SetElement(XmlTreeView* tree, XmlTreeNode element) noexcept {
    if (kind_ == XPATH_NODE_ATTRIBUTE || kind_ == XPATH_NODE_NAMESPACE) Clear();
    tree_ = tree;
    node_ = element;
    kind_ = XPATH_NODE_ELEMENT;
  }
  // A heap item copies the name part (raising STATUS_NO_MEMORY); others
  // borrow it from the tree or the compiled test, which outlive a run.
  void SetAttribute(XmlTreeView* tree, XmlTreeNode element, const XmlNsName& name);
  void SetNamespace(XmlTreeView* tree, XmlTreeNode element, const uni_char* prefix, const uni_char* uri);
  void CopyFrom(const XPathNodeItem& other);

  void AddRef() noexcept { flags_ = (flags_ & ~COUNT_MASK) | (((flags_ & COUNT_MASK) + 1) & COUNT_MASK); }
  void Release(XPathEvalFrame* frame) noexcept;
  uint32_t Count() const noexcept { return flags_ & COUNT_MASK; }
  bool IsFixedSlot() const noexcept { return (flags_ & FIXED_SLOT) != 0; }
  bool IsHeap() const noexcept { return (flags_ & HEAP) != 0; }
  void SetFixedSlot(bool on) noexcept { flags_ = on ? flags_ | FIXED_SLOT : flags_ & ~FIXED_SLOT; }

  // New items with one reference; all raise STATUS_NO_MEMORY.
  static XPathNodeItem* Acquire(XPathEvalFrame* frame, bool heap);
  static XPathNodeItem* AcquireForNode(XPathEvalFrame* frame, XmlTreeView* tree, XmlTreeNode node, bool heap);
  static XPathNodeItem* MakeOnHeap(XmlTreeView* tree, XmlTreeNode node);
  // The item itself with one more reference when it may be kept beyond the
  // producer's next call, else a copy.
  static XPathNodeItem* Share(XPathEvalFrame* frame, XPathNodeItem* item, bool heap);

  static bool Equals(const XPathNodeItem& a, const XPathNodeItem& b) noexcept;
  // True when a is b or comes first in document order.
  static bool Precedes(const XPathNodeItem& a, const XPathNodeItem& b) noexcept;
  static bool NamesEqual(const XPathNodeItem& a, const XPathNodeItem& b) noexcept;
  uint32_t Hash() const noexcept;

  // Not owning: element names from the tree, attribute names stored, a
  // namespace node's prefix and a PI's target as local part.
  void GetExpandedName(XmlNsName* out) const noexcept;
  void AppendQualifiedName(TextBuffer* buffer) const;
  // Raise the tree's failures. The scratch (another buffer than the
  // output; null for one of its own) serves the tree's reading.
  void AppendStringValue(TextBuffer* buffer, TextBuffer* scratch = nullptr) const;
  [[nodiscard]] Status AppendStringValueTrapped(TextBuffer* buffer) const noexcept;
  bool StringValueEquals(const uni_char* text, TextBuffer* scratch = nullptr) const;
  // The string value's length in UTF-16 units, counted by the view where it
  // can; raises the tree's failures.
  int32_t StringValueLength(TextBuffer* scratch) const;
  bool IsWhitespaceText() const noexcept;
  int32_t AttributeIndex() const noexcept;

  uint32_t Kind() const noexcept { return kind_; }
  XmlTreeView* Tree() const noexcept { return tree_; }
  XmlTreeNode Node() const noexcept { return node_; }
  const XmlPrefixedName& Name() const noexcept { return name_; }
  XPathNodeItem* pool_link = nullptr;

 private:
  uint32_t flags_ = 0;
  uint32_t kind_ = XPATH_NODE_ROOT;
  XmlTreeView* tree_ = nullptr;
  XmlTreeNode node_ = 0;
  XmlPrefixedName name_;
};
