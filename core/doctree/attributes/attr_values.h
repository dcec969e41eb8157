// The value records that attribute slots and text nodes own. Each counts its
// share of the document memory budget by the fixed figures of the record
// layout (not by sizeof), and gives it back when freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

class MarkupNode;
class NodeBlocks;
class UrlHandle;
struct TokenAttribute;

// The text of a text node. Word bits 0-14: the length of the (decoded)
// text; bit 15: the caller's flag (CDATA); bit 16: the source text as
// received follows the decoded text and its terminator in the same block.
struct TextNodeText {
  static constexpr int32_t MAX_LENGTH = 32766;
  static constexpr uint32_t LENGTH_MASK = 0x7FFF;
  static constexpr uint32_t FLAG_BIT = 0x8000;
  static constexpr uint32_t KEEPS_SOURCE_BIT = 0x10000;
  // Bit 17: the text is the raw start of a reference that the next chunk
  // of text finishes.
  static constexpr uint32_t PENDING_REFERENCE_BIT = 0x20000;
  // Bit 18: the text sits in the record's own piece, after the record.
  static constexpr uint32_t INLINE_TEXT_BIT = 0x40000;

  // Records are pieces (see NodeBlocks), from a builder's blocks or alone.
  static void* operator new(size_t bytes);
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* record) noexcept;
  static void operator delete(void* record, const std::nothrow_t&) noexcept;
  // A record holding a copy of the text (not decoded, cut to MAX_LENGTH) in
  // its own piece from the blocks, charged as Set charges it; null when out
  // of memory.
  static TextNodeText* MakeInBlocks(NodeBlocks* blocks, const uni_char* source, int32_t length,
                                    bool flag) noexcept;

  // Replaces the text; the length is cut to MAX_LENGTH. STATUS_NO_MEMORY
  // leaves the record without text.
  Status Set(const uni_char* source, int32_t length, bool decode, bool flag,
             bool keep_source) noexcept;
  // The source's text and flags, without decoding.
  Status Copy(const TextNodeText& source) noexcept;
  void Free() noexcept;

  int32_t Length() const noexcept { return static_cast<int32_t>(word & LENGTH_MASK); }
  bool Flag() const noexcept { return (word & FLAG_BIT) != 0; }
  bool KeepsSource() const noexcept { return (word & KEEPS_SOURCE_BIT) != 0; }
  // The text as received, or null when it was not kept.
  const uni_char* SourceText() const noexcept {
    return KeepsSource() && text ? text + Length() + 1 : nullptr;
  }

  uni_char* text = nullptr;
  uint32_t word = 0;
};

// A URL attribute: the text as written and its URL once resolved.
class UrlAttrValue {
 public:
  UrlAttrValue() noexcept = default;
  UrlAttrValue(const UrlAttrValue&) = delete;
  UrlAttrValue& operator=(const UrlAttrValue&) = delete;
  ~UrlAttrValue();

  static Status Create(const uni_char* text, Own<UrlAttrValue>* out) noexcept;
  // Length -1 measures; a null text leaves none. The old text goes first, so
  // STATUS_NO_MEMORY leaves the value without text. Drops the cached URL.
  Status SetText(const uni_char* new_text, int32_t length) noexcept;
  Status SetUrl(const UrlHandle& url) noexcept;
  // The text stays; the URL is resolved again on next use.
  void ForgetUrl() noexcept;
  void Free() noexcept;

  const uni_char* Text() const noexcept { return text_; }
  int32_t TextLength() const noexcept { return text_length_; }
  const UrlHandle* Url() const noexcept { return url_.get(); }

 private:
  uni_char* text_ = nullptr;
  int32_t text_length_ = 0;
  Own<UrlHandle> url_;
};

// The copy of a URL a node keeps.
class NodeUrlHolder {
 public:
  NodeUrlHolder() noexcept;
  NodeUrlHolder(const NodeUrlHolder&) = delete;
  NodeUrlHolder& operator=(const NodeUrlHolder&) = delete;
  ~NodeUrlHolder();

