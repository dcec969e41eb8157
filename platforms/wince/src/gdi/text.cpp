// Fonts and text of the stand-in through FreeType: the installed faces with
// their signatures, fonts of a pixel size, cached advances and glyph
// coverage blended in the text colour through the section's masks.
#include <dirent.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platforms/wince/src/gdi/gdi_objects.h"
#include "platforms/wince/src/internal.h"
#include "wince/gdi.h"
#include "wince/stand_in.h"

namespace wince {

using gdi::Intersect;

namespace {

// One face of an installed file.
struct FaceFile {
  std::string path;  // host path
  // Position of the face within its file, which matters for a collection. ReadFile records it and
  // MakeFont hands it back to FT_New_Face to reopen the same face.
  long index = 0;
  // ReadFile cuts this to LF_FACESIZE - 1 units, so EnumFontFamiliesExW can copy it into a zeroed
  // name field and still leave a terminating zero.
  std::u16string family;
  std::u16string style;
  LONG weight = FW_NORMAL;
  bool italic = false;
  BYTE pitch_and_family = VARIABLE_PITCH;
  // Stays all zero for a face without a usable OS/2 table.
  FONTSIGNATURE signature{};
};

// State for the whole process, read and changed under the GDI lock. The faces are shared pointers
// because a Font keeps its own record alive after ResetFonts has emptied the list.
struct FontTable {
  FT_Library library = nullptr;
  bool scanned = false;
  std::vector<std::shared_ptr<FaceFile>> faces;
  gdi::Object* system_font = nullptr;
};

FontTable& Table() {
  static FontTable table;
  return table;
}

// Atomic because StandIn::RasterizerCalls reads it without taking the GDI lock.
std::atomic<int> g_rasterizer_calls{0};

// A rendered glyph's coverage, one byte a pixel, kept by its font.
struct Glyph {
  // Rows from top to bottom with no padding, so pixel (x, y) is at y * width + x.
  std::vector<uint8_t> coverage;
  int width = 0;
  int rows = 0;
  int left = 0;
  // Distance from the baseline up to the first row, so a larger value places the glyph higher;
  // left is the distance from the pen to the first column.
  int top = 0;
  // A false entry in the font's map records a glyph that failed to load, so Render does not try it
  // again.
  bool ok = false;
};

// Glyphs larger than this are rendered each time instead of kept.
constexpr size_t MAX_KEPT_GLYPH_BYTES = 65536;

// Owns its FreeType face, and with it the caches below. Both caches hold for one face at one pixel
// size, which MakeFont sets once before the font is handed out.
struct Font : gdi::Object {
  Font() : Object(gdi::Kind::FONT) {}
  ~Font() override {
    if (face != nullptr) FT_Done_Face(face);
  }
  LOGFONTW log{};
  std::shared_ptr<FaceFile> file;
  FT_Face face = nullptr;
  bool grey = true;
  TEXTMETRICW metrics{};
  // Unhinted advances in 1/64 px by code point.
  std::unordered_map<char32_t, int64_t> advances;
  // Keyed by glyph index rather than code point, so characters that share a glyph share its
  // coverage. Render returns pointers to these values, which stay valid while the map grows, since
  // unordered_map does not move its elements.
  std::unordered_map<FT_UInt, Glyph> glyphs;
};

FT_Library Library() {
  FontTable& table = Table();
  // A failed start leaves the pointer null, so the next call tries again; callers have to cope
  // with null.
  if (table.library == nullptr && FT_Init_FreeType(&table.library) != 0) table.library = nullptr;
  return table.library;
}

std::u16string FromAscii(const char* text) {
  std::u16string out;
  // The cast keeps a byte above 127 from turning into a negative char and then a code unit near
  // 0xFFFF. A null name gives an empty string.
  for (; text != nullptr && *text != 0; ++text) out.push_back(static_cast<unsigned char>(*text));
  return out;
}

// Pitch and generic family from the OS/2 family class, else the panose.
BYTE PitchAndFamily(FT_Face face, const TT_OS2* os2) {
  if (FT_IS_FIXED_WIDTH(face) || (os2 != nullptr && os2->panose[3] == 9)) return FIXED_PITCH | FF_MODERN;
  BYTE family = 0;
  if (os2 != nullptr) {
    // The high byte is the class and the low byte its subclass: 0x0801 gives 8, hence FF_SWISS.
    int kind = os2->sFamilyClass >> 8;
    if ((kind >= 1 && kind <= 5) || kind == 7) family = FF_ROMAN;
    else if (kind == 8) family = FF_SWISS;
    else if (kind == 10) family = FF_SCRIPT;
    else if (kind == 9 || kind == 12) family = FF_DECORATIVE;
    // The panose is consulted while the class has settled nothing, so a known class wins. With
    // neither, the family stays 0 and the pitch alone is returned.
    if (family == 0 && os2->panose[0] == 2) family = os2->panose[1] >= 11 && os2->panose[1] <= 15 ? FF_SWISS : FF_ROMAN;
    if (family == 0 && os2->panose[0] == 3) family = FF_SCRIPT;
    if (family == 0 && os2->panose[0] >= 4) family = FF_DECORATIVE;
  }
  return static_cast<BYTE>(VARIABLE_PITCH | family);
}

// Reads the faces of one file; none when FreeType cannot read it.
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using OpenFace = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// Appends the file's faces to the list. Callers work on a copy of the table,
// so memory running out part way leaves the table as it was.
int ReadFile(const std::string& path, std::vector<std::shared_ptr<FaceFile>>* faces) {
  FT_Library library = Library();
  if (library == nullptr) return 0;
  const size_t before = faces->size();
  // Starts at 1 so that the first face gets opened; its num_faces then sets the real limit. A
  // collection of four runs indexes 0 to 3, and 64 caps what a file can claim.
  long count = 1;
  for (long index = 0; index < count && index < 64; ++index) {
    FT_Face opened = nullptr;
    // Faces appended before a failed open stay in the list and are counted in the result.
    if (FT_New_Face(library, path.c_str(), index, &opened) != 0) break;
    OpenFace held(opened);  // closed however the loop is left
    FT_Face face = held.get();
    count = face->num_faces;
    // Nameless and bitmap-only faces are passed over, but count is already updated, so the later
    // faces of the file are still read.
    if (face->family_name != nullptr && FT_IS_SCALABLE(face)) {
      auto file = std::make_shared<FaceFile>();
      file->path = path;
      file->index = index;
      file->family = FromAscii(face->family_name).substr(0, LF_FACESIZE - 1);
      file->style = FromAscii(face->style_name).substr(0, 31);
      file->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
      // The table belongs to the face and goes when it is closed, so everything needed is copied
      // out before held is destroyed.
      auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      if (os2 != nullptr && os2->version != 0xFFFFu) {
        file->weight = os2->usWeightClass;
        file->signature.fsUsb[0] = static_cast<DWORD>(os2->ulUnicodeRange1);
        file->signature.fsUsb[1] = static_cast<DWORD>(os2->ulUnicodeRange2);
        file->signature.fsUsb[2] = static_cast<DWORD>(os2->ulUnicodeRange3);
        file->signature.fsUsb[3] = static_cast<DWORD>(os2->ulUnicodeRange4);
        // The code page fields came with version 1 of the table; for version 0 fsCsb stays zero.
        if (os2->version >= 1) {
          file->signature.fsCsb[0] = static_cast<DWORD>(os2->ulCodePageRange1);
          file->signature.fsCsb[1] = static_cast<DWORD>(os2->ulCodePageRange2);
        }
      } else {
        file->weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
      }
      file->pitch_and_family = PitchAndFamily(face, os2);
      faces->push_back(std::move(file));
    }
  }
  return static_cast<int>(faces->size() - before);
}

bool IsFontFile(const std::string& name) {
  // A shorter name would make size() - 4 wrap round, and substr would throw.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // Passing a negative char to tolower is undefined, hence the cast to unsigned char first.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".ttf" || tail == ".ttc" || tail == ".otf";
}

void ScanFolder(const char16_t* device_folder, std::vector<std::shared_ptr<FaceFile>>* faces) {
  std::string folder;
  // A folder that does not map to a host path or cannot be opened adds nothing and is not an
  // error.
  if (!internal::MapDevicePath(device_folder, &folder)) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), &closedir);
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir.get())) {
    if (IsFontFile(entry->d_name)) names.push_back(entry->d_name);
  }
  dir.reset();
  // readdir gives no fixed order. Sorting keeps the face list the same from run to run, and with
  // it the family Choose falls back on, which is the first in the list.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) ReadFile(folder + "/" + name, faces);
}

