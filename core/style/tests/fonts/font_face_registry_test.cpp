/*
 * Covers the registry of font faces: finding faces by name, generic families, keyword sizes and
 * weights, Unicode blocks, preferred and fallback faces, and the settings kept for element types
 * and scripts. A fixed font manager supplies the faces, so the expected numbers are known in
 * advance, and it has to be installed before a registry can be created. Several hooks and look-ups
 * are static and shared by all registries, which is why the fixture resets them after each test.
 * Allocation sweeps check that a failed start, load or setting leaves the earlier state whole.
 */
#include "core/style/fonts/font_face_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/ini_file.h"
#include "core/style/testing/fixed_font_manager.h"

namespace {

using Fixed = FixedFontManager;

class FontFaceRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // These are static, so a hook set by one test would otherwise still be called in the next one.
    FontFaceRegistry::SetDataTableLookup(nullptr);
    FontFaceRegistry::SetFaceSwitcher(nullptr);
    FontFaceRegistry::SetAddedFacesDroppedHook(nullptr);
    FontSetting::SetFaceDatabase(nullptr);
    Fixed::Uninstall();
  }

  // Installs a manager with that many faces before creating the registry, which reads its faces
  // from it. The caller owns the result.
  static Own<FontFaceRegistry> Make(int32_t faces = Fixed::FACE_COUNT) {
    Fixed::Plan plan;
    plan.face_count = faces;
    Fixed::Install(plan);
    Status status = STATUS_ERROR;
    Own<FontFaceRegistry> registry = FontFaceRegistry::Create(&status);
    EXPECT_EQ(status, STATUS_OK);
    return registry;
  }

  // A base setting of that size in slot 0.
  static void SetBaseSize(FontFaceRegistry* registry, int32_t size) {
    Own<ElementFontSetting> base = MakeOwn<ElementFontSetting>();
    FontSetting record;
    record.size = size;
    record.face = Fixed::TIMES;
    ASSERT_EQ(base->SetFont({&record, Fixed::TIMES}), STATUS_OK);
    // The registry takes the setting over. Slot 0 is where the size methods look for the base when
    // they are given no font.
    ASSERT_EQ(registry->SetElementFontSetting(0, std::move(base)), STATUS_OK);
  }
};

// Sixty faces are found through the name table, twelve by the scan: both
// ignore case, and the face list is searched before the generic names.
TEST_F(FontFaceRegistryTest, FaceNamesResolveWithoutCaseThroughTableOrScan) {
  for (int32_t faces : {Fixed::FACE_COUNT, 51, 12}) {
    SCOPED_TRACE(faces);
    Own<FontFaceRegistry> registry = Make(faces);
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->FaceCount(), faces);
    EXPECT_EQ(registry->GetFontNumber(u"tahoma"), Fixed::TAHOMA);
    EXPECT_EQ(registry->GetFontNumber(u"COURIER NEW"), Fixed::COURIER);
    EXPECT_EQ(registry->GetFontNumber(u"Sans-Serif"), Fixed::TAHOMA);
    EXPECT_EQ(registry->GetFontNumber(u"monospace"), Fixed::COURIER);
    EXPECT_EQ(registry->GetFontNumber(u"cursive"), Fixed::COMIC);
    EXPECT_EQ(registry->GetFontNumber(u"Fantasy"), Fixed::IMPACT);
    // A listed face bears the name "serif", and the list is searched first. The generic family
    // still has its own face, as the next check shows.
    EXPECT_EQ(registry->GetFontNumber(u"serif"), Fixed::LITERAL_SERIF);
    EXPECT_EQ(registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_SERIF), Fixed::TIMES);
    // The beginning of a name is no match; the whole name has to agree.
    EXPECT_EQ(registry->GetFontNumber(u"Tahom"), -1);
    EXPECT_EQ(registry->GetFontNumber(u""), -1);
    EXPECT_EQ(registry->GetFontNumber(std::u16string(5000, u'a')), -1);
    if (faces == Fixed::FACE_COUNT) {
      // The two letters count in base 26 from a = 0, so bz is 1 * 26 + 25 = 51. With 51 faces the
      // last number is 50, so only the full list has this one.
      EXPECT_EQ(registry->GetFontNumber(u"filler face bz"), 51);
    }
    EXPECT_EQ(std::u16string(registry->GetFaceName(Fixed::GOTHIC)), u"MS Gothic");
    // Valid numbers run from 0 to faces - 1; just outside on either side the name is null.
    EXPECT_EQ(registry->GetFaceName(faces), nullptr);
    EXPECT_EQ(registry->GetFaceName(-1), nullptr);
  }
}

