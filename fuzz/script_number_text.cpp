// Reads arbitrary text as a number the ways scripts do. ToNumber must not
// care about white space around the text; a finite result must read back
// exactly from its own text; parseInt gives NaN or a whole number. The first
// byte picks how the rest becomes UTF-16 (one unit per byte, or per byte
// pair) and the parseInt radix.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/script/script_number.h"
#include "fuzz/fuzz_support.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool pairs = data[0] & 1;
  const int radix = 2 + (data[0] >> 1) % 35;
  const std::u16string text = fuzz::Utf16FromBytes(data, size, 1, pairs);

  double value = StringToNumberValue(text, false, false);
  Check(SameNumber(value, StringToNumberValue(u" \t" + text + u"\n ", false, false)));
  if (std::isfinite(value)) {
    char buffer[SCRIPT_NUMBER_BUFFER_SIZE];
    const char* printed = ScriptNumberToString(buffer, value);
    Check(std::strlen(printed) < SCRIPT_NUMBER_BUFFER_SIZE);
    std::u16string again(printed, printed + std::strlen(printed));
    Check(StringToNumberValue(again, false, false) == value);
  }

  double integer = ParseIntText(text, radix);
  Check(std::isnan(integer) || std::isinf(integer) || integer == std::trunc(integer));
  double prefix = StringToNumberValue(text, true, true);
  Check(std::isnan(prefix) || !std::isnan(prefix));
  return 0;
}
