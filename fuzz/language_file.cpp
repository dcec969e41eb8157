// Fuzz target: a language file of arbitrary bytes must load (or be refused)
// without reading past its end, and every text it yields must be sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/language/language_manager.h"

namespace {

void CheckText(const LanguageManager& manager, int32_t id) {
  const uni_char* text = nullptr;
  size_t length = 0;
  if (!manager.Find(id, &text, &length)) return;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == 0) abort();  // a text never holds its terminator
  }
  if (text[length] != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LanguageManager manager;
  if (manager.LoadFromBytes(reinterpret_cast<const char*>(data), size).IsError()) return 0;
  if (manager.StringCount() > size) abort();
  for (int32_t id : {1, -1, 7, 32832, INT32_MIN, INT32_MAX}) CheckText(manager, id);
  if (const uni_char* code = manager.GetLanguageCode()) {
    size_t length = 0;
    while (code[length]) ++length;
    if (length > size) abort();
  }
  return 0;
}
