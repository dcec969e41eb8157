// Image contents over a document double: the record's picture gives the
// size and the old picture stays while a new URL loads; without images the
// alternative text sizes the box; decoded rows are drawn bottom-up or
// top-down; failed images show their alt text only above 10 by 10 in the
// grey box; a colour fill covers the content box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/replaced/image_content_host.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/layout/tests/replaced/replaced_fixture.h"

namespace layout_test {
namespace {

// A picture reaches shown from next when SwitchToElementUrl succeeds, so a test sets next, lays
// out and then reads what the content did. Answers come from the plain fields below, and drawing
// calls are counted or recorded for checking.
class ImageHostDouble : public ImageContentHost {
 public:
  bool ShowsImages() override { return shows; }
  ImageFacts GetRecordImage(MarkupNode*) override { return shown; }
  bool IsNewUrlLoading(MarkupNode*) override { return loading; }
  // The attempt is counted before the failure check, so switches rises for a refused switch too.
  // On failure shown is left alone, as the content must then keep its old size.
  Status SwitchToElementUrl(MarkupNode*) override {
    ++switches;
    if (switch_status != STATUS_OK) return switch_status;
    shown = next;
    return STATUS_OK;
  }
  // Seven units for each UTF-16 unit, so expected widths can be worked out by hand: the 12 of
  // "Company logo" measure 84.
  int32_t MeasureText(const ComputedStyle*, std::u16string_view text) override {
    // assign reuses the string's capacity, so once a test has reserved enough room, measuring
    // allocates nothing here.
    measured.assign(text);
    return static_cast<int32_t>(text.size()) * 7;
  }
  bool SetOnScreenPosition(MarkupNode*, const ImagePaintBox& box) override {
    positions.push_back(box);
    return true;
  }
  // The box is dropped; a test learns that a fill happened, not where.
  void FillColor(MarkupNode*, const ImagePaintBox&) override { ++fills; }
  void DrawRows(MarkupNode*, const ImagePaintBox&, const ImageRows& r) override {
    rows.push_back(r);
  }
  void DrawAltTextBox(const ImagePaintBox& box, std::u16string_view text, uint32_t,
                      uint32_t background) override {
    // Boxes pile up, while text and background hold the last call's values. A test that counts
    // boxes over several rounds has to clear alt_boxes itself.
    alt_boxes.push_back(box);
    alt_text = std::u16string(text);
    alt_background = background;
  }

  ImageScaling GetImageScaling() override { return scaling; }

  bool shows = true;
  bool loading = false;
  ImageScaling scaling;
  ImageFacts shown;
  // Copied, not moved, into shown, so repeated switches bring the same picture until a test
  // changes it.
  ImageFacts next;
  Status switch_status = STATUS_OK;
  int32_t switches = 0;
  std::u16string measured;
  std::vector<ImagePaintBox> positions;
  int32_t fills = 0;
  std::vector<ImageRows> rows;
  std::vector<ImagePaintBox> alt_boxes;
  std::u16string alt_text;
  uint32_t alt_background = 0;
};

// A whole picture: last_row equals the height, so painting finds all h rows decoded. Tests of
// partial decoding or failure overwrite the fields they need afterwards.
ImageFacts Picture(int32_t w, int32_t h) {
  ImageFacts f;
  f.empty = false;
  f.width = w;
  f.height = h;
  f.fully_decoded = true;
  f.last_row = h;
  return f;
}

// The content finds its host through SetImageContentHost, not through a parameter, so host_ is
// installed for the length of a test. side_ supplies the style and the element, and context_ the
// document and the maximum width.
class ImageContentTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    SetImageContentHost(&host_);
    image_ = MakeOwn<ImageContent>();
    ASSERT_NE(image_, nullptr);
    image_->SetBoxSide(&side_);
    side_.element = Element(HTML_ELEMENT_IMG);
    context_.document = &document_;
  }
  // The content goes first, while its host is still installed. The global pointer is then cleared
  // because host_ dies with the fixture.
  void TearDown() override {
    image_.reset();
    SetImageContentHost(nullptr);
    LayoutFixture::TearDown();
  }
  int32_t Layout() { return image_->Layout(nullptr, &context_); }
  // The helper makes no copy of the text; the callers pass literals, which live for the whole run.
  void SetAlt(const char16_t* text) {
    ASSERT_GE(side_.element->SetAttribute(HTML_ATTRIBUTE_ALT, ATTR_STRING,
                                          reinterpret_cast<uintptr_t>(text), false,
                                          XML_NS_INDEX_HTML, false, false, false, true, false),
              0);
  }

