/*
 * Turns the text of a viewport meta element into sizes and scales in two passes that share one
 * record. Parse walks the text and hands it to ParseProperty, which cuts out a name and a value
 * and lets Apply store what fits. In the record a size of -1 stands for the device's own and 0 for
 * unknown, and a scale of 0 means not given. Parse ends by saving both sizes as specified, and
 * Compute, which must run after it, starts from those because it overwrites width and height.
 */
#include "core/style/computed/viewport_meta.h"

#include <cmath>

#include "core/base/format/uni_integer.h"
#include "core/base/unicode/uni_case.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/script/script_number.h"

namespace {

enum class Property {
  NONE,
  WIDTH,
  HEIGHT,
  MINIMUM_SCALE,
  MAXIMUM_SCALE,
  INITIAL_SCALE,
  USER_SCALABLE
};
enum class Keyword { NONE, YES, NO, DEVICE_WIDTH, DEVICE_HEIGHT };

// Relies on the separator classes being numbered in one run from UNI_CLASS_ZL to UNI_CLASS_ZS.
bool IsSpace(uni_char c) noexcept {
  const int c_class = UniCharClass(c);
  return c_class >= UNI_CLASS_ZL && c_class <= UNI_CLASS_ZS;
}

// Only the text is upper-cased, so the name has to be passed in capitals: "Width" matches "WIDTH"
// but would not match "width".
bool EqualsNoCase(std::u16string_view text, std::string_view name) noexcept {
  if (text.size() != name.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UniToUpper(text[i]) != static_cast<uni_char>(name[i])) return false;
  }
  return true;
}

Property LookupProperty(std::u16string_view name) noexcept {
  if (EqualsNoCase(name, "WIDTH")) return Property::WIDTH;
  if (EqualsNoCase(name, "HEIGHT")) return Property::HEIGHT;
  if (EqualsNoCase(name, "MINIMUM-SCALE")) return Property::MINIMUM_SCALE;
  if (EqualsNoCase(name, "MAXIMUM-SCALE")) return Property::MAXIMUM_SCALE;
  if (EqualsNoCase(name, "INITIAL-SCALE")) return Property::INITIAL_SCALE;
  if (EqualsNoCase(name, "USER-SCALABLE")) return Property::USER_SCALABLE;
  return Property::NONE;
}

Keyword LookupKeyword(std::u16string_view value) noexcept {
  if (EqualsNoCase(value, "YES")) return Keyword::YES;
  if (EqualsNoCase(value, "NO")) return Keyword::NO;
  if (EqualsNoCase(value, "DEVICE-WIDTH")) return Keyword::DEVICE_WIDTH;
  if (EqualsNoCase(value, "DEVICE-HEIGHT")) return Keyword::DEVICE_HEIGHT;
  return Keyword::NONE;
}

// The longest number at the start of the value, decimal or "0x" hexadecimal,
// "Infinity" included; false when there is none (NaN is none either).
bool ReadNumber(std::u16string_view value, double* number) noexcept {
  size_t sign = 0;
  if (!value.empty() && (value[0] == u'+' || value[0] == u'-')) sign = 1;
  // At least one hexadecimal digit must follow the prefix, and the size test comes first so that
  // looking at it stays inside the value. "-0x1F" has its digits at index 3 and gives -31; a bare
  // "0x" falls through to the decimal reading.
  if (value.size() > sign + 2 && value[sign] == u'0' &&
      (value[sign + 1] == u'x' || value[sign + 1] == u'X') && UniDigitValue(value[sign + 2]) < 16) {
    size_t consumed = 0;
    const double magnitude = ParseDigits(value.substr(sign + 2), &consumed, 16);
    *number = value[0] == u'-' ? -magnitude : magnitude;
    return true;
  }
  size_t consumed = 0;
  *number = ScriptStringToNumber(value, &consumed);
  // Text after the number is no obstacle, so "320px" counts as 320.
  return consumed > 0 && !std::isnan(*number);
}