TEST_F(FontFaceRegistryTest, AnUnknownNameByNameIsOnePastTheFacesAndNotAvailable) {
  Own<FontFaceRegistry> registry = Make();
  const std::u16string text = u"Gulim, sans";
  // Only the first 5 characters count, so the text need not end where the name does.
  EXPECT_EQ(registry->GetFontNumberByName(text.data(), 5), Fixed::GULIM);
  // The text is taken as one name and not split at the comma. An unknown name gives a number past
  // the faces here, where GetFontNumber answers -1.
  EXPECT_EQ(registry->GetFontNumberByName(text.data(), static_cast<int32_t>(text.size())),
            Fixed::FACE_COUNT + 1);
  EXPECT_EQ(registry->GetFontNumberByName(nullptr, 3), Fixed::FACE_COUNT + 1);
  const std::u16string long_name(5000, u'x');
  EXPECT_EQ(registry->GetFontNumberByName(long_name.data(), 5000), Fixed::FACE_COUNT + 1);
  EXPECT_FALSE(registry->IsFaceAvailable(Fixed::FACE_COUNT + 1));
  // The last face is FACE_COUNT - 1, so the count itself is no face either.
  EXPECT_FALSE(registry->IsFaceAvailable(Fixed::FACE_COUNT));
  EXPECT_FALSE(registry->IsFaceAvailable(-3));
  EXPECT_TRUE(registry->IsFaceAvailable(Fixed::MARLETT));
  // The preferences and the tree ask through their own interfaces.
  FontFaceLookup* lookup = registry.get();
  EXPECT_EQ(lookup->GetFontNumber(u"mingliu"), Fixed::MINGLIU);
  EXPECT_TRUE(lookup->IsUsable(Fixed::MINGLIU));
  EXPECT_EQ(registry->GetFontNumberByName(std::u16string_view(u"Simsun")), Fixed::SIMSUN);
  EXPECT_EQ(registry->GetFontNumberByName(std::u16string_view(u"Unknown")), Fixed::FACE_COUNT + 1);
  const FontFaceDatabase* database = registry.get();
  // Through this interface an unknown name gives NO_FACE, not the number past the faces.
  EXPECT_EQ(database->GetFaceNumber(u"Nothing Like It"), FontSetting::NO_FACE);
  EXPECT_EQ(std::u16string(database->GetFaceName(Fixed::SIMSUN)), u"SimSun");
}

// Added faces (of SVG fonts) count only while they are turned on.
TEST_F(FontFaceRegistryTest, AddedFacesAreFoundOnlyWhileEnabled) {
  Own<FontFaceRegistry> registry = Make();
  // A copy of a listed face's record, which then gets its own name and number so that it cannot be
  // confused with the original.
  FontInfo added = Fixed::Face(20);
  const std::u16string name = u"Svg Glyphs";
  name.copy(added.name, name.size());
  // copy writes no terminator, so it is set by hand.
  added.name[name.size()] = 0;
  added.font_number = Fixed::FACE_COUNT + 5;
  ASSERT_EQ(registry->AddedFaces()->Append(added), STATUS_OK);
  int dropped = 0;
  // The hook's lambda cannot capture, so it reaches the local counter through a static pointer.
  static int* counter = nullptr;
  counter = &dropped;
  FontFaceRegistry::SetAddedFacesDroppedHook([] { ++*counter; });

  EXPECT_EQ(registry->GetFontNumber(u"svg glyphs"), -1);
  EXPECT_EQ(registry->GetFontInfo(Fixed::FACE_COUNT + 5), nullptr);
  registry->SetAddedFacesEnabled(true);
  EXPECT_EQ(registry->GetFontNumber(u"svg glyphs"), Fixed::FACE_COUNT + 5);
  // The pointer leads into the added list itself, not to a copy.
  EXPECT_EQ(registry->GetFontInfo(Fixed::FACE_COUNT + 5), registry->AddedFaces()->GetAt(0));
  // The number for an unknown name moves up while added faces count, so it must not be stored
  // across a switch. It is back at FACE_COUNT + 1 once they are off.
  EXPECT_EQ(registry->GetFontNumberByName(u"nope", 4), Fixed::FACE_COUNT + 1 + 2);
  EXPECT_EQ(dropped, 0);
  registry->SetAddedFacesEnabled(false);
  // The second call changes nothing, so the hook must run only once. Turning the faces on did not
  // call it either.
  registry->SetAddedFacesEnabled(false);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(registry->GetFontNumberByName(u"nope", 4), Fixed::FACE_COUNT + 1);
}

