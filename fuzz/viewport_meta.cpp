// Viewport meta content on random screens: the first four bytes give the
// screen's width and height (0 included), the rest is the content. Every
// result is finite and within the limits, and the scales are ordered.
#include "core/style/computed/viewport_meta.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

bool ScaleInRange(double scale, bool may_be_zero) {
  return std::isfinite(scale) && (scale > 0 || (may_be_zero && scale == 0)) &&
         scale <= ViewportMeta::MAX_SCALE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int32_t screen_width = static_cast<int16_t>(data[0] | (data[1] << 8));
  const int32_t screen_height = static_cast<int16_t>(data[2] | (data[3] << 8));
  const std::u16string text = fuzz::Utf16FromBytes(data, size, 5, (data[4] & 1) != 0);

  ViewportMetaRecord record;
  ViewportMeta::Parse(&record, text.data(), static_cast<int32_t>(text.size()));
  fuzz::Check(record.specified_width == -1 ||
              (record.specified_width >= 0 && record.specified_width <= 10000));
  fuzz::Check(record.specified_height == -1 ||
              (record.specified_height >= 0 && record.specified_height <= 10000));
  fuzz::Check(ScaleInRange(record.minimum_scale, true) &&
              ScaleInRange(record.maximum_scale, true) && ScaleInRange(record.initial_scale, true));

  // Twice, as the layout state does when the screen turns.
  for (int pass = 0; pass < 2; ++pass) {
    ViewportMeta::Compute(&record, pass == 0 ? screen_width : screen_height,
                          pass == 0 ? screen_height : screen_width);
    fuzz::Check(record.width >= ViewportMeta::MIN_SIZE && record.width <= ViewportMeta::MAX_SIZE);
    fuzz::Check(record.height >= ViewportMeta::MIN_SIZE && record.height <= ViewportMeta::MAX_SIZE);
    fuzz::Check(ScaleInRange(record.initial_scale, false));
    fuzz::Check(ScaleInRange(record.minimum_scale, true) &&
                ScaleInRange(record.maximum_scale, true));
    if (record.minimum_scale > 0 && record.maximum_scale > 0) {
      fuzz::Check(record.minimum_scale <= record.maximum_scale);
    }
    if (record.minimum_scale > 0) fuzz::Check(record.initial_scale >= record.minimum_scale);
    if (record.maximum_scale > 0) fuzz::Check(record.initial_scale <= record.maximum_scale);
  }
  return 0;
}
