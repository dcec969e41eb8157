// Fonts and text over the DejaVu fixture: families and signatures against
// fontTools, face choice, extents, and glyphs against FreeType's own
// rendering of the same file at the same pen positions.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "gtest/gtest.h"
#include "wince/gdi.h"
#include "wince/stand_in.h"
#include "wince/testing/device_fixture.h"

namespace wince {
namespace {

// Stops at the terminator or after LF_FACESIZE characters, so a name that fills the whole array is
// read without running past it.
std::u16string Face(const WCHAR* name) {
  std::u16string out;
  for (int i = 0; i < LF_FACESIZE && name[i] != 0; ++i) out.push_back(name[i]);
  return out;
}

// A negative height asks for an em size in pixels, a positive one for a cell height. The face name
// must be shorter than LF_FACESIZE; the zeroed structure supplies its terminator.
LOGFONTW Request(const char16_t* face, LONG height, LONG weight, bool italic, BYTE quality = CLEARTYPE_QUALITY) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWeight = weight;
  log.lfItalic = italic ? 1 : 0;
  log.lfCharSet = DEFAULT_CHARSET;
  log.lfQuality = quality;
  std::u16string name(face);
  std::copy(name.begin(), name.end(), log.lfFaceName);
  return log;
}

// A top-down 32-bit section with the given masks in its own context, black.
struct Surface {
  // The pixels are left as created, and tests rely on them starting at zero. At 32 bits there is
  // no row padding, so pixel (x, y) is bits[y * width + x].
  Surface(int w, int h, DWORD red, DWORD green, DWORD blue) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0};
    info.bmiColors[0] = red;
    info.bmiColors[1] = green;
    info.bmiColors[2] = blue;
    void* pixels = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    bits = static_cast<uint32_t*>(pixels);
    old = SelectObject(dc, bitmap);
  }
  ~Surface() {
    // The context's own bitmap returns first, since a bitmap that is still selected cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint32_t* bits;
};

class GdiTextTest : public DeviceFixture {
 protected:
  void SetUp() override {
    // The base set-up has to be called by hand because this override replaces it, and it comes
    // before the fonts are installed.
    DeviceFixture::SetUp();
    InstallFonts();
  }
};

// What the callback gathers over the faces of one family. Ranges are ORed, bold and italic mean
// that at least one face has the trait, and the pitch byte is the last face's.
struct Family {
  int faces = 0;
  std::array<DWORD, 4> ranges{};
  bool bold = false;
  bool italic = false;
  BYTE pitch_and_family = 0;
};

// Enumeration callback; the parameter carries a pointer to the caller's vector. A new entry starts
// whenever the name differs from the previous one, so a family whose faces arrive scattered
// appears twice and upsets the caller's count.
int Collect(const ENUMLOGFONTEXW* font, const NEWTEXTMETRICEXW* metrics, DWORD, LPARAM parameter) {
  auto* seen = reinterpret_cast<std::vector<std::pair<std::u16string, Family>>*>(parameter);
  std::u16string name = Face(font->elfLogFont.lfFaceName);
  if (seen->empty() || seen->back().first != name) seen->emplace_back(name, Family{});
  Family& family = seen->back().second;
  ++family.faces;
  for (int i = 0; i < 4; ++i) family.ranges[static_cast<size_t>(i)] |= metrics->ntmFontSig.fsUsb[i];
  family.bold |= font->elfLogFont.lfWeight == FW_BOLD;
  family.italic |= font->elfLogFont.lfItalic != 0;
  family.pitch_and_family = font->elfLogFont.lfPitchAndFamily;
  // A nonzero result asks for the next face, and the last one becomes the enumeration's own return
  // value.
  return 1;
}

