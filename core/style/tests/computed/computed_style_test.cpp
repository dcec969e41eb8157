/*
 * Checks the style record from its first values to the figures read out of it. Reset fills a
 * record from a parent, from the document's defaults or from fixed initial values, and most later
 * tests start with it before setting the few fields they need. Other tests follow the ownership of
 * the SVG and units objects through copying, pooling and failed allocations. The rest compare line
 * height, font, width and shadow results with small tables or hand-worked numbers.
 */
#include "core/style/computed/computed_style.h"

#include <gtest/gtest.h>

#include "core/doctree/names/markup_codes.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/testing/fixed_style_document_view.h"
#include "core/style/tests/computed/computed_test_support.h"
#include "core/style/values/css_value_tables.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/resource/url_handle.h"

namespace {

// Adds a document whose defaults are easy to tell from the initial values of a record, so a test
// can see where a field came from.
class ComputedStyleTest : public ComputedCoreTest {
 protected:
  TestDocState Document(int32_t default_size) {
    TestDocState doc;
    doc.defaults.viewport_width = 240;
    doc.defaults.viewport_height = 320;
    // The top byte is set on purpose: the root's colour is expected as 0x123456, without the AA.
    doc.defaults.default_text_color = 0xAA123456;
    doc.defaults.default_face = 3;
    doc.defaults.default_font_size = default_size;
    return doc;
  }
};

// With neither a parent nor a document state, -1 stands for a face or size that is not set.
// ApplyFontToView relies on this to leave the view's own font alone.
TEST_F(ComputedStyleTest, RootWithoutStateHasNoColourFaceOrSize) {
  ComputedStyle style;
  style.Reset(nullptr, nullptr, false);
  EXPECT_EQ(style.color, 0xFFFFFFFFu);
  EXPECT_EQ(style.fontNumber, -1);
  EXPECT_EQ(style.fontSize, -1);
  EXPECT_EQ(style.fontSizeFixed, -1);
  EXPECT_EQ(style.renderModeFontSize, -1);
  EXPECT_EQ(style.width, ComputedStyle::AUTO_16);
  EXPECT_EQ(style.height, ComputedStyle::AUTO_32);
  EXPECT_EQ(style.containingBlockWidth, 0);
  EXPECT_EQ(style.containingBlockHeight, 0);
  EXPECT_EQ(style.textWidthLimit, 0);
  // A state the document code cannot read counts as none.
  SetStyleRootDefaultsReader([](const MarkupDocState*, StyleRootDefaults*) { return false; });
  // This document offers size 16 and width 240, so a size of -1 and an auto width show that a
  // refused read leaves the initial values in place.
  TestDocState doc = Document(16);
  style.Reset(nullptr, doc.State(), false);
  EXPECT_EQ(style.fontSize, -1);
  EXPECT_EQ(style.width, ComputedStyle::AUTO_16);
}

// The size is negative to show that its sign is dropped. The fixed size counts sixteenths of the
// same size, so 13 becomes 208.
TEST_F(ComputedStyleTest, RootTakesTheDocumentDefaults) {
  TestDocState doc = Document(-13);
  doc.defaults.standards_mode = false;
  ComputedStyle root;
  root.Reset(nullptr, doc.State(), false);
  EXPECT_EQ(root.color, 0x123456u);
  EXPECT_EQ(root.fontNumber, 3);
  EXPECT_EQ(root.fontSize, 13);  // the absolute value of the view's size
  EXPECT_EQ(root.fontSizeFixed, 13 * 16);
  EXPECT_EQ(root.renderModeFontSize, 13);
  EXPECT_EQ(root.width, 240);
  EXPECT_EQ(root.height, 320);
  EXPECT_EQ(root.containingBlockWidth, 240);
  EXPECT_EQ(root.containingBlockHeight, 320);
  EXPECT_EQ(root.textWidthLimit, 240);
  // Compares the whole flag word, so the quirks bit must be set and no other bit with it.
  EXPECT_EQ(root.styleFlags, ComputedStyle::STYLE_FLAG_QUIRKS_EMPTY_CELLS);

  // A child has an auto size whatever the viewport; the quirks bit passes on.
  ComputedStyle child;
  // Passes the same document state as the root got, so the auto width proves that a parent takes
  // precedence over the viewport's 240.
  child.Reset(&root, doc.State(), false);
  EXPECT_EQ(child.width, ComputedStyle::AUTO_16);
  EXPECT_EQ(child.height, ComputedStyle::AUTO_32);
  EXPECT_EQ(child.styleFlags, ComputedStyle::STYLE_FLAG_QUIRKS_EMPTY_CELLS);
  EXPECT_EQ(child.fontSize, 13);
}

// The size is made positive, replaced for a handheld, held between minimum and maximum, and last
// limited to what a 16-bit field can hold.
TEST_F(ComputedStyleTest, RootFontSizeStaysWithinThePreferences) {
  struct Case {
    int32_t default_size;
    bool handheld;
    int32_t minimum;
    int32_t maximum;
    int16_t size;
    int16_t fixed;
  };
  // Row one raises 3 to the minimum 9, and 9 * 16 = 144. Row three turns -40 into 40 and lowers it
  // to 30, which gives 480. With 5000 the size fits but 5000 * 16 = 80000 does not, so the two
  // fields stop at different points. With 100000 the maximum lets the size through and the field's
  // own limit holds both at 32767.
  const Case cases[] = {
      {3, false, 9, 10000, 9, 144},
      {16, false, 9, 10000, 16, 256},
      {-40, false, 9, 30, 30, 480},
      {16, true, 9, 10000, 11, 176},   // "fme" of RM1
      {16, true, 12, 10000, 12, 192},  // the handheld size is clamped too
      // A size whose sixteenths do not fit the field keeps the largest.
      {5000, false, 9, 10000, 5000, 32767},
      {100000, false, 9, 200000, 32767, 32767},
  };
  for (const Case& c : cases) {
    TestDocState doc = Document(c.default_size);
    doc.defaults.handheld = c.handheld;
    doc.defaults.minimum_font_size = c.minimum;
    doc.defaults.maximum_font_size = c.maximum;
    ComputedStyle root;
    root.Reset(nullptr, doc.State(), false);
    EXPECT_EQ(root.fontSize, c.size) << c.default_size;
    EXPECT_EQ(root.fontSizeFixed, c.fixed) << c.default_size;
    EXPECT_EQ(root.renderModeFontSize, c.size) << c.default_size;
  }
}

// The parent gets values that differ from the initial ones, so a field that was inherited can't be
// mistaken for one that was reset. A field added to the record belongs in one of the two groups
// checked on the child.
TEST_F(ComputedStyleTest, ResetInheritsOnlyTheInheritedFields) {
  TestDocState doc = Document(16);
  ComputedStyle parent;
  parent.Reset(nullptr, doc.State(), false);
  // These integers only lend six distinct addresses. The test compares the pointers and does not
  // read a declaration through them.
  int dummy[6];
  auto decl = [&](int i) { return reinterpret_cast<const StyleDecl*>(&dummy[i]); };
  parent.quotes = decl(0);
  parent.textShadow = decl(1);
  parent.content = decl(2);
  parent.counterReset = decl(3);
  parent.counterIncrement = decl(4);
  parent.navUp = decl(5);
  parent.color = 0xFF;
  parent.fontWeight = 7;
  parent.lineHeight = -1200;
  parent.cursor = 3;
  parent.whiteSpace = CSS_KW_PRE;
  parent.tableRules = 5;
  parent.scriptFamily = 2;
  parent.textWidthLimit = 100;
  // From here to maxWidth the values must not reach the child: display goes back to inline,
  // opacity to 255 and the background colour to -1.
  parent.display = CSS_KW_TABLE;
  parent.marginLeft = 7;
  parent.backgroundColor = 0xFF00;
  parent.opacity = 10;
  parent.textDecoration = ComputedStyle::DECORATION_UNDERLINE;
  parent.layoutFlags = ComputedStyle::LAYOUT_DECORATION_INHERITED;
  parent.styleFlags = ComputedStyle::STYLE_FLAG_OUTLINE;
  // HasMaxWidth is expected to be false for 32767 as well as for -1, so both values mean that
  // there is no limit.
  parent.maxWidth = 32767;

  ComputedStyle child;
  child.display = CSS_KW_BLOCK;  // a reused record
  // The child held a block display before this call. Reset therefore has to write the fields that
  // are not inherited too, and can't count on a new record.
  child.Reset(&parent, doc.State(), false);
  EXPECT_EQ(child.quotes, decl(0));
  EXPECT_EQ(child.textShadow, decl(1));
  EXPECT_EQ(child.content, nullptr);
  EXPECT_EQ(child.counterReset, nullptr);
  EXPECT_EQ(child.counterIncrement, nullptr);
  EXPECT_EQ(child.navUp, nullptr);
  EXPECT_EQ(child.color, 0xFFu);
  EXPECT_EQ(child.fontWeight, 7);
  EXPECT_EQ(child.lineHeight, -1200);
  EXPECT_EQ(child.cursor, 3u);
  EXPECT_EQ(child.whiteSpace, CSS_KW_PRE);
  EXPECT_EQ(child.tableRules, 5);
  EXPECT_EQ(child.scriptFamily, 2);
  EXPECT_EQ(child.textWidthLimit, 100);
  EXPECT_EQ(child.display, CSS_KW_INLINE);
  EXPECT_EQ(child.marginLeft, 0);
  EXPECT_EQ(child.backgroundColor, -1);
  EXPECT_EQ(child.opacity, 255);
  EXPECT_EQ(child.textDecoration, 0);
  EXPECT_EQ(child.layoutFlags, 0u);
  EXPECT_EQ(child.styleFlags, 0u);
  EXPECT_EQ(child.maxWidth, -1);
  EXPECT_FALSE(child.HasMaxWidth());
  EXPECT_FALSE(parent.HasMaxWidth());
}

TEST_F(ComputedStyleTest, RootInitialValues) {
  ComputedStyle root;
  root.Reset(nullptr, nullptr, false);
  // The fields have several integer types; as int32_t pairs they can share one loop. The braces
  // refuse a narrowing conversion, which is why the unsigned cursor needs its cast.
  const int32_t expected[][2] = {
      {root.lineHeight, ComputedStyle::LINE_HEIGHT_NORMAL},
      {root.decorationBaseline, -32768},
      {root.textAlign, CSS_KW_LEFT},
      {root.verticalAlign, CSS_KW_BASELINE},
      {root.display, CSS_KW_INLINE},
      {root.position, CSS_KW_STATIC},
      {root.zIndex, ComputedStyle::Z_INDEX_AUTO},
      {root.top, ComputedStyle::AUTO_32},
      {root.left, ComputedStyle::AUTO_16},
      {root.listStyleType, CSS_KW_DISC},
      {root.listStylePosition, CSS_KW_OUTSIDE},
      {root.borderTopWidth, 3},
      {root.borderBottomStyle, CSS_KW_NONE},
      {root.borderLeftColor, -1},
      {root.outlineColor, ComputedStyle::COLOR_INVERT},
      {root.boxSizing, CSS_KW_CONTENT_BOX},
      {root.maxWidth, -1},
      {root.maxHeight, -1},
      {root.backgroundSizeX, ComputedStyle::AUTO_16},
      {root.backgroundSizeY, ComputedStyle::AUTO_32},
      {root.backgroundRepeat, CSS_KW_REPEAT},
      {root.backgroundAttachment, CSS_KW_SCROLL},
      {root.clipLeft, ComputedStyle::CLIP_NONE_16},
      {root.clipTop, ComputedStyle::CLIP_NONE_32},
      {root.borderCollapse, CSS_KW_SEPARATE},
      {root.emptyCells, CSS_KW_SHOW},
      {root.captionSide, CSS_KW_TOP},
      {root.direction, CSS_KW_LTR},
      {root.unicodeBidi, CSS_KW_NORMAL},
      {root.fontWeight, 4},
      {root.fontStyle, 1},
      {root.fontVariant, CSS_KW_NORMAL},
      {int32_t(root.cursor), 20},
      {root.orphans, 2},
      {root.widows, 2},
      {root.pageBreakBefore, CSS_KW_AUTO},
      {root.marqueeDir, 128},
      {root.marqueeLoop, 1},
      {root.marqueeScrollDelay, 85},
      {root.marqueeStyle, CSS_KW_SCROLL},
      {root.bodyFontSize, 16},
      {root.scriptFamily, 8},
      {root.selectionColor, -1},
      {root.inheritedBackgroundColor, -1},
      {root.tableBaseline, 1},
      {root.textOverflow, 1},
      {root.tableLayout, CSS_KW_AUTO},
  };
  // The row number in the message counts from zero, in the order of the table above.
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    EXPECT_EQ(expected[i][0], expected[i][1]) << "row " << i;
  }
}

