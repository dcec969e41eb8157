/*
 * Compiles the winning declarations of one element into a short array of packed items and reports
 * what a restyle changed. UpdateStyleProperties drives it: the host collects the winners, a
 * Compiler writes items into the buffer of the cascade pools module, the item pool interns the
 * array, and the classifiers compare it with the element's old one. Length properties have a path
 * of their own, from ReadSlot to one four-side item, to pairs or to single items, depending on how
 * large the numbers are. Some properties become no item and go straight to the host.
 */
#include "core/style/computed/style_item_compiler.h"

#include <cmath>
#include <cstring>

#include "core/base/format/rounding.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/image_references.h"
#include "core/style/computed/style_item_codes.h"
#include "core/style/computed/style_item_pool.h"
#include "core/style/computed/style_item_values.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/names/css_names.h"
#include "core/style/values/css_value_tables.h"
#include "core/url/service/url_module.h"

namespace {

StyleCompilerHost* g_host = nullptr;

// The pixel sizes of xx-small to xx-large without a font registry.
int32_t DefaultSizeForKeyword(int32_t index) noexcept {
  static constexpr int32_t SIZES[7] = {9, 10, 13, 16, 18, 24, 32};
  return SIZES[index < 0 ? 0 : index > 6 ? 6 : index];
}

// The running fonts module's registry, or null.
FontFaceRegistry* ActiveFontRegistry() noexcept {
  FontsModule* fonts = FontsModule::Active();
  return fonts ? fonts->Registry() : nullptr;
}

constexpr int32_t SYSTEM_MENU_KEYWORD = 4135;
constexpr int32_t DIRECTION_UP = 770;
constexpr int32_t DIRECTION_DOWN = 771;

// The codes from caption to status-bar must be contiguous for the range test; the menu keyword
// lies apart and is tested by itself.
bool IsSystemFontKeyword(int32_t code) noexcept {
  return (code >= CSS_KEYWORD_CAPTION && code <= CSS_KEYWORD_STATUS_BAR) ||
         code == SYSTEM_MENU_KEYWORD;
}

// A missing declaration has kind -1, so callers can switch on the kind or compare it without a
// null test. This relies on no real kind being -1.
int32_t KindOf(const StyleDecl* decl) noexcept { return decl ? decl->GetKind() : -1; }
bool IsKeyword(const StyleDecl* decl) noexcept { return KindOf(decl) == STYLE_DECL_KEYWORD; }
int32_t KeywordOf(const StyleDecl* decl) noexcept { return IsKeyword(decl) ? decl->GetCode() : -1; }
bool IsKeyword(const StyleDecl* decl, int32_t keyword) noexcept {
  return KeywordOf(decl) == keyword;
}
// The field code of a keyword declaration, else the field's not-given code.
uint32_t FieldCode(const StyleKeywordField& field, const StyleDecl* decl) noexcept {
  return static_cast<uint32_t>(EncodeStyleKeyword(field, KeywordOf(decl)));
}

// Saturating float to integer conversion (NaN gives 0).
int64_t TruncateNumber(double number) noexcept {
  if (std::isnan(number)) return 0;
  // Converting a double outside the range of int64_t is undefined behaviour, so the limits sit
  // just inside 2^63, which is about 9.22e18.
  if (number >= 9.0e18) return INT64_C(9000000000000000000);
  if (number <= -9.0e18) return -INT64_C(9000000000000000000);
  return static_cast<int64_t>(number);
}
int32_t Clamp(int64_t value, int32_t lowest, int32_t highest) noexcept {
  return value < lowest ? lowest : value > highest ? highest : static_cast<int32_t>(value);
}

// The item buffer being filled; never written past its last slot.
struct ItemWriter {
  // Copies of a writer share the buffer and the count, which is why count is a pointer:
  // EncodeLengthGroup builds a writer of its own and still appends after the caller's items.
  StyleItem* buffer;
  int32_t* count;