// fontTools' reading of the OS/2 Unicode ranges of each fixture file, ORed per family.
std::map<std::string, std::array<DWORD, 4>> RangesByFontTools() {
  // Prints one line a file: the family name (name ID 1), a bar, then four numbers. The bar is
  // needed because family names contain spaces. The script uses only single quotes, since the
  // shell command wraps it in double ones.
  std::string script =
      "import sys\nfrom fontTools.ttLib import TTFont\nfor p in sys.argv[1:]:\n"
      "  f = TTFont(p); o = f['OS/2']\n"
      "  print(f['name'].getDebugName(1) + '|%d %d %d %d' % (o.ulUnicodeRange1, o.ulUnicodeRange2, "
      "o.ulUnicodeRange3, o.ulUnicodeRange4))\n";
  std::string command = "/usr/bin/python3 -c \"" + script + "\"";
  for (const char* name : kDejaVuFiles) command += std::string(" ") + kDejaVuFolder + name;
  std::map<std::string, std::array<DWORD, 4>> ranges;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return ranges;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    size_t bar = text.find('|');
    unsigned long r[4];
    // Lines that lack the bar or the four numbers are skipped, so stray output does not end up as
    // a family.
    if (bar == std::string::npos || sscanf(text.c_str() + bar + 1, "%lu %lu %lu %lu", &r[0], &r[1], &r[2], &r[3]) != 4)
      continue;
    // The first file of a family creates a zeroed entry, and its further files are ORed into it,
    // just as the callback does on the GDI side.
    auto& family = ranges[text.substr(0, bar)];
    for (int i = 0; i < 4; ++i) family[static_cast<size_t>(i)] |= static_cast<DWORD>(r[i]);
  }
  // The exit status separates a missing Python or fontTools from a real mismatch in the
  // signatures.
  EXPECT_EQ(pclose(pipe), 0) << "fontTools (python3-fonttools) must read the fixture";
  return ranges;
}

TEST_F(GdiTextTest, EachFamilyIsListedWithItsFacesTogetherAndItsFileSignatures) {
  HDC dc = CreateCompatibleDC(nullptr);
  // An empty face name with the default character set asks for every installed family.
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::pair<std::u16string, Family>> seen;
  EXPECT_EQ(EnumFontFamiliesExW(dc, &all, Collect, reinterpret_cast<LPARAM>(&seen), 0), 1);
  std::map<std::string, std::array<DWORD, 4>> expected = RangesByFontTools();
  ASSERT_EQ(seen.size(), 3u);  // each family once, its faces one after another
  // Building a map would silently drop a repeated family, so the count is checked first.
  std::map<std::u16string, Family> families(seen.begin(), seen.end());
  EXPECT_EQ(families[u"DejaVu Sans"].faces, 4);
  EXPECT_TRUE(families[u"DejaVu Sans"].bold && families[u"DejaVu Sans"].italic);
  // The byte packs two values: the low two bits give the pitch, the high four the family style.
  EXPECT_EQ(families[u"DejaVu Sans Mono"].pitch_and_family & 3, FIXED_PITCH);
  EXPECT_EQ(families[u"DejaVu Sans"].pitch_and_family & 0xF0, FF_SWISS);
  EXPECT_EQ(families[u"DejaVu Serif"].pitch_and_family & 0xF0, FF_ROMAN);
  for (const char* name : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
    std::u16string wide(name, name + std::strlen(name));
    EXPECT_EQ(families[wide].ranges, expected[name]) << name;
  }
  // The lower-case request shows that family names match without regard to case, and a named
  // request returns that family alone.
  LOGFONTW one = Request(u"dejavu serif", 0, 0, false);
  seen.clear();
  EnumFontFamiliesExW(dc, &one, Collect, reinterpret_cast<LPARAM>(&seen), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second.faces, 3);
  DeleteDC(dc);
}

TEST_F(GdiTextTest, FontsTakeTheNearestFaceOfTheirFamily) {
  struct Case {
    const char16_t* face;
    LONG weight;
    bool italic;
    LONG real_weight;
    bool real_italic;
  };
  // Weight 600 takes the 700 face because it is 100 away and 400 is 200 away. An italic request
  // falls back to upright only where the family has no italic, as with DejaVu Sans Mono.
  const Case cases[] = {
      {u"DejaVu Sans", 400, false, 400, false}, {u"DejaVu Sans", 700, false, 700, false},
      {u"DejaVu Sans", 700, true, 700, true},   {u"DejaVu Sans", 400, true, 400, true},
      {u"dejavu sans", 600, false, 700, false}, {u"DejaVu Sans Mono", 400, true, 400, false},
      {u"DejaVu Serif", 700, true, 400, true}  /* italic before weight */, {u"DejaVu Serif", 300, true, 400, true},
  };
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    LOGFONTW log = Request(c.face, -44, c.weight, c.italic);
    HFONT font = CreateFontIndirectW(&log);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    EXPECT_EQ(metrics.tmWeight, c.real_weight);
    EXPECT_EQ(metrics.tmItalic != 0, c.real_italic);
    EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
    // A height of -44 sets the em, not the cell. Ascent plus descent of these faces exceeds the
    // em, so the cell must come out taller than 44.
    EXPECT_GT(metrics.tmHeight, 44);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
  }
  // Injected after the loop so that it refuses only this last creation.
  StandIn::InjectFault(Fault::FONT_CREATE, ERROR_NOT_ENOUGH_MEMORY);
  LOGFONTW log = Request(u"DejaVu Sans", -13, 400, false);
  EXPECT_EQ(CreateFontIndirectW(&log), nullptr);
  DeleteDC(dc);
}

