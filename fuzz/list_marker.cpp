// List markers of a random number, style keyword, affix and capacity: the
// text stays within the capacity and is terminated, and a capacity below 1
// is left untouched.
#include "core/style/computed/list_marker.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  int32_t number;
  std::memcpy(&number, data, 4);
  // The styles that have a system of their own lie around 96 and 352.
  const int32_t style = (data[5] & 0x80) ? data[4] + 256 + (data[5] & 0x7F) : data[4];
  const int32_t capacity = static_cast<int8_t>(data[6]);
  const bool affix_first = (data[7] & 1) != 0;
  const std::u16string affix = fuzz::Utf16FromBytes(data, size, 8, (data[7] & 2) != 0);

  const size_t slots = static_cast<size_t>(capacity > 0 ? capacity : 0) + 8;
  std::vector<uni_char> out(slots, u'#');
  const int32_t written = FormatListMarker(number, style, affix, out.data(), capacity, affix_first);
  if (capacity < 1) {
    fuzz::Check(written == 0);
  } else {
    fuzz::Check(written >= 0 && written < capacity);
    fuzz::Check(out[static_cast<size_t>(written)] == 0);
  }
  for (size_t i = static_cast<size_t>(capacity > 0 ? capacity : 0); i < slots; ++i)
    fuzz::Check(out[i] == u'#');
  return 0;
}
