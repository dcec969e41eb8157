/*
 * Builds the fixed set of declarations that stand for element defaults and presentational
 * attributes. The constructor walks the kSlots table once, makes a declaration of the row's kind
 * in typed storage and notes its address in decls_, so that a slot number leads straight to it.
 * Callers take the shared pool, rewrite a slot's value and pass the pointer on. The row order
 * here, the slot numbers and the array sizes in the header have to agree.
 */
#include "core/layout/cascade/presentational_decl_pool.h"

#include "core/style/names/css_names.h"

PoolKeywordDecl::PoolKeywordDecl(int32_t property, int32_t code) noexcept
    : StyleDecl(property, code) {
  AddFlags(STYLE_DECL_BUILT_IN);
}

PoolLongDecl::PoolLongDecl(int32_t property, int32_t value) noexcept
    : StyleDecl(property, 0), value_(value) {
  AddFlags(STYLE_DECL_BUILT_IN);
}

// Compares kind and value; the property id takes no part. A null other counts as unequal.
bool PoolLongDecl::Equals(const StyleDecl* other) const noexcept {
  return other && other->GetKind() == STYLE_DECL_LONG && other->GetValue() == value_;
}

// The unit travels in the base class's code field, from which GetUnit reads it back. GetCode is
// overridden to return 0, so the unit does not show up as a keyword code.
PoolNumberDecl::PoolNumberDecl(int32_t property, float number, uint32_t unit) noexcept
    : StyleDecl(property, static_cast<int32_t>(unit)), number_(number) {
  AddFlags(STYLE_DECL_BUILT_IN);
}

bool PoolNumberDecl::Equals(const StyleDecl* other) const noexcept {
  return other && other->GetKind() == STYLE_DECL_NUMBER && other->GetNumber(0) == number_ &&
         other->GetUnit(0) == GetUnit(0);
}

PoolFontFamilyDecl::PoolFontFamilyDecl(int32_t property) noexcept : StyleDecl(property, 0) {
  AddFlags(STYLE_DECL_BUILT_IN);
}

namespace {

enum SlotKind : uint8_t { kKeyword, kLong, kNumber, kString, kFamily };

// One row of the table that fills the pool. The kind decides which later fields count: a keyword
// row uses keyword or code, a long row code, a number row code and unit.
struct SlotSpec {
  const char16_t* property;  // null: the internal id below
  int32_t internal_id;
  SlotKind kind;
  const char16_t* keyword;  // the initial keyword, or null for the code
  int32_t code;             // initial code, long value or number
  uint32_t unit;
};

constexpr uint32_t kPx = CSS_VALUE_PX;
constexpr uint32_t kPlain = CSS_VALUE_NUMBER;

// The row index is the slot number, so a row added or moved here needs the same change in the Slot
// enum. A property may have two rows: margin-left has slot 12 for auto and slot 49 for a length.
constexpr SlotSpec kSlots[PresentationalDeclPool::SLOTS] = {
    {u"display", 0, kKeyword, nullptr, 0, 0},
    {u"list-style-type", 0, kKeyword, nullptr, 0, 0},
    {u"list-style-position", 0, kKeyword, nullptr, 0, 0},
    {u"-wap-marquee-dir", 0, kKeyword, nullptr, 0, 0},
    {u"-wap-marquee-style", 0, kKeyword, nullptr, 0, 0},
    {u"-wap-marquee-loop", 0, kNumber, nullptr, 0, kPlain},
    {u"overflow-x", 0, kKeyword, u"hidden", 0, 0},
    {u"overflow-y", 0, kKeyword, u"hidden", 0, 0},
    {u"white-space", 0, kKeyword, u"normal", 0, 0},
    {u"line-height", 0, kKeyword, u"normal", 0, 0},
    {u"word-spacing", 0, kKeyword, u"normal", 0, 0},
    {u"letter-spacing", 0, kKeyword, u"normal", 0, 0},
    {u"margin-left", 0, kKeyword, u"auto", 0, 0},
    {u"margin-right", 0, kKeyword, u"auto", 0, 0},
    {u"-wap-marquee-loop", 0, kKeyword, u"infinite", 0, 0},
    {u"border-collapse", 0, kKeyword, u"separate", 0, 0},
    {u"vertical-align", 0, kKeyword, nullptr, 0, 0},
    {u"text-decoration", 0, kKeyword, nullptr, 0, 0},
    {u"text-align", 0, kKeyword, nullptr, 0, 0},
    {u"caption-side", 0, kKeyword, u"bottom", 0, 0},
    {u"clear", 0, kKeyword, u"left", 0, 0},
    {u"box-sizing", 0, kKeyword, u"content-box", 0, 0},
    {u"unicode-bidi", 0, kKeyword, u"embed", 0, 0},
    {u"direction", 0, kKeyword, u"ltr", 0, 0},
    {u"height", 0, kNumber, nullptr, 0, kPx},
    {u"width", 0, kNumber, nullptr, 0, kPx},
    {u"border-spacing", 0, kNumber, nullptr, 0, kPx},
    {u"background-image", 0, kString, nullptr, 0, 0},
    {u"background-attachment", 0, kKeyword, u"fixed", 0, 0},
    {u"background-color", 0, kLong, nullptr, -1, 0},
    {u"color", 0, kLong, nullptr, -1, 0},
    {nullptr, STYLE_PROPERTY_SCRIPT_FAMILY, kLong, nullptr, 8, 0},
    {u"border-color", 0, kLong, nullptr, -1, 0},
    {u"border-left-style", 0, kKeyword, u"none", 0, 0},
    {u"border-right-style", 0, kKeyword, u"none", 0, 0},
    {u"border-top-style", 0, kKeyword, u"none", 0, 0},
    {u"border-bottom-style", 0, kKeyword, u"none", 0, 0},
    {u"border-left-width", 0, kNumber, nullptr, 0, kPx},
    {u"border-right-width", 0, kNumber, nullptr, 0, kPx},
    {u"border-top-width", 0, kNumber, nullptr, 0, kPx},
    {u"border-bottom-width", 0, kNumber, nullptr, 0, kPx},
    {u"float", 0, kKeyword, nullptr, PRESENTATIONAL_FLOAT_LEFT, 0},
    {nullptr, STYLE_PROPERTY_INTERNAL_COLOR, kLong, nullptr, -1, 0},
    {u"font-style", 0, kKeyword, u"normal", 0, 0},
    {u"font-size", 0, kNumber, nullptr, 0, kPx},
    {u"font-weight", 0, kNumber, nullptr, 4, kPlain},
    {u"font-family", 0, kFamily, nullptr, 0, 0},
    {nullptr, STYLE_PROPERTY_TABLE_RULES, kKeyword, nullptr, 0, 0},
    {u"text-transform", 0, kKeyword, u"none", 0, 0},
    {u"margin-left", 0, kNumber, nullptr, 0, kPx},
    {u"margin-right", 0, kNumber, nullptr, 0, kPx},
    {u"margin-top", 0, kNumber, nullptr, 0, kPx},
    {u"margin-bottom", 0, kNumber, nullptr, 0, kPx},
    {u"padding-left", 0, kNumber, nullptr, 0, kPx},
    {u"padding-right", 0, kNumber, nullptr, 0, kPx},
    {u"padding-top", 0, kNumber, nullptr, 0, kPx},
    {u"padding-bottom", 0, kNumber, nullptr, 0, kPx},
};

// Properties without a CSS name, such as the table rules, carry their id in the row itself.
int32_t PropertyOf(const SlotSpec& spec) {
  return spec.property ? CssLookupPropertyName(spec.property) : spec.internal_id;
}

}  // namespace

