// The window and navigation calls made as a host makes them, through their
// DRUV_ functions in direct mode, over a real core (core_window_fixture.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/painter_view.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/compositor_view.h"
#include "core/port/port_window.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/service/url_module.h"
#include "embed/calls/druv_call_router.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_globals.h"
#include "embed/druv_window.h"
#include "embed/tests/core_window_fixture.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

using namespace druv_test;

using WindowCallsTest = CoreWindowFixture;

// The address of a local int serves as a handle that is not null yet names no window. The refusals
// aren't uniform: rows that answer a status give -2, while rows that answer a value give a fixed
// one, such as 3 for the image mode and 20 for the type. In row 45 the window itself is real and
// only the parent is wrong, which has its own answer, -3.
TEST_F(WindowCallsTest, EveryRowRefusesAHandleThatIsNoWindow) {
  int stranger = 0;
  void* other = &stranger;
  intptr_t word = 0;
  DruvRect rect;
  const char* text = nullptr;
  // The calls run while this array is being initialised, in the order written, so they have all
  // been made before the loop compares the first answer. A row's text reaches the output only when
  // its comparison fails.
  const struct {
    const char* call;
    int32_t answer;
    int32_t expected;
  } rows[] = {
      {"23 reserved", DRUV_Reserved23(other, "x"), -2},
      {"23 null", DRUV_Reserved23(nullptr, "x"), -2},
      {"27 null", DRUV_Reserved27(nullptr, 0), -2},
      {"29 null", DRUV_Reserved29(nullptr), -2},
      {"24 reserved", DRUV_Reserved24(1, 2, 3, 4), 1},
      {"38", DRUV_SetWindowHostView(other, 1), -2},
      {"39", DRUV_GetWindowRect(other, &rect), -2},
      {"42", DRUV_HideWindow(other), -2},
      {"43", DRUV_FocusWindow(other), -2},
      {"44", DRUV_UnfocusWindow(other), -2},
      {"45 stranger parent", DRUV_ReparentWindowView(window_, other), -3},
      {"45 null parent", DRUV_ReparentWindowView(window_, nullptr), -3},
      {"47", DRUV_PostUrl(other, "http://a/", "b", "c"), -2},
      {"50", DRUV_GetHistoryCounts(other, &word, &word), -2},
      {"51", DRUV_GoForward(other), -2},
      {"52", DRUV_GoBack(other), -2},
      {"53", DRUV_GoHistory(other, 1), -2},
      {"54", DRUV_StopLoading(other), -2},
      {"55", DRUV_Reload(other), -2},
      {"56", DRUV_Relayout(other, 1), -2},
      {"61", DRUV_GetHistoryEntry(other, 0, &text, &text), -2},
      {"62", DRUV_ClearHistory(other), -2},
      {"72", DRUV_SetImageMode(other, 1), -2},
      {"73", DRUV_GetImageMode(other), 3},
      {"73 null", DRUV_GetImageMode(nullptr), 3},
      {"75", DRUV_GetWindowValue(other), 1},
      {"75 null", DRUV_GetWindowValue(nullptr), 1},
      {"97", DRUV_ClearWindowFlag(other), -2},
      {"98", DRUV_SetWindowFlag(other), -2},
      {"197", DRUV_StopWindowLoading(other), 1},
      {"197 null", DRUV_StopWindowLoading(nullptr), 1},
      {"262", DRUV_SetPrimaryWindow(other), 1},
      {"262 null", DRUV_SetPrimaryWindow(nullptr), 1},
      {"265", DRUV_SetWindowState(other, 1), -2},
      {"266", DRUV_GetWindowState(other, &word), -2},
      {"271", DRUV_GetWindowType(other), 20},
      {"271 null", DRUV_GetWindowType(nullptr), 20},
      {"298", DRUV_ToggleWindowSetting(other, 0), -2},
      {"299", DRUV_GetChildViewCount(other), 0},
      {"299 null", DRUV_GetChildViewCount(nullptr), 0},
      {"300", DRUV_NotifyViews(other, 1), 0},
  };
  for (const auto& row : rows) EXPECT_EQ(row.answer, row.expected) << row.call;
  // This setter answers 0 even for a stranger, so the answer can't show a refusal. Reading the
  // real window afterwards does: it still holds 0, so the 5 was not stored there.
  EXPECT_EQ(DRUV_SetWindowValue(other, 5), 0);
  EXPECT_EQ(DRUV_GetWindowValue(window_), 0);
  EXPECT_TRUE(host_calls_.empty());
}

