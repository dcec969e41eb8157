/*
 * Keeps the table of live objects, converts pixels between packed layouts and RGB, and does the
 * rectangle arithmetic behind clipping. Creators register an address, and Find and FindContext
 * look a handle up there before casting it, so a removed one is refused without being read. The
 * table and the stock count do no locking of their own; callers hold Lock() around them. A pixel
 * changes format by passing through ReadRaw, RawToRgb, RgbToRaw and WriteRaw. Rectangles include
 * their left and top edges but not right and bottom, a rule Intersect, Covers and Combine share.
 */
#include "platforms/wince/src/gdi/gdi_objects.h"

#include <algorithm>
#include <bit>
#include <unordered_set>

namespace wince::gdi {

// Does not validate the depth; callers do. Only 16 bits sets masks here, 5-6-5; other depths keep
// the defaults of Layout.
Layout LayoutForDepth(int bits) {
  Layout layout;
  layout.bits = bits;
  if (bits == 16) {
    layout.mask[0] = 0xF800u;
    layout.mask[1] = 0x07E0u;
    layout.mask[2] = 0x001Fu;
  }
  return layout;
}

bool MaskUsable(uint32_t mask, int bits) {
  if (mask == 0) return false;
  // Shifting a 32-bit value by 32 is undefined, hence the test for smaller depths only.
  if (bits < 32 && (mask >> bits) != 0) return false;
  // A solid run plus one shares no bit with itself: 0x07E0 shifts to 0x3F, and 0x3F & 0x40 is 0.
  // 0x0500 shifts to 5, and 5 & 6 is 4, so it has a hole.
  uint32_t low = mask >> std::countr_zero(mask);
  if ((low & (low + 1)) != 0) return false;  // holes
  // Widen and RgbToRaw shift by 8 minus the width, which a wider channel would make negative.
  return std::popcount(mask) <= 8;
}

uint32_t ReadRaw(const uint8_t* pixel, int bits) {
  switch (bits) {
    case 16:
      return static_cast<uint32_t>(pixel[0] | (pixel[1] << 8));
    case 24:
      return static_cast<uint32_t>(pixel[0] | (pixel[1] << 8) | (pixel[2] << 16));
    default:
      // Widened to unsigned before shifting, so a high top byte does not land in the sign bit of
      // an int.
      return static_cast<uint32_t>(pixel[0]) | (static_cast<uint32_t>(pixel[1]) << 8) |
             (static_cast<uint32_t>(pixel[2]) << 16) | (static_cast<uint32_t>(pixel[3]) << 24);
  }
}

void WriteRaw(uint8_t* pixel, int bits, uint32_t raw) {
  int bytes = bits / 8;
  for (int i = 0; i < bytes; ++i) pixel[i] = static_cast<uint8_t>(raw >> (8 * i));
}

// Stretches a channel of 1 to 8 bits to 8 by repeating its bits, so full scale stays full scale:
// 5-bit 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. A width of 0 would loop forever;
// callers skip zero masks.
static uint32_t Widen(uint32_t value, int width) {
  uint32_t wide = value << (8 - width);
  for (int step = width; step < 8; step *= 2) wide |= wide >> step;
  return wide & 0xFFu;
}

uint32_t RawToRgb(uint32_t raw, const Layout& layout) {
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t mask = layout.mask[c];
    if (mask == 0) continue;
    // Masks are runs of ones: the run's length is found without a popcount call.
    int shift = std::countr_zero(mask);
    int width = std::countr_one(mask >> shift);
    rgb |= Widen((raw & mask) >> shift, width) << (16 - 8 * c);
  }
  return rgb;
}

// Keeps the top bits of each channel without rounding: 0xFF8040 in 5-6-5 becomes 0xF800 | 0x0400 |
// 0x0008 = 0xFC08. Bits outside the masks come out zero.
uint32_t RgbToRaw(uint32_t rgb, const Layout& layout) {
  uint32_t raw = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t mask = layout.mask[c];
    if (mask == 0) continue;
    int shift = std::countr_zero(mask);
    int width = std::countr_one(mask >> shift);
    uint32_t channel = (rgb >> (16 - 8 * c)) & 0xFFu;
    raw |= ((channel >> (8 - width)) << shift) & mask;
  }
  return raw;
}

// One mutex for all GDI state. It is not recursive, so code that holds it must not call a public
// function that locks.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

