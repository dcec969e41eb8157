// Floats, clearance, out-of-flow children and page breaks in a container,
// driven as the box layer drives them. Floats are placed through a small
// float manager double that keeps what it is told; pages come from a page
// list double with a page cap.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/content/page_break_item.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

// Pages of a fixed height; the next page starts at the y it is made at
// (or the old page's bottom when that is lower), up to a cap.
class PageListDouble : public LayoutPageList {
 public:
  bool KeepsLastPassBreaks() noexcept override { return keeps_last_pass_breaks; }
  bool keeps_last_pass_breaks = false;
  // Room made up front, so pages never allocate under injected failures.
  PageListDouble() { tops.reserve(256); }
  int32_t GetCurrentPageTop() noexcept override { return tops[current]; }
  int32_t GetCurrentPageBottom() noexcept override { return tops[current] + height; }
  bool CloseCurrentPage(int32_t y) noexcept override {
    if (static_cast<int32_t>(current) + 1 >= cap) return false;
    const int32_t top = fixed ? GetCurrentPageBottom() : std::max(y, GetCurrentPageBottom());
    tops.resize(current + 1);
    if (tops.size() == tops.capacity()) return false;
    tops.push_back(top);
    ++current;
    ++closed;
    return true;
  }
  bool SetCurrentPageAt(int32_t y) noexcept override {
    for (size_t i = tops.size(); i-- > 0;) {
      if (tops[i] <= y) {
        current = i;
        return true;
      }
    }
    return false;
  }
  int32_t GetCurrentPageNumber() noexcept override { return static_cast<int32_t>(current) + 1; }
  std::vector<int32_t> tops{0};
  size_t current = 0;
  int32_t height = 100;
  int32_t cap = 100;
  // Pages follow one another whatever y they are made at.
  bool fixed = false;
  int closed = 0;
};

class ContainerFloatsTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    Reset();
  }
  void TearDown() override {
    Clear();
    LayoutFixture::TearDown();
  }
  void Reset() {
    Clear();
    side_ = std::make_unique<ScriptedBoxSide>();
    floats_ = std::make_unique<PlacedFloats>();
    side_->floats = floats_.get();
    content_ = MakeOwn<ContainerContent>();
    content_->SetBoxSide(side_.get());
    side_->container = content_.get();
  }
  void Clear() {
    content_.reset();
    if (side_) {
      for (BlockItemDouble* block : side_->blocks) delete block;
    }
    side_.reset();
  }
  // A block child, or a float of the side given (CSS_KW_LEFT or _RIGHT).
  int32_t Block(int32_t width, int32_t height, int16_t float_side = CSS_KW_NONE) {
    BlockItemDouble* block = new BlockItemDouble();
    block->width = width;
    block->height = height;
    block->style.cssFloat = float_side;
    side_->blocks.push_back(block);
    return static_cast<int32_t>(side_->blocks.size() - 1);
  }
  int32_t Run() {
    const int32_t status =
        content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START);
    if (status != CONTENT_DONE) return status;
    return content_->FinishLayout(&context_);
  }
  // A paginating pass over one-word lines, each its own element, in fixed
  // pages of the height given; the script is kept for the passes after.
  std::vector<Call> PaginateLines(PageListDouble* pages, int32_t height, int32_t count) {
    pages->height = height;
    pages->fixed = true;
    side_->pages = pages;
    std::vector<Call> script;
    for (int32_t i = 0; i < count; ++i) {
      side_->line_elements.push_back(Element(HTML_ELEMENT_SPAN));
      script.push_back({Call::WORD_AT, i, 30});
      script.push_back({Call::BREAK});
    }
    side_->script = script;
    context_.paged_medium = PAGED_PAGINATE;
    return script;
  }

  std::unique_ptr<ScriptedBoxSide> side_;
  std::unique_ptr<PlacedFloats> floats_;
  Own<ContainerContent> content_;
  LayoutContext context_{nullptr};
};

using Items = std::vector<std::string>;

