// Border boxes of small pages against headless chromium. Each page of
// tests/data/geometry is laid out by the geometry harness at its window
// width, and chromium loads the same page with a script that writes every
// id's getBoundingClientRect() and, for elements holding text, how far
// its lines end inside its content box. Every element with an id must
// match within 1 px: chromium places text and fractions in 1/64 px where
// our boxes hold whole pixels, so a rounded edge may differ by one.
// Chromium's window is made tall enough that its view is the harness's
// 600 px, which the script reports and the test checks first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/testing/core_fixture.h"
#include "core/layout/content/container_content.h"
#include "core/layout/testing/bmp_file.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/harness_fixture.h"
#include "testing/one_shot_oracle.h"

namespace {

struct GeometryCase {
  const char* file;
  int32_t width;
};

// Windows are never under 500 px wide (chromium's own minimum); narrower
// flows sit in fixed-width containers inside the page.
const GeometryCase kCases[] = {
    {"block_flow", 800},
    {"sibling_margins", 600},
    {"padded_parent", 700},
    {"auto_margins", 900},
    {"text_wrap", 800},
    {"text_small", 500},
    {"text_sizes", 800},
    {"line_height_normal", 600},
    {"relative", 700},
    {"absolute", 800},
    {"fixed", 800},
    {"list_items", 600},
    {"sizing", 800},
    {"static_position", 700},
    {"text_height", 600},
    {"negative_margins", 600},
    {"fixed_anchored", 800},
    {"fixed_right_shrink", 800},
    {"margins_collapse", 600},
    {"nested_margins", 600},
    {"overflow_scroll", 600},
    {"scrollers_past_their_margins", 600},
    {"floats_stack", 800},
    {"floats_clear", 800},
    {"text_beside_float", 800},
    {"table_rows", 600},
    {"table_captions", 600},
    {"table_valign", 600},
    {"table_heights", 600},
    {"table_collapse_even", 600},
    {"table_baseline", 600},
    {"table_margins", 600},
    {"table_collapse_wide", 600},
    {"table_groups", 600},
    {"inline_valign", 600},
    {"table_percent", 750},
    {"table_block_cells", 600},
    {"text_nbsp", 600},
    {"table_spans", 600},
    {"table_fixed_cols", 600},
    {"table_percent_cols", 600},
    {"zindex_stacking", 600},
    {"table_spans_collapse", 600},
    {"table_mixed", 600},
    {"root_percent", 600},
    {"floats_in_shrinking_boxes", 600},
    {"table_collapse_fixed", 600},
    {"floats_nested_contexts", 600},
    {"br_floated", 600},
    {"table_collapse_short_row", 600},
    {"scrolling_in_shrinking_boxes", 600},
    {"shrink_wrapped_text", 600},
    {"floats_after_text", 600},
    {"table_cell_heights", 600},
    {"floats_in_lines", 600},
    {"table_collapse_fixed_edges", 600},
    {"contexts_beside_floats_shrink", 600},
    {"positioned_percent", 600},
    {"contexts_beside_floats_margins", 600},
    {"quirks_own_floats", 600},
    {"scrolling_shrink_to_content", 600},
    {"shrink_holding_blocks", 600},
    {"inline_edges_spaces", 600},
    {"inline_block_clipping_child", 600},
    {"scrolling_wide_content", 600},
    {"hr_author_margins", 600},
    {"floats_after_full_lines", 600},
    {"inline_edges_after_break", 600},
    {"iframe_canvas", 800},
    {"absolute_shrink_offsets", 600},
    {"scrolling_shrink_beside_float", 849},
    {"floated_positioned", 700},
    {"nested_right_floats_in_shrinking", 700},
    {"waiting_float_then_block", 800},
    {"relative_block_with_float", 700},
    {"floats_in_shifted_blocks", 600},
    {"shrinking_box_child_reach", 600},
    {"percent_margins_in_positioned", 800},
    {"cleared_blocks_beside_floats", 600},
    {"clipping_float_in_shrinking", 600},
    {"floats_widened_after_placing", 600},
    {"floats_settling_in_inline_block", 528},
    {"floats_widened_beside_right_floats", 600},
    {"scrolling_past_outer_positioned", 600},
    {"scrolling_to_text_past_narrow_boxes", 600},
    {"float_reach_before_inline_block_widens", 600},
    {"absolute_filling_its_room_in_scroller", 600},
    {"float_beside_box_past_line_fields", 600},
    {"scroller_around_measuring_inline_block", 864},
    {"scrollers_holding_positioned_boxes", 600},
    {"floats_overflowing_set_width_in_shrinking", 528},
    {"shrinking_float_widening_beside_its_line", 633},
    {"floats_widening_beside_lines_in_inline_blocks", 600},
    {"float_after_words_in_shrinking", 600},
    {"inline_blocks_wrapping_past_floats_in_shrinking", 600},
    {"float_after_text_in_shrinking_box", 800},
    {"inline_block_below_float_in_shrinking_box", 800},
    {"boxes_in_positioned_inline_blocks", 800},
    {"relative_float_shifted_past_its_margins", 831},
    {"margins_through_float_only_blocks", 600},
    {"collapsed_through_blocks_at_their_top_margins", 600},
    {"cleared_blocks_with_first_child_margins", 600},
    {"absolute_in_inline_body", 600},
    {"floats_raised_by_negative_margins", 600},
    {"scroller_bar_for_text_past_an_empty_block", 600},
    {"percent_inline_blocks_in_shrinking", 600},
    {"floats_after_a_float_waiting_below_a_line", 600},
    {"nowrap_spaces_in_scrollers", 600},
    {"float_of_no_height", 600},
    {"scrollers_around_empty_positioned_boxes", 600},
    {"relative_offsets_in_positioned_boxes", 800},
    {"negative_tops", 600},
    {"absolute_floats_in_empty_inline_blocks", 846},
    {"percent_inline_blocks_behind_boxes_whose_width_stays", 600},
    {"floats_raised_beside_blocks_without_lines", 600},
    {"scroller_bar_from_percent_margins", 600},
    {"right_float_wider_than_its_scroller", 600},
    {"scrolling_float_barred_by_a_percentage_of_its_width", 600},
    {"floats_below_a_line_after_a_clear", 600},
    {"floats_after_words_below_their_line", 600},
    {"absolute_boxes_in_scrollers_against_the_bar", 600},
    {"fixed_width_blocks_in_parents_moved_past_floats", 500},
    {"nested_scrolling_floats_at_their_narrowest", 975},
    {"scrollers_around_absolute_boxes_before_their_start", 600},
    {"absolute_scrollers_with_nothing_across_in_no_room", 507},
    {"inline_block_scrollers_with_nothing_across", 600},
    {"scrolling_floats_with_nothing_across_in_shrinking_boxes", 600},
    {"scrollers_around_offsets_of_their_own_given_height", 849},
    {"scrolling_floats_around_percentages_in_positioned_boxes", 600},
    {"scrolling_floats_keeping_the_bar_their_horizontal_bar_needs", 600},
    {"floats_and_lines_in_blocks_below_their_top_margin", 600},
    {"shrinking_scrollers_barred_by_absolute_text_reaching_in", 600},
    {"shrinking_boxes_around_scrollers_widened_by_their_bar", 906},
    {"scrollers_around_reaches_far_below", 600},
    {"absolute_scrollers_barred_by_a_box_below_in_no_room", 600},
    {"inline_block_scrollers_barred_by_a_percent_wide_box_below", 600},
    {"inline_block_scrollers_of_paddings_only_reached_past_late", 516},
    {"floats_at_a_line_start_beside_words_at_their_narrowest", 600},
    {"scrollers_widened_by_the_bar_their_horizontal_bar_asks_for", 600},
    {"clearing_and_percentage_floats_after_words_in_shrinking_floats", 600},
    {"scrollers_barred_only_while_a_float_inside_measured", 600},
    {"shrinking_boxes_around_late_bars_of_percentage_height_scrollers", 600},
    {"absolute_in_relative_inline_block_in_inline_block", 516},
    {"scrollers_around_blocks_reaching_past_their_parents", 700},
    {"scrollers_barred_by_absolute_boxes_measuring_themselves", 600},
    {"scrollers_in_shrinking_boxes_barred_by_absolute_boxes_below_them", 600},
    {"scrollers_reached_across_by_absolute_boxes_from_their_left", 600},
    {"scrolling_floats_around_absolute_boxes_of_percent_margins", 600},
    {"scrollers_around_empty_floats_in_absolute_boxes", 600},
    {"scrollers_around_absolute_boxes_of_percentage_margins", 600},
    {"floats_around_scrollers_barred_by_a_reach_withheld_while_they_measured", 906},
    {"floats_around_scrollers_of_absolute_boxes_placed_by_percentage_margins_or_floats", 906},
    {"scrolling_floats_of_absolute_boxes_of_percentage_sides_styled_before_their_width", 600},
    {"shrinking_scrollers_of_given_height_around_absolute_boxes_of_percentage_margins", 600},
    {"scrolling_blocks_holding_absolute_boxes_of_percentage_sides", 600},
    {"scrollers_barred_only_in_a_room_narrower_than_their_content", 600},
    {"shrinking_boxes_around_scrolling_floats_wider_than_their_room_by_percentage_margins", 600},
    {"clipping_floats_under_percentages_of_their_width", 696},
    {"floats_of_set_width_blocks_beside_later_blocks_in_shrinking_boxes", 906},
    {"inline_end_edges_closing_a_box", 600},
    {"inline_end_edges_around_blocks_and_forced_breaks", 600},
    {"floats_raised_in_blocks_inside_a_raised_block", 600},
    {"absolute_boxes_at_their_static_place_after_words", 700},
    {"clipping_floats_in_shrinking_floats_around_percentage_inline_blocks", 600},
    {"shrinking_box_around_scrolling_float_with_held_back_reach", 600},
    {"absolute_scrollers_barred_by_absolute_boxes_holding_percentage_placed_boxes", 600},
    {"empty_lines_beside_floats_wider_than_their_room", 906},
    {"shrinking_boxes_measuring_lines_after_a_forced_break_beside_floats_before_it", 600},
    {"scrollers_holding_absolute_boxes_placed_from_their_bottom", 600},
    {"scrollers_around_floats_ending_inside_and_a_reach_above_the_bar", 768},
    {"scrollers_reached_below_by_absolute_boxes_left_of_them", 600},
    {"scrolling_floats_in_fixed_boxes_barred_by_reaches_held_back_or_stale", 600},
    {"inline_blocks_taking_their_room_around_scrolling_floats_barred_later", 600},
    {"inline_blocks_narrower_than_their_narrowest_content_around_scrolling_floats", 600},
    {"floats_holding_only_a_scroller_and_its_absolute_box", 552},
    {"absolute_boxes_in_scrollers_left_no_height", 975},
    {"absolute_boxes_placed_by_percentages_of_scrollers_beside_their_bars", 864},
    {"shrinking_box_around_a_float_scroller_beside_a_margin_whose_bar_comes_late", 600},
    {"absolute_boxes_before_taller_content_in_floats_and_inline_blocks_of_scrollers", 600},
    {"absolute_scrollers_barred_by_boxes_in_absolute_boxes_styled_before_those_had_a_width", 600},
    {"scrolling_floats_kept_in_shrinking_boxes_barred_by_a_reach_held_back_from_their_measure", 600},
    {"scrollers_whose_bar_takes_them_past_the_measure_field", 600},
    {"clearing_floats_past_set_width_block_floats_in_shrinking_floats", 777},
    {"absolute_boxes_placed_at_a_side_in_blocks_before_their_later_content_in_scrollers", 600},
    {"percentage_wide_absolute_boxes_at_their_static_place_in_floats_of_shrinking_scrollers", 777},
    {"floats_waiting_below_their_line_with_content_past_the_end_of_a_scroller", 777},
    {"scrolling_right_floats_whose_lines_wrap_below_a_float_only_at_their_width", 600},
    {"spaces_before_a_float_ending_a_line_in_shrinking_boxes_and_lines_narrowed_by_it", 600},
    {"floats_around_scrollers_widened_by_a_late_bar_past_the_room_their_holder_settled_on", 849},
    {"scrolling_floats_wider_than_their_room_barred_at_their_width_in_inline_blocks", 600},
    {"scrolling_floats_keeping_a_bar_for_a_reach_not_yet_told", 864},
    {"padded_scrollers_in_floats_barred_by_the_reach_of_an_absolute_box", 552},
    {"nested_clipping_floats_at_their_room_widened_by_the_bar_of_a_float_inside", 975},
};

// Text lines nearer their box's edge than this may break elsewhere when
// words are measured in whole pixels.
constexpr double kLineSlack = 6;

struct OracleBox {
  double x = 0, y = 0, width = 0, height = 0;
  // The least room left at the end of a line; negative without text.
  double slack = -1;
};

// The headless window keeps this much of its height for itself; the
// page's viewport is the rest.
constexpr int32_t kWindowFrameHeight = 143;

const char kScript[] =
    "<script>document.documentElement.setAttribute('data-view',innerHeight);"
    "document.querySelectorAll('[id]').forEach(function(e){"
    "var r=e.getBoundingClientRect();"
    "e.setAttribute('data-rect',[r.left,r.top,r.width,r.height].join(' '));"
    "var cs=getComputedStyle(e);"
    "var right=r.right-parseFloat(cs.borderRightWidth)-parseFloat(cs.paddingRight);"
    "var slack=-1;"
    "for(var n=e.firstChild;n;n=n.nextSibling){"
    "if(n.nodeType!=3||!n.data.trim())continue;"
    "var g=document.createRange();g.selectNodeContents(n);"
    "var rs=g.getClientRects();"
    "for(var i=0;i<rs.length;i++){var s=right-rs[i].right;"
    "if(slack<0||s<slack)slack=s;}}"
    "e.setAttribute('data-slack',String(slack));});</script>";

std::string ReadCase(const char* file) {
  std::ifstream in(std::string(NIMBO_TEST_DATA) + "/geometry/" + file + ".html");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The page with the measuring script just before the end of its body.
std::string WithScript(const std::string& page) {
  std::string scripted = page;
  const size_t end = scripted.rfind("</body>");
  scripted.insert(end == std::string::npos ? scripted.size() : end, kScript);
  return scripted;
}

// The value of a quoted attribute in a serialised start tag; empty when
// the tag has none.
std::string AttributeOf(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  const size_t to = tag.find('"', from);
  return to == std::string::npos ? std::string() : tag.substr(from, to - from);
}

// The measuring script run once the page's images have loaded.
std::string WithLoadScript(const std::string& page) {
  std::string scripted = WithScript(page);
  const size_t open = scripted.rfind("<script>");
  scripted.insert(open + 8, "window.onload=function(){");
  scripted.insert(scripted.rfind("</script>"), "};");
  return scripted;
}

std::map<std::string, OracleBox> ChromiumBoxes(
    const std::string& page, int32_t width, std::string* error,
    const std::map<std::string, std::string>& images = {}) {
  nimbo_testing::OneShotOracle chromium;
  std::vector<std::string> argv = {"/usr/bin/chromium", "--headless"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  for (const char* flag : {"--disable-gpu", "--no-first-run", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync"}) {
    argv.push_back(flag);
  }
  argv.push_back("--user-data-dir={dir}/profile");
  const int32_t window_height = geometry_testing::GeometryHarness::VIEW_HEIGHT + kWindowFrameHeight;
  argv.push_back("--window-size=" + std::to_string(width) + "," + std::to_string(window_height));
  if (!images.empty()) argv.push_back("--virtual-time-budget=5000");
  argv.push_back("--dump-dom");
  argv.push_back("file://{dir}/case.html");
  std::map<std::string, OracleBox> boxes;
  std::map<std::string, std::string> files = images;
  files["case.html"] = images.empty() ? WithScript(page) : WithLoadScript(page);
  if (!chromium.Run(argv, files, 120000)) {
    *error = chromium.Error();
    return boxes;
  }
  const std::string& dom = chromium.Output();
  // Fixed boxes against the bottom are only comparable in views of one height.
  const size_t html = dom.find("<html");
  const std::string view =
      html == std::string::npos
          ? std::string()
          : AttributeOf(dom.substr(html, dom.find('>', html) - html), "data-view");
  if (view != std::to_string(geometry_testing::GeometryHarness::VIEW_HEIGHT)) {
    *error = "the page's view is " + view + " px high";
    return boxes;
  }
  for (size_t at = dom.find(" data-rect=\""); at != std::string::npos;
       at = dom.find(" data-rect=\"", at + 1)) {
    const size_t open = dom.rfind('<', at);
    const size_t close = dom.find('>', at);
    if (open == std::string::npos || close == std::string::npos) break;
    const std::string tag = dom.substr(open, close - open);
    const std::string id = AttributeOf(tag, "id");
    if (id.empty()) continue;
    OracleBox box;
    std::istringstream numbers(AttributeOf(tag, "data-rect"));
    numbers >> box.x >> box.y >> box.width >> box.height;
    const std::string slack = AttributeOf(tag, "data-slack");
    if (!slack.empty()) box.slack = std::stod(slack);
    boxes[id] = box;
  }
  if (boxes.empty()) *error = "no rectangles in the page";
  return boxes;
}

// Every id chromium reports has a box of ours within a pixel of its own;
// a text row counts only when no line ends too near its edge.
void ExpectBoxesMatch(const std::map<std::string, OracleBox>& oracle,
                      const std::vector<geometry_testing::ElementBox>& ours) {
  std::map<std::string, geometry_testing::ElementBox> by_id;
  for (const auto& box : ours) by_id[box.id] = box;
  for (const auto& [id, theirs] : oracle) {
    SCOPED_TRACE(id);
    if (theirs.slack >= 0) {
      ASSERT_GE(theirs.slack, kLineSlack) << "a line ends too near its box's edge";
    }
    auto found = by_id.find(id);
    ASSERT_NE(found, by_id.end()) << "no box";
    const auto& box = found->second;
    EXPECT_LE(std::fabs(box.x - theirs.x), 1.0) << "x " << box.x << " vs " << theirs.x;
    EXPECT_LE(std::fabs(box.y - theirs.y), 1.0) << "y " << box.y << " vs " << theirs.y;
    EXPECT_LE(std::fabs(box.width - theirs.width), 1.0)
        << "width " << box.width << " vs " << theirs.width;
    EXPECT_LE(std::fabs(box.height - theirs.height), 1.0)
        << "height " << box.height << " vs " << theirs.height;
  }
}

class GeometryTest : public layout_test::HarnessFixture {
 protected:
  // Rows where the rules place a box apart from chromium: each row's box
  // is ours exactly and lies more than a pixel from chromium's by the
  // measure given; every other box of the page matches chromium.
  template <size_t N, class Apart>
  void ExpectRulesDepartures(const char* name, const geometry_testing::ElementBox (&departures)[N],
                             Apart apart) {
    const std::string page = ReadCase(name);
    std::string error;
    std::map<std::string, OracleBox> oracle = ChromiumBoxes(page, 600, &error);
    ASSERT_FALSE(oracle.empty()) << "chromium: " << error;
    ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> ours = harness_->Boxes();
    for (const auto& row : departures) {
      SCOPED_TRACE(row.id);
      auto theirs = oracle.find(row.id);
      ASSERT_NE(theirs, oracle.end());
      EXPECT_GT(apart(theirs->second, row), 1.0);
      oracle.erase(theirs);
      auto box =
          std::find_if(ours.begin(), ours.end(), [&](const auto& b) { return b.id == row.id; });
      ASSERT_NE(box, ours.end());
      EXPECT_EQ(*box, row);
    }
    ExpectBoxesMatch(oracle, ours);
    harness_->Unload();
  }
};

TEST_F(GeometryTest, BorderBoxesMatchChromiumWithinAPixel) {
  for (const GeometryCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string page = ReadCase(c.file);
    ASSERT_FALSE(page.empty());
    std::string error;
    const std::map<std::string, OracleBox> oracle = ChromiumBoxes(page, c.width, &error);
    ASSERT_FALSE(oracle.empty()) << "chromium: " << error;

    ASSERT_TRUE(harness_->Load(page, c.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    ExpectBoxesMatch(oracle, harness_->Boxes());
    harness_->Unload();
  }
}

// A quirks document: a percentage height resolves through the auto-height
// body and html, less their margins and paddings, against the view. One
// row keeps our rules where chromium departs from them: chromium passes
// through any auto-height block, where the rules stop and leave the
// height auto, so the empty block has none.
TEST_F(GeometryTest, QuirksPercentagesResolveThroughBodyAndHtmlOnly) {
  const std::string page = ReadCase("quirks_percent");
  ASSERT_EQ(page.find("<!DOCTYPE"), std::string::npos) << "the page must be in quirks mode";
  std::string error;
  std::map<std::string, OracleBox> oracle = ChromiumBoxes(page, 800, &error);
  ASSERT_FALSE(oracle.empty()) << "chromium: " << error;
  ASSERT_TRUE(harness_->Load(page, 800)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const std::vector<geometry_testing::ElementBox> ours = harness_->Boxes();
  struct Departure {
    const char* id;
    int32_t height;
  } departures[] = {{"inside_auto", 0}};
  for (const Departure& row : departures) {
    SCOPED_TRACE(row.id);
    auto theirs = oracle.find(row.id);
    ASSERT_NE(theirs, oracle.end());
    // Still a departure: were chromium to agree, the row would join the rest.
    EXPECT_GT(std::fabs(theirs->second.height - row.height), 1.0);
    oracle.erase(theirs);
    auto box =
        std::find_if(ours.begin(), ours.end(), [&](const auto& b) { return b.id == row.id; });
    ASSERT_NE(box, ours.end());
    EXPECT_EQ(box->height, row.height);
  }
  ExpectBoxesMatch(oracle, ours);
  harness_->Unload();
}

// A quirks document: a float after content on its line waits below the
// line, however much room the line has left, and the line keeps its full
// width; chromium places the float beside the line and moves the content
// past it.
TEST_F(GeometryTest, InQuirksModeAFloatAfterLineContentWaitsBelowTheLine) {
  const std::string page = ReadCase("quirks_waiting_float");
  ASSERT_EQ(page.find("<!DOCTYPE"), std::string::npos) << "the page must be in quirks mode";
  std::string error;
  std::map<std::string, OracleBox> oracle = ChromiumBoxes(page, 600, &error);
  ASSERT_FALSE(oracle.empty()) << "chromium: " << error;
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const std::vector<geometry_testing::ElementBox> ours = harness_->Boxes();
  const geometry_testing::ElementBox departures[] = {
      // Below the 20 px line, by its own top margin.
      {"af", 0, 22, 30, 10},
      // The line's content stays at its start.
      {"a1", 0, 0, 50, 20},
      {"a2", 50, 0, 40, 20},
  };
  for (const auto& row : departures) {
    SCOPED_TRACE(row.id);
    auto theirs = oracle.find(row.id);
    ASSERT_NE(theirs, oracle.end());
    EXPECT_GT(std::fabs(theirs->second.x - row.x) + std::fabs(theirs->second.y - row.y), 1.0);
    oracle.erase(theirs);
    auto box =
        std::find_if(ours.begin(), ours.end(), [&](const auto& b) { return b.id == row.id; });
    ASSERT_NE(box, ours.end());
    EXPECT_EQ(*box, row);
  }
  ExpectBoxesMatch(oracle, ours);
  harness_->Unload();
}

// A float holding a scrolling block: the block's content scrolls, so its
// narrowest content counts for nothing in the float's minimum and the
// float keeps to the room it is given, its block showing bars; chromium
// widens the float to the narrowest word. Those rows keep our rule; the
// floats with room enough, above them, match chromium.
TEST_F(GeometryTest, AFloatHoldingAScrollingBlockKeepsToTheRoomGiven) {
  const geometry_testing::ElementBox departures[] = {
      // "one" in 14 px, clipped.
      {"a", 0, 25, 14, 20},
      {"a1", 0, 25, 14, 20},
      // Two lines and the horizontal bar below them.
      {"b", 0, 45, 14, 55},
      {"b1", 0, 45, 14, 55},
  };
  ExpectRulesDepartures("float_holding_scroller", departures,
                        [](const OracleBox& theirs, const geometry_testing::ElementBox& row) {
                          return std::fabs(theirs.width - row.width);
                        });
}

// A quirks document: a block of a set width after a float stands beside
// the float, as a float or a box that clips would; chromium leaves it at
// the container's edge and moves only its lines. Those rows keep our
// rule; an auto-width block beside a float matches chromium.
TEST_F(GeometryTest, InQuirksModeABlockOfSetWidthStandsBesideTheFloatBeforeIt) {
  ASSERT_EQ(ReadCase("quirks_fixed_width_beside_float").find("<!DOCTYPE"), std::string::npos)
      << "the page must be in quirks mode";
  const geometry_testing::ElementBox departures[] = {
      {"b", 30, 0, 200, 20},
      {"c", 30, 20, 200, 20},
      // The line starts at the block's edge, past the float.
      {"c1", 60, 20, 20, 20},
  };
  ExpectRulesDepartures("quirks_fixed_width_beside_float", departures,
                        [](const OracleBox& theirs, const geometry_testing::ElementBox& row) {
                          return std::fabs(theirs.x - row.x);
                        });
}

// An absolutely positioned child of a relatively positioned cell. Cells
// take their box by their display alone, never a positioned one, so the
// child is placed against the next positioned ancestor, here the page:
// chromium takes the cell as its containing block (which CSS 2.1 leaves
// open). That row keeps our rule; the table and cells match chromium.
TEST_F(GeometryTest, AnAbsoluteChildOfARelativeCellIsPlacedPastTheCell) {
  const std::string page = ReadCase("cell_containing_block");
  std::string error;
  std::map<std::string, OracleBox> oracle = ChromiumBoxes(page, 600, &error);
  ASSERT_FALSE(oracle.empty()) << "chromium: " << error;
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const std::vector<geometry_testing::ElementBox> ours = harness_->Boxes();
  auto theirs = oracle.find("abs");
  ASSERT_NE(theirs, oracle.end());
  const OracleBox& cell = oracle["cell"];
  // Chromium: inside the cell's border, by the offsets.
  EXPECT_EQ(theirs->second.x, cell.x + 3 + 10);
  EXPECT_EQ(theirs->second.y, cell.y + 3 + 7);
  oracle.erase(theirs);
  auto abs = std::find_if(ours.begin(), ours.end(), [](const auto& b) { return b.id == "abs"; });
  ASSERT_NE(abs, ours.end());
  EXPECT_EQ(abs->x, 10);
  EXPECT_EQ(abs->y, 7);
  EXPECT_EQ(abs->width, 30);
  ExpectBoxesMatch(oracle, ours);
  harness_->Unload();
}

}  // namespace

namespace {

// A second pass over boxes already laid out gives the same rectangles and
// measures no text again.
TEST_F(GeometryTest, ASecondPassKeepsEveryBoxAndMeasuresNothing) {
  int32_t first_passes_measured = 0;
  for (const GeometryCase& c : kCases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(harness_->Load(ReadCase(c.file), c.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> first = harness_->Boxes();
    ASSERT_FALSE(first.empty());
    const int32_t measured = harness_->View()->measure_calls;
    first_passes_measured += measured;
    ASSERT_TRUE(harness_->Relayout(c.width)) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), first);
    EXPECT_EQ(harness_->View()->measure_calls, measured);
    harness_->Unload();
  }
  EXPECT_GT(first_passes_measured, 0) << "the text pages measured through the view";
}

// A window resized narrower or wider lays its boxes out as a page laid
// out afresh at the new width would be.
TEST_F(GeometryTest, ARelayoutAtAnotherWidthGivesTheBoxesOfAFreshLayoutThere) {
  for (const GeometryCase& c : kCases) {
    // Its sheets answer the width itself: a resize restyles it first.
    if (std::string(c.file) == "media_widths") continue;
    SCOPED_TRACE(c.file);
    const int32_t other = c.width >= 700 ? c.width - 200 : c.width + 200;
    const std::string page = ReadCase(c.file);
    ASSERT_TRUE(harness_->Load(page, other)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> fresh = harness_->Boxes();
    ASSERT_TRUE(harness_->Load(page, c.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    ASSERT_TRUE(harness_->Relayout(other)) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> again = harness_->Boxes();
    ASSERT_EQ(again.size(), fresh.size());
    for (size_t i = 0; i < again.size(); ++i) {
      const auto& a = again[i];
      const auto& f = fresh[i];
      EXPECT_EQ(a, f) << a.id << " " << a.x << "," << a.y << " " << a.width << "x" << a.height
                      << " vs " << f.x << "," << f.y << " " << f.width << "x" << f.height;
    }
    harness_->Unload();
  }
}

// The boxes of a laid-out page give back every byte of the document
// budget they took.
TEST_F(GeometryTest, ReleasedBoxesGiveTheBudgetBack) {
  for (const GeometryCase& c : kCases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(harness_->Load(ReadCase(c.file), c.width)) << harness_->Error();
    const int32_t loaded = DocMemoryBudget::Current()->Used();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    EXPECT_GT(DocMemoryBudget::Current()->Used(), loaded);
    harness_->ReleaseBoxes();
    EXPECT_EQ(DocMemoryBudget::Current()->Used(), loaded);
    harness_->Unload();
  }
}

// A reflow that runs out of memory at any allocation fails cleanly: its
// boxes give the budget back, and the page then lays out as it would have.
TEST_F(GeometryTest, OutOfMemoryAnywhereInAReflowLeavesNothingBehind) {
  for (const char* file :
       {"text_sizes", "absolute", "padded_parent", "table_rows", "table_collapse_wide"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(harness_->Load(ReadCase(file), 800)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> expected = harness_->Boxes();
    harness_->ReleaseBoxes();
    const int32_t loaded = DocMemoryBudget::Current()->Used();
    int failed_runs = 0;
    const uint64_t runs = SweepAllocationFailures([&] {
      if (!harness_->LayOut()) ++failed_runs;
      harness_->ReleaseBoxes();
    });
    EXPECT_GT(runs, 0u);
    EXPECT_GT(failed_runs, 0);
    EXPECT_EQ(DocMemoryBudget::Current()->Used(), loaded);
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), expected);
    harness_->Unload();
  }
}

}  // namespace

namespace {

std::map<std::string, std::string> LineImages() {
  return {{"i100x80.bmp", geometry_testing::GreyBmpFile(100, 80)},
          {"i40x30.bmp", geometry_testing::GreyBmpFile(40, 30)},
          {"i200x50.bmp", geometry_testing::GreyBmpFile(200, 50)}};
}

// Images and inline blocks between words, wrapping, aligned and sized from
// one length, and list items with their markers outside: the lines holding
// them, and so their blocks, stand as chromium's do. (A
// failed image shows its text in a framed box of its own size, which
// chromium does not.)
const GeometryCase kImageCases[] = {
    {"img_between_words", 600}, {"imgs_wrap", 600},     {"img_vertical_align", 600},
    {"img_one_size", 600},      {"inline_blocks", 600}, {"list_markers", 600},
};

TEST_F(GeometryTest, LinesHoldingImagesMatchChromiumWithinAPixel) {
  const std::map<std::string, std::string> images = LineImages();
  harness_->SetImages(images);
  for (const GeometryCase& c : kImageCases) {
    SCOPED_TRACE(c.file);
    const std::string page = ReadCase(c.file);
    ASSERT_FALSE(page.empty());
    std::string error;
    const std::map<std::string, OracleBox> oracle = ChromiumBoxes(page, c.width, &error, images);
    ASSERT_FALSE(oracle.empty()) << "chromium: " << error;
    ASSERT_TRUE(harness_->Load(page, c.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    ExpectBoxesMatch(oracle, harness_->Boxes());
    harness_->Unload();
  }
}

// Pages with images in lines laid out again, at their width and at
// another and back, give the boxes of the first pass.
TEST_F(GeometryTest, LinesHoldingImagesLayOutAgainAsTheyDidFirst) {
  harness_->SetImages(LineImages());
  for (const GeometryCase& c : kImageCases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(harness_->Load(ReadCase(c.file), c.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> first = harness_->Boxes();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(harness_->Relayout(c.width)) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), first);
    ASSERT_TRUE(harness_->Relayout(c.width - 300)) << harness_->Error();
    ASSERT_TRUE(harness_->Relayout(c.width)) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), first);
    harness_->Unload();
  }
}

}  // namespace

namespace {

// A shrink-to-fit box laid out again at a new width takes the widths of the
// children kept as they were, which are not laid out again, as it took
// them when they were.
TEST_F(GeometryTest, AShrinkingBoxKeepsTheWidthsOfTheChildrenItDoesNotLayOutAgain) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>";
  const char* const bodies[] = {
      // A float kept in an absolutely positioned box, its margins and its own width.
      "<div id=\"box\" style=\"position:absolute\">spaced<div id=\"kept\" "
      "style=\"float:right;width:20px;height:5px;margin:0 528px\"></div></div>",
      // A block of a fixed width kept in one.
      "<div id=\"box\" style=\"position:absolute\">spaced<div id=\"kept\" "
      "style=\"width:1000px;height:5px\"></div></div>",
      // A float that only its kept block inside makes wide.
      "<div id=\"box\" style=\"float:left\">spaced<div id=\"kept\"><div "
      "style=\"width:1000px;height:5px\"></div></div></div>",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    ASSERT_TRUE(harness_->Load(head + body + "</body></html>", 828)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> first = harness_->Boxes();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_GE(first[0].width, 1000);
    ASSERT_TRUE(harness_->Relayout(843)) << harness_->Error();
    ASSERT_TRUE(harness_->Relayout(828)) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> again = harness_->Boxes();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].width, first[0].width);
    EXPECT_EQ(again[1], first[1]);
    harness_->Unload();
  }
}

}  // namespace

namespace {

// A pass lets go of every box's record: one kept would name a chain node
// the pass has handed back, which the next pass reads through a
// positioned box's ancestor.
TEST_F(GeometryTest, NoBoxKeepsARecordPastItsPass) {
  const std::string page =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px}</style></head><body>"
      "<div id=\"run\" style=\"display:inline;white-space:pre\">a </div>"
      "<span id=\"rel\" style=\"position:relative;border:3px solid #000\">word "
      "<span id=\"in\">longer words</span>"
      "<div id=\"abs\" style=\"position:absolute;left:10%;width:50%;height:5px\"></div></span>"
      "</body></html>";
  auto records_left = [&] {
    int32_t held = 0;
    for (TreeNode* walk = harness_->Document()->Root(); walk; walk = walk->Next()) {
      auto* box = dynamic_cast<LayoutBox*>(static_cast<MarkupNode*>(walk)->GetLayoutBox());
      if (box && box->GetLayoutRecord()) ++held;
    }
    return held;
  };
  ASSERT_TRUE(harness_->Load(page, 400)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  EXPECT_EQ(records_left(), 0);
  const std::vector<geometry_testing::ElementBox> first = harness_->Boxes();
  ASSERT_TRUE(harness_->Relayout(700)) << harness_->Error();
  EXPECT_EQ(records_left(), 0);
  ASSERT_TRUE(harness_->Relayout(400)) << harness_->Error();
  EXPECT_EQ(records_left(), 0);
  EXPECT_EQ(harness_->Boxes(), first);
  harness_->Unload();
}

}  // namespace

namespace {

// A page laid out at another width and then back at its own gives the
// boxes of its first layout there.
TEST_F(GeometryTest, BackAtTheFirstWidthTheBoxesAreThoseOfTheFirstLayout) {
  for (const GeometryCase& c : kCases) {
    if (std::string(c.file) == "media_widths") continue;
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(harness_->Load(ReadCase(c.file), c.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> first = harness_->Boxes();
    for (const int32_t other : {c.width - 260, c.width + 240}) {
      ASSERT_TRUE(harness_->Relayout(other)) << harness_->Error();
      ASSERT_TRUE(harness_->Relayout(c.width)) << harness_->Error();
      EXPECT_EQ(harness_->Boxes(), first) << "by way of " << other;
    }
    harness_->Unload();
  }
}

// Boxes that a first layout and a later one sized apart: a positioned
// child's margins widened its shrinking container, a very wide child its
// shrinking float, and a positioned box's extent a scrolling block's
// bars only while the child was laid out; a percentage inline block or a
// right float in a shrinking box stood apart until the box's follow-up
// pass.
TEST_F(GeometryTest, ShrinkingBoxesLayOutAlikeFirstAndAfterARoundTrip) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>";
  struct Row {
    const char* body;
    const char* id;
    int32_t width;
    int32_t height = -1;
  };
  const Row rows[] = {
      {"<div id=\"box\" style=\"position:fixed\"><div style=\"position:fixed;margin:0 "
       "796px;height:5px\"></div></div>",
       "box", 0},
      {"<div id=\"box\" style=\"position:absolute\"><div style=\"position:absolute;margin:0 "
       "300px;width:10px;height:5px\"></div>ab</div>",
       "box", -1},
      {"<div id=\"box\" style=\"float:left\"><div style=\"display:inline-block;width:50%;"
       "height:5px\"></div> some words here</div>",
       "box", -1},
      // A width past the field a shrinking box keeps it in: reported
      // within it first and when kept.
      {"<div id=\"box\" style=\"float:left\"><div style=\"width:40000px;height:5px\"></div></div>",
       "box", 8191},
      // A positioned box's extent gave a scrolling block a bar in its first
      // layout only.
      {"<div id=\"box\" style=\"overflow:auto\"><br><span style=\"position:absolute;"
       "width:1000px;height:5px\"></span></div>",
       "box", 957, 20},
      // A float's first layout took the height its float had in the pass
      // before, when lines under the longest word were laid out again.
      {"<div style=\"width:0\"><div id=\"box\" style=\"float:left\"><div style=\"float:left\">"
       "float:right;longer words longer words</div></div></div>",
       "box", 135, 60},
      {"<div id=\"box\" style=\"position:absolute\"><div id=\"r\" style=\"float:right;"
       "width:30px;height:5px\"></div><div style=\"width:100px;height:5px\"></div></div>",
       "r", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    ASSERT_TRUE(harness_->Load(head + row.body + "</body></html>", 957)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> first = harness_->Boxes();
    ASSERT_FALSE(first.empty());
    if (row.width >= 0) {
      EXPECT_EQ(first[0].width, row.width);
    }
    if (row.height >= 0) {
      EXPECT_EQ(first[0].height, row.height);
    }
    if (std::string(row.id) == "r") {
      EXPECT_EQ(first.back().x, 70) << "the float against 100 px";
    }
    ASSERT_TRUE(harness_->Relayout(621)) << harness_->Error();
    ASSERT_TRUE(harness_->Relayout(957)) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), first);
    harness_->Unload();
  }
}

}  // namespace

namespace {

// Pages the reflow fuzz target found laid out otherwise after a pass at
// another width and back: a block that skipped its layout at the first
// width counted its top margin twice when it moved below a float after
// all; a fixed box and a child of an absolute box kept the percentages
// of the other window; a float's place wrapped round its field.
TEST_F(GeometryTest, PagesComeBackFromAnotherWidthAsTheyWereLaidOut) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>";
  struct Row {
    const char* body;
    int32_t width;
    int32_t other;
    // Of the box "b" at the first width; -1 where only the way back is
    // checked.
    int32_t x;
    int32_t y;
    int32_t w = -1;
  };
  const Row rows[] = {
      // Below the float at 465, beside it at 705.
      {"<div style=\"float:right;width:200px;height:45px\"></div><div id=\"b\" "
       "style=\"width:476px;margin:100px 24px 0;overflow:auto;height:6px\"></div>",
       465, 705, 24, 145},
      {"<div style=\"float:left;width:100px;height:30px\"></div><div id=\"b\" "
       "style=\"width:300px;margin-top:40px;overflow:hidden;height:6px\"></div>",
       380, 600, 0, 70},
      {"<div id=\"b\" style=\"position:fixed;left:50%;width:10px;height:5px\"></div>", 600, 900,
       300, 0},
      // In-flow percentages inside a positioned box take the width of the
      // box itself, not of its containing block.
      {"<div style=\"position:absolute;width:50%;height:10px\"><div id=\"b\" "
       "style=\"margin-left:10%;height:5px\"></div></div>",
       800, 500, 40, 0, 360},
      {"<span style=\"position:fixed;height:48%\"><span style=\"float:right;width:140px;"
       "height:106%;overflow:auto\"><span id=\"b\" style=\"display:inline-block;margin:34% 38px\">"
       "<div style=\"float:right;width:32px\"></div>\u65E5\u672C\u8A9E </span></span></span>",
       240, 444, 38, 47, 32},
      // A float whose width is the same in both rooms kept the room it
      // first measured in, so a later room it had measured in before
      // found it measured already: the scroller around it measured
      // without the settling float, left its bar out and then wrapped
      // its content beside the bar.
      {"<span style=\"position:fixed;top:44px;right:13px;bottom:28%;margin:6% 80px;"
       "overflow:auto\"><br><span id=\"b\" style=\"float:right;margin:86% 880px\">word "
       "nowrapnowrapnowrap nowrapnowrapnowrap \u65E5\u672C\u8A9E </span></span>",
       309, 762, -1, -1},
      {"<span style=\"position:absolute;height:824px;overflow:auto\"><div style=\"float:left\">"
       "<div style=\"float:left;margin:62% 420px\"><span id=\"b\" style=\"position:absolute;"
       "margin:44px 44%\"></span></div></div></span>",
       507, 966, -1, -1},
      // A float pushed past the field's end by a huge negative margin
      // wrapped round to its far side once its container widened.
      {"<div style=\"float:right;padding:8px\"><span id=\"b\" style=\"float:right;"
       "margin:29px -100000000px;padding:6px\">word spaced</span>word</div>",
       639, 633, -1, -1},
      // Percentage margins inside a shrink-to-fit absolute box: the first
      // layout measured the float with the margins the styles had before
      // any box existed and kept that width once they settled.
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;margin:0 116%;"
       "padding:4px;font-size:12px\">word <div>well-known</div></span></div>",
       957, 921, -1110, 0},
      // A relative block shifted by a percentage inside an absolute box:
      // the first pass at a new width took the last window's styles.
      {"<span id=\"b\" style=\"position:absolute\"><span style=\"display:block;position:relative;"
       "right:50%;width:264px\"><div style=\"float:left;width:916px\">spaced</div></span>longer "
       "words</span>",
       957, 921, 0, 0},
      // A clipping float wider than its room reported the room while its
      // own width was its content's, so the box around it measured less.
      {"<span id=\"b\" style=\"display:inline-block\"><div style=\"float:left;height:51px;"
       "overflow:auto\"><div style=\"width:440px;margin:30000px 0;padding:8px\"></div></div>"
       "</span>",
       321, 381, 0, 0, 471},
      {"<div id=\"b\" style=\"position:absolute\"><div style=\"float:left;margin:792px 60%;"
       "overflow:hidden\">nowrapnowrapnowrap</div></div>",
       528, 801, 0, 0, 179},
      // In-flow percentage margins and paddings take their container's
      // width, at the first width and after the window changed.
      {"<div style=\"width:400px\"><div id=\"b\" style=\"margin-left:10%;padding-left:5%;"
       "height:5px\"></div></div>",
       800, 600, 40, 0, 360},
      {"<div id=\"b\" style=\"margin:0 10%;padding-right:5%;height:5px\"></div>", 800, 600, 80, 0,
       640},
      // A huge negative margin of a box placed by its top and bottom: the
      // margin's clamped floor was read as an auto margin in one pass.
      {"<div><div id=\"b\" style=\"position:fixed;top:824px;bottom:1px;margin:-100000000px "
       "126%;overflow:hidden\"><span style=\"display:inline-block;width:-100000000px;"
       "border:4px solid #000\"></span></div></div>",
       795, 567, -1, -1},
      {"<div style=\"position:absolute;margin:816px 504px\"><span><div style=\"margin:30000px "
       "30000px\"></div></span><div id=\"b\" style=\"float:right;position:absolute;top:708px;"
       "bottom:19px;margin:-100000000px 2px\"></div></div>",
       621, 504, -1, -1},
      // A shrinking box that scrolls: its bar widened it past its room in
      // its first layout, where later ones wrapped the content beside it.
      {"<div id=\"b\" style=\"float:left;height:0;margin:0 400px;overflow:auto\">"
       "\u65E5\u672C\u8A9E xy</div>",
       837, 597, 400, 0, 37},
      {"<span id=\"b\" style=\"position:absolute;top:80%;bottom:30000px;overflow:auto\"><div "
       "style=\"float:right\">nowrapnowrapnowrap longer words</div></span>",
       267, 654, 0, 480, 267},
      // A float in a child of a scrolling inline-block reaches past its
      // width: the first layout left its bar out, as the child kept the
      // float's reach to itself.
      {"<span id=\"b\" style=\"display:inline-block;width:29px;overflow:auto\"><div><div "
       "style=\"float:left;margin:540px 300px\"></div></div>a</span>",
       789, 687, 0, 0, 29},
      {"<div id=\"b\" style=\"position:absolute;width:28px;overflow:auto\"><span "
       "style=\"display:block\"><span style=\"float:right;position:relative;left:42px\"></span>"
       "</span></div>",
       276, 711, 0, 0, 28},
      // A scrolling float widens by its bars in a later pass; an absolute
      // box kept between it and the text lost that news, so the text
      // kept lines laid out beside the float's old place.
      {"<div style=\"float:right;margin:824px 192px;overflow:scroll\"></div><div "
       "style=\"position:absolute;right:868px\">a</div><span id=\"b\" "
       "style=\"display:block;font-size:12px\">longer words nowrapnowrapnowrap x y</span>",
       636, 561, 0, 0, 636},
      // An absolute box inside an inline-block that scrolls: kept in a
      // later pass, it no longer told the inline-block where it reached,
      // so the bar its first layout showed went away.
      {"<span id=\"b\" style=\"display:inline-block;overflow:auto\"><div style=\"display:"
       "inline-block;position:relative\"><div style=\"position:absolute\">a</div></div></span>",
       516, 714, 0, 0, 0},
      // Absolute boxes nested in shrinking absolute boxes: each was sized
      // while its containing block still measured itself, so each pass
      // settled one level further down.
      {"<div style=\"position:absolute;left:6px;font-size:12px\"><div style=\"position:absolute;"
       "left:6px\"><div style=\"position:absolute;left:6px\"><div style=\"position:absolute;"
       "left:6px\"><div style=\"position:absolute;left:6px\"><div style=\"position:absolute;"
       "left:6px\"><div id=\"b\" style=\"position:absolute;left:6px\">a a a a</div>a a a "
       "</div>a a a </div>a a a </div>a a a </div>a a a </div>a a a </div>",
       849, 486, 42, 0, 7},
      // A shrinking float after a word it cannot stand beside: placed at
      // the width it had before measuring, it stood beside the word in the
      // first layout and below it once laid out again.
      {"<span style=\"position:absolute\"><span style=\"float:right;position:absolute\">longer"
       "<div id=\"b\" style=\"float:left\">one two</div></span></span>",
       777, 993, 0, 20, 51},
      // A clipping float kept from an earlier pass reported the width of
      // its lines, less than the width its narrowest content gave it.
      {"<div id=\"b\" style=\"display:inline-block\"><div style=\"float:left;margin:80% 752px;"
       "overflow:hidden\"><span style=\"display:list-item;width:26%;margin:23px 14px\"></span>"
       "</div></div>",
       480, 342, 0, 0, 1532},
      // A float placed in a block before the block's negative margin was
      // known kept the lowest float bottoms of its old place, so a clear
      // below missed the empty float before them in the first layout.
      {"<span style=\"float:left\"></span>nowrapnowrapnowrap<div style=\"margin:-30000px "
       "1008px\"><span style=\"float:left\">longer</span><br></div><div id=\"b\" "
       "style=\"clear:left\"></div>",
       756, 378, 0, 20, 756},
      // A positioned box kept as it was after a float that changed left
      // the block after it unlaid, its line still beside the float's old
      // width.
      {"<span style=\"float:right\">nowrapnowrapnowrap well-known</span><div style=\"position:"
       "absolute;width:30000px\"><div style=\"float:left\"></div></div><div id=\"b\">"
       "nowrapnowrapnowrap</div>",
       420, 882, 0, 0, 420},
      // A scrolling block finding its bar only after its content was laid
      // out across the bar's room too made the inline-block around it
      // 15 px wider than the passes after.
      {"<div id=\"b\" style=\"display:inline-block\"><div style=\"height:0;overflow:auto\">"
       "<div style=\"height:52px;width:700px\"></div></div></div>",
       528, 801, 0, 15, 528},
      // What a clipping box's float reaches stays inside it: reported
      // through a block only once that block was kept, it gave the
      // scrolling box around them a bar after the way back.
      {"<div id=\"b\" style=\"overflow:auto\"><div><div style=\"width:688px;overflow:hidden\">"
       "<div style=\"float:right\">x</div></div></div></div>",
       528, 801, 0, 0, 528},
      // A block wider than the plain block around it reaches past the
      // scrolling box holding both: only a pass that kept the plain block
      // told the scrolling box, so the bar came only after a round trip.
      {"<span id=\"b\" style=\"display:block;width:40%;overflow:auto\"><div><span "
       "style=\"display:block;height:0;margin:0 652px\">x</span></div></span>",
       846, 798, 0, 0, 338},
      // A scrolling inline-block measuring itself compared its content
      // with the width it had before it widened to it: laid out once more
      // at its old width, it kept a horizontal bar nothing needs.
      {"<span id=\"b\" style=\"display:inline-block;margin:0 312px;padding:6px;overflow:auto\">"
       "longer words longer words <span style=\"display:inline-block;margin:0 -100000000px;"
       "padding:1px\"></span></span>",
       849, 414, 312, 0, 225},
      // A float positioned fixed is laid out as a fixed box: its width
      // follows the window even where the floats around it keep theirs.
      {"<div style=\"float:right\"><div style=\"float:right;margin:29px 540px\"><div id=\"b\" "
       "style=\"float:left;position:fixed;left:1px;right:59px\"></div>a</div></div>",
       957, 360, 1, 29, 897},
      // A right float of a narrower block inside a shrinking float: the
      // room right of it was counted as taken by floats, so the text after
      // the block widened the float to the window's edge, and to another
      // edge after the window changed.
      {"<div id=\"b\" style=\"float:right\"><div style=\"width:144px\"><div style=\"float:right\">"
       "a</div></div>a</div>",
       768, 735, 624, 0, 144},
      // A shrinking float inside a shrinking box stood where its width
      // before measuring put it while the box measured the lines after it:
      // a huge float beside a narrow one hid the room beside the narrow
      // one from the first layout only.
      {"<span id=\"b\" style=\"float:right\"><span style=\"display:block;width:144px\"><span "
       "style=\"display:block;width:596px\"><span style=\"float:left\">a word nowrapnowrapnowrap "
       "</span><span style=\"float:right\"><div style=\"margin:100000000px\"></div></span></span>"
       "</span>a </span>",
       768, 735, -1, -1},
      // Floats in a float in an inline-block: measured beside floats still
      // at no width, the inline-block took its widest line unwrapped, wider
      // than the window.
      {"<span id=\"b\" style=\"display:inline-block;font-size:12px\"><div style=\"float:left\">"
       "word word word word </div><div style=\"float:left\"><div style=\"float:left\">word word "
       "word word </div><div style=\"float:left\">word word word word </div><span style=\"float:"
       "left\">word word word word </span>word word word word </div></span>",
       528, 801, 0, 0, 528},
      // An inline-block measuring once more for a float that settled inside
      // it was left at that measure, which the scroller around it took for
      // content wider than itself, and kept a bar the passes after lack.
      {"<span id=\"b\" style=\"float:left;margin:40px 924px;overflow:auto\"><span style=\"display:"
       "inline-block\"><span style=\"float:right\"><span style=\"display:inline-block;width:68%\">"
       "nowrapnowrapnowrap </span></span></span><span style=\"position:fixed\"></span></span>",
       444, 366, 924, 40, 179},
      // A float that did not fit beside the line it came in moved below it
      // once the line closed; the blocks after it had been kept beside
      // where it stood, so a wide float in one of them stayed too high.
      {"<div style=\"width:16%\">a <div style=\"float:left\">longer words well-known</div></div>"
       "<div><div id=\"b\" style=\"float:left;margin:996px 548px\"></div></div>",
       774, 636, 548, 1056, 0},
      // A block heading its own floats, kept where it was, kept to itself
      // the news that a float before it had moved, so the block after it
      // kept a float placed beside that float's old place.
      {"<div style=\"float:right\">a</div><div style=\"margin:-30000px 14px;overflow:auto\"></div>"
       "<div style=\"width:464px\"><div id=\"b\" style=\"float:right\"></div></div>",
       306, 591, 296, -30000, 0},
      // Floats inside a relatively shifted block kept their lowest bottoms
      // from before the shift, so a clipping block after it missed the
      // float before them once the pass came back to that block.
      {"<div style=\"float:right;padding:6px\">a </div><div style=\"position:relative;"
       "bottom:100000000px\"><div style=\"float:left\"></div>a </div><div id=\"b\" "
       "style=\"overflow:hidden\"><div style=\"position:absolute;right:916px\"><div "
       "style=\"display:inline-block\"></div><div style=\"width:30000px\"></div></div></div>",
       666, 822, 0, 20, 644},
      // Floats inside a relatively shifted block counted for the flow after
      // it where they were shown: the text after the block stood clear of
      // them in the first layout, and beside them once a pass kept them.
      {"<span id=\"b\" style=\"float:right\"><span style=\"display:block;position:relative;"
       "top:52px;width:144px\"><span style=\"display:list-item;width:596px\"><span "
       "style=\"float:left\">a word nowrapnowrapnowrap </span><span style=\"float:right\"><div "
       "style=\"margin:100000000px\"></div></span>one two </span></span><br>one two spaced</span>",
       768, 735, 624, 0, 144},
      // An inline block whose measure took all its room was not laid out
      // again at that width, and the reach past it of the child it placed
      // while measuring went untold: the scroller around it found its bar
      // only once a later pass kept that child.
      {"<span id=\"b\" style=\"position:absolute;margin:-30000px 100000000px;overflow:auto\"><div "
       "style=\"display:inline-block\"><span style=\"display:list-item;width:116%;border:3px solid "
       "#000\"></span></div></span>",
       447, 423, 32767, -30000, 0},
      // A right float widened by its content after it was placed kept the
      // left edge it had at its old width, so a shrinking float around it
      // measured its text beside the room the float covered past its block.
      {"<div id=\"b\" style=\"float:right\"><div style=\"width:144px\"><div style=\"float:right\">"
       "<div style=\"margin:100000000px\"></div></div></div>a</div>",
       768, 735, -1, -1, 144},
      // Percentage margins of a float inside a shrinking box refer to the
      // box itself: its measure took them from the width of the last pass,
      // so each pass moved it toward another width.
      {"<div id=\"b\" style=\"float:right\">  spaced   word <div style=\"float:right;"
       "margin:492px 36%\">a</div></div>",
       444, 483, -1, -1},
      // A scrolling block left no room by its margins, inside a shrinking
      // box: taking the bar's room out of its content in the first layout
      // also took it out of its borders, so that layout was 6 px narrower
      // than every later one.
      {"<div id=\"b\" style=\"position:absolute\"><div style=\"height:21px;margin:628px;"
       "border:3px solid #000;overflow:auto\">word word</div></div>",
       261, 1005, 0, 0, 1277},
      // A shrinking box measured itself beside the scroll bar the pass
      // before had found, so its float's percentage width took another
      // base on the way back than in the first layout.
      {"<span id=\"b\" style=\"display:inline-block;height:33px;margin:17px 27px;padding:3px;"
       "overflow:auto;white-space:pre-line;font-size:13px\"><br><div style=\"display:list-item;"
       "float:left;width:58%;height:27px\"><br></div>longer words </span>",
       849, 486, 27, 17},
      // A shrinking float beside a line, placed before it measured: the
      // first layout counted it at the width it had before, every later
      // one at the width it settled on, so the box around them was a
      // float's width narrower only in its first layout.
      {"<span id=\"b\" style=\"position:absolute\"><span style=\"margin:0 -30000px\"><span "
       "style=\"float:left;margin:0 98%\">b</span>a</span></span>",
       831, 930, 0, 0},
      {"<span id=\"b\" style=\"display:inline-block\"><span style=\"margin:904px -30000px\">"
       "</span><div style=\"float:left;margin:100000000px 56%;overflow:scroll\"></div>a</span>",
       861, 801, 0, 0},
      // A scrolling block kept the bar asked for while a shrinking float
      // inside it was still measuring itself, narrow and so tall: the
      // first layout placed the float beside a bar no later one shows.
      {"<div style=\"height:560px;overflow:auto\"><br><div id=\"b\" style=\"float:right;"
       "position:relative;top:376px;margin:6px 584px;padding:7px\">  spaced   well-known "
       "well-known <span style=\"display:list-item;margin:0 840px;border:3px solid #000;"
       "overflow:scroll\"><br></span></div></div>",
       720, 474, -1579, 402, 1715},
      // The same in a shrinking scroller: it measured itself beside that
      // bar and kept it, 15 px wider than every later pass at that width.
      {"<div id=\"b\" style=\"position:absolute;left:62%;height:88%;overflow:auto\"><div "
       "style=\"float:right;margin:8% 84%\"><div style=\"height:408px\"></div>x y "
       "well-known</div></div>",
       777, 477, 481, 0, 52},
      // A shrinking scroller whose content grew taller only after it had
      // measured itself, as a percentage margin inside took the width its
      // float settled on: the first layout kept the width found without
      // the bar. Its padding box has nothing across: it holds no bar at
      // all (chromium: 0 wide).
      {"<span id=\"b\" style=\"float:right;height:688px;overflow:auto\"><div style=\"float:right;"
       "margin:5px -30000px\"><div style=\"display:inline-block;margin:94% 664px\"></div></div>"
       "</span>",
       984, 975, 984, 0, 0},
      // A scrolling block inside a shrinking float kept the bar of the
      // last room while the float measured a new one: its float's
      // percentage width took the room less the bar, where the first
      // layout measured without it, so the way back was 5 px narrower.
      {"<span id=\"b\" style=\"float:left\"><div style=\"height:868px;overflow:auto\"><span "
       "style=\"float:right;width:36%\"><div style=\"height:100000000px\"></div></span>x y "
       "</div></span>",
       957, 786, 0, 0, 382},
      {"<div style=\"float:right\"><div style=\"height:23px;overflow:auto\"><span "
       "style=\"float:right;width:22%;height:51px\"></span>one two </div></div><div id=\"b\" "
       "style=\"padding:4px;overflow:hidden\"></div>",
       774, 438, 0, 0, 525},
      // A shrinking fixed scroller whose height the window sets: the bar
      // found at one window stayed at another where the content fits, and
      // the box kept the width it measured without a bar where it needs one.
      {"<span style=\"white-space:nowrap\"><span style=\"position:fixed;top:18%;"
       "right:100000000px;bottom:29px;margin:30% 12px;overflow:auto\"><div id=\"b\"></div>longer "
       "words "
       "x y \u65E5\u672C\u8A9E </span></span>",
       639, 873, -32128, 299, 166},
      // A shrinking float whose inline-block takes a percentage of it,
      // kept inside a shrinking float measuring a new room: it reported
      // the widths of its settled lines, wider than those it measured, so
      // the box around it took the whole room on the way back.
      {"<span id=\"b\" style=\"float:right;margin:880px 15px;font-size:13px\">\u65E5\u672C\u8A9E "
       "<div style=\"float:left;margin:24px 110%;padding:4px;border:4px solid #000\">one two "
       "<span style=\"display:inline-block;width:106%;padding:3px\"></span></div>a well-known "
       "</span>  spaced   <div></div>",
       246, 396, 117, 880, 114},
      // Absolute boxes anchored to the bottom of a containing block laid
      // out again, inside a subtree kept as it was: they kept the place
      // the block's height of the last pass gave them (while measuring,
      // the float's percentage margins took the room; the huge margin
      // before the scroller).
      {"<div style=\"position:fixed\"><span style=\"float:left;margin:114% 70%\"><div "
       "style=\"right:32%\"><div id=\"b\" style=\"position:absolute;bottom:64%\"></div></div>"
       "</span></div>",
       438, 480, 0, 0, 0},
      {"<span style=\"position:absolute\">well-known <span style=\"float:left;border:3px solid "
       "#000;overflow:hidden\"><span style=\"margin:30000px 30000px\"></span></span><div></div>"
       "<div style=\"overflow:scroll\"><span id=\"b\" style=\"position:absolute;"
       "bottom:30000px;width:42px\"></span></div></span>",
       918, 729, -1, -1, 42},
      // A fixed box against the right that sizes to fit, kept in a later
      // pass: placed at the width it had before its content was in.
      {"<span id=\"b\" style=\"position:fixed;right:100%\"><span style=\"padding:2px\"></span>"
       "</span><span style=\"position:absolute\"></span>",
       444, 357, -1, -1},
      // A shrinking box narrower than its narrowest content, its lines
      // pulled back by a huge negative margin: as wide as a new room, it
      // was kept as it was, though its words wrap otherwise there.
      {"<div id=\"b\" style=\"position:fixed;margin:264px 388px\">\u65E5\u672C\u8A9E <span "
       "style=\"margin:28px -30000px\"></span></div>",
       705, 993, 388, 264},
      // A shrinking float wider than its widest line, as a percentage width
      // inside took part of its room: found in the other window as wide as
      // this one, it was kept there, where a first layout measures less.
      {"<div id=\"b\" style=\"float:right\"><div style=\"float:left;width:70%\">one two x y </div>"
       "well-known \u65E5\u672C\u8A9E </div>",
       498, 534, 25, 0, 473},
      // A fixed scroller left no room, widened by the bar its content
      // asks for: it weighed a horizontal bar against its width with the
      // vertical bar inside, dropped both and found them again, so each
      // pass undid the last and the layout ended where the passes ran out.
      {"<div id=\"b\" style=\"position:fixed;top:48%;bottom:44px;margin:16% 92%;overflow:auto\">"
       "<div style=\"width:122%;height:52%\">one two </div></div>",
       864, 744, 794, 426, 45},
      // A fixed scroller left no room in either window, kept as it fitted
      // there: its height changed and asked for a bar, but only a box that
      // had measured in this room measured again, so it showed the bar
      // without widening by it as its first layout did. With nothing
      // across it holds no bar in either (chromium: 0 wide).
      {"<div id=\"b\" style=\"position:fixed;top:34%;bottom:32px;margin:42% 60%;overflow:auto\">"
       "<br></div>",
       993, 264, 595, 621, 0},
      // The same scroller sized to fit, its height back where its bar was
      // found: it dropped its measure for the next pass to take again,
      // but nothing marked the kept box, so it stayed as wide as in the
      // window between, without the bar.
      {"<div id=\"b\" style=\"position:fixed;top:48%;bottom:44px;margin:16% 92%;overflow:auto\">"
       "<div style=\"width:61px;height:0\">a</div></div>",
       864, 744, 794, 426, 76},
      // A shrinking float placed beside a line at the width it had before
      // measuring grew past the room the line left it, or past the float
      // beside it: the float around it measured it there, where a pass
      // that knows its width puts it below.
      {"<div id=\"b\" style=\"display:inline-block;white-space:nowrap;font-size:12px\"><span "
       "style=\"float:right;margin:1px;padding:1px;border:4px solid #000\">well-known <span "
       "style=\"float:left;margin:102% 45px;padding:2px;border:3px solid #000;overflow:scroll\">"
       "<div style=\"float:left\">\u65E5\u672C\u8A9E </div>well-known a x\ty </span></span></div>",
       249, 759, 0, 0, 249},
      {"<div style=\"white-space:nowrap;font-size:12px\"><span id=\"b\" style=\"float:right;"
       "margin:1px;padding:1px;border:4px solid #000\">well-known <span style=\"float:right\">a word "
       "</span>well-known <span style=\"float:left;margin:102% 45px;padding:2px;border:3px solid "
       "#000;overflow:scroll\"><div style=\"float:left\">\u65E5\u672C\u8A9E </div>well-known a x\ty "
       "</span></span></div>",
       249, 759, 1, 1, 247},
      // A right float placed at no width beside a scrolling float, in a
      // shrinking box: grown past the room the scroller left it, it was
      // counted beside the scroller, where chromium puts it below.
      {"<div style=\"width:16%\"><div id=\"b\" style=\"display:inline-block;white-space:pre\"><div "
       "style=\"float:right;overflow:scroll\"></div><div style=\"float:right;font-size:12px\">"
       "well-known well-known </div></div></div>",
       888, 282, 0, 0, 142},
      // Neither a float that outgrows its place inside a box out of the
      // flow nor one placed where a relative offset does not show it
      // makes the boxes around measure again: a first layout that did
      // kept widths the passes after it did not.
      {"<div style=\"float:left\"><span style=\"position:fixed;width:348px\">x\ty <span "
       "style=\"float:right;border:3px solid #000\"><div style=\"margin:168px 404px\"></div></span>"
       "</span>x\ty <span style=\"float:left\">\u65E5\u672C\u8A9E </span></div><span id=\"b\" "
       "style=\"float:left\"></span>",
       483, 807, -1, -1},
      {"<span style=\"position:absolute\">x\ty <div style=\"float:left\">word longer words </div>"
       "<div id=\"b\"><div style=\"float:right;margin:98% 102%\"></div><div style=\"float:right;"
       "position:relative;bottom:684px;margin:116% -30000px\">a a </div></div></span>",
       471, 360, -1, -1},
      // An inline-block kept at the width it settled on inside an absolute
      // box measuring a new room: a percentage width inside took that
      // width and reached past it, and the kept box reported that reach,
      // where its measure had found its own width.
      {"<span id=\"b\" style=\"position:absolute\"><div style=\"display:inline-block;margin:35px "
       "102%\">word <span style=\"display:inline-block;width:126%\"></span></div></span>",
       747, 855, 0, 0, 40},
      // Shrinking scrollers wider than their room, as wide as content that
      // does not wrap there, whose bar came only after they measured: the
      // bar stands beside that content and goes when a later window does
      // not need it. The first was laid out without it after the round
      // trip, the second kept the width it had without it in the other
      // window, where a fresh layout has the bar.
      {"<span id=\"b\" style=\"position:fixed;top:44px;right:13px;bottom:28%;margin:6% 80px;"
       "overflow:auto\"><br><span style=\"float:right;margin:86% 880px;overflow:hidden\">word "
       "nowrapnowrapnowrap nowrapnowrapnowrap \u65E5\u672C\u8A9E </span></span>",
       309, 762, -1, -1},
      {"<div id=\"b\" style=\"position:absolute;top:25px;bottom:392px;margin:10% 952px;"
       "overflow:auto\">  spaced   </div>",
       378, 924, -1, -1},
      // A clipping block beside a float with percentage margins, kept while
      // the scrolling inline-block around them measured a new room: it
      // reported its width with the float's room beside it, where its
      // layout had reported before its band was known, so the way back
      // took the whole window.
      {"<span id=\"b\" style=\"display:inline-block;overflow:scroll\"><span style=\"float:right;"
       "margin:54% 30%\">well-known </span><div style=\"margin:4px 304px;overflow:auto\"></div>"
       "</span>",
       993, 591, 0, 0, 623},
      // An empty block wider than the field holds, its margins a
      // percentage collapsing through it: kept in a new window, it also
      // kept the bottom margin its last window gave it.
      {"<div style=\"margin:34% -20000px\"></div><div id=\"b\"></div>", 633, 477, 0, 215, 633},
      // A scroller whose margins leave its content no room, its height
      // left by its sides: kept at the width it had where its line fit, it
      // showed the bar a lower window needs without standing beside it.
      {"<div id=\"b\" style=\"position:absolute;top:28px;bottom:45px;margin:44% 30000px;"
       "overflow:auto\"><br></div>",
       276, 696, 30000, 149, 0},
      {"<div id=\"b\" style=\"position:absolute;top:28px;bottom:45px;margin:44% 30000px;"
       "border:2px solid #000;overflow:auto\"><br></div>",
       315, 576, 30000, 166, 4},
      // A right float shifted by a relative offset, in a shrinking box
      // with a room far wider than its content: the reach of the float past
      // the band took the shift, so the box widened by the offset (by a
      // share of another window for a percentage) where it sizes to its word.
      {"<div id=\"b\" style=\"position:absolute;margin:0 -30000px\"><div style=\"float:right;"
       "position:relative;left:10px;height:14px\"></div>word </div>",
       399, 597, -1, -1, 40},
      {"<div id=\"b\" style=\"position:absolute;margin:0 -30000px\"><div style=\"float:right;"
       "position:relative;left:90%;height:14px\"></div>word </div>",
       399, 597, -1, -1, 40},
      // Blocks moved down by clearance, their top margins a percentage: laid
      // out a margin above where clearance puts them, the float inside met
      // the float before at that place, and the line beside the wide float
      // went below it; kept in a new window, both stayed at the old offset.
      {"<div style=\"float:left;height:20px\"></div><div style=\"clear:both;margin:42% 0;width:0\">"
       "<div style=\"float:left\"></div></div><div id=\"b\" style=\"float:left\"></div>",
       348, 633, 0, 20, 0},
      {"<div style=\"float:left;height:248px\"></div><div style=\"clear:both;margin:34% "
       "-100000000px\">word </div><div id=\"b\"></div>",
       633, 477, 0, 483, 633},
      // A shrinking scroller whose settled width is all of a narrower
      // window's room: kept as it was there, it kept the width a
      // percentage inside took of the wider room it measured in.
      {"<span style=\"float:right;margin:-100000000px 28%;padding:6px;overflow:scroll\"><div "
       "id=\"b\" style=\"display:inline-block;width:74%\"></div></span>",
       654, 498, 450, -32747, 0},
      // A percentage width in a fixed box tells that box alone, not the
      // floats around it, that its measure followed the room.
      {"<div style=\"float:left\"><span style=\"float:left\"><span style=\"position:fixed;"
       "margin:118% 122%\"><div style=\"width:82%\"></div></span><div style=\"display:"
       "inline-block\"><div style=\"float:left;margin:312px 10%\"></div>word   spaced   word "
       "</div><span id=\"b\" style=\"display:inline-block\"></span></span></div>",
       951, 258, 213, 15, 0},
      // A left float widened past the right float beside it once its
      // content was in, in an inline block measuring a room narrower than
      // both: a first layout counted it beside that float and took both
      // widths, where it stands below it.
      {"<div id=\"b\" style=\"display:inline-block\"><span style=\"float:right;padding:4px\">"
       "</span><span style=\"float:left\"><div style=\"margin:8px 424px;padding:4px\"><span "
       "style=\"white-space:pre;font-size:12px\">a </span></div></span></div><div></div>",
       585, 867, 0, 0, 867},
      // An absolute box whose containing block is the window gave the
      // shrinking scroller around it bars through the float holding it:
      // at 978 a horizontal one, whose height asked for the vertical bar
      // that a box kept as it was carried back to 438.
      {"<span style=\"float:left;height:47px;margin:-100000000px -30000px;overflow:auto\"><div "
       "id=\"b\" style=\"float:left;width:16%\"><span style=\"position:absolute;right:53px;"
       "margin:54px 78%\"></span></div><br>a \u65E5\u672C\u8A9E </span>",
       438, 978, -1, -1, 7},
      // A float told the inline-block around it where it reached before
      // the inline-block had measured itself: the reach past its right
      // edge, taken against no width, gave the scroller around them a bar
      // in the first layout only.
      {"<div id=\"b\" style=\"display:inline-block;margin:0 30000px;overflow:auto\"><div "
       "style=\"display:inline-block\"><div style=\"float:right;width:14%\">nowrapnowrapnowrap "
       "</div></div></div>",
       609, 264, 30000, 0, 179},
      // A float in an inline block that measures itself told the block how
      // far it reached while the block was still narrow: once widened, the
      // block still counted that reach past its edge, and the scroller
      // around it showed a bar the passes after did not.
      {"<div style=\"width:48px\"><span id=\"b\" style=\"float:left;overflow:auto\"><span "
       "style=\"display:inline-block\"><div style=\"overflow:scroll\"><span style=\"position:"
       "fixed\"></span><span style=\"float:left;width:100000000px\"></span></div><div style=\""
       "float:right;margin:28px 62%\"></div></span></span></div>",
       303, 942, 0, 0, 8191},
      // The same in a scrolling block of set width, words beside the float.
      {"<span style=\"float:right;margin:12% 39px\"></span><span style=\"margin:30000px 30000px\">"
       "</span><div id=\"b\" style=\"width:76px;overflow:auto\"><div style=\"display:"
       "inline-block\">longer words <div style=\"float:left;width:15px\"></div></div></div>",
       438, 402, -1, -1, 76},
      // An absolute box that took all its room was kept at that width with
      // the reach its float had while the box measured at no width: the
      // scroller showed a bar in a first layout for content that fits it.
      {"<div id=\"b\" style=\"overflow:auto\"><div style=\"float:left\"><span style=\"position:absolute;"
       "left:100px\"><div style=\"float:right;width:300px;height:5px\"></div></span></div></div><div>word</div>",
       400, 600, 0, 0, 400},
      // An inline block taller than a line's 16-bit fields wrapped to a
      // height of the other sign once the float in it took a percentage of
      // its full width: the scroller kept the bar it found while the block
      // was narrower and still fitted, and a new window dropped it.
      {"<div id=\"b\" style=\"float:left;height:804px;overflow:auto\"><div style=\"width:572px\">"
       "<div style=\"display:inline-block\"><span style=\"float:left;margin:86% 100000000px\"></span>"
       "</div></div></div>",
       501, 945, 0, 0, 587},
      // An inline block taller than a line's 16-bit fields, once its list
      // item's percentage margin took the inner block's full width: its
      // ascent and descent, each at the limit, added up past the height of
      // an open band, so it went below the words it fits beside, and the
      // float's width hung on whether a pass before had seen it short.
      {"<span id=\"b\" style=\"float:left\">  spaced   <div style=\"display:inline-block;width:11px;"
       "border:4px solid #000\"><span style=\"display:inline-block\"><span style=\"display:list-item;"
       "margin:108% 100000000px\"></span></span></div></span>",
       468, 510, 0, 0, 81},
      // An absolute box far wider than the window, in a scrolling float in
      // an inline block: the scroller around them showed a horizontal bar
      // in the first layout only (70 px high, 55 after the way back).
      {"<div id=\"b\" style=\"width:196px;overflow:auto\"><div style=\"display:inline-block\">  "
       "spaced   nowrapnowrapnowrap <span style=\"float:right;width:50px;overflow:scroll\"><span "
       "style=\"position:absolute;width:100000000px\"></span></span></div></div>",
       906, 894, 0, 0, 196},
      // A scrolling float inside a fixed box that is the containing block
      // of an absolute box in the float: the float showed a bar for it in
      // the first layout only.
      {"<span style=\"position:fixed;height:100000000px\"><span id=\"b\" style=\"float:left;"
       "margin:2px 100000000px;overflow:auto\"><div style=\"float:right\"><div style=\""
       "position:absolute;right:40%;width:23px\"></div><span style=\"left:56%\"></span></div>"
       "</span></span>",
       576, 405, 32767, 2, 0},
      // A shrinking scroller measured while an inline block inside it was
      // still measuring itself, its float's percentage margins taken of
      // the room and so tall: the scroller kept the bar that height asked
      // for, and its width beside it, in the first layout only.
      {"<div id=\"b\" style=\"float:left;height:804px;overflow:auto\"><div style=\"width:572px\">"
       "<div style=\"display:inline-block\"><span style=\"float:left;margin:86% 44px\"></span></div>"
       "</div></div>",
       864, 744, 0, 0, 572},
      // The same scroller around a float whose percentage margins take the
      // scroller's own width: its measure asks for a bar only as the margins
      // took the whole room; beside the word they fit, and the scroller
      // drops the bar (chromium shows none).
      {"<span style=\"float:right;height:688px;overflow:auto\"><div id=\"b\" style=\"float:right;"
       "margin:84% 84%\">word <div style=\"display:inline-block\"></div></div></span>",
       984, 975, 911, 33, 40},
      // A relative scroller narrower than the absolute box it holds at 501
      // has a horizontal bar, whose height asks for the vertical one.
      {"<div style=\"position:relative;overflow:auto;width:50%;height:30px\"><div id=\"b\">word</div>"
       "<div style=\"position:absolute;left:300px;top:0;width:50px;height:10px\"></div></div>",
       501, 801, 0, 0, 235},
      // A float that outgrew a narrow room by a percentage width inside
      // kept that width in a room as wide as it: the percentage took the
      // narrow room, and a first layout there measures it in the new one.
      {"<span style=\"float:left\"><div id=\"b\" style=\"display:inline-block;width:26%;"
       "margin:-100000000px 404px;padding:7px;border:2px solid #000\"></div></span>",
       402, 930, 404, -3, 232},
      // A float overflowing a block of set width in a fixed box, below the
      // block's first line: the box measured it beside its own last line
      // in every pass after the first (169 px at the way back).
      {"<span id=\"b\" style=\"position:fixed\"><div style=\"width:24px;height:49px\">a <div "
       "style=\"float:left\">longer words </div></div>x\ty well-known </span>",
       528, 801, 0, 0, 118},
      // A shrinking float placed at no width beside a line, then widened,
      // was left out of the measure of the shrinking box around it: the
      // box kept only the line's width (199 px, 284 with the float) in a
      // relayout, where no other float asked for a second measure.
      {"<div style=\"float:left\"><div style=\"width:80px;margin:908px 0px\"><div style=\"float:left\">"
       "word word word word </div><div style=\"float:left\">word word word word </div></div>longer "
       "words well-known <div style=\"float:left\">a a a word </div></div><span style=\"float:left\">"
       "<div id=\"b\"></div></span>",
       633, 477, 284, 0, 0},
      // A float widened beside a line an inline block still laid out while
      // measuring: the line kept the room the float grew into, and the
      // block measured the line's words and the float side by side past
      // its room (409 px in a room of 369) in the first layout only.
      {"<div id=\"b\" style=\"display:inline-block;font-size:12px\">a <span style=\"margin:24px 36px;"
       "padding:2px\">word <div style=\"float:right;margin:48px 37px;padding:8px;border:1px solid "
       "#000;font-size:13px\">longer words </div>word </span>longer words </div>",
       369, 285, 0, 0, 369},
      // A shrinking float after words, in an inline block: placed before it
      // had measured its width, the line left it out of the box's measure,
      // and only a pass that knew the float's width from before counted it
      // (175 px in every pass after the first).
      {"<span id=\"b\" style=\"display:inline-block\">well-known <div style=\"float:left\">word "
       "word word word </div><div style=\"width:80px\"><div style=\"float:left\">word word word "
       "word </div><div style=\"float:left\">word word word word </div></div></span>",
       846, 798, 0, 0, 265},
      // An inline block laid out on a line beside a float, then moved to
      // the next line, told the shrinking box its width beside that float
      // too: only a first layout, which lays the block out, was 15 px wider.
      {"<div id=\"b\" style=\"position:fixed;left:219px\"><span style=\"float:right;width:74%;"
       "padding:8px\"></span>a <div style=\"display:inline-block;margin-left:118%;padding:8px\">x"
       "</div></div>",
       399, 633, 219, 0, 159},
      // A shrinking float placed beside a line before it measured stood
      // at no width and was not counted: the box around took the line
      // alone (90 px) in every pass that measured it again.
      {"<div id=\"b\" style=\"float:left\">well-known<div style=\"float:left\">a</div><div "
       "style=\"width:1px\"><div style=\"float:left;width:1px;height:20px\"></div><div "
       "style=\"float:left\">word</div></div></div>",
       906, 864, 0, 0, 100},
      // An inline block that fits beside no float reported its width
      // with the floats beside the line it was tried on: the box around
      // it grew past its room (251 px in 249) in the first layout only.
      {"<div id=\"b\" style=\"float:left\"><div style=\"float:left\">longer words well-known</div>"
       "a <div style=\"display:inline-block;margin:24% 122%\">well-known</div></div>",
       249, 759, 0, 0, 249},
      // A float shifted far by its relative offset, with margins as far
      // the other way: its outer edge, kept from where it is shown, ran
      // past what the edge could hold and narrowed the line beside the
      // other float, so the word wrapped below it in the first layout.
      {"<div id=\"b\" style=\"display:inline-block\"><div style=\"float:right;position:relative;"
       "left:-40000px;margin:0 -40000px;padding:5px;height:16px\"><div style=\"margin:0 30000px\">"
       "</div></div><div style=\"float:left;width:352px;height:20px\"></div>a</div>",
       831, 555, 0, 0, 362},
      // A scroller of its own width kept the bar it found at another width
      // where its content needs the bar only beside it: the text no longer
      // fitted beside the float in the room the bar left, so the bar
      // stayed (the float at 172 on the way back).
      {"<span style=\"position:fixed;width:24%;height:58px;overflow:auto\"><span id=\"b\" "
       "style=\"float:right;width:13px;height:47px\"></span>nowrapnowrapnowrap </span>",
       837, 735, 187, 0, 13},
      {"<div style=\"height:58px;margin-right:637px;overflow:auto\"><div id=\"b\" "
       "style=\"float:right;width:13px;height:47px\"></div>nowrapnowrapnowrap </div>",
       837, 735, 187, 0, 13},
      // A shrinking scroller whose absolute box, placed left of it, reached
      // into it in one pass of its measure took the bar that reach asked
      // for from the start of its next measure in that room, though the
      // pass that told the reach at the settled width asked for none: back
      // at the first width it was 35 px wide (chromium: 20).
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\"><div "
       "style=\"width:20px\"><div style=\"position:absolute;right:53px\"><div style=\"float:left\">"
       "nowrapnowrapnowrap <div style=\"float:right\">word a </div><span style=\"display:list-item;"
       "width:52%;height:28px\"></span></div></div></div></div>",
       768, 735, 748, 0, 20},
      // A float in a block that then moved up by its negative margin went
      // up with it, above the top of the float before it; a later float
      // as high was placed beside that float only when it already knew
      // its height, from the pass before.
      {"<span style=\"float:right;width:2%\"></span>words <div style=\"margin:-100px 52px\"><span "
       "style=\"float:left;width:45px\"></span></div><div id=\"b\" style=\"float:right;width:9px;"
       "height:300px\"></div>",
       732, 504, 723, 0, 9},
      // So did one that takes no height in a block with words of its own.
      {"<span style=\"float:right;width:2%\"></span>words <div style=\"margin:-100px 52px\"><span "
       "style=\"float:left;width:45px\"></span>a </div><div id=\"b\" style=\"float:right;width:9px;"
       "height:300px\"></div>",
       732, 504, 723, 0, 9},
      // A shrinking scroller measuring in a room narrower than its
      // narrowest content weighed a horizontal bar against the room: the
      // box is as wide as that content, which does not overflow it, but
      // the bar's height asked for the vertical one (813 px on the way back).
      {"<div style=\"float:left\">longer words longer words <span id=\"b\" style=\"float:left;"
       "height:49px;border:3px solid #000;overflow:auto\">x y <span style=\"float:left;"
       "width:792px\"><span style=\"display:inline-block\"></span></span></span></div>",
       738, 423, 0, 20, 798},
      // Percentage inline blocks in shrinking boxes inside shrinking boxes
      // took their part of the room each box measured in, and that room was
      // the width the box around had in the pass before: each relayout took
      // the percentage of one level more (164, 36, then 7 px at 747).
      {"<span style=\"float:left\"><div id=\"b\" style=\"float:left\"><span style=\"display:"
       "inline-block\"><span style=\"display:inline-block;width:22%\"></span></span><div style="
       "\"width:0\"><span style=\"display:inline-block;width:126%\"></span></div></div></span>",
       747, 855, 0, 0, 0},
      // An inline block as wide as the room it measured in kept the lines
      // it laid out there, where a percentage inline block inside waited
      // for its width: only the first layout left that box at no width.
      // (Chromium widens the box to the words inside: no width is checked.)
      {"<div style=\"display:list-item;position:fixed;left:28px;top:22px;margin:52% 304px;"
       "padding:1px;overflow:scroll;font-size:13px\"><div style=\"display:inline-block;margin:"
       "200px 832px;padding:1px;border:3px solid #000;overflow:scroll\"><span id=\"b\" style=\""
       "display:inline-block;width:58%;height:47px;margin:45px 26px;padding:6px;overflow:scroll;"
       "white-space:pre-wrap;font-size:12px\">nowrapnowrapnowrap </span><br>longer words </div>"
       "<br></div>",
       579, 465, 1195, 573, -1},
      // A float after one that waits below the line took its band beside
      // that one where it still stood on the line: the line measured that
      // float's width too, and the shrinking box around grew past its room
      // (260 px in 240; 1605 in 846, where a relayout gave 846).
      {"<div id=\"b\" style=\"float:left\">well-known <div style=\"float:left\"><span "
       "style=\"display:inline-block;width:170px;height:20px\"></span></div><div "
       "style=\"float:left\"></div></div>",
       240, 600, 0, 0, 240},
      {"<div id=\"b\" style=\"float:left;\">word word aword word word wordword word word "
       "wordwell-known a\u65E5\u672C\u8A9E longer words longer words<div style=\"float:left;\">word "
       "word word word word word word word word word word word word word word word word word</div>"
       "<div style=\"float:left;\"></div></div>",
       846, 798, 0, 0, 846},
      // Words that cannot wrap reached a space further right each: the
      // scroller's content outgrew it across, and the first layout, where
      // the float had no bar yet, took a horizontal bar and then the
      // vertical one under its height (the float at -15).
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;height:40px;"
       "overflow:auto;white-space:nowrap\"><span style=\"position:fixed;left:104%;"
       "right:100000000px;border:2px solid #000\"><span style=\"display:list-item\"><div "
       "style=\"width:114%\"></div></span></span><br>x\ty </span></div>",
       246, 270, 0, 0, 23},
      // An absolute box styled while its relative inline block still
      // measured took its percentages of the whole room; kept in the next
      // pass it reported that reach (526 px) to the scroller around, which
      // kept a bar the box no longer asked for. Chromium shows none.
      {"<span id=\"b\" style=\"display:inline-block;height:20px;overflow:auto\"><div "
       "style=\"display:inline-block;position:relative\"><div style=\"position:absolute;"
       "left:50%;margin:68px 52%\"></div></div></span>",
       516, 714, 0, 0, 0},
      // A positioned box of no size past the side of a scrolling float gave
      // it a bar in the first layout only: the fixed box before it left the
      // relayouts without the box's reach.
      {"<span id=\"b\" style=\"float:left;overflow:auto\"><span style=\"display:list-item;"
       "position:relative;width:28px\"><span style=\"position:fixed;width:0px\"></span><div "
       "style=\"position:absolute;left:62px\"></div></span></span>",
       768, 735, 0, 0, 28},
      // An absolute box of auto width in an inline block holding nothing
      // else laid its content out first in the room that block left it,
      // none: the right float inside stood at -792 px. That reach gave the
      // scroller around a horizontal bar and, under its height, the
      // vertical one, in a first layout only (15 px; chromium: none).
      {"<span id=\"b\" style=\"display:inline-block;height:20px;overflow:auto\"><div "
       "style=\"display:inline-block;position:relative\"><div style=\"position:absolute\"><div "
       "style=\"float:left\"><span style=\"float:right;width:792px\"></span>nowrap</div></div>"
       "</div></span>",
       846, 798, 0, 0, 0},
      // A percentage inline block waited at no width while the fixed box
      // around measured; settled on all its room, the box left the float
      // between at its width, so the pass at that width kept the float's
      // lines and the block at none on the way back (47 px at first,
      // where the fixed span made that pass lay the float out again).
      {"<div style=\"position:fixed;left:132px\">\u65E5\u672C\u8A9E <div style=\"float:right;"
       "width:94%;padding:3px;border:3px solid #000\"><span style=\"position:fixed;"
       "margin:-100000000px\"></span><span id=\"b\" style=\"display:inline-block;width:122%\">"
       "</span></div></div>",
       828, 843, 129, 41, 47},
      // A float in a block that then went up by its negative margin stayed
      // above the float and the line before it: a block of no lines beside
      // it kept it from being placed again. The later float followed it
      // up and met the first float, of no height, only in a relayout,
      // knowing its own height then.
      {"<span style=\"float:right;width:14px\"></span>words <div style=\"margin:-100px 52px\">"
       "<span style=\"float:left;width:45px;height:4px\"></span><div style=\"padding:4px\"></div>"
       "</div><div id=\"b\" style=\"float:right;width:9px\"><div style=\"height:300px\"></div></div>",
       732, 504, 723, 0, 9},
      // A float with percentage margins in a scrolling float of no width,
      // inside a shrinking float: the scroller's measure took the margins of
      // the whole room and asked for a bar. The first layout dropped it
      // without narrowing, so the margins took the bar's 15 px (3,12); the
      // way back kept it and gave them nothing.
      {"<div style=\"float:left\"><div style=\"float:left;height:43px;overflow:auto\"><div "
       "id=\"b\" style=\"float:right;margin:84% 84%\"></div></div></div>",
       528, 696, 0, 0, 0},
      // The same in right floats: 972,12 in the first layout, 969,0 back.
      // The outer float still keeps the bar's width (chromium's is 0), so
      // only the round trip is asked here.
      {"<span style=\"float:right\"><div style=\"float:right;height:688px;overflow:auto\"><div "
       "id=\"b\" style=\"float:right;margin:84% 84%\"></div></div></span>",
       984, 975, -1, -1, 0},
      // A right float wider than its room kept what its lines reached past
      // its narrower measuring width: the scroller around, left no room by
      // its margins, took that for content to scroll to and kept a bar in
      // the first layout only (15 px, the inline block 15 px wider).
      {"<span style=\"display:inline-block\"><div id=\"b\" style=\"height:48px;margin:0 640px;"
       "overflow:auto\"><span style=\"float:right\">longer words </span></div></span>",
       498, 609, 640, 0, 0},
      // The same scroller, its float settling over more passes: laid out a
      // word a line while it measured, it asked for a bar the inline block
      // measured the scroller beside, and the pass after took that bar for
      // found though the float still settled (15 px, in the first layout
      // only). Settled two lines high, it needs no bar.
      {"<span style=\"display:inline-block\"><div id=\"b\" style=\"height:48px;margin:0 640px;"
       "overflow:auto\"><span style=\"float:right\">nowrapnowrap a b </span></div></span>",
       498, 609, 640, 0, 0},
      // Three lines high once settled, the float keeps the bar, and the
      // inline block its width beside it.
      {"<span style=\"display:inline-block\"><div id=\"b\" style=\"height:48px;margin:0 640px;"
       "overflow:auto\"><span style=\"float:right\">nowrapnowrap a b c d e f g h i j k l m n o p "
       "</span></div></span>",
       498, 609, 640, 0, 15},
      // A scrolling float needs its bar only at the width it settles on,
      // where a margin inside takes its percentage of that width: the fixed
      // box around had measured the float without the bar, and only a
      // relayout measured it with the bar (1008 px first, 1023 after).
      {"<div id=\"b\" style=\"position:fixed;height:108%\"><div style=\"float:right;height:96%;"
       "margin:112% 110%;overflow:auto\"><span style=\"display:inline-block;width:896px;"
       "margin:102% 56px\"></span></div></div>",
       465, 579, 0, 0, 1023},
      // A float held below a shrinking float's line by a right float that
      // cleared the float beside the line was counted after the line's
      // words whenever it measured from no width (850 px after a relayout,
      // in 798 and back in 846), and the right float, its top at the
      // line's bottom, narrowed the line the box measured (675 px first).
      {"<div id=\"b\" style=\"float:left;\"><div style=\"float:left;\">nowrapnowrapnowrap "
       "nowrapnowrapnowrap a longer words </div><span style=\"float:right;clear:both;width:13px;\">"
       "a <div style=\"float:left;\">word </div></span>word word word word <div style=\"float:"
       "left;\">word word word word </div></div>",
       846, 798, 0, 0, 662},
      // A float held below a shrinking float's line by an earlier float's
      // top, wider than the rest of the line, waited below the line when it
      // was placed at its width (a second measure at the same room) and
      // went uncounted; placed at no width, it counted (178 px first, 202
      // after a relayout; chromium 201).
      {"<div id=\"b\" style=\"float:left\"><div style=\"width:80px\"><div style=\"float:left;"
       "width:80px;height:40px\"></div><div style=\"float:left;width:80px;height:40px\"></div>"
       "</div><span>longer words </span><div style=\"float:left\"><span>a a a word</span></div>"
       "<span style=\"float:right;width:13px\">a <div style=\"float:left\">word </div></span>"
       "</div>",
       250, 600, 0, 0, 202},
      // The absolute box held its reach back while the shrinking scroller
      // measured, and the bar that reach asks for came only in the pass
      // after, once the scroller had its width without it: 20 px wide in
      // a first layout, 35 in every relayout (chromium: 35).
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\"><div "
       "style=\"width:20px\"><div style=\"position:absolute;right:8px;top:100px;height:8px;"
       "width:8px\"></div></div></div>",
       600, 700, 565, 0, 35},
      {"<div id=\"b\" style=\"float:left;position:relative;height:40px;overflow:auto\"><div "
       "style=\"width:30px\"><div style=\"position:absolute;left:8px;top:100px;height:8px;"
       "width:8px\"></div></div></div>",
       600, 700, 0, 0, 45},
      // Placed against the right of a scroller narrower than itself, the
      // box lies wholly left of it, where no scrolling reaches: its bottom
      // still gave the scroller a bar in relayouts (chromium: none), the
      // second time through a block whose width was clamped, the third
      // through a float's bounds while the scroller measured.
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\"><div "
       "style=\"width:1px\"><div style=\"position:absolute;right:8px;top:100px;height:8px;"
       "width:8px\"></div></div></div>",
       600, 700, 599, 0, 1},
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\"><div "
       "style=\"margin:0 -40000px\"><div style=\"position:absolute;right:8px;top:100px;"
       "height:8px;width:8px\"></div></div></div>",
       600, 700, 600, 0, 0},
      {"<span id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\">x\ty "
       "<div style=\"float:left;margin:-30000px -100000000px\"><div style=\"position:absolute;"
       "right:8px;width:90%;height:56%;margin:100000000px 86%;border:4px solid #000;"
       "overflow:auto\"><br>a </div></div></span>",
       246, 270, 223, 0, 23},
      // A block of set width at the top of a block the line before moved
      // past a float kept its place in that block, and so its lines, laid
      // out below the float or beside it at the other width.
      {"<div style=\"float:left;width:480px;height:804px\"></div>words<div><div id=\"b\" "
       "style=\"width:480px\">a</div></div>",
       500, 700, 0, 824, 480},
      // A scrolling float that took all its room measured while the
      // scrollers inside showed no bars yet; their bars came later and
      // widened its content past it, but it kept the room (474 px, its
      // content 482 px) where a relayout gave it its content's width, as
      // chromium does.
      {"<div style=\"height:51px;margin:51px;padding:6px;border:2px solid #000;"
       "overflow:auto\"><div style=\"height:51px;margin:51px;padding:6px;border:2px solid #000;"
       "overflow:auto\"><div style=\"height:51px;margin:51px;padding:6px;border:2px solid #000;"
       "overflow:auto\"><div id=\"b\" style=\"float:left;height:51px;margin:51px;"
       "padding:6px;border:2px solid #000;overflow:auto\"><div style=\"float:left;"
       "height:51px;margin:51px;padding:6px;border:2px solid #000;overflow:auto\">"
       "<div style=\"float:left;height:51px;margin:51px;padding:6px;border:2px solid #000;"
       "overflow:auto\"><div style=\"float:left;height:51px;margin:51px;padding:6px;"
       "border:2px solid #000;overflow:auto\">longer words well-known</div></div>"
       "</div></div></div></div></div>",
       975, 1005, 228, 228, 482},
      // An absolute box wholly left of the scroller that holds it, where no
      // scrolling reaches, still gave its reach to the block between: kept
      // while the shrinking scroller measured again, that block brought the
      // reach along and the scroller took a bar in relayouts only (chromium:
      // none). The block of clamped width is kept in every pass.
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\">"
       "<div style=\"margin:0 -40000px\"><div style=\"position:absolute;right:8px;top:100px;"
       "height:8px;width:8px\"></div></div></div>",
       600, 700, 600, 0, 0},
      {"<div id=\"b\" style=\"float:left;position:relative;height:40px;overflow:auto\">"
       "<div style=\"width:30px\"><div style=\"position:absolute;left:-20px;top:100px;"
       "width:10px;height:8px\"></div></div></div>",
       600, 700, 0, 0, 30},
      // A shrinking absolute scroller in no room, holding only an absolute
      // box, found the bar that box's reach asks for after measuring and
      // widened to stand it beside its content, of no width: 15 px in the
      // first layout only, where the relayout kept the bar it had shown
      // (chromium: no bar, nothing across).
      {"<div style=\"position:absolute;left:54px;right:54px\"><div id=\"b\" style=\"position:"
       "absolute;right:412px;height:0px;overflow:auto\"><div style=\"position:absolute;"
       "left:54px;padding:2px\"></div></div></div>",
       507, 966, 41, 0, 0},
      // An absolute box withholds its reach while the scrolling float
      // around measures; the block holding it, of a width that stays, was
      // then kept by the pass after with the bounds the measure left it, and
      // a relayout lost the horizontal bar the box asks for (chromium: 35
      // high). The fixed box before it had the first layout lay it out again.
      {"<div id=\"b\" style=\"float:left;overflow:auto\"><div style=\"position:relative;"
       "width:28px;height:20px\"><span style=\"position:fixed;width:0\"></span><div style=\""
       "position:absolute;left:28%;width:30px;height:8px\"></div></div></div>",
       768, 735, 0, 0, 28},
      {"<div id=\"b\" style=\"float:left;overflow:auto\"><span style=\"display:list-item;"
       "position:relative;width:28px\"><span style=\"position:fixed;width:0px\"></span><span "
       "style=\"position:absolute;left:28%\">one\ntwo</span></span></div>",
       768, 735, -1, -1},
      // An absolute box in a relative inline block reached past the room of
      // the shrinking inline-block scroller around: a horizontal bar, so
      // the vertical need. The first layout's measure had no reach yet and
      // left the box of nothing across barless; a relayout measured with
      // the reach kept and widened the box by the bar (chromium: 0 wide).
      {"<span id=\"b\" style=\"display:inline-block;height:20px;overflow:auto\"><div "
       "style=\"display:inline-block;position:relative\"><div style=\"position:absolute;"
       "left:50%\"><div style=\"border:2px solid #000\"><div style=\"margin:-100000000px "
       "-100000000px\"></div></div></div></div></span>",
       516, 714, 0, 0, 0},
      {"<span id=\"b\" style=\"display:inline-block;height:20px;overflow:auto\"><div "
       "style=\"display:inline-block;position:relative\"><span style=\"position:absolute;"
       "right:82%\"><div style=\"float:left;position:relative;right:100000000px;"
       "border:3px solid #000\"></div></span></div></span>",
       516, 714, 0, 0, 0},
      // A scrolling float of no width in a shrinking box, its absolute box
      // below its end, widened by the bar found after measuring; the box
      // around measured again, and the passes went round until the last
      // stood in a measure: the float at the room's edge, its percentage
      // child taking the room (chromium: all at 0, no width).
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;position:relative;"
       "height:40px;overflow:auto\"><div style=\"width:56%\"></div><span style=\"position:"
       "absolute;top:54px;left:0;border:4px solid #000\"></span></span></div>",
       246, 270, 0, 0, 0},
      {"<div style=\"position:absolute\"><span style=\"float:left;position:relative;"
       "height:40px;overflow:auto\"><div id=\"b\" style=\"width:56%\"></div><span style=\""
       "position:absolute;top:54px;left:0;border:4px solid #000\"></span></span></div>",
       600, 700, 0, 0, 0},
      // Styled before its scroller had a box, an absolute box took its
      // percentage offsets from the view's height, not the scroller's given
      // one: placed 552 px down and 398,896 px high, it reached past the
      // 16-bit bounds of the block around it, and the first layout kept the
      // bar that unbounded reach asked for, the block beside it 0 wide
      // (chromium: no bar, the block as wide as the scroller).
      {"<div style=\"position:fixed;height:400000px;overflow:auto\"><div id=\"b\">a <div "
       "style=\"position:absolute;left:92%;top:92%;bottom:92%;width:92%\"></div></div></div>",
       849, 486, 0, 0, 10},
      // A percentage inside an absolute box marked the scrolling float
      // around it as measured against its room, though the absolute box
      // takes its width from its own containing block: the first layout
      // measured the float again in the narrower room and kept the bar it
      // found there, a relayout kept the float as it was and dropped the
      // bar (chromium: no bar).
      {"<div style=\"position:absolute\"><div style=\"width:31px;height:2px\"></div><div id=\"b\" "
       "style=\"float:right;height:40px;border:4px solid #000;overflow:auto\"><div style=\""
       "position:absolute;left:200px;top:100px;width:50px;height:10px\"><div style=\"width:50%;"
       "height:5px\"></div></div><div style=\"float:right;height:16px;margin:42%;padding:4px\">"
       "</div></div></div>",
       500, 600, 15, 2, 16},
      // A block was laid out its own top margin higher than it lands, and
      // its float placed there. A relayout knew the float's height from
      // the pass before: reaching the full-width float below that place,
      // it went under it, and the margin moved it further down (the first
      // layout, of no height yet, at 350; chromium: at the block's top).
      {"<div style=\"margin-bottom:-100px\"><div style=\"height:50px\"></div><div style=\""
       "float:right;width:100%;height:100px\"></div><div style=\"height:50px\"></div></div>"
       "<div style=\"margin-top:-300px\">a<div style=\"float:left;width:10px;height:10px\">"
       "</div></div><div style=\"margin-top:400px\"><div id=\"b\" style=\"float:right;"
       "width:100px\"><div style=\"height:500px\"></div></div></div>",
       700, 500, 600, 220, 100},
      // An absolute box moved by a restyle was laid out only in the pass
      // after the shrinking scroller around had measured, its text reaching
      // in below the scroller's height: a relayout showed the bar that
      // reach asks for inside the box's 1 px, where the first layout
      // measured again and widened by it (chromium: 16 wide).
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\">"
       "<div style=\"width:1px\"><div style=\"position:absolute;top:100px;right:108%;"
       "width:108%;height:108%\">a</div></div></div>",
       600, 699, 584, 0, 16},
      {"<div id=\"b\" style=\"float:left;position:relative;height:40px;overflow:auto\">"
       "<div style=\"width:1px\"><div style=\"position:absolute;top:100px;right:108%;"
       "width:108%;height:108%\">a</div></div></div>",
       600, 699, 0, 0, 16},
      // A scrolling float kept at the room its shrinking box gave it found
      // the bar its absolute box's reach asks for and widened by it past
      // that room; the box around had measured it barless and kept its
      // width: 6 px in the first layout, 21 in a relayout that measured
      // the bar (chromium: 21).
      {"<div id=\"b\" style=\"float:left\"><div style=\"float:left;height:29px;overflow:auto\">"
       "<div style=\"float:left;position:relative;width:6px\"><div style=\"position:absolute\">"
       "well-known</div></div></div></div>",
       906, 864, 0, 0, 21},
      {"<div id=\"b\" style=\"position:absolute\"><div style=\"float:left;height:29px;"
       "overflow:auto\"><div style=\"float:left;position:relative;width:6px\"><div style=\""
       "position:absolute\">well-known</div></div></div></div>",
       906, 864, 0, 0, 21},
      // A block whose content reached more than 65,535 px below it counted
      // as reaching without end: the tall scroller around it took a bar at
      // both widths (chromium: none, the block as wide as the scroller).
      {"<div style=\"position:fixed;width:50%;height:400000px;overflow:auto\"><div id=\"b\" "
       "style=\"height:20px\"><div style=\"height:100000px\"></div></div></div>",
       800, 500, 0, 0, 400},
      // A 0-wide absolute box's scroller widened by the bar an absolute box
      // below its end asks for, then dropped it in the next pass, as only
      // its flow was weighed and not that reach; the last pass left it
      // without the bar, the box at right:0 standing over it (chromium: 2).
      {"<div style=\"position:absolute;width:0\"><div style=\"position:absolute;height:40px;"
       "overflow:auto\">a<span id=\"b\" style=\"position:absolute;top:54px;right:0;border:4px "
       "solid #000\"></span></div></div>",
       633, 477, 2, 54},
      // Its bar kept while the content reaches below, a scroller dropped it
      // in a pass where an absolute box inside, placed against the width
      // it had without the bar, did not tell its reach (chromium: 66).
      {"<div style=\"display:list-item;width:33px\"><div id=\"b\" style=\"display:inline-block;"
       "position:relative;height:100px;overflow:auto\">longer <br><span style=\"position:absolute;"
       "top:2000px;left:872px;width:20%\">well-known</span></div></div>",
       600, 687, 0, 0, 66},
      // An inline-block scroller as wide as its left padding: the absolute
      // box reached past it only in the pass after it measured, and the
      // first layout showed the bar that reach asks for inside its 2 px,
      // where a relayout measured with the reach and widened the box by
      // the bar (chromium: 17 wide).
      {"<span id=\"b\" style=\"display:inline-block;height:20px;overflow:auto;padding-left:"
       "2px\"><div style=\"display:inline-block;position:relative\"><div style=\"position:"
       "absolute;left:50%\"><div style=\"border:2px solid #000\"><div style=\"margin:"
       "-100000000px -100000000px\"></div></div></div></div></span>",
       516, 714, 0, 0, 17},
      // A scrolling float's narrowest content counted the float at its
      // line's start and the word after it as one piece: the box around
      // took that width, where the word fits beside the float and needs
      // no bar; a relayout found the bar and added it to that width
      // (chromium: the inner float and the bar, the word below).
      {"<div id=\"b\" style=\"float:left\">a <span style=\"float:left;height:49px;overflow:auto\">"
       "<br><span style=\"float:left;width:792px\"><span style=\"display:inline-block\"></span>"
       "</span>a </span></div>",
       738, 423, 0, 0, 807},
      // A scrolling float measuring itself weighed its horizontal bar
      // against its room, not the width it takes: content reaching past
      // that width showed no bar there, nor the vertical bar the horizontal
      // one leaves no room for, and the float took no width for it. The
      // first layout found the vertical bar only as the inline block
      // inside, still measuring, made the lines taller; a relayout lost it
      // (chromium: 45 wide, the bar beside the content's 30 px).
      {"<div id=\"b\" style=\"float:left;height:40px;overflow:auto\"><div style=\"width:30px\">"
       "<span style=\"display:inline-block\">a nowrapnowrapnowrap <div style=\"width:432px\">a "
       "</div></span></div></div>",
       432, 516, 0, 0, 45},
      // A clearing float after the words of a shrinking float, held below
      // them by the float of a 1 px block, was left out of the first
      // measure, where that float, still wrapped in the 1 px, reached
      // lower; a relayout found it beside the words at the float's kept
      // height and counted it (10 px first, 18 after; chromium: 17.8).
      {"<div id=\"b\" style=\"float:right\"><span style=\"display:block;width:1px;height:1px\">"
       "<div style=\"float:left\">\u65E5\u672C\u8A9E   spaced   </div></span><br>a <span style=\""
       "float:right;clear:left;width:8px\"></span></div>",
       906, 864, 888, 0, 18},
      // With a percentage width, counted there at its share of the room
      // (752 px after; chromium: 9.8, the float 82% of that).
      {"<div id=\"b\" style=\"float:right\"><span style=\"display:block;width:1px;height:1px\">"
       "<div style=\"float:left\">\u65E5\u672C\u8A9E   spaced   </div></span><br>a <span style=\""
       "float:right;clear:left;width:82%\"></span></div>",
       906, 864, 896, 0, 10},
      // The waiting percentage inline block's page with a set minimum on
      // its float: the fixed box counts that minimum, not the share of the
      // room, and still settles on all its room.
      {"<div style=\"position:fixed;left:132px\">\u65E5\u672C\u8A9E <div style=\"float:right;"
       "width:94%;min-width:654px;padding:3px;border:3px solid #000\"><span style=\"position:fixed;"
       "margin:-100000000px\"></span><span id=\"b\" style=\"display:inline-block;width:122%\">"
       "</span></div></div>",
       828, 843, 168, 21, 797},
      // A shrinking scroller measured while the float inside still took the
      // whole (clamped) room its margins leave, where the percentage margin
      // within reached below the scroller's end: it dropped that bar at its
      // settled width, but the absolute box around kept the width it had
      // measured beside it, 15 px too wide in the first layout only; a
      // relayout kept the float as it settled (chromium: both as wide as
      // the text).
      {"<div id=\"b\" style=\"position:absolute\"><span style=\"float:right;height:40px;"
       "overflow:auto\">a <div style=\"float:left;margin:-30000px -100000000px\"><div style=\""
       "margin:98% -100000000px\"></div></div></span></div>",
       246, 270, 0, 0, 10},
      {"<div style=\"float:left\"><span id=\"b\" style=\"float:right;height:40px;overflow:auto\">"
       "a <div style=\"float:left;margin:0 -100000000px\"><div style=\"margin:15% "
       "-100000000px\"></div></div></span></div>",
       246, 270, 0, 0, 10},
      // A percentage-height scroller whose percentage margins leave it no
      // room measured barless and widened by its bar only at the width the
      // boxes around settled on. The float between, kept as it fitted that
      // width, did not pass the widening on, so the fixed box kept the
      // width measured without the bar; a relayout measured with the bar
      // (chromium: 911, the bar counted).
      {"<div id=\"b\" style=\"position:fixed\"><div style=\"float:right\"><div style=\""
       "height:52px\"><div style=\"float:right;height:96%;margin:112% 110%;overflow:auto\">"
       "<span style=\"display:inline-block;width:896px;margin:32% 96%\"></span></div></div>"
       "</div></div>",
       465, 579, 0, 0, 911},
      {"<div id=\"b\" style=\"position:absolute\"><span style=\"float:right;height:40px\">"
       "<div style=\"float:right;height:96%;margin:112% 110%;overflow:auto\"><span style=\""
       "display:inline-block;margin:102% 56px\"></span></div></span></div>",
       246, 270, 0, 0, 127},
      // An absolute box in a relative inline block, inside an inline block
      // as wide as the room the inner one measured in, was laid out only
      // while the inner one measured itself, of no width yet: no pass laid
      // it out again at the settled width. The first layout took that
      // width when the styles were computed against the boxes; a relayout
      // left the box 0 wide, or placed it against a right edge at 0 (-1 px,
      // -15 px).
      {"<span style=\"display:inline-block\"><div style=\"display:inline-block;position:"
       "relative\"><div id=\"b\" style=\"position:absolute;width:80%\"></div>a </div></span>",
       516, 714, 0, 0, 8},
      {"<span style=\"display:inline-block\"><div style=\"display:inline-block;position:"
       "relative\"><div style=\"border:1px solid #000\"><span id=\"b\" style=\"position:absolute;"
       "right:82%\"></span></div></div></span>",
       516, 714, 1, 14, 0},
      {"<span style=\"display:inline-block\"><div style=\"display:inline-block;position:"
       "relative\"><div style=\"border:1px solid #000;padding:4px 20px\"><span id=\"b\" "
       "style=\"position:absolute;right:5px;top:0\">a</span></div></div></span>",
       516, 714, 27, 5, 10},
      // An absolute box of a shrinking width told no reach while the
      // scrolling float around measured, its own content measuring itself
      // too: the float showed the bar that reach asks for inside the width
      // it measured without it (68 px, the text wrapping beside the bar),
      // where a relayout, whose measure saw the reach, widened by it
      // (chromium: 83.7).
      {"<span id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\">"
       "<div style=\"float:left\">x y word <span style=\"position:absolute;margin:100px 50px;"
       "border:2px solid #000\"></span></div></span>",
       246, 270, 163, 0, 83},
      {"<span id=\"b\" style=\"display:inline-block;height:20px;padding:1px;overflow:auto\">"
       "<div style=\"display:inline-block;position:relative\"><div style=\"position:absolute;"
       "margin:0 100000000px;border:3px solid #000\"></div></div></span>",
       516, 714, 0, 0, 17},
      // A right scrolling float in a shrinking absolute box, barred only by
      // an absolute box below its end whose reach the float's measure held
      // back: the float widened by the bar at its width, the box around
      // measured again, the float measured barless again, and so on until
      // the passes ran out, the float left at its barless width or placed
      // against the view (chromium: 78, 467, 222.8 and 24.8, at 0).
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;position:relative;"
       "height:40px;overflow:auto\"><div style=\"width:63px\"></div><span style=\"position:"
       "absolute;left:0;top:54px;border:4px solid #000\"></span></span></div>",
       246, 270, 0, 0, 78},
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;position:relative;"
       "height:40px;overflow:auto\"><div style=\"width:452px\"></div><span style=\"position:"
       "absolute;left:0;top:54px;border:4px solid #000\"></span></span></div>",
       246, 270, 0, 0, 467},
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;position:relative;"
       "height:40px;overflow:auto;white-space:nowrap\"><div style=\"position:absolute;right:8px;"
       "margin:100px 86%;border:4px solid #000\"></div>x y nowrapnowrapnowrap </span></div>",
       246, 270, 0, 0, 222},
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;position:relative;"
       "height:40px;overflow:auto\">a <div style=\"position:absolute;left:6px;top:20px\">a a "
       "<div style=\"float:left\"></div></div></span></div>",
       246, 270, 0, 0, 25},
      // The same with an absolute scroller that widens beside its content
      // by that bar, in a shrinking absolute span: when the passes ran out
      // the block between stood at the view's width.
      {"<span style=\"position:absolute\"><div id=\"b\"><div style=\"position:absolute;"
       "height:40px;overflow:auto\">a <span style=\"position:absolute;top:54px;right:0;"
       "border:4px solid #000\"></span></div></div><span style=\"border:4px solid #000\"></span>"
       "</span>",
       516, 714, -1, -1},
      // An absolute box placed against the right of a scroller that sizes
      // to fit stands left of it, its float reaching across it and below
      // its end. Withheld while the scroller measured, that reach asked for
      // the bar at the settled width; the scroller measured again, where
      // the reach was withheld once more, without the bar, and showed it
      // inside its 20 px. A relayout, whose measure kept the reach, widened
      // by the bar (chromium: 35).
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\">"
       "<div style=\"width:20px\"><div style=\"position:absolute;right:53px;width:21px\">"
       "<div style=\"float:left\"><div style=\"float:left\"></div>word nowrapnowrapnowrap "
       "nowrapnowrapnowrap a </div></div></div></div>",
       846, 243, 811, 0, 35},
      {"<div id=\"b\" style=\"display:inline-block;position:relative;height:40px;"
       "overflow:auto\"><div style=\"width:20px\"><div style=\"position:absolute;right:53px;"
       "width:21px\"><div style=\"float:left\"><div style=\"float:left\"></div>word "
       "nowrapnowrapnowrap nowrapnowrapnowrap a </div></div></div></div>",
       846, 243, 0, 0, 35},
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\">"
       "<div style=\"width:20px\"><div style=\"position:absolute;right:53px;width:21px;"
       "white-space:nowrap\"><div style=\"float:left\">a <div style=\"float:left\"></div>"
       "</div>longer words longer words </div></div></div>",
       768, 735, 733, 0, 35},
      // Styled before the scrolling float around had a width, an absolute
      // box inside took percentage margins of nothing and reached into the
      // float, which kept the bar that reach asked for after the box,
      // styled again, lay wholly left of it (chromium: 12 px, no bar).
      // An absolute box styled while the relative scrolling float around
      // still measured itself at no width took its 86% margin of nothing,
      // and so reached into the float, which found the bar that reach asks
      // for and kept it once the box, styled again, lay wholly left of it:
      // the box stood 15 px left of where a relayout put it (chromium:
      // 219.75, no bar). With paddings the float kept the bar's width too.
      // Its top is its static place below the line, 20, and the margin as
      // far as the field takes it.
      {"<span style=\"float:right;position:relative;height:40px;overflow:auto\">a <div "
       "id=\"b\" style=\"position:absolute;right:8px;margin:100000000px 86%\">a </div></span>",
       246, 270, 220, 32787, 10},
      {"<span id=\"b\" style=\"float:right;position:relative;height:40px;padding:6px;"
       "overflow:auto\"><div style=\"float:left\"><div style=\"position:absolute;right:8px;"
       "margin:100000000px 86%\">a </div></div></span>",
       246, 270, 234, 0, 12},
      // A scrolling float measured again beside the bar it found only
      // after measuring, and widened by it; the fixed box around had
      // measured it barless and was not told: 1008 in the first layout,
      // 1023 in a relayout (chromium: 1023).
      {"<div id=\"b\" style=\"position:fixed;height:108%\"><div style=\"float:right;"
       "height:96%;margin:112% 110%;overflow:auto\"><div style=\"float:right;margin:112% "
       "110%\"><span style=\"display:inline-block;width:896px;margin:102% 56px\"></span></div>"
       "</div></div>",
       465, 579, 0, 0, 1023},
      // A scrolling float kept in no room widened by its late bar while the
      // float around measured itself in the room the absolute box had
      // settled on: that float took the bar, but the absolute box had
      // measured it without and kept 346 px, the word wrapping below
      // (chromium: 360.8, the word beside the float).
      {"<div id=\"b\" style=\"position:absolute\"><div style=\"float:left\"><span style=\""
       "float:right;height:228px;margin:604px 122%;overflow:auto\"><span style=\"display:block;"
       "margin:124% 168px\"></span></span></div>a </div>",
       957, 921, 0, 0, 361},
      // An absolute scroller dropped the bar it measured beside in a pass
      // where the float inside still measured itself, its content then
      // fitting; at the float's settled width the content outgrew the box
      // again, and the bar stood inside the narrowed 52 px, the float's 8%
      // top margin taken of the 37 px left (2 px). A relayout kept the bar
      // beside the content, the margin 8% of 52. The float's percentage
      // margins in a box sized by it are left open by CSS 2.1; chromium
      // widens the box for them (173.7).
      {"<div id=\"b\" style=\"position:absolute;height:88%;overflow:auto\"><div style=\""
       "float:right;margin:8% 84%\"><div>well-known <div style=\"float:right\">a <div style=\""
       "height:408px\"></div>x\ty word </div></div>a </div></div>",
       777, 477, 0, 0, 67},
      // The scroller's float kept in no room inside a float of percentage
      // side margins: the kept float measured again for the late bar, but
      // the float around it, measuring itself in the room the absolute box
      // settled on, took the wider width in that pass, and the absolute
      // box, which had measured it barless, was not told: 346 px in the
      // first layout, the word below (chromium: 360.8, the word beside).
      {"<div id=\"b\" style=\"position:absolute\"><div style=\"float:left\"><span style=\""
       "float:right;margin:0 104%\"><span style=\"float:right;height:228px;margin:604px 122%;"
       "overflow:auto\"><span style=\"display:block;margin:124% 168px\"></span></span></span>"
       "</div>a </div>",
       957, 921, 0, 0, 361},
      // A scrolling block in a shrinking float: its absolute box held its
      // reach back while the float measured, and the bar that reach asks
      // for came only after, inside the 28 px the float had measured; a
      // relayout's measure had the reach and widened by the bar (chromium:
      // 43).
      {"<div id=\"b\" style=\"float:left\"><div style=\"height:51px;overflow:auto\"><span "
       "style=\"display:list-item;position:relative;width:28px\"><span style=\"position:"
       "absolute;left:42px;margin:51px 29px\">a </span></span></div></div>",
       906, 864, 0, 0, 43},
      // A scrolling block of its own width laid out at a wider one: its
      // absolute box, still placed by the percentages of the old width,
      // reached into the block and below it, and the bar it asked for
      // stayed, the box's 108% then taken of 684 (738 px) where a fresh
      // layout at 699 has no bar (754 px, chromium too).
      {"<div style=\"position:relative;height:40px;overflow:auto\"><div id=\"b\" style=\""
       "position:absolute;right:108%;width:108%;height:108%\"></div></div>",
       600, 699, -696, 0, 648},
      // A scrolling float narrower in its room than the 792 px float inside
      // measured there with the last line below that float, and took the
      // bar; at the 792 px it settles on the line fits beside the float and
      // the content needs no bar. A relayout kept the bar and the float
      // was 807 (chromium: 792).
      {"<div id=\"b\" style=\"float:left\">a <span style=\"float:left;height:49px;"
       "overflow:auto\"><br><span style=\"float:left;width:792px\"><span style=\"display:"
       "inline-block\"></span></span><br></span></div>",
       738, 423, 0, 0, 792},
      // A scrolling float in an inline-block, wider than the room it
      // measured in by its list item's side margins: the item's vertical
      // percentages took that room in the measure, the float's width in
      // the pass after, which alone asked for the bar; each measure again
      // dropped the bar, and the passes ran out in a measure (chromium:
      // 327, the bar beside 312).
      {"<span style=\"display:inline-block\"><div id=\"b\" style=\"float:left;height:472px;"
       "margin:-100px 36%;overflow:auto\"><span style=\"display:list-item;height:68%;"
       "margin:28% 156px\"></span></div></span>",
       444, 357, -1, -1, 327},
      // The float of a 1 px block in a shrinking float, taller while it
      // measured in the 1 px, stood beside the block after the <br> line
      // and was measured with that block's words (67 px in the first
      // layout, 10 after; chromium: 9.8).
      {"<div id=\"b\" style=\"float:right\"><span style=\"display:block;width:1px\"><div "
       "style=\"float:left\">\u65E5\u672C\u8A9E   spaced   </div></span><br>a <div>a </div>"
       "</div>",
       906, 864, 896, 0, 10},
      // A fixed box, and an absolute one whose containing block lies
      // outside the scrolling float, measured itself in the float's first
      // layout: the float held back the bar its lines asked for there as if
      // the box were in its flow, and the float beside the line stood 15 px
      // further right than in a relayout, which has the bar.
      {"<div style=\"position:absolute\"><span style=\"float:right;height:40px;overflow:auto\">"
       "<span style=\"position:fixed;margin:-100px 102%;padding:7px\"><div style=\"position:"
       "absolute\"></div></span><span id=\"b\" style=\"float:right;width:216px;height:70%\">"
       "</span><br>a </span></div>",
       246, 270, -1, -1},
      {"<div style=\"position:absolute\"><span style=\"float:right;height:40px;overflow:auto\">"
       "<span style=\"position:absolute;margin:-100px 102%;padding:7px\"><div style=\"position:"
       "absolute\"></div></span><span id=\"b\" style=\"float:right;width:216px;height:70%\">"
       "</span><br>a </span></div>",
       246, 270, -1, -1},
      // A scroller left no room by its percentage side margins got its bar
      // only at the width it settled on, widened beside it, and had the
      // float around measure again; that float came out wider than the
      // float around it had measured it, which kept its width and was not
      // told: 100 px around 115 in the first layout (chromium: 115).
      {"<div id=\"b\" style=\"float:left\"><div style=\"float:right;margin:0 60%\"><div "
       "style=\"float:right;height:100px;overflow:auto\"><div style=\"margin:124% 50px 0\">"
       "</div></div></div></div>",
       600, 500, 0, 0, 115},
      // The same through a block of a set height, the scroller holding an
      // inline block of a percentage width, in a fixed box: 16 px around the
      // 31 px float in the first layout. Chromium gives the inline block's
      // bar to the scroller's width as well (46 px), so only the round trip
      // is asked here.
      {"<div id=\"b\" style=\"position:fixed\"><div style=\"float:right\"><div style=\""
       "height:52px\"><div style=\"float:right;height:96%;margin:112% 110%;overflow:auto\"><span "
       "style=\"display:inline-block;width:56%;padding:8px;overflow:scroll\"></span></div></div>"
       "</div></div>",
       465, 579, -1, -1, -1},
      // An inline last in its shrinking box ended only once the box had
      // closed its lines: its end edge took no room, and the box measured
      // the start edge alone (4 px; chromium 10).
      {"<span id=\"b\" style=\"position:absolute\"><div></div><span style=\"border:4px solid "
       "#000;padding-right:2px\"></span></span>",
       516, 714, 0, 0, 10},
      // A float in an empty block inside an empty block that went up by
      // its negative margin went up with both, above the float and the
      // line before it: only floats straight inside the raised block were
      // placed again. The later float followed it up and met the first
      // float, of no height, only in a relayout (chromium: both at 0).
      {"<span style=\"float:right;width:2%\"></span>a <div><div style=\"margin:-100px 52px\">"
       "<span style=\"float:left;width:45px\"></span></div></div><div id=\"b\" style=\""
       "float:right;width:9px;height:100px\"></div>",
       732, 504, 723, 0, 9},
      // An absolute box after words on a line: one that was block-level
      // stood at the line's top, where its static place is below the line;
      // one that was inline-level stood at the line's start, where its
      // static place is after the words.
      {"<div style=\"position:relative\">a <div id=\"b\" style=\"position:absolute\">b</div>"
       "</div>",
       600, 500, 0, 20, 10},
      {"<div style=\"position:relative\">a <span id=\"b\" style=\"position:absolute\">b</span>"
       "</div>",
       600, 500, 10, 0, 10},
      // So did one after words whose line, not placed yet, goes below a
      // float that leaves them no room.
      {"<div style=\"position:relative;width:300px\"><div style=\"float:left;width:300px;"
       "height:30px\"></div>a <div id=\"b\" style=\"position:absolute\">b</div></div>",
       600, 500, 0, 50, 10},
      // A scrolling float in an inline-block: the absolute box in the
      // float inside held its reach back while it measured itself, the
      // inline-block measured the scroller barless (22 px), and the bar
      // the reach asked for in the pass after left the scroller no room
      // beside "a": it went below. A relayout's measure had the reach
      // (chromium: 36.8, the scroller beside "a").
      {"<span id=\"b\" style=\"display:inline-block\">a <span style=\"float:right;position:"
       "relative;height:40px;padding:6px;overflow:auto\"><span style=\"float:left\"><span "
       "style=\"position:absolute;margin:40px 100px;border:3px solid #000\"></span></span>"
       "</span></span>",
       246, 270, 0, 0, 37},
      // An absolute scroller whose bar comes from the absolute box it holds:
      // the box inside that one, placed by a percentage of a width its
      // containing block no longer had, was of no area, yet told a stale
      // reach, and the scroller's measure again went without the bar the
      // held-back reach had asked for (10 px; chromium: 24.8).
      {"<div id=\"b\" style=\"position:absolute;height:40px;overflow:auto\">a <span style=\""
       "position:absolute;right:0px\"><span style=\"position:absolute;right:82%\"></span><div "
       "style=\"margin:44px 0px;padding:1px\"></div></span></div>",
       633, 477, 0, 0, 25},
      // An absolute box wholly left of a scrolling float holds a float
      // told while the box had no height yet: its bounds kept that float's
      // bottom below the box's own end, 20 px past the scroller, which
      // showed a bar in the relayout only, and both layouts placed the box
      // as against a scroller with a bar (chromium: 20 px, the box at 694).
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\">"
       "<div style=\"width:20px\"><div style=\"position:absolute;right:53px;width:21px;"
       "white-space:nowrap;font-size:12px\">well-known <div style=\"float:left\">a <div "
       "style=\"float:left\"></div></div></div></div></div>",
       768, 735, 748, 0, 20},
      {"<div style=\"float:right;position:relative;height:40px;overflow:auto\"><div style=\""
       "width:20px\"><div id=\"b\" style=\"position:absolute;right:53px;width:21px;white-space:"
       "nowrap;font-size:12px\"><span style=\"float:right\"><div style=\"float:left\"></div>a "
       "</span><span style=\"position:fixed;width:60px\"></span>well-known </div></div></div>",
       768, 735, 694, 0, 21},
      // An absolute box placed against the right of a scrolling float lay
      // wholly left of it while the float measured, and was not laid out
      // again in the pass after: the block around it kept the bounds of
      // the measure, and the words and float reaching inside the settled
      // float and below it asked for no bar (20 px; chromium: 35).
      {"<div id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\"><div "
       "style=\"width:20px\"><div style=\"position:absolute;right:53px;width:21px;font-size:12px"
       "\"><span style=\"position:absolute;left:36px;width:7px\">word <div style=\"float:right\">"
       "<div style=\"float:left\"></div>nowrapnowrapnowrap nowrapnowrapnowrap a </div></span>"
       "</div></div></div>",
       249, 759, 214, 0, 35},
      // A scrolling float in a fixed box, whose bar comes from the reach
      // of an absolute box held back while that box measured itself: the
      // measure again that took the bar told the fixed box, whose measure
      // went without the reach again and took the float barless (22 px),
      // then the bar again, until the passes ran out. A measure after the
      // one that took that bar takes it too (chromium: 36.8).
      {"<div id=\"b\" style=\"position:fixed\">a <span style=\"float:right;position:relative;"
       "height:40px;padding:6px;overflow:auto\"><div style=\"position:absolute;left:6px\"><div>"
       "a </div><div style=\"position:absolute;left:2px\">a </div></div></span></div>",
       831, 555, 0, 0, 37},
      // So with the inner box placed by a percentage: the first layout's
      // measure again went by its reach styled against the room the float
      // measured in, and took no bar; styled as it stays, the reach asked
      // for the bar only once the float had settled.
      {"<div id=\"b\" style=\"position:fixed\">a <span style=\"float:right;position:relative;"
       "height:40px;padding:6px;overflow:auto\"><div style=\"position:absolute;left:6px\"><div>"
       "a </div><div style=\"position:absolute;left:12%\">a </div></div></span></div>",
       831, 555, 0, 0, 37},
      // So with the absolute box of percentage margins straight in the
      // float: styled against the room the float measured in, its reach
      // asked for the bar again in the pass after the measure again; shown
      // then within the float's paddings, the bar left the restyled reach
      // stale again, and the float as narrow as without it (22 px).
      {"<div id=\"b\" style=\"position:fixed\">a <span style=\"float:right;position:relative;"
       "height:40px;padding:6px;overflow:auto\"><span style=\"position:absolute;left:384px;"
       "bottom:-100px;margin:-100px 124%;padding:6px\"></span></span></div>",
       246, 270, 0, 0, 37},
      // An inline-block with no shrinking box around took all its room,
      // 270 px, as wide as the scrolling float inside without its bar;
      // the reach held back from the float's measure asked for the bar
      // after, and the inline-block kept 270 where the float now took
      // 285 (a relayout measured it with the bar; chromium: 284.3).
      {"<span id=\"b\" style=\"display:inline-block\"><span style=\"float:right;position:"
       "relative;height:40px;margin:52px 60px;padding:6px;border:4px solid #000;overflow:auto;"
       "white-space:nowrap;font-size:13px\"><span style=\"float:left\"><span style=\"position:"
       "absolute;margin:50px 100px;border:3px solid #000\"></span></span>well-known one two"
       "</span></span>",
       270, 246, 0, 0, 285},
      // An inline-block narrower than the room its words and scrolling
      // float ask for: measured again for the float's late bar, it took
      // the width the float had reported without the bar, 270 px, below
      // the narrowest content it counted with the bar (285; a relayout
      // kept the float barred and had 285; chromium: 284.3).
      {"<span id=\"b\" style=\"display:inline-block\">a <span style=\"float:right;position:"
       "relative;height:40px;margin:52px 60px;padding:6px;border:4px solid #000;overflow:auto;"
       "white-space:nowrap;font-size:13px\">well-known one two<span style=\"position:absolute;"
       "left:26px;margin:50px 100px;border:3px solid #000\"></span></span></span>",
       246, 270, 0, 0, 285},
      // A scroller left no height whose absolute box reaches past it: the
      // box's restyle took the horizontal bar off a padding box of no
      // height, and its top of 112% went 16 px above the scroller.
      {"<div style=\"position:absolute;top:40px;bottom:972px;overflow:auto\"><div id=\"b\" "
       "style=\"position:absolute;left:100px;top:112%;padding:4px\"></div></div>",
       975, 618, 100, 40, 8},
      // A padded scrolling float barred by an absolute box whose side
      // margins are percentages of the float's width: its styles took that
      // width with the bar in, the layout without it, so the reach was
      // always stale and a relayout to a wider window lost the bar (12 px
      // there; a fresh layout and chromium: 27).
      {"<span id=\"b\" style=\"float:right;position:relative;height:40px;padding:6px;overflow:"
       "auto\"><span style=\"position:absolute;left:384px;bottom:-100px;margin:-100px 124%;"
       "padding:6px\"></span></span>",
       246, 270, 219, 0, 27},
      // A shrinking scroller barred by an absolute box placed against its
      // right with percentage side margins: relaid out at a new window, the
      // box was still styled against the old width, its reach was told
      // stale, and the measure again it asked for went without the bar;
      // styled anew, the box asked for a bar that then stood inside the
      // scroller (207 px, the bar lost; chromium: 222.8).
      {"<span id=\"b\" style=\"float:right;position:relative;height:40px;margin:52px 60px;"
       "overflow:auto\"><div style=\"position:absolute;right:8px;margin:100px 86%;border:4px "
       "solid #000\"></div>x\ty nowrapnowrapnowrap </span>",
       864, 294, 582, 52, 222},
      // The bar it found measuring stood beside content that fits without
      // it, and was dropped in a pass where the absolute box, measuring
      // itself, had not told its reach; told later, the reach asked for
      // the bar again, shown inside the width taken without it (279 px
      // first, 294 after a relayout; chromium: 293.9).
      {"<span id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\">"
       "<div style=\"position:absolute;right:8px;margin:100px 86%;border:4px solid #000\">"
       "</div>a <div style=\"white-space:pre\">well-known nowrapnowrapnowrap </div></span>",
       864, 294, 570, 0, 294},
      {"<span id=\"b\" style=\"position:fixed;top:44px;bottom:28%;overflow:auto\">a <div style="
       "\"position:absolute;right:8px;margin:1000px 86%;border:4px solid #000\"></div>a a "
       "nowrapnowrapnowrap well-known </span>",
       762, 309, 0, 44, 334},
      // A scrolling float beside the margin of an empty inline, in a box
      // that sizes to fit: the bar its absolute box's held-back reach asks
      // for came in a measure again, the float widened past the line, the
      // box around measured again, and that measure in another room
      // dropped the bar, which the next measure in the float's room did
      // not take back: the passes cycled for as long as they last, and a
      // relayout stopped at another point of the cycle (height 40 or 60;
      // chromium: 60, the float below the line).
      {"<div id=\"b\" style=\"position:absolute;margin:0 300px\"><div style=\"display:inline;"
       "margin-left:100px\"><span style=\"float:right;position:relative;height:40px;overflow:"
       "auto\">a <div style=\"position:absolute;left:6px\"><span style=\"position:absolute;"
       "top:54px;border:4px solid #000\"></span></div></span></div></div>",
       246, 270, 300, 0, 100},
      // An absolute box in a float, before the float's taller content: its
      // reach down went into the float's bounds as a distance past the
      // float's bottom while the float was as high as its content so far,
      // and the content after it carried the reach down by its height (264
      // high, 580 reached): the absolute scroller around took a bar in the
      // passes after its measure, and kept it in a relayout only (40 wide,
      // 55 there; chromium has no bar).
      {"<div id=\"b\" style=\"position:absolute;height:88%;overflow:auto\"><div style=\"float:"
       "right;margin:8% 84%\"><div><div style=\"float:right\"><span style=\"position:absolute;"
       "width:52%;height:50%\"></span><div style=\"height:316px\">x\ty word </div></div></div>"
       "</div></div>",
       777, 477, 0, 0, 40},
      // The same with the box inside far below and of some area: styled
      // before the absolute box around had a width, it told a stale reach
      // while the scroller measured again, which went without the bar.
      // Styled against that width in a pass after, the reach asked for
      // the bar once more, yet the box had measured again already: it kept
      // its 10 px with the bar inside (chromium: 24.8).
      {"<div id=\"b\" style=\"position:absolute;height:40px;overflow:auto\">a <span style=\""
       "position:absolute;right:0px\"><span style=\"position:absolute;right:82%;margin:796px "
       "-1000px;border:4px solid #000\"></span></span></div>",
       768, 735, 0, 0, 25},
      {"<div id=\"b\" style=\"position:absolute;height:40px;overflow:auto\">a <span style=\""
       "position:absolute;right:0px\"><div style=\"width:30px\"><div style=\"position:absolute;"
       "left:0px;width:56%;height:720px\"></div></div></span></div>",
       249, 759, 0, 0, 25},
      // A scrolling float kept in the absolute box that measured it, where
      // the reach of an absolute box in a float inside was held back while
      // that float measured itself: the reach asked for the bar once told,
      // and the kept float showed it inside its 85 px, wrapping its second
      // word (a relayout measured it with the bar, 100; chromium: 99.3).
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;position:relative;"
       "height:40px;overflow:auto\">word word <div style=\"float:left\"><span style=\"position:"
       "absolute;margin:40px 100px;border:3px solid #000\"></span></div></span></div>",
       309, 762, 0, 0, 100},
      // An absolute scroller around a float 8180 px wide by its margins,
      // whose percentage top margin asks for the bar only at the width the
      // scroller settles on: the bar found after the measure stood past the
      // 8191 px the measured-width field keeps (8195, as chromium), but a
      // measure that knew the bar already held content and bar together
      // within that field, the bar inside (8191, the float 2 px higher).
      {"<span id=\"b\" style=\"position:absolute;height:824px;overflow:auto\"><div style=\""
       "float:left;margin:52% 4090px\"></div></span>",
       507, 966, 0, 0, 8195},
      // The same with content past the field itself: it is cut at the
      // field, and the bar stands beside it either way (8206; chromium
      // has no such field: 60015).
      {"<span id=\"b\" style=\"position:absolute;height:824px;overflow:auto\"><div style=\""
       "float:left;margin:52% 30000px\"></div></span>",
       507, 966, 0, 0, 8206},
      // A clearing float after a 1 px block whose float measures itself:
      // a relayout keeps that block, and the float inside it stood at its
      // own height, not at the taller one it had while it measured in the
      // first layout, so the clearing float stood higher, beside the last
      // line, and the box measured that line with it (72; chromium: 62).
      // Held down only by floats a shrinking box does not measure, it
      // takes nothing of the measure beside the lines either.
      {"<div id=\"b\" style=\"float:right\"><span style=\"display:block;width:1px;height:1px\">"
       "<div style=\"float:left\">\u65E5\u672C\u8A9E   spaced   </div></span>"
       "<span style=\"float:right;clear:left;width:62px\"></span><div>a </div>a </div>",
       777, 477, 715, 0, 62},
      // The same of a percentage width: 491 back, 305 at 477 (chromium: 9.8).
      {"<div id=\"b\" style=\"float:right\"><span style=\"display:block;width:1px;height:1px\">"
       "<div style=\"float:left\">\u65E5\u672C\u8A9E   spaced   </div></span>"
       "<span style=\"float:right;clear:left;width:62%\"></span><div>a </div>a </div>",
       777, 477, 767, 0, 10},
      // A float held at the top of such a clearing float stood beside the
      // words after its block on a relayout only (100; chromium: 180).
      {"<div id=\"b\" style=\"float:right\"><span style=\"display:block;width:1px\"><div "
       "style=\"float:left\">\u65E5\u672C\u8A9E   spaced   </div></span>"
       "<span style=\"float:right;clear:left\"></span><span>a <div>well-known "
       "<div style=\"float:right\">well-known </div></div>a </span></div>",
       777, 477, 597, 0, 180},
      // Held below the words of its line by that top, it follows them as a
      // float held below by such a clearance does: the first layout, where
      // the top stood lower, measured the words alone (90; chromium: 180).
      {"<div id=\"b\" style=\"float:right\"><span style=\"display:block;width:1px;height:1px\">"
       "<div style=\"float:left\">\u65E5\u672C\u8A9E   spaced   </div></span>"
       "<span style=\"float:right;clear:left\"></span>a <div>well-known "
       "<div style=\"float:right\">well-known </div></div></div>",
       777, 477, 597, 0, 180},
      // An absolute box placed at a side in a plain block, told once the
      // scroller around had measured: its reach went into the block's
      // bounds while the block was only as high as its content so far, and
      // the line after carried it 40 px down, past the scroller's bottom.
      // The first layout showed the bar inside the 52 px it had measured,
      // a relayout measured beside it (67). The box ends at 284, above the
      // horizontal bar: no vertical one. (Chromium, as wide as the whole
      // word, 90, places the box 3 px lower by the margin and has both.)
      {"<div id=\"b\" style=\"position:absolute;height:300px;overflow:auto\"><div style="
       "\"margin:8% 84%\">well-known<div><div style=\"position:absolute;left:62%;height:240px;"
       "width:67px\"></div><br>a</div><div style=\"height:100px\"></div></div></div>",
       777, 477, 0, 0, 52},
      // An absolute box at its static place, as wide as half the scroller
      // around, in a float there: the scroller measured it as wide as the
      // nothing it had so far, so it reached nowhere, and the measure again
      // for the bar it asked for once told did not see it either. The first
      // layout showed the bar inside the 40 px the word takes, a relayout,
      // measuring with the box placed, beside it (55, as chromium).
      {"<div id=\"b\" style=\"position:absolute;height:500px;overflow:auto\"><div style=\""
       "float:right;margin:0 84%\">word <div style=\"float:right\"><span style=\"position:"
       "absolute;width:52%;height:600px\"></span></div></div></div>",
       777, 477, 0, 0, 55},
      // A right float inside a scrolling float, measured across the room,
      // stood against the room's edge and reached past the width the
      // scroller took: a horizontal bar, and so a vertical one, in the
      // measure only. Where that width was all the room the bar stayed,
      // though the text and the float fit on one line beside no bar (246
      // wide, 231 in a relayout; chromium has no bar).
      {"<div id=\"b\" style=\"position:absolute\"><span style=\"float:right;height:40px;"
       "overflow:auto\">a <span style=\"float:right;width:216px;height:70%\"></span><br>"
       "</span></div>",
       246, 270, 0, 0},
      // An absolute box that measured itself in a scroller already at its
      // width, and took all its room, kept what it laid out measuring and
      // never told its reach below the scroller: a relayout, with nothing
      // to restyle, dropped the bar the first layout had (chromium: 78).
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;position:relative;"
       "height:40px;overflow:auto\"><div style=\"width:63px\"></div><div style=\"position:"
       "absolute;left:0px;top:54px\">longer words</div></span></div>",
       246, 270, 0, 0, 78},
      // A scrolling list item with percentage margins in a float, its
      // absolute box holding a float: where the bar narrowed that box's
      // room it went untold, the item dropped the bar, and the passes
      // cycled until they ran out, the first layout stopping with the box
      // 60 high, a relayout with it 20 (chromium: 20).
      {"<span style=\"float:right;width:268px\"><div style=\"float:right\">well-known <span "
       "style=\"display:list-item;position:relative;height:32px;margin:84% 42%;overflow:auto\">"
       "<div id=\"b\" style=\"position:absolute;left:14px\"><span style=\"float:left;width:"
       "36px\"></span>\u65e5\u672c\u8a9e </div></span></div></span>",
       486, 1005, 447, 95, 36},
      // A float around a roomless scroller whose bar came only at the width
      // the float settled on in the room the box around settled on: the
      // float had widened past that room before, so it took the bar for no
      // widening, and the box around kept the width it measured the float
      // at without the bar, its words wrapped below in the first layout.
      {"<div id=\"b\" style=\"float:left;font-size:12px\"><div style=\"float:right\"><div "
       "style=\"float:right;height:40px;margin-left:110%;overflow:auto\"><span style=\""
       "display:inline-block;width:56%;padding:8px;overflow:scroll\"></span></div></div>a a </div>",
       849, 486, 0, 0, 49},
      // A float measured the float inside it while the scroller deep in
      // that one, left no room by its percentage margins, had no bar yet:
      // 16 px there, 31 once the bar came, in the room the outer float had
      // settled on. The first layout kept the outer float 26 wide, the
      // inner one pushed below its word; a relayout measured it with the
      // bar (41; chromium: 56, as it widens the scroller by its bar).
      {"<div id=\"b\" style=\"float:right\">a <div style=\"float:right\"><div style=\"height:"
       "52px\"><div style=\"float:right;height:96%;margin:112% 110%;overflow:auto\"><span "
       "style=\"display:inline-block;width:56%;padding:8px;overflow:scroll\"></span></div></div>"
       "</div></div>",
       465, 240, 424, 0, 41},
      // A scrolling float wider than its room, its margins a percentage of
      // the inline block around: measured there, the item's percentage
      // margins took that room and asked for no bar; at the float's width
      // they did, and the inline block widened by the bar. The float's
      // margins grew with it, and it measured barless again in the room
      // left, the passes going round to their end (first layout 446 wide
      // at 165, a relayout 446 at 159; chromium: 461 at 165.95).
      {"<span style=\"display:inline-block\"><div id=\"b\" style=\"float:left;height:472px;"
       "margin:0 36%;padding:3px;overflow:auto\"><span style=\"display:list-item;height:68%;"
       "margin:28% 220px\"></span></div></span>",
       444, 357, 165, 0, 461},
      // A float around a scroller whose absolute box, below its content
      // box, holds a float: the reach withheld from the float's measure
      // asked for the bar once told, and the measure again withheld it
      // again, so the scroller showed the bar inside its 28 px (a
      // relayout measured it with the bar: 43, as chromium).
      {"<div id=\"b\" style=\"float:left\"><div style=\"height:51px;overflow:auto\"><span "
       "style=\"display:list-item;position:relative;width:28px\"><span style=\"position:"
       "absolute;left:42px;margin:51px 29px\"><div style=\"float:left\"></div>a </span></span>"
       "</div></div>",
       906, 864, 0, 0, 43},
      // Its top margin a percentage of the 28 px its containing block
      // gives, styled before that block had a box, against the view: 289
      // down, the reach gave the scroller a bar it has at neither width (43;
      // 9 down, chromium has no bar: 28).
      {"<div id=\"b\" style=\"float:left\"><div style=\"height:51px;overflow:auto\"><span "
       "style=\"display:list-item;position:relative;width:28px\"><span style=\"position:"
       "absolute;left:42px;margin:32% 29px\">a </span></span></div></div>",
       906, 864, 0, 0, 28},
      // A scrolling float whose absolute box takes its side margins from
      // it: styled before the float had a width, the box went untold in the
      // pass that dropped the bar the measure found, and the restyle's
      // reach asked for it again inside the barless width, so the words
      // wrapped (70 wide; a relayout 85, chromium 84.4).
      {"<span id=\"b\" style=\"float:right;position:relative;height:40px;overflow:auto\"><div "
       "style=\"float:left\">a a word <span style=\"position:absolute;width:36px;height:50px;"
       "margin:0 12%\"></span></div></span>",
       246, 270, 161, 0, 85},
      // With paddings, the box is styled against them alone in the
      // float's measure: untold there, the reach asked for the bar only at
      // the settled width, inside it (82; a relayout 97, chromium 96.4).
      {"<span id=\"b\" style=\"float:right;position:relative;height:40px;padding:6px;overflow:"
       "auto\"><div style=\"float:left\">a a word <span style=\"display:block;position:absolute;"
       "width:36px;height:50px;margin:0 12%\"></span></div></span>",
       246, 270, 149, 0, 97},
      // An absolute scroller its offsets leave no room at either width,
      // its height set by margins of the window's width: the bar its
      // absolute box asked for at the lower height was kept for that room,
      // and came back with the window's width (chromium: 50, no bar).
      {"<div id=\"b\" style=\"position:absolute;top:0;bottom:0;left:1000px;margin:45% 0;"
       "overflow:auto\"><div style=\"width:50px\"></div><div style=\"position:absolute;left:0;"
       "width:8px;height:8px\"></div></div>",
       639, 873, 1000, 287, 50},
      // A float around a padded scroller whose absolute box reaches past
      // its 4 px: the horizontal bar leaves the box too little height, so
      // the vertical one comes too (19, as chromium). The pass at 19,
      // where the absolute box measured itself again and so went untold,
      // was taken for one where the bar was dropped: the float measured
      // again without it and kept the bar inside 4 px.
      {"<div id=\"b\" style=\"float:right\"><span style=\"display:list-item;position:relative;"
       "height:32px;padding:2px;overflow:auto\"><div style=\"position:absolute;left:14px\">a "
       "</div></span></div>",
       552, 879, 533, 0, 19},
      // A shrinking scroller styled before it had a box, its height given
      // and its width not: the top margin inside took 12% of the room
      // around (37 down), and the reach gave the scroller a bar it has at
      // neither width (100; 10 down, chromium has no bar: 85).
      {"<div style=\"position:absolute\"><span id=\"b\" style=\"float:right;position:relative;"
       "height:40px;overflow:auto\">word word <div style=\"float:left\"><span style=\"position:"
       "absolute;margin:12% 12px;padding:7px\"></span></div></span></div>",
       309, 762, 0, 0, 85},
      // Nested scrollers, the inner ones floats: the innermost float
      // shows its bar only in the least room, which widens the clipping
      // float around it past its room; that float had the float around
      // measure again, which dropped its bar there and gave more room, so
      // the passes went round a loop of three to their end (356, or 341,
      // as the pass count fell; chromium 348).
      {"<div style=\"height:51px;margin:51px;padding:6px;"
       "border:2px solid #000;overflow:auto\">"
       "<div style=\"height:51px;margin:51px;padding:6px;"
       "border:2px solid #000;overflow:auto\">"
       "<div style=\"height:51px;margin:51px;padding:6px;"
       "border:2px solid #000;overflow:auto\">"
       "<div style=\"float:left;height:51px;margin:51px;padding:6px;"
       "border:2px solid #000;overflow:auto\">"
       "<div id=\"b\" style=\"float:left;height:51px;margin:51px;padding:6px;"
       "border:2px solid #000;overflow:auto\">"
       "<div style=\"height:51px;margin:51px;padding:6px;"
       "border:2px solid #000;overflow:auto\">"
       "<div style=\"float:left;height:51px;margin:51px;padding:6px;"
       "border:2px solid #000;overflow:auto\">"
       "longer words 日本語 </div></div></div></div></div></div></div>",
       975, 1005, 287, 287, 348},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    ASSERT_TRUE(harness_->Load(head + row.body + "</body></html>", row.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> first = harness_->Boxes();
    ASSERT_EQ(first.size(), 1u);
    if (row.x >= 0) {
      EXPECT_EQ(first[0].x, row.x);
      EXPECT_EQ(first[0].y, row.y);
    }
    if (row.w >= 0) {
      EXPECT_EQ(first[0].width, row.w);
    }
    ASSERT_TRUE(harness_->Relayout(row.other)) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> there = harness_->Boxes();
    ASSERT_TRUE(harness_->Relayout(row.width)) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), first);
    ASSERT_TRUE(harness_->Load(head + row.body + "</body></html>", row.other)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), there) << "against a fresh layout at " << row.other;
    ASSERT_TRUE(harness_->Relayout(row.width)) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), first) << "relaid out from a fresh layout at " << row.other;
    harness_->Unload();
  }
}

}  // namespace

