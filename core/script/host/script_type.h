// How a script element's type and language attributes decide what runs its
// text, the version numbers those attributes carry, and the wrapping that
// hands a VBScript block to the library's bridge function.
#pragma once

#include <string_view>

#include "core/base/strings/uni_char.h"

enum ScriptTypeAnswer : int {
  SCRIPT_TYPE_VBSCRIPT = -1,
  SCRIPT_TYPE_IGNORED = 0,
  SCRIPT_TYPE_ECMASCRIPT = 1,
};

// An empty text stands for an absent attribute. internal_type (may be null)
// is written only when the answer is 1: set for the program file type.
int DetectScriptType(std::u16string_view type, std::u16string_view language, bool* internal_type);

// "major" or "major.minor" in decimal digits, then ";" or the end: the
// position after it, or null. With minor null a version with a minor is
// refused; a number too large for 31 bits saturates.
const uni_char* ParseScriptVersion(std::u16string_view text, int* major, int* minor);
