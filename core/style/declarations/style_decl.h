// StyleDecl: one typed CSS declaration, the form in which the value parser
// stores a declaration's value and the cascade, the object model and
// serialization read it without parsing again. A declaration is a list item
// of a StyleDeclList; its flags word holds the property id, the important,
// origin and built-in bits, its code word a 10-bit field whose meaning
// depends on the kind, and each subclass its value inline (only lists,
// arrays and strings are allocated apart). Every declaration and every
// value it owns is counted in the DocMemoryBudget. A query of a value the
// kind does not hold answers the "else" value and never fails. Core thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/parser/css_value_term.h"

// Flags word.
inline constexpr uint32_t STYLE_DECL_PROPERTY_MASK = 0xFF;
inline constexpr uint32_t STYLE_DECL_IMPORTANT = 0x100;
// From a sheet whose origin flag is set.
inline constexpr uint32_t STYLE_DECL_ORIGIN = 0x200;
// One of the system's own default declarations.
inline constexpr uint32_t STYLE_DECL_BUILT_IN = 0x400;
// A vertical margin of the browser's default sheet: in a quirks-mode
// document it counts as an element default, as built-in margins do.
inline constexpr uint32_t STYLE_DECL_DEFAULT_MARGIN = 0x1000;
// A font size from a legacy size step (1 to 7, in these bits): it follows
// the family as the size keyword of that step does.
inline constexpr uint32_t STYLE_DECL_FONT_STEP_SHIFT = 16;
inline constexpr uint32_t STYLE_DECL_FONT_STEP_MASK = 0xF0000;
// The bits a copy takes over.
inline constexpr uint32_t STYLE_DECL_COPIED_FLAGS = STYLE_DECL_IMPORTANT | STYLE_DECL_ORIGIN | STYLE_DECL_BUILT_IN;
// The internal property id listed under the name "color" (id 12).
inline constexpr int32_t STYLE_PROPERTY_INTERNAL_COLOR = 208;
inline constexpr int32_t STYLE_PROPERTY_COLOR = 12;

// The most entries of a short list and items of an array.
inline constexpr int32_t STYLE_DECL_MAX_ENTRIES = 1023;

enum StyleDeclKind : int32_t {
  STYLE_DECL_KEYWORD = 0,
  STYLE_DECL_SHORT_LIST = 1,
  STYLE_DECL_LONG = 2,
  STYLE_DECL_STRING = 3,
  STYLE_DECL_NUMBER = 4,
  STYLE_DECL_NUMBER_PAIR = 5,
  STYLE_DECL_ARRAY = 6,
  STYLE_DECL_FOUR_NUMBERS = 7,
  STYLE_DECL_COLOR_KEYWORD = 8,
};

// Unit codes beyond the term types of css_value_term.h: what numbers are
// stored with, and what serialization writes after them.
inline constexpr uint32_t CSS_VALUE_MS = 267;
inline constexpr uint32_t CSS_VALUE_DEG = 269;
inline constexpr uint32_t CSS_VALUE_KHZ = 271;
inline constexpr uint32_t CSS_VALUE_GRAD = 272;
// A border width of 1, 3 or 6: thin, medium, thick.
inline constexpr uint32_t CSS_VALUE_BORDER_WIDTH = 277;
// An integer array item.
inline constexpr uint32_t CSS_VALUE_INTEGER = 288;
// The second quoted-string item type.
inline constexpr uint32_t CSS_VALUE_STRING_2 = 2051;
// Separators as array items.
inline constexpr uint32_t CSS_VALUE_COMMA = 44;
inline constexpr uint32_t CSS_VALUE_SLASH = 47;

// String kinds of a kind-3 declaration.
inline constexpr int32_t STYLE_STRING_QUOTED = 0;
inline constexpr int32_t STYLE_STRING_URL = 1;
inline constexpr int32_t STYLE_STRING_SKIN = 2;
inline constexpr int32_t STYLE_STRING_QUOTED_2 = 3;

// One item of a kind-6 declaration: a type (a unit code, CSS_VALUE_IDENT,
// a string type, a colour, a separator) and a pointer-sized value: the
// number of a unit code from 256 to 287, the integer of CSS_VALUE_INTEGER,
// a keyword id in the low 16 bits of CSS_VALUE_IDENT, the colour of
// CSS_VALUE_RGB, the terminated text of a string type.
struct StyleArrayItem {
  uint16_t type;
  union {
    float number;
    int32_t integer;
    uni_char* text;
    uintptr_t bits;
  };
};

