// The font face registry as the program starts it: over the device's font
// engine and the DejaVu fixture, with what each face offers checked against
// fontTools reading the same files.
#include <gtest/gtest.h>
#include <wince/testing/device_fixture.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/core_composition.h"
#include "app/core_startup.h"
#include "core/base/module/core.h"
#include "core/modules/module_slots.h"
#include "core/port/font_engine.h"
#include "core/style/fonts/font_face_list.h"
#include "core/style/fonts/fonts_module.h"
#include "platforms/winmob/port/fonts/gdi_font_manager.h"

namespace {

// What fontTools reads in the fixture's files.
struct FamilyFacts {
  std::set<int> blocks;           // OS/2 Unicode range bits, over all files
  std::set<int> weights;          // usWeightClass / 100
  std::set<int> upright, italic;  // weights of the upright and italic files
};
struct BlockFacts {
  int block = -1;
  int first = -1, last = -1;
};
struct FontToolsFacts {
  std::map<std::u16string, FamilyFacts> families;
  std::map<int, BlockFacts> blocks;  // by character
};

constexpr const char* FONTTOOLS_SCRIPT = R"(import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.O_S_2f_2 import OS2_UNICODE_RANGES, intersectUnicodeRanges
files, chars = sys.argv[1].split(','), [int(c) for c in sys.argv[2].split(',')]
for p in files:
    f = TTFont(p); o = f['OS/2']
    bits = o.ulUnicodeRange1 | o.ulUnicodeRange2 << 32 | o.ulUnicodeRange3 << 64 | o.ulUnicodeRange4 << 96
    print('F|%s|%d|%d|%s' % (f['name'].getDebugName(1), o.usWeightClass, o.fsSelection & 1,
          ' '.join(str(b) for b in range(128) if bits >> b & 1)))
for c in chars:
    for b in intersectUnicodeRanges([c]):
        for name, (first, last) in OS2_UNICODE_RANGES[b]:
            if first <= c <= last:
                print('B|%d|%d|%d|%d' % (c, b, first, last))
)";

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class PlatformFontsTest : public wince::DeviceFixture {
 protected:
  void TearDown() override {
    if (Core::Exists()) {
      g_core.DestroyModules();
      FontEngine::Destroy();
      Core::Delete();
    }
    GdiFontManager::SetSettingsHook(nullptr);
    wince::DeviceFixture::TearDown();
  }

  // The program's start-up with the engine made between installing the
  // modules and starting them, as the embedding layer does.
  Status Start() {
    std::ifstream in(NIMBO_SOURCE_DIR "/data/english.lng", std::ios::binary);
    std::stringstream language;
    language << in.rdbuf();
    WriteHostFile("Application Data/Nimbo 1.0/locale/english.lng", language.str());
    InstallFonts();
    RETURN_IF_ERROR(Core::Create());
    RETURN_IF_ERROR(InstallCoreModules());
    RETURN_IF_ERROR(FontEngine::Create());
    RETURN_IF_ERROR(startup_.BuildFolders());
    RETURN_IF_ERROR(startup_.ChooseLanguage());
    RETURN_IF_ERROR(startup_.OpenPreferences());
    return startup_.InitCore();
  }

  FontToolsFacts ReadFacts(const std::u16string& characters) {
    WriteHostFile("facts.py", FONTTOOLS_SCRIPT);
    std::string files, chars;
    for (const char* name : wince::kDejaVuFiles)
      files += (files.empty() ? "" : ",") + std::string(wince::kDejaVuFolder) + name;
    for (char16_t c : characters) chars += (chars.empty() ? "" : ",") + std::to_string(int(c));
    const std::string command = "/usr/bin/python3 " + root_ + "/facts.py " + files + " " + chars;
    FontToolsFacts facts;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return facts;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
      std::stringstream line(buffer);
      std::string kind, field;
      std::getline(line, kind, '|');
      if (kind == "F") {
        std::string name, weight, italic, bits;
        std::getline(line, name, '|');
        std::getline(line, weight, '|');
        std::getline(line, italic, '|');
        std::getline(line, bits);
        FamilyFacts& family = facts.families[Wide(name)];
        std::stringstream list(bits);
        for (int bit; list >> bit;) family.blocks.insert(bit);
        const int w = std::stoi(weight) / 100;
        family.weights.insert(w);
        (italic == "1" ? family.italic : family.upright).insert(w);
      } else if (kind == "B") {
        int values[4] = {};
        for (int& value : values) {
          std::getline(line, field, '|');
          value = std::stoi(field);
        }
        facts.blocks[values[0]] = BlockFacts{values[1], values[2], values[3]};
      }
    }
    EXPECT_EQ(pclose(pipe), 0) << "fontTools (python3-fonttools) must read the fixture";
    return facts;
  }

  CoreStartup startup_;
};

