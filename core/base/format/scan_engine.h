// ScanUniString: the core's scanf over 16-bit text. The outputs arrive as
// typed ScanArg pointers from a variadic front end, so a conversion given the
// wrong kind of pointer fails instead of writing through it.
//
// Directives: white space in the format skips any white space (none too); a
// literal character must match; %% matches "%"; %[*][width] then d, i, u, o,
// x or X (after white space, an optional sign; 32-bit targets, clamped), c
// (exactly width characters, default 1, not terminated), or a set [..] or
// [^..] (at least one and at most width characters, terminated when stored;
// it fails when nothing matches). * reads without storing. The length
// modifiers h, hh, l and ll are accepted and change nothing.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/base/strings/uni_char.h"

struct ScanArg {
  enum Type : uint8_t { NONE, INT32, UINT32, TEXT16 };

  Type type = NONE;
  void* target = nullptr;
};

namespace scan_internal {
template <class>
inline constexpr bool kUnsupported = false;
}  // namespace scan_internal

template <class T>
ScanArg MakeScanArg(T* target) {
  using U = std::remove_cv_t<T>;
  static_assert(!std::is_const_v<T>, "scan targets must be writable");
  if constexpr (std::is_same_v<U, int32_t>) {
    return {ScanArg::INT32, target};
  } else if constexpr (std::is_same_v<U, uint32_t>) {
    return {ScanArg::UINT32, target};
  } else if constexpr (std::is_same_v<U, uni_char>) {
    return {ScanArg::TEXT16, target};
  } else {
    static_assert(scan_internal::kUnsupported<U>, "scan targets are int32_t, uint32_t or uni_char buffers");
    return {};
  }
}

// Answers the number of fields stored, stopping at the first directive that
// does not match; -1 when the format is broken or an output is missing or of
// the wrong kind.
int ScanUniStringArgs(const uni_char* text, const uni_char* format, const ScanArg* args, int count) noexcept;

template <class... Targets>
int ScanUniString(const uni_char* text, const uni_char* format, Targets*... targets) noexcept {
  const ScanArg list[] = {MakeScanArg(targets)..., ScanArg()};
  return ScanUniStringArgs(text, format, list, sizeof...(Targets));
}