// The third argument of Reset decides whether the units record stays. The test makes a record
// before both calls that pass true, so it shows that one is kept and refilled, not that Reset
// creates one.
TEST_F(ComputedStyleTest, UnitsRecordIsKeptOnlyWhenAsked) {
  ComputedStyle parent;
  parent.Reset(nullptr, nullptr, false);
  ASSERT_NE(parent.CreateSpecifiedUnits(), nullptr);
  parent.Reset(nullptr, nullptr, true);
  ASSERT_NE(parent.specifiedUnits, nullptr);
  const uint16_t* root_units = parent.specifiedUnits->units;
  EXPECT_EQ(root_units[SpecifiedUnits::MARGIN_TOP], 261);
  EXPECT_EQ(root_units[SpecifiedUnits::HEIGHT], 261);
  EXPECT_EQ(root_units[SpecifiedUnits::TOP], 2048);
  EXPECT_EQ(root_units[SpecifiedUnits::CLIP_LEFT], 2048);
  EXPECT_EQ(root_units[SpecifiedUnits::LINE_HEIGHT], 2048);
  EXPECT_EQ(root_units[SpecifiedUnits::FONT_WEIGHT], 2048);
  EXPECT_EQ(root_units[SpecifiedUnits::FONT_SIZE], 261);
  // Two changes with opposite outcomes: the font size unit 259 is inherited by the child, while
  // the width unit 257 is not and the child's goes back to 261.
  parent.specifiedUnits->units[SpecifiedUnits::FONT_SIZE] = 259;
  parent.specifiedUnits->units[SpecifiedUnits::WIDTH] = 257;

  ComputedStyle child;
  ASSERT_NE(child.CreateSpecifiedUnits(), nullptr);
  child.Reset(&parent, nullptr, true);
  EXPECT_EQ(child.specifiedUnits->units[SpecifiedUnits::FONT_SIZE], 259);
  EXPECT_EQ(child.specifiedUnits->units[SpecifiedUnits::WIDTH], 261);
  // Passing false takes away the record that the child had until now.
  child.Reset(&parent, nullptr, false);
  EXPECT_EQ(child.specifiedUnits, nullptr);
}

