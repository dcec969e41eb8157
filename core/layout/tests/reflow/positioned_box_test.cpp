// The equations of positioned boxes' auto sides and margins, the height a
// box takes without a positioned ancestor, and the clip rectangle.
#include "core/layout/reflow/positioned_box.h"

#include <gtest/gtest.h>

#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

// Table rows go through the two static solvers of PositionedBox, which write solved sides and
// margins back through pointers. Two fixture tests follow. One asks for the available height with
// a viewport double whose frame height of 1000 and view height of 320 tell which source answered;
// the other changes one style step by step and checks the clip rectangle after each change. Auto
// margins use the 16-bit marker in both tables, auto top and bottom the 32-bit one.
constexpr int32_t kAuto16 = PositionedBox::AUTO_16;
constexpr int32_t kAuto32 = PositionedBox::AUTO_32;

struct SolveCase {
  const char* name;
  int32_t containing, edges, right, left, width, margin_left, margin_right;
  int32_t want_right, want_margin_left, want_margin_right;
};

// Two auto margins halve the space left over, so 161 gives 80 and 81, while a single one takes all
// of it, 160 - 30 = 130. Once right is auto, auto margins count as 0 and right gets the rest: 300
// - 100 - 10 - 10 = 180. A margin too large for 16 bits is clamped: 32767 + 32000 + 32000 = 96767
// becomes 32767.
const SolveCase HORIZONTAL[] = {
    // g = 300 - 100 - 20 - 10 - 10 = 160.
    {"both margins auto share the space", 300, 10, 20, 10, 100, kAuto16, kAuto16, 20, 80, 80},
    {"an odd space gives the left margin the smaller half", 301, 10, 20, 10, 100, kAuto16, kAuto16,
     20, 80, 81},
    {"only the left margin auto", 300, 10, 20, 10, 100, kAuto16, 30, 20, 130, 30},
    {"only the right margin auto", 300, 10, 20, 10, 100, 30, kAuto16, 20, 30, 130},
    {"nothing auto is left alone", 300, 10, 20, 10, 100, 5, 6, 20, 5, 6},
    {"a negative space", 100, 0, 50, 50, 100, kAuto16, kAuto16, 50, -50, -50},
    // right = 300 - 100 - 10 - 5 - 6 - 10 = 169.
    {"an auto right is solved", 300, 10, kAuto16, 10, 100, 5, 6, 169, 5, 6},
    {"an auto right with auto margins", 300, 10, kAuto16, 10, 100, kAuto16, kAuto16, 180, 0, 0},
    {"an auto width leaves right auto", 300, 10, kAuto16, 10, kAuto16, kAuto16, 4, kAuto16, 0, 4},
    {"an auto left leaves right as it is", 300, 10, 20, kAuto16, 100, kAuto16, kAuto16, 20, 0, 0},
    {"a huge space clamps the margins", 32767, 0, -32000, -32000, 0, kAuto16, 0, -32000, 32767, 0},
};

TEST(PositionedSolveTest, Horizontal) {
  for (const SolveCase& c : HORIZONTAL) {
    SCOPED_TRACE(c.name);
    int32_t right = c.right, margin_left = c.margin_left, margin_right = c.margin_right;
    // left and width go in by value, so an auto one is not solved here; it only turns auto margins
    // into 0.
    PositionedBox::SolveHorizontal(c.containing, c.edges, &right, c.left, c.width, &margin_left,
                                   &margin_right);
    EXPECT_EQ(right, c.want_right);
    EXPECT_EQ(margin_left, c.want_margin_left);
    EXPECT_EQ(margin_right, c.want_margin_right);
  }
}

struct VerticalCase {
  const char* name;
  int32_t containing, edges, top, bottom, height, margin_top, margin_bottom;
  int32_t want_top, want_bottom, want_height, want_margin_top, want_margin_bottom;
};

