// Which bytes of a URL are percent-escaped and how many, the characters a
// form value escapes, names escaped for links (listings, mail parts), URL
// text percent-encoded in a page's charset, the page for a URL that cannot
// be parsed, and a binary search over sorted tables of fixed-size records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class UniString;

// Tab, line feed, carriage return, space, '"', '<', '>', '\\', '`', the
// other bytes below 0x20 and the bytes from 0x80; '#' and '%' only with
// hash_and_percent.
bool UrlByteNeedsEscape(uint8_t byte, bool hash_and_percent) noexcept;
// The bytes UrlByteNeedsEscape(byte, false) picks; 0 for a URL beginning
// with "file:" (exact case), which is never escaped.
int32_t CountUrlBytesToEscape(std::string_view url) noexcept;
// The URL with each byte CountUrlBytesToEscape counts written as '%' and
// two upper-case hexadecimal digits, terminated; the output holds at least
// url.size() + 2 * count + 1 bytes, else nothing is written and the answer
// is -1. Answers the length.
int32_t EscapeUrlBytes(std::string_view url, char* output, size_t capacity) noexcept;

// False for ASCII letters and digits, '.', '_' and '-'.
bool IsUnsafeFormChar(uni_char c) noexcept;
// Each count stops at a terminating zero.
int32_t CountUnsafeFormChars(const uni_char* text) noexcept;
int32_t CountUnsafeFormChars8(std::string_view text) noexcept;
int32_t CountUnsafeFormCharsN(std::u16string_view text) noexcept;

// Percent-escapes a listing link: controls, space and '"', "<", ">", "\",
// "`", "#", "%" always; with reserved also "&", ":", ";", "?"; with
// non_ascii every character of 128 or above (its low byte).
Status EscapeListingName(UniString* out, std::u16string_view name, bool reserved, bool non_ascii);

// Each character encoded to bytes in the charset, a byte from 0x80 written
// as '%' and two upper-case hexadecimal digits and any other as itself;
// stops before an escape or character that would not fit in capacity
// units; consumed, when given, is set to the text units written. Answers
// STATUS_NOT_SUPPORTED when the charset has no encoder (the text is then
// left as it is), STATUS_NO_MEMORY.
Status PercentEncodeInCharset(std::u16string_view text, const char* charset, uni_char* out, int32_t capacity,
                              int32_t* written, size_t* consumed = nullptr);

// A list head whose destructor unlinks the items still in it without
// deleting them: the list threads items another owner keeps.
using UnlinkingListHead = ListHead;

// The page parts the URL service's generated pages are made of.
class GeneratedPageWriter {
 public:
  virtual ~GeneratedPageWriter();
  virtual Status WriteHead(std::u16string_view title) = 0;
  virtual Status WriteBodyStart(std::u16string_view heading) = 0;
  // Markup as it stands.
  virtual Status Append(std::u16string_view markup) = 0;
  virtual Status WriteEnd() = 0;
};

// The translated texts of the page, from the language file.
struct IllegalUrlPageTexts {
  std::u16string_view title;
  std::u16string_view heading;
  std::u16string_view sentence_start;
  std::u16string_view sentence_end;
  std::u16string_view hint;
};

// The page shown for a URL that cannot be parsed; the URL is written with
// its markup characters escaped, so it shows as text. Answers the first
// failing status of the writer.
Status WriteIllegalUrlPage(GeneratedPageWriter* page, const IllegalUrlPageTexts& texts, std::u16string_view url);

// The record equal to the key in a table sorted by compare (negative, zero,
// positive as the key is before, at or after the record), or null.
const void* BinarySearchTable(const void* key, const void* table, size_t count, size_t record_size,
                              int (*compare)(const void* key, const void* record));
