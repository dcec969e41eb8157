// The direct screen-lock functions: the host takes the screen's lock around
// its own reads of what the core paints (its dirty list, the buffer copy),
// the same lock the viewport calls take, so no second lock can invert the
// order. The lock is recursive; every lock needs its unlock on the same
// thread.
//
// Threads: any thread, directly (no call record).
#pragma once

#include <cstdint>

// 0; 1 without a screen.
int32_t DRUV_LockScreen();
int32_t DRUV_UnlockScreen();