// The item types whose value is a text: 2050, 2051, 2054, 2058, 2060,
// 2061, 2062 and 2068.
bool StyleItemHoldsText(uint32_t type) noexcept;
// The unit codes that carry a number (256 to 287).
inline bool StyleItemHoldsNumber(uint32_t type) noexcept { return type >= 256 && type < CSS_VALUE_INTEGER; }

class StyleDecl : public ListItem {
 public:
  static constexpr uint32_t FIELD_MASK = 0x3FF;

  // Kind 0: a keyword id in the 10-bit field. The links and the flags start
  // clear.
  StyleDecl(int32_t property, int32_t code) noexcept;
  ~StyleDecl() override;

  // Declarations live in counted memory: new raises STATUS_NO_MEMORY, the
  // nothrow form answers null, delete subtracts the object's size.
  static void* operator new(size_t bytes);
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* memory, size_t bytes) noexcept;
  static void* operator new[](size_t) = delete;
  static void operator delete[](void*) = delete;

  // The queries, in slot order. Every kind answers every query.
  // Constant 0 (kept for the slot order).
  virtual int32_t ReservedZero() const noexcept { return 0; }
  virtual int32_t GetKind() const noexcept { return STYLE_DECL_KEYWORD; }
  // The string of kind 3; else null.
  virtual const uni_char* GetString() const noexcept { return nullptr; }
  // Kind 4 (index ignored), 5 (0 or 1), 7 (0 to 3, else 0), 6 (the item's
  // number, or its integer, keyword or colour as a number; 0 for texts and
  // out of range); else 0.
  virtual float GetNumber(int32_t index) const noexcept;
  // Kinds 4 and 5 with bit 8 forced on, kind 7 as stored (12 is auto), kind
  // 6 the item's type; 256 out of range and for the other kinds.
  virtual int32_t GetUnit(int32_t index) const noexcept;
  // The 10-bit field of kind 0; else 0.
  virtual int32_t GetCode() const noexcept { return static_cast<int32_t>(code_ & FIELD_MASK); }
  // Kinds 2 and 8; else 0.
  virtual int32_t GetValue() const noexcept { return 0; }
  // Constant -1 (kept for the slot order).
  virtual int32_t ReservedMinusOne() const noexcept { return -1; }
  // Kind 1; else null.
  virtual const int16_t* GetShortList() const noexcept { return nullptr; }
  // Kinds 1 and 6; else 0.
  virtual int32_t GetCount() const noexcept { return 0; }
  // Kind 6; else null.
  virtual const StyleArrayItem* GetItems() const noexcept { return nullptr; }
  // The same kind and value; kinds 1 and 6 are never equal to anything.
  virtual bool Equals(const StyleDecl* other) const noexcept;

  int32_t PropertyId() const noexcept { return static_cast<int32_t>(flags_ & STYLE_DECL_PROPERTY_MASK); }
  uint32_t Flags() const noexcept { return flags_; }
  bool IsImportant() const noexcept { return (flags_ & STYLE_DECL_IMPORTANT) != 0; }
  bool IsOrigin() const noexcept { return (flags_ & STYLE_DECL_ORIGIN) != 0; }
  bool IsBuiltIn() const noexcept { return (flags_ & STYLE_DECL_BUILT_IN) != 0; }
  // Bits from 8 on; the property id stays.
  void AddFlags(uint32_t bits) noexcept { flags_ |= bits & ~STYLE_DECL_PROPERTY_MASK; }
  void RemoveFlags(uint32_t bits) noexcept { flags_ &= ~(bits & ~STYLE_DECL_PROPERTY_MASK); }
  void SetImportant(bool on) noexcept { on ? AddFlags(STYLE_DECL_IMPORTANT) : RemoveFlags(STYLE_DECL_IMPORTANT); }

  StyleDecl* NextDecl() const noexcept { return static_cast<StyleDecl*>(Next()); }
  StyleDecl* PreviousDecl() const noexcept { return static_cast<StyleDecl*>(Previous()); }

  // A copy of the kind and value, with the important, origin and built-in
  // bits, in no list. Null for a kind-3 declaration without a string, which
  // is not copied; raises STATUS_NO_MEMORY.
  StyleDecl* CopyOrRaise() const;

 protected:
  uint32_t Field() const noexcept { return code_ & FIELD_MASK; }
  void SetField(uint32_t field) noexcept { code_ = (code_ & ~FIELD_MASK) | (field & FIELD_MASK); }
  // The 22 bits above the field, free for a subclass.
  uint32_t HighBits() const noexcept { return code_ >> 10; }
  void SetHighBits(uint32_t bits) noexcept { code_ = (code_ & FIELD_MASK) | (bits << 10); }

 private:
  uint32_t flags_;
  uint32_t code_;
};

