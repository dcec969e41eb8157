/*
 * Reads one line of listing text into type, size, time and name by trying layouts until one fits.
 * A line that starts with "+" goes to the EPLF parser alone; another is copied into terminated
 * text and offered to the first Unix formats, the DOS formats and the remaining Unix formats, in
 * that order. A format that fits but yields bad fields ends the search, so table order decides how
 * an ambiguous line is read. The Unix and DOS parsers share the date rules, and the name trimming
 * serves all three parsers.
 */
#include "core/net/loaders/ftp_listing_line.h"

#include <cstring>

#include "core/base/format/scan_engine.h"
#include "core/base/time/current_time.h"
#include "core/base/time/parsed_date.h"

namespace {

// The name column's width in the formats, and the line's room.
constexpr size_t LINE_MAX = 4200;

// The Unix layouts: type, size, month name, then day/year/time fields.
enum class Fields { DAY_YEAR_TIME, DAY_YEAR_HOUR_MINUTE, DAY_TIME, DAY_HOUR_MINUTE, LINKS_DAY_YEAR, DAY_YEAR };

// The count is the number of fields the format stores, skipped %*s columns left out. The Fields
// value picks the argument list in ParseUnix, so a new format must agree with it in number, order
// and type of conversions.
struct UnixFormat {
  const char* format;
  Fields fields;
  int count;
};

// Formats 8 and 9 (DOS) are read apart; these are the others in order,
// with formats 8 and 9 in their place.
constexpr UnixFormat FORMATS_BEFORE_DOS[] = {
    {" %c%*s %*s %*s %*s %30[0123456789] %3s %u %u %u:%u:%u %4000[^\r\n]", Fields::DAY_YEAR_TIME, 9},
    {" %c%*s %*s %*s %*s %30[0123456789] %3s %u %u %u:%u %4000[^\r\n]", Fields::DAY_YEAR_HOUR_MINUTE, 8},
    {" %c%*s %*s %*s %30[0123456789] %3s %u %u %u:%u:%u %4000[^\r\n]", Fields::DAY_YEAR_TIME, 9},
    {" %c%*s %*s %*s %*s %30[0123456789] %3s %u %u:%d:%u %4000[^\r\n]", Fields::DAY_TIME, 8},
    {" %c%*s %*s %*s %30[0123456789] %3s %u %u:%d:%u %4000[^\r\n]", Fields::DAY_TIME, 8},
    {" %c%*s %*s %*s %*s %30[0123456789] %3s %u %u:%d %4000[^\r\n]", Fields::DAY_HOUR_MINUTE, 7},
    {" %c%*s %*s %*s %30[0123456789] %3s %u %u:%d %4000[^\r\n]", Fields::DAY_HOUR_MINUTE, 7},
};
// The separator decides which number is the day: 03.04.24 is 3 April and 03-04-24 is 4 March.
constexpr const char* DOS_DAY_FIRST = "%u.%u.%u %d:%d%*s %100s %4000[^\r\n]";
constexpr const char* DOS_MONTH_FIRST = "%u-%u-%u %d:%d%*s %100s %4000[^\r\n]";
// Without an AM or PM the formats' %*s would take the size column.
constexpr const char* DOS_DAY_FIRST_24 = "%u.%u.%u %d:%d %100s %4000[^\r\n]";
constexpr const char* DOS_MONTH_FIRST_24 = "%u-%u-%u %d:%d %100s %4000[^\r\n]";

// A line that no format takes, one a format took but whose fields are
// wrong (the line is dropped), or an entry.
enum class Match { NONE, REJECTED, ENTRY };
// The layouts with a day and a year but no time stand here, behind those with a time, because a
// space in a scan format also matches nothing: "Jan 5 12:30 x" would otherwise fit with 12 as the
// year and ":30 x" as the name.
constexpr UnixFormat FORMATS_AFTER_DOS[] = {
    {" %c%*s %d %*s %*s %30[0123456789] %3s %u %u %4000[^\r\n]", Fields::LINKS_DAY_YEAR, 7},
    {" %c %*s %*s %30[0123456789] %3s %u %u:%d %4000[^\r\n]", Fields::DAY_HOUR_MINUTE, 7},
    {" %c%*s %*s %*s %30[0123456789] %3s %u %u %4000[^\r\n]", Fields::DAY_YEAR, 6},
    {" %c%*s %*s %30[0123456789] %3s %u %u %4000[^\r\n]", Fields::DAY_YEAR, 6},
};

constexpr const char* MONTHS[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// 1 to 12 for a month name, else 0.
int MonthOfName(const char* name) noexcept {
  for (int i = 0; i < 12; ++i) {
    if (Lower(name[0]) == MONTHS[i][0] && Lower(name[1]) == MONTHS[i][1] && Lower(name[2]) == MONTHS[i][2] &&
        name[3] == 0) {
      return i + 1;
    }
  }
  return 0;
}

// A decimal size with its commas dropped; 0 when it holds no digits or
// other characters.
int64_t SizeOf(const char* text) noexcept {
  int64_t size = 0;
  bool any = false;
  for (const char* p = text; *p; ++p) {
    if (*p == ',') continue;
    if (!IsDigit(*p)) return 0;
    any = true;
    // The bound is the largest size that can still take a digit, 9 at worst, without overflow; a
    // longer number gives 0, not a clipped value.
    if (size > (INT64_MAX - 9) / 10) return 0;
    size = size * 10 + (*p - '0');
  }
  return any ? size : 0;
}

// ParseUnix fills this by position, so the order of the fields must stay.
struct Stamp {
  int year = -1;  // none given
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The year rules, the field ranges, and the local calendar's second count.
bool DateToSeconds(Stamp stamp, const FtpListingClock& now, int64_t* out) noexcept {
  // Without a year, a month later than the current one belongs to last year: in March 2024 "Dec 5"
  // is 2023 and "Mar 30" is 2024. A short year of 49 becomes 2049, 50 becomes 1950 and 124 becomes
  // 2024; from 1900 on it stands as given.
  if (stamp.year < 0) {
    stamp.year = stamp.month > now.month ? now.year - 1 : now.year;
  } else if (stamp.year < 50) {
    stamp.year += 2000;
  } else if (stamp.year < 1900) {
    stamp.year += 1900;
  }
  if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > 31) return false;
  if (stamp.hour < 0 || stamp.hour > 23 || stamp.minute < 0 || stamp.minute > 59 || stamp.second < 0 ||
      stamp.second > 59) {
    return false;
  }
  ParsedDate date;
  date.years_since_1900 = stamp.year - 1900;
  date.month = stamp.month - 1;
  date.day_of_month = stamp.day;
  date.hours = stamp.hour;
  date.minutes = stamp.minute;
  date.seconds = stamp.second;
  *out = LocalCalendarToSeconds(date);
  return true;
}

bool SetName(std::string_view name, FtpListingEntry* out) noexcept {
  while (!name.empty() && IsSpace(name.front())) name.remove_prefix(1);
  while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
  if (name.empty() || name == "..") return false;
  const size_t length = name.size() < FTP_LISTING_NAME_MAX ? name.size() : FTP_LISTING_NAME_MAX;
  std::memcpy(out->name, name.data(), length);
  out->name[length] = 0;
  out->name_length = length;
  return true;
}

// The facts stand between the "+" and the first tab, parted by commas, and the name follows the
// tab. "+m1000,s280,r," with a tab and "notes.txt" gives a file of 280 bytes modified at second
// 1000; the fact "r" is passed over. A "/" fact makes it a folder.
bool ParseEplf(std::string_view line, FtpListingEntry* out) noexcept {
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return false;
  out->type = 'i';
  std::string_view facts = line.substr(1, tab - 1);
  while (!facts.empty()) {
    const size_t comma = facts.find(',');
    const std::string_view fact = facts.substr(0, comma);
    facts = comma == std::string_view::npos ? std::string_view() : facts.substr(comma + 1);
    if (fact.empty()) continue;
    if (fact[0] == '/') {
      out->type = 'd';
    } else if (fact[0] == 'm' || fact[0] == 's') {
      int64_t value = 0;
      bool any = false;
      // The bound stops the digits while one more still fits, so the value cannot overflow.
      for (size_t i = 1; i < fact.size() && IsDigit(fact[i]) && value < INT64_MAX / 10 - 9; ++i) {
        value = value * 10 + (fact[i] - '0');
        any = true;
      }
      if (fact[0] == 's') {
        out->size = any ? value : 0;
      } else if (any && value != 0) {
        out->has_time = true;
        out->modified = value;
      }
    }
  }
  return SetName(line.substr(tab + 1), out);
}

// 'p' or 'a' for an AM or PM after the time's minutes, else 0.
char HalfDay(const char* line) noexcept {
  // Only a whole word right after the minutes counts: "03:20PM" and "03:20 pm" give 'p', while
  // "03:20 amber.txt" gives 0 because a letter follows the "am". The answer picks the scan format,
  // so a wrong one would shift the columns.
  const char* p = std::strchr(line, ':');
  if (!p) return 0;
  ++p;
  while (IsDigit(*p)) ++p;
  while (*p == ' ') ++p;
  const char half = Lower(p[0]);
  if ((half != 'a' && half != 'p') || Lower(p[1]) != 'm' || (p[2] && !IsSpace(p[2]))) return 0;
  return half;
}

// "03-04-24 03:20PM <DIR> docs" fails the day-first format at the "-", fits the month-first one,
// and becomes the folder "docs" of 4 March 2024, 15:20, with size 0.
Match ParseDos(const char* line, const FtpListingClock& now, FtpListingEntry* out) noexcept {
  uint32_t first = 0, second = 0, year = 0;
  int32_t hour = 0, minute = 0;
  char size[101] = {};
  char name[FTP_LISTING_NAME_MAX + 1] = {};
  const char half = HalfDay(line);
  bool day_first = true;
  if (ScanString8(line, half ? DOS_DAY_FIRST : DOS_DAY_FIRST_24, &first, &second, &year, &hour, &minute, &size,
                  &name) != 7) {
    day_first = false;
    if (ScanString8(line, half ? DOS_MONTH_FIRST : DOS_MONTH_FIRST_24, &first, &second, &year, &hour, &minute,
                    &size, &name) != 7) {
      return Match::NONE;
    }
  }
  // 03:20PM is 15:20, 12AM is 0.
  if (half == 'p' && hour >= 1 && hour < 12) hour += 12;
  if (half == 'a' && hour == 12) hour = 0;
  bool folder = false;
  // One character that is no digit, space or comma, as in "<DIR>", marks a folder; "1,024" stays a
  // file of 1024 bytes.
  for (const char* p = size; *p; ++p) {
    if (!IsDigit(*p) && *p != ' ' && *p != ',') folder = true;
  }
  // Checked before the cast to int, since a huge unsigned year could turn negative there and
  // DateToSeconds would take it for a year not given.
  if (year > 9999) return Match::REJECTED;
  Stamp stamp;
  stamp.day = static_cast<int>(day_first ? first : second);
  stamp.month = static_cast<int>(day_first ? second : first);
  stamp.year = static_cast<int>(year);
  stamp.hour = hour;
  stamp.minute = minute;
  if (first > 99 || second > 99 || !DateToSeconds(stamp, now, &out->modified)) return Match::REJECTED;
  out->has_time = true;
  out->type = folder ? 'd' : '-';
  out->size = folder ? 0 : SizeOf(size);
  return SetName(name, out) ? Match::ENTRY : Match::REJECTED;
}

// NONE is returned before the entry is touched, so the next format starts from an unfilled one.
// REJECTED can leave it half filled, which is why the caller resets it.
Match ParseUnix(const char* line, const UnixFormat& format, const FtpListingClock& now,
                FtpListingEntry* out) noexcept {
  char type[2] = {};
  char size[31] = {};
  char month[4] = {};
  char name[FTP_LISTING_NAME_MAX + 1] = {};
  uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  int32_t minute = 0, links = 0;
  Stamp stamp;
  int read = 0;
  switch (format.fields) {
    case Fields::DAY_YEAR_TIME:
      read = ScanString8(line, format.format, &type, &size, &month, &a, &b, &c, &d, &e, &name);
      stamp = {static_cast<int>(b), 0, static_cast<int>(a), static_cast<int>(c), static_cast<int>(d),
               static_cast<int>(e)};
      break;
    case Fields::DAY_YEAR_HOUR_MINUTE:
      read = ScanString8(line, format.format, &type, &size, &month, &a, &b, &c, &d, &name);
      stamp = {static_cast<int>(b), 0, static_cast<int>(a), static_cast<int>(c), static_cast<int>(d), 0};
      break;
    case Fields::DAY_TIME:
      read = ScanString8(line, format.format, &type, &size, &month, &a, &b, &minute, &c, &name);
      stamp = {-1, 0, static_cast<int>(a), static_cast<int>(b), minute, static_cast<int>(c)};
      break;
    case Fields::DAY_HOUR_MINUTE:
      read = ScanString8(line, format.format, &type, &size, &month, &a, &b, &minute, &name);
      stamp = {-1, 0, static_cast<int>(a), static_cast<int>(b), minute, 0};
      break;
    case Fields::LINKS_DAY_YEAR:
      read = ScanString8(line, format.format, &type, &links, &size, &month, &a, &b, &name);
      stamp = {static_cast<int>(b), 0, static_cast<int>(a), 0, 0, 0};
      break;
    case Fields::DAY_YEAR:
      read = ScanString8(line, format.format, &type, &size, &month, &a, &b, &name);
      stamp = {static_cast<int>(b), 0, static_cast<int>(a), 0, 0, 0};
      break;
  }
  if (read != format.count) return Match::NONE;
  stamp.month = MonthOfName(month);
  if (stamp.month == 0) return Match::REJECTED;
  // Fields read as unsigned may wrap; a year of four digits at most.
  for (uint32_t field : {a, b, c, d, e}) {
    if (field > 9999) return Match::REJECTED;
  }
  if (!DateToSeconds(stamp, now, &out->modified)) return Match::REJECTED;
  out->has_time = true;
  out->type = type[0] == 'd' || type[0] == 'l' ? type[0] : (type[0] ? type[0] : '-');
  out->size = SizeOf(size);
  std::string_view shown(name);
  // The listing shows a link as "name -> target", and only the name is kept. The arrow with a
  // space before it is looked for first, so "a->b -> c" gives "a->b".
  if (out->type == 'l') {
    size_t arrow = shown.find(" ->");
    if (arrow == std::string_view::npos) arrow = shown.find("->");
    if (arrow != std::string_view::npos) shown = shown.substr(0, arrow);
  }
  return SetName(shown, out) ? Match::ENTRY : Match::REJECTED;
}

}  // namespace

bool ParseFtpListingLine(std::string_view line, const FtpListingClock& now, FtpListingEntry* out) noexcept {
  *out = FtpListingEntry();
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  if (line.empty()) return false;
  if (line[0] == '+') return ParseEplf(line, out);
  // The scan reads terminated text; a longer line is cut, its name with it.
  char text[LINE_MAX + 1];
  const size_t length = line.size() < LINE_MAX ? line.size() : LINE_MAX;
  std::memcpy(text, line.data(), length);
  text[length] = 0;
  // A zero byte inside the line would end the text early for the scan, so the whole line is
  // refused.
  if (std::memchr(text, 0, length)) return false;
  Match match = Match::NONE;
  for (const UnixFormat& format : FORMATS_BEFORE_DOS) {
    if (match == Match::NONE) match = ParseUnix(text, format, now, out);
  }
  if (match == Match::NONE) match = ParseDos(text, now, out);
  for (const UnixFormat& format : FORMATS_AFTER_DOS) {
    if (match == Match::NONE) match = ParseUnix(text, format, now, out);
  }
  if (match == Match::ENTRY) return true;
  *out = FtpListingEntry();
  return false;
}
