// The stored form of the built-in library: each function is kept as its
// instruction words and a token list that describes its constants and
// shape, and is built into a compiled function record once per process.
// The words and lists are generated from the library's script sources
// (tools/script_library), one builder per slot.
#pragma once

#include <cstdint>

struct CompiledFunctionCell;
struct ScriptCell;
struct ScriptEngineGlobals;

// One word of a token list; a text or a builder stands in one word.
using LibraryWord = uintptr_t;
using LibraryBuilder = CompiledFunctionCell* (*)(ScriptEngineGlobals& globals);

inline constexpr int SCRIPT_LIBRARY_SLOTS = 168;

// Tokens: 0 to 3 take a text (a name or a new string, 8 or 16 bits), 5 a
// builder of a nested function; 6 takes the slot count and the arguments
// slot; 7 makes the parameter names from the next names; 1001 + n is
// predefined name n.
enum : LibraryWord {
  LIBRARY_TOKEN_NAME = 0,
  LIBRARY_TOKEN_NAME16 = 1,
  LIBRARY_TOKEN_STRING = 2,
  LIBRARY_TOKEN_STRING16 = 3,
  LIBRARY_TOKEN_EMPTY_STRING = 4,
  LIBRARY_TOKEN_FUNCTION = 5,
  LIBRARY_TOKEN_SLOTS = 6,
  LIBRARY_TOKEN_PARAMETER_NAMES = 7,
  LIBRARY_TOKEN_END = 8,
  LIBRARY_TOKEN_FIRST_PREDEFINED = 1001,
};

// The library's record flags always carry the highest trust.
inline constexpr uint16_t LIBRARY_RECORD_TRUST = 0x300;

class ScriptFunctionCode {
 public:
  // A record over the words (kept where they are, not copied) with a
  // constant array of the given size filled in token order. Raises -2 when
  // memory runs out and -1 for a list that does not fit the record.
  static CompiledFunctionCell* BuildFromTokens(ScriptEngineGlobals& globals, ScriptCell* name, uint32_t flags,
                                               uint32_t parameter_count, const uint32_t* code, uint32_t code_length,
                                               uint32_t constant_count, uint32_t stack_slots,
                                               const LibraryWord* tokens);
};

// The generated builders by slot; null where the slot's function is native
// or made by the engine itself.
extern const LibraryBuilder SCRIPT_LIBRARY_BUILDERS[SCRIPT_LIBRARY_SLOTS];
