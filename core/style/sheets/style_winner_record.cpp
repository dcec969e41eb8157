/*
 * Keeps the declaration that wins each property slot of one element, and classifies properties for
 * restricted mode and pseudo-elements. Offer and OfferSelection choose a slot and hand over to
 * OfferInto, which compares the newcomer with the holder and marks the slot in a bitmap.
 * NextFilled scans only that bitmap, so it and the slot array have to change together. The
 * property classes come from tables built out of the name lists on first use. Slots hold plain
 * pointers, so a declaration has to outlive its stay in the record.
 */
#include "core/style/sheets/style_winner_record.h"

#include <cstring>
#include <iterator>

#include "core/style/declarations/style_decl.h"
#include "core/style/names/css_names.h"

namespace {

// Compared exactly with what CssGetPropertyName returns, so an entry in another letter case would
// match nothing.
constexpr const char* kRestricted[] = {"TOP",
                                       "LEFT",
                                       "COLOR",
                                       "FLOAT",
                                       "RIGHT",
                                       "BOTTOM",
                                       "QUOTES",
                                       "CONTENT",
                                       "DISPLAY",
                                       "DIRECTION",
                                       "TEXT-ALIGN",
                                       "FONT-STYLE",
                                       "VISIBILITY",
                                       "FONT-WEIGHT",
                                       "UNICODE-BIDI",
                                       "COUNTER-RESET",
                                       "TEXT-TRANSFORM",
                                       "VERTICAL-ALIGN",
                                       "TEXT-DECORATION",
                                       "LIST-STYLE-TYPE",
                                       "BACKGROUND-COLOR",
                                       "BACKGROUND-IMAGE",
                                       "-WAP-MARQUEE-DIR",
                                       "BACKGROUND-REPEAT",
                                       "COUNTER-INCREMENT",
                                       "-WAP-MARQUEE-LOOP",
                                       "-WAP-MARQUEE-STYLE",
                                       "-WAP-MARQUEE-SPEED",
                                       "BACKGROUND-POSITION",
                                       "BACKGROUND-ATTACHMENT"};

// Kept for every pseudo-element but selection.
constexpr const char* kTextual[] = {"CLEAR",
                                    "FONT-SIZE",
                                    "FONT-STYLE",
                                    "FONT-FAMILY",
                                    "FONT-WEIGHT",
                                    "FONT-VARIANT",
                                    "LINE-HEIGHT",
                                    "TEXT-SHADOW",
                                    "WORD-SPACING",
                                    "LETTER-SPACING",
                                    "TEXT-TRANSFORM",
                                    "VERTICAL-ALIGN",
                                    "TEXT-DECORATION",
                                    "BACKGROUND-IMAGE",
                                    "BACKGROUND-REPEAT",
                                    "BACKGROUND-POSITION",
                                    "BACKGROUND-ATTACHMENT"};

enum PropertyClass : uint8_t {
  kOther = 0,
  kColor = 1,  // COLOR and BACKGROUND-COLOR: always offered
  kBox = 2,    // margins, paddings, float, side borders: first letter only
  kText = 3,   // kTextual: not for selection
};

struct PropertyTables {
  bool restricted[StyleWinnerRecord::SLOTS] = {};
  uint8_t filter[StyleWinnerRecord::SLOTS] = {};
};

// BORDER-TOP-COLOR counts because it names both a side and a -COLOR part; BORDER-COLOR lacks the
// side and BORDER-TOP the second part, so neither does. MARGIN and PADDING are matched as
// prefixes, which takes in their side forms too.
bool IsBoxName(const char* name) {
  const bool side_border =
      std::strncmp(name, "BORDER-", 7) == 0 &&
      (std::strstr(name, "-COLOR") || std::strstr(name, "-STYLE") || std::strstr(name, "-WIDTH")) &&
      (std::strstr(name, "TOP") || std::strstr(name, "LEFT") || std::strstr(name, "RIGHT") ||
       std::strstr(name, "BOTTOM"));
  return std::strncmp(name, "MARGIN", 6) == 0 || std::strncmp(name, "PADDING", 7) == 0 ||
         std::strcmp(name, "FLOAT") == 0 || side_border;
}

// Built once, on the first call, so that later queries are array reads instead of string
// comparisons. CSS_PROPERTY_COUNT must not exceed SLOTS, as each id indexes both arrays.
const PropertyTables& Tables() {
  static const PropertyTables tables = [] {
    PropertyTables t;
    for (int32_t id = 0; id < CSS_PROPERTY_COUNT; ++id) {
      const char* name = CssGetPropertyName(id);
      for (const char* r : kRestricted) t.restricted[id] |= std::strcmp(name, r) == 0;
      if (std::strcmp(name, "COLOR") == 0 || std::strcmp(name, "BACKGROUND-COLOR") == 0) {
        t.filter[id] = kColor;
      } else if (IsBoxName(name)) {
        t.filter[id] = kBox;
      } else {
        for (const char* text : kTextual) {
          if (std::strcmp(name, text) == 0) t.filter[id] = kText;
        }
      }
    }
    // The internal colour id gets its entries directly, not by a name match, so that it is treated
    // like COLOR in both tables.
    t.restricted[STYLE_PROPERTY_INTERNAL_COLOR] = true;
    t.filter[STYLE_PROPERTY_INTERNAL_COLOR] = kColor;
    return t;
  }();
  return tables;
}

int32_t PropertyOf(const StyleDecl* decl) { return decl->PropertyId(); }

}  // namespace

