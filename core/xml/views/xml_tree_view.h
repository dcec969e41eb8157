// XmlTreeView: the one interface through which XPath and XSLT walk any tree
// (the markup document's, or a result tree) without knowing how it is held.
// The steps answer the next node that passes the node test kept in the view,
// so an evaluator sets the test once and then steps. Operations the tree does
// not give itself are forwarded to a navigator that computes them from the
// primitives; a view without one answers none, false or -1 for them.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class TextBuffer;
class UrlHandle;
class XmlDeclInfo;
class XmlNsName;
class XmlPrefixedName;

// A node of a view: only the view that gave it out can read it; 0 is none.
using XmlTreeNode = uintptr_t;

// Node type codes of GetNodeType and of the type filter.
inline constexpr int32_t XML_TREE_ROOT = 0;
inline constexpr int32_t XML_TREE_ELEMENT = 1;
inline constexpr int32_t XML_TREE_TEXT = 2;
inline constexpr int32_t XML_TREE_CDATA = 3;
inline constexpr int32_t XML_TREE_COMMENT = 4;
inline constexpr int32_t XML_TREE_PROCESSING_INSTRUCTION = 5;
inline constexpr int32_t XML_TREE_DOCTYPE = 6;

// The attributes of one element, owned by the view that configured it.
class XmlTreeAttributeList {
 public:
  virtual int32_t Count() const noexcept = 0;
  // The attribute at the index, in the element's order: its name (not
  // owning), its value as text (the scratch may hold it), whether it is an
  // ID and whether the document gave it rather than a DTD default.
  [[nodiscard]] virtual Status Get(int32_t index, XmlPrefixedName* name, const uni_char** value, bool* id,
                                   bool* specified, TextBuffer* scratch) noexcept = 0;
  virtual ~XmlTreeAttributeList();
};

// The in-scope namespace nodes of one element, owned by the view. Their
// order is the view's own; Count, Get and IndexOfNamespace agree within it.
class XmlTreeNamespaceList {
 public:
  virtual int32_t Count() const noexcept = 0;
  // The prefix is null for the default namespace.
  virtual void Get(int32_t index, const uni_char** uri, const uni_char** prefix) const noexcept = 0;
  virtual ~XmlTreeNamespaceList();
};

// One or two element names that a walk takes without the view's filters, so
// a caller that asks for one node at a time sets nothing per node. The names
// stay the caller's; the caches are what the view derives for one tree
// (-1: not yet known) and start over when the caller changes trees.
struct XmlTreeNameWalk {
  const XmlNsName* names[2] = {nullptr, nullptr};
  int32_t code_cache[2] = {-1, -1};
  int32_t namespace_cache[2] = {-1, -1};
  int32_t key_cache[2] = {-1, -1};
};

class XmlTreeView {
 public:
  XmlTreeView() noexcept = default;
  XmlTreeView(const XmlTreeView&) = delete;
  XmlTreeView& operator=(const XmlTreeView&) = delete;

  // Deletes the view through its destructor; null is allowed.
  static void Free(XmlTreeView* view) noexcept;