// Groups each family's faces together, in the order families first appear.
void GroupFamilies(std::vector<std::shared_ptr<FaceFile>>& faces) {
  std::unordered_map<std::u16string, size_t> first;
  // emplace does not overwrite, so a family keeps the index of its first face. For families A, B,
  // A the ranks become (0,0), (1,1), (0,2), which sort to A, A, B.
  for (size_t i = 0; i < faces.size(); ++i) first.emplace(internal::Lowered(faces[i]->family), i);
  // Rank, then place in the list: equal ranks keep their order.
  std::vector<std::pair<std::pair<size_t, size_t>, std::shared_ptr<FaceFile>>> ranked;
  for (size_t i = 0; i < faces.size(); ++i)
    ranked.push_back({{first[internal::Lowered(faces[i]->family)], i}, faces[i]});
  // The second half of the rank is the face's own index, so no two ranks are equal and std::sort
  // need not be stable.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < faces.size(); ++i) faces[i] = std::move(ranked[i].second);
}

void EnsureScanned() {
  FontTable& table = Table();
  if (table.scanned) return;
  // All or nothing: a scan cut short by memory runs again on the next use.
  std::vector<std::shared_ptr<FaceFile>> faces = table.faces;
  ScanFolder(u"\\Windows", &faces);
  ScanFolder(u"\\Windows\\Fonts", &faces);
  GroupFamilies(faces);
  table.faces.swap(faces);
  // Set last, so an exception during the scan leaves it false. A scan that finds no fonts still
  // counts as done.
  table.scanned = true;
}

