// The skin the build draws: every element the widgets and pages name, in
// every state a widget asks for, found, measured and drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/widgets/skin/painter_skin_canvas.h"
#include "core/widgets/skin/skin_part.h"
#include "core/widgets/tests/skin_fixture.h"

namespace skin_test {
namespace {

// Loads the files at the top level of the skin directory, keyed by bare file name, which is how
// skin.ini refers to them. Subdirectories are not entered, and zip files are left out because the
// packed skin lies in the same directory.
SkinFiles ReadBuiltSkin() {
  SkinFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(NIMBO_SKIN_DIR)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".zip") continue;
    // Binary mode keeps the PNG bytes from being changed by line-end translation on platforms that
    // do it.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

class StandardSkinTest : public SkinFixture {};

// Three checks on each element: it exists in the registry, it has the variants listed for it, and
// it can be drawn in ten states whether or not the skin defines them. The built-in icons and one
// colour follow.
TEST_F(StandardSkinTest, EveryNamedElementAnswersInEveryStateAsked) {
  const SkinFiles files = ReadBuiltSkin();
  ASSERT_TRUE(files.count("skin.ini"));
  ASSERT_TRUE(std::filesystem::exists(std::string(NIMBO_SKIN_DIR) + "/standard_skin.zip"));
  Own<SkinRegistry> registry = MakeRegistry(files);
  // exact_states names the variants that must exist, and paints_at_rest tells whether an empty
  // drawing counts as a failure in states other than selected and hover.
  struct Element {
    const char* name;
    std::vector<uint8_t> exact_states;  // variants the skin defines itself
    bool paints_at_rest = true;         // a list item shows the list under it
  };
  const std::vector<uint8_t> button = {SKIN_STATE_NONE, SKIN_STATE_HOVER, SKIN_STATE_PRESSED, SKIN_STATE_FOCUSED,
                                       SKIN_STATE_DISABLED, SKIN_STATE_MINI};
  const std::vector<uint8_t> field = {SKIN_STATE_NONE, SKIN_STATE_HOVER, SKIN_STATE_FOCUSED, SKIN_STATE_DISABLED};
  // Selected together with disabled is a variant of its own, so a ticked box that is disabled
  // still differs from an empty one.
  const std::vector<uint8_t> check = {SKIN_STATE_NONE, SKIN_STATE_SELECTED, SKIN_STATE_HOVER, SKIN_STATE_PRESSED,
                                      SKIN_STATE_DISABLED, SKIN_STATE_SELECTED | SKIN_STATE_DISABLED};
  const std::vector<uint8_t> arrow = {SKIN_STATE_NONE, SKIN_STATE_PRESSED, SKIN_STATE_DISABLED};
  const std::vector<uint8_t> base = {SKIN_STATE_NONE};
  const Element elements[] = {
      {"Push Button Skin", button},
      {"Push Default Button Skin", button},
      {"Toolbar Button Skin", button},
      {"Selector Button Skin", button},
      {"Link Button Skin", button},
      {"Tab Button Skin", button},
      {"Pagebar Button Skin", button},
      {"Header Button Skin", button},
      {"Menu Button Skin", button},
      {"Start Button Skin", button},
      {"Checkbox Skin", check},
      {"Radio Button Skin", check},
      {"Edit Skin", field},
      {"MultilineEdit Skin", field},
      {"Listbox Skin", field},
      {"Listitem Skin", {SKIN_STATE_NONE, SKIN_STATE_SELECTED, SKIN_STATE_HOVER}, false},
      {"Dropdown Skin", {SKIN_STATE_NONE, SKIN_STATE_FOCUSED, SKIN_STATE_OPEN, SKIN_STATE_DISABLED}},
      {"Dropdown Button Skin", button},
      {"Dropdown Left Button Skin", button},
      {"Dropdown", arrow},
      {"Scrollbar Vertical Skin", {SKIN_STATE_NONE, SKIN_STATE_DISABLED}},
      {"Scrollbar Horizontal Skin", {SKIN_STATE_NONE, SKIN_STATE_DISABLED}},
      {"Scrollbar Vertical Knob Skin", button},
      {"Scrollbar Horizontal Knob Skin", button},
      {"Scrollbar Vertical Up Skin", button},
      {"Scrollbar Vertical Down Skin", button},
      {"Scrollbar Horizontal Left Skin", button},
      {"Scrollbar Horizontal Right Skin", button},
      {"Up Arrow", arrow},
      {"Down Arrow", arrow},
      {"Left Arrow", arrow},
      {"Right Arrow", arrow},
      {"Window Document Icon", base},
      {"Active Element Inside", base},
      {"Active Element Inside Image", base},
      {"Active Element Inside Inverse", base},
      {"Active Element Inside Image Inverse", base},
      {"Bookmark Visited", base},
      {"Folder", base},
      {"Progress Full Skin", base},
  };
  // Wider than the exact_states lists on purpose: the two combined states at the end are in none
  // of them, and "Folder" defines just its resting state but is still drawn in all ten.
  const uint8_t every_state[] = {SKIN_STATE_NONE,    SKIN_STATE_DISABLED, SKIN_STATE_HOVER,    SKIN_STATE_FOCUSED,
                                 SKIN_STATE_OPEN,    SKIN_STATE_SELECTED, SKIN_STATE_PRESSED,  SKIN_STATE_MINI,
                                 SKIN_STATE_HOVER | SKIN_STATE_FOCUSED,  SKIN_STATE_PRESSED | SKIN_STATE_FOCUSED};
  // The canvas is 48 x 32 opaque black pixels, with 48 * 4 = 192 bytes to a row. The buffer points
  // straight into this vector, so the vector must not be resized while the painter is attached;
  // std::fill below keeps the storage in place.
  std::vector<uint32_t> pixels(48 * 32, 0xFF000000u);
  PixelBuffer buffer;
  PixelBuffer::Init(48, 32, 48 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
  RecordingFontEngine fonts;
  BitmapPainter painter(&fonts);
  painter.Attach(&buffer);
  PainterSkinCanvas canvas(&painter);
  for (const Element& element : elements) {
    SkinPart* part = registry->FindElement(element.name);
    // Stops the test at the first missing element, as part is dereferenced just below.
    ASSERT_NE(part, nullptr) << element.name;
    for (uint8_t flags : element.exact_states) {
      EXPECT_NE(part->FindState(flags, false), nullptr) << element.name << " state " << int(flags);
    }
    for (uint8_t flags : every_state) {
      // Wiped before each drawing, or pixels left by the state before would pass for a result of
      // this one.
      std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
      // 0 is the answer for success, and it is required even where the element has no variant for
      // these flags.
      EXPECT_EQ(registry->DrawElement(&canvas, element.name, PixelRect{0, 0, 48, 32}, flags, 0, nullptr), 0)
          << element.name << " state " << int(flags);
      // A drawing is noticed by a pixel that differs from the background, so an element painted
      // wholly in opaque black would count as not drawn.
      const bool drew = std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0xFF000000u; });
      // For "Listitem Skin" this lets through hover, selected, and hover with focus, and skips
      // states such as none or pressed, in which it may leave the list visible.
      if (element.paints_at_rest || (flags & (SKIN_STATE_SELECTED | SKIN_STATE_HOVER))) {
        // A disabled state may draw nothing for any element; the return value above is still
        // checked for it.
        EXPECT_TRUE(drew || (flags & SKIN_STATE_DISABLED)) << element.name << " state " << int(flags);
      }
    }
  }
  painter.Detach();
  // The built-in icons are 24 x 22 images of the skin too.
  for (const char* icon : {"builtin_icon_0.png", "builtin_icon_1.png"}) {
    // Asserted first because at() throws for a name that is not in the table.
    ASSERT_TRUE(files.count(icon)) << icon;
    PortBitmap* bitmap = nullptr;
    const std::string& bytes = files.at(icon);
    ASSERT_TRUE(decoder.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                               &bitmap)
                    .IsOk());
    EXPECT_EQ(bitmap->GetWidth(), 24);
    EXPECT_EQ(bitmap->GetHeight(), 22);
    // The decoder gives the bitmap away, so it is freed here by hand.
    delete bitmap;
  }
  EXPECT_EQ(registry->GetUiColour(6), 0xC86E3C);
}

}  // namespace
}  // namespace skin_test
