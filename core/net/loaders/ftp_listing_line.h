// One line of an FTP folder listing read into an entry: EPLF lines, then
// the Unix and DOS layouts of the listing format table, tried in order.
// The loader decodes the name and keeps the entry; this is the 8-bit part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t FTP_LISTING_NAME_MAX = 4000;

struct FtpListingEntry {
  // 'd' a folder, 'l' a symbolic link, 'i' an EPLF file, else the line's
  // type letter (a file).
  char type = 0;
  int64_t size = 0;
  bool has_time = false;
  int64_t modified = 0;  // seconds since 1970, from the local calendar
  char name[FTP_LISTING_NAME_MAX + 1] = {};
  size_t name_length = 0;

  bool IsFolder() const noexcept { return type == 'd'; }
  std::string_view Name() const noexcept { return {name, name_length}; }
};

// The year and month (1 to 12) that dates without a year are read against.
struct FtpListingClock {
  int year = 1970;
  int month = 1;
};

// False for a line that is no entry: no layout matches, a field is out of
// range, or the name is "..", empty or only white space.
bool ParseFtpListingLine(std::string_view line, const FtpListingClock& now, FtpListingEntry* out) noexcept;
