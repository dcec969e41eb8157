// DruvSkinRegistrySource: the skin colours and values the host asks for,
// from the skins module's registry: the selected skin, else the standard
// one. Without the module or its registry every answer is the default.
//
// Threads: the core thread.
#pragma once

#include "embed/calls/druv_settings_services.h"

class DruvSkinRegistrySource final : public DruvSkinSource {
 public:
  uint32_t Colour(const uni_char* section, const uni_char* name, uint32_t fallback) override;
  int32_t Value(const char* name, int32_t fallback) override;
  Found Image(const uni_char* name, uint8_t state, Picture* out) override;
  // A 32-bit section of the picture's rows, top row first.
  intptr_t MakeBitmap(const uni_char* name, int32_t* width, int32_t* height) override;
};
