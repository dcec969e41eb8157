// StyleTextHooks: what the page's layout state and its counters ask of the
// style code above the tree: reading a viewport meta element's content into
// the record the layout state keeps, fitting that record to the screen, and
// the marker text of a counter value. The composition installs them at
// start-up; without them a viewport record stays as it is and a counter
// value has no text.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

// What a viewport meta element asked for and what it comes to on the screen.
// The specified sizes are 0 when not given and -1 for the device's size;
// scales are 0 when not given.
struct ViewportMetaRecord {
  int32_t specified_width = 0;
  int32_t specified_height = 0;
  // Layout size in pixels; 0 until computed.
  int32_t width = 0;
  int32_t height = 0;
  double minimum_scale = 0;
  double maximum_scale = 0;
  double initial_scale = 0;
  // A page that never says otherwise may be zoomed.
  bool user_scalable = true;
};

struct StyleTextHooks {
  // Reads the content (null: nothing to read) into the record.
  void (*parse_viewport)(ViewportMetaRecord* record, const uni_char* content,
                         int32_t length) = nullptr;
  // The layout size and scales for a screen of that size.
  void (*compute_viewport)(ViewportMetaRecord* record, int32_t screen_width,
                           int32_t screen_height) = nullptr;
  // The marker text of a counter value in a list-style-type keyword, within
  // capacity characters and terminated; answers its length.
  int32_t (*list_marker_text)(int32_t value, int32_t list_style, uni_char* out,
                              int32_t capacity) = nullptr;
};

// Copied; a default-made set uninstalls.
void SetStyleTextHooks(const StyleTextHooks& hooks) noexcept;

// Through the installed hooks; each does nothing (the marker text is empty)
// without one.
void ParseViewportMeta(ViewportMetaRecord* record, std::u16string_view content,
                       bool has_content) noexcept;
void ComputeViewportMeta(ViewportMetaRecord* record, int32_t screen_width,
                         int32_t screen_height) noexcept;
int32_t ListMarkerText(int32_t value, int32_t list_style, uni_char* out, int32_t capacity) noexcept;
