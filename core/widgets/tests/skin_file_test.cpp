/*
 * Checks how skins are loaded and how the registry answers for their elements, from the choice of
 * variant to the scaling of images. Most tests load one shared set of files into a new registry
 * and compare sizes, colours and images that differ from section to section, so the answer shows
 * which section was used. Tests about refusal, fallback between two skins or failing allocations
 * build the skin file or registry themselves, because they need control over the load. Elements
 * are read when first asked for, so a lookup is part of what is being tested.
 */
#include <gtest/gtest.h>

#include "core/widgets/skin/skin_element_type.h"
#include "core/widgets/skin/skin_file.h"
#include "core/widgets/skin/skin_image_scaler.h"
#include "core/widgets/skin/skin_part.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/tests/skin_fixture.h"

namespace skin_test {
namespace {

// The raw string keeps the backslash in Escape4 as written. Widths differ between the variants of
// an element so that a returned width identifies its section.
const char* const FIXTURE_INI = R"(
[Options]
Button Text Padding = 3

[Generic]
Selected Text color = #ff0000
Fieldset Border color = #102030

[Images]
Dot = dot.png, x, 1, 2, 3, 4, 5, 6, 7, 8
Escape = ../dot.png
Escape2 = sub/dot.png
Escape3 = C:dot.png
Escape4 = \dot.png

[Boxes]
Framed = "dot.png",,#010203, #0102030405

[Button]
Width = 40
Text Color = #00ff00
Tile Center = dot.png
[Button.hover]
Width = 41
Blend = 50
Tile Center = dot.png
[Button.focused]
Width = 42
Tile Center = dot.png
[Button.disabled]
Text Color = Window Disabled

[A.large.left]
Width = 1
[A.large]
Width = 2
[A.left]
Width = 3
[A]
Width = 4
[B.large]
Width = 2
[B.left]
Width = 3
[B]
Width = 4
[C.left]
Width = 3
[C]
Width = 4

[Only Hover.hover]
Width = 9

[Clone Base]
Width = 30
Tile Center = dot.png
Tile Left = wide.png
[Clone User]
Clone = Clone Base
Height = 12
Tile Center = missing.png

[Cycle A]
Clone = Cycle B
Width = 5
[Cycle B]
Clone = Cycle A
Height = 6

[Parent]
Child0 = Kid
Child1 = Parent
Child2 = Kid
[Kid]
Color = #0000ff
Margin Left = 1

[Loop]
Child0 = LOOP
)";

// The two images differ in size, so a width of 20 or 6 tells which was loaded. The name
// missing.png has no entry, which makes the image of Clone User fail to load.
SkinFiles FixtureFiles() {
  return SkinFiles{{"skin.ini", FIXTURE_INI},
                   {"dot.png", SolidPng(20, 20, 0xFF336699)},
                   {"wide.png", SolidPng(6, 4, 0xFF000000)}};
}

class SkinFileTest : public SkinFixture {};

TEST_F(SkinFileTest, VariantsFallBackToTheHighestThatFits) {
  Own<SkinRegistry> registry = MakeRegistry(FixtureFiles());
  SkinPart* button = registry->FindElement("Button");
  ASSERT_NE(button, nullptr);
  struct Case {
    uint8_t flags;
    int32_t width;
  };
  // Focus wins over hover when both are set. There is no pressed section, so pressed alone falls
  // to the base width of 40, while pressed with focus still finds 42.
  const Case cases[] = {
      {SKIN_STATE_NONE, 40},
      {SKIN_STATE_HOVER, 41},
      {SKIN_STATE_HOVER | SKIN_STATE_FOCUSED, 42},
      {SKIN_STATE_PRESSED, 40},
      {SKIN_STATE_FOCUSED | SKIN_STATE_PRESSED, 42},
  };
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    EXPECT_EQ(button->GetSize(&w, &h, c.flags), 0);
    EXPECT_EQ(w, c.width) << int(c.flags);
  }
  // With false the lookup takes only the exact variant, so it gives null for the same flag that
  // GetSize answered from the base.
  EXPECT_EQ(button->FindState(SKIN_STATE_PRESSED, false), nullptr);
  EXPECT_TRUE(button->HasHover());
  // Text colours: the exact variant, then {disabled}, then the fallback.
  int32_t color = 0;
  EXPECT_EQ(button->GetTextColor(&color, SKIN_STATE_DISABLED | SKIN_STATE_PRESSED), 0);
  // Window Disabled resolves to platform colour 10, for which the fixture's table gives
  // 0xAB0A0A0A; the top byte is dropped.
  EXPECT_EQ(color, 0x0A0A0A);
  EXPECT_EQ(button->GetTextColor(&color, SKIN_STATE_PRESSED), 0);
  EXPECT_EQ(color, 0xFF00);
}

