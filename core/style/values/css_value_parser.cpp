/*
 * Checks the value terms of one declaration and appends the typed result to the list in the
 * context. The constructor copies the property's table row, Dispatch picks a handler from it, and
 * the handler reads terms through the shared rules and stores them through the Append methods,
 * which add the important and origin flags. Handlers report a bad value by their return code and a
 * lack of memory by raising. Parse turns both into one answer and takes back whatever was
 * appended, so handlers must run under it and may append before the whole value is known to be
 * good.
 */
#include "core/style/values/css_value_parser.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/names/colors.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/url/resource/url_handle.h"

// Keeps the context by reference and the terms by pointer, so both must outlive the parser.
CssValueParser::CssValueParser(const CssValueContext& context, int32_t property, bool important,
                               const CssValueTerm* terms, int32_t count) noexcept
    : context_(context),
      property_(property),
      important_(important),
      terms_(terms),
      count_(count),
      row_{} {
  // A property outside the table keeps the zeroed row, so the table is not read past its ends;
  // Parse answers for such a property before the row is used.
  if (property >= 0 && property < CSS_VALUE_ROW_COUNT) row_ = kCssPropertyValueRows[property];
}

// A negative property is invalid. Property 0 and ids past the table are accepted without a
// declaration, so the caller sees no error for them.
int32_t CssValueParser::Parse() noexcept {
  if (property_ < 0) return CSS_VALUE_INVALID;
  if (property_ == 0 || property_ >= CSS_VALUE_ROW_COUNT) return CSS_VALUE_ACCEPTED;
  StyleDeclList* list = context_.list;
  // The last declaration before this value marks where to roll back to; it is null for an empty
  // list, and the rollback then empties the list again. The loop below relies on a deleted
  // declaration leaving the list, since it asks for the last one anew each time.
  StyleDecl* undo_point = list->LastDecl();
  int32_t result = CSS_VALUE_INVALID;
  // The frame catches what a handler raises, so nothing leaves this noexcept method. When that
  // happens result still holds CSS_VALUE_INVALID, which is why status has to be looked at as well.
  const Status status = RecoveryFrame::Run([&] { result = Dispatch(); });
  if (status.IsOk() && result == CSS_VALUE_ACCEPTED) return result;
  // A value is taken whole or not at all: a shorthand that ran out of
  // memory half-way leaves none of its longhands.
  while (list->LastDecl() != undo_point) delete list->LastDecl();
  // Whatever status was raised, the caller is told that memory ran out.
  return status.IsOk() ? result : CSS_VALUE_NO_MEMORY;
}

