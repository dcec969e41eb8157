#include <gtest/gtest.h>

#include <vector>

#include <wince/power.h>
#include <wince/stand_in.h>

#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/input/input_target.h"
#include "platforms/winmob/port/power/power_manager.h"
#include "platforms/winmob/port/tests/port_fixture.h"

namespace {

using wince::StandIn;

// The current window's top target: records the actions it is offered.
class WindowTarget : public InputTarget {
 public:
  bool HandleInputAction(InputCommand* action) override {
    actions.push_back(action->ActionId());
    return true;
  }
  std::vector<int32_t> actions;
};

class PowerManagerTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    // With a manual clock the 60 s and 3.5 s waits below take no real time and end on an exact
    // millisecond.
    StandIn::UseManualClock(1000, 1600000000000);
    InputRouter::SetCurrent(&router_);
    // The stop action is delivered through the router, so without this context window_.actions
    // would stay empty.
    ASSERT_TRUE(router_.AddContext(&window_).IsOk());
  }
  void TearDown() override {
    // The manager comes from PowerManager::Get() and not from the fixture, so a load still counted
    // at the end of a test is dropped here, while the router and the clocks still exist.
    power_->Release(true);
    router_.RemoveContext(&window_);
    InputRouter::SetCurrent(nullptr);
    PortFixture::TearDown();
  }
  // Both clocks: the device's tick count and the core's timers.
  void Advance(uint64_t ms) {
    // The tick count moves before the timers run, so a timer callback that reads the device clock
    // sees the time at which it is due.
    StandIn::AdvanceClock(ms);
    clock_.Advance(static_cast<double>(ms));
    RunDue();
  }
  void SetTimeouts(const char* values) {
    ASSERT_TRUE(StandIn::LoadRegistryText(std::string("[HKEY_LOCAL_MACHINE\\Software\\Nimbo\\Timeouts]\n") + values));
  }
  size_t Held() { return StandIn::PowerRequirements().size(); }

  PowerManager* power_ = PowerManager::Get();
  InputRouter router_;
  WindowTarget window_;
};

TEST_F(PowerManagerTest, TheBacklightStaysOnWhileLoadsRunAndAMinuteAfterTheLast) {
  power_->Acquire(1);
  // The requirement belongs to the first load. The second Acquire only raises the count, so the
  // list keeps one entry.
  ASSERT_EQ(Held(), 1u);
  EXPECT_EQ(StandIn::PowerRequirements()[0].device, u"BKL1:");
  EXPECT_EQ(StandIn::PowerRequirements()[0].state, 1);
  EXPECT_EQ(StandIn::PowerRequirements()[0].flags, wince::POWER_NAME);
  power_->Acquire(1);
  EXPECT_EQ(Held(), 1u);
  power_->Release(false);
  EXPECT_EQ(power_->LoadCount(), 1);
  EXPECT_FALSE(power_->IsLingering());
  power_->Release(false);
  EXPECT_TRUE(power_->IsLingering());
  // The linger starts at the last Release: at 59999 ms the requirement is still held, and one more
  // millisecond, 60000, drops it.
  Advance(59999);
  EXPECT_EQ(Held(), 1u);
  Advance(1);
  EXPECT_EQ(Held(), 0u);
  EXPECT_FALSE(power_->IsLingering());
  // More ends than starts leave the count at 0.
  power_->Release(false);
  EXPECT_EQ(power_->LoadCount(), 0);
}

TEST_F(PowerManagerTest, ALoadWithinTheLingerKeepsTheRequirementAndCancelsTheTimer) {
  power_->Acquire(1);
  power_->Release(false);
  Advance(30000);
  power_->Acquire(1);
  EXPECT_FALSE(power_->IsLingering());
  // The first linger would have ended 30000 ms into this step, so a timer left running would show
  // up as a lost requirement.
  Advance(60000);
  EXPECT_EQ(Held(), 1u);
  EXPECT_EQ(StandIn::PowerRequirements().size(), 1u);
}

