// The built-in table of MIME types the program knows: for each its file-name
// extensions, what the handler list does with it and its content code. The
// URL layer reads it to give a type or an extension its content code before
// any handler list exists; the handler list is built over it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

struct MimeBuiltInRow {
  const char* mime_type;   // null only in the terminating row
  const char* extensions;  // separated by commas; empty when none
  int action;              // 0 no decision, 2 shown by the browser, 4 the platform's handler
  int content_code;
};

// Every row up to and without the terminating row; row 0 is the default
// row "..." for content whose type and extension are both unknown. A type
// that stands twice is taken from its first row.
std::span<const MimeBuiltInRow> BuiltInMimeRows() noexcept;
// The terminating row: no type, no extensions, action 0, unknown content.
const MimeBuiltInRow& BuiltInMimeEndRow() noexcept;

// The first row whose type equals the text without regard to case (no
// parameter handling), or null.
const MimeBuiltInRow* FindBuiltInMimeRow(std::string_view mime_type) noexcept;
inline bool IsBuiltInMimeType(std::string_view mime_type) noexcept {
  return FindBuiltInMimeRow(mime_type) != nullptr;
}
// The type of the first row whose extension list holds the extension as a
// whole token (tokens end at commas, dots and spaces; no regard to case), or
// null.
const char* BuiltInMimeTypeForExtension(std::string_view extension) noexcept;
// True when one token of the list equals the extension without regard to
// case; an empty extension is in no list.
bool ExtensionListHolds(std::string_view list, std::string_view extension) noexcept;
// The type of the first row with the content code; null for the unknown and
// undetermined codes and for codes no row has.
const char* MimeTypeForContentCode(int content_code) noexcept;
