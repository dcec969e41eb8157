// The classic painter's pieces: arrow triangles, disabled arrows, default
// button outlines, radio buttons with and without shading, knobs of bars
// that cannot scroll, the size grip, and the slider's tick steps.
#include "core/widgets/paint/classic_widget_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/list/list_model.h"
#include "core/widgets/list/list_widget_item.h"
#include "core/widgets/paint/widget_image.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/tests/skin_fixture.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Every UI colour different: type t is (t + 1) x 0x0A0B0C.
class DistinctUi : public skin_test::FixedUiDefaults {
 public:
  uint32_t GetUiColor(int32_t index) override {
    return static_cast<uint32_t>(index + 1) * 0x0A0B0Cu;
  }
};

int32_t Ui(int32_t type) { return (type + 1) * 0x0A0B0C; }

class ClassicPainterTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
    bitmap_painter.Attach(&buffer);
    view_.painter = &bitmap_painter;
    ASSERT_EQ(CreateWidget(&widget), STATUS_OK);
  }
  void TearDown() override {
    widget.reset();
    bitmap_painter.Detach();
    view_.painter = nullptr;
    WidgetFixture::TearDown();
  }
  // The fills recorded since the last clear, as (colour, x, y, w, h).
  std::vector<std::vector<int32_t>> Fills() {
    std::vector<std::vector<int32_t>> out;
    int32_t color = -1;
    for (int i = 0; i < view_.log.Count(); ++i) {
      const ViewCall& call = view_.log.At(i);
      if (call.Is("SetColor")) color = call.a;
      if (call.Is("FillRect")) out.push_back({color, call.a, call.b, call.c, call.d});
    }
    return out;
  }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * W + x)] & 0xFFFFFF; }

  static constexpr int W = 24, H = 24;
  DistinctUi ui;
  ClassicWidgetPainter painter{nullptr, &ui};
  TestPixelRoutines routines;
  RecordingFontEngine fonts;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0u);
  PixelBuffer buffer;
  BitmapPainter bitmap_painter{&fonts};
  Own<ProbeWidget> widget;
};

TEST_F(ClassicPainterTest, ArrowTrianglesGrowWithTheirRectangle) {
  EXPECT_EQ(ClassicWidgetPainter::ArrowRows(8, 8), 2);
  EXPECT_EQ(ClassicWidgetPainter::ArrowRows(12, 12), 3);
  EXPECT_EQ(ClassicWidgetPainter::ArrowRows(30, 30), 9);
  EXPECT_EQ(ClassicWidgetPainter::ArrowRows(30, 8), 2);
  ASSERT_EQ(painter.BeginPaint(&view_, widget.get()), 0);
  view_.log.Clear();
  ASSERT_EQ(painter.DrawDropdownArrow(PixelRect{0, 0, 12, 12}, false), 1);
  std::vector<std::vector<int32_t>> rows;
  for (const auto& fill : Fills()) {
    if (fill[0] == Ui(11)) rows.push_back({fill[1], fill[2], fill[3], fill[4]});
  }
  // Down: widest row first, each one pixel high, centred on x 6.
  EXPECT_EQ(rows, (std::vector<std::vector<int32_t>>{{5, 7, 1, 1}, {4, 6, 3, 1}, {3, 5, 5, 1}}));
}

TEST_F(ClassicPainterTest, DisabledArrowShowsAHighlightUnderTheShadow) {
  widget->SetEnabled(false);
  ASSERT_EQ(painter.BeginPaint(&view_, widget.get()), 0);
  view_.log.Clear();
  ASSERT_EQ(painter.DrawDropdownArrow(PixelRect{0, 0, 12, 12}, false), 1);
  std::vector<std::vector<int32_t>> highlight, shadow;
  for (const auto& fill : Fills()) {
    if (fill[3] != 1 && fill[4] != 1) continue;
    if (fill[4] == 1 && fill[3] <= 5 && fill[0] == Ui(1))
      highlight.push_back({fill[1], fill[2], fill[3]});
    if (fill[4] == 1 && fill[3] <= 5 && fill[0] == Ui(2))
      shadow.push_back({fill[1], fill[2], fill[3]});
  }
  ASSERT_EQ(highlight.size(), 3u);
  ASSERT_EQ(shadow.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(highlight[i][0], shadow[i][0] + 1);
    EXPECT_EQ(highlight[i][1], shadow[i][1] + 1);
    EXPECT_EQ(highlight[i][2], shadow[i][2]);
  }
}

