// Scrollable and marquee contents: the bars found needed over two passes,
// keyboard scrolling, the shifted traversal, and marquees stepping on the
// fixture's manual clock.
#include <gtest/gtest.h>

#include <memory>

#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/prefs/input/input_action_names.h"
#include "core/xml/xml_ns_registry.h"

namespace layout_test {
namespace {

// Records what the content hands to its bar. The fields are public so that a test can write value
// directly, which skips both the clamping and the listener call of SetValue.
class BarDouble : public ContentScrollbar {
 public:
  size_t GetBudgetSize() const noexcept override { return 64; }
  // The 10 is behind several expected figures below: lines narrowed from 200 to 190, bars placed
  // 10 thick, and a traversal moved 10 to the right by a left side bar.
  int32_t GetThickness() const noexcept override { return 10; }
  void SetListener(ScrollbarListener* l) noexcept override { listener = l; }
  void SetColors(const int32_t*, int32_t) noexcept override {}
  // Leaves value alone even when it falls outside the new range. SetValue clamps against these
  // limits, so lo must not exceed hi.
  void SetRange(int32_t lo, int32_t hi, int32_t page, int32_t, int32_t) noexcept override {
    minimum = lo;
    maximum = hi;
    page_size = page;
  }
  int32_t GetValue() const noexcept override { return value; }
  // Returns false when the clamped value equals the old one, and then the listener hears nothing.
  // Moving up 40 from 0 clamps to 0 and counts as no move. The animation flag is recorded before
  // that check, so a refused move still changes it.
  bool SetValue(int32_t v, bool is_animated) noexcept override {
    v = std::clamp(v, minimum, maximum);
    animated = is_animated;
    if (v == value) return false;
    value = v;
    // The value is stored first, so a listener that asks the bar for its value during this call
    // gets the new one.
    if (listener) listener->OnScrollbarChanged(this, from_user);
    return true;
  }
  bool CanScroll() const noexcept override { return maximum > minimum; }
  void Place(int32_t x, int32_t y, int32_t w, int32_t h) noexcept override { place = {x, y, w, h}; }
  void Paint() noexcept override { ++paints; }
  void RepaintArea() noexcept override {}
  void* BindView(void* view) noexcept override {
    void* old = bound;
    bound = view;
    return old;
  }
  // Takes every pointer event and keeps the coordinates as received, which shows whether the
  // content made them relative to the bar.
  bool HandlePointer(int32_t, int32_t x, int32_t y) noexcept override {
    pointer = {x, y};
    return true;
  }
  ScrollbarListener* listener = nullptr;
  int32_t minimum = 0, maximum = 0, page_size = 0, value = 0;
  bool animated = false;
  bool from_user = false;
  void* bound = nullptr;
  int paints = 0;
  std::vector<int32_t> place, pointer;
};

// Remembers the last bar made for each direction. The content gives the bars back through Delete,
// which does not clear these pointers, so read them only while that content lives.
class BarFactory : public ContentWidgetFactory {
 public:
  ContentButtonFace* MakeButton() noexcept override { return nullptr; }
  // The parameter hides the member of the same name, hence the explicit this. With fail set, no
  // bar is made and the remembered pointers stay as they were.
  ContentScrollbar* MakeScrollbar(bool vertical) noexcept override {
    if (fail) return nullptr;
    BarDouble* bar = new BarDouble();
    (vertical ? this->vertical : horizontal) = bar;
    return bar;
  }
  void Delete(ContentButtonFace* widget) noexcept override { delete widget; }
  void Delete(ContentScrollbar* widget) noexcept override {
    ++deleted;
    delete widget;
  }
  BarDouble* vertical = nullptr;
  BarDouble* horizontal = nullptr;
  bool fail = false;
  // Counts scrollbars only; deleted buttons are not included.
  int deleted = 0;
};

class ScrollContentTest : public LayoutFixture {
 protected:
  // The order matters: the content goes before the parent it was laid out in, and both go before
  // the blocks they were given. The box sides and the factory are members, so they outlive all of
  // these.
  void TearDown() override {
    content_.reset();
    parent_.reset();
    for (BlockItemDouble* block : blocks_) delete block;
    LayoutFixture::TearDown();
  }
  // Builds a content of type C inside a plain parent container and returns a borrowed pointer;
  // content_ is the owner. Nothing is laid out yet, so a test can still fill in the style and the
  // script. A second call replaces the previous content.
  template <class C>
  C* Make(int32_t parent_width) {
    parent_side_ = std::make_unique<ScriptedBoxSide>();
    parent_side_->box_width = parent_width;
    parent_ = MakeOwn<ContainerContent>();
    parent_->SetBoxSide(parent_side_.get());
    parent_side_->container = parent_.get();
    side_ = std::make_unique<ScriptedBoxSide>();
    side_->parent = parent_.get();
    side_->factory = &factory_;
    Own<C> content = MakeOwn<C>();
    // Taken before the move, which empties the local owner; content_ knows the object only by its
    // base type.
    C* raw = content.get();
    content_ = std::move(content);
    content_->SetBoxSide(side_.get());
    side_->container = raw;
    return raw;
  }
  // A scrollable box 200 wide and 100 high in its style.
  ScrollableContent* Scrollable(int16_t overflow, MarkupNode* element = nullptr) {
    // The 200 is the parent's width. The style sets no width, so the box fills the parent.
    ScrollableContent* s = Make<ScrollableContent>(200);
    side_->style.overflowX = overflow;
    side_->style.overflowY = overflow;
    side_->style.height = 100;
    // The element keeps the scroll position between layouts. A test that measures memory passes in
    // its own, made before the measuring starts.
    side_->element = element ? element : Element(HTML_ELEMENT_DIV);
    return s;
  }
  // Queues a block for the layout script. The fixture keeps ownership through blocks_, while the
  // script refers to the block by its index in the side's list, so the first block added is 0.
  void AddBlock(int32_t height) {
    BlockItemDouble* block = new BlockItemDouble();
    block->height = height;
    block->width = 50;
    blocks_.push_back(block);
    side_->blocks.push_back(block);
    side_->script.push_back({Call::BLOCK, static_cast<int32_t>(side_->blocks.size() - 1)});
  }
  // Lays the children out as a reflow pass does after Layout.
  void Children() {
    ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
              CONTENT_DONE);
    ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
  }
  // The cast is unchecked. Callers that cast on to LineItem must end their script with something
  // that makes a line, such as a word.
  LayoutItem* Last() { return static_cast<LayoutItem*>(content_->Items().Last()); }

