// Version resources read from the text file beside a library. The block
// handed out is its own length (two units), then {key, value} pairs of
// texts, each its length (two units), its characters and a zero, the keys
// spelled as full sub-block paths. Everything is read by length, so no
// text can run past the block.
#include "wince/version.h"

#include <cstring>
#include <fstream>

#include "platforms/wince/src/internal.h"

namespace wince {

using namespace internal;

namespace {

constexpr size_t LENGTH_UNITS = 2;

void AppendLength(std::u16string* block, size_t length) {
  const auto value = static_cast<uint32_t>(length);
  *block += static_cast<char16_t>(value & 0xFFFF);
  *block += static_cast<char16_t>(value >> 16);
}

size_t LengthAt(const char16_t* at) { return at[0] | (static_cast<size_t>(at[1]) << 16); }

void AppendText(std::u16string* block, const std::u16string& text) {
  AppendLength(block, text.size());
  *block += text;
  *block += u'\0';
}

// The block for the library, or empty (with the last error set). A line
// whose key or value holds a zero is left out: the caller sees values as
// zero-terminated texts and could not tell where it ends.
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
  block->assign(LENGTH_UNITS, u'\0');
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos || section.empty()) continue;
    if (line.find('\0') != std::string::npos || section.find('\0') != std::string::npos) continue;
    AppendText(block, ToUtf16("\\StringFileInfo\\" + section + "\\" + line.substr(0, equals)));
    AppendText(block, ToUtf16(line.substr(equals + 1)));
  }
  std::u16string length;
  AppendLength(&length, block->size());
  block->replace(0, LENGTH_UNITS, length);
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
bool KeyEqualsIgnoringCase(const char16_t* key, size_t key_length, const char16_t* wanted) noexcept {
  for (size_t i = 0; i < key_length; ++i, ++wanted) {
    if (!*wanted || FoldCase(key[i]) != FoldCase(*wanted)) return false;
  }
  return !*wanted;
}

}  // namespace

BOOL VerQueryValueW(const void* data, LPCWSTR sub_block, void** value, UINT* length) noexcept {
  if (!data || !sub_block || !value || !length) return FALSE;
  const char16_t* block = static_cast<const char16_t*>(data);
  const size_t end = LengthAt(block);
  // The text starting at unit at, or false when it does not fit the block.
  auto text_at = [&](size_t* at, const char16_t** text, size_t* text_length) {
    if (end - *at < LENGTH_UNITS) return false;
    *text_length = LengthAt(block + *at);
    *at += LENGTH_UNITS;
    if (end - *at <= *text_length) return false;
    *text = block + *at;
    *at += *text_length + 1;
    return true;
  };
  size_t at = LENGTH_UNITS;
  const char16_t *key, *text;
  size_t key_length, text_length;
  while (at < end && text_at(&at, &key, &key_length) && text_at(&at, &text, &text_length)) {
    if (KeyEqualsIgnoringCase(key, key_length, sub_block)) {
      *value = const_cast<char16_t*>(text);
      *length = static_cast<UINT>(text_length);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace wince
