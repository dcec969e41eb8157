// The locale of the stand-in: one settable set of user settings (default
// US English, code page 1252) behind the locale calls.
#include "wince/locale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platforms/wince/src/internal.h"

namespace wince {

using namespace internal;

namespace {

std::mutex& LocaleLock() {
  static std::mutex lock;
  return lock;
}

// Hands out the live settings, so the caller must hold LocaleLock for as long as it uses the
// reference.
LocaleSettings& Settings() {
  static LocaleSettings settings;
  return settings;
}

// Copies the whole set under the lock, so one call works from one consistent set even if SetLocale
// runs meanwhile. The caller must not hold LocaleLock already: the mutex is not recursive.
LocaleSettings Current() {
  std::lock_guard<std::mutex> guard(LocaleLock());
  return Settings();
}

// size counts characters with the terminator. A size of 0 asks for the room needed and leaves out
// alone: "US" answers 3. When the text does not fit, nothing is written, not even a part of it.
int CopyOut(const std::u16string& text, LPWSTR out, int size) {
  int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (!out || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return needed;
}

// Adds one to the decimal digit string; answers whether it grew a digit.
bool Increment(std::string* digits) {
  for (size_t i = digits->size(); i-- > 0;) {
    if ((*digits)[i] != '9') {
      ++(*digits)[i];
      return false;
    }
    (*digits)[i] = '0';
  }
  // Reached when no digit could take the carry: "99" is "00" by now and becomes "100", and an
  // empty string becomes "1".
  digits->insert(digits->begin(), '1');
  return true;
}

// The whole digits with a separator between groups. grouping's decimal
// digits are the group sizes from the decimal point outwards; a last digit
// other than 0 repeats, a last 0 leaves the digits beyond ungrouped.
std::u16string Grouped(const std::string& whole, UINT grouping, const std::u16string& separator) {
  std::vector<UINT> sizes;
  // Division yields the digits from the right, so each goes in front: 32 gives {3, 2}.
  for (UINT rest = grouping; rest; rest /= 10) sizes.insert(sizes.begin(), rest % 10);
  const bool repeats = !sizes.empty() && sizes.back() != 0;
  // Digit counts from the right after which a separator stands.
  std::vector<size_t> cuts;
  size_t at = 0;
  for (size_t k = 0;; ++k) {
    // With 32, "1234567" is cut at 3 and 5 and reads 12,34,567. With 30 it is cut at 3 alone and
    // reads 1234,567.
    const UINT size = k < sizes.size() ? sizes[k] : repeats ? sizes.back() : 0;
    if (size == 0) break;
    at += size;
    // Stops at equality too, or "123" in threes would start with a separator.
    if (at >= whole.size()) break;
    cuts.push_back(at);
  }
  std::u16string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (std::find(cuts.begin(), cuts.end(), whole.size() - i) != cuts.end()) out += separator;
    out += static_cast<char16_t>(whole[i]);
  }
  return out;
}

// The settings' grouping text ("3;2;0") as a format record's number (32).
UINT GroupingOfText(const std::u16string& text) {
  std::string digits;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') digits += static_cast<char>(c);
  }
  // Also catches a text without digits, for which back() below would be undefined.
  if (digits.find_first_not_of('0') == std::string::npos) return 0;
  // A closing 0 repeats the size before it: a number whose last digit is that size.
  if (digits.back() == '0') digits.pop_back();
  else digits += '0';
  // Nine digits fit 32 bits, so a long text cannot overflow. "3;0" gives 3, and a plain "3" gives
  // 30.
  return static_cast<UINT>(std::stoul(digits.substr(0, 9)));
}

}  // namespace

UINT GetACP() noexcept { return Current().ansi_code_page; }
LANGID GetUserDefaultLangID() noexcept { return Current().user_language; }
LANGID GetUserDefaultUILanguage() noexcept { return Current().ui_language; }
LCID GetUserDefaultLCID() noexcept { return Current().user_language; }

