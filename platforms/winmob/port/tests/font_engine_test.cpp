// The font engine over the DejaVu fixture: the family list against
// fontTools, styles, quality, widths, drawing against the stand-in's own
// text, the origin rule of a buffer's own text surface, releasing fonts, and
// the process's engine in its module with the forwarders.
#include "core/port/font_engine.h"

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/modules/module_slots.h"
#include "gtest/gtest.h"
#include "platforms/winmob/port/fonts/gdi_font_engine.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "wince/registry.h"
#include "wince/stand_in.h"

namespace {

using namespace wince;

// Narrows each unit to one byte, which is right only for ASCII names such as the fixture's
// families. Null gives an empty string.
std::string Utf8(const uni_char* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

struct FamilySignature {
  std::array<uint32_t, 4> ranges{};
  uint32_t code_pages = 0;
};

// fontTools' Unicode ranges and first code-page word of the fixture's files,
// ORed per family.
std::map<std::string, FamilySignature> SignaturesByFontTools() {
  // Prints one line per file, "family|r1 r2 r3 r4 codepages". The bar marks the end of the name
  // because family names contain spaces. The script sits between double quotes on the shell's
  // command line, so it may use only single quotes itself.
  std::string script =
      "import sys\nfrom fontTools.ttLib import TTFont\nfor p in sys.argv[1:]:\n"
      "  f = TTFont(p); o = f['OS/2']\n"
      "  print(f['name'].getDebugName(1) + '|%d %d %d %d %d' % (o.ulUnicodeRange1, "
      "o.ulUnicodeRange2, "
      "o.ulUnicodeRange3, o.ulUnicodeRange4, o.ulCodePageRange1))\n";
  std::string command = "/usr/bin/python3 -c \"" + script + "\"";
  for (const char* name : kDejaVuFiles) command += std::string(" ") + kDejaVuFolder + name;
  std::map<std::string, FamilySignature> families;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  // The EXPECT above does not leave the function, and an ASSERT cannot be used in one that returns
  // a value, so the null pipe needs its own way out before fgets.
  if (pipe == nullptr) return families;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    size_t bar = text.find('|');
    // The words use all 32 bits, so they are read as unsigned long and narrowed afterwards. A line
    // with no bar or fewer than five numbers is skipped.
    unsigned long r[5];
    if (bar == std::string::npos || sscanf(text.c_str() + bar + 1, "%lu %lu %lu %lu %lu", &r[0],
                                           &r[1], &r[2], &r[3], &r[4]) != 5)
      continue;
    // The first file of a family creates a zeroed entry, and its other files (bold, italic) OR
    // their bits into the same one.
    FamilySignature& family = families[text.substr(0, bar)];
    for (size_t i = 0; i < 4; ++i) family.ranges[i] |= static_cast<uint32_t>(r[i]);
    family.code_pages |= static_cast<uint32_t>(r[4]);
  }
  EXPECT_EQ(pclose(pipe), 0) << "fontTools (python3-fonttools) must read the fixture";
  return families;
}

class FontEngineTest : public PortFixture {
 protected:
  // The fonts must be installed before an engine lists them. The live object count is taken last,
  // so what the setup itself made is not charged to the test.
  void SetUp() override {
    PortFixture::SetUp();
    InstallFonts();
    PortPixelRoutines::Install();
    live_ = StandIn::LiveGdiObjects();
  }
  // The engine goes first, because its contexts, fonts and surface would otherwise count as leaks.
  // After that the count must be back at its starting value, so each test also has to delete the
  // GDI objects it made itself.
  void TearDown() override {
    engine_.reset();
    EXPECT_EQ(StandIn::LiveGdiObjects(), live_);
    PixelFormat::Install(nullptr);
    PortFixture::TearDown();
  }
  // Made and filled on first use, so a test that has to prepare the registry or a fault before the
  // listing builds its own engine instead.
  GdiFontEngine& Engine() {
    if (engine_ == nullptr) {
      engine_ = MakeOwn<GdiFontEngine>();
      EXPECT_TRUE(engine_->EnumerateFonts().IsOk());
    }
    return *engine_;
  }
  // Looks a family up by name, so that tests do not depend on the order of the list. A missing
  // family gives -1, for which CreateFont answers null, and the caller's ASSERT_NE then stops the
  // test.
  int32_t Number(const std::u16string& face) {
    for (int32_t i = 0; i < Engine().GetFontCount(); ++i) {
      PortFontInfo info;
      if (Engine().GetFontInfo(i, &info).IsOk() && info.name == face) return i;
    }
    return -1;
  }
  // With a null name only the key is created and no value is written, for settings whose mere
  // presence counts.
  static void SetRegistryDword(const uni_char* key_path, const uni_char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (name != nullptr) {
      ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                               sizeof value),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
  }

