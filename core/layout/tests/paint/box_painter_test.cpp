// The box painter: colour fills, border sides in their order and the sides
// left out, background images scaled, positioned and repeated, fixed
// backgrounds, skin parts and SVG images, and the fieldset legend's gap.
#include "core/layout/paint/box_painter.h"

#include <gtest/gtest.h>

#include "core/layout/tests/paint/paint_fixture.h"

namespace layout_test {
namespace {

using Calls = std::vector<std::string>;

// Runs the box painter against recording doubles and compares the calls they noted, as text, with
// the expected ones. Area() builds a request, a test adds colour, borders or an image to it, and
// Paint() hands it to the painter with the fixture's document and view. The request points at
// background_, so style changes reach requests that were built earlier. Recorded calls pile up in
// view_.calls, so a test that paints several times clears them in between.
class BoxPainterTest : public PaintFixture {
 protected:
  // A 200 x 100 area without borders positioned over itself.
  BackgroundPaintRequest Area(int32_t width = 200, int32_t height = 100) {
    BackgroundPaintRequest request;
    request.width = width;
    request.height = height;
    request.area_width = width;
    request.area_height = height;
    request.background = &background_;
    return request;
  }
  // Returns the painter's own result: in these tests 2 for a fill together with borders and 0 when
  // nothing was painted. Without an element the painter has only the request to go by.
  int32_t Paint(const BackgroundPaintRequest& request, MarkupNode* element = nullptr) {
    return BoxPainter::PaintBackgroundAndBorders(&document_, &view_, element, nullptr, request);
  }
  void SetUp() override {
    PaintFixture::SetUp();
    background_.Reset(nullptr, nullptr, false);
    // Width and height have separate auto constants because the two style fields differ in size,
    // 16 bits across and 32 bits down.
    background_.backgroundSizeX = ComputedStyle::AUTO_16;
    background_.backgroundSizeY = ComputedStyle::AUTO_32;
    background_.backgroundRepeat = BACKGROUND_REPEAT;
    background_.backgroundAttachment = 2;
    // With no flag set, positions and sizes count as lengths; the percentage flags change how the
    // same fields are read.
    background_.backgroundFlags = 0;
    background_.backgroundPositionX = 0;
    background_.backgroundPositionY = 0;
  }

