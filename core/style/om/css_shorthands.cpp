/*
 * Maps a shorthand property id to its longhands and its way of writing, and decides whether a
 * declaration holds the initial value of its longhand. Both tables are written in names; the
 * function-local statics behind Parts and Initial turn those names into ids on first use and keep
 * them for the rest of the program. ShorthandIndex finds a row number, and that number selects the
 * row in kShorthands as well as in the resolved ids. The id arrays handed out point into this
 * static storage, so callers neither free nor change them.
 */
#include "core/style/om/css_shorthands.h"

#include <string_view>

#include "core/style/declarations/style_decl.h"
#include "core/style/names/css_names.h"

namespace {

// Only the first count entries of parts are set; the rest are null and must not be looked up. kind
// is one of the CSS_SHORTHAND values and picks the way the value is written.
struct Shorthand {
  int32_t id;
  int32_t kind;
  int32_t count;
  const char16_t* parts[CSS_SHORTHAND_MAX_PARTS];
};

// StyleDeclBinding::WriteShorthand picks longhands by position, so the order of parts must not
// change. Box rows run top, right, bottom, left. The border row holds colour, style, width for
// each side, which puts the left width at 9 + 2 = 11. The font row has font-size at 3 and
// line-height at 4. List rows are written in the order given here.
constexpr Shorthand kShorthands[] = {
    {5,
     CSS_SHORTHAND_FONT,
     6,
     {u"font-style", u"font-variant", u"font-weight", u"font-size", u"line-height",
      u"font-family"}},
    {22, CSS_SHORTHAND_BOX, 4, {u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"}},
    {24,
     CSS_SHORTHAND_BORDER,
     12,
     {u"border-top-color", u"border-top-style", u"border-top-width", u"border-right-color",
      u"border-right-style", u"border-right-width", u"border-bottom-color", u"border-bottom-style",
      u"border-bottom-width", u"border-left-color", u"border-left-style", u"border-left-width"}},
    {34,
     CSS_SHORTHAND_BOX,
     4,
     {u"padding-top", u"padding-right", u"padding-bottom", u"padding-left"}},
    {36, CSS_SHORTHAND_LIST, 3, {u"outline-color", u"outline-style", u"outline-width"}},
    {39, CSS_SHORTHAND_OVERFLOW, 2, {u"overflow-x", u"overflow-y"}},
    {62,
     CSS_SHORTHAND_LIST,
     5,
     {u"background-color", u"background-image", u"background-repeat", u"background-attachment",
      u"background-position"}},
    {63, CSS_SHORTHAND_LIST, 3, {u"border-top-width", u"border-top-style", u"border-top-color"}},
    {64, CSS_SHORTHAND_LIST, 3, {u"list-style-type", u"list-style-position", u"list-style-image"}},
    {81, CSS_SHORTHAND_LIST, 3, {u"border-left-width", u"border-left-style", u"border-left-color"}},
    {98,
     CSS_SHORTHAND_BOX,
     4,
     {u"border-top-color", u"border-right-color", u"border-bottom-color", u"border-left-color"}},
    {99,
     CSS_SHORTHAND_LIST,
     3,
     {u"border-right-width", u"border-right-style", u"border-right-color"}},
    {100,
     CSS_SHORTHAND_BOX,
     4,
     {u"border-top-style", u"border-right-style", u"border-bottom-style", u"border-left-style"}},
    {101,
     CSS_SHORTHAND_BOX,
     4,
     {u"border-top-width", u"border-right-width", u"border-bottom-width", u"border-left-width"}},
    {116,
     CSS_SHORTHAND_LIST,
     3,
     {u"border-bottom-width", u"border-bottom-style", u"border-bottom-color"}},
};
constexpr int32_t kShorthandCount = sizeof(kShorthands) / sizeof(kShorthands[0]);

// The longhand ids, looked up once from the names.
struct PartIds {
  // Entries from a row's count onward are not filled and read as 0 in the static instance. As 0 is
  // itself a valid property id, a reader must stop at count.
  int32_t ids[kShorthandCount][CSS_SHORTHAND_MAX_PARTS];
  PartIds() noexcept {
    for (int32_t s = 0; s < kShorthandCount; ++s)
      for (int32_t p = 0; p < kShorthands[s].count; ++p)
        ids[s][p] = CssLookupPropertyName(kShorthands[s].parts[p]);
  }
};

// Built on the first call, because the ids come from look-ups at run time.
const PartIds& Parts() noexcept {
  static const PartIds parts;
  return parts;
}

// The answer is a row number and not a property id: 22 gives 1, the second row.
int32_t ShorthandIndex(int32_t property) noexcept {
  for (int32_t s = 0; s < kShorthandCount; ++s)
    if (kShorthands[s].id == property) return s;
  return -1;
}

struct InitialKeyword {
  const char16_t* property;
  const char16_t* keyword;
};

// The longhands that have a keyword as initial value. Those of font, margin and padding have no
// row, so CssIsInitialValue answers false for them; overflow and background-position are tested
// apart from this table.
constexpr InitialKeyword kInitial[] = {
    {u"outline-color", u"invert"},           {u"outline-style", u"none"},
    {u"background-image", u"none"},          {u"list-style-image", u"none"},
    {u"border-top-style", u"none"},          {u"border-right-style", u"none"},
    {u"border-bottom-style", u"none"},       {u"border-left-style", u"none"},
    {u"outline-width", u"medium"},           {u"border-top-width", u"medium"},
    {u"border-right-width", u"medium"},      {u"border-bottom-width", u"medium"},
    {u"border-left-width", u"medium"},       {u"list-style-type", u"disc"},
    {u"background-color", u"transparent"},   {u"border-top-color", u"transparent"},
    {u"border-right-color", u"transparent"}, {u"border-bottom-color", u"transparent"},
    {u"border-left-color", u"transparent"},  {u"background-repeat", u"repeat"},
    {u"list-style-position", u"outside"},    {u"background-attachment", u"scroll"},
};
constexpr int32_t kInitialCount = sizeof(kInitial) / sizeof(kInitial[0]);

// The two arrays run parallel to kInitial: the property and the keyword at one index belong
// together.
struct InitialIds {
  int32_t property[kInitialCount];
  int32_t keyword[kInitialCount];
  int32_t overflow_x, overflow_y, visible, background_position;
  InitialIds() noexcept {
    for (int32_t i = 0; i < kInitialCount; ++i) {
      property[i] = CssLookupPropertyName(kInitial[i].property);
      keyword[i] = CssLookupKeyword(kInitial[i].keyword);
    }
    overflow_x = CssLookupPropertyName(u"overflow-x");
    overflow_y = CssLookupPropertyName(u"overflow-y");
    visible = CssLookupKeyword(u"visible");
    background_position = CssLookupPropertyName(u"background-position");
  }
};

const InitialIds& Initial() noexcept {
  static const InitialIds initial;
  return initial;
}

}  // namespace

bool CssIsShorthand(int32_t property) noexcept { return ShorthandIndex(property) >= 0; }

// All three out parameters are written on both paths, so none of them may be null.
int32_t CssGetShorthandParts(int32_t property, const int32_t** ids, int32_t* count,
                             int32_t* kind) noexcept {
  const int32_t s = ShorthandIndex(property);
  if (s < 0) {
    *ids = nullptr;
    *count = 0;
    *kind = -1;
    return property;
  }
  *ids = Parts().ids[s];
  *count = kShorthands[s].count;
  *kind = kShorthands[s].kind;
  return property;
}

bool CssIsInitialValue(const StyleDecl* decl) noexcept {
  if (!decl) return false;
  const InitialIds& initial = Initial();
  const int32_t property = decl->PropertyId();
  // The overflow axes by keyword whatever the kind holds it.
  if (property == initial.overflow_x || property == initial.overflow_y)
    return decl->GetCode() == initial.visible;
  // Only the kind and the two numbers count, not the units: the pair 0, 0 is initial, 0, 50 is
  // not.
  if (property == initial.background_position)
    return decl->GetKind() == STYLE_DECL_NUMBER_PAIR && decl->GetNumber(0) == 0 &&
           decl->GetNumber(1) == 0;
  // The initial values left to test are all keywords, so a width given as a length cannot match.
  // For list-style-type, disc gives true and square gives false.
  if (decl->GetKind() != STYLE_DECL_KEYWORD) return false;
  for (int32_t i = 0; i < kInitialCount; ++i)
    if (initial.property[i] == property) return decl->GetCode() == initial.keyword[i];
  return false;
}
