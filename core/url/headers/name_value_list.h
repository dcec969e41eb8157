// NameValueList: the items of a header value, a header block or a form's
// word list, each a name with an optional value. Protocol code tests names
// by number: a list carries a keyword table, and each item the id its name
// has in it (0 when none), so a table change re-resolves every item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

struct NameValueKeyword {
  const char* name;
  int32_t id;
};

// Keyword table indexes; any other index selects no table.
inline constexpr int NV_TABLE_NONE = 0;
inline constexpr int NV_TABLE_HEADER_NAMES = 1;
inline constexpr int NV_TABLE_PARAMETER_WORDS = 2;
inline constexpr int NV_TABLE_AUTHENTICATION_WORDS = 3;
inline constexpr int NV_TABLE_COOKIE_ATTRIBUTES = 4;

// The rows of a table (row 0 is the empty row) and their count; table 0 and
// unknown indexes answer the one empty row.
const NameValueKeyword* KeywordTableRows(int index, int32_t* count) noexcept;

// 0 when the names are the same text or equal without regard to ASCII case;
// otherwise negative or positive as the first differing lower-cased byte.
int NameCompareNoCase(std::string_view first, std::string_view second) noexcept;

// Parse flags. The low bits name a syntax; NV_PARSE_IN_PLACE and
// NV_PARSE_CALLER_TEXT may be added to any of them.
// ";"-separated name=value parameters; quoted values, "\" escaping the next byte.
inline constexpr uint32_t NV_PARSE_PARAMETERS = 2;
// As 2, with "," separating items too (window features: "width=200,left=0").
inline constexpr uint32_t NV_PARSE_FEATURES = 5;
// A bare MIME type (the text up to the first ";") and then its parameters.
inline constexpr uint32_t NV_PARSE_MIME_TYPE = 66;
// Only the first token: up to white space, ";" or ",", with a value after "=".
inline constexpr uint32_t NV_PARSE_FIRST_TOKEN = 100;
// Parameters of one link after its "<target>": as 2, ending at a "," outside quotes.
inline constexpr uint32_t NV_PARSE_LINK_PARAMETERS = 290;
// "name: value" lines up to an empty line; continuation lines are folded.
inline constexpr uint32_t NV_PARSE_HEADER_BLOCK = 408;
// Bare words separated by white space and ",".
inline constexpr uint32_t NV_PARSE_WORD_LIST = 0x45;
// Bare words separated by white space, "," and ";"; double quotes group a
// word and are dropped, backslashes stay as they are (file paths).
inline constexpr uint32_t NV_PARSE_FILE_LIST = 0x163;
// The caller's mutable text is split where it lies and must outlive the list.
inline constexpr uint32_t NV_PARSE_IN_PLACE = 0x800;
// Left for the caller that owns the text (it frees its own copy); ignored here.
inline constexpr uint32_t NV_PARSE_CALLER_TEXT = 0x400;

// A header block (text up to its empty line) longer than this is refused.
inline constexpr size_t NV_MAX_HEADER_BLOCK = 64 * 1024;

// Filters of FindByName and FindById.
inline constexpr int NV_FIND_ANY = 0;
inline constexpr int NV_FIND_WITH_VALUE = 1;
inline constexpr int NV_FIND_WITHOUT_VALUE = 2;

class NameValueList;

class NameValueItem {
 public:
  NameValueItem() noexcept = default;
  virtual ~NameValueItem() = default;
  NameValueItem(const NameValueItem&) = delete;
  NameValueItem& operator=(const NameValueItem&) = delete;

  std::string_view Name() const noexcept { return name_; }
  // Empty when the item has none; HasValue tells "a=" from "a".
  std::string_view Value() const noexcept { return value_; }
  bool HasValue() const noexcept { return has_value_; }
  int32_t KeywordId() const noexcept { return keyword_id_; }

  // The texts are copied into the item.
  void SetOrRaise(std::string_view name, std::optional<std::string_view> value);
  // The texts stay where they are; whoever holds them outlives the item.
  void SetViews(std::string_view name, std::optional<std::string_view> value) noexcept;

  // The value as a whole number in base 2 to 36 (no sign, no prefix);
  // false when it is empty, holds another character or passes 2^32 - 1.
  bool GetValueNumber(int base, uint32_t* out) const noexcept;

  // Parses the value as a list of its own (a quoted "auth,auth-int" for
  // example) with the given flags and this item's list's keyword table;
  // the sub-list then belongs to the item. Raises on failure.
  void ParseSubListOrRaise(uint32_t flags);
  const NameValueList* SubList() const noexcept { return sub_list_.get(); }