int GetLocaleInfoW(LCID, DWORD type, LPWSTR data, int size) noexcept {
  return Guarded<int>(0, [&]() -> int {
    LocaleSettings settings = Current();
    std::u16string text;
    switch (type) {
      case LOCALE_SISO639LANGNAME: text = settings.iso_language; break;
      case LOCALE_SISO3166CTRYNAME: text = settings.iso_country; break;
      case LOCALE_IDIGITS: text = settings.digits; break;
      case LOCALE_SGROUPING: text = settings.grouping; break;
      case LOCALE_SDECIMAL: text = settings.decimal; break;
      case LOCALE_STHOUSAND: text = settings.thousand; break;
      case LOCALE_ILZERO: text = u"1"; break;
      case LOCALE_INEGNUMBER: text = ToUtf16(std::to_string(settings.negative_order)); break;
      default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    // A setting left empty is an error, not a text of length zero.
    if (text.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return CopyOut(text, data, size);
  });
}

int GetNumberFormatW(LCID, DWORD, LPCWSTR value, const NUMBERFMTW* format, LPWSTR out, int size) noexcept {
  return Guarded<int>(0, [&]() -> int {
    if (!value) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    LocaleSettings settings = Current();
    UINT decimals = format ? format->NumDigits : static_cast<UINT>(std::stoi(ToUtf8(settings.digits)));
    UINT group = format ? format->Grouping : GroupingOfText(settings.grouping);
    UINT leading = format ? format->LeadingZero : 1;
    UINT negative_order = format ? format->NegativeOrder : settings.negative_order;
    // A record may leave a separator null and gets the settings' one, while its numbers are taken
    // as they stand, zeros included.
    std::u16string decimal_sep = format && format->lpDecimalSep ? format->lpDecimalSep : settings.decimal;
    std::u16string thousand_sep = format && format->lpThousandSep ? format->lpThousandSep : settings.thousand;

    // The input's point is '.' whatever the decimal separator is. "12." and ".5" pass; "+1",
    // "1,000" and a lone "-" do not.
    const char16_t* c = value;
    bool negative = *c == u'-';
    if (negative) ++c;
    std::string whole, fraction;
    while (*c >= u'0' && *c <= u'9') whole += static_cast<char>(*c++);
    if (*c == u'.') {
      ++c;
      while (*c >= u'0' && *c <= u'9') fraction += static_cast<char>(*c++);
    }
    if (*c != 0 || (whole.empty() && fraction.empty())) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Decided before resize drops the digit it depends on. The sign is held apart, so halves round
    // away from zero: without decimals, 2.5 gives 3 and -2.5 gives -3.
    bool round_up = fraction.size() > decimals && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    if (round_up) {
      // Joining the digits lets a carry cross the point: 9.96 to one decimal is "99", then "100",
      // split into "10" and "0". The split counts from the right because the carry may add a
      // digit.
      std::string all = whole + fraction;
      Increment(&all);
      whole = all.substr(0, all.size() - decimals);
      fraction = all.substr(all.size() - decimals);
    }
    // Leading zeros go before grouping, which would put separators among them.
    size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? std::string() : whole.substr(first);
    if (whole.empty() && leading) whole = "0";
    // Tested after rounding, so "-0.004" to two decimals gives 0.00 without a sign.
    if (whole.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos)
      negative = false;
    std::u16string number = Grouped(whole, group, thousand_sep);
    if (decimals) number += decimal_sep + ToUtf16(fraction);
    if (negative) {
      switch (negative_order) {
        case 0: number = u"(" + number + u")"; break;
        case 2: number = u"- " + number; break;
        case 3: number += u"-"; break;
        case 4: number += u" -"; break;
        default: number = u"-" + number; break;
      }
    }
    return CopyOut(number, out, size);
  });
}

int CompareStringW(LCID, DWORD flags, LPCWSTR first, int first_length, LPCWSTR second,
                   int second_length) noexcept {
  if (!first || !second) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative length means the text runs to its terminator.
  size_t a_length = first_length < 0 ? std::char_traits<char16_t>::length(first) : static_cast<size_t>(first_length);
  size_t b_length = second_length < 0 ? std::char_traits<char16_t>::length(second) : static_cast<size_t>(second_length);
  bool fold = (flags & NORM_IGNORECASE) != 0;
  // The first differing code unit decides by its number, not by the language's sorting rules:
  // without NORM_IGNORECASE, "Z" comes before "a".
  for (size_t i = 0; i < a_length && i < b_length; ++i) {
    char16_t a = fold ? FoldCase(first[i]) : first[i];
    char16_t b = fold ? FoldCase(second[i]) : second[i];
    if (a != b) return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (a_length == b_length) return CSTR_EQUAL;
  return a_length < b_length ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

int lstrcmpW(LPCWSTR first, LPCWSTR second) noexcept {
  // The CSTR_ results are 1, 2 and 3, so taking 2 away gives -1, 0 or 1. Null counts as empty,
  // which keeps the error answer 0 from turning into -2.
  return CompareStringW(0, 0, first ? first : u"", -1, second ? second : u"", -1) - 2;
}

int lstrcmpiW(LPCWSTR first, LPCWSTR second) noexcept {
  return CompareStringW(0, NORM_IGNORECASE, first ? first : u"", -1, second ? second : u"", -1) - 2;
}

size_t wcsftime(WCHAR* out, size_t size, const WCHAR* format, const std::tm* time) noexcept {
  if (!out || size == 0 || !format || !time) return 0;
  return Guarded<size_t>(0, [&]() -> size_t {
    std::string narrow = ToUtf8(format);
    // A UTF-16 unit takes at most three bytes in UTF-8, so a result that fits out fits here as
    // well.
    std::string buffer(size * 4 + 64, '\0');
    size_t length = narrow.empty() ? 0 : strftime(buffer.data(), buffer.size(), narrow.c_str(), time);
    // strftime answers 0 both for lack of room and for an empty result; either counts as failure
    // unless the format itself is empty.
    if (length == 0 && !narrow.empty()) return 0;
    std::u16string wide = ToUtf16(buffer.substr(0, length));
    if (wide.size() + 1 > size) return 0;
    std::copy(wide.begin(), wide.end(), out);
    out[wide.size()] = 0;
    return wide.size();
  });
}

char* _fcvt(double value, int count, int* decimal_point, int* sign) noexcept {
  // The result lives here until the thread's next call, so callers must copy what they want to
  // keep and must not free it.
  thread_local char digits[400];
  if (count < 0) count = 0;
  // The largest double has 309 whole digits; with the point and 40 decimals it still fits the
  // buffers.
  if (count > 40) count = 40;
  *sign = std::signbit(value) ? 1 : 0;
  char text[400];
  snprintf(text, sizeof text, "%.*f", count, std::fabs(value));
  std::string all;
  int point = -1;
  for (const char* c = text; *c; ++c) {
    if (*c == '.') point = static_cast<int>(all.size());
    else all += *c;
  }
  // With a count of 0 no point is printed, so it stands after the last digit.
  if (point < 0) point = static_cast<int>(all.size());
  size_t first = all.find_first_not_of('0');
  // A value that prints as all zeros gives count zeros: 0.001 to two places is "00" with the point
  // at 0.
  if (first == std::string::npos) {
    all = std::string(static_cast<size_t>(count), '0');
    point = 0;
  } else {
    // The point moves left by the zeros dropped: 0.05 to two places is "005" with the point at 1,
    // then "5" at -1.
    all = all.substr(first);
    point -= static_cast<int>(first);
  }
  snprintf(digits, sizeof digits, "%s", all.c_str());
  *decimal_point = point;
  return digits;
}

void StandIn::SetLocale(const LocaleSettings& settings) {
  std::lock_guard<std::mutex> guard(LocaleLock());
  Settings() = settings;
}

LocaleSettings StandIn::Locale() { return Current(); }

}  // namespace wince