  void Add(const StyleItem& item) const noexcept {
    // The buffer holds the most items one element can give and the zeroed
    // slot after them.
    if (*count >= STYLE_ITEM_MAX_COUNT) return;
    buffer[*count] = item;
    ++*count;
    // Keeps a zeroed slot behind the last item. After the 112th item this is slot 112, the last of
    // the 113.
    buffer[*count] = StyleItem();
  }
  void Add(uint8_t type, uint16_t flags, uint32_t value) const noexcept {
    Add(StyleItem::Make(type, flags, value));
  }
  void AddPointer(uint8_t type, uint16_t flags, const void* pointer) const noexcept {
    Add(StyleItem::MakePointer(type, flags, pointer));
  }
};

// Group properties.
bool IsPairClampGroup(int32_t group) noexcept {
  // These groups have no entry in SingleTypes, so ReadSlot squeezes their numbers into the pair
  // range instead of asking for single items.
  return group == STYLE_ITEM_LINE_HEIGHT_VALIGN || group == STYLE_ITEM_OUTLINE_SIZE ||
         group == STYLE_ITEM_BORDER_SPACING || group == STYLE_ITEM_SPACING;
}
// Relies on the margin types being contiguous in StyleItemType, from 13 to 19, the single sides
// included.
bool IsMarginGroup(int32_t group) noexcept {
  return group >= STYLE_ITEM_MARGINS && group <= STYLE_ITEM_MARGIN_RIGHT;
}
// The two single types of a pair group, or 0.
void SingleTypes(int32_t group, uint8_t* first, uint8_t* second) noexcept {
  struct Row {
    int32_t group;
    uint8_t first, second;
  };
  // text-indent has one value and maps to itself without a second type. A group missing here
  // yields two zeros, and PackSingleItems then writes nothing for it.
  static constexpr Row ROWS[] = {
      {STYLE_ITEM_LEFT_RIGHT, STYLE_ITEM_LEFT, STYLE_ITEM_RIGHT},
      {STYLE_ITEM_TOP_BOTTOM, STYLE_ITEM_TOP, STYLE_ITEM_BOTTOM},
      {STYLE_ITEM_MARGIN_TB, STYLE_ITEM_MARGIN_TOP, STYLE_ITEM_MARGIN_BOTTOM},
      {STYLE_ITEM_MARGIN_LR, STYLE_ITEM_MARGIN_LEFT, STYLE_ITEM_MARGIN_RIGHT},
      {STYLE_ITEM_PADDING_TB, STYLE_ITEM_PADDING_TOP, STYLE_ITEM_PADDING_BOTTOM},
      {STYLE_ITEM_PADDING_LR, STYLE_ITEM_PADDING_LEFT, STYLE_ITEM_PADDING_RIGHT},
      {STYLE_ITEM_SIZE, STYLE_ITEM_WIDTH, STYLE_ITEM_HEIGHT},
      {STYLE_ITEM_MIN_SIZE, STYLE_ITEM_MIN_WIDTH, STYLE_ITEM_MIN_HEIGHT},
      {STYLE_ITEM_MAX_SIZE, STYLE_ITEM_MAX_WIDTH, STYLE_ITEM_MAX_HEIGHT},
      {STYLE_ITEM_BACKGROUND_POSITION, STYLE_ITEM_BACKGROUND_X, STYLE_ITEM_BACKGROUND_Y},
      {STYLE_ITEM_BACKGROUND_SIZE, STYLE_ITEM_BACKGROUND_SIZE_X, STYLE_ITEM_BACKGROUND_SIZE_Y},
      {STYLE_ITEM_TEXT_INDENT, STYLE_ITEM_TEXT_INDENT, 0},
  };
  *first = 0;
  *second = 0;
  for (const Row& row : ROWS) {
    if (row.group == group) {
      *first = row.first;
      *second = row.second;
      return;
    }
  }
}

// The number the slot reads from its declaration.
bool SlotNumber(int32_t group, int32_t index, const StyleDecl* decl, double* number,
                int32_t* unit) noexcept {
  // The index matters only where one declaration fills both slots. Elsewhere each slot has a
  // declaration of its own and its first number is read; a border-spacing with a plain number
  // therefore gives the same number twice.
  const int32_t kind = decl->GetKind();
  int32_t at = 0;
  if (group == STYLE_ITEM_BACKGROUND_POSITION || group == STYLE_ITEM_BACKGROUND_SIZE ||
      (group == STYLE_ITEM_BORDER_SPACING && kind == STYLE_DECL_NUMBER_PAIR)) {
    at = index;
  }
  if (kind == STYLE_DECL_NUMBER || kind == STYLE_DECL_NUMBER_PAIR ||
      kind == STYLE_DECL_FOUR_NUMBERS) {
    *number = decl->GetNumber(at);
    *unit = decl->GetUnit(at);
    return true;
  }
  if (kind == STYLE_DECL_ARRAY) {
    // For an array item the answer of GetUnit is tested as the item's value type, which must be
    // one that holds a number. A too short array fails as well, and the slot then stays not given.
    if (decl->GetCount() <= at || !StyleItemHoldsNumber(uint32_t(decl->GetUnit(at)))) return false;
    *number = decl->GetNumber(at);
    *unit = decl->GetUnit(at);
    return true;
  }
  return false;
}

// The keyword of the slot, or -1: a keyword declaration, or an array item
// marked as a keyword.
int32_t SlotKeyword(int32_t group, int32_t index, const StyleDecl* decl) noexcept {
  if (decl->GetKind() == STYLE_DECL_KEYWORD) return decl->GetCode();
  if (decl->GetKind() == STYLE_DECL_ARRAY) {
    const int32_t at =
        (group == STYLE_ITEM_BACKGROUND_POSITION || group == STYLE_ITEM_BACKGROUND_SIZE) ? index
                                                                                         : 0;
    // The keyword sits in the low 16 bits of an identifier item. An array without an entry at this
    // place has no keyword.
    if (at < decl->GetCount() && decl->GetItems()[at].type == CSS_VALUE_IDENT) {
      return static_cast<int32_t>(decl->GetItems()[at].bits & 0xFFFF);
    }
  }
  return -1;
}

// What ReadSlot learns about a whole group. fits stays true while the four-side form can hold each
// slot; needs_single turns true once a slot calls for a single item.
struct GroupState {
  bool fits = true;
  bool needs_single = false;
};

// Turns one slot's declaration into value, unit and flags for the form asked for, four sides when
// count is 4 and else a pair, and notes in state when that form is too small. Keywords become
// markers or small codes and return early; numbers go on to the range checks. Only the declaration
// and quirk_default survive the reset at the top, so EncodePair can read a slot again after the
// four-side pass.
void ReadSlot(int32_t group, int32_t count, int32_t index, StyleLengthSlot* slot,
              GroupState* state) noexcept {
  const bool four = count == 4;
  slot->value = four ? STYLE_QUAD_NOT_GIVEN : STYLE_PAIR_NOT_GIVEN;
  slot->unit = 0;
  slot->hundredths = false;
  slot->keyword = false;
  const StyleDecl* decl = slot->decl;
  if (!decl) return;
  const int32_t keyword = SlotKeyword(group, index, decl);
  if (keyword >= 0) {
    slot->keyword = true;
    switch (keyword) {
      case CSS_KEYWORD_INHERIT:
        // The second value of this group is vertical-align, which has keyword codes of its own. 8
        // is inherit in STYLE_CODES_VERTICAL_ALIGN, and the cases from baseline to text-bottom
        // below follow the same table.
        if (group == STYLE_ITEM_LINE_HEIGHT_VALIGN && index == 1) {
          slot->value = 8;
        } else {
          slot->value = four ? STYLE_QUAD_INHERIT : STYLE_PAIR_INHERIT;
        }
        break;
      case CSS_KEYWORD_AUTO:
        slot->value = four ? STYLE_QUAD_AUTO : STYLE_PAIR_AUTO;
        break;
      case CSS_KEYWORD_NONE:
      case CSS_KEYWORD_NORMAL:
        // Written as the pair marker even for four sides; the test after the switch then sends the
        // group to pairs.
        slot->value = STYLE_PAIR_AUTO;
        break;
      case CSS_KEYWORD_THIN:
        // The border keywords become 1, 3 and 6 under a unit of their own, which keeps them
        // distinct from lengths with the same number.
        slot->value = 1;
        slot->unit = STYLE_UNIT_BORDER_KEYWORD;
        break;
      case CSS_KEYWORD_MEDIUM:
        slot->value = 3;
        slot->unit = STYLE_UNIT_BORDER_KEYWORD;
        break;
      case CSS_KEYWORD_THICK:
        slot->value = 6;
        slot->unit = STYLE_UNIT_BORDER_KEYWORD;
        break;
      case CSS_KEYWORD_BASELINE:
        slot->value = 0;
        break;
      case CSS_KEYWORD_TOP:
        slot->value = 1;
        break;
      case CSS_KEYWORD_BOTTOM:
        slot->value = 2;
        break;
      case CSS_KEYWORD_SUB:
        slot->value = 3;
        break;
      case CSS_KEYWORD_SUPER:
        slot->value = 4;
        break;
      case CSS_KEYWORD_TEXT_TOP:
        slot->value = 5;
        break;
      case CSS_KEYWORD_MIDDLE:
        slot->value = 6;
        break;
      case CSS_KEYWORD_TEXT_BOTTOM:
        slot->value = 7;
        break;
      case CSS_KEYWORD_N_SKIN:
        slot->value = STYLE_PAIR_SKIN;
        break;
      case CSS_KEYWORD_N_CONTENT_SIZE:
        slot->value = STYLE_PAIR_CONTENT_SIZE;
        break;
      default:
        // CSS sets line-height to normal when font names a system font, and normal has the same
        // marker as auto. Other unknown keywords leave the not-given marker in place.
        if (IsSystemFontKeyword(keyword)) slot->value = STYLE_PAIR_AUTO;
        break;
    }
    // The six-bit form has no room for the 12-bit markers.
    if (four && slot->value < STYLE_QUAD_INHERIT) state->fits = false;
    return;
  }
  double number = 0;
  int32_t unit = 0;
  // Without a readable number the slot keeps its not-given marker and unit 0, though it still has
  // a declaration.
  if (!SlotNumber(group, index, decl, &number, &unit)) return;
  if (static_cast<uint32_t>(unit) == CSS_VALUE_BORDER_WIDTH) {
    // thin, medium and thick as the border shorthands store them.
    slot->keyword = true;
    slot->value = TruncateNumber(number);
    slot->unit = STYLE_UNIT_BORDER_KEYWORD;
    return;
  }
  slot->unit = EncodeItemUnit(unit);
  // With hundredths set, value is a hundred times the number.
  const StyleHundredths h = EncodeHundredths(number);
  slot->value = h.value;
  slot->hundredths = h.hundredths;
  if (group == STYLE_ITEM_PADDINGS && slot->value < 0) {
    slot->value = 0;
    slot->hundredths = false;
  }
  // Range.
  if (four) {
    // A side has two bits for its unit, so units above STYLE_UNIT_EX have no place there, and its
    // value must lie in the six-bit range. If either fails, EncodeLengthGroup splits the group
    // into pairs.
    if (slot->unit > STYLE_UNIT_EX || slot->value < STYLE_QUAD_MIN ||
        slot->value > STYLE_QUAD_MAX) {
      state->fits = false;
    }
    // Beyond the pair range single items are needed. Border widths have no single types, so they
    // are cut to the pair range here.
    if (slot->value < STYLE_PAIR_MIN || slot->value > STYLE_PAIR_MAX) {
      if (group == STYLE_ITEM_BORDER_WIDTHS) {
        slot->value = SaturatePair(slot->value);
      } else {
        state->needs_single = true;
      }
    }
    return;
  }
  // This group has no pair form, so it goes to a single item whatever its size.
  if (group == STYLE_ITEM_TEXT_INDENT) state->needs_single = true;
  if (slot->value < STYLE_PAIR_MIN) {
    if (IsPairClampGroup(group)) {
      slot->value = STYLE_PAIR_MIN;
    } else {
      state->needs_single = true;
      slot->value = SaturateSingle(slot->value);
    }
  } else if (slot->value > STYLE_PAIR_MAX) {
    if (IsPairClampGroup(group)) {
      // Dropping the fraction first keeps the size: 25075 hundredths become 250 whole units, where
      // a plain cut would leave only the pair maximum in hundredths.
      if (slot->hundredths) {
        slot->value = slot->value / 100;
        slot->hundredths = false;
      }
      if (slot->value > STYLE_PAIR_MAX) slot->value = STYLE_PAIR_MAX;
    } else {
      state->needs_single = true;
      slot->value = SaturateSingle(slot->value);
    }
  }
}

// Gives the item flags that tell where a margin came from. Declaration flag 0x400 maps to the
// attribute bit and 0x800 to the quirks bit; the caller passes the two bits that belong to the
// value's place in the item. A slot without a declaration adds nothing.
uint16_t MarginDeclFlags(const StyleLengthSlot& slot, uint16_t attribute_bit,
                         uint16_t quirks_bit) {
  if (!slot.decl) return 0;
  // A default sheet's margin stays a style margin, marked as a quirk.
  if (slot.quirk_default) return quirks_bit;
  uint16_t flags = 0;
  if (slot.decl->Flags() & 0x400) flags |= attribute_bit;
  if (slot.decl->Flags() & 0x800) flags |= quirks_bit;
  return flags;
}

// Raises a six-bit marker to the pair form's marker of the same meaning. Other values, such as the
// 3 of a medium border, pass unchanged.
int32_t ToPairMarker(int64_t value) noexcept {
  switch (value) {
    case STYLE_QUAD_NOT_GIVEN:
      return STYLE_PAIR_NOT_GIVEN;
    case STYLE_QUAD_INHERIT:
      return STYLE_PAIR_INHERIT;
    case STYLE_QUAD_AUTO:
      return STYLE_PAIR_AUTO;
    default:
      return static_cast<int32_t>(value);
  }
}

// Translates the pair form's markers to those of the single form and saturates the rest. Not given
// has no entry, because PackSingleItems skips slots without a declaration.
int32_t ToSingleMarker(const StyleLengthSlot& slot) noexcept {
  if (slot.keyword || slot.value < STYLE_PAIR_MIN) {
    switch (slot.value) {
      case STYLE_PAIR_INHERIT:
        return STYLE_SINGLE_INHERIT;
      case STYLE_PAIR_AUTO:
        return STYLE_SINGLE_AUTO;
      case STYLE_PAIR_CONTENT_SIZE:
        return STYLE_SINGLE_CONTENT_SIZE;
      case STYLE_PAIR_SKIN:
        return STYLE_SINGLE_SKIN;
      default:
        break;
    }
  }
  return SaturateSingle(slot.value);
}

// Writes both values as one item. Percent does not go into the unit bits of this form: it moves to
// a flag, one for each value, and the unit becomes 0.
void PackPairItem(int32_t group, const StyleLengthSlot* a, const StyleLengthSlot* b,
                  const ItemWriter& out) noexcept {
  uint16_t flags = 0;
  uint32_t unit_a = a->unit, unit_b = b->unit;
  if (unit_a == STYLE_UNIT_PERCENT) {
    flags |= STYLE_PAIR_FLAG_FIRST_PERCENT;
    unit_a = 0;
  }
  if (unit_b == STYLE_UNIT_PERCENT) {
    flags |= STYLE_PAIR_FLAG_SECOND_PERCENT;
    unit_b = 0;
  }
  if (a->hundredths) flags |= STYLE_PAIR_FLAG_FIRST_HUNDREDTHS;
  if (b->hundredths) flags |= STYLE_PAIR_FLAG_SECOND_HUNDREDTHS;
  if (IsMarginGroup(group)) {
    flags |= MarginDeclFlags(*a, STYLE_MARGIN_FIRST_ATTRIBUTE, STYLE_MARGIN_FIRST_QUIRKS);
    flags |= MarginDeclFlags(*b, STYLE_MARGIN_SECOND_ATTRIBUTE, STYLE_MARGIN_SECOND_QUIRKS);
  }
  // Keywords and empty slots hold their markers.
  const bool a_marker = a->keyword || !a->decl, b_marker = b->keyword || !b->decl;
  // A marker must go in as it is; SaturatePair is for numbers only.
  const int32_t first = a_marker ? static_cast<int32_t>(a->value) : SaturatePair(a->value);
  const int32_t second = b_marker ? static_cast<int32_t>(b->value) : SaturatePair(b->value);
  out.Add(static_cast<uint8_t>(group), flags, PackPair(first, unit_a, second, unit_b));
}

// Writes one item for each slot that has a declaration, so a width without a height gives one
// item. Percent is flagged here as well, but the unit is passed on unchanged.
void PackSingleItems(int32_t group, const StyleLengthSlot* slots, int32_t slot_count,
                     const ItemWriter& out) noexcept {
  uint8_t types[2];
  SingleTypes(group, &types[0], &types[1]);
  for (int32_t i = 0; i < slot_count && i < 2; ++i) {
    const StyleLengthSlot& slot = slots[i];
    if (!slot.decl || !types[i]) continue;
    uint16_t flags = 0;
    if (slot.unit == STYLE_UNIT_PERCENT) flags |= STYLE_SINGLE_FLAG_PERCENT;
    if (slot.hundredths) flags |= STYLE_SINGLE_FLAG_HUNDREDTHS;
    if (IsMarginGroup(group)) {
      // A single item has one value, so it uses the bits of the first value even for a right or
      // bottom margin.
      flags |= MarginDeclFlags(slot, STYLE_MARGIN_FIRST_ATTRIBUTE, STYLE_MARGIN_FIRST_QUIRKS);
    }
    out.Add(types[i], flags, PackSingle(ToSingleMarker(slot), slot.unit));
  }
}

// Packs a two-value group as one pair, or as single items when a value needs the wider form. With
// direct set the slots come already read and converted by the four-side pass and are packed as
// they stand. Otherwise they are read here under the group's own type and with a fresh state, so
// each pair decides for itself.
void EncodePair(const MarkupNode* /*element*/, int32_t group, StyleLengthSlot* slots, bool direct,
                const ItemWriter& out) noexcept {
  GroupState state;
  if (!direct) {
    for (int32_t i = 0; i < 2; ++i) {
      // A missing second value repeats the first in these two groups. The slot gets its null
      // declaration back, by which PackPairItem takes the copied value as it is.
      if (i == 1 && !slots[1].decl &&
          (group == STYLE_ITEM_BACKGROUND_POSITION || group == STYLE_ITEM_BORDER_SPACING)) {
        const StyleDecl* own = slots[1].decl;
        slots[1] = slots[0];
        slots[1].decl = own;
        // The copy repeats the first value; only the first gives a single.
        continue;
      }
      ReadSlot(group, 2, i, &slots[i], &state);
    }
    if (group == STYLE_ITEM_TEXT_INDENT) state.needs_single = true;
  }
  if (state.needs_single) {
    PackSingleItems(group, slots, group == STYLE_ITEM_TEXT_INDENT ? 1 : 2, out);
    return;
  }
  PackPairItem(group, &slots[0], &slots[1], out);
}

}  // namespace

StyleCompilerHost::~StyleCompilerHost() = default;
// -1 means no answer, and UpdateStyleProperties then skips its shrink-to-fit comparison.
int32_t StyleCompilerHost::ContainerShrinkToFit(const MarkupNode*) { return -1; }
bool StyleCompilerHost::IsTableObjectBox(const MarkupNode*) { return false; }
void StyleCompilerHost::ShowSubtree(MarkupNode*) {}
void StyleCompilerHost::WillBeRemoved(MarkupNode*) {}
bool StyleCompilerHost::GetDefaultFont(int32_t, StyleSystemFont*) { return false; }
// Without a registry every family is face 0 and every face usable.
int32_t StyleCompilerHost::GetFontNumberByName(const uni_char* name) {
  FontFaceRegistry* registry = ActiveFontRegistry();
  if (!registry || !name) return 0;
  const size_t length = UniStrLen(name);
  // The registry takes a 32-bit length, so the length of a longer name is cut to INT32_MAX.
  return registry->GetFontNumberByName(
      name, static_cast<int32_t>(length < INT32_MAX ? length : INT32_MAX));
}
int32_t StyleCompilerHost::GetFontNumber(const uni_char* name) {
  FontFaceRegistry* registry = ActiveFontRegistry();
  return registry && name ? registry->GetFontNumber(std::u16string_view(name)) : -1;
}
bool StyleCompilerHost::IsFaceAvailable(int32_t face) {
  FontFaceRegistry* registry = ActiveFontRegistry();
  return registry ? registry->IsFaceAvailable(face) : face >= 0;
}
int32_t StyleCompilerHost::GetSizeForKeyword(int32_t index) { return DefaultSizeForKeyword(index); }
void StyleCompilerHost::SetScrollbarColor(MarkupDocState*, int32_t, uint32_t) {}
void StyleCompilerHost::SetWmlEmptyOk(MarkupNode*, bool) {}
bool StyleCompilerHost::SetWmlFormat(MarkupNode*, uni_char* owned_format) {
  // The text belongs to the callee, so the default has to free it. It answers true because
  // WmlInput treats false as out of memory.
  CoreFree(owned_format);
  return true;
}
void StyleCompilerHost::EnsureWmlInputState(MarkupDocState*) {}
void StyleCompilerHost::SetCurrentLink(MarkupDocState*, const UrlHandle&) {}
void StyleCompilerHost::ApplyLinkSource(MarkupDocState*, MarkupNode*, bool) {}

// The host is kept by address only, so it has to stay alive until another one or null is set.
void SetStyleCompilerHost(StyleCompilerHost* host) noexcept { g_host = host; }
StyleCompilerHost* GetStyleCompilerHost() noexcept { return g_host; }

