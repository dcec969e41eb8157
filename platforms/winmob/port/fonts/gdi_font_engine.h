// GdiFontEngine: the port's font engine over GDI. It lists the installed
// families once (one entry a family, its signature the union of the
// family's faces), makes GDI fonts of a pixel size, measures strings on one
// memory context whose font and spacing are cached, and draws text white on
// black into a text surface whose coverage is then blended onto the core's
// pixel buffer in the buffer's colour, so the system's antialiasing
// survives.
//
// Core thread only, but for construction and destruction (see
// PortFontEngine).
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/port/pixel_rect.h"
#include "core/port/port_font_engine.h"
#include "platforms/winmob/port/fonts/gdi_text_surface.h"
#include "wince/gdi.h"

// The engine's part of a font: the GDI font and the width every single CJK
// character is given.
struct PortFontHandle {
  wince::HFONT font = nullptr;
  int32_t cjk_width = 0;
};

class GdiFontEngine : public PortFontEngine {
 public:
  // The registry value that sets the quality of every font made.
  static constexpr const uni_char* QUALITY_KEY = u"\\Software\\Nimbo\\Defaults";
  static constexpr const uni_char* QUALITY_VALUE = u"FontQuality";
  static constexpr const uni_char* SMOOTHING_KEY = u"\\System\\GDI\\Fontsmoothing";
  // The size of the fonts that find out which styles a family has.
  static constexpr int32_t STYLE_PROBE_SIZE = 44;

  GdiFontEngine() = default;
  GdiFontEngine(const GdiFontEngine&) = delete;
  GdiFontEngine& operator=(const GdiFontEngine&) = delete;
  ~GdiFontEngine() override;

  [[nodiscard]] Status AddFont(const char* path) override;
  [[nodiscard]] Status EnumerateFonts() override;
  int32_t GetFontCount() override { return entries_.GetCount(); }
  [[nodiscard]] Status GetFontInfo(int32_t number, PortFontInfo* info) override;
  int32_t GetStringWidth(PortEngineFont* font, const uni_char* text, int32_t length,
                         int32_t spacing) override;
  int32_t DrawString(PortEngineFont* font, const uni_char* text, int32_t length, int32_t x,
                     int32_t y, int32_t spacing, PixelBuffer* target) override;
  PortEngineFont* CreateFont(int32_t number, int32_t pixel_size, bool bold, bool italic) override;
  void ReleaseFont(PortEngineFont* font) override;

  // The lfQuality of the fonts made; read when the context is made.
  int32_t Quality() const { return quality_; }
  // Whether a string of one character takes the font's CJK width unmeasured.
  static bool IsSingleCjk(const uni_char* text, int32_t length);

 private:
  struct Entry {
    wince::LOGFONTW log{};
    uint32_t ranges[4] = {};
    uint32_t code_pages[2] = {};
    bool style_checked = false;
    bool regular = false;
    bool italic = false;
    bool bold = false;
    bool bold_italic = false;
  };

  bool EnsureContext();
  static int32_t ReadQuality();
  static int OnFace(const wince::ENUMLOGFONTEXW* font, const wince::NEWTEXTMETRICEXW* metrics,
                    wince::DWORD type, wince::LPARAM parameter);
  Status AddFace(const wince::LOGFONTW& log, const wince::FONTSIGNATURE& signature);
  wince::HFONT MakeGdiFont(const Entry& entry, int32_t pixel_size, bool bold, bool italic) const;
  bool HasExactWeight(const Entry& entry, bool bold, bool italic);
  void CheckStyles(Entry* entry);
  void SelectForMeasuring(wince::HFONT font, int32_t spacing);
  // The surface text for the target is drawn on, made or grown as needed.
  GdiTextSurface* SharedSurface(const PixelBuffer& target);
  int32_t DrawOnOwnSurface(PortEngineFont* font, const uni_char* text, int32_t length, int32_t x,
                           int32_t y, int32_t spacing, PixelBuffer* target);
  int32_t BlendCoverage(const PixelRect& box, PixelBuffer* target);

  wince::HDC context_ = nullptr;
  wince::HFONT selected_ = nullptr;
  int32_t spacing_ = 0;
  int32_t quality_ = wince::CLEARTYPE_QUALITY;
  int32_t enumeration_count_ = 0;
  Status enumeration_status_ = STATUS_OK;
  OwningPtrVector<Entry> entries_;

  Own<GdiTextSurface> surface_;
  int32_t surface_width_ = 0;
  int32_t surface_height_ = 0;
  int32_t surface_stride_ = 0;
  wince::HFONT surface_font_ = nullptr;
  int32_t surface_spacing_ = 0;
  // One row of coverage for the blend, grown as needed.
  Own<uint8_t[]> mask_row_;
  int32_t mask_capacity_ = 0;
};