namespace {

// Coordinates past their fields are clamped, never wrapped: an offset of
// 100,000,000 px holds x at the 16-bit field's end, and 100,000 blocks
// below 30,000 px margins each go down to the end of the content height's
// field, every one at or below the one before.
TEST_F(GeometryTest, HugeOffsetsAndMarginsGiveClampedBoxes) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "div{display:block;margin:0;padding:0;border:0;height:1px}"
      ".m{margin-top:30000px}</style></head><body>";
  ASSERT_TRUE(harness_->Load(head + "<div id=\"a\" style=\"position:absolute;left:100000000px;"
                                    "top:100000000px;width:10px\"></div></body></html>",
                             800))
      << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  std::vector<geometry_testing::ElementBox> boxes = harness_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].x, INT16_MAX);
  EXPECT_GT(boxes[0].y, 0);
  EXPECT_EQ(boxes[0].width, 10);
  harness_->Unload();

  constexpr int32_t BLOCKS = 100000;
  std::string page = head;
  page.reserve(page.size() + BLOCKS * 32);
  for (int32_t i = 0; i < BLOCKS; ++i)
    page += "<div class=\"m\" id=\"d" + std::to_string(i) + "\"></div>";
  ASSERT_TRUE(harness_->Load(page + "</body></html>", 800)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  boxes = harness_->Boxes();
  ASSERT_EQ(boxes.size(), static_cast<size_t>(BLOCKS));
  EXPECT_EQ(boxes[0].y, 30000);
  for (size_t i = 1; i < boxes.size(); ++i) {
    ASSERT_GE(boxes[i].y, boxes[i - 1].y) << boxes[i].id;
  }
  // The flow stops at the end of the content height's field, a margin or
  // two past it.
  EXPECT_GE(boxes.back().y, ContainerContent::HEIGHT_MAX);
  EXPECT_LE(boxes.back().y, ContainerContent::HEIGHT_MAX + 2 * 30001);
  harness_->Unload();
}