// Follows two copies of one source. The first is freed before the source and the second outlives
// it, so an object shared between records would show up as a changed value, a use after free or a
// wrong live count.
TEST_F(ComputedStyleTest, CopiesHaveTheirOwnSubObjects) {
  auto* source = new ComputedStyle;  // deleted below, while the copy lives
  source->Reset(nullptr, nullptr, false);
  source->svgProperties = TestSvgPresentation::Create();
  ASSERT_NE(source->svgProperties, nullptr);
  static_cast<TestSvgPresentation*>(source->svgProperties)->fill = 9;
  ASSERT_NE(source->CreateSpecifiedUnits(), nullptr);
  source->specifiedUnits->units[SpecifiedUnits::WIDTH] = 257;
  source->display = CSS_KW_TABLE_CELL;

  // This copy comes from AllocateComputedStyle and so goes back through FreeComputedStyle, while
  // the source is made with new and ends with delete.
  ComputedStyle* copy = AllocateComputedStyle();
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->CopyFrom(*source));
  EXPECT_EQ(copy->display, CSS_KW_TABLE_CELL);
  ASSERT_NE(copy->svgProperties, nullptr);
  // The pointers must differ while the values agree, which tells a deep copy from a shared object.
  EXPECT_NE(copy->svgProperties, source->svgProperties);
  EXPECT_EQ(static_cast<TestSvgPresentation*>(copy->svgProperties)->fill, 9);
  ASSERT_NE(copy->specifiedUnits, nullptr);
  EXPECT_NE(copy->specifiedUnits, source->specifiedUnits);
  EXPECT_EQ(copy->specifiedUnits->units[SpecifiedUnits::WIDTH], 257);
  EXPECT_TRUE(copy->CopyFrom(*copy));  // a copy onto itself keeps its objects
  EXPECT_NE(copy->specifiedUnits, nullptr);

  FreeComputedStyle(copy);
  // Freeing the copy must leave the source's units and SVG values as they were.
  EXPECT_EQ(source->specifiedUnits->units[SpecifiedUnits::WIDTH], 257);
  EXPECT_EQ(static_cast<TestSvgPresentation*>(source->svgProperties)->fill, 9);
  // A copy over a record with objects of its own gives those back.
  ComputedStyle other;
  // Gives the target both sub-objects first, so CopyFrom has something to replace or reuse.
  other.svgProperties = TestSvgPresentation::Create();
  ASSERT_NE(other.CreateSpecifiedUnits(), nullptr);
  ASSERT_TRUE(other.CopyFrom(*source));
  delete source;
  EXPECT_EQ(static_cast<TestSvgPresentation*>(other.svgProperties)->fill, 9);
  // Only the SVG object of other is left. The source and the first copy are gone, and a leak of
  // the object that other held before the copy would make the count one higher.
  EXPECT_EQ(TestSvgPresentation::live, svg_live_at_start_ + 1);
}

