// The instructions the built-in library is written with, reached from its
// script sources as %Name(...) in a library build only. A page's compile
// never has the library-build switch, and there `%` cannot begin an
// expression, so page text cannot reach them.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/script/interpreter/opcode.h"

// Arguments of a call-shaped intrinsic: the callee, this and any number of values.
inline constexpr int8_t INTRINSIC_VARIADIC = -1;

struct ScriptIntrinsic {
  const char* name;
  Opcode op;
  // Number literals first, making the operand: none, one, or an index then
  // a count (written count first, as `%NewError(kind, message)`).
  uint8_t literals;
  // Values taken from the evaluation stack.
  int8_t arguments;
};

// Null for a name that is no intrinsic.
const ScriptIntrinsic* FindScriptIntrinsic(std::u16string_view name) noexcept;
// Every intrinsic, for the tests.
const ScriptIntrinsic* ScriptIntrinsics(uint32_t* count) noexcept;
