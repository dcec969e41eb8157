// The browser window's input target against a window double: each action
// with its condition, the state answers menus ask for, the external action's
// texts to the host, and who may take input while focus is where.
#include "platforms/winmob/port/windows/browser_window_input_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/prefs/input/input_router.h"
#include "platforms/winmob/port/tests/port_fixture.h"

namespace {

class WindowDouble final : public BrowserWindowCommands {
 public:
  void Open(std::u16string_view address) override { calls.push_back("open " + Narrow(address)); }
  bool HasEarlierEntry() override { return earlier; }
  bool HasLaterEntry() override { return later; }
  void GoBack() override { calls.push_back("back"); }
  void GoForward() override { calls.push_back("forward"); }
  void SetZoom(int32_t percent) override { calls.push_back("zoom " + std::to_string(percent)); }
  bool IsHandheldMode() override { return handheld; }
  void SetHandheldMode(bool on) override {
    handheld = on;
    calls.push_back(on ? "handheld on" : "handheld off");
  }
  void Reload() override { calls.push_back("reload"); }
  bool IsLoading() override { return loading; }
  void StopLoading() override { calls.push_back("stop"); }
  bool HasDocument() override { return document; }
  int32_t SendHostMessage(int32_t code, intptr_t* words, int count) override {
    calls.push_back("host " + std::to_string(code) + " " + reinterpret_cast<const char*>(words[0]) +
                    "|" + reinterpret_cast<const char*>(words[1]) + " " + std::to_string(count));
    return host_answer;
  }
  static std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
  }

  bool earlier = false, later = false, handheld = false, loading = false, document = false;
  int32_t host_answer = 0;
  std::vector<std::string> calls;
};

class BrowserWindowInputTargetTest : public PortFixture {
 protected:
  bool Run(int32_t id, int32_t data = 0, const uni_char* text = nullptr,
           const uni_char* second = nullptr) {
    InputCommand action(id, data);
    if (text) action.SetDataString(text);
    if (second) action.SetSecondText(second);
    return target_.HandleInputAction(&action);
  }
  // The state bits a menu would read for the action.
  uint32_t Query(int32_t id, bool* handled) {
    InputCommand queried(id, 0);
    InputCommand query(BROWSER_ACTION_STATE_QUERY, 0);
    query.SetCarried(&queried, 0);
    *handled = target_.HandleInputAction(&query);
    return queried.State();
  }

  WindowDouble window_;
  BrowserWindowInputTarget target_{&window_};
};

TEST_F(BrowserWindowInputTargetTest, EachActionRunsOnlyWhenTheWindowCanDoIt) {
  EXPECT_STREQ(target_.GetShortcutSectionName(), "Browser Window");
  EXPECT_FALSE(Run(BROWSER_ACTION_BACK)) << "an empty history passes it on";
  EXPECT_FALSE(Run(BROWSER_ACTION_FORWARD));
  EXPECT_FALSE(Run(BROWSER_ACTION_STOP));
  EXPECT_FALSE(Run(BROWSER_ACTION_DISABLE_HANDHELD));
  EXPECT_FALSE(Run(BROWSER_ACTION_GO_TO_START));
  EXPECT_TRUE(window_.calls.empty());

  window_.earlier = window_.later = window_.loading = true;
  EXPECT_TRUE(Run(BROWSER_ACTION_GO, 0, u"http://a.test/"));
  EXPECT_TRUE(Run(BROWSER_ACTION_BACK));
  EXPECT_TRUE(Run(BROWSER_ACTION_FORWARD));
  EXPECT_TRUE(Run(BROWSER_ACTION_ZOOM_TO, 150));
  EXPECT_TRUE(Run(BROWSER_ACTION_ZOOM_TO)) << "without data: handheld mode";
  EXPECT_FALSE(Run(BROWSER_ACTION_ENABLE_HANDHELD)) << "already on";
  EXPECT_TRUE(Run(BROWSER_ACTION_DISABLE_HANDHELD));
  EXPECT_TRUE(Run(BROWSER_ACTION_RELOAD));
  EXPECT_TRUE(Run(BROWSER_ACTION_STOP));
  EXPECT_EQ(window_.calls,
            (std::vector<std::string>{"open http://a.test/", "back", "forward", "zoom 150",
                                      "handheld on", "handheld off", "reload", "stop"}));
}

