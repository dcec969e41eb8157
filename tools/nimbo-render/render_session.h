// One run of nimbo-render: a fresh device and profile, the embedding
// interface started as a front end starts it, one window in a kind 0 bitmap
// view as wide as the page, the URL opened, and once the load has ended and
// nothing loads any more the view painted and copied out as a PNG (and the
// rectangles of the elements with an id, when asked).
//
// Threads: the main thread makes every call; a watchdog thread of its own
// ends the process with RENDER_EXIT_TIMEOUT when the run overruns, also
// when the core thread hangs inside a call.
#pragma once

#include <cstdint>

#include "tools/nimbo-render/render_options.h"

class DruvImplementation;
class DruvPlatform;

// What a run goes through: the interface's platform and implementation and
// the direct screen calls. Tests give doubles.
struct RenderEmbedding {
  DruvPlatform* platform = nullptr;
  DruvImplementation* implementation = nullptr;
  int32_t (*attach_screen)(void* view, intptr_t width, intptr_t height,
                           intptr_t virtual_width) = nullptr;
  int32_t (*lock_screen)() = nullptr;
  int32_t (*unlock_screen)() = nullptr;
  // Run on the core thread after a paint: whether the window's page has
  // nothing more to show (its pictures decoded, no change held back).
  bool (*page_settled)(void* window) = nullptr;
};

// The program's own, as its entry point installs them.
RenderEmbedding ProgramEmbedding();

// The fixed clock's start: the tick count, and a millisecond before
// 2026-01-01 00:00:00 UTC, so that the device clock's calibration, which
// waits for the wall clock's second to turn, is done at the first wait.
inline constexpr uint64_t FIXED_CLOCK_TICK_MS = 0x10000;
inline constexpr int64_t FIXED_CLOCK_WALL_MS = 1767225600000 - 1;

// A RENDER_EXIT_ code; the reason for a failure is on stderr.
int RunRender(const RenderOptions& options, const RenderEmbedding& embedding);