  BarFactory factory_;
  std::vector<BlockItemDouble*> blocks_;
  std::unique_ptr<ScriptedBoxSide> parent_side_;
  std::unique_ptr<ScriptedBoxSide> side_;
  Own<ContainerContent> parent_;
  Own<ContainerContent> content_;
  LayoutContext context_{nullptr};
};

TEST_F(ScrollContentTest, AutoOverflowShowsNoBarWhenTheContentFits) {
  ScrollableContent* s = Scrollable(CSS_KW_AUTO);
  AddBlock(60);
  side_->script.push_back({Call::WORD, 30});
  // CONTENT_STOP is the normal answer of Layout here; the children are laid out in a separate
  // step.
  ASSERT_EQ(s->Layout(nullptr, &context_), CONTENT_STOP);
  Children();
  EXPECT_FALSE(s->GetScrollFlags() & ScrollableContent::VERTICAL_NEEDED);
  EXPECT_FALSE(s->HasVerticalScrollbar());
  // The content is 72 high, a block of 60 and a line of 12, which fits into 100, so no further
  // pass is requested.
  EXPECT_EQ(side_->recorded, 0);
  EXPECT_EQ(static_cast<LineItem*>(Last())->GetWidth(), 200);
  EXPECT_EQ(side_->bar_sizes, (std::vector<int32_t>{10, 10}));
  EXPECT_EQ(s->GetHeight(), 100);
}

TEST_F(ScrollContentTest, TallerContentShowsTheBarAfterTheSecondPassAndNarrowsTheLines) {
  ScrollableContent* s = Scrollable(CSS_KW_AUTO);
  AddBlock(150);
  side_->script.push_back({Call::WORD, 30});
  ASSERT_EQ(s->Layout(nullptr, &context_), CONTENT_STOP);
  Children();
  // First pass: found needed, not shown yet, so another pass is asked for.
  EXPECT_TRUE(s->GetScrollFlags() & ScrollableContent::VERTICAL_NEEDED);
  EXPECT_FALSE(s->HasVerticalScrollbar());
  EXPECT_EQ(side_->recorded, 1);
  EXPECT_EQ(static_cast<LineItem*>(Last())->GetWidth(), 200);
  // Second pass: shown, the lines lose the bar's width and the bar gets
  // its range.
  Children();
  EXPECT_TRUE(s->HasVerticalScrollbar());
  // Still 1: the pass that shows the bar does not ask for another, so the layout settles after
  // two.
  EXPECT_EQ(side_->recorded, 1);
  EXPECT_EQ(static_cast<LineItem*>(Last())->GetWidth(), 190);
  EXPECT_EQ(s->GetHeight(), 100);
  // The block's 150 and one line of 12 make 162. With 100 visible, 62 is left to scroll, which is
  // the bar's maximum.
  EXPECT_EQ(s->GetScrollContentHeight(), 162);
  ASSERT_NE(factory_.vertical, nullptr);
  EXPECT_EQ(factory_.vertical->maximum, 62);
  EXPECT_EQ(factory_.vertical->page_size, 100);
}

TEST_F(ScrollContentTest, KeyActionsMoveTheBarsByTheirSteps) {
  struct Row {
    const char* name;
    int32_t action;
    int32_t amount;
    // Written straight into the bar before the action; the next field is the value expected
    // afterwards.
    int32_t start;
    int32_t value;
    bool handled;
    bool animated;
  };
  // The box is 200 high; its content 1000, so the bar runs 0 to 800.
  const Row rows[] = {
      {"Scroll down with amount 0 moves 40", INPUT_ACTION_SCROLL_DOWN, 0, 0, 40, true, true},
      {"Scroll down with amount 3 moves 120", INPUT_ACTION_SCROLL_DOWN, 3, 0, 120, true, true},
      {"Scroll up at the top changes nothing", INPUT_ACTION_SCROLL_UP, 0, 0, 0, false, true},
      {"Page down moves the height less 20", 66, 0, 0, 180, true, true},
      {"Page up", 65, 0, 500, 320, true, true},
      {"Go to end jumps without animation", 60, 0, 0, 800, true, false},
      {"Go to start", 59, 0, 300, 0, true, false},
      {"Scroll moves by the amount", 54, 5, 0, 5, true, true},
      {"Vertical pan moves by the amount", INPUT_ACTION_PAN_DOCUMENT_VERTICAL, 7, 10, 17, true,
       true},
      {"Scroll right has no horizontal bar", INPUT_ACTION_SCROLL_RIGHT, 0, 0, 0, false, true},
      {"Other actions are not handled", INPUT_ACTION_BACK, 0, 0, 0, false, true},
  };
  ScrollableContent* s = Scrollable(CSS_KW_AUTO);
  // Replaces the helper's height of 100, and has to come before Layout.
  side_->style.height = 200;
  AddBlock(1000);
  ASSERT_EQ(s->Layout(nullptr, &context_), CONTENT_STOP);
  Children();
  Children();
  BarDouble* bar = factory_.vertical;
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->maximum, 800);
  for (const Row& row : rows) {
    // Each row starts from its own value, so the rows do not depend on each other. The direct
    // write tells no listener.
    bar->value = row.start;
    // The result says whether a bar really moved, so scrolling up at 0 comes back as not handled.
    EXPECT_EQ(s->HandleAction(row.action, row.amount), row.handled) << row.name;
    EXPECT_EQ(bar->value, row.value) << row.name;
    // An action that never reaches the bar leaves the flag of an earlier row in place, so it is
    // compared only for handled ones.
    if (row.handled) { EXPECT_EQ(bar->animated, row.animated) << row.name; }
  }
  // Through the input target, with the command's data as the amount.
  bar->value = 0;
  InputCommand command(INPUT_ACTION_SCROLL_DOWN, 2);
  EXPECT_TRUE(s->GetInputTarget()->HandleInputAction(&command));
  EXPECT_EQ(bar->value, 80);
  InputRect area;
  EXPECT_TRUE(s->GetInputTarget()->GetContentArea(&area));
  // The vertical bar takes 10 of the 200 in width. The height stays whole because no horizontal
  // bar is shown.
  EXPECT_EQ(area.width, 190);
  EXPECT_EQ(area.height, 200);
}

