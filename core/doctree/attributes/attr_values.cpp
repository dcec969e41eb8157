/*
 * Stores the text, URLs, parameter rows, integer lists and text pieces that nodes and attributes
 * own, and reports their size to DocMemoryBudget. Each charge is worked out from a stored length
 * or count, and the matching release computes it again from the same field, so that field must not
 * change between the two. Setters that take text free the old contents before they allocate, so a
 * failure leaves the value empty. Creation functions hold the new object in an Own, and an early
 * return lets the destructor undo whatever was built so far.
 */
#include "core/doctree/attributes/attr_values.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/node_blocks.h"
#include "core/doctree/text/document_text.h"
#include "core/url/resource/url_handle.h"

namespace {

uni_char* AllocateText(int32_t characters) noexcept {
  return static_cast<uni_char*>(CoreAlloc(static_cast<size_t>(characters) * sizeof(uni_char)));
}

// The result has a terminator at copy[length], and the caller must release it with CoreFree. The
// source needs no terminator of its own, and it is not read when length is 0.
uni_char* CopyText(const uni_char* text, int32_t length) noexcept {
  uni_char* copy = AllocateText(length + 1);
  if (!copy) return nullptr;
  if (length > 0) memcpy(copy, text, static_cast<size_t>(length) * sizeof(uni_char));
  copy[length] = 0;
  return copy;
}

int32_t Measure(const uni_char* text) noexcept {
  int32_t length = 0;
  while (text[length]) ++length;
  return length;
}

bool IsSizeName(const uni_char* name) noexcept {
  return name &&
         (UniStrCompareNoCase8(name, "WIDTH") == 0 || UniStrCompareNoCase8(name, "HEIGHT") == 0);
}

}  // namespace

// Records come from NodeBlocks whether made here, by the nothrow form or by MakeInBlocks, because
// operator delete hands them all to NodeBlocks::Free.
void* TextNodeText::operator new(size_t bytes) {
  if (void* piece = NodeBlocks::Allocate(nullptr, bytes)) return piece;
  throw std::bad_alloc();
}

void* TextNodeText::operator new(size_t bytes, const std::nothrow_t&) noexcept {
  return NodeBlocks::Allocate(nullptr, bytes);
}

void TextNodeText::operator delete(void* record) noexcept { NodeBlocks::Free(record); }

void TextNodeText::operator delete(void* record, const std::nothrow_t&) noexcept {
  NodeBlocks::Free(record);
}

// Puts the record and its text into one piece, the text starting right behind the record. The text
// is taken as it stands, with no decoding. A text of 5 characters adds 12 bytes to the record and
// is charged as 12.
TextNodeText* TextNodeText::MakeInBlocks(NodeBlocks* blocks, const uni_char* source, int32_t length,
                                         bool flag) noexcept {
  if (length < 0) length = 0;
  if (length > MAX_LENGTH) length = MAX_LENGTH;
  const size_t characters = static_cast<size_t>(length) + 1;
  void* piece = NodeBlocks::Allocate(blocks, sizeof(TextNodeText) + characters * sizeof(uni_char));
  if (!piece) return nullptr;
  auto* record = ::new (piece) TextNodeText;
  uni_char* block = reinterpret_cast<uni_char*>(record + 1);
  if (length > 0) memcpy(block, source, static_cast<size_t>(length) * sizeof(uni_char));
  block[length] = 0;
  record->text = block;
  // The inline bit tells Free that the text is not a block of its own; without it CoreFree would
  // be given a pointer into the middle of the piece.
  record->word = static_cast<uint32_t>(length) | (flag ? FLAG_BIT : 0) | INLINE_TEXT_BIT;
  DocMemoryBudget::IncreaseUsed((length + 1) * 2, false);
  return record;
}

