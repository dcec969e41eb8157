// XmlToken: the one token record of a scanner, rebuilt for every token and
// valid only while a handler runs. Text of comments, CDATA sections and
// character data is read through the producing scanner.
#pragma once

#include <cstdint>

#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/xml/xml_names.h"

class XmlDeclInfo;
class XmlDtd;
class XmlElementDecl;
class XmlReader;
class XmlScanner;

enum XmlTokenKind : int32_t {
  XML_TOKEN_NONE = 0,
  XML_TOKEN_XML_DECL = 1,
  XML_TOKEN_PI = 2,
  XML_TOKEN_COMMENT = 3,
  XML_TOKEN_CDATA = 4,
  XML_TOKEN_DOCTYPE = 5,
  XML_TOKEN_START_TAG = 6,
  XML_TOKEN_END_TAG = 7,
  XML_TOKEN_EMPTY_TAG = 8,
  XML_TOKEN_TEXT = 9,
  XML_TOKEN_END = 10,
};

// Line and column (from 0) of a start and an end; -1 when unknown.
struct XmlRange {
  int32_t start_line = -1;
  int32_t start_column = -1;
  int32_t end_line = -1;
  int32_t end_column = -1;
};

// The pieces of a token's text in order. Full pieces point into the
// scanner's collection; the last is a copy the list owns.
class XmlTextPieceList {
 public:
  struct Piece {
    const uni_char* text;
    int32_t length;
    bool owned;
  };

  XmlTextPieceList() noexcept = default;
  XmlTextPieceList(const XmlTextPieceList&) = delete;
  XmlTextPieceList& operator=(const XmlTextPieceList&) = delete;
  ~XmlTextPieceList() { Clear(); }

  int32_t Count() const noexcept { return count_; }
  const Piece& Get(int32_t index) const noexcept { return pieces_[index]; }
  // Takes over an owned text; raises STATUS_NO_MEMORY (the text then freed).
  void Add(const uni_char* text, int32_t length, bool owned);
  void Clear() noexcept;

 private:
  Piece* pieces_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

struct XmlTokenAttribute {
  enum Flags : uint32_t { FLAG_OWNED_VALUE = 1, FLAG_SPECIFIED = 2, FLAG_ID = 4 };

  XmlQName name;
  const uni_char* value = nullptr;
  int32_t value_length = 0;
  uint32_t flags = 0;
};

class XmlToken {
 public:
  XmlToken() noexcept = default;
  XmlToken(const XmlToken&) = delete;
  XmlToken& operator=(const XmlToken&) = delete;
  ~XmlToken();

  XmlTokenKind Kind() const noexcept { return kind_; }
  void SetKind(XmlTokenKind kind) noexcept { kind_ = kind; }
  // Element name, or a processing instruction's target.
  XmlQName& Name() noexcept { return name_; }
  const XmlQName& Name() const noexcept { return name_; }
  const uni_char* Data() const noexcept { return data_; }
  int32_t DataLength() const noexcept { return data_length_; }
  void SetData(const uni_char* data, int32_t length) noexcept {
    data_ = data;
    data_length_ = length;
  }

  int32_t AttributeCount() const noexcept { return attribute_count_; }
  XmlTokenAttribute* Attribute(int32_t index) const noexcept {
    return index >= 0 && index < attribute_count_ ? &attributes_[index] : nullptr;
  }
  // The first attribute with this qualified name (length -1 measures it).
  XmlTokenAttribute* FindAttribute(const uni_char* qualified_name, int32_t length) const noexcept;
  XmlTokenAttribute* FindAttribute(const XmlQName& name) const noexcept;
  // A cleared entry at the end; raises STATUS_NO_MEMORY.
  XmlTokenAttribute* AddAttribute();
  void RemoveAttribute(int32_t index) noexcept;
  // Frees owned values and empties the attribute list.
  void Reset() noexcept;

  // The text of comments, CDATA sections and character data.
  bool IsWhitespace() const noexcept;
  // Null when the text has several pieces.
  const uni_char* GetTextIfContiguous() const noexcept;
  // Zero-terminated, freed with CoreFree; null when memory runs out.
  uni_char* CopyText() const noexcept;
  int32_t GetTextLength() const noexcept;
  // STATUS_OK or STATUS_NO_MEMORY.
  Status GetTextPieces(XmlTextPieceList* list) const noexcept;
  bool GetRange(XmlRange* range) const noexcept;
  // Only for attributes specified in the document.
  bool GetAttributeRange(XmlRange* range, int32_t index) const noexcept;

  XmlScanner* Scanner() const noexcept { return scanner_; }
  void SetScanner(XmlScanner* scanner) noexcept { scanner_ = scanner; }
  XmlReader* Reader() const noexcept { return reader_; }
  void SetReader(XmlReader* reader) noexcept { reader_ = reader; }
  XmlDeclInfo* DeclInfo() const noexcept { return decl_info_; }
  void SetDeclInfo(XmlDeclInfo* info) noexcept { decl_info_ = info; }
  // A start tag's element declaration as its scanner found it in dtd (null:
  // not declared), so a filter need not look it up again. Reset forgets it.
  void SetElementDecl(const XmlDtd* dtd, XmlElementDecl* decl) noexcept {
    element_dtd_ = dtd;
    element_decl_ = decl;
  }
  // True, with the declaration, when it was looked up in dtd.
  bool GetElementDecl(const XmlDtd* dtd, XmlElementDecl** decl) const noexcept {
    if (!dtd || element_dtd_ != dtd) return false;
    *decl = element_decl_;
    return true;
  }

 private:
  XmlTokenKind kind_ = XML_TOKEN_NONE;
  XmlQName name_;
  const uni_char* data_ = nullptr;
  int32_t data_length_ = 0;
  XmlTokenAttribute* attributes_ = nullptr;
  int32_t attribute_count_ = 0;
  int32_t attribute_capacity_ = 0;
  XmlReader* reader_ = nullptr;
  XmlScanner* scanner_ = nullptr;
  XmlDeclInfo* decl_info_ = nullptr;
  const XmlDtd* element_dtd_ = nullptr;
  XmlElementDecl* element_decl_ = nullptr;
};

// Calls use with the whole text of a comment, CDATA or text token: read
// through its scanner, or its data for a token built elsewhere. Raises
// STATUS_NO_MEMORY.
template <class Use>
void XmlUseTokenText(const XmlToken& token, Use use) {
  if (!token.Scanner()) {
    use(std::u16string_view(token.Data() ? token.Data() : u"", static_cast<size_t>(token.DataLength())));
    return;
  }
  const int32_t length = token.GetTextLength();
  if (const uni_char* text = token.GetTextIfContiguous()) {
    use(std::u16string_view(text, static_cast<size_t>(length)));
    return;
  }
  uni_char* copy = token.CopyText();
  if (!copy) RaiseNoMemory();
  auto drop = OnRaise([copy] { CoreFree(copy); });
  use(std::u16string_view(copy, static_cast<size_t>(length)));
  CoreFree(copy);
}