TEST_F(ScrollContentTest, ScrollPositionsAreKeptOnTheElementAndUserMovesSendAnEvent) {
  ScrollableContent* s = Scrollable(CSS_KW_AUTO);
  AddBlock(500);
  ASSERT_EQ(s->Layout(nullptr, &context_), CONTENT_STOP);
  Children();
  Children();
  BarDouble* bar = factory_.vertical;
  // Makes the bar report the next move as the user's, the case in which a scroll event is
  // expected.
  bar->from_user = true;
  ASSERT_TRUE(s->HandleAction(INPUT_ACTION_SCROLL_DOWN, 1));
  // Starting from -1 shows that the saved position was really written, since 0 is a valid answer.
  int32_t x = -1;
  int32_t y = -1;
  side_->element->GetSavedScrollPosition(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(side_->scroll_events, 1);
  ASSERT_EQ(side_->repaints.size(), 1u);
  EXPECT_EQ(side_->repaints[0].bottom, 100);
  // A new layout puts the bar back where the element says.
  bar->value = 0;
  // The zero was written past the listener, so the element still holds 40 and the layout restores
  // that.
  Children();
  EXPECT_EQ(bar->value, 40);
}

TEST_F(ScrollContentTest, TraversalIsShiftedByTheScrollAndTheLeftSideBar) {
  ScrollableContent* s = Scrollable(CSS_KW_AUTO);
  // The word comes before the block, so its line stands at the top and its logged y is the scroll
  // offset alone.
  side_->script = {{Call::WORD, 30}};
  AddBlock(300);
  ASSERT_EQ(s->Layout(nullptr, &context_), CONTENT_STOP);
  Children();
  Children();
  factory_.vertical->value = 50;
  RecordingTraversal traversal;
  s->Traverse(&traversal, nullptr);
  // Right-to-left boxes flip the bar to the left by default.
  side_->style.direction = CSS_KW_RTL;
  EXPECT_TRUE(s->VerticalBarOnLeft());
  s->Traverse(&traversal, nullptr);
  // There is no layout between the two traversals: the shift follows the current style and bar
  // value. The second x is the width of the bar now on the left.
  EXPECT_EQ(traversal.log, (std::vector<std::string>{"line@0,-50", "line@10,-50"}));
  // Each traversal must take its shift back, or whatever is visited next would be displaced.
  EXPECT_EQ(traversal.x, 0);
  EXPECT_EQ(traversal.y, 0);
}

TEST_F(ScrollContentTest, BarsArePlacedInsideTheBordersAndTakeThePointer) {
  ScrollableContent* s = Scrollable(CSS_KW_SCROLL);
  side_->style.borderLeftWidth = side_->style.borderRightWidth = 2;
  side_->style.borderTopWidth = side_->style.borderBottomWidth = 2;
  side_->style.borderLeftStyle = side_->style.borderRightStyle = CSS_KW_SOLID;
  side_->style.borderTopStyle = side_->style.borderBottomStyle = CSS_KW_SOLID;
  AddBlock(300);
  ASSERT_EQ(s->Layout(nullptr, &context_), CONTENT_STOP);
  // One pass is enough here, because overflow of scroll shows both bars without first finding them
  // needed.
  Children();
  side_->view_x = 100;
  side_->view_y = 50;
  int view = 0;
  s->PaintScrollbars(&view);
  ASSERT_NE(factory_.vertical, nullptr);
  // 200 by 104 with 2 px borders: the bars stand 10 thick inside them.
  EXPECT_EQ(factory_.vertical->place, (std::vector<int32_t>{288, 52, 10, 90}));
  // With the box at 100,50, the vertical bar starts at 100 + 200 - 2 - 10 = 288 and the horizontal
  // one at 50 + 104 - 2 - 10 = 142. Each gives up 10 at the shared corner: 104 - 4 - 10 = 90 high
  // and 200 - 4 - 10 = 186 wide.
  EXPECT_EQ(factory_.horizontal->place, (std::vector<int32_t>{102, 142, 186, 10}));
  EXPECT_EQ(factory_.vertical->bound, &view);
  EXPECT_TRUE(s->HandleScrollbarPointer(WIDGET_POINTER_PRESS, 290, 60));
  // Relative to the bar's own corner: 290 - 288 and 60 - 52.
  EXPECT_EQ(factory_.vertical->pointer, (std::vector<int32_t>{2, 8}));
  // This point lies over the content, so neither bar takes it.
  EXPECT_FALSE(s->HandleScrollbarPointer(WIDGET_POINTER_PRESS, 150, 60));
  s->DetachFromView();
  EXPECT_EQ(factory_.vertical->bound, nullptr);
}

TEST_F(ScrollContentTest, BarsWithoutMemoryStopTheLayoutAndTheirChargeComesBack) {
  // Made before the measurement below, so its memory is part of the starting figure and it may
  // outlive the content.
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  const int32_t start = Used();
  ScrollableContent* s = Scrollable(CSS_KW_AUTO, element);
  factory_.fail = true;
  ASSERT_EQ(s->Layout(nullptr, &context_), CONTENT_STOP);
  // The factory returned null, so the pass aborts. The same content can be laid out again once
  // bars are available.
  EXPECT_EQ(s->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START), LAYOUT_ABORT);
  factory_.fail = false;
  Children();
  EXPECT_EQ(side_->view_dx, 0) << "the view's translation is given back";
  // A layout that stops inside the children gives it back as well.
  side_->script = {{Call::WORD, 30}};
  CoreAllocator::FailNthAllocation(1);
  const int32_t stopped = s->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_NE(stopped, CONTENT_DONE);
  // The interrupted pass never reached FinishLayout, so the state, including the view's
  // translation, is cleared here.
  s->ClearLayoutState();
  EXPECT_EQ(side_->view_dx, 0);
  EXPECT_EQ(side_->view_dy, 0);
  // Released by hand so the charge can be compared within the test; the resets in TearDown then
  // find nothing to do.
  content_.reset();
  parent_.reset();
  // The failed attempt made no bar, so both come from the later successful pass.
  EXPECT_EQ(factory_.deleted, 2);
  EXPECT_EQ(Used(), start);
}