// Replaces the text, decoding character references when asked and also whenever the source is
// kept. The old text is freed first, so source must not point into this record. After
// STATUS_NO_MEMORY the record has no text.
Status TextNodeText::Set(const uni_char* source, int32_t length, bool decode, bool flag,
                         bool keep_source) noexcept {
  Free();
  if (length < 0) length = 0;
  if (length > MAX_LENGTH) length = MAX_LENGTH;
  // A kept source sits behind the decoded text, with a terminator after both. For "a&amp;b",
  // length 7, the block has 16 units: "a&b" fills 0 to 2, its terminator is at 3, the source runs
  // from 4 to 10 and its terminator is at 11.
  uni_char* block = AllocateText(keep_source ? 2 * length + 2 : length + 1);
  if (!block) return STATUS_NO_MEMORY;
  if (length > 0) memcpy(block, source, static_cast<size_t>(length) * sizeof(uni_char));
  block[length] = 0;
  int32_t decoded = length;
  if (decode || keep_source) {
    decoded = DecodeCharacterReferences(block, length);
    block[decoded] = 0;
  }
  if (keep_source) {
    if (length > 0)
      memcpy(block + decoded + 1, source, static_cast<size_t>(length) * sizeof(uni_char));
    block[decoded + 1 + length] = 0;
  }
  text = block;
  word = (word & ~(LENGTH_MASK | FLAG_BIT | KEEPS_SOURCE_BIT)) | static_cast<uint32_t>(decoded) |
         (flag ? FLAG_BIT : 0) | (keep_source ? KEEPS_SOURCE_BIT : 0);
  // The charge covers the decoded text and its terminator but not the kept source, since Free
  // computes it from Length(), which is the decoded length.
  DocMemoryBudget::IncreaseUsed((decoded + 1) * 2, false);
  return STATUS_OK;
}

Status TextNodeText::Copy(const TextNodeText& source) noexcept {
  if (this == &source) return STATUS_OK;
  if (!source.text) {
    Free();
    // With no text there is no length and nothing inline, so those bits are dropped while the
    // source's other bits carry over.
    word = source.word & ~(LENGTH_MASK | INLINE_TEXT_BIT);
    return STATUS_OK;
  }
  if (!source.KeepsSource()) return Set(source.text, source.Length(), false, source.Flag(), false);
  // The kept source must not be decoded again: the block is copied whole.
  Free();
  int32_t length = source.Length();
  // Length() covers just the decoded part, so the kept source has to be measured. With 3 decoded
  // and 7 source characters the block is 3 + 7 + 2 = 12 units, both terminators included.
  int32_t source_length = Measure(source.SourceText());
  uni_char* block = AllocateText(length + source_length + 2);
  if (!block) return STATUS_NO_MEMORY;
  memcpy(block, source.text, static_cast<size_t>(length + source_length + 2) * sizeof(uni_char));
  text = block;
  // The copy's block comes from CoreAlloc even if the source's text was inline, so the bit must be
  // off for Free to release it.
  word = source.word & ~INLINE_TEXT_BIT;
  DocMemoryBudget::IncreaseUsed((length + 1) * 2, false);
  return STATUS_OK;
}

void TextNodeText::Free() noexcept {
  if (!text) return;
  // This must come before the length bits are cleared below, because Length() reads them.
  DocMemoryBudget::DecreaseUsed((Length() + 1) * 2);
  // Text in the record's piece goes with the record.
  if (!(word & INLINE_TEXT_BIT)) CoreFree(text);
  text = nullptr;
  word &= ~(LENGTH_MASK | INLINE_TEXT_BIT);
}

UrlAttrValue::~UrlAttrValue() { Free(); }

Status UrlAttrValue::Create(const uni_char* text, Own<UrlAttrValue>* out) noexcept {
  out->reset();
  Own<UrlAttrValue> value = MakeOwn<UrlAttrValue>();
  if (!value) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(value->SetText(text, -1));
  *out = std::move(value);
  return STATUS_OK;
}

// A negative length means the text is terminated and gets measured here. Free also drops the
// resolved URL, which belonged to the old text, so SetUrl has to come after this call. Null text
// leaves the value empty and succeeds.
Status UrlAttrValue::SetText(const uni_char* new_text, int32_t length) noexcept {
  Free();
  if (!new_text) return STATUS_OK;
  if (length < 0) length = Measure(new_text);
  text_ = CopyText(new_text, length);
  if (!text_) return STATUS_NO_MEMORY;
  text_length_ = length;
  DocMemoryBudget::IncreaseUsed(length * 2, false);
  return STATUS_OK;
}

// The copy is made before the old URL is replaced, so a failure leaves the old one in place.
Status UrlAttrValue::SetUrl(const UrlHandle& url) noexcept {
  Own<UrlHandle> copy = MakeOwn<UrlHandle>(url);
  if (!copy) return STATUS_NO_MEMORY;
  url_ = std::move(copy);
  return STATUS_OK;
}