std::u16string FaceName(const WCHAR* name) {
  std::u16string out;
  // A name that fills the whole array has no terminator, so the length limit ends the loop as well
  // as a zero.
  for (int i = 0; i < LF_FACESIZE && name[i] != 0; ++i) out.push_back(name[i]);
  return out;
}

// The family's face nearest the request: italic first, then weight.
std::shared_ptr<FaceFile> Choose(const LOGFONTW& log) {
  EnsureScanned();
  std::vector<std::shared_ptr<FaceFile>>& faces = Table().faces;
  if (faces.empty()) return nullptr;
  std::u16string wanted = FaceName(log.lfFaceName);
  // An empty or unknown name falls back on the first family listed, so a request fails here just
  // when there are no faces at all.
  std::u16string family = faces[0]->family;
  for (const auto& face : faces) {
    if (internal::EqualsIgnoringCase(face->family, wanted)) {
      family = face->family;
      break;
    }
  }
  LONG weight = log.lfWeight == 0 ? FW_NORMAL : log.lfWeight;
  std::shared_ptr<FaceFile> best;
  int64_t best_score = INT64_MAX;
  for (const auto& face : faces) {
    if (face->family != family) continue;
    // The penalty makes slant outweigh ordinary weight differences. For upright 700, a regular 400
    // scores 300, a bold 700 scores 0 and a bold italic 700 scores 100000. The strict comparison
    // below gives a tie to the earlier face.
    int64_t score = (face->italic != (log.lfItalic != 0) ? 100000 : 0) + std::abs(face->weight - weight);
    if (score < best_score) {
      best_score = score;
      best = face;
    }
  }
  return best;
}

// Rounds 26.6 fixed point up to whole pixels: 64 gives 1 and 65 gives 2.
LONG Ceil26(FT_Pos value) { return static_cast<LONG>((value + 63) >> 6); }

// Design units at the pixel size, rounded half away from zero.
LONG RoundedDesignUnits(int64_t units, int64_t pixels, int64_t units_per_em) {
  // Doubling lets half a unit be added in whole numbers. With 1854 units at 13 pixels and 2048 per
  // em, (48204 + 2048) / 4096 gives 12. The negative branch mirrors this, since integer division
  // truncates towards zero.
  const int64_t scaled = units * pixels * 2;
  const int64_t rounded = scaled >= 0 ? (scaled + units_per_em) / (2 * units_per_em)
                                      : -((-scaled + units_per_em) / (2 * units_per_em));
  return static_cast<LONG>(std::clamp<int64_t>(rounded, INT32_MIN, INT32_MAX));
}

