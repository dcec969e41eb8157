/*
 * Builds, copies and reparses the value of a style attribute, which pairs a counted copy of the
 * source text with one reference to a declaration list. CssMakeStyleAttrValue and Clone both
 * obtain a list and pass it to Create, then release their own reference, as the value holds
 * another. While the text is there GetText prefers it to the list, so code that edits the
 * declarations has to call DropSourceText.
 */
#include "core/style/declarations/style_attr_value.h"

#include <cstring>

#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/style/declarations/accounted_memory.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/values/style_declaration_target.h"

namespace {

// Statuses below this one are no parse failure of the attribute and are
// answered as they are.
constexpr int32_t LOWEST_PARSE_STATUS = -4095;

}  // namespace

void* StyleAttrValue::operator new(size_t bytes) { return AllocAccountedOrRaise(bytes); }

void* StyleAttrValue::operator new(size_t bytes, const std::nothrow_t&) noexcept { return AllocAccounted(bytes); }

void StyleAttrValue::operator delete(void* memory, size_t bytes) noexcept { FreeAccounted(memory, bytes); }

Status StyleAttrValue::Create(const uni_char* text, int32_t length, StyleDeclList* list,
                              Own<StyleAttrValue>* out) noexcept {
  out->reset();
  Own<StyleAttrValue> value(new (std::nothrow) StyleAttrValue());
  if (!value) return STATUS_NO_MEMORY;
  if (text) {
    // An empty text still gets a buffer holding just the terminator, which keeps it distinct from
    // no text. A length of 3 takes 4 units, 8 bytes.
    const size_t units = length < 0 ? 0 : static_cast<size_t>(length);
    value->text_bytes_ = (units + 1) * sizeof(uni_char);
    value->text_ = static_cast<uni_char*>(AllocAccounted(value->text_bytes_));
    if (!value->text_) {
      value->text_bytes_ = 0;
      return STATUS_NO_MEMORY;
    }
    if (units) std::memcpy(value->text_, text, units * sizeof(uni_char));
    value->text_[units] = 0;
  }
  value->ReplaceDeclarations(list);
  *out = std::move(value);
  return STATUS_OK;
}

StyleAttrValue::~StyleAttrValue() {
  DropSourceText();
  ReplaceDeclarations(nullptr);
}

void StyleAttrValue::DropSourceText() noexcept {
  FreeAccounted(text_, text_bytes_);
  text_ = nullptr;
  text_bytes_ = 0;
}

void StyleAttrValue::ReplaceDeclarations(StyleDeclList* list) noexcept {
  // The new reference is taken first: if both lists are the same object, releasing first could
  // destroy it.
  if (list) list->AddRef();
  if (list_) list_->Release();
  list_ = list;
}

Status StyleAttrValue::Copy(Own<AttrValueObject>* out) const noexcept {
  Own<StyleAttrValue> copy;
  const Status status = Clone(&copy);
  *out = std::move(copy);
  return status;
}

Status StyleAttrValue::GetText(TextBuffer* buffer) const noexcept {
  if (text_) return buffer->Append(text_);
  if (!list_) return STATUS_OK;
  // Run turns a raise inside Serialize into a status, as this method may not throw.
  return RecoveryFrame::Run([&] { list_->Serialize(buffer); });
}

Status StyleAttrValue::Reparse(MarkupDocState* doc_state, const UrlHandle& base_url) noexcept {
  if (!text_) return STATUS_OK;
  Status status = STATUS_OK;
  StyleDeclList* list = CssParseStyleAttributeList(std::u16string_view(text_), base_url, doc_state, &status);
  if (!status.IsOk()) {
    if (list) list->Release();
    // -4096 is passed on unchanged, while -4095 becomes STATUS_ERROR.
    if (status == STATUS_NO_MEMORY || status.Value() < LOWEST_PARSE_STATUS) return status;
    return STATUS_ERROR;
  }
  if (list) {
    // The value takes its own reference, so the parser's is released afterwards. A successful
    // parse without a list keeps the old declarations.
    ReplaceDeclarations(list);
    list->Release();
  }
  return STATUS_OK;
}

Status StyleAttrValue::Clone(Own<StyleAttrValue>* out) const noexcept {
  out->reset();
  StyleDeclList* copy = nullptr;
  if (list_) {
    const Status status = RecoveryFrame::Run([&] { copy = list_->CreateCopy(); });
    if (!status.IsOk()) return status;
    // Holds the copy across Create; the matching Release follows whether Create succeeds or not.
    copy->AddRef();
  }
  const Status status =
      Create(text_, text_ ? static_cast<int32_t>(text_bytes_ / sizeof(uni_char)) - 1 : 0, copy, out);
  if (copy) copy->Release();
  return status;
}

Status CssMakeStyleAttrValue(std::u16string_view text, const UrlHandle& base_url, MarkupDocState* doc_state,
                             Own<AttrValueObject>* out) noexcept {
  out->reset();
  Status status = STATUS_OK;
  StyleDeclList* list = CssParseStyleAttributeList(text, base_url, doc_state, &status);
  // A failed parse without a list is no error here unless memory ran out.
  if (!list) return status == STATUS_NO_MEMORY ? status : STATUS_OK;
  if (list->IsEmpty() && status != STATUS_NO_MEMORY) {
    list->Release();
    return STATUS_OK;
  }
  Own<StyleAttrValue> value;
  // Running out of memory discards even a list that holds some declarations, rather than keep a
  // partial style.
  const Status made = status == STATUS_NO_MEMORY
                          ? status
                          : StyleAttrValue::Create(text.data(), static_cast<int32_t>(text.size()), list, &value);
  list->Release();
  if (made.IsError()) return made;
  *out = std::move(value);
  return STATUS_OK;
}