// Handlers take no property argument and work on property_, so one handler serves many properties
// that differ only in their rows. A new handler id needs a case here, or its properties are
// refused at the end.
int32_t CssValueParser::Dispatch() {
  switch (row_.handler) {
    case CSS_HANDLER_IGNORED:
      // Accepted with nothing appended: the declaration is dropped without counting as an error.
      return CSS_VALUE_ACCEPTED;
    case CSS_HANDLER_LENGTH:
      return ParseLength(false);
    case CSS_HANDLER_LENGTH_POSITIVE:
      return ParseLength(true);
    case CSS_HANDLER_LINE_HEIGHT:
      return ParseLineHeight();
    case CSS_HANDLER_KEYWORD:
      return ParseKeyword();
    case CSS_HANDLER_OVERFLOW:
      return ParseOverflow();
    case CSS_HANDLER_POSITION:
      return ParsePosition();
    case CSS_HANDLER_Z_INDEX:
      return ParseZIndex();
    case CSS_HANDLER_COUNT:
      return ParseCount();
    case CSS_HANDLER_OPACITY:
      return ParseOpacity();
    case CSS_HANDLER_LENGTH_OR_PX:
      return ParseLengthOrPx();
    case CSS_HANDLER_SIZE_ADJUST:
      return ParseSizeAdjust();
    case CSS_HANDLER_BORDER_SPACING:
      return ParseBorderSpacing();
    case CSS_HANDLER_BOX_SIDES:
      return ParseBoxSides();
    case CSS_HANDLER_BORDER:
      return ParseBorder();
    case CSS_HANDLER_FONT:
      return ParseFont();
    case CSS_HANDLER_FONT_FAMILY:
      return ParseFontFamily();
    case CSS_HANDLER_FONT_WEIGHT:
      return ParseFontWeight();
    case CSS_HANDLER_TEXT_DECORATION:
      return ParseTextDecoration();
    case CSS_HANDLER_TEXT_SHADOW:
      return ParseTextShadow();
    case CSS_HANDLER_TEXT_SPACING:
      return ParseTextSpacing();
    case CSS_HANDLER_COLOR:
      return ParseColorProperty();
    case CSS_HANDLER_BACKGROUND:
      return ParseBackground();
    case CSS_HANDLER_IMAGE:
      return ParseImage();
    case CSS_HANDLER_BACKGROUND_POSITION:
      return ParseBackgroundPositionProperty();
    case CSS_HANDLER_BACKGROUND_SIZE:
      return ParseBackgroundSize();
    case CSS_HANDLER_LIST_STYLE:
      return ParseListStyle();
    case CSS_HANDLER_CONTENT_LIST:
      return ParseContentList();
    case CSS_HANDLER_CURSOR:
      return ParseCursor();
    case CSS_HANDLER_CLIP:
      return ParseClip();
    case CSS_HANDLER_PAGE:
      return ParsePage();
    case CSS_HANDLER_SIZE:
      return ParseSize();
    case CSS_HANDLER_ACCESSKEY:
      return ParseAccessKey();
    case CSS_HANDLER_INPUT_FORMAT:
      return ParseInputFormat();
    case CSS_HANDLER_MARQUEE_LOOP:
      return ParseMarqueeLoop();
    case CSS_HANDLER_NAV:
      return ParseNav();
    case CSS_HANDLER_NAV_INDEX:
      return ParseNavIndex();
    case CSS_HANDLER_LINK:
      return ParseLink();
    case CSS_HANDLER_LINK_SOURCE:
      return ParseLinkSource();
    case CSS_HANDLER_TABLE_BASELINE:
      return ParseTableBaseline();
    case CSS_HANDLER_PAINT:
      return ParsePaint();
    case CSS_HANDLER_REFERENCE:
      return ParseReference();
    case CSS_HANDLER_COLOR_PROFILE:
      return ParseColorProfile();
    case CSS_HANDLER_BASELINE_SHIFT:
      return ParseBaselineShift();
    case CSS_HANDLER_GLYPH_ORIENTATION:
      return ParseGlyphOrientation();
    case CSS_HANDLER_DASHARRAY:
      return ParseDashArray();
    case CSS_HANDLER_ENABLE_BACKGROUND:
      return ParseEnableBackground();
  }
  return CSS_VALUE_INVALID;
}

// The shared rules.

int32_t CssValueParser::Keyword(int32_t i) const noexcept {
  // Callers may pass a term of any type: -1 matches no row, so Accepts turns it down without a
  // separate type check.
  if (!IsIdent(i)) return -1;
  return context_.source->LookupKeyword(terms_[i].start, terms_[i].length);
}

bool CssValueParser::Accepts(int32_t keyword) const noexcept {
  if (keyword < 0) return false;
  // The keywords of all rows share one table, and the row names its slice by first index and
  // count. A row with first_keyword 40 and keyword_count 3 is checked against entries 40, 41 and
  // 42.
  for (int32_t k = 0; k < row_.keyword_count; ++k) {
    if (kCssPropertyKeywords[row_.first_keyword + k] == keyword) return true;
  }
  return false;
}

