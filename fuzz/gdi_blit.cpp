// Copies, stretches and fills between sections of random layouts and sizes
// under a clip made of two rectangles combined: no pixel outside the clip and
// the operation's rectangle changes, and nothing is touched beyond a section.
#include <wince/gdi.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

using namespace wince;

// Hands out the input a byte at a time and gives 0 once it is used up, so a short input still runs
// to the end.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  int Next() { return at < size ? data[at++] : 0; }
  // Maps a byte onto -range..range: with range 50, byte 200 gives 200 % 101 - 50 = 49.
  int Signed(int range) { return Next() % (2 * range + 1) - range; }
  // Mostly small, sometimes an extreme value.
  int Extent() {
    int pick = Next();
    if (pick == 255) return INT32_MAX;
    if (pick == 254) return INT32_MIN;
    return Signed(60);
  }
};

struct Layout {
  WORD bits;
  DWORD compression;
  DWORD masks[3];
};

const Layout kLayouts[] = {
    {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}}, {16, BI_RGB, {}},
    {16, BI_BITFIELDS, {0xF000, 0x0F00, 0x00F0}}, {24, BI_RGB, {}},
    {32, BI_RGB, {}},
    {32, BI_BITFIELDS, {0x0000FF00, 0x00FF0000, 0xFF000000}},
};

// Owns a memory DC with a DIB section selected into it, plus the numbers needed to find a pixel in
// the section's raw bytes. The bits pointer is good only as long as the bitmap lives.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  int width = 0, height = 0, bytes = 0, stride = 0;
  bool top_down = true;

  bool Make(Reader& in) {
    const Layout& layout = kLayouts[in.Next() % 6];
    width = 1 + in.Next() % 40;
    height = 1 + in.Next() % 40;
    top_down = in.Next() % 2 == 0;
    BITMAPINFO info{};
    // A negative height asks GDI for rows stored from the top down, a positive one for rows from
    // the bottom up; Pixel undoes the difference.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, top_down ? -height : height, 1, layout.bits,
                      layout.compression, 0, 0, 0, 0, 0};
    for (int c = 0; c < 3; ++c) info.bmiColors[c] = layout.masks[c];
    dc = CreateCompatibleDC(nullptr);
    void* pixels = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    fuzz::Check(dc != nullptr && bitmap != nullptr);
    bits = static_cast<uint8_t*>(pixels);
    bytes = layout.bits / 8;
    // DIB rows are padded to 4 bytes: 3 pixels of 24 bits make 72 bits, (72 + 31) / 32 = 3 words,
    // so 12 bytes of which 9 hold pixels.
    stride = ((width * layout.bits + 31) / 32) * 4;
    old = SelectObject(dc, bitmap);
    // Adding i keeps neighbouring bytes different even after the input has run out, so a misplaced
    // copy can be noticed.
    for (int i = 0; i < stride * height; ++i) bits[i] = static_cast<uint8_t>(in.Next() + i);
    return true;
  }
  const uint8_t* Pixel(const std::vector<uint8_t>& image, int x, int y) const {
    int row = top_down ? y : height - 1 - y;
    return image.data() + row * stride + x * bytes;
  }
  ~Surface() {
    if (dc == nullptr) return;
    // A bitmap cannot be deleted properly while a DC holds it, so the original object goes back in
    // first.
    SelectObject(dc, old);
    fuzz::Check(DeleteObject(bitmap) != 0);
    fuzz::Check(DeleteDC(dc) != 0);
  }
};

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

RECT Normal(int a, int b, int c, int d) {
  return RECT{std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}

// The corners' coordinates read last first, as every committed input was found.
RECT NormalLastFirst(Reader& in) {
  // One read per statement: the order in which a call evaluates its arguments is unspecified, and
  // another order would turn the same input into another rectangle.
  const int d = in.Signed(50);
  const int c = in.Signed(50);
  const int b = in.Signed(50);
  const int a = in.Signed(50);
  return Normal(a, b, c, d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  Surface source;
  Surface target;
  source.Make(in);
  target.Make(in);
  bool clipped = in.Next() % 2 == 0;
  RECT first = NormalLastFirst(in);
  RECT second = NormalLastFirst(in);
  // The five region modes are consecutive from RGN_AND to RGN_COPY.
  int mode = RGN_AND + in.Next() % 5;
  if (clipped) {
    HRGN a = CreateRectRgn(first.left, first.top, first.right, first.bottom);
    HRGN b = CreateRectRgn(second.left, second.top, second.right, second.bottom);
    fuzz::Check(CombineRgn(a, a, b, mode) != REGION_ERROR);
    fuzz::Check(SelectClipRgn(target.dc, a) != REGION_ERROR);
    // SelectClipRgn gives the DC a copy of the region, so both handles can go at once.
    fuzz::Check(DeleteObject(a) != 0 && DeleteObject(b) != 0);
  }
  // Works out the clip from the two rectangles alone, without asking GDI, so the later check is
  // independent of the region code. The default case is RGN_COPY, which takes the first region
  // only.
  auto in_clip = [&](int x, int y) {
    if (!clipped) return true;
    bool a = Inside(first, x, y);
    bool b = Inside(second, x, y);
    switch (mode) {
      case RGN_AND: return a && b;
      case RGN_OR: return a || b;
      case RGN_XOR: return a != b;
      case RGN_DIFF: return a && !b;
      default: return a;
    }
  };
  std::vector<uint8_t> before(target.bits, target.bits + target.stride * target.height);
  int op = in.Next() % 3;
  int x = in.Extent(), y = in.Extent(), w = in.Extent(), h = in.Extent();
  // The sum is made in 64 bits and capped: x = 60 with w = INT32_MAX would overflow an int. With x
  // = 10 and w = -4 the right edge is 6, so no pixel is inside and the target must stay as it was.
  RECT area{x, y, static_cast<LONG>(std::min<int64_t>(int64_t{x} + w, INT32_MAX)),
            static_cast<LONG>(std::min<int64_t>(int64_t{y} + h, INT32_MAX))};
  if (op == 0) {
    const int sy = in.Extent();
    const int sx = in.Extent();
    BitBlt(target.dc, x, y, w, h, source.dc, sx, sy, SRCCOPY);
  } else if (op == 1) {
    int sx = in.Extent(), sy = in.Extent(), sw = in.Extent(), sh = in.Extent();
    StretchBlt(target.dc, x, y, w, h, source.dc, sx, sy, sw, sh, SRCCOPY);
  } else {
    area = RECT{x, y, w, h};  // edges, not a size
    const int blue = in.Next();
    const int green = in.Next();
    const int red = in.Next();
    HBRUSH brush = CreateSolidBrush(RGB(red, green, blue));
    FillRect(target.dc, &area, brush);
    fuzz::Check(DeleteObject(brush) != 0);
  }
  std::vector<uint8_t> after(target.bits, target.bits + target.stride * target.height);
  for (int py = 0; py < target.height; ++py) {
    for (int px = 0; px < target.width; ++px) {
      // Only pixels that must not change are compared; the colours drawn inside the area are not
      // judged.
      if (in_clip(px, py) && Inside(area, px, py)) continue;
      fuzz::Check(std::memcmp(target.Pixel(before, px, py), target.Pixel(after, px, py),
                              static_cast<size_t>(target.bytes)) == 0);
    }
  }
  return 0;
}