  ImageHostDouble host_;
  ReplacedSide side_;
  Own<ImageContent> image_;
  PageDocumentDouble document_;
  LayoutContext context_{nullptr};
};

// With one CSS size given, the other follows the picture: 200 wide from 400 by 100 gives a height
// of 200 * 100 / 400 = 50.
TEST_F(ImageContentTest, TheRecordsPictureSizesTheBoxAndItsRatioFollowsOneCssSize) {
  host_.next = Picture(400, 100);
  side_.style.width = 200;
  EXPECT_EQ(Layout(), CONTENT_STOP);
  EXPECT_EQ(host_.switches, 1);
  EXPECT_TRUE(image_->IsSizeKnown());
  EXPECT_TRUE(image_->KeepsIntrinsicRatio());
  EXPECT_EQ(image_->GetWidth(), 200);
  EXPECT_EQ(image_->GetHeight(), 50);
}

TEST_F(ImageContentTest, TheOldPictureStaysWhileTheNewUrlLoads) {
  host_.next = Picture(40, 30);
  (void)Layout();
  host_.next = Picture(80, 80);
  // Set after next has changed, so a switch made too early would show up as a width of 80 and a
  // second count.
  host_.loading = true;
  (void)Layout();
  EXPECT_EQ(host_.switches, 1);
  EXPECT_EQ(image_->GetWidth(), 40);
  host_.loading = false;
  (void)Layout();
  // The load is over, so this layout switches and takes the new size in the same pass.
  EXPECT_EQ(host_.switches, 2);
  EXPECT_EQ(image_->GetWidth(), 80);
}

// The first layout leaves a good size of 40. The failed one must hand the switch's error back as
// its own answer and leave that size untouched.
TEST_F(ImageContentTest, AFailedSwitchEndsLayoutWithoutMemory) {
  host_.next = Picture(40, 30);
  (void)Layout();
  host_.switch_status = STATUS_NO_MEMORY;
  EXPECT_EQ(Layout(), STATUS_NO_MEMORY.Value());
  EXPECT_EQ(image_->GetWidth(), 40);
}

// Out of memory anywhere in a layout (the picture's size, or the alt text
// measured with images off) answers -2 or a size, never half of one, and
// a fresh content laid out again gets the size a clean run gives.
TEST_F(ImageContentTest, LayoutOutOfMemoryAnswersMinusTwoOrTheWholeSize) {
  SetAlt(u"Company logo");
  side_.style.fontAscent = 10;
  side_.style.fontDescent = 3;
  for (const bool shows : {true, false}) {
    SCOPED_TRACE(shows);
    host_.shows = shows;
    // Set again for both rounds; with images off the picture is ignored and the alternative text
    // gives the size.
    host_.next = Picture(400, 100);
    // A run without failures supplies the expected size, so the sweep compares with real results
    // and not with constants.
    Own<ImageContent> clean = MakeOwn<ImageContent>();
    ASSERT_NE(clean, nullptr);
    clean->SetBoxSide(&side_);
    ASSERT_NE(clean->Layout(nullptr, &context_), STATUS_NO_MEMORY.Value());
    const int32_t width = clean->GetWidth();
    const int32_t height = clean->GetHeight();
    // Released before the memory baseline is taken, or its bytes would be counted in it and hide a
    // leak of the same size.
    clean.reset();
    // The double keeps what it measured: with room for it, only the
    // content's own allocations fail.
    host_.measured.reserve(64);
    const int32_t used = Used();
    const uint64_t runs = SweepAllocationFailures([&] {
      // A fresh content in each run keeps a state left by one failure from helping or spoiling the
      // next.
      Own<ImageContent> content = MakeOwn<ImageContent>();
      // The content's own allocation may be the one that fails; that is a valid outcome with
      // nothing further to check.
      if (!content) return;
      content->SetBoxSide(&side_);
      if (content->Layout(nullptr, &context_) != STATUS_NO_MEMORY.Value()) {
        EXPECT_EQ(content->GetWidth(), width);
        EXPECT_EQ(content->GetHeight(), height);
      }
      // Freed inside the run, so that bytes still in use afterwards must have been leaked by the
      // layout.
      content.reset();
      EXPECT_EQ(Used(), used);
    });
    // A sweep that never made an allocation fail would pass without testing anything.
    EXPECT_GT(runs, 0u);
  }
}

