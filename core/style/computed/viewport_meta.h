// ViewportMeta: the content of a viewport meta element ("width=device-width,
// initial-scale=1") read into the record the page's layout state keeps, and
// turned into a layout width and height with a consistent set of scale
// limits for the screen at hand.
//
// Sizes are held within 1 to 10,000 pixels and scales within 0 (not given)
// to 10, whatever the page writes; malformed text is skipped, never an
// error. No state of its own; core thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"
#include "core/doctree/hooks/style_text_hooks.h"

struct ViewportMeta : ViewportMetaRecord {
  static constexpr int32_t MIN_SIZE = 1;
  static constexpr int32_t MAX_SIZE = 10000;
  static constexpr double MAX_SCALE = 10.0;
  // The width of a page that names none.
  static constexpr int32_t DEFAULT_WIDTH = 980;

  // Reads every property of the text into the record, then takes width and
  // height as what was specified. A null text changes only that copy.
  static void Parse(ViewportMetaRecord* record, const uni_char* text, int32_t length) noexcept;
  // Reads the one property at *position and leaves *position after it (on
  // the comma when the property ends at one without a value).
  static void ParseProperty(ViewportMetaRecord* record, std::u16string_view text,
                            size_t* position) noexcept;
  // The layout size and scales from what was specified, for a screen of
  // that size (a size of 0 or below is taken as unknown).
  static void Compute(ViewportMetaRecord* record, int32_t screen_width,
                      int32_t screen_height) noexcept;
};