// Builds a font at its pixel size and enters it in the table of live objects, or returns null with
// nothing registered. Until the final release the unique_ptr closes the face on any early return
// or exception. The caller holds the GDI lock.
Font* MakeFont(const LOGFONTW& log) {
  std::shared_ptr<FaceFile> file = Choose(log);
  if (file == nullptr) return nullptr;
  auto font = std::make_unique<Font>();
  font->log = log;
  font->file = file;
  if (FT_New_Face(Library(), file->path.c_str(), file->index, &font->face) != 0) {
    font->face = nullptr;
    return nullptr;
  }
  FT_Face face = font->face;
  // Widened before negating, because the smallest LONG has no positive counterpart in 32 bits.
  int64_t pixels = log.lfHeight < 0 ? -int64_t{log.lfHeight} : int64_t{log.lfHeight};
  if (log.lfHeight > 0 && face->ascender - face->descender > 0) {
    // A positive height asks for the whole cell, so it is scaled down to the em: 16 with ascender
    // 1854, descender -434 and 2048 per em gives 32768 / 2288 = 14. A negative height already is
    // the em, so -13 means 13.
    pixels = pixels * face->units_per_EM / (face->ascender - face->descender);
  }
  if (pixels == 0) pixels = 12;
  pixels = std::clamp<int64_t>(pixels, 1, 2048);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) return nullptr;
  // Default, draft, proof and non-antialiased qualities fall outside this range and get one-bit
  // glyphs.
  font->grey = log.lfQuality >= ANTIALIASED_QUALITY && log.lfQuality <= CLEARTYPE_COMPAT_QUALITY;
  TEXTMETRICW& m = font->metrics;
  // Ascent and descent are each the design's rounded to whole pixels, as
  // the device's rasterizer reports them; only a face without outlines
  // takes its strike's.
  if (FT_IS_SCALABLE(face) && face->units_per_EM != 0) {
    m.tmAscent = RoundedDesignUnits(face->ascender, pixels, face->units_per_EM);
    // FreeType's descender is negative below the baseline, while tmDescent counts downwards as
    // positive.
    m.tmDescent = RoundedDesignUnits(-face->descender, pixels, face->units_per_EM);
  } else {
    m.tmAscent = Ceil26(face->size->metrics.ascender);
    m.tmDescent = Ceil26(-face->size->metrics.descender);
  }
  m.tmHeight = m.tmAscent + m.tmDescent;
  // What the cell has beyond the em. At 13 pixels, ascent 12 and descent 3 make a height of 15 and
  // a leading of 2; a cell smaller than the em gives 0.
  m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - static_cast<LONG>(pixels));
  m.tmMaxCharWidth = Ceil26(face->size->metrics.max_advance);
  auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The table's average is in design units and is scaled to pixels with rounding. Without the
  // table, half the widest advance stands in for it.
  m.tmAveCharWidth = os2 != nullptr && face->units_per_EM != 0
                         ? static_cast<LONG>((int64_t{os2->xAvgCharWidth} * pixels + face->units_per_EM / 2) /
                                             face->units_per_EM)
                         : m.tmMaxCharWidth / 2;
  m.tmWeight = file->weight;
  m.tmItalic = file->italic ? 1 : 0;
  m.tmPitchAndFamily = file->pitch_and_family;
  // Echoes the character set requested; it is not derived from the face.
  m.tmCharSet = log.lfCharSet;
  m.tmDigitizedAspectX = m.tmDigitizedAspectY = 96;
  m.tmFirstChar = 0x20;
  m.tmLastChar = 0xFFFC;
  m.tmDefaultChar = 0x1F;
  m.tmBreakChar = 0x20;
  font->stock = false;
  // Registered before release, so that if this throws the unique_ptr still frees the font.
  gdi::Register(font.get());
  return font.release();
}

Font* FontOf(gdi::Context& context) {
  // Null when nothing is selected and no system font can be made, so callers check. The cast below
  // relies on context.font holding nothing but a Font.
  gdi::Object* object = context.font != nullptr ? context.font : gdi::SystemFont();
  return static_cast<Font*>(object);
}

char32_t CodeAt(const char16_t* text, UINT count, UINT i) {
  char16_t unit = text[i];
  // Checking i + 1 against count keeps a high half at the end of the text from reading past it.
  // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; an unpaired half is returned as it is.
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return unit;
}

// The unit's unhinted advance in 1/64 px: text is measured as the sum of
// these, rounded once, so widths do not drift by a rounding a glyph. A
// pair's second half adds nothing.
int64_t Advance(Font& font, const char16_t* text, UINT count, UINT i) {
  if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) return 0;
  const char32_t code = CodeAt(text, count, i);
  auto found = font.advances.find(code);
  if (found != font.advances.end()) return found->second;
  int64_t advance = 0;
  FT_UInt glyph = FT_Get_Char_Index(font.face, code);
  // An unmapped character has glyph index 0, the face's missing-glyph shape, and is measured by
  // it. A failed load leaves the advance at 0, and that is cached too. A linear advance of 7.5
  // pixels, 491520, becomes 480.
  if (FT_Load_Glyph(font.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    // Linear advances are 16.16.
    advance = (font.face->glyph->linearHoriAdvance + 512) >> 10;
  }
  font.advances.emplace(code, advance);
  return advance;
}

// Whole pixels of a 1/64 px sum, halves up.
int64_t Pixels26(int64_t sum) { return (sum + 32) >> 6; }

