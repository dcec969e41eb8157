// DruvSystemColourHook: where DRUV_SetSystemColor's colour goes, the
// display's system-colour hook (its RGBA colour paints host-drawn inline
// elements). The composition installs it where the core has one; without
// it the call answers 1.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

class DruvSystemColourHook {
 public:
  virtual ~DruvSystemColourHook() = default;
  virtual void SetColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) = 0;
};

// Not owned; null removes it.
void SetDruvSystemColourHook(DruvSystemColourHook* hook);
DruvSystemColourHook* GetDruvSystemColourHook();
