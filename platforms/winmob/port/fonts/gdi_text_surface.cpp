/*
 * Keeps a GDI memory context with a pixel section selected into it, so that text drawn through the
 * context lands in memory the core can read. CreateCompatible makes the context and Resize swaps
 * the section under it, which means Resize fails until a context exists. Font and colour changes
 * must go through the methods here, because their cached values decide whether GDI is called at
 * all.
 */
#include "platforms/winmob/port/fonts/gdi_text_surface.h"

#include "core/port/pixel_format.h"

using namespace wince;

bool GdiTextSurface::Describe(uint32_t format, int32_t width, int32_t height, BITMAPINFO* info, int32_t* stride) {
  static const DWORD masks[9][3] = {
      {0x0000FF00, 0x00FF0000, 0xFF000000}, {0x000000FF, 0x0000FF00, 0x00FF0000}, {0xF000, 0x0F00, 0x00F0},
      {0xF800, 0x07E0, 0x001F},             {0x001F, 0x03E0, 0x7C00},             {0, 0, 0},
      {0, 0, 0},                            {0x00FF0000, 0x0000FF00, 0x000000FF}, {0xFF000000, 0x00FF0000, 0x0000FF00},
  };
  // Also guards the table lookup below: masks has nine rows, so a format above 8 must get a size
  // under 2 here.
  int32_t bytes = PixelFormat::BytesPerPixel(format);
  if (bytes < 2 || width <= 0 || height <= 0) return false;
  // Rows are padded to a multiple of four bytes: 3 pixels of 2 bytes give (6 + 3) & ~3 = 8. The
  // 64-bit arithmetic lets the next test see a size too large for 32 bits.
  int64_t row = (int64_t{width} * bytes + 3) & ~int64_t{3};
  if (row * height > INT32_MAX) return false;
  *info = BITMAPINFO{};
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = -height;  // rows run top-down
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<WORD>(bytes * 8);
  info->bmiHeader.biCompression = BI_BITFIELDS;
  info->bmiHeader.biSizeImage = static_cast<DWORD>(row * height);
  // With BI_BITFIELDS the colour entries hold the red, green and blue masks; format 3 gives
  // 0xF800, 0x07E0 and 0x001F.
  for (int c = 0; c < 3; ++c) info->bmiColors[c] = masks[format][c];
  *stride = static_cast<int32_t>(row);
  return true;
}

int32_t GdiTextSurface::CreateCompatible(HDC like, int32_t width, int32_t height, int32_t* stride, uint8_t** pixels) {
  Release();
  context_ = CreateCompatibleDC(like);
  if (context_ == nullptr) return -1;
  // If this fails the context stays, so a later Resize can still supply a section.
  int32_t result = Resize(width, height, stride, pixels);
  SetBkMode(context_, TRANSPARENT);
  return result;
}

int32_t GdiTextSurface::Resize(int32_t width, int32_t height, int32_t* stride, uint8_t** pixels) {
  if (context_ == nullptr) return -1;
  // The old section leaves the context first: a selected section cannot be deleted.
  if (section_ != nullptr) {
    ::SelectObject(context_, original_bitmap_);
    DeleteObject(section_);
    section_ = nullptr;
    pixels_ = nullptr;
  }
  BITMAPINFO info;
  int32_t row = 0;
  // The old section is already gone, so a failure from here on leaves none, and the caller's
  // stride and pixels are not written.
  if (!Describe(format_, width, height, &info, &row)) return -1;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(context_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr) return -1;
  HGDIOBJ replaced = ::SelectObject(context_, section);
  // Only the first selection in a context yields the context's own bitmap to remember.
  if (original_bitmap_ == nullptr) original_bitmap_ = replaced;
  section_ = section;
  pixels_ = static_cast<uint8_t*>(bits);
  if (stride != nullptr) *stride = row;
  if (pixels != nullptr) *pixels = pixels_;
  return 0;
}

HGDIOBJ GdiTextSurface::SelectObject(HGDIOBJ object) {
  if (object == selected_) return selected_;
  // The answer comes from the cache, not from GDI, so the first call on a new context returns
  // null.
  HGDIOBJ previous = selected_;
  ::SelectObject(context_, object);
  selected_ = object;
  return previous;
}

void GdiTextSurface::SetTextColor(uint32_t colour) {
  if (colour == text_colour_) return;
  // GDI wants red in the lowest byte: 0xFF112233 becomes 0x00332211.
  text_colour_ = colour;
  ::SetTextColor(context_, RGB(static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8),
                               static_cast<BYTE>(colour)));
}

int32_t GdiTextSurface::DrawText(int32_t x, int32_t y, uint32_t options, const RECT* clip, const uni_char* text,
                                 int32_t count, const int* spacing) {
  // A negative count would turn into a huge unsigned length; 0 is also what ExtTextOutW returns on
  // failure.
  if (count < 0) return 0;
  return ExtTextOutW(context_, x, y, options, clip, reinterpret_cast<LPCWSTR>(text), static_cast<UINT>(count),
                     spacing);
}

void GdiTextSurface::Release() {
  if (context_ != nullptr) {
    // The section is deselected before it is deleted below. The selected font is not deleted here;
    // it stays the caller's.
    if (section_ != nullptr) ::SelectObject(context_, original_bitmap_);
    DeleteDC(context_);
  }
  context_ = nullptr;
  original_bitmap_ = nullptr;
  // This described the deleted context; if kept, SelectObject could skip a call the next context
  // needs.
  selected_ = nullptr;
  text_colour_ = 0xFFFFFFFFu;
  if (section_ != nullptr) DeleteObject(section_);
  section_ = nullptr;
  pixels_ = nullptr;
}