// The reserved rows and the two view preparations do nothing: on a window
// with history, zoom and a primary mark each answers its word and leaves
// all of it, and the host hears nothing.
TEST_F(WindowCallsTest, ReservedRowsAndViewPreparationsAnswerAndChangeNothing) {
  // Three entries with the second current leave one step each way, so a row that moved or dropped
  // history would change at least one of the counts read below.
  MakeHistory(window_, 3, 2);
  ASSERT_EQ(DRUV_SetZoom(window_, 150), 0);
  ASSERT_EQ(DRUV_SetPrimaryWindow(window_), 0);
  // Both rectangles start zeroed because they are compared as raw bytes at the end. A field the
  // call left unwritten would otherwise hold whatever was on the stack.
  DruvRect before{};
  ASSERT_EQ(DRUV_GetWindowRect(window_, &before), 0);
  // Drops what the host heard during the setup, so the check for an empty list covers the rows
  // alone.
  host_calls_.clear();
  const struct {
    const char* row;
    int32_t answer;
    int32_t expected;
  } rows[] = {
      {"23", DRUV_Reserved23(window_, "text"), 1},
      {"24", DRUV_Reserved24(1, 2, 3, 4), 1},
      {"25", DRUV_Reserved25(u"text", window_), 1},
      {"25 null", DRUV_Reserved25(nullptr, nullptr), 1},
      {"26", DRUV_Reserved26(u"text", window_), 1},
      {"26 null", DRUV_Reserved26(nullptr, nullptr), 1},
      {"27", DRUV_Reserved27(u"text", 9), 1},
      {"28", DRUV_Reserved28(1, 2), 1},
      {"29", DRUV_Reserved29(window_), 1},
      {"30", DRUV_Reserved30(window_), 1},
      {"30 null", DRUV_Reserved30(nullptr), 1},
      {"31", DRUV_Reserved31(window_), 1},
      {"31 null", DRUV_Reserved31(nullptr), 1},
      {"32", DRUV_Reserved32(window_, 1, 2), 1},
      {"32 null", DRUV_Reserved32(nullptr, 1, 2), 1},
      {"33", DRUV_Reserved33(window_, 7), 1},
      {"33 null", DRUV_Reserved33(nullptr, 7), 1},
      {"34", DRUV_Reserved34(INTPTR_MAX), 1},
      {"35", DRUV_Reserved35(-1), 1},
      {"180", DRUV_PrepareDocumentView(window_, 1, 2), 0},
      {"180 null", DRUV_PrepareDocumentView(nullptr, 1, 2), 0},
      {"181", DRUV_PrepareDocumentViewChecked(window_, INTPTR_MIN, INTPTR_MAX), 0},
      {"181 null", DRUV_PrepareDocumentViewChecked(nullptr, 0, 0), 0},
  };
  // The answers are 1 for the reserved rows and 0 for the two view preparations, with or without a
  // window. Extreme words such as INTPTR_MIN make no difference to them.
  for (const auto& row : rows) EXPECT_EQ(row.answer, row.expected) << row.row;
  EXPECT_TRUE(host_calls_.empty());
  intptr_t back = 0;
  intptr_t forward = 0;
  Counts(window_, &back, &forward);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(forward, 1);
  EXPECT_EQ(Browser(window_)->GetCurrentHistoryPosition(), 2);
  intptr_t zoom = 0;
  ASSERT_EQ(DRUV_GetZoom(window_, &zoom), 0);
  EXPECT_EQ(zoom, 150);
  DruvRect after{};
  ASSERT_EQ(DRUV_GetWindowRect(window_, &after), 0);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // 16 is the type this window took when it was marked primary, so reading it here shows that the
  // mark's effect on the type is still there.
  EXPECT_EQ(DRUV_GetWindowType(window_), 16);
  // Still the primary window: marking another is refused.
  void* second = OpenWindow();
  EXPECT_EQ(DRUV_SetPrimaryWindow(second), 1);
}