void UrlAttrValue::ForgetUrl() noexcept { url_.reset(); }

void UrlAttrValue::Free() noexcept {
  url_.reset();
  if (text_) {
    DocMemoryBudget::DecreaseUsed(text_length_ * 2);
    CoreFree(text_);
    text_ = nullptr;
    text_length_ = 0;
  }
}

NodeUrlHolder::NodeUrlHolder() noexcept = default;
NodeUrlHolder::~NodeUrlHolder() = default;

// Null clears the holder. Otherwise the handle is copied first, and running out of memory keeps
// the previous URL.
Status NodeUrlHolder::Set(const UrlHandle* url) noexcept {
  if (!url) {
    url_.reset();
    return STATUS_OK;
  }
  Own<UrlHandle> copy = MakeOwn<UrlHandle>(*url);
  if (!copy) return STATUS_NO_MEMORY;
  url_ = std::move(copy);
  return STATUS_OK;
}

ParamList::~ParamList() {
  FreeArrays();
  DocMemoryBudget::DecreaseUsed(RECORD_CHARGE);
}

// Gives both arrays or neither. It overwrites the pointers without freeing them, so the list must
// have no arrays when it is called.
bool ParamList::AllocateArrays(int32_t capacity) noexcept {
  size_t bytes = static_cast<size_t>(capacity) * sizeof(uni_char*);
  names_ = static_cast<uni_char**>(CoreAlloc(bytes));
  values_ = static_cast<uni_char**>(CoreAlloc(bytes));
  if (!names_ || !values_) {
    CoreFree(names_);
    CoreFree(values_);
    names_ = values_ = nullptr;
    return false;
  }
  memset(names_, 0, bytes);
  memset(values_, 0, bytes);
  capacity_ = capacity;
  return true;
}

Own<ParamList> ParamList::Create(int32_t n) noexcept {
  Own<ParamList> list = MakeOwn<ParamList>();
  if (!list) return nullptr;
  // Charged before the arrays are allocated, because the destructor gives the charge back even
  // when AllocateArrays fails and the list is dropped here.
  DocMemoryBudget::IncreaseUsed(RECORD_CHARGE, false);
  // Two spare rows are added, so a request for 3 makes room for 5 and Append need not grow the
  // arrays at once.
  if (!list->AllocateArrays((n < 0 ? 0 : n) + 2)) return nullptr;
  return list;
}

Own<ParamList> ParamList::Copy(int32_t minimum_capacity) const noexcept {
  Own<ParamList> copy = Create((count_ > minimum_capacity ? count_ : minimum_capacity));
  if (!copy) return nullptr;
  for (int32_t row = 0; row < count_; ++row) {
    copy->names_[row] = CopyText(names_[row], Measure(names_[row]));
    if (!copy->names_[row]) return nullptr;
    // Counting the row as soon as its name is stored lets the destructor free it if a later
    // allocation fails. Its value is still null from the zeroed array.
    copy->count_ = row + 1;
    const uni_char* value = values_[row];
    if (!value) continue;
    int32_t length = Measure(value);
    // A width or height value gets room for at least SIZE_VALUE_ROOM characters, however short it
    // is now; other values get exactly their length.
    int32_t room = IsSizeName(names_[row]) && length < SIZE_VALUE_ROOM ? SIZE_VALUE_ROOM : length;
    uni_char* value_copy = AllocateText(room + 1);
    if (!value_copy) return nullptr;
    memcpy(value_copy, value, static_cast<size_t>(length + 1) * sizeof(uni_char));
    copy->values_[row] = value_copy;
  }
  return copy;
}

void ParamList::FreeArrays() noexcept {
  for (int32_t row = 0; row < count_; ++row) {
    CoreFree(names_[row]);
    CoreFree(values_[row]);
  }
  CoreFree(names_);
  CoreFree(values_);
  names_ = values_ = nullptr;
  count_ = capacity_ = 0;
}

namespace {

bool EndsWithJava(const uni_char* text, int32_t length) noexcept {
  return length >= 5 && UniStrNCompareNoCase8(text + length - 5, ".JAVA", 5) == 0;
}

}  // namespace