// Graphics walks this table and writes one item for each declared property in this order. Item
// arrays are shared by content, so changing the order changes the arrays.
const int32_t STYLE_GRAPHIC_PROPERTIES[STYLE_GRAPHIC_PROPERTY_COUNT] = {
    CSS_PROPERTY_FILL,
    CSS_PROPERTY_STROKE,
    CSS_PROPERTY_FILL_OPACITY,
    CSS_PROPERTY_STROKE_OPACITY,
    CSS_PROPERTY_FILL_RULE,
    CSS_PROPERTY_STROKE_DASHOFFSET,
    CSS_PROPERTY_STROKE_DASHARRAY,
    CSS_PROPERTY_STROKE_MITERLIMIT,
    CSS_PROPERTY_STROKE_WIDTH,
    CSS_PROPERTY_STROKE_LINECAP,
    CSS_PROPERTY_STROKE_LINEJOIN,
    CSS_PROPERTY_TEXT_ANCHOR,
    CSS_PROPERTY_STOP_COLOR,
    CSS_PROPERTY_STOP_OPACITY,
    CSS_PROPERTY_FLOOD_COLOR,
    CSS_PROPERTY_FLOOD_OPACITY,
    CSS_PROPERTY_CLIP_RULE,
    CSS_PROPERTY_CLIP_PATH,
    CSS_PROPERTY_LIGHTING_COLOR,
    CSS_PROPERTY_MASK,
    CSS_PROPERTY_ENABLE_BACKGROUND,
    CSS_PROPERTY_FILTER,
    CSS_PROPERTY_POINTER_EVENTS,
    CSS_PROPERTY_ALIGNMENT_BASELINE,
    CSS_PROPERTY_BASELINE_SHIFT,
    CSS_PROPERTY_DOMINANT_BASELINE,
    CSS_PROPERTY_WRITING_MODE,
    CSS_PROPERTY_COLOR_INTERPOLATION,
    CSS_PROPERTY_COLOR_INTERPOLATION_FILTERS,
    CSS_PROPERTY_COLOR_PROFILE,
    CSS_PROPERTY_COLOR_RENDERING,
    CSS_PROPERTY_IMAGE_RENDERING,
    CSS_PROPERTY_MARKER,
    CSS_PROPERTY_MARKER_END,
    CSS_PROPERTY_MARKER_MID,
    CSS_PROPERTY_MARKER_START,
    CSS_PROPERTY_SHAPE_RENDERING,
    CSS_PROPERTY_TEXT_RENDERING,
    CSS_PROPERTY_GLYPH_ORIENTATION_VERTICAL,
    CSS_PROPERTY_GLYPH_ORIENTATION_HORIZONTAL,
    CSS_PROPERTY_KERNING,
    CSS_PROPERTY_VECTOR_EFFECT,
    CSS_PROPERTY_AUDIO_LEVEL,
    CSS_PROPERTY_SOLID_COLOR,
    CSS_PROPERTY_DISPLAY_ALIGN,
    CSS_PROPERTY_SOLID_OPACITY,
    CSS_PROPERTY_VIEWPORT_FILL,
    CSS_PROPERTY_LINE_INCREMENT,
    CSS_PROPERTY_VIEWPORT_FILL_OPACITY,
};

// Reads the simple kinds into a plain value. A null declaration gives the default value, while
// strings, lists and arrays give only their kind. Of a declaration with several numbers only the
// first is read.
StyleDeclValue ReadDeclValue(const StyleDecl* decl) noexcept {
  StyleDeclValue v;
  if (!decl) return v;
  v.kind = decl->GetKind();
  switch (v.kind) {
    case STYLE_DECL_KEYWORD:
      v.code = decl->GetCode();
      break;
    case STYLE_DECL_LONG:
    case STYLE_DECL_COLOR_KEYWORD:
      v.value = decl->GetValue();
      break;
    case STYLE_DECL_NUMBER:
    case STYLE_DECL_NUMBER_PAIR:
    case STYLE_DECL_FOUR_NUMBERS:
      v.number = decl->GetNumber(0);
      v.unit = EncodeItemUnit(decl->GetUnit(0));
      break;
    default:
      break;
  }
  return v;
}

uint32_t EncodeItemUnit(int32_t declaration_unit) noexcept {
  return StyleItemUnitOfDeclarationUnit(declaration_unit);
}

// Reduces a declaration to one colour word; a missing one gives the not-given marker. A colour
// keyword comes back as its raw value without a mark, so Color and Background read that kind
// themselves in order to set STYLE_COLOR_FLAG_UNRESOLVED.
uint32_t EncodeColorWord(const StyleDecl* decl) noexcept {
  switch (KindOf(decl)) {
    case STYLE_DECL_LONG:
    case STYLE_DECL_COLOR_KEYWORD:
      return static_cast<uint32_t>(decl->GetValue());
    case STYLE_DECL_KEYWORD:
      switch (decl->GetCode()) {
        case CSS_KEYWORD_INHERIT:
          return STYLE_COLOR_INHERIT;
        case CSS_KEYWORD_TRANSPARENT:
          return STYLE_COLOR_TRANSPARENT;
        case CSS_KEYWORD_INVERT:
          return STYLE_COLOR_INVERT;
        case CSS_KEYWORD_CURRENTCOLOR:
          return STYLE_COLOR_CURRENT;
        default:
          return STYLE_COLOR_NOT_GIVEN;
      }
    default:
      // Skin colours have no colour of their own here.
      return STYLE_COLOR_NOT_GIVEN;
  }
}

uint32_t EncodeBorderStyle(const StyleDecl* decl) noexcept {
  return FieldCode(STYLE_CODES_BORDER_STYLE, decl);
}

uint32_t EncodeCursor(int32_t keyword) noexcept {
  return static_cast<uint32_t>(EncodeStyleKeyword(STYLE_CODES_CURSOR, keyword));
}

// not_given also chooses the property: 0 means page-break-inside, whose codes are given directly,
// and anything else means the table shared by page-break-before and page-break-after.
uint32_t EncodePageBreak(int32_t keyword, uint32_t not_given) noexcept {
  if (not_given == 0) {
    // page-break-inside: auto and inherit share code 0.
    if (keyword == CSS_KEYWORD_AVOID) return 2;
    if (keyword == CSS_KEYWORD_ALWAYS) return 3;
    return 0;
  }
  const int32_t code = EncodeStyleKeyword(STYLE_CODES_PAGE_BREAK, keyword);
  // A missing declaration arrives as keyword -1 and gives the caller's not-given code.
  return keyword < 0 ? not_given : static_cast<uint32_t>(code);
}

// Sets the field of the page word that belongs to property and leaves the others alone. It accepts
// a null declaration and then writes the field's value for an undeclared property, so Page can run
// it over its whole list.
void EncodePageField(int32_t property, const StyleDecl* decl, uint32_t* page_value) noexcept {
  uint32_t word = *page_value;
  const int32_t keyword = KeywordOf(decl);
  switch (property) {
    case CSS_PROPERTY_PAGE_BREAK_AFTER:
      word = PAGE_BREAK_AFTER.Set(word, EncodePageBreak(keyword, 1));
      break;
    case CSS_PROPERTY_PAGE_BREAK_BEFORE:
      word = PAGE_BREAK_BEFORE.Set(word, EncodePageBreak(keyword, 1));
      break;
    case CSS_PROPERTY_PAGE_BREAK_INSIDE:
      word = PAGE_BREAK_INSIDE.Set(word, EncodePageBreak(keyword, 0));
      break;
    case CSS_PROPERTY_ORPHANS:
    case CSS_PROPERTY_WIDOWS: {
      // Without a usable value the count is 2, the CSS initial value of orphans and widows.
      // Numbers lose their fraction and are held between 0 and 511, which fits nine bits.
      uint32_t count = 2;
      if (keyword == CSS_KEYWORD_INHERIT) {
        count = 1;
      } else if (KindOf(decl) == STYLE_DECL_LONG) {
        count = static_cast<uint32_t>(Clamp(decl->GetValue(), 0, 511));
      } else if (KindOf(decl) == STYLE_DECL_NUMBER) {
        count = static_cast<uint32_t>(Clamp(TruncateNumber(decl->GetNumber(0)), 0, 511));
      }
      word = (property == CSS_PROPERTY_ORPHANS ? PAGE_ORPHANS : PAGE_WIDOWS).Set(word, count);
      break;
    }
    case CSS_PROPERTY_MARKS:
      word = PAGE_MARKS.Set(word, keyword == CSS_KEYWORD_INHERIT ? 0 : 4);
      break;
    case CSS_PROPERTY_PAGE: {
      uint32_t kind = 0;
      if (keyword == CSS_KEYWORD_AUTO) {
        kind = 1;
      } else if (KindOf(decl) == STYLE_DECL_STRING && decl->GetString() && decl->GetString()[0]) {
        // Kind 2 stands for a named page. Page looks for it to decide whether a
        // STYLE_ITEM_PAGE_NAME item has to follow.
        kind = 2;
      }
      word = PAGE_NAME_KIND.Set(word, kind);
      break;
    }
    default:
      break;
  }
  *page_value = word;
}

// inherit and auto have markers of their own, and other keywords give 0. Numbers lose their
// fraction, so 2.9 gives 2, and are held between STYLE_Z_INDEX_LOWEST and INT32_MAX.
uint32_t EncodeZIndex(const StyleDecl* decl) noexcept {
  const int32_t kind = KindOf(decl);
  if (kind == STYLE_DECL_KEYWORD) {
    if (decl->GetCode() == CSS_KEYWORD_INHERIT) return STYLE_Z_INDEX_INHERIT;
    if (decl->GetCode() == CSS_KEYWORD_AUTO) return STYLE_Z_INDEX_AUTO;
    return 0;
  }
  int64_t value = 0;
  if (kind == STYLE_DECL_LONG) {
    value = decl->GetValue();
  } else if (kind == STYLE_DECL_NUMBER) {
    value = TruncateNumber(decl->GetNumber(0));
  }
  return static_cast<uint32_t>(Clamp(value, STYLE_Z_INDEX_LOWEST, INT32_MAX));
}

// Leaves out empty unless a non-empty string resolves against base. Callers therefore test the URL
// alone and need no error code.
void ResolveLinkUrl(UrlHandle* out, const StyleDecl* decl, const MarkupNode*,
                    const UrlHandle& base) noexcept {
  *out = UrlHandle();
  if (KindOf(decl) != STYLE_DECL_STRING || !decl->GetString() || !decl->GetString()[0]) return;
  UrlModule* urls = UrlModule::Current();
  if (!urls) return;
  const uni_char* text = decl->GetString();
  size_t length = 0;
  while (text[length]) ++length;
  if (!urls->Facade()->GetUrlRelative(out, base, std::u16string_view(text, length), false).IsOk()) {
    *out = UrlHandle();
  }
}

// Packs one property group in the smallest form that holds it. Four sides go into one item when
// each value and unit fits; otherwise they are split into a left-right and a top-bottom pair, and
// EncodePair may split a pair again into single items. The slots are changed on the way, and items
// are appended at *item_count without clearing what is there.
void EncodeLengthGroup(const MarkupNode* element, int32_t group, int32_t count,
                       StyleLengthSlot* slots, bool direct, StyleItem* buffer,
                       int32_t* item_count) noexcept {
  const ItemWriter out{buffer, item_count};
  if (count != 4) {
    EncodePair(element, group, slots, direct, out);
    return;
  }
  GroupState state;
  for (int32_t i = 0; i < 4; ++i) ReadSlot(group, 4, i, &slots[i], &state);
  // Both conditions are needed, since either flag of the state can rule out the six-bit form.
  if (state.fits && !state.needs_single) {
    uint32_t word = 0;
    uint16_t flags = 0;
    for (int32_t side = 0; side < 4; ++side) {
      const StyleLengthSlot& slot = slots[side];
      word = PackQuadSide(word, side, static_cast<int32_t>(slot.value), slot.unit & 3);
      if (slot.hundredths) flags |= StyleQuadHundredthsFlag(side);
      if (IsMarginGroup(group)) {
        flags |=
            MarginDeclFlags(slot, StyleQuadAttributeFlag(side), StyleQuadQuirksFlag(side));
      }
    }
    out.Add(static_cast<uint8_t>(group), flags, word);
    return;
  }
  int32_t lr_group, tb_group;
  if (group == STYLE_ITEM_MARGINS) {
    lr_group = STYLE_ITEM_MARGIN_LR;
    tb_group = STYLE_ITEM_MARGIN_TB;
  } else if (group == STYLE_ITEM_PADDINGS) {
    lr_group = STYLE_ITEM_PADDING_LR;
    tb_group = STYLE_ITEM_PADDING_TB;
  } else {
    lr_group = STYLE_ITEM_BORDER_WIDTH_LR;
    tb_group = STYLE_ITEM_BORDER_WIDTH_TB;
  }
  // Undeclared and keyword slots still hold six-bit markers, which the pair form does not know.
  for (int32_t i = 0; i < 4; ++i) {
    if (slots[i].keyword || !slots[i].decl) slots[i].value = ToPairMarker(slots[i].value);
  }
  StyleLengthSlot lr[2] = {slots[STYLE_SIDE_LEFT], slots[STYLE_SIDE_RIGHT]};
  StyleLengthSlot tb[2] = {slots[STYLE_SIDE_TOP], slots[STYLE_SIDE_BOTTOM]};
  // With redo set the pairs read their declarations again under their own group type, and the
  // values converted above are dropped. Without it they are packed directly. A left margin too
  // large for a pair thus turns left and right into single items, while top and bottom can stay
  // one pair.
  const bool redo = state.needs_single;
  // A pair with neither side declared is left out, so a group with only a left and a right value
  // gives no top-bottom item.
  if (lr[0].decl || lr[1].decl) EncodePair(element, lr_group, lr, !redo, out);
  if (tb[0].decl || tb[1].decl) EncodePair(element, tb_group, tb, !redo, out);
}

namespace {

// Everything one compile needs.
struct Compiler {
  MarkupNode* element;
  MarkupDocState* state;
  const StyleWinnerRecord* winners;
  ItemWriter out;
  StyleCompilerHost* host;
  bool quirks;
  // Shrink-to-fit inputs.
  uint32_t display = 20, float_code = 6, position = 0;
  bool width_auto = true, left_auto = true, right_auto = true;
  bool system_font_asked = false, system_font_known = false;
  StyleSystemFont system_font = {};

