/*
 * Serves a fixed table of font faces through the maker that FontManager::SetMaker registers.
 * Install stores a plan in g_plan and registers MakeManager, which copies that plan into each
 * manager it makes, so a later Install leaves existing managers as they are. A manager lists
 * nothing until Init succeeds; from then until Reset, GetFontInfo answers with records built by
 * Face. Box fonts are counted in a file-wide counter while they live.
 */
#include "core/style/testing/fixed_font_manager.h"

#include <string_view>

namespace {

FixedFontManager::Plan g_plan;

struct FaceRow {
  const char16_t* name;
  int32_t family_class;
  bool fixed_pitch;
  bool hidden;
  std::initializer_list<int> blocks;
  int32_t support;     // the script variant it supports, or -1
  int32_t preference;  // the script variant it is preferred for, or -1
};

// Blocks in the font signature's numbering: 0 Basic Latin, 1 Latin-1, 2
// Latin Extended-A, 9 Cyrillic, 26 Georgian, 31 General Punctuation, 48 CJK
// Symbols, 49 Hiragana, 50 Katakana, 55 CJK Compatibility, 56 Hangul, 59
// CJK Unified Ideographs.
const FaceRow ROWS[] = {
    {u"Marlett",
     FontInfo::FAMILY_OTHER,
     false,
     true,
     {0, 1, 9, 26, 31, 48, 49, 50, 55, 56, 59},
     -1,
     -1},
    {u"Tahoma", FontInfo::FAMILY_SANS_SERIF, false, false, {0, 1, 2, 9, 31}, 5, -1},
    {u"Courier New", FontInfo::FAMILY_OTHER, true, false, {0, 1, 2, 9}, 5, -1},
    {u"Times New Roman", FontInfo::FAMILY_SERIF, false, false, {0, 1, 2, 9, 31}, 5, -1},
    {u"Comic", FontInfo::FAMILY_OTHER, false, false, {0, 1}, -1, -1},
    {u"Impact", FontInfo::FAMILY_SANS_SERIF, false, false, {0, 1}, -1, -1},
    {u"MS Gothic", FontInfo::FAMILY_OTHER, true, false, {0, 31, 48, 49, 50, 59}, 3, -1},
    {u"SimSun", FontInfo::FAMILY_SERIF, false, false, {0, 48, 59}, 1, 1},
    {u"MingLiU", FontInfo::FAMILY_SERIF, false, false, {0, 48, 59}, 2, -1},
    {u"Gulim", FontInfo::FAMILY_SANS_SERIF, false, false, {0, 48, 56, 59}, 4, -1},
    {u"Mtavruli", FontInfo::FAMILY_SANS_SERIF, false, false, {26}, -1, -1},
    {u"SERIF", FontInfo::FAMILY_SERIF, false, false, {0}, -1, -1},
};
constexpr int32_t ROW_COUNT = sizeof(ROWS) / sizeof(ROWS[0]);

Status MakeManager(Own<FontManager>* out) {
  *out = MakeOwn<FixedFontManager>(g_plan);
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

}  // namespace

void FixedFontManager::Install(const Plan& plan) {
  g_plan = plan;
  FontManager::SetMaker(&MakeManager);
}

void FixedFontManager::Install() { Install(Plan()); }

void FixedFontManager::Uninstall() {
  g_plan = Plan();
  FontManager::SetMaker(nullptr);
}

// Needs a number of zero or more. The plan is not consulted, so a face that GetFontInfo refuses
// still has its record here.
FontInfo FixedFontManager::Face(int32_t number) {
  FontInfo info;
  info.font_number = number;
  // Filled without allocating: the registry's memory sweeps reach here.
  std::u16string_view name;
  char16_t filler[] = u"Filler Face ??";
  if (number < ROW_COUNT) {
    const FaceRow& row = ROWS[number];
    name = row.name;
    info.family_class = row.family_class;
    info.fixed_pitch = row.fixed_pitch;
    info.hidden = row.hidden;
    // Block 59 becomes bit 27 of word 1, as 59 = 32 + 27.
    for (int block : row.blocks) info.ranges[block / 32] |= 1u << (block % 32);
    if (row.support >= 0) info.script_support[row.support] = true;
    if (row.preference >= 0) info.script_preference[row.preference] = true;
  } else {
    // Number 12, the first past the table, becomes "Filler Face Am" and number 59 "Filler Face
    // Ch".
    filler[12] = static_cast<char16_t>(u'A' + number / 26);
    filler[13] = static_cast<char16_t>(u'a' + number % 26);
    name = filler;
    info.family_class = FontInfo::FAMILY_SANS_SERIF;
    info.ranges[0] = 1;
  }
  // copy writes no terminator, so one unit of the capacity is kept out of its reach.
  name.copy(info.name, FontInfo::NAME_CAPACITY - 1);
  info.regular = info.bold = true;
  info.weights = (1u << 4) | (1u << 7);
  return info;
}

namespace {
int32_t g_live_box_fonts = 0;
}  // namespace

FixedFontManager::BoxFont::BoxFont(const uni_char* face_name, int32_t pixel_size,
                                   int32_t font_weight, bool font_italic)
    : size(pixel_size), weight(font_weight), italic(font_italic) {
  // Stops after 15 units, so the zeroed sixteenth ends the name; a null name leaves it empty.
  for (int32_t i = 0; face_name && face_name[i] && i < 15; ++i) face[i] = face_name[i];
  ++g_live_box_fonts;
}

FixedFontManager::BoxFont::~BoxFont() { --g_live_box_fonts; }

int32_t FixedFontManager::LiveBoxFonts() { return g_live_box_fonts; }

Own<CoreFont> FixedFontManager::CreateFont(const uni_char* face, int32_t pixel_size, int32_t weight,
                                           bool italic, bool probe) {
  // A probe gets null even when the plan makes fonts. The face name is not looked up in the table.
  if (!plan_.make_fonts || probe || !face) return nullptr;
  return MakeOwn<BoxFont>(face, pixel_size, weight, italic);
}

Status FixedFontManager::GetFontInfo(int32_t number, FontInfo* info) {
  // The default failing_record of -1 matches no face, because negative numbers are refused before
  // it is compared.
  if (!listed_ || number < 0 || number >= plan_.face_count || number == plan_.failing_record)
    return STATUS_ERROR;
  *info = Face(number);
  return STATUS_OK;
}

Status FixedFontManager::Init() {
  // A planned failure leaves listed_ false, so the face count stays 0. A second Init without a
  // Reset in between fails too.
  if (plan_.init_status.IsError()) return plan_.init_status;
  if (listed_) return STATUS_ERROR;
  listed_ = true;
  return STATUS_OK;
}

Status FixedFontManager::Reset() {
  if (!listed_) return STATUS_ERROR;
  listed_ = false;
  return STATUS_OK;
}

const uni_char* FixedFontManager::GetGenericFont(int32_t family) {
  switch (family) {
    case GENERIC_SERIF:
      return u"Times New Roman";
    case GENERIC_CURSIVE:
      return u"Comic";
    case GENERIC_FANTASY:
      return u"Impact";
    case GENERIC_MONOSPACE:
      return u"Courier New";
    default:
      return u"Tahoma";
  }
}

// The names are dropped; GetGenericFont goes on answering its fixed ones.
Status FixedFontManager::SetGenericFonts(const FontGenericNames&) { return STATUS_OK; }
