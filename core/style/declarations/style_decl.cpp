/*
 * Implements the kinds of value a style declaration can hold, from a bare keyword code to an array
 * of typed items, in memory counted by the document budget. CopyOrRaise picks the type by GetKind
 * and rebuilds it through its constructor and setter; it raises when memory runs out, whereas the
 * setters return a status and the Create functions null. List and array declarations keep their
 * entry count in the base's field, and freeing reads that count, so old contents must be freed
 * before the field changes.
 */
#include "core/style/declarations/style_decl.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/style/declarations/accounted_memory.h"

namespace {

// The size is measured again when the string is freed, so an owned string must not change length
// in place or the budget would no longer balance. "ab" takes 6 bytes.
size_t StringBytes(const uni_char* text) noexcept { return (UniStrLen(text) + 1) * sizeof(uni_char); }

// A terminated copy of length units in counted memory, or null.
uni_char* CopyCounted(const uni_char* text, size_t length) noexcept {
  uni_char* copy = static_cast<uni_char*>(AllocAccounted((length + 1) * sizeof(uni_char)));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length * sizeof(uni_char));
  copy[length] = 0;
  return copy;
}

void FreeCounted(uni_char* text) noexcept {
  if (text) FreeAccounted(text, StringBytes(text));
}

int32_t ClampCount(int32_t count) noexcept {
  return count < 0 ? 0 : count > STYLE_DECL_MAX_ENTRIES ? STYLE_DECL_MAX_ENTRIES : count;
}

}  // namespace

// SetValues, FreeItems and GetNumber all go by this answer. A text type left out here would have
// its pointer shared between copies instead of duplicated.
bool StyleItemHoldsText(uint32_t type) noexcept {
  switch (type) {
    case CSS_VALUE_STRING:
    case CSS_VALUE_STRING_2:
    case CSS_VALUE_HASH:
    case CSS_VALUE_URI:
    case CSS_VALUE_ATTR:
    case CSS_VALUE_COUNTER:
    case CSS_VALUE_COUNTERS:
    case CSS_VALUE_SKIN:
      return true;
    default:
      return false;
  }
}

// StyleDecl

StyleDecl::StyleDecl(int32_t property, int32_t code) noexcept
    : flags_(static_cast<uint32_t>(property) & STYLE_DECL_PROPERTY_MASK),
      code_(static_cast<uint32_t>(code) & FIELD_MASK) {}

StyleDecl::~StyleDecl() = default;

void* StyleDecl::operator new(size_t bytes) { return AllocAccountedOrRaise(bytes); }

void* StyleDecl::operator new(size_t bytes, const std::nothrow_t&) noexcept { return AllocAccounted(bytes); }

void StyleDecl::operator delete(void* memory, size_t bytes) noexcept { FreeAccounted(memory, bytes); }

// Kinds that do not override this and GetUnit answer 0 in the plain number unit, whatever the
// index.
float StyleDecl::GetNumber(int32_t) const noexcept { return 0; }

int32_t StyleDecl::GetUnit(int32_t) const noexcept { return static_cast<int32_t>(CSS_VALUE_NUMBER); }

// Property ids are not compared, here or in the overrides below: equal values of two different
// properties count as equal.
bool StyleDecl::Equals(const StyleDecl* other) const noexcept {
  return other && other->GetKind() == STYLE_DECL_KEYWORD && other->GetCode() == GetCode();
}