  ComputedStyle background_;
};

TEST_F(BoxPainterTest, FillsThenDrawsBottomRightLeftTopWithCorners) {
  BorderRecord borders;
  // Four different widths and colours make a mixed-up side or corner visible in the recorded text.
  // The corners of a side are the widths of its two neighbours: left 2 and right 3 for the
  // horizontal sides, top 1 and bottom 4 for the vertical ones.
  borders.top = {1, 4, 0x10};
  borders.left = {2, 4, 0x20};
  borders.right = {3, 4, 0x30};
  borders.bottom = {4, 4, 0x40};
  BackgroundPaintRequest request = Area();
  request.color = 0xFF0000;
  request.borders = &borders;
  // Moves the left edge of the fill alone: it begins at 5 and is 200 - 5 = 195 wide, while the
  // horizontal sides still run over the full 200.
  request.fill_start = 5;
  EXPECT_EQ(Paint(request), 2);
  EXPECT_EQ(view_.calls, (Calls{
                             "fill 5,0 195x100 #ff0000",
                             "side h 0,99 len 200 w 4 style 4 #000040 trailing corners 2 3",
                             "side v 199,0 len 100 w 3 style 4 #000030 trailing corners 1 4",
                             "side v 0,0 len 100 w 2 style 4 #000020 leading corners 1 4",
                             "side h 0,0 len 200 w 1 style 4 #000010 leading corners 2 3",
                         }));
}

TEST_F(BoxPainterTest, SidesNotDrawnLeaveNoCorner) {
  // Style none, width 0 and a transparent colour each leave their side out.
  const BorderRecordSide hidden[] = {
      {3, BORDER_STYLE_NONE, 0x10}, {0, 4, 0x10}, {3, 4, ComputedStyle::COLOR_TRANSPARENT}};
  for (const BorderRecordSide& side : hidden) {
    view_.calls.clear();
    BorderRecord borders;
    borders.top = {1, 4, 0x10};
    // The top side would get this side's width as its first corner. A side that is not drawn must
    // count as 0 there, even where its record says 3, or the top border would be mitred against
    // nothing.
    borders.left = side;
    BackgroundPaintRequest request = Area();
    request.borders = &borders;
    Paint(request);
    EXPECT_EQ(view_.Only("side"),
              (Calls{"side h 0,0 len 200 w 1 style 4 #000010 leading corners 0 0"}));
  }
}

TEST_F(BoxPainterTest, NothingToPaintIsOnlyReported) {
  // A request without colour, image or borders gives 0, yet the view is still told of the
  // unpainted area through its "empty" call.
  EXPECT_EQ(Paint(Area()), 0);
  EXPECT_EQ(view_.calls, (Calls{"empty 0,0 200x100"}));
}

TEST_F(BoxPainterTest, WithoutPainterDrawsNothingAndRestoresTranslation) {
  MarkupNode* fieldset = Element(HTML_ELEMENT_FIELDSET);
  // A legend with a box makes the painter move the view's translation while it paints a fieldset,
  // so this is a case where a wrong translation could be left behind.
  MakeBox<BlockBox>(Element(HTML_ELEMENT_LEGEND, fieldset), 40, 10, 5);
  view_.painter = false;
  // Values other than 0, so that a translation reset to 0 instead of restored would fail the test.
  view_.tx = 7;
  view_.ty = 9;
  BackgroundPaintRequest request = Area();
  request.color = 0xFF;
  Paint(request, fieldset);
  EXPECT_TRUE(view_.calls.empty());
  EXPECT_EQ(view_.tx, 7);
  EXPECT_EQ(view_.ty, 9);
}

TEST_F(BoxPainterTest, InputsOtherThanImageButtonsAndSvgRootsPaintNoColour) {
  MarkupNode* text_input = Element(HTML_ELEMENT_INPUT);
  MarkupNode* image_input = Element(HTML_ELEMENT_INPUT);
  // The type code of an image button.
  ASSERT_GE(image_input->SetAttribute(HTML_ATTRIBUTE_TYPE, ATTR_NUMBER, 7, false, XML_NS_INDEX_HTML,
                                      false, false, false, true, false),
            0);
  MarkupNode* document_root = Element(0);
  MarkupNode* svg = Element(1, document_root, XML_NS_INDEX_SVG);
  BackgroundPaintRequest request = Area();
  request.color = 0xFF;
  Paint(request, text_input);
  Paint(request, svg);
  // The colour is dropped rather than painted: both areas are reported as empty although the
  // request carries one.
  EXPECT_EQ(view_.calls, (Calls{"empty 0,0 200x100", "empty 0,0 200x100"}));
  view_.calls.clear();
  Paint(request, image_input);
  EXPECT_EQ(view_.calls, (Calls{"fill 0,0 200x100 #0000ff"}));
}

// The flags decide the unit of x and y: lengths, per cent or, across, per ten thousand. The
// expected text stops before the state and scale, which are the same for every case and are
// appended in the check.
struct PlacementCase {
  const char* name;
  uint32_t flags;
  int16_t x;
  int32_t y;
  int16_t repeat;
  const char* expected;
};

// A percentage applies to the space the image leaves free: 100% gives 10 + (180 - 50) = 140 across
// and 5 + (90 - 20) = 75 down, and 50% gives 10 + 65 = 75. The offset is the drawn edge minus the
// positioned tile's edge: a tile at 17 that repeats from 0 has offset -17, and one at 10 - 30 =
// -20, cut at 0, has offset 20 and 50 - 20 = 30 units left to draw.
TEST_F(BoxPainterTest, PositionsAndRepeatsInsideTheBorders) {
  // 200 x 100 with borders 10 left and right, 5 top and bottom: the
  // positioning area is 180 x 90 at (10, 5); the image is 50 x 20.
  const PlacementCase cases[] = {
      {"no-repeat 100% 100% flush with the inner right and bottom edges",
       ComputedStyle::BACKGROUND_POSITION_X_PERCENTAGE |
           ComputedStyle::BACKGROUND_POSITION_Y_PERCENTAGE,
       100, 100, BACKGROUND_NO_REPEAT, "image 140,75 50x20 clip 0,0 200x100 offset 0,0"},
      {"per ten thousand 50.00%",
       ComputedStyle::BACKGROUND_POSITION_X_PERCENTAGE |
           ComputedStyle::BACKGROUND_POSITION_X_HUNDREDTHS,
       5000, 0, BACKGROUND_NO_REPEAT, "image 75,5 50x20 clip 0,0 200x100 offset 0,0"},
      {"lengths add to the origin", 0, 7, 3, BACKGROUND_NO_REPEAT,
       "image 17,8 50x20 clip 0,0 200x100 offset 0,0"},
      {"repeat-x covers the width, one tile down", 0, 7, 3, BACKGROUND_REPEAT_X,
       "image 0,8 200x20 clip 0,0 200x100 offset -17,0"},
      {"repeat-y covers the height, one tile across", 0, 7, 3, BACKGROUND_REPEAT_Y,
       "image 17,0 50x100 clip 0,0 200x100 offset 0,-8"},
      {"repeat covers everything from the positioned tile", 0, 7, 3, BACKGROUND_REPEAT,
       "image 0,0 200x100 clip 0,0 200x100 offset -17,-8"},
      {"a tile left of the box is cut at 0", 0, -30, -15, BACKGROUND_NO_REPEAT,
       "image 0,0 30x10 clip 0,0 200x100 offset 20,10"},
  };
  GiveImage(50, 20);
  BorderRecord borders;
  borders.left = {10, 4, 1};
  borders.right = {10, 4, 1};
  borders.top = {5, 4, 1};
  borders.bottom = {5, 4, 1};
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    view_.calls.clear();
    background_.backgroundFlags = c.flags;
    background_.backgroundPositionX = c.x;
    background_.backgroundPositionY = c.y;
    background_.backgroundRepeat = c.repeat;
    BackgroundPaintRequest request = Area();
    request.image = 2;
    request.borders = &borders;
    Paint(request);
    // Guards the [0] below: on an empty list the assertion leaves the test, and the remaining
    // cases do not run.
    ASSERT_EQ(view_.Only("image").size(), 1u);
    // Only() filters by the kind of call, so the border sides painted by the same request do not
    // disturb the comparison.
    EXPECT_EQ(view_.Only("image")[0], std::string(c.expected) + " state 0 scale 100 100");
  }
}

// The expected values are the scale in per cent of the image's own width and height, not sizes in
// pixels.
struct SizeCase {
  const char* name;
  uint32_t flags;
  int16_t x;
  int32_t y;
  int32_t layout_mode;
  int32_t expected_x;
  int32_t expected_y;
};

// A scale is the wanted size over the image's size: a height of 40 for an image 20 high is 200,
// and 10% of the box's 100 is 10, hence 50. An auto axis takes over the other one's scale, which
// keeps the proportions. The finer size unit is per mille, 250 of 200 being 50, whereas the finer
// position unit is per ten thousand.
TEST_F(BoxPainterTest, ScalesBySizeAndZoom) {
  // A 200 x 100 box, an image 100 x 20; the box's zoom is 100 here.
  const SizeCase cases[] = {
      {"50% auto on 200 is the image's width", ComputedStyle::BACKGROUND_SIZE_X_PERCENTAGE, 50,
       ComputedStyle::AUTO_32, 0, 100, 100},
      {"250 per mille across, auto down", ComputedStyle::BACKGROUND_SIZE_X_HUNDREDTHS, 250,
       ComputedStyle::AUTO_32, 0, 50, 50},
      {"auto across takes the height's scale", 0, ComputedStyle::AUTO_16, 40, 0, 200, 200},
      {"per cent down of the height", ComputedStyle::BACKGROUND_SIZE_Y_PERCENTAGE,
       ComputedStyle::AUTO_16, 10, 0, 50, 50},
      {"both lengths", 0, 300, 10, 0, 300, 50},
      {"a size of 0 is scale 1", 0, 0, 0, 0, 1, 1},
  };
  GiveImage(100, 20);
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    view_.calls.clear();
    background_.backgroundFlags = c.flags;
    background_.backgroundSizeX = c.x;
    background_.backgroundSizeY = c.y;
    document_.layout_mode = c.layout_mode;
    document_.box_zoom = true;
    BackgroundPaintRequest request = Area();
    request.image = 2;
    Paint(request);
    ASSERT_EQ(view_.Only("image").size(), 1u);
    const std::string call = view_.Only("image")[0];
    EXPECT_EQ(call.substr(call.find("scale")), Format("scale %d %d", c.expected_x, c.expected_y));
  }
}

