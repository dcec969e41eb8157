// The float list's queries: free bands beside left and right floats, the
// line moved below floats that leave too little room, clearance through
// the per-float records, the last float's top, offsets between boxes, and
// floats placed again or destroyed.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/tests/reflow/reflow_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

constexpr uint32_t SHRINK = FloatBox::FLOAT_MAY_SHRINK;
constexpr uint32_t CLEARS = FloatBox::FLOAT_CLEARS;

// One query's values. The first three go in as the wanted band and come back adjusted; next is the
// distance from the resulting y to where the band changes, or INT_MAX - y when no float further
// down matters.
struct Band {
  int32_t y, left, width, next;
};

// A root 300 wide heads the formatting context whose float list is tested. Positions are relative
// to that root unless a float is given another parent.
class FloatListTest : public ReflowFixture {
 protected:
  void SetUp() override {
    ReflowFixture::SetUp();
    // The context's root: a block heading its own float list, 300 wide.
    root_ = Make<ScrollBlockBox>(nullptr, 0, 0, 300, 1000);
    list_ = root_->GetFormattingContext()->Floats();
  }
  // Registers the float as soon as it is made, so the order of calls in a test is the order of the
  // list.
  FloatBox* Place(bool left, int16_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags = 0, MarkupNode* parent = nullptr) {
    FloatBox* box = Float(parent ? parent : root_->GetElement(), left, x, y, width, height, flags);
    list_->RegisterFloat(box);
    return box;
  }

  Band Query(int32_t y, int32_t left, int32_t width, bool strict, int32_t minimum, int32_t line,
             LayoutNode* asking = nullptr) {
    Band band{y, left, width, 0};
    band.next = list_->GetFreeBand(asking ? asking : root_, &band.y, &band.left, &band.width,
                                   strict, minimum, line);
    return band;
  }

  ScrollBlockBox* root_ = nullptr;
  FloatList* list_ = nullptr;
};

void ExpectBand(const Band& band, int32_t y, int32_t left, int32_t width, int32_t next) {
  EXPECT_EQ(band.y, y);
  EXPECT_EQ(band.left, left);
  EXPECT_EQ(band.width, width);
  EXPECT_EQ(band.next, next);
}

TEST_F(FloatListTest, WithoutFloatsTheBandIsTheGivenOne) {
  ExpectBand(Query(40, 10, 200, false, 50, 20), 40, 10, 200, INT_MAX - 40);
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_BOTH), FloatList::NONE);
  EXPECT_EQ(list_->GetLastFloatTop(root_), 0);
}