struct FloatRow {
  const char* name;
  bool quirks;
  int16_t side;
  int32_t float_width;
  std::vector<Call> before;  // words on the line before the float
  Items items;
};

TEST_F(ContainerFloatsTest, FloatsGoBesideTheOpenLineOrWaitBelowIt) {
  const int16_t L = CSS_KW_LEFT;
  const int16_t R = CSS_KW_RIGHT;
  const FloatRow rows[] = {
      {"a left float moves the line's start and narrows it",
       false,
       L,
       50,
       {{Call::WORD, 30}, {Call::SPACE, 4}},
       {"block 0,0 h=40", "line 50,0 w=64/150 h=12 b=10"}},
      {"a right float only narrows the line",
       false,
       R,
       50,
       {{Call::WORD, 30}, {Call::SPACE, 4}},
       {"block 150,0 h=40", "line 0,0 w=64/150 h=12 b=10"}},
      {"a float wider than the room left waits below the line",
       false,
       L,
       180,
       {{Call::WORD, 30}, {Call::SPACE, 4}},
       {"block 0,12 h=40", "line 0,0 w=64/200 h=12 b=10"}},
      {"in quirks mode every float on a line with content waits",
       true,
       L,
       50,
       {{Call::WORD, 30}, {Call::SPACE, 4}},
       {"block 0,12 h=40", "line 0,0 w=64/200 h=12 b=10"}},
      {"a float before any content stands beside the first line",
       true,
       L,
       50,
       {},
       {"block 0,0 h=40", "line 50,0 w=30/150 h=12 b=10"}},
  };
  for (const FloatRow& row : rows) {
    Reset();
    side_->quirks = row.quirks;
    const int32_t f = Block(row.float_width, 40, row.side);
    side_->script = row.before;
    side_->script.push_back({Call::FLOAT, f});
    side_->script.push_back({Call::WORD, 30});
    ASSERT_EQ(Run(), CONTENT_DONE) << row.name;
    EXPECT_EQ(DescribeItems(content_.get()), row.items) << row.name;
  }
}