// A record that has an SVG object still has one after Reset, with values taken from the document
// for a root and from the parent for a child.
TEST_F(ComputedStyleTest, ResetKeepsTheSvgObjectAndCopiesItsValues) {
  TestDocState doc = Document(20);
  ComputedStyle root;
  root.svgProperties = TestSvgPresentation::Create();
  root.Reset(nullptr, doc.State(), false);
  auto* root_svg = static_cast<TestSvgPresentation*>(root.svgProperties);
  // The root's SVG font size comes from the document's default size of 20, and the child below
  // gets it by inheritance.
  EXPECT_EQ(root_svg->font_size, 20);
  root_svg->fill = 4;
  ComputedStyle child;
  child.svgProperties = TestSvgPresentation::Create();
  // A fill of 1 differs from the root's 4, so the check after Reset shows that the old value was
  // overwritten.
  static_cast<TestSvgPresentation*>(child.svgProperties)->fill = 1;
  child.Reset(&root, doc.State(), false);
  EXPECT_EQ(static_cast<TestSvgPresentation*>(child.svgProperties)->fill, 4);
  EXPECT_EQ(static_cast<TestSvgPresentation*>(child.svgProperties)->font_size, 20);
  ComputedStyle orphan;
  orphan.svgProperties = TestSvgPresentation::Create();
  static_cast<TestSvgPresentation*>(orphan.svgProperties)->fill = 1;
  // Despite its name this record has a parent; what it lacks is the document state. The SVG values
  // are still copied.
  orphan.Reset(&child, nullptr, false);
  EXPECT_EQ(static_cast<TestSvgPresentation*>(orphan.svgProperties)->fill, 4);
}

