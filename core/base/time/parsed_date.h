// ParsedDate: a broken-down calendar time, in the field order the calendar
// conversions fill, the date parser writes and the date formatter reads.
#pragma once

#include <cstdint>

struct ParsedDate {
  int32_t seconds = 0;           // 0-59
  int32_t minutes = 0;           // 0-59
  int32_t hours = 0;             // 0-23
  int32_t day_of_month = 1;      // 1-31
  int32_t month = 0;             // 0 = January
  int32_t years_since_1900 = 70;
  int32_t weekday = 4;           // 0 = Sunday
  int32_t day_of_year = 0;       // 0 = 1 January
  int32_t daylight = 0;          // always 0: the bias already holds daylight saving
};
