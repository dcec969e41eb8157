// MimeHeaderSet: an ordered header block being prepared (request headers,
// the headers of a body part). Each field has a name and a list of value
// elements joined by a separator of the field's choosing; the set knows its
// exact length before it is written. Names and values are checked as they
// are set, so no name or value can end its line early or start another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"

// Separator kinds of a value list; any other kind joins with nothing.
inline constexpr int MIME_SEPARATOR_SPACE = 1;
inline constexpr int MIME_SEPARATOR_FOLD = 2;
inline constexpr int MIME_SEPARATOR_COMMA = 4;
inline constexpr int MIME_SEPARATOR_SEMICOLON = 5;
inline constexpr int MIME_SEPARATOR_SPACE_ELEMENT = 6;
inline constexpr int MIME_SEPARATOR_COMMA_FOLD = 7;
inline constexpr int MIME_SEPARATOR_SEMICOLON_FOLD = 8;

// Field kinds: an ordinary "Name: values" line, or the element-like forms
// written "Name values" with no line end.
inline constexpr int MIME_FIELD_ELEMENT = 1;
inline constexpr int MIME_FIELD_ORDINARY = 3;
inline constexpr int MIME_FIELD_ELEMENT_LINE = 6;

// Positions of AddField and PlaceField.
inline constexpr int MIME_PLACE_FRONT = 0;
inline constexpr int MIME_PLACE_BEFORE_ANCHOR = 1;
inline constexpr int MIME_PLACE_AFTER_ANCHOR = 4;
inline constexpr int MIME_PLACE_END = -1;

// Exclusion types of ParseHeaderBlock: the headers a caller's block may not
// set for a request, for a body part, and a mail's hidden recipients.
inline constexpr int MIME_EXCLUDE_REQUEST = 1;
inline constexpr int MIME_EXCLUDE_PART = 2;
inline constexpr int MIME_EXCLUDE_BCC = 3;

// Owned bytes of a name or value; the old bytes are wiped before they go.
// Short texts live in the object itself: most names and values fit, and a
// header block then costs no allocation per name or value.
class HeaderBytes {
 public:
  HeaderBytes() noexcept = default;
  HeaderBytes(const HeaderBytes&) = delete;
  HeaderBytes& operator=(const HeaderBytes&) = delete;
  ~HeaderBytes() { Clear(); }

  Status Set(std::string_view text) noexcept;
  void Clear() noexcept;
  std::string_view View() const noexcept { return {data_ ? data_.get() : local_, size_}; }
  size_t Size() const noexcept { return size_; }
  bool IsSet() const noexcept { return set_; }
  // Takes a buffer already allocated with MakeOwnArray<char>.
  void Adopt(Own<char[]> data, size_t size) noexcept;

 private:
  static constexpr size_t LOCAL_ROOM = 32;

  Own<char[]> data_;
  size_t size_ = 0;
  bool set_ = false;
  char local_[LOCAL_ROOM] = {};
};

class HeaderValueList;
class MimeHeaderField;
class MimeHeaderSet;

// An element is empty exactly when its length is 0 and it writes nothing.
// Every change to an element tells the list holding it, so a list knows its
// length without walking its elements again. An element leaves its list by
// being deleted (alone, or by the list's DeleteAll) or by another list's
// Append; only a bare value or a list can be an element.
class MimeValueElement : public ListItem {
 public:
  ~MimeValueElement() override;

  virtual int Query() const noexcept { return 0; }
  size_t GetLength() const noexcept;
  // Answers the position after the written text.
  char* Write(char* out) const noexcept;
  bool IsEmpty() const noexcept { return GetLength() == 0; }

 private:
  friend class MimeHeaderParam;
  friend class HeaderValueList;
  explicit MimeValueElement(bool list) noexcept : list_(list) {}
  // Marks the holding list (and the lists holding it) for measuring again.
  void TellOwner() const noexcept;

  HeaderValueList* owner_ = nullptr;
  size_t length_ = 0;  // a bare value's; a list keeps its own
  bool list_;
};

// A bare value or name=value.
class MimeHeaderParam : public MimeValueElement {
 public:
  MimeHeaderParam() noexcept : MimeValueElement(false) {}

