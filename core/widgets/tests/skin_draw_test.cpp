/*
 * Checks the drawing of skin elements in two ways: as the list of calls a recording canvas was
 * given, and as pixels left in a small buffer by the software painter. Both work from one ini text
 * and a map of generated images, which the fixture turns into a registry. The expected strings
 * follow the form that CanvasCall::Text builds, so a change to that form breaks them together. The
 * last recorded test replays a set of elements from an archive and wants the same list as from
 * plain files.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/widgets/skin/painter_skin_canvas.h"
#include "core/widgets/skin/skin_part.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/tests/skin_fixture.h"

namespace skin_test {
namespace {

const char* const DRAW_INI = R"(
[Box10x6]
Type = Box
Tile Left = l10.png
Tile Right = r6.png
Tile Top = t4.png
Tile Bottom = t4.png
Corner Topleft = c10.png
Corner Topright = c6.png
Corner Bottomright = c6.png
Corner Bottomleft = c10.png
Padding Left = 3
Padding Top = 1
Padding Right = 2
Padding Bottom = 4
[Box8x8]
Type = Box
Tile Left = l8.png
Tile Right = l8.png
[Bordered]
Border = 50
Border Color = #0000ff
Color = #00ff00
[Stretch]
Type = BoxStretch
StretchBorder = 2
Tile Center = grid.png
[Plain]
Tile Center = grid.png
[Hovering]
Tile Center = grid.png
[Hovering.hover]
Blend = 50
Tile Center = l8.png
[Tiles]
Type = BoxTile
Tile Center = checker.png
[Framed]
Color = #112233
Child0 = Inner
[Inner]
Margin Left = 2
Margin Top = 3
Margin Right = 4
Margin Bottom = 5
Color = #445566
)";

// Four different pixels, red and green above blue and white, so that a wrong phase or a swapped
// row shows up in the drawn pattern.
std::string Checker() {
  std::vector<uint32_t> pixels(4);
  pixels[0] = 0xFFFF0000;
  pixels[1] = 0xFF00FF00;
  pixels[2] = 0xFF0000FF;
  pixels[3] = 0xFFFFFFFF;
  return MakePng(2, 2, pixels);
}

// A recorded call names an image only by its size, so l10 and c10, or r6 and c6, read alike there.
// The separate greys let the pixel tests tell them apart.
SkinFiles DrawFiles() {
  return SkinFiles{{"skin.ini", DRAW_INI},
                   {"l10.png", SolidPng(10, 4, 0xFF101010)},
                   {"r6.png", SolidPng(6, 4, 0xFF202020)},
                   {"t4.png", SolidPng(4, 4, 0xFF303030)},
                   {"c10.png", SolidPng(10, 4, 0xFF404040)},
                   {"c6.png", SolidPng(6, 4, 0xFF505050)},
                   {"l8.png", SolidPng(8, 4, 0xFF606060)},
                   {"grid.png", SolidPng(6, 6, 0xFF707070)},
                   {"checker.png", Checker()}};
}

class SkinDrawTest : public SkinFixture {
 protected:
  std::vector<std::string> Draw(const char* name, const PixelRect& rect, uint8_t flags = 0, int32_t amount = 0,
                                const PixelRect* clip = nullptr, const SkinPreferences& preferences = {}) {
    // Each call loads its own registry, so nothing cached by one drawing reaches the next.
    Own<SkinRegistry> registry = MakeRegistry(DrawFiles(), false, preferences);
    RecordingSkinCanvas canvas;
    // EXPECT rather than ASSERT, because the fatal macros can only be used in functions that
    // return void.
    EXPECT_EQ(registry->DrawElement(&canvas, name, rect, flags, amount, clip), 0) << name;
    return canvas.Texts();
  }
};

TEST_F(SkinDrawTest, UnequalNinePartSidesShareTheShortfall) {
  // The cut corners keep their outer columns: the right ones start at source column 6 - 5 = 1 and
  // at 12 - 5 = 7 in the rectangle. The edge images stay whole, centred at (20 - 4) / 2 = 8. The
  // corners leave no width between them, so no top or bottom tile appears.
  const std::vector<std::string> calls = Draw("Box10x6", PixelRect{0, 0, 12, 20});
  // Left 10 and right 6 in 12 pixels become 8 and 5: they overlap by one.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "natural img 10x4 src 0,0,0,0 dst 0,8,10,4 phase 0,0 effect 0:0 color 0",
                       "natural img 6x4 src 0,0,0,0 dst 7,8,6,4 phase 0,0 effect 0:0 color 0",
                       "scaled img 10x4 src 0,0,8,4 dst 0,0,8,4 phase 0,0 effect 0:0 color 0",
                       "scaled img 6x4 src 1,0,5,4 dst 7,0,5,4 phase 0,0 effect 0:0 color 0",
                       "scaled img 6x4 src 1,0,5,4 dst 7,16,5,4 phase 0,0 effect 0:0 color 0",
                       "scaled img 10x4 src 0,0,8,4 dst 0,16,8,4 phase 0,0 effect 0:0 color 0",
                   }));
  // Sides of equal width are not narrowed: the right one starts at 12 - 8 = 4 and covers the last
  // four columns of the left one.
  const std::vector<std::string> equal = Draw("Box8x8", PixelRect{0, 0, 12, 20});
  ASSERT_EQ(equal.size(), 2u);
  EXPECT_EQ(equal[0], "natural img 8x4 src 0,0,0,0 dst 0,8,8,4 phase 0,0 effect 0:0 color 0");
  EXPECT_EQ(equal[1], "natural img 8x4 src 0,0,0,0 dst 4,8,8,4 phase 0,0 effect 0:0 color 0");
}

TEST_F(SkinDrawTest, BorderWiderThanTheRectangleFillsIt) {
  // The background comes first and the four border sides follow, each cut from 50 to the whole 10
  // by 8 rectangle. Colours carry red in the low byte, so #0000ff is recorded as 0xFF0000, or
  // 16711680.
  const std::vector<std::string> calls = Draw("Bordered", PixelRect{5, 6, 10, 8});
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "fill img 0x0 src 0,0,0,0 dst 5,6,10,8 phase 0,0 effect 0:0 color 65280",
                       "fill img 0x0 src 0,0,0,0 dst 5,6,10,8 phase 0,0 effect 0:0 color 16711680",
                       "fill img 0x0 src 0,0,0,0 dst 5,6,10,8 phase 0,0 effect 0:0 color 16711680",
                       "fill img 0x0 src 0,0,0,0 dst 5,6,10,8 phase 0,0 effect 0:0 color 16711680",
                       "fill img 0x0 src 0,0,0,0 dst 5,6,10,8 phase 0,0 effect 0:0 color 16711680",
                   }));
}

TEST_F(SkinDrawTest, StretchBoxInATinyRectangleDrawsOnlyItsCorners) {
  // Corners keep their 2 by 2 size and overlap, the far ones starting at 3 - 2 = 1. Two borders of
  // 2 leave nothing of 3 for the middle, so edges and centre are dropped.
  EXPECT_EQ(Draw("Stretch", PixelRect{0, 0, 3, 3}), (std::vector<std::string>{
                                                        "scaled img 6x6 src 0,0,2,2 dst 0,0,2,2 phase 0,0 effect 0:0 color 0",
                                                        "scaled img 6x6 src 4,0,2,2 dst 1,0,2,2 phase 0,0 effect 0:0 color 0",
                                                        "scaled img 6x6 src 0,4,2,2 dst 0,1,2,2 phase 0,0 effect 0:0 color 0",
                                                        "scaled img 6x6 src 4,4,2,2 dst 1,1,2,2 phase 0,0 effect 0:0 color 0",
                                                    }));
  // Here the borders leave a middle of 6 by 4, so all nine pieces are drawn.
  EXPECT_EQ(Draw("Stretch", PixelRect{0, 0, 10, 8}).size(), 9u);
}

TEST_F(SkinDrawTest, HoverBlendsOverTheNormalState) {
  struct Case {
    uint8_t flags;
    int32_t amount;
    bool effects;
    std::vector<std::string> calls;
  };
  const std::string normal = "scaled img 6x6 src 0,0,6,6 dst 0,0,6,6 phase 0,0 effect 0:0 color 0";
  const std::string hover = "scaled img 8x4 src 0,0,8,4 dst 0,0,6,6 phase 0,0 effect 8:";
  // With effects on, the amount scales the variant's Blend: 40 percent of 50 is 20, whether or not
  // the hover flag is set. With effects off the amount is ignored and the flag alone decides
  // between 50 and 0. The hover image is still drawn at 0, so the number of calls stays the same.
  const Case cases[] = {
      {0, 40, true, {normal, hover + "20 color 0"}},
      {SKIN_STATE_HOVER, 0, false, {normal, hover + "50 color 0"}},
      {0, 40, false, {normal, hover + "0 color 0"}},
      {SKIN_STATE_HOVER, 40, true, {normal, hover + "20 color 0"}},
  };
  for (const Case& c : cases) {
    SkinPreferences preferences;
    preferences.special_effects = c.effects;
    EXPECT_EQ(Draw("Hovering", PixelRect{0, 0, 6, 6}, c.flags, c.amount, nullptr, preferences), c.calls)
        << int(c.flags) << " " << c.amount << " " << c.effects;
  }
  // Without a hover variant a non-zero amount brightens.
  SkinPreferences on;
  on.special_effects = true;
  // Without a Blend to scale it, the amount of 30 reaches the canvas unchanged.
  EXPECT_EQ(Draw("Plain", PixelRect{0, 0, 6, 6}, 0, 30, nullptr, on),
            (std::vector<std::string>{"scaled img 6x6 src 0,0,6,6 dst 0,0,6,6 phase 0,0 effect 1:30 color 0"}));
}

TEST_F(SkinDrawTest, ClipAndDisabledStateShapeTheDrawing) {
  const PixelRect clip{100, 100, 10, 10};
  // Draw also expects a result of 0, so an element wholly outside the clip counts as drawn
  // although no call is made.
  EXPECT_TRUE(Draw("Plain", PixelRect{0, 0, 20, 20}, 0, 0, &clip).empty());
  EXPECT_EQ(Draw("Plain", PixelRect{0, 0, 20, 20}, SKIN_STATE_DISABLED),
            (std::vector<std::string>{"scaled img 6x6 src 0,0,6,6 dst 0,0,20,20 phase 0,0 effect 4:0 color 0"}));
  // A tiled strip cut by the clip keeps its pattern: the phase moves with it.
  const PixelRect part{3, 1, 100, 100};
  // The clip takes 3 columns and 1 row, leaving 7 by 9, and the same 3 and 1 become the phase.
  // Without them the pattern would start afresh at the cut edge.
  EXPECT_EQ(Draw("Tiles", PixelRect{0, 0, 10, 10}, 0, 0, &part),
            (std::vector<std::string>{"tiled img 2x2 src 0,0,0,0 dst 3,1,7,9 phase 3,1 effect 0:0 color 0"}));
}

TEST_F(SkinDrawTest, ChildrenDrawInsideTheirMarginsAndPaddingsLeaveTheContent) {
  Own<SkinRegistry> registry = MakeRegistry(DrawFiles());
  SkinPart* framed = registry->FindElement("Framed");
  ASSERT_NE(framed, nullptr);
  RecordingSkinCanvas canvas;
  // The child gets the parent's rectangle less its own margins: it starts at 10 + 2, 20 + 3 and
  // measures 30 - 2 - 4 = 24 by 40 - 3 - 5 = 32. It is drawn after the parent, or the parent's
  // colour would cover it.
  ASSERT_EQ(framed->Draw(&canvas, 10, 20, 30, 40, 0, 0, nullptr), 0);
  EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{
                                "fill img 0x0 src 0,0,0,0 dst 10,20,30,40 phase 0,0 effect 0:0 color 3351057",
                                "fill img 0x0 src 0,0,0,0 dst 12,23,24,32 phase 0,0 effect 0:0 color 6706500",
                            }));
  SkinPartState* state = registry->FindElement("Box10x6")->FindState(0, true);
  PixelRect content{0, 0, 40, 30};
  // The content rectangle goes in by address and comes back smaller by the padding: 40 - 3 - 2 =
  // 35 wide and 30 - 1 - 4 = 25 high.
  state->Draw(&canvas, &ui, &content, 0, 0, nullptr);
  EXPECT_EQ(content.x, 3);
  EXPECT_EQ(content.y, 1);
  EXPECT_EQ(content.width, 35);
  EXPECT_EQ(content.height, 25);
  EXPECT_EQ(registry->FindElement("Nothing"), nullptr);
  EXPECT_EQ(registry->DrawElement(&canvas, "Nothing", PixelRect{0, 0, 4, 4}, 0, 0, nullptr), -1);
}

TEST_F(SkinDrawTest, ArchivedSkinDrawsAsThePlainOne) {
  auto calls = [&](bool archived) {
    Own<SkinRegistry> registry = MakeRegistry(DrawFiles(), archived);
    RecordingSkinCanvas canvas;
    // Smaller than the 30 by 20 rectangle on all four sides, so that clipping is compared too.
    const PixelRect clip{2, 1, 25, 18};
    for (const char* name : {"Box10x6", "Box8x8", "Bordered", "Stretch", "Plain", "Hovering", "Tiles", "Framed"}) {
      for (uint8_t flags : {SKIN_STATE_NONE, SKIN_STATE_HOVER, SKIN_STATE_DISABLED}) {
        (void)registry->DrawElement(&canvas, name, PixelRect{0, 0, 30, 20}, flags, 40, &clip);
        (void)registry->FindElement(name)->DrawPiece(&canvas, PixelRect{1, 1, 9, 9}, SKIN_IMAGE_CENTER);
      }
    }
    return canvas.Texts();
  };
  const std::vector<std::string> plain = calls(false);
  // Guards the comparison below, which two empty lists would also pass.
  EXPECT_GT(plain.size(), 30u);
  EXPECT_EQ(calls(true), plain);
}

// Pixels, through the software painter.
class SkinPixelTest : public SkinDrawTest {
 protected:
  void SetUp() override {
    // The base installs the bitmap maker that images need, so it runs before anything is drawn.
    SkinDrawTest::SetUp();
    // The buffer draws straight into the vector's memory, with rows of 16 * 4 = 64 bytes, so the
    // vector must not be resized while the painter is attached.
    PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
    painter.Attach(&buffer);
  }
  void TearDown() override {
    painter.Detach();
    SkinDrawTest::TearDown();
  }
  // Drops the alpha byte, so comparisons cover colour only; x and y must lie inside the buffer.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * W + x)] & 0xFFFFFF; }
  // An opaque image pixel as the platform's alpha transfer leaves it on black.
  static uint32_t OnBlack(uint32_t color) { return test_pixels::Over32(0xFF000000u, 0xFF000000u | color, false) & 0xFFFFFF; }

  static constexpr int W = 16, H = 12;
  RecordingFontEngine fonts;
  // Opaque black, so At gives 0 for a pixel that was not drawn. The vector is declared before the
  // buffer and painter that use it and therefore outlives them.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0xFF000000u);
  PixelBuffer buffer;
  BitmapPainter painter{&fonts};
};

TEST_F(SkinPixelTest, TiledCentreRepeatsTheImageFromTheStripCorner) {
  Own<SkinRegistry> registry = MakeRegistry(DrawFiles());
  PainterSkinCanvas canvas(&painter);
  ASSERT_EQ(registry->DrawElement(&canvas, "Tiles", PixelRect{1, 1, 5, 3}, 0, 0, nullptr), 0);
  const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
  // The 2 by 2 image repeated over an odd 5 by 3 area, so the last column and row end in half a
  // tile.
  const uint32_t expected[3][5] = {{red, green, red, green, red}, {blue, white, blue, white, blue},
                                   {red, green, red, green, red}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(1 + x, 1 + y), OnBlack(expected[y][x])) << x << "," << y;
  }
  // The strip covers columns 1 to 5 and rows 1 to 3; these three pixels lie just outside it.
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_EQ(At(6, 1), 0u);
  EXPECT_EQ(At(1, 4), 0u);
}

TEST_F(SkinPixelTest, NinePartBoxPutsEachImageInItsPlace) {
  Own<SkinRegistry> registry = MakeRegistry(DrawFiles());
  PainterSkinCanvas canvas(&painter);
  // At 16 wide the sides of 10 and 6 fit exactly, so no image is cut or covered here.
  ASSERT_EQ(registry->DrawElement(&canvas, "Box10x6", PixelRect{0, 0, 16, 12}, 0, 0, nullptr), 0);
  EXPECT_EQ(At(0, 0), OnBlack(0x404040u));   // top-left corner
  EXPECT_EQ(At(15, 0), OnBlack(0x505050u));  // top-right corner
  EXPECT_EQ(At(0, 11), OnBlack(0x404040u));  // bottom-left corner
  EXPECT_EQ(At(15, 11), OnBlack(0x505050u));
  EXPECT_EQ(At(0, 5), OnBlack(0x101010u));   // left edge, centred in its strip
  EXPECT_EQ(At(15, 5), OnBlack(0x202020u));  // right edge
  // Half transparency over black halves each channel.
  std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
  ASSERT_EQ(registry->DrawElement(&canvas, "Plain", PixelRect{0, 0, 6, 6}, SKIN_STATE_DISABLED, 0, nullptr), 0);
  // The image grey is 0x70, half of which is 0x38; one step either way is left for rounding. One
  // channel is enough because the image is grey.
  const uint32_t half = At(2, 2) & 0xFF;
  EXPECT_GE(half, 0x37u);
  EXPECT_LE(half, 0x39u);
}

}  // namespace
}  // namespace skin_test
