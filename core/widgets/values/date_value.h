// The calendar values of the date, week and month controls: plain records
// with their exact text forms (the forms of value, min and max attributes
// and of a submission), their numbers on the stepping scale, and the
// proleptic Gregorian arithmetic the date field and the calendar need.
// Nothing here allocates; parsers answer false for any text that is not
// exactly the fixed form.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

struct DateValue;

bool IsLeapYear(int32_t year) noexcept;
// 28 to 31; month 0 = January.
int32_t DaysInMonth(int32_t year, int32_t month) noexcept;

struct MonthValue {
  int16_t year = 0;
  uint8_t month = 0;  // 0 = January

  static constexpr int32_t TEXT_LENGTH = 7;

  // YYYY-MM with a year of 1000 or more.
  [[nodiscard]] static bool Parse(std::u16string_view text, MonthValue* out) noexcept;
  // Writes TEXT_LENGTH characters and a terminator; answers the length.
  int32_t ToText(uni_char* buffer) const noexcept;
  static int32_t TextLength() noexcept { return TEXT_LENGTH; }
  // Months since January 1970.
  double ToNumber() const noexcept;
  MonthValue Previous() const noexcept;
  MonthValue Next() const noexcept;
  DateValue FirstDay() const noexcept;
  DateValue LastDay() const noexcept;
  int32_t Days() const noexcept { return DaysInMonth(year, month); }
};

struct DateValue {
  int16_t year = 0;
  uint8_t month = 0;  // 0 = January
  uint8_t day = 1;    // 1 to DaysInMonth

  static constexpr int32_t TEXT_LENGTH = 10;

  // The one word a date crosses interfaces as: year in the low 16 bits,
  // month in the third byte, day in the high byte.
  uint32_t ToWord() const noexcept {
    return static_cast<uint16_t>(year) | (uint32_t{month} << 16) | (uint32_t{day} << 24);
  }
  static DateValue FromWord(uint32_t word) noexcept {
    return DateValue{static_cast<int16_t>(word & 0xFFFF), static_cast<uint8_t>(word >> 16),
                     static_cast<uint8_t>(word >> 24)};
  }

  // YYYY-MM-DD, every year 0 to 9999.
  [[nodiscard]] static bool Parse(std::u16string_view text, DateValue* out) noexcept;
  int32_t ToText(uni_char* buffer) const noexcept;
  static int32_t TextLength() noexcept { return TEXT_LENGTH; }
  // Days from 1970-01-01, negative before it.
  double DaysSinceEpoch() const noexcept;
  DateValue NextDay() const noexcept;
  DateValue PreviousDay() const noexcept;
  MonthValue Month() const noexcept { return MonthValue{year, month}; }
};

struct IsoWeek {
  int16_t year = 0;  // the week-numbering year
  uint8_t week = 1;  // 1 to 53

  static constexpr int32_t TEXT_LENGTH = 8;

  // YYYY-Www with a year of 1000 or more; week 53 only in a year that has it.
  [[nodiscard]] static bool Parse(std::u16string_view text, IsoWeek* out) noexcept;
  int32_t ToText(uni_char* buffer) const noexcept;
  static int32_t TextLength() noexcept { return TEXT_LENGTH; }
  // Weeks since 1970-W01.
  double ToNumber() const noexcept;
  // The Monday and the Sunday of the week.
  DateValue FirstDay() const noexcept;
  DateValue LastDay() const noexcept;
};

// 0 = Monday to 6 = Sunday.
int32_t DayOfWeek(const DateValue& date) noexcept;
IsoWeek IsoWeekOfDate(const DateValue& date) noexcept;
// 52 or 53.
int32_t IsoWeeksInYear(int32_t year) noexcept;

bool MonthIsBefore(const MonthValue& a, const MonthValue& b) noexcept;
bool MonthIsAfter(const MonthValue& a, const MonthValue& b) noexcept;
bool DateIsBefore(const DateValue& a, const DateValue& b) noexcept;
bool DateIsAfter(const DateValue& a, const DateValue& b) noexcept;

// Shared by the value parsers and writers.
namespace form_value_text {
// The digits at text[at, at + count), or -1 when one is not '0' to '9'.
int32_t ReadDigits(std::u16string_view text, size_t at, int32_t count) noexcept;
// value as count digits, leading zeros kept.
void WriteDigits(uni_char* out, int32_t value, int32_t count) noexcept;
}  // namespace form_value_text
