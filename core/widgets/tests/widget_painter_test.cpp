// The painter set's choice of painter, the metrics from a skin, and the
// skin painter's scrollbar arrows, check boxes and focus rectangle, drawn
// through the software painter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/list/list_model.h"
#include "core/widgets/list/list_widget_item.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/skin_widget_painter.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/paint/widget_view_skin_canvas.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/tests/skin_fixture.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

using skin_test::FixedUiDefaults;
using skin_test::SolidPng;

// A painter that says what it is and records the parts it is asked for.
class PainterDouble : public WidgetPainter {
 public:
  // Both name and log are kept as plain pointers, so the log has to outlive the painter.
  PainterDouble(const char* name, int32_t classic, std::vector<std::string>* log)
      : name_(name), classic_(classic), log_(log), metrics_(nullptr, nullptr) {}
  int32_t BeginPaint(WidgetView*, UiControl*) override { return Note("begin"); }
  int32_t IsClassic() override { return classic_; }
  WidgetMetrics* GetMetrics() override { return &metrics_; }
  int32_t DrawScrollbarArrow(const PixelRect&, int32_t, bool, bool) override {
    return Note("arrow");
  }
  int32_t DrawScrollbarTrack(const PixelRect&) override { return Note("track"); }
  int32_t DrawScrollbarKnob(const PixelRect&, bool, bool) override { return Note("knob"); }
  // The two answers differ so that a test can tell which painter the set asked.
  int32_t QueryHook(intptr_t, intptr_t) override { return classic_ ? 5 : 7; }
  int32_t DrawDropdownField(const PixelRect&) override { return Note("dropdown"); }
  int32_t DrawDropdownArrow(const PixelRect&, bool) override { return Note("dropdown arrow"); }
  int32_t DrawFieldFrame(const PixelRect&) override { return Note("frame"); }
  int32_t DrawButton(const PixelRect&, bool, bool) override { return Note("button"); }
  int32_t DrawEditField(const PixelRect&) override { return Note("edit"); }
  int32_t DrawTextArea(const PixelRect&) override { return Note("text area"); }
  int32_t DrawRadioButton(const PixelRect&, bool) override { return Note("radio"); }
  int32_t DrawCheckBox(const PixelRect&, bool) override { return Note("check"); }
  // Copies what the item looks like at the time of the call, because the item may be gone when the
  // test checks it. A null item leaves an empty text, a background of -2 and no selection.
  int32_t DrawListItem(const PixelRect&, ListWidgetItem* item, int32_t, bool, int32_t) override {
    const uni_char* text = item != nullptr ? item->GetText()->GetText() : nullptr;
    item_text = text != nullptr ? std::u16string(text) : std::u16string();
    item_background = item != nullptr ? item->GetBackgroundColour() : -2;
    item_selected = item != nullptr && item->IsSelected();
    return Note("item");
  }
  int32_t DrawSizeGrip(const PixelRect&, bool) override { return Note("grip"); }
  int32_t DrawSelectField(const PixelRect&) override { return Note("select"); }
  int32_t DrawRangeSlider(const PixelRect&, bool, double, double, double, bool, bool,
                          RangeSliderParts*) override {
    return Note("slider");
  }
  // While true, the drawing calls answer 0, which the painter set takes as a refusal and passes to
  // the other painter.
  bool declines = false;
  // The last list item asked for.
  std::u16string item_text;
  int32_t item_background = -2;
  bool item_selected = false;

 private:
  // Logs before answering, so a declined part still appears in the log and the order of attempts
  // can be checked.
  int32_t Note(const char* what) {
    log_->push_back(std::string(name_) + " " + what);
    return declines ? 0 : 1;
  }
  const char* name_;
  int32_t classic_;
  std::vector<std::string>* log_;
  WidgetMetrics metrics_;
};

// Gives a painter set two recording painters, a classic one as secondary and a skin one as
// primary, plus a plain widget for the set to judge.
class WidgetPainterTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    MemoryBitmap::Install();
    Own<PainterDouble> classic = MakeOwn<PainterDouble>("classic", 1, &log);
    // The raw pointer is taken before the move, since the set owns the painter afterwards and the
    // local is empty.
    classic_ = classic.get();
    set = MakeOwn<WidgetPainterSet>(std::move(classic));
    Own<PainterDouble> skin = MakeOwn<PainterDouble>("skin", 0, &log);
    skin_ = skin.get();
    set->SetPrimaryPainter(std::move(skin));
    ASSERT_EQ(CreateWidget(&widget), STATUS_OK);
    widget->SetRect(PixelRect{0, 0, 30, 20}, false);
  }
  // The widget goes before the painter set, and both go before the base fixture shuts down. The
  // bitmap maker is global, so it is cleared to keep it from reaching the next test.
  void TearDown() override {
    widget.reset();
    set.reset();
    PortBitmap::SetMaker(nullptr);
    WidgetFixture::TearDown();
  }

  std::vector<std::string> log;
  Own<WidgetPainterSet> set;
  // These two only observe; the painters belong to the set and die with it.
  PainterDouble* classic_ = nullptr;
  PainterDouble* skin_ = nullptr;
  Own<ProbeWidget> widget;
};