// The embedding instance's face settings: no cursive or fantasy face, and a
// cursive face that is not installed.
bool DejaVuSettings(FontGenericNames* out) {
  out->serif = "DejaVu Serif";
  out->sans_serif = "DejaVu Sans";
  out->monospace = "DejaVu Sans Mono";
  out->cursive = "Comic Sans MS";
  out->default_face = "DejaVu Sans";
  return true;
}

TEST_F(PlatformFontsTest, TheRegistryStartsOverTheDevicesFacesAndAnswersWhatTheyOffer) {
  GdiFontManager::SetSettingsHook(&DejaVuSettings);
  ASSERT_EQ(Start(), STATUS_OK);
  ASSERT_NE(FontEngine::Engine(), nullptr);
  ASSERT_NE(FontsModule::Active(), nullptr);
  FontFaceRegistry* registry = FontsModule::Active()->Registry();
  ASSERT_NE(registry, nullptr) << "the registry starts with the device's faces";

  const std::u16string characters = u"A\u0416\u05D0\u0627\u6C34";
  const FontToolsFacts facts = ReadFacts(characters);
  ASSERT_EQ(facts.families.size(), 3u);
  ASSERT_EQ(facts.blocks.size(), characters.size());

  // Every family once, numbered in list order, found by name in any case.
  const int32_t count = registry->FaceCount();
  ASSERT_EQ(count, static_cast<int32_t>(facts.families.size()));
  std::map<std::u16string, int32_t> number;
  for (int32_t i = 0; i < count; ++i) {
    const FontInfo* face = registry->GetFontInfo(i);
    ASSERT_NE(face, nullptr);
    const std::u16string name = face->name;
    ASSERT_TRUE(facts.families.count(name)) << Narrow(name);
    EXPECT_TRUE(number.emplace(name, i).second) << Narrow(name);
    EXPECT_EQ(face->font_number, i);
    EXPECT_EQ(registry->GetFaceName(i), face->name);
    EXPECT_TRUE(registry->IsFaceAvailable(i));
    EXPECT_EQ(registry->GetFontNumber(name), i);
    std::u16string upper = name;
    for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? c - 32 : c;
    EXPECT_EQ(registry->GetFontNumber(upper), i);
    EXPECT_EQ(registry->GetFontNumberByName(name), i);

    // Styles and weights as the files give them; a family without italic
    // files shows its upright ones slanted.
    const FamilyFacts& family = facts.families.at(name);
    const bool slanted_files = !family.italic.empty();
    EXPECT_EQ(face->regular, family.upright.count(4) == 1) << Narrow(name);
    EXPECT_EQ(face->bold, family.upright.count(7) == 1) << Narrow(name);
    EXPECT_EQ(face->italic, (slanted_files ? family.italic : family.upright).count(4) == 1)
        << Narrow(name);
    EXPECT_EQ(face->bold_italic, (slanted_files ? family.italic : family.upright).count(7) == 1)
        << Narrow(name);
    for (int32_t w = 1; w <= 9; ++w) {
      EXPECT_EQ(FontFaceList::HasWeight(*face, w), family.weights.count(w) == 1)
          << Narrow(name) << " weight " << w;
      // The next weight the face has, or the same one.
      int32_t bolder = w, lighter = w;
      for (int32_t x = 9; x > w; --x)
        if (family.weights.count(x)) bolder = x;
      for (int32_t x = 1; x < w; ++x)
        if (family.weights.count(x)) lighter = x;
      EXPECT_EQ(registry->StepWeight(i, w, true), bolder) << Narrow(name) << " " << w;
      EXPECT_EQ(registry->StepWeight(i, w, false), lighter) << Narrow(name) << " " << w;
    }
    for (int32_t block = 0; block < 128; ++block) {
      EXPECT_EQ(FontFaceList::HasBlock(*face, block), family.blocks.count(block) == 1)
          << Narrow(name) << " block " << block;
    }
  }
  const int32_t sans = number.at(u"DejaVu Sans");
  const int32_t serif = number.at(u"DejaVu Serif");
  const int32_t mono = number.at(u"DejaVu Sans Mono");

  // Unknown names and numbers: the number past the faces, never negative,
  // and never available.
  EXPECT_EQ(registry->GetFontNumber(u"Arial"), -1);
  EXPECT_EQ(registry->GetFontNumber(u""), -1);
  EXPECT_EQ(registry->GetFontNumberByName(u"Arial"), count + 1);
  EXPECT_EQ(registry->GetFontNumberByName(u""), count + 1);
  EXPECT_FALSE(registry->IsFaceAvailable(count + 1));
  EXPECT_FALSE(registry->IsFaceAvailable(count));
  EXPECT_FALSE(registry->IsFaceAvailable(-1));
  EXPECT_EQ(registry->GetFontInfo(count), nullptr);
  EXPECT_EQ(registry->GetFaceName(count + 1), nullptr);

  // The generic families: the faces the settings name; a family named with
  // a face that is not installed, or not named, has none.
  struct Generic {
    const char16_t* name;
    int32_t family;
    int32_t face;
  };
  const Generic generics[] = {
      {u"serif", FontFaceRegistry::GENERIC_SERIF, serif},
      {u"Sans-Serif", FontFaceRegistry::GENERIC_SANS_SERIF, sans},
      {u"MONOSPACE", FontFaceRegistry::GENERIC_MONOSPACE, mono},
      {u"cursive", FontFaceRegistry::GENERIC_CURSIVE, -1},
      {u"fantasy", FontFaceRegistry::GENERIC_FANTASY, -1},
  };
  for (const Generic& g : generics) {
    EXPECT_EQ(registry->GetGenericFamilyFace(g.family), g.face) << Narrow(g.name);
    EXPECT_EQ(registry->GetFontNumber(g.name), g.face) << Narrow(g.name);
    EXPECT_EQ(registry->GetFontNumberByName(g.name), g.face >= 0 ? g.face : count + 1)
        << Narrow(g.name);
  }

  // White space is no block; the others are fontTools' range of the
  // character.
  int32_t block = -1;
  uni_char first = 1, last = 1;
  for (char16_t c : {u' ', u'\n', u'\t'}) {
    registry->GetUnicodeBlock(c, &block, &first, &last);
    EXPECT_EQ(block, FontFaceRegistry::NO_BLOCK) << int(c);
  }
  for (char16_t c : characters) {
    const BlockFacts& want = facts.blocks.at(c);
    registry->GetUnicodeBlock(c, &block, &first, &last);
    EXPECT_EQ(block, want.block) << int(c);
    EXPECT_EQ(first, want.first) << int(c);
    EXPECT_EQ(last, want.last) << int(c);
  }

  // The fallback face for a character the current face cannot show. Each
  // row's premise is checked against the files: no fallback when the
  // current face covers the block or no face does; else the face expected
  // covers it.
  struct Fallback {
    char16_t character;
    int32_t current;
    int32_t expected;  // -1: none
  };
  const Fallback rows[] = {
      {u'A', sans, -1},         {u'\u0416', serif, -1},  {u'\u0416', mono, -1},
      {u'\u05D0', serif, sans}, {u'\u05D0', mono, sans}, {u'\u0627', serif, sans},
      {u'\u0627', mono, -1},    {u'\u6C34', sans, -1},   {u'\u6C34', mono, -1},
  };
  auto covers = [&](int32_t face, int b) {
    return facts.families.at(registry->GetFaceName(face)).blocks.count(b) == 1;
  };
  for (const Fallback& row : rows) {
    const int b = facts.blocks.at(row.character).block;
    const std::string label =
        std::to_string(int(row.character)) + " from " + Narrow(registry->GetFaceName(row.current));
    if (row.expected < 0) {
      bool any = false;
      for (int32_t i = 0; i < count; ++i) any = any || covers(i, b);
      EXPECT_TRUE(covers(row.current, b) || !any) << label;
    } else {
      EXPECT_FALSE(covers(row.current, b)) << label;
      EXPECT_TRUE(covers(row.expected, b)) << label;
    }
    const FontInfo* found =
        registry->FindFaceForBlock(registry->GetFontInfo(row.current), b, 0, true);
    EXPECT_EQ(found, row.expected < 0 ? nullptr : registry->GetFontInfo(row.expected)) << label;
    // A text starts in that face, after any white space; in its own face
    // when there is none.
    const std::u16string text = std::u16string(u" \n") + row.character + u"x";
    EXPECT_EQ(registry->PickFaceForText(text.data(), int32_t(text.size()), row.current, 0),
              row.expected < 0 ? row.current : row.expected)
        << label;
  }
}

}  // namespace
