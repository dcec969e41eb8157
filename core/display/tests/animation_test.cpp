// Animations shared by the copies of one image on a page, stepped by timer
// messages on a real router and queue over a manual clock; and the colour
// fill target.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/time/core_clock.h"
#include "core/display/animation/color_fill_target.h"
#include "core/display/animation/shared_image_animation.h"

namespace {

// An animated image of frames frames, of which decoded are decoded.
class FakeLoad : public AnimationLoad {
 public:
  FakeLoad(const void* key, int32_t delay) : key_(key), delay_(delay) {}
  bool IsAnimationStopped() override { return stopped; }
  const void* GetImageKey() override { return key_; }
  int32_t GetFrameDelay() override { return delay_; }
  // Refuses without moving when the next frame is not decoded. With decoded at 2 the first call
  // goes from 0 to 1, and the second returns false and stays on 1, the refusal a waiting animation
  // runs into.
  bool AdvanceFrame() override {
    if (frame + 1 >= decoded) return false;
    ++frame;
    return true;
  }
  void SyncFrameFrom(AnimationLoad* other) override {
    frame = static_cast<FakeLoad*>(other)->frame;
  }
  const void* key_;
  int32_t delay_;
  int32_t frame = 0;
  int32_t decoded = 1000;
  bool stopped = false;
};

class FakeDocument : public AnimationDocument {
 public:
  bool ShowsAnimation() override { return shows; }
  void InvalidateImage(AnimationLoad* load) override { repainted.push_back(load); }
  void RaiseErrorStatus(Status status) override { raised.push_back(status.Value()); }
  bool shows = true;
  std::vector<AnimationLoad*> repainted;
  std::vector<int32_t> raised;
};

class AnimationTest : public testing::Test {
 protected:
  void SetUp() override {
    queue_.SetClock(&clock_);
    SharedImageAnimation::SetRouter(&router_);
  }
  // Each joined load has to leave before its test body ends: the loads are locals of the body and
  // are gone by now, and a registration left over fails here. The count is read before the shared
  // router pointer is cleared.
  void TearDown() override {
    EXPECT_EQ(router_.RegistrationCount(), 0);
    SharedImageAnimation::SetRouter(nullptr);
  }
  // Runs what falls due within ms, a millisecond at a time, so that steps
  // posted on the way fall due in time too.
  void Run(int ms) {
    // With 100 ms steps, Run(300) gives steps at 100, 200 and 300; one jump of 300 would let the
    // first step see the clock at 300 already and post the next one from there.
    for (int i = 0; i < ms; ++i) {
      clock_.Advance(1);
      // Drains the queue before the clock moves on, so two animations due in the same millisecond
      // both step in it.
      while (queue_.DispatchNext(clock_.TickMs())) {
      }
    }
  }