// Replaces the value of an existing row and leaves its name alone. The old value goes first, so an
// empty token value and a failed allocation both leave null there, the first with STATUS_OK. The
// token must not point at the row's own value.
Status ParamList::SetValue(int32_t row, bool xml_document, int32_t element_type,
                           const TokenAttribute& token) noexcept {
  CoreFree(values_[row]);
  values_[row] = nullptr;
  if (!token.value || token.value_length <= 0) return STATUS_OK;
  // Decoding works on a copy, so the token's text stays as written.
  uni_char* text = CopyText(token.value, token.value_length);
  if (!text) return STATUS_NO_MEMORY;
  int32_t length = token.value_length;
  if (!xml_document) {
    length = DecodeCharacterReferences(text, length);
    text[length] = 0;
  }
  uni_char* stored = nullptr;
  // An applet's code value ending in ".java", in any case, is stored with ".class" instead.
  // "Foo.java" has length 8, so 10 units are allocated: 3 for "Foo" and 7 for ".class" with its
  // terminator.
  if (element_type == HTML_ELEMENT_APPLET && token.code == HTML_ATTRIBUTE_CODE && EndsWithJava(text, length)) {
    stored = AllocateText(length + 2);
    if (stored) {
      memcpy(stored, text, static_cast<size_t>(length - 5) * sizeof(uni_char));
      memcpy(stored + length - 5, u".class", 7 * sizeof(uni_char));
    }
  } else if (token.code == HTML_ATTRIBUTE_WIDTH || token.code == HTML_ATTRIBUTE_HEIGHT) {
    // The buffer has a fixed size, so a longer value is cut to leave one unit for the terminator.
    int32_t kept = length < SIZE_VALUE_ROOM - 1 ? length : SIZE_VALUE_ROOM - 1;
    stored = AllocateText(SIZE_VALUE_ROOM);
    if (stored) {
      memcpy(stored, text, static_cast<size_t>(kept) * sizeof(uni_char));
      stored[kept] = 0;
    }
  } else if (element_type == HTML_ELEMENT_EMBED) {
    stored = CopyText(text, length);
    if (stored) CollapseWhiteSpaceInPlace(stored);
  } else {
    stored = CopyText(text, length);
  }
  CoreFree(text);
  if (!stored) return STATUS_NO_MEMORY;
  values_[row] = stored;
  return STATUS_OK;
}

// Adds a row without looking for an equal name, so duplicates are possible; SetOrAppend is the one
// that looks. A token without a name is skipped with STATUS_OK.
Status ParamList::Append(bool xml_document, int32_t element_type,
                         const TokenAttribute& token) noexcept {
  if (!token.name || token.name_length <= 0) return STATUS_OK;
  if (count_ >= capacity_) {
    size_t bytes = static_cast<size_t>(capacity_ + 2) * sizeof(uni_char*);
    auto** names = static_cast<uni_char**>(CoreAlloc(bytes));
    auto** values = static_cast<uni_char**>(CoreAlloc(bytes));
    // Both new arrays must exist before the old ones are touched, so a failure here leaves the
    // list as it was.
    if (!names || !values) {
      CoreFree(names);
      CoreFree(values);
      return STATUS_NO_MEMORY;
    }
    memset(names, 0, bytes);
    memset(values, 0, bytes);
    if (count_ > 0) {
      memcpy(names, names_, static_cast<size_t>(count_) * sizeof(uni_char*));
      memcpy(values, values_, static_cast<size_t>(count_) * sizeof(uni_char*));
    }
    CoreFree(names_);
    CoreFree(values_);
    names_ = names;
    values_ = values;
    capacity_ += 2;
  }
  uni_char* name = CopyText(token.name, token.name_length);
  if (!name) return STATUS_NO_MEMORY;
  names_[count_] = name;
  values_[count_] = nullptr;
  // The row counts before its value is set. If SetValue then fails, the row stays with its name
  // and a null value.
  ++count_;
  return SetValue(count_ - 1, xml_document, element_type, token);
}

