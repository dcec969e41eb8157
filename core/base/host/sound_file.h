// PlaySoundFile and its hook: the user-interface sounds the core asks for
// ("Loaded", "Failure" ...), played by whoever owns audio on the device and
// knows the user's sound preference.
#pragma once

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class SoundHook {
 public:
  virtual ~SoundHook();
  // The [Sounds] "Enabled" preference, as the preference module last wrote it.
  [[nodiscard]] virtual bool SoundsEnabled() = 0;
  // May raise; PlaySoundFile catches it.
  [[nodiscard]] virtual Status PlayFile(const uni_char* path) = 0;
};

// The hook stays with its installer; null removes it. Core thread only.
void SetSoundHook(SoundHook* hook);

// Plays the file when sounds are enabled or force is set, and answers the
// status the hook answered or raised. A null or empty path, or no hook, does
// nothing and answers 0.
[[nodiscard]] Status PlaySoundFile(const uni_char* path, bool force);
