// The host's keys and pointer reach the program's input manager: a window
// over the program's own implementation, its "input.ini" from the profile,
// and a recording target holding the focus.
#include <gtest/gtest.h>
#include <wince/testing/device_fixture.h>

#include <functional>
#include <string>
#include <vector>

#include "app/druv_core_startup.h"
#include "app/druv_device_platform.h"
#include "core/base/module/core.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/input/input_target.h"
#include "core/security/crypto/random_pool.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_bitmap_surface.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_globals.h"
#include "embed/druv_interface.h"
#include "embed/tests/memory_surfaces.h"

namespace {

// The trailing slash lets file names be appended to it directly.
constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";
constexpr intptr_t PRESS = 0;
constexpr intptr_t RELEASE = 1;
// Host keys: the first of the function-key row, and the three modifiers.
constexpr intptr_t HOST_F1 = 0xE001;
constexpr intptr_t HOST_ALT = 0xE038;
constexpr intptr_t HOST_SHIFT = 0xE039;
constexpr int32_t RELOAD = 100;  // "Reload"

using druv_test::MemorySurfaces;

// Answers 0 to whatever the program asks of its host, so no test depends on a host reply.
int32_t SilentHost(void*, void*, int32_t, DruvHostMessage*) { return 0; }

// One delivered action as the target saw it. The defaulted comparison covers all four fields, so a
// whole recorded sequence can be compared with an expected one in a single check.
struct Seen {
  int32_t action;
  int32_t data;
  int32_t modifiers;
  int32_t repeat;
  bool operator==(const Seen&) const = default;
};

// Takes the actions it is told to; records every key and bound action.
class RecordingTarget final : public InputTarget {
 public:
  // The return value tells the router whether the action was taken. Only the Reload action and a
  // key down of taken_key are; everything else is recorded and then declined, which is what lets a
  // plain key down go on to be typed.
  bool HandleInputAction(InputCommand* action) override {
    const int32_t id = action->ActionId();
    // Key notices are declined before recording, so the expected sequences in the tests do not
    // list them.
    if (id == INPUT_ACTION_KEY_NOTICE) return false;
    seen.push_back({id, action->Data(), action->Modifiers(), action->Extra()});
    return id == RELOAD || (id == INPUT_ACTION_KEY_DOWN && action->Data() == taken_key);
  }
  std::vector<Seen> seen;
  // With the default of 0 none of the keys sent by these tests is taken; a test sets it to claim
  // one character.
  int32_t taken_key = 0;
};

// Starts the whole program over a device platform and in-memory surfaces for each test, then puts
// the recording target in the keyboard context. The program is given raw pointers to members of
// this fixture, so TearDown has to detach them before the fixture is destroyed.
class DruvHostInputTest : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    wince::DeviceFixture::SetUp();
    InstallFonts();
    WriteHostFile(std::string(PROFILE) + "locale/english.lng", ReadSource("data/english.lng"));
    // Written before the program starts, so the bindings are in the profile when it runs. Both F1
    // and a stroke to the right lead to the same action; a stroke to the left has no entry.
    WriteHostFile(std::string(PROFILE) + "input.ini",
                  "Nimbo Preferences version 2.1\n\n[Platform]\nF1=Reload\nGestureRight=Reload\n");
    // The queue is reached through a static accessor and outlives a single test, so it is reset on
    // both sides of each one.
    DruvAsyncQueue::Get().ResetForTests();
    DruvSetBitmapSurfaceFactory(&surfaces_);
    // The platform and core have to be installed before DRUV_Start, and the surface factory before
    // a bitmap view is created.
    DruvInstall(&platform_, &core_);
    ASSERT_EQ(DRUV_Start(), 0);
    ASSERT_EQ(DRUV_CreateInstance(&instance_, &SilentHost, nullptr), 0);
    void* context = nullptr;
    void* pixels = nullptr;
    ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, &view_), 0);
    ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
    router_ = core_.Router();
    ASSERT_NE(router_, nullptr);
    ASSERT_EQ(InputRouter::Current(), router_);
    ASSERT_TRUE(router_->SetKeyboardContext(&target_, 3));
  }
  // This runs even when an assertion stopped SetUp halfway, hence the checks on the router and on
  // the core. The target is withdrawn while the router still exists, and the installed pointers
  // are cleared last, after shutdown and cleanup.
  void TearDown() override {
    if (router_) router_->ForgetTarget(&target_, 4);
    DRUV_Shutdown();
    DRUV_Cleanup();
    if (Core::Exists()) Core::Delete();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    DruvSetBitmapSurfaceFactory(nullptr);
    wince::DeviceFixture::TearDown();
  }
  // Returns the file's bytes unchanged, or an empty string when it cannot be opened; callers get
  // no other sign of failure.
  static std::string ReadSource(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen((std::string(NIMBO_SOURCE_DIR) + "/" + path).c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
      std::fclose(file);
    }
    return bytes;
  }
  // Sends to the fixture's view with button 1 unless told otherwise, and hands back the program's
  // answer: -3 is a refusal.
  int32_t Pointer(intptr_t kind, intptr_t x, intptr_t y, intptr_t button = 1) {
    return DRUV_SendPointerEvent(kind, x, y, button, 0, view_, nullptr);
  }

  DruvDevicePlatform platform_;
  DruvCoreStartup core_;
  MemorySurfaces surfaces_;
  RecordingTarget target_;
  InputRouter* router_ = nullptr;
  void* instance_ = nullptr;
  void* view_ = nullptr;
  void* window_ = nullptr;
};