// Time moves only when a test advances the clock, and Step then makes the moves that have become
// due.
class MarqueeTest : public ScrollContentTest {
 protected:
  // A marquee 100 wide whose line holds one word 40 wide.
  MarqueeContent* Marquee(int16_t style, int32_t loops, int32_t amount) {
    MarqueeContent* m = Make<MarqueeContent>(300);
    side_->style.width = 100;
    side_->style.marqueeStyle = style;
    side_->style.marqueeLoop = loops;
    side_->style.marqueeScrollDelay = 85;
    side_->style.marqueeDir = 128;
    side_->element = Element(HTML_ELEMENT_DIV);
    // A negative amount leaves the attribute off, which differs from 0: absent means the default
    // of 6, while 0 means no movement.
    if (amount >= 0) {
      side_->element->SetAttribute(HTML_ATTRIBUTE_SCROLLAMOUNT, ATTR_NUMBER, uintptr_t(amount),
                                   false, XML_NS_INDEX_HTML, false, false, false, true, false);
    }
    side_->script = {{Call::WORD, 40}};
    // An ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(m->Layout(nullptr, &context_), CONTENT_STOP);
    Children();
    return m;
  }
  // Steps every delay until finished or the cap; the steps taken.
  int Run(MarqueeContent* m, int cap) {
    int steps = 0;
    while (!side_->marquee.finished && steps < cap) {
      clock_.Advance(85);
      m->Step(0, 0);
      ++steps;
    }
    return steps;
  }
};