// Positions count from 1. The back count is the current position less one, and the forward count
// is the last position less the current one. Single steps answer 1 when there is nowhere to go,
// while GoHistory answers 0 and stops at the nearest end.
TEST_F(WindowCallsTest, HistoryCountsStepsAndOffsetsStayInsideTheKeptPositions) {
  intptr_t back = 0;
  intptr_t forward = 0;
  Counts(window_, &back, &forward);
  EXPECT_EQ(back, 0);
  EXPECT_EQ(forward, 0);
  // A fresh window has nowhere to go.
  EXPECT_EQ(DRUV_GoBack(window_), 1);
  EXPECT_EQ(DRUV_GoForward(window_), 1);

  // Four entries with the third current: positions 1 and 2 lie behind, giving 2, and position 4
  // lies ahead, giving 1.
  MakeHistory(window_, 4, 3);
  Counts(window_, &back, &forward);
  EXPECT_EQ(back, 2);
  EXPECT_EQ(forward, 1);
  BrowserWindow* browser = Browser(window_);
  EXPECT_EQ(DRUV_GoForward(window_), 0);
  EXPECT_EQ(browser->GetCurrentHistoryPosition(), 4);
  // Already at position 4, so this step is refused with 1. The step back then lands on 3, which
  // shows that the refused step did not move the position.
  EXPECT_EQ(DRUV_GoForward(window_), 1);
  EXPECT_EQ(DRUV_GoBack(window_), 0);
  EXPECT_EQ(browser->GetCurrentHistoryPosition(), 3);

  // The rows depend on their order, since each starts where the one before it stopped. From 3, -1
  // gives 2, 0 stays at 2, -100 stops at 1, and 100 stops at 4. INTPTR_MAX from 4 would overflow a
  // plain sum and must still give 4. INTPTR_MIN then gives 1, from which 2 reaches 3.
  const struct {
    intptr_t offset;
    int32_t position;
  } offsets[] = {{-1, 2}, {0, 2}, {-100, 1}, {100, 4}, {INTPTR_MAX, 4}, {INTPTR_MIN, 1}, {2, 3}};
  for (const auto& step : offsets) {
    EXPECT_EQ(DRUV_GoHistory(window_, step.offset), 0) << step.offset;
    EXPECT_EQ(browser->GetCurrentHistoryPosition(), step.position) << step.offset;
  }
}

TEST_F(WindowCallsTest, AHistoryEntryIsReadByOffsetIntoTheWindowsOwnTexts) {
  MakeHistory(window_, 3, 2);
  const char* url = nullptr;
  const char* title = nullptr;
  // The offset counts from the current entry, so 1 from position 2 reads entry 3. No buffer is
  // passed in: the call points url and title at texts the window holds.
  ASSERT_EQ(DRUV_GetHistoryEntry(window_, 1, &url, &title), 0);
  EXPECT_STREQ(url, "http://pages.test/p3.html");
  // The literal is split because a hex escape takes in as many hex digits as follow it. Written as
  // one string, the 3 would be read as part of \xa9 instead of as the title's last character.
  EXPECT_STREQ(title,
               "Page \xc3\xa9"
               "3");
  // The current entry, whose title is empty.
  ASSERT_EQ(DRUV_GetHistoryEntry(window_, 0, &url, &title), 0);
  EXPECT_STREQ(url, "http://pages.test/p2.html");
  EXPECT_STREQ(title, "");

  // With entry 2 current, -2 gives id 0 and 2 gives id 4, one past the last. The extremes catch an
  // offset cut to 32 bits on a 64-bit build: INTPTR_MIN would become 0 and find the current entry,
  // and INTPTR_MAX would become -1 and find entry 1.
  const struct {
    intptr_t offset;
    const char* why;
  } missing[] = {{-2, "the id would be 0"},
                 {2, "past the last entry"},
                 {INTPTR_MIN, "far before"},
                 {INTPTR_MAX, "far after"}};
  for (const auto& row : missing) {
    // Both pointers start at a text that isn't null, so finding null afterwards proves that the
    // failing call wrote them and did not merely leave them alone.
    url = title = "stale";
    EXPECT_EQ(DRUV_GetHistoryEntry(window_, row.offset, &url, &title), -1) << row.why;
    EXPECT_EQ(url, nullptr) << row.why;
    EXPECT_EQ(title, nullptr) << row.why;
  }
}