TEST_F(FloatListTest, BandsBesideOneFloat) {
  // want_next counts from want_y: the float at 100, seen from a line at 10, gives 90.
  struct Case {
    const char* name;
    bool left;
    int16_t x;
    int32_t float_y, float_width, float_height;
    uint32_t flags;
    bool strict;
    int32_t y;
    // In the band 0..150, minimum width 80, line height 20.
    int32_t want_y, want_left, want_width, want_next;
  } cases[] = {
      {"a fixed left float with too little room moves the line below it", true, 0, 0, 100, 50, 0,
       false, 10, 50, 0, 150, INT_MAX - 50},
      {"a shrinking left float narrows the band below the minimum", true, 0, 0, 100, 50, SHRINK,
       false, 10, 10, 100, 50, INT_MAX - 10},
      {"strict layout does not let it shrink", true, 0, 0, 100, 50, SHRINK, true, 10, 50, 0, 150,
       INT_MAX - 50},
      {"a float that clears makes the query strict", true, 0, 0, 100, 50, SHRINK | CLEARS, false,
       10, 50, 0, 150, INT_MAX - 50},
      {"a shrinking float wider than the band leaves no room", true, 0, 0, 200, 50, SHRINK, false,
       10, 10, 200, 0, INT_MAX - 10},
      {"a left float leaving enough room", true, 0, 0, 60, 50, 0, false, 10, 10, 60, 90,
       INT_MAX - 10},
      {"a right float leaving enough room", false, 90, 0, 60, 50, 0, false, 10, 10, 0, 90,
       INT_MAX - 10},
      {"a right float with too little room", false, 40, 0, 110, 50, 0, false, 10, 50, 0, 150,
       INT_MAX - 50},
      {"a float starting inside the line moves it to its top and then below it", true, 0, 10, 100,
       40, 0, false, 0, 50, 0, 150, INT_MAX - 50},
      {"a float starting inside the line that leaves room narrows it", true, 0, 10, 60, 40, 0,
       false, 0, 0, 60, 90, INT_MAX},
      {"a float below the line marks where the band changes", true, 0, 100, 100, 40, 0, false, 10,
       10, 0, 150, 90},
      {"a float below the line that leaves room changes nothing", true, 0, 100, 60, 40, 0, false,
       10, 10, 0, 150, INT_MAX - 10},
      {"a float wholly above the line", true, 0, 0, 100, 5, 0, false, 10, 10, 0, 150, INT_MAX - 10},
      {"a float outside the band", false, 150, 0, 100, 50, 0, false, 10, 10, 0, 150, INT_MAX - 10},
  };
  // A float 100 wide leaves 50 of the 150, less than the minimum of 80, so a rigid one sends the
  // line to its bottom at 50, while a shrinking one lets it stay at 10 with a width of 50. A float
  // 60 wide leaves 90, and the line stays beside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloatBox* box = Place(c.left, c.x, c.float_y, c.float_width, c.float_height, c.flags);
    ExpectBand(Query(c.y, 0, 150, c.strict, 80, 20), c.want_y, c.want_left, c.want_width,
               c.want_next);
    // Destroying the float also takes it off the list, which keeps the rows independent of each
    // other.
    Delete(box);
    EXPECT_TRUE(list_->IsEmpty());
  }
}

TEST_F(FloatListTest, FloatsOnBothSides) {
  // A left float to 100 down to 50 and a right float from 200 down to 30,
  // in a band 300 wide.
  Place(true, 0, 0, 100, 50);
  Place(false, 200, 0, 100, 30);
  ExpectBand(Query(10, 0, 300, false, 80, 20), 10, 100, 100, INT_MAX - 10);
  // Too narrow between them: the line goes to the first bottom, where the
  // right float has ended.
  ExpectBand(Query(10, 0, 300, false, 120, 20), 30, 100, 200, INT_MAX - 30);
  // Too narrow beside the left float alone: below both.
  ExpectBand(Query(10, 0, 300, false, 250, 20), 50, 0, 300, INT_MAX - 50);
}

TEST_F(FloatListTest, ClearanceAndLastTopThroughNestedContainers) {
  // A tall left float with margins 5 above and 10 in all, then a short
  // right float inside a child block 100 down.
  FloatBox* tall = Float(root_->GetElement(), true, 0, 5, 100, 100, 0, 5, 10);
  // The float's lower margin edge is 5 + 100 + (10 - 5) = 110, which is what clearing left gives.
  // The short float ends at 100 + 10 + 20 = 130 in the root's coordinates.
  list_->RegisterFloat(tall);
  BlockBox* child = Make<BlockBox>(root_->GetElement(), 0, 100, 300, 200);
  FloatBox* short_right = Place(false, 200, 10, 100, 20, 0, child->GetElement());
  struct Case {
    LayoutNode* asking;
    int32_t clear;
    int32_t want;
  } cases[] = {
      {root_, CSS_KW_LEFT, 110},      {root_, CSS_KW_RIGHT, 130}, {root_, CSS_KW_BOTH, 130},
      {child, CSS_KW_LEFT, 10},       {child, CSS_KW_RIGHT, 30},  {root_, CSS_KW_NONE, INT32_MIN},
      {short_right, CSS_KW_BOTH, 20},
  };
  // Answers are in the coordinates of the asking box. The child at 100 sees 110 and 130 as 10 and
  // 30, and the short float, whose own top is at 110, sees 130 as 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clear);
    EXPECT_EQ(list_->GetClearance(c.asking, c.clear), c.want);
  }
  EXPECT_EQ(list_->GetLastFloatTop(root_), 110);
  EXPECT_EQ(list_->GetLastFloatTop(child), 10);

  // The tall float placed again further down makes it the last, and the
  // records follow.
  tall->SetVerticalPosition(300);
  // Registering a float that is already listed moves it to the end and does not add it twice. Left
  // clearance becomes 300 + 100 + 5 = 405, and the last top is its upper margin edge, 300 - 5 =
  // 295.
  list_->RegisterFloat(tall);
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_LEFT), 405);
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_RIGHT), 130);
  EXPECT_EQ(list_->GetLastFloatTop(root_), 295);

  // A float destroyed leaves the list and the queries whole.
  Delete(tall);
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_LEFT), FloatList::NONE);
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_BOTH), 130);
}

