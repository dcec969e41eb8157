// The skinned highlight of the navigated element and the active frame's
// edges, drawn into real pixels through skin elements that fill their
// rectangle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/display/tests/view_paint_fixture.h"
#include "core/widgets/skin/skin_canvas.h"
#include "core/widgets/skin/skin_image_decoder.h"
#include "core/widgets/skin/skin_part.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/skin/skin_storage.h"

namespace {

// Fills the rectangle it is drawn over in its colour and records it with
// the painter's clip at the time.
class FillingPart : public SkinPart {
 public:
  FillingPart(PortPainter* painter, uint32_t color, int32_t padding[4])
      : SkinPart(nullptr, 0, 0), painter_(painter), color_(color) {
    // An array parameter is a pointer, here to AddPart's local, so the four values are copied
    // before that local is gone.
    for (int i = 0; i < 4; ++i) padding_[i] = padding[i];
  }
  int32_t Draw(SkinCanvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t,
               int32_t, const PixelRect*) override {
    PixelRect clip;
    // Read during the call, because the view changes the clip between draws: the four edge strips
    // get the same rectangle and differ by clip alone.
    painter_->GetClip(&clip);
    draws.push_back({PixelRect{x, y, width, height}, clip});
    canvas->FillRect(int32_t(color_), PixelRect{x, y, width, height});
    return 0;
  }
  int32_t GetPadding(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom,
                     uint8_t) override {
    *left = padding_[0];
    *top = padding_[1];
    *right = padding_[2];
    *bottom = padding_[3];
    return 0;
  }
  struct DrawCall {
    PixelRect rect, clip;
  };
  std::vector<DrawCall> draws;

 private:
  PortPainter* painter_;
  uint32_t color_;
  int32_t padding_[4];
};

class MapSkin : public ViewSkin {
 public:
  // Null for an unknown name is how a test leaves an element out; the view then falls back to an
  // inverted frame or to the plain pair.
  SkinPart* FindElement(const char* name) override {
    auto it = parts.find(name);
    return it == parts.end() ? nullptr : it->second;
  }
  std::map<std::string, SkinPart*> parts;
};

constexpr uint32_t INSIDE_COLOR = 0x0000FF;   // red
constexpr uint32_t OUTSIDE_COLOR = 0x00FF00;  // green

class HighlightTest : public ViewPaintTest {
 protected:
  void SetUp() override {
    ViewPaintTest::SetUp();
    manager_.window = &window_;
    manager_.document = &document_;
    view_.SetSkin(&skin_);
    view_.SetViewNode(&node_);
    view_.SetSettings(&settings_);
  }
  // The part belongs to parts_; the map and the caller hold raw pointers, which stay good as the
  // vector grows because growth moves the unique_ptrs and not the parts. A repeated name would
  // send the lookup to the newer part.
  FillingPart* AddPart(const char* name, uint32_t color, int32_t l, int32_t t, int32_t r,
                       int32_t b) {
    int32_t padding[4] = {l, t, r, b};
    parts_.push_back(std::make_unique<FillingPart>(&painter_, color, padding));
    skin_.parts[name] = parts_.back().get();
    return parts_.back().get();
  }