// The caller owns the result. It is null, without a raise, for a string declaration that has no
// string and for an unknown kind, so callers must allow for null.
StyleDecl* StyleDecl::CopyOrRaise() const {
  const int32_t property = PropertyId();
  StyleDecl* copy = nullptr;
  switch (GetKind()) {
    case STYLE_DECL_KEYWORD:
      copy = new StyleDecl(property, GetCode());
      break;
    case STYLE_DECL_SHORT_LIST: {
      StyleShortListDecl* list = new StyleShortListDecl(property);
      if (list->SetEntries(GetShortList(), GetCount()).IsError()) {
        // The unfinished copy is deleted before the raise, because nothing after the raise runs.
        delete list;
        RaiseNoMemory();
      }
      copy = list;
      break;
    }
    case STYLE_DECL_LONG:
      copy = new StyleLongDecl(property, GetValue());
      break;
    case STYLE_DECL_STRING: {
      const StyleStringDecl* self = static_cast<const StyleStringDecl*>(this);
      const uni_char* text = self->GetString();
      if (!text) return nullptr;
      // The copy starts as not external, even if this declaration only borrows its string, since
      // SetString gives it a text of its own.
      StyleStringDecl* string = new StyleStringDecl(property, self->StringKind(), self->IsNoDocument(), false);
      if (string->SetString(text, static_cast<int32_t>(UniStrLen(text))).IsError()) {
        delete string;
        RaiseNoMemory();
      }
      copy = string;
      break;
    }
    case STYLE_DECL_NUMBER:
      copy = new StyleNumberDecl(property, GetNumber(0), static_cast<uint32_t>(GetUnit(0)));
      break;
    case STYLE_DECL_NUMBER_PAIR:
      copy = new StyleNumberPairDecl(property, GetNumber(0), GetNumber(1), static_cast<uint32_t>(GetUnit(0)),
                                     static_cast<uint32_t>(GetUnit(1)));
      break;
    case STYLE_DECL_ARRAY: {
      StyleArrayDecl* array = new StyleArrayDecl(property, GetCount());
      // The cast is needed only because SetValues can also adopt an array; with copy set it just
      // reads the items.
      if (array->SetValues(const_cast<StyleArrayItem*>(GetItems()), GetCount(), true).IsError()) {
        delete array;
        RaiseNoMemory();
      }
      copy = array;
      break;
    }
    case STYLE_DECL_FOUR_NUMBERS: {
      StyleFourNumberDecl* four = new StyleFourNumberDecl(property);
      for (int32_t i = 0; i < 4; ++i) four->SetValue(i, GetNumber(i), static_cast<uint32_t>(GetUnit(i)));
      copy = four;
      break;
    }
    case STYLE_DECL_COLOR_KEYWORD:
      copy = new StyleColorKeywordDecl(property, static_cast<uint32_t>(GetValue()));
      break;
    default:
      return nullptr;
  }
  // Only the flags in STYLE_DECL_COPIED_FLAGS follow the value; the other flags of the source are
  // not passed on here.
  copy->AddFlags(Flags() & STYLE_DECL_COPIED_FLAGS);
  return copy;
}

// StyleShortListDecl

StyleShortListDecl::StyleShortListDecl(int32_t property) noexcept : StyleDecl(property, 0) {}

StyleShortListDecl::~StyleShortListDecl() { FreeAccounted(entries_, Field() * sizeof(int16_t)); }

Status StyleShortListDecl::SetEntries(const int16_t* entries, int32_t count) noexcept {
  // A null array counts as no entries, whatever count says.
  count = entries ? ClampCount(count) : 0;
  int16_t* copy = nullptr;
  if (count > 0) {
    copy = static_cast<int16_t*>(AllocAccounted(static_cast<size_t>(count) * sizeof(int16_t)));
    if (!copy) return STATUS_NO_MEMORY;
    std::memcpy(copy, entries, static_cast<size_t>(count) * sizeof(int16_t));
  }
  // The old entries go only after the new copy exists, so a failure leaves the declaration
  // unchanged. Their size has to be read from the field before it is overwritten: going from 3
  // entries to 5 returns 6 bytes to the budget, with 10 already added.
  FreeAccounted(entries_, Field() * sizeof(int16_t));
  entries_ = copy;
  SetField(static_cast<uint32_t>(count));
  return STATUS_OK;
}

