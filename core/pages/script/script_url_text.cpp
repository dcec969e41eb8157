/*
 * Decodes in two stages, bytes first and charset second, so that a character spelled by several
 * escapes is read whole.
 */
#include "core/pages/script/script_url_text.h"

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/integer_text.h"

Status DecodeScriptUrlText(std::string_view text, UniString* result, const char* charset) {
  if (text.empty()) {
    result->Free();
    return STATUS_OK;
  }
  if (text.size() > static_cast<size_t>(INT32_MAX)) return STATUS_OUT_OF_RANGE;
  // Decoding never lengthens the text, so the input's size is enough.
  Own<char[]> bytes = MakeOwnArray<char>(text.size());
  if (!bytes) return STATUS_NO_MEMORY;
  size_t written = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    // In "%41" the digits are at 1 and 2, within size 3; in "%4" index 2 is outside, so the
    // percent sign is copied.
    const int value =
        text[at] == '%' && at + 2 < text.size() ? HexPairValue(text[at + 1], text[at + 2]) : -1;
    if (value < 0) {
      bytes[written++] = text[at];
      continue;
    }
    bytes[written++] = static_cast<char>(value);
    at += 2;
  }
  UniString decoded;
  RETURN_IF_ERROR(decoded.SetDecodedByCharset(charset, bytes.get(), static_cast<int>(written)));
  *result = std::move(decoded);
  return STATUS_OK;
}