TEST_F(WidgetPainterTest, WidgetsWithPageLooksAreDrawnClassicFirst) {
  // OrderPainters answers 0 when the skin painter comes first and 1 when the classic painter does.
  EXPECT_EQ(set->OrderPainters(&view_, widget.get()), 0);
  EXPECT_EQ(set->GetFirstPainter(), skin_);
  set->DrawScrollbarTrack(widget.get(), PixelRect{});
  EXPECT_EQ(log.back(), "skin track");

  ASSERT_TRUE(widget->SetBackgroundColour(0x123456));
  EXPECT_TRUE(set->PrefersClassic(widget.get()));
  EXPECT_EQ(set->OrderPainters(&view_, widget.get()), 1);
  EXPECT_EQ(set->GetFirstPainter(), classic_);
  log.clear();
  set->DrawScrollbarKnob(widget.get(), PixelRect{}, false, false);
  // Comparing the whole log shows that the skin painter was not even tried for this widget.
  EXPECT_EQ(log, (std::vector<std::string>{"classic knob"}));
  EXPECT_EQ(set->GetMetrics(widget.get()), classic_->GetMetrics());
  // 5 is the classic double's answer; the skin double would have given 7.
  EXPECT_EQ(set->QueryHook(widget.get()), 5);

  // A declined part goes to the other painter.
  widget->ResetBackgroundColour();
  ASSERT_EQ(set->OrderPainters(&view_, widget.get()), 0);
  // The widget is back to skin first, so the refusal has to show as two entries, skin and then
  // classic.
  skin_->declines = true;
  log.clear();
  set->DrawScrollbarArrow(widget.get(), PixelRect{}, WidgetPainter::ARROW_UP, false, false);
  EXPECT_EQ(log, (std::vector<std::string>{"skin arrow", "classic arrow"}));
}

TEST_F(WidgetPainterTest, ForcedClassicAndStyledFlagsChooseTheClassicMetrics) {
  EXPECT_EQ(set->GetMetrics(widget.get()), skin_->GetMetrics());
  // Each condition is switched off again before the next one is tried, so that every check rests
  // on a single cause.
  widget->SetFlag(UiControl::FLAG_STYLED_BORDER, true);
  EXPECT_EQ(set->GetMetrics(widget.get()), classic_->GetMetrics());
  widget->SetFlag(UiControl::FLAG_STYLED_BORDER, false);
  widget->SetFlag(UiControl::FLAG_STYLED_BACKGROUND, true);
  EXPECT_TRUE(set->PrefersClassic(widget.get()));
  widget->SetFlag(UiControl::FLAG_STYLED_BACKGROUND, false);
  // Forcing works for a widget that has no styled flag set, which would otherwise get the skin's
  // metrics.
  set->SetForceClassic(true);
  EXPECT_EQ(set->GetMetrics(widget.get()), classic_->GetMetrics());
  set->SetForceClassic(false);

  Own<ScrollbarWidget> bar;
  ASSERT_EQ(ScrollbarWidget::Create(&bar, false), STATUS_OK);
  EXPECT_FALSE(set->PrefersClassic(bar.get()));
  // Scrollbar colours count as a page look only while they are in use: with use false the bar
  // returns to the skin although any_set is still true.
  WidgetColors colors;
  colors.colors[2] = 0x808080;
  colors.any_set = true;
  bar->SetColors(colors);
  EXPECT_TRUE(set->PrefersClassic(bar.get()));
  colors.use = false;
  bar->SetColors(colors);
  EXPECT_FALSE(set->PrefersClassic(bar.get()));

  // Without a primary the classic painter serves alone.
  set->SetPrimaryPainter(nullptr);
  // The getter falls back to the secondary painter, so after the primary is removed it still
  // returns a painter and not null.
  EXPECT_EQ(set->GetPrimaryPainter(), set->GetSecondaryPainter());
}

TEST(WidgetMetricsTest, RepeatDelaysAndArrowSpaces) {
  // The second argument alone leads to 350. The first matters only when the second is false, and
  // then chooses between 160 and 80.
  EXPECT_EQ(ScrollRepeatDelay(true, true), 350);
  EXPECT_EQ(ScrollRepeatDelay(false, true), 350);
  EXPECT_EQ(ScrollRepeatDelay(true, false), 160);
  EXPECT_EQ(ScrollRepeatDelay(false, false), 80);
  // Overrides just the arrow layout, so the space functions can be tested without a skin or
  // platform defaults.
  class Layout : public WidgetMetrics {
   public:
    Layout() : WidgetMetrics(nullptr, nullptr) {}
    int32_t GetScrollbarArrowLayout() override { return layout; }
    int32_t layout = 0;
  } metrics;
  // Columns are the layout, the arrows' space at the start and the space at the end. Layout 1 puts
  // both at the start, 2 both at the end, 4 two at each end, and 3 gives the same as 0.
  const int32_t expected[][3] = {{0, 1, 1}, {1, 2, 0}, {2, 0, 2}, {4, 2, 2}, {3, 1, 1}};
  for (const auto& row : expected) {
    metrics.layout = row[0];
    EXPECT_EQ(ScrollbarArrowSpaceStart(&metrics), row[1]) << row[0];
    EXPECT_EQ(ScrollbarArrowSpaceEnd(&metrics), row[2]) << row[0];
  }
}