  std::vector<std::unique_ptr<FillingPart>> parts_;
  MapSkin skin_;
  ScriptedDocument document_;
  RecordingViewNode node_;
  FixedSettings settings_;
};

TEST_F(HighlightTest, TheSwitchOffDrawsNothing) {
  FillingPart* inside = AddPart("Active Element Inside", INSIDE_COLOR, 0, 0, 0, 0);
  window_.highlight = false;
  view_.DrawActiveHighlight(10, 10, 10, 10, false);
  const PixelRect rects[2] = {{5, 5, 4, 4}, {30, 5, 4, 4}};
  EXPECT_EQ(view_.DrawActiveHighlightRects(rects, 2), 0);
  EXPECT_TRUE(inside->draws.empty());
  EXPECT_TRUE(painter_.frames.empty());
  window_.highlight = true;
  EXPECT_EQ(view_.DrawActiveHighlightRects(rects, 0), 0);
}

TEST_F(HighlightTest, WithoutTheInsideElementTheElementIsFramedByInversion) {
  view_.DrawActiveHighlight(10, 10, 10, 10, false);
  ASSERT_EQ(painter_.frames.size(), 1u);
  // A margin of 3 a side turns 10,10,10,10 into 7,7,16,16. A frame two pixels thick covers rows
  // and columns 7 and 8 and leaves 9 untouched.
  EXPECT_EQ(Text(painter_.frames[0].first), "7,7,16,16");
  EXPECT_EQ(painter_.frames[0].second, 2);
  EXPECT_NE(At(7, 7), 0u);
  EXPECT_NE(At(8, 8), 0u);
  EXPECT_EQ(At(9, 9), 0u);
}

TEST_F(HighlightTest, RectanglesThatLieTooCloseAreRefused) {
  FillingPart* inside = AddPart("Active Element Inside", INSIDE_COLOR, 0, 0, 0, 0);
  // Both rectangles grow by 3 towards each other: a gap of 8 leaves 2 pixels between the
  // highlights and passes, 7 leaves 1 and is refused.
  struct Case {
    int32_t gap;
    int32_t answer;
  } cases[] = {{10, 1}, {8, 1}, {7, 0}, {6, 0}, {0, 0}};
  for (const Case& c : cases) {
    inside->draws.clear();
    const PixelRect rects[2] = {{5, 10, 10, 10}, {15 + c.gap, 10, 10, 10}};
    EXPECT_EQ(view_.DrawActiveHighlightRects(rects, 2), c.answer) << c.gap;
    EXPECT_EQ(inside->draws.size(), c.answer ? 2u : 0u) << c.gap;
  }
}

TEST_F(HighlightTest, TheMarginIsThreeScreenPixelsAtEveryScale) {
  FillingPart* inside = AddPart("Active Element Inside", INSIDE_COLOR, 0, 0, 0, 0);
  // The margin is added in document units and the result scaled: at 50 %, 20 - 6 = 14 units land
  // on pixel 7 and 10 + 12 = 22 units become 11 pixels; at 300 %, 2 - 1 = 1 becomes 3 and 3 + 2 =
  // 5 becomes 15.
  struct Case {
    int32_t percent;
    PixelRect rect;
    const char* drawn;
  } cases[] = {
      {100, {20, 20, 10, 10}, "17,17,16,16"},
      // ScaleToDoc(3) is 6 units at 50 %, 1 at 300 %.
      {50, {20, 20, 10, 10}, "7,7,11,11"},
      {300, {2, 2, 3, 3}, "3,3,15,15"},
  };
  for (const Case& c : cases) {
    inside->draws.clear();
    (void)view_.SetScalePercent(c.percent);
    view_.DrawActiveHighlight(c.rect.x, c.rect.y, c.rect.width, c.rect.height, false);
    ASSERT_EQ(inside->draws.size(), 1u) << c.percent;
    EXPECT_EQ(Text(inside->draws[0].rect), c.drawn) << c.percent;
  }
}

TEST_F(HighlightTest, AHighlightPastTheBottomDrawsTheOutsideElementInTheEdgeStrips) {
  FillingPart* inside = AddPart("Active Element Inside", INSIDE_COLOR, 1, 1, 1, 1);
  FillingPart* outside = AddPart("Active Element Outside", OUTSIDE_COLOR, 2, 2, 2, 2);
  view_.DrawActiveHighlight(10, 40, 20, 20, false);
  // Grown by the margin and the inside padding.
  ASSERT_EQ(inside->draws.size(), 1u);
  // Margin 3 and padding 1 make 4 a side: 10 - 4 = 6, 40 - 4 = 36, 20 + 8 = 28. The bottom reaches
  // 64 in a view 48 high, which brings in the outside element.
  EXPECT_EQ(Text(inside->draws[0].rect), "6,36,28,28");
  EXPECT_EQ(Text(inside->draws[0].clip), "2,2,60,44");
  ASSERT_EQ(outside->draws.size(), 4u);
  // Left, right, top, bottom. The side strips run the full height and the others start at x 2 and
  // are 60 wide, so no corner is painted twice.
  const char* strips[4] = {"0,0,2,48", "62,0,2,48", "2,0,60,2", "2,46,60,2"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Text(outside->draws[size_t(i)].clip), strips[i]) << i;
    EXPECT_EQ(Text(outside->draws[size_t(i)].rect), "6,36,28,28") << i;
  }
  // Row 45 is the last inside the clip, as 2 + 44 = 46; rows 46 and 47 fall in the bottom strip.
  // The highlight spans columns 6 to 33, so 5 and 34 stay blank.
  EXPECT_EQ(At(10, 45), Word(INSIDE_COLOR));
  EXPECT_EQ(At(10, 46), Word(OUTSIDE_COLOR));
  EXPECT_EQ(At(33, 47), Word(OUTSIDE_COLOR));
  EXPECT_EQ(At(5, 40), 0u);
  EXPECT_EQ(At(34, 40), 0u);
  EXPECT_EQ(painter_.clip_depth, 0);
}

