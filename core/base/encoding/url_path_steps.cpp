/*
 * Scans a path once, segment by segment, and stops at the first one that steps up.
 */
#include "core/base/encoding/url_path_steps.h"

#include "core/base/strings/integer_text.h"

bool PathClimbsAboveStart(std::u16string_view path, bool escaped) noexcept {
  int dots = 0;
  bool only_dots = true;
  for (size_t i = 0; i <= path.size(); ++i) {
    // An imaginary "/" after the end closes the last segment, so "a/.." is caught too.
    char16_t c = i < path.size() ? path[i] : u'/';
    if (escaped && c == u'%' && i + 2 < path.size()) {
      const int value = HexPairValue(path[i + 1], path[i + 2]);
      if (value >= 0) {
        // The decoded character is not scanned again: "%252e" yields "%", "2", "e", not a dot.
        c = static_cast<char16_t>(value);
        i += 2;
      }
    }
    if (c == u'/' || c == u'\\') {
      if (only_dots && dots >= 2) return true;
      dots = 0;
      only_dots = true;
    } else if (c == u'.') {
      ++dots;
    } else if (c != u' ') {
      only_dots = false;
    }
  }
  return false;
}
