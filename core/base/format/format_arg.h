// FormatArg: one argument of the core's printf, tagged with its real type.
// The variadic front ends turn every argument into one, so the engine knows
// what it was given and fails a conversion whose type does not match instead
// of reading a value that is not there. Types the engine cannot format at all
// (strings objects, wchar_t, long double) do not compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/base/strings/uni_char.h"

struct FormatArg {
  enum Type : uint8_t {
    NONE,
    INT32,
    INT64,
    UINT32,
    UINT64,
    DOUBLE,
    CHAR8,
    CHAR16,
    STRING8,
    STRING16,
    POINTER,
    NULL_POINTER,
  };

  Type type = NONE;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const char* s8;
    const uni_char* s16;
    const void* p;
  };

  constexpr FormatArg() : i(0) {}

  bool IsInteger() const noexcept { return (type >= INT32 && type <= UINT64) || type == CHAR8 || type == CHAR16; }
};

namespace format_internal {
template <class>
inline constexpr bool kUnsupported = false;
}  // namespace format_internal

template <class T>
constexpr FormatArg MakeFormatArg(const T& value) {
  using U = std::remove_cv_t<std::decay_t<T>>;
  FormatArg arg;
  if constexpr (std::is_same_v<U, char>) {
    arg.type = FormatArg::CHAR8;
    arg.i = value;
  } else if constexpr (std::is_same_v<U, char16_t>) {
    arg.type = FormatArg::CHAR16;
    arg.i = value;
  } else if constexpr (std::is_same_v<U, wchar_t> || std::is_same_v<U, char32_t> || std::is_same_v<U, char8_t>) {
    static_assert(format_internal::kUnsupported<U>, "not a character type of the core");
  } else if constexpr (std::is_same_v<U, bool>) {
    arg.type = FormatArg::INT32;
    arg.i = value ? 1 : 0;
  } else if constexpr (std::is_enum_v<U>) {
    return MakeFormatArg(static_cast<std::underlying_type_t<U>>(value));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    arg.type = sizeof(U) <= 4 ? FormatArg::INT32 : FormatArg::INT64;
    arg.i = value;
  } else if constexpr (std::is_integral_v<U>) {
    arg.type = sizeof(U) <= 4 ? FormatArg::UINT32 : FormatArg::UINT64;
    arg.u = value;
  } else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) {
    arg.type = FormatArg::DOUBLE;
    arg.d = value;
  } else if constexpr (std::is_null_pointer_v<U>) {
    arg.type = FormatArg::NULL_POINTER;
    arg.p = nullptr;
  } else if constexpr (std::is_pointer_v<U>) {
    using Pointee = std::remove_cv_t<std::remove_pointer_t<U>>;
    if constexpr (std::is_same_v<Pointee, char>) {
      arg.type = FormatArg::STRING8;
      arg.s8 = value;
    } else if constexpr (std::is_same_v<Pointee, char16_t>) {
      arg.type = FormatArg::STRING16;
      arg.s16 = value;
    } else if constexpr (std::is_same_v<Pointee, wchar_t>) {
      static_assert(format_internal::kUnsupported<U>, "wchar_t text is never UTF-16 here");
    } else {
      arg.type = FormatArg::POINTER;
      arg.p = reinterpret_cast<const void*>(value);
    }
  } else {
    static_assert(format_internal::kUnsupported<U>, "this type cannot be formatted; pass its text or value");
  }
  return arg;
}
