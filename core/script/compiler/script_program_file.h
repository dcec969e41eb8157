// Programs that arrive compiled: a header line, one function entry, a
// trailer, an optional pad byte and a keyed MD5 digest in lowercase hex.
// Nothing is loaded unless the deployment turned the feature on and gave
// its own key; the digest is checked before anything is read, and every
// record is verified before a program is made of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"

class ChunkedBuffer;
class ProgramHolder;
struct ScriptEngineGlobals;

struct ScriptByteSpan {
  const uint8_t* bytes;
  size_t length;
};

inline constexpr size_t SCRIPT_MD5_BYTES = 16;
inline constexpr size_t SCRIPT_PROGRAM_KEY_BYTES = 32;

// MD5 of the spans in order; false when no digest could be made.
using ScriptMd5Function = bool (*)(const ScriptByteSpan* spans, size_t count, uint8_t out[SCRIPT_MD5_BYTES]);

// The deployment's settings; the defaults refuse every file.
struct ScriptProgramFileSettings {
  bool enabled = false;
  bool has_key = false;
  uint8_t key[SCRIPT_PROGRAM_KEY_BYTES] = {};
};

class ScriptProgramFile {
 public:
  static constexpr int LOADED = 0;
  static constexpr int REFUSED = -1;
  static constexpr int NO_MEMORY = -2;
  // Deeper nesting of functions is refused.
  static constexpr int MAX_NESTING = 32;
  // A record's stack size above this is refused.
  static constexpr uint32_t MAX_STACK_SIZE = 0xFFFF;

  // The composition's digest; without one every file is refused.
  static void SetMd5(ScriptMd5Function md5) noexcept;
  static ScriptMd5Function Md5() noexcept;

  // LOADED with the program held in result, REFUSED, or NO_MEMORY. The
  // buffer's length is cut to the start of the digest text.
  static int Load(ScriptEngineGlobals& globals, const ScriptProgramFileSettings& settings, ChunkedBuffer* buffer,
                  Own<ProgramHolder>* result);
};