// Colours here are written as red, green, blue, while the view logs them with blue on top, so
// #0000ff is checked as 0xFF0000 below. What the skin leaves out is tested too: it has no
// horizontal scrollbar width, no radio button, no left dropdown button and no minimum width for
// the horizontal knob.
const char* const PAINT_SKIN = R"(
[Scrollbar Vertical Skin]
Width = 11
[Scrollbar Vertical Up Skin]
Color = #00ff00
[Scrollbar Vertical Up Skin.disabled]
Color = #0000ff
[Scrollbar Vertical Down Skin]
Color = #00ff00
[Scrollbar Vertical Down Skin.disabled]
Color = #0000ff
[Checkbox Skin]
Width = 13
Height = 13
Tile Center = box.png
[Checkbox Skin.selected]
Width = 13
Height = 13
Tile Center = mark.png
[Dropdown Button Skin]
Width = 9
Color = #0000ff
Margin Top = 1
Margin Right = 2
Margin Bottom = 1
[Dropdown Button Skin.disabled]
Width = 9
Color = #ff0000
Margin Top = 1
Margin Right = 2
Margin Bottom = 1
[Dropdown Button Skin.hover]
Width = 9
Color = #00ff00
Margin Top = 1
Margin Right = 2
Margin Bottom = 1
[Scrollbar Vertical Knob Skin]
MinHeight = 20
[Push Button Skin]
Type = BoxTile
Corner Topleft = corner.png
Tile Center = centre.png
[Scrollbar Horizontal Knob Skin]
MinHeight = 30
[Listitem Skin]
Margin Left = 4
Margin Top = 3
Margin Right = 2
Margin Bottom = 1
)";

// Draws with a real skin painter into a 32 x 32 pixel array. Colour fills are checked through the
// view's call log and images through the pixels, so a test has to look in the right one of the
// two.
class SkinWidgetPainterTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    MemoryBitmap::Install();
    ASSERT_TRUE(registry
                    .Load(SkinPreferences(),
                          skin_test::PlainStorage({{"skin.ini", PAINT_SKIN},
                                                   {"box.png", SolidPng(13, 13, 0xFFFFFFFF)},
                                                   {"mark.png", SolidPng(13, 13, 0xFF101010)},
                                                   {"corner.png", SolidPng(2, 2, 0xFFC02020)},
                                                   {"centre.png", SolidPng(2, 2, 0xFF2020C0)}}),
                          nullptr)
                    .IsOk());
    // The buffer points straight into the vector, with W * 4 bytes to a row. Tests may refill the
    // vector in place but must not resize it, or the painter would write to freed memory.
    PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
    painter.Attach(&buffer);
    view_.painter = &painter;
  }
  // The painter lets go of the buffer and the view forgets the painter before the base fixture
  // tears down the view's surroundings.
  void TearDown() override {
    painter.Detach();
    view_.painter = nullptr;
    PortBitmap::SetMaker(nullptr);
    WidgetFixture::TearDown();
  }
  // Fills are recorded by the view; images land in the pixels.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * W + x)] & 0xFFFFFF; }

  static constexpr int W = 32, H = 32;
  // The order of these members matters: the registry takes the addresses of the decoder and the
  // defaults, and the metrics and the skin painter take the registry's. Destruction runs the other
  // way, so users go before what they use.
  FixedUiDefaults ui;
  PngSkinImageDecoder decoder;
  SkinRegistry registry{&decoder, &ui};
  WidgetMetrics classic_metrics{&registry, &ui};
  // With no registry the metrics can answer only from the platform defaults, which gives the tests
  // a value to compare the skinned ones with.
  WidgetMetrics no_skin_metrics{nullptr, &ui};
  SkinWidgetPainter skin_painter{&registry, &ui, &classic_metrics};
  TestPixelRoutines routines;
  RecordingFontEngine fonts;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0xFF000000u);
  PixelBuffer buffer;
  BitmapPainter painter{&fonts};
};