TEST_F(FloatListTest, AFloatDestroyedInTheMiddleNoLongerCounts) {
  FloatBox* tall = Place(true, 0, 0, 50, 300);
  Place(true, 0, 10, 50, 20);
  Place(false, 250, 0, 50, 40);
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_LEFT), 300);
  Delete(tall);
  // The remaining left float ends at 10 + 20 = 30, so the destroyed float's 300 must not survive
  // in any record kept for the others.
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_LEFT), 30);
  ExpectBand(Query(100, 0, 300, false, 10, 20), 100, 0, 300, INT_MAX - 100);
}

TEST_F(FloatListTest, ClearanceOfBothSidesIsTheTallerFloat) {
  // The taller float is registered first, so 200 cannot come from looking at the last float alone.
  Place(true, 0, 0, 50, 200);
  Place(false, 250, 0, 50, 40);
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_BOTH), 200);
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_RIGHT), 40);
}

TEST_F(FloatListTest, ManyFloatsAnswerAsIfWalkedInFull) {
  // Left floats stacked down the side, 10 high and growing wider: the band
  // at each height is beside the one float there.
  for (int32_t i = 0; i < 200; ++i) Place(true, 0, i * 10, i % 50 + 1, 10);
  for (int32_t y : {0, 5, 995, 1234, 1999}) {
    SCOPED_TRACE(y);
    // For example, 995 falls in float 99, whose width is 99 % 50 + 1 = 50, leaving 250. The line
    // height of 1 keeps the line from reaching into the float below.
    const int32_t edge = (y / 10) % 50 + 1;
    ExpectBand(Query(y, 0, 300, false, 10, 1), y, edge, 300 - edge, INT_MAX - y);
  }
  // The last float runs from 1990 to 2000 with its bottom not included, so at 2000 the full band
  // is back.
  ExpectBand(Query(2000, 0, 300, false, 10, 1), 2000, 0, 300, INT_MAX - 2000);
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_LEFT), 2000);
}

TEST_F(FloatListTest, AFloatAcrossAClosedContextMakesTheQueryStrict) {
  // The float lies inside a block heading its own context.
  ScrollBlockBox* closed = Make<ScrollBlockBox>(root_->GetElement(), 0, 0, 300, 100);
  // The float may shrink and the query is not strict, which within one context would give a band
  // 50 wide at 10. Because the float sits in a closed block, the line goes below it to 50.
  Place(true, 0, 0, 100, 50, SHRINK, closed->GetElement());
  ExpectBand(Query(10, 0, 150, false, 80, 20), 50, 0, 150, INT_MAX - 50);
}