  Own<GdiFontEngine> engine_;
  int live_ = 0;
};

TEST_F(FontEngineTest, EachFamilyIsListedOnceWithTheUnionOfItsFilesRangesAndItsStyles) {
  std::map<std::string, FamilySignature> expected = SignaturesByFontTools();
  ASSERT_EQ(expected.size(), 3u);
  ASSERT_EQ(Engine().GetFontCount(), 3);
  struct Styles {
    bool regular, bold, italic, bold_italic, fixed;
    int32_t generic;
  };
  // The fixture has no bold italic serif face; the mono family is FF_MODERN.
  const std::map<std::string, Styles> styles = {
      {"DejaVu Sans", {true, true, true, true, false, PortFontInfo::GENERIC_SANS_SERIF}},
      {"DejaVu Serif", {true, true, true, false, false, PortFontInfo::GENERIC_SERIF}},
      {"DejaVu Sans Mono", {true, true, true, true, true, PortFontInfo::GENERIC_OTHER}}};
  for (int32_t i = 0; i < 3; ++i) {
    PortFontInfo info;
    ASSERT_TRUE(Engine().GetFontInfo(i, &info).IsOk());
    const std::string name = Utf8(info.name);
    // Checked before the lookups below: operator[] would quietly add an empty family, and
    // styles.at would throw.
    ASSERT_TRUE(expected.count(name)) << name;
    FamilySignature want = expected[name];
    // The engine is expected to report the fourth word without its top two bits, which are range
    // bits 126 and 127.
    want.ranges[3] &= 0x3FFFFFFFu;
    // A family whose code pages include Latin 1 or Latin 2 (bits 0 and 1) is expected to show
    // range bits 31 and 33 as well, whatever its files say. Bit 33 is bit 1 of the second word.
    // The comma keeps both assignments under the one if.
    if (want.code_pages & 3) want.ranges[0] |= 1u << 31, want.ranges[1] |= 1u << 1;
    for (size_t w = 0; w < 4; ++w)
      EXPECT_EQ(info.ranges[w], want.ranges[w]) << name << " word " << w;
    EXPECT_EQ(info.code_pages, want.code_pages) << name;
    const Styles& s = styles.at(name);
    EXPECT_EQ(info.regular, s.regular) << name;
    EXPECT_EQ(info.bold, s.bold) << name;
    EXPECT_EQ(info.bold_italic, s.bold_italic) << name;
    EXPECT_EQ(info.fixed_pitch, s.fixed) << name;
    EXPECT_EQ(info.generic, s.generic) << name;
  }
  PortFontInfo info;
  // The list has three families, so 3 is the first number past its end.
  EXPECT_EQ(Engine().GetFontInfo(3, &info), STATUS_ERROR);
  EXPECT_EQ(Engine().GetFontInfo(-1, &info), STATUS_ERROR);
}

TEST_F(FontEngineTest, TheQualityComesFromTheRegistryWhenTheContextIsMade) {
  struct Case {
    bool set_value;
    DWORD value;
    bool smoothing_key;
    int32_t quality;
  };
  // With no value the quality is 5, or 4 when the smoothing key exists. A value of 9 is not
  // accepted and reads as 5, even with the smoothing key there. 6 is taken as it is, and 0x10003
  // reads as 3, so its high part is dropped.
  const Case cases[] = {{false, 0, false, 5},
                        {false, 0, true, 4},
                        {true, 9, true, 5},
                        {true, 6, false, 6},
                        {true, 0x10003, false, 3}};
  for (const Case& c : cases) {
    // Both keys are removed so that one case does not carry over into the next. The results are
    // ignored because the keys may not exist.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, GdiFontEngine::QUALITY_KEY);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, GdiFontEngine::SMOOTHING_KEY);
    if (c.set_value)
      SetRegistryDword(GdiFontEngine::QUALITY_KEY, GdiFontEngine::QUALITY_VALUE, c.value);
    if (c.smoothing_key) SetRegistryDword(GdiFontEngine::SMOOTHING_KEY, nullptr, 0);
    // Each case needs a new engine, since the registry is read when the listing makes the context.
    // Before that the quality is the default 5.
    GdiFontEngine engine;
    EXPECT_EQ(engine.Quality(), 5) << "read only with the context";
    ASSERT_TRUE(engine.EnumerateFonts().IsOk());
    EXPECT_EQ(engine.Quality(), c.quality) << c.value;
  }
}

TEST_F(FontEngineTest, AddedFilesJoinTheListOnceAndAnEmptySignatureReadsAsLatin) {
  // Writes a copy of the mono font without its OS/2 table, so it carries no Unicode ranges, and
  // under a new family name, so it cannot merge with a family already listed. It lands in the root
  // folder, which the device sees as "\plain.ttf".
  std::string command =
      "/usr/bin/python3 -c \"import sys\nfrom fontTools.ttLib import TTFont\nf = "
      "TTFont(sys.argv[1])\n"
      "del f['OS/2']\nf['name'].setName('Plain Test', 1, 3, 1, 0x409)\nf.save(sys.argv[2])\" " +
      std::string(kDejaVuFolder) + "DejaVuSansMono.ttf " + root_ + "/plain.ttf";
  ASSERT_EQ(system(command.c_str()), 0);
  struct Case {
    const char* path;
    Status status;
  };
  // Files of the system's own folders are installed already: nothing is read.
  const Case cases[] = {{nullptr, STATUS_ERROR},
                        {"\\WINDOWS\\fonts\\absent.ttf", STATUS_OK},
                        {"\\Windows\\absent.ttf", STATUS_OK},
                        {"\\Windows\\Fonts\\sub\\absent.ttf", STATUS_ERROR},
                        {"\\absent.ttf", STATUS_ERROR},
                        {"\\plain.ttf", STATUS_OK}};
  // This first use also lists the three families, so the second listing below has something it
  // could repeat.
  ASSERT_EQ(Engine().GetFontCount(), 3);
  for (const Case& c : cases)
    EXPECT_EQ(Engine().AddFont(c.path), c.status) << (c.path ? c.path : "null");
  ASSERT_TRUE(Engine().EnumerateFonts().IsOk());
  ASSERT_EQ(Engine().GetFontCount(), 4) << "families listed before are not repeated";
  const int32_t plain = Number(u"Plain Test");
  ASSERT_GE(plain, 0);
  PortFontInfo info;
  ASSERT_TRUE(Engine().GetFontInfo(plain, &info).IsOk());
  // The value 3 sets range bits 0 and 1, Basic Latin and Latin-1 Supplement; the other three words
  // must be zero.
  EXPECT_EQ(info.ranges[0], 3u);
  EXPECT_EQ(info.ranges[1] | info.ranges[2] | info.ranges[3], 0u);
}

TEST_F(FontEngineTest, WidthsAreTheAdvanceSumsAndASingleCjkCharacterIsNotMeasured) {
  const int32_t sans = Number(u"DejaVu Sans");
  PortEngineFont* font = Engine().CreateFont(sans, 13, false, false);
  ASSERT_NE(font, nullptr);
  // The same font straight from GDI.
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW log{};
  // A negative height asks for the size of the em and not of the whole cell. It has to match the
  // engine's own request, as the quality below matches the default of 5, or the metrics would be
  // those of another font.
  log.lfHeight = -13;
  log.lfWeight = FW_NORMAL;
  log.lfQuality = CLEARTYPE_QUALITY;
  std::u16string face = u"DejaVu Sans";
  // The terminator is not copied; the zeroed structure supplies it, and the 11 characters leave
  // room in the 32 of lfFaceName.
  std::copy(face.begin(), face.end(), log.lfFaceName);
  HFONT direct = CreateFontIndirectW(&log);
  HGDIOBJ old = SelectObject(dc, direct);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  EXPECT_EQ(font->ascent, metrics.tmAscent);
  EXPECT_EQ(font->descent, metrics.tmDescent);
  EXPECT_EQ(font->height, metrics.tmHeight);
  EXPECT_EQ(font->internal_leading, metrics.tmInternalLeading);

  for (int32_t spacing : {0, 2, -1}) {
    for (std::u16string text : {u"Hello, world", u"W", u"fi ffl \u00E9\u00E8"}) {
      // GDI adds the extra to the advance of each character, and the engine has to reach the same
      // total from its spacing argument, negative values included.
      SetTextCharacterExtra(dc, spacing);
      SIZE size{};
      ASSERT_TRUE(
          GetTextExtentExPointW(dc, text.c_str(), int(text.size()), 0, nullptr, nullptr, &size));
      EXPECT_EQ(Engine().GetStringWidth(font, text.c_str(), int32_t(text.size()), spacing),
                size.cx);
    }
  }
  // The length decides, not the text: zero characters are 0 wide, with no spacing added.
  EXPECT_EQ(Engine().GetStringWidth(font, u"abc", 0, 3), 0);
  // For these characters the expected width comes from the font's metrics alone, halfway between
  // its widest and average character, rounded down. The samples are Han, Hangul, Katakana, a
  // fullwidth letter and Han Extension A.
  const int32_t cjk = (metrics.tmMaxCharWidth + metrics.tmAveCharWidth) / 2;
  for (char16_t c : {u'\u4E00', u'\uAC00', u'\u30A2', u'\uFF21', u'\u3400'}) {
    // The address of a single character has no terminator after it, so the engine must go by the
    // length of 1.
    EXPECT_EQ(Engine().GetStringWidth(font, &c, 1, 0), cjk) << int(c);
  }
  // A font still selected into a context cannot be deleted, so the old one goes back first. A font
  // left over would fail the count in TearDown.
  SelectObject(dc, old);
  DeleteObject(direct);
  DeleteDC(dc);
  Engine().ReleaseFont(font);
  EXPECT_EQ(Engine().CreateFont(3, 13, false, false), nullptr);
  EXPECT_EQ(Engine().CreateFont(-1, 13, false, false), nullptr);
}

// A buffer of its own pixels in the format, filled with one colour.
struct OwnedBuffer {
  // Four bytes per pixel are enough for each format used here. The rows are packed by the format's
  // own pixel size, so narrower formats leave the tail of the vector unused.
  OwnedBuffer(int32_t w, int32_t h, uint32_t format, uint8_t fill)
      : pixels(size_t(w) * h * 4, fill) {
    PixelBuffer::Init(w, h, w * PixelFormat::BytesPerPixel(format), format, pixels.data(), nullptr,
                      &buffer);
  }
  // Declared before the buffer, so the pixels exist when Init is given their address. Copying the
  // struct would leave the copy's buffer on the first one's pixels.
  std::vector<uint8_t> pixels;
  PixelBuffer buffer;
};

// White text on black drawn by the stand-in itself into a 32-bit section:
// its blue byte is the coverage.
std::vector<uint8_t> GdiCoverage(HFONT font, int w, int h, int x, int y, const std::u16string& text,
                                 int spacing) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // The negative height makes the rows run from the top down, so row 0 in memory is the top of the
  // picture. At 32 bits a row has no padding, and pixel i is simply at byte 4 * i.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old_bitmap = SelectObject(dc, section);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SetTextCharacterExtra(dc, spacing);
  ExtTextOutW(dc, x, y, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
  std::vector<uint8_t> coverage(size_t(w) * h);
  for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = static_cast<uint8_t*>(bits)[4 * i];
  // Both old objects go back before the deletes: the section could not be deleted while selected,
  // and the font belongs to the caller, who goes on using it.
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(section);
  DeleteDC(dc);
  return coverage;
}

TEST_F(FontEngineTest, DrawnTextIsTheSystemsCoverageInTheBufferColourInsideTheClip) {
  const int32_t serif = Number(u"DejaVu Serif");
  PortEngineFont* font = Engine().CreateFont(serif, 17, false, true);
  ASSERT_NE(font, nullptr);
  const std::u16string text = u"Quick fox";
  struct Case {
    uint32_t format;
    PixelRect clip;
    int32_t x, y, spacing;
  };
  // The clips are x, y, width and height. The third case starts above and left of the buffer and
  // the fourth near its right edge, so text is also cut by the buffer's own bounds.
  const Case cases[] = {{1, {0, 0, 90, 30}, 3, 4, 0},
                        {1, {10, 6, 40, 12}, 3, 4, 1},
                        {0, {0, 0, 90, 30}, -5, -3, 0},
                        {3, {0, 0, 90, 30}, 60, 10, 2},
                        {3, {10, 6, 40, 12}, 3, 4, 1}};
  for (const Case& c : cases) {
    OwnedBuffer target(90, 30, c.format, 0);
    target.buffer.SetClip(c.clip);
    target.buffer.fillColor = 0xFFFFFFFFu;
    ASSERT_EQ(Engine().DrawString(font, text.c_str(), int32_t(text.size()), c.x, c.y, c.spacing,
                                  &target.buffer),
              0);
    // The reference is drawn with the engine's own font handle but without the clip. The clip is
    // applied below by taking the coverage outside it as 0, so a pixel drawn outside the clip
    // fails the comparison.
    std::vector<uint8_t> coverage =
        GdiCoverage(font->handle->font, 90, 30, c.x, c.y, text, c.spacing);
    int inked = 0;
    for (int32_t y = 0; y < 30; ++y) {
      for (int32_t x = 0; x < 90; ++x) {
        const bool inside = PixelRect::ContainsPoint(c.clip, x, y);
        const int a = inside ? coverage[size_t(y) * 90 + x] : 0;
        const uint8_t* p =
            target.pixels.data() + (size_t(y) * 90 + x) * PixelFormat::BytesPerPixel(c.format);
        // Black blended toward white with the coverage: (255 * a) >> 8.
        const int want = (255 * a) >> 8;
        int got = p[1];
        // Takes green from bits 5 to 10 and scales its six bits back to eight. Full green becomes
        // 63 << 2 = 252 against an expected 254, which the tolerance of 4 covers.
        if (c.format == 3) got = ((p[0] | p[1] << 8) >> 5 & 63) << 2;
        // RGB565 keeps six bits of green.
        const int tolerance = c.format == 3 ? 4 : 0;
        ASSERT_NEAR(got, want, tolerance) << c.format << " at " << x << ", " << y;
        inked += a != 0;
      }
    }
    // Without this a clip that missed the text would let the case pass with nothing drawn.
    EXPECT_GT(inked, 0) << c.format;
  }
  Engine().ReleaseFont(font);
}

TEST_F(FontEngineTest, OnItsOwnTextSurfaceTheTextAndClipMoveByTheBuffersOrigin) {
  PortEngineFont* font = Engine().CreateFont(Number(u"DejaVu Sans"), 15, true, false);
  ASSERT_NE(font, nullptr);
  GdiTextSurface surface(1);
  int32_t stride = 0;
  uint8_t* pixels = nullptr;
  // The surface provides the pixels and their stride, so the buffer below and the text share one
  // memory. The whole area is cleared because the check expects black wherever there is no text.
  ASSERT_EQ(surface.CreateCompatible(nullptr, 100, 40, &stride, &pixels), 0);
  std::fill(pixels, pixels + stride * 40, 0);
  PixelBuffer outer;
  PixelBuffer::Init(100, 40, stride, 1, pixels, nullptr, &outer);
  outer.textSurface = &surface;
  PixelBuffer inner;
  // The inner buffer begins at (20, 10) of the outer one. Its clip and the text position are given
  // in its own coordinates, and the engine must shift both by that origin.
  outer.MakeSubBuffer(PixelRect{20, 10, 60, 25}, &inner);
  inner.SetClip(PixelRect{5, 0, 30, 25});
  inner.fillColor = 0xFF00FF00u;
  const std::u16string text = u"Origin";
  ASSERT_EQ(Engine().DrawString(font, text.c_str(), int32_t(text.size()), 2, 3, 0, &inner), 0);
  // Text at (2, 3) in the inner buffer falls at (22, 13) on the surface.
  std::vector<uint8_t> coverage = GdiCoverage(font->handle->font, 100, 40, 22, 13, text, 0);
  int inked = 0;
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      // The clip's left edge is 20 + 5 = 25 and its right edge 25 + 30 = 55; from top to bottom it
      // covers rows 10 to 34.
      const bool inside = x >= 25 && x < 55 && y >= 10 && y < 35;
      const int a = inside ? coverage[size_t(y) * 100 + x] : 0;
      const uint8_t* p = pixels + y * stride + x * 3;
      // Green text straight onto black: the coverage blend of the stand-in.
      ASSERT_EQ(p[0] | p[2], 0) << x << ", " << y;
      // Only the presence of green is compared with the coverage, not its strength.
      ASSERT_EQ(p[1] != 0, a != 0) << x << ", " << y;
      inked += a != 0;
    }
  }
  EXPECT_GT(inked, 0);
  // The surface's GDI objects must be gone before TearDown counts.
  surface.Release();
  Engine().ReleaseFont(font);
}

