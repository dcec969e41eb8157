/*
 * Reads the command line in one pass from left to right, after setting the output to its defaults.
 * Options may stand before, between or after the two positional arguments, the URL and then the
 * output path. A repeated option keeps its last value. The first fault ends the pass with a reason
 * in error and leaves the options partly filled, so they count only when the result is true.
 */
#include "tools/nimbo-render/render_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A whole decimal number within [low, high], nothing after it.
bool ReadNumber(const char* text, int32_t low, int32_t high, int32_t* out) {
  // strtoll itself would skip leading blanks and take a sign, so the first character is tested
  // beforehand.
  if (!text || *text < '0' || *text > '9') return false;  // no sign, no spaces
  // strtoll reports overflow through errno but does not clear it on success, so an older error
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  // "800px" stops at the "p" and is refused. The range is tested on the wide value, before it is
  // narrowed to 32 bits.
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// The host modes the embedding layer maps to the core's.
bool IsHostMode(int32_t mode) { return (mode >= 0 && mode <= 4) || mode == 6; }

}  // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options,
                        std::string* error) {
  *options = RenderOptions{};
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        *error = std::string(name) + " needs a value";
        return nullptr;
      }
      // Moves the loop's own index, so the value is not read again as an argument. It is taken
      // even with a leading dash: "--rects --width" names a file "--width".
      return argv[++i];
    };
    auto number = [&](const char* name, int32_t low, int32_t high, int32_t* out) {
      const char* text = value(name);
      if (!text) return false;
      if (!ReadNumber(text, low, high, out)) {
        *error = std::string(name) + " must be a number from " + std::to_string(low) + " to " +
                 std::to_string(high);
        return false;
      }
      return true;
    };
    if (std::strcmp(arg, "--width") == 0) {
      if (!number("--width", 1, RenderOptions::MAX_WIDTH, &options->width)) return false;
    } else if (std::strcmp(arg, "--height") == 0) {
      if (!number("--height", 1, RenderOptions::MAX_HEIGHT, &options->height)) return false;
    } else if (std::strcmp(arg, "--mode") == 0) {
      if (!number("--mode", 0, 6, &options->mode)) return false;
      // The range 0 to 6 still lets 5 through.
      if (!IsHostMode(options->mode)) {
        *error = "--mode must be 0, 1, 2, 3, 4 or 6";
        return false;
      }
    } else if (std::strcmp(arg, "--timeout") == 0) {
      if (!number("--timeout", 1, 24 * 3600 * 1000, &options->timeout_ms)) return false;
    } else if (std::strcmp(arg, "--rects") == 0) {
      const char* path = value("--rects");
      if (!path) return false;
      if (!*path) {
        *error = "--rects needs a file name";
        return false;
      }
      options->rects_path = path;
    } else if (std::strcmp(arg, "--no-scripts") == 0) {
      options->no_scripts = true;
    } else if (std::strcmp(arg, "--fixed-clock") == 0) {
      options->fixed_clock = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      *error = std::string("unknown option ") + arg;
      return false;
    } else if (positional == 0) {
      options->url = arg;
      ++positional;
    } else if (positional == 1) {
      options->out_path = arg;
      ++positional;
    } else {
      *error = std::string("unexpected argument ") + arg;
      return false;
    }
  }
  // An empty argument counts as positional, so the count alone does not prove that both names are
  // there.
  if (positional < 2 || options->url.empty() || options->out_path.empty()) {
    *error = "a URL and an output file are needed";
    return false;
  }
  return true;
}
