/*
 * Drives one-shot timers by advancing the fixture's clock by hand and dispatching with RunDue,
 * then looks at what the listener received, what Stop answers and what stays in the queue. The
 * listener lives in the fixture, so it outlasts the timers declared in the cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/base/module/core.h"
#include "core/base/messages/core_timer.h"
#include "core/base/testing/core_fixture.h"

namespace {

class CountingTimerListener : public CoreTimerListener {
 public:
  void OnTimeout(CoreTimer* timer) override {
    // Recorded before the callback, because the callback may delete the timer. After that the
    // entry is good for counting or comparing, not for following.
    fired.push_back(timer);
    if (on_timeout) on_timeout(timer);
  }
  std::vector<CoreTimer*> fired;
  void (*on_timeout)(CoreTimer*) = nullptr;
};

class TimerTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_TRUE(InitCore().IsOk());
    g_core.Monitor()->Stop();
  }
  CountingTimerListener listener_;
};

TEST_F(TimerTest, FiresOnceWhenDueWithItselfAsTheParameter) {
  CoreTimer timer(&listener_);
  timer.Start(100);
  clock_.Advance(99);
  EXPECT_EQ(RunDue(), 0);
  clock_.Advance(1);
  EXPECT_EQ(RunDue(), 1);
  EXPECT_EQ(listener_.fired, (std::vector<CoreTimer*>{&timer}));
  EXPECT_FALSE(timer.IsRunning());
  clock_.Advance(1000);
  EXPECT_EQ(RunDue(), 0);
}

TEST_F(TimerTest, StopAnswersTheMillisecondsLeft) {
  CoreTimer timer(&listener_);
  EXPECT_EQ(timer.Stop(), 0u);
  timer.Start(100);
  clock_.Advance(30);
  EXPECT_EQ(timer.Stop(), 70u);
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(timer.Stop(), 0u);
  timer.Start(10);
  clock_.Advance(15);  // due but not yet dispatched
  // The 10 ms ran out 5 ms ago, but nothing was dispatched yet. Stop answers 0 rather than a
  // negative rest and also withdraws the pending expiry.
  EXPECT_EQ(timer.Stop(), 0u);
  EXPECT_EQ(RunDue(), 0);
  EXPECT_TRUE(listener_.fired.empty());
}

TEST_F(TimerTest, RestartMovesTheExpiry) {
  CoreTimer timer(&listener_);
  timer.Start(100);
  clock_.Advance(50);
  timer.Start(100);
  clock_.Advance(60);
  // The restart at 50 moved the expiry from 100 to 150, so nothing is due at 110 and the timer
  // fires at 150.
  EXPECT_EQ(RunDue(), 0);
  clock_.Advance(40);
  EXPECT_EQ(RunDue(), 1);
  EXPECT_EQ(g_core.Queue()->Count(), 0);
}

TEST_F(TimerTest, ATimerMayRestartOrDeleteItselfOnTimeout) {
  CoreTimer repeating(&listener_);
  listener_.on_timeout = [](CoreTimer* timer) { timer->Start(10); };
  repeating.Start(10);
  for (int i = 0; i < 3; ++i) {
    clock_.Advance(10);
    RunDue();
  }
  EXPECT_EQ(listener_.fired.size(), 3u);
  EXPECT_TRUE(repeating.IsRunning());
  EXPECT_EQ(repeating.Stop(), 10u);

  listener_.fired.clear();
  // The timer is gone once this returns, so the dispatch must not touch it after the callback.
  listener_.on_timeout = [](CoreTimer* timer) { delete timer; };
  auto* once = new CoreTimer(&listener_);
  once->Start(0);
  EXPECT_EQ(RunDue(), 1);
  EXPECT_EQ(g_core.Queue()->Count(), 0);
}

TEST_F(TimerTest, DestroyingARunningTimerRemovesItsExpiry) {
  {
    CoreTimer timer(&listener_);
    timer.Start(5);
  }
  EXPECT_TRUE(g_core.Queue()->IsEmpty());
  CoreTimer outliving(&listener_);
  outliving.Start(5);
  // The timer outlives the modules: it must count as stopped here, and its destructor at the end
  // of the case runs with them already gone.
  g_core.DestroyModules();
  EXPECT_FALSE(outliving.IsRunning());
}

}  // namespace