TEST_F(FontEngineTest, AReleasedFontLeavesEveryContextItWasSelectedInto) {
  const int32_t mono = Number(u"DejaVu Sans Mono");
  OwnedBuffer small(20, 10, 3, 0xFF);
  OwnedBuffer large(300, 50, 3, 0xFF);
  small.buffer.fillColor = large.buffer.fillColor = 0xFF000000u;
  // Each round measures and draws to two buffers with a new font, so the font has been through the
  // engine's contexts by the time it is released. If one still held it, the font could not be
  // deleted and would show up in TearDown's count.
  for (int round = 0; round < 3; ++round) {
    PortEngineFont* font = Engine().CreateFont(mono, 12 + round, round == 1, false);
    ASSERT_NE(font, nullptr);
    EXPECT_GT(Engine().GetStringWidth(font, u"mono", 4, 0), 0);
    EXPECT_EQ(Engine().DrawString(font, u"mono", 4, 1, 1, 0, &small.buffer), 0);
    // The shared surface grows for the larger buffer.
    EXPECT_EQ(Engine().DrawString(font, u"mono", 4, 250, 30, 0, &large.buffer), 0);
    Engine().ReleaseFont(font);
  }
  engine_.reset();
}

TEST_F(FontEngineTest, BadArgumentsAndFailingSystemCallsAnswerWithoutDrawing) {
  PortEngineFont* font = Engine().CreateFont(0, 12, false, false);
  ASSERT_NE(font, nullptr);
  OwnedBuffer target(16, 8, 3, 0x55);
  // A missing font, buffer or text answers -1. Empty text and text far outside the buffer are no
  // errors and answer 0, but they too must leave the 0x55 fill alone.
  EXPECT_EQ(Engine().DrawString(nullptr, u"a", 1, 0, 0, 0, &target.buffer), -1);
  EXPECT_EQ(Engine().DrawString(font, u"a", 1, 0, 0, 0, nullptr), -1);
  EXPECT_EQ(Engine().DrawString(font, nullptr, 3, 0, 0, 0, &target.buffer), -1);
  EXPECT_EQ(Engine().DrawString(font, u"", 0, 0, 0, 0, &target.buffer), 0);
  EXPECT_EQ(Engine().DrawString(font, u"far", 3, 5000, -7000, 0, &target.buffer), 0);
  EXPECT_EQ(Engine().GetStringWidth(nullptr, u"a", 1, 0), 0);
  for (uint8_t byte : target.pixels) ASSERT_EQ(byte, 0x55);

  {
    // No section for the shared surface: nothing drawn, and the next call tries again.
    GdiFontEngine fresh;
    ASSERT_TRUE(fresh.EnumerateFonts().IsOk());
    PortEngineFont* other = fresh.CreateFont(0, 12, false, false);
    ASSERT_NE(other, nullptr);
    StandIn::InjectFault(Fault::SECTION_CREATE, 8);
    EXPECT_EQ(fresh.DrawString(other, u"a", 1, 0, 0, 0, &target.buffer), -1);
    StandIn::ClearFaults();
    for (uint8_t byte : target.pixels) ASSERT_EQ(byte, 0x55);
    target.buffer.fillColor = 0xFF000000u;
    // The same engine and font now succeed, so the earlier failure must not have been remembered
    // or have left a half-made surface behind.
    EXPECT_EQ(fresh.DrawString(other, u"a", 1, 0, 0, 0, &target.buffer), 0);
    fresh.ReleaseFont(other);
  }
  StandIn::InjectFault(Fault::FONT_CREATE, 8);
  EXPECT_EQ(Engine().CreateFont(0, 12, false, false), nullptr);
  StandIn::ClearFaults();
  Engine().ReleaseFont(font);
  Engine().ReleaseFont(nullptr);

  // Listing needs a device context, so an engine that cannot get one reports an error.
  GdiFontEngine no_context;
  StandIn::InjectFault(Fault::DC_CREATE, 8);
  EXPECT_EQ(no_context.EnumerateFonts(), STATUS_ERROR);
  StandIn::ClearFaults();
}

