// Out of memory at every allocation of a document made for a served page
// and of a walk through the history: each step ends whole (entries in order, one current, the
// window at its position) or leaves the history as it was; nginx serves the pages.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/memory/low_memory_manager.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/testing/window_pages_fixture.h"

namespace {

std::string Page(const std::string& title) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><p>" + title +
         "</p><input value=" + title + ">" + std::string(1500, 'x') + "</body></html>";
}

class NavigationMemoryTest : public WindowPagesFixture {
 protected:
  Status StartModules() override {
    windows_.KeepCachedDocuments(nullptr);
    return WindowPagesFixture::StartModules();
  }
  void TearDown() override {
    CoreAllocator::FailNthAllocation(0);
    WindowPagesFixture::TearDown();
  }
  // Entries ascending with the current one among them, counted right, and
  // the window standing at the current entry's position.
  void ExpectWholeHistory() {
    int32_t count = 0;
    int32_t last = INT32_MIN;
    bool current_seen = false;
    for (HistoryEntry* e = manager_->FirstEntry(); e; e = e->NextEntry()) {
      ++count;
      EXPECT_GE(e->GetPosition(), last);
      last = e->GetPosition();
      current_seen |= e == manager_->GetCurrentEntry();
    }
    EXPECT_TRUE(current_seen);
    EXPECT_EQ(count, manager_->GetEntryCount());
    if (HistoryEntry* current = manager_->GetCurrentEntry()) {
      EXPECT_EQ(window_->GetCurrentHistoryPosition(), current->GetPosition());
    }
  }
  std::string ShownPath() {
    PageDocument* page = manager_->CurrentPage();
    ByteString path;
    if (page) page->GetUrl().GetStringAttribute(URL_STR_PATH_QUERY, &path);
    return path.CStr() ? path.CStr() : "<none>";
  }
};

// A served page's document made as its headers arrive.
TEST_F(NavigationMemoryTest, ADocumentMadeForAServedPageIsWholeOrNotMadeWhenMemoryRunsOut) {
  ASSERT_TRUE(Serve({{"a.html", Page("a")}, {"b.html", Page("b")}, {"c.html", Page("c")}}))
      << nginx_.Error();
  Open("/a.html");
  Follow("/b.html");
  const UrlHandle b = Url("/b.html");
  const UrlHandle c = Url("/c.html");
  const uint64_t runs = SweepAllocationFailures(
      [&] {
        const int32_t before = manager_->GetEntryCount();
        PageDocument* shown = manager_->CurrentPage();
        const bool on_c = shown && shown->GetUrl().Record() == c.Record();
        OpenUrlOptions click;
        click.from_user_action = true;
        if (shown) click.origin = shown->GetUrl();
        const Status status =
            manager_->OpenUrl(on_c ? b : c, shown ? shown->GetUrl() : UrlHandle(), click);
        EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
        EXPECT_TRUE(PumpUntil([&] { return Settled(); }, 3000));
        EXPECT_LE(manager_->GetEntryCount(), before + 1);
        ExpectWholeHistory();
        ASSERT_NE(manager_->CurrentPage(), nullptr);
      },
      20000);
  EXPECT_GT(runs, 0u);
  CoreAllocator::FailNthAllocation(0);
  // The window still loads and walks its history.
  // The window still walks its history.
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  ExpectWholeHistory();
  EXPECT_NE(manager_->CurrentPage(), nullptr);
  nginx_.Stop();
}

// Back and forward over kept pages, and over pages the budget dropped,
// which load again.
TEST_F(NavigationMemoryTest, GoingToAPositionMovesWholeOrNotAtAllWhenMemoryRunsOut) {
  ASSERT_TRUE(Serve({{"a.html", Page("a")}, {"b.html", Page("b")}, {"c.html", Page("c")}}))
      << nginx_.Error();
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  ASSERT_NE(budget, nullptr);
  const uint32_t limit = budget->Limit();
  Open("/a.html");
  Follow("/b.html");
  Follow("/c.html");
  // Each pass ends on the newest entry.
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "kept");
    ASSERT_EQ(window_->GetCurrentHistoryPosition(), 3);
    if (dropped) budget->SetLimit(1024);
    const uint64_t runs = SweepAllocationFailures(
        [&] {
          // Back from the newest entry, else forward to it.
          const bool back = window_->GetCurrentHistoryPosition() == 3;
          const int32_t before = window_->GetCurrentHistoryPosition();
          if (back)
            window_->HistoryBack();
          else
            window_->HistoryForward();
          EXPECT_TRUE(PumpUntil([&] { return Settled(); }, 3000));
          EXPECT_EQ(manager_->GetEntryCount(), 3);
          const int32_t after = window_->GetCurrentHistoryPosition();
          EXPECT_TRUE(after == before || after == (back ? 2 : 3)) << before << " to " << after;
          ExpectWholeHistory();
          ASSERT_NE(manager_->CurrentPage(), nullptr);
        },
        20000);
    EXPECT_GT(runs, 0u);
    CoreAllocator::FailNthAllocation(0);
    if (window_->GetCurrentHistoryPosition() != 3) {
      window_->HistoryForward();
      ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    }
    // Both pages come back with their trees, the one cut off by a failure
    // too.
    window_->HistoryBack();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(ShownPath(), "/b.html");
    EXPECT_NE(manager_->CurrentPage()->GetRootElement(), nullptr);
    window_->HistoryForward();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(ShownPath(), "/c.html");
    EXPECT_NE(manager_->CurrentPage()->GetRootElement(), nullptr);
    budget->SetLimit(limit);
  }
  nginx_.Stop();
}

// The clean-up asked for when memory runs out lets go of the URLs nobody
// holds; a page seen before still opens from a link after it, and the
// history still walks, with the pages left kept or dropped by the budget.
TEST_F(NavigationMemoryTest, APageSeenBeforeOpensFromALinkAfterTheCriticalCleanup) {
  ASSERT_TRUE(Serve({{"a.html", Page("a")}, {"b.html", Page("b")}, {"d.html", Page("d")}}))
      << nginx_.Error();
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  ASSERT_NE(budget, nullptr);
  const uint32_t limit = budget->Limit();
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "kept");
    Open("/a.html");
    Follow("/d.html");
    Follow("/b.html");
    ASSERT_EQ(ShownPath(), "/b.html");
    const int32_t entries = manager_->GetEntryCount();
    if (dropped) budget->SetLimit(1024);
    g_core.LowMemory()->RequestCleanup(true);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    Follow("/d.html");
    EXPECT_EQ(ShownPath(), "/d.html");
    EXPECT_EQ(manager_->GetEntryCount(), entries + 1);
    ExpectWholeHistory();
    window_->HistoryBack();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(ShownPath(), "/b.html");
    window_->HistoryBack();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(ShownPath(), "/d.html");
    budget->SetLimit(limit);
  }
  nginx_.Stop();
}

}  // namespace
