/*
 * Keeps one set of function pointers for the whole process and forwards viewport and list-marker
 * requests through it, so the tree need not name the code that answers them.
 */
#include "core/doctree/hooks/style_text_hooks.h"

#include <algorithm>
#include <limits>

namespace {

StyleTextHooks g_hooks;

}  // namespace

void SetStyleTextHooks(const StyleTextHooks& hooks) noexcept { g_hooks = hooks; }

void ParseViewportMeta(ViewportMetaRecord* record, std::u16string_view content,
                       bool has_content) noexcept {
  if (record == nullptr || g_hooks.parse_viewport == nullptr) return;
  // The hook takes a signed 32-bit length, so longer content is cut to 2147483647 characters.
  const size_t length = std::min<size_t>(content.size(), std::numeric_limits<int32_t>::max());
  g_hooks.parse_viewport(record, has_content ? content.data() : nullptr,
                         static_cast<int32_t>(length));
}

void ComputeViewportMeta(ViewportMetaRecord* record, int32_t screen_width,
                         int32_t screen_height) noexcept {
  if (record != nullptr && g_hooks.compute_viewport != nullptr) {
    g_hooks.compute_viewport(record, screen_width, screen_height);
  }
}

int32_t ListMarkerText(int32_t value, int32_t list_style, uni_char* out,
                       int32_t capacity) noexcept {
  if (out == nullptr || capacity < 1) return 0;
  // Terminates the buffer first, so that without a hook the caller still reads an empty string.
  out[0] = 0;
  if (g_hooks.list_marker_text == nullptr) return 0;
  return g_hooks.list_marker_text(value, list_style, out, capacity);
}
