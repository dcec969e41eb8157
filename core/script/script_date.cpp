/*
 * Converts between time values and calendar fields, and parses date text into time values.
 * DayFromYear is the base of the arithmetic: ScriptYearFromTime searches over it, the month and
 * date functions build on that year, and ScriptMakeDay goes the other way. The free-form parser
 * keeps a cursor and a set of found fields, offers each token to its readers in a fixed order,
 * fills gaps from the current local date and subtracts the zone. The W3C parser reads one fixed
 * layout and gives NaN at the first mismatch.
 */
#include "core/script/script_date.h"

#include <cmath>
#include <limits>

#include "core/base/time/calendar.h"
#include "core/base/time/core_clock.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/script/script_number.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Days of the year before each month, for common years and then leap years; the thirteenth entry
// is the length of the year.
constexpr int kMonthStartDays[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

constexpr std::u16string_view kMonthNames[] = {u"January", u"February", u"March",     u"April",
                                               u"May",     u"June",     u"July",      u"August",
                                               u"September", u"October", u"November", u"December"};
constexpr std::u16string_view kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                             u"Thursday", u"Friday", u"Saturday"};

// Rounds toward minus infinity where plain division rounds toward zero: -1 by 4 gives 0 - 1 = -1.
// DayFromYear needs this once its leap-day terms go negative.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

const int* MonthStarts(int64_t year) { return kMonthStartDays[DaysInYear(year) == 366 ? 1 : 0]; }

// The month of a time value's day within its year.
int MonthOfDay(const int* starts, int day) {
  // Steps on while the next month has already begun: day 59 gives 2 (March) in a common year, but
  // 1 (February) in a leap year, where March starts at 60.
  int month = 0;
  while (month < 11 && starts[month + 1] <= day) ++month;
  return month;
}

bool IsTimeValue(double time) { return std::isfinite(time) && std::fabs(time) <= MAX_TIME_VALUE; }

uni_char Lower(uni_char c) { return c >= u'A' && c <= u'Z' ? static_cast<uni_char>(c + 32) : c; }

bool IsLetter(uni_char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(uni_char c) { return c >= u'0' && c <= u'9'; }
bool IsSpace(uni_char c) {
  int cls = UniCharClass(c);
  return cls >= UNI_CLASS_ZL && cls <= UNI_CLASS_ZS;
}

// True when the word, in any case, begins the name.
bool IsPrefixOf(std::u16string_view word, std::u16string_view name) {
  // An empty word would pass as a prefix of any name, so the name lookups ask for three letters
  // first, which also tells all months and weekdays apart.
  if (word.size() > name.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(word[i]) != Lower(name[i])) return false;
  }
  return true;
}

bool EqualsIgnoringCase(std::u16string_view word, std::u16string_view name) {
  return word.size() == name.size() && IsPrefixOf(word, name);
}

// Keeps presence apart from the value, because 0 is a real month (January) and a real hour. A time
// field that is not set counts as 0.
struct Field {
  int value = 0;
  bool found = false;
  void Set(int v) {
    value = v;
    found = true;
  }
};

// A reader that refuses leaves the cursor and the fields as they were, so the next one sees the
// same token. Parsing uses up this state, so an object serves for one parse.
class DateParseState {
 public:
  explicit DateParseState(std::u16string_view text) : text_(text) {}

  double Parse();

 private:
  // Answers 0 past the end, which matches no separator, so the readers can look beyond the text
  // without a bounds check of their own.
  uni_char At(size_t i) const { return i < text_.size() ? text_[i] : 0; }
  size_t Run(size_t from, bool (*in)(uni_char)) const {
    size_t end = from;
    while (end < text_.size() && in(text_[end])) ++end;
    return end - from;
  }
  bool EndsToken(size_t i) const { return i >= text_.size() || IsSpace(text_[i]) || text_[i] == u','; }
  // Reads a run of digits whose length is one of the allowed ones.
  bool Number(size_t* i, int min_length, int max_length, int* value, int* length = nullptr) const {
    // The whole run is measured first, so a longer number is refused and not cut: 12345 does not
    // pass as a four-digit year. Callers allow nine digits at most, and 999999999 still fits an
    // int.
    size_t count = Run(*i, IsDigit);
    if (count < static_cast<size_t>(min_length) || count > static_cast<size_t>(max_length)) return false;
    int v = 0;
    for (size_t k = 0; k < count; ++k) v = v * 10 + (text_[*i + k] - u'0');
    *i += count;
    *value = v;
    if (length != nullptr) *length = static_cast<int>(count);
    return true;
  }
  bool Year(size_t* i, int* year) const {
    int length = 0;
    if (!Number(i, 2, 4, year, &length) || length == 3) return false;
    // Two digits count from 1900, so 99 gives 1999 and 05 gives 1905.
    if (length == 2) *year += 1900;
    return true;
  }

