// DirectoryListingPage: a folder or FTP listing as a generated page: a
// table row per entry, opened with the first row, and messages as
// preformatted text. Names are escaped as markup; links also as URLs.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/url/pages/generated_page.h"

inline constexpr int DIRECTORY_ENTRY_FILE = 0;
inline constexpr int DIRECTORY_ENTRY_FOLDER = 1;

struct DirectoryEntry {
  std::u16string_view link;  // relative to the listing, unescaped
  std::u16string_view name;  // as shown
  int kind = DIRECTORY_ENTRY_FILE;
  int64_t size = -1;          // -1: not known
  std::u16string_view time;   // as the source gave it; empty: none
  bool link_escaped = false;  // the link is percent-escaped already
};

class DirectoryListingPage : public GeneratedPage {
 public:
  using GeneratedPage::GeneratedPage;

  // Head, body and heading (both the title).
  Status WriteStart(std::u16string_view title);
  Status WriteEntry(const DirectoryEntry& entry);
  // "<pre>", the text escaped, "</pre>".
  Status WriteMessage(std::u16string_view text);
  // Closes an opened table, then ends the page.
  Status Finish();

 private:
  bool table_open_ = false;
};

// The text with the characters that cannot stand in a URL written as
// "%" and two hexadecimal digits of their UTF-8 bytes.
Status EscapeLinkAsUrl(std::u16string_view text, UniString* out);
