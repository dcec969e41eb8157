// The message bubble: its size growing by thirds, replacing the bubble of
// the same control, five blinks and its life on the manual clock, moving
// with the control, and creation without memory.
#include "core/widgets/bubble/control_message_bubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/multiline/multiline_edit_widget.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/tests/dates/date_test_support.h"
#include "core/widgets/tests/widget_fixture.h"
#include "core/widgets/text/text_drawing_view.h"

namespace widgets_test {
namespace {

// Runs a message bubble against a window that just writes its calls to a log, so showing, moving,
// hiding and deleting can be checked without a real window. TestBubble makes that window through
// its creation hook and counts its own deletions; Binding is the slot in which a control's current
// bubble is kept. ShowFor fills the slot, while Create builds a bubble and leaves the slot alone.
// Time moves through Tick, which advances the clock and then runs what has fallen due, including
// the deletion of closed bubbles.
class BubbleWindow : public PortWindow {
 public:
  explicit BubbleWindow(ViewCallLog* log) : log_(log) {}
  Status Init(int32_t kind, int32_t, PortWindow* parent, PortWindow*, CompositorView*) override {
    log_->Add("Init", kind, parent != nullptr ? 1 : 0);
    return STATUS_OK;
  }
  void SetListener(PortWindowListener* listener) override { listener_ = listener; }
  void Show(int32_t) override { log_->Add("Show"); }
  void Hide(int32_t) override { log_->Add("Hide"); }
  void SetPosition(int32_t x, int32_t y) override { log_->Add("SetPosition", x, y); }
  void SetSize(int32_t width, int32_t height) override {
    log_->Add("SetSize", width, height);
    // Reports the new size back within the same call, so the listener has heard of it before
    // SetSize returns.
    if (listener_ != nullptr) listener_->OnResized(width, height);
  }

 private:
  ViewCallLog* log_;
  PortWindowListener* listener_ = nullptr;
};

// Set by SetUp and cleared by TearDown, because the log belongs to the fixture; BubbleWindow uses
// the pointer unchecked, so bubbles must be made in between.
ViewCallLog* g_window_log = nullptr;
// Counted apart from Hide, since a closed bubble lives on until the message loop frees it.
int g_bubbles_deleted = 0;

class TestBubble : public ControlMessageBubble {
 public:
  ~TestBubble() override { ++g_bubbles_deleted; }

 protected:
  Status CreatePlatformWindow(Own<PortWindow>* out) override {
    *out = MakeOwn<BubbleWindow>(g_window_log);
    // A failed allocation shows as a null window and has to become STATUS_NO_MEMORY, one of the
    // two answers the memory test accepts.
    return *out != nullptr ? STATUS_OK : STATUS_NO_MEMORY;
  }
};

class Binding : public MessageBubbleBinding {
 public:
  UiControl* GetBubbleWidget() override { return widget; }
  ControlMessageBubble* GetBubble() override { return bubble; }
  void SetBubble(ControlMessageBubble* value) override { bubble = value; }
  UiControl* widget = nullptr;
  ControlMessageBubble* bubble = nullptr;
};

class ControlMessageBubbleTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    TextViewSource::Install(&text_view_);
    g_window_log = &window_log_;
    g_bubbles_deleted = 0;
    ASSERT_EQ(CreateWidget(&control_), STATUS_OK);
    control_->SetDocumentView(&view_);
    control_->SetFont(nullptr, 12, false, 4, 0, 0);
    control_->SetRect(PixelRect{10, 20, 80, 20}, false);
    control_->SetDocumentPosition(10, 20);
    binding_.widget = control_.get();
  }
  void TearDown() override {
    if (binding_.bubble != nullptr) binding_.bubble->Close();
    // Closing leaves the deletion to the message loop, so it is run here, before the control and
    // the log pointer go away.
    RunDue();
    control_.reset();
    g_window_log = nullptr;
    TextViewSource::Install(nullptr);
    WidgetFixture::TearDown();
  }
  void Tick(double ms) {
    clock_.Advance(ms);
    RunDue();
  }
  static std::u16string Words(int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += i == 0 ? u"word" : u" word";
    return text;
  }