  // Names compare exactly (false for HTML parsed as text/html).
  virtual bool IsXml() const noexcept = 0;
  virtual int32_t GetNodeType(XmlTreeNode node) noexcept = 0;
  virtual XmlTreeNode GetRoot(XmlTreeNode node) noexcept = 0;
  virtual XmlTreeNode GetDocumentElement(XmlTreeNode node) noexcept;
  virtual XmlTreeNode GetParent(XmlTreeNode node) noexcept = 0;
  virtual XmlTreeNode GetAncestor(XmlTreeNode node) noexcept;
  virtual XmlTreeNode GetFirstChild(XmlTreeNode node) noexcept = 0;
  virtual XmlTreeNode GetLastChild(XmlTreeNode node) noexcept = 0;
  virtual XmlTreeNode GetNextSibling(XmlTreeNode node) noexcept = 0;
  virtual XmlTreeNode GetPreviousSibling(XmlTreeNode node) noexcept = 0;
  virtual XmlTreeNode GetNextInDocument(XmlTreeNode node) noexcept;
  virtual XmlTreeNode GetNextDescendant(XmlTreeNode node, XmlTreeNode top) noexcept;
  virtual XmlTreeNode GetFollowing(XmlTreeNode node) noexcept;
  virtual XmlTreeNode GetPreviousInDocument(XmlTreeNode node) noexcept;
  virtual XmlTreeNode GetPreceding(XmlTreeNode node, XmlTreeNode context) noexcept;
  virtual bool IsAncestorOrSelf(XmlTreeNode a, XmlTreeNode b) noexcept;
  virtual bool IsEmptyText(XmlTreeNode node) noexcept = 0;
  virtual bool IsWhitespaceText(XmlTreeNode node) noexcept = 0;
  virtual bool Precedes(XmlTreeNode a, XmlTreeNode b) noexcept;
  // The walking steps treat the node as the end of the tree; 0 for none.
  virtual void SetStopNode(XmlTreeNode node) noexcept;
  // include_cdata matters for XML_TREE_TEXT.
  virtual void SetTypeFilter(int32_t type, bool include_cdata) noexcept;
  // An empty local part matches any element name of the namespace; an
  // empty URI is no namespace. Without copy the caller keeps the name
  // alive. The caches (-1: not yet known) keep what the view derived, for
  // the same caller's next test. STATUS_NO_MEMORY leaves the part off.
  [[nodiscard]] virtual Status SetNameFilter(const XmlNsName& name, bool copy, int32_t* code_cache,
                                             int32_t* namespace_cache) noexcept;
  // After SetNameFilter, a second name the name part also takes, so one
  // walk finds the elements of either name. The caller keeps the name
  // alive. STATUS_NOT_SUPPORTED where the view has no such part.
  [[nodiscard]] virtual Status SetAlternativeNameFilter(const XmlNsName& name, int32_t* code_cache,
                                                        int32_t* namespace_cache) noexcept;
  [[nodiscard]] virtual Status SetAttributeNameFilter(const XmlNsName& name, bool copy, int32_t* code_cache,
                                                      int32_t* namespace_cache) noexcept;
  [[nodiscard]] virtual Status SetAttributeValueFilter(const uni_char* value, bool copy) noexcept;
  // All parts off and the stop node cleared.
  virtual void ClearFilters() noexcept;
  // The next element after the node and below top, in document order, that
  // has one of the walk's names (0 when none). A view without its own walk
  // goes through the filters and leaves them clear; it answers
  // STATUS_NOT_SUPPORTED where it takes no second name.
  [[nodiscard]] virtual Status GetNextNamedDescendant(XmlTreeNode* next, XmlTreeNameWalk* walk, XmlTreeNode node,
                                                      XmlTreeNode top) noexcept;
  virtual bool Matches(XmlTreeNode node) noexcept;
  // Clears the name and fills it through GetNameInto.
  virtual XmlPrefixedName* GetName(XmlPrefixedName* name, XmlTreeNode node) noexcept;
  // Not owning; a processing instruction may give its target as local part.
  virtual void GetNameInto(XmlPrefixedName* name, XmlTreeNode node) noexcept = 0;
  virtual const uni_char* GetPiTarget(XmlTreeNode node) noexcept = 0;
  virtual XmlTreeAttributeList* GetAttributes(XmlTreeNode element, bool specified_only,
                                              bool without_declarations) noexcept;
  // The view's one list, configured for the element (empty for other
  // nodes); it serves until the next list is asked for.
  virtual XmlTreeAttributeList* GetAttributesInto(XmlTreeAttributeList** list, XmlTreeNode element,
                                                  bool specified_only, bool without_declarations) noexcept = 0;
  // 0 when found (outputs filled), -1 when absent, -2 out of memory.
  virtual int32_t FindAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name, const uni_char** value,
                                      bool* id, bool* specified, TextBuffer* scratch) noexcept;
  virtual int32_t FindAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char** value, bool* id,
                                bool* specified, TextBuffer* scratch) noexcept;
  // The index, or -1.
  virtual int32_t IndexOfAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name) noexcept;
  virtual int32_t IndexOfAttribute(XmlTreeNode element, const XmlNsName& name) noexcept;
  // A null value asks for the name only.
  virtual bool HasAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name,
                                  const uni_char* value) noexcept;
  virtual bool HasAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char* value) noexcept;
  [[nodiscard]] virtual Status GetNamespaces(XmlTreeNamespaceList** list, XmlTreeNode element) noexcept;
  // The index of the namespace node of the URI and prefix (null or empty:
  // none), or -1.
  virtual int32_t IndexOfNamespace(XmlTreeNode element, const uni_char* uri, const uni_char* prefix) noexcept;
  // The character data of text, CDATA, comment and processing-instruction
  // nodes, null for others; the scratch may hold it.
  [[nodiscard]] virtual Status GetText(const uni_char** text, XmlTreeNode node, TextBuffer* scratch) noexcept = 0;
  // All descendant text of a root or element, never null.
  [[nodiscard]] virtual Status GetStringValue(const uni_char** text, XmlTreeNode node,
                                              TextBuffer* scratch) noexcept;
  // The length of that value in UTF-16 units, which a view may count
  // without building the text.
  [[nodiscard]] virtual Status GetStringValueLength(int32_t* length, XmlTreeNode node,
                                                    TextBuffer* scratch) noexcept;
  // The first element in document order whose ID is the text, or 0.
  [[nodiscard]] virtual Status GetElementById(XmlTreeNode* node, const uni_char* id) noexcept;
  // The same for each of count texts (null ones find nothing), so that a
  // view that has to walk its tree walks it once for them all.
  [[nodiscard]] virtual Status GetElementsById(XmlTreeNode* nodes, const uni_char* const* ids,
                                               int32_t count) noexcept;
  // An empty URL when the document has none.
  [[nodiscard]] virtual Status GetDocumentUrl(UrlHandle* url) noexcept = 0;
  // The view's record, or null.
  virtual const XmlDeclInfo* GetDocumentInfo() noexcept = 0;
  // Deletes the navigator.
  virtual ~XmlTreeView();

  // Never the same for two views, even for one made where another was
  // freed: what a holder of data derived from a view checks before use.
  // Drawn when first asked: most views never are, and making one stays
  // free of it.
  uint64_t Serial() const noexcept;

 protected:
  // Takes the navigator that serves the derived operations over this view.
  void SetNavigator(Own<XmlTreeView> navigator) noexcept { navigator_ = std::move(navigator); }
  XmlTreeView* Navigator() const noexcept { return navigator_.get(); }

 private:
  Own<XmlTreeView> navigator_;
  mutable uint64_t serial_ = 0;
};