TEST_F(MarqueeTest, SlideStopsAfterOnePass) {
  MarqueeContent* m = Marquee(CSS_KW_SLIDE, -1, 10);
  EXPECT_EQ(m->GetContentLength(), 40);
  EXPECT_EQ(m->GetWidth(), 100);
  // 10 px a step past a room of 100.
  EXPECT_EQ(Run(m, 100), 10);
  EXPECT_TRUE(side_->marquee.finished);
  EXPECT_EQ(side_->marquee.loops, 1);
  clock_.Advance(1000);
  m->Step(0, 0);
  // Once finished, a marquee ignores further time, however much has passed.
  EXPECT_EQ(side_->marquee.position, 0);
}

TEST_F(MarqueeTest, AlternateReversesAtEachEndAndInfiniteLoopsStopAtTheMaximum) {
  MarqueeContent* m = Marquee(CSS_KW_ALTERNATE, -1, 10);
  // The room less the content: 60.
  for (int i = 0; i < 7; ++i) {
    clock_.Advance(85);
    m->Step(0, 0);
  }
  // Six moves of 10 reach 60 and the seventh turns round. Seven calls have made eight moves, so
  // the marquee is already one move into its way back.
  EXPECT_TRUE(side_->marquee.reverse);
  EXPECT_EQ(side_->marquee.loops, 1);
  for (int i = 0; i < 7; ++i) {
    clock_.Advance(85);
    m->Step(0, 0);
  }
  EXPECT_FALSE(side_->marquee.reverse);
  // The first paint steps twice (a step is due from the marquee's
  // creation): 15 steps so far, of 16 loops of 7.
  EXPECT_EQ(Run(m, 1000), 16 * 7 - 15);
  EXPECT_EQ(side_->marquee.loops, 16);
}