  const StyleDecl* D(int32_t property) const noexcept { return winners->Declaration(property); }

  // Asks the host once in a compile and keeps the answer, a failure included, so that size,
  // weight, style and variant see the same font. The first keyword asked decides; later calls do
  // not look at theirs.
  const StyleSystemFont* SystemFont(int32_t keyword) noexcept {
    if (!system_font_asked) {
      system_font_asked = true;
      system_font_known = host && host->GetDefaultFont(keyword, &system_font);
    }
    return system_font_known ? &system_font : nullptr;
  }

  bool IsHtmlBody() const noexcept {
    return element->Type() == HTML_ELEMENT_BODY;
  }

  // An undeclared width or offset counts as auto, which is its initial value in CSS.
  static bool IsAuto(const StyleDecl* decl) noexcept {
    return !decl || IsKeyword(decl, CSS_KEYWORD_AUTO);
  }

  // Packs the keyword properties of the box into one word. One declaration is enough to write the
  // item; the fields of the others then hold their not-given codes, on which ClassifyBox relies
  // when it judges an item without a counterpart.
  void Box() noexcept {
    const StyleDecl* align = D(CSS_PROPERTY_TEXT_ALIGN);
    const StyleDecl* decoration = D(CSS_PROPERTY_TEXT_DECORATION);
    const StyleDecl* fl = D(CSS_PROPERTY_FLOAT);
    const StyleDecl* disp = D(CSS_PROPERTY_DISPLAY);
    const StyleDecl* vis = D(CSS_PROPERTY_VISIBILITY);
    const StyleDecl* ws = D(CSS_PROPERTY_WHITE_SPACE);
    const StyleDecl* clear = D(CSS_PROPERTY_CLEAR);
    const StyleDecl* pos = D(CSS_PROPERTY_POSITION);
    const StyleDecl* sizing = D(CSS_PROPERTY_BOX_SIZING);
    // These three are kept in members because ShrinkToFit reads them after the compile.
    display = FieldCode(STYLE_CODES_DISPLAY, disp);
    float_code = FieldCode(STYLE_CODES_FLOAT, fl);
    position = FieldCode(STYLE_CODES_POSITION, pos);
    if (!(align || decoration || fl || disp || vis || ws || clear || pos || sizing)) return;
    uint32_t word = 0;
    if (decoration && IsKeyword(decoration)) {
      const int32_t code = decoration->GetCode();
      // none sets the given bit alone and so differs from an undeclared decoration, which leaves
      // all decoration fields 0. Line keywords carry bits that are stored in another order: 0x10
      // becomes 1, 0x40 becomes 2, 0x20 becomes 4 and 0x80 becomes 8, so 0x50 gives 3.
      if (code == CSS_KEYWORD_NONE) {
        word = BOX_DECORATION_GIVEN.Set(word, 1);
      } else if (code == CSS_KEYWORD_INHERIT) {
        word = BOX_DECORATION_INHERIT.Set(word, 1);
      } else {
        uint32_t lines = 0;
        if (code & 0x10) lines |= 1;
        if (code & 0x20) lines |= 4;
        if (code & 0x40) lines |= 2;
        if (code & 0x80) lines |= 8;
        word = BOX_DECORATION_LINES.Set(word, lines);
        if (lines) word = BOX_DECORATION_GIVEN.Set(word, 1);
      }
    }
    word = BOX_TEXT_ALIGN.Set(word, FieldCode(STYLE_CODES_TEXT_ALIGN, align));
    word = BOX_FLOAT.Set(word, float_code);
    word = BOX_DISPLAY.Set(word, display);
    word = BOX_VISIBILITY.Set(word, FieldCode(STYLE_CODES_VISIBILITY, vis));
    word = BOX_WHITE_SPACE.Set(word, FieldCode(STYLE_CODES_WHITE_SPACE, ws));
    word = BOX_CLEAR.Set(word, FieldCode(STYLE_CODES_CLEAR, clear));
    word = BOX_POSITION.Set(word, position);
    word = BOX_BOX_SIZING.Set(word, FieldCode(STYLE_CODES_BOX_SIZING, sizing));
    const uint16_t flags = (align && (align->Flags() & 0x400)) ? BOX_FLAG_ALIGN_FROM_ATTRIBUTE : 0;
    out.Add(STYLE_ITEM_BOX, flags, word);
  }

  // Packs size, weight, style and variant. The word holds the whole part of the size and its unit;
  // the hundredths, the percent mark and the size keyword go into the item's flags.
  void Font() noexcept {
    const StyleDecl* size = D(CSS_PROPERTY_FONT_SIZE);
    const StyleDecl* weight = D(CSS_PROPERTY_FONT_WEIGHT);
    const StyleDecl* variant = D(CSS_PROPERTY_FONT_VARIANT);
    const StyleDecl* style = D(CSS_PROPERTY_FONT_STYLE);
    if (!(size || weight || variant || style)) return;
    uint32_t word = 0;
    uint16_t flags = 0;
    uint32_t size_value = STYLE_FONT_SIZE_NOT_GIVEN, size_unit = 0;
    if (size) {
      const int32_t kind = size->GetKind();
      if (kind == STYLE_DECL_NUMBER) {
        const double number = size->GetNumber(0);
        const uint32_t unit = EncodeItemUnit(size->GetUnit(0));
        size_value = SaturateFontSize(number);
        double whole = std::isnan(number) ? 0 : std::trunc(number);
        uint32_t hundredths = 0;
        // 12.5 gives whole 12 and hundredths 50. Zero, negative sizes and sizes from the largest
        // value up keep 0 hundredths, and so does NaN, which fails both comparisons.
        if (number > 0 && number < double(STYLE_FONT_SIZE_LARGEST)) {
          const double fraction = (number - whole) * 100;
          hundredths = static_cast<uint32_t>(Clamp(TruncateNumber(fraction), 0, 99));
        }
        flags = static_cast<uint16_t>(FONT_FLAG_SIZE_HUNDREDTHS.Set(flags, hundredths));
        // Percent is a flag in this item and leaves the unit field 0.
        if (unit == STYLE_UNIT_PERCENT) {
          flags |= FONT_FLAG_SIZE_PERCENT;
        } else {
          size_unit = unit;
        }
        if (size->Flags() & 0x400) flags |= FONT_FLAG_SIZE_FROM_ATTRIBUTE;
        // A legacy size step n is the keyword n + 1 (1 is x-small).
        const uint32_t step =
            (size->Flags() & STYLE_DECL_FONT_STEP_MASK) >> STYLE_DECL_FONT_STEP_SHIFT;
        if (step != 0) {
          flags |= FONT_FLAG_SIZE_KEYWORD;
          flags = static_cast<uint16_t>(FONT_FLAG_SIZE_KEYWORD_STEP.Set(flags, step + 1));
        }
      } else if (kind == STYLE_DECL_KEYWORD) {
        const int32_t code = size->GetCode();
        if (code == CSS_KEYWORD_INHERIT) {
          size_value = STYLE_FONT_SIZE_INHERIT;
        } else if (code == CSS_KEYWORD_LARGER) {
          size_value = STYLE_FONT_SIZE_LARGER;
        } else if (code == CSS_KEYWORD_SMALLER) {
          size_value = STYLE_FONT_SIZE_SMALLER;
        } else if (code >= CSS_KEYWORD_XX_SMALL && code <= CSS_KEYWORD_XX_LARGE) {
          const int32_t index = code - CSS_KEYWORD_XX_SMALL;
          // The keyword is turned into pixels now, but its step is kept in the flags as well.
          // medium has index 3, which gives 16 pixels without a host, and is stored as step 4.
          const int32_t px = host ? host->GetSizeForKeyword(index) : DefaultSizeForKeyword(index);
          size_value = SaturateFontSize(px);
          size_unit = STYLE_UNIT_PX;
          flags |= FONT_FLAG_SIZE_KEYWORD;
          flags = static_cast<uint16_t>(
              FONT_FLAG_SIZE_KEYWORD_STEP.Set(flags, static_cast<uint32_t>(index) + 1));
        } else if (IsSystemFontKeyword(code)) {
          // When the host does not know the font, the size stays not given.
          if (const StyleSystemFont* font = SystemFont(code)) {
            size_value = SaturateFontSize(font->pixel_size);
            size_unit = STYLE_UNIT_PX;
          }
        }
      }
    }
    word = FONT_SIZE.Set(word, size_value);
    word = FONT_SIZE_UNIT.Set(word, size_unit);

    // 14 is the not-given code of STYLE_CODES_FONT_WEIGHT.
    uint32_t weight_code = 14;
    if (weight) {
      const int32_t kind = weight->GetKind();
      if (kind == STYLE_DECL_NUMBER || kind == STYLE_DECL_LONG) {
        const int64_t w =
            kind == STYLE_DECL_LONG ? weight->GetValue() : TruncateNumber(weight->GetNumber(0));
        // Numeric weights are in hundreds, and 1 to 9 are the codes the weight table leaves free,
        // so numbers and keywords can share one field.
        weight_code = static_cast<uint32_t>(Clamp(w, 1, 9));
      } else if (kind == STYLE_DECL_KEYWORD) {
        const int32_t code = weight->GetCode();
        if (IsSystemFontKeyword(code)) {
          const StyleSystemFont* font = SystemFont(code);
          // A system font's weight outside 1 to 9 is ignored, and the field stays not given.
          if (font && font->weight >= 1 && font->weight <= 9) weight_code = uint32_t(font->weight);
        } else {
          weight_code = FieldCode(STYLE_CODES_FONT_WEIGHT, weight);
        }
      }
    }
    word = FONT_WEIGHT.Set(word, weight_code);

    // 4 is the not-given code here and 3 is the one for the variant below. For a system font, code
    // 1 is normal and 2 is italic or small-caps; if the host does not know the font, normal is
    // taken.
    uint32_t style_code = 4;
    if (IsKeyword(style)) {
      const int32_t code = style->GetCode();
      if (IsSystemFontKeyword(code)) {
        const StyleSystemFont* font = SystemFont(code);
        style_code = font && font->italic ? 2 : 1;
      } else {
        style_code = FieldCode(STYLE_CODES_FONT_STYLE, style);
      }
    }
    word = FONT_STYLE.Set(word, style_code);

    uint32_t variant_code = 3;
    if (IsKeyword(variant)) {
      const int32_t code = variant->GetCode();
      if (IsSystemFontKeyword(code)) {
        const StyleSystemFont* font = SystemFont(code);
        variant_code = font && font->small_caps ? 2 : 1;
      } else {
        variant_code = FieldCode(STYLE_CODES_FONT_VARIANT, variant);
      }
    }
    word = FONT_VARIANT.Set(word, variant_code);
    out.Add(STYLE_ITEM_FONT, flags, word);
  }

  // Resolves the family list to its first usable face at compile time, so the item carries one
  // face number and not the list. When no family is usable an item is still written, with
  // STYLE_FONT_FACE_UNUSABLE.
  void FontFace() noexcept {
    const StyleDecl* family = D(CSS_PROPERTY_FONT_FAMILY);
    if (!family) return;
    uint32_t face = STYLE_FONT_FACE_UNUSABLE;
    uint16_t flags = 0;
    if (family->GetKind() == STYLE_DECL_SHORT_LIST) {
      const int16_t* entries = family->GetShortList();
      // The flag is for monospace alone; a second family beside it leaves the flag unset.
      if (entries && family->GetCount() == 1 &&
          static_cast<uint16_t>(entries[0]) == (0x8000 | CSS_KEYWORD_MONOSPACE))
        flags = FONT_FACE_FLAG_MONOSPACE_ALONE;
      for (int32_t i = 0; entries && i < family->GetCount(); ++i) {
        const uint16_t entry = static_cast<uint16_t>(entries[i]);
        int32_t number;
        // The top bit marks a generic family, whose keyword is in the lower 15 bits and is looked
        // up by name. Without that bit the entry is already a face number.
        if (entry & 0x8000) {
          const uni_char* name = CssGetKeywordName(entry & 0x7FFF);
          if (!name) continue;
          number = host ? host->GetFontNumberByName(name) : 0;
        } else {
          number = entry;
        }
        // The first entry that passes ends the search, so the order of the list is the order of
        // preference.
        if (number >= 0 && (host ? host->IsFaceAvailable(number) : true)) {
          face = static_cast<uint32_t>(number);
          break;
        }
      }
    } else if (IsKeyword(family, CSS_KEYWORD_INHERIT)) {
      face = STYLE_FONT_FACE_INHERIT;
    } else if (IsKeyword(family)) {
      StyleSystemFont font;
      if (host && host->GetDefaultFont(family->GetCode(), &font) && font.face_name) {
        const int32_t number = host->GetFontNumber(font.face_name);
        if (number >= 0) face = static_cast<uint32_t>(number);
      }
    }
    out.Add(STYLE_ITEM_FONT_FACE, flags, face);
  }

