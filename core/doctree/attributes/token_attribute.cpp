/*
 * Gives a caller the value text of a tag attribute, by handing over the token's buffer or by
 * copying it.
 */
#include "core/doctree/attributes/token_attribute.h"

#include "core/base/strings/uni_cstring.h"

const uni_char* TakeTokenAttributeValue(TokenAttribute* token, bool take,
                                        const uni_char* default_text) noexcept {
  if (!token->value || token->value_length <= 0) return default_text;
  if (take) {
    const uni_char* value = token->value;
    // With both fields cleared, a second call on this token returns the default text.
    token->value = nullptr;
    token->value_length = 0;
    return value;
  }
  return UniStrNDup(token->value, static_cast<size_t>(token->value_length));
}