// Takes more records than the pool may hold and gives them back, so the pool's count has to stop
// at its capacity and the surplus has to be freed elsewhere.
TEST_F(ComputedStyleTest, PoolKeepsTwentyRecords) {
  ComputedStyle* styles[25];
  for (ComputedStyle*& style : styles) {
    style = AllocateComputedStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->specifiedUnits, nullptr);
    EXPECT_EQ(style->svgProperties, nullptr);
    EXPECT_EQ(style->scriptFamily, 8);
    // Leaves a sub-object on the record, so that one coming back from the pool would show it if it
    // were not cleared.
    ASSERT_NE(style->CreateSpecifiedUnits(), nullptr);
  }
  for (ComputedStyle* style : styles) FreeComputedStyle(style);
  EXPECT_EQ(pools_.StylePool().Count(), CascadePoolsModule::STYLE_POOL_CAPACITY);
  ComputedStyle* again = AllocateComputedStyle();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->specifiedUnits, nullptr);  // a recycled record starts fresh
  // The allocation was served from the pool, which is why the count is down by one.
  EXPECT_EQ(pools_.StylePool().Count(), CascadePoolsModule::STYLE_POOL_CAPACITY - 1);
  FreeComputedStyle(again);
  // Null is accepted and does nothing that the test could notice.
  FreeComputedStyle(nullptr);
}