TEST_F(BrowserWindowInputTargetTest, AnExternalActionSendsItsTextsOrItsNumberToTheHost) {
  struct Case {
    const uni_char* text;
    const uni_char* second;
    int32_t data;
    int32_t answer;
    bool handled;
    std::string sent;
  } cases[] = {
      {nullptr, nullptr, 7, 0, true, "host 46 7| 2"},
      {u"mail", u"to:a", 7, 0, true, "host 46 mail|to:a 2"},
      {u"mail", nullptr, 12, 0, true, "host 46 mail|12 2"},
      {nullptr, u"to:\u00e9", -3, 0, true, "host 46 -3|to:\xc3\xa9 2"},
      {u"x", u"y", 0, 1, false, "host 46 x|y 2"},
  };
  for (const Case& c : cases) {
    window_.calls.clear();
    window_.host_answer = c.answer;
    EXPECT_EQ(Run(BROWSER_ACTION_EXTERNAL, c.data, c.text, c.second), c.handled) << c.sent;
    EXPECT_EQ(window_.calls, std::vector<std::string>{c.sent});
  }
}

TEST_F(BrowserWindowInputTargetTest, StateQueriesEnableAndCheckTheMenuItems) {
  struct Case {
    int32_t id;
    bool handled;
    uint32_t state;
  } cases[] = {
      {BROWSER_ACTION_BACK, true, INPUT_STATE_DISABLED},
      {BROWSER_ACTION_FORWARD, true, INPUT_STATE_ENABLED},
      {BROWSER_ACTION_RELOAD, true, INPUT_STATE_ENABLED},
      {BROWSER_ACTION_STOP, true, INPUT_STATE_DISABLED},
      {BROWSER_ACTION_ENABLE_HANDHELD, true, INPUT_STATE_ENABLED | INPUT_STATE_SELECTED},
      {BROWSER_ACTION_DISABLE_HANDHELD, true, INPUT_STATE_ENABLED | INPUT_STATE_UNSELECTED},
      {BROWSER_ACTION_GO, false, 0},
  };
  window_.later = window_.document = window_.handheld = true;
  for (const Case& c : cases) {
    bool handled = false;
    const uint32_t state = Query(c.id, &handled);
    EXPECT_EQ(handled, c.handled) << c.id;
    if (c.handled) {
      EXPECT_EQ(state & (INPUT_STATE_ENABLED | INPUT_STATE_DISABLED), c.state & 3u) << c.id;
      if (c.state & 12u) {
        EXPECT_EQ(state & 12u, c.state & 12u) << c.id;
      }
    }
  }
  bool handled = false;
  const uint32_t untouched = Query(BROWSER_ACTION_GO_TO_START, &handled);
  EXPECT_TRUE(handled);
  InputCommand fresh(BROWSER_ACTION_GO_TO_START, 0);
  EXPECT_EQ(untouched, fresh.State());
}

TEST_F(BrowserWindowInputTargetTest, InputIsAcceptedUnlessFocusIsElsewhereOrOfAnotherKind) {
  InputRouter router;
  InputRouter::SetCurrent(&router);
  InputTarget inside;
  inside.SetParentTarget(&target_);
  InputTarget elsewhere;
  EXPECT_TRUE(target_.AcceptsInput(9)) << "nothing has focus";
  ASSERT_TRUE(router.SetKeyboardContext(&inside, INPUT_FOCUS_REASON_WINDOW));
  EXPECT_TRUE(target_.AcceptsInput(9));
  ASSERT_TRUE(router.SetKeyboardContext(&target_, INPUT_FOCUS_REASON_WINDOW));
  EXPECT_TRUE(target_.AcceptsInput(4));
  EXPECT_FALSE(target_.AcceptsInput(5));
  ASSERT_TRUE(router.SetKeyboardContext(&elsewhere, INPUT_FOCUS_REASON_WINDOW));
  EXPECT_FALSE(target_.AcceptsInput(0));
  router.SetKeyboardContext(nullptr, INPUT_FOCUS_REASON_WINDOW);
  inside.SetParentTarget(nullptr);
  InputRouter::SetCurrent(nullptr);
}

}  // namespace