TEST_F(SkinWidgetPainterTest, ArrowAtTheScrollbarsEndIsDisabled) {
  Own<ScrollbarWidget> bar;
  ASSERT_EQ(ScrollbarWidget::Create(&bar, false), STATUS_OK);
  bar->SetRect(PixelRect{0, 0, 11, 100}, false);
  bar->SetRange(0, 50, 10);
  // Value 0 is the start of the range 0 to 50, so the up arrow has nowhere to go and must show as
  // disabled although the bar itself is enabled.
  bar->SetValue(0, false, false, false);
  // An answer of 0 here does not stop the painter: the arrow calls that follow still draw and
  // answer 1.
  ASSERT_EQ(skin_painter.BeginPaint(&view_, bar.get()), 0);
  // Drops whatever BeginPaint caused, so the colours and clip counts below come from the two
  // arrows alone.
  view_.log.Clear();
  EXPECT_EQ(skin_painter.DrawScrollbarArrow(PixelRect{0, 0, 11, 11}, WidgetPainter::ARROW_UP, false,
                                            false),
            1);
  EXPECT_EQ(skin_painter.DrawScrollbarArrow(PixelRect{0, 89, 11, 11}, WidgetPainter::ARROW_DOWN,
                                            false, false),
            1);
  std::vector<int32_t> colors;
  for (int i = 0; i < view_.log.Count(); ++i) {
    if (view_.log.At(i).Is("SetColor")) colors.push_back(view_.log.At(i).a);
  }
  // The up arrow uses its disabled section, #0000ff, logged as 0xFF0000. The down arrow can still
  // move and uses its normal #00ff00, which reads the same in both byte orders.
  EXPECT_EQ(colors, (std::vector<int32_t>{0xFF0000, 0x00FF00}));
  // One clip per arrow, and each is closed again; a clip left open would cut off later drawing.
  EXPECT_EQ(view_.log.CountOf("BeginClipping"), 2);
  EXPECT_EQ(view_.log.CountOf("EndClipping"), 2);
}

TEST_F(SkinWidgetPainterTest, KnobMinimumIsTheKnobSkinsLengthAlongTheAxis) {
  std::vector<std::string> log;
  WidgetPainterSet set(MakeOwn<PainterDouble>("classic", 1, &log));
  // The scrollbars find their metrics through the shared painter set. It is a local here, so it
  // must be taken out again before the function returns.
  widgets_.SetPainterSet(&set);
  struct Case {
    bool horizontal;
    bool skinned;
    int32_t knob_length;
  } cases[] = {
      {false, true, 20},  // the vertical knob's minimum height
      {true, true, 8},    // the horizontal knob has a height but no minimum width
      {false, false, 8},  // no skin at all
  };
  for (const Case& c : cases) {
    set.SetSkin(c.skinned ? &registry : nullptr);
    Own<ScrollbarWidget> bar;
    ASSERT_EQ(ScrollbarWidget::Create(&bar, c.horizontal), STATUS_OK);
    bar->SetRect(c.horizontal ? PixelRect{0, 0, 100, 16} : PixelRect{0, 0, 16, 100}, false);
    // A third argument of 0 lets the knob shrink as far as it may, so the measured length is the
    // minimum itself.
    bar->SetRange(0, 100, 0);
    ScrollbarGeometry g;
    bar->ComputeGeometry(&g);
    EXPECT_EQ(g.knob_length, c.knob_length) << c.horizontal << c.skinned;
  }
  widgets_.SetPainterSet(nullptr);
}

TEST_F(SkinWidgetPainterTest, CheckBoxIsCentredAndDeclinedWhenTooSmall) {
  Own<ProbeWidget> box;
  ASSERT_EQ(CreateWidget(&box), STATUS_OK);
  ASSERT_EQ(skin_painter.BeginPaint(&view_, box.get()), 0);
  // The 13 pixel image in a 20 pixel box starts at (20 - 13) / 2 = 3 and ends at 15, so pixels 2
  // and 16 must stay black.
  EXPECT_EQ(skin_painter.DrawCheckBox(PixelRect{0, 0, 20, 20}, true), 1);
  // The expected colour is blended with the test's own pixel routine, over the same black the
  // buffer starts with.
  const uint32_t mark = test_pixels::Over32(0xFF000000u, 0xFF101010u, false) & 0xFFFFFF;
  EXPECT_EQ(At(3, 3), mark);
  EXPECT_EQ(At(15, 15), mark);
  EXPECT_EQ(At(2, 3), 0u);
  EXPECT_EQ(At(16, 15), 0u);
  // The width of 12 is one short of the image's 13, which is enough to decline although the height
  // would do.
  EXPECT_EQ(skin_painter.DrawCheckBox(PixelRect{0, 0, 12, 20}, false), 0);
  EXPECT_EQ(skin_painter.DrawRadioButton(PixelRect{0, 0, 20, 20}, false), 0);  // no such element
  // The skin does have a push button element, but this widget is a plain probe. A real push button
  // is answered with 1 in the focus test further down.
  EXPECT_EQ(skin_painter.DrawButton(PixelRect{0, 0, 20, 20}, false, false), 0);
  EXPECT_EQ(skin_painter.DrawFieldFrame(PixelRect{0, 0, 20, 20}), 1);
}