  bool DayName();
  bool YearFirstDate();
  bool MonthFirstDate();
  bool DayFirstDate();
  bool ThreeNumbers();
  bool LoneYear();
  bool MonthName();
  bool DayOfMonth();
  bool Time();
  bool AmPm();
  bool Zone();
  void SetDate(int year, int month, int day) {
    year_.Set(year);
    month_.Set(month);
    day_.Set(day);
  }

  std::u16string_view text_;
  size_t cursor_ = 0;
  Field year_, month_, day_, hour_, minute_, second_, zone_hours_, zone_minutes_;
};

bool DateParseState::DayName() {
  size_t letters = Run(cursor_, IsLetter);
  if (letters < 3) return false;
  for (std::u16string_view name : kDayNames) {
    if (IsPrefixOf(text_.substr(cursor_, letters), name)) {
      // The weekday is passed over, neither stored nor compared with the date.
      cursor_ += letters;
      return true;
    }
  }
  return false;
}

bool DateParseState::YearFirstDate() {
  size_t i = cursor_;
  int year, month, day;
  if (!Number(&i, 4, 4, &year)) return false;
  uni_char separator = At(i);
  if (separator != u'-' && separator != u'/') return false;
  ++i;
  // The second separator must repeat the first; a mixed 2024-3/5 is left to ThreeNumbers.
  if (!Number(&i, 1, 2, &month) || month < 1 || month > 12 || At(i) != separator) return false;
  ++i;
  if (!Number(&i, 1, 2, &day) || day < 1 || day > 31) return false;
  while (i < text_.size() && IsSpace(text_[i])) ++i;
  cursor_ = i;
  SetDate(year, month - 1, day);
  return true;
}

// Runs before DayFirstDate, so with slashes the month leads when it can: 3/4/2024 is 4 March,
// while 13/4/2024 fails here and becomes 13 April.
bool DateParseState::MonthFirstDate() {
  size_t i = cursor_;
  int year, month, day;
  if (!Number(&i, 1, 2, &month) || month < 1 || month > 12 || At(i++) != u'/') return false;
  if (!Number(&i, 1, 2, &day) || day < 1 || day > 31 || At(i++) != u'/') return false;
  if (!Year(&i, &year)) return false;
  cursor_ = i;
  SetDate(year, month - 1, day);
  return true;
}

// 3.4.2024 and 3-4-2024 get this far because MonthFirstDate takes slashes only, and both give 3
// April.
bool DateParseState::DayFirstDate() {
  auto is_separator = [](uni_char c) { return c == u'-' || c == u'.' || c == u'/'; };
  size_t i = cursor_;
  int year, month, day;
  if (!Number(&i, 1, 2, &day) || day < 1 || day > 31 || !is_separator(At(i++))) return false;
  if (!Number(&i, 1, 2, &month) || month < 1 || month > 12 || !is_separator(At(i++))) return false;
  if (!Year(&i, &year)) return false;
  cursor_ = i;
  SetDate(year, month - 1, day);
  return true;
}

bool DateParseState::ThreeNumbers() {
  auto is_separator = [](uni_char c) { return c == u'-' || c == u'/'; };
  size_t i = cursor_;
  int a, b, c, a_length, c_length;
  if (!Number(&i, 1, 4, &a, &a_length) || a_length == 3 || !is_separator(At(i++))) return false;
  if (!Number(&i, 1, 2, &b) || !is_separator(At(i++))) return false;
  if (!Number(&i, 1, 4, &c, &c_length) || c_length == 3 || (c_length == 4 && a_length == 4)) return false;
  cursor_ = i;
  // A first number of four digits, or of at least 70, is the year: 99-12-31 gives 31 December
  // 1999. Otherwise the order is month, day, year: 4-25-99 gives 25 April 1999.
  if (a_length == 4 || a >= 70) {
    SetDate(a_length == 4 ? a : a + 1900, b - 1, c);
  } else {
    SetDate(c_length == 4 ? c : c + 1900, a - 1, b);
  }
  return true;
}