uint32_t RgbOf(COLORREF colour) {
  // COLORREF has red in the low byte, so red and blue change places: 0x000000FF becomes
  // 0x00FF0000.
  return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// Blends the glyph's coverage with its top left at (left, top) in the
// colour, inside the area.
// Over black each coverage level of one colour gives one pixel value, made
// once a level for a whole string.
// Kept from string to string under the GDI lock while the colour and the
// target's layout stay the same.
struct OverBlack {
  uint32_t raw[256];
  // Marks which entries of raw hold a value for the current colour and layout; the rest of raw is
  // not to be read.
  bool known[256] = {};
  uint32_t rgb = 0;
  gdi::Layout layout;

  void Use(uint32_t colour, const gdi::Layout& target) {
    // The initial fields describe black on the default layout, so a first call with those returns
    // here, correctly, with no level known.
    if (colour == rgb && target == layout) return;
    rgb = colour;
    layout = target;
    std::fill(std::begin(known), std::end(known), false);
  }
};

// The target's channel places, found once a string rather than once a
// pixel; the conversions give what gdi::RawToRgb and gdi::RgbToRaw give.
struct Channels {
  explicit Channels(const gdi::Layout& layout) {
    for (int c = 0; c < 3; ++c) {
      mask[c] = layout.mask[c];
      // An empty mask leaves shift and width at 0 and is skipped by both conversions; shifting by
      // the 32 that countr_zero gives for it would be undefined.
      if (mask[c] == 0) continue;
      // For a mask of 0xF800 the shift is 11 and the width 5.
      shift[c] = std::countr_zero(mask[c]);
      width[c] = std::countr_one(mask[c] >> shift[c]);
    }
  }
  uint32_t ToRgb(uint32_t raw) const {
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
      if (mask[c] == 0) continue;
      uint32_t wide = ((raw & mask[c]) >> shift[c]) << (8 - width[c]);
      // Copies the top bits into the empty low ones, doubling the filled length each time. Five
      // bits 10110 become 10110000, then 10110101; a single set bit goes 0x80, 0xC0, 0xF0, 0xFF.
      // Widths above 8 would make the shift before this negative.
      for (int step = width[c]; step < 8; step *= 2) wide |= wide >> step;
      rgb |= (wide & 0xFFu) << (16 - 8 * c);
    }
    return rgb;
  }
  uint32_t ToRaw(uint32_t rgb) const {
    uint32_t raw = 0;
    for (int c = 0; c < 3; ++c) {
      if (mask[c] == 0) continue;
      const uint32_t channel = (rgb >> (16 - 8 * c)) & 0xFFu;
      // Undoes the widening in ToRgb: 0xB5 >> 3 is 10110 again, so a channel that is not blended
      // keeps its value through the round trip.
      raw |= ((channel >> (8 - width[c])) << shift[c]) & mask[c];
    }
    return raw;
  }
  uint32_t mask[3] = {};
  int shift[3] = {};
  int width[3] = {};
};

// The pixel size is a template parameter so that the copies in the inner loop have a constant
// length. The part must already lie within both the glyph and the surface, as nothing here checks
// bounds.
template <int BYTES>
void BlendRows(gdi::Bitmap& target, const RECT& part, const Glyph& coverage, int64_t left,
               int64_t top, uint32_t rgb, const Channels& channels, OverBlack& over_black) {
  auto mix = [&](uint32_t old, uint32_t a) {
    uint32_t mixed_rgb = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      int d = static_cast<int>((old >> shift) & 0xFFu);
      int s = static_cast<int>((rgb >> shift) & 0xFFu);
      // Moves each channel from the old value towards the text colour by a / 255. From 0 to 255 at
      // level 128 this is (32640 + 127) / 255 = 128.
      int mixed = d + ((s - d) * static_cast<int>(a) + 127) / 255;
      mixed_rgb |= static_cast<uint32_t>(mixed) << shift;
    }
    return channels.ToRaw(mixed_rgb);
  };
  for (LONG y = part.top; y < part.bottom; ++y) {
    // A clipped part can begin inside the glyph, so rows and columns are counted from the glyph's
    // own corner, not from the part's.
    const uint8_t* row = coverage.coverage.data() + static_cast<int64_t>(y - top) * coverage.width;
    uint8_t* line = target.Row(y);
    for (LONG x = part.left; x < part.right; ++x) {
      const uint32_t a = row[x - left];
      uint8_t* pixel = line + static_cast<size_t>(x) * BYTES;
      // Cleared first because a 2 or 3 byte copy leaves the upper bytes alone, and they would
      // spoil the test for black.
      uint32_t raw = 0;
      std::memcpy(&raw, pixel, BYTES);
      // Black below, the common case, or full coverage: the same value for
      // every pixel of that level (level 0 over black is black).
      if (raw == 0 || a == 255) {
        // Full coverage is mixed from 0 whatever lies below, which gives the colour exactly, as (s
        // * 255 + 127) / 255 is s. Level 0 over a pixel that is not black takes neither branch and
        // writes the pixel back unchanged.
        if (!over_black.known[a]) over_black.raw[a] = mix(0, a), over_black.known[a] = true;
        raw = over_black.raw[a];
      } else if (a != 0) {
        raw = mix(channels.ToRgb(raw), a);
      }
      std::memcpy(pixel, &raw, BYTES);
    }
  }
}