// Once the single term is an identifier, *keyword is written even if the answer is false, so it
// may be used only after true.
bool CssValueParser::OnlyKeyword(int32_t* keyword) const noexcept {
  if (count_ != 1 || !IsIdent(0)) return false;
  *keyword = Keyword(0);
  return Accepts(*keyword);
}

// An answer of 0 means that the term is no length, so callers must test for it before they store
// the unit.
uint32_t CssValueParser::LengthUnit(int32_t i) const noexcept {
  if (!IsNumber(i)) return 0;
  const uint32_t unit = Unit(i);
  if (unit >= CSS_VALUE_EMS && unit <= CSS_VALUE_PC) return unit;
  // In standards mode 0 becomes 0px and 5 gives no unit; in quirks mode 5 becomes 5px.
  if (unit == CSS_VALUE_NUMBER && (Number(i) == 0 || context_.quirks)) return CSS_VALUE_PX;
  return 0;
}

// Percentages are tested first because LengthUnit answers 0 for them.
uint32_t CssValueParser::LengthOrPercentUnit(int32_t i) const noexcept {
  if (IsNumber(i) && Unit(i) == CSS_VALUE_PERCENTAGE) return CSS_VALUE_PERCENTAGE;
  return LengthUnit(i);
}

// Unlike LengthUnit this does not look at quirks mode and cannot refuse a term, so callers check
// IsNumber first.
uint32_t CssValueParser::PxUnlessLength(int32_t i) const noexcept {
  const uint32_t unit = Unit(i);
  const bool length =
      unit == CSS_VALUE_PERCENTAGE || (unit >= CSS_VALUE_EMS && unit <= CSS_VALUE_PC);
  // The condition covers both tests: a length or a zero keeps its unit. 10% stays a percentage, a
  // plain 0 stays a plain number and a plain 5 is stored as 5px.
  return length || Number(i) == 0 ? unit : CSS_VALUE_PX;
}

// The caller owns the returned text and has to free it or hand it on, usually to
// AppendStringTaken. A null from the source buffer is treated as lack of memory, so the result is
// not null.
uni_char* CssValueParser::SpanText(int32_t start, int32_t length) const {
  uni_char* text = context_.source->ExtractText(start, length, true);
  if (!text) RaiseNoMemory();
  return text;
}

// Works like SpanText, but through the source buffer's prefixed form of the text.
uni_char* CssValueParser::SkinText(int32_t i) const {
  uni_char* text = context_.source->ExtractPrefixedText(terms_[i].start, terms_[i].length);
  if (!text) RaiseNoMemory();
  return text;
}

// Builds a zero-terminated copy with CoreAlloc that the caller owns. Null is not an error here: it
// says that the URL is empty or has no text in the requested form, and callers must test for it
// before appending.
uni_char* CssValueParser::ResolvedUrlText(int32_t i, int url_form) const {
  const UrlHandle url =
      context_.source->ResolveUrl(terms_[i].start, terms_[i].length, context_.base_url);
  if (url.IsEmpty()) return nullptr;
  UniString name;
  RaiseIfError(url.CopyUniStringAttribute(url_form, &name));
  if (name.Length() == 0) return nullptr;
  // The extra unit is for the terminating zero: a name of 10 units needs room for 11. Widening to
  // size_t before the addition keeps the sum out of 32-bit signed arithmetic.
  const size_t bytes = (static_cast<size_t>(name.Length()) + 1) * sizeof(uni_char);
  auto* text = static_cast<uni_char*>(CoreAlloc(bytes));
  if (!text) RaiseNoMemory();
  for (int32_t k = 0; k < name.Length(); ++k) text[k] = name.CStr()[k];
  text[name.Length()] = 0;
  return text;
}

// Appends.

void CssValueParser::AppendKeyword(int32_t property, int32_t keyword) {
  context_.list->AppendKeyword(property, keyword, important_, context_.origin);
}

void CssValueParser::AppendLong(int32_t property, int32_t value) {
  context_.list->AppendLong(property, value, important_, context_.origin);
}