  char* WriteParam(char* out) const noexcept;

  // Kept only up to the first TAB, CR, LF or space; "=", ";", "," and
  // controls are refused (STATUS_NOT_ALLOWED) so the name stays one token.
  Status SetName(std::string_view name) noexcept;
  // Cut at the first empty line, outer line breaks dropped; quoted (inner
  // quotes and backslashes escaped) with the flag. A line break left inside
  // must be a fold (followed by a space or TAB) and no other control byte
  // but TAB may stand in it, else STATUS_NOT_ALLOWED and the old value stays.
  Status SetValue(std::string_view value, bool quote) noexcept;
  Status SetNameAndValue(std::string_view name, std::string_view value, bool quote) noexcept;

  // An RFC 2047 word "=?charset?B?...?=" or "?Q?" (type 2 Q, type 3 B, any
  // other the shorter; bytes that need no encoding stay a plain value, with
  // the quote flag). The charset must be a token: STATUS_NOT_ALLOWED.
  Status SetEncodedWord(std::string_view name, std::string_view bytes, std::string_view charset, int type,
                        bool quote) noexcept;
  // The text encoded with the charset first ("utf-8" when none is given or
  // it is "utf-16"); the word carries the charset used.
  Status SetEncodedWordFromText(std::string_view name, std::u16string_view text, std::string_view charset, int type,
                                bool quote) noexcept;

  std::string_view Name() const noexcept { return name_.View(); }
  std::string_view Value() const noexcept { return value_.View(); }
  bool HasValue() const noexcept { return value_.IsSet(); }

 protected:
  void ClearValue() noexcept {
    value_.Clear();
    Changed();
  }

 private:
  Status SetValueText(std::string_view value, bool quote) noexcept;
  void Changed() noexcept;

  HeaderBytes name_;
  HeaderBytes value_;
};

// Elements (owned) joined by a separator; empty elements write nothing.
class HeaderValueList : public MimeValueElement {
 public:
  explicit HeaderValueList(int separator_kind) noexcept : MimeValueElement(true), separator_(separator_kind) {}
  ~HeaderValueList() override;

  size_t GetListLength() const noexcept {
    if (stale_) Measure();
    return length_;
  }
  char* WriteList(char* out) const noexcept;
  size_t SeparatorLength() const noexcept;
  char* WriteSeparator(char* out) const noexcept;

  int SeparatorKind() const noexcept { return separator_; }
  void SetSeparator(int kind) noexcept {
    separator_ = kind;
    MarkStale();
  }
  void Append(Own<MimeValueElement> element) noexcept;
  void DeleteAll() noexcept {
    elements_.DeleteAll();
    MarkStale();
  }
  MimeValueElement* First() const noexcept { return static_cast<MimeValueElement*>(elements_.First()); }
  int32_t Count() const noexcept { return elements_.Count(); }

 private:
  friend class MimeValueElement;
  friend class MimeHeaderField;
  bool Holds(const MimeValueElement& element) const noexcept { return element.List() == &elements_; }
  void MarkStale() noexcept;
  void Measure() const noexcept;

  MimeHeaderField* field_ = nullptr;  // the field whose values these are
  int separator_;
  mutable bool stale_ = false;
  mutable size_t length_ = 0;
  ListHead elements_;
};

inline size_t MimeValueElement::GetLength() const noexcept {
  return list_ ? static_cast<const HeaderValueList*>(this)->GetListLength() : length_;
}

inline char* MimeValueElement::Write(char* out) const noexcept {
  return list_ ? static_cast<const HeaderValueList*>(this)->WriteList(out)
               : static_cast<const MimeHeaderParam*>(this)->WriteParam(out);
}

// Changes to a field, its values or its elements tell the set it is in, so
// a set of fields it made itself knows its length without measuring again.
class MimeHeaderField : public ListItem {
 public:
  MimeHeaderField(int separator_kind, int kind = MIME_FIELD_ORDINARY) noexcept : kind_(kind), values_(separator_kind) {
    values_.field_ = this;
  }
  ~MimeHeaderField() override { Changed(); }