TEST_F(MarqueeTest, ScrollAmountZeroStandsStillAndAbsentIsSix) {
  MarqueeContent* still = Marquee(CSS_KW_SCROLL, -1, 0);
  clock_.Advance(850);
  still->Step(0, 0);
  EXPECT_EQ(side_->marquee.position, 0);
  // With nothing to move, no tick is scheduled.
  EXPECT_FALSE(still->IsTickPending());

  // Building the second marquee replaces the first, so the pointer still must not be used from
  // here on.
  MarqueeContent* m = Marquee(CSS_KW_SCROLL, 3, -1);
  clock_.Advance(85);
  m->Step(0, 0);
  EXPECT_EQ(side_->marquee.position, 12) << "two steps of 6";
  // A clock far ahead catches up a bounded number of steps at once.
  clock_.Advance(1e9);
  m->Step(0, 0);
  // The jump covers millions of delays, yet this one call is enough to complete all three loops.
  EXPECT_TRUE(side_->marquee.finished);
  EXPECT_EQ(side_->marquee.loops, 3);
}

TEST_F(MarqueeTest, TicksRepaintAndStopWithTheContent) {
  MarqueeContent* m = Marquee(CSS_KW_SCROLL, -1, 10);
  MessageRouter* router = g_core.MainRouter();
  ASSERT_NE(router, nullptr);
  // The marquee subscribes with its own address as the parameter, which tells its ticks from those
  // of other marquees.
  EXPECT_TRUE(router->IsSubscribed(m, MSG_MARQUEE_TICK, reinterpret_cast<MessageParam>(m)));
  clock_.Advance(85);
  m->Step(30, 40);
  EXPECT_TRUE(m->IsTickPending());
  router->HandleMessage(MSG_MARQUEE_TICK, reinterpret_cast<MessageParam>(m), 0);
  EXPECT_FALSE(m->IsTickPending());
  ASSERT_EQ(side_->repaints.size(), 1u);
  EXPECT_EQ(side_->repaints[0].left, 30);
  // The repaint covers the marquee where it was last stepped: 30 plus its width of 100.
  EXPECT_EQ(side_->repaints[0].right, 130);
  m->Step(30, 40);
  const int before = router->RegistrationCount();
  // Deletion must remove exactly the one subscription. After this, m serves only as a number for
  // matching and is not dereferenced.
  content_.reset();
  EXPECT_EQ(router->RegistrationCount(), before - 1);
  // A tick for the deleted content reaches no one.
  router->HandleMessage(MSG_MARQUEE_TICK, reinterpret_cast<MessageParam>(m), 0);
  EXPECT_EQ(side_->repaints.size(), 1u);
}