// The zoom counts only when box_zoom is set and the layout mode is not 0, as the first two cases
// show. It multiplies the scale found from the size: a width of 100 for an image 100 wide is 100,
// and a zoom of 50 makes that 50.
TEST_F(BoxPainterTest, RenderModesWithIbsTakeTheBoxZoom) {
  GiveImage(100, 20);
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  // Sets the box's zoom to 50 per cent. The cast relies on MakeBox giving a BlockBox a
  // SizedBlockContent.
  static_cast<SizedBlockContent*>(MakeBox<BlockBox>(element, 200, 100)->GetContent())->fit = 50;
  BackgroundPaintRequest request = Area();
  request.image = 2;
  const struct {
    int32_t mode;
    bool ibs;
    int16_t size_x;
    const char* expected;
  } cases[] = {
      {0, true, ComputedStyle::AUTO_16, "scale 100 100"},
      {1, false, ComputedStyle::AUTO_16, "scale 100 100"},
      {1, true, ComputedStyle::AUTO_16, "scale 50 50"},
      {2, true, 100, "scale 50 50"},
  };
  for (const auto& c : cases) {
    view_.calls.clear();
    document_.layout_mode = c.mode;
    document_.box_zoom = c.ibs;
    background_.backgroundSizeX = c.size_x;
    // The element has to be passed here, since the zoom is taken from its box.
    Paint(request, element);
    ASSERT_EQ(view_.Only("image").size(), 1u);
    const std::string call = view_.Only("image")[0];
    EXPECT_EQ(call.substr(call.find("scale")), c.expected) << c.mode << c.ibs;
  }
}

