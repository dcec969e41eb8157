// The ".version" file beside a plug-in library: any bytes give a block whose
// size the size call foretells, every key of the block is found again by
// VerQueryValueW (spelled in another case too) pointing inside the block,
// and a block too small for the room given is refused.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <wince/version.h>

#include "fuzz/fuzz_support.h"

namespace {

using namespace wince;

constexpr const char16_t* LIBRARY = u"\\Windows\\plugin.dll";

std::u16string Flipped(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::PutDeviceFile(std::u16string(LIBRARY) + u".version", text);

  DWORD handle = 1;
  const DWORD bytes = GetFileVersionInfoSizeW(LIBRARY, &handle);
  // The block is its own length (two units), then texts each led by theirs.
  constexpr size_t LENGTH_UNITS = 2;
  fuzz::Check(handle == 0 && bytes >= LENGTH_UNITS * sizeof(char16_t) && bytes % sizeof(char16_t) == 0);
  // Exactly the size asked for, so a read past the block is seen.
  std::vector<char16_t> block(bytes / sizeof(char16_t));
  fuzz::Check(!GetFileVersionInfoW(LIBRARY, 0, bytes - 2, block.data()));
  fuzz::Check(GetFileVersionInfoW(LIBRARY, 0, bytes, block.data()));
  auto length_at = [&](size_t at) { return block[at] | (static_cast<size_t>(block[at + 1]) << 16); };
  fuzz::Check(length_at(0) == block.size());

  // The text at unit at: its length is its own, it ends in a zero and fits.
  auto text_at = [&](size_t* at) {
    fuzz::Check(block.size() - *at >= LENGTH_UNITS);
    const size_t length = length_at(*at);
    *at += LENGTH_UNITS;
    fuzz::Check(block.size() - *at > length && block[*at + length] == 0);
    std::u16string text(block.data() + *at, length);
    fuzz::Check(std::char_traits<char16_t>::length(text.c_str()) == length);
    *at += length + 1;
    return text;
  };
  const char16_t* end = block.data() + block.size();
  for (size_t at = LENGTH_UNITS; at < block.size();) {
    const std::u16string key = text_at(&at);
    const char16_t* text_start = block.data() + at + LENGTH_UNITS;
    text_at(&at);
    for (const std::u16string& asked : {key, Flipped(key)}) {
      void* value = nullptr;
      UINT length = 0;
      fuzz::Check(VerQueryValueW(block.data(), asked.c_str(), &value, &length));
      const char16_t* found = static_cast<const char16_t*>(value);
      // A repeated key answers its first value, which may stand earlier.
      fuzz::Check(found > block.data() && found <= text_start && found + length < end && found[length] == 0);
    }
  }
  void* value = nullptr;
  UINT length = 0;
  VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\MIMEType", &value, &length);
  return 0;
}
