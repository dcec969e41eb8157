/*
 * Stores, compares, evaluates and writes out single media queries and their feature tests. A test
 * packs its feature code, a value flag and the value type into one word and the value into a
 * second, whose bits mean a float, a keyword or a ratio according to that type. Evaluating a query
 * runs its tests against a MediaValues snapshot and turns the outcome into a set of media types,
 * with negation applied last. Lengths go through MediaLengthToPixels, so sizes are compared in
 * whole pixels. Serializing follows the same path from query to test, with AppendCssFloat writing
 * the numbers. Each object charges the document memory budget when constructed and gives the same
 * amount back when destroyed.
 */
#include "core/style/media/media_query.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/format/dtoa_digits.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/text_buffer.h"
#include "core/style/names/css_name_tables.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_value_term.h"

namespace {

// Each side of a ratio is stored in 16 signed bits. The limit is used for both signs, so -32768 is
// not stored.
constexpr int32_t RATIO_LIMIT = 32767;

// Without the clamp, 40000 cut to 16 bits would read back as -25536; with it, 32767 is stored.
int32_t Saturate16(int32_t n) {
  return n < -RATIO_LIMIT ? -RATIO_LIMIT : n > RATIO_LIMIT ? RATIO_LIMIT : n;
}

// NaN is the one value unequal to itself and becomes 0. The bounds are tested before the cast
// because converting an out-of-range double to an integer is undefined.
int32_t Saturate32(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The lower neighbour when it is nearer, else the upper one.
int32_t RoundHalfUp(double value) {
  // Halves go towards positive infinity: 2.5 gives 3, and -2.5 has floor -3 and remainder 0.5, so
  // it gives -2. Testing the remainder avoids adding 0.5 first, which can round a value just below
  // a half up to the next whole number.
  const double lower = std::floor(value);
  return Saturate32(value - lower < 0.5 ? lower : lower + 1);
}

// Relies on the unit codes from CSS_VALUE_EMS to CSS_VALUE_PC being contiguous. A bare number
// passes here, and MediaLengthToPixels then accepts it only when it is 0.
bool IsLengthType(uint32_t type) {
  return type == CSS_VALUE_NUMBER || (type >= CSS_VALUE_EMS && type <= CSS_VALUE_PC);
}

const char* UnitSuffix(uint32_t type) {
  switch (type) {
    case CSS_VALUE_EMS:
      return "em";
    case CSS_VALUE_EXS:
      return "ex";
    case CSS_VALUE_PX:
      return "px";
    case CSS_VALUE_CM:
      return "cm";
    case CSS_VALUE_MM:
      return "mm";
    case CSS_VALUE_IN:
      return "in";
    case CSS_VALUE_PT:
      return "pt";
    case CSS_VALUE_PC:
      return "pc";
    case CSS_VALUE_DPI:
      return "dpi";
    case CSS_VALUE_PERCENTAGE:
      return "%";
    default:
      // Covers plain numbers, which are written without a unit.
      return "";
  }
}

// Equal, at most or at least, by the feature's place in its group.
template <class T>
bool Compare(int32_t how, T device, T value) {
  // The device value is on the left: a max- test of 600 against a viewport of 500 has how = -1 and
  // asks 500 <= 600, which holds.
  if (how == 0) return device == value;
  if (how < 0) return device <= value;
  return device >= value;
}

// -1 for the max- form, 1 for min-, 0 for the plain feature.
int32_t Direction(int32_t feature) {
  switch (feature) {
    case MEDIA_MAX_COLOR:
    case MEDIA_MAX_WIDTH:
    case MEDIA_MAX_HEIGHT:
    case MEDIA_MAX_RESOLUTION:
    case MEDIA_MAX_COLOR_INDEX:
    case MEDIA_MAX_ASPECT_RATIO:
    case MEDIA_MAX_DEVICE_WIDTH:
    case MEDIA_MAX_DEVICE_HEIGHT:
    case MEDIA_MAX_DEVICE_ASPECT_RATIO:
      return -1;
    case MEDIA_MIN_COLOR:
    case MEDIA_MIN_WIDTH:
    case MEDIA_MIN_HEIGHT:
    case MEDIA_MIN_RESOLUTION:
    case MEDIA_MIN_COLOR_INDEX:
    case MEDIA_MIN_ASPECT_RATIO:
    case MEDIA_MIN_DEVICE_WIDTH:
    case MEDIA_MIN_DEVICE_HEIGHT:
    case MEDIA_MIN_DEVICE_ASPECT_RATIO:
      return 1;
    default:
      // The max- and min- monochrome codes also land here; Evaluate answers false for them
      // whatever the direction.
      return 0;
  }
}

}  // namespace

// Six bits hold codes up to 63, and the feature codes end at 33. The value flag starts clear, so
// value_ has no meaning until a setter runs.
MediaQueryExpression::MediaQueryExpression(int32_t feature) noexcept
    : word_(static_cast<uint32_t>(feature) & 0x3F) {
  DocMemoryBudget::IncreaseUsed(sizeof(*this), false);
}

MediaQueryExpression::~MediaQueryExpression() { DocMemoryBudget::DecreaseUsed(sizeof(*this)); }

// Word layout: bits 0 to 5 feature, bit 6 value flag, bits 7 to 22 value type. Only the feature
// survives, so a later setter fully replaces an earlier type. Feature 9 with a value has 0x49 in
// its low seven bits.
void MediaQueryExpression::SetValueType(uint32_t type) noexcept {
  word_ = (word_ & 0x3F) | HAS_VALUE | ((type & 0xFFFF) << 7);
}

void MediaQueryExpression::SetNumber(uint32_t type, float number) noexcept {
  SetValueType(type);
  // Copies the float's bits unchanged; Number reverses this the same way, without the aliasing
  // trouble of a pointer cast.
  std::memcpy(&value_, &number, sizeof value_);
}

void MediaQueryExpression::SetKeyword(int32_t keyword) noexcept {
  SetValueType(CSS_VALUE_IDENT);
  value_ = static_cast<uint32_t>(keyword) & 0xFFFF;
}

void MediaQueryExpression::SetRatio(int32_t numerator, int32_t denominator) noexcept {
  SetValueType(CSS_VALUE_RATIO);
  // The numerator takes the upper half and the denominator the lower, so 16/9 is stored as
  // 0x00100009. The mask on the denominator matters for negatives: the sign bits of -1 would
  // otherwise overwrite the numerator.
  value_ = (static_cast<uint32_t>(Saturate16(numerator)) << 16) |
           (static_cast<uint32_t>(Saturate16(denominator)) & 0xFFFF);
}

// Meaningful only for a value set by SetNumber; the type is not checked here, and a ratio's bits
// would be read as a float.
float MediaQueryExpression::Number() const noexcept {
  float number;
  std::memcpy(&number, &value_, sizeof number);
  return number;
}

// The types must match before the values are read, because the type decides what the value bits
// mean. Units are not converted, so 1in and 96px differ even at 96 dpi.
bool MediaQueryExpression::Equals(const MediaQueryExpression& other) const noexcept {
  if (Feature() != other.Feature() || HasValue() != other.HasValue()) return false;
  if (!HasValue()) return true;
  if (ValueType() != other.ValueType()) return false;
  if (ValueType() == CSS_VALUE_RATIO)
    return Numerator() == other.Numerator() && Denominator() == other.Denominator();
  if (ValueType() == CSS_VALUE_IDENT) return Keyword() == other.Keyword();
  return Number() == other.Number();
}

// The packed words are copied whole, but not the list links, so the copy belongs to no list yet.
Own<MediaQueryExpression> MediaQueryExpression::Copy() const noexcept {
  Own<MediaQueryExpression> copy = MakeOwn<MediaQueryExpression>(Feature());
  if (copy) {
    copy->word_ = word_;
    copy->value_ = value_;
  }
  return copy;
}

bool MediaQueryExpression::Evaluate(const MediaValues& values) const noexcept {
  const int32_t feature = Feature();
  // A feature without a value is answered from its code alone; the device values are not
  // consulted.
  if (!HasValue()) {
    switch (feature) {
      case MEDIA_GRID:
      case MEDIA_SCAN:
      case MEDIA_UNKNOWN_FEATURE:
      case MEDIA_MONOCHROME:
      case MEDIA_MAX_MONOCHROME:
      case MEDIA_MIN_MONOCHROME:
      case MEDIA_WIDGET_MODE:
        return false;
      default:
        return true;
    }
  }
  const uint32_t type = ValueType();
  const int32_t how = Direction(feature);
  switch (feature) {
    case MEDIA_GRID:
      // Only the value 0 matches, so the device is treated as one without a grid.
      return type == CSS_VALUE_NUMBER && Number() == 0;
    case MEDIA_COLOR:
    case MEDIA_MAX_COLOR:
    case MEDIA_MIN_COLOR: {
      if (type != CSS_VALUE_NUMBER) return false;
      // Depth beyond 24 bits adds nothing to the colour channels: 32 is cut to 24 and gives 8 bits
      // per channel, while 16 gives 5 by integer division.
      const int32_t bits = values.depth < 24 ? values.depth : 24;
      return Compare(how, static_cast<float>(bits / 3), Number());
    }
    case MEDIA_COLOR_INDEX:
    case MEDIA_MAX_COLOR_INDEX:
    case MEDIA_MIN_COLOR_INDEX: {
      if (type != CSS_VALUE_NUMBER) return false;
      // A depth of 8 gives 256 colours. Shifting a 32-bit value by 32 or more, or by a negative
      // count, is undefined, so those depths give 0 instead.
      const uint32_t colors = values.depth >= 32 || values.depth < 0 ? 0 : 1u << values.depth;
      return Compare(how, static_cast<float>(colors), Number());
    }
    case MEDIA_RESOLUTION:
    case MEDIA_MAX_RESOLUTION:
    case MEDIA_MIN_RESOLUTION:
      return type == CSS_VALUE_DPI && Compare(how, static_cast<float>(values.dpi_x), Number());
    case MEDIA_WIDTH:
    case MEDIA_MAX_WIDTH:
    case MEDIA_MIN_WIDTH:
    case MEDIA_DEVICE_WIDTH:
    case MEDIA_MAX_DEVICE_WIDTH:
    case MEDIA_MIN_DEVICE_WIDTH:
    case MEDIA_HEIGHT:
    case MEDIA_MAX_HEIGHT:
    case MEDIA_MIN_HEIGHT:
    case MEDIA_DEVICE_HEIGHT:
    case MEDIA_MAX_DEVICE_HEIGHT:
    case MEDIA_MIN_DEVICE_HEIGHT: {
      const bool vertical = feature == MEDIA_HEIGHT || feature == MEDIA_MAX_HEIGHT ||
                            feature == MEDIA_MIN_HEIGHT || feature == MEDIA_DEVICE_HEIGHT ||
                            feature == MEDIA_MAX_DEVICE_HEIGHT ||
                            feature == MEDIA_MIN_DEVICE_HEIGHT;
      // Depends on the order of MediaFeature: the device sizes all have codes from 16 up, while
      // the viewport sizes handled here lie below 16.
      const bool device = feature >= MEDIA_DEVICE_WIDTH;
      int32_t pixels = 0;
      if (!MediaLengthToPixels(type, Number(), values, vertical, &pixels)) return false;
      const int32_t size = vertical ? (device ? values.device_height : values.height)
                                    : (device ? values.device_width : values.width);
      return Compare(how, size, pixels);
    }
    case MEDIA_ASPECT_RATIO:
    case MEDIA_MAX_ASPECT_RATIO:
    case MEDIA_MIN_ASPECT_RATIO:
    case MEDIA_DEVICE_ASPECT_RATIO:
    case MEDIA_MAX_DEVICE_ASPECT_RATIO:
    case MEDIA_MIN_DEVICE_ASPECT_RATIO: {
      if (type != CSS_VALUE_RATIO) return false;
      // The same kind of order dependence: the device ratios are codes 31 to 33, the viewport ones
      // 15, 25 and 27.
      const bool device = feature >= MEDIA_DEVICE_ASPECT_RATIO;
      // 64-bit operands keep the products below from overflowing, as one factor has at most 16
      // bits and the other 32.
      const int64_t w = device ? values.device_width : values.width;
      const int64_t h = device ? values.device_height : values.height;
      // Cross products: no size is ever divided by.
      const int64_t across = Denominator() * w;
      const int64_t down = Numerator() * h;
      if (how == 0) return across == down;
      // For 16/9 on 1280 by 1024, across is 9 * 1280 = 11520 and down is 16 * 1024 = 16384, so the
      // max- form holds and the min- form fails.
      return how < 0 ? down >= across : down <= across;
    }
    default:
      return false;
  }
}

Status AppendMediaFeatureName(int32_t feature, TextBuffer* out) noexcept {
  if (feature < 0 || feature >= kCssMediaFeatureTable.count) return STATUS_OK;
  char name[CSS_MEDIA_FEATURE_NAME_LONGEST + 1];
  const char* upper = kCssMediaFeatureTable.rows[feature].name;
  int32_t n = 0;
  // Stops at the table's longest name, leaving room for the terminator, and lowers ASCII letters
  // only, independent of locale.
  for (; upper[n] && n < CSS_MEDIA_FEATURE_NAME_LONGEST; ++n)
    name[n] = upper[n] >= 'A' && upper[n] <= 'Z' ? static_cast<char>(upper[n] + 32) : upper[n];
  name[n] = 0;
  return out->AppendNarrow(name, n);
}

// The leading " and " relies on MediaQuery::Serialize having written a media type first.
Status MediaQueryExpression::Serialize(TextBuffer* out) const noexcept {
  RETURN_IF_ERROR(out->AppendNarrow(" and ("));
  RETURN_IF_ERROR(AppendMediaFeatureName(Feature(), out));
  if (HasValue()) {
    RETURN_IF_ERROR(out->AppendNarrow(": "));
    const uint32_t type = ValueType();
    if (type == CSS_VALUE_RATIO) {
      // The longest text, "-32767/-32767", has 13 characters.
      char ratio[24];
      const int n = std::snprintf(ratio, sizeof ratio, "%d/%d", static_cast<int>(Numerator()),
                                  static_cast<int>(Denominator()));
      RETURN_IF_ERROR(out->AppendNarrow(ratio, n));
    } else if (type == CSS_VALUE_IDENT) {
      if (const uni_char* name = CssGetKeywordName(Keyword())) RETURN_IF_ERROR(out->Append(name));
    } else {
      RETURN_IF_ERROR(AppendCssFloat(Number(), out));
      RETURN_IF_ERROR(out->AppendNarrow(UnitSuffix(type)));
    }
  }
  return out->AppendChar(')');
}

// Bits outside the type set and the two flags are dropped, so Equals can compare whole words.
MediaQuery::MediaQuery(uint32_t word) noexcept
    : word_(word & (MEDIA_QUERY_TYPES | MEDIA_QUERY_NOT | MEDIA_QUERY_INVALID)) {
  DocMemoryBudget::IncreaseUsed(sizeof(*this), false);
}

MediaQuery::~MediaQuery() {
  expressions_.DeleteAll();
  DocMemoryBudget::DecreaseUsed(sizeof(*this));
}

// The list owns the expression from here on and the destructor deletes it, so callers release
// their own pointer. Null is not allowed.
void MediaQuery::AddExpression(MediaQueryExpression* expression) noexcept {
  expression->AppendTo(&expressions_);
}

// Tests are compared pairwise in order, so the same tests written in another order make a
// different query. The final check catches a list that is longer than the other.
bool MediaQuery::Equals(const MediaQuery& other) const noexcept {
  if (word_ != other.word_) return false;
  const MediaQueryExpression* a = FirstExpression();
  const MediaQueryExpression* b = other.FirstExpression();
  for (; a && b; a = static_cast<const MediaQueryExpression*>(a->Next()),
                 b = static_cast<const MediaQueryExpression*>(b->Next())) {
    if (!a->Equals(*b)) return false;
  }
  return !a && !b;
}

Own<MediaQuery> MediaQuery::Copy() const noexcept {
  Own<MediaQuery> copy = MakeOwn<MediaQuery>(word_);
  if (!copy) return copy;
  for (const MediaQueryExpression* e = FirstExpression(); e;
       e = static_cast<const MediaQueryExpression*>(e->Next())) {
    Own<MediaQueryExpression> expression = e->Copy();
    // Returning here destroys the partial copy along with the expressions it already took.
    if (!expression) return nullptr;
    copy->AddExpression(expression.release());
  }
  return copy;
}

int32_t MediaQuery::Evaluate(const MediaValues& values) const noexcept {
  const int32_t types = Types();
  const bool negated = IsNegated();
  // An invalid query counts as failed before any test runs; otherwise the loop stops at the first
  // test that fails.
  bool fails = IsInvalid();
  for (const MediaQueryExpression* e = FirstExpression(); e && !fails;
       e = static_cast<const MediaQueryExpression*>(e->Next()))
    fails = !e->Evaluate(values);
  // For a negated query on a specific type, rest is the full 12-bit set; for "not all" or a query
  // without "not" it is 0.
  const int32_t rest =
      negated && types != CSS_MEDIA_ALL ? static_cast<int32_t>(MEDIA_QUERY_TYPES) : 0;
  // Reached when a plain query passes, giving its own types, or when a negated one fails. In the
  // second case the flip gives every other type plus bit 128, so the result covers all media; for
  // "not all" it is just bit 128.
  if (negated == fails) return types ^ rest;
  // A plain query that fails gives 0. A negated one that passes gives the other types without bit
  // 128: the full set less that bit is 0xF7F, and the query's own type is then removed.
  return rest & ~(types & ~CSS_MEDIA_ALL) & ~CSS_MEDIA_ALL;
}

const char* MediaTypeName(int32_t type) noexcept {
  switch (type) {
    case CSS_MEDIA_PRINT:
      return "print";
    case CSS_MEDIA_SCREEN:
      return "screen";
    case CSS_MEDIA_PROJECTION:
      return "projection";
    case CSS_MEDIA_HANDHELD:
      return "handheld";
    case CSS_MEDIA_SPEECH:
      return "speech";
    case CSS_MEDIA_TV:
      return "tv";
    case CSS_MEDIA_ALL:
      return "all";
    default:
      return "unknown";
  }
}

Status MediaQuery::Serialize(TextBuffer* out) const noexcept {
  if (IsNegated()) RETURN_IF_ERROR(out->AppendNarrow("not "));
  RETURN_IF_ERROR(out->AppendNarrow(MediaTypeName(Types())));
  for (const MediaQueryExpression* e = FirstExpression(); e;
       e = static_cast<const MediaQueryExpression*>(e->Next()))
    RETURN_IF_ERROR(e->Serialize(out));
  return STATUS_OK;
}

bool MediaLengthToPixels(uint32_t type, float value, const MediaValues& values, bool vertical,
                         int32_t* pixels) noexcept {
  // On every false return *pixels is left unwritten.
  if (!IsLengthType(type)) return false;
  const double v = value;
  // Matters only for the physical units; px and em results do not depend on it.
  const double dpi = vertical ? values.dpi_y : values.dpi_x;
  double result = 0;
  switch (type) {
    case CSS_VALUE_NUMBER:
      if (value != 0) return false;
      break;
    case CSS_VALUE_PX:
      result = v;
      break;
    case CSS_VALUE_EMS:
      result = v * values.font_size;
      break;
    case CSS_VALUE_EXS:
      // An ex is taken as half an em.
      result = v * values.font_size / 2;
      break;
    case CSS_VALUE_CM:
      result = v * dpi / 2.54;
      break;
    case CSS_VALUE_MM:
      result = v * dpi / 25.4;
      break;
    case CSS_VALUE_IN:
      result = v * dpi;
      break;
    case CSS_VALUE_PT:
      // At 96 dpi, 12pt is 12 * 96 / 72 = 16 pixels.
      result = v * dpi / 72;
      break;
    case CSS_VALUE_PC:
      result = v * dpi / 6;
      break;
    default:
      return false;
  }
  *pixels = RoundHalfUp(result);
  return true;
}

Status AppendCssFloat(float value, TextBuffer* out) noexcept {
  // CSS has no spelling for infinity or NaN, so 0 is written.
  if (!std::isfinite(value)) return out->AppendChar('0');
  DtoaDigits digits;
  for (int precision = 1; precision <= 9; ++precision) {
    if (DoubleToDigits(value, DTOA_PRECISION, precision, &digits) != STATUS_OK)
      return out->AppendChar('0');
    char text[DtoaDigits::CAPACITY + 8];
    // The digits are read as a fraction scaled by a power of ten: digits 125 with point 2 stand
    // for 0.125e2, which is 12.5.
    const int n = std::snprintf(text, sizeof text, "0.%se%d", digits.digits, digits.point);
    if (static_cast<float>(DtoaStrtod(text, n, nullptr)) == value) break;
  }
  // Negative zero is written without its sign.
  if (digits.negative && !(digits.length == 1 && digits.digits[0] == '0'))
    RETURN_IF_ERROR(out->AppendChar('-'));
  // The value is below 0.1 or starts right after the point: digits 5 with point -1 give "0.", one
  // zero and "5", so 0.05.
  if (digits.point <= 0) {
    RETURN_IF_ERROR(out->AppendNarrow("0."));
    for (int i = digits.point; i < 0; ++i) RETURN_IF_ERROR(out->AppendChar('0'));
    return out->AppendNarrow(digits.digits, digits.length);
  }
  // No fraction is left: digits 6 with point 3 need two zeros to make 600.
  if (digits.point >= digits.length) {
    RETURN_IF_ERROR(out->AppendNarrow(digits.digits, digits.length));
    for (int i = digits.length; i < digits.point; ++i) RETURN_IF_ERROR(out->AppendChar('0'));
    // A whole number past the integer range would read back as an integer
    // token, which saturates; the fraction keeps it a number.
    if (std::fabs(value) >= 2147483648.0f) return out->AppendNarrow(".0");
    return STATUS_OK;
  }
  RETURN_IF_ERROR(out->AppendNarrow(digits.digits, digits.point));
  RETURN_IF_ERROR(out->AppendChar('.'));
  return out->AppendNarrow(digits.digits + digits.point, digits.length - digits.point);
}
