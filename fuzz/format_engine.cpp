// Drives the core's printf and scanf engines and its number parsers with
// arbitrary formats and texts. The first byte picks the engine; the rest is
// the format, and for scanf the text to scan, split at the first NUL. The
// arguments are fixed and of every kind, so most directives meet a value of
// the wrong kind, which must fail cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/format/format_text.h"
#include "core/base/format/number_text.h"
#include "core/base/format/scan_engine.h"
#include "core/base/format/uni_integer.h"

namespace {

void RunPrintf8(const std::string& format) {
  char small[16];
  char large[4096];
  int needed = FormatString8(small, sizeof(small), format.c_str(), 42, -1.5e300, "text", 'c', uint64_t{7},
                             static_cast<const char*>(nullptr), 3);
  if (needed >= 0 && needed < static_cast<int>(sizeof(large))) {
    int again = FormatString8(large, sizeof(large), format.c_str(), 42, -1.5e300, "text", 'c', uint64_t{7},
                              static_cast<const char*>(nullptr), 3);
    if (again != needed) __builtin_trap();
  }
}

void RunPrintf16(const std::u16string& format) {
  uni_char small[16];
  uni_char large[4096];
  FormatUniString(small, 16, format.c_str(), u"wide", 5u, 0.1, u'x', int64_t{-9}, &small);
  FormatUniString(large, 4096, format.c_str(), 1, 2, 3, u"a", u"b", 1e-300);
}

void RunScan(const std::u16string& format, const std::u16string& text) {
  // Every stored text is at most the scanned text long, plus a terminator.
  uni_char a[1100];
  uni_char b[1100];
  int32_t i = 0;
  uint32_t u = 0;
  int32_t j = 0;
  ScanUniString(text.c_str(), format.c_str(), &i, a, &u, b, &j, &i, a, &u);
  ScanUniString(text.c_str(), format.c_str(), a, a, b, b, a, b);
}

void RunNumbers(const std::u16string& text) {
  const uni_char* end = nullptr;
  ParseNumberText(text.c_str(), &end, -1);
  ParseNumberText(text.c_str(), &end, static_cast<int>(text.size() / 2));
  bool overflow = false;
  for (int base : {0, 10, 16, 36}) {
    UniStrToOrRaise(text.c_str(), &end, base, &overflow);
    UniStrToUL(text.c_str(), &end, base, &overflow);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1024) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string format = bytes.substr(0, bytes.find('\0'));
  std::string rest = bytes.size() > format.size() ? bytes.substr(format.size() + 1) : std::string();
  std::u16string wide_format(format.begin(), format.end());
  std::u16string wide_rest(rest.begin(), rest.end());
  switch (data[0] % 4) {
    case 0:
      RunPrintf8(format);
      break;
    case 1:
      RunPrintf16(wide_format);
      break;
    case 2:
      RunScan(wide_format, wide_rest);
      break;
    default:
      RunNumbers(wide_format);
      break;
  }
  return 0;
}