TEST_F(FontFaceRegistryTest, AFailedStartKeepsNothingAndSaysWhy) {
  // Starts as OK, so the check proves that Create reports the failure itself. No manager is
  // installed yet at this point.
  Status status = STATUS_OK;
  EXPECT_FALSE(FontFaceRegistry::Create(&status));
  EXPECT_EQ(status, STATUS_NOT_SUPPORTED);
  Fixed::Plan plan;
  plan.init_status = STATUS_NO_MEMORY;
  Fixed::Install(plan);
  EXPECT_FALSE(FontFaceRegistry::Create(&status));
  EXPECT_EQ(status, STATUS_NO_MEMORY);
  // Back to the defaults, so that only the one unreadable record makes the start fail and not the
  // init status from before.
  plan = Fixed::Plan();
  plan.failing_record = 33;
  Fixed::Install(plan);
  EXPECT_FALSE(FontFaceRegistry::Create(&status));
  EXPECT_EQ(status, STATUS_ERROR);

  Fixed::Install();
  // Taken after the manager is installed, so its own memory is not counted as a leftover.
  const size_t before = CoreAllocator::BytesInUse();
  const uint64_t runs = SweepAllocationFailures([&] {
    Status made = STATUS_OK;
    Own<FontFaceRegistry> registry = FontFaceRegistry::Create(&made);
    if (made.IsOk()) {
      ASSERT_TRUE(registry);
      EXPECT_EQ(registry->FaceCount(), Fixed::FACE_COUNT);
      EXPECT_EQ(registry->GetFontNumber(u"gulim"), Fixed::GULIM);
    } else {
      // A failed allocation may only show up as STATUS_NO_MEMORY together with a null registry,
      // never as a registry that knows part of the faces.
      EXPECT_EQ(made, STATUS_NO_MEMORY);
      EXPECT_FALSE(registry);
    }
  });
  EXPECT_GT(runs, 0u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

// The name table's allocations may fail on any look-up: the scan answers.
TEST_F(FontFaceRegistryTest, ANameTableThatCannotBeBuiltFallsBackToTheScan) {
  uint64_t run = 0;
  const uint64_t runs = SweepAllocationFailures([&] {
    // Switches off the failure set by the sweep, so that the registry is built undisturbed. The
    // test then arms its own count, which starts at the first allocation of the look-up and moves
    // one further with each run.
    CoreAllocator::FailNthAllocation(0);
    Own<FontFaceRegistry> fresh = Make();
    CoreAllocator::FailNthAllocation(++run);
    // In base 26 the ending bh is 1 * 26 + 7 = 33.
    EXPECT_EQ(fresh->GetFontNumber(u"filler face bh"), 33);
    EXPECT_EQ(fresh->GetFontNumber(u"TIMES NEW ROMAN"), Fixed::TIMES);
  });
  EXPECT_GT(runs, 0u);
}

TEST_F(FontFaceRegistryTest, GenericFacesFollowTheDisplayPreferences) {
  Own<FontFaceRegistry> registry = Make();
  // Display string 4 is "Serif", 2 "Monospace".
  registry->OnFontPreferenceChanged(PREF_GROUP_DISPLAY, 4, u"gulim");
  EXPECT_EQ(registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_SERIF), Fixed::GULIM);
  registry->OnFontPreferenceChanged(PREF_GROUP_DISPLAY, 2, u"No Such Face");
  // A preference naming an unknown face does not fall back to the platform's face; the family has
  // none until the preference changes again.
  EXPECT_EQ(registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_MONOSPACE), -1);
  EXPECT_EQ(registry->GetFontNumber(u"monospace"), -1);
  // Emptied, the platform's choice is back.
  registry->OnFontPreferenceChanged(PREF_GROUP_DISPLAY, 2, u"");
  EXPECT_EQ(registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_MONOSPACE), Fixed::COURIER);
  // Index 4 means the serif family only within the display group, and index 5 is not the serif
  // one. Neither call may change it.
  registry->OnFontPreferenceChanged(PREF_GROUP_UI, 4, u"Comic");
  registry->OnFontPreferenceChanged(PREF_GROUP_DISPLAY, 5, u"Comic");
  EXPECT_EQ(registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_SERIF), Fixed::GULIM);
  registry->SetGenericFamilyFace(u"Sans-Serif", u"impact");
  // "sans" is not a generic family name, so the call is ignored and Sans-Serif keeps Impact.
  registry->SetGenericFamilyFace(u"sans", u"comic");
  EXPECT_EQ(registry->GetFontNumber(u"SANS-SERIF"), Fixed::IMPACT);
  // Without preferences there is nothing to follow.
  EXPECT_EQ(registry->LoadGenericFamilies(), STATUS_OK);
  EXPECT_EQ(registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_SANS_SERIF), Fixed::IMPACT);
}

