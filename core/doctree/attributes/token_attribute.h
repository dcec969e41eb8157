// One attribute of a tag token as the lexer hands it to the node code. The
// texts point into the source and are not terminated; an array of entries
// ends with one whose code is 0.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

struct TokenAttribute {
  // 1 for a name outside the tables, or a private code.
  int32_t code = 0;
  // 0 for the element's own namespace; a private entry's group.
  int32_t namespace_index = 0;
  // Set by the value parsing for an attribute declared of type ID.
  int32_t id = 0;
  // 1 for an entry made from source text.
  int32_t specified = 1;
  // 1 only for the element-name entry.
  int32_t special = 0;
  const uni_char* value = nullptr;
  int32_t value_length = 0;
  const uni_char* name = nullptr;
  int32_t name_length = 0;
};

// The value text of a token's attribute for a caller that keeps it: with
// take, the token's own buffer (a buffer its maker handed over), which the
// token forgets; else a terminated copy of the value's length. The default
// text itself when the value is empty; null when the copy cannot be made.
const uni_char* TakeTokenAttributeValue(TokenAttribute* token, bool take,
                                        const uni_char* default_text) noexcept;