// A negative line height is a multiple of the font height in thousandths, and a positive one is a
// length in thousandths of a pixel. Only the length follows the text scale.
TEST_F(ComputedStyleTest, LineHeightFollowsItsEncoding) {
  FixedStyleDocumentView view;
  struct Case {
    int32_t line_height;
    int32_t text_scale;
    int16_t px;
  };
  // At 150 percent 15000 gives 22.5 and is cut to 22; 15999 is cut to 15 at normal scale. The last
  // two rows come to far more than 32767 pixels and stop there.
  const Case cases[] = {
      {-1200, 100, 14},  // 12 x 1.2, truncated
      {-1200, 150, 14},  // a multiple of the font ignores the scale
      {ComputedStyle::LINE_HEIGHT_NORMAL, 100, 13},
      {15000, 100, 15},
      {15000, 150, 22},
      {15999, 100, 15},
      {0, 100, 0},
      {INT32_MIN, 100, 32767},  // saturates instead of wrapping
      {2000000000, 100, 32767},
  };
  for (const Case& c : cases) {
    ComputedStyle style;
    style.Reset(nullptr, nullptr, false);
    // These give 10 + 3 - 1 = 12 as the base for multiples, and -1200 makes that 14.4, cut to 14.
    // The normal line height is 13, which is 10 + 3 with the leading left in.
    style.fontAscent = 10;
    style.fontDescent = 3;
    style.fontInternalLeading = 1;
    style.lineHeight = c.line_height;
    view.text_scale = c.text_scale;
    EXPECT_EQ(style.GetLineHeight(&view), c.px) << c.line_height << " at " << c.text_scale;
  }
  ComputedStyle style;
  style.Reset(nullptr, nullptr, false);
  style.lineHeight = 15000;
  // Without a view no text scale applies, so 15000 stays 15.
  EXPECT_EQ(style.GetLineHeight(nullptr), 15);
}

// Covers both directions: the style's font is set on the view, scaled by the view's text scale,
// and the view's metrics are then stored in the style.
TEST_F(ComputedStyleTest, FontGoesToTheViewAndMetricsComeBack) {
  TestDocState doc = Document(12);
  ComputedStyle style;
  style.Reset(nullptr, doc.State(), false);
  style.fontWeight = 7;
  style.fontStyle = 2;
  style.fontVariant = CSS_KW_SMALL_CAPS;
  style.letterSpacing = 2;
  FixedStyleDocumentView view;
  view.text_scale = 150;
  style.ApplyFontToView(&view);
  EXPECT_EQ(view.font_number, 3);
  // The document's 12 at 150 percent; the style itself keeps the unscaled size.
  EXPECT_EQ(view.font_size, 18);
  EXPECT_EQ(view.font_weight, 7);
  EXPECT_TRUE(view.italic);
  EXPECT_TRUE(view.small_caps);
  EXPECT_EQ(view.letter_spacing, 2);
  // Remembers the count of font changes, so that a second call with an unchanged style can be seen
  // to add none.
  const int32_t changes = view.change_count;
  style.ApplyFontToView(&view);  // the same font again re-creates nothing
  EXPECT_EQ(view.change_count, changes);

  // A style without a face or size leaves the view's.
  ComputedStyle bare;
  bare.Reset(nullptr, nullptr, false);
  // Only face and size can be left open. Slant, variant and letter spacing are passed on, so the
  // view loses the italic and small caps it had from the first style.
  bare.fontStyle = 1;
  bare.fontVariant = CSS_KW_NORMAL;
  bare.letterSpacing = 0;
  bare.ApplyFontToView(&view);
  EXPECT_EQ(view.font_number, 3);
  EXPECT_EQ(view.font_size, 18);
  EXPECT_FALSE(view.italic);
  EXPECT_FALSE(view.small_caps);

  view.ascent = 40000;  // metrics beyond the fields saturate
  view.descent = 4;
  view.internal_leading = 2;
  view.average_width = 7;
  style.CaptureFontMetrics(&view);
  EXPECT_EQ(style.fontAscent, 32767);
  EXPECT_EQ(style.fontDescent, 4);
  EXPECT_EQ(style.fontInternalLeading, 2);
  EXPECT_EQ(style.fontAverageCharWidth, 7);
}