// A negative height is a percentage of containing, so -10 of 300 is 30, and an auto bottom then
// gets 300 - 0 - 30 = 270. A negative top adds room: 300 + 150 - 30 = 420. In the last row
// containing minus top alone already passes 0x7FFFFFFF, and only taking off the height of 100
// brings the bottom back to exactly that value.
const VerticalCase VERTICAL[] = {
    // top: -5px lifts the box; it is not 5 %.
    {"a negative top is a length", 300, 0, -50, kAuto32, 100, 0, 0, -50, 250, 100, 0, 0},
    {"a percentage height", 300, 0, 0, kAuto32, -10, 0, 0, 0, 270, 30, 0, 0},
    // top:-50% arrives as -150 px; only the height is still a percentage.
    {"a lifted top beside a percentage height", 300, 0, -150, kAuto32, -10, 0, 0, -150, 420, 30, 0,
     0},
    // g = 300 - 100 - 20 - 10 - 10 = 160.
    {"both margins auto", 300, 10, 10, 20, 100, kAuto16, kAuto16, 10, 20, 100, 80, 80},
    {"an odd space", 301, 10, 10, 20, 100, kAuto16, kAuto16, 10, 20, 100, 80, 81},
    {"an auto bottom is solved", 300, 10, 10, kAuto32, 100, 5, 6, 10, 169, 100, 5, 6},
    {"an auto top leaves the bottom", 300, 10, kAuto32, 20, 100, kAuto16, kAuto16, kAuto32, 20, 100,
     0, 0},
    {"a negative top in a huge height stays in range", 0x7FFFFFFF, 0, -100, kAuto32, 100, 0, 0,
     -100, 0x7FFFFFFF, 100, 0, 0},
};

TEST(PositionedSolveTest, Vertical) {
  for (const VerticalCase& c : VERTICAL) {
    SCOPED_TRACE(c.name);
    // The row is const and the solver overwrites what it is pointed to, percentage heights
    // included, so the values are copied first.
    int32_t top = c.top, bottom = c.bottom, height = c.height;
    int32_t margin_top = c.margin_top, margin_bottom = c.margin_bottom;
    PositionedBox::SolveVertical(c.containing, c.edges, &top, &bottom, &height, &margin_top,
                                 &margin_bottom);
    EXPECT_EQ(top, c.want_top);
    EXPECT_EQ(bottom, c.want_bottom);
    EXPECT_EQ(height, c.want_height);
    EXPECT_EQ(margin_top, c.want_margin_top);
    EXPECT_EQ(margin_bottom, c.want_margin_bottom);
  }
}

class ViewportDouble : public PositionedViewport {
 public:
  int32_t GetViewportWidth() override { return width; }
  int32_t GetViewportHeight() override { return height; }
  bool FrameAsksNoHeight() override { return no_height; }
  // The out values are filled even when there is no record, so a caller that ignored the false
  // answer would take the height of 1000 and fail the "no frame record" row.
  bool GetFrameRecord(uint32_t* flags, int32_t* override, int32_t* kept) override {
    *flags = frame_flags;
    *override = override_word;
    *kept = kept_height;
    return has_frame;
  }

  int32_t width = 240;
  int32_t height = 320;
  bool no_height = false;
  bool has_frame = true;
  uint32_t frame_flags = PositionedBox::FRAME_KEEPS_HEIGHT;
  int32_t override_word = 0;
  int32_t kept_height = 1000;
};

class AvailableHeightTest : public LayoutFixture {};