// A line's height is a 16-bit field: an inline block taller than it
// reaches fills the line to the field's end from the line's top, and the
// block after starts below; a wrapped height left the line at its text's
// and set the box far below it, or cut it short.
TEST_F(GeometryTest, AnInlineBlockTallerThanALineReachesFillsTheLineToItsLimit) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>";
  for (const char* height : {"40000px", "70000px", "100000000px"}) {
    SCOPED_TRACE(height);
    ASSERT_TRUE(harness_->Load(head + "<div id=\"a\">word <span id=\"b\" style=\"display:inline-block;"
                                      "width:10px;height:" + height + "\"></span></div><div id=\"c\">"
                                      "word</div></body></html>",
                               600))
        << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> boxes = harness_->Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].height, INT16_MAX);
    EXPECT_EQ(boxes[1].y, 0);
    EXPECT_EQ(boxes[2].y, INT16_MAX);
    harness_->Unload();
  }
}

}  // namespace

namespace {

// Where the narrowing modes leave CSS on purpose the boxes hold their own
// figures: long words split to the room left when text may shrink, and a
// circled number starting a new line in the small-screen modes 1 and 2;
// a line narrowed to 95 % of the view when the window asks for narrowed
// content still takes what it holds; a handheld window styles for its
// medium, in the small-screen mode too. The same page in a plain window
// of mode 0 lays out as CSS has it on the screen.
TEST_F(GeometryTest, NarrowingModesHoldTheirOwnFigures) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>";
  using Window = geometry_testing::GeometryHarness::Window;
  struct Row {
    const char* what;
    Window window;
    const char* body;
    int32_t width;
    geometry_testing::ElementBox in_mode;  // of the box "b"
    geometry_testing::ElementBox plain;
  };
  const char* const kBlocks =
      "<div><span style=\"display:inline-block;width:200px;height:10px\"></span><span id=\"b\" "
      "style=\"display:inline-block;width:190px;height:10px\"></span><div></div></div>";
  const char* const kLongWord =
      "<div id=\"b\" style=\"width:100px\">nowrapnowrapnowrap<div></div></div>";
  const char* const kCircled = "<div id=\"b\" style=\"width:300px\">a \u2460b c</div>";
  const char* const kMedia =
      "<style>@media handheld{#b{width:100px}}@media screen{#b{width:200px}}</style>"
      "<div id=\"b\" style=\"height:10px\"></div>";
  const Row rows[] = {
      {"a line narrowed to 380 of 400 takes the 390 it holds",
       {0, true, 0},
       kBlocks,
       400,
       {"b", 200, 5, 190, 10},
       {"b", 200, 5, 190, 10}},
      {"a long word split to the room",
       {0, false, DOCUMENT_FLAG_TEXT_SHRINK},
       kLongWord,
       400,
       {"b", 0, 0, 100, 40},
       {"b", 0, 0, 100, 20}},
      {"a circled number in mode 1",
       {1, false, 0},
       kCircled,
       400,
       {"b", 0, 0, 300, 40},
       {"b", 0, 0, 300, 20}},
      {"a circled number in mode 2",
       {2, false, 0},
       kCircled,
       400,
       {"b", 0, 0, 300, 40},
       {"b", 0, 0, 300, 20}},
      {"a circled number in mode 3",
       {3, false, 0},
       kCircled,
       400,
       {"b", 0, 0, 300, 20},
       {"b", 0, 0, 300, 20}},
      {"a circled number in mode 4",
       {4, false, 0},
       kCircled,
       400,
       {"b", 0, 0, 300, 20},
       {"b", 0, 0, 300, 20}},
      {"a handheld window takes the handheld rules",
       {0, false, 0, true},
       kMedia,
       400,
       {"b", 0, 0, 100, 10},
       {"b", 0, 0, 200, 10}},
      {"a handheld window in mode 1 takes them too",
       {1, false, 0, true},
       kMedia,
       400,
       {"b", 0, 0, 100, 10},
       {"b", 0, 0, 200, 10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const bool plain : {false, true}) {
      harness_->SetWindow(plain ? Window{} : row.window);
      ASSERT_TRUE(harness_->Load(head + row.body + "</body></html>", row.width))
          << harness_->Error();
      ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
      const std::vector<geometry_testing::ElementBox> boxes = harness_->Boxes();
      ASSERT_EQ(boxes.size(), 1u);
      const geometry_testing::ElementBox& b = boxes[0];
      EXPECT_EQ(b, plain ? row.plain : row.in_mode) << (plain ? "plain " : "in mode ") << b.x << ","
                                                    << b.y << " " << b.width << "x" << b.height;
      harness_->Unload();
    }
  }
  harness_->SetWindow(Window{});
}

}  // namespace