TEST_F(SkinFileTest, PositionAndSizeQualifiersAreTriedInOrder) {
  Own<SkinRegistry> registry = MakeRegistry(FixtureFiles());
  struct Case {
    const char* name;
    int32_t width;
  };
  // A has a section for size and position together, B lacks it and shows that size is tried before
  // position, and C has only the position.
  const Case cases[] = {{"A", 1}, {"B", 2}, {"C", 3}};
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    EXPECT_EQ(registry->GetElementSize(c.name, &w, &h, 0, SKIN_POSITION_LEFT, SKIN_SIZE_LARGE), 0);
    EXPECT_EQ(w, c.width) << c.name;
  }
  int32_t w = 0, h = 0;
  // No section exists for the right position, so the lookup ends at plain A.
  EXPECT_EQ(registry->GetElementSize("A", &w, &h, 0, SKIN_POSITION_RIGHT, SKIN_SIZE_NONE), 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(registry->GetElementSize("Nothing", &w, &h), -1);
  // The variable still held 4 from the call before, so this shows that a failed lookup clears its
  // outputs.
  EXPECT_EQ(w, 0);
}

TEST_F(SkinFileTest, ElementWithoutBaseVariantIsAMissRemembered) {
  Own<SkinRegistry> registry = MakeRegistry(FixtureFiles());
  SkinFile* file = registry->GetStandardSkin();
  EXPECT_EQ(registry->FindElement("Only Hover"), nullptr);
  // Counted after the first miss, so the equal count below shows that a repeated miss adds no
  // further entry.
  const int32_t parts = file->GetPartCount();
  EXPECT_EQ(registry->FindElement("Only Hover"), nullptr);
  EXPECT_EQ(file->GetPartCount(), parts);
  EXPECT_EQ(registry->FindElement(nullptr), nullptr);
  EXPECT_EQ(registry->FindElement(""), nullptr);
}

TEST_F(SkinFileTest, NativeSkinsAreRefused) {
  struct Case {
    const char* options;
    bool accepted;
  };
  // The refused names match in any letter case, and 1 is refused like them. Any other value, 0
  // included, leaves the skin usable.
  const Case cases[] = {
      {"", true},
      {"Native Skin = 0\n", true},
      {"Native Skin = qt\n", false},
      {"Native Skin = WINDOWS\n", false},
      {"Native Skin = Mac\n", false},
      {"Native Skin = 1\n", false},
      {"Native Skin = other\n", true},
  };
  for (const Case& c : cases) {
    SkinFile file(&decoder, &ui);
    const std::string ini = std::string("[Options]\n") + c.options + "[X]\nWidth = 3\n";
    EXPECT_EQ(file.Open(PlainStorage({{"skin.ini", ini}})).IsOk(), c.accepted) << c.options;
  }
  SkinFile missing(&decoder, &ui);
  // A storage without skin.ini fails to open, and the registry below passes on the refusal of a
  // native skin as the same status.
  EXPECT_EQ(missing.Open(PlainStorage({{"other.ini", "[X]"}})), STATUS_ERROR);
  SkinRegistry registry(&decoder, &ui);
  EXPECT_EQ(registry.Load(SkinPreferences(), PlainStorage({{"skin.ini", "[Options]\nNative Skin=1\n"}}), nullptr),
            STATUS_ERROR);
}