TEST_F(FloatListTest, OffsetsBetweenBoxes) {
  BlockBox* a = Make<BlockBox>(root_->GetElement(), 10, 20, 100, 100);
  BlockBox* b = Make<BlockBox>(a->GetElement(), 5, 7, 50, 50);
  BlockBox* sibling = Make<BlockBox>(root_->GetElement(), 3, 100, 100, 100);
  ScrollBlockBox* closed = Make<ScrollBlockBox>(root_->GetElement(), 1, 2, 100, 100);
  BlockBox* inside = Make<BlockBox>(closed->GetElement(), 4, 4, 10, 10);
  // The offset is the position of the second box less that of the first: b is at (15, 27) and
  // sibling at (3, 100), which gives (12, -73). Going between closed and a box inside it, or from
  // the root to closed itself, does not count as crossing; passing through closed does.
  struct Case {
    LayoutNode* from;
    LayoutNode* to;
    int32_t x, y;
    bool crossed;
  } cases[] = {
      {root_, b, 15, 27, false},    {b, root_, -15, -27, false}, {sibling, b, 12, -73, false},
      {b, b, 0, 0, false},          {root_, inside, 5, 6, true}, {closed, inside, 4, 4, false},
      {root_, closed, 1, 2, false}, {b, inside, -10, -21, true},
  };
  for (const Case& c : cases) {
    int32_t x = -1, y = -1;
    // Starts as the opposite of the expected value, so a call that leaves it unwritten fails.
    bool crossed = !c.crossed;
    LayoutBox::GetOffsetBetween(c.from, c.to, &x, &y, &crossed);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(crossed, c.crossed);
  }
}

// Plays the part of layout placing a float again: it notes the box and registers it, which moves
// it to the end of the list. The box is noted before the failure check, so placed also shows the
// one that failed.
class RecordingPlacer : public FloatPlacer {
 public:
  explicit RecordingPlacer(FloatList* list) : list(list) {}
  bool PlaceFloatAgain(FloatBox* box) noexcept override {
    placed.push_back(box);
    if (fail) return false;
    list->RegisterFloat(box);
    return true;
  }
  FloatList* list;
  bool fail = false;
  std::vector<FloatBox*> placed;
};

TEST_F(FloatListTest, ReplaceWithinPlacesTheSubtreesFloatsAgainAndLosesNone) {
  BlockBox* skipped = Make<BlockBox>(root_->GetElement(), 0, 0, 300, 100);
  FloatBox* first = Place(true, 0, 0, 10, 10, 0, skipped->GetElement());
  FloatBox* outside = Place(true, 0, 0, 10, 10);
  FloatBox* second = Place(false, 0, 0, 10, 10, 0, skipped->GetElement());
  const auto order = [this] {
    std::vector<FloatBox*> boxes;
    for (ListItem* item = list_->First(); item; item = item->Next()) {
      boxes.push_back(static_cast<FloatEntry*>(item)->GetFloatBox());
    }
    return boxes;
  };

  RecordingPlacer placer(list_);
  // The list starts as first, outside, second. The two floats under skipped are placed again in
  // list order and end up behind outside.
  EXPECT_TRUE(list_->ReplaceWithin(skipped->GetElement(), &placer));
  EXPECT_EQ(placer.placed, (std::vector<FloatBox*>{first, second}));
  EXPECT_EQ(order(), (std::vector<FloatBox*>{outside, first, second}));

  RecordingPlacer failing(list_);
  failing.fail = true;
  // Placing stops at the first failure, so second is not tried. Neither float drops out of the
  // list, and second still counts for clearance with its bottom at 10.
  EXPECT_FALSE(list_->ReplaceWithin(skipped->GetElement(), &failing));
  EXPECT_EQ(failing.placed, (std::vector<FloatBox*>{first}));
  EXPECT_EQ(order(), (std::vector<FloatBox*>{outside, first, second}));
  EXPECT_EQ(list_->GetClearance(root_, CSS_KW_RIGHT), 10);
}

TEST_F(FloatListTest, TheContextGoingFirstLetsGoOfItsFloats) {
  FloatBox* box = Place(true, 0, 0, 10, 10);
  // The context goes while the float lives on, so the float's entry has to be unlinked and not
  // left pointing at a destroyed list.
  Delete(root_);
  root_ = nullptr;
  EXPECT_FALSE(box->GetFloatEntry()->IsLinked());
}

}  // namespace
}  // namespace layout_test
