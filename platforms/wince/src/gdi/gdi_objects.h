// The stand-in's drawing objects: pixel layouts, bitmaps, brushes, regions
// and contexts, all kept in one table so that a stale handle is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "wince/gdi.h"

namespace wince::gdi {

// A pixel layout: bytes per pixel and where each 8-bit-or-narrower channel sits.
struct Layout {
  int bits = 32;
  uint32_t mask[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};  // red, green, blue
  bool operator==(const Layout& other) const {
    return bits == other.bits && mask[0] == other.mask[0] && mask[1] == other.mask[1] && mask[2] == other.mask[2];
  }
};

Layout LayoutForDepth(int bits);
// False for a mask that is empty, not contiguous or wider than 8 bits.
bool MaskUsable(uint32_t mask, int bits);

uint32_t ReadRaw(const uint8_t* pixel, int bits);
void WriteRaw(uint8_t* pixel, int bits, uint32_t raw);
// Channels to 0x00RRGGBB, narrow ones widened by repeating their top bits.
uint32_t RawToRgb(uint32_t raw, const Layout& layout);
// 0x00RRGGBB to a pixel, keeping the top bits of each channel.
uint32_t RgbToRaw(uint32_t rgb, const Layout& layout);

enum class Kind { BITMAP, BRUSH, REGION, FONT };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  int selections = 0;  // contexts holding it
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::BITMAP) {}
  int width = 0;
  int height = 0;
  bool top_down = true;
  Layout layout;
  size_t stride = 0;
  std::unique_ptr<uint8_t[]> pixels;
  uint8_t* Row(int y) { return pixels.get() + stride * static_cast<size_t>(top_down ? y : height - 1 - y); }
};

struct Brush : Object {
  Brush() : Object(Kind::BRUSH) {}
  COLORREF colour = 0;
  bool hollow = false;
};

// Disjoint rectangles.
struct Region : Object {
  Region() : Object(Kind::REGION) {}
  std::vector<RECT> rects;
};

enum class ContextKind { MEMORY, SCREEN, WINDOW };

struct Context {
  ContextKind kind = ContextKind::MEMORY;
  Layout device;            // the layout compatible bitmaps take
  Bitmap* bitmap = nullptr;  // the drawing surface
  HWND window = nullptr;     // for window contexts
  Bitmap* default_bitmap = nullptr;
  Object* brush = nullptr;
  Object* font = nullptr;
  bool clipped = false;
  std::vector<RECT> clip;   // device coordinates, when clipped
  COLORREF text_colour = 0;
  COLORREF background = 0x00FFFFFFu;
  int background_mode = OPAQUE;
  int character_extra = 0;
};

// A stock brush by its index (under Lock).
Object* StockBrush(int index);
// Windows leave the X display, which is chosen again on next use (under Lock).
void ResetDisplay();
// A new context over the window's surface, made when first needed; null for
// no window (under Lock).
Context* WindowContext(HWND window);
// A window context is freed (under Lock).
void WindowContextFreed(HWND window);
// After drawing into a window's context: the area goes to its X window.
void AfterDraw(const Context& context, const RECT& area);  // under Lock

// The font a context draws with when none is selected (under Lock).
Object* SystemFont();
void ResetFonts();  // under Lock

std::mutex& Lock();
// Under Lock: handles resolve to live objects only.
Object* Find(HGDIOBJ handle);
Context* FindContext(HDC dc);
void Register(const void* object);    // under Lock
void Unregister(const void* object);  // under Lock
size_t LiveCount();                   // under Lock
int& StockCount();                    // under Lock: stock objects among the live

// Region arithmetic on disjoint rectangle lists.
std::vector<RECT> Combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
RECT Bounds(const std::vector<RECT>& rects);
// a becomes its overlap with b; false when that is empty.
bool Intersect(RECT& a, const RECT& b);
// The rectangles a context may draw into: its clip within its surface.
std::vector<RECT> DrawableArea(const Context& context);

// Largest side and byte count a bitmap may take.
inline constexpr int64_t MAX_SIDE = 16384;
inline constexpr int64_t MAX_BYTES = int64_t{256} << 20;

}  // namespace wince::gdi
