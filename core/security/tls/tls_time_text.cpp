/*
 * Checks the digits of a certificate time, fills a std::tm from them and lets the locale format
 * it. A value with a missing digit before the seconds, or a month outside 1 to 12, is refused with
 * a fixed text.
 */
#include "core/security/tls/tls_time_text.h"

#include <ctime>

#include "core/port/port_locale.h"

namespace {

bool Digits(std::string_view value, size_t from, size_t count) {
  if (value.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i) {
    if (value[i] < '0' || value[i] > '9') return false;
  }
  return true;
}

int Number(std::string_view value, size_t from, size_t count) {
  int number = 0;
  for (size_t i = from; i < from + count; ++i) number = number * 10 + (value[i] - '0');
  return number;
}

// Copies the closing zero too, 15 units in all, and answers false so that the caller can return it
// directly.
bool Refuse(uni_char* out) {
  static const uni_char text[] = u"Bad time value";
  for (size_t i = 0; i < sizeof(text) / sizeof(text[0]); ++i) out[i] = text[i];
  return false;
}

}  // namespace

bool TlsUtcTimeText(uni_char* out, std::string_view value, PortLocale& locale, bool generalized) {
  size_t year_digits = generalized ? 4 : 2;
  size_t head = year_digits + 8;
  if (!Digits(value, 0, head)) return Refuse(out);
  int year = Number(value, 0, year_digits);
  if (!generalized) year += year < 70 ? 2000 : 1900;
  int month = Number(value, year_digits, 2);
  if (month < 1 || month > 12) return Refuse(out);
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = Number(value, year_digits + 2, 2);
  time.tm_hour = Number(value, year_digits + 4, 2);
  time.tm_min = Number(value, year_digits + 6, 2);
  // Seconds are optional: in 9912312359Z the Z stands at head = 10, so they become 0.
  time.tm_sec = Digits(value, head, 2) ? Number(value, head, 2) : 0;
  // When formatting yields nothing the text is empty, but the answer is still true.
  if (locale.FormatTime(out, TLS_TIME_TEXT_SIZE, u"%x %X GMT", &time) == 0) out[0] = 0;
  return true;
}
