#include "core/doctree/services/multi_length_entry.h"

#include "core/base/format/uni_integer.h"
#include "core/base/strings/uni_cstring.h"

bool ParseMultiLengthEntry(const uni_char* text, int32_t n, int32_t* value, int32_t* unit) noexcept {
  if (!text || n < 0) return false;
  const uni_char* position = text;
  for (int32_t skipped = 0; skipped < n; ++skipped) {
    const uni_char* comma = UniStrChr(position, u',');
    if (!comma) return false;
    position = comma + 1;
  }
  while (*position && UniIsWhiteSpace(*position)) ++position;
  if (*position == u'*') {
    *value = 1;
    *unit = MULTI_LENGTH_RELATIVE;
    return true;
  }
  if (*position >= u'0' && *position <= u'9') {
    *value = UniAtoi(position);
    while ((*position >= u'0' && *position <= u'9') || *position == u'.' || UniIsWhiteSpace(*position))
      ++position;
    *unit = *position == u'*' ? MULTI_LENGTH_RELATIVE : *position == u'%' ? MULTI_LENGTH_PERCENT : MULTI_LENGTH_PIXELS;
    return true;
  }
  if (!UniStrChr(position, u',')) return false;
  *value = 0;
  *unit = MULTI_LENGTH_PIXELS;
  return true;
}