  // The value decoded as a header value (encoded words, charsets) into 16-bit
  // text, through the decoder hook; STATUS_NOT_SUPPORTED without one.
  Status GetDecodedValue(UniString* out, std::string_view default_charset = {}) const;

 private:
  friend class NameValueList;

  std::string_view name_;
  std::string_view value_;
  bool has_value_ = false;
  int32_t keyword_id_ = 0;
  const NameValueList* list_ = nullptr;
  Own<char[]> own_text_;
  Own<NameValueList> sub_list_;
};

// The decoder behind NameValueItem::GetDecodedValue.
using HeaderValueDecoder = Status (*)(std::string_view value, std::string_view default_charset, UniString* out);
void SetHeaderValueDecoder(HeaderValueDecoder decoder) noexcept;

class NameValueList {
 public:
  NameValueList() noexcept;
  explicit NameValueList(int table_index) noexcept;
  // Empty, with that list's keyword table.
  explicit NameValueList(const NameValueList* keywords_of) noexcept;
  NameValueList(const NameValueKeyword* rows, int32_t count) noexcept;
  NameValueList(const NameValueList&) = delete;
  NameValueList& operator=(const NameValueList&) = delete;
  virtual ~NameValueList();

  // The list that reads authentication parameters: besides the syntax's own
  // separators, "," separates items, an unquoted value ends at white space,
  // and a word followed by another word ("Digest realm=...") is an item of
  // its own. Null when memory runs out.
  static Own<NameValueList> ConstructVariant(int table_index);
  bool IsVariant() const noexcept { return variant_; }

  // Empties the list; the keyword table stays.
  void Clear() noexcept;

  // Splits text into items appended to the list, resolving their ids. With
  // NV_PARSE_IN_PLACE the buffer itself is split (it is changed and must
  // outlive the list); otherwise the list keeps a copy. Raises
  // STATUS_OUT_OF_RANGE for an unknown syntax or a header block over
  // NV_MAX_HEADER_BLOCK (named on the console), STATUS_NO_MEMORY.
  void ParseOrRaise(char* text, size_t length, uint32_t flags);
  void ParseOrRaise(std::string_view text, uint32_t flags);
  Status Parse(std::string_view text, uint32_t flags) noexcept;
  Status Parse(char* text, size_t length, uint32_t flags) noexcept;

  int32_t GetCount() const noexcept { return static_cast<int32_t>(items_.size()); }
  // The item leaves the list and is deleted; one not in the list is ignored.
  void Remove(const NameValueItem* item) noexcept;
  NameValueItem* Get(int32_t index) const noexcept;
  NameValueItem* First() const noexcept { return Get(0); }
  NameValueItem* Next(const NameValueItem* item) const noexcept;

  // Appends an item with copies of the texts; raises on failure.
  NameValueItem* AddOrRaise(std::string_view name, std::optional<std::string_view> value);
  // Appends a copy of an item of any list (its sub-list is not copied).
  Status CopyItem(const NameValueItem& item) noexcept;

  void SetKeywordTable(int index) noexcept;
  void SetKeywordRows(const NameValueKeyword* rows, int32_t count) noexcept;
  void CopyKeywordsFrom(const NameValueList& other) noexcept;
  void ResolveKeywords() noexcept;
  void ResolveItem(NameValueItem* item) const noexcept;
  int32_t KeywordIdOf(std::optional<std::string_view> name) const noexcept;

  // The first item after `after` (or from the start) whose name matches
  // without case and whose value passes the filter; with use_keywords a
  // name that has an id is matched by id.
  NameValueItem* FindByName(std::string_view name, int filter = NV_FIND_ANY, const NameValueItem* after = nullptr,
                            bool use_keywords = false) const noexcept;
  // No name: the given item's name; an empty name: the next item.
  NameValueItem* FindByNameFrom(std::optional<std::string_view> name, const NameValueItem* after,
                                bool use_keywords) const noexcept;
  NameValueItem* FindById(int32_t id, int filter = NV_FIND_ANY, const NameValueItem* after = nullptr) const noexcept;
  // Id 0 with an item: that item's id; id 0 without one: the first item.
  NameValueItem* FindByIdFrom(int32_t id, const NameValueItem* after) const noexcept;

 private:
  int32_t IndexAfter(const NameValueItem* after) const noexcept;
  void ParseBuffer(char* text, size_t length, uint32_t syntax);
  void ParseHeaderBlock(char* text, size_t length);
  // copy: the item keeps copies of the texts; otherwise they are views.
  NameValueItem* AddItemOrRaise(std::string_view name, std::optional<std::string_view> value, bool copy);

  const NameValueKeyword* rows_;
  int32_t row_count_;
  bool variant_ = false;
  std::vector<Own<NameValueItem>> items_;
  std::vector<Own<char[]>> texts_;
};
