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

namespace wince {

// Text. The installed fonts are the TrueType files of "\Windows" and
// "\Windows\Fonts" (read on first use) and those added at run time; every
// font file is read through FreeType only.
inline constexpr int LF_FACESIZE = 32;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;
inline constexpr BYTE CLEARTYPE_COMPAT_QUALITY = 6;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr DWORD TRUETYPE_FONTTYPE = 4;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT ETO_OPAQUE = 2;
inline constexpr UINT ETO_CLIPPED = 4;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

struct LOGFONTW {
  LONG lfHeight;  // negative: the character height in pixels; positive: the cell height
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct NEWTEXTMETRICW {
  TEXTMETRICW tm;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};

// Unicode range bits and code-page bits of a face (its OS/2 table).
struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};

struct NEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
};

struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[64];
  WCHAR elfStyle[32];
  WCHAR elfScript[32];
};

struct SIZE {
  LONG cx;
  LONG cy;
};

// Answers non-zero to go on.
using FONTENUMPROCW = int (*)(const ENUMLOGFONTEXW* font, const NEWTEXTMETRICEXW* metrics, DWORD type,
                              LPARAM parameter);

// The number of faces the file adds (0 when it holds none).
int AddFontResourceW(LPCWSTR path) noexcept;
// One callback per face, the faces of a family one after another; an empty
// face name lists every family. Answers the last callback's answer.
int EnumFontFamiliesExW(HDC dc, const LOGFONTW* filter, FONTENUMPROCW callback, LPARAM parameter,
                        DWORD flags) noexcept;
// The family's face nearest in italic, then weight. Qualities 4 to 6 draw
// in grey levels, others in two.
HFONT CreateFontIndirectW(const LOGFONTW* font) noexcept;
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) noexcept;
// Each character's rounded advance plus the character extra; positions[i]
// is the extent up to and including character i.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, int* fit, int* positions,
                           SIZE* size) noexcept;
int SetTextCharacterExtra(HDC dc, int extra) noexcept;
COLORREF SetTextColor(HDC dc, COLORREF colour) noexcept;
int SetBkMode(HDC dc, int mode) noexcept;
// (x, y) is the top left of the first character's cell. Spacing, when
// given, is the pen's step after each character.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int* spacing) noexcept;

}  // namespace wince

namespace wince {

// Windows on the display: a shown window keeps a 32-bit surface of its size;
// with an X display it is also an X window that receives what changed after
// each paint or drawing call and on exposure.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr UINT WM_PAINT = 0x000F;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// Answers whether the window was visible before. Showing never raises it.
BOOL ShowWindow(HWND window, int command) noexcept;
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) noexcept;
// Adds to the update area (null: all of it); one WM_PAINT is posted while
// an update is pending.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) noexcept;
// A context clipped to the update area, which is then empty again.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) noexcept;
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) noexcept;

}  // namespace wince