// Null means that memory ran out for either the object or its entries; nothing is left allocated
// then.
StyleShortListDecl* StyleShortListDecl::Create(int32_t property, const int16_t* entries, int32_t count) noexcept {
  StyleShortListDecl* decl = new (std::nothrow) StyleShortListDecl(property);
  if (decl && decl->SetEntries(entries, count).IsError()) {
    delete decl;
    return nullptr;
  }
  return decl;
}

// StyleLongDecl

StyleLongDecl::StyleLongDecl(int32_t property, int32_t value) noexcept : StyleDecl(property, 0), value_(value) {}

bool StyleLongDecl::Equals(const StyleDecl* other) const noexcept {
  return other && other->GetKind() == STYLE_DECL_LONG && other->GetValue() == value_;
}

// StyleStringDecl

StyleStringDecl::StyleStringDecl(int32_t property, int32_t string_kind, bool no_document, bool external) noexcept
    : StyleDecl(property, 0) {
  // The string kind shares the high bits with the two flags, hence the mask on it.
  SetHighBits((static_cast<uint32_t>(string_kind) & KIND_MASK) | (no_document ? NO_DOCUMENT : 0) |
              (external ? EXTERNAL : 0));
}

StyleStringDecl::StyleStringDecl(int32_t property, uni_char* string, int32_t string_kind, bool no_document) noexcept
    : StyleStringDecl(property, string_kind, no_document, false) {
  string_ = string;
  // The string is adopted, not copied. It has not been counted so far, and FreeString will
  // subtract its size, so it is added here.
  if (string_) CountAccounted(StringBytes(string_));
}

StyleStringDecl::~StyleStringDecl() { FreeString(); }

void StyleStringDecl::FreeString() noexcept {
  // An external string belongs to someone else and is merely forgotten. The flag must therefore
  // still describe the old string when this runs.
  if (!IsExternal()) FreeCounted(string_);
  string_ = nullptr;
}

Status StyleStringDecl::SetString(const uni_char* text, int32_t length) noexcept {
  // The old string is freed before the text is read, so the text must not point into it. Unlike
  // SetEntries, a failure here leaves the declaration without a string.
  FreeString();
  // Cleared after FreeString has used the flag; left set, it would keep the new copy from ever
  // being freed.
  SetHighBits(HighBits() & ~EXTERNAL);
  if (!text || length <= 0) return STATUS_OK;
  // The string ends at a NUL, as its counted size is measured.
  size_t units = 0;
  while (units < static_cast<size_t>(length) && text[units]) ++units;
  // For "ab", NUL, "cd" with length 5, units is 2 and 6 bytes are counted. A text that starts with
  // NUL gives an empty string, not null.
  string_ = CopyCounted(text, units);
  return string_ ? STATUS_OK : STATUS_NO_MEMORY;
}

// Borrows the text, which must outlive this declaration or its next change of string. The
// const_cast serves only to fit the member's type.
void StyleStringDecl::UseExternalString(const uni_char* text) noexcept {
  FreeString();
  SetHighBits(HighBits() | EXTERNAL);
  string_ = const_cast<uni_char*>(text);
}

bool StyleStringDecl::Equals(const StyleDecl* other) const noexcept {
  if (!other || other->GetKind() != STYLE_DECL_STRING) return false;
  const StyleStringDecl* that = static_cast<const StyleStringDecl*>(other);
  if (that->StringKind() != StringKind()) return false;
  // A missing string equals only another missing one, not an empty string.
  if (!string_ || !that->string_) return !string_ && !that->string_;
  return UniStrEquals(string_, that->string_);
}

// StyleNumberDecl

StyleNumberDecl::StyleNumberDecl(int32_t property, float number, uint32_t unit) noexcept
    : StyleDecl(property, 0), number_(number) {
  SetField(unit);
}

// The numbers are compared exactly and units are not converted, so the same length in two units is
// unequal.
bool StyleNumberDecl::Equals(const StyleDecl* other) const noexcept {
  return other && other->GetKind() == STYLE_DECL_NUMBER && other->GetNumber(0) == number_ &&
         other->GetUnit(0) == GetUnit(0);
}

