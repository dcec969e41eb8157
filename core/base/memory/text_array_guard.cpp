/*
 * Frees the recorded texts and nulls their slots, so a second call frees nothing.
 */
#include "core/base/memory/text_array_guard.h"

#include "core/base/memory/core_alloc.h"

void TextArrayRecord::FreeTexts() noexcept {
  for (int32_t i = 0; i < count; ++i) {
    CoreFree(texts[i]);
    texts[i] = nullptr;
  }
  count = 0;
}
