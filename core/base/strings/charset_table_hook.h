// CharsetTableHook: how the core reaches the charset tables that the charset
// subsystem loads, for the few conversions it needs before that subsystem
// (or without it): the Windows-1252 high half above all.
#pragma once

#include <cstddef>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class CharsetTableHook {
 public:
  virtual ~CharsetTableHook();
  // Fills out[0 .. count) with the characters of the bytes 128, 129, ... of
  // the named single-byte charset; negative when it has no such table.
  [[nodiscard]] virtual Status GetHighHalf(const char* charset, uni_char* out, size_t count) = 0;
};

// The hook stays with its installer; installing (or removing, with null)
// forgets a table made from the previous one. Core thread only.
void SetCharsetTableHook(CharsetTableHook* hook);

// 32 characters for the bytes 128 to 159 of Windows-1252, made once from the
// charset tables; null while no hook is installed or the hook has no table,
// and callers then fall back to their own handling of those bytes.
[[nodiscard]] const uni_char* GetWindows1252Table();