  OneTextView text_view_;
  ViewCallLog window_log_;
  Own<ProbeWidget> control_;
  Binding binding_;
};

TEST_F(ControlMessageBubbleTest, TheWidthGrowsByThirdsUntilTheTextIsLowEnough) {
  // Each width after the first is the one before plus a third, rounded down: 116 + 38 = 154, 154 +
  // 51 = 205, 205 + 68 = 273, 273 + 91 = 364.
  const int32_t widths[] = {116, 154, 205, 273, 364};
  int32_t last_width = 0;
  std::vector<int32_t> seen;
  for (int words : {1, 12, 30, 60, 400}) {
    SCOPED_TRACE(words);
    Own<TestBubble> bubble;
    const std::u16string text = Words(words);
    ASSERT_EQ(ControlMessageBubble::Create(&bubble, &binding_, text.c_str()), STATUS_OK);
    // The 4 is a border of 2 pixels on both sides, which the check of the text widget's position
    // below confirms.
    const int32_t w = bubble->GetBubbleWidth() - 4;
    const int32_t h = bubble->GetBubbleHeight() - 4;
    const int32_t* at = std::find(std::begin(widths), std::end(widths), w);
    ASSERT_NE(at, std::end(widths));
    // It stopped at the first width that is wide enough, or at 300 or more.
    EXPECT_TRUE(w >= 300 || 5 * h <= 4 * w);
    // For a width past the first, the same text is laid out as a label at the width before, to
    // show that growing was needed: at 116 the height 86 plus the overflow must pass 4/5 of 116,
    // about 93.
    if (at != std::begin(widths)) {
      MultilineEditWidget probe;
      probe.SetDocumentView(&view_);
      probe.SetFont(nullptr, 12, false, 4, 0, 0);
      ASSERT_EQ(probe.SetText(text.c_str()), STATUS_OK);
      probe.MakeLabel();
      probe.SetRect(PixelRect{0, 0, at[-1], 86});
      probe.OnResized(at[-1], 86);
      EXPECT_GT(5 * (86 + probe.GetHeightOverflow()), 4 * at[-1]);
    }
    EXPECT_GE(w, last_width);
    seen.push_back(w);
    last_width = w;
    PixelRect placed;
    bubble->GetTextWidget()->GetRect(&placed);
    EXPECT_EQ(placed.x, 2);
    EXPECT_EQ(placed.y, 2);
    EXPECT_EQ(placed.width, w);
    EXPECT_TRUE(bubble->GetControlHost()->FillsRootBackground());
    EXPECT_TRUE(bubble->GetTextWidget()->IsLabel());
  }
  // With advances of 7 pixels and 13-pixel lines.
  EXPECT_EQ(seen, (std::vector<int32_t>{116, 116, 154, 205, 364}));
}