TEST_F(SkinFileTest, CloneKeepsImagesAndStopsAtACycle) {
  Own<SkinRegistry> registry = MakeRegistry(FixtureFiles());
  SkinPart* user = registry->FindElement("Clone User");
  ASSERT_NE(user, nullptr);
  SkinPartState* state = user->FindState(0, false);
  ASSERT_NE(state, nullptr);
  // The width comes from the cloned section and the height from the element's own, so a clone
  // supplies values that the element then adds to.
  EXPECT_EQ(state->width, 30);
  EXPECT_EQ(state->height, 12);
  ASSERT_NE(state->images[SKIN_IMAGE_CENTER], nullptr);  // the clone's, the own one fails to load
  EXPECT_EQ(state->images[SKIN_IMAGE_CENTER]->GetWidth(), 20);
  int32_t l = 0, t = 0, r = 0, b = 0;
  EXPECT_EQ(user->GetEdgeSizes(&l, &t, &r, &b, 0), 0);
  // The left edge is 6 wide, the width of wide.png, which only the cloned section names.
  EXPECT_EQ(l, 6);

  // Each section clones the other. The lookup must end and still collect one value from each: 5
  // from Cycle A and 6 from Cycle B.
  SkinPart* cycle = registry->FindElement("Cycle A");
  ASSERT_NE(cycle, nullptr);
  int32_t w = 0, h = 0;
  EXPECT_EQ(cycle->GetSize(&w, &h, 0), 0);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 6);
}

TEST_F(SkinFileTest, ChildNamingItsAncestorEndsTheChildren) {
  Own<SkinRegistry> registry = MakeRegistry(FixtureFiles());
  SkinPart* parent = registry->FindElement("Parent");
  ASSERT_NE(parent, nullptr);
  const SkinPartState* state = parent->FindState(0, false);
  // Child1 names Parent itself, which ends the list there. Child2 is a valid name but is not
  // reached, so one child is left and not two.
  ASSERT_EQ(state->children.GetCount(), 1);
  EXPECT_EQ(state->children.Get(0)->margin[0], 1);
  // A name that differs only in case is the same section.
  SkinPart* loop = registry->FindElement("Loop");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->FindState(0, false)->children.GetCount(), 0);
}