TEST_F(DruvHostInputTest, HostKeysReachTheFocusedTargetMappedTypedOrRefused) {
  const struct {
    const char* name;
    intptr_t direction;
    intptr_t key;
    intptr_t state;
    int32_t answer;
    std::vector<Seen> seen;
  } cases[] = {
      // A character no one takes as a key down is typed.
      {"character",
       PRESS,
       'a',
       0,
       0,
       {{INPUT_ACTION_KEY_DOWN, 'a', 0, 0}, {INPUT_ACTION_KEY_PRESSED, 'a', 0, 0}}},
      {"release", RELEASE, 'a', 2, 0, {{INPUT_ACTION_KEY_UP, 'a', 2, 0}}},
      // The host's row of named keys maps to the router's.
      {"shift mapped",
       PRESS,
       HOST_SHIFT,
       0,
       0,
       {{INPUT_ACTION_KEY_DOWN, int32_t(INPUT_KEY_SHIFT), 0, 0},
        {INPUT_ACTION_KEY_PRESSED, int32_t(INPUT_KEY_SHIFT), 0, 0}}},
      {"shift released",
       RELEASE,
       HOST_SHIFT,
       0,
       0,
       {{INPUT_ACTION_KEY_UP, int32_t(INPUT_KEY_SHIFT), 0, 0}}},
      // A bound key runs its action and nothing is typed.
      {"shortcut", PRESS, HOST_F1, 0, 0, {{RELOAD, 0, 0, 0}}},
      {"shortcut released",
       RELEASE,
       HOST_F1,
       0,
       0,
       {{INPUT_ACTION_KEY_UP, int32_t(INPUT_KEY_F1), 0, 0}}},
      {"past the table", PRESS, 0xE060, 0, -3, {}},
      {"last refused", PRESS, 0xF8FF, 0, -3, {}},
      {"beyond the private area",
       PRESS,
       0xF900,
       0,
       0,
       {{INPUT_ACTION_KEY_DOWN, 0xF900, 0, 0}, {INPUT_ACTION_KEY_PRESSED, 0xF900, 0, 0}}},
      {"unmapped table entry", PRESS, 0xE000, 0, -3, {}},
      {"other direction", 2, 'a', 0, -3, {}},
  };
  // Rows run in order against one program, so key state carries over: the F1 press stays held
  // until the release row after it. The rows also mark out the refused range: 0xE060 and 0xF8FF
  // answer -3 and deliver nothing, while 0xF900 arrives unchanged as an ordinary key.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    target_.seen.clear();
    EXPECT_EQ(DRUV_SendKeyEvent(c.direction, c.key, c.state), c.answer);
    EXPECT_EQ(target_.seen, c.seen);
    // Rows that begin with a key down are pressed again and then released here, so the next row
    // starts with that key up. The shortcut row is left out because its first record is the Reload
    // action.
    if (!c.seen.empty() && c.seen.front().action == INPUT_ACTION_KEY_DOWN) {
      // Held: a second press is a repeat.
      EXPECT_EQ(DRUV_SendKeyEvent(PRESS, c.key, c.state), 0);
      ASSERT_FALSE(target_.seen.empty());
      EXPECT_EQ(target_.seen.back().repeat, 1);
      EXPECT_EQ(DRUV_SendKeyEvent(RELEASE, c.key, c.state), 0);
    }
  }
  // A key down a target takes is not typed as well.
  target_.taken_key = 'b';
  // The loop leaves its last records behind; without this clear they would precede the single key
  // down expected below.
  target_.seen.clear();
  EXPECT_EQ(DRUV_SendKeyEvent(PRESS, 'b', 0), 0);
  EXPECT_EQ(target_.seen, (std::vector<Seen>{{INPUT_ACTION_KEY_DOWN, 'b', 0, 0}}));
}