TEST_F(FontFaceRegistryTest, KeywordSizesScaleWithTheBase) {
  Own<FontFaceRegistry> registry = Make();
  // There is neither a font nor a base setting in slot 0, so no size can be worked out.
  EXPECT_EQ(registry->GetSizeForKeyword(nullptr, 3), -1);
  FontSetting font;
  // Base 20 with index 5 gives (240 + 8) * 20 / 160 = 4960 / 160 = 31. Index 3 is the base size
  // itself, and index 12 answers as 7 does. A base of -12 counts as 12. The small base 8 still
  // gives 9, and the huge one stops at 10000.
  const struct {
    int32_t base;
    int32_t index;
    int32_t size;
  } cases[] = {
      {16, 2, 13},         {16, 3, 16}, {16, 6, 32},  {16, 7, 48}, {16, 12, 48},
      {16, -4, 9},         {12, 2, 10}, {-12, 2, 10}, {8, 0, 9},   {20, 5, (240 + 8) * 20 / 160},
      {1000000, 7, 10000},
  };
  for (const auto& c : cases) {
    font.size = c.base;
    EXPECT_EQ(registry->GetSizeForKeyword(&font, c.index), c.size) << c.base << " " << c.index;
  }
  SetBaseSize(registry.get(), 12);
  // Without a font the base comes from slot 0, so the result equals that of a font of size 12.
  EXPECT_EQ(registry->GetSizeForKeyword(nullptr, 2), 10);
}

TEST_F(FontFaceRegistryTest, FontSizesStepAlongTheKeywordSizes) {
  Own<FontFaceRegistry> registry = Make();
  // With base 16 the size 16 steps up to 18 and down to 13, while 8 and 48 are the ends and stay.
  // Sizes off the scale are accepted: 1000 steps down to 32 as 48 does, and -5 stays at 8. For
  // base 32 the expected 37 fits the sum of the keyword sizes, (180 + 8) * 32 / 160 = 37.6, cut to
  // a whole number. Base 2 does not go below 6.
  const struct {
    int32_t base;
    int32_t size;
    bool smaller;
    int32_t stepped;
  } cases[] = {
      {16, 16, false, 18},
      {16, 16, true, 13},
      {16, 8, true, 8},
      {16, 8, false, 13},
      {16, 48, false, 48},
      {16, 48, true, 32},
      {16, 11, false, 16},
      {16, 1000, true, 32},
      {16, -5, true, 8},
      // Other bases normalise to 16 and back.
      {12, 12, false, 14},
      {12, 12, true, 10},
      {32, 32, false, 37},
      {2, 2, true, 6},
  };
  for (const auto& c : cases) {
    // StepFontSize takes no base of its own, so slot 0 is replaced for each row.
    SetBaseSize(registry.get(), c.base);
    EXPECT_EQ(registry->StepFontSize(c.size, c.smaller), c.stepped) << c.base << " " << c.size;
  }
}