// The label decides the position: with text the mark moves to the left edge, and without it the
// mark is centred as for an unlabelled box. The height is centred in both cases.
TEST_F(SkinWidgetPainterTest, ALabelledCheckBoxPutsItsMarkAtTheLeft) {
  Own<CheckboxWidget> box;
  ASSERT_EQ(CheckboxWidget::Create(&box), STATUS_OK);
  box->SetDocumentView(&view_);
  box->SetRect(PixelRect{0, 0, 30, 20}, false);
  box->SetIntValue(1);
  ASSERT_EQ(box->SetText(u"Yes"), STATUS_OK);
  ASSERT_EQ(skin_painter.BeginPaint(&view_, box.get()), 0);
  EXPECT_EQ(skin_painter.DrawCheckBox(PixelRect{0, 0, 30, 20}, true), 1);
  const uint32_t mark = test_pixels::Over32(0xFF000000u, 0xFF101010u, false) & 0xFFFFFF;
  // 13 x 13 at (0, 3) instead of centred at (8, 3).
  EXPECT_EQ(At(0, 3), mark);
  EXPECT_EQ(At(12, 15), mark);
  EXPECT_EQ(At(0, 2), 0u);
  // Without a label the mark is centred.
  ASSERT_EQ(box->SetText(nullptr), STATUS_OK);
  // The first mark covers x 0 to 12 and so includes (8, 3). Without clearing, the check at (0, 3)
  // would fail and the one at (8, 3) would pass on old pixels.
  std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
  EXPECT_EQ(skin_painter.DrawCheckBox(PixelRect{0, 0, 30, 20}, true), 1);
  EXPECT_EQ(At(0, 3), 0u);
  EXPECT_EQ(At(8, 3), mark);
}

// Compares three sources: the skin painter's metrics, the classic metrics over the same skin, and
// metrics without a skin. The differences show which values each one takes from the skin.
TEST_F(SkinWidgetPainterTest, MetricsComeFromTheSkinThenThePlatform) {
  WidgetMetrics* metrics = skin_painter.GetMetrics();
  EXPECT_EQ(metrics->GetScrollbarWidth(), 11);
  EXPECT_EQ(metrics->GetScrollbarHeight(), 13);  // no horizontal skin: the platform's
  EXPECT_EQ(metrics->GetDropdownButtonWidth(), 9);
  // The skin has no left button element, so the 9 of the right one is not used; the result equals
  // the vertical scrollbar's width.
  EXPECT_EQ(metrics->GetDropdownLeftButtonWidth(), 11);
  // Index 0 is the top margin and 1 the left, matching the 3 and 4 written in the skin.
  EXPECT_EQ(metrics->GetListItemMargin(0), 3);
  EXPECT_EQ(metrics->GetListItemMargin(1), 4);
  EXPECT_EQ(classic_metrics.GetListItemMargin(1), 4);
  EXPECT_EQ(no_skin_metrics.GetListItemMargin(1), 2);
  // The classic metrics ignore the dropdown element's 9 even though they share the registry, and
  // without a skin the width is 15.
  EXPECT_EQ(classic_metrics.GetDropdownButtonWidth(), 11);
  EXPECT_EQ(no_skin_metrics.GetDropdownButtonWidth(), 15);
  // Starts at 9 so that the 0 below proves the call writes the part even when it has no scrollbar
  // and reports no hit.
  int32_t part = 9;
  EXPECT_EQ(metrics->HitTestScrollbar(nullptr, 0, 0, &part), 0);
  EXPECT_EQ(part, 0);
  Own<ScrollbarWidget> bar;
  ASSERT_EQ(ScrollbarWidget::Create(&bar, false), STATUS_OK);
  int32_t w = 0, h = 40;
  // A vertical bar fixes only its width, so the 0 becomes 11 and the height of 40 passes through.
  metrics->GetPreferredSize(bar.get(), &w, &h, 0, 0);
  EXPECT_EQ(w, 11);
  EXPECT_EQ(h, 40);
  Own<ProbeWidget> plain;
  ASSERT_EQ(CreateWidget(&plain), STATUS_OK);
  PixelRect content{0, 0, 20, 10};
  metrics->InsetContent(plain.get(), WIDGET_KIND_EDIT, &content);
  // The edit frame takes 2 pixels from each side, leaving 20 - 4 = 16.
  EXPECT_EQ(content.x, 2);
  EXPECT_EQ(content.width, 16);
  // A border styled by the page replaces the skin's frame, so the content keeps its full width of
  // 20.
  plain->SetFlag(UiControl::FLAG_STYLED_BORDER, true);
  content = PixelRect{0, 0, 20, 10};
  metrics->InsetContent(plain.get(), WIDGET_KIND_EDIT, &content);
  EXPECT_EQ(content.width, 20);
}

