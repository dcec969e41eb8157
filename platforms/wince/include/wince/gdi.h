// Drawing of the Windows CE stand-in: device contexts over in-memory pixels,
// device-independent sections in the 16-, 24- and 32-bit layouts, copies and
// nearest-neighbour stretches, solid fills and rectangle-list clip regions.
// Objects may be used from any thread; each call takes the drawing lock.
#pragma once

#include "wince/types.h"

namespace wince {

using HDC = struct DeviceContextTag*;
using HGDIOBJ = struct GdiObjectTag*;
using HBITMAP = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HRGN = HGDIOBJ;
using COLORREF = DWORD;  // 0x00BBGGRR

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows run top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// With BI_BITFIELDS the three words after the header are the red, green and
// blue masks.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  DWORD bmiColors[3];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020u;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;

// Device capabilities.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Region combinations and the kinds of region answered.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int REGION_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

inline const HGDIOBJ HGDI_ERROR = reinterpret_cast<HGDIOBJ>(intptr_t{-1});

// Contexts. A null context stands for the screen, whose size and depth the
// control surface sets.
HDC CreateCompatibleDC(HDC like) noexcept;
BOOL DeleteDC(HDC dc) noexcept;
HDC GetDC(HWND window) noexcept;
int ReleaseDC(HWND window, HDC dc) noexcept;
// Bitmaps go into memory contexts only, regions become the clip (the answer
// is then the region's kind); the answer is the object replaced, or null.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) noexcept;
// Stock objects stay; an object selected into a context is refused.
BOOL DeleteObject(HGDIOBJ object) noexcept;
HGDIOBJ GetStockObject(int index) noexcept;
int GetDeviceCaps(HDC dc, int index) noexcept;

// Bitmaps. Sizes are checked before allocation and refused above the cap.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) noexcept;
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) noexcept;
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
            DWORD rop) noexcept;
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                int source_width, int source_height, DWORD rop) noexcept;
HBRUSH CreateSolidBrush(COLORREF colour) noexcept;
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) noexcept;

// Clipping.
HRGN CreateRectRgn(int left, int top, int right, int bottom) noexcept;
int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode) noexcept;
// A copy of the region becomes the clip; null removes it.
int SelectClipRgn(HDC dc, HRGN region) noexcept;
int GetClipBox(HDC dc, RECT* box) noexcept;

}  // namespace wince
