// XmlSnippet: a small in-memory XML document of elements and texts only,
// built element by element or parsed from text and then read element by
// element, as the remote debugger's protocol messages are. One cursor
// serves both: for building it is the insertion point, for reading the
// next child to visit. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_url.h"

class ChunkedBuffer;
class XmlNsBinding;
class XmlTreeCursor;

// Bytes read in order from their start, as a file or a transport gives them.
class XmlByteSource {
 public:
  virtual ~XmlByteSource();
  // Up to room bytes into the block: the count read, 0 at the end, or a
  // failure's status value (STATUS_NO_MEMORY's among them).
  virtual int32_t Read(uint8_t* block, int32_t room) noexcept = 0;
};

struct XmlSnippetAttribute {
  XmlPrefixedName name;
  UniString value;
  bool id = false;
};

// An element (the root has no name) or a text. The arrays end with a null.
class XmlSnippetNode {
 public:
  enum Kind : int32_t { KIND_ELEMENT = 0, KIND_TEXT = 1 };

  explicit XmlSnippetNode(Kind node_kind) noexcept : kind(node_kind) {}
  XmlSnippetNode(const XmlSnippetNode&) = delete;
  XmlSnippetNode& operator=(const XmlSnippetNode&) = delete;
  // The node's own parts; children are deleted by DeleteTree.
  ~XmlSnippetNode();
  // Deletes the node and everything below it without recursion.
  static void DeleteTree(XmlSnippetNode* node) noexcept;

  int32_t ChildCount() const noexcept;
  XmlSnippetNode* Child(int32_t index) const noexcept;
  int32_t AttributeCount() const noexcept;
  XmlSnippetAttribute* AttributeAt(int32_t index) const noexcept;
  // STATUS_NO_MEMORY leaves the array as it was.
  [[nodiscard]] Status InsertChild(int32_t index, XmlSnippetNode* child) noexcept;
  [[nodiscard]] Status AppendAttribute(XmlSnippetAttribute* attribute) noexcept;

  Kind kind;
  XmlSnippetNode* parent = nullptr;
  XmlPrefixedName name;
  XmlSnippetAttribute** attributes = nullptr;
  // The declarations in scope, set by parsing only.
  XmlNsBinding* declarations = nullptr;
  XmlSnippetNode** children = nullptr;
  int32_t attribute_position = 0;
  bool preserve_space = false;
  UniString text;
};

struct XmlSnippetContent {
  XmlSnippetContent() noexcept;
  XmlSnippetContent(const XmlSnippetContent&) = delete;
  XmlSnippetContent& operator=(const XmlSnippetContent&) = delete;
  ~XmlSnippetContent();
  // Room for the cursor at depth top; STATUS_NO_MEMORY.
  [[nodiscard]] Status ReserveDepth(int32_t top) noexcept;

  int32_t xml_version = -1;
  XmlUrl url;
  XmlDeclInfo info;
  XmlSnippetNode root{XmlSnippetNode::KIND_ELEMENT};
  XmlSnippetNode* current = &root;
  // One child index per depth from the root to the current element.
  int32_t* positions = nullptr;
  int32_t top = 0;
  int32_t capacity = 0;
};

class XmlSnippet {
 public:
  // Text modes: 0 collapses white space, 1 keeps the text as it is.
  static constexpr int32_t MODE_COLLAPSE = 0;
  static constexpr int32_t MODE_PRESERVE = 1;

  XmlSnippet() noexcept = default;
  XmlSnippet(const XmlSnippet&) = delete;
  XmlSnippet& operator=(const XmlSnippet&) = delete;
  virtual ~XmlSnippet();

  // Building: STATUS_OK or STATUS_NO_MEMORY.
  [[nodiscard]] Status OpenElement(const XmlPrefixedName& name) noexcept;
  // Nothing at the root.
  void CloseElement() noexcept;
  [[nodiscard]] Status AddText(const uni_char* text, int32_t length, int32_t mode) noexcept;
  [[nodiscard]] Status AddTextElement(const XmlNsName& name, const uni_char* text, int32_t length,
                                      int32_t mode) noexcept;
  // Replaces the value of an equal name, else appends.
  [[nodiscard]] Status SetAttribute(const XmlPrefixedName& name, const uni_char* value, int32_t mode) noexcept;
  // The value made by the core's formatted text, then set as in mode 0.
  template <class... Args>
  [[nodiscard]] Status SetAttributeFormat(const XmlPrefixedName& name, const uni_char* format,
                                          const Args&... args) noexcept {
    UniString value;
    RETURN_IF_ERROR(value.AppendFormat(format, args...));
    return SetAttribute(name, value.CStr(), MODE_COLLAPSE);
  }
  // The bytes as one base64 text in an element of the name.
  [[nodiscard]] Status AddBinaryElement(const XmlNsName& name, const uint8_t* bytes, size_t count) noexcept;
  [[nodiscard]] Status AddBinaryElementFromBuffer(const XmlNsName& name, const ChunkedBuffer& bytes) noexcept;
  // Moves the other's top-level nodes to the insertion point; texts meeting
  // at either end join. The other keeps an empty root.
  [[nodiscard]] Status InsertSnippet(XmlSnippet* other) noexcept;