namespace {

// Words keep the widths they were measured with, and spaces theirs: a
// relayout at another width and back measures no text again, only breaks
// the lines anew. (Numbered list markers are measured with each layout of
// their item; no page here has one.)
TEST_F(GeometryTest, ARelayoutAtAnotherWidthMeasuresNoText) {
  int32_t measured_first = 0;
  for (const GeometryCase& c : kCases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(harness_->Load(ReadCase(c.file), c.width)) << harness_->Error();
    const int32_t before = harness_->View()->measure_calls;
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    const int32_t laid_out = harness_->View()->measure_calls;
    measured_first += laid_out - before;
    for (const int32_t other : {c.width - 200, c.width + 150}) {
      ASSERT_TRUE(harness_->Relayout(other)) << harness_->Error();
      ASSERT_TRUE(harness_->Relayout(c.width)) << harness_->Error();
    }
    EXPECT_EQ(harness_->View()->measure_calls, laid_out);
    harness_->Unload();
  }
  EXPECT_GT(measured_first, 0) << "the first layouts measured their text through the view";
}

}  // namespace

namespace {

// A block raised by its negative margin above the float before it leaves
// its own floats where they were placed while a block of its flow clears
// them, also one inside another block: moving the floats down would leave
// the cleared block above their bottom.
TEST_F(GeometryTest, ABlockClearingFloatsOfARaisedBlockStaysBelowThem) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>"
      "<span style=\"float:right;width:14px\"></span>words <div style=\"margin:-100px 52px\">"
      "<span id=\"f\" style=\"float:left;width:45px;height:4px\"></span>";
  const char* const flows[] = {
      "<div id=\"c\" style=\"clear:left;padding:4px\"></div>",
      "<div><div id=\"c\" style=\"clear:both;height:6px\"></div></div>",
  };
  for (const char* flow : flows) {
    SCOPED_TRACE(flow);
    ASSERT_TRUE(harness_->Load(head + flow + "</div></body></html>", 732)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    std::map<std::string, geometry_testing::ElementBox> boxes;
    for (const auto& box : harness_->Boxes()) boxes[box.id] = box;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_GE(boxes["c"].y, boxes["f"].y + boxes["f"].height);
    harness_->Unload();
  }
}

}  // namespace

