// Header value decoding over arbitrary bytes, under every combination of the
// detection and structured flags. The first byte picks the default and
// system charsets. Each call consumes the whole value, keeps what the output
// held before, and lets no ASCII control character other than white space
// through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/strings/uni_string.h"
#include "core/encodings/mime/header_value_decode.h"
#include "fuzz/charset_shipped_tables.h"

namespace {

constexpr const char* CHARSETS[] = {nullptr, "shift_jis", "utf-8", "gbk", "koi8-r", "no-such", "utf-7", "iso-2022-jp"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CoreScratchBuffers* scratch = new CoreScratchBuffers;
  static bool installed = [] {
    SetCharsetConverterFactory(&Factory());
    return true;
  }();
  (void)installed;
  CoreScratchBuffers::SetShared(scratch);
  if (size < 1) return 0;
  const char* default_charset = CHARSETS[data[0] & 7];
  const char* system_charset = CHARSETS[(data[0] >> 3) & 7];
  const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (int flags = 0; flags < 4; ++flags) {
    UniString out;
    if (out.Set(u"k").IsError()) __builtin_trap();
    const char* cursor = value.data();
    const Status status = DecodeHeaderValue(&out, &cursor, value.size(), flags & 1, flags & 2, default_charset,
                                            nullptr, system_charset);
    if (status.IsError()) __builtin_trap();
    if (cursor != value.data() + value.size()) __builtin_trap();
    const uni_char* text = out.CStr();
    if (text[0] != u'k') __builtin_trap();
    for (int i = 0; text[i]; ++i) {
      const uni_char c = text[i];
      if ((c < 0x20 && (c < 0x09 || c > 0x0D)) || c == 0x7F) __builtin_trap();
    }
  }
  return 0;
}
