// What a page asks of the manager that made it: the history entries that
// hold the page take its URL (the current one, else the first found going
// forwards, then backwards), the current entry gives back where the page
// was scrolled, an entry keeps the page only when it owns it, and the
// window takes the security level.
#include "core/pages/completion/manager_load_services.h"

#include <gtest/gtest.h>

#include "core/pages/document/page_document.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/pages/windows/browser_window.h"

namespace {

class ManagerLoadServicesTest : public PagesFixture {
 protected:
  UrlHandle Url(const char* name) {
    UrlHandle url;
    EXPECT_EQ(facade_->GetUrlNarrow(&url, name), STATUS_OK) << name;
    return url;
  }
};

TEST_F(ManagerLoadServicesTest, EntriesHoldingThePageAnswerForIt) {
  PageSetting setting;
  PageDocument a(&setting.manager, Url("http://pages.test/a.html"), 240, 320, TOP_FRAME_ID, false);
  Own<PageDocument> owned_b = MakeOwn<PageDocument>(
      &setting.manager, Url("http://pages.test/b.html"), 240, 320, TOP_FRAME_ID, false);
  ASSERT_NE(owned_b, nullptr);
  PageDocument* b = owned_b.get();
  PageDocument elsewhere(&setting.manager, Url("http://pages.test/c.html"), 240, 320, TOP_FRAME_ID,
                         false);
  // a at 1, b (owned) at 2, a again at 3 as a fragment jump would leave it.
  Own<HistoryEntry> made[] = {
      MakeOwn<HistoryEntry>(a.GetUrl(), &a, false, 1),
      MakeOwn<HistoryEntry>(b->GetUrl(), owned_b.release(), true, 2),
      MakeOwn<HistoryEntry>(Url("http://pages.test/a.html#part"), &a, false, 3)};
  HistoryEntry* first = made[0].get();
  HistoryEntry* second = made[1].get();
  HistoryEntry* third = made[2].get();
  // The manager's list owns its entries from here.
  for (Own<HistoryEntry>& entry : made) setting.manager.InsertEntry(entry.release());
  ASSERT_EQ(setting.manager.GoToPosition(2), STATUS_OK);
  ASSERT_EQ(setting.manager.GetCurrentEntry(), second);
  ManagerLoadServices services(b);

  struct Case {
    const char* name;
    PageDocument* page;
    bool only_current;
    bool found;
    HistoryEntry* takes;
  } cases[] = {
      {"the current entry's page", b, true, true, second},
      {"another page, current only", &a, true, false, nullptr},
      {"another page: forwards first", &a, false, true, third},
      {"a page no entry holds", &elsewhere, false, false, nullptr},
  };
  for (const Case& c : cases) {
    const UrlHandle url = Url("http://pages.test/moved.html");
    EXPECT_EQ(services.SetEntryUrl(c.page, url, c.only_current), c.found) << c.name;
    for (HistoryEntry* entry : {first, second, third})
      EXPECT_EQ(entry->GetUrl().Record() == url.Record(), entry == c.takes) << c.name;
    first->SetUrl(a.GetUrl());
    second->SetUrl(b->GetUrl());
    third->SetUrl(a.GetUrl());
  }

  int32_t x = 7, y = 7;
  services.GetEntryScroll(b, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -1);
  second->SavePagePosition(5, 70, 1);
  services.GetEntryScroll(b, &x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 70);
  // Only the current entry's page gets a position back.
  services.GetEntryScroll(&a, &x, &y);
  EXPECT_EQ(y, -1);

  EXPECT_TRUE(services.EntryKeeps(b));
  EXPECT_FALSE(services.EntryKeeps(&a));
  EXPECT_FALSE(services.EntryKeeps(&elsewhere));
  EXPECT_EQ(services.CurrentPage(), b);

  services.SetSecurityLevel(3);
  EXPECT_EQ(setting.window.GetSecurityLevel(), 3);
  // Pages a manager makes ask it; without one nothing answers.
  PageDocument alone(nullptr, Url("http://pages.test/alone.html"), 240, 320, TOP_FRAME_ID, false);
  ManagerLoadServices none(&alone);
  EXPECT_FALSE(none.SetEntryUrl(&alone, alone.GetUrl(), false));
  EXPECT_EQ(none.GetLoadPhase(), LOAD_PHASE_IDLE);
  EXPECT_EQ(none.CurrentPage(), nullptr);
  setting.manager.ClearHistory();
}

}  // namespace