TEST_F(HighlightTest, AHighlightInsideTheViewUsesNoOutsideElement) {
  FillingPart* inside = AddPart("Active Element Inside", INSIDE_COLOR, 0, 0, 0, 0);
  FillingPart* outside = AddPart("Active Element Outside", OUTSIDE_COLOR, 2, 2, 2, 2);
  view_.DrawActiveHighlight(10, 10, 10, 10, false);
  ASSERT_EQ(inside->draws.size(), 1u);
  // The grown rectangle covers 7 to 22 both ways and touches none of the strips 2 pixels wide, so
  // the clip remains the whole view.
  EXPECT_EQ(Text(inside->draws[0].clip), "0,0,64,48");
  EXPECT_TRUE(outside->draws.empty());
}

TEST_F(HighlightTest, AScrolledViewDrawsAtTheElementsPlace) {
  FillingPart* inside = AddPart("Active Element Inside", INSIDE_COLOR, 0, 0, 0, 0);
  // Neither call moves the result, which equals that of an unscrolled view: the coordinates passed
  // in count from the view's corner, not the document's.
  view_.SetViewPosition(0, 500);
  view_.SetTranslation(7, 9);
  view_.DrawActiveHighlight(10, 10, 10, 10, false);
  ASSERT_EQ(inside->draws.size(), 1u);
  EXPECT_EQ(Text(inside->draws[0].rect), "7,7,16,16");
}

TEST_F(HighlightTest, TheImagePairIsUsedOnlyWhenBothExist) {
  FillingPart* inside = AddPart("Active Element Inside", INSIDE_COLOR, 0, 0, 0, 0);
  FillingPart* inside_image = AddPart("Active Element Inside Image", INSIDE_COLOR, 0, 0, 0, 0);
  view_.DrawActiveHighlight(10, 10, 10, 10, true);
  // The image element is passed over while its outside partner is missing, even though a highlight
  // this far from the edges would not draw the partner.
  EXPECT_EQ(inside->draws.size(), 1u);
  EXPECT_TRUE(inside_image->draws.empty());
  AddPart("Active Element Outside Image", OUTSIDE_COLOR, 0, 0, 0, 0);
  view_.DrawActiveHighlight(10, 10, 10, 10, true);
  EXPECT_EQ(inside->draws.size(), 1u);
  EXPECT_EQ(inside_image->draws.size(), 1u);
  // Not an image: the plain pair.
  view_.DrawActiveHighlight(10, 10, 10, 10, false);
  EXPECT_EQ(inside->draws.size(), 2u);
}

TEST_F(HighlightTest, InvalidationCoversTheMarginAndPaddingAtTheDocumentPlace) {
  AddPart("Active Element Inside", INSIDE_COLOR, 2, 2, 2, 2);
  view_.SetViewPosition(0, 100);
  view_.InvalidateActiveHighlight(10, 10, 20, 20);
  ASSERT_EQ(node_.invalidated.size(), 1u);
  // 3 + 2 = 5 a side gives 5,5,30,30. Invalidate expects document coordinates, so the position of
  // 100 has to be added first; otherwise the rectangle would lie above the visible area and be
  // dropped.
  EXPECT_EQ(Text(node_.invalidated[0]), "5,5,30,30");
}