// Kind 1: signed 16-bit entries (a negative one a keyword in its low 15
// bits, a positive one a font face number), at most 1023.
class StyleShortListDecl : public StyleDecl {
 public:
  explicit StyleShortListDecl(int32_t property) noexcept;
  ~StyleShortListDecl() override;

  // A copy of the first count entries (at most 1023) in place of the old
  // ones; STATUS_NO_MEMORY leaves the old ones.
  Status SetEntries(const int16_t* entries, int32_t count) noexcept;
  // A new declaration with a copy of the entries, or null.
  static StyleShortListDecl* Create(int32_t property, const int16_t* entries, int32_t count) noexcept;

  int32_t GetKind() const noexcept override { return STYLE_DECL_SHORT_LIST; }
  int32_t GetCode() const noexcept override { return 0; }
  const int16_t* GetShortList() const noexcept override { return entries_; }
  int32_t GetCount() const noexcept override { return static_cast<int32_t>(Field()); }
  bool Equals(const StyleDecl*) const noexcept override { return false; }

 private:
  int16_t* entries_ = nullptr;
};

// Kind 2: a 32-bit integer, or a colour for the colour properties.
class StyleLongDecl : public StyleDecl {
 public:
  StyleLongDecl(int32_t property, int32_t value) noexcept;

  int32_t GetKind() const noexcept override { return STYLE_DECL_LONG; }
  int32_t GetCode() const noexcept override { return 0; }
  int32_t GetValue() const noexcept override { return value_; }
  bool Equals(const StyleDecl* other) const noexcept override;

 private:
  int32_t value_;
};

// Kind 3: a UTF-16 string, owned unless external, with its string kind.
class StyleStringDecl : public StyleDecl {
 public:
  static constexpr uint32_t KIND_MASK = 3;
  static constexpr uint32_t NO_DOCUMENT = 8;
  static constexpr uint32_t EXTERNAL = 16;

  // No string yet.
  StyleStringDecl(int32_t property, int32_t string_kind, bool no_document, bool external) noexcept;
  // Takes over a string from CoreAlloc (may be null), counting it.
  StyleStringDecl(int32_t property, uni_char* string, int32_t string_kind, bool no_document) noexcept;
  ~StyleStringDecl() override;

  // Frees the old string (unless external); a null text or length 0
  // leaves none, else a terminated copy (up to a NUL in the text) that is
  // owned (the external bit cleared). STATUS_NO_MEMORY leaves no string.
  Status SetString(const uni_char* text, int32_t length) noexcept;
  // A string that stays the caller's; sets the external bit.
  void UseExternalString(const uni_char* text) noexcept;

  int32_t StringKind() const noexcept { return static_cast<int32_t>(HighBits() & KIND_MASK); }
  bool IsNoDocument() const noexcept { return (HighBits() & NO_DOCUMENT) != 0; }
  bool IsExternal() const noexcept { return (HighBits() & EXTERNAL) != 0; }
  // The string word: kind, no-document and external bits.
  uint32_t StringWord() const noexcept { return HighBits(); }

  int32_t GetKind() const noexcept override { return STYLE_DECL_STRING; }
  const uni_char* GetString() const noexcept override { return string_; }
  int32_t GetCode() const noexcept override { return 0; }
  bool Equals(const StyleDecl* other) const noexcept override;

 private:
  void FreeString() noexcept;

  uni_char* string_ = nullptr;
};