// StyleNumberPairDecl

StyleNumberPairDecl::StyleNumberPairDecl(int32_t property, float number1, float number2, uint32_t unit1,
                                         uint32_t unit2) noexcept
    : StyleDecl(property, 0), numbers_{number1, number2}, unit2_(unit2) {
  SetField(unit1);
}

float StyleNumberPairDecl::GetNumber(int32_t index) const noexcept {
  return index == 0 ? numbers_[0] : index == 1 ? numbers_[1] : 0;
}

int32_t StyleNumberPairDecl::GetUnit(int32_t index) const noexcept {
  // Bit 0x100 is set on reading, so a unit stored as 3 reads as 259 and one stored as 259 stays
  // 259. The second unit is cut to 16 bits first.
  if (index == 0) return static_cast<int32_t>(Field() | 0x100);
  if (index == 1) return static_cast<int32_t>((unit2_ & 0xFFFF) | 0x100);
  return static_cast<int32_t>(CSS_VALUE_NUMBER);
}

bool StyleNumberPairDecl::Equals(const StyleDecl* other) const noexcept {
  if (!other || other->GetKind() != STYLE_DECL_NUMBER_PAIR) return false;
  for (int32_t i = 0; i < 2; ++i) {
    if (other->GetNumber(i) != numbers_[i] || other->GetUnit(i) != GetUnit(i)) return false;
  }
  return true;
}

// StyleArrayDecl

StyleArrayDecl::StyleArrayDecl(int32_t property, int32_t count) noexcept : StyleDecl(property, 0) {
  // The count is in place before there are items, so SetValues has to follow before an item is
  // read. Destroying the object in between is fine, as FreeItems stops at a null array.
  SetField(static_cast<uint32_t>(ClampCount(count)));
}

StyleArrayDecl::~StyleArrayDecl() { FreeItems(); }

void StyleArrayDecl::FreeItems() noexcept {
  if (!items_) return;
  if (owns_strings_) {
    // Uses the count of the old items, which is why SetValues stores the new one only after this
    // has run.
    for (int32_t i = 0; i < static_cast<int32_t>(Field()); ++i) {
      if (StyleItemHoldsText(items_[i].type)) FreeCounted(items_[i].text);
    }
  }
  // Sized by allocated_ and not by the field: an adopted array may be longer than the clamped
  // count, and its full size has to leave the budget.
  FreeAccounted(items_, static_cast<size_t>(allocated_) * sizeof(StyleArrayItem));
  items_ = nullptr;
  allocated_ = 0;
  owns_strings_ = 0;
}

Status StyleArrayDecl::SetValues(StyleArrayItem* items, int32_t count, bool copy) noexcept {
  if (!items) count = 0;
  // Without copy the array itself is adopted and later given to FreeAccounted, so it must be
  // counted memory from the core allocator. The texts in it are not freed by this object, as
  // owns_strings_ stays 0. With a count of 0 or less nothing is adopted.
  if (!copy) {
    FreeItems();
    items_ = count > 0 ? items : nullptr;
    allocated_ = count > 0 ? count : 0;
    SetField(static_cast<uint32_t>(ClampCount(count)));
    return STATUS_OK;
  }
  count = ClampCount(count);
  StyleArrayItem* copied = nullptr;
  if (count > 0) {
    copied = static_cast<StyleArrayItem*>(AllocAccounted(static_cast<size_t>(count) * sizeof(StyleArrayItem)));
    if (!copied) return STATUS_NO_MEMORY;
    std::memcpy(copied, items, static_cast<size_t>(count) * sizeof(StyleArrayItem));
    for (int32_t i = 0; i < count; ++i) {
      // The memcpy also copied the text pointers, so each non-null one is replaced by a duplicate;
      // otherwise two arrays would refer to one string.
      if (!StyleItemHoldsText(copied[i].type) || !items[i].text) continue;
      copied[i].text = CopyCounted(items[i].text, UniStrLen(items[i].text));
      if (!copied[i].text) {
        // Only the items before i have texts of their own; those after it still point to the
        // source's strings. A failure at index 2 frees the texts of items 0 and 1.
        for (int32_t j = 0; j < i; ++j) {
          if (StyleItemHoldsText(copied[j].type)) FreeCounted(copied[j].text);
        }
        FreeAccounted(copied, static_cast<size_t>(count) * sizeof(StyleArrayItem));
        return STATUS_NO_MEMORY;
      }
    }
  }
  // Done once the copy is complete, so a failure keeps the old items and the source may even be
  // this declaration's own array.
  FreeItems();
  items_ = copied;
  allocated_ = count;
  owns_strings_ = 1;
  SetField(static_cast<uint32_t>(count));
  return STATUS_OK;
}