TEST_F(BoxPainterTest, FixedBackgroundsFollowTheVisibleArea) {
  GiveImage(50, 20);
  background_.backgroundAttachment = BACKGROUND_ATTACHMENT_FIXED;
  background_.backgroundRepeat = BACKGROUND_NO_REPEAT;
  background_.backgroundFlags = ComputedStyle::BACKGROUND_POSITION_X_PERCENTAGE |
                                ComputedStyle::BACKGROUND_POSITION_Y_PERCENTAGE;
  background_.backgroundPositionX = 100;
  background_.backgroundPositionY = 100;
  // The box lies at (30, 500) and the view is scrolled to (0, 450): the
  // visible area's corner is (-30, -50) in the box.
  view_.tx = 30;
  view_.ty = 500;
  view_.view_y = 450;
  // Large enough for the image at (240, 170) to lie inside the box, so the clip takes nothing
  // away.
  BackgroundPaintRequest request = Area(400, 400);
  request.image = 2;
  Paint(request);
  EXPECT_TRUE(document_.fixed_background);
  // The image sits in the visible area's bottom right corner (320 x 240):
  // at -30 + 270 across and -50 + 220 down.
  EXPECT_EQ(
      view_.Only("image"),
      (Calls{"@30,500 image 240,170 50x20 clip 0,0 400x400 offset 0,0 state 0 scale 100 100"}));
  // The noted area includes the translation: 30 + 240 = 270 across and 500 + 170 = 670 down. The
  // scroll position is not subtracted.
  EXPECT_EQ(view_.Only("fixed"), (Calls{"@30,500 fixed area 270,670 50x20"}));
}

TEST_F(BoxPainterTest, ImagesNeedTheDocumentFlagAndADecodedImage) {
  document_.references[2] = u"http://example.com/bg.png";
  BackgroundPaintRequest request = Area();
  request.image = 2;
  request.color = 0x123456;
  document_.flags = 0;
  Paint(request);
  // Without the flag the painter does not even ask the document for the image.
  EXPECT_TRUE(document_.asked.empty());
  // Not loaded yet: the area is still noted for decoding, nothing drawn.
  document_.flags = DOCUMENT_FLAG_SHOWS_IMAGES;
  view_.calls.clear();
  // With a colour the area would be filled; without one, the "empty" call proves that the missing
  // image painted nothing.
  request.color = ComputedStyle::NO_COLOR;
  Paint(request);
  EXPECT_EQ(document_.asked.size(), 1u);
  EXPECT_EQ(document_.noted.size(), 1u);
  EXPECT_EQ(view_.calls, (Calls{"empty 0,0 200x100"}));
  // An empty URL paints nothing either.
  document_.references[2] = u"none:";
  view_.calls.clear();
  Paint(request);
  EXPECT_EQ(view_.calls, (Calls{"empty 0,0 200x100"}));
}

TEST_F(BoxPainterTest, LoadedRecordsDecodeAndASwitchedRecordInvalidates) {
  GiveImage(10, 10);
  document_.load.loaded = true;
  document_.load.record_has_url = true;
  document_.load.image_state = 6;
  document_.record_switches = true;
  BackgroundPaintRequest request = Area();
  request.image = 2;
  request.paint_flags = 9;
  // Tells the two coordinate systems apart: the noted and invalidated areas include the
  // translation and begin at 4, while the image is drawn at 0 relative to the box. A translation
  // other than 0 also puts the "@4,0" prefix on the recorded calls.
  view_.tx = 4;
  Paint(request);
  EXPECT_EQ(document_.decodes, 1);
  EXPECT_EQ(document_.noted, (std::vector<std::string>{"4,0 200x100 flags 9"}));
  EXPECT_EQ(view_.calls,
            (Calls{"@4,0 image 0,0 200x100 clip 0,0 200x100 offset 0,0 state 6 scale 100 100",
                   "@4,0 invalidate 4,0 200x100"}));
}