// Named colours go in as colour keywords and everything else as a plain long. That includes kNone,
// so the caller has to rule it out first.
void CssValueParser::AppendColor(int32_t property, const Color& color) {
  if (color.kind == ColorKind::kNamed) {
    context_.list->AppendColorKeyword(property, static_cast<uint32_t>(color.value), important_,
                                      context_.origin);
  } else {
    AppendLong(property, color.value);
  }
}

void CssValueParser::AppendNumber(int32_t property, float number, uint32_t unit) {
  context_.list->AppendNumber(property, number, unit, important_, context_.origin);
}

void CssValueParser::AppendNumberPair(int32_t property, float first, float second,
                                      uint32_t first_unit, uint32_t second_unit) {
  context_.list->AppendNumberPair(property, first, second, first_unit, second_unit, important_,
                                  context_.origin);
}

void CssValueParser::AppendFourNumbers(int32_t property, const uint32_t units[4],
                                       const float numbers[4]) {
  context_.list->AppendFourNumbers(property, units, numbers, important_, context_.origin);
}

// The caller must not touch or free the text after this call. The last argument is true when the
// text is parsed without a document.
void CssValueParser::AppendStringTaken(int32_t property, uni_char* text, int32_t string_kind) {
  context_.list->AppendStringTaken(property, text, important_, context_.origin, string_kind,
                                   context_.doc_state == nullptr);
}

void CssValueParser::AppendShortList(int32_t property, const int16_t* entries, int32_t count) {
  context_.list->AppendShortList(property, entries, count, important_, context_.origin);
}

void CssValueParser::AppendArray(int32_t property, const StyleArrayItem* items, int32_t count) {
  context_.list->AppendArray(property, items, count, important_, context_.origin);
}

// Lengths.

int32_t CssValueParser::ParseLength(bool positive_only) {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) {
    const int32_t keyword = Keyword(0);
    if (!Accepts(keyword)) return CSS_VALUE_INVALID;
    AppendKeyword(property_, keyword);
    return CSS_VALUE_ACCEPTED;
  }
  // Dimensions with an unknown unit are refused before the sign and unit rules are applied.
  if (!IsNumber(0) || Unit(0) == CSS_VALUE_DIMENSION) return CSS_VALUE_INVALID;
  // Zero passes the positive form; only values below it fail.
  if (positive_only && Number(0) < 0) return CSS_VALUE_INVALID;
  const uint32_t unit = LengthOrPercentUnit(0);
  // This is where a plain 5 fails in standards mode, while 0 has already been given px.
  if (unit == 0) return CSS_VALUE_INVALID;
  AppendNumber(property_, Number(0), unit);
  return CSS_VALUE_ACCEPTED;
}

// A plain number is kept as a number and not read as px: 1.5 is stored as 1.5 with
// CSS_VALUE_NUMBER in quirks mode too. This is why the unit is checked here and not through
// LengthUnit.
int32_t CssValueParser::ParseLineHeight() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) {
    const int32_t keyword = Keyword(0);
    if (!Accepts(keyword)) return CSS_VALUE_INVALID;
    AppendKeyword(property_, keyword);
    return CSS_VALUE_ACCEPTED;
  }
  if (!IsNumber(0) || Number(0) < 0) return CSS_VALUE_INVALID;
  const uint32_t unit = Unit(0);
  const bool plain = unit == CSS_VALUE_NUMBER || unit == CSS_VALUE_PERCENTAGE;
  if (!plain && (unit < CSS_VALUE_EMS || unit > CSS_VALUE_PC)) return CSS_VALUE_INVALID;
  AppendNumber(property_, Number(0), unit);
  return CSS_VALUE_ACCEPTED;
}

// Single keywords.

int32_t CssValueParser::ParseKeyword() {
  int32_t keyword = -1;
  if (!OnlyKeyword(&keyword)) return CSS_VALUE_INVALID;
  AppendKeyword(property_, keyword);
  return CSS_VALUE_ACCEPTED;
}