  // Scales opacity to 0 to 255 and cuts off the fraction: 0.5 gives 127.5 and so 127. Values above
  // 1 give 255, while zero, negative numbers and NaN give 0. Keywords other than inherit write no
  // item.
  void Alpha() noexcept {
    const StyleDecl* opacity = D(CSS_PROPERTY_OPACITY);
    if (!opacity) return;
    if (opacity->GetKind() == STYLE_DECL_NUMBER) {
      const float scaled = static_cast<float>(double(opacity->GetNumber(0)) * 255.0);
      uint32_t value = 0;
      if (scaled > 255) {
        value = 255;
      } else if (scaled > 0) {
        value = static_cast<uint32_t>(scaled);
      }
      out.Add(STYLE_ITEM_ALPHA, 0, value);
    } else if (IsKeyword(opacity, CSS_KEYWORD_INHERIT)) {
      out.Add(STYLE_ITEM_ALPHA, 0, STYLE_ALPHA_INHERIT);
    }
  }

  // Reads two properties into one pair group. With neither declared no item is made; with one
  // declared the other slot goes in as not given.
  void Group(int32_t group, int32_t p0, int32_t p1) noexcept {
    StyleLengthSlot slots[2];
    slots[0].decl = D(p0);
    slots[1].decl = D(p1);
    if (!slots[0].decl && !slots[1].decl) return;
    EncodeLengthGroup(element, group, 2, slots, false, out.buffer, out.count);
  }