// A page's size in whole pixels within the limits; infinities included.
int32_t ClampSize(double value) noexcept {
  // Written as a negated test so that NaN would land here too. Both limits are checked before the
  // cast because converting an infinite or oversized double to an integer is undefined. 0.5 gives
  // 1 and 320.9 gives 320.
  if (!(value >= ViewportMeta::MIN_SIZE)) return ViewportMeta::MIN_SIZE;
  if (value >= ViewportMeta::MAX_SIZE) return ViewportMeta::MAX_SIZE;
  return static_cast<int32_t>(value);
}

// A size worked out from the screen's: 0 stays "not known yet".
int32_t ClampComputed(int64_t value) noexcept {
  if (value <= 0) return 0;
  return value > ViewportMeta::MAX_SIZE ? ViewportMeta::MAX_SIZE : static_cast<int32_t>(value);
}

// A value that does not fit its property leaves the field as it was, except for USER_SCALABLE,
// which is written whatever the value. When a property is repeated, the last fitting value wins.
void Apply(ViewportMetaRecord* record, Property property, bool is_number, double number,
           Keyword keyword) noexcept {
  switch (property) {
    case Property::WIDTH:
      // A written 0 is stored as 1, so it cannot be mistaken for the 0 that means unknown.
      // Negative numbers are ignored, which keeps -1 free as the device marker.
      if (is_number && number >= 0) record->width = ClampSize(number);
      if (!is_number && keyword == Keyword::DEVICE_WIDTH) record->width = -1;
      break;
    case Property::HEIGHT:
      if (is_number && number >= 0) record->height = ClampSize(number);
      if (!is_number && keyword == Keyword::DEVICE_HEIGHT) record->height = -1;
      break;
    case Property::MINIMUM_SCALE:
    case Property::MAXIMUM_SCALE:
    case Property::INITIAL_SCALE:
      // Zero is refused because it stands for not given; a scale of 25 is stored as 10.
      if (is_number && number > 0) {
        const double scale = number < ViewportMeta::MAX_SCALE ? number : ViewportMeta::MAX_SCALE;
        double* field = property == Property::MINIMUM_SCALE   ? &record->minimum_scale
                        : property == Property::MAXIMUM_SCALE ? &record->maximum_scale
                                                              : &record->initial_scale;
        *field = scale;
      }
      break;
    case Property::USER_SCALABLE:
      // Anything but a number from 1 up or the word "yes" turns scaling off, unknown words
      // included.
      record->user_scalable = is_number ? number >= 1.0 : keyword == Keyword::YES;
      break;
    case Property::NONE:
      break;
  }
}

}  // namespace

void ViewportMeta::ParseProperty(ViewportMetaRecord* record, std::u16string_view text,
                                 size_t* position) noexcept {
  size_t at = *position;
  const size_t name_start = at;
  while (at < text.size() && text[at] != u'=' && text[at] != u',' && !IsSpace(text[at])) ++at;
  // Whatever stands between the name and the next '=' is skipped, so "width x=300" still sets the
  // width to 300.
  const Property property = LookupProperty(text.substr(name_start, at - name_start));
  // A name that ends at a comma has no value.
  while (at < text.size() && text[at] != u'=' && text[at] != u',') ++at;
  if (at == text.size() || text[at] == u',') {
    *position = at;
    return;
  }
  while (at < text.size() && (text[at] == u'=' || IsSpace(text[at]))) ++at;
  const size_t value_start = at;
  while (at < text.size() && text[at] != u',' && !IsSpace(text[at])) ++at;
  *position = at;
  // The value ends at a comma or space only; a further '=' inside it belongs to it.
  const std::u16string_view value = text.substr(value_start, at - value_start);
  if (value.empty()) return;
  double number = 0;
  const bool is_number = ReadNumber(value, &number);
  Apply(record, property, is_number, number, is_number ? Keyword::NONE : LookupKeyword(value));
}