namespace {

// A shrinking scroller in no room that takes its bar only for an absolute
// box reaching below its end settles in a few passes, at the first width
// and after a round trip: it once took the bar in one pass and dropped it
// in the next until the reflow ran out of passes.
TEST_F(GeometryTest, AScrollerBarredByTheReachOfAnAbsoluteBoxSettlesInAFewPasses) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>"
      "<div style=\"position:absolute;width:0\">";
  const char* const scrollers[] = {
      "<div style=\"position:absolute;height:40px;overflow:auto\">a<span "
      "style=\"position:absolute;top:54px;left:0;border:4px solid #000\"></span></div>",
      "<div style=\"position:absolute;height:40px;overflow:auto\">a<div "
      "style=\"position:absolute;top:54px;right:0;border:4px solid #000\"></div></div>",
      "<span style=\"position:absolute;height:40px;overflow:auto\">longer words<span "
      "style=\"position:absolute;top:60px;right:0;border:4px solid #000\"></span></span>",
  };
  // Well below the cap, whatever a pass more elsewhere may add.
  constexpr int32_t kFewPasses = geometry_testing::GeometryHarness::MAX_PASSES / 4;
  for (const char* scroller : scrollers) {
    SCOPED_TRACE(scroller);
    ASSERT_TRUE(harness_->Load(head + scroller + "</div></body></html>", 633)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    EXPECT_LE(harness_->MostReflowPasses(), kFewPasses) << "at the first width";
    ASSERT_TRUE(harness_->Relayout(477)) << harness_->Error();
    ASSERT_TRUE(harness_->Relayout(633)) << harness_->Error();
    EXPECT_LE(harness_->MostReflowPasses(), kFewPasses) << "after a round trip";
    harness_->Unload();
  }
}

}  // namespace

