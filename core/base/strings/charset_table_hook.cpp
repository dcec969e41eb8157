#include "core/base/strings/charset_table_hook.h"

namespace {

constexpr size_t WINDOWS_1252_SPAN = 32;

struct Windows1252State {
  CharsetTableHook* hook = nullptr;
  bool made = false;
  uni_char table[WINDOWS_1252_SPAN] = {};
};

Windows1252State g_windows_1252;

}  // namespace

CharsetTableHook::~CharsetTableHook() = default;

void SetCharsetTableHook(CharsetTableHook* hook) {
  g_windows_1252.hook = hook;
  g_windows_1252.made = false;
}

const uni_char* GetWindows1252Table() {
  Windows1252State& state = g_windows_1252;
  if (state.made) return state.table;
  if (!state.hook) return nullptr;
  uni_char made[WINDOWS_1252_SPAN];
  // A failed attempt is not remembered: the tables may load later.
  if (state.hook->GetHighHalf("windows-1252", made, WINDOWS_1252_SPAN).IsError()) return nullptr;
  for (size_t i = 0; i < WINDOWS_1252_SPAN; ++i) state.table[i] = made[i];
  state.made = true;
  return state.table;
}