  // Fills the slots as left, top, right, bottom. EncodeLengthGroup picks them by the STYLE_SIDE
  // indexes, so the two orders have to agree.
  void Group4(int32_t group, int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept {
    StyleLengthSlot slots[4];
    slots[0].decl = D(left);
    slots[1].decl = D(top);
    slots[2].decl = D(right);
    slots[3].decl = D(bottom);
    if (!slots[0].decl && !slots[1].decl && !slots[2].decl && !slots[3].decl) return;
    // In quirks mode margins from the default sheet are marked, except on the body element.
    // MarginDeclFlags turns the mark into the quirks bit of the item.
    if (group == STYLE_ITEM_MARGINS && quirks && !IsHtmlBody()) {
      for (StyleLengthSlot& slot : slots) {
        slot.quirk_default = slot.decl && (slot.decl->Flags() & STYLE_DECL_DEFAULT_MARGIN);
      }
    }
    EncodeLengthGroup(element, group, 4, slots, false, out.buffer, out.count);
  }

  // Four sides with the same colour and style become one STYLE_ITEM_BORDER_ALL. Otherwise each
  // side with a colour or style declaration gets an item of its own type, and an undeclared side
  // gets none.
  void Borders() noexcept {
    static constexpr int32_t COLORS[4] = {
        CSS_PROPERTY_BORDER_TOP_COLOR, CSS_PROPERTY_BORDER_LEFT_COLOR,
        CSS_PROPERTY_BORDER_RIGHT_COLOR, CSS_PROPERTY_BORDER_BOTTOM_COLOR};
    static constexpr int32_t STYLES[4] = {
        CSS_PROPERTY_BORDER_TOP_STYLE, CSS_PROPERTY_BORDER_LEFT_STYLE,
        CSS_PROPERTY_BORDER_RIGHT_STYLE, CSS_PROPERTY_BORDER_BOTTOM_STYLE};
    static constexpr uint8_t TYPES[4] = {STYLE_ITEM_BORDER_TOP, STYLE_ITEM_BORDER_LEFT,
                                         STYLE_ITEM_BORDER_RIGHT, STYLE_ITEM_BORDER_BOTTOM};
    bool any = false;
    uint32_t colors[4], styles[4];
    for (int32_t i = 0; i < 4; ++i) {
      const StyleDecl* c = D(COLORS[i]);
      const StyleDecl* s = D(STYLES[i]);
      any = any || c || s;
      colors[i] = c ? EncodeColorWord(c) : STYLE_COLOR_NOT_GIVEN;
      styles[i] = s ? EncodeBorderStyle(s) : STYLE_BORDER_NOT_GIVEN;
    }
    if (!any) return;
    bool same = true;
    // Undeclared sides take part as not given, so a solid border on the top alone does not pass
    // for four equal sides.
    for (int32_t i = 1; i < 4; ++i) same = same && colors[i] == colors[0] && styles[i] == styles[0];
    if (same) {
      out.Add(STYLE_ITEM_BORDER_ALL, 0, PackBorder(colors[0], styles[0]));
      return;
    }
    for (int32_t i = 0; i < 4; ++i) {
      if (D(COLORS[i]) || D(STYLES[i])) out.Add(TYPES[i], 0, PackBorder(colors[i], styles[i]));
    }
  }

  // Width and offset form a length pair, colour and style a border word. Either item can appear
  // without the other.
  void Outline() noexcept {
    Group(STYLE_ITEM_OUTLINE_SIZE, CSS_PROPERTY_OUTLINE_WIDTH, CSS_PROPERTY_OUTLINE_OFFSET);
    const StyleDecl* c = D(CSS_PROPERTY_OUTLINE_COLOR);
    const StyleDecl* s = D(CSS_PROPERTY_OUTLINE_STYLE);
    if (!c && !s) return;
    out.Add(STYLE_ITEM_OUTLINE, 0,
            PackBorder(c ? EncodeColorWord(c) : STYLE_COLOR_NOT_GIVEN,
                       s ? EncodeBorderStyle(s) : STYLE_BORDER_NOT_GIVEN));
  }

  // Writes the cursor item for a keyword and records in the element's state whether it sets a
  // cursor. auto writes no item. inherit writes a flagged one, and inherit_sets_flag tells whether
  // the element still counts as setting a cursor.
  void CursorKeyword(int32_t keyword, bool inherit_sets_flag) noexcept {
    if (keyword == CSS_KEYWORD_AUTO) return;
    if (keyword == CSS_KEYWORD_INHERIT) {
      element->SetState(MarkupNode::STATE_SETS_CURSOR, inherit_sets_flag);
      out.Add(STYLE_ITEM_CURSOR, CURSOR_FLAG_INHERIT, 0);
      return;
    }
    element->SetState(MarkupNode::STATE_SETS_CURSOR, true);
    out.Add(STYLE_ITEM_CURSOR,
            static_cast<uint16_t>(CURSOR_FLAG_CODE.Set(0, EncodeCursor(keyword))), 0);
  }

  void Cursor() noexcept {
    const StyleDecl* cursor = D(CSS_PROPERTY_CURSOR);
    if (!cursor) return;
    if (IsKeyword(cursor)) {
      CursorKeyword(cursor->GetCode(), false);
    } else if (cursor->GetKind() == STYLE_DECL_ARRAY) {
      const int32_t n = cursor->GetCount();
      if (n <= 0) return;
      // Only the last entry counts, which in a CSS cursor list is the closing keyword; the entries
      // before it are passed over.
      const StyleArrayItem& last = cursor->GetItems()[n - 1];
      if (last.type == CSS_VALUE_IDENT)
        CursorKeyword(static_cast<int32_t>(last.bits & 0xFFFF), true);
    } else {
      out.AddPointer(STYLE_ITEM_CURSOR, 0, cursor);
    }
  }

  void BackgroundPosition() noexcept {
    const StyleDecl* pos = D(CSS_PROPERTY_BACKGROUND_POSITION);
    if (!pos) return;
    StyleLengthSlot slots[2];
    slots[0].decl = pos;
    const int32_t kind = pos->GetKind();
    // The second slot gets the declaration only when there is a second value to read. Otherwise it
    // stays null, and EncodePair repeats the first.
    if (kind == STYLE_DECL_NUMBER_PAIR || (kind == STYLE_DECL_ARRAY && pos->GetCount() >= 2)) {
      slots[1].decl = pos;
    }
    EncodeLengthGroup(element, STYLE_ITEM_BACKGROUND_POSITION, 2, slots, false, out.buffer,
                      out.count);
  }

  void Background() noexcept {
    const StyleDecl* color = D(CSS_PROPERTY_BACKGROUND_COLOR);
    const StyleDecl* attachment = D(CSS_PROPERTY_BACKGROUND_ATTACHMENT);
    const StyleDecl* repeat = D(CSS_PROPERTY_BACKGROUND_REPEAT);
    if (!color && !attachment && !repeat) return;
    // Colour, attachment and repeat share one word, so plain colours are cut to 27 bits by the
    // mask 0x7FFFFFF, and not given has a marker made for this word.
    uint32_t c = STYLE_COLOR_BACKGROUND_NOT_GIVEN;
    uint16_t flags = 0;
    switch (KindOf(color)) {
      case STYLE_DECL_LONG:
        c = static_cast<uint32_t>(color->GetValue()) & 0x7FFFFFF;
        break;
      case STYLE_DECL_COLOR_KEYWORD:
        c = static_cast<uint32_t>(color->GetValue()) & 0x7FFFFFF;
        flags |= STYLE_COLOR_FLAG_UNRESOLVED;
        break;
      case STYLE_DECL_KEYWORD:
        switch (color->GetCode()) {
          case CSS_KEYWORD_INHERIT:
            c = STYLE_COLOR_INHERIT;
            break;
          case CSS_KEYWORD_TRANSPARENT:
            c = STYLE_COLOR_TRANSPARENT;
            break;
          case CSS_KEYWORD_CURRENTCOLOR:
            c = STYLE_COLOR_CURRENT;
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
    uint32_t word = BACKGROUND_COLOR.Set(0, c);
    word =
        BACKGROUND_ATTACHMENT.Set(word, FieldCode(STYLE_CODES_BACKGROUND_ATTACHMENT, attachment));
    word = BACKGROUND_REPEAT.Set(word, FieldCode(STYLE_CODES_BACKGROUND_REPEAT, repeat));
    out.Add(STYLE_ITEM_BACKGROUND, flags, word);
  }

  void BackgroundSize() noexcept {
    const StyleDecl* size = D(CSS_PROPERTY_N_BACKGROUND_SIZE);
    if (!size) return;
    StyleLengthSlot slots[2];
    // Both slots name the same declaration; SlotNumber and SlotKeyword pick its entry 0 or 1 by
    // the index of the slot.
    slots[0].decl = size;
    slots[1].decl = size;
    EncodeLengthGroup(element, STYLE_ITEM_BACKGROUND_SIZE, 2, slots, false, out.buffer, out.count);
  }

  void Color() noexcept {
    const StyleDecl* color = D(CSS_PROPERTY_COLOR);
    const bool from_font = !color;
    // The colour of a font element is used only when color itself has no winner. In quirks mode
    // the item is flagged so that the two cases can be told apart later.
    if (!color) color = D(STYLE_PROPERTY_FONT_ELEMENT_COLOR);
    if (!color) return;
    uint16_t flags = (from_font && quirks) ? COLOR_FLAG_FONT_ELEMENT_QUIRKS : 0;
    switch (color->GetKind()) {
      case STYLE_DECL_LONG:
        out.Add(STYLE_ITEM_COLOR, flags, static_cast<uint32_t>(color->GetValue()));
        break;
      case STYLE_DECL_COLOR_KEYWORD:
        out.Add(STYLE_ITEM_COLOR, flags | STYLE_COLOR_FLAG_UNRESOLVED,
                static_cast<uint32_t>(color->GetValue()));
        break;
      case STYLE_DECL_KEYWORD:
        // Keywords other than inherit write nothing, which leaves the element without a colour
        // item.
        if (color->GetCode() == CSS_KEYWORD_INHERIT)
          out.Add(STYLE_ITEM_COLOR, flags, STYLE_COLOR_INHERIT);
        break;
      case STYLE_DECL_STRING:
        out.Add(STYLE_ITEM_COLOR, flags, EncodeColorWord(color));
        break;
      default:
        break;
    }
  }

  // Gathers text, list, table and overflow keywords in one word. As in Box, one declaration is
  // enough to write the item, and undeclared fields get their not-given codes, which
  // ClassifyTextTable compares against.
  void TextTable() noexcept {
    const StyleDecl* transform = D(CSS_PROPERTY_TEXT_TRANSFORM);
    const StyleDecl* layout = D(CSS_PROPERTY_TABLE_LAYOUT);
    const StyleDecl* caption = D(CSS_PROPERTY_CAPTION_SIDE);
    const StyleDecl* collapse = D(CSS_PROPERTY_BORDER_COLLAPSE);
    const StyleDecl* empty = D(CSS_PROPERTY_EMPTY_CELLS);
    const StyleDecl* direction = D(CSS_PROPERTY_DIRECTION);
    const StyleDecl* bidi = D(CSS_PROPERTY_UNICODE_BIDI);
    const StyleDecl* list_position = D(CSS_PROPERTY_LIST_STYLE_POSITION);
    const StyleDecl* list_type = D(CSS_PROPERTY_LIST_STYLE_TYPE);
    const StyleDecl* overflow_text = D(CSS_PROPERTY_N_TEXT_OVERFLOW);
    const StyleDecl* background_size = D(CSS_PROPERTY_N_BACKGROUND_SIZE);
    const StyleDecl* overflow_x = D(CSS_PROPERTY_OVERFLOW_X);
    const StyleDecl* overflow_y = D(CSS_PROPERTY_OVERFLOW_Y);
    if (!(transform || layout || caption || collapse || empty || direction || bidi ||
          list_position || list_type || overflow_text || background_size || overflow_x ||
          overflow_y)) {
      return;
    }
    uint32_t word = TEXT_TRANSFORM.Set(0, FieldCode(STYLE_CODES_TEXT_TRANSFORM, transform));
    word = TEXT_TABLE_LAYOUT.Set(word, FieldCode(STYLE_CODES_TABLE_LAYOUT, layout));
    word = TEXT_CAPTION_SIDE.Set(word, FieldCode(STYLE_CODES_CAPTION_SIDE, caption));
    word = TEXT_BORDER_COLLAPSE.Set(word, FieldCode(STYLE_CODES_BORDER_COLLAPSE, collapse));
    word = TEXT_EMPTY_CELLS.Set(word, FieldCode(STYLE_CODES_EMPTY_CELLS, empty));
    word = TEXT_DIRECTION.Set(word, FieldCode(STYLE_CODES_DIRECTION, direction));
    word = TEXT_UNICODE_BIDI.Set(word, FieldCode(STYLE_CODES_UNICODE_BIDI, bidi));
    word = TEXT_LIST_POSITION.Set(word, FieldCode(STYLE_CODES_LIST_POSITION, list_position));
    word = TEXT_LIST_TYPE.Set(word, FieldCode(STYLE_CODES_LIST_TYPE, list_type));
    word = TEXT_OVERFLOW_ELLIPSIS.Set(word, IsKeyword(overflow_text, CSS_KEYWORD_ELLIPSIS) ? 1 : 0);
    // An array of exactly three entries sets this bit. The sizes themselves are packed by
    // BackgroundSize into items of their own.
    const bool three =
        KindOf(background_size) == STYLE_DECL_ARRAY && background_size->GetCount() == 3;
    word = TEXT_BACKGROUND_SIZE_LIST.Set(word, three ? 1 : 0);
    word = TEXT_OVERFLOW_X.Set(word, FieldCode(STYLE_CODES_OVERFLOW, overflow_x));
    word = TEXT_OVERFLOW_Y.Set(word, FieldCode(STYLE_CODES_OVERFLOW, overflow_y));
    out.Add(STYLE_ITEM_TEXT_TABLE, 0, word);
  }

  void BorderSpacing() noexcept {
    const StyleDecl* spacing = D(CSS_PROPERTY_BORDER_SPACING);
    if (!spacing) return;
    StyleLengthSlot slots[2];
    slots[0].decl = spacing;
    const int32_t kind = spacing->GetKind();
    // With a plain number both slots read number 0, and with a pair each reads its own. Other
    // kinds fill only the first slot, which EncodePair then repeats.
    if (kind == STYLE_DECL_NUMBER || kind == STYLE_DECL_NUMBER_PAIR) slots[1].decl = spacing;
    EncodeLengthGroup(element, STYLE_ITEM_BORDER_SPACING, 2, slots, false, out.buffer, out.count);
  }

  void TextIndent() noexcept {
    const StyleDecl* indent = D(CSS_PROPERTY_TEXT_INDENT);
    // Anything but a plain number, inherit included, gives no item.
    if (KindOf(indent) != STYLE_DECL_NUMBER) return;
    StyleLengthSlot slots[2];
    slots[0].decl = indent;
    EncodeLengthGroup(element, STYLE_ITEM_TEXT_INDENT, 2, slots, false, out.buffer, out.count);
  }

  void ZIndex() noexcept {
    const StyleDecl* z = D(CSS_PROPERTY_Z_INDEX);
    if (z) out.Add(STYLE_ITEM_Z_INDEX, 0, EncodeZIndex(z));
  }

  // A non-keyword value is stored by pointer and inherit as a flag. The remaining keywords, auto
  // among them, give no item.
  void Clip() noexcept {
    const StyleDecl* clip = D(CSS_PROPERTY_CLIP);
    if (!clip) return;
    if (!IsKeyword(clip)) {
      out.AddPointer(STYLE_ITEM_CLIP, 0, clip);
    } else if (clip->GetCode() == CSS_KEYWORD_INHERIT) {
      out.Add(STYLE_ITEM_CLIP, DECL_ITEM_FLAG_INHERIT, 0);
    }
  }

  // Types that hold the declaration: a non-keyword value, and when
  // none_too the keyword none; inherit flags when inherit_flag.
  void DeclItem(uint8_t type, int32_t property, bool none_too, bool inherit_flag) noexcept {
    const StyleDecl* decl = D(property);
    if (!decl) return;
    if (!IsKeyword(decl) || (none_too && decl->GetCode() == CSS_KEYWORD_NONE)) {
      out.AddPointer(type, 0, decl);
    } else if (inherit_flag && decl->GetCode() == CSS_KEYWORD_INHERIT) {
      out.Add(type, DECL_ITEM_FLAG_INHERIT, 0);
    }
  }

  void TextShadow() noexcept {
    const StyleDecl* shadow = D(CSS_PROPERTY_TEXT_SHADOW);
    if (!shadow) return;
    // Unlike DeclItem, this stores the declaration for keywords too, with the flag added for
    // inherit.
    out.AddPointer(STYLE_ITEM_TEXT_SHADOW,
                   IsKeyword(shadow, CSS_KEYWORD_INHERIT) ? DECL_ITEM_FLAG_INHERIT : 0, shadow);
  }

  static uintptr_t ImageWord(const StyleDecl* decl) noexcept {
    return ImageReferenceWord(decl->GetString(), (decl->Flags() & STYLE_DECL_ORIGIN) != 0);
  }

  // Any declaration writes an item. none leaves its value 0, so it still differs from an
  // undeclared image, which has no item.
  void BackgroundImage() noexcept {
    const StyleDecl* image = D(CSS_PROPERTY_BACKGROUND_IMAGE);
    if (!image) return;
    StyleItem item;
    item.type = STYLE_ITEM_BACKGROUND_IMAGE;
    if (image->GetKind() == STYLE_DECL_STRING) {
      item.value = ImageWord(image);
    } else if (IsKeyword(image, CSS_KEYWORD_INHERIT)) {
      item.flags = BACKGROUND_IMAGE_FLAG_INHERIT;
    }
    out.Add(item);
  }

  void ListImage() noexcept {
    const StyleDecl* image = D(CSS_PROPERTY_LIST_STYLE_IMAGE);
    if (!image) return;
    StyleItem item;
    item.type = STYLE_ITEM_LIST_IMAGE;
    if (image->GetKind() == STYLE_DECL_STRING) {
      // Here only a string or none gives an item; inherit and other values return without one.
      item.value = ImageWord(image);
    } else if (!IsKeyword(image, CSS_KEYWORD_NONE)) {
      return;
    }
    out.Add(item);
  }

  void Nav() noexcept {
    static constexpr int32_t PROPERTIES[4] = {CSS_PROPERTY_NAV_UP, CSS_PROPERTY_NAV_DOWN,
                                              CSS_PROPERTY_NAV_LEFT, CSS_PROPERTY_NAV_RIGHT};
    for (int32_t i = 0; i < 4; ++i) {
      const StyleDecl* nav = D(PROPERTIES[i]);
      if (!nav) continue;
      // Needs the four navigation types to follow one another as up, down, left, right, in the
      // order of PROPERTIES.
      const uint8_t type = static_cast<uint8_t>(STYLE_ITEM_NAV_UP + i);
      if (!IsKeyword(nav)) {
        out.AddPointer(type, 0, nav);
      } else {
        out.Add(
            type,
            nav->GetCode() == CSS_KEYWORD_INHERIT ? DECL_ITEM_FLAG_INHERIT : NAV_FLAG_OTHER_KEYWORD,
            0);
      }
    }
  }

  void Page() noexcept {
    static constexpr int32_t PROPERTIES[] = {CSS_PROPERTY_PAGE_BREAK_AFTER,
                                             CSS_PROPERTY_PAGE_BREAK_BEFORE,
                                             CSS_PROPERTY_PAGE_BREAK_INSIDE,
                                             CSS_PROPERTY_ORPHANS,
                                             CSS_PROPERTY_WIDOWS,
                                             CSS_PROPERTY_MARKS,
                                             CSS_PROPERTY_PAGE};
    // size has no field in the page word; declaring it only makes sure that the item is written.
    bool any = D(CSS_PROPERTY_SIZE) != nullptr;
    for (int32_t property : PROPERTIES) any = any || D(property);
    if (!any) return;
    uint32_t word = 0;
    for (int32_t property : PROPERTIES) EncodePageField(property, D(property), &word);
    out.Add(STYLE_ITEM_PAGE, 0, word);
    // Kind 2 is set only for a non-empty string, so the declaration cannot be null here.
    if (PAGE_NAME_KIND.Get(word) == 2) {
      out.AddPointer(STYLE_ITEM_PAGE_NAME, 0, D(CSS_PROPERTY_PAGE)->GetString());
    }
  }

  void Marquee() noexcept {
    const StyleDecl* style = D(CSS_PROPERTY_WAP_MARQUEE_STYLE);
    const StyleDecl* dir = D(CSS_PROPERTY_WAP_MARQUEE_DIR);
    const StyleDecl* speed = D(CSS_PROPERTY_WAP_MARQUEE_SPEED);
    const StyleDecl* loop = D(CSS_PROPERTY_WAP_MARQUEE_LOOP);
    if (!style && !dir && !speed && !loop) return;
    // Packs the four marquee properties; one declaration is enough to write them all. A missing or
    // unlisted keyword takes the last value of its chain, 0 for the direction and 3 for the speed.
    uint32_t word = MARQUEE_STYLE.Set(0, FieldCode(STYLE_CODES_MARQUEE_STYLE, style));
    const int32_t d = KeywordOf(dir);
    word = MARQUEE_DIRECTION.Set(word, d == CSS_KEYWORD_LTR  ? 1
                                       : d == DIRECTION_UP   ? 2
                                       : d == DIRECTION_DOWN ? 3
                                                             : 0);
    const int32_t s = KeywordOf(speed);
    word = MARQUEE_SPEED.Set(word, s == CSS_KEYWORD_SLOW     ? 0
                                   : s == CSS_KEYWORD_NORMAL ? 1
                                   : s == CSS_KEYWORD_FAST   ? 2
                                                             : 3);
    uint32_t count = 1;
    if (IsKeyword(loop, CSS_KEYWORD_INFINITE)) {
      count = STYLE_MARQUEE_LOOP_INFINITE;
    } else if (KindOf(loop) == STYLE_DECL_NUMBER || KindOf(loop) == STYLE_DECL_LONG) {
      const int64_t n =
          KindOf(loop) == STYLE_DECL_LONG ? loop->GetValue() : TruncateNumber(loop->GetNumber(0));
      // A negative count becomes 1, the same as a missing one, while 0 stays 0. Large counts stop
      // at STYLE_MARQUEE_LOOP_LARGEST.
      count = n < 0 ? 1 : static_cast<uint32_t>(Clamp(n, 0, int32_t(STYLE_MARQUEE_LOOP_LARGEST)));
    }
    word = MARQUEE_LOOP.Set(word, count);
    out.Add(STYLE_ITEM_MARQUEE, 0, word);
  }

  // Carries two properties in one item, the baseline in the value and the table rules keyword in
  // the flags. Rules alone leave the value at its not-given marker.
  void TableBaseline() noexcept {
    const StyleDecl* baseline = D(CSS_PROPERTY_N_TABLE_BASELINE);
    const StyleDecl* rules = D(STYLE_PROPERTY_TABLE_RULES);
    if (!baseline && !rules) return;
    uint32_t value = STYLE_TABLE_BASELINE_NOT_GIVEN;
    if (KindOf(baseline) == STYLE_DECL_LONG) {
      value = static_cast<uint32_t>(baseline->GetValue());
    } else if (KindOf(baseline) == STYLE_DECL_NUMBER) {
      value = static_cast<uint32_t>(
          Clamp(TruncateNumber(baseline->GetNumber(0)), INT32_MIN, INT32_MAX));
    } else if (IsKeyword(baseline, CSS_KEYWORD_INHERIT)) {
      value = STYLE_TABLE_BASELINE_INHERIT;
    }
    const uint16_t flags =
        IsKeyword(rules)
            ? static_cast<uint16_t>(TABLE_BASELINE_FLAG_RULES.Set(0, uint32_t(rules->GetCode())))
            : 0;
    out.Add(STYLE_ITEM_TABLE_BASELINE, flags, value);
  }

  void ScriptFamily() noexcept {
    const StyleDecl* family = D(STYLE_PROPERTY_SCRIPT_FAMILY);
    // The kind test has to come first, because the cast below assumes a StyleStringDecl.
    if (KindOf(family) == STYLE_DECL_STRING) {
      out.Add(STYLE_ITEM_SCRIPT_FAMILY, 0,
              static_cast<const StyleStringDecl*>(family)->StringWord());
    } else if (KindOf(family) == STYLE_DECL_LONG) {
      out.Add(STYLE_ITEM_SCRIPT_FAMILY, 0, static_cast<uint32_t>(family->GetValue()));
    }
  }

  void Selection(uint8_t type, int32_t property) noexcept {
    const StyleDecl* decl = D(property);
    if (!decl) return;
    const bool background = type == STYLE_ITEM_SELECTION_BACKGROUND;
    switch (decl->GetKind()) {
      case STYLE_DECL_LONG: {
        uint32_t c = static_cast<uint32_t>(decl->GetValue());
        // A plain background colour is cut to 27 bits as in Background; a text colour is stored
        // whole.
        out.Add(type, 0, background ? c & 0x7FFFFFF : c);
        break;
      }
      case STYLE_DECL_COLOR_KEYWORD:
        out.Add(type, background ? 0 : STYLE_COLOR_FLAG_UNRESOLVED,
                static_cast<uint32_t>(decl->GetValue()));
        break;
      case STYLE_DECL_KEYWORD: {
        const int32_t code = decl->GetCode();
        uint32_t c = 0;
        if (code == CSS_KEYWORD_INHERIT) {
          c = STYLE_COLOR_INHERIT;
        } else if (code == CSS_KEYWORD_TRANSPARENT) {
          c = STYLE_COLOR_TRANSPARENT;
        } else if (background && code == CSS_KEYWORD_CURRENTCOLOR) {
          c = STYLE_COLOR_CURRENT;
        }
        out.Add(type, 0, c);
        break;
      }
      case STYLE_DECL_STRING:
        if (!background) out.Add(type, 0, EncodeColorWord(decl));
        break;
      default:
        break;
    }
  }

  // Keeps what ShrinkToFit needs to know about the width and the horizontal offsets.
  void AutoFlags() noexcept {
    width_auto = IsAuto(D(CSS_PROPERTY_WIDTH));
    left_auto = IsAuto(D(CSS_PROPERTY_LEFT));
    right_auto = IsAuto(D(CSS_PROPERTY_RIGHT));
  }

  // These items all have the same type and are told apart only by the declaration they point to,
  // so one array can hold many of them.
  void Graphics() noexcept {
    for (int32_t property : STYLE_GRAPHIC_PROPERTIES) {
      if (const StyleDecl* decl = D(property)) out.AddPointer(STYLE_ITEM_GRAPHIC, 0, decl);
    }
  }

  // The order of the calls is the order of the items. The pool shares arrays by content, so
  // elements with the same declarations share one array only because the order is fixed.
  void CompileAll() noexcept {
    Box();
    Font();
    FontFace();
    Alpha();
    Group4(STYLE_ITEM_MARGINS, CSS_PROPERTY_MARGIN_LEFT, CSS_PROPERTY_MARGIN_TOP,
           CSS_PROPERTY_MARGIN_RIGHT, CSS_PROPERTY_MARGIN_BOTTOM);
    Group4(STYLE_ITEM_PADDINGS, CSS_PROPERTY_PADDING_LEFT, CSS_PROPERTY_PADDING_TOP,
           CSS_PROPERTY_PADDING_RIGHT, CSS_PROPERTY_PADDING_BOTTOM);
    Group(STYLE_ITEM_LEFT_RIGHT, CSS_PROPERTY_LEFT, CSS_PROPERTY_RIGHT);
    Group(STYLE_ITEM_TOP_BOTTOM, CSS_PROPERTY_TOP, CSS_PROPERTY_BOTTOM);
    Group(STYLE_ITEM_SIZE, CSS_PROPERTY_WIDTH, CSS_PROPERTY_HEIGHT);
    Group(STYLE_ITEM_MIN_SIZE, CSS_PROPERTY_MIN_WIDTH, CSS_PROPERTY_MIN_HEIGHT);
    Group(STYLE_ITEM_MAX_SIZE, CSS_PROPERTY_MAX_WIDTH, CSS_PROPERTY_MAX_HEIGHT);
    AutoFlags();
    Group4(STYLE_ITEM_BORDER_WIDTHS, CSS_PROPERTY_BORDER_LEFT_WIDTH, CSS_PROPERTY_BORDER_TOP_WIDTH,
           CSS_PROPERTY_BORDER_RIGHT_WIDTH, CSS_PROPERTY_BORDER_BOTTOM_WIDTH);
    Borders();
    Outline();
    Cursor();
    BackgroundPosition();
    Background();
    BackgroundSize();
    Color();
    TextTable();
    BorderSpacing();
    TextIndent();
    ZIndex();
    Clip();
    Group(STYLE_ITEM_SPACING, CSS_PROPERTY_WORD_SPACING, CSS_PROPERTY_LETTER_SPACING);
    Group(STYLE_ITEM_LINE_HEIGHT_VALIGN, CSS_PROPERTY_LINE_HEIGHT, CSS_PROPERTY_VERTICAL_ALIGN);
    DeclItem(STYLE_ITEM_CONTENT, CSS_PROPERTY_CONTENT, true, true);
    DeclItem(STYLE_ITEM_COUNTER_INCREMENT, CSS_PROPERTY_COUNTER_INCREMENT, false, true);
    DeclItem(STYLE_ITEM_COUNTER_RESET, CSS_PROPERTY_COUNTER_RESET, false, true);
    DeclItem(STYLE_ITEM_QUOTES, CSS_PROPERTY_QUOTES, true, false);
    TextShadow();
    BackgroundImage();
    ListImage();
    Nav();
    Page();
    Marquee();
    DeclItem(STYLE_ITEM_ACCESSKEY, CSS_PROPERTY_WAP_ACCESSKEY, false, true);
    TableBaseline();
    ScriptFamily();
    Selection(STYLE_ITEM_SELECTION_COLOR, STYLE_PROPERTY_SELECTION_COLOR);
    Selection(STYLE_ITEM_SELECTION_BACKGROUND, STYLE_PROPERTY_SELECTION_BACKGROUND);
    Graphics();
  }

  // Scrollbar colours are no items of the element. They go straight to the host, and only for the
  // body element in quirks mode.
  void Scrollbars() noexcept {
    if (element->Type() != HTML_ELEMENT_BODY || !quirks || !host) return;
    static constexpr int32_t PROPERTIES[STYLE_SCROLLBAR_PART_COUNT] = {
        CSS_PROPERTY_SCROLLBAR_BASE_COLOR,      CSS_PROPERTY_SCROLLBAR_FACE_COLOR,
        CSS_PROPERTY_SCROLLBAR_ARROW_COLOR,     CSS_PROPERTY_SCROLLBAR_TRACK_COLOR,
        CSS_PROPERTY_SCROLLBAR_SHADOW_COLOR,    CSS_PROPERTY_SCROLLBAR_3DLIGHT_COLOR,
        CSS_PROPERTY_SCROLLBAR_HIGHLIGHT_COLOR, CSS_PROPERTY_SCROLLBAR_DARKSHADOW_COLOR};
    // part is both the index in PROPERTIES and the part number given to the host, so the table has
    // to keep the host's order.
    for (int32_t part = 0; part < STYLE_SCROLLBAR_PART_COUNT; ++part) {
      if (const StyleDecl* decl = D(PROPERTIES[part])) {
        host->SetScrollbarColor(state, part, EncodeColorWord(decl));
      }
    }
  }

  // Hands the WAP input properties to the host; neither becomes an item. The required keyword is
  // turned round on the way, since the host is told whether an empty field is accepted: true gives
  // false.
  void WmlInput() noexcept {
    if (!host) return;
    const StyleDecl* required = D(CSS_PROPERTY_WAP_INPUT_REQUIRED);
    if (IsKeyword(required)) {
      if (required->GetCode() == CSS_KEYWORD_TRUE) {
        host->SetWmlEmptyOk(element, false);
      } else if (required->GetCode() == CSS_KEYWORD_FALSE) {
        host->SetWmlEmptyOk(element, true);
      }
      host->EnsureWmlInputState(state);
    }
    const StyleDecl* format = D(CSS_PROPERTY_WAP_INPUT_FORMAT);
    if (KindOf(format) == STYLE_DECL_STRING && format->GetString() && format->GetString()[0]) {
      const uni_char* text = format->GetString();
      size_t length = 0;
      while (text[length]) ++length;
      // The host takes over the text it is given, so it gets a copy with the terminator and not
      // the declaration's own string.
      auto* copy = static_cast<uni_char*>(CoreAlloc((length + 1) * sizeof(uni_char)));
      if (copy) memcpy(copy, text, (length + 1) * sizeof(uni_char));
      // A failed copy and a refusal by the host are both reported as out of memory, and the input
      // state is then not requested.
      if (!copy || !host->SetWmlFormat(element, copy)) {
        if (state) state->SetOutOfMemory();
        return;
      }
      host->EnsureWmlInputState(state);
    }
  }

  // Resolves the link against the document's URL and sets it before the link source is applied.
  // When nothing resolves, no link is set. Source keywords other than next and current do nothing.
  void Links() noexcept {
    if (!host) return;
    const StyleDecl* link = D(CSS_PROPERTY_N_LINK);
    if (link && state) {
      UrlHandle url;
      ResolveLinkUrl(&url, link, element, state->GetDocumentUrl());
      if (!url.IsEmpty()) host->SetCurrentLink(state, url);
    }
    const StyleDecl* source = D(CSS_PROPERTY_N_LINK_SOURCE);
    if (IsKeyword(source, CSS_KEYWORD_NEXT)) {
      host->ApplyLinkSource(state, element, true);
    } else if (IsKeyword(source, CSS_KEYWORD_CURRENT)) {
      host->ApplyLinkSource(state, element, false);
    }
  }

  // Tells whether the compiled style asks for a width taken from the content, judged by the codes
  // that Box and AutoFlags kept. UpdateStyleProperties compares the answer with the host's, so it
  // must run after CompileAll.
  bool ShrinkToFit() const noexcept {
    const int32_t type = element->Type();
    if (width_auto) {
      // The numbers are indexes in STYLE_CODES_DISPLAY, where 19 is inherit.
      if (display == 3 || display == 19) return true;
      // 0 is none and 6 is not given; any other code counts as floating, inherit included.
      if (float_code != 0 && float_code != 6) return true;
      // In CSS a positioned box with both offsets given takes its width from them, so at least one
      // must be auto. Code 3 is fixed.
      if ((position == 2 || position == 3) && (left_auto || right_auto)) return true;
      if (type == HTML_ELEMENT_LEGEND || type == HTML_ELEMENT_BUTTON) return true;
    }
    if (type == HTML_ELEMENT_INPUT || type == HTML_ELEMENT_SELECT ||
        type == HTML_ELEMENT_TEXTAREA) {
      return element->HasState(MarkupNode::STATE_AFTER_RULE | MarkupNode::STATE_BEFORE_RULE);
    }
    return false;
  }
};

// Whole items can be compared as bytes because StyleItem has no holes and its spare fields stay
// zero. Pointer values compare by address, so two declarations with the same content count as
// different.
bool ItemsEqual(const StyleItem& a, const StyleItem& b) noexcept {
  return memcmp(&a, &b, sizeof a) == 0;
}

// Gives the first item of the type, or null. With count 0 the array itself may be null.
const StyleItem* FindIn(const StyleItem* items, int32_t count, uint8_t type) noexcept {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].type == type) return &items[i];
  }
  return nullptr;
}

}  // namespace

