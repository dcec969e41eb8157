/*
 * Reads date text by trying a fixed series of scan patterns and turns the result into seconds. The
 * 8-bit entry point widens its text into the shared scratch buffer and hands it to the 16-bit one,
 * which takes the raw fields from ParseDateFields, answers early dates, checks the ranges and caps
 * the year. The field parser settles the day name first, because its length decides which patterns
 * are tried after it. GetCurrentYearMonth stands apart and keeps its last answer in static
 * variables.
 */
#include "core/net/http_date.h"

#include <algorithm>
#include <limits>

#include "core/base/format/scan_engine.h"
#include "core/base/memory/scratch_buffers.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/time/calendar.h"
#include "core/base/time/current_time.h"
#include "core/base/unicode/uni_char_class.h"

namespace {

constexpr const uni_char* WEEKDAY_ABBREVIATIONS[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
constexpr const uni_char* WEEKDAY_NAMES[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                             u"Thursday", u"Friday", u"Saturday"};
constexpr const uni_char* MONTH_ABBREVIATIONS[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// The cap is applied to the count from 1900, so the largest count handed to the conversion is 136.
constexpr int YEAR_LIMIT = 2036;

bool IsLetter(uni_char c) {
  const int kind = UniCharClass(c);
  return (kind >= UNI_CLASS_LL && kind <= UNI_CLASS_LU) || kind == UNI_CLASS_NL;
}

bool IsLetterOrDigit(uni_char c) {
  const int kind = UniCharClass(c);
  return (kind >= UNI_CLASS_LL && kind <= UNI_CLASS_LU) || (kind >= UNI_CLASS_ND && kind <= UNI_CLASS_NO);
}

bool IsAsciiDigit(uni_char c) { return c >= u'0' && c <= u'9'; }

// The scanned numbers as the record's signed fields; one beyond its range
// saturates and is refused later with the other out-of-range fields.
int32_t Field(uint32_t value) {
  return static_cast<int32_t>(std::min<uint32_t>(value, std::numeric_limits<int32_t>::max()));
}

// What one scan form stores, in the record's terms.
struct Scanned {
  uint32_t day = 0;
  uint32_t month_number = 0;
  uint32_t year = 0;
  uint32_t hours = 0;
  uint32_t minutes = 0;
  uint32_t seconds = 0;
  uni_char month[4] = {};  // %3c is not terminated; the fourth unit stays 0
};

// Answers true only when one pattern fills all its fields. A failed pattern may leave some of them
// written, so a later pattern must store, or the code must reset, whatever it relies on.
bool ScanDayFirst(const uni_char* text, bool full_day_name, Scanned* s) {
  if (!full_day_name) {
    if (ScanUniString(text, u"%u%*1[ -]%3c%*1[ -]%u %u:%u:%u", &s->day, s->month, &s->year, &s->hours, &s->minutes,
                      &s->seconds) == 6) {
      return true;
    }
    // The shorter pattern stores no seconds, so they have to be 0 here: "06 Nov 1994 08:49" reads
    // as 08:49:00.
    s->seconds = 0;
    return ScanUniString(text, u"%u%*1[ -]%3c%*1[ -]%u %u:%u", &s->day, s->month, &s->year, &s->hours,
                         &s->minutes) == 5;
  }
  // The hyphenated form with a month name, as in "06-Nov-94 08:49:37".
  if (ScanUniString(text, u"%u-%3c-%u %u:%u:%u", &s->day, s->month, &s->year, &s->hours, &s->minutes,
                    &s->seconds) == 6) {
    return true;
  }
  if (ScanUniString(text, u"%u-%u-%u %u:%u:%u", &s->day, &s->month_number, &s->year, &s->hours, &s->minutes,
                    &s->seconds) == 6) {
    // A month number stands for its name; outside 1 to 12 there is none.
    s->month[0] = 0;
    // The pattern before may have left text in month: for "06-11-94" its %3c takes "11-". Number
    // 11 overwrites that with "Nov", while 13 leaves the cleared text, which matches no month name
    // later.
    if (s->month_number >= 1 && s->month_number <= 12) {
      UniStrNCopy(s->month, MONTH_ABBREVIATIONS[s->month_number - 1], 3);
    }
    return true;
  }
  // Here %*[^ -] swallows the rest of a long month name, as in "6 November 1994". It needs
  // something to swallow, so a three-letter month falls through to the last pattern.
  if (ScanUniString(text, u"%u%*1[ -]%3c%*[^ -]%*1[ -]%u %u:%u:%u", &s->day, s->month, &s->year, &s->hours,
                    &s->minutes, &s->seconds) == 6) {
    return true;
  }
  return ScanUniString(text, u"%u%*1[ -]%3c%*1[ -]%u %u:%u:%u", &s->day, s->month, &s->year, &s->hours, &s->minutes,
                       &s->seconds) == 6;
}

// The first pair of patterns has the time before the year ("Nov 6 08:49:37 1994"), the second pair
// the year before the time ("Nov 6, 1994, 08:49:37"). Each pair covers both long and three-letter
// month names.
bool ScanMonthFirst(const uni_char* text, Scanned* s) {
  if (ScanUniString(text, u"%3c%*[^ ] %u %u:%u:%u %u", s->month, &s->day, &s->hours, &s->minutes, &s->seconds,
                    &s->year) == 6 ||
      ScanUniString(text, u"%3c %u %u:%u:%u %u", s->month, &s->day, &s->hours, &s->minutes, &s->seconds, &s->year) ==
          6) {
    return true;
  }
  return ScanUniString(text, u"%3c %u, %u, %u:%u:%u", s->month, &s->day, &s->year, &s->hours, &s->minutes,
                       &s->seconds) == 6 ||
         ScanUniString(text, u"%3c%*[^ ] %u, %u, %u:%u:%u", s->month, &s->day, &s->year, &s->hours, &s->minutes,
                       &s->seconds) == 6;
}

// Years up to 69 belong to 2000 and later, so 5 becomes 105. Values from 70 to 1899 pass
// unchanged: 94 and 105 already count from 1900. A full year such as 1994 becomes 94.
int32_t YearsSince1900(uint32_t year) {
  if (year > 1899) return Field(year - 1900);
  if (year <= 69) return Field(year + 100);
  return Field(year);
}

// The month counts from 0. For December the first call passes month 12 and relies on
// DaysFromCalendar to carry it into the next year.
int32_t DaysInMonth(int64_t year, int32_t month) {
  return static_cast<int32_t>(DaysFromCalendar(year, month + 1, 1) - DaysFromCalendar(year, month, 1));
}

// The fields come through Field and are never negative, so the time needs upper bounds only. The
// year is widened before 1900 is added, as a saturated count would overflow 32 bits.
bool FieldsInRange(const ParsedDate& date) {
  return date.day_of_month >= 1 && date.day_of_month <= DaysInMonth(int64_t{date.years_since_1900} + 1900, date.month) &&
         date.hours <= 23 && date.minutes <= 59 && date.seconds <= 59;
}

}  // namespace

int ParseDateFields(const uni_char* text, ParsedDate* out) noexcept {
  if (!text || !out) return 0;
  out->daylight = 0;
  bool month_first_allowed = true;
  bool full_day_name = false;
  const uni_char* p = text;
  if (UniCharClass(*p) == UNI_CLASS_ND) {
    out->weekday = 0;
  } else {
    size_t n = 0;
    while (text[n] && IsLetter(text[n])) ++n;
    const auto& names = n == 3 ? WEEKDAY_ABBREVIATIONS : WEEKDAY_NAMES;
    int weekday = -1;
    for (int i = 0; i < 7 && weekday < 0; ++i) {
      // Only the first n units of the name take part, so "Tues" and "Thurs" match.
      if (UniStrNCompareNoCaseAscii(text, names[i], n) == 0) weekday = i;
    }
    // A text that opens with a month name ends here: letters in front must form a weekday.
    if (weekday < 0) return 0;
    out->weekday = weekday;
    full_day_name = n != 3;
    // After a full day name only the day-first patterns apply; after a three-letter one both
    // orders are possible, as in "Sun, 06 Nov 1994" and "Sun Nov 6".
    month_first_allowed = !full_day_name;
    p = text + n;
  }
  while (*p && !IsLetterOrDigit(*p)) ++p;

  // The scan goes into a local record, so a failed pattern or an unknown month leaves the caller's
  // date and time fields untouched.
  Scanned s;
  if (month_first_allowed && IsLetter(*p)) {
    if (!ScanMonthFirst(p, &s)) return 0;
  } else {
    if (!IsAsciiDigit(*p) || !ScanDayFirst(p, full_day_name, &s)) return 0;
  }

  int month = -1;
  for (int i = 0; i < 12 && month < 0; ++i) {
    if (UniStrNCompareNoCaseAscii(s.month, MONTH_ABBREVIATIONS[i], 3) == 0) month = i;
  }
  if (month < 0) return 0;
  out->seconds = Field(s.seconds);
  out->minutes = Field(s.minutes);
  out->hours = Field(s.hours);
  out->day_of_month = Field(s.day);
  out->month = month;
  out->years_since_1900 = YearsSince1900(s.year);
  return 1;
}

uint32_t ParseHttpDate16(const uni_char* text) noexcept {
  ParsedDate date;
  if (!ParseDateFields(text, &date)) return 0;
  if (date.years_since_1900 < 70) return 1;
  // These answers come before the range check, so "32 Jan 1970" gives 1 and not 0.
  if (date.years_since_1900 == 70 &&
      (date.month == 0 || date.day_of_month < 1 || (date.hours == 0 && date.minutes == 0 && date.seconds == 0))) {
    return 1;
  }
  // Checked in its own year: 29 February 2071 is no date; 2036 has every day
  // a later year has.
  if (!FieldsInRange(date)) return 0;
  date.years_since_1900 = std::min(date.years_since_1900, YEAR_LIMIT - 1900);
  return static_cast<uint32_t>(CalendarToSeconds(date));
}

uint32_t ParseHttpDate(std::string_view text) noexcept {
  if (!text.data()) return 0;
  // The size is cut before it is narrowed to int, so a very long text cannot turn into a negative
  // length.
  const int length = static_cast<int>(std::min<size_t>(text.size(), CoreScratchBuffers::TEXT_UNITS));
  const uni_char* wide = WidenToSharedBuffer(text.data(), length);
  return wide ? ParseHttpDate16(wide) : 0;
}

int GetCurrentYearMonth(int* month) noexcept {
  static bool cached = false;
  static uint32_t cached_seconds = 0;
  static int cached_year = 1970;
  static int cached_month = 1;
  const uint32_t now = GetCurrentTimeSeconds();
  if (!cached || now != cached_seconds) {
    ParsedDate calendar;
    SecondsToUtcCalendar(now, &calendar);
    // The calendar record counts years from 1900 and months from 0: 94 and 10 become 1994 and 11.
    cached_year = calendar.years_since_1900 + 1900;
    cached_month = calendar.month + 1;
    cached_seconds = now;
    cached = true;
  }
  if (month) *month = cached_month;
  return cached_year;
}