TEST_F(MarqueeTest, VerticalMarqueeMeasuresItsContentHeightAndMovesDown) {
  MarqueeContent* m = Make<MarqueeContent>(300);
  side_->style.width = 100;
  side_->style.height = 50;
  side_->style.marqueeStyle = CSS_KW_SCROLL;
  side_->style.marqueeLoop = -1;
  side_->style.marqueeDir = 165;
  side_->style.paddingLeft = 5;
  // The break gives two lines of 12, hence the content length of 24.
  side_->script = {{Call::WORD, 40}, {Call::BREAK}, {Call::WORD, 40}};
  EXPECT_EQ(m->Layout(nullptr, &context_), CONTENT_STOP);
  Children();
  EXPECT_TRUE(m->IsVertical());
  EXPECT_FALSE(m->IsShrinkToFit(false));
  EXPECT_EQ(m->GetLineWidth(&side_->style), 100) << "105 wide less its padding";
  EXPECT_EQ(m->GetContentLength(), 24);
  EXPECT_EQ(m->GetHeight(), 50);
  // Set directly, so the traversal is checked without any stepping.
  side_->marquee.position = 10;
  RecordingTraversal traversal;
  m->Traverse(&traversal, nullptr);
  // Downward: the position less the content length.
  EXPECT_EQ(traversal.log, (std::vector<std::string>{"line@5,-14", "line@5,-2"}));
}

TEST_F(MarqueeTest, TraversalShiftsByThePosition) {
  MarqueeContent* m = Marquee(CSS_KW_SCROLL, -1, 10);
  side_->marquee.position = 30;
  RecordingTraversal traversal;
  m->Traverse(&traversal, nullptr);
  // Leftward scroll: the width less the position.
  side_->marquee.reverse = true;
  m->Traverse(&traversal, nullptr);
  // With a loop count of 0 the position is ignored and the content stays at its place.
  side_->style.marqueeLoop = 0;
  m->Traverse(&traversal, nullptr);
  // The first is 100 - 30 = 70; in reverse the position itself is the offset, 30.
  EXPECT_EQ(traversal.log, (std::vector<std::string>{"line@70,0", "line@30,0", "line@0,0"}));
}

}  // namespace
}  // namespace layout_test
