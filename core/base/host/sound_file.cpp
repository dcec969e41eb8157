#include "core/base/host/sound_file.h"

#include "core/base/status/raise.h"

namespace {

SoundHook* g_sound_hook = nullptr;

}  // namespace

SoundHook::~SoundHook() = default;

void SetSoundHook(SoundHook* hook) { g_sound_hook = hook; }

Status PlaySoundFile(const uni_char* path, bool force) {
  if (!path || !*path || !g_sound_hook) return STATUS_OK;
  SoundHook* hook = g_sound_hook;
  return RecoveryFrame::Run([&]() -> Status {
    if (!force && !hook->SoundsEnabled()) return STATUS_OK;
    return hook->PlayFile(path);
  });
}
