// What decides whether a page may run scripts before its environment is
// asked: the window's kind and script switch, the remote debugger's word,
// and whether an open leaves the page.
#include "core/pages/script/page_script_environment.h"

#include <gtest/gtest.h>

#include "core/pages/tests/page_display_doubles.h"
#include "core/pages/windows/browser_window.h"

namespace {

class PageScriptEnvironmentTest : public PageServicesFixture {
 protected:
  void TearDown() override {
    PageDocument::SetDebuggerAttached(false);
    PageServicesFixture::TearDown();
  }
};

TEST_F(PageScriptEnvironmentTest, OnlyWindowsOfScriptKindsWithTheSwitchSetAllowScripts) {
  struct Case {
    int32_t type;
    bool script_switch, allowed;
  };
  // Browsing windows, and the utility kinds that never run page scripts.
  const Case cases[] = {{0, true, true},   {19, true, true},  {12, true, true},
                        {1, true, false},  {5, true, false},  {17, true, false},
                        {20, true, false}, {-1, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    BrowserWindow window;
    window.SetType(c.type);
    window.SetScriptSwitch(c.script_switch);
    EXPECT_EQ(WindowAllowsScripts(&window), c.allowed) << c.type << " " << c.script_switch;
  }
  EXPECT_FALSE(WindowAllowsScripts(nullptr));
}

TEST_F(PageScriptEnvironmentTest, AnOpenLeavesThePageUnlessItJumpsWithinItsOwnUrl) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/dir/page.html");
  struct Case {
    const char* url;
    bool force, leaves;
  };
  const Case cases[] = {
      {"http://pages.test/dir/page.html#part", false, false},
      {"http://pages.test/dir/page.html#part", true, true},
      {"http://pages.test/dir/page.html", false, true},
      {"http://pages.test/dir/other.html#part", false, true},
      {"mailto:someone@pages.test", false, false},
      {"mailto:someone@pages.test", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown.page->OpenLeavesDocument(Url(c.url), c.force), c.leaves)
        << c.url << " " << c.force;
  EXPECT_FALSE(shown.page->OpenLeavesDocument(UrlHandle(), true));
}

// While the debugger is attached every page makes its environment for user
// scripts, whatever the preferences say; once it leaves they decide again.
TEST_F(PageScriptEnvironmentTest, TheDebuggersWordGivesEveryPageItsEnvironment) {
  SetPref(PREF_GROUP_SCRIPT, "User Prefs", "User JavaScript", 0);
  SetPref(PREF_GROUP_SCRIPT, "User Prefs", "Always Load User JavaScript", 0);
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/debugged.html", u"<p>debugged");
  ASSERT_EQ(shown.page->EnsureEnvironmentForUserScripts(true, false, false), STATUS_OK);
  EXPECT_EQ(shown.scripts.constructs, 0);
  PageDocument::SetDebuggerAttached(true);
  EXPECT_TRUE(PageDocument::IsDebuggerAttached());
  ASSERT_EQ(shown.page->EnsureEnvironmentForUserScripts(true, false, false), STATUS_OK);
  EXPECT_EQ(shown.scripts.constructs, 1);
  PageDocument::SetDebuggerAttached(false);
  ASSERT_EQ(shown.page->EnsureEnvironmentForUserScripts(true, false, false), STATUS_OK);
  EXPECT_EQ(shown.scripts.constructs, 1);
}

}  // namespace