// Expands the shorthand into both axes with the same keyword. Should the second append raise,
// Parse removes the first.
int32_t CssValueParser::ParseOverflow() {
  int32_t keyword = -1;
  if (!OnlyKeyword(&keyword)) return CSS_VALUE_INVALID;
  AppendKeyword(CSS_PROPERTY_OVERFLOW_X, keyword);
  AppendKeyword(CSS_PROPERTY_OVERFLOW_Y, keyword);
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParsePosition() {
  // One term that is not an identifier is accepted without a declaration; several terms still fail
  // in ParseKeyword.
  if (count_ == 1 && !IsIdent(0)) return CSS_VALUE_ACCEPTED;
  return ParseKeyword();
}

// Numbers.

int32_t CssValueParser::ParseZIndex() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (Type(0) != CSS_VALUE_NUMBER) return CSS_VALUE_INVALID;
  // The fraction is cut off and large values are held at the 32-bit limits: 2.7 gives 2, -2.7
  // gives -2 and 3000000000 gives 2147483647.
  AppendLong(property_, CssSaturatedInteger(Number(0)));
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseCount() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  // The sign is tested before truncation, so -0.5 is invalid and does not become 0.
  if (Type(0) != CSS_VALUE_NUMBER || Number(0) < 0) return CSS_VALUE_INVALID;
  AppendLong(property_, CssSaturatedInteger(Number(0)));
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseOpacity() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (Type(0) != CSS_VALUE_NUMBER) return CSS_VALUE_INVALID;
  const float value = Number(0);
  // Values out of range are clamped, not refused: 1.5 is stored as 1 and -0.2 as 0.
  AppendNumber(property_, value < 0 ? 0.0f : value > 1 ? 1.0f : value, CSS_VALUE_NUMBER);
  return CSS_VALUE_ACCEPTED;
}

// A plain number is taken as px in both modes, where ParseLength would refuse a non-zero one
// outside quirks mode.
int32_t CssValueParser::ParseLengthOrPx() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (!IsNumber(0)) return CSS_VALUE_INVALID;
  AppendNumber(property_, Number(0), PxUnlessLength(0));
  return CSS_VALUE_ACCEPTED;
}

// Stores the number with its own unit; neither the sign nor the unit is checked.
int32_t CssValueParser::ParseSizeAdjust() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (!IsNumber(0)) return CSS_VALUE_INVALID;
  AppendNumber(property_, Number(0), Unit(0));
  return CSS_VALUE_ACCEPTED;
}

// One number is stored as a single value and two as a pair, so a reader of the declaration has to
// handle both shapes.
int32_t CssValueParser::ParseBorderSpacing() {
  if (count_ == 1 && IsIdent(0)) return ParseKeyword();
  if (count_ != 1 && count_ != 2) return CSS_VALUE_INVALID;
  uint32_t units[2] = {};
  for (int32_t i = 0; i < count_; ++i) {
    // One bad term refuses the whole value; nothing has been appended at this point.
    if (!IsNumber(i) || Unit(i) == CSS_VALUE_PERCENTAGE || Number(i) < 0) return CSS_VALUE_INVALID;
    units[i] = Unit(i);
    if (units[i] != CSS_VALUE_NUMBER) continue;
    // A plain 0 becomes 0px in both modes. A plain 5 in first place becomes 5px in quirks mode and
    // makes the value invalid otherwise.
    if (Number(i) == 0 || context_.quirks)
      units[i] = CSS_VALUE_PX;
    else if (i == 0)
      return CSS_VALUE_INVALID;
  }
  if (count_ == 1)
    AppendNumber(property_, Number(0), units[0]);
  else
    AppendNumberPair(property_, Number(0), Number(1), units[0], units[1]);
  return CSS_VALUE_ACCEPTED;
}