TEST_F(ClassicPainterTest, DefaultButtonHasABlackOutlineOutsideItsBevel) {
  ASSERT_EQ(painter.BeginPaint(&view_, widget.get()), 0);
  view_.log.Clear();
  ASSERT_EQ(painter.DrawButton(PixelRect{0, 0, 20, 10}, false, true), 1);
  const auto fills = Fills();
  ASSERT_GE(fills.size(), 5u);
  EXPECT_EQ(fills[0], (std::vector<int32_t>{0, 0, 0, 20, 1}));
  EXPECT_EQ(fills[3], (std::vector<int32_t>{0, 19, 0, 1, 10}));
  EXPECT_EQ(fills[4], (std::vector<int32_t>{Ui(0), 1, 1, 18, 8}));  // the face, one pixel in
  view_.log.Clear();
  ASSERT_EQ(painter.DrawButton(PixelRect{0, 0, 20, 10}, false, false), 1);
  EXPECT_EQ(Fills()[0], (std::vector<int32_t>{Ui(0), 0, 0, 20, 10}));
}

TEST_F(ClassicPainterTest, SmallRadioButtonsAreTwoPlainEllipses) {
  ASSERT_EQ(painter.BeginPaint(&view_, widget.get()), 0);
  ASSERT_EQ(painter.DrawRadioButton(PixelRect{0, 0, 13, 13}, false), 1);
  auto count = [&](uint32_t color) {
    int n = 0;
    for (uint32_t p : pixels) n += (p & 0xFFFFFF) == color ? 1 : 0;
    return n;
  };
  // Pixels hold red in the third byte, colour values in the first.
  auto pixel_of = [](int32_t c) {
    return uint32_t((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
  };
  const uint32_t light = pixel_of(Ui(1));
  const uint32_t shadow = pixel_of(Ui(2));
  // Shaded: shadow at the top left, light at the bottom right.
  EXPECT_GT(count(light), 0);
  EXPECT_EQ(At(0, 6), shadow);
  EXPECT_EQ(At(1, 4), pixel_of(Ui(3)));
  std::fill(pixels.begin(), pixels.end(), 0u);
  ASSERT_EQ(painter.DrawRadioButton(PixelRect{0, 0, 4, 4}, false), 1);
  EXPECT_EQ(count(light), 0);
  EXPECT_GT(count(shadow), 0);
}

TEST_F(ClassicPainterTest, KnobOfABarThatCannotScrollIsTrack) {
  Own<ScrollbarWidget> bar;
  ASSERT_EQ(ScrollbarWidget::Create(&bar, false), STATUS_OK);
  bar->SetRect(PixelRect{0, 0, 16, 100}, false);
  ASSERT_EQ(painter.BeginPaint(&view_, bar.get()), 0);
  view_.log.Clear();
  ASSERT_EQ(painter.DrawScrollbarKnob(PixelRect{0, 16, 16, 20}, false, false), 1);
  EXPECT_EQ(Fills(), (std::vector<std::vector<int32_t>>{{Ui(20), 0, 16, 16, 20}}));
  // A page colour for the track wins over the platform's.
  WidgetColors colors;
  colors.colors[7] = 0x123456;
  colors.any_set = true;
  bar->SetColors(colors);
  view_.log.Clear();
  ASSERT_EQ(painter.DrawScrollbarTrack(PixelRect{0, 16, 16, 20}), 1);
  EXPECT_EQ(Fills()[0][0], 0x123456);
}

TEST_F(ClassicPainterTest, SizeGripFillsWithTheFaceAndDrawsLinesTowardsTheBottomRight) {
  auto pixel_of = [](int32_t c) {
    return uint32_t((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
  };
  const uint32_t light = pixel_of(Ui(1)), shadow = pixel_of(Ui(2));
  struct Case {
    bool lines;
    int32_t page_face;  // -1: none
    int32_t fill;
  } cases[] = {{false, -1, Ui(0)}, {true, -1, Ui(0)}, {true, 0x204060, 0x204060}};
  // The corner takes the colours of the bars beside it.
  Own<ScrollbarWidget> bar;
  ASSERT_EQ(ScrollbarWidget::Create(&bar, false), STATUS_OK);
  for (const Case& c : cases) {
    WidgetColors colors;
    if (c.page_face >= 0) {
      colors.colors[0] = c.page_face;
      colors.any_set = true;
    }
    bar->SetColors(colors);
    std::fill(pixels.begin(), pixels.end(), 0u);
    ASSERT_EQ(painter.BeginPaint(&view_, bar.get()), 0);
    view_.log.Clear();
    ASSERT_EQ(painter.DrawSizeGrip(PixelRect{4, 4, 16, 16}, c.lines), 1);
    EXPECT_EQ(Fills(), (std::vector<std::vector<int32_t>>{{c.fill, 4, 4, 16, 16}})) << c.lines;
    int lit = 0, shaded = 0, above_diagonal = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        if (At(x, y) == 0) continue;
        lit += At(x, y) == light;
        shaded += At(x, y) == shadow;
        // The grip's lines all lie in the rectangle's bottom-right half.
        above_diagonal += (x - 4) + (y - 4) < 15;
      }
    }
    EXPECT_EQ(lit > 0, c.lines);
    EXPECT_EQ(shaded > 0, c.lines);
    EXPECT_EQ(above_diagonal, 0);
  }
}

// A text area's skin image is its frame: the classic painter fills only
// the face inside it. A text area without a skin image, or one the page
// styled, gets the sunken frame, so none is left without a frame.
TEST_F(ClassicPainterTest, ATextAreaUnderItsSkinFillsOnlyItsFace) {
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, &ui);
  ASSERT_TRUE(
      registry
          .Load(SkinPreferences(),
                skin_test::PlainStorage({{"skin.ini", "[MultilineEdit Skin]\nColor = #808080\n"}}),
                nullptr)
          .IsOk());
  WidgetPainterSet set(MakeOwn<ClassicWidgetPainter>(nullptr, &ui));
  widgets_.SetPainterSet(&set);
  struct Case {
    const char* what;
    bool skinned;
    bool own_background;
    bool framed;
  } cases[] = {
      {"under its skin", true, false, false},
      {"no skin image", false, false, true},
      {"styled by the page", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Own<ProbeWidget> area;
    ASSERT_EQ(CreateWidget(&area), STATUS_OK);
    area->SetSkinRegistry(&registry);
    if (c.skinned) {
      ASSERT_EQ(area->GetSkinImage()->SetSkin("MultilineEdit Skin", 0, 0, nullptr), STATUS_OK);
    }
    ASSERT_EQ(area->GetSkinImage()->HasContent(), c.skinned);
    if (c.own_background) (void)area->SetBackgroundColour(0xFF336699);
    ASSERT_EQ(painter.BeginPaint(&view_, area.get()), 0);
    view_.log.Clear();
    ASSERT_EQ(painter.DrawTextArea(PixelRect{0, 0, 20, 16}), 1);
    const auto fills = Fills();
    ASSERT_FALSE(fills.empty());
    // The face two pixels in, where the frame (the skin's or the bevel) leaves it.
    EXPECT_EQ(fills[0][1], 2);
    EXPECT_EQ(fills[0][2], 2);
    EXPECT_EQ(fills[0][3], 16);
    EXPECT_EQ(fills[0][4], 12);
    EXPECT_EQ(fills[0][0], c.own_background ? 0x336699 : Ui(5));
    const bool shadow = std::any_of(fills.begin(), fills.end(), [](const std::vector<int32_t>& f) {
      return f[0] == Ui(2) && f[1] == 0;
    });
    EXPECT_EQ(shadow, c.framed);
  }
  widgets_.SetPainterSet(nullptr);
}

TEST(SliderTicksTest, StepsDoubleUntilTicksAreFewAndApart) {
  struct Case {
    double minimum, maximum, step, base;
    int32_t track;
    double first, tick_step;
    int32_t count;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0, 100, 0, 0, 200, 0, 10, 11}, {0, 100, 1, 0, 200, 0, 8, 13}, {3, 100, 5, 1, 400, 11, 10, 9},
      {5, 5, 0, 0, 200, 0, 0, 0},     {10, 0, 1, 0, 200, 0, 0, 0},   {0, 100, -1, 0, 200, 0, 0, 0},
      {0, 100, nan, 0, 200, 0, 0, 0}, {0, inf, 1, 0, 200, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const SliderTicks ticks = ComputeSliderTicks(c.minimum, c.maximum, c.step, c.base, c.track);
    EXPECT_EQ(ticks.count, c.count) << c.minimum << " " << c.maximum << " " << c.step;
    if (c.count > 0) {
      EXPECT_DOUBLE_EQ(ticks.first, c.first);
      EXPECT_DOUBLE_EQ(ticks.step, c.tick_step);
    }
  }
  // A vanishing step climbs to a sane one instead of looping or overflowing.
  const SliderTicks tiny = ComputeSliderTicks(0, 100, 1e-300, 0, 200);
  EXPECT_GT(tiny.count, 0);
  EXPECT_LE(tiny.count, 16);
}

// A select box's closed field shows the chosen option's text as a plain
// row, not in the option's own colours as a drop-down's field does, with
// the arrow button at the content's right end.
TEST_F(ClassicPainterTest, ASelectFieldShowsTheChosenOptionAsAPlainRowBesideItsArrow) {
  Own<DropdownWidget> drop;
  ASSERT_EQ(DropdownWidget::Create(&drop), STATUS_OK);
  drop->SetDocumentView(&view_);
  drop->SetRect(PixelRect{0, 0, 60, 20}, false);
  ASSERT_EQ(drop->AddItem(u"One"), STATUS_OK);
  ASSERT_EQ(drop->AddItem(u"Two"), STATUS_OK);
  drop->SetSelection(1, true);
  drop->GetModel()->GetOption(1)->SetBackgroundColour(0x123456);
  auto fills_of = [&](bool select) {
    EXPECT_EQ(painter.BeginPaint(&view_, drop.get()), 0);
    view_.log.Clear();
    const PixelRect field{0, 0, 60, 20};
    EXPECT_EQ(select ? painter.DrawSelectField(field) : painter.DrawDropdownField(field), 1);
    return Fills();
  };
  auto has = [](const std::vector<std::vector<int32_t>>& fills, const std::vector<int32_t>& fill) {
    return std::find(fills.begin(), fills.end(), fill) != fills.end();
  };
  // Inside the 2-pixel frame, the 15-pixel button off the right.
  const std::vector<std::vector<int32_t>> select = fills_of(true);
  EXPECT_TRUE(has(select, {Ui(0), 43, 2, 15, 16})) << "the button's face";
  for (const auto& fill : select) EXPECT_NE(fill[0], 0x123456);
  const std::vector<std::vector<int32_t>> dropdown = fills_of(false);
  EXPECT_TRUE(has(dropdown, {0x123456, 2, 2, 41, 16}))
      << "a drop-down shows the item's own colours";
  EXPECT_TRUE(has(dropdown, {Ui(0), 43, 2, 15, 16}));
}

}  // namespace
}  // namespace widgets_test