bool DateParseState::LoneYear() {
  size_t i = cursor_;
  int year;
  if (!Number(&i, 4, 4, &year) || !EndsToken(i)) return false;
  cursor_ = i;
  year_.Set(year);
  return true;
}

bool DateParseState::MonthName() {
  size_t letters = Run(cursor_, IsLetter);
  if (letters < 3) return false;
  for (int month = 0; month < 12; ++month) {
    if (IsPrefixOf(text_.substr(cursor_, letters), kMonthNames[month])) {
      cursor_ += letters;
      month_.Set(month);
      return true;
    }
  }
  return false;
}

bool DateParseState::DayOfMonth() {
  size_t i = cursor_;
  int day;
  // The end-of-token test keeps the 10 of 10:30 from being taken as a day, since this reader runs
  // before Time.
  if (!Number(&i, 1, 2, &day) || day > 31 || !EndsToken(i)) return false;
  cursor_ = i;
  day_.Set(day);
  return true;
}

bool DateParseState::Time() {
  size_t i = cursor_;
  int hour, minute = 0, second = 0;
  if (!Number(&i, 1, 9, &hour) || At(i) != u':') return false;
  ++i;
  if (!Number(&i, 1, 9, &minute)) return false;
  if (At(i) == u':') {
    ++i;
    if (!Number(&i, 1, 9, &second)) return false;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  // No end of token is asked for, so 10:30PM and 10:30+0200 leave their endings to AmPm and Zone.
  cursor_ = i;
  hour_.Set(hour);
  minute_.Set(minute);
  second_.Set(second);
  return true;
}

bool DateParseState::AmPm() {
  if (Run(cursor_, IsLetter) != 2 || !hour_.found || hour_.value < 1 || hour_.value > 12) return false;
  std::u16string_view word = text_.substr(cursor_, 2);
  bool pm = EqualsIgnoringCase(word, u"PM");
  if (!pm && !EqualsIgnoringCase(word, u"AM")) return false;
  // 12 PM stays 12 and 12 AM becomes 0, while 3 PM becomes 15.
  if (pm && hour_.value < 12) hour_.value += 12;
  if (!pm && hour_.value == 12) hour_.value = 0;
  cursor_ += 2;
  return true;
}

bool DateParseState::Zone() {
  size_t letters = Run(cursor_, IsLetter);
  std::u16string_view word = text_.substr(cursor_, letters);
  // A zone name counts only when the token ends after it. In GMT+0530 the letters are skipped and
  // the number sets the offset.
  if (EndsToken(cursor_ + letters) && (EqualsIgnoringCase(word, u"UTC") || EqualsIgnoringCase(word, u"GMT") ||
                                       EqualsIgnoringCase(word, u"UT") || EqualsIgnoringCase(word, u"Z"))) {
    cursor_ += letters;
    zone_hours_.Set(0);
    zone_minutes_.Set(0);
    return true;
  }
  size_t i = cursor_ + letters;
  size_t count = Run(i, [](uni_char c) { return IsDigit(c) || c == u'+' || c == u'-'; });
  if (count < 3) return false;
  size_t k = i;
  bool negative = false;
  if (text_[k] == u'+' || text_[k] == u'-') negative = text_[k++] == u'-';
  int n = 0;
  // The cap keeps a long run of digits from overflowing n. A run cut short by it leaves at least
  // 100000, which is 1000 hours, and is refused below.
  for (; k < i + count && IsDigit(text_[k]) && n < 100000; ++k) n = n * 10 + (text_[k] - u'0');
  if (negative) n = -n;
  // Division and remainder both truncate toward zero, so the minutes share the sign of the hours:
  // -0330 gives n = -330, then -3 and -30.
  int hours = n / 100;
  int minutes = n % 100;
  if (hours < -12 || hours > 12 || minutes < -59 || minutes > 59) return false;
  cursor_ = i + count;
  zone_hours_.Set(hours);
  zone_minutes_.Set(minutes);
  return true;
}

double DateParseState::Parse() {
  while (true) {
    while (cursor_ < text_.size() && (IsSpace(text_[cursor_]) || text_[cursor_] == u',')) ++cursor_;
    if (cursor_ >= text_.size()) break;
    if (DayName()) continue;
    // The full dates write all three fields at once, so they are tried only while none of them is
    // set.
    if (!year_.found && !month_.found && !day_.found &&
        (YearFirstDate() || MonthFirstDate() || DayFirstDate() || ThreeNumbers())) {
      continue;
    }
    if (!year_.found && LoneYear()) continue;
    if (!month_.found && MonthName()) continue;
    if (!day_.found && DayOfMonth()) continue;
    if (!hour_.found && Time()) continue;
    if (AmPm()) continue;
    // Zone also accepts bare digits, so it comes after the year: once a year is known, 0530 is
    // read as an offset of 5 hours 30 minutes.
    if (!zone_hours_.found && Zone()) continue;
    // Nothing takes the token: pass over it to the next white space.
    ++cursor_;
    while (cursor_ < text_.size() && !IsSpace(text_[cursor_])) ++cursor_;
  }
  // A weekday or a zone alone makes no date, but a time does: 10:30 means today at 10:30.
  if (!year_.found && !month_.found && !day_.found && !hour_.found) return kNaN;
  if (!year_.found || !month_.found || !day_.found) {
    double now = LocalTime(ScriptCurrentTime());
    if (!year_.found) year_.Set(static_cast<int>(ScriptYearFromTime(now)));
    if (!month_.found) month_.Set(static_cast<int>(MonthFromTime(now)));
    if (!day_.found) day_.Set(static_cast<int>(DateFromTime(now)));
  }
  double day = ScriptMakeDay(year_.value, month_.value, day_.value);
  if (!zone_hours_.found) {
    double local = MakeDate(day, MakeTime(hour_.value, minute_.value, second_.value, 0));
    // Without a zone the text is local time. An offset of 19800000 ms splits into 5 hours and
    // 1800000 / 60000 = 30 minutes.
    int32_t offset = ScriptToInt32(LocalTZA() + DaylightSavingTA(local));
    zone_hours_.Set(offset / 3600000);
    zone_minutes_.Set(offset % 3600000 / 60000);
  }
  // Taking the zone off turns clock time into UTC: 10:30 at +0200 becomes 8:30.
  return MakeDate(day, MakeTime(hour_.value - zone_hours_.value, minute_.value - zone_minutes_.value,
                                second_.value, 0));
}

// Reads exactly count digits.
bool Digits(std::u16string_view text, size_t* i, int count, int* value) {
  // Checks the length before reading, and moves i only when every character is a digit.
  if (*i + count > text.size()) return false;
  int v = 0;
  for (int k = 0; k < count; ++k) {
    uni_char c = text[*i + k];
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - u'0');
  }
  *i += count;
  *value = v;
  return true;
}