TEST_F(FontFaceRegistryTest, WeightsStepToTheFacesOwnWeights) {
  Own<FontFaceRegistry> registry = Make();
  // Table faces have weights 4 and 7.
  EXPECT_EQ(registry->StepWeight(Fixed::TAHOMA, 4, true), 7);
  // The step goes to the next weight the face really has, so 1 jumps straight to 4.
  EXPECT_EQ(registry->StepWeight(Fixed::TAHOMA, 1, true), 4);
  // 7 is the heaviest weight of this face, so there is nothing to step to and it stays.
  EXPECT_EQ(registry->StepWeight(Fixed::TAHOMA, 7, true), 7);
  EXPECT_EQ(registry->StepWeight(Fixed::TAHOMA, 9, false), 7);
  EXPECT_EQ(registry->StepWeight(Fixed::TAHOMA, 4, false), 4);
  // No face has this number, so there are no weights to look for. The weight then moves by one and
  // stays within 1 and 9.
  EXPECT_EQ(registry->StepWeight(999, 5, true), 6);
  EXPECT_EQ(registry->StepWeight(999, 9, true), 9);
  EXPECT_EQ(registry->StepWeight(999, 1, false), 1);
  EXPECT_EQ(registry->StepWeight(-1, 5, false), 4);
}

// The registry receives the table as an untyped pointer, so the order of the fields and their
// 16-bit width are part of the contract.
struct TestBlock {
  uint16_t block;
  uint16_t first;
  uint16_t last;
};
// No length is passed with the table, so the row of zeros marks its end. Block 0 is a real block
// in the first row, so a zero block number alone does not end it.
const TestBlock TEST_BLOCKS[] = {
    {0, 0x20, 0x7E}, {1, 0xA0, 0xFF}, {9, 0x400, 0x4FF}, {59, 0x4E00, 0x9FFF}, {0, 0, 0}};

TEST_F(FontFaceRegistryTest, CharactersFindTheirBlockInThePlatformsTable) {
  Own<FontFaceRegistry> registry = Make();
  FontFaceRegistry::SetDataTableLookup([](const char* name) -> const void* {
    return std::string(name) == "uniblocks" ? TEST_BLOCKS : nullptr;
  });
  int32_t block = -1;
  uni_char first = 1, last = 1;
  registry->GetUnicodeBlock(u'A', &block, &first, &last);
  EXPECT_EQ(block, 0);
  EXPECT_EQ(first, 0x20);
  EXPECT_EQ(last, 0x7E);
  // 0x6C34 lies between 0x4E00 and 0x9FFF, the range of block 59.
  registry->GetUnicodeBlock(0x6C34, &block, &first, &last);
  EXPECT_EQ(block, 59);
  EXPECT_EQ(first, 0x4E00);
  for (uni_char space : {u' ', u'\n', u'\t', u'\r', u'\0'}) {
    // Preset to 7 to show that spaces and the null character leave the range untouched and change
    // only the block.
    first = last = 7;
    registry->GetUnicodeBlock(space, &block, &first, &last);
    EXPECT_EQ(block, FontFaceRegistry::NO_BLOCK);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 7);
  }
  // This character falls in the gap between 0x4FF and 0x4E00. The range answered is the character
  // alone, so nothing is said about its neighbours.
  registry->GetUnicodeBlock(0x3042, &block, &first, &last);
  EXPECT_EQ(block, FontFaceRegistry::NO_BLOCK);
  EXPECT_EQ(first, 0x3042);
  EXPECT_EQ(last, 0x3042);
}

TEST_F(FontFaceRegistryTest, WithoutATableTheFirstCallSpansEverythingAndTheTableIsNotAskedAgain) {
  Own<FontFaceRegistry> registry = Make();
  static int asked = 0;
  // The counter is static for the lambda's sake and keeps its value between runs, so it starts
  // again at 0 here.
  asked = 0;
  FontFaceRegistry::SetDataTableLookup([](const char*) -> const void* {
    ++asked;
    return nullptr;
  });
  int32_t block = -1;
  uni_char first = 1, last = 1;
  registry->GetUnicodeBlock(u'A', &block, &first, &last);
  EXPECT_EQ(block, FontFaceRegistry::NO_BLOCK);
  // The first call, which finds that there is no table, reports the full range from 0 to 0xFFFF.
  // The same question asked again is answered with the character alone.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0xFFFF);
  registry->GetUnicodeBlock(u'A', &block, &first, &last);
  EXPECT_EQ(block, FontFaceRegistry::NO_BLOCK);
  EXPECT_EQ(first, u'A');
  EXPECT_EQ(last, u'A');
  // The failed look-up is remembered, so the platform is asked once and not for each character.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(FontFaceRegistry::IsVariantBlock(55));
  EXPECT_FALSE(FontFaceRegistry::IsVariantBlock(56));
}

