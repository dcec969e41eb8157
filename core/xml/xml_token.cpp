/*
 * Keeps a token's attributes and its text pieces in arrays that grow through CoreRealloc, and
 * passes questions about text and position on to the token's scanner. The scanner adds attributes
 * one by one while it resolves a tag; Reset empties the list but keeps the array for the next
 * token. Only values and pieces flagged as owned are freed here.
 */
#include "core/xml/xml_token.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/xml_scanner.h"

void XmlTextPieceList::Add(const uni_char* text, int32_t length, bool owned) {
  if (count_ == capacity_) {
    int32_t capacity = capacity_ ? capacity_ * 2 : 8;
    void* grown = CoreRealloc(pieces_, static_cast<size_t>(capacity) * sizeof(Piece));
    if (!grown) {
      // The caller has already given the text up, so it must be freed before the raise or it would
      // leak.
      if (owned) CoreFree(const_cast<uni_char*>(text));
      RaiseNoMemory();
    }
    pieces_ = static_cast<Piece*>(grown);
    capacity_ = capacity;
  }
  pieces_[count_++] = Piece{text, length, owned};
}

void XmlTextPieceList::Clear() noexcept {
  for (int32_t i = 0; i < count_; ++i) {
    if (pieces_[i].owned) CoreFree(const_cast<uni_char*>(pieces_[i].text));
  }
  CoreFree(pieces_);
  pieces_ = nullptr;
  count_ = capacity_ = 0;
}

XmlToken::~XmlToken() {
  // Reset must run first: it finds the owned values through the array freed next.
  Reset();
  CoreFree(attributes_);
}

XmlTokenAttribute* XmlToken::FindAttribute(const uni_char* qualified_name, int32_t length) const noexcept {
  if (length < 0) {
    length = 0;
    while (qualified_name[length]) ++length;
  }
  XmlQName wanted;
  wanted.SetFromQualifiedName(qualified_name, length);
  return FindAttribute(wanted);
}

XmlTokenAttribute* XmlToken::FindAttribute(const XmlQName& name) const noexcept {
  for (int32_t i = 0; i < attribute_count_; ++i) {
    // Most names differ in length or in their first unit: no call for them.
    const XmlQName& other = attributes_[i].name;
    // Prefix units are not compared here: "a:id" and "b:id" pass all three tests, and only the
    // full comparison tells them apart.
    if (other.local_length != name.local_length) continue;
    if (other.prefix_length != name.prefix_length) continue;
    if (name.local_length > 0 && other.local[0] != name.local[0]) continue;
    if (other.EqualsLocalAndPrefix(name)) return &attributes_[i];
  }
  return nullptr;
}

XmlTokenAttribute* XmlToken::AddAttribute() {
  if (attribute_count_ == attribute_capacity_) {
    int32_t capacity = attribute_capacity_ ? attribute_capacity_ * 2 : 8;
    void* grown = CoreRealloc(attributes_, static_cast<size_t>(capacity) * sizeof(XmlTokenAttribute));
    if (!grown) RaiseNoMemory();
    attributes_ = static_cast<XmlTokenAttribute*>(grown);
    attribute_capacity_ = capacity;
  }
  // The slot may hold an earlier token's entry, whose stale owned flag would make Reset free its
  // value again, so it is cleared. Growth can move the array: reach earlier entries by index, not
  // by a kept pointer.
  XmlTokenAttribute* entry = &attributes_[attribute_count_++];
  *entry = XmlTokenAttribute();
  return entry;
}

void XmlToken::RemoveAttribute(int32_t index) noexcept {
  if (index < 0 || index >= attribute_count_) return;
  if (attributes_[index].flags & XmlTokenAttribute::FLAG_OWNED_VALUE) {
    CoreFree(const_cast<uni_char*>(attributes_[index].value));
  }
  // Order is kept and later indexes drop by one: removing index 1 of 5 moves three entries.
  std::memmove(&attributes_[index], &attributes_[index + 1],
               static_cast<size_t>(attribute_count_ - index - 1) * sizeof(XmlTokenAttribute));
  --attribute_count_;
}

void XmlToken::Reset() noexcept {
  for (int32_t i = 0; i < attribute_count_; ++i) {
    if (attributes_[i].flags & XmlTokenAttribute::FLAG_OWNED_VALUE) {
      CoreFree(const_cast<uni_char*>(attributes_[i].value));
    }
  }
  attribute_count_ = 0;
  // With no DTD noted, GetElementDecl answers false instead of handing out the previous tag's
  // declaration.
  element_dtd_ = nullptr;
  element_decl_ = nullptr;
}

bool XmlToken::IsWhitespace() const noexcept { return scanner_ && scanner_->IsWhitespaceText(); }

const uni_char* XmlToken::GetTextIfContiguous() const noexcept {
  return scanner_ ? scanner_->GetTextIfContiguous() : nullptr;
}

// Null also means no scanner, so XmlUseTokenText tests for one before it takes null as lack of
// memory.
uni_char* XmlToken::CopyText() const noexcept { return scanner_ ? scanner_->CopyText() : nullptr; }

int32_t XmlToken::GetTextLength() const noexcept { return scanner_ ? scanner_->GetTextLength() : 0; }

Status XmlToken::GetTextPieces(XmlTextPieceList* list) const noexcept {
  // Without a scanner the list stays as it was and the result is still STATUS_OK.
  return scanner_ ? scanner_->GetTextPieces(list) : STATUS_OK;
}

bool XmlToken::GetRange(XmlRange* range) const noexcept { return scanner_ && scanner_->GetTokenRange(range); }

bool XmlToken::GetAttributeRange(XmlRange* range, int32_t index) const noexcept {
  XmlTokenAttribute* attribute = Attribute(index);
  if (!attribute || !(attribute->flags & XmlTokenAttribute::FLAG_SPECIFIED)) return false;
  return scanner_ && scanner_->GetAttributeRange(range, index);
}
