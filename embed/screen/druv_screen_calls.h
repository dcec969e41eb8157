// The direct screen functions of the host: the screen's lock around its own
// reads of what the core paints (its dirty list, the buffer copy), the same
// lock the viewport calls take, so no second lock can invert the order;
// and the screen's view, size, zoom limits and width limit. The lock is
// recursive; every lock needs its unlock on the same thread. Each function
// takes the lock itself for what it reads or changes.
//
// Threads: any thread, directly (no call record).
#pragma once

#include <cstdint>

// 0; 1 without a screen.
int32_t DRUV_LockScreen();
int32_t DRUV_UnlockScreen();

// The screen shows the host view at width x height, zoomed against the
// virtual width: 0; 1 without a screen or for a size the view cannot hold;
// -3 without a view or for a virtual width that is not positive or too
// large; -1 when memory ran out.
int32_t DRUV_AttachScreen(void* view, intptr_t width, intptr_t height, intptr_t virtual_width);
// 0; -1 when memory ran out; -3 without a screen or for a size it refuses.
int32_t DRUV_SetScreenSize(void* unused, intptr_t width, intptr_t height);
// 0; 1 without a screen.
int32_t DRUV_ResetScreenZoom();
// With no view, the screen makes its own of width x height: 0; 1 without a
// screen or when the view could not be made; -3 for a bad size, kind,
// virtual width or view; -1 when memory ran out.
int32_t DRUV_SetupScreen(intptr_t x, intptr_t y, intptr_t screen_width, intptr_t screen_height,
                         intptr_t width, intptr_t height, intptr_t virtual_width, intptr_t kind,
                         intptr_t bytes_per_pixel, void* view);
// 0 (null without a screen or view); 1 without out.
int32_t DRUV_GetScreenView(void** out);
// Percent 0 resets the limits: 0; 1 without a screen; -3 for a percent
// outside 1 to 32767.
int32_t DRUV_SetMaxZoom(intptr_t percent);
// 0; 1 without a screen (or out).
int32_t DRUV_SetWidthLimit(intptr_t flag);
int32_t DRUV_GetWidthLimit(intptr_t* out);