// The text measures 12 * 7 = 84 and the box is 2 wider, 86. Its height of 15 is likewise 2 more
// than ascent plus descent, 10 + 3.
TEST_F(ImageContentTest, WithoutImagesTheAltTextSizesTheBoxCappedByTheMaximumWidth) {
  host_.shows = false;
  SetAlt(u"Company logo");
  side_.style.fontAscent = 10;
  side_.style.fontDescent = 3;
  side_.style.fontInternalLeading = 2;
  (void)Layout();
  EXPECT_EQ(host_.measured, u"Company logo");
  EXPECT_EQ(image_->GetWidth(), 2 + 12 * 7);
  EXPECT_EQ(image_->GetHeight(), 15);
  EXPECT_TRUE(image_->ShowsAltText());
  // The same content laid out again is cut from 86 to the new maximum, so the cap applies to a
  // size that was already worked out.
  context_.maximum_width = 50;
  (void)Layout();
  EXPECT_EQ(image_->GetWidth(), 50);
}

// The default word is used for measuring and for drawing alike, so the box fits the text that
// appears in it.
TEST_F(ImageContentTest, WithoutAnAltAttributeTheBoxSaysImage) {
  host_.shows = false;
  (void)Layout();
  EXPECT_EQ(host_.measured, u"Image");
  EXPECT_EQ(image_->PaintAt(0, 0), 0);
  ASSERT_EQ(host_.alt_boxes.size(), 1u);
  EXPECT_EQ(host_.alt_text, u"Image");
  EXPECT_EQ(host_.alt_background, 0xC8C8C8u);
}

