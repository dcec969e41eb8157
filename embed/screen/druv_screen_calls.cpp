#include "embed/screen/druv_screen_calls.h"

#include "embed/screen/druv_screen.h"

int32_t DRUV_LockScreen() {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return 1;
  screen->Lock();
  return 0;
}

int32_t DRUV_UnlockScreen() {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return 1;
  screen->Unlock();
  return 0;
}
