#include "core/base/strings/cstring8.h"

#include <cstring>
#include <initializer_list>

#include "core/base/memory/core_alloc.h"

namespace {

template <class Fold>
int CompareBounded(const char* a, const char* b, size_t n, Fold fold) {
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(fold(a[i]));
    auto y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}

char Same(char c) { return c; }

}  // namespace

int StrCompare(const char* a, const char* b) noexcept { return CompareBounded(a, b, SIZE_MAX, Same); }
int StrCompareNoCase(const char* a, const char* b) noexcept { return CompareBounded(a, b, SIZE_MAX, AsciiToLower); }
int StrNCompare(const char* a, const char* b, size_t n) noexcept { return CompareBounded(a, b, n, Same); }
int StrNCompareNoCase(const char* a, const char* b, size_t n) noexcept {
  return CompareBounded(a, b, n, AsciiToLower);
}

char* StrCopy(char* destination, const char* source) noexcept {
  memmove(destination, source, strlen(source) + 1);
  return destination;
}

size_t StrLCopy(char* destination, const char* source, size_t size) noexcept {
  size_t length = strlen(source);
  if (size == 0) return length;
  size_t count = length < size - 1 ? length : size - 1;
  memmove(destination, source, count);
  destination[count] = 0;
  return length;
}

char* StrNCopy(char* destination, const char* source, size_t n) noexcept {
  size_t count = strnlen(source, n);
  memmove(destination, source, count);
  if (count < n) destination[count] = 0;
  return destination;
}

char* StrAppend3(char* buffer, const char* first, const char* second, const char* third) noexcept {
  char* end = buffer + strlen(buffer);
  for (const char* text : {first, second, third}) {
    if (!text) continue;
    size_t length = strlen(text);
    memmove(end, text, length);
    end += length;
  }
  *end = 0;
  return buffer;
}

char* StrNDup(const char* text, size_t n) noexcept {
  if (!text) return nullptr;
  size_t length = strnlen(text, n);
  auto* copy = static_cast<char*>(CoreAlloc(length + 1));
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

char* StrDup(const char* text) noexcept { return StrNDup(text, SIZE_MAX); }

Status SetStr(char** slot, const char* text) noexcept {
  char* copy = nullptr;
  if (text) {
    copy = StrDup(text);
    if (!copy) return STATUS_NO_MEMORY;
  }
  CoreFree(*slot);
  *slot = copy;
  return STATUS_OK;
}