  // Reading, sequential: the caller names the element it expects next.
  bool EnterElement(const XmlNsName& name) noexcept;
  bool EnterNextElement() noexcept;
  bool HasNextElement() const noexcept;
  void LeaveElement() noexcept { CloseElement(); }
  // The text child at the cursor, else the empty string.
  const uni_char* GetText() const noexcept;
  [[nodiscard]] Status GetAllText(TextBuffer* buffer) const noexcept;
  // Nothing appended and STATUS_OK when the element is not next.
  [[nodiscard]] Status GetElementText(TextBuffer* buffer, const XmlNsName& name) noexcept;
  // The bytes of the named element's base64 text (CoreFree them):
  // BINARY_DECODED, BINARY_NOT_NEXT, STATUS_ERROR's value for text that is
  // not base64 (nothing given), STATUS_NO_MEMORY's value.
  static constexpr int32_t BINARY_NOT_NEXT = 2;
  static constexpr int32_t BINARY_DECODED = 3;
  int32_t GetBinaryElement(const XmlNsName& name, uint8_t** bytes, size_t* count) noexcept;
  // The same, the bytes appended to the buffer.
  int32_t GetBinaryElementInto(const XmlNsName& name, ChunkedBuffer* bytes) noexcept;
  // Null when absent.
  const uni_char* GetAttribute(const XmlNsName& name) const noexcept;
  const uni_char* GetAttributeOr(const XmlNsName& name, const uni_char* fallback) const noexcept;
  const uni_char* GetIdAttribute() const noexcept;
  // False at the end.
  bool NextAttribute(const XmlPrefixedName** name, const uni_char** value) noexcept;

  // Parsing replaces any content: STATUS_OK, STATUS_ERROR when the text is
  // not well-formed or the reader is stuck (no content then),
  // STATUS_NO_MEMORY.
  [[nodiscard]] Status Parse(const uni_char* text, int32_t length) noexcept;
  // Bytes in the named charset; without a name the charset of a byte-order
  // mark or of an XML declaration naming neither UTF-16 nor UTF-32, else
  // UTF-8. STATUS_ERROR too for a charset without a decoder.
  [[nodiscard]] Status ParseBytes(const ChunkedBuffer& bytes, const char* charset) noexcept;
  // The source's bytes to their end, read in blocks of up to
  // STREAM_BLOCK, then as ParseBytes; a failed read is STATUS_ERROR, or
  // STATUS_NO_MEMORY when that was its cause.
  static constexpr int32_t STREAM_BLOCK = 4096;
  [[nodiscard]] Status ParseStream(XmlByteSource* source, const char* charset) noexcept;
  // The URL's loaded data, already decoded; STATUS_ERROR too when there is
  // none to read.
  [[nodiscard]] Status ParseUrl(const XmlUrl& url) noexcept;
  // The tree the cursor walks, replayed into the snippet as a parse of it
  // would build it (the document tree's form: core/doctree/xml/
  // markup_tree_cursor.h).
  [[nodiscard]] Status ParseNode(Own<XmlTreeCursor> cursor) noexcept;

  // The snippet as XML text appended to the buffer: with an XML declaration
  // naming the encoding when asked, namespaces completed, xml:space written
  // for kept white space, what the encoding (when named) cannot hold as
  // references. The serializer's status.
  [[nodiscard]] Status ToXmlText(TextBuffer* text, bool with_declaration, const char* encoding,
                                 bool pretty) noexcept;
  // The same text in the encoding's bytes, appended; STATUS_ERROR without a
  // name or an encoder for it.
  [[nodiscard]] Status ToEncodedBytes(ChunkedBuffer* bytes, bool with_declaration, const char* encoding,
                                      bool pretty) noexcept;

  const XmlSnippetContent* Content() const noexcept { return content_.get(); }
  int32_t WhitespaceMode() const noexcept { return whitespace_mode_; }

 private:
  friend class XmlSnippetParser;

  [[nodiscard]] Status EnsureContent() noexcept;
  // A parse's content made the snippet's, the cursor before its first node.
  [[nodiscard]] Status Adopt(Own<XmlSnippetContent> content, int32_t deepest) noexcept;
  bool Enter(const XmlNsName* name) noexcept;

  Own<XmlSnippetContent> content_;
  int32_t whitespace_mode_ = MODE_COLLAPSE;
};