TEST_F(FontEngineTest, OutOfMemoryInListingAndMakingFontsLeavesNothingBehind) {
  // Made outside the sweep, so its own allocation is not among those that fail.
  OwnedBuffer target(40, 12, 3, 0);
  // The body is run again and again with allocations failing, so it has to build the engine anew
  // and may stop at whichever step failed. Each way out destroys the engine, and an object left by
  // one of the runs would show in TearDown's count.
  const uint64_t runs = SweepAllocationFailures([&] {
    GdiFontEngine engine;
    // The system's own failures read as -1.
    const Status listed = engine.EnumerateFonts();
    if (listed.IsError()) {
      EXPECT_TRUE(listed == STATUS_NO_MEMORY || listed == STATUS_ERROR) << listed.Value();
      return;
    }
    PortEngineFont* font = engine.CreateFont(0, 11, false, false);
    if (font == nullptr) return;
    const int32_t drawn = engine.DrawString(font, u"sweep", 5, 0, 0, 0, &target.buffer);
    // 0 is drawn; -1 and -2 are the failures allowed here.
    EXPECT_TRUE(drawn == 0 || drawn == -1 || drawn == -2) << drawn;
    engine.ReleaseFont(font);
  });
  // A sweep of one or two runs would mean that hardly an allocation had been made to fail.
  EXPECT_GT(runs, 2u);
}