TEST_F(SkinFileTest, CompactEntriesReadTheirFieldsAndImage) {
  Own<SkinRegistry> registry = MakeRegistry(FixtureFiles());
  int32_t m[4] = {}, p[4] = {}, w = 0, h = 0;
  // The eight numbers fill the margins first and then the padding, each as left, top, right,
  // bottom.
  EXPECT_EQ(registry->GetElementMargins("Dot", &m[0], &m[1], &m[2], &m[3]), 0);
  EXPECT_EQ(registry->GetElementPadding("Dot", &p[0], &p[1], &p[2], &p[3]), 0);
  EXPECT_EQ((std::vector<int32_t>{m[0], m[1], m[2], m[3], p[0], p[1], p[2], p[3]}),
            (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The entry gives no width or height, so the size is that of its 20 by 20 image.
  EXPECT_EQ(registry->GetElementSize("Dot", &w, &h), 0);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 20);
  SkinPart* framed = registry->FindElement("Framed");
  ASSERT_NE(framed, nullptr);
  EXPECT_EQ(framed->FindState(0, false)->kind, SKIN_ELEMENT_BOX);
  // In a box entry the margin slots hold its colours, with red in the low byte: #010203 becomes
  // 0x030201. The second colour is longer but gives the same value, so digits after the sixth do
  // not count.
  EXPECT_EQ(framed->FindState(0, false)->margin[0], 0x030201);
  EXPECT_EQ(framed->FindState(0, false)->margin[1], 0x030201);
  EXPECT_NE(framed->GetStateImage(0), nullptr);
}

TEST_F(SkinFileTest, ImageNamesLeavingTheSkinAreNeverRead) {
  Own<MemorySkinStorage> storage = MakeOwn<MemorySkinStorage>();
  // Ownership moves into the registry at Load, so this plain pointer is kept to read the counter
  // later; it must not be used after the registry is gone.
  MemorySkinStorage* watched = storage.get();
  for (const auto& [name, bytes] : FixtureFiles()) {
    ASSERT_TRUE(storage->AddFile(name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())).IsOk());
  }
  // A file that a name leaving the folder would find if it were asked for.
  ASSERT_TRUE(storage->AddFile("../dot.png", "x", 1).IsOk());
  SkinRegistry registry(&decoder, &ui);
  ASSERT_TRUE(registry.Load(SkinPreferences(), std::move(storage), nullptr).IsOk());
  // Taken after Load, so that reading skin.ini itself is not counted.
  const int32_t reads = watched->ReadCount();
  for (const char* name : {"Escape", "Escape2", "Escape3", "Escape4"}) {
    SkinPart* part = registry.FindElement(name);
    ASSERT_NE(part, nullptr) << name;
    // A refused image name does not spoil the element: the part exists and merely has no image.
    EXPECT_EQ(part->GetStateImage(0), nullptr) << name;
  }
  // The count stands still, so the names are turned down before the storage is asked, not because
  // a read fails.
  EXPECT_EQ(watched->ReadCount(), reads);
  EXPECT_TRUE(IsPlainSkinFileName("dot.png"));
  // Two dots inside a longer name are allowed; only the names made of dots alone are refused
  // below.
  EXPECT_TRUE(IsPlainSkinFileName("a..b.png"));
  for (const char* bad : {"", "..", ".", "a/b", "a\\b", "c:x", "/abs"}) EXPECT_FALSE(IsPlainSkinFileName(bad)) << bad;
}

TEST_F(SkinFileTest, GenericValuesAndOptionsComeFromTheSkin) {
  Own<SkinRegistry> registry = MakeRegistry(FixtureFiles());
  // Index 13 is answered by the skin's Selected Text color, #ff0000, which reads as 0xFF with red
  // in the low byte.
  EXPECT_EQ(registry->GetUiColour(13), 0xFF);
  EXPECT_EQ(registry->GetUiColour(14), 0x0E0E0E);  // not set: the platform's
  EXPECT_EQ(registry->GetFieldsetBorderColor(), 0x302010);
  EXPECT_EQ(registry->GetOptionInt("Button Text Padding", 2), 3);
  EXPECT_EQ(registry->GetOptionInt("Absent", 7), 7);
  // ReadColor reports an absent entry with its own marker value, where GetUiColour falls back to
  // the platform's colour.
  EXPECT_EQ(registry->ReadColor("Generic", "Selected Text bgcolor"), SKIN_GENERIC_COLOR_NOT_SET);
  // The fixture sets neither of these, so the two values are the defaults.
  EXPECT_TRUE(registry->GetDrawFocusRect());
  EXPECT_EQ(registry->GetLinePadding(), 1);
}