// DejaVu Sans rises 1901 and falls 483 of 2048 units: each rounded on its
// own, as a browser over the same font reports them (12 px: 11.14 and 2.83).
TEST_F(GdiTextTest, AscentAndDescentAreTheDesignsEachRoundedToPixels) {
  struct Row {
    LONG pixels, ascent, descent;
  };
  // At 16 px, 1901 * 16 / 2048 = 14.85 gives 15 and 483 * 16 / 2048 = 3.77 gives 4. At 44 px,
  // 40.84 gives 41 and 10.38 gives 10, so neither rounding always up nor always down would pass.
  const Row rows[] = {{12, 11, 3}, {13, 12, 3}, {16, 15, 4}, {44, 41, 10}};
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pixels);
    LOGFONTW log = Request(u"DejaVu Sans", -row.pixels, 400, false);
    HFONT font = CreateFontIndirectW(&log);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    EXPECT_EQ(metrics.tmAscent, row.ascent);
    EXPECT_EQ(metrics.tmDescent, row.descent);
    // Internal leading is the cell height less the em: at 16 px, 15 + 4 - 16 = 3.
    EXPECT_EQ(metrics.tmInternalLeading, row.ascent + row.descent - row.pixels);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
  }
  DeleteDC(dc);
}

// Each position is the sum so far of unhinted advances and the extra, in
// 1/64 px, rounded once: within a pixel of the exact sum even after 31
// narrow letters, not a rounding each further on.
TEST_F(GdiTextTest, ExtentsAreRoundedSumsOfUnhintedAdvancesPlusTheExtra) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW log = Request(u"DejaVu Sans", -13, 400, false);
  HFONT font = CreateFontIndirectW(&log);
  HGDIOBJ old = SelectObject(dc, font);
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, 13);
  // Pairs such as "Wa" would move closer if kerned; the expected sum contains advances only, so
  // kerning would show up as an error.
  const std::u16string text = u"Wavy fjord, iii! iiiiiiiiiiiiiiiiiiiiiiiiiiiiiii";
  for (int extra : {0, 2, -1}) {
    // The call returns the previous extra. The loop sets 0, 2 and -1 in turn, so it sees 0, 0 and
    // then 2.
    EXPECT_EQ(SetTextCharacterExtra(dc, extra), extra == 0 ? 0 : (extra == 2 ? 0 : 2));
    std::vector<int> positions(text.size());
    SIZE size{};
    int fit = -1;
    ASSERT_TRUE(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 40, &fit, positions.data(),
                                      &size));
    double sum = 0;
    int fitting = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      FT_Load_Char(face, text[i], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      // linearHoriAdvance is in 16.16 fixed-point pixels, hence the division by 65536. The extra
      // is added after each character, the last one included.
      sum += static_cast<double>(face->glyph->linearHoriAdvance) / 65536.0 + extra;
      EXPECT_LE(std::abs(positions[i] - sum), 1.0) << i;
      // The fit is worked out from the reported positions, not the exact sum, so rounding close to
      // the 40 pixel limit cannot make the two disagree.
      if (positions[i] <= 40) fitting = static_cast<int>(i) + 1;
    }
    // The size covers the whole string, even though only part of it fits within the limit.
    EXPECT_LE(std::abs(size.cx - sum), 1.0);
    EXPECT_EQ(fit, fitting);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