  virtual int Query() const noexcept { return 0; }
  virtual size_t GetLength() const noexcept;
  virtual char* Write(char* out) const noexcept;

  // A header name: 1 to any number of printable ASCII bytes other than ":"
  // (STATUS_NOT_ALLOWED otherwise, the old name kept).
  Status SetName(std::string_view name) noexcept;
  Status AddValue(std::string_view value) noexcept;
  Status AddParameter(std::string_view name, std::string_view value, bool quote) noexcept;
  void AddElement(Own<MimeValueElement> element) noexcept { values_.Append(std::move(element)); }
  Status SetNameAndValue(std::string_view name, std::string_view value) noexcept;
  void SetSeparator(int kind) noexcept { values_.SetSeparator(kind); }

  std::string_view Name() const noexcept { return name_.View(); }
  int Kind() const noexcept { return kind_; }
  bool IsEnabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled) noexcept {
    enabled_ = enabled;
    Changed();
  }
  HeaderValueList& Values() noexcept { return values_; }
  const HeaderValueList& Values() const noexcept { return values_; }
  MimeHeaderField* NextField() const noexcept { return static_cast<MimeHeaderField*>(Next()); }

 private:
  // The field's first bare value lives in the field, so a header line costs
  // one allocation. Deleting it ends the value and leaves the room to the
  // field, whose memory goes with the field.
  struct InlineParam final : MimeHeaderParam {
    static void operator delete(void*) noexcept {}
  };
  Own<MimeHeaderParam> NewParam() noexcept;

 protected:
  // Tells the set holding the field that its length may have changed.
  void Changed() const noexcept;
  // A field whose every change goes through the calls above; the set keeps
  // its length only while it holds no other.
  void SetLengthTracked() noexcept { tracked_ = true; }

 private:
  friend class MimeHeaderSet;
  friend class HeaderValueList;

  MimeHeaderSet* set_ = nullptr;
  bool tracked_ = false;
  HeaderBytes name_;
  int kind_;
  bool enabled_ = true;
  bool inline_used_ = false;
  alignas(InlineParam) unsigned char inline_room_[sizeof(InlineParam)];
  HeaderValueList values_;
};

// A field written as an XML element: "<name attributes/>" CR LF when it has
// no content, else "<name attributes>" (CR LF after it for the line kind)
// and later its end tag.
class XmlElementHeader : public MimeHeaderField {
 public:
  explicit XmlElementHeader(int kind = MIME_FIELD_ELEMENT) noexcept : MimeHeaderField(MIME_SEPARATOR_SPACE, kind) {
    SetLengthTracked();
  }

  size_t GetLength() const noexcept override;
  char* Write(char* out) const noexcept override;
  size_t EndTagLength() const noexcept;
  char* WriteEndTag(char* out) const noexcept;

  bool IsEmptyElement() const noexcept { return empty_; }
  void SetEmptyElement(bool empty) noexcept {
    empty_ = empty;
    Changed();
  }

 private:
  bool empty_ = true;
};

// A sorted, case-insensitive table of names for ParseHeaderBlock.
struct MimeNameTable {
  const char* const* names;
  int32_t count;
};

class MimeHeaderSet {
 public:
  MimeHeaderSet() noexcept = default;
  MimeHeaderSet(const MimeHeaderSet&) = delete;
  MimeHeaderSet& operator=(const MimeHeaderSet&) = delete;
  virtual ~MimeHeaderSet();

  virtual size_t GetLength() const noexcept;
  // Writes every field in order; answers the position after the text.
  virtual char* Write(char* out) const noexcept;

  MimeHeaderField* First() const noexcept { return static_cast<MimeHeaderField*>(fields_.First()); }
  int32_t Count() const noexcept { return fields_.Count(); }

  // Case-insensitive; null for a missing or empty name.
  MimeHeaderField* FindField(std::string_view name, bool last = false) const noexcept;
  // Null when memory runs out or the name is refused.
  MimeHeaderField* AddField(std::string_view name, int position = MIME_PLACE_END,
                            int separator_kind = MIME_SEPARATOR_SEMICOLON, std::string_view anchor = {}) noexcept;
  void PlaceField(MimeHeaderField* field, int position, std::string_view anchor) noexcept;
  // Unlinks and deletes the first (or last) field of that name; false when
  // there is none.
  bool RemoveField(std::string_view name, bool last = false) noexcept;