// The sweep repeats the body with an allocation made to fail, up to a run that no failure reaches.
// Failing runs must answer -1 with both pointers null, even when the first text had been copied
// before the second one failed.
TEST_F(WindowCallsTest, AHistoryEntryThatCannotBeCopiedAnswersMinusOneAndLeavesNothing) {
  MakeHistory(window_, 3, 2);
  // Taken before the first read of an entry, when this test has not yet made the window keep any
  // texts. The final comparison relies on that.
  const size_t before = CoreAllocator::BytesInUse();
  const uint64_t runs = SweepAllocationFailures([&] {
    const char* url = nullptr;
    const char* title = nullptr;
    const int32_t answer = DRUV_GetHistoryEntry(window_, -1, &url, &title);
    // The clean run. Offset -1 from position 2 reads entry 1, hence p1.html.
    if (!CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(answer, 0);
      EXPECT_STREQ(url, "http://pages.test/p1.html");
      return;
    }
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(url, nullptr);
    EXPECT_EQ(title, nullptr);
  });
  // At least one run that failed and the clean one; a single run would mean that the call
  // allocated nothing and that no failure was tried.
  EXPECT_GE(runs, 2u);
  // Only the last answer's two texts are kept by the window.
  const char* url = nullptr;
  const char* title = nullptr;
  // The clean run left its two texts with the window, which would show up as extra bytes. Offset 5
  // asks for entry 7 of 3, and that failing read also drops the kept texts, so the byte count can
  // return to its starting value.
  ASSERT_EQ(DRUV_GetHistoryEntry(window_, 5, &url, &title), -1);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST_F(WindowCallsTest, ClearingTheHistoryKeepsNoStepsAndTellsTheHost) {
  // Position 2 of 4 has one step back and two forward, so both counts have something to lose.
  MakeHistory(window_, 4, 2);
  ASSERT_EQ(DRUV_ClearHistory(window_), 0);
  // Started at -1 so that a count of 0 has to come from the call.
  intptr_t back = -1;
  intptr_t forward = -1;
  Counts(window_, &back, &forward);
  EXPECT_EQ(back, 0);
  EXPECT_EQ(forward, 0);
  // Clearing sends the host exactly one message, code 45, whose first two words are 0. A second
  // message, or none, fails here before the list is indexed.
  ASSERT_EQ(host_calls_.size(), 1u);
  EXPECT_EQ(host_calls_[0].window, window_);
  EXPECT_EQ(host_calls_[0].code, 45);
  EXPECT_EQ(host_calls_[0].first_words[0], 0);
  EXPECT_EQ(host_calls_[0].first_words[1], 0);
  EXPECT_EQ(DRUV_GoBack(window_), 1);
  EXPECT_EQ(DRUV_GoForward(window_), 1);
}

// The low two bits choose the mode: 5 is binary 101 and reads as 1, 6 is 110 and reads as 2, and 7
// and -1 end in 11 and read as 3. Low bits of 00 also read as 3, as the row for 0 shows. That is
// the answer for a handle that is no window as well, so a 3 alone does not prove a valid handle.
TEST_F(WindowCallsTest, ImageModesRoundTripAndOtherModesFoldByTheirLowBits) {
  const struct {
    intptr_t set;
    int32_t read;
  } rows[] = {{1, 1}, {2, 2}, {3, 3}, {0, 3}, {5, 1}, {6, 2}, {7, 3}, {-1, 3}};
  for (const auto& row : rows) {
    EXPECT_EQ(DRUV_SetImageMode(window_, row.set), 0) << row.set;
    EXPECT_EQ(DRUV_GetImageMode(window_), row.read) << row.set;
  }
  // Mode 1 loads no images at all.
  ASSERT_EQ(DRUV_SetImageMode(window_, 1), 0);
  EXPECT_FALSE(Browser(window_)->ShowsImages());
}

TEST_F(WindowCallsTest, StoredWordsReadBackUnchanged) {
  EXPECT_EQ(DRUV_SetWindowValue(window_, 7), 0);
  EXPECT_EQ(DRUV_GetWindowValue(window_), 7);
  // Started at -1, since a fresh window's state is 0 and an output left unwritten must not pass
  // for it.
  intptr_t state = -1;
  EXPECT_EQ(DRUV_GetWindowState(window_, &state), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(DRUV_SetWindowState(window_, 12345), 0);
  EXPECT_EQ(DRUV_GetWindowState(window_, &state), 0);
  EXPECT_EQ(state, 12345);
  EXPECT_EQ(DRUV_SetWindowFlag(window_), 0);
  // The flag is read from the window's control, where it appears as layout option 1 or 0, because
  // the answers of the two flag calls say only that they were accepted.
  EXPECT_EQ(Control(window_)->GetLayoutOption(), 1);
  EXPECT_EQ(DRUV_ClearWindowFlag(window_), 0);
  EXPECT_EQ(Control(window_)->GetLayoutOption(), 0);
}

// One primary window exists at a time, and it is held in DruvGlobals. A second mark is refused
// with 1 and leaves the other window's type as it was. Destroying the marked window is what frees
// the place for another.
TEST_F(WindowCallsTest, ThePrimaryWindowIsMarkedOnceAndFreedWithItsWindow) {
  void* second = OpenWindow();
  ASSERT_NE(second, nullptr);
  const int32_t before = DRUV_GetWindowType(window_);
  EXPECT_NE(before, 16);
  EXPECT_EQ(DRUV_SetPrimaryWindow(window_), 0);
  EXPECT_EQ(DRUV_GetWindowType(window_), 16);
  EXPECT_EQ(DRUV_SetPrimaryWindow(second), 1);
  EXPECT_EQ(DRUV_GetWindowType(second), before);

  // Types 1, 9 and 12 keep their own.
  for (int32_t kept : {1, 9, 12}) {
    // Each pass destroys the window that holds the mark, the first time the one marked above and
    // then the one from the pass before. If the mark outlived its window, marking the new window
    // would be refused with 1.
    ASSERT_EQ(DRUV_DestroyWindow(instance_.get(), window_), 0);
    // The handle was destroyed by hand, so it must leave the fixture's list too. Erasing the first
    // element relies on window_ standing at the front, which the end of the loop restores.
    windows_.erase(windows_.begin());
    window_ = OpenWindow();
    ASSERT_NE(window_, nullptr);
    EXPECT_EQ(DruvGlobals::Get()->PrimaryWindow(), nullptr) << kept;
    // The type has to be set before the mark, since marking is the step that would turn it into
    // 16. For 1, 9 and 12 the window still becomes primary but its type stays.
    Browser(window_)->SetType(kept);
    EXPECT_EQ(DRUV_SetPrimaryWindow(window_), 0) << kept;
    EXPECT_EQ(DRUV_GetWindowType(window_), kept);
    // Each new special window can be marked again.
    windows_.erase(std::find(windows_.begin(), windows_.end(), window_));
    // Moves the new window ahead of the second one, so that the next pass erases the handle it has
    // just destroyed and not that of a window still open.
    windows_.insert(windows_.begin(), window_);
  }
}

// The argument is the value the host takes to be current, not the one it wants set. The setting
// flips only when the two agree, so it ends as the opposite of the argument. Starting from 0,
// passing 1 leaves 0, passing 0 gives 1, and passing 0 again leaves 1. Repeating a call is
// therefore harmless.
TEST_F(WindowCallsTest, TheScrollPanSettingEndsAsTheValueTheHostWants) {
  DruvWindowControl* control = static_cast<DruvWindow*>(window_)->Control();
  ASSERT_NE(control, nullptr);
  const bool start = control->GetSettingValue();
  // Passing the current value toggles; passing the other changes nothing.
  EXPECT_EQ(DRUV_ToggleWindowSetting(window_, start ? 0 : 1), 0);
  EXPECT_EQ(control->GetSettingValue(), start);
  EXPECT_EQ(DRUV_ToggleWindowSetting(window_, start ? 1 : 0), 0);
  EXPECT_EQ(control->GetSettingValue(), !start);
  EXPECT_EQ(DRUV_ToggleWindowSetting(window_, start ? 1 : 0), 0);
  EXPECT_EQ(control->GetSettingValue(), !start);
}

// Display preference 209 "Scroll Is Pan" until a window toggles its own.
TEST_F(WindowCallsTest, TheScrollPanSettingIsThePreferenceUntilTheWindowTogglesIt) {
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  ASSERT_NE(display, nullptr);
  // Set before the second window opens, so that its first reading of true can be traced to the
  // preference.
  ASSERT_TRUE(display->WriteInt(209, 1).IsOk());
  void* second = OpenWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Browser(second)->IsScrollPan());
  // The host wants it off: it passes the current value, 1.
  EXPECT_EQ(DRUV_ToggleWindowSetting(second, 1), 0);
  EXPECT_FALSE(Browser(second)->IsScrollPan());
  EXPECT_FALSE(static_cast<DruvWindow*>(second)->Control()->GetSettingValue());
  // The window keeps its own value; others still read the preference.
  ASSERT_TRUE(display->WriteInt(209, 0).IsOk());
  EXPECT_FALSE(Browser(second)->IsScrollPan());
  // This write is the telling one. With the preference at 0 it agreed with the window's own value,
  // but at 1 the two differ, and the window still reads false.
  ASSERT_TRUE(display->WriteInt(209, 1).IsOk());
  EXPECT_FALSE(Browser(second)->IsScrollPan());
  void* third = OpenWindow();
  ASSERT_NE(third, nullptr);
  // A window that has not toggled reads 1 from the preference, which shows that the second
  // window's toggle was not written back to it.
  EXPECT_TRUE(Browser(third)->IsScrollPan());
  EXPECT_EQ(DRUV_ToggleWindowSetting(second, 0), 0);
  EXPECT_TRUE(Browser(second)->IsScrollPan());
  ASSERT_TRUE(display->WriteInt(209, 0).IsOk());
}

TEST_F(WindowCallsTest, PlatformWindowRowsMoveHideFocusAndNestTheWindow) {
  DruvRect rect{3, 4, 200, 100};
  ASSERT_EQ(DRUV_SetWindowRect(window_, &rect), 0);
  DruvRect read;
  ASSERT_EQ(DRUV_GetWindowRect(window_, &read), 0);
  EXPECT_EQ(read.x, 3);
  EXPECT_EQ(read.y, 4);
  EXPECT_EQ(read.width, 200);
  EXPECT_EQ(read.height, 100);

  PortWindow* port_window = static_cast<DruvWindow*>(window_)->GetPortWindow();
  ASSERT_NE(port_window, nullptr);
  // A word other than 0 gives the window a host view and 0 takes it away again. The port window is
  // asked each time because both calls answer 0.
  EXPECT_EQ(DRUV_SetWindowHostView(window_, 99), 0);
  EXPECT_TRUE(port_window->HasHostView());
  EXPECT_EQ(DRUV_SetWindowHostView(window_, 0), 0);
  EXPECT_FALSE(port_window->HasHostView());

  EXPECT_EQ(DRUV_ShowWindow(window_), 0);
  EXPECT_TRUE(CompositorView::IsShown(port_window->GetView()));
  EXPECT_EQ(DRUV_HideWindow(window_), 0);
  EXPECT_FALSE(CompositorView::IsShown(port_window->GetView()));
  EXPECT_EQ(DRUV_FocusWindow(window_), 0);
  EXPECT_EQ(DRUV_UnfocusWindow(window_), 0);

  void* outer = OpenWindow();
  ASSERT_NE(outer, nullptr);
  PortWindow* outer_window = static_cast<DruvWindow*>(outer)->GetPortWindow();
  // Counted first and compared as a difference, so the test does not depend on how many child
  // views a new window has of its own.
  const int32_t children = DRUV_GetChildViewCount(outer);
  EXPECT_EQ(children, outer_window->GetChildViewCount());
  EXPECT_EQ(DRUV_ReparentWindowView(window_, outer), 0);
  EXPECT_EQ(DRUV_GetChildViewCount(outer), children + 1);
  // A window can't be nested in itself. The answer is 1, distinct from the -3 given for a parent
  // that is no window.
  EXPECT_EQ(DRUV_ReparentWindowView(window_, window_), 1);
  EXPECT_EQ(DRUV_NotifyViews(outer, 1), 0);
  EXPECT_EQ(DRUV_NotifyViews(outer, 0), 0);
}

// The words of the last code 2 the host heard.
intptr_t g_resize_words[4];
// Installed as the host's answer function. It is a plain function with no state of its own, so the
// words go to a global. Codes other than 2 and a null message leave that global alone, and the
// answer is 0 in each case.
int32_t KeepResizeWords(void*, void*, int32_t code, DruvHostMessage* message) {
  if (code == 2 && message) std::copy_n(message->words, 4, g_resize_words);
  return 0;
}

TEST_F(WindowCallsTest, DraggingTheResizeGripAsksTheHostForTheSizeAsAScriptWould) {
  g_host_answer = &KeepResizeWords;
  // -1 is in none of the expected words, so the two leading zeros must have come from the message.
  std::fill_n(g_resize_words, 4, -1);
  host_calls_.clear();
  // What the corner asks once the pointer moved it.
  Browser(window_)->RequestWindowSize(300, 410);
  ASSERT_EQ(host_calls_.size(), 1u);
  EXPECT_EQ(host_calls_[0].code, 2);
  EXPECT_EQ(host_calls_[0].window, window_);
  // The first two words are 0, and the requested width and height follow as the third and fourth.
  EXPECT_EQ((std::vector<intptr_t>(g_resize_words, g_resize_words + 4)),
            (std::vector<intptr_t>{0, 0, 300, 410}));
  // The size is the host's to give: the window keeps its own.
  DruvRect rect;
  ASSERT_EQ(DRUV_GetWindowRect(window_, &rect), 0);
  EXPECT_EQ(rect.width, 240);
  EXPECT_EQ(rect.height, 320);
}

TEST_F(WindowCallsTest, LoadRowsWithoutAPageAnswerAsTheirRowsSay) {
  // A null URL opens nothing.
  EXPECT_EQ(DRUV_PostUrl(window_, nullptr, "a=1", "text/plain"), 0);
  EXPECT_TRUE(Browser(window_)->GetNavigationManager()->GetLoadingUrl().IsEmpty());
  EXPECT_EQ(DRUV_StopWindowLoading(window_), 0);
  EXPECT_EQ(DRUV_StopLoading(window_), 0);
  EXPECT_EQ(DRUV_Reload(window_), 0);
  EXPECT_EQ(DRUV_Relayout(window_, 1), 0);
  EXPECT_EQ(DRUV_Relayout(window_, 0), 0);
}

// Key s searches search.test for the query.
class OneEngine : public TypedSearchEngines {
 public:
  Status BuildSearchUrl(uni_char key, std::u16string_view query, UniString* out) override {
    if (key != u's') return STATUS_MISSING;
    RETURN_IF_ERROR(out->Set(u"http://search.test/?q="));
    return out->Append(query.data(), static_cast<int>(query.size()));
  }
};

TEST_F(WindowCallsTest, AnAddressTheHostOpensIsTypedTextWithItsSearchKeys) {
  OneEngine engines;
  SetTypedSearchEngines(&engines);
  UrlFacade* facade = UrlModule::Current()->Facade();
  UrlHandle search;
  UrlHandle plain;
  // The expected URLs are made through the same facade, so comparing records shows that the host's
  // text led to the same URL without spelling out its final form. The search URL is given in full
  // here, while the host passes only "s news".
  ASSERT_EQ(facade->MakeTypedUrl(&search, u"http://search.test/?q=news"), STATUS_OK);
  ASSERT_EQ(facade->MakeTypedUrl(&plain, u"www.example.com"), STATUS_OK);
  NavigationManager* manager = Browser(window_)->GetNavigationManager();
  EXPECT_EQ(DRUV_OpenUrl(window_, "s news"), 0);
  EXPECT_EQ(manager->GetLoadingUrl().Record(), search.Record());
  EXPECT_EQ(DRUV_OpenUrl(window_, "www.example.com"), 0);
  EXPECT_EQ(manager->GetLoadingUrl().Record(), plain.Record());
  // The engines object lives on this function's stack and was registered by address, so it must be
  // unregistered before the function returns.
  SetTypedSearchEngines(nullptr);
}

}  // namespace

