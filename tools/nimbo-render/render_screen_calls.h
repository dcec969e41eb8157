// The direct screen call that hands the core's screen the host's view.
// For the integrator: it is declared by the embedding layer's screen calls,
// which may not be linked yet; until then the call answers 1 (no screen).
#pragma once

#include <cstdint>

// DRUV_AttachScreen (view, width, height, virtual width): 0 when attached.
int32_t AttachRenderScreen(void* view, intptr_t width, intptr_t height, intptr_t virtual_width);
