/*
 * Checks how the document view turns text and a font request into converted runs, widths and
 * drawing calls. The setters change just the request; the next measurement or drawing has the font
 * cache make the font, and the runs then go to the painter's engine. Tests therefore read
 * cache_.requests for the fonts made and fonts_.calls for the text drawn, and clear these logs
 * where earlier entries would get in the way. Test fonts advance half their height per character
 * and have an ascent of three quarters of it, rounded down, which gives the expected numbers.
 * Fixtures unhook what they lent to the view before it is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/tests/view_paint_fixture.h"
#include "core/port/core_font.h"
#include "core/style/fonts/font_cache.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/style/testing/fixed_font_manager.h"

namespace {

// Switches the view between scaling its fonts with the zoom and keeping layout measurements at the
// font's own size.
class ZoomWindow : public RecordingWindow {
 public:
  bool IsZoomWithoutReflow() override { return zoom_without_reflow; }
  bool zoom_without_reflow = false;
};

// The length goes in as the input's and comes back as the output's. The result is copied before
// returning because it may lie in the local buffer; a null result becomes a visible marker, not a
// crash.
std::u16string Convert(std::u16string_view text, int32_t flags) {
  DisplayTextBuffer buffer;
  int32_t length = int32_t(text.size());
  const uni_char* out = ConvertTextForDisplay(text.data(), &buffer, &length, flags);
  return out ? std::u16string(out, size_t(length)) : u"<null>";
}

class ViewTextTest : public ViewPaintTest {
 protected:
  void SetUp() override {
    ViewPaintTest::SetUp();
    // The view's zoom mode is then read from zoom_window_, which a test can flip at any point,
    // even after the font was made.
    manager_.window = &zoom_window_;
    view_.SetFontCache(&cache_);
  }
  // cache_ is destroyed before the base fixture's view, so the view has to give up its cache and
  // painter first.
  void TearDown() override {
    view_.SetFontCache(nullptr);
    view_.ClearPainter();
    ViewPaintTest::TearDown();
  }

  BoxFontCache cache_;
  ZoomWindow zoom_window_;
};

TEST(FontSpecTest, TheChangedFlagIsNoPartOfTheRequest) {
  FontSpec a = FontSpec::Initial();
  FontSpec b = a;
  b.changed = 0;
  EXPECT_TRUE(a.Equals(b));
  // Assigning an equal request leaves the flag as it was.
  b.AssignIfChanged(a);
  EXPECT_EQ(b.changed, 0);
  // Any other word differing copies them all and marks the font changed.
  for (int32_t FontSpec::*word :
       {&FontSpec::weight, &FontSpec::keptAttribute2, &FontSpec::size, &FontSpec::keptAttribute3,
        &FontSpec::smallCaps, &FontSpec::italic, &FontSpec::engineAttribute, &FontSpec::face}) {
    // Differs from the target in one word, so a comparison that skipped that word would fail on
    // its turn of the loop.
    FontSpec other = a;
    other.*word += 1;
    other.changed = 0;
    FontSpec target = a;
    target.changed = 0;
    EXPECT_FALSE(target.Equals(other));
    target.AssignIfChanged(other);
    EXPECT_EQ(target.changed, 1);
    EXPECT_EQ(target.*word, a.*word + 1);
    EXPECT_TRUE(target.Equals(other));
  }
}

TEST(DisplayConversionTest, RunsAreConvertedForDisplay) {
  struct Case {
    std::u16string_view text;
    int32_t flags;
    std::u16string_view expected;
  };
  // Right to left reverses "a(b" and mirrors the bracket; with visual order the sequence stays and
  // just the bracket is mirrored. Direction marks and U+FEFF vanish, so the output can be shorter
  // than the input, and a no-break space becomes a plain one.
  const Case cases[] = {
      {u"a(b", TEXT_MEASURE_RIGHT_TO_LEFT, u"b)a"},
      {u"a(b", TEXT_MEASURE_RIGHT_TO_LEFT | TEXT_MEASURE_VISUAL_ORDER, u"a)b"},
      {u"ab\u200Fc", 0, u"abc"},
      {u"\u202Bx\u202C\u200E\uFEFFy", 0, u"xy"},
      {u"a\u00A0b", 0, u"a b"},
      // The first character only when the run continues a capitalised word.
      {u"hello big world", TEXT_MEASURE_CAPITALIZE, u"hello Big World"},
      {u"llo world", TEXT_MEASURE_CAPITALIZE | TEXT_MEASURE_ALTERNATE, u"Llo World"},
      {u"a\tb", TEXT_MEASURE_CAPITALIZE | TEXT_MEASURE_LOWERCASE, u"a\tb"},
      {u"MiXed", TEXT_MEASURE_UPPERCASE, u"MIXED"},
      {u"MiXed", TEXT_MEASURE_LOWERCASE, u"mixed"},
      {u"", TEXT_MEASURE_RIGHT_TO_LEFT, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(c.text, c.flags), c.expected) << int(c.flags);
  }
}

TEST(DisplayConversionTest, SameCaseRunsSplitHelloWorld) {
  const std::u16string text = u"Hello World";
  std::vector<int32_t> runs;
  for (int32_t at = 0; at < int32_t(text.size());) {
    // The loop ends because a run of a nonempty text has at least one character; a count of 0
    // would leave it standing still.
    const int32_t n = CountSameCaseRun(text.data() + at, int32_t(text.size()) - at);
    runs.push_back(n);
    at += n;
  }
  // The space counts with the small letters before it: "H", "ello ", "W", "orld", which add up to
  // 11 characters.
  EXPECT_EQ(runs, (std::vector<int32_t>{1, 5, 1, 4}));
  EXPECT_EQ(CountSameCaseRun(text.data(), 0), 0);
}

// Arabic is shaped before the output is sized, and a long run holding it
// converts into a buffer of its own.
TEST(DisplayConversionTest, ShapedAndLongRunsFitTheirBuffers) {
  // 5000 lams, then an alef and a right-to-left mark: 5002 characters in. The mark is dropped, so
  // at most 5001 come out, and fewer if the last lam joins with the alef.
  std::u16string text(5000, u'\u0644');
  text += u"\u0627\u200F";
  DisplayTextBuffer buffer;
  int32_t length = int32_t(text.size());
  const uni_char* out = ConvertTextForDisplay(text.data(), &buffer, &length, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(buffer.OwnsStorage());
  EXPECT_GT(length, 0);
  EXPECT_LE(length, int32_t(text.size()) - 1);
}

TEST_F(ViewTextTest, FontsAreMadeLazilyAndOnlyWhenTheRequestChanges) {
  // This first use makes the font; the descent is then read from the same one.
  EXPECT_EQ(view_.GetFontAscent(), 7);  // 10 px: ascent 7
  EXPECT_EQ(view_.GetFontDescent(), 3);
  // These three values equal the initial request, so the height below is answered without a second
  // font.
  view_.SetFontSize(10);
  view_.SetFontWeight(4);
  view_.SetItalic(false);
  EXPECT_EQ(view_.GetFontHeight(), 10);
  EXPECT_EQ(cache_.requests.size(), 1u);

  view_.SetFontSize(20);
  view_.SetFontWeight(7);
  view_.SetItalic(true);
  EXPECT_EQ(cache_.requests.size(), 1u);  // nothing made until used
  EXPECT_EQ(view_.GetFontAverageCharWidth(), 10);
  ASSERT_EQ(cache_.requests.size(), 2u);
  // Three setters led to one request that holds their values together, not to one request for each
  // setter.
  EXPECT_EQ(cache_.requests[1].weight, 7);
  EXPECT_EQ(cache_.requests[1].italic, 1);
  EXPECT_EQ(cache_.live, 1);  // the old font went back

  // A new painter is given the font again.
  view_.SetPainter(&painter_);
  // The request is the same as before, yet a font is made again, since the new painter has not
  // been given one.
  EXPECT_EQ(view_.EnsureFont(false), STATUS_OK);
  EXPECT_EQ(cache_.requests.size(), 3u);

  // A font that cannot be made leaves the old one in use.
  BoxFont* old = cache_.Last();
  cache_.fail = true;
  view_.SetFontSize(30);
  EXPECT_EQ(view_.EnsureFont(false), STATUS_NO_MEMORY);
  // The failure is reported by EnsureFont, while metrics keep coming from the 20 px font and not
  // from the 30 px asked for.
  EXPECT_EQ(view_.GetFont(), old);
  EXPECT_EQ(view_.GetFontHeight(), 20);
}

TEST_F(ViewTextTest, WidthsAreInDocumentUnitsAtTheViewsScale) {
  const std::u16string abc = u"abc";
  // Three characters at 5 px each, with the scale still at 100.
  EXPECT_EQ(view_.GetTextWidth(abc.data(), 3, false), 15);
  (void)view_.SetScalePercent(200);
  view_.SetLetterSpacing(1);
  // Made at 20 px, 10 px a character, spacing 2 on screen: 36 px, 18 units.
  EXPECT_EQ(view_.GetTextWidth(abc.data(), 3, false), 18);
  EXPECT_EQ(cache_.requests.back().percent, 200);
  EXPECT_EQ(view_.GetStringWidth(abc.data(), 3), 18);
  EXPECT_EQ(view_.GetTextWidth(abc.data(), 0, false), 0);
  view_.SetFontSize(0);
  // A size of 0 gives no width, even with letter spacing set.
  EXPECT_EQ(view_.GetTextWidth(abc.data(), 3, false), 0);
}

TEST_F(ViewTextTest, UnscaledTextMeasuresAtTheFontsOwnSize) {
  zoom_window_.zoom_without_reflow = true;
  (void)view_.SetScalePercent(200);
  const std::u16string abc = u"abc";
  EXPECT_EQ(view_.GetTextWidth(abc.data(), 3, false), 15);
  // The view is at 200 percent, but layout text is measured with a font made at 100 so that
  // zooming cannot move line breaks.
  EXPECT_EQ(cache_.requests.back().percent, 100);
  EXPECT_EQ(view_.GetFontAscent(), 7);
  // At the view's zoom: 30 px, 15 units; the next use is at 100 % again.
  EXPECT_EQ(view_.GetTextWidth(abc.data(), 3, true), 15);
  // The last argument asks for the view's zoom, which needs another font. The ascent after it
  // makes the view go back to 100, so the two kinds of measurement do not disturb each other.
  EXPECT_EQ(cache_.requests.back().percent, 200);
  EXPECT_EQ(view_.GetFontAscent(), 7);
  EXPECT_EQ(cache_.requests.back().percent, 100);
}

TEST_F(ViewTextTest, SmallCapitalsMeasureInFourRuns) {
  struct Case {
    int32_t size;
    int32_t small;
  };
  // Small letters are set at four fifths of the size. The odd size 15 also shows that half of it
  // rounds down to an advance of 7.
  for (const Case c : {Case{10, 8}, Case{15, 12}}) {
    view_.SetFontSize(c.size);
    // Drops what the pass before asked for, so that the sizes below belong to this run alone.
    cache_.requests.clear();
    const std::u16string text = u"Hello World";
    const int32_t width =
        view_.GetTextRunWidth(text.data(), int32_t(text.size()), TEXT_MEASURE_SMALL_CAPS);
    std::vector<int32_t> sizes;
    for (const auto& r : cache_.requests) sizes.push_back(r.size);
    // H, then "ELLO " small, W, then "ORLD" small; the full size is set
    // back after each small run and made when next used.
    EXPECT_EQ(sizes, (std::vector<int32_t>{c.size, c.small, c.size, c.small})) << c.size;
    // Two capitals at full size and nine characters, the space among them, at the small one: 2 * 5
    // + 9 * 4 = 46 for size 10, and 2 * 7 + 9 * 6 = 68 for size 15.
    EXPECT_EQ(width, 2 * (c.size / 2) + 9 * (c.small / 2)) << c.size;
    EXPECT_EQ(view_.GetFontSpec().size, c.size);
  }
}

TEST_F(ViewTextTest, LongRunsMeasureThroughABufferOfTheirOwnAndLeakNothing) {
  const std::u16string text(5000, u'x');
  const int32_t whole = view_.GetTextRunWidth(text.data(), 5000, 0);
  EXPECT_EQ(whole, 5000 * 5);
  // Taken after the first measurement, so the font made there is already counted and does not look
  // like a leak.
  const size_t before = CoreAllocator::BytesInUse();
  const uint64_t runs = SweepAllocationFailures([&] {
    const int32_t w = view_.GetTextRunWidth(text.data(), 5000, TEXT_MEASURE_RIGHT_TO_LEFT);
    // When the buffer cannot be had the width is 0; a partial width would lay text out wrongly
    // without a sign of failure.
    EXPECT_TRUE(w == 0 || w == whole) << w;
  });
  EXPECT_GE(runs, 1u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST_F(ViewTextTest, RunsReachTheEngineAtMappedPointsSizesAndSpacings) {
  (void)view_.SetScalePercent(200);
  view_.SetViewOrigin(3, 2);
  view_.SetViewPosition(1, 1);  // scaled (2, 2)
  view_.SetTranslation(4, 0);
  view_.SetLetterSpacing(1);
  const std::u16string text = u"a(b";
  // The translation is added before scaling: (1, 5) plus (4, 0) is (5, 5) in document units.
  // Scaling first would put x at 7 and not at 11.
  view_.DrawTextRun(1, 5, text.data(), 3, TEXT_MEASURE_RIGHT_TO_LEFT);
  ASSERT_EQ(fonts_.calls.size(), 1u);
  EXPECT_EQ(fonts_.calls[0].text, u"b)a");
  // (5, 5) at 200 % is (10, 10), plus the origin, less the scaled position.
  EXPECT_EQ(fonts_.calls[0].x, 11);
  EXPECT_EQ(fonts_.calls[0].y, 10);
  // Spacing is scaled like the text: 1 unit is 2 px at 200 percent.
  EXPECT_EQ(fonts_.calls[0].spacing, 2);
  EXPECT_EQ(fonts_.calls[0].font, &cache_.Last()->engine);
  EXPECT_EQ(cache_.Last()->size, 20);
}

TEST_F(ViewTextTest, UnscaledTextIsDrawnAtTheZoomedSizeForTheCall) {
  zoom_window_.zoom_without_reflow = true;
  (void)view_.SetScalePercent(200);
  const std::u16string text = u"ab";
  view_.DrawString(3, 4, text.data(), 2);
  ASSERT_EQ(fonts_.calls.size(), 1u);
  // The 10 px request is drawn at 20 px, and the point (3, 4) is doubled to (6, 8) with it.
  EXPECT_EQ(fonts_.calls[0].font->height, 20);
  EXPECT_EQ(fonts_.calls[0].x, 6);
  EXPECT_EQ(fonts_.calls[0].y, 8);
  // The larger size holds for the call alone. If it stayed, later measurements would come out
  // twice as wide.
  EXPECT_EQ(view_.GetFontSpec().size, 10);
  EXPECT_EQ(view_.GetFontHeight(), 10);
  // A font size of 0 draws nothing.
  view_.SetFontSize(0);
  view_.DrawString(3, 4, text.data(), 2);
  EXPECT_EQ(fonts_.calls.size(), 1u);
}

TEST_F(ViewTextTest, SmallCapitalsAreDrawnOnTheFullSizeBaseline) {
  view_.SetFontSize(20);
  const std::u16string text = u"Hi";
  view_.DrawTextRun(10, 10, text.data(), 2, TEXT_MEASURE_SMALL_CAPS);
  ASSERT_EQ(fonts_.calls.size(), 2u);
  EXPECT_EQ(fonts_.calls[0].text, u"H");
  EXPECT_EQ(fonts_.calls[0].x, 10);
  EXPECT_EQ(fonts_.calls[0].y, 10);
  EXPECT_EQ(fonts_.calls[0].font->height, 20);
  // The small run: 16 px, lowered by 15 - 12 and after H's 10 units.
  EXPECT_EQ(fonts_.calls[1].text, u"I");
  EXPECT_EQ(fonts_.calls[1].x, 20);
  // Drawing points are the tops of the characters, so the smaller run moves down by the difference
  // of the ascents, 10 + 15 - 12, to share the baseline of the H.
  EXPECT_EQ(fonts_.calls[1].y, 13);
  EXPECT_EQ(fonts_.calls[1].font->height, 16);
  EXPECT_EQ(view_.GetFontHeight(), 20);

  // Zoomed without reflow the runs are drawn at the screen sizes.
  fonts_.calls.clear();
  zoom_window_.zoom_without_reflow = true;
  (void)view_.SetScalePercent(200);
  view_.DrawTextRun(5, 5, text.data(), 2, TEXT_MEASURE_SMALL_CAPS);
  ASSERT_EQ(fonts_.calls.size(), 2u);
  EXPECT_EQ(fonts_.calls[0].font->height, 40);
  EXPECT_EQ(fonts_.calls[1].font->height, 32);
  // The start 5 becomes 10 on screen, and the H at 40 px is 20 px wide. The ascents are now 30 and
  // 24, so the small run sits 6 px lower.
  EXPECT_EQ(fonts_.calls[1].x, 10 + 20);
  EXPECT_EQ(fonts_.calls[1].y, 10 + 30 - 24);
}

TEST_F(ViewTextTest, TextWithFallbackIgnoresTheTranslationAndTrailingSpace) {
  // Far larger than the point drawn at, so a translation that slipped in would show as 102 and not
  // 2.
  view_.SetTranslation(100, 100);
  const std::u16string text = u"ab  ";
  view_.DrawTextWithFallback(2, 3, text.data(), 4);
  ASSERT_EQ(fonts_.calls.size(), 1u);
  EXPECT_EQ(fonts_.calls[0].text, u"ab");
  EXPECT_EQ(fonts_.calls[0].x, 2);
  EXPECT_EQ(fonts_.calls[0].y, 3);
  EXPECT_EQ(fonts_.calls[0].spacing, 0);
}

TEST_F(ViewTextTest, PaintStateIsSavedAndRestored) {
  view_.SetTranslation(3, 4);
  view_.SetLetterSpacing(2);
  view_.SetFontSize(18);
  view_.SetFontNumber(5);
  ViewPaintState saved;
  view_.SavePaintState(&saved);
  EXPECT_EQ(saved.font.size, 18);
  EXPECT_EQ(saved.font.face, 5);

  view_.ResetPaintState();
  EXPECT_EQ(view_.GetTranslationX(), 0);
  EXPECT_EQ(view_.GetLetterSpacing(), 0);
  // A 9 px font is really made here, so restoring has to do more than copy the request: unless it
  // is marked changed, the 9 px font would stay in use.
  view_.SetFontSize(9);
  (void)view_.EnsureFont(false);
  view_.RestorePaintState(saved);
  EXPECT_EQ(view_.GetTranslationY(), 4);
  EXPECT_EQ(view_.GetLetterSpacing(), 2);
  EXPECT_EQ(view_.GetFontNumber(), 5);
  EXPECT_EQ(view_.GetFontSpec().changed, 1);
  // This use makes the font of the restored request.
  EXPECT_EQ(view_.GetFontHeight(), 18);
}

// Layout measures through the view by its own interface.
TEST_F(ViewTextTest, LayoutMeasuresThroughTheView) {
  LayoutView* layout = &view_;
  layout->SetFontNumber(3);
  layout->SetFontSize(12);
  EXPECT_EQ(layout->GetFontNumber(), 3);
  const std::u16string text = u"a\u00A0b";
  // Three characters of 6 units at size 12; the no-break space is as wide as the others.
  EXPECT_EQ(layout->GetTextRunWidth(text.data(), 3, 0), 18);
  EXPECT_EQ(layout->GetTextWidth(text.data(), 3, 0), 18);
  EXPECT_EQ(cache_.requests.back().face, 3);
  EXPECT_EQ(layout->GetFontAscent(), 9);
  EXPECT_EQ(layout->GetHorizontalResolution(), 96);
  EXPECT_EQ(layout->GetTextScale(), 100);
}

// Draws every character as a box of its advance less one, as tall as the
// ascent, in the buffer's colour and within its clip.
class BoxFontEngine : public PortFontEngine {
 public:
  int32_t GetStringWidth(PortEngineFont* font, const uni_char*, int32_t length,
                         int32_t spacing) override {
    // Uses the same advance as DrawString, so measured and drawn text agree.
    return length * (font->height / 2 + spacing);
  }
  int32_t DrawString(PortEngineFont* font, const uni_char*, int32_t length, int32_t x, int32_t y,
                     int32_t spacing, PixelBuffer* target) override {
    // The spacing widens the step but not the box, which is one column narrower than half the
    // height; at 10 px that leaves boxes of 4 columns with a gap of 1.
    const int32_t advance = font->height / 2 + spacing;
    for (int32_t i = 0; i < length; ++i)
      for (int32_t py = y; py < y + font->ascent; ++py)
        for (int32_t px = x + i * advance; px < x + i * advance + font->height / 2 - 1; ++px) {
          // Tested before the address is taken, since the write below has no bounds check of its
          // own. The clip must therefore lie within the bitmap.
          if (!PixelRect::ContainsPoint(target->clip, px, py)) continue;
          int32_t stride;
          *reinterpret_cast<uint32_t*>(target->PixelAddress(px, py, &stride)) = target->fillColor;
        }
    return 0;
  }
};

TEST_F(ViewTextTest, TextIsDrawnIntoPixelsInTheCurrentColourAndClip) {
  // Declared before the painter that points to it, so it is destroyed later.
  BoxFontEngine engine;
  BitmapPainter boxes{&engine};
  boxes.Attach(&buffer_);
  view_.SetPainter(&boxes);
  view_.SetColorRgb(0x10, 0x20, 0x30);
  const std::u16string text = u"abc";
  // The right edge at 12 is exclusive and cuts the third box, columns 11 to 14, down to its first
  // column.
  ASSERT_EQ(view_.BeginClipping(PixelRect{0, 0, 12, 20}), STATUS_OK);
  view_.DrawString(1, 2, text.data(), 3);
  view_.EndClipping(0);
  // The red 0x10 is in the lowest byte here and the blue 0x30 in the third.
  const uint32_t ink = Word(0x00302010u);
  // Boxes of 4 columns at 1, 6 and (clipped at 12) 11.
  EXPECT_EQ(RunsOf(2, ink), (Spans{{1, 5}, {6, 10}, {11, 12}}));
  // Row 8 is the last of the 7 rows of ascent from y = 2, so rows 1 and 9 must stay empty.
  EXPECT_EQ(RunsOf(8, ink), (Spans{{1, 5}, {6, 10}, {11, 12}}));
  EXPECT_TRUE(RunsOf(9, ink).empty());
  EXPECT_TRUE(RunsOf(1, ink).empty());
  // The view lets go of the painter first, because both locals end with this test while the view
  // lives on.
  view_.ClearPainter();
  boxes.Detach();
}

struct TestBlock {
  uint16_t block, first, last;
};
// Reaches the registry as an untyped pointer, so the compiler cannot check its layout. The second
// range holds U+10D0 and U+10D1, the two letters used below.
const TestBlock TEST_BLOCKS[] = {{0, 0x20, 0x7E}, {26, 0x10A0, 0x10FF}, {0, 0, 0}};

// A Georgian word inside Latin text needs the one face that has it.
class ViewFallbackTest : public ViewTextTest {
 protected:
  // The font manager and the table lookup are in place before the registry is created, and the
  // view gets the registry just after its status is checked.
  void SetUp() override {
    ViewTextTest::SetUp();
    FixedFontManager::Install();
    FontFaceRegistry::SetDataTableLookup([](const char* name) -> const void* {
      return std::string(name) == "uniblocks" ? TEST_BLOCKS : nullptr;
    });
    // Starts as an error, so a Create that did not set it would fail the check below.
    Status status = STATUS_ERROR;
    registry_ = FontFaceRegistry::Create(&status);
    ASSERT_EQ(status, STATUS_OK);
    view_.SetFontFaceRegistry(registry_.get());
    view_.SetFontNumber(FixedFontManager::TAHOMA);
  }
  // Undoes SetUp backwards: the view drops the registry, then it is destroyed while the lookup and
  // the font manager are still installed.
  void TearDown() override {
    view_.SetFontFaceRegistry(nullptr);
    registry_.reset();
    FontFaceRegistry::SetDataTableLookup(nullptr);
    FixedFontManager::Uninstall();
    ViewTextTest::TearDown();
  }
  Own<FontFaceRegistry> registry_;
};

TEST_F(ViewFallbackTest, RunsTakeTheFaceThatShowsThemAndTheRequestComesBack) {
  const std::u16string text = u"ab\u10D0\u10D1cd";
  int32_t face = 0;
  EXPECT_EQ(view_.FindFontRun(text.data(), 6, nullptr, &face), 2);
  // -1 means that the current face can show the run and no change is needed.
  EXPECT_EQ(face, -1);
  EXPECT_EQ(view_.FindFontRun(text.data() + 2, 4, nullptr, &face), 2);
  EXPECT_EQ(face, FixedFontManager::MTAVRULI);

  view_.DrawTextWithFallback(1, 2, text.data(), 6);
  ASSERT_EQ(fonts_.calls.size(), 3u);
  // Two characters of 5 px per run move the next one on by 10 from the start at 1.
  const int32_t xs[] = {1, 11, 21};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fonts_.calls[size_t(i)].text, text.substr(size_t(2 * i), 2));
    EXPECT_EQ(fonts_.calls[size_t(i)].x, xs[i]);
  }
  std::vector<int32_t> faces;
  for (const auto& r : cache_.requests) faces.push_back(r.face);
  // One font per change of face, and the first face is asked for again after the Georgian run.
  EXPECT_EQ(faces, (std::vector<int32_t>{FixedFontManager::TAHOMA, FixedFontManager::MTAVRULI,
                                         FixedFontManager::TAHOMA}));
  EXPECT_EQ(view_.GetFontNumber(), FixedFontManager::TAHOMA);

  LayoutView* layout = &view_;
  // The width adds up over the three runs, 3 * 10, and measuring puts the face number back just as
  // drawing does.
  EXPECT_EQ(layout->GetTextWidth(text.data(), 6, 0), 30);
  EXPECT_EQ(layout->GetFontNumber(), FixedFontManager::TAHOMA);
}

}  // namespace