namespace {

// A shrinking box around a clipping float whose lines hold an inline block
// of a percentage width: the float keeps its narrowest content as its
// width, and the percentage of that width overflows it (chromium's boxes).
// The float once widened to that share, which had the box around measure
// again and the percentage wait again: the passes cycled until they ran
// out, and a pass more at the same width stopped elsewhere in the cycle.
TEST_F(GeometryTest, AClippingFloatKeepsItsWidthUnderAPercentageOfIt) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>";
  struct Row {
    const char* body;
    int32_t width;
    int32_t other;
    // The float "f" and the percentage box "p" at the first width.
    geometry_testing::ElementBox f;
    geometry_testing::ElementBox p;
  };
  const Row rows[] = {
      // Text before the inline block: its share goes to a line of its own.
      {"<div id=\"o\" style=\"position:fixed\"><div id=\"f\" style=\"float:left;margin:24% 320px;"
       "overflow:hidden\">longer words<span id=\"p\" style=\"display:inline-block;width:124%\">"
       "nowrapnowrapnowrap </span></div></div>",
       696, 663, {"f", 320, 196, 179, 40}, {"p", 320, 216, 221, 20}},
      // Both bars of a scroller narrow its content to 10 px, the share to 8.
      {"<div id=\"o\" style=\"position:absolute\"><div id=\"f\" style=\"float:left;"
       "margin:112% 592px;overflow:scroll\"><div id=\"p\" style=\"display:inline-block;"
       "width:80%;padding:5px\"></div></div></div>",
       300, 462, {"f", 592, 1354, 25, 35}, {"p", 592, 1359, 18, 10}},
      // A float around it sizes to fit as the positioned boxes do.
      {"<span id=\"o\" style=\"float:left\"><div id=\"f\" style=\"float:left;margin:38px 180px;"
       "overflow:auto\">a <div id=\"p\" style=\"display:inline-block;width:112%\">"
       "nowrapnowrapnowrap </div></div></span>",
       327, 315, {"f", 180, 38, 179, 55}, {"p", 180, 58, 200, 20}},
  };
  // Well below the cap, whatever a pass more elsewhere may add.
  constexpr int32_t kFewPasses = geometry_testing::GeometryHarness::MAX_PASSES / 4;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    ASSERT_TRUE(harness_->Load(head + row.body + "</body></html>", row.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    EXPECT_LE(harness_->MostReflowPasses(), kFewPasses) << "at the first width";
    const std::vector<geometry_testing::ElementBox> first = harness_->Boxes();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1], row.f);
    EXPECT_EQ(first[2], row.p);
    ASSERT_TRUE(harness_->Relayout(row.other)) << harness_->Error();
    ASSERT_TRUE(harness_->Relayout(row.width)) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), first) << "after a round trip";
    ASSERT_TRUE(harness_->Relayout(row.width)) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), first) << "in a pass more at the same width";
    EXPECT_LE(harness_->MostReflowPasses(), kFewPasses) << "after a round trip";
    harness_->Unload();
  }
}

}  // namespace