  Status SetValue(std::string_view name, std::string_view value) noexcept;
  Status ReplaceValue(std::string_view name, std::string_view value) noexcept;
  Status SetParameter(std::string_view name, std::string_view parameter, std::string_view value, bool quote) noexcept;
  Status ReplaceParameter(std::string_view name, std::string_view parameter, std::string_view value,
                          bool quote) noexcept;
  // Takes the element only on STATUS_OK.
  Status AddValueElement(std::string_view name, Own<MimeValueElement>&& element) noexcept;
  // The field's values replaced by one encoded word (made from the 16-bit
  // text), or one more list of RFC 2231 pieces appended.
  Status SetEncodedWordParameter(std::string_view name, std::string_view parameter, std::u16string_view text,
                                 std::string_view charset, int type, bool quote) noexcept;
  Status AddRfc2231Parameter(std::string_view name, std::string_view parameter, std::u16string_view text,
                             std::string_view charset) noexcept;
  void ClearValues(std::string_view name) noexcept;
  Status SetSeparator(std::string_view name, int kind) noexcept;
  void SetSeparatorAll(int kind) noexcept;
  Status SetEnabled(std::string_view name, bool enabled) noexcept;
  // names ends with a null entry.
  Status EnsureFields(const char* const* names, int separator_kind) noexcept;

  // Moves every field of the other set here: its first field by the
  // position (0 front, 1 before the first anchor, 4 after the last anchor,
  // others the end; 2 and 3 first move each field that has a namesake here,
  // with its later namesakes, before the first or after the last namesake,
  // then go on as 1 and 4), the rest after it in their order.
  void MergeFrom(MimeHeaderSet* other, int position, std::string_view anchor) noexcept;

  // Adds the fields of a caller's header block, leaving out the names of
  // the exclusion type's table and of the extra table. Answers the bytes
  // consumed (one more than the block's last byte without the whole-block
  // flag), length + 1 for a block that has not ended yet, 0 for a block
  // with a forbidden byte; status gets the failure of a block that could
  // not be taken in (no field is then added).
  size_t ParseHeaderBlock(const char* bytes, size_t length, bool whole_block, int exclusion_type,
                          MimeNameTable extra, Status* status) noexcept;

 private:
  Status MakeField(std::string_view name, int position, int separator_kind, std::string_view anchor,
                   MimeHeaderField** out) noexcept;
  Status TakeHeaderLines(const char* bytes, size_t length, int exclusion_type, MimeNameTable extra) noexcept;
  Status TakeHeaderLine(std::string_view name, std::string_view value, int exclusion_type,
                        MimeNameTable extra) noexcept;
  // The last field of that name, made at the end when there is none.
  Status FieldForValues(std::string_view name, MimeHeaderField** out) noexcept;
  void Link(MimeHeaderField* field) noexcept {
    field->set_ = this;
    stale_ = true;
  }

  friend class MimeHeaderField;
  ListHead fields_;
  mutable bool stale_ = true;
  mutable size_t length_ = 0;
};

inline constexpr int MIME_WORD_CHOOSE = 0;
inline constexpr int MIME_WORD_Q = 2;
inline constexpr int MIME_WORD_B = 3;

// Appends the parameter to the list as RFC 2231 pieces: name=value when
// plain, name="value" when it holds specials, else name*=charset''%XX... or
// numbered pieces of about 40 characters. STATUS_OUT_OF_RANGE for a name or
// charset over 8172 bytes; the list is then unchanged.
Status EncodeRfc2231Parameter(HeaderValueList* list, std::string_view name, std::string_view bytes,
                              std::string_view charset) noexcept;
Status EncodeRfc2231ParameterFromText(HeaderValueList* list, std::string_view name, std::u16string_view text,
                                      std::string_view charset) noexcept;

// Whether the name is in the exclusion table of that type (none for other
// types).
bool IsExcludedHeaderName(int exclusion_type, std::string_view name) noexcept;