// The held modifiers form a bit mask: Alt gives 0x04, Shift adds 0x02 to make 0x06, and releasing
// Alt leaves 0x02. Each call passes as its state the mask held before that event.
TEST_F(DruvHostInputTest, ModifierKeysAreHeldUntilReleasedAndAPointerEventClearsThem) {
  DruvGlobals* globals = DruvGlobals::Get();
  ASSERT_NE(globals, nullptr);
  EXPECT_EQ(DRUV_SendKeyEvent(PRESS, HOST_ALT, 0), 0);
  EXPECT_EQ(globals->KeyModifiers(), 0x04);
  EXPECT_EQ(DRUV_SendKeyEvent(PRESS, HOST_SHIFT, 0x04), 0);
  EXPECT_EQ(globals->KeyModifiers(), 0x06);
  EXPECT_EQ(DRUV_SendKeyEvent(RELEASE, HOST_ALT, 0x06), 0);
  EXPECT_EQ(globals->KeyModifiers(), 0x02);
  // A refused pointer event leaves them.
  EXPECT_EQ(Pointer(INPUT_POINTER_PRESS, 5, 5, 4), -3);
  EXPECT_EQ(globals->KeyModifiers(), 0x02);
  Pointer(INPUT_POINTER_MOVE, 5, 5);
  EXPECT_EQ(globals->KeyModifiers(), 0);
}

// A stroke is a press, a move and a release; the test looks for the Reload action that
// GestureRight is bound to.
TEST_F(DruvHostInputTest, APointerStrokeBecomesAGestureKeyAndItsShortcut) {
  const struct {
    const char* name;
    intptr_t to_x;
    intptr_t to_y;
    intptr_t button;
    bool reloads;
  } cases[] = {
      {"right, past the threshold", 110, 10, 1, true},
      {"too short", 25, 10, 1, false},
      {"left has no binding here", 10, 10, 1, false},
      {"button 4 is refused", 110, 10, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    target_.seen.clear();
    // A stroke ending at x 10 starts at 110 and so runs 100 to the left. The others start at 10:
    // ending at 110 gives 100 to the right, ending at 25 gives only 15, which is too short.
    const intptr_t from_x = c.to_x == 10 ? 110 : 10;
    const int32_t pressed = Pointer(INPUT_POINTER_PRESS, from_x, 10, c.button);
    // Compares two truth values, so it fails both when button 4 is accepted and when button 1 is
    // refused.
    EXPECT_EQ(pressed == -3, c.button == 4);
    Pointer(INPUT_POINTER_MOVE, c.to_x, c.to_y, c.button);
    Pointer(INPUT_POINTER_RELEASE, c.to_x, c.to_y, c.button);
    bool reloaded = false;
    // Other records may surround the action, so the whole list is searched instead of being
    // compared exactly.
    for (const Seen& seen : target_.seen) reloaded = reloaded || seen.action == RELOAD;
    EXPECT_EQ(reloaded, c.reloads);
  }
  // Without its view the event is the views' to refuse and no gesture starts.
  target_.seen.clear();
  // The same 100 to the right that reloads above, but a null view answers -2, distinct from the -3
  // of a refused button.
  EXPECT_EQ(DRUV_SendPointerEvent(INPUT_POINTER_PRESS, 10, 10, 1, 0, nullptr, nullptr), -2);
  EXPECT_EQ(DRUV_SendPointerEvent(INPUT_POINTER_RELEASE, 110, 10, 1, 0, nullptr, nullptr), -2);
  EXPECT_TRUE(target_.seen.empty());
}

}  // namespace

namespace {

// Each event adds its gap since the one before, and the exclusive or of its
// three values when that is not 0.
TEST_F(DruvHostInputTest, EveryKeyPointerAndWheelEventFeedsTheRandomPool) {
  RandomPool* pool = RandomPool::Current();
  ASSERT_NE(pool, nullptr);
  // The seed is loaded before any counting, so the differences measured below come from the events
  // alone.
  ASSERT_TRUE(pool->LoadSeed().IsOk());
  ASSERT_GT(pool->EventCapacity(), 0u);
  struct Case {
    const char* event;
    std::function<int32_t()> send;
    // Expected growth of the event count: one for the gap, plus one when the exclusive or is not
    // 0.
    uint32_t words;
  };
  // For pointer events the three values are x, y and button: 6, 6, 0 combine to 0 and add one
  // word, while 3, 5, 1 combine to 7 and add two. The refused release gives 3, 5, 4, which is 2,
  // so it feeds the pool although the event itself is turned down.
  const Case cases[] = {
      {"key press", [] { return DRUV_SendKeyEvent(PRESS, HOST_F1, 0); }, 2},
      {"key release", [] { return DRUV_SendKeyEvent(RELEASE, HOST_F1, 0); }, 2},
      {"move at the origin", [this] { return Pointer(0, 0, 0, 0); }, 1},
      {"press with equal values", [this] { return Pointer(1, 6, 6, 0); }, 1},
      {"press", [this] { return Pointer(1, 3, 5, 1); }, 2},
      {"refused release", [this] { return Pointer(2, 3, 5, 4); }, 2},
      {"wheel", [this] { return DRUV_SendWheelEvent(3, 10, 20, 120, view_); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    const uint32_t before = pool->EventCount();
    // The answer is dropped because one row is refused on purpose; only the pool's count matters
    // here.
    static_cast<void>(c.send());
    EXPECT_EQ(pool->EventCount(), before + c.words);
  }
}

}  // namespace