void Blend(gdi::Bitmap& target, const std::vector<RECT>& area, const Glyph& coverage, int64_t left,
           int64_t top, uint32_t rgb, const Channels& channels, OverBlack& over_black) {
  // Clamping keeps a glyph far off the surface from wrapping round into view. The unclamped left
  // and top still go to BlendRows, where they index the coverage.
  RECT glyph{static_cast<LONG>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)),
             static_cast<LONG>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)),
             static_cast<LONG>(std::clamp<int64_t>(left + coverage.width, INT32_MIN, INT32_MAX)),
             static_cast<LONG>(std::clamp<int64_t>(top + coverage.rows, INT32_MIN, INT32_MAX))};
  // Copied by value, since Intersect shrinks its first argument and the area is used again for the
  // next glyph.
  for (RECT part : area) {
    if (!Intersect(part, glyph)) continue;
    // The depth is one of the three a bitmap can have.
    switch (target.layout.bits) {
      case 16:
        BlendRows<2>(target, part, coverage, left, top, rgb, channels, over_black);
        break;
      case 24:
        BlendRows<3>(target, part, coverage, left, top, rgb, channels, over_black);
        break;
      default:
        BlendRows<4>(target, part, coverage, left, top, rgb, channels, over_black);
        break;
    }
  }
}

// The glyph's coverage, rendered on first use; kept unless it is large.
const Glyph* Render(Font& font, FT_UInt index, Glyph* scratch) {
  auto found = font.glyphs.find(index);
  if (found != font.glyphs.end()) return found->second.ok ? &found->second : nullptr;
  // Hinting stays on for the shapes, although Advance measures without it. FT_LOAD_NO_BITMAP
  // passes over embedded bitmaps so that outlines are rendered at any size.
  FT_Int32 load = FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | (font.grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  Glyph glyph;
  if (FT_Load_Glyph(font.face, index, load) == 0) {
    ++g_rasterizer_calls;
    const FT_GlyphSlot slot = font.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // A space has no pixels: the coverage is empty but ok becomes true, and Blend then finds no
    // overlap to draw.
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows));
    for (int y = 0; y < glyph.rows; ++y) {
      // Rows are pitch bytes apart, which can be more than the width needs, so the copy steps by
      // pitch.
      const unsigned char* row = bitmap.buffer + static_cast<int64_t>(y) * bitmap.pitch;
      for (int x = 0; x < glyph.width; ++x) {
        // One-bit rows hold the leftmost pixel in the highest bit: x = 10 is bit 5 of byte 1. A
        // set bit becomes 255, so both modes blend the same way.
        glyph.coverage[static_cast<size_t>(y) * glyph.width + x] =
            mono ? static_cast<uint8_t>(((row[x >> 3] >> (7 - (x & 7))) & 1u) * 255u) : row[x];
      }
    }
    glyph.ok = true;
  }
  // A failed glyph has no coverage, so it passes this test and its failure is kept in the map.
  if (glyph.coverage.size() > MAX_KEPT_GLYPH_BYTES) {
    *scratch = std::move(glyph);
    return scratch->ok ? scratch : nullptr;
  }
  Glyph& kept = font.glyphs.emplace(index, std::move(glyph)).first->second;
  return kept.ok ? &kept : nullptr;
}

void Fill(gdi::Bitmap& target, const std::vector<RECT>& area, RECT box, uint32_t rgb) {
  // Converted once for the whole fill, as the pixels are overwritten rather than blended.
  uint32_t raw = gdi::RgbToRaw(rgb, target.layout);
  int bytes = target.layout.bits / 8;
  for (RECT part : area) {
    if (!Intersect(part, box)) continue;
    for (LONG y = part.top; y < part.bottom; ++y) {
      uint8_t* line = target.Row(y);
      for (LONG x = part.left; x < part.right; ++x) {
        gdi::WriteRaw(line + static_cast<size_t>(x) * static_cast<size_t>(bytes), target.layout.bits, raw);
      }
    }
  }
}

}  // namespace

namespace gdi {

Object* SystemFont() {
  FontTable& table = Table();
  if (table.system_font == nullptr) {
    LOGFONTW log{};
    // An em of 13 pixels. The face name is left empty, so Choose takes the first family listed.
    log.lfHeight = -13;
    log.lfWeight = FW_NORMAL;
    log.lfQuality = CLEARTYPE_QUALITY;
    Font* font = MakeFont(log);
    if (font == nullptr) return nullptr;
    font->stock = true;
    // Counted separately so that the live count can be told apart from fonts callers made.
    ++StockCount();
    table.system_font = font;
  }
  return table.system_font;
}

// Faces are read again on next use; the system font stays while a context may hold it.
void ResetFonts() {
  FontTable& table = Table();
  // Fonts already made are unaffected, since they hold their own FaceFile and FT_Face. Faces added
  // through AddFontResourceW leave the list too, and the folder scan does not look for them
  // elsewhere.
  table.faces.clear();
  table.scanned = false;
  g_rasterizer_calls = 0;
}

}  // namespace gdi

