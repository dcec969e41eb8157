// Host names from URLs, override files and server records: normalising
// never reads past the text, what it makes is a normalised key, matches the
// text it came from and normalises to itself; the host found in a URL lies
// inside the URL.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/strings/uni_string.h"
#include "core/prefs/host/host_name.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes per unit, in a buffer of exactly the text and its terminator.
  const size_t units = size / 2;
  std::u16string text(units, u'\0');
  std::memcpy(text.data(), data, units * sizeof(char16_t));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));

  UniString key;
  if (NormaliseHostKey(text.c_str(), &key).IsOk()) {
    fuzz::Check(key.Length() <= HOST_KEY_MAX_LENGTH);
    fuzz::Check(IsNormalisedHostKey(key.CStr()));
    fuzz::Check(HostKeyMatches(key.CStr(), text.c_str()));
    UniString again;
    fuzz::Check(NormaliseHostKey(key.CStr(), &again).IsOk() && again.Compare(key.CStr()) == 0);
  } else {
    fuzz::Check(!IsNormalisedHostKey(text.c_str()));
  }

  const uni_char* start = nullptr;
  int32_t length = -1;
  FindUrlHost(text.c_str(), &start, &length);
  fuzz::Check(length >= 0);
  if (length > 0) {
    fuzz::Check(start >= text.c_str() && start + length <= text.c_str() + text.size());
  }
  return 0;
}