PresentationalDeclPool::PresentationalDeclPool() noexcept
    : background_image_(CssLookupPropertyName(u"background-image"), STYLE_STRING_URL, false, true),
      font_family_(CssLookupPropertyName(u"font-family")) {
  background_image_.AddFlags(STYLE_DECL_BUILT_IN);
  const char16_t* const sides[4] = {u"border-left-color", u"border-right-color",
                                    u"border-top-color", u"border-bottom-color"};
  // The side colours have no slot numbers; SideColor reaches them by side, in the order of the
  // names above.
  for (int32_t side = 0; side < 4; ++side) {
    side_colors_[side].emplace(CssLookupPropertyName(sides[side]), 0);
  }
  // Each counter gives the next free place in its kind's array. The table has 32 keyword, 5 long
  // and 18 number rows, exactly the array sizes, and the index is not checked, so a further row
  // needs a larger array.
  int32_t keywords = 0, longs = 0, numbers = 0;
  for (int32_t slot = 0; slot < SLOTS; ++slot) {
    const SlotSpec& spec = kSlots[slot];
    const int32_t property = PropertyOf(spec);
    switch (spec.kind) {
      case kKeyword: {
        // A row without a keyword starts from its code, as float does with
        // PRESENTATIONAL_FLOAT_LEFT.
        const int32_t code = spec.keyword ? CssLookupKeyword(spec.keyword) : spec.code;
        decls_[slot] = &keywords_[keywords++].emplace(property, code);
        break;
      }
      case kLong:
        decls_[slot] = &longs_[longs++].emplace(property, spec.code);
        break;
      case kNumber:
        decls_[slot] =
            &numbers_[numbers++].emplace(property, static_cast<float>(spec.code), spec.unit);
        break;
      case kString:
        decls_[slot] = &background_image_;
        break;
      case kFamily:
        decls_[slot] = &font_family_;
        break;
    }
  }
}

PresentationalDeclPool* PresentationalDeclPool::Shared() noexcept {
  // Built on the first call, so the CSS names have to be available for lookup by then.
  static PresentationalDeclPool pool;
  return &pool;
}
