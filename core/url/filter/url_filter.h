// UrlFilter: the content-blocking list of "urlfilter.ini". A URL is blocked
// when a pattern of the "exclude" section matches it and no pattern of the
// "include" section does. Patterns match the whole name without its
// fragment and credentials; "*" stands for any run of characters, and
// letters match without case. The file's format is in
// data/urlfilter-ini-format.md.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/prefs/folder_table.h"

class IniFile;
class UrlParts;

class UrlFilter {
 public:
  static constexpr const char* FILE_NAME = "urlfilter.ini";
  static constexpr int32_t FOLDER_ID = FOLDER_USER_PREFS;
  static constexpr const char* EXCLUDE_SECTION = "exclude";
  static constexpr const char* INCLUDE_SECTION = "include";
  // Longest pattern taken; a longer one is a bad line.
  static constexpr int MAX_PATTERN_BYTES = 4096;

  UrlFilter() noexcept = default;
  UrlFilter(const UrlFilter&) = delete;
  UrlFilter& operator=(const UrlFilter&) = delete;

  // Replaces the lists with the two sections of the loaded file. A bad
  // line is skipped and named on the console; the rest stand.
  Status Load(const IniFile& file);
  // Reads FILE_NAME from the folder; a missing file is an empty list.
  // STATUS_NO_MEMORY, else STATUS_OK (a file that cannot be read blocks
  // nothing and is named on the console by the ini reader).
  Status LoadFile(int32_t folder_id = FOLDER_ID);
  void Clear() noexcept;

  bool IsBlocked(const UrlParts& url) const;
  // The same on a name already built without fragment or credentials.
  bool IsBlockedName(std::string_view name) const noexcept;

  int32_t ExcludeCount() const noexcept { return exclude_.GetCount(); }
  int32_t IncludeCount() const noexcept { return include_.GetCount(); }

 private:
  Status LoadSection(const IniFile& file, const char* section, OwningPtrVector<ByteString>* into);

  OwningPtrVector<ByteString> exclude_;
  OwningPtrVector<ByteString> include_;
};

// Whether the pattern ("*" any run, letters without case) matches all of
// the text.
bool UrlPatternMatches(std::string_view pattern, std::string_view text) noexcept;

// The URL module's filter, read from its file. Raises STATUS_NO_MEMORY.
Own<UrlFilter> LoadUrlFilterOrRaise();
// Whether the URL module's filter blocks the URL; a blocked URL is named
// on the console. False without the module or its filter.
bool IsBlockedByUrlFilter(const UrlParts& url);
