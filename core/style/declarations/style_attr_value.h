// StyleAttrValue: what a style attribute keeps on its element once parsed:
// its source text and one reference to the declarations it gave. The
// element's attribute slot owns it (an AttrValueObject of core/doctree);
// the cascade reads the declarations, the object model writes them, and the
// attribute's text is the source, or the declarations written out once the
// source is dropped. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/attributes/attr_value_object.h"

class MarkupDocState;
class StyleDeclList;
class TextBuffer;
class UrlHandle;

inline constexpr int32_t ATTR_VALUE_TYPE_STYLE = 4;

class StyleAttrValue final : public AttrValueObject {
 public:
  // Counted memory, as the declarations are.
  static void* operator new(size_t bytes);
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* memory, size_t bytes) noexcept;

  // A value with a copy of the text (none when null) and a new reference
  // to the list (which may be null); STATUS_NO_MEMORY leaves *out null and
  // the list as it was.
  static Status Create(const uni_char* text, int32_t length, StyleDeclList* list,
                       Own<StyleAttrValue>* out) noexcept;
  ~StyleAttrValue() override;

  // The style type and the base's.
  bool IsType(int32_t type) const noexcept override {
    return type == ATTR_VALUE_TYPE_STYLE || type == ATTR_VALUE_TYPE_BASE;
  }
  Status Copy(Own<AttrValueObject>* out) const noexcept override;
  Status AppendText(TextBuffer* buffer) const noexcept override { return GetText(buffer); }

  // Appends the source text, or without one the declarations serialized.
  Status GetText(TextBuffer* buffer) const noexcept;
  // Parses the source text again (a new base URL, a new mode): a new list
  // replaces the old one when the parse succeeds and gives declarations.
  // STATUS_NO_MEMORY and statuses below -4095 are answered as they are,
  // any other failure as STATUS_ERROR, the old list staying; without a
  // source text nothing happens.
  Status Reparse(MarkupDocState* doc_state, const UrlHandle& base_url) noexcept;
  // A value with a copy of the list and of the text.
  Status Clone(Own<StyleAttrValue>* out) const noexcept;

  const uni_char* SourceText() const noexcept { return text_; }
  // Null when the attribute gave no declarations.
  StyleDeclList* Declarations() const noexcept { return list_; }
  // After the object model changed the declarations the source no longer
  // tells them: the text is dropped and GetText writes the declarations.
  void DropSourceText() noexcept;
  // Holds a reference to the list (null allowed) in place of the old one.
  void ReplaceDeclarations(StyleDeclList* list) noexcept;

 private:
  StyleAttrValue() noexcept = default;

  uni_char* text_ = nullptr;
  size_t text_bytes_ = 0;
  StyleDeclList* list_ = nullptr;
};

// What a document's MarkupEnvironment::ParseStyleAttribute does with the
// style attribute's text: its declarations (CssParseStyleAttribute, in the
// mode of the document state) as a StyleAttrValue in *out; *out stays null
// when the text gives none, and the attribute is then kept as text.
// STATUS_NO_MEMORY when memory runs out; a syntax error keeps what parsed.
Status CssMakeStyleAttrValue(std::u16string_view text, const UrlHandle& base_url, MarkupDocState* doc_state,
                             Own<AttrValueObject>* out) noexcept;