// Recompiles an element's style, stores the items and returns the change bits. 0 can mean no
// change, a node that takes no items, pools that are not running, or classify being false, which
// still stores the items. The order is fixed: collect the winners, compile, intern, compare with
// the old array and only then replace it. The host calls for scrollbars, input and links are made
// even when the items turn out the same.
uint32_t UpdateStyleProperties(MarkupNode* element, MarkupDocState* state, int32_t media_type,
                               uint32_t pseudo, bool classify) noexcept {
  if (!element || element->Type() == 0) return 0;
  // The flags change before the tests below, so text nodes and others that get no items count as
  // computed too.
  element->SetState(MarkupNode::STATE_STYLE_STALE, false);
  element->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
  const int32_t type = element->Type();
  if (type == NODE_TYPE_TEXT || type == NODE_TYPE_TEXT_GROUP) return 0;
  const int32_t kind = element->GeneratedKind();
  if (element->Origin() == 4 && kind == 0) return 0;
  if (element->Origin() == 5) return 0;

  CascadePoolsModule* pools = CascadePoolsModule::Active();
  StyleItemPool* pool = StyleItemPool::Active();
  // Without the pools the element keeps the items it already has.
  if (!pools || !pools->ItemBuffer() || !pool) return 0;
  StyleItem* buffer = pools->ItemBuffer();

  // A generated element is matched as the pseudo-element it stands for, in addition to what the
  // caller asked for.
  if (kind == MarkupNode::GENERATED_FIRST_LETTER) pseudo |= STYLE_PSEUDO_FIRST_LETTER;
  if (kind == MarkupNode::GENERATED_AFTER) pseudo |= STYLE_PSEUDO_AFTER;
  if (kind == MarkupNode::GENERATED_BEFORE) pseudo |= STYLE_PSEUDO_BEFORE;
  memset(static_cast<void*>(buffer), 0, sizeof(StyleItem) * STYLE_ITEM_BUFFER_SLOTS);

  StyleWinnerRecord winners;
  StyleCompilerHost* host = GetStyleCompilerHost();
  uint32_t dependencies = 0;
  if (host) {
    host->CollectMatchedDeclarations(state, element, &winners, media_type, pseudo, &dependencies);
  }
  element->NoteSelectorDependencies(dependencies & ~uint32_t(0xC0));

  int32_t count = 0;
  // The writer points at the local count, which is therefore final only after the compile calls
  // below. Without a document state quirks mode is assumed.
  Compiler compiler{element,  state,
                    &winners, ItemWriter{buffer, &count},
                    host,     state ? !state->StandardsMode() : true};

  compiler.Scrollbars();
  compiler.WmlInput();
  compiler.CompileAll();
  compiler.Links();

  const uint32_t generated_bits = MarkupNode::STATE_FIRST_LETTER_RULE |
                                  MarkupNode::STATE_FIRST_LINE_RULE | MarkupNode::STATE_AFTER_RULE |
                                  MarkupNode::STATE_BEFORE_RULE;
  // An element with such rules does not take the same-array shortcut below and, when classified,
  // reports a new box even if its own items are unchanged.
  const bool generated = element->HasState(generated_bits);
  StyleItemRecord* record = nullptr;
  const StyleItem* interned = nullptr;
  if (count > 0) {
    // The size is in bytes. The shortcut below compares addresses only, which works because the
    // pool shares arrays by content.
    interned = pool->Intern(&record, buffer, count * static_cast<int32_t>(sizeof(StyleItem)));
  }
  const auto* old_items = static_cast<const StyleItem*>(element->GetPresentation());
  const int32_t old_count = element->PresentationCount();
  // The same array again, or still none.
  if (!generated && ((interned && interned == old_items) || (count == 0 && !old_items))) {
    // Gives back the reference that Intern has just handed out, as the element keeps the array it
    // already has.
    if (record) StyleItemPool::Release(record);
    return 0;
  }
  uint32_t result = 0;
  if (classify) {
    if (generated) result |= STYLE_CHANGE_NEW_BOX;
    int32_t matched = 0;
    for (int32_t i = 0; i < count; ++i) {
      const StyleItem* old_item = FindIn(old_items, old_count, buffer[i].type);
      if (old_item) ++matched;
      // A type the old array lacks is classified with a null old item; otherwise only items with
      // different bytes are classified.
      if (!old_item || !ItemsEqual(*old_item, buffer[i])) {
        result |= ClassifyStyleItemChange(element, &buffer[i], old_item);
      }
    }
    for (int32_t i = 0; matched < old_count && i < old_count; ++i) {
      if (!FindIn(buffer, count, old_items[i].type)) {
        result |= ClassifyStyleItemChange(element, nullptr, &old_items[i]);
        ++matched;
      }
    }
    // The host hears of showing or hiding while the element still has its old items. If both bits
    // are set, showing wins.
    if (result & STYLE_CHANGE_SHOWN) {
      if (host) host->ShowSubtree(element);
    } else if (result & STYLE_CHANGE_HIDDEN) {
      if (host) host->WillBeRemoved(element);
    }
    // A change of border width together with one of border look counts as a layout change. The
    // four bits cleared next are for use inside this function and do not reach the caller.
    if ((result & STYLE_CHANGE_BORDER_WIDTH) && (result & STYLE_CHANGE_BORDER_LOOK)) {
      result |= STYLE_CHANGE_BORDER_LAYOUT;
    }
    result &= ~(STYLE_CHANGE_SHOWN | STYLE_CHANGE_HIDDEN | STYLE_CHANGE_BORDER_LOOK |
                STYLE_CHANGE_BORDER_WIDTH);
    // The host is asked only when no new box is due anyway. Its answer is 0 or more when it knows
    // whether the container shrinks to fit; if the compiled style says otherwise, a new box is
    // needed.
    if (!(result & STYLE_CHANGE_NEW_BOX) && host) {
      const int32_t answer = host->ContainerShrinkToFit(element);
      if (answer >= 0 && compiler.ShrinkToFit() != (answer != 0)) result |= STYLE_CHANGE_NEW_BOX;
    }
  }
  // Must wait until the classification is over, because old_items points at the old presentation.
  element->FreePresentationProperties();
  // When nothing was interned the element is left without items. The array can be shared with
  // other elements, so it must not be written through the pointer stored here.
  if (interned) {
    element->SetPresentation(const_cast<StyleItem*>(interned), count, true);
  }
  return result;
}