TEST_F(ContainerFloatsTest, ALineAfterAWaitingFloatStandsBesideIt) {
  const int32_t f = Block(80, 20, CSS_KW_LEFT);
  side_->script = {{Call::WORD, 100}, {Call::SPACE, 4}, {Call::WORD, 60},
                   {Call::FLOAT, f},  {Call::BREAK},    {Call::WORD, 10}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(DescribeItems(content_.get()), (Items{"block 0,12 h=20", "line 0,0 w=164/200 h=12 b=10",
                                                  "line 80,12 w=10/120 h=12 b=10"}));
  ASSERT_EQ(floats_->placed.size(), 1u);
  EXPECT_EQ(floats_->placed[0].y, 12) << "the float manager follows the move";
}

TEST_F(ContainerFloatsTest, ClearanceRecordsVerticalSpaces) {
  struct Row {
    const char* name;
    std::vector<Call> script;
    int32_t mode;
    Items items;
  };
  const int32_t left = Block(50, 40, CSS_KW_LEFT);
  const int32_t right = Block(50, 60, CSS_KW_RIGHT);
  const Row rows[] = {
      {"clear both below a left and a right float moves below the lower",
       {{Call::FLOAT, left},
        {Call::FLOAT, right},
        {Call::WORD, 30},
        {Call::CLEAR, CSS_KW_BOTH, 0},
        {Call::WORD, 30}},
       0,
       {"block 0,0 h=40", "block 150,0 h=60", "line 50,0 w=30/100 h=12 b=10", "space 60",
        "line 0,60 w=30/200 h=12 b=10"}},
      {"clear left passes only the left float",
       {{Call::FLOAT, left},
        {Call::FLOAT, right},
        {Call::WORD, 30},
        {Call::CLEAR, CSS_KW_LEFT, 0},
        {Call::WORD, 30}},
       0,
       {"block 0,0 h=40", "block 150,0 h=60", "line 50,0 w=30/100 h=12 b=10", "space 40",
        "line 0,40 w=30/150 h=12 b=10"}},
      {"a br with clear none and no extra space only closes the line",
       {{Call::WORD, 30}, {Call::CLEAR, CSS_KW_NONE, 0}, {Call::WORD, 30}},
       0,
       {"line 0,0 w=30/200 h=12 b=10", "line 0,12 w=30/200 h=12 b=10"}},
      {"the extra space of a br after a closed line",
       {{Call::WORD, 30},
        {Call::CLEAR, CSS_KW_NONE, 0},
        {Call::CLEAR, CSS_KW_NONE, 12},
        {Call::WORD, 30}},
       0,
       {"line 0,0 w=30/200 h=12 b=10", "space 24", "line 0,24 w=30/200 h=12 b=10"}},
      {"narrowing modes add no extra space",
       {{Call::WORD, 30},
        {Call::CLEAR, CSS_KW_NONE, 0},
        {Call::CLEAR, CSS_KW_NONE, 12},
        {Call::WORD, 30}},
       1,
       {"line 0,0 w=30/200 h=12 b=10", "line 0,12 w=30/200 h=12 b=10"}},
  };
  for (const Row& row : rows) {
    std::vector<BlockItemDouble*> blocks = side_->blocks;
    side_->blocks.clear();
    Reset();
    side_->blocks = blocks;
    for (BlockItemDouble* block : blocks) block->Unlink();
    side_->layout_mode = row.mode;
    side_->script = row.script;
    ASSERT_EQ(Run(), CONTENT_DONE) << row.name;
    EXPECT_EQ(DescribeItems(content_.get()), row.items) << row.name;
  }
}

TEST_F(ContainerFloatsTest, OutOfFlowChildrenKnowWhereTheyWouldHaveStood) {
  const int32_t inline_child = Block(20, 20);
  const int32_t block_child = Block(20, 20);
  side_->script = {
      {Call::WORD, 30}, {Call::SPACE, 4}, {Call::FLUSH}, {Call::OUT_OF_FLOW, inline_child}};
  ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  EXPECT_EQ(side_->blocks[inline_child]->static_x, 33);
  EXPECT_EQ(content_->GetStaticX(false), 34);
  EXPECT_EQ(content_->GetStaticY(true), 0) << "a line with room gives its top";
  EXPECT_EQ(content_->GetStaticY(false), 12);
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);

  Reset();
  Block(20, 20);
  side_->script = {{Call::OUT_OF_FLOW, 0}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(DescribeItems(content_.get()).size(), 1u) << "appended as an item";
  (void)block_child;
}

TEST_F(ContainerFloatsTest, FloatsAndClearanceWithoutMemoryAbortAndGiveEverythingBack) {
  Clear();
  const int32_t before = Used();
  const uint64_t failures = SweepContainerLayout(
      [&] {
        Reset();
        const int32_t f = Block(50, 40, CSS_KW_LEFT);
        side_->script = {{Call::WORD, 30},
                         {Call::FLOAT, f},
                         {Call::WORD, 30},
                         {Call::CLEAR, CSS_KW_BOTH, 5},
                         {Call::CLEAR, CSS_KW_NONE, 12},
                         {Call::WORD, 30}};
      },
      [&] { return Run(); }, [&] { return content_.get(); });
  EXPECT_GT(failures, 2u);
  Clear();
  EXPECT_EQ(Used(), before);
}

// Page breaks.

TEST_F(ContainerFloatsTest, LeftAndRightBreaksCountPagesFromOne) {
  struct Row {
    int16_t keyword;
    int breaks;
    int32_t page;
  };
  // Starting on page 2.
  const Row rows[] = {{CSS_KW_LEFT, 2, 4}, {CSS_KW_RIGHT, 1, 3}, {CSS_KW_ALWAYS, 1, 3}};
  for (const Row& row : rows) {
    Reset();
    PageListDouble pages;
    pages.tops = {0, 100};
    pages.current = 1;
    side_->pages = &pages;
    context_.paged_medium = PAGED_PAGINATE;
    const int32_t a = Block(50, 130);
    side_->script = {{Call::BLOCK, a}, {Call::PAGE_BREAK, row.keyword}, {Call::WORD, 30}};
    ASSERT_EQ(Run(), CONTENT_DONE) << row.keyword;
    EXPECT_EQ(pages.closed, row.breaks) << row.keyword;
    EXPECT_EQ(pages.GetCurrentPageNumber(), row.page) << row.keyword;
    int explicit_breaks = 0;
    for (const std::string& item : DescribeItems(content_.get())) {
      if (item.rfind("break ", 0) == 0) ++explicit_breaks;
    }
    EXPECT_EQ(explicit_breaks, row.breaks) << row.keyword;
    // The line after the breaks starts the new page.
    const std::string start = "line 0," + std::to_string(pages.GetCurrentPageTop()) + " ";
    EXPECT_EQ(DescribeItems(content_.get()).back().rfind(start, 0), 0u) << row.keyword;
    side_->pages = nullptr;
  }
}

TEST_F(ContainerFloatsTest, PagedLayoutWalksBackToABreakBeforeAnItem) {
  PageListDouble pages;
  side_->pages = &pages;
  side_->script = {{Call::WORD, 30}, {Call::BREAK},    {Call::WORD, 30},
                   {Call::BREAK},    {Call::WORD, 30}, {Call::BREAK}};
  ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  // Lines at 0, 12 and 24; the page ends at 30.
  EXPECT_EQ(content_->PagedLayout(&context_, 0, 0, 0, 30), CONTENT_DONE)
      << "kind 0 may not break before an unmarked line";
  EXPECT_EQ(pages.closed, 0);
  context_.paged_medium = PAGED_PAGINATE;
  EXPECT_EQ(content_->PagedLayout(&context_, 2, 0, 0, 30), 0);
  EXPECT_EQ(DescribeItems(content_.get()),
            (Items{"line 0,0 w=30/200 h=12 b=10", "line 0,12 w=30/200 h=12 b=10",
                   "break-before-item 12", "line 0,24 w=30/200 h=12 b=10"}));
  // The moved line stands where it was until the next pass lays the
  // container out again; the flow goes on where it will stand, still in
  // pages, so the breaks further down go in in this pass.
  EXPECT_EQ(context_.paged_medium, PAGED_PAGINATE);
  EXPECT_EQ(content_->GetReflowState()->y, 100 + 12);
  EXPECT_TRUE(context_.relayout_needed);
  EXPECT_EQ(side_->dirty, 1) << "the container is laid out in the next pass";
  EXPECT_EQ(pages.tops.back(), 100);
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
}

TEST_F(ContainerFloatsTest, PagedLayoutEdgeCases) {
  PageListDouble pages;
  side_->pages = &pages;
  // A line taller than the page is never moved on by itself.
  side_->script = {{Call::WORD, 30, 140, 10}, {Call::BREAK}};
  ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  EXPECT_EQ(content_->PagedLayout(&context_, 3, 1, 0, 100), CONTENT_DONE);
  EXPECT_EQ(pages.closed, 0);
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);

  // page-break-inside: avoid answers 2 to kind 0 at once, and is walked for
  // the other kinds.
  Reset();
  side_->style.pageBreakInside = CSS_KW_AVOID;
  side_->script = {{Call::WORD, 30}, {Call::BREAK}, {Call::WORD, 30}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(content_->OnPagedLayout(&context_, 0, true, 0, 100), CONTENT_UNCHANGED);
  EXPECT_EQ(content_->OnPagedLayout(&context_, 1, false, 0, 18), CONTENT_DONE);
  EXPECT_EQ(content_->OnPagedLayout(&context_, 1, false, 0, -1), CONTENT_UNCHANGED)
      << "nothing on the page: the walk runs out";
}

TEST_F(ContainerFloatsTest, ClearanceDownAHugeFloatInPagesEndsAtThePageCap) {
  PageListDouble pages;
  pages.cap = 50;
  pages.fixed = true;
  side_->pages = &pages;
  context_.paged_medium = PAGED_PAGINATE;
  const int32_t f = Block(50, 100000000, CSS_KW_LEFT);
  side_->script = {{Call::FLOAT, f}, {Call::WORD, 30}, {Call::CLEAR, CSS_KW_LEFT, 0}};
  EXPECT_EQ(Run(), LAYOUT_ABORT);
  EXPECT_EQ(pages.closed, 49);
  content_->ClearLayoutState();
}

TEST_F(ContainerFloatsTest, BreaksFailWhenTheNextPageDoesNotMoveDown) {
  // Pages 0 high: each page the document makes starts where the last one
  // did, so the loops must end on the first page that does not advance.
  struct Row {
    const char* name;
    bool clearance;
    int16_t keyword;
  };
  const Row rows[] = {
      {"clearance down a huge float", true, CSS_KW_NONE},
      {"a left break", false, CSS_KW_LEFT},
      {"a right break", false, CSS_KW_RIGHT},
      {"an always break", false, CSS_KW_ALWAYS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    PageListDouble pages;
    pages.height = 0;
    pages.fixed = true;
    side_->pages = &pages;
    context_.paged_medium = PAGED_PAGINATE;
    if (row.clearance) {
      const int32_t f = Block(50, 100000000, CSS_KW_LEFT);
      side_->script = {{Call::FLOAT, f}, {Call::WORD, 30}, {Call::CLEAR, CSS_KW_LEFT, 0}};
    } else {
      // The line ends first: a page that holds nothing yet is not ended.
      side_->script = {
          {Call::WORD, 30}, {Call::BREAK}, {Call::PAGE_BREAK, row.keyword}, {Call::WORD, 30}};
    }
    EXPECT_EQ(Run(), LAYOUT_ABORT);
    EXPECT_EQ(pages.closed, 1);
    content_->ClearLayoutState();
    EXPECT_EQ(content_->GetReflowState(), nullptr);
    side_->pages = nullptr;
  }
}

TEST_F(ContainerFloatsTest, RepaginationKeepsTheBreaksThatStillMatch) {
  PageListDouble pages;
  side_->pages = &pages;
  MarkupNode* first = Element(HTML_ELEMENT_DIV);
  MarkupNode* second = Element(HTML_ELEMENT_DIV);
  const int32_t a = Block(50, 40);
  const int32_t b = Block(50, 40);
  side_->blocks[a]->element = first;
  side_->blocks[b]->element = second;
  side_->script = {{Call::BLOCK, a}, {Call::PAGE_BREAK, CSS_KW_ALWAYS}, {Call::BLOCK, b}};
  context_.paged_medium = PAGED_PAGINATE;
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(DescribeItems(content_.get()),
            (Items{"block 0,0 h=40", "break 0", "block 0,100 h=40"}));

  // The same pages again: the break still follows the same element, so it
  // is kept and its page made current in turn.
  pages.tops = {0};
  pages.current = 0;
  context_.paged_medium = PAGED_REPAGINATE;
  side_->script = {{Call::BLOCK, a}, {Call::BLOCK, b}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(DescribeItems(content_.get()),
            (Items{"block 0,0 h=40", "break 0", "block 0,100 h=40"}));
  EXPECT_EQ(pages.GetCurrentPageNumber(), 2);

  // Paginating afresh drops the stale break.
  pages.tops = {0};
  pages.current = 0;
  context_.paged_medium = PAGED_REPAGINATE;
  side_->script = {{Call::BLOCK, b}, {Call::BLOCK, a}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(DescribeItems(content_.get()), (Items{"block 0,0 h=40", "block 0,40 h=40", "break 0"}))
      << "a break that no longer matches is not followed";
  // Once the first element stands before it again, it matches at the end.
  EXPECT_EQ(pages.GetCurrentPageNumber(), 2);
}

// Lines of 12 in pages of 40: three to a page. Every break a line needs
// goes in in the first pass, the flow going on below each as it will
// stand; the pass after it lays the pages out again, follows each break
// where the line before it stands as recorded, and needs no other.
TEST_F(ContainerFloatsTest, BreaksBeforePlacedLinesAllGoInInOnePassAndHoldInTheNext) {
  PageListDouble pages;
  const std::vector<Call> script = PaginateLines(&pages, 40, 12);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(pages.closed, 3);
  EXPECT_EQ(context_.paged_medium, PAGED_PAGINATE) << "paging went on to the end";
  EXPECT_EQ(side_->dirty, 3);
  const Items first_pass = DescribeItems(content_.get());

  const auto lines_on_pages = [&] {
    Items tops;
    for (const std::string& item : DescribeItems(content_.get()))
      if (item.rfind("line 0,", 0) == 0) tops.push_back(item.substr(7, item.find(' ', 7) - 7));
    return tops;
  };
  const Items laid_out = {"0",  "12", "24",  "40",  "52",  "64",
                          "80", "92", "104", "120", "132", "144"};
  for (const bool keeps : {true, false}) {
    SCOPED_TRACE(keeps ? "the next pass" : "a fresh pass");
    pages.tops = {0};
    pages.current = 0;
    pages.closed = 0;
    pages.keeps_last_pass_breaks = keeps;
    context_.paged_medium = keeps ? PAGED_REPAGINATE : PAGED_PAGINATE;
    context_.relayout_needed = false;
    side_->dirty = 0;
    side_->script = script;
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(pages.tops, (std::vector<int32_t>{0, 40, 80, 120}));
    if (keeps) {
      EXPECT_EQ(lines_on_pages(), laid_out);
      EXPECT_FALSE(context_.relayout_needed);
      EXPECT_EQ(side_->dirty, 0);
    } else {
      // Breaks of an earlier reflow are dropped and found again.
      EXPECT_EQ(DescribeItems(content_.get()), first_pass);
      EXPECT_TRUE(context_.relayout_needed);
      EXPECT_EQ(side_->dirty, 3);
    }
  }
}

// Pages of 30 hold two lines and a half: the second break goes before the
// line after the two the first one moved, which stand a page too high
// still. Recorded there it would never match again, so paging stops
// and the next pass goes on from the first break.
TEST_F(ContainerFloatsTest, ABreakAmongLinesAnEarlierBreakMovedStopsThePaging) {
  PageListDouble pages;
  PaginateLines(&pages, 30, 8);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(pages.closed, 2);
  EXPECT_EQ(context_.paged_medium, PAGED_NONE);
  EXPECT_EQ(side_->dirty, 1) << "only the first break moved the flow";
  EXPECT_TRUE(context_.relayout_needed);
}

TEST_F(ContainerFloatsTest, PageBreaksWithoutMemoryAbortAndGiveEverythingBack) {
  Clear();
  const int32_t before = Used();
  // Made again after each Reset, once the container that used it is gone.
  std::optional<PageListDouble> pages;
  const uint64_t failures = SweepContainerLayout(
      [&] {
        Reset();
        pages.emplace();
        side_->pages = &*pages;
        context_ = LayoutContext(nullptr);
        context_.paged_medium = PAGED_PAGINATE;
        const int32_t a = Block(50, 60);
        side_->script = {{Call::BLOCK, a}, {Call::PAGE_BREAK, CSS_KW_LEFT},
                         {Call::WORD, 30}, {Call::BREAK},
                         {Call::WORD, 30}, {Call::CLEAR, CSS_KW_NONE, 150}};
      },
      [&] {
        int32_t status = content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START);
        if (status == CONTENT_DONE) {
          const int32_t top = pages->GetCurrentPageTop();
          const int32_t answer = content_->PagedLayout(&context_, 2, 0, top, top + 20);
          if (answer == LAYOUT_ABORT) status = LAYOUT_ABORT;
        }
        if (status == CONTENT_DONE) status = content_->FinishLayout(&context_);
        return status;
      },
      [&] { return content_.get(); });
  EXPECT_GT(failures, 2u);
  Clear();
  EXPECT_EQ(Used(), before);
}

}  // namespace
}  // namespace layout_test