// The closed field's button is the skin's element at the right end, inside
// its margins, in the field's state; the shown item goes to the list item
// painter. Left buttons without their element, items with their own
// background and fields too small for their frame are the classic
// painter's.
TEST_F(SkinWidgetPainterTest, ADropdownFieldDrawsItsButtonElementOrDeclines) {
  std::vector<std::string> log;
  WidgetPainterSet set(MakeOwn<PainterDouble>("classic", 1, &log));
  // The real skin painter is paired with a recording classic one. The shown item's row ends up at
  // the recorder, which is how the log tells whether it was painted.
  set.SetPrimaryPainter(MakeOwn<SkinWidgetPainter>(&registry, &ui, &classic_metrics));
  widgets_.SetPainterSet(&set);
  struct Case {
    const char* what;
    bool editable, disabled, hovered, right_to_left, own_background;
    int32_t height;
    int32_t answer;
    int32_t colour;  // the button's fill, 0x00BBGGRR; 0 for none
    bool item;
  } cases[] = {
      {"plain", false, false, false, false, false, 20, 1, 0xFF0000, true},
      {"disabled", false, true, false, false, false, 20, 1, 0x0000FF, true},
      {"hovered", false, false, true, false, false, 20, 1, 0x00FF00, true},
      {"editable: the edit shows the text", true, false, false, false, false, 20, 1, 0xFF0000,
       false},
      {"left button without its element", false, false, false, true, false, 20, 0, 0, false},
      {"item with its own background", false, false, false, false, true, 20, 0, 0, false},
      {"no room inside the frame", false, false, false, false, false, 3, 0, 0, false},
  };
  // The dropdown is made afresh for each row, so state such as the disabled flag or the item's
  // background does not carry over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Own<DropdownWidget> drop;
    ASSERT_EQ(DropdownWidget::Create(&drop, c.editable), STATUS_OK);
    drop->SetDocumentView(&view_);
    drop->SetRect(PixelRect{0, 0, 32, c.height}, false);
    ASSERT_EQ(drop->AddItem(u"One"), STATUS_OK);
    drop->SetSelection(0, true);
    if (c.own_background) drop->GetModel()->GetOption(0)->SetBackgroundColour(0x123456);
    if (c.disabled) (void)drop->SetEnabled(false);
    if (c.right_to_left) drop->SetRightToLeft(true);
    // The hover slot is shared and holds a plain pointer, so it has to be emptied before the
    // dropdown is destroyed at the end of the round.
    if (c.hovered) *GetHoverSlot() = drop.get();
    set.BeginPaint(&view_, drop.get());
    // Cleared after BeginPaint, which also writes to the log, so that only the field's own drawing
    // is counted.
    log.clear();
    view_.log.Clear();
    // Asks the skin painter directly. Through the set a refusal would be covered up by the classic
    // painter and the 0 would not be seen.
    EXPECT_EQ(set.GetPrimaryPainter()->DrawDropdownField(PixelRect{0, 0, 32, c.height}), c.answer);
    if (c.colour != 0) {
      // The last fill of the button's rectangle is what shows.
      int32_t colour = 0, shown = -1;
      // Replays the calls, keeping the latest colour. The button's rectangle is x = 32 - 9 - 2 =
      // 21, y = 1, 9 wide and, for a height of 20, 18 high after both margins.
      for (int i = 0; i < view_.log.Count(); ++i) {
        const ViewCall& call = view_.log.At(i);
        if (call.Is("SetColor")) colour = call.a & 0xFFFFFF;
        if (call.Is("FillRect") && call.a == 32 - 9 - 2 && call.b == 1 && call.c == 9 &&
            call.d == c.height - 2) {
          shown = colour;
        }
      }
      EXPECT_EQ(shown, c.colour) << "the button inside its margins";
    }
    // A declined field must not have sent its item out already, or the row would be painted twice
    // once the classic painter takes over.
    EXPECT_EQ(std::count(log.begin(), log.end(), "classic item"), c.item ? 1 : 0);
    *GetHoverSlot() = nullptr;
  }
  widgets_.SetPainterSet(nullptr);
}