// With copy false the only failure is that of allocating the object, and the items then remain the
// caller's.
StyleArrayDecl* StyleArrayDecl::Create(int32_t property, StyleArrayItem* items, int32_t count, bool copy) noexcept {
  StyleArrayDecl* decl = new (std::nothrow) StyleArrayDecl(property, count);
  if (decl && decl->SetValues(items, count, copy).IsError()) {
    delete decl;
    return nullptr;
  }
  return decl;
}

float StyleArrayDecl::GetNumber(int32_t index) const noexcept {
  if (index < 0 || index >= GetCount()) return 0;
  const StyleArrayItem& item = items_[index];
  // The item's type decides which member is read. Integers are converted to float, which is exact
  // up to 16,777,216 and may round beyond that.
  if (StyleItemHoldsNumber(item.type)) return item.number;
  if (StyleItemHoldsText(item.type)) return 0;
  return static_cast<float>(item.integer);
}

int32_t StyleArrayDecl::GetUnit(int32_t index) const noexcept {
  if (index < 0 || index >= GetCount()) return static_cast<int32_t>(CSS_VALUE_NUMBER);
  return items_[index].type;
}

// StyleFourNumberDecl

StyleFourNumberDecl::StyleFourNumberDecl(int32_t property) noexcept : StyleDecl(property, 0) {}

// An index outside 0 to 3 is ignored, and the unit is cut to 16 bits.
void StyleFourNumberDecl::SetValue(int32_t index, float number, uint32_t unit) noexcept {
  if (index < 0 || index > 3) return;
  numbers_[index] = number;
  units_[index] = static_cast<uint16_t>(unit);
}

float StyleFourNumberDecl::GetNumber(int32_t index) const noexcept {
  return index >= 0 && index <= 3 ? numbers_[index] : 0;
}

int32_t StyleFourNumberDecl::GetUnit(int32_t index) const noexcept {
  // Units come back as they were stored, without the 0x100 bit that the number pair adds.
  return index >= 0 && index <= 3 ? units_[index] : static_cast<int32_t>(CSS_VALUE_NUMBER);
}

bool StyleFourNumberDecl::Equals(const StyleDecl* other) const noexcept {
  if (!other || other->GetKind() != STYLE_DECL_FOUR_NUMBERS) return false;
  for (int32_t i = 0; i < 4; ++i) {
    if (other->GetNumber(i) != numbers_[i] || other->GetUnit(i) != units_[i]) return false;
  }
  return true;
}

// StyleColorKeywordDecl

StyleColorKeywordDecl::StyleColorKeywordDecl(int32_t property, uint32_t value) noexcept
    : StyleDecl(property, 0), value_(value) {}

// Compares the stored values alone, so a colour keyword never equals a plain keyword declaration.
bool StyleColorKeywordDecl::Equals(const StyleDecl* other) const noexcept {
  return other && other->GetKind() == STYLE_DECL_COLOR_KEYWORD && other->GetValue() == GetValue();
}