// Kind 4: a number and its unit code (in the 10-bit field).
class StyleNumberDecl : public StyleDecl {
 public:
  StyleNumberDecl(int32_t property, float number, uint32_t unit) noexcept;

  int32_t GetKind() const noexcept override { return STYLE_DECL_NUMBER; }
  float GetNumber(int32_t) const noexcept override { return number_; }
  int32_t GetUnit(int32_t) const noexcept override { return static_cast<int32_t>(Field() | 0x100); }
  int32_t GetCode() const noexcept override { return 0; }
  bool Equals(const StyleDecl* other) const noexcept override;

 private:
  float number_;
};

// Kind 5: two numbers; the first unit in the field, the second in a word.
class StyleNumberPairDecl : public StyleDecl {
 public:
  StyleNumberPairDecl(int32_t property, float number1, float number2, uint32_t unit1, uint32_t unit2) noexcept;

  int32_t GetKind() const noexcept override { return STYLE_DECL_NUMBER_PAIR; }
  float GetNumber(int32_t index) const noexcept override;
  int32_t GetUnit(int32_t index) const noexcept override;
  int32_t GetCode() const noexcept override { return 0; }
  bool Equals(const StyleDecl* other) const noexcept override;

 private:
  float numbers_[2];
  uint32_t unit2_;
};

// Kind 6: typed items (at most 1023), owning their texts once the
// owns-strings word is set.
class StyleArrayDecl : public StyleDecl {
 public:
  // The count is what SetValues will store; it starts with no items.
  StyleArrayDecl(int32_t property, int32_t count) noexcept;
  ~StyleArrayDecl() override;

  // Without copy the array (from AllocAccounted, of the count given) is
  // taken over as it is and its texts stay the caller's; with copy the
  // first count items (at most 1023) and every text are copied and owned.
  // STATUS_NO_MEMORY leaves the old items (a taken array is then the
  // caller's still).
  Status SetValues(StyleArrayItem* items, int32_t count, bool copy) noexcept;
  static StyleArrayDecl* Create(int32_t property, StyleArrayItem* items, int32_t count, bool copy) noexcept;

  bool OwnsStrings() const noexcept { return owns_strings_ != 0; }

  int32_t GetKind() const noexcept override { return STYLE_DECL_ARRAY; }
  float GetNumber(int32_t index) const noexcept override;
  int32_t GetUnit(int32_t index) const noexcept override;
  int32_t GetCode() const noexcept override { return 0; }
  int32_t GetCount() const noexcept override { return items_ ? static_cast<int32_t>(Field()) : 0; }
  const StyleArrayItem* GetItems() const noexcept override { return items_; }
  bool Equals(const StyleDecl*) const noexcept override { return false; }

 private:
  void FreeItems() noexcept;

  StyleArrayItem* items_ = nullptr;
  int32_t allocated_ = 0;
  uint32_t owns_strings_ = 0;
};

// Kind 7: four numbers and four 16-bit unit codes (256 until set).
class StyleFourNumberDecl : public StyleDecl {
 public:
  explicit StyleFourNumberDecl(int32_t property) noexcept;

  // index 0 to 3; another index does nothing.
  void SetValue(int32_t index, float number, uint32_t unit) noexcept;

  int32_t GetKind() const noexcept override { return STYLE_DECL_FOUR_NUMBERS; }
  float GetNumber(int32_t index) const noexcept override;
  int32_t GetUnit(int32_t index) const noexcept override;
  int32_t GetCode() const noexcept override { return 0; }
  bool Equals(const StyleDecl* other) const noexcept override;

 private:
  float numbers_[4] = {};
  uint16_t units_[4] = {256, 256, 256, 256};
};

// Kind 8: with bit 24 a named colour's index (LookupColorKeywordIndex),
// else a keyword id in bits 0-22.
class StyleColorKeywordDecl : public StyleDecl {
 public:
  StyleColorKeywordDecl(int32_t property, uint32_t value) noexcept;

  int32_t GetKind() const noexcept override { return STYLE_DECL_COLOR_KEYWORD; }
  int32_t GetCode() const noexcept override { return 0; }
  int32_t GetValue() const noexcept override { return static_cast<int32_t>(value_); }
  bool Equals(const StyleDecl* other) const noexcept override;

 private:
  uint32_t value_;
};