bool Expect(std::u16string_view text, size_t* i, uni_char c) {
  if (*i >= text.size() || text[*i] != c) return false;
  ++*i;
  return true;
}

}  // namespace

int DaysInYear(int64_t year) noexcept {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 366 : 365;
}

int64_t DayFromYear(int64_t year) noexcept {
  // Adds the leap days to whole years of 365: 1973 gives 1095 + 1 = 1096, and 1968 gives -730 - 1
  // = -731.
  return 365 * (year - 1970) + FloorDiv(year - 1969, 4) - FloorDiv(year - 1901, 100) + FloorDiv(year - 1601, 400);
}

int64_t ScriptYearFromTime(double time) noexcept {
  double days = time * (1.0 / MS_PER_DAY);
  int64_t low, high;
  // Dividing by 366 and by 365 brackets the year from both sides. Before 1970 the two change
  // places, as the shorter year then gives the earlier bound.
  if (time >= 0) {
    low = 1970 + ScriptToInt32(days * (1.0 / 366));
    high = 1970 + ScriptToInt32(days * (1.0 / 365));
  } else {
    low = 1970 + ScriptToInt32(days * (1.0 / 365));
    high = 1970 + ScriptToInt32(days * (1.0 / 366));
  }
  while (high != low) {
    int64_t mid = FloorDiv(low + high, 2);  // halving toward minus infinity, before 1970 too
    if (static_cast<double>(DayFromYear(mid)) * MS_PER_DAY > time) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  // The search may stop on a year that starts after the time. For -1 both bounds truncate to 1970,
  // whose start, 0, is later, so the answer is 1969.
  if (static_cast<double>(DayFromYear(low)) * MS_PER_DAY > time) --low;
  return low;
}

double MonthFromTime(double time) noexcept {
  double day = DayWithinYear(time);
  // NaN has to leave before the cast to int, which is undefined for it.
  if (std::isnan(day)) return kNaN;
  return MonthOfDay(MonthStarts(ScriptYearFromTime(time)), static_cast<int>(day));
}

double DateFromTime(double time) noexcept {
  double day = DayWithinYear(time);
  if (std::isnan(day)) return kNaN;
  const int* starts = MonthStarts(ScriptYearFromTime(time));
  int within = static_cast<int>(day);
  return within - starts[MonthOfDay(starts, within)] + 1;
}

double ScriptMakeDay(double year, double month, double date) noexcept {
  if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return kNaN;
  year = DoubleTruncate(year);
  month = DoubleTruncate(month);
  date = DoubleTruncate(date);
  // Months outside 0 to 11 move the year: -1 gives m = 11 in the year before, and 13 gives m = 1
  // in the year after.
  int m = ScriptToInt32(std::fmod(month, 12));
  if (m < 0) m += 12;
  int64_t y = ScriptToInt32(year + std::floor(month * (1.0 / 12)));
  // The date counts from 1 and the other terms from 0, hence the - 1. A date past the month's end
  // runs on: 31 April lands on 1 May.
  return static_cast<double>(DayFromYear(y)) + MonthStarts(y)[m] + date - 1;
}

double ScriptTimeClip(double time) noexcept { return IsTimeValue(time) ? DoubleTruncate(time) : kNaN; }

double ScriptCurrentTime() noexcept { return ScriptTimeClip(CurrentCoreClock()->WallMs()); }

// Turns seconds into milliseconds and flips the sign: a bias of -3600 gives 3600000, one hour
// east.
double LocalTZA() noexcept { return -1000.0 * CurrentCoreClock()->TimeZoneBiasSeconds(); }

// The core clock's bias already holds daylight saving, one value whatever the time.
double DaylightSavingTA(double) noexcept { return 0; }

double LocalTime(double time) noexcept {
  if (!IsTimeValue(time)) return kNaN;
  return time + LocalTZA() + DaylightSavingTA(time);
}

double UtcFromLocal(double time) noexcept {
  if (!IsTimeValue(time)) return kNaN;
  double zone = LocalTZA();
  // The zone comes off first, so that DaylightSavingTA is asked about a UTC time, as in LocalTime.
  return time - zone - DaylightSavingTA(time - zone);
}

double ScriptParseDate(std::u16string_view text) noexcept { return DateParseState(text).Parse(); }

double ParseW3cDateTime(std::u16string_view text) noexcept {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  int year, month, day, hour, minute, whole_seconds;
  // The steps must stay in the order of the text, since each one moves i past what it matched.
  if (!Digits(text, &i, 4, &year) || !Expect(text, &i, u'-') || !Digits(text, &i, 2, &month) || month < 1 ||
      month > 12 || !Expect(text, &i, u'-') || !Digits(text, &i, 2, &day) || day < 1 || day > 31 ||
      !Expect(text, &i, u'T') || !Digits(text, &i, 2, &hour) || !Expect(text, &i, u':') ||
      !Digits(text, &i, 2, &minute) || !Expect(text, &i, u':')) {
    return kNaN;
  }
  size_t seconds_start = i;
  if (!Digits(text, &i, 2, &whole_seconds)) return kNaN;
  double seconds = whole_seconds;
  if (i < text.size() && text[i] == u'.') {
    size_t fraction = i + 1;
    while (fraction < text.size() && IsDigit(text[fraction])) ++fraction;
    if (fraction == i + 1) return kNaN;
    // Reads again from the whole seconds, so 07.25 converts as one number and reaches MakeTime as
    // 7250 milliseconds.
    seconds = ScriptStringToNumber(text.substr(seconds_start, fraction - seconds_start), nullptr);
    i = fraction;
  }
  double zone_hours = 0, zone_minutes = 0;
  if (i < text.size() && text[i] == u'Z') {
    ++i;
  } else if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    double sign = text[i++] == u'-' ? -1 : 1;
    int h, m;
    if (!Digits(text, &i, 2, &h) || h > 12 || !Expect(text, &i, u':') || !Digits(text, &i, 2, &m) || m > 59) {
      return kNaN;
    }
    // The sign applies to both parts: -05:30 gives -5 and -30, and subtracting them below adds
    // five and a half hours.
    zone_hours = sign * h;
    zone_minutes = sign * m;
  } else {
    // The zone is required; a text without one is not taken as local time.
    return kNaN;
  }
  return MakeDate(ScriptMakeDay(year, month - 1, day),
                  MakeTime(hour - zone_hours, minute - zone_minutes, 0, seconds * 1000));
}
