/*
 * Drives an InputRouter through a small tree of logging targets and compares the order of the
 * calls they record. Focus and mouse changes notify the chain from the target up to the window;
 * actions start at a target and climb until one handles them; keys and gestures become actions
 * through shortcut sections loaded from an ini file. TestTarget holds the switches that steer
 * these walks, and g_log is the record the targets share, so a test clears it before the step it
 * wants to check. Later tests cover reset, the preference behind the gesture threshold, and
 * loading when memory runs out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/input/input_target.h"
#include "core/prefs/input/ui_pref_reader.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_tables.h"

namespace {

std::vector<std::string> g_log;

// A target that logs what reaches it and handles the action ids it is given.
class TestTarget : public InputTarget {
 public:
  TestTarget(const char* name, InputTarget* parent, const char* section = nullptr) : name_(name), section_(section) {
    if (parent) SetParentTarget(parent);
  }
  ~TestTarget() override {
    // Done in this destructor because the object is still a full TestTarget here, so calls back
    // into its overrides still work.
    if (forget_on_destroy_) ReleaseFocus(INPUT_FOCUS_REASON_RELEASE);
  }

  bool HandleInputAction(InputCommand* action) override {
    int32_t id = action->ActionId();
    g_log.push_back(name_ + ":action " + std::to_string(id) + " " + std::to_string(action->Data()));
    if (id == INPUT_ACTION_STATE_QUERY) {
      // A state query is a wrapper: the action in question is carried inside, and the answer is
      // written into that carried action. Returning true says the answer is given; false lets the
      // query climb on.
      InputCommand* queried = action->CarriedAction();
      if (!handles_.count(queried->ActionId())) return false;
      queried->SetEnabled(enabled_);
      return true;
    }
    last_marker_ = action->Marker();
    last_source_ = action->SourceKind();
    last_modifiers_ = action->Modifiers();
    return handles_.count(id) != 0;
  }
  void OnFocusGained(InputTarget* new_target, InputTarget* old_target, int reason) override {
    g_log.push_back(name_ + ":gained " + std::to_string(reason));
    InputTarget::OnFocusGained(new_target, old_target, reason);
  }
  void OnFocusLost(InputTarget* new_target, InputTarget* old_target, int reason) override {
    g_log.push_back(name_ + ":lost " + std::to_string(reason));
    InputTarget::OnFocusLost(new_target, old_target, reason);
  }
  void OnMouseContextEntered(InputTarget*, InputTarget*) override { g_log.push_back(name_ + ":entered"); }
  void OnMouseContextLeft(InputTarget*, InputTarget*) override { g_log.push_back(name_ + ":left"); }
  bool AcceptsFocus(int) override { return accepts_; }
  bool SharesFocusWithParent() override { return shares_; }
  bool StopsActions() override { return stops_; }
  const char* GetShortcutSectionName() const override { return section_; }

  std::string name_;
  const char* section_;
  std::set<int32_t> handles_;
  bool accepts_ = true;
  bool shares_ = true;
  bool stops_ = false;
  bool enabled_ = true;
  bool forget_on_destroy_ = true;
  int32_t last_marker_ = -1;
  int32_t last_source_ = -1;
  int32_t last_modifiers_ = -1;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An ini file over the bytes of the file at path, loaded.
Status LoadIni(const std::string& path, IniFile* ini) {
  std::string bytes = ReadFile(path);
  if (bytes.empty()) return STATUS_FILE_NOT_FOUND;
  Status status = RecoveryFrame::Run([&] {
    auto* source = new MemoryIniSource();
    if (source->Init(bytes.data(), static_cast<int32_t>(bytes.size())).IsError()) {
      // Raising leaves this lambda at once and nothing else holds the source yet, so it has to be
      // freed first. RecoveryFrame::Run turns the raise into a status.
      delete source;
      RaiseNoMemory();
    }
    ini->CreateParts();
    ini->SetFile(source);
  });
  return status.IsOk() ? ini->Load() : status;
}

// window > view > host > {edit, button}
class InputRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    int32_t id = 0;
    ASSERT_TRUE(GetActionIdByName(u"Back", &id).IsOk());
    // The targets are not handed a router, yet deleting one changes router_. That works through
    // the current router, so it has to be this one.
    ASSERT_EQ(InputRouter::Current(), &router_);
  }
  void TearDown() override { g_log.clear(); }

  // skipped receives the number of entries the loader turned down. The IniFile is gone when this
  // returns, so the router must not depend on it afterwards. A failed ASSERT here leaves the
  // helper, not the test that called it.
  void LoadFixture(const std::string& path, int32_t* skipped = nullptr) {
    IniFile ini;
    ASSERT_TRUE(LoadIni(path, &ini).IsOk()) << path;
    ASSERT_TRUE(router_.LoadShortcuts(ini, skipped).IsOk());
  }

  // Members are destroyed in reverse order, so this order matters: the targets release their focus
  // in their destructors while router_ is still there, and children go before their parents.
  InputRouter router_;
  TestTarget window_{"window", nullptr, "Browser Window"};
  TestTarget view_{"view", &window_, "Browser Widget"};
  TestTarget host_{"host", &view_, "Widget Container"};
  TestTarget edit_{"edit", &host_, "Edit Widget"};
  TestTarget button_{"button", &host_, "Button Widget"};
};

TEST_F(InputRouterTest, FocusChainTellsBothChainsAndRemembers) {
  EXPECT_TRUE(router_.SetKeyboardContext(&edit_, INPUT_FOCUS_REASON_PRESS));
  EXPECT_EQ(router_.KeyboardTarget(), &edit_);
  EXPECT_TRUE(edit_.IsFocused());
  // With true the question is whether the focus lies below the target, so the focused target
  // itself answers no.
  EXPECT_FALSE(edit_.IsFocused(true));
  EXPECT_TRUE(view_.IsFocused(true));
  EXPECT_EQ(window_.GetLastFocused(), &edit_);
  EXPECT_EQ(host_.GetLastFocused(), &edit_);
  // Gained calls climb from the new target to the window first; after that action 121, which
  // nobody here handles, climbs the same chain.
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit:gained 0", "host:gained 0", "view:gained 0", "window:gained 0",
                                             "edit:action 121 0", "host:action 121 0", "view:action 121 0",
                                             "window:action 121 0"}));

  g_log.clear();
  EXPECT_FALSE(router_.SetKeyboardContext(&edit_, 1));  // unchanged
  EXPECT_TRUE(router_.SetKeyboardContext(&button_, INPUT_FOCUS_REASON_NAVIGATION));
  ASSERT_GE(g_log.size(), 8u);
  // Host, view and window belong to both chains and still hear lost and then gained. The old chain
  // is told in full before the new one.
  EXPECT_EQ(std::vector<std::string>(g_log.begin(), g_log.begin() + 8),
            (std::vector<std::string>{"edit:lost 1", "host:lost 1", "view:lost 1", "window:lost 1", "button:gained 1",
                                      "host:gained 1", "view:gained 1", "window:gained 1"}));
  EXPECT_EQ(host_.GetLastFocused(), &button_);
}

TEST_F(InputRouterTest, RefusedFocusIsStillRemembered) {
  ASSERT_TRUE(router_.SetKeyboardContext(&view_, 3));
  host_.accepts_ = false;
  g_log.clear();
  // One refusing target in the chain is enough: edit accepts, but host above it doesn't, so focus
  // stays on view and nobody is notified.
  EXPECT_FALSE(router_.SetKeyboardContext(&edit_, 0));
  EXPECT_EQ(router_.KeyboardTarget(), &view_);
  EXPECT_TRUE(g_log.empty());
  // Remembered up to the view, which keeps the focused target.
  EXPECT_EQ(edit_.GetLastFocused(), &edit_);
  EXPECT_EQ(host_.GetLastFocused(), &edit_);
  EXPECT_EQ(view_.GetLastFocused(), &view_);

  // A target that does not share focus tops its chain: the window is not asked.
  host_.accepts_ = true;
  host_.shares_ = false;
  window_.accepts_ = false;
  EXPECT_TRUE(router_.SetKeyboardContext(&edit_, 0));
  EXPECT_EQ(view_.GetLastFocused(), &view_);

  // The lock holds focus and the mouse target where they are.
  router_.SetLocked(true);
  EXPECT_FALSE(router_.SetKeyboardContext(&button_, 0));
  EXPECT_FALSE(router_.SetMouseContext(&button_));
  router_.SetLocked(false);

  // Remembered focus comes back; a refusing memory falls back to other.
  ASSERT_TRUE(router_.SetKeyboardContext(&button_, 0));
  // Focus is on button, but host is made to remember edit, so the next call can reach edit only
  // through that memory. Once edit refuses, the memory is passed over and button, given as other,
  // gets the focus.
  host_.SetLastFocused(&edit_);
  router_.FocusRememberedOrOther(&host_, nullptr, 1);
  EXPECT_EQ(router_.KeyboardTarget(), &edit_);
  edit_.accepts_ = false;
  router_.FocusRememberedOrOther(&host_, &button_, 1);
  EXPECT_EQ(router_.KeyboardTarget(), &button_);
}

TEST_F(InputRouterTest, ForgottenTargetIsNeverCalledAgain) {
  auto* doomed = new TestTarget("doomed", &host_, "Edit Widget");
  doomed->handles_ = {43};
  ASSERT_TRUE(router_.SetKeyboardContext(doomed, 0));
  ASSERT_TRUE(router_.SetMouseContext(doomed));
  // The target now sits in three places of the router: keyboard focus, mouse target and contexts.
  // A place that the deletion missed would keep a dangling pointer.
  ASSERT_TRUE(router_.AddContext(doomed).IsOk());
  g_log.clear();
  delete doomed;  // forgets itself with reason 4
  // Keyboard focus falls back to the parent, while the mouse target becomes null. What the
  // ancestors remembered is moved to host as well.
  EXPECT_EQ(router_.KeyboardTarget(), &host_);
  EXPECT_EQ(router_.MouseTarget(), nullptr);
  EXPECT_EQ(host_.GetLastFocused(), &host_);
  EXPECT_EQ(window_.GetLastFocused(), &host_);
  EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "host:gained 4") != g_log.end(), true);

  g_log.clear();
  EXPECT_FALSE(router_.InvokeAction(43));
  EXPECT_FALSE(router_.HandleKeyDown('x', 0));
  router_.Reset();
  EXPECT_FALSE(router_.InvokeAction(43));
  for (const std::string& line : g_log) EXPECT_EQ(line.find("doomed"), std::string::npos) << line;
}

// A target deleted while an action walks its chain ends the walk there.
class SelfDeleting : public TestTarget {
 public:
  using TestTarget::TestTarget;
  bool HandleInputAction(InputCommand* action) override {
    TestTarget::HandleInputAction(action);
    // Deletes the child the action came from, not itself, and returns false so that the walk has
    // to continue after the deletion.
    if (action->ActionId() == 43) delete child_;
    return false;
  }
  TestTarget* child_ = nullptr;
};

TEST_F(InputRouterTest, DeletionDuringAWalkEndsIt) {
  SelfDeleting parent("parent", &host_);
  auto* child = new TestTarget("child", &parent);
  parent.child_ = child;
  // The walk stands on parent, whose handler deletes its child; then the
  // walk goes on from parent, which is alive, so host still hears it.
  g_log.clear();
  EXPECT_FALSE(router_.InvokeAction(43, 0, nullptr, child));
  EXPECT_EQ(g_log, (std::vector<std::string>{"child:action 43 0", "parent:action 43 0", "host:action 43 0",
                                             "view:action 43 0", "window:action 43 0"}));
}

// A target that handles Back by deleting itself (closing its page, say).
class ClosesOnBack : public TestTarget {
 public:
  using TestTarget::TestTarget;
  bool HandleInputAction(InputCommand* action) override {
    TestTarget::HandleInputAction(action);
    if (action->ActionId() != INPUT_ACTION_BACK) return false;
    // The log entry and the id check come first, because after this no member may be touched; the
    // return value is a constant.
    delete this;
    return true;
  }
};

TEST_F(InputRouterTest, TargetDeletedByOneActionOfAChainGetsNoMore) {
  // The three texts try different joiners around Back. In the last one nobody handles Stop, so |
  // goes on to Back, page deletes itself, and Forward must be dropped, even for the parents that
  // are still alive.
  for (const uni_char* text : {u"Back & Forward", u"Back > Forward", u"Stop | Back + Forward"}) {
    auto* page = new ClosesOnBack("page", &host_);
    InputCommand* chain = nullptr;
    ASSERT_TRUE(InputCommand::Parse(text, &chain).IsOk());
    g_log.clear();
    EXPECT_TRUE(router_.DispatchAction(chain, page));
    DeleteInputAction(chain);
    for (const std::string& line : g_log) EXPECT_EQ(line.find("action 44"), std::string::npos) << line;
  }
}

TEST_F(InputRouterTest, ActionsWalkUpTheChain) {
  view_.handles_ = {43, 44};
  window_.handles_ = {100};
  ASSERT_TRUE(router_.SetKeyboardContext(&edit_, 0));
  g_log.clear();
  EXPECT_TRUE(router_.InvokeAction(INPUT_ACTION_BACK, 7, u"t"));
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit:action 43 7", "host:action 43 7", "view:action 43 7"}));
  EXPECT_EQ(view_.last_marker_, INPUT_MARKER_POINTER);
  // Bounded by last, by walk_parents 0, and by a target that stops actions.
  EXPECT_FALSE(router_.InvokeAction(INPUT_ACTION_BACK, 0, nullptr, &edit_, &host_));
  EXPECT_FALSE(router_.InvokeAction(INPUT_ACTION_BACK, 0, nullptr, &host_, nullptr, 0));
  // A stopping target shuts out actions that climb from below, without being asked itself: view
  // would handle 43, but the call that starts at edit fails. An action started at view still gets
  // through.
  view_.stops_ = true;
  EXPECT_FALSE(router_.InvokeAction(INPUT_ACTION_BACK));
  EXPECT_TRUE(router_.InvokeAction(INPUT_ACTION_BACK, 0, nullptr, &view_));
  view_.stops_ = false;

  struct Case {
    const uni_char* chain;
    bool handled;
    std::vector<int32_t> reached_view;  // the ids the view saw, in order
  };
  // View handles 43 and 44, window 100, and nobody handles Stop (101). | goes on only after a
  // failure and > only after a success; & runs the next action either way, and + runs Forward
  // although Stop failed. One handled action is enough for true, as in Back & Stop + Forward.
  const Case cases[] = {
      {u"Stop | Back | Forward", true, {101, 43}},
      {u"Stop > Back", false, {101}},
      {u"Back > Forward", true, {43, 44}},
      {u"Back & Stop + Forward", true, {43, 101, 44}},
      {u"Stop & Reload", true, {101, 100}},  // Reload goes on past the view to the window
  };
  for (const Case& c : cases) {
    InputCommand* chain = nullptr;
    ASSERT_TRUE(InputCommand::Parse(c.chain, &chain).IsOk());
    g_log.clear();
    EXPECT_EQ(router_.DispatchAction(chain, &host_, nullptr, 1, 2), c.handled);
    std::vector<int32_t> seen;
    for (const std::string& line : g_log) {
      // "view:action " is 12 characters long, so the id begins at index 12, and stoi stops at the
      // space before the data.
      if (line.rfind("view:action ", 0) == 0) seen.push_back(std::stoi(line.substr(12)));
    }
    EXPECT_EQ(seen, c.reached_view);
    EXPECT_EQ(view_.last_marker_, 2);
    DeleteInputAction(chain);
  }
}

TEST_F(InputRouterTest, ActionStateAndMouseContext) {
  view_.handles_ = {23};
  InputCommand kiva(INPUT_ACTION_KIVA, 0);
  EXPECT_EQ(router_.GetActionState(&kiva, &edit_) & INPUT_STATE_ENABLED, INPUT_STATE_ENABLED);
  view_.enabled_ = false;
  EXPECT_EQ(router_.GetActionState(&kiva, &edit_), INPUT_STATE_DISABLED);
  InputCommand other(INPUT_ACTION_BACK, 0);
  EXPECT_EQ(router_.GetActionState(&other, &edit_), INPUT_STATE_DISABLED);
  EXPECT_EQ(kiva.State(), INPUT_STATE_ENABLED);  // the query works on a copy

  g_log.clear();
  EXPECT_TRUE(router_.SetMouseContext(&edit_));
  EXPECT_FALSE(router_.SetMouseContext(&edit_));
  EXPECT_TRUE(router_.SetMouseContext(&button_));
  // The ancestors that both targets share are left and entered again. Action 156 goes out after
  // the entering, and unlike 121 it doesn't climb past the new target, though nothing handled it.
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit:entered", "host:entered", "view:entered", "window:entered",
                                             "edit:action 156 0", "edit:left", "host:left", "view:left",
                                             "window:left", "button:entered", "host:entered", "view:entered",
                                             "window:entered", "button:action 156 0"}));
}

TEST_F(InputRouterTest, ShortcutsFromFixture) {
  int32_t skipped = 0;
  LoadFixture(std::string(NIMBO_TEST_DATA) + "/input/input.ini", &skipped);
  EXPECT_EQ(skipped, 3);  // "Hyper A", a key without a key, an empty value
  const InputShortcutTable& table = router_.Shortcuts();
  EXPECT_EQ(table.BindingCount("Edit Widget"), 2);
  const InputCommand* select = table.Find("edit widget", 'a', INPUT_MODIFIER_CTRL | INPUT_MODIFIER_SHIFT);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->ActionId(), 19);
  // Modifiers must match exactly: Ctrl alone doesn't find the binding made for Ctrl Shift. Letter
  // case in the section name and the key doesn't matter.
  EXPECT_EQ(table.Find("Edit Widget", 'A', INPUT_MODIFIER_CTRL), nullptr);

  edit_.handles_ = {72};  // "Previous character"
  view_.handles_ = {19, 123, 152};
  window_.handles_ = {43, 100};
  ASSERT_TRUE(router_.SetKeyboardContext(&edit_, 0));

  struct Case {
    uint32_t key;
    uint32_t modifiers;
    bool handled;
    const char* handler_line;  // the log line of the target that took it
  };
  // Bindings come from the sections of the focused target and its ancestors, and from Platform.
  // The edit's section has no plain Ctrl A, so view's section supplies action 19. Unbound q
  // becomes action 152 with its key code, 113, as data.
  const Case cases[] = {
      {INPUT_KEY_LEFT, 0, true, "edit:action 72 0"},                     // the edit's own section
      {'a', INPUT_MODIFIER_CTRL, true, "view:action 19 0"},              // the view's section
      {'r', INPUT_MODIFIER_CTRL, true, "window:action 100 0"},           // the window's section
      {INPUT_KEY_FLIP_BACK, 0, true, "window:action 43 0"},              // "Platform"
      {INPUT_KEY_LEFT, INPUT_MODIFIER_ALT, true, "window:action 43 0"},  // "Back | Forward"
      {'q', 0, true, "view:action 152 113"},                             // no binding: a key-down action
  };
  for (const Case& c : cases) {
    g_log.clear();
    EXPECT_EQ(router_.HandleKeyDown(c.key, c.modifiers), c.handled) << c.handler_line;
    EXPECT_EQ(g_log.back(), c.handler_line);
    (void)router_.HandleKeyUp(c.key, c.modifiers);
  }
  EXPECT_EQ(view_.last_source_, INPUT_SOURCE_KEY);

  // "Scroll down, 20 > Stop": Stop only runs when the scroll was handled.
  ASSERT_TRUE(router_.SetKeyboardContext(&view_, 0));
  g_log.clear();
  EXPECT_TRUE(router_.HandleKeyDown(INPUT_KEY_SPACE, 0));  // in the end as a key-down action
  // Nobody handles the scroll, so > holds back Stop and the key is treated as unbound. It then
  // goes out as action 152 with data 57384, which is 0xE028, Space.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "view:action 58 20"), 1);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "view:action 101 0"), 0);
  EXPECT_EQ(g_log.back(), "view:action 152 57384");
}

TEST_F(InputRouterTest, KeysAreHeldAndNoticed) {
  view_.handles_ = {154};
  ASSERT_TRUE(router_.SetKeyboardContext(&edit_, 0));
  g_log.clear();
  EXPECT_FALSE(router_.HandleKeyDown(0x10041, 0x1FF));  // key and modifiers are masked
  EXPECT_TRUE(router_.IsKeyHeld('A'));
  EXPECT_EQ(edit_.last_modifiers_, 0xFF);
  EXPECT_EQ(g_log.front(), "edit:action 157 0");  // the notice comes first
  EXPECT_TRUE(router_.HandleKeyPress('A', 0));
  EXPECT_FALSE(router_.HandleKeyUp('A', 0));
  EXPECT_FALSE(router_.IsKeyHeld('A'));
  (void)router_.HandleKeyDown('B', 0);
  EXPECT_TRUE(router_.IsKeyHeld('B'));
  router_.RefreshState(true);
  EXPECT_FALSE(router_.IsKeyHeld('B'));
}

int g_threshold = 40;
int ReadThreshold(const char* section, const char* key, int default_value) {
  EXPECT_STREQ(section, INPUT_GESTURE_THRESHOLD_SECTION);
  EXPECT_STREQ(key, INPUT_GESTURE_THRESHOLD_KEY);
  EXPECT_EQ(default_value, INPUT_GESTURE_THRESHOLD_DEFAULT);
  return g_threshold;
}

TEST_F(InputRouterTest, GesturesBecomeDirectionKeys) {
  LoadFixture(std::string(NIMBO_TEST_DATA) + "/input/input.ini");
  router_.SetPrefReader(ReadThreshold);
  window_.handles_ = {43, 44};
  ASSERT_TRUE(router_.SetKeyboardContext(&view_, 0));
  struct Case {
    int32_t dx, dy;
    int threshold;
    bool handled;
  };
  // Left and up are negative. A stroke must be longer than the threshold, so 41 passes and 40
  // doesn't. For 30, -30 neither axis reaches 40, but the straight distance is about 42.4, so the
  // two are taken together.
  const Case cases[] = {
      {-41, 0, 40, true},     // GestureLeft: Back
      {-40, 0, 40, false},    // not longer than the threshold
      {-50, 30, 40, false},   // GestureDownLeft: not bound
      {30, -30, 40, true},    // GestureUpRight: Forward
      {0, -100, 40, false},   // GestureUp: not bound
      {-100, 0, 0, false},    // threshold 0 turns gestures off
  };
  for (const Case& c : cases) {
    g_threshold = c.threshold;
    EXPECT_FALSE(router_.TrackGesture(INPUT_POINTER_PRESS, 100, 100));
    // The stroke is measured from the press, not from the last move: for dx -41 the move stops at
    // x 80 and the release at 59, a last step of only 21.
    EXPECT_FALSE(router_.TrackGesture(INPUT_POINTER_MOVE, 100 + c.dx / 2, 100 + c.dy / 2));
    EXPECT_EQ(router_.TrackGesture(INPUT_POINTER_RELEASE, 100 + c.dx, 100 + c.dy), c.handled) << c.dx << "," << c.dy;
  }
  // A release without a press is no gesture.
  EXPECT_FALSE(router_.TrackGesture(INPUT_POINTER_RELEASE, 0, 0));
}

TEST_F(InputRouterTest, TheGestureThresholdIsTheUserInterfaceGroupsRow) {
  const PrefIntDef& row = UI_PREF_TABLE.ints[INPUT_GESTURE_THRESHOLD_INDEX];
  EXPECT_STREQ(row.section, INPUT_GESTURE_THRESHOLD_SECTION);
  EXPECT_STREQ(row.key, INPUT_GESTURE_THRESHOLD_KEY);
  EXPECT_EQ(row.default_value, INPUT_GESTURE_THRESHOLD_DEFAULT);
  // Without the preference module the reader answers the default.
  EXPECT_EQ(ReadUiIntPref(INPUT_GESTURE_THRESHOLD_SECTION, INPUT_GESTURE_THRESHOLD_KEY, 7), 7);

  LoadFixture(std::string(NIMBO_TEST_DATA) + "/input/input.ini");
  window_.handles_ = {43, 44};
  ASSERT_TRUE(router_.SetKeyboardContext(&view_, 0));
  ASSERT_TRUE(Core::Create().IsOk());
  PrefModule module;
  ASSERT_EQ(STATUS_OK, g_core.InstallModule(PrefModule::SLOT, &module));
  CoreStartupInfo info;
  // InitModules reports failure by raising, so it needs a recovery frame around it, and the module
  // has to be installed before.
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] { g_core.InitModules(info); }));
  // The router reads the group as it is when a stroke begins.
  for (int threshold : {40, 60}) {
    ASSERT_EQ(STATUS_OK, CurrentPrefGroup(PREF_GROUP_UI)->WriteInt(INPUT_GESTURE_THRESHOLD_INDEX, threshold));
    EXPECT_FALSE(router_.TrackGesture(INPUT_POINTER_PRESS, 100, 100));
    // The stroke is 50 long: more than 40, so it runs Back, but less than 60. No reader is set in
    // this test, so the router uses its own.
    EXPECT_EQ(router_.TrackGesture(INPUT_POINTER_RELEASE, 50, 100), threshold < 50) << threshold;
  }
  // The modules are shut down before the core is deleted, and both steps come before the local
  // module object leaves scope.
  g_core.DestroyModules();
  Core::Delete();
}

TEST_F(InputRouterTest, RefreshMovesFocusOffARefusingTarget) {
  ASSERT_TRUE(router_.SetKeyboardContext(&edit_, 0));
  edit_.accepts_ = false;
  host_.accepts_ = false;
  // Focus isn't lost at the moment a target begins to refuse; this call asks again. Edit and host
  // refuse, so the nearest accepting ancestor, view, gets it.
  router_.RefreshState(false);
  EXPECT_EQ(router_.KeyboardTarget(), &view_);
}

int g_capture_released = 0;
int g_hover_cleared = 0;

TEST_F(InputRouterTest, ResetClearsAndCallsThePointerHooks) {
  g_capture_released = 0;
  g_hover_cleared = 0;
  // The first hook stores the counter it has just raised. Run first, it stores 1 and the second
  // hook makes the counter 2; in the other order it would store 2.
  router_.SetResetHooks([] { g_capture_released = ++g_hover_cleared; }, [] { ++g_hover_cleared; });
  ASSERT_TRUE(router_.SetKeyboardContext(&edit_, 0));
  ASSERT_TRUE(router_.SetMouseContext(&edit_));
  router_.SetLocked(true);
  router_.Reset();
  EXPECT_EQ(router_.KeyboardTarget(), nullptr);
  EXPECT_EQ(router_.MouseTarget(), nullptr);
  EXPECT_FALSE(router_.IsLocked());
  EXPECT_EQ(g_capture_released, 1);  // capture first, then hover
  EXPECT_EQ(g_hover_cleared, 2);
}

TEST_F(InputRouterTest, DefaultShortcutsAllParse) {
  int32_t skipped = -1;
  LoadFixture(std::string(NIMBO_SOURCE_DIR) + "/data/input.ini", &skipped);
  EXPECT_EQ(skipped, 0);
  const char* sections[] = {"Platform",       "Browser Window",     "Browser Widget",  "Widget Container",
                            "Edit Widget",    "List Widget",        "Dropdown Widget", "Button Widget",
                            "Radiobutton Widget", "Checkbox Widget", "Form",           "SVG Image",
                            "SVG Editable"};
  for (const char* section : sections) EXPECT_GT(router_.Shortcuts().BindingCount(section), 0) << section;
  // Nothing in the default file falls back to an external action.
  const InputCommand* back = router_.Shortcuts().Find("Platform", INPUT_KEY_FLIP_BACK, 0);
  ASSERT_NE(back, nullptr);
  // Parse takes an unknown action name as External action without an error, so a skipped count of
  // 0 doesn't vouch for the names; here the id is checked.
  EXPECT_EQ(back->ActionId(), INPUT_ACTION_BACK);
}

TEST_F(InputRouterTest, ShortcutKeySyntax) {
  struct Case {
    const uni_char* text;
    bool ok;
    uint32_t key;
    uint32_t modifiers;
  };
  // The last word is the key and those before it are modifiers: Ctrl is 1, Ctrl Shift 3, Meta Alt
  // 12. A modifier name in last place can be the key itself, as in Ctrl Alt, but Ctrl alone is
  // refused. Letters come out in upper case.
  const Case cases[] = {
      {u"Ctrl Shift A", true, 'A', 3},     {u"  control   a ", true, 'A', 1}, {u"Meta Alt F1", true, 0xE00B, 12},
      {u"Alt", true, INPUT_KEY_ALT, 0},    {u"Ctrl Alt", true, INPUT_KEY_ALT, 1}, {u"-", true, '-', 0},
      {u"Ctrl", false, 0, 0}, {u"Ctrl Shift", true, INPUT_KEY_SHIFT, 1},
      {u"Hyper A", false, 0, 0},           {u"Ctrl AB", false, 0, 0},       {u"", false, 0, 0},
      {u"   ", false, 0, 0},               {u"A Ctrl", false, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t key = 1, modifiers = 1;
    EXPECT_EQ(ParseShortcutKey(c.text, &key, &modifiers).IsOk(), c.ok);
    if (c.ok) {
      EXPECT_EQ(key, c.key);
      EXPECT_EQ(modifiers, c.modifiers);
    }
  }
}

TEST_F(InputRouterTest, LoadingOutOfMemoryLeavesAnEmptyTable) {
  IniFile ini;
  ASSERT_TRUE(LoadIni(std::string(NIMBO_TEST_DATA) + "/input/input.ini", &ini).IsOk());
  uint64_t runs = SweepAllocationFailures([&] {
    InputShortcutTable table;
    Status status = table.Load(ini);
    if (status.IsOk()) {
      EXPECT_NE(table.Find("Platform", INPUT_KEY_FLIP_BACK, 0), nullptr);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // A load that fails halfway must not leave behind the sections it had already read.
      EXPECT_FALSE(table.HasSection("Platform"));
    }
  });
  EXPECT_GT(runs, 10u);
}

}  // namespace