// The coverage FreeType itself renders for the text, glyph by glyph at the given pens.
std::vector<uint8_t> FreeTypeCoverage(const char* file, int pixels, const std::u16string& text,
                                      const std::vector<int>& pens, int baseline, int width, int height, bool grey) {
  // Returns one coverage byte a pixel, row by row. A glyph's whole bitmap is stored, zeros
  // included, so a later glyph erases what it overlaps; callers must set the pens far enough
  // apart. There must be a pen for each character.
  std::vector<uint8_t> coverage(static_cast<size_t>(width * height));
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, file, 0, &face);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  for (size_t i = 0; i < text.size(); ++i) {
    // The target also selects the hinting, so it has to match the font quality under test or the
    // shapes differ.
    FT_Load_Char(face, text[i], FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | (grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO));
    FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned r = 0; r < b.rows; ++r) {
      for (unsigned c = 0; c < b.width; ++c) {
        int x = pens[i] + face->glyph->bitmap_left + static_cast<int>(c);
        // bitmap_top counts upwards from the baseline while rows count downwards, hence the
        // subtraction.
        int y = baseline - face->glyph->bitmap_top + static_cast<int>(r);
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const unsigned char* row = b.buffer + static_cast<int>(r) * b.pitch;
        // Monochrome bitmaps pack eight pixels a byte, leftmost in the highest bit. Column 10 is
        // in byte 1, shifted down by 7 - 2 = 5; the bit then becomes 0 or 255 to compare with grey
        // coverage.
        uint8_t a = grey ? row[c] : static_cast<uint8_t>(((row[c >> 3] >> (7 - (c & 7))) & 1) * 255);
        coverage[static_cast<size_t>(y * width + x)] = a;
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return coverage;
}

TEST_F(GdiTextTest, WhiteOnBlackLeavesFreeTypesCoverageInTheBlueByteWhichFormatZeroReadsAsAlpha) {
  const std::u16string text = u"Rag@";
  const std::vector<int> steps = {19, 19, 19, 19};  // apart, so no two glyphs share a pixel
  for (BYTE quality : {CLEARTYPE_QUALITY, NONANTIALIASED_QUALITY}) {
    SCOPED_TRACE(quality);
    // The masks put red in bits 8 to 15, green in 16 to 23 and blue in the top byte, which is why
    // the checks below shift by 24.
    Surface surface(90, 30, 0x0000FF00, 0x00FF0000, 0xFF000000);
    LOGFONTW log = Request(u"DejaVu Sans", -17, 400, false, quality);
    HFONT font = CreateFontIndirectW(&log);
    HGDIOBJ old = SelectObject(surface.dc, font);
    TEXTMETRICW metrics;
    GetTextMetricsW(surface.dc, &metrics);
    // White text on untouched black makes each channel equal to the coverage itself; another
    // colour, or an opaque background, would break the comparison.
    SetTextColor(surface.dc, RGB(255, 255, 255));
    SetBkMode(surface.dc, TRANSPARENT);
    ASSERT_TRUE(ExtTextOutW(surface.dc, 3, 2, 0, nullptr, text.c_str(), 4, steps.data()));
    // The pens are the start at 3 plus 19 for each step. The y given to GDI is the top of the
    // cell, so the baseline lies one ascent below it.
    std::vector<uint8_t> expected = FreeTypeCoverage("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 17, text,
                                                     {3, 22, 41, 60}, 2 + metrics.tmAscent, 90, 30,
                                                     quality == CLEARTYPE_QUALITY);
    int inked = 0;
    for (int i = 0; i < 90 * 30; ++i) {
      uint32_t pixel = surface.bits[i];
      ASSERT_EQ(pixel >> 24, expected[static_cast<size_t>(i)]) << "pixel " << i % 90 << ", " << i / 90;
      ASSERT_EQ((pixel >> 8) & 0xFF, pixel >> 24);  // white: every channel the coverage
      inked += expected[static_cast<size_t>(i)] != 0;
    }
    // Guards against a false pass in which both sides are blank.
    EXPECT_GT(inked, 50);
    SelectObject(surface.dc, old);
    DeleteObject(font);
  }
}

TEST_F(GdiTextTest, EachGlyphIsRenderedOnceAFontAndDrawsTheSameWhenKept) {
  for (BYTE quality : {CLEARTYPE_QUALITY, NONANTIALIASED_QUALITY}) {
    Surface first(60, 20, 0x00FF0000, 0x0000FF00, 0x000000FF);
    Surface again(60, 20, 0x00FF0000, 0x0000FF00, 0x000000FF);
    LOGFONTW log = Request(u"DejaVu Sans", -15, 400, false, quality);
    HFONT font = CreateFontIndirectW(&log);
    const std::u16string text = u"abab";
    // Read after the font is created, so only calls made by the two drawings are counted.
    const int before = StandIn::RasterizerCalls();
    // The font leaves the first context before it enters the second, so glyphs have to be kept
    // with the font rather than the context. Eight letters are drawn, but only two different ones
    // are rendered.
    for (Surface* surface : {&first, &again}) {
      HGDIOBJ old = SelectObject(surface->dc, font);
      SetTextColor(surface->dc, RGB(255, 255, 255));
      SetBkMode(surface->dc, TRANSPARENT);
      ASSERT_TRUE(ExtTextOutW(surface->dc, 2, 2, 0, nullptr, text.c_str(), 4, nullptr));
      SelectObject(surface->dc, old);
    }
    EXPECT_EQ(StandIn::RasterizerCalls() - before, 2) << "a and b, once each";
    // The first surface holds freshly rendered glyphs and kept ones, the second kept ones only, so
    // equal pixels show that keeping loses nothing.
    EXPECT_EQ(std::vector<uint32_t>(first.bits, first.bits + 60 * 20),
              std::vector<uint32_t>(again.bits, again.bits + 60 * 20));
    DeleteObject(font);
  }
}

TEST_F(GdiTextTest, GlyphsStayInsideTheClipAndTheSection) {
  Surface surface(12, 9, 0x00FF0000, 0x0000FF00, 0x000000FF);
  LOGFONTW log = Request(u"DejaVu Serif", -30, 700, true);
  HFONT font = CreateFontIndirectW(&log);
  HGDIOBJ old = SelectObject(surface.dc, font);
  SetTextColor(surface.dc, RGB(255, 0, 0));
  SetBkMode(surface.dc, TRANSPARENT);
  const std::u16string text = u"WMgj";
  RECT clip{2, 1, 9, 7};
  // The text starts left of and above the section, so the glyphs must be cut by the memory's edges
  // as well as by the clip rectangle.
  ASSERT_TRUE(ExtTextOutW(surface.dc, -8, -10, ETO_CLIPPED, &clip, text.c_str(), 4, nullptr));
  int inked = 0;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 12; ++x) {
      // The rectangle's right and bottom edges are exclusive: 7 columns by 6 rows may take ink.
      bool inside = x >= 2 && x < 9 && y >= 1 && y < 7;
      uint32_t pixel = surface.bits[y * 12 + x];
      if (!inside) {
        EXPECT_EQ(pixel, 0u) << x << ", " << y;
      }
      inked += pixel != 0;
    }
  }
  // Without this, drawing nothing at all would satisfy the check on the outside pixels.
  EXPECT_GT(inked, 0);
  // Opaque: the rectangle takes the background colour (white) before the text.
  RECT box{0, 0, 12, 9};
  // The text lies far outside the section, so only the rectangle can show. It is filled although
  // the background mode is still transparent, and white is the context's default background
  // colour.
  ASSERT_TRUE(ExtTextOutW(surface.dc, 100, 100, ETO_OPAQUE, &box, text.c_str(), 4, nullptr));
  EXPECT_EQ(surface.bits[0], 0x00FFFFFFu);
  EXPECT_EQ(surface.bits[12 * 9 - 1], 0x00FFFFFFu);
  SelectObject(surface.dc, old);
  DeleteObject(font);
}