TEST_F(PowerManagerTest, BacklightOffReleasesAtOnceWhileLoadsRun) {
  power_->SetBacklight(true);
  power_->Acquire(1);
  power_->SetBacklight(false);
  EXPECT_EQ(Held(), 0u);
  // Turning the backlight off also forgets the running load, so neither a linger nor a progress
  // check remains.
  EXPECT_EQ(power_->LoadCount(), 0);
  EXPECT_FALSE(power_->IsLingering());
  EXPECT_FALSE(power_->IsCheckingLoads());
}

TEST_F(PowerManagerTest, TheTimeoutsComeFromTheRegistry) {
  SetTimeouts("\"Backlight\"=dword:10\n\"IncompleteLoad\"=dword:0\n");
  power_->Acquire(1);
  // An IncompleteLoad of 0 turns the progress check off, while Backlight shortens the linger to
  // 9999 + 1 = 10000 ms.
  EXPECT_FALSE(power_->IsCheckingLoads());
  power_->Release(false);
  Advance(9999);
  EXPECT_EQ(Held(), 1u);
  Advance(1);
  EXPECT_EQ(Held(), 0u);
}

TEST_F(PowerManagerTest, ALoadWithoutProgressIsStoppedAfterTheCheck) {
  SetTimeouts("\"IncompleteLoad\"=dword:3\n");
  const int resets = StandIn::IdleTimerResets();
  power_->Acquire(1);
  EXPECT_EQ(StandIn::IdleTimerResets(), resets + 1);
  // The check comes 3500 ms after the start, when the load has gone 3500 ms without progress, more
  // than the 3 s allowed.
  Advance(3499);
  EXPECT_TRUE(window_.actions.empty());
  Advance(1);
  EXPECT_EQ(window_.actions, std::vector<int32_t>{INPUT_ACTION_STOP});
  EXPECT_FALSE(power_->IsCheckingLoads());
  // Stopping is only an action sent to the window. The load stays counted until its own Release
  // arrives.
  EXPECT_EQ(power_->LoadCount(), 1);
}

// With the default 55 s the first check always finds the load young; it is
// checked again every 3.5 s, so a load that stalls is still stopped.
TEST_F(PowerManagerTest, TheCheckRepeatsWhileTheLoadRuns) {
  power_->Acquire(1);
  for (int i = 0; i < 10; ++i) {
    Advance(3500);
    power_->NoteActivity();
  }
  EXPECT_TRUE(window_.actions.empty());
  EXPECT_TRUE(power_->IsCheckingLoads());
  // Activity was last noted at 35000 ms. After 52500 ms more, 15 checks on, the load is still
  // under 55 s idle; the next check finds 56000 ms and stops it.
  Advance(52500);
  EXPECT_TRUE(window_.actions.empty());
  Advance(3500);
  EXPECT_EQ(window_.actions, std::vector<int32_t>{INPUT_ACTION_STOP});
  power_->Release(false);
  EXPECT_TRUE(power_->IsLingering());
}

// A device that refuses the requirement still has its loads counted, so the
// check ends with the last load.
TEST_F(PowerManagerTest, ARefusedRequirementStillFollowsTheLoads) {
  // The fault meets only the first request: the Acquire that ends the test gets its requirement.
  StandIn::InjectFault(wince::Fault::POWER_REQUIREMENT, 50, 1);
  power_->Acquire(1);
  EXPECT_EQ(Held(), 0u);
  EXPECT_TRUE(power_->IsCheckingLoads());
  power_->Release(false);
  EXPECT_EQ(power_->LoadCount(), 0);
  EXPECT_FALSE(power_->IsCheckingLoads());
  EXPECT_FALSE(power_->IsLingering());
  power_->Acquire(1);
  EXPECT_EQ(Held(), 1u);
}

}  // namespace
