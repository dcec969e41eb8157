// Drives the free-form date reader of Date.parse. The first byte picks how
// the rest becomes UTF-16. A reading is NaN or a finite number; a reading
// inside the time range, written back as the UTC and the full date texts,
// reads again as its whole second.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/status/raise.h"
#include "core/script/library/script_date_text.h"
#include "core/script/script_date.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"
#include "fuzz/fuzz_support.h"

namespace {

ScriptEngineGlobals* Engine() {
  static ScriptEngineGlobals* globals = [] {
    static ScriptEngineGlobals made;
    fuzz::Check(made.Init().IsOk());
    return &made;
  }();
  return globals;
}

void CheckReadsBack(double time) {
  ScriptEngineGlobals& g = *Engine();
  const double second = std::floor(time / 1000) * 1000;
  std::u16string texts[2];
  fuzz::Check(RecoveryFrame::Run([&] {
                texts[0] = std::u16string(StringText(DateText::ToUtcString(g, time)));
                texts[1] = std::u16string(StringText(DateText::ToString(g, time)));
              }).IsOk());
  for (const std::u16string& text : texts) fuzz::Check(ScriptParseDate(text) == second);
  static int made = 0;
  if (++made % 256 == 0) g.heap.Collect(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::u16string text = fuzz::Utf16FromBytes(data, size, 1, data[0] & 1);
  const double time = ScriptParseDate(text);
  fuzz::Check(std::isnan(time) || std::isfinite(time));
  if (std::isnan(time)) return 0;
  // Four-digit years are the ones the texts write in a form the reader takes.
  const double clipped = ScriptTimeClip(time);
  if (std::isnan(clipped)) return 0;
  const int64_t year = ScriptYearFromTime(clipped);
  if (year >= 1000 && year <= 9999) CheckReadsBack(clipped);
  return 0;
}