namespace {

// A clipping float in a shrinking box, around an inline block whose
// percentage width waits while the float measures, settles in a few passes,
// and a pass at the same width keeps every box: the float once widened to
// the share the percentage then took of it, had the box around measure
// again, where the percentage waited once more, and went round until the
// reflow ran out of passes.
TEST_F(GeometryTest, ClippingFloatsAroundWaitingPercentagesSettleAndKeepTheirBoxes) {
  const std::string head =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>";
  struct Row {
    const char* body;
    int32_t width;
    int32_t other;
  };
  const Row rows[] = {
      // Margins leave the scroller no room: it takes its narrowest word,
      // the inline block 112% of that.
      {"<span id=\"a\" style=\"float:left\"><div id=\"b\" style=\"float:left;margin:38px "
       "180px;overflow:auto\">a <div id=\"c\" style=\"display:inline-block;width:112%\">"
       "nowrapnowrapnowrap </div></div></span>",
       327, 315},
      // Bars on both sides and an empty inline block as wide as the space
      // between them, its paddings past it.
      {"<div id=\"a\" style=\"float:right\"><span id=\"b\" style=\"float:right;"
       "overflow:scroll\"><span id=\"c\" style=\"display:inline-block;width:100%;"
       "padding:6px\"></span></span></div>",
       363, 480},
      // A box that only clips, in a room wider than its content.
      {"<div id=\"a\" style=\"float:left\"><div id=\"b\" style=\"float:left;overflow:"
       "hidden\"><div id=\"c\" style=\"display:inline-block;width:112%\">nowrapnowrapnowrap "
       "</div></div></div>",
       600, 315},
      // A scroller that took the bar a reach held back from its last
      // measure asked for told the box around at every measure, which
      // measured it again and held the reach back again: the two went on
      // until the passes ran out.
      {"<span id=\"a\" style=\"position:fixed\">a <div id=\"b\" style=\"float:right;position:"
       "relative;margin:104% 2%;overflow:scroll\"><span style=\"position:absolute;left:82%\">"
       "</span><div id=\"c\" style=\"margin:42px 764px\"></div></div></span>",
       543, 483},
      // So did one whose width went back and forth between its measures.
      {"<span id=\"a\" style=\"float:right\"><div style=\"width:30000px\"></div><span id=\"b\" "
       "style=\"float:right;overflow:scroll\">a <span id=\"c\" style=\"float:right\"><div "
       "style=\"position:relative\"><div style=\"position:absolute\"></div></div><div "
       "style=\"width:956px\"></div></span></span></span>",
       276, 972},
      // A scrolling block in a float whose absolute box measured itself
      // again once the float settled: that pass, the reach untold, let the
      // block tell the float again, and the float's measure withheld the
      // reach again, at every third pass.
      {"<div id=\"a\" style=\"float:right\"><span id=\"b\" style=\"display:list-item;"
       "position:relative;height:32px;overflow:auto\"><div id=\"c\" style=\"position:"
       "absolute;left:14px;top:46px\">a </div></span></div>",
       552, 879},
      // So with a word beside it, the block having something across.
      {"<div id=\"a\" style=\"float:right\">a <span id=\"b\" style=\"display:list-item;"
       "position:relative;height:32px;overflow:auto\"><div id=\"c\" style=\"position:"
       "absolute;left:14px;top:46px\">a </div></span></div>",
       552, 879},
      // A box that clips, as wide as the field its measure keeps, around a
      // scroller whose absolute box's reach asked for the bar only once
      // told: the box measured again for that bar, came out as wide, and
      // laid the scroller out at another width and back, where it dropped
      // the bar and asked again, until the passes ran out.
      {"<div id=\"a\" style=\"float:left;height:250px;overflow:hidden\">"
       "<span id=\"b\" style=\"display:block;position:relative;width:120%;height:36%;"
       "margin:100000000px 100000000px;overflow:auto\"><div style=\"position:absolute;"
       "left:1000px;margin:74% 44%\"><div id=\"c\" style=\"padding:4px\"></div></div></span></div>",
       429, 687},
      {"<div id=\"a\" style=\"position:absolute;top:2px;bottom:348px;overflow:hidden\">"
       "<span id=\"b\" style=\"display:block;position:relative;width:120%;height:36%;"
       "margin:100000000px 100000000px;overflow:auto\"><div style=\"position:absolute;"
       "left:1000px;margin:74% 44%\"><div id=\"c\" style=\"padding:4px\"></div></div></span></div>",
       429, 687},
      // So one that does not clip, its narrowest content wider than its
      // room and cut at that field too.
      {"<div id=\"a\" style=\"position:absolute;top:2px;bottom:348px\">"
       "<span id=\"b\" style=\"display:block;position:relative;width:120%;height:36%;"
       "margin:100000000px 100000000px;overflow:auto\"><div style=\"position:absolute;"
       "left:1000px;margin:74% 44%\"><div id=\"c\" style=\"padding:4px\"></div></div></span></div>",
       429, 687},
      // A scrolling block whose absolute box, placed by a percentage of
      // the block's old width, went untold for a pass once the bar widened
      // it: read as no reach, that pass let the block have the float
      // around measure for the bar again, where the reach is withheld, so
      // the float took the barless width, then the bar, at every measure.
      {"<div id=\"a\" style=\"float:left\"><div id=\"b\" style=\"position:relative;"
       "height:57px;margin:112% 836px;padding:7px;overflow:auto\"><span id=\"c\" style=\""
       "position:absolute;left:22px;margin:180px 118%;border:2px solid #000\"></span></div></div>",
       363, 978},
      // An inline block glued to the preserved space after it counted as
      // wide as it stood in its line's narrowest: the scroller around,
      // given that width by the float around it, let the inline block
      // take the space's room too, found its narrowest content past its
      // width, widened, and had the float measure again, where it was
      // narrower, at every pass.
      {"<div id=\"a\" style=\"float:left\"><div id=\"b\" style=\"float:left;overflow:scroll;"
       "white-space:pre-wrap\"><span id=\"c\" style=\"display:inline-block\">a <div style=\""
       "display:inline-block;width:300px\"></div></span> </div></div>",
       294, 753},
      // So an inline block past the room beside its words: the float
      // around counted it at its width where its narrowest content would
      // do, stood wider than the inline block around it, and swung.
      {"<div id=\"a\" style=\"display:inline-block;white-space:pre-wrap\">a <div id=\"b\" "
       "style=\"float:left;overflow:scroll\"><span id=\"c\" style=\"display:inline-block\"><div "
       "style=\"display:inline-block\">  spaced   nowrapnowrapnowrap </div><div style=\"float:right;"
       "width:496px\"></div></span>  spaced   one\ntwo word </div></div>",
       753, 294},
      // The same block with percentage margins after a word: the bar the
      // told reach asked for narrowed the absolute box's room, where it
      // measured again untold, and the block dropped the bar in that pass;
      // back in its old room the box measured again, told the reach, and
      // the float measured again for the bar, until the passes ran out.
      {"<div id=\"a\" style=\"float:right\">well-known <span id=\"b\" style=\"display:"
       "list-item;position:relative;height:32px;margin:84% 42%;overflow:auto\"><div id=\"c\" "
       "style=\"position:absolute;left:14px\">a </div></span></div>",
       552, 879},
  };
  // Well below the cap, whatever a pass more elsewhere may add.
  constexpr int32_t kFewPasses = geometry_testing::GeometryHarness::MAX_PASSES / 4;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    ASSERT_TRUE(harness_->Load(head + row.body + "</body></html>", row.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    EXPECT_LE(harness_->MostReflowPasses(), kFewPasses) << "at the first width";
    ASSERT_TRUE(harness_->Relayout(row.other)) << harness_->Error();
    ASSERT_TRUE(harness_->Relayout(row.width)) << harness_->Error();
    const std::vector<geometry_testing::ElementBox> back = harness_->Boxes();
    ASSERT_EQ(back.size(), 3u);
    ASSERT_TRUE(harness_->Relayout(row.width)) << harness_->Error();
    EXPECT_EQ(harness_->Boxes(), back) << "laid out once more at " << row.width;
    EXPECT_LE(harness_->MostReflowPasses(), kFewPasses) << "after a round trip";
    harness_->Unload();
  }
}

}  // namespace

namespace {

// An absolute box placed by a bottom percentage in a scroller its reach
// bars took the percentage of the height the bar had added, and its
// bottom from below the bar: the first layout missed the bar, and a pass
// more at the same width found it and moved the box again.
TEST_F(GeometryTest, AnAbsoluteBoxPlacedFromAScrollersBottomKeepsItsPlaceAtTheSameWidth) {
  const std::string page =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
      "div{display:block;margin:0;padding:0;border:0}</style></head><body>"
      "<div id=\"s\" style=\"position:relative;padding:8px;overflow:auto\"><span id=\"a\" "
      "style=\"position:absolute;right:-30000px;bottom:68%\">word</span></div></body></html>";
  ASSERT_TRUE(harness_->Load(page, 609)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const std::vector<geometry_testing::ElementBox> first = harness_->Boxes();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_GT(first[0].height, 16) << "the reach past the right shows the horizontal bar";
  ASSERT_TRUE(harness_->Relayout(858)) << harness_->Error();
  ASSERT_TRUE(harness_->Relayout(609)) << harness_->Error();
  EXPECT_EQ(harness_->Boxes(), first) << "after a round trip";
  ASSERT_TRUE(harness_->Relayout(609)) << harness_->Error();
  EXPECT_EQ(harness_->Boxes(), first) << "a pass more at the same width";
  harness_->Unload();
}

}  // namespace
