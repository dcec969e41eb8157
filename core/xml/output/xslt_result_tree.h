// XsltResultTree: a transformation's result held as a tree in memory, for
// a result tree fragment or a document the transformation reads again. It
// grows from result events (as an output sink) or from parser tokens (as a
// token sink), and XPath walks it as a tree view; the derived operations
// are its navigator's. Text appended next to text joins it. The tree is
// freed without recursion, however deep. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/string_key_table.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/output/xslt_output_sink.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_reader_io.h"
#include "core/xml/xml_url.h"

class XsltResultTree final : public XsltOutputSink, public XmlTokenSink, public XmlTreeView {
 public:
  // Null when memory runs out.
  static Own<XsltResultTree> Make() noexcept;
  XsltResultTree() noexcept;
  ~XsltResultTree() override;

  // Output sink: methods raise STATUS_NO_MEMORY. Text with
  // disable-output-escaping is refused (false) and changes nothing.
  void StartElement(const XmlPrefixedName& name) override;
  void AddAttribute(const XmlPrefixedName& name, const uni_char* value, bool is_id, bool specified) override;
  bool Characters(const uni_char* text, bool disable_output_escaping) override;
  void Comment(const uni_char* text) override;
  void ProcessingInstruction(const uni_char* target, const uni_char* data) override;
  void EndElement(const XmlPrefixedName& name) override;
  Status EndOfOutput() override { return STATUS_OK; }

  // Token sink: out of memory answers RESULT_NO_MEMORY.
  Result HandleToken(XmlToken* token) override;

  // Tree view.
  bool IsXml() const noexcept override { return true; }
  int32_t GetNodeType(XmlTreeNode node) noexcept override;
  XmlTreeNode GetRoot(XmlTreeNode node) noexcept override;
  XmlTreeNode GetParent(XmlTreeNode node) noexcept override;
  XmlTreeNode GetFirstChild(XmlTreeNode node) noexcept override;
  XmlTreeNode GetLastChild(XmlTreeNode node) noexcept override;
  XmlTreeNode GetNextSibling(XmlTreeNode node) noexcept override;
  XmlTreeNode GetPreviousSibling(XmlTreeNode node) noexcept override;
  bool IsEmptyText(XmlTreeNode node) noexcept override;
  bool IsWhitespaceText(XmlTreeNode node) noexcept override;
  void GetNameInto(XmlPrefixedName* name, XmlTreeNode node) noexcept override;
  const uni_char* GetPiTarget(XmlTreeNode node) noexcept override;
  XmlTreeAttributeList* GetAttributesInto(XmlTreeAttributeList** list, XmlTreeNode element, bool specified_only,
                                          bool without_declarations) noexcept override;
  [[nodiscard]] Status GetText(const uni_char** text, XmlTreeNode node, TextBuffer* scratch) noexcept override;
  [[nodiscard]] Status GetElementById(XmlTreeNode* node, const uni_char* id) noexcept override;
  // The handle stays as given: the URL the tree keeps is XmlUrl().
  [[nodiscard]] Status GetDocumentUrl(UrlHandle* url) noexcept override;
  const XmlDeclInfo* GetDocumentInfo() noexcept override;

  // The URL of the reader whose tokens built the tree, if any.
  const XmlUrl& GetXmlUrl() const noexcept { return url_; }

 private:
  struct Attribute {
    XmlPrefixedName name;
    UniString value;
    bool id = false;
    Attribute* next = nullptr;
  };

  struct Node {
    int32_t kind = XML_TREE_ROOT;
    Node* parent = nullptr;
    Node* next = nullptr;
    Node* previous = nullptr;
    Node* first_child = nullptr;
    Node* last_child = nullptr;
    // An element's name.
    XmlPrefixedName name;
    // The text of text and comment nodes, a processing instruction's data.
    UniString text;
    UniString target;
    Attribute* first_attribute = nullptr;
    Attribute* last_attribute = nullptr;
  };

  class AttributeList final : public XmlTreeAttributeList {
   public:
    int32_t Count() const noexcept override;
    [[nodiscard]] Status Get(int32_t index, XmlPrefixedName* name, const uni_char** value, bool* id, bool* specified,
                             TextBuffer* scratch) noexcept override;

    const Node* element = nullptr;
    bool without_declarations = false;
  };

  static Node* As(XmlTreeNode node) noexcept { return reinterpret_cast<Node*>(node); }
  static XmlTreeNode Handle(const Node* node) noexcept { return reinterpret_cast<XmlTreeNode>(node); }
  XmlTreeNode Passing(Node* node) noexcept;

  // Links the node after the current element's last child.
  void Append(Own<Node> node);
  void AppendElement(const XmlPrefixedName& name);
  void AppendAttribute(const XmlPrefixedName& name, const uni_char* value, int32_t length, bool is_id);
  void AppendText(const uni_char* text, int32_t length);
  void AppendLeaf(int32_t kind, const uni_char* text, int32_t length, const uni_char* target);
  void CloseElement() noexcept;
  void HandleTokenOrRaise(XmlToken* token);
  void FreeNodes() noexcept;

  Node root_;
  Node* current_ = &root_;
  StringKeyTable ids_;
  XmlUrl url_;
  XmlDeclInfo info_;
  bool has_info_ = false;
  AttributeList attributes_;
};