namespace internal_table {
std::unordered_set<const void*>& Live() {
  static std::unordered_set<const void*> live;
  return live;
}
}  // namespace internal_table

Object* Find(HGDIOBJ handle) {
  if (handle == nullptr || !internal_table::Live().count(handle)) return nullptr;
  return reinterpret_cast<Object*>(handle);
}

Context* FindContext(HDC dc) {
  if (dc == nullptr || !internal_table::Live().count(dc)) return nullptr;
  return reinterpret_cast<Context*>(dc);
}

void Register(const void* object) { internal_table::Live().insert(object); }
void Unregister(const void* object) { internal_table::Live().erase(object); }
size_t LiveCount() { return internal_table::Live().size(); }
// Returned by reference so that Stock can raise it.
int& StockCount() {
  static int count = 0;
  return count;
}

RECT Bounds(const std::vector<RECT>& rects) {
  if (rects.empty()) return RECT{0, 0, 0, 0};
  RECT box = rects[0];
  for (const RECT& r : rects) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

// Trims a in place, even when the answer is false. Rectangles that only touch do not intersect.
bool Intersect(RECT& a, const RECT& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  return a.left < a.right && a.top < a.bottom;
}

static bool Covers(const std::vector<RECT>& rects, LONG x, LONG y) {
  for (const RECT& r : rects) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

static bool Keeps(bool in_a, bool in_b, int mode) {
  switch (mode) {
    case RGN_AND:
      return in_a && in_b;
    case RGN_OR:
      return in_a || in_b;
    case RGN_XOR:
      return in_a != in_b;
    case RGN_DIFF:
      return in_a && !in_b;
    default:
      return in_a;
  }
}

// On the grid of every edge of both lists each cell is wholly in or out;
// cells are joined into runs per band and equal neighbouring bands merged.
std::vector<RECT> Combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  std::vector<LONG> xs;
  std::vector<LONG> ys;
  for (const auto* list : {&a, &b}) {
    for (const RECT& r : *list) {
      // Rectangles without area cover nothing, and their edges would only add needless grid lines.
      if (r.left >= r.right || r.top >= r.bottom) continue;
      xs.push_back(r.left);
      xs.push_back(r.right);
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> result;
  size_t previous_band = 0;
  size_t previous_count = 0;
  for (size_t j = 0; j + 1 < ys.size(); ++j) {
    std::vector<RECT> band;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // Testing the top left corner is enough, because no edge runs through the inside of a cell.
      // Joining {0,0,10,10} and {5,5,15,15} with RGN_OR gives {0,0,10,5}, {0,5,15,10} and
      // {5,10,15,15}.
      if (!Keeps(Covers(a, xs[i], ys[j]), Covers(b, xs[i], ys[j]), mode)) continue;
      if (!band.empty() && band.back().right == xs[i]) {
        band.back().right = xs[i + 1];
      } else {
        band.push_back(RECT{xs[i], ys[j], xs[i + 1], ys[j + 1]});
      }
    }
    // Merging needs the same runs and no gap between the bands. An empty band sets previous_count
    // to 0, so nothing merges across it.
    bool same = !band.empty() && band.size() == previous_count && result.size() == previous_band + previous_count &&
                result[previous_band].bottom == band[0].top;
    for (size_t k = 0; same && k < band.size(); ++k) {
      same = result[previous_band + k].left == band[k].left && result[previous_band + k].right == band[k].right;
    }
    if (same) {
      // The previous band's position is kept, so a further equal band can extend the same
      // rectangles.
      for (size_t k = 0; k < band.size(); ++k) result[previous_band + k].bottom = band[k].bottom;
      continue;
    }
    previous_band = result.size();
    previous_count = band.size();
    result.insert(result.end(), band.begin(), band.end());
  }
  return result;
}

// Returns separate rectangles inside the bitmap, which lets drawing loops write without more
// bounds checks. No bitmap means an empty list, so nothing is drawn.
std::vector<RECT> DrawableArea(const Context& context) {
  std::vector<RECT> surface;
  if (context.bitmap == nullptr) return surface;
  surface.push_back(RECT{0, 0, context.bitmap->width, context.bitmap->height});
  if (!context.clipped) return surface;
  return Combine(surface, context.clip, RGN_AND);
}

}  // namespace wince::gdi
