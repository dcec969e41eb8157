// The network layer's date reader over arbitrary text, narrow and wide: the
// two forms agree, an answer is 0, 1 or an instant of 1970 to 2036, and an
// instant written back in the RFC 1123 form reads as itself.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/time/calendar.h"
#include "core/base/time/date_template.h"
#include "core/net/http_date.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint32_t LAST_INSTANT = 2114380799;  // 2036-12-31 23:59:59 UTC

CoreScratchBuffers* Scratch() {
  static CoreScratchBuffers* scratch = [] {
    static CoreScratchBuffers buffers;
    CoreScratchBuffers::SetShared(&buffers);
    return &buffers;
  }();
  return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scratch();
  const std::string_view narrow(reinterpret_cast<const char*>(data), size);
  const uint32_t seconds = ParseHttpDate(narrow);
  fuzz::Check(seconds <= LAST_INSTANT);

  // The same bytes widened one to a unit, cut where the reader cuts them.
  size_t length = 0;
  while (length < size && length < CoreScratchBuffers::TEXT_UNITS && data[length]) ++length;
  auto widened = std::make_unique<uni_char[]>(length + 1);
  for (size_t i = 0; i < length; ++i) widened[i] = data[i];
  widened[length] = 0;
  fuzz::Check(ParseHttpDate16(widened.get()) == seconds);

  if (seconds > 1) {
    ParsedDate date;
    SecondsToUtcCalendar(seconds, &date);
    uni_char text[64];
    fuzz::Check(FormatDateTemplate(date, "\xA7w, \xA7" "D \xA7n \xA7Y \xA7h:\xA7m:\xA7s GMT", text, 64) == 1);
    fuzz::Check(ParseHttpDate16(text) == seconds);
  }

  // The bytes as UTF-16 units.
  const size_t units = size / 2;
  auto wide = std::make_unique<uni_char[]>(units + 1);
  std::memcpy(wide.get(), data, units * sizeof(uni_char));
  wide[units] = 0;
  ParsedDate fields;
  const uint32_t wide_seconds = ParseHttpDate16(wide.get());
  fuzz::Check(wide_seconds <= LAST_INSTANT);
  if (wide_seconds != 0) fuzz::Check(ParseDateFields(wide.get(), &fields) == 1 && fields.month >= 0 && fields.month < 12);
  return 0;
}