Status ParamList::SetOrAppend(bool xml_document, int32_t element_type,
                              const TokenAttribute& token) noexcept {
  if (!token.name || token.name_length <= 0) return STATUS_OK;
  for (int32_t row = 0; row < count_; ++row) {
    // The lengths are compared first because the bounded comparison alone would let a stored
    // "WIDTHS" match a token named "width". The first matching row is changed, and later
    // duplicates stay as they are.
    if (Measure(names_[row]) == token.name_length &&
        UniStrNCompareNoCase(names_[row], token.name, static_cast<size_t>(token.name_length)) ==
            0) {
      return SetValue(row, xml_document, element_type, token);
    }
  }
  return Append(xml_document, element_type, token);
}

// The token array must end with an entry whose code is 0. A failure stops the loop, and rows added
// before it remain.
Status ParamList::AppendAll(bool xml_document, int32_t element_type,
                            const TokenAttribute* tokens) noexcept {
  for (const TokenAttribute* token = tokens; token->code != 0; ++token) {
    RETURN_IF_ERROR(Append(xml_document, element_type, *token));
  }
  return STATUS_OK;
}

IntListValue::~IntListValue() {
  DocMemoryBudget::DecreaseUsed(RECORD_CHARGE + 4 * count_);
  CoreFree(items_);
}

Own<IntListValue> IntListValue::Create(int32_t n) noexcept {
  if (n < 0) n = 0;
  Own<IntListValue> value = MakeOwn<IntListValue>();
  if (!value) return nullptr;
  if (n > 0) {
    value->items_ = static_cast<int32_t*>(CoreAlloc(static_cast<size_t>(n) * sizeof(int32_t)));
    if (!value->items_) {
      DocMemoryBudget::IncreaseUsed(RECORD_CHARGE, false);  // given back by the destructor
      return nullptr;
    }
    memset(value->items_, 0, static_cast<size_t>(n) * sizeof(int32_t));
  }
  // Set after the items exist, so on the failure path above the count is still 0 and the
  // destructor gives back RECORD_CHARGE alone. For n = 3 the charge is RECORD_CHARGE + 12.
  value->count_ = n;
  DocMemoryBudget::IncreaseUsed(RECORD_CHARGE + 4 * n, false);
  return value;
}

Status IntListValue::Copy(Own<IntListValue>* out) const noexcept {
  out->reset();
  Own<IntListValue> copy = Create(count_);
  if (!copy) return STATUS_NO_MEMORY;
  if (count_ > 0) memcpy(copy->items_, items_, static_cast<size_t>(count_) * sizeof(int32_t));
  // If the text cannot be copied, the new list is dropped and *out stays null.
  if (text_.Data()) RETURN_IF_ERROR(copy->text_.Set(text_.CStr()));
  *out = std::move(copy);
  return STATUS_OK;
}

TextPiece::~TextPiece() {
  if (owns_) {
    DocMemoryBudget::DecreaseUsed(length_ * 2 + ITEM_CHARGE);
    CoreFree(const_cast<uni_char*>(text_));
  }
}

// Without copy the piece borrows the caller's pointer, which must outlive it, and nothing is
// charged. The text gets no terminator, so readers need the length. Asking to copy a null text
// returns null, which TextPieceList::Append reports as STATUS_NO_MEMORY.
Own<TextPiece> TextPiece::Create(const uni_char* text, int32_t length, bool copy) noexcept {
  if (length < 0) length = 0;
  if (copy && !text) return nullptr;
  Own<TextPiece> chunk = MakeOwn<TextPiece>();
  if (!chunk) return nullptr;
  chunk->length_ = length;
  if (!copy) {
    chunk->text_ = text;
    return chunk;
  }
  uni_char* text_copy = AllocateText(length > 0 ? length : 1);
  if (!text_copy) return nullptr;
  if (length > 0) memcpy(text_copy, text, static_cast<size_t>(length) * sizeof(uni_char));
  chunk->text_ = text_copy;
  // Set together with the charge and after the allocation, so the destructor of a piece that
  // failed earlier neither frees nor discharges.
  chunk->owns_ = true;
  DocMemoryBudget::IncreaseUsed(length * 2 + ITEM_CHARGE, false);
  return chunk;
}

Status TextPieceList::Append(const uni_char* text, int32_t length, bool copy) noexcept {
  Own<TextPiece> chunk = TextPiece::Create(text, length, copy);
  if (!chunk) return STATUS_NO_MEMORY;
  // The Own lets go here, and from then on the piece belongs to the list.
  chunk.release()->AppendTo(this);
  return STATUS_OK;
}