namespace {

// Gives the change bits of a box item. With both items each field is compared. With only one, a
// field counts when it holds something other than its not-given code, so the literals below follow
// the STYLE_CODES tables. An added item with nothing but display none gives 1 | 4, which is 5.
uint32_t ClassifyBox(const StyleItem* n, const StyleItem* o) noexcept {
  if (n && o) {
    const uint32_t a = n->Value(), b = o->Value();
    uint32_t r = 0;
    auto differs = [&](const StyleBitField& f) { return f.Get(a) != f.Get(b); };
    if (differs(BOX_DECORATION_LINES) || differs(BOX_DECORATION_INHERIT) ||
        differs(BOX_DECORATION_GIVEN) || differs(BOX_TEXT_ALIGN)) {
      r |= 1;
    }
    if (differs(BOX_FLOAT) || differs(BOX_DISPLAY)) r |= 4;
    // The new value decides: a change from code 1 to code 0 gives 0x11, and a change to any other
    // code gives 0x21.
    if (differs(BOX_VISIBILITY)) r |= BOX_VISIBILITY.Get(a) == 0 ? 0x11 : 0x21;
    if (differs(BOX_WHITE_SPACE)) r |= 0x42;
    if (differs(BOX_CLEAR)) r |= 2;
    if (differs(BOX_POSITION)) r |= 4;
    if (differs(BOX_BOX_SIZING)) r |= 2;
    return r;
  }
  const StyleItem* one = n ? n : o;
  const uint32_t v = one->Value();
  const uint32_t fl = BOX_FLOAT.Get(v);
  // 0 is float none and 6 is not given; neither adds the 4.
  uint32_t r = (fl != 0 && fl != 6) ? 5 : 1;
  if (BOX_DISPLAY.Get(v) != 20) r |= 4;
  const uint32_t vis = BOX_VISIBILITY.Get(v);
  // An added item goes by its visibility code, and inherit or not given add neither bit. A removed
  // item adds 0x10 whatever it held.
  if (n) {
    if (vis == 0) r |= 0x10;
    if (vis == 1 || vis == 2) r |= 0x20;
  } else {
    r |= 0x10;
  }
  if (BOX_WHITE_SPACE.Get(v) != 5) r |= 0x42;
  const uint32_t clear = BOX_CLEAR.Get(v);
  if (clear != 0 && clear != 5) r |= 2;
  // Static and not given share code 0.
  if (BOX_POSITION.Get(v) != 0) r |= 4;
  const uint32_t sizing = BOX_BOX_SIZING.Get(v);
  if (sizing == 1 || sizing == 2) r |= 2;
  return r;
}

// Follows the same scheme as ClassifyBox. A field in BOX_FIELDS gives 4 and text-transform gives
// 0x42, while list type, empty cells and the background-size bit give 1. An item without a
// counterpart starts at 1, so adding one with only a direction gives 5.
uint32_t ClassifyTextTable(const StyleItem* n, const StyleItem* o) noexcept {
  static const StyleBitField BOX_FIELDS[] = {
      TEXT_TABLE_LAYOUT, TEXT_CAPTION_SIDE,  TEXT_BORDER_COLLAPSE, TEXT_DIRECTION,
      TEXT_UNICODE_BIDI, TEXT_LIST_POSITION, TEXT_OVERFLOW_X,      TEXT_OVERFLOW_Y};
  if (n && o) {
    const uint32_t a = n->Value(), b = o->Value();
    uint32_t r = 0;
    for (const StyleBitField& f : BOX_FIELDS) {
      if (f.Get(a) != f.Get(b)) r |= 4;
    }
    if (TEXT_TRANSFORM.Get(a) != TEXT_TRANSFORM.Get(b)) r |= 0x42;
    if (TEXT_LIST_TYPE.Get(a) != TEXT_LIST_TYPE.Get(b) ||
        TEXT_EMPTY_CELLS.Get(a) != TEXT_EMPTY_CELLS.Get(b) ||
        TEXT_BACKGROUND_SIZE_LIST.Get(a) != TEXT_BACKGROUND_SIZE_LIST.Get(b)) {
      r |= 1;
    }
    return r;
  }
  const uint32_t v = (n ? n : o)->Value();
  // table-layout's auto and not given share code 0.
  uint32_t r = TEXT_TABLE_LAYOUT.Get(v) != 0 ? 5 : 1;
  static const StyleBitField GIVEN[] = {TEXT_CAPTION_SIDE, TEXT_BORDER_COLLAPSE, TEXT_DIRECTION,
                                        TEXT_UNICODE_BIDI, TEXT_LIST_POSITION,   TEXT_OVERFLOW_X,
                                        TEXT_OVERFLOW_Y};
  // Holds the not-given codes from the STYLE_CODES tables, one for each field of GIVEN in the same
  // order. If such a code moves in its table, it has to be changed here too.
  static constexpr uint32_t NOT_GIVEN[] = {5, 3, 3, 4, 3, 5, 5};
  for (size_t i = 0; i < sizeof GIVEN / sizeof GIVEN[0]; ++i) {
    if (GIVEN[i].Get(v) != NOT_GIVEN[i]) r |= 4;
  }
  if (TEXT_TRANSFORM.Get(v) != 5) r |= 0x42;
  return r;
}

// Only none and not given are invisible, so a style of inherit counts as visible.
bool BorderStyleVisible(uint32_t style) noexcept {
  return style != STYLE_BORDER_NONE && style != STYLE_BORDER_NOT_GIVEN;
}

// A border that shows after the change gives 0x80, plus 1 for its colour when that differs or is
// newly given; 8 stands for a changed style. A solid border that only changes its colour gives
// 0x81, and removing a visible border gives 8.
uint32_t ClassifyBorder(const MarkupNode* element, const StyleItem* n,
                        const StyleItem* o) noexcept {
  uint32_t r = 0;
  if (n && o) {
    const uint32_t a = n->Value(), b = o->Value();
    if (BorderStyleVisible(BorderStyleCode(a))) {
      r |= 0x80;
      if (BorderColor(a) != BorderColor(b)) r |= 1;
    }
    if (BorderStyleCode(a) != BorderStyleCode(b)) r |= 8;
  } else {
    const StyleItem* one = n ? n : o;
    const uint32_t v = one->Value();
    const bool visible = BorderStyleVisible(BorderStyleCode(v));
    if (n && visible) {
      r |= 0x80;
      if (BorderColor(v) != STYLE_COLOR_NOT_GIVEN) r |= 1;
    }
    if (visible) r |= 8;
  }
  StyleCompilerHost* host = GetStyleCompilerHost();
  // For table object boxes 8 is added whatever changed, so there a mere change of colour gives
  // 0x89.
  if (!(r & 8) && host && host->IsTableObjectBox(element)) r |= 8;
  return r;
}

}  // namespace

// Maps the change of one item to change bits. new_item is null for a type that is gone and
// old_item for one that is new; if both are given they must have the same type, since only one of
// them is looked at for it. For many types the type alone decides, whatever the values are.
uint32_t ClassifyStyleItemChange(const MarkupNode* element, const StyleItem* new_item,
                                 const StyleItem* old_item) noexcept {
  const StyleItem* one = new_item ? new_item : old_item;
  if (!one) return 0;
  switch (one->type) {
    case STYLE_ITEM_BOX:
      return ClassifyBox(new_item, old_item);
    case STYLE_ITEM_TEXT_TABLE:
      return ClassifyTextTable(new_item, old_item);
    case STYLE_ITEM_FONT:
    case STYLE_ITEM_FONT_FACE:
    case STYLE_ITEM_SPACING:
      // The same bits that a change of white-space or text-transform gives.
      return 0x42;
    case STYLE_ITEM_MARGINS:
    case STYLE_ITEM_PADDINGS:
      if (new_item && old_item) return 2;
      // Adding or removing an item whose four values are all 0 makes no difference to the layout.
      for (int32_t side = 0; side < 4; ++side) {
        if (QuadValue(one->Value(), side) != 0) return 2;
      }
      return 0;
    case STYLE_ITEM_BORDER_WIDTHS:
    case STYLE_ITEM_BORDER_WIDTH_LR:
    case STYLE_ITEM_BORDER_WIDTH_TB:
      return 0x100;
    case STYLE_ITEM_BORDER_ALL:
    case STYLE_ITEM_BORDER_LEFT:
    case STYLE_ITEM_BORDER_RIGHT:
    case STYLE_ITEM_BORDER_TOP:
    case STYLE_ITEM_BORDER_BOTTOM:
      return ClassifyBorder(element, new_item, old_item);
    case STYLE_ITEM_COLOR:
    case STYLE_ITEM_OUTLINE_SIZE:
    case STYLE_ITEM_OUTLINE:
    case 67:
    case 68:
    case STYLE_ITEM_SELECTION_COLOR:
    case STYLE_ITEM_SELECTION_BACKGROUND:
    case STYLE_ITEM_ALPHA:
      return 1;
    case STYLE_ITEM_Z_INDEX:
    case STYLE_ITEM_LIST_IMAGE:
    case STYLE_ITEM_PAGE:
    case STYLE_ITEM_PAGE_NAME:
    case STYLE_ITEM_CLIP:
    case STYLE_ITEM_CONTENT:
    case STYLE_ITEM_COUNTER_RESET:
    case STYLE_ITEM_COUNTER_INCREMENT:
    case STYLE_ITEM_ACCESSKEY:
      return 4;
    case STYLE_ITEM_CURSOR:
    case STYLE_ITEM_MARQUEE:
    case STYLE_ITEM_GRAPHIC:
    case STYLE_ITEM_TEXT_SHADOW:
    case STYLE_ITEM_NAV_UP:
    case STYLE_ITEM_NAV_DOWN:
    case STYLE_ITEM_NAV_LEFT:
    case STYLE_ITEM_NAV_RIGHT:
      // A change in these types alone stores the new items and adds no bit to the result.
      return 0;
    default:
      // The range test depends on the background types being contiguous, from 52 to 59. The types
      // left over, such as sizes, offsets and single margins, give 2.
      if (one->type >= STYLE_ITEM_BACKGROUND_IMAGE && one->type <= STYLE_ITEM_BACKGROUND_SIZE_Y)
        return 1;
      return 2;
  }
}