// A font engine that answers every call with a set status.
class StatusEngine : public PortFontEngine {
 public:
  explicit StatusEngine(Status answer) : answer_(answer) {}
  Status AddFont(const char*) override { return answer_; }
  Status EnumerateFonts() override { return answer_; }
  Status GetFontInfo(int32_t, PortFontInfo*) override { return answer_; }
  int32_t GetFontCount() override { return 7; }
  int32_t GetStringWidth(PortEngineFont*, const uni_char*, int32_t length, int32_t) override {
    return length * 3;
  }
  int32_t DrawString(PortEngineFont*, const uni_char*, int32_t, int32_t, int32_t, int32_t,
                     PixelBuffer*) override {
    return -5;
  }

 private:
  Status answer_;
};

TEST_F(FontEngineTest, TheProcessEngineLivesInItsModuleAndTheForwardersNarrowStatuses) {
  EXPECT_EQ(FontEngineModule::SLOT, MODULE_SLOT_FONT_ENGINE);
  // Without the module in its slot there is no engine to make.
  EXPECT_EQ(FontEngine::Create(), STATUS_ERROR);
  EXPECT_EQ(FontEngine::Engine(), nullptr);
  EXPECT_EQ(FontEngine::AddFont("\\x.ttf"), STATUS_ERROR);
  EXPECT_EQ(FontEngine::GetFontCount(), 0);
  EXPECT_EQ(FontEngine::CreateFont(0, 10, false, false), nullptr);

  FontEngineModule module;
  // The core is given the address of a local module, so the slot must be emptied again before the
  // test returns.
  ASSERT_EQ(g_core.InstallModule(FontEngineModule::SLOT, &module), STATUS_OK);
  ASSERT_EQ(FontEngine::Create(), STATUS_OK);
  PortFontEngine* engine = FontEngine::Engine();
  ASSERT_NE(dynamic_cast<GdiFontEngine*>(engine), nullptr);
  ASSERT_EQ(FontEngine::Create(), STATUS_OK);
  EXPECT_EQ(FontEngine::Engine(), engine) << "a second Create keeps the engine";
  EXPECT_TRUE(FontEngine::EnumerateFonts().IsOk());
  EXPECT_EQ(FontEngine::GetFontCount(), 3);
  PortEngineFont* font = FontEngine::CreateFont(0, 10, false, false);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(FontEngine::GetStringWidth(font, u"ab", 2, 1),
            engine->GetStringWidth(font, u"ab", 2, 1));
  // The font goes back before Destroy, while the engine that made it still exists.
  FontEngine::ReleaseFont(font);
  FontEngine::Destroy();
  EXPECT_EQ(FontEngine::Engine(), nullptr);

  struct Case {
    Status engine, forwarded;
  };
  // Out of memory keeps its own status, another error becomes STATUS_ERROR, and the non-error
  // status 3 becomes plain STATUS_OK.
  for (const Case& c :
       {Case{STATUS_NO_MEMORY, STATUS_NO_MEMORY}, Case{STATUS_NOT_ALLOWED, STATUS_ERROR},
        Case{Status(3), STATUS_OK}, Case{STATUS_OK, STATUS_OK}}) {
    // Puts the stub straight into the module's slot, past Create, and replaces the engine of the
    // round before.
    module.EngineSlot() = MakeOwn<StatusEngine>(c.engine);
    EXPECT_EQ(FontEngine::AddFont("x"), c.forwarded);
    EXPECT_EQ(FontEngine::EnumerateFonts(), c.forwarded);
    PortFontInfo info;
    EXPECT_EQ(FontEngine::GetFontInfo(0, &info), c.forwarded);
    // Results that are not statuses pass unchanged.
    EXPECT_EQ(FontEngine::GetFontCount(), 7);
    // The null font and buffer reach the stub, which ignores them: the forwarder must not answer
    // for itself once there is an engine. The width is 4 * 3 = 12.
    EXPECT_EQ(FontEngine::DrawString(nullptr, u"a", 1, 0, 0, 0, nullptr), -5);
    EXPECT_EQ(FontEngine::GetStringWidth(nullptr, u"abcd", 4, 0), 12);
  }
  FontEngine::Destroy();
  ASSERT_EQ(g_core.InstallModule(FontEngineModule::SLOT, nullptr), STATUS_OK);
}

}  // namespace
