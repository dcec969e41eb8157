#include "tools/nimbo-render/render_screen_calls.h"

// Weak until the embedding layer's definition is linked in.
int32_t DRUV_AttachScreen(void* view, intptr_t width, intptr_t height, intptr_t virtual_width)
    __attribute__((weak));

int32_t AttachRenderScreen(void* view, intptr_t width, intptr_t height, intptr_t virtual_width) {
  if (!DRUV_AttachScreen) return 1;
  return DRUV_AttachScreen(view, width, height, virtual_width);
}