  // Null clears.
  Status Set(const UrlHandle* url) noexcept;
  const UrlHandle* Get() const noexcept { return url_.get(); }

 private:
  Own<UrlHandle> url_;
};

// The parameters of an object, embed or applet element.
class ParamList {
 public:
  static constexpr int32_t RECORD_CHARGE = 16;
  // Width and height values keep room to be rewritten in place.
  static constexpr int32_t SIZE_VALUE_ROOM = 20;

  ParamList(const ParamList&) = delete;
  ParamList& operator=(const ParamList&) = delete;
  // Frees the arrays and gives back the record's charge.
  ~ParamList();

  // Capacity n + 2, no entries; null when out of memory.
  static Own<ParamList> Create(int32_t n) noexcept;
  // Capacity max(count, minimum) + 2; null when out of memory.
  Own<ParamList> Copy(int32_t minimum_capacity) const noexcept;
  void FreeArrays() noexcept;

  // A token without a name adds nothing. Outside XML documents character
  // references in the value are decoded (on a copy).
  Status Append(bool xml_document, int32_t element_type, const TokenAttribute& token) noexcept;
  // Replaces the value of a parameter of the same name (without case).
  Status SetOrAppend(bool xml_document, int32_t element_type, const TokenAttribute& token) noexcept;
  // Every token with a name, up to the one with code 0.
  Status AppendAll(bool xml_document, int32_t element_type, const TokenAttribute* tokens) noexcept;

  int32_t Count() const noexcept { return count_; }
  int32_t Capacity() const noexcept { return capacity_; }
  const uni_char* Name(int32_t row) const noexcept { return names_[row]; }
  const uni_char* Value(int32_t row) const noexcept { return values_[row]; }
  const uni_char* const* Names() const noexcept { return names_; }
  const uni_char* const* Values() const noexcept { return values_; }

 private:
  ParamList() noexcept = default;
  friend Own<ParamList> MakeOwn<ParamList>();
  bool AllocateArrays(int32_t capacity) noexcept;
  Status SetValue(int32_t row, bool xml_document, int32_t element_type,
                  const TokenAttribute& token) noexcept;

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  uni_char** names_ = nullptr;
  uni_char** values_ = nullptr;
};

// A list of integers with the text it was read from (coordinate lists).
class IntListValue {
 public:
  static constexpr int32_t RECORD_CHARGE = 16;

  IntListValue(const IntListValue&) = delete;
  IntListValue& operator=(const IntListValue&) = delete;
  ~IntListValue();

  // n items, all 0; null when out of memory.
  static Own<IntListValue> Create(int32_t n) noexcept;
  Status Copy(Own<IntListValue>* out) const noexcept;

  int32_t Count() const noexcept { return count_; }
  int32_t* Items() noexcept { return items_; }
  const int32_t* Items() const noexcept { return items_; }
  UniString& Text() noexcept { return text_; }
  const UniString& Text() const noexcept { return text_; }

 private:
  IntListValue() noexcept = default;
  friend Own<IntListValue> MakeOwn<IntListValue>();

  int32_t count_ = 0;
  int32_t* items_ = nullptr;
  UniString text_;
};

// One chunk of a script's or style element's source.
class TextPiece : public ListItem {
 public:
  // The budget figure of an owned chunk beyond its characters.
  static constexpr int32_t ITEM_CHARGE = 28;

  ~TextPiece() override;

  // With copy the text is copied (a null text then fails); without, the
  // chunk refers to the caller's text. Null when out of memory.
  static Own<TextPiece> Create(const uni_char* text, int32_t length, bool copy) noexcept;

  const uni_char* Text() const noexcept { return text_; }
  int32_t Length() const noexcept { return length_; }
  bool Owns() const noexcept { return owns_; }

 private:
  TextPiece() noexcept = default;
  friend Own<TextPiece> MakeOwn<TextPiece>();

  const uni_char* text_ = nullptr;
  int32_t length_ = 0;
  bool owns_ = false;
};

class TextPieceList : public ListHead {
 public:
  Status Append(const uni_char* text, int32_t length, bool copy) noexcept;
};