int StandIn::RasterizerCalls() { return g_rasterizer_calls; }

int AddFontResourceW(LPCWSTR path) noexcept {
  if (path == nullptr) return 0;
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded(0, [&] {
    std::string host;
    if (!internal::MapDevicePath(path, &host)) return 0;
    // Scanning first puts the installed faces ahead of the added ones, so an added file does not
    // become the fallback family when others are installed.
    EnsureScanned();
    std::vector<std::shared_ptr<FaceFile>> faces = Table().faces;
    int added = ReadFile(host, &faces);
    GroupFamilies(faces);
    Table().faces.swap(faces);
    return added;
  });
}

int EnumFontFamiliesExW(HDC dc, const LOGFONTW* filter, FONTENUMPROCW callback, LPARAM parameter, DWORD) noexcept {
  if (callback == nullptr || filter == nullptr) return 0;
  // Holds copies, so the callbacks can run after the lock is released and the face list may change
  // meanwhile.
  std::vector<std::pair<ENUMLOGFONTEXW, NEWTEXTMETRICEXW>> found;
  {
    std::lock_guard<std::mutex> guard(gdi::Lock());
    if (gdi::FindContext(dc) == nullptr) return 0;
    bool ok = internal::Guarded(false, [&] {
      EnsureScanned();
      std::u16string wanted = FaceName(filter->lfFaceName);
      for (const auto& face : Table().faces) {
        // An empty name lists all faces; otherwise the family must match, ignoring case.
        if (!wanted.empty() && !internal::EqualsIgnoringCase(face->family, wanted)) continue;
        ENUMLOGFONTEXW font{};
        NEWTEXTMETRICEXW metrics{};
        LOGFONTW& log = font.elfLogFont;
        log.lfWeight = face->weight;
        log.lfItalic = face->italic ? 1 : 0;
        log.lfCharSet = ANSI_CHARSET;
        log.lfPitchAndFamily = face->pitch_and_family;
        std::copy(face->family.begin(), face->family.end(), log.lfFaceName);
        std::u16string full = face->family + u" " + face->style;
        // At most 63 units are copied into the zeroed field, which leaves room for the terminator.
        std::copy_n(full.begin(), std::min<size_t>(full.size(), 63), font.elfFullName);
        std::copy(face->style.begin(), face->style.end(), font.elfStyle);
        metrics.ntmTm.tm.tmWeight = face->weight;
        metrics.ntmTm.tm.tmItalic = log.lfItalic;
        metrics.ntmTm.tm.tmPitchAndFamily = face->pitch_and_family;
        metrics.ntmFontSig = face->signature;
        found.emplace_back(font, metrics);
      }
      return true;
    });
    if (!ok) return 0;
  }
  // Called without the lock: the callback may draw.
  int answer = 0;
  for (const auto& [font, metrics] : found) {
    answer = callback(&font, &metrics, TRUETYPE_FONTTYPE, parameter);
    // Zero from the callback ends the listing. The function returns the last answer, or 0 when no
    // face matched.
    if (answer == 0) break;
  }
  return answer;
}

HFONT CreateFontIndirectW(const LOGFONTW* log) noexcept {
  if (log == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (internal::FaultFires(Fault::FONT_CREATE)) return nullptr;
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded<HFONT>(nullptr, [&] {
    // The handle carries the Object address, and a null from MakeFont becomes a null handle.
    return reinterpret_cast<HFONT>(static_cast<gdi::Object*>(MakeFont(*log)));
  });
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  gdi::Context* context = gdi::FindContext(dc);
  if (context == nullptr || metrics == nullptr) return FALSE;
  return internal::Guarded(FALSE, [&] {
    // May create the system font on the spot, which allocates, so it sits inside the guarded call.
    Font* font = FontOf(*context);
    if (font == nullptr) return FALSE;
    *metrics = font->metrics;
    return TRUE;
  });
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, int* fit, int* positions,
                           SIZE* size) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  gdi::Context* context = gdi::FindContext(dc);
  if (context == nullptr || count < 0 || (text == nullptr && count > 0)) return FALSE;
  return internal::Guarded(FALSE, [&] {
    Font* font = FontOf(*context);
    if (font == nullptr) return FALSE;
    int64_t sum = 0;
    int64_t extent = 0;
    int fitting = 0;
    for (int i = 0; i < count; ++i) {
      // Both terms are in 1/64 pixel, hence the 64. ExtTextOutW adds up the same way, so measured
      // and drawn positions agree.
      sum += Advance(*font, text, static_cast<UINT>(count), static_cast<UINT>(i)) +
             int64_t{context->character_extra} * 64;
      // Rounds the running sum, not the single advance. Three advances of 480 give positions 8, 15
      // and 23, where rounding them one by one would end at 24.
      extent = Pixels26(sum);
      if (positions != nullptr) positions[i] = static_cast<int>(std::clamp<int64_t>(extent, INT32_MIN, INT32_MAX));
      // The loop goes on past max_extent, because positions and size cover the whole string.
      if (extent <= max_extent) fitting = i + 1;
    }
    if (fit != nullptr) *fit = fitting;
    if (size != nullptr) {
      size->cx = static_cast<LONG>(std::clamp<int64_t>(extent, INT32_MIN, INT32_MAX));
      size->cy = font->metrics.tmHeight;
    }
    return TRUE;
  });
}

