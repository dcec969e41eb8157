// Version resources read from the text file beside a library. The block
// handed out is a list of {key, value} pairs of zero-terminated UTF-16
// texts, the keys spelled as full sub-block paths.
#include "wince/version.h"

#include <cstring>
#include <fstream>

#include "platforms/wince/src/internal.h"

namespace wince {

using namespace internal;

namespace {

// The block for the library, or empty (with the last error set).
bool BuildBlock(LPCWSTR path, std::u16string* block) {
  std::string host;
  if (!path || !MapDevicePath(path, &host)) return false;
  std::ifstream in(host + ".version");
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  // A stream swallows a failed allocation as the end of the file; this
  // passes it on, so no block is cut short.
  in.exceptions(std::ios::badbit);
  std::string line, section;
  block->clear();
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos || section.empty()) continue;
    *block += ToUtf16("\\StringFileInfo\\" + section + "\\" + line.substr(0, equals));
    *block += u'\0';
    *block += ToUtf16(line.substr(equals + 1));
    *block += u'\0';
  }
  *block += u'\0';
  return true;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle) noexcept {
  if (handle) *handle = 0;
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::u16string block;
    if (!BuildBlock(path, &block)) return 0;
    return static_cast<DWORD>(block.size() * sizeof(char16_t));
  });
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD size, void* data) noexcept {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string block;
    if (!data || !BuildBlock(path, &block)) return FALSE;
    if (size < block.size() * sizeof(char16_t)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    memcpy(data, block.data(), block.size() * sizeof(char16_t));
    return TRUE;
  });
}

namespace {

// Compared in place: a look-up in a block already read cannot run out of memory.
bool KeyEqualsIgnoringCase(const char16_t* key, const char16_t* wanted) noexcept {
  for (; *key && *wanted; ++key, ++wanted) {
    if (FoldCase(*key) != FoldCase(*wanted)) return false;
  }
  return *key == *wanted;
}

}  // namespace

BOOL VerQueryValueW(const void* data, LPCWSTR sub_block, void** value, UINT* length) noexcept {
  if (!data || !sub_block || !value || !length) return FALSE;
  const char16_t* at = static_cast<const char16_t*>(data);
  while (*at) {
    const char16_t* key = at;
    at += std::char_traits<char16_t>::length(at) + 1;
    const char16_t* text = at;
    size_t text_length = std::char_traits<char16_t>::length(text);
    at += text_length + 1;
    if (KeyEqualsIgnoringCase(key, sub_block)) {
      *value = const_cast<char16_t*>(text);
      *length = static_cast<UINT>(text_length);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace wince
