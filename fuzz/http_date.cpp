// The date forms of HTTP headers ("Expires", "Last-Modified", cookies) as
// the scan engine reads them, each over arbitrary text: the month name takes
// exactly three units of its own buffer, a form stores no more fields than
// it has, and the text is never read past its end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/format/scan_engine.h"
#include "fuzz/fuzz_support.h"

namespace {

enum class Month { FIRST, SECOND, NONE };

struct DateForm {
  const char16_t* format;
  Month month;
  int fields;
};

// In the order the date parser tries them, on the text after the day name.
constexpr DateForm FORMS[] = {
    {u"%u%*1[ -]%3c%*1[ -]%u %u:%u:%u", Month::SECOND, 6},
    {u"%u%*1[ -]%3c%*1[ -]%u %u:%u", Month::SECOND, 5},
    {u"%u-%3c-%u %u:%u:%u", Month::SECOND, 6},
    {u"%u-%u-%u %u:%u:%u", Month::NONE, 6},
    {u"%u%*1[ -]%3c%*[^ -]%*1[ -]%u %u:%u:%u", Month::SECOND, 6},
    {u"%3c%*[^ ] %u %u:%u:%u %u", Month::FIRST, 6},
    {u"%3c %u %u:%u:%u %u", Month::FIRST, 6},
    {u"%3c %u, %u, %u:%u:%u", Month::FIRST, 6},
    {u"%3c%*[^ ] %u, %u, %u:%u:%u", Month::FIRST, 6},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t units = size / 2;
  auto text = std::make_unique<uni_char[]>(units + 1);
  std::memcpy(text.get(), data, units * sizeof(uni_char));
  text[units] = 0;

  for (const DateForm& form : FORMS) {
    auto month = std::make_unique<uni_char[]>(3);
    uint32_t n[6] = {};
    int stored = 0;
    switch (form.month) {
      case Month::FIRST:
        stored = ScanUniString(text.get(), form.format, month.get(), &n[0], &n[1], &n[2], &n[3], &n[4]);
        break;
      case Month::SECOND:
        stored = ScanUniString(text.get(), form.format, &n[0], month.get(), &n[1], &n[2], &n[3], &n[4]);
        break;
      case Month::NONE:
        stored = ScanUniString(text.get(), form.format, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]);
        break;
    }
    fuzz::Check(stored >= 0 && stored <= form.fields);
  }
  return 0;
}