TEST_F(FontFaceRegistryTest, PreferredFacesServeTheirBlocksAndVariants) {
  Own<FontFaceRegistry> registry = Make();
  // Block 59 in the file stands for block 55 too, for traditional Chinese.
  ASSERT_EQ(registry->SetPreferredFaceFromSettings(59, false, u"mingliu", true), STATUS_OK);
  const FontInfo* mingliu = registry->GetFontInfo(Fixed::MINGLIU);
  EXPECT_EQ(registry->FindPreferredFace(59, false, 2), mingliu);
  EXPECT_EQ(registry->FindPreferredFace(55, false, 2), mingliu);
  // The face was set for variant 2 only, so variant 1 has none. The next line shows that the
  // monospaced faces are kept apart in the same way.
  EXPECT_EQ(registry->FindPreferredFace(59, false, 1), nullptr);
  EXPECT_EQ(registry->FindPreferredFace(59, true, 2), nullptr);
  EXPECT_EQ(registry->FindPreferredFaceForVariant(2, false), mingliu);
  // A block of no variant serves every variant.
  ASSERT_EQ(registry->SetPreferredFaceFromSettings(9, true, u"Courier New", true), STATUS_OK);
  EXPECT_EQ(registry->FindPreferredFace(9, true, 4), registry->GetFontInfo(Fixed::COURIER));
  // Hidden faces and faces without the block are not taken; without replace
  // a face set stays.
  ASSERT_EQ(registry->SetPreferredFace(0, false, u"Marlett", 0, true), STATUS_OK);
  ASSERT_EQ(registry->SetPreferredFace(26, false, u"Tahoma", 0, true), STATUS_OK);
  // Both calls answered STATUS_OK, so a caller cannot tell from the status that the face was not
  // taken.
  EXPECT_EQ(registry->FindPreferredFace(0, false, 0), nullptr);
  EXPECT_EQ(registry->FindPreferredFace(26, false, 0), nullptr);
  ASSERT_EQ(registry->SetPreferredFace(9, true, u"Tahoma", 0, false), STATUS_OK);
  EXPECT_EQ(registry->FindPreferredFace(9, true, 0), registry->GetFontInfo(Fixed::COURIER));
  // Cleared for both pitches, the entry goes.
  ASSERT_EQ(registry->SetPreferredFace(59, false, nullptr, 2, true), STATUS_OK);
  EXPECT_EQ(registry->FindPreferredFace(59, false, 2), nullptr);
  // Blocks 59 and 55 were filled by one setting but are separate entries, so clearing one leaves
  // the other.
  EXPECT_EQ(registry->FindPreferredFace(55, false, 2), mingliu);
}

