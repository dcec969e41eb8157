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
//
// ScanString8 is the same engine over 8-bit text, for protocol lines. It
// also reads %s (white space skipped, then a run without white space); a
// stored %s needs a width. Its text outputs are char arrays whose size the
// engine knows: a stored run must leave room for its terminator (%s and
// sets of width w need w + 1), else the format counts as broken.
#pragma once

#include <cstddef>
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

struct ScanArg8 {
  enum Type : uint8_t { NONE, INT32, UINT32, TEXT8 };

  Type type = NONE;
  void* target = nullptr;
  size_t capacity = 0;  // of a text output, its terminator included
};

template <class T>
ScanArg8 MakeScanArg8(T* target) {
  using U = std::remove_cv_t<T>;
  static_assert(!std::is_const_v<T>, "scan targets must be writable");
  if constexpr (std::is_same_v<U, int32_t>) {
    return {ScanArg8::INT32, target, 0};
  } else if constexpr (std::is_same_v<U, uint32_t>) {
    return {ScanArg8::UINT32, target, 0};
  } else {
    static_assert(scan_internal::kUnsupported<U>, "8-bit scan targets are int32_t, uint32_t or char arrays");
    return {};
  }
}

template <size_t N>
ScanArg8 MakeScanArg8(char (*target)[N]) {
  return {ScanArg8::TEXT8, *target, N};
}

int ScanString8Args(const char* text, const char* format, const ScanArg8* args, int count) noexcept;

// Text outputs are passed as pointers to char arrays (&buffer), so their
// size goes along.
template <class... Targets>
int ScanString8(const char* text, const char* format, Targets*... targets) noexcept {
  const ScanArg8 list[] = {MakeScanArg8(targets)..., ScanArg8()};
  return ScanString8Args(text, format, list, sizeof...(Targets));
}
