// The intrinsic instructions the built-in library is written with: string
// pieces, parseInt and parseFloat, URI coding, number text and the date
// pieces (the date and radix texts are in core/script/library). Each reads
// its operands, which stay on the evaluation stack (and so stay alive)
// until it has made its result.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/script/interpreter/engine_value.h"

struct ScriptEngineGlobals;
struct StringCell;

// Strings.
EngineValue IntrinsicCharAt(ScriptEngineGlobals& globals, const EngineValue& s, const EngineValue& index);
EngineValue IntrinsicCharCodeAt(ScriptEngineGlobals& globals, const EngineValue& s, const EngineValue& index);
EngineValue IntrinsicIndexOf(ScriptEngineGlobals& globals, const EngineValue& s, const EngineValue& search,
                             const EngineValue& start, bool last);
EngineValue IntrinsicSubstring(ScriptEngineGlobals& globals, const EngineValue& s, const EngineValue& start,
                               const EngineValue& end);
EngineValue IntrinsicFromCharCode(ScriptEngineGlobals& globals, const EngineValue& code);
EngineValue IntrinsicCompareSubstrings(ScriptEngineGlobals& globals, const EngineValue* operands);
bool IsEscapeSafe(uint32_t code) noexcept;
EngineValue IntrinsicChangeCase(ScriptEngineGlobals& globals, const EngineValue& s, bool upper);
EngineValue IntrinsicParseInt(ScriptEngineGlobals& globals, const EngineValue& s, const EngineValue& radix);
EngineValue IntrinsicParseFloat(ScriptEngineGlobals& globals, const EngineValue& s);

// Null when the text is malformed (EncodeUriText, DecodeUriText).
StringCell* ScriptUriEncode(ScriptEngineGlobals& globals, std::u16string_view text, std::u16string_view keep);
StringCell* ScriptUriDecode(ScriptEngineGlobals& globals, std::u16string_view text, std::u16string_view reserved);

// Number text: 0 precision, 1 fixed, 2 exponential (a negative count gives
// the shortest digits). Null for a digit count the form cannot give.
enum NumberTextForm { NUMBER_TEXT_PRECISION = 0, NUMBER_TEXT_FIXED = 1, NUMBER_TEXT_EXPONENTIAL = 2 };
StringCell* IntrinsicNumberText(ScriptEngineGlobals& globals, NumberTextForm form, const EngineValue& x,
                                const EngineValue& digits);