bool CssIsRestrictedModeProperty(int32_t property) noexcept {
  return property >= 0 && property < StyleWinnerRecord::SLOTS && Tables().restricted[property];
}

// FONT-SIZE passes for 0x10 and for 0x20 but not for 0x400, MARGIN-LEFT only when 0x20 is set, and
// DISPLAY, which stays kOther, for none of them.
bool CssPseudoElementPropertyFilter(uint32_t request, int32_t property) noexcept {
  constexpr uint32_t FILTERED = 0x10 | 0x20 | 0x400;
  // This comes before the range check, so a request with none of the three bits accepts whatever
  // id it is given.
  if ((request & FILTERED) == 0) return true;
  if (property < 0 || property >= StyleWinnerRecord::SLOTS) return false;
  switch (Tables().filter[property]) {
    case kColor:
      return true;
    case kBox:
      return (request & 0x20) != 0;
    case kText:
      return (request & 0x400) == 0;
    default:
      return false;
  }
}

void StyleWinnerRecord::Clear() noexcept {
  for (Slot& slot : slots_) slot = Slot();
  // Bits left set here would make NextFilled report slots that no longer hold a declaration.
  for (uint64_t& word : filled_) word = 0;
}

int32_t StyleWinnerRecord::NextFilled(int32_t from) const noexcept {
  if (from < 0) from = 0;
  for (int32_t word = from / 64; word < static_cast<int32_t>(std::size(filled_)); ++word) {
    uint64_t bits = filled_[word];
    // Only the first word is masked, to drop the slots below from. For 70, word 1 is masked with a
    // shift of 6, which removes slots 64 to 69; if bit 10 is the lowest one left, the result is 64
    // + 10 = 74.
    if (word == from / 64) bits &= ~uint64_t{0} << (from % 64);
    // The zero test has to come first, since __builtin_ctzll is undefined for 0.
    if (bits) return word * 64 + __builtin_ctzll(bits);
  }
  return SLOTS;
}

void StyleWinnerRecord::OfferInto(int32_t slot, const StyleDecl* decl,
                                  uint16_t specificity) noexcept {
  if (slot < 0 || slot >= SLOTS || !decl) return;
  Slot& held = slots_[slot];
  bool wins = !held.decl;
  if (held.decl) {
    const uint32_t stored = held.decl->Flags();
    const uint32_t offered = decl->Flags();
    const bool stored_origin = (stored & STYLE_DECL_ORIGIN) != 0;
    const bool offered_origin = (offered & STYLE_DECL_ORIGIN) != 0;
    const bool stored_important = (stored & STYLE_DECL_IMPORTANT) != 0;
    const bool offered_important = (offered & STYLE_DECL_IMPORTANT) != 0;
    // When the origin bits differ, specificity plays no part: the newcomer needs both the origin
    // and the important bit, so a holder with the origin bit is not displaced by a declaration
    // without it, and the order of offers matters. With equal origin and importance the comparison
    // is strict: against a held weight of 10, an offer of 10 loses and 11 wins.
    if (stored_origin != offered_origin)
      wins = offered_origin && offered_important;
    else if (stored_important == offered_important)
      wins = held.weight < specificity;
    else
      wins = offered_important;
  }
  if (!wins) return;
  held = Slot{decl, specificity};
  filled_[slot / 64] |= uint64_t{1} << (slot % 64);
}

void StyleWinnerRecord::Offer(const StyleDecl* decl, uint16_t specificity,
                              bool restricted) noexcept {
  // The declaration must not be null here, because its id is read before OfferInto makes its null
  // check.
  const int32_t property = PropertyOf(decl);
  if (restricted && !CssIsRestrictedModeProperty(property)) return;
  OfferInto(property, decl, specificity);
}

void StyleWinnerRecord::OfferSelection(const StyleDecl* decl, uint16_t specificity) noexcept {
  const int32_t property = PropertyOf(decl);
  // Properties other than colour all compete for one slot, whatever their ids. Of the properties
  // CssPseudoElementPropertyFilter lets through for 0x400 alone, only BACKGROUND-COLOR lands
  // there.
  const bool color = property == STYLE_PROPERTY_COLOR || property == STYLE_PROPERTY_INTERNAL_COLOR;
  OfferInto(color ? SELECTION_COLOR_SLOT : SELECTION_OTHER_SLOT, decl, specificity);
}