TEST_F(SkinFileTest, SelectedSkinFallsBackToTheStandardOneAsItsOptionsSay) {
  const SkinFiles selected = {{"skin.ini", "[Options]\nFallback background = 0\n[Own]\nWidth = 7\n"}};
  SkinRegistry registry(&decoder, &ui);
  ASSERT_TRUE(registry.Load(SkinPreferences(), PlainStorage(FixtureFiles()), PlainStorage(selected)).IsOk());
  ASSERT_NE(registry.GetSelectedSkin(), nullptr);
  EXPECT_NE(registry.FindElement("Own"), nullptr);
  // The option shuts off the standard skin for this lookup, whose last argument is false. With
  // true, Button is still found there.
  EXPECT_EQ(registry.FindElement("Button", 0, 0, false), nullptr);
  EXPECT_NE(registry.FindElement("Button", 0, 0, true), nullptr);
  // A refused skin changes nothing.
  EXPECT_EQ(registry.SetSkin(PlainStorage({{"skin.ini", "[Options]\nNative Skin = qt\n"}})), STATUS_ERROR);
  EXPECT_NE(registry.FindElement("Own"), nullptr);
}

TEST_F(SkinFileTest, ScaledSizesFollowTheScaleRules) {
  struct Case {
    int32_t width, height, percent, new_width, new_height;
  };
  // A plain percentage applies until a side would fall below 16: 100x40 at 50 gives 50x20, but
  // 20x20 gives 16x16 and not 10x10. The proportions are kept, so 17x100 at 10 ends at 15x94,
  // close to 100 * 16 / 17 for the long side. Large results stop at SKIN_IMAGE_MAX_SIDE.
  const Case cases[] = {
      {20, 20, 50, 16, 16}, {100, 40, 50, 50, 20}, {16, 16, 50, 16, 16}, {16, 16, 200, 32, 32},
      {20, 20, 80, 16, 16}, {40, 40, 80, 32, 32},  {17, 100, 10, 15, 94}, {100, 17, 10, 94, 15},
      {20, 20, 100, 20, 20}, {3000, 3000, 1000, SKIN_IMAGE_MAX_SIDE, SKIN_IMAGE_MAX_SIDE},
  };
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    (void)ComputeSkinImageScale(c.width, c.height, c.percent, &w, &h);
    EXPECT_EQ(w, c.new_width) << c.width << "x" << c.height << " at " << c.percent;
    EXPECT_EQ(h, c.new_height) << c.width << "x" << c.height << " at " << c.percent;
  }
}

TEST_F(SkinFileTest, ScalableImagesAndMiniVariantsAreScaledOnLoad) {
  const SkinFiles files = {{"skin.ini",
                            "[Big]\nScalable = 1\nTile Center = big.png\n[Big.mini]\nScalable = 1\n"
                            "Tile Center = big.png\n[Fixed]\nTile Center = big.png\n"},
                           {"big.png", SolidPng(40, 20, 0xFF808080)}};
  SkinPreferences preferences;
  preferences.scale = 200;
  Own<SkinRegistry> registry = MakeRegistry(files, false, preferences);
  // Only a section marked Scalable follows the preference: 40 doubles to 80 in Big and stays 40 in
  // Fixed.
  EXPECT_EQ(registry->FindElement("Big")->GetStateImage(0)->GetWidth(), 80);
  EXPECT_EQ(registry->FindElement("Fixed")->GetStateImage(0)->GetWidth(), 40);
  // The change must reach elements already looked up: Big answered 80 above and has to answer 40
  // below.
  registry->SetScale(100);
  PortBitmap* mini = registry->FindElement("Big")->GetStateImage(SKIN_STATE_MINI);
  ASSERT_NE(mini, nullptr);
  // Even at 100 percent the mini variant is reduced to four fifths, 40x20 becoming 32x16.
  EXPECT_EQ(mini->GetWidth(), 32);
  EXPECT_EQ(mini->GetHeight(), 16);
  EXPECT_EQ(registry->FindElement("Big")->GetStateImage(0)->GetWidth(), 40);
}