TEST_F(ImageContentTest, DecodedRowsAreDrawnFromWhereDecodingHasReached) {
  // The picture has 100 rows and is drawn 200 high, so a source row covers two destination rows.
  // Bottom-up rows count from 1: with first_row 51 the decoded part starts at source row 50, has
  // 50 rows and lands at 100, also 100 high.
  struct RowCase {
    const char* name;
    bool bottom_up;
    int32_t first_row;
    int32_t last_row;
    ImageRows expected;
  } cases[] = {
      {"top-down, half decoded", false, 0, 50, {0, 50, 0, 100}},
      {"top-down, nothing yet", false, 0, 0, {0, 0, 0, 0}},
      {"bottom-up from row 51", true, 51, 0, {50, 50, 100, 100}},
      {"bottom-up from the first row reads as top-down", true, 1, 100, {0, 100, 0, 200}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImageFacts f = Picture(50, 100);
    f.bottom_up = c.bottom_up;
    f.first_row = c.first_row;
    f.last_row = c.last_row;
    const ImageRows rows = ComputeDecodedRows(f, 200);
    EXPECT_EQ(rows.source_y, c.expected.source_y);
    EXPECT_EQ(rows.source_height, c.expected.source_height);
    EXPECT_EQ(rows.dest_y, c.expected.dest_y);
    EXPECT_EQ(rows.dest_height, c.expected.dest_height);
  }
  // Painting registers the content box and draws the rows there.
  host_.next = Picture(50, 100);
  // Padding moves the picture: painting at (10, 20) puts the content box at (14, 24).
  side_.style.paddingLeft = side_.style.paddingTop = 4;
  (void)Layout();
  // Changed after layout and with no new layout, so the 60 rows drawn show that painting asks the
  // host for the current decoding state.
  host_.shown.last_row = 60;
  host_.shown.fully_decoded = false;
  EXPECT_EQ(image_->PaintAt(10, 20), 0);
  ASSERT_EQ(host_.positions.size(), 1u);
  EXPECT_EQ(host_.positions[0].x, 14);
  EXPECT_EQ(host_.positions[0].y, 24);
  ASSERT_EQ(host_.rows.size(), 1u);
  EXPECT_EQ(host_.rows[0].source_height, 60);
  // A picture still being decoded is no failed one, so no alternative text is drawn beside its
  // rows.
  EXPECT_TRUE(host_.alt_boxes.empty());
}

// Sizes 8 and 40 lie on either side of the limit: the first paints no text box, the second one
// box. Painting answers 0 in both cases.
TEST_F(ImageContentTest, AFailedImageShowsItsAltTextOnlyAboveTenByTen) {
  SetAlt(u"chart");
  for (int32_t size : {8, 40}) {
    SCOPED_TRACE(size);
    // The host lives through both rounds, so the count has to start from nothing each time.
    host_.alt_boxes.clear();
    // A failed picture is not empty but brings no size of its own here; the style below supplies
    // it.
    host_.next = ImageFacts{};
    host_.next.empty = false;
    host_.next.failed = true;
    side_.style.width = static_cast<int16_t>(size);
    side_.style.height = size;
    (void)Layout();
    EXPECT_EQ(image_->PaintAt(0, 0), 0);
    EXPECT_EQ(host_.alt_boxes.size(), size > 10 ? 1u : 0u);
  }
  EXPECT_EQ(host_.alt_text, u"chart");
}

// The picture is 0 by 0, so the box comes from the style alone. At 40 by 40 it is large enough for
// alternative text, which shows that the fill, not the size, keeps the text away.
TEST_F(ImageContentTest, AColourFillCoversTheContentBoxAndHidesTheAltText) {
  host_.next = Picture(0, 0);
  host_.next.color_fill = true;
  SetAlt(u"tv");
  side_.style.width = 40;
  side_.style.height = 40;
  (void)Layout();
  EXPECT_EQ(image_->PaintAt(0, 0), 0);
  EXPECT_EQ(host_.fills, 1);
  EXPECT_FALSE(image_->ShowsAltText());
  EXPECT_TRUE(host_.alt_boxes.empty());
}

TEST_F(ImageContentTest, ALoadThatBringsTheSizeMarksTheElementForLayout) {
  // Counts the requests for layout, the one visible effect of a load that brings a size.
  struct DirtySide : ReplacedSide {
    void MarkDirty() noexcept override { ++dirty; }
    int dirty = 0;
  } side;
  side.element = side_.element;
  image_->SetBoxSide(&side);
  // Laying out with images off leaves the content without a picture size, so a later load still
  // has one to bring.
  host_.shows = false;
  (void)Layout();
  host_.shows = true;
  EXPECT_EQ(image_->OnLoadProgress(&document_), CONTENT_DONE);
  // The record is still without a picture here, so progress by itself must not cause a layout.
  EXPECT_EQ(side.dirty, 0);
  // Put straight into shown: the record gains its size while loading, without a switch to another
  // URL.
  host_.shown = Picture(10, 10);
  (void)image_->OnLoadProgress(&document_);
  EXPECT_EQ(side.dirty, 1);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// Adds access to the numeric attributes in which narrowing keeps its limits and scales, on top of
// the same fixture.
class NarrowImageTest : public ImageContentTest {
 protected:
  // The value is unsigned because the narrow limits pack two 16-bit numbers into one.
  void SetNumber(int32_t code, uint32_t value) {
    ASSERT_GE(side_.element->SetAttribute(code, ATTR_NUMBER, value, false, ATTR_GROUP_IMAGE, true,
                                          false, false, false, false),
              0);
  }
  int32_t Number(int32_t code) {
    return static_cast<int32_t>(
        side_.element->GetAttribute(code, ATTR_NUMBER, 0, ATTR_GROUP_IMAGE, true));
  }
};

TEST_F(NarrowImageTest, ShrinkingMovesTheWidthBetweenNarrowMinimumAndMinimumAndScalesTheMap) {
  document_.layout_mode = 3;
  host_.next = Picture(200, 100);
  side_.style.maxWidth = 150;
  // Start and room are both 100, so shrinking runs between maximum widths of 100 and 200, and 150
  // is exactly half way.
  SetNumber(ATTR_PRIVATE_NARROW_LIMITS, 100 | (100u << 16));
  ASSERT_GE(side_.element->SetAttribute(HTML_ATTRIBUTE_USEMAP, ATTR_STRING,
                                        reinterpret_cast<uintptr_t>(u"#m"), false,
                                        XML_NS_INDEX_HTML, false, false, false, true, false),
            0);
  (void)Layout();
  // "RM3": 30 % of the 150 minimum is 45; half way from 45 to 150.
  EXPECT_EQ(image_->GetWidth(), 97);
  EXPECT_EQ(image_->GetHeight(), 48);
  // The scales are thousandths of the picture's size, taken from the rounded result: 97 of 200 is
  // 485 and 48 of 100 is 480. The two can therefore differ although the ratio is kept.
  EXPECT_EQ(Number(ATTR_PRIVATE_IMAGE_SCALE_X), 485);
  EXPECT_EQ(Number(ATTR_PRIVATE_IMAGE_SCALE_Y), 480);

  // At or past start plus room nothing changes, and the scales go back.
  side_.style.maxWidth = 250;
  (void)Layout();
  EXPECT_EQ(image_->GetWidth(), 200);
  // Full size is written as 1000; a stale 485 would leave the scale out of step with the picture.
  EXPECT_EQ(Number(ATTR_PRIVATE_IMAGE_SCALE_X), 1000);

  // Below the start the image is not shown.
  side_.style.maxWidth = 50;
  (void)Layout();
  EXPECT_EQ(image_->GetWidth(), 0);
}

// Image scaling mode 2 shows pictures smaller in the narrowing render
// modes only, and never larger.
TEST_F(NarrowImageTest, ScalingModeTwoShrinksPicturesInNarrowModesOnly) {
  // The first two rows shrink 200 by 100 to 50 and 25 per cent. The other four each miss one
  // condition: layout mode 0 or 4, scaling mode 1, or a factor of 150, which would enlarge.
  struct Case {
    int32_t layout_mode;
    ImageScaling scaling;
    int32_t width;
    int32_t height;
  } cases[] = {
      {1, {2, 50, 100}, 100, 50},  {3, {2, 25, 0}, 50, 25},     {0, {2, 50, 100}, 200, 100},
      {4, {2, 50, 100}, 200, 100}, {1, {1, 50, 100}, 200, 100}, {1, {2, 150, 100}, 200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout_mode);
    // A content keeps state from earlier layouts, so each row needs a new one, attached to the box
    // side again.
    image_ = MakeOwn<ImageContent>();
    ASSERT_NE(image_, nullptr);
    image_->SetBoxSide(&side_);
    document_.layout_mode = c.layout_mode;
    host_.scaling = c.scaling;
    host_.next = Picture(200, 100);
    host_.shown = ImageFacts();
    (void)Layout();
    EXPECT_EQ(image_->GetWidth(), c.width);
    EXPECT_EQ(image_->GetHeight(), c.height);
  }
}

// A picture whose size arrives after the first narrow layout clears the
// element's narrow limits, so its shrinking starts again from its size.
TEST_F(NarrowImageTest, ASizeArrivingAfterTheFirstLayoutClearsTheNarrowLimits) {
  document_.layout_mode = 1;
  SetNumber(ATTR_PRIVATE_NARROW_LIMITS, 100 | (100u << 16));
  // With images off the first layout learns no picture size, and the limits must survive it.
  host_.shows = false;
  (void)Layout();
  EXPECT_EQ(Number(ATTR_PRIVATE_NARROW_LIMITS), int32_t(100 | (100u << 16)));
  host_.shows = true;
  host_.next = Picture(80, 40);
  (void)Layout();
  // The switch brings the size, and the old limits go with the layout that learns it. Without them
  // the picture keeps its full 80.
  EXPECT_EQ(Number(ATTR_PRIVATE_NARROW_LIMITS), 0);
  EXPECT_EQ(image_->GetWidth(), 80);
  // Once the size is known it stays as it is.
  SetNumber(ATTR_PRIVATE_NARROW_LIMITS, 7);
  (void)Layout();
  // This layout brings the same picture again, but its size was known before, so a limit set in
  // the meantime stays.
  EXPECT_EQ(Number(ATTR_PRIVATE_NARROW_LIMITS), 7);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(ImageContentTest, ACanvasIsItsObjectsSizeOr300By150AndNothingWithImagesOff) {
  // Without a canvas object it answers false and leaves both sizes unset, so the content has to
  // fall back on its own default.
  struct CanvasHost : ImageHostDouble {
    bool GetCanvasSize(MarkupNode*, int32_t* w, int32_t* h) override {
      if (!has_canvas) return false;
      *w = 640;
      *h = 40000;
      return true;
    }
    bool has_canvas = false;
  } host;
  SetImageContentHost(&host);
  Own<CanvasContent> canvas = MakeOwn<CanvasContent>();
  ASSERT_NE(canvas, nullptr);
  canvas->SetBoxSide(&side_);
  (void)canvas->Layout(nullptr, &context_);
  // The host has no canvas yet, so the default size applies.
  EXPECT_EQ(canvas->GetWidth(), 300);
  EXPECT_EQ(canvas->GetHeight(), 150);
  host.has_canvas = true;
  (void)canvas->Layout(nullptr, &context_);
  EXPECT_EQ(canvas->GetWidth(), 640);
  // 40000 does not fit a signed 16-bit size and is cut to the largest one, 32767.
  EXPECT_EQ(canvas->GetHeight(), 32767);
  host.shows = false;
  (void)canvas->Layout(nullptr, &context_);
  // Nothing to show still takes a pixel: a canvas does not allow zero size.
  EXPECT_EQ(canvas->GetWidth(), 1);
  EXPECT_EQ(canvas->GetHeight(), 1);
  // The local host is about to go out of scope, so the fixture's own goes back in place.
  SetImageContentHost(&host_);
}

// The canvas's bitmap goes into its content box, inside the padding; with
// images off nothing is painted.
TEST_F(ImageContentTest, ACanvasPaintsItsBitmapIntoItsContentBox) {
  struct CanvasHost : ImageHostDouble {
    bool GetCanvasSize(MarkupNode*, int32_t* w, int32_t* h) override {
      *w = 30;
      *h = 20;
      return true;
    }
    void PaintCanvas(MarkupNode* element, const ImagePaintBox& box) override {
      painted.push_back(box);
      painted_element = element;
    }
    std::vector<ImagePaintBox> painted;
    MarkupNode* painted_element = nullptr;
  } host;
  SetImageContentHost(&host);
  Own<CanvasContent> canvas = MakeOwn<CanvasContent>();
  ASSERT_NE(canvas, nullptr);
  // A real canvas element, so that the element handed to PaintCanvas can be compared with it.
  side_.element = Element(HTML_ELEMENT_CANVAS);
  canvas->SetBoxSide(&side_);
  side_.style.paddingLeft = 3;
  side_.style.paddingTop = 5;
  (void)canvas->Layout(nullptr, &context_);
  EXPECT_EQ(canvas->PaintAt(10, 20), 0);
  ASSERT_EQ(host.painted.size(), 1u);
  EXPECT_EQ(host.painted_element, side_.element);
  // 10 + 3 and 20 + 5: the paint position moved by the padding. The box keeps the canvas's 30 by
  // 20, without the padding.
  EXPECT_EQ(host.painted[0].x, 13);
  EXPECT_EQ(host.painted[0].y, 25);
  EXPECT_EQ(host.painted[0].width, 30);
  EXPECT_EQ(host.painted[0].height, 20);
  // No layout follows, so painting must ask for the image setting itself; it still answers 0.
  host.shows = false;
  EXPECT_EQ(canvas->PaintAt(10, 20), 0);
  EXPECT_EQ(host.painted.size(), 1u);
  SetImageContentHost(&host_);
}

}  // namespace
}  // namespace layout_test