namespace {

TEST_F(WindowCallsTest, TheHostsOverlayRowsAreMadeWhiteWithinTheirWidthOnly) {
  // 3 rows of 3 pixels in a stride of 8 bytes: the last two bytes of each
  // row are the host's own.
  std::vector<uint8_t> pixels(3 * 8, 0x11);
  ASSERT_EQ(DRUV_SetHostViewport(window_, pixels.data(), 3, 3, 8), 0);
  // The stride is 8 bytes and 3 pixels take 6, two bytes each. In each row bytes 0 to 5 become
  // 0xFF and bytes 6 and 7 keep 0x11.
  for (size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_EQ(pixels[i], i % 8 < 6 ? 0xFF : 0x11) << i;
  }
  auto* overlay =
      static_cast<const DruvWindowOverlay*>(static_cast<DruvWindow*>(window_)->Overlay());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->window, window_);
  // The overlay points at the host's own buffer, not at a copy, so the buffer must stay alive for
  // as long as the overlay is set.
  EXPECT_EQ(overlay->pixels, pixels.data());
  EXPECT_EQ((std::vector<int32_t>{overlay->width, overlay->height, overlay->stride}),
            (std::vector<int32_t>{3, 3, 8}));
  std::vector<uint8_t> other(16, 0x22);
  // Sizes must be checked before a pixel is written, as the buffer has only 16 bytes. Four pixels
  // need 8 bytes, so a stride of 7 is too short. In the 2 GB row the stride does fit 8 pixels, but
  // 2^28 rows of 16 bytes make 2^32, which would wrap to 0 in 32 bits.
  const struct {
    const char* what;
    intptr_t width, height, stride;
  } refusals[] = {
      {"no width", 0, 2, 8},
      {"no height", 2, 0, 8},
      {"no stride", 2, 2, 0},
      {"a row shorter than its pixels", 4, 2, 7},
      {"a width past 31 bits", intptr_t{1} << 31, 1, 8},
      {"a buffer past 2 GB", 8, intptr_t{1} << 28, 16},
      {"negative", -2, 2, 8},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(DRUV_SetHostViewport(window_, other.data(), r.width, r.height, r.stride), -3)
        << r.what;
  }
  for (uint8_t byte : other) EXPECT_EQ(byte, 0x22);
  // A refused call also leaves the earlier overlay in place, the very same object.
  EXPECT_EQ(static_cast<DruvWindow*>(window_)->Overlay(), overlay);
  // A null buffer takes it away; a stranger is no window.
  EXPECT_EQ(DRUV_SetHostViewport(window_, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(static_cast<DruvWindow*>(window_)->Overlay(), nullptr);
  int stranger = 0;
  EXPECT_EQ(DRUV_SetHostViewport(&stranger, pixels.data(), 3, 3, 8), -2);
}

}  // namespace