// Lists when a box takes its width from its content. An inline-block, a float or a legend needs an
// auto width for that. An absolute or fixed box also needs left or right to be auto, since with
// both set its width follows from them.
TEST_F(ComputedStyleTest, ShrinkToFitCases) {
  struct Case {
    int16_t width;
    int16_t display;
    int16_t float_value;
    int16_t position;
    int16_t left;
    int16_t right;
    uint8_t pseudo;
    int32_t element;
    bool shrinks;
  };
  const int16_t A = ComputedStyle::AUTO_16;
  // The rows with a width of 80 separate the element cases. A legend with a set width doesn't
  // shrink, but an input with pseudo flag 1 and a textarea with flag 2 do so in spite of it. The
  // select and div rows show that other pairs of flag and element get no such treatment.
  const Case cases[] = {
      {A, CSS_KW_INLINE_BLOCK, CSS_KW_NONE, CSS_KW_STATIC, A, A, 0, 0, true},
      {100, CSS_KW_INLINE_BLOCK, CSS_KW_NONE, CSS_KW_STATIC, A, A, 0, 0, false},
      {A, CSS_KW_BLOCK, CSS_KW_LEFT, CSS_KW_STATIC, A, A, 0, 0, true},
      {A, CSS_KW_BLOCK, CSS_KW_RIGHT, CSS_KW_STATIC, A, A, 0, 0, true},
      {A, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_ABSOLUTE, 0, A, 0, 0, true},
      {A, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_FIXED, A, 0, 0, 0, true},
      {A, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_ABSOLUTE, 0, 0, 0, 0, false},
      {A, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_RELATIVE, A, A, 0, 0, false},
      {A, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_STATIC, A, A, 0, HTML_ELEMENT_LEGEND, true},
      {80, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_STATIC, A, A, 0, HTML_ELEMENT_LEGEND, false},
      {80, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_STATIC, A, A, 1, HTML_ELEMENT_INPUT, true},
      {80, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_STATIC, A, A, 2, HTML_ELEMENT_TEXTAREA, true},
      {80, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_STATIC, A, A, 4, HTML_ELEMENT_SELECT, false},
      {80, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_STATIC, A, A, 3, HTML_ELEMENT_DIV, false},
      {A, CSS_KW_BLOCK, CSS_KW_NONE, CSS_KW_STATIC, A, A, 0, HTML_ELEMENT_DIV, false},
  };
  int row = 0;
  for (const Case& c : cases) {
    ComputedStyle style;
    style.Reset(nullptr, nullptr, false);
    style.width = c.width;
    style.display = c.display;
    style.cssFloat = c.float_value;
    style.position = c.position;
    style.left = c.left;
    style.right = c.right;
    style.pseudoFlags = c.pseudo;
    EXPECT_EQ(style.IsShrinkToFit(c.element), c.shrinks) << "row " << row++;
  }
}

// Starts at 1 + 2 + 10 + 20 = 33. Marking the left padding as a percentage takes off 10, marking
// the right one takes off 20, and the two borders remain.
TEST_F(ComputedStyleTest, HorizontalBorderPaddingLeavesOutPercentages) {
  ComputedStyle style;
  style.Reset(nullptr, nullptr, false);
  style.borderLeftWidth = 1;
  style.borderRightWidth = 2;
  style.paddingLeft = 10;
  style.paddingRight = 20;
  EXPECT_EQ(style.GetHorizontalBorderPadding(), 33);
  style.layoutFlags = ComputedStyle::LAYOUT_PADDING_LEFT_PERCENTAGE;
  EXPECT_EQ(style.GetHorizontalBorderPadding(), 23);
  style.layoutFlags |= ComputedStyle::LAYOUT_PADDING_RIGHT_PERCENTAGE;
  EXPECT_EQ(style.GetHorizontalBorderPadding(), 3);
  style.layoutFlags = 0;
  // The sum is 64003, beyond a 16-bit field.
  style.paddingLeft = 32000;
  style.paddingRight = 32000;
  EXPECT_EQ(style.GetHorizontalBorderPadding(), 32767);  // saturates
}

// Shadows are counted and read straight from the value array, where commas separate them and
// colour and lengths may come in either order.
TEST_F(ComputedStyleTest, TextShadowsAreReadFromTheValueArray) {
  FixedStyleDocumentView view;
  ComputedStyle style;
  style.Reset(nullptr, nullptr, false);
  style.color = 0x112233;
  style.fontSize = 10;
  // Checked before textShadow is set: no declaration means no shadows and no extent.
  EXPECT_EQ(style.GetTextShadowCount(), 0);
  EXPECT_EQ(style.GetTextShadowExtent(&view), 0);

  TestValueList shadows;
  // Three commas make four shadows, the last two of them empty. In the second the lengths are x, y
  // and blur in that order, and the 9 is one too many.
  shadows.entries = {Length(2, 261), Length(-3, 261), Color(0xFF),      Comma(),
                     Color(0xAB00),  Length(1, 259),  Length(-25, 261), Length(4, 261),
                     Length(9, 261), Comma(),         Comma()};
  style.textShadow = shadows.Decl();
  EXPECT_EQ(style.GetTextShadowCount(), 4);
  TextShadow shadow;
  style.GetTextShadow(&view, 0, &shadow);
  EXPECT_EQ(shadow.color, 0xFFu);
  EXPECT_EQ(shadow.x, 2);
  EXPECT_EQ(shadow.y, -3);
  // A blur that is not given reads as 0.
  EXPECT_EQ(shadow.blur, 0);
  style.GetTextShadow(&view, 1, &shadow);
  EXPECT_EQ(shadow.color, 0xAB00u);
  EXPECT_EQ(shadow.x, 10);  // 1em of the style's font
  EXPECT_EQ(shadow.y, -25);
  EXPECT_EQ(shadow.blur, 4);               // a fourth length is ignored
  style.GetTextShadow(&view, 2, &shadow);  // an empty shadow keeps the text colour
  EXPECT_EQ(shadow.color, 0x112233u);
  EXPECT_EQ(shadow.x, 0);
  // There is no shadow 9; the result still gets the text colour, so the caller doesn't see values
  // from the earlier call.
  style.GetTextShadow(&view, 9, &shadow);
  EXPECT_EQ(shadow.color, 0x112233u);
  // The largest offset in either direction, taken without its sign: 25 from -25. The blur of 4 is
  // not added.
  EXPECT_EQ(style.GetTextShadowExtent(&view), 25);
}