TEST_F(AvailableHeightTest, TheViewportUnlessAFrameDecides) {
  PageDocumentDouble document;
  PageLayoutStateDouble state(&document);
  LayoutContext context(&state);
  context.document = &document;
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  MarkupNode* document_node = Element(0);

  // The frame's height needs a nonzero layout mode, ifs 1 or 2, a frame record with its flag set
  // and a node other than the document. With ifs 2, an override word of 1 sends the answer back to
  // the viewport's 320. A frame that asks for no height gives 0, although the other conditions for
  // 1000 hold in that row.
  struct Case {
    const char* name;
    int32_t layout_mode;
    int16_t ifs;
    bool no_height;
    bool has_frame;
    uint32_t frame_flags;
    int32_t override_word;
    bool document_node;
    int32_t want;
  } cases[] = {
      {"no layout mode", 0, 1, false, true, 4, 0, false, 320},
      {"ifs 1 takes the frame's height", 1, 1, false, true, 4, 0, false, 1000},
      {"ifs 2 with no override", 2, 2, false, true, 4, 0, false, 1000},
      {"ifs 2 with an override", 2, 2, false, true, 4, 1, false, 320},
      {"ifs 0", 1, 0, false, true, 4, 0, false, 320},
      {"the frame without its flag", 1, 1, false, true, 0, 0, false, 320},
      {"no frame record", 1, 1, false, false, 4, 0, false, 320},
      {"the document node", 1, 1, false, true, 4, 0, true, 320},
      {"a frame asking for none", 1, 1, true, true, 4, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewportDouble viewport;
    document.layout_mode = c.layout_mode;
    context.setting_ifs = c.ifs;
    viewport.no_height = c.no_height;
    viewport.has_frame = c.has_frame;
    viewport.frame_flags = c.frame_flags;
    viewport.override_word = c.override_word;
    EXPECT_EQ(PositionedBox::GetAvailableHeight(&viewport, &context,
                                                c.document_node ? document_node : element),
              c.want);
  }
  // A context without a document has no layout mode.
  ViewportDouble viewport;
  // The last row left layout_mode at 1 and this viewport's defaults offer the frame's 1000, so
  // only the missing document explains 320.
  context.document = nullptr;
  context.setting_ifs = 1;
  EXPECT_EQ(PositionedBox::GetAvailableHeight(&viewport, &context, element), 320);
}

class ClipRectTest : public LayoutFixture {};

TEST_F(ClipRectTest, TheViewCutByTheStyle) {
  ComputedStyle style;
  style.Reset(nullptr, nullptr, false);
  ClipView view;
  view.width = 240;
  view.height = 320;
  view.vertical_scroll_bar = 15;
  view.horizontal_scroll_bar = 15;
  LayoutRect rect;

  ClipRectOf(view, &rect, &style, true);
  EXPECT_EQ(rect, (LayoutRect{0, 0, 240, 320}));

  style.overflowX = CSS_KW_HIDDEN;
  style.overflowY = CSS_KW_HIDDEN;
  // Scroll bars come off only with hidden overflow and the flag both on: 240 - 15 = 225 and 320 -
  // 15 = 305.
  ClipRectOf(view, &rect, &style, true);
  EXPECT_EQ(rect, (LayoutRect{0, 0, 225, 305}));
  ClipRectOf(view, &rect, &style, false);
  EXPECT_EQ(rect, (LayoutRect{0, 0, 240, 320}));

  style.clipLeft = 10;
  style.clipTop = 20;
  style.clipRight = 100;
  style.clipBottom = 200;
  ClipRectOf(view, &rect, &style, false);
  EXPECT_EQ(rect, (LayoutRect{10, 20, 100, 200}));

  // Auto edges keep the view's.
  style.clipRight = ComputedStyle::CLIP_AUTO_16;
  style.clipTop = ComputedStyle::CLIP_AUTO_32;
  ClipRectOf(view, &rect, &style, false);
  EXPECT_EQ(rect, (LayoutRect{10, 0, 240, 200}));

  // This switch outranks the style: clipLeft and clipBottom are still 10 and 200, yet the whole
  // view comes back.
  view.allows_clipping = false;
  ClipRectOf(view, &rect, &style, false);
  EXPECT_EQ(rect, (LayoutRect{0, 0, 240, 320}));
}

}  // namespace
}  // namespace layout_test