  ManualClock clock_;
  MessageQueue queue_;
  MessageRouter router_{&queue_};
  const int image_ = 0, other_image_ = 0;
};

TEST_F(AnimationTest, CopiesOfOneImageStepTogetherOnTheLeadersDelay) {
  FakeDocument document;
  // The second load's own delay would be 500 ms, so its step after 100 ms can only come from the
  // first one's delay.
  FakeLoad first(&image_, 10), second(&image_, 50), alone(&other_image_, 10);
  first.frame = 3;
  SharedImageAnimation* a = SharedImageAnimation::Join(&first, &document, true);
  SharedImageAnimation* b = SharedImageAnimation::Join(&second, &document, true);
  SharedImageAnimation* c = SharedImageAnimation::Join(&alone, &document, true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a->MemberCount(), 2);
  EXPECT_EQ(second.frame, 3);  // joins on the frame the others show
  // A delay of 10 hundredths is 100 ms.
  Run(99);
  EXPECT_EQ(first.frame, 3);
  Run(1);
  EXPECT_EQ(first.frame, 4);
  EXPECT_EQ(second.frame, 4);
  EXPECT_EQ(alone.frame, 1);
  // The list is exact: one repaint for each load, in the order they joined, and none for joining.
  EXPECT_EQ(document.repainted, (std::vector<AnimationLoad*>{&first, &second, &alone}));
  Run(300);
  EXPECT_EQ(first.frame, second.frame);
  EXPECT_EQ(first.frame, 7);
  SharedImageAnimation::Leave(&first);
  SharedImageAnimation::Leave(&second);
  SharedImageAnimation::Leave(&alone);
}

TEST_F(AnimationTest, WithoutShowAnimationImagesStayOnTheirFrame) {
  FakeDocument still, moving;
  still.shows = false;
  FakeLoad a(&image_, 10), b(&image_, 10);
  ASSERT_NE(SharedImageAnimation::Join(&a, &still, true), nullptr);
  ASSERT_NE(SharedImageAnimation::Join(&b, &moving, true), nullptr);
  // Ten steps of 100 ms. Both loads share a key, yet a keeps frame 0 while b reaches 10, so a
  // still document holds back only its own load.
  Run(1000);
  EXPECT_EQ(a.frame, 0);
  EXPECT_EQ(b.frame, 10);
  SharedImageAnimation::Leave(&a);
  SharedImageAnimation::Leave(&b);
}

TEST_F(AnimationTest, AWaitingAnimationGoesOnWhenItsFrameArrives) {
  FakeDocument document;
  FakeLoad load(&image_, 20);
  load.decoded = 2;
  SharedImageAnimation* animation = SharedImageAnimation::Join(&load, &document, false);
  ASSERT_NE(animation, nullptr);
  Run(200);
  EXPECT_EQ(load.frame, 1);
  // Only frames 0 and 1 are decoded, so the next step finds nothing to show and posts no timer;
  // from then on OnImageData has to restart it.
  Run(200);
  EXPECT_TRUE(animation->IsWaiting());
  EXPECT_FALSE(animation->IsTimerPosted());
  load.decoded = 3;
  SharedImageAnimation::OnImageData(&load);
  EXPECT_FALSE(animation->IsWaiting());
  Run(200);
  EXPECT_EQ(load.frame, 2);
  // An unknown delay waits too, and resumes once it is known.
  load.delay_ = -1;
  // With 10 frames decoded the wait below cannot come from a missing frame, only from the delay.
  load.decoded = 10;
  Run(200);
  EXPECT_TRUE(animation->IsWaiting());
  load.delay_ = 0;
  SharedImageAnimation::OnImageData(&load);
  // A delay of 0 still takes one tick.
  Run(int(SharedImageAnimation::TICK_MS) - 1);
  EXPECT_EQ(load.frame, 3);
  Run(1);
  EXPECT_EQ(load.frame, 4);
  SharedImageAnimation::Leave(&load);
}

TEST_F(AnimationTest, TheLastLeaveCancelsThePendingStep) {
  FakeDocument document;
  FakeLoad a(&image_, 10), b(&image_, 10), stopped(&image_, 10);
  stopped.stopped = true;
  EXPECT_EQ(SharedImageAnimation::Join(&stopped, &document, true), nullptr);
  ASSERT_NE(SharedImageAnimation::Join(&a, &document, true), nullptr);
  ASSERT_NE(SharedImageAnimation::Join(&b, &document, true), nullptr);
  SharedImageAnimation::Leave(&a);
  Run(100);
  EXPECT_EQ(b.frame, 1);
  SharedImageAnimation::Leave(&b);
  // The registration goes with the last leave, not when the timer would have fired.
  EXPECT_EQ(router_.RegistrationCount(), 0);
  Run(1000);
  EXPECT_EQ(b.frame, 1);
  // Leaving twice, or a load that never joined, changes nothing.
  SharedImageAnimation::Leave(&b);
}

TEST_F(AnimationTest, OutOfMemoryIsShownAndTheImageStaysStill) {
  FakeDocument document;
  FakeLoad load(&image_, 10);
  const uint64_t runs = SweepAllocationFailures([&] {
    document.raised.clear();
    SharedImageAnimation* animation = SharedImageAnimation::Join(&load, &document, true);
    // Compares two truths: null comes back exactly when a single -2 was raised, so neither a
    // silent failure nor that error beside a working animation passes.
    EXPECT_EQ(animation == nullptr, document.raised == std::vector<int32_t>{-2});
    SharedImageAnimation::Leave(&load);
  });
  EXPECT_GT(runs, 0u);
}

class RecordingFillListener : public ColorFillListener {
 public:
  void OnColorFillRect(const PixelRect& rect) override { rects.push_back(rect); }
  void OnColorFillVisible(int32_t shown, int32_t extra) override {
    visible.push_back({shown, extra});
  }
  std::vector<PixelRect> rects;
  std::vector<std::pair<int32_t, int32_t>> visible;
};

TEST(ColorFillTargetTest, TheListenerHearsEachShownStateOnce) {
  ColorFillTarget target;
  // Sent before there is a listener. The shown state of 1 must not count as told, or the later
  // call with 7 would be dropped as a repeat.
  target.NotifyRect(PixelRect{1, 2, 3, 4});
  target.NotifyVisible(1, 0);
  RecordingFillListener listener;
  target.SetListener(&listener);
  target.NotifyVisible(1, 7);
  // Only the shown value decides what is a repeat; the new extra of 8 does not make it news.
  target.NotifyVisible(1, 8);
  target.NotifyVisible(0, 9);
  target.NotifyRect(PixelRect{5, 6, 7, 8});
  EXPECT_EQ(listener.visible, (std::vector<std::pair<int32_t, int32_t>>{{1, 7}, {0, 9}}));
  ASSERT_EQ(listener.rects.size(), 1u);
  EXPECT_EQ(listener.rects[0].x, 5);
  target.SetColor(10, 20, 30, 40);
  uint8_t rgba[4];
  target.GetColor(rgba);
  EXPECT_EQ(rgba[2], 30);
  EXPECT_EQ(rgba[3], 40);
  target.ClearListener();
  target.NotifyVisible(1, 0);
  EXPECT_EQ(listener.visible.size(), 2u);
}

}  // namespace