TEST_F(ControlMessageBubbleTest, BlinksFiveTimesRestsAndClosesItself) {
  ControlMessageBubble::ShowFor<TestBubble>(&binding_, u"Fill in this field");
  ControlMessageBubble* bubble = binding_.bubble;
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(window_log_.CountOf("Show"), 1);
  uint32_t colour = 0;
  ASSERT_TRUE(bubble->GetHighlightColour(&colour));
  EXPECT_EQ(colour, ControlMessageBubble::BLINK_OFF_COLOUR);
  // 100 ms, four periods of 250 ms alternating, 8000 ms, then 250 ms more.
  struct Step {
    // Time since the previous step, not since showing: the steps reach 100, 350, 600, 850 and 1100
    // ms, then 9100 and, with the closing tick, 9350.
    double ms;
    int32_t count;
    bool highlighted;
    uint32_t colour;
  } steps[] = {
      {99, 0, true, 0xFFFFFFFF},  {1, 1, true, 0xFF0000FF},   {250, 2, true, 0xFFFFFFFF},
      {250, 3, true, 0xFF0000FF}, {250, 4, true, 0xFFFFFFFF}, {250, 5, false, 0},
      {7999, 5, false, 0},        {1, 6, false, 0},           {249, 6, false, 0},
  };
  for (const Step& s : steps) {
    Tick(s.ms);
    // Stops the test if the bubble has gone too early, as the next lines read through the pointer.
    ASSERT_EQ(binding_.bubble, bubble);
    EXPECT_EQ(bubble->GetBlinkCount(), s.count);
    EXPECT_EQ(bubble->GetHighlightColour(&colour), s.highlighted);
    if (s.highlighted) {
      EXPECT_EQ(colour, s.colour);
    }
  }
  EXPECT_EQ(g_bubbles_deleted, 0);
  Tick(1);
  EXPECT_EQ(binding_.bubble, nullptr);
  EXPECT_EQ(g_bubbles_deleted, 1);
  EXPECT_EQ(window_log_.CountOf("Hide"), 1);
}

TEST_F(ControlMessageBubbleTest, ASecondMessageClosesTheFirstBubbleBeforeShowing) {
  ControlMessageBubble::ShowFor<TestBubble>(&binding_, u"First");
  ControlMessageBubble* first = binding_.bubble;
  ASSERT_NE(first, nullptr);
  ControlMessageBubble::ShowFor<TestBubble>(&binding_, u"Second");
  ControlMessageBubble* second = binding_.bubble;
  ASSERT_NE(second, nullptr);
  // The addresses must differ because the closed bubble is still allocated when the second is
  // made.
  EXPECT_NE(second, first);
  EXPECT_EQ(window_log_.CountOf("Hide"), 1);
  // The first one is freed from the message loop and leaves the new one's slot.
  Tick(0);
  EXPECT_EQ(g_bubbles_deleted, 1);
  EXPECT_EQ(binding_.bubble, second);
  // Nothing without a binding; a binding without a widget keeps no bubble.
  ControlMessageBubble::ShowFor<TestBubble>(nullptr, u"x");
  Binding empty;
  ControlMessageBubble::ShowFor<TestBubble>(&empty, u"x");
  EXPECT_EQ(empty.bubble, nullptr);
}

TEST_F(ControlMessageBubbleTest, RepositionMovesTheWindowWithTheControl) {
  ControlMessageBubble::ShowFor<TestBubble>(&binding_, u"Moved");
  ControlMessageBubble* bubble = binding_.bubble;
  ASSERT_NE(bubble, nullptr);
  const ViewCall* first = window_log_.Last("SetPosition");
  ASSERT_NE(first, nullptr);
  // Kept as plain numbers, so the comparison does not depend on the log entry once more calls are
  // added.
  const int32_t x = first->a, y = first->b;
  control_->SetDocumentPosition(40, 60);
  bubble->Reposition();
  const ViewCall* moved = window_log_.Last("SetPosition");
  EXPECT_EQ(moved->a, x + 30);
  EXPECT_EQ(moved->b, y + 40);
  // Still the one call from showing: a move leaves the size alone.
  EXPECT_EQ(window_log_.CountOf("SetSize"), 1);
}

TEST_F(ControlMessageBubbleTest, CreationWithoutMemoryAnswersMinus2AndLeavesNothing) {
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<TestBubble> bubble;
    const Status status = ControlMessageBubble::Create(&bubble, &binding_, u"Please enter a number");
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(bubble != nullptr, status == STATUS_OK);
    // Create does not enter the bubble in the binding, whether it succeeds or fails.
    EXPECT_EQ(binding_.bubble, nullptr);
  });
  // Without a failed allocation the checks above would have tested nothing but success.
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace widgets_test