TEST_F(FontFaceRegistryTest, PreferredFontSectionsOfThePreferenceFile) {
  Own<FontFaceRegistry> registry = Make();
  IniFile file;
  // The first section also holds a key that is no number, the key 200 and an empty value. None of
  // them may make the load fail or keep the second section from being read.
  const std::string text =
      "[Preferred fonts]\n49=MS Gothic\n61=MS Gothic\nnot a block=Tahoma\n200=Tahoma\n9=\n"
      "[Preferred fonts monospace]\n0=Courier New\n";
  ASSERT_EQ(file.LoadLayer(IniFile::LAYER_USER, text.data(), static_cast<int32_t>(text.size())),
            STATUS_OK);
  ASSERT_EQ(registry->LoadPreferredFaces(file), STATUS_OK);
  const FontInfo* gothic = registry->GetFontInfo(Fixed::GOTHIC);
  EXPECT_EQ(registry->FindPreferredFace(49, false, 3), gothic);
  EXPECT_EQ(registry->FindPreferredFace(59, false, 3), gothic);
  EXPECT_EQ(registry->FindPreferredFace(55, false, 3), nullptr);  // Gothic has no block 55
  // The second section fills the monospaced faces, which are found with true as the second
  // argument.
  EXPECT_EQ(registry->FindPreferredFace(0, true, 0), registry->GetFontInfo(Fixed::COURIER));

  uint64_t run = 0;
  SweepAllocationFailures([&] {
    // As with the name table, the registry is built without failures and only the load runs under
    // the test's own count.
    CoreAllocator::FailNthAllocation(0);
    Own<FontFaceRegistry> fresh = Make();
    CoreAllocator::FailNthAllocation(++run);
    const Status loaded = fresh->LoadPreferredFaces(file);
    EXPECT_TRUE(loaded == STATUS_OK || loaded == STATUS_NO_MEMORY) << loaded.Value();
    // A load that reports success must have stored the face, even if an allocation failed on the
    // way.
    if (loaded.IsOk()) {
      EXPECT_EQ(fresh->FindPreferredFace(49, false, 3), fresh->GetFontInfo(Fixed::GOTHIC));
    }
  });
}

TEST_F(FontFaceRegistryTest, FallbackFacesAreScoredByBlockScriptClassAndPitch) {
  Own<FontFaceRegistry> registry = Make();
  const FontInfo* tahoma = registry->GetFontInfo(Fixed::TAHOMA);
  const FontInfo* courier = registry->GetFontInfo(Fixed::COURIER);
  EXPECT_EQ(registry->FindFaceForBlock(tahoma, 49, 3, false), registry->GetFontInfo(Fixed::GOTHIC));
  // The block alone does not decide: for block 59, variant 1 leads to SimSun and variant 2 to
  // MingLiU.
  EXPECT_EQ(registry->FindFaceForBlock(tahoma, 59, 1, false), registry->GetFontInfo(Fixed::SIMSUN));
  EXPECT_EQ(registry->FindFaceForBlock(tahoma, 59, 2, false),
            registry->GetFontInfo(Fixed::MINGLIU));
  EXPECT_EQ(registry->FindFaceForBlock(tahoma, 56, 0, false), registry->GetFontInfo(Fixed::GULIM));
  // The current face may be null; the search then has no face to compare pitch or style with.
  EXPECT_EQ(registry->FindFaceForBlock(nullptr, 26, 0, false),
            registry->GetFontInfo(Fixed::MTAVRULI));
  // A monospaced text keeps to a monospaced face where one has the block.
  EXPECT_EQ(registry->FindFaceForBlock(courier, 59, 0, false),
            registry->GetFontInfo(Fixed::GOTHIC));
  // Nothing but the current or the hidden face has the block: no fallback.
  EXPECT_EQ(registry->FindFaceForBlock(registry->GetFontInfo(Fixed::MTAVRULI), 26, 0, false),
            nullptr);
  EXPECT_EQ(registry->FindFaceForBlock(tahoma, 100, 0, false), nullptr);
  // A preferred face wins when asked for.
  ASSERT_EQ(registry->SetPreferredFace(56, false, u"Gulim", 0, true), STATUS_OK);
  ASSERT_EQ(registry->SetPreferredFace(59, false, u"Gulim", 0, true), STATUS_OK);
  // The last argument turns the preferred faces on. The calls above pass false and are decided by
  // the score alone.
  EXPECT_EQ(registry->FindFaceForBlock(tahoma, 59, 0, true), registry->GetFontInfo(Fixed::GULIM));
}