TEST_F(SkinFileTest, BilinearScalingBlendsAndKeepsEdgesFromDarkening) {
  Own<MemoryBitmap> source = MemoryBitmap::Make(2, 1, true, false, 0, false);
  Own<MemoryBitmap> wide = MemoryBitmap::Make(4, 1, true, false, 0, false);
  ASSERT_TRUE(source && wide);
  const uint32_t row[2] = {0xFF000000u, 0x00000000u};
  (void)source->SetLine(row, 0);
  ScaleBitmapBilinear(source.get(), wide.get());
  uint32_t out[4] = {};
  ASSERT_TRUE(wide->GetLine(out, 0));
  // The transparent pixel took the opaque one's colour (black), so the
  // blend only lowers alpha.
  EXPECT_EQ(out[0], 0xFF000000u);
  // Two pixels stretched to four advance half a source pixel at a time, so this one lies midway:
  // half of 255 is cut to 0x7F. The next one falls on the second source pixel itself.
  EXPECT_EQ(out[1], 0x7F000000u);
  EXPECT_EQ(out[2], 0x00000000u);
  const uint32_t grey[2] = {0xFF000000u, 0xFFC8C8C8u};
  (void)source->SetLine(grey, 0);
  ScaleBitmapBilinear(source.get(), wide.get());
  ASSERT_TRUE(wide->GetLine(out, 0));
  // Midway between 0 and 0xC8 is 0x64, and alpha stays full because both sources are opaque.
  EXPECT_EQ(out[1], 0xFF646464u);
}

TEST_F(SkinFileTest, PlainAndArchivedSkinsAnswerAlike) {
  auto scenario = [&](bool archived) {
    Own<SkinRegistry> registry = MakeRegistry(FixtureFiles(), archived);
    RecordingSkinCanvas canvas;
    std::vector<std::string> seen;
    for (const char* name : {"Button", "Dot", "Framed", "Clone User", "Parent", "A", "Missing"}) {
      for (uint8_t flags : {SKIN_STATE_NONE, SKIN_STATE_HOVER, SKIN_STATE_FOCUSED, SKIN_STATE_DISABLED}) {
        // Start values that no lookup should produce, so an output left unwritten shows in the
        // text.
        int32_t w = -5, h = -5;
        const int32_t found = registry->GetElementSize(name, &w, &h, flags);
        seen.push_back(std::string(name) + " " + std::to_string(found) + " " + std::to_string(w) + "x" +
                       std::to_string(h));
        registry->DrawElement(&canvas, name, PixelRect{1, 2, 30, 20}, flags, 0, nullptr);
      }
    }
    for (const std::string& text : canvas.Texts()) seen.push_back(text);
    return seen;
  };
  const std::vector<std::string> plain = scenario(false);
  // Seven names in four states give 28 size lines, so more than 28 means that something was also
  // drawn.
  EXPECT_GT(plain.size(), 28u);
  EXPECT_EQ(scenario(true), plain);
}

TEST_F(SkinFileTest, OutOfMemoryWhileLoadingLeavesNoPartAndNoLeak) {
  const SkinFiles files = FixtureFiles();
  // The registry and its storage are made inside the body, so each run starts from nothing and
  // releases everything when it returns.
  SweepAllocationFailures([&] {
    SkinRegistry registry(&decoder, &ui);
    const Status loaded = registry.Load(SkinPreferences(), PlainStorage(files), nullptr);
    if (loaded.IsError()) {
      // Both errors are accepted because PlainStorage turns any failure into null, which hides
      // from Load that memory ran out.
      EXPECT_TRUE(loaded == STATUS_NO_MEMORY || loaded == STATUS_ERROR);
      return;
    }
    SkinPart* parent = registry.FindElement("Parent");
    // A lookup may give null when memory is short, but a part that is handed out must have its
    // base state.
    if (parent != nullptr) {
      EXPECT_GE(parent->GetStateCount(), 1);
    }
    SkinPart* button = registry.FindElement("Button");
    if (button != nullptr) {
      EXPECT_NE(button->FindState(0, false), nullptr);
    }
  });
  // Every registry has been destroyed by now, so a bitmap still counted would be one that a failed
  // load left behind.
  EXPECT_EQ(MemoryBitmap::Live(), 0);
}

}  // namespace
}  // namespace skin_test
