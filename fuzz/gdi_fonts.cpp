// Mutated font files added at run time, then listed, made into fonts,
// measured and drawn into a small section under a random clip: the extent
// is the sum of each character's own, and no pixel outside the clip (or
// byte outside the section) changes.
#include <wince/gdi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

using namespace wince;

// The list travels through the LPARAM. A zero return ends the enumeration, so at most 8 faces are
// kept, which bounds the work an input can cause.
int Collect(const ENUMLOGFONTEXW* font, const NEWTEXTMETRICEXW*, DWORD, LPARAM parameter) {
  auto* faces = reinterpret_cast<std::vector<LOGFONTW>*>(parameter);
  faces->push_back(font->elfLogFont);
  return faces->size() < 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first 12 bytes are settings for the section, clip, font and drawing; the rest is the font
  // file, which may be empty.
  if (size < 12) return 0;
  StandIn::Reset();
  fuzz::PutDeviceFile(u"\\web.ttf", std::string_view(reinterpret_cast<const char*>(data) + 12, size - 12));
  AddFontResourceW(u"\\web.ttf");

  HDC dc = CreateCompatibleDC(nullptr);
  fuzz::Check(dc != nullptr);
  int width = 1 + data[0] % 24;
  int height = 1 + data[1] % 24;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, static_cast<WORD>(data[2] % 2 ? 16 : 32),
                    BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  fuzz::Check(bitmap != nullptr);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  // Each edge falls in -3..26 while the section is at most 24 pixels a side, so the clip can hang
  // over it, be empty or have its corners swapped.
  RECT clip{data[3] % 30 - 3, data[4] % 30 - 3, data[5] % 30 - 3, data[6] % 30 - 3};
  HRGN region = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
  SelectClipRgn(dc, region);
  DeleteObject(region);
  // The same rectangle with its corners in order: left 10 and right 2 become 2..10, so the pixel
  // test below works for swapped input too.
  RECT kept{std::min(clip.left, clip.right), std::min(clip.top, clip.bottom), std::max(clip.left, clip.right),
            std::max(clip.top, clip.bottom)};

  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  std::vector<LOGFONTW> faces;
  EnumFontFamiliesExW(dc, &all, Collect, reinterpret_cast<LPARAM>(&faces), 0);
  // Eight UTF-16 units, as the last character is a surrogate pair; one of the prefixes measured
  // below therefore ends between its halves.
  const std::u16string text = u"Ag\u00E9\u4E00 f\U0001F600";
  size_t stride = ((static_cast<size_t>(width) * (data[2] % 2 ? 16 : 32) + 31) / 32) * 4;
  int bytes = data[2] % 2 ? 2 : 4;
  auto* bits = static_cast<uint8_t*>(pixels);
  for (LOGFONTW log : faces) {
    // A negative lfHeight asks for a character height rather than a cell height, here 1 to 60.
    log.lfHeight = -(1 + data[7] % 60);
    log.lfWeight = data[8] % 2 ? FW_BOLD : FW_NORMAL;
    log.lfItalic = data[8] & 2;
    log.lfQuality = data[8] % 7;
    HFONT font = CreateFontIndirectW(&log);
    if (font == nullptr) continue;
    HGDIOBJ old_font = SelectObject(dc, font);
    // From -2 to 2, so characters may also be pulled closer together.
    SetTextCharacterExtra(dc, data[9] % 5 - 2);
    std::vector<int> positions(text.size());
    SIZE extent{};
    if (GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 1000, nullptr, positions.data(),
                              &extent)) {
      // Text is measured as one rounded sum of its advances: each place is
      // the extent of the text up to it, measured alone.
      for (size_t i = 0; i < text.size(); ++i) {
        SIZE prefix{};
        // Without a pointer for the count that fits, the width limit is ignored, so 0 here and
        // 1000 above both measure the full text.
        fuzz::Check(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(i + 1), 0, nullptr, nullptr, &prefix) != 0);
        fuzz::Check(positions[i] == prefix.cx);
      }
      fuzz::Check(text.empty() || extent.cx == positions[text.size() - 1]);
    }
    // Taken anew for each face, because what earlier faces drew stays in the section.
    std::vector<uint8_t> before(bits, bits + stride * static_cast<size_t>(height));
    SetTextColor(dc, RGB(data[10], data[11], 0x80));
    SetBkMode(dc, data[9] % 2 ? TRANSPARENT : OPAQUE);
    // The start lies in -20..19 on both axes, so text often begins outside the section and is cut
    // by its edges as well as by the clip.
    ExtTextOutW(dc, data[10] % 40 - 20, data[11] % 40 - 20, 0, nullptr, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (x >= kept.left && x < kept.right && y >= kept.top && y < kept.bottom) continue;
        size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x * bytes);
        fuzz::Check(std::memcmp(bits + at, before.data() + at, static_cast<size_t>(bytes)) == 0);
      }
    }
    // The font must leave the DC before it is deleted, and the next face then starts from the
    // original font again.
    SelectObject(dc, old_font);
    fuzz::Check(DeleteObject(font) != 0);
  }
  SelectObject(dc, old_bitmap);
  fuzz::Check(DeleteObject(bitmap) != 0);
  fuzz::Check(DeleteDC(dc) != 0);
  return 0;
}
