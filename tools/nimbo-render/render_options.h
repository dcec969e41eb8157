// RenderOptions: what one run of nimbo-render is asked to do, read from its
// command line. The numbers are checked here so that nothing the core is
// given can overflow a buffer size or name a mode it does not have.
#pragma once

#include <cstdint>
#include <string>

// The tool's exit codes.
inline constexpr int RENDER_EXIT_WRITTEN = 0;
inline constexpr int RENDER_EXIT_LOAD_FAILED = 1;
inline constexpr int RENDER_EXIT_USAGE = 2;
inline constexpr int RENDER_EXIT_TIMEOUT = 3;

struct RenderOptions {
  // The largest screen the embedding layer's buffer takes.
  static constexpr int32_t MAX_WIDTH = 2048;
  static constexpr int32_t MAX_HEIGHT = 3072;
  // The host's full-width layout mode.
  static constexpr int32_t MODE_FULL_WIDTH = 6;

  int32_t width = 800;
  int32_t height = 600;
  int32_t mode = MODE_FULL_WIDTH;
  int32_t timeout_ms = 60000;
  std::string rects_path;  // empty: no rectangles written
  bool no_scripts = false;
  bool fixed_clock = false;
  std::string url;
  std::string out_path;
};

inline constexpr const char* RENDER_USAGE =
    "usage: nimbo-render [--width W] [--height H] [--mode M] [--timeout MS] [--rects FILE]\n"
    "                    [--no-scripts] [--fixed-clock] URL OUT.png\n";

// False with the reason in error when the arguments are not a valid run.
[[nodiscard]] bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options,
                                      std::string* error);
