// PortFontEngine: the platform's text: the installed font families and what
// each offers, fonts of a pixel size, string widths, and text drawn into a
// pixel buffer in the buffer's fillColor. On the target's own text surface,
// which is the outermost buffer's pixels, the position and the clip are moved
// by the buffer's origin; on the engine's shared surface they stay in the
// buffer's coordinates.
//
// Core thread only, but for Create and the destructor, which the embedding
// layer runs before the core thread starts and after it has ended.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

struct PixelBuffer;
// The port's own part of a font: the system font and what it caches.
struct PortFontHandle;

// A font the engine made, in pixels from the system's text metrics.
struct PortEngineFont {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t height = 0;
  int32_t internal_leading = 0;
  PortFontHandle* handle = nullptr;
};

// What the engine tells of one family. The caller clears it before asking;
// the engine only sets range bits in it.
struct PortFontInfo {
  // 0 sans-serif, 1 serif, 2 other.
  static constexpr int32_t GENERIC_SANS_SERIF = 0;
  static constexpr int32_t GENERIC_SERIF = 1;
  static constexpr int32_t GENERIC_OTHER = 2;

  const uni_char* name = nullptr;  // the engine's; lives as long as it does
  int32_t generic = GENERIC_SANS_SERIF;
  bool regular = false;
  bool bold = false;
  bool italic = false;
  bool bold_italic = false;
  bool fixed_pitch = false;
  // Unicode-range bits in the numbering of the "uniblocks" table.
  uint32_t ranges[4] = {};
  // The first code-page word of the family's signature.
  uint32_t code_pages = 0;
};

class PortFontEngine {
 public:
  // STATUS_MISSING without out, -2 when memory runs out; the port defines it.
  static Status Create(Own<PortFontEngine>* out);

  virtual ~PortFontEngine() = default;
  // A font file by its UTF-8 path; files of the system's own font folders are
  // installed already and answer 0 at once.
  [[nodiscard]] virtual Status AddFont(const char* /*path*/) { return STATUS_NOT_SUPPORTED; }
  // Lists the installed families once more; -1 when no context can be made.
  [[nodiscard]] virtual Status EnumerateFonts() { return STATUS_NOT_SUPPORTED; }
  // Told when the font manager resets; nothing to do on this port.
  virtual void OnFontsReset() {}
  virtual int32_t GetFontCount() { return 0; }
  // -1 for a number out of range.
  [[nodiscard]] virtual Status GetFontInfo(int32_t /*number*/, PortFontInfo* /*info*/) {
    return STATUS_ERROR;
  }
  virtual int32_t IsReady() { return 1; }
  // Width in pixels of the text with extra spacing after every character.
  virtual int32_t GetStringWidth(PortEngineFont* font, const uni_char* text, int32_t length,
                                 int32_t spacing) = 0;
  // The status of the final blend onto the target.
  virtual int32_t DrawString(PortEngineFont* font, const uni_char* text, int32_t length, int32_t x,
                             int32_t y, int32_t spacing, PixelBuffer* target) = 0;
  // Null for a number out of range or when the system makes no such font.
  virtual PortEngineFont* CreateFont(int32_t /*number*/, int32_t /*pixel_size*/, bool /*bold*/,
                                     bool /*italic*/) {
    return nullptr;
  }
  virtual void ReleaseFont(PortEngineFont* /*font*/) {}
  virtual int32_t GetReserved() { return 0; }
};