TEST_F(BoxPainterTest, SkinPartsAndSvgImages) {
  // The "s:" prefix selects a skin part; the rest of the string is its name, and the part is drawn
  // over the whole area.
  document_.references[3] = u"s:Window Skin";
  BackgroundPaintRequest request = Area();
  request.image = 3;
  Paint(request);
  EXPECT_EQ(view_.calls, (Calls{"skin Window Skin 0,0 200x100"}));

  GiveImage(40, 40);
  document_.load.loaded = true;
  document_.load.is_svg = true;
  // The painter asks for a rendering at the area's 200 x 100, but draws at the size the document
  // answers. A height of 30, unlike the 40 given to the image above, shows which of the two is
  // used.
  document_.svg_width = 40;
  document_.svg_height = 30;
  background_.backgroundRepeat = BACKGROUND_NO_REPEAT;
  view_.calls.clear();
  request.image = 2;
  Paint(request);
  EXPECT_EQ(document_.svg_asked, "200x100");
  // The drawing is bracketed by an unscaled section of the view; the two calls must stay paired
  // around the image.
  EXPECT_EQ(view_.calls, (Calls{"begin unscaled",
                                "image 0,0 40x30 clip 0,0 200x100 offset 0,0 state 0 scale 100 100",
                                "end unscaled"}));

  // A failed rendering leaves the background without image.
  document_.svg_renders = false;
  view_.calls.clear();
  Paint(request);
  // No unscaled section is opened either when the rendering fails.
  EXPECT_EQ(view_.calls, (Calls{"empty 0,0 200x100"}));
}

TEST_F(BoxPainterTest, FieldsetLegendLowersTheBackgroundAndSplitsTheTopBorder) {
  MarkupNode* fieldset = Element(HTML_ELEMENT_FIELDSET);
  Element(HTML_ELEMENT_SPAN, fieldset);  // no box: not the first
  // The legend is 60 wide, 16 high and begins at 20, so the top border is left open from 20 to 80.
  // The second piece runs from there to the right edge, 300 - 80 = 220 long. The cut ends get
  // corner 0, as no side meets them.
  MakeBox<BlockBox>(Element(HTML_ELEMENT_LEGEND, fieldset), 60, 16, 20);
  BorderRecord borders;
  borders.top = {4, 4, 0x10};
  borders.left = {2, 4, 0x20};
  borders.right = {2, 4, 0x20};
  // The area loses at the top what the legend lowers it by, 200 - 10 = 190, so its bottom edge
  // stays where it was.
  BackgroundPaintRequest request = Area(300, 200);
  request.color = 0xFF;
  request.borders = &borders;
  view_.ty = 100;
  Paint(request, fieldset);
  // (16 + 4) / 2 = 10 lower.
  EXPECT_EQ(view_.calls,
            (Calls{"@0,110 fill 0,0 300x190 #0000ff",
                   "@0,110 side v 299,0 len 190 w 2 style 4 #000020 trailing corners 4 0",
                   "@0,110 side v 0,0 len 190 w 2 style 4 #000020 leading corners 4 0",
                   "@0,110 side h 0,0 len 20 w 4 style 4 #000010 leading corners 2 0",
                   "@0,110 side h 80,0 len 220 w 4 style 4 #000010 leading corners 0 2"}));
  EXPECT_EQ(view_.ty, 100);

  // A floated legend leaves no gap.
  view_.calls.clear();
  MarkupNode* other = Element(HTML_ELEMENT_FIELDSET);
  MakeBox<FloatBox>(Element(HTML_ELEMENT_LEGEND, other), 60, 16, 20);
  Paint(request, other);
  // The top side is drawn last, so back() picks it. It is whole, has both corners, and stands at
  // the unchanged translation of 100: a floated legend does not lower the background.
  EXPECT_EQ(view_.Only("side").back(),
            "@0,100 side h 0,0 len 300 w 4 style 4 #000010 leading corners 2 2");
}

}  // namespace
}  // namespace layout_test