// A select box's closed field: the chosen option's text as a plain row
// through the set's list item painter, whatever the option's own colours,
// and the skin's button at the right end inside its margins, hovered or
// not; a field too small for its frame is the classic painter's.
TEST_F(SkinWidgetPainterTest, ASelectFieldDrawsThePlainOptionAndTheButtonElement) {
  std::vector<std::string> log;
  Own<PainterDouble> classic = MakeOwn<PainterDouble>("classic", 1, &log);
  // Kept from before the move, to read what the recorder saw of the row; the set owns the painter
  // from the next line on.
  PainterDouble* rows = classic.get();
  WidgetPainterSet set(std::move(classic));
  set.SetPrimaryPainter(MakeOwn<SkinWidgetPainter>(&registry, &ui, &classic_metrics));
  widgets_.SetPainterSet(&set);
  struct Case {
    const char* what;
    bool disabled, hovered, own_background;
    int32_t height;
    int32_t answer;
    int32_t colour;  // the button's fill, 0x00BBGGRR; 0 for none
  } cases[] = {
      {"plain", false, false, false, 20, 1, 0xFF0000},
      {"disabled: the button keeps its face", true, false, false, 20, 1, 0xFF0000},
      {"hovered", false, true, false, 20, 1, 0x00FF00},
      {"option with its own background", false, false, true, 20, 1, 0xFF0000},
      {"no room inside the frame", false, false, false, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Own<DropdownWidget> drop;
    ASSERT_EQ(DropdownWidget::Create(&drop), STATUS_OK);
    drop->SetDocumentView(&view_);
    drop->SetRect(PixelRect{0, 0, 32, c.height}, false);
    ASSERT_EQ(drop->AddItem(u"One"), STATUS_OK);
    ASSERT_EQ(drop->AddItem(u"Two"), STATUS_OK);
    // Choosing the second option proves that the field shows the selected text and not simply the
    // first one.
    drop->SetSelection(1, true);
    if (c.own_background) drop->GetModel()->GetOption(1)->SetBackgroundColour(0x123456);
    // Unlike the dropdown field above, a disabled select keeps the normal button colour, 0xFF0000,
    // and does not use the skin's disabled section.
    if (c.disabled) (void)drop->SetEnabled(false);
    if (c.hovered) *GetHoverSlot() = drop.get();
    set.BeginPaint(&view_, drop.get());
    log.clear();
    // Text left from the round before would also be "Two" and could hide a row that was never
    // painted.
    rows->item_text.clear();
    view_.log.Clear();
    EXPECT_EQ(set.GetPrimaryPainter()->DrawSelectField(PixelRect{0, 0, 32, c.height}), c.answer);
    // The shown colour starts at 0, the value expected for the declined row, so the check below
    // can run for every case.
    int32_t colour = 0, shown = 0;
    for (int i = 0; i < view_.log.Count(); ++i) {
      const ViewCall& call = view_.log.At(i);
      if (call.Is("SetColor")) colour = call.a & 0xFFFFFF;
      if (call.Is("FillRect") && call.a == 32 - 9 - 2 && call.b == 1 && call.c == 9 &&
          call.d == c.height - 2) {
        shown = colour;
      }
    }
    EXPECT_EQ(shown, c.colour) << "the button inside its margins";
    if (c.answer == 1) {
      EXPECT_EQ(std::count(log.begin(), log.end(), "classic item"), 1);
      EXPECT_EQ(rows->item_text, u"Two");
      // The row is plain even when the option has a background of its own, and it is not marked as
      // selected although it is the chosen option.
      EXPECT_EQ(rows->item_background, ListWidgetItem::NO_COLOUR);
      EXPECT_FALSE(rows->item_selected);
    }
    *GetHoverSlot() = nullptr;
  }
  widgets_.SetPainterSet(nullptr);
}

// At 200 % a push button's face is drawn at the skin's own pixel sizes
// over the button's size on screen: its 2 pixel corner stays 2 pixels. Any
// other widget's skin scales with the view, its corner to 4 pixels.
TEST_F(SkinWidgetPainterTest, APushButtonsFaceKeepsItsSkinsPixelsWhenZoomed) {
  view_.scale_percent = 200;
  // Widgets paint their images through the module's painters.
  WidgetPainterSet set(MakeOwn<ClassicWidgetPainter>(&registry, &ui));
  set.SetPrimaryPainter(MakeOwn<SkinWidgetPainter>(&registry, &ui, &classic_metrics));
  widgets_.SetPainterSet(&set);
  Own<ButtonWidget> button;
  ASSERT_EQ(ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 3), STATUS_OK);
  Own<ProbeWidget> probe;
  ASSERT_EQ(CreateWidget(&probe), STATUS_OK);
  probe->SetImageFlag(true);
  struct Case {
    const char* what;
    UiControl* widget;
    // The skin's corner is 2 x 2, so at 200 % a scaled one is 2 * 2 = 4 pixels wide.
    int32_t corner;  // the corner's side in the painter's pixels
  } cases[] = {{"push button", button.get(), 2}, {"other widget", probe.get(), 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
    c.widget->SetDocumentView(&view_);
    c.widget->SetSkinRegistry(&registry);
    // Only the probe has to be given an element by name. The push button already has one once it
    // gets the registry, as the check for content confirms.
    if (c.widget == probe.get()) {
      ASSERT_EQ(probe->GetSkinImage()->SetSkin("Push Button Skin", 0, 0, nullptr), STATUS_OK);
    }
    ASSERT_TRUE(c.widget->GetSkinImage()->HasContent());
    // 16 x 10 in document units becomes 32 x 20 on screen at 200 %, which fills the buffer's whole
    // width.
    c.widget->SetRect(PixelRect{0, 0, 16, 10}, false);
    c.widget->Paint(PixelRect{0, 0, 16, 10}, 0);
    const uint32_t corner = At(0, 0);
    // Without this check a buffer left black would satisfy the next comparison.
    ASSERT_NE(corner, 0u);
    // The last corner pixel and the one diagonally after it pin the size: (1, 1) and (2, 2) for
    // the push button, (3, 3) and (4, 4) for the other widget.
    EXPECT_EQ(At(c.corner - 1, c.corner - 1), corner);
    EXPECT_NE(At(c.corner, c.corner), corner);
    // Both cover the button's 32 x 20 pixels on screen, and no more.
    EXPECT_NE(At(31, 19), 0u);
    EXPECT_EQ(At(31, 20), 0u);
  }
  // Both widgets are released while the painter set is still in place, as they may use it until
  // they are gone.
  button.reset();
  probe.reset();
  widgets_.SetPainterSet(nullptr);
}

// A focused push button or check box that shows focus rectangles gets the
// dotted one, one pixel inside the button's text area or round the box,
// unless the skin says it draws none.
TEST_F(SkinWidgetPainterTest, FocusedButtonsShowTheDottedRectangleUnlessTheSkinDrawsNone) {
  // A second registry whose skin holds just the setting that turns focus rectangles off. Painters
  // are chosen per row, so the same widgets are drawn with and without it.
  SkinRegistry no_rects(&decoder, &ui);
  const skin_test::SkinFiles files{{"skin.ini", "[Generic]\nDraw Focusrect = 0\n"}};
  ASSERT_TRUE(no_rects.Load(SkinPreferences(), skin_test::PlainStorage(files), nullptr).IsOk());
  SkinWidgetPainter quiet(&no_rects, &ui, &classic_metrics);
  Own<ButtonWidget> button;
  ASSERT_EQ(ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 3), STATUS_OK);
  Own<CheckboxWidget> box;
  ASSERT_EQ(CheckboxWidget::Create(&box), STATUS_OK);
  button->SetDocumentView(&view_);
  box->SetDocumentView(&view_);
  struct Case {
    // The rectangle needs all three conditions at once: focus, the keyboard cue and a skin that
    // permits it. The rows for the button take away one at a time.
    const char* what;
    bool check_box, focused, cue, skin_draws, shown;
  } cases[] = {
      {"focused button", false, true, true, true, true},
      {"unfocused button", false, false, true, true, false},
      {"no focus cue", false, true, false, true, false},
      {"skin draws none", false, true, true, false, false},
      {"focused check box", true, true, true, true, true},
      {"check box, skin draws none", true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiControl* widget = c.check_box ? static_cast<UiControl*>(box.get()) : button.get();
    widget->SetRect(PixelRect{0, 0, 30, 20}, false);
    widget->SetFlag(UiControl::FLAG_KEYBOARD_CUE, c.cue);
    if (c.focused) {
      widget->GetInputTarget()->TakeFocus(0);
      ASSERT_EQ(UiControl::GetFocusedWidget(), widget);
    } else {
      // Focus is moved to the check box so that the button really loses it; the row before left it
      // focused.
      box->GetInputTarget()->TakeFocus(0);
      ASSERT_EQ(UiControl::GetFocusedWidget(), box.get());
    }
    // Dots from the row before would otherwise still be there and make a missing rectangle look
    // drawn.
    std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
    // This local name hides the fixture's software painter, which the view still draws through.
    SkinWidgetPainter& painter = c.skin_draws ? skin_painter : quiet;
    (void)painter.BeginPaint(&view_, widget);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (c.check_box) {
      (void)painter.DrawCheckBox(PixelRect{0, 0, 30, 20}, false);
    } else {
      ASSERT_EQ(painter.DrawButton(PixelRect{0, 0, 30, 20}, false, false), 1);
      // The button's text area starts after its insets, and the rectangle lies one pixel further
      // in. For a check box the offsets stay 0, as its rectangle runs along the edge of the area
      // passed in.
      widget->GetInsets(&left, &top, &right, &bottom);
      ++left;
      ++top;
    }
    // Every other pixel from one in along the top edge is inverted.
    EXPECT_EQ(At(left + 1, top) != 0, c.shown);
    EXPECT_EQ(At(left + 3, top) != 0, c.shown);
    // The pixel between two dots stays black whether or not the rectangle is drawn, which tells a
    // dotted line from a solid one.
    EXPECT_EQ(At(left + 2, top), 0u);
  }
}

TEST_F(SkinWidgetPainterTest, DottedFocusRectangleInvertsEveryOtherEdgePixel) {
  std::fill(pixels.begin(), pixels.end(), 0u);
  // The rectangle starts at (2, 2) and spans 7 x 5, so the loops below read x 2 to 8 and y 2 to 6
  // and nothing outside it.
  DrawDottedFocusRect(&view_, PixelRect{2, 2, 7, 5});
  std::string rows;
  for (int y = 2; y < 7; ++y) {
    for (int x = 2; x < 9; ++x) rows += At(x, y) ? '#' : '.';
    rows += '\n';
  }
  // The dots start one pixel in from the corners: offsets 1, 3 and 5 along the top and bottom, 1
  // and 3 down the sides. The corners belong to two edges and stay untouched; inverting one twice
  // would restore it anyway.
  EXPECT_EQ(rows, ".#.#.#.\n#.....#\n.......\n#.....#\n.#.#.#.\n");
}

}  // namespace
}  // namespace widgets_test