// Sweeps allocation failures over building a source and copying it. The runs that matter are those
// where the source is complete and the copy fails part of the way.
TEST(ComputedStyleMemoryTest, CopyFromReportsAFailedSubObject) {
  // Taken before the sweep, so that the last check can show that failed and successful runs alike
  // gave their memory back.
  const size_t in_use = CoreAllocator::BytesInUse();
  const uint64_t runs = SweepAllocationFailures([] {
    ComputedStyle source;
    source.Reset(nullptr, nullptr, false);
    source.svgProperties = TestSvgPresentation::Create();
    // The failure hit the setup, so there is nothing to copy in this run.
    if (!source.svgProperties) return;
    if (!source.CreateSpecifiedUnits()) return;
    ComputedStyle copy;
    if (copy.CopyFrom(source)) {
      EXPECT_NE(copy.svgProperties, nullptr);
      EXPECT_NE(copy.specifiedUnits, nullptr);
    } else {
      // The record holds what could be copied; nothing dangles.
      EXPECT_EQ(copy.specifiedUnits, nullptr);
      // The plain fields are copied even when CopyFrom reports failure.
      EXPECT_EQ(copy.display, source.display);
    }
  });
  // An exact count, so a change in how many allocations the body makes shows up here.
  EXPECT_EQ(runs, 4u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

}  // namespace

// A parsed text-shadow declaration is read from its own item array.
TEST_F(ComputedStyleTest, TextShadowsAreReadFromTheParsedDeclaration) {
  // The earlier shadow test feeds its entries in through TestValueList. It is taken out here so
  // that the declaration built by the parser is read instead, and put back at the end.
  TestValueList::Uninstall();
  FixedStyleDocumentView view;
  Status status = STATUS_OK;
  StyleDeclList* list =
      CssParsePropertyValueList(CSS_PROPERTY_TEXT_SHADOW, u"2px -3px red, 1em 4px 5px #0000ff",
                                UrlHandle(), nullptr, &status);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(status, STATUS_OK);
  const StyleDecl* decl = list->FirstDecl();
  ASSERT_NE(decl, nullptr);
  ComputedStyle style;
  style.Reset(nullptr, nullptr, false);
  style.fontSize = 10;
  style.textShadow = decl;
  // One comma in the source text, so two shadows.
  EXPECT_EQ(style.GetTextShadowCount(), 2);
  TextShadow shadow;
  style.GetTextShadow(&view, 0, &shadow);
  EXPECT_EQ(shadow.x, 2);
  EXPECT_EQ(shadow.y, -3);
  EXPECT_EQ(shadow.blur, 0);
  // The number for red is not fixed by the test; it only has to differ from the second shadow's
  // colour.
  const uint32_t red = shadow.color;
  style.GetTextShadow(&view, 1, &shadow);
  // 1em at the font size of 10 set above.
  EXPECT_EQ(shadow.x, 10);
  EXPECT_EQ(shadow.y, 4);
  EXPECT_EQ(shadow.blur, 5);
  EXPECT_NE(shadow.color, red);
  EXPECT_NE(shadow.color, style.color);
  // The largest offset is the 10 from 1em; the blur of 5 doesn't raise it.
  EXPECT_EQ(style.GetTextShadowExtent(&view), 10);
  // The declaration came out of the list, so the style lets go of its pointer before the list is
  // released.
  style.textShadow = nullptr;
  list->Release();
  TestValueList::Install();
}
