// GdiTextSurface: a memory device context over a section whose pixels the
// core reads as a pixel buffer of one format, so that GDI's text can be
// composited by the core. The colour and the selected font are cached so
// repeated drawing does not call GDI again.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "wince/gdi.h"

class GdiTextSurface {
 public:
  explicit GdiTextSurface(uint32_t pixel_format) : format_(pixel_format) {}
  GdiTextSurface(const GdiTextSurface&) = delete;
  GdiTextSurface& operator=(const GdiTextSurface&) = delete;
  virtual ~GdiTextSurface() { Release(); }

  // ExtTextOutW on the context; its answer.
  virtual int32_t DrawText(int32_t x, int32_t y, uint32_t options, const wince::RECT* clip, const uni_char* text,
                           int32_t count, const int* spacing);

  // A new context like the given one (or the screen) with a section of the
  // size; text is drawn with a transparent background. 0, or -1.
  int32_t CreateCompatible(wince::HDC like, int32_t width, int32_t height, int32_t* stride, uint8_t** pixels);
  // A new section of the size replaces the current one; 0, or -1 (no section then).
  int32_t Resize(int32_t width, int32_t height, int32_t* stride, uint8_t** pixels);
  // The object selected before (the cached one when nothing changed).
  wince::HGDIOBJ SelectObject(wince::HGDIOBJ object);
  // 0xAARRGGBB; alpha is dropped.
  void SetTextColor(uint32_t colour);
  void Release();

  wince::HDC Context() const { return context_; }
  uint8_t* Pixels() const { return pixels_; }
  uint32_t Format() const { return format_; }

  // The section description of a format: 40-byte header and three masks;
  // false for formats with fewer than 2 bytes a pixel and unknown ones.
  static bool Describe(uint32_t format, int32_t width, int32_t height, wince::BITMAPINFO* info, int32_t* stride);

 private:
  wince::HDC context_ = nullptr;
  uint8_t* pixels_ = nullptr;
  wince::HBITMAP section_ = nullptr;
  wince::HGDIOBJ original_bitmap_ = nullptr;  // the context's own, put back before a section goes
  wince::HGDIOBJ selected_ = nullptr;
  uint32_t text_colour_ = 0xFFFFFFFFu;
  uint32_t format_;
};