TEST_F(FontFaceRegistryTest, AFacelessSettingTakesItsTypesGenericFace) {
  Own<FontFaceRegistry> registry = Make();
  // Settings look up their faces through this static database, so it has to be set before a
  // setting without a face is stored.
  FontSetting::SetFaceDatabase(registry.get());
  // An empty slot answers with the default setting, the same object that an invalid type such as
  // -1 gets.
  EXPECT_EQ(registry->GetElementFontSetting(284), registry->GetElementFontSetting(-1));
  ASSERT_EQ(registry->SetElementFontSetting(284, MakeOwn<ElementFontSetting>()), STATUS_OK);
  const ElementFontSetting* pre = registry->GetElementFontSetting(284);
  // The setting was stored without a record, so the registry has to give it one before it can hold
  // a face and a weight.
  ASSERT_NE(pre->Record(), nullptr);
  EXPECT_EQ(pre->Record()->face, Fixed::COURIER);
  EXPECT_EQ(pre->Face(), Fixed::COURIER);
  EXPECT_EQ(pre->Record()->weight, FontSetting::DEFAULT_WEIGHT);
  // The request points at the setting's own record, so it is valid only as long as the setting is.
  EXPECT_EQ(pre->Request().record, pre->Record());

  Own<ElementFontSetting> bold = MakeOwn<ElementFontSetting>();
  FontSetting record;
  record.weight = 7;
  record.size = 20;
  ASSERT_EQ(bold->SetFont({&record, FontSetting::NO_FACE}), STATUS_OK);
  ASSERT_EQ(registry->SetElementFontSetting(12, std::move(bold)), STATUS_OK);
  const ElementFontSetting* b = registry->GetElementFontSetting(12);
  // Only the missing face is filled in, here with the face of this type; the weight and size from
  // the caller stay.
  EXPECT_EQ(b->Face(), Fixed::TAHOMA);
  EXPECT_EQ(b->Record()->weight, 7);
  EXPECT_EQ(b->Record()->size, 20);
  EXPECT_EQ(record.face, FontSetting::NO_FACE);  // the caller's record is not touched

  EXPECT_EQ(registry->SetElementFontSetting(365, MakeOwn<ElementFontSetting>()),
            STATUS_OUT_OF_RANGE);
  registry->SetScriptFontSetting(8, MakeOwn<ElementFontSetting>());
  // An index out of range is ignored here without a status, unlike the element slot above, and
  // reading it gives the default setting.
  EXPECT_EQ(registry->GetScriptFontSetting(8), registry->GetElementFontSetting(-1));
  registry->SetScriptFontSetting(3, MakeOwn<ElementFontSetting>());
  EXPECT_NE(registry->GetScriptFontSetting(3), registry->GetElementFontSetting(-1));

  // Out of memory the slot keeps what it held.
  SweepAllocationFailures([&] {
    Own<ElementFontSetting> setting = MakeOwn<ElementFontSetting>();
    // Making the setting is itself under the sweep and may fail, and then there is nothing to
    // store.
    if (!setting) return;
    const ElementFontSetting* before = registry->GetElementFontSetting(284);
    const Status status = registry->SetElementFontSetting(284, std::move(setting));
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // The same object is expected, so a new setting may replace the old one only after all its
      // memory has been obtained.
      EXPECT_EQ(registry->GetElementFontSetting(284), before);
    }
    // This holds in both cases: the old setting already had this face, and a new one gets it from
    // its type.
    EXPECT_EQ(registry->GetElementFontSetting(284)->Face(), Fixed::COURIER);
  });
}

TEST_F(FontFaceRegistryTest, TextPicksItsFaceThroughTheLayoutsSwitcher) {
  Own<FontFaceRegistry> registry = Make();
  // Without a switcher the face passed in comes back unchanged.
  EXPECT_EQ(registry->PickFaceForText(u"\u6C34", 1, Fixed::TAHOMA, 1), Fixed::TAHOMA);
  FontFaceRegistry::SetFaceSwitcher(
      [](const uni_char* text, int32_t, int32_t face, int32_t variant) {
        return text[0] >= 0x4E00 && variant == 1 ? Fixed::SIMSUN : face;
      });
  // 0x6C34 is above 0x4E00 and the variant is 1, so the switcher picks SimSun. The letter in the
  // next check is below the limit and keeps its face.
  EXPECT_EQ(registry->PickFaceForText(u"\u6C34", 1, Fixed::TAHOMA, 1), Fixed::SIMSUN);
  EXPECT_EQ(registry->PickFaceForText(u"a", 1, Fixed::TAHOMA, 1), Fixed::TAHOMA);
  // An empty literal still has its terminator, so a switcher reading text[0] would see 0 and keep
  // the face.
  EXPECT_EQ(registry->PickFaceForText(u"", 0, Fixed::COURIER, 1), Fixed::COURIER);
}

}  // namespace