TEST_F(GdiTextTest, AFileAddedAtRunTimeWithoutAnOs2TableHasAnEmptySignature) {
  // Written through the host path, then opened below as a file in the device's root folder.
  std::string stripped = root_ + "/plain.ttf";
  // The copy gets its own family name, so its empty signature is not ORed with that of the
  // installed DejaVu Sans Mono.
  std::string command = "/usr/bin/python3 -c \"import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
                        "del f['OS/2']\nf['name'].setName('Plain Test', 1, 3, 1, 0x409)\nf.save(sys.argv[2])\" " +
                        std::string(kDejaVuFolder) + "DejaVuSansMono.ttf " + stripped;
  ASSERT_EQ(system(command.c_str()), 0);
  // The result is the number of fonts added, so 0 means failure, both for a file that does not
  // exist and for one cut short.
  EXPECT_EQ(AddFontResourceW(u"\\plain.ttf"), 1);
  EXPECT_EQ(AddFontResourceW(u"\\missing.ttf"), 0);
  // The length is passed explicitly because the data starts with a zero byte, which would
  // otherwise end the string at once.
  WriteHostFile("short.ttf", std::string("\0\1\0\0\0\4", 6));
  EXPECT_EQ(AddFontResourceW(u"\\short.ttf"), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW one = Request(u"Plain Test", 0, 0, false);
  std::vector<std::pair<std::u16string, Family>> seen;
  EnumFontFamiliesExW(dc, &one, Collect, reinterpret_cast<LPARAM>(&seen), 0);
  ASSERT_EQ(seen.size(), 1u);
  // With no OS/2 table there are no Unicode ranges to report, so the four words must be zero, not
  // guessed from the glyphs. The face is still listed.
  EXPECT_EQ(seen[0].second.ranges, (std::array<DWORD, 4>{}));
  DeleteDC(dc);
}

}  // namespace
}  // namespace wince