int SetTextCharacterExtra(HDC dc, int extra) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  gdi::Context* context = gdi::FindContext(dc);
  // Zero is an ordinary earlier value, so failure needs a result of its own.
  if (context == nullptr) return static_cast<int>(0x80000000u);
  int previous = context->character_extra;
  context->character_extra = extra;
  return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  gdi::Context* context = gdi::FindContext(dc);
  if (context == nullptr) return CLR_INVALID;
  COLORREF previous = context->text_colour;
  context->text_colour = colour & 0x00FFFFFFu;
  return previous;
}

int SetBkMode(HDC dc, int mode) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  gdi::Context* context = gdi::FindContext(dc);
  // Both modes are nonzero, so 0 can report failure.
  if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = context->background_mode;
  context->background_mode = mode;
  return previous;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int* spacing) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  gdi::Context* context = gdi::FindContext(dc);
  if (context == nullptr || context->bitmap == nullptr || (text == nullptr && count > 0)) return FALSE;
  return internal::Guarded(FALSE, [&] {
    Font* font = FontOf(*context);
    if (font == nullptr) return FALSE;
    gdi::Bitmap& target = *context->bitmap;
    std::vector<RECT> area = gdi::DrawableArea(*context);
    // Done before any text is considered, so a call with no text and ETO_OPAQUE works as a plain
    // rectangle fill.
    if (rect != nullptr && (options & ETO_OPAQUE) != 0) Fill(target, area, *rect, RgbOf(context->background));
    if (rect != nullptr && (options & ETO_CLIPPED) != 0) {
      area = gdi::Combine(area, std::vector<RECT>{*rect}, RGN_AND);
    }
    std::vector<int64_t> pens(count);
    int64_t pen = x;
    int64_t sum = 0;
    for (UINT i = 0; i < count; ++i) {
      pens[i] = pen;
      if (spacing != nullptr) {
        // Distances given by the caller replace both the font's advances and the context's extra
        // spacing.
        pen += spacing[i];
      } else {
        sum += Advance(*font, text, count, i) + int64_t{context->character_extra} * 64;
        pen = x + Pixels26(sum);
      }
    }
    // The pens are worked out first because the final one gives the cell's right edge. The whole
    // background is filled before any glyph is drawn, so a glyph that overhangs its neighbour is
    // not cut off. A fill requested by ETO_OPAQUE takes this one's place.
    if (context->background_mode == OPAQUE && (options & ETO_OPAQUE) == 0 && count > 0) {
      RECT cell{x, y, static_cast<LONG>(std::clamp<int64_t>(pen, INT32_MIN, INT32_MAX)),
                static_cast<LONG>(std::min<int64_t>(int64_t{y} + font->metrics.tmHeight, INT32_MAX))};
      Fill(target, area, cell, RgbOf(context->background));
    }
    // y is the top of the cell, so the baseline lies tmAscent below it. With y 10, ascent 12 and a
    // glyph top of 9, the glyph starts at row 22 - 9 = 13.
    int64_t baseline = int64_t{y} + font->metrics.tmAscent;
    uint32_t rgb = RgbOf(context->text_colour);
    Glyph scratch;
    static OverBlack over_black;
    // Has to come before blending, or levels cached for another colour or layout would be drawn.
    // The static is shared between calls and relies on the lock held here.
    over_black.Use(rgb, target.layout);
    const Channels channels(target.layout);
    for (UINT i = 0; i < count; ++i) {
      // The first half of a pair already drew the whole character.
      if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) continue;
      const Glyph* glyph = Render(*font, FT_Get_Char_Index(font->face, CodeAt(text, count, i)), &scratch);
      // The pens are fixed by now, so a glyph that cannot be rendered leaves a gap and does not
      // shift the rest.
      if (glyph == nullptr) continue;
      Blend(target, area, *glyph, pens[i] + glyph->left, baseline - glyph->top, rgb, channels,
            over_black);
    }
    // Reports the bounds of the whole drawable area, after ETO_CLIPPED has narrowed it, rather
    // than the extent of the text.
    gdi::AfterDraw(*context, gdi::Bounds(area));
    return TRUE;
  });
}

}  // namespace wince