TEST_F(HighlightTest, ActiveFrameEdgesAreStripsOfTheOutsidePadding) {
  // Not marked: nothing.
  view_.InvalidateActiveFrameEdges(true, true, true, true);
  EXPECT_TRUE(node_.invalidated.empty());

  settings_.frames_show_active = true;
  document_.active_frame = true;
  view_.InvalidateActiveFrameEdges(true, false, false, true);
  ASSERT_EQ(node_.invalidated.size(), 2u);
  // Without an outside element the strips are one pixel thick and leave out the corners: 48 - 2 =
  // 46 and 64 - 2 = 62.
  EXPECT_EQ(Text(node_.invalidated[0]), "0,1,1,46");
  EXPECT_EQ(Text(node_.invalidated[1]), "1,47,62,1");

  // An active element: the outside element's bottom padding, every edge.
  node_.invalidated.clear();
  settings_.frames_show_active = false;
  document_.active_element = true;
  // The 9s show that only the bottom padding counts: 3 is the thickness on all sides, giving 48 -
  // 6 = 42 and 64 - 6 = 58. The strips come as right, left, bottom, top, although every flag
  // passed is false.
  AddPart("Active Element Outside", OUTSIDE_COLOR, 9, 9, 9, 3);
  view_.InvalidateActiveFrameEdges(false, false, false, false);
  ASSERT_EQ(node_.invalidated.size(), 4u);
  EXPECT_EQ(Text(node_.invalidated[0]), "61,3,3,42");
  EXPECT_EQ(Text(node_.invalidated[1]), "0,3,3,42");
  EXPECT_EQ(Text(node_.invalidated[2]), "3,45,58,3");
  EXPECT_EQ(Text(node_.invalidated[3]), "3,0,58,3");

  node_.invalidated.clear();
  manager_.document = nullptr;
  view_.InvalidateActiveFrameEdges(true, true, true, true);
  EXPECT_TRUE(node_.invalidated.empty());
}

TEST_F(HighlightTest, TheActiveFrameBorderIsDrawnOnlyForAFrameDuringAPaint) {
  view_.DrawActiveFrameBorder();
  EXPECT_TRUE(painter_.frames.empty());
  // Id 0 is a valid frame, so it must not be taken for none.
  manager_.frame_id = 0;
  view_.SetViewOrigin(3, 4);
  view_.DrawActiveFrameBorder();
  ASSERT_EQ(painter_.frames.size(), 1u);
  EXPECT_EQ(Text(painter_.frames[0].first), "3,4,64,48");
  EXPECT_EQ(painter_.frames[0].second, 1);
  view_.ClearPainter();
  view_.DrawActiveFrameBorder();
  EXPECT_EQ(painter_.frames.size(), 1u);
}

}  // namespace

namespace {

// The paddings 1 and 2 repeat those of the edge strip test, so its geometry applies: the highlight
// is 6,36,28,28 and the outside element starts at row 46.
const char* const HIGHLIGHT_INI = R"(
[Active Element Inside]
Color = #ff0000
Padding Left = 1
Padding Top = 1
Padding Right = 1
Padding Bottom = 1
[Active Element Outside]
Color = #00ff00
Padding Left = 2
Padding Top = 2
Padding Right = 2
Padding Bottom = 2
)";

// The same highlight through the skins the program loads.
TEST_F(HighlightTest, TheLoadedSkinsElementsDrawTheHighlight) {
  Own<MemorySkinStorage> storage = MakeOwn<MemorySkinStorage>();
  ASSERT_EQ(storage->AddFile("skin.ini", HIGHLIGHT_INI, int32_t(std::strlen(HIGHLIGHT_INI))),
            STATUS_OK);
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, &ui_);
  ASSERT_EQ(registry.Load(SkinPreferences(), std::move(storage), nullptr), STATUS_OK);
  SkinRegistryViewSkin skin(&registry);
  ASSERT_NE(skin.FindElement("Active Element Inside"), nullptr);
  // The lookup must answer null for a section the ini lacks, as a placeholder part would count as
  // existing when the view picks a pair.
  EXPECT_EQ(skin.FindElement("Active Element Inside Image"), nullptr);
  view_.SetSkin(&skin);

  view_.DrawActiveHighlight(10, 40, 20, 20, false);
  EXPECT_EQ(At(6, 36), Word(INSIDE_COLOR));
  EXPECT_EQ(At(33, 45), Word(INSIDE_COLOR));
  EXPECT_EQ(At(10, 46), Word(OUTSIDE_COLOR));
  EXPECT_EQ(At(5, 40), 0u);
  EXPECT_EQ(At(34, 40), 0u);
  EXPECT_EQ(At(10, 35), 0u);
  EXPECT_EQ(painter_.clip_depth, 0);
}

}  // namespace