void ViewportMeta::Parse(ViewportMetaRecord* record, const uni_char* text,
                         int32_t length) noexcept {
  if (record == nullptr) return;
  if (text != nullptr && length > 0) {
    const std::u16string_view content(text, static_cast<size_t>(length));
    size_t at = 0;
    while (at < content.size()) {
      if (content[at] == u',' || IsSpace(content[at])) {
        ++at;
        continue;
      }
      const size_t before = at;
      ParseProperty(record, content, &at);
      // Guarantees progress, since the loop would not end if a round left the position where it
      // was.
      if (at == before) ++at;
    }
  }
  record->specified_width = record->width;
  record->specified_height = record->height;
}

void ViewportMeta::Compute(ViewportMetaRecord* record, int32_t screen_width,
                           int32_t screen_height) noexcept {
  if (record == nullptr) return;
  // 64-bit values keep the products below from overflowing: a size of up to 10,000 is multiplied
  // by a 32-bit screen size.
  const int64_t screen_w = screen_width > 0 ? screen_width : 0;
  const int64_t screen_h = screen_height > 0 ? screen_height : 0;
  int64_t w = record->specified_width == -1 ? screen_w : record->specified_width;
  int64_t h = record->specified_height == -1 ? screen_h : record->specified_height;
  w = ClampComputed(w);
  h = ClampComputed(h);
  if (w == 0) {
    if (h != 0 && screen_h != 0) {
      // Takes the width from the height in the screen's proportions: height 960 on a 320 by 480
      // screen gives 960 * 320 / 480 = 640.
      w = ClampComputed(h * screen_w / screen_h);
    } else if (record->initial_scale > 0) {
      // A scale of 0.5 on a screen 320 wide shows 640 pixels. The limit is tested on the double,
      // as a tiny scale can give a quotient too large for the integer cast.
      const double scaled = static_cast<double>(screen_w) / record->initial_scale;
      w = scaled >= MAX_SIZE ? MAX_SIZE : ClampComputed(static_cast<int64_t>(scaled));
    }
  }
  // The screen's proportions, or a square while they are not known.
  const auto height_for = [&](int64_t width) {
    return screen_w != 0 && screen_h != 0 ? ClampComputed(width * screen_h / screen_w) : int64_t{0};
  };
  if (h == 0 && w != 0) h = height_for(w);
  if (record->initial_scale == 0 && w != 0) {
    // Without a given scale the page's width is fitted to the screen: 640 on a 320 wide screen
    // gives 0.5.
    const double fit = static_cast<double>(screen_w) / static_cast<double>(w);
    record->initial_scale = fit < MAX_SCALE ? fit : MAX_SCALE;
  }
  // Still 0 when no width is known yet or when the screen's width is unknown, which makes the fit
  // 0. This comes before the default width is filled in, so that default does not influence the
  // scale.
  if (record->initial_scale == 0) record->initial_scale = 1.0;
  if (w == 0) w = DEFAULT_WIDTH;
  // With the default width of 980, a 320 by 480 screen gives a height of 1470; an unknown screen
  // gives 980 by 980.
  if (h == 0) h = height_for(w);
  if (h == 0) h = w;
  record->width = static_cast<int32_t>(w < MIN_SIZE ? MIN_SIZE : w);
  record->height = static_cast<int32_t>(h < MIN_SIZE ? MIN_SIZE : h);
  double& minimum = record->minimum_scale;
  double& maximum = record->maximum_scale;
  double& initial = record->initial_scale;
  // Of two contradictory limits the maximum wins: minimum 3 with maximum 2 becomes 2 and 2. With
  // the limits in order, one correction of the initial scale is enough below.
  if (minimum > 0 && maximum > 0 && minimum > maximum) minimum = maximum;
  if (minimum > 0 && initial < minimum) {
    initial = minimum;
  } else if (maximum > 0 && initial > maximum) {
    initial = maximum;
  }
}
