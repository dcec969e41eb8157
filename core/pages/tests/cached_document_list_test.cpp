/*
 * Checks which cached pages lose their content, in what order and when, by installing a
 * CachedDocumentList as the budget's policy and acting through the budget. A BudgetPage adds its
 * bytes to the budget's used figure, so a drop lowers what Enforce holds against the limit. The
 * tests then read the list itself, where the page added longest ago stands first.
 */
#include "core/pages/memory/cached_document_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/pages/testing/document_doubles.h"
#include "core/pages/testing/pages_fixture.h"

namespace {

// Each cached page holds some bytes of the budget and gives them back when
// it drops its content.
class BudgetPage : public DocumentDouble {
 public:
  BudgetPage(NavigationManager* manager, const UrlHandle& url, int32_t bytes)
      : DocumentDouble(manager, url), bytes_(bytes) {
    DocMemoryBudget::IncreaseUsed(bytes_, false);
  }
  ~BudgetPage() override {
    // The bytes come off either here or in Undisplay. That stays a single subtraction only while
    // the double sets dropped whenever its Undisplay answers nonzero.
    if (!dropped) DocMemoryBudget::DecreaseUsed(bytes_);
  }
  int Undisplay(bool keep_data) override {
    int answer = DocumentDouble::Undisplay(keep_data);
    if (answer) DocMemoryBudget::DecreaseUsed(bytes_);
    return answer;
  }

 private:
  int32_t bytes_;
};

class CachedDocumentListTest : public PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    list_ = std::make_unique<CachedDocumentList>(budget_);
    budget_->SetCachedDocumentPolicy(list_.get());
    url_ = Url("http://pages.test/cached.html");
  }
  void TearDown() override {
    // Pages go first, while the list they leave still exists. The budget then lets go of its plain
    // pointer to the list before the list is deleted.
    pages_.clear();
    budget_->SetCachedDocumentPolicy(nullptr);
    list_.reset();
    PagesFixture::TearDown();
  }
  // pages_ owns the page. The returned pointer stays valid as the vector grows, since only the
  // unique_ptrs move, and ends with pages_.clear().
  BudgetPage* AddPage(int32_t bytes) {
    pages_.push_back(std::make_unique<BudgetPage>(&manager_, url_, bytes));
    EXPECT_EQ(budget_->AddCachedDocument(pages_.back().get()), STATUS_OK);
    return pages_.back().get();
  }
  std::vector<BaseDocument*> Listed(const ListHead& list) {
    std::vector<BaseDocument*> documents;
    for (ListItem* item = list.First(); item; item = item->Next())
      documents.push_back(static_cast<CachedDocumentItem*>(item)->Document());
    return documents;
  }

  std::unique_ptr<CachedDocumentList> list_;
  NavigationManager manager_;
  UrlHandle url_;
  std::vector<std::unique_ptr<BudgetPage>> pages_;
};

TEST_F(CachedDocumentListTest, EnforceFreesOldestFirstAndStopsBelowTheLimit) {
  budget_->StoreLimit(2048000);
  BudgetPage* oldest = AddPage(30000);
  BudgetPage* second = AddPage(30000);
  BudgetPage* third = AddPage(30000);
  // With the three pages this brings the used figure to 2100000. One drop leaves 2070000, still
  // over 2048000; the second leaves 2040000, so the third page is kept.
  DocMemoryBudget::IncreaseUsed(2100000 - 90000 - used_at_start_, false);
  budget_->Enforce();
  EXPECT_TRUE(oldest->dropped);
  EXPECT_TRUE(second->dropped);
  EXPECT_FALSE(third->dropped);
  EXPECT_LT(budget_->Used(), 2048000);
  EXPECT_EQ(Listed(list_->Cached()), std::vector<BaseDocument*>{third});
  DocMemoryBudget::DecreaseUsed(2100000 - 90000 - used_at_start_);
}

TEST_F(CachedDocumentListTest, APageThatCannotDropStaysInItsPlace) {
  BudgetPage* a = AddPage(100);
  BudgetPage* busy = AddPage(100);
  BudgetPage* c = AddPage(100);
  busy->can_drop = false;
  a->can_drop = false;
  c->can_drop = false;
  // The request is far above the 300 bytes held, so the pass cannot stop early and has to ask each
  // page.
  EXPECT_EQ(budget_->FreeCachedDocuments(0xFFFFFFFFu), 0);
  EXPECT_EQ(Listed(list_->Cached()), (std::vector<BaseDocument*>{a, busy, c}));
  EXPECT_TRUE(list_->Holding().IsEmpty());
  // Each was first asked to drop what it can rebuild, then its content.
  EXPECT_EQ(busy->undisplay_calls, (std::vector<bool>{true, false}));

  c->can_drop = true;
  // The answer counts pages, not bytes: c alone gave back 100.
  EXPECT_EQ(budget_->FreeCachedDocuments(0xFFFFFFFFu), 1);
  EXPECT_EQ(Listed(list_->Cached()), (std::vector<BaseDocument*>{a, busy}));
}

TEST_F(CachedDocumentListTest, AddingAgainMovesToTheEndAndRemovingClearsBothLists) {
  BudgetPage* a = AddPage(0);
  BudgetPage* b = AddPage(0);
  // The order goes from a, b to b, a, with no second entry for a.
  ASSERT_EQ(budget_->AddCachedDocument(a), STATUS_OK);
  EXPECT_EQ(Listed(list_->Cached()), (std::vector<BaseDocument*>{b, a}));
  budget_->RemoveCachedDocument(a);
  EXPECT_EQ(Listed(list_->Cached()), std::vector<BaseDocument*>{b});
  // A destroyed document leaves the list by itself.
  pages_.clear();
  EXPECT_TRUE(list_->Cached().IsEmpty());
}

TEST_F(CachedDocumentListTest, APageRemovedWhileItDropsLeavesNoItemBehind) {
  BudgetPage* a = AddPage(10);
  // The page leaves the list from inside its own drop, so the pass cannot count on its item
  // afterwards. The page still counts as freed.
  a->on_drop = [](DocumentDouble* self) { DocMemoryBudget::Current()->RemoveCachedDocument(self); };
  EXPECT_EQ(budget_->FreeCachedDocuments(0xFFFFFFFFu), 1);
  EXPECT_TRUE(list_->Cached().IsEmpty());
  EXPECT_TRUE(list_->Holding().IsEmpty());
}

TEST_F(CachedDocumentListTest, WithoutCachingEveryEnforceDropsAllPages) {
  SetPref(PREF_GROUP_CORE, "Cache", "Cache Docs", 0);
  BudgetPage* a = AddPage(10);
  BudgetPage* b = AddPage(10);
  budget_->Enforce();
  EXPECT_TRUE(a->dropped);
  EXPECT_TRUE(b->dropped);

  // The automatic cache keeps them while under the limit.
  SetPref(PREF_GROUP_NETWORK, "User Prefs", "Automatic RAM Cache", 1);
  BudgetPage* c = AddPage(10);
  budget_->Enforce();
  EXPECT_FALSE(c->dropped);
}

TEST_F(CachedDocumentListTest, EmptyPassesAskForACleanupOnlyOnThe22ndCallAfter20Seconds) {
  for (int call = 1; call <= 21; ++call) EXPECT_EQ(budget_->FreeCachedDocuments(100), 0);
  EXPECT_EQ(budget_->FreeCallCounter(), 21);
  EXPECT_EQ(budget_->LastCleanupSeconds(), 0);
  EXPECT_EQ(budget_->FreeCachedDocuments(100), 0);
  EXPECT_EQ(budget_->FreeCallCounter(), 0);
  int32_t cleaned = budget_->LastCleanupSeconds();
  EXPECT_GT(cleaned, 0);

  // Thirty calls go past the 22nd, yet the count alone starts no cleanup. Once 21000 ms have gone
  // by, a single further call is enough.
  for (int call = 1; call <= 30; ++call) (void)budget_->FreeCachedDocuments(100);
  EXPECT_EQ(budget_->LastCleanupSeconds(), cleaned);  // not 20 s yet
  clock_.Advance(21000);
  (void)budget_->FreeCachedDocuments(100);
  EXPECT_EQ(budget_->FreeCallCounter(), 0);
  EXPECT_GT(budget_->LastCleanupSeconds(), cleaned);
}

TEST_F(CachedDocumentListTest, FiguresOffStoresAZeroImageLimit) {
  budget_->SetImageCacheLimit(5000);
  EXPECT_EQ(budget_->ImageCacheLimit(), 5000);
  SetPref(PREF_GROUP_CORE, "Cache", "Cache Figs", 0);
  // The request is the same as before, so the 0 stems from the preference.
  budget_->SetImageCacheLimit(5000);
  EXPECT_EQ(budget_->ImageCacheLimit(), 0);
}

TEST_F(CachedDocumentListTest, AddingUnderAllocationFailuresLeavesTheListWhole) {
  BudgetPage* kept = AddPage(0);
  NavigationManager manager;
  SweepAllocationFailures([&] {
    // The page lives for one run and leaves the list when destroyed, so each run starts with kept
    // alone. A count of 2 is a finished add; 1 shows that a failed one left no entry.
    DocumentDouble page(&manager, url_);
    Status status = budget_->AddCachedDocument(&page);
    if (status == STATUS_OK) {
      EXPECT_EQ(list_->Cached().Count(), 2);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(list_->Cached().Count(), 1);
    }
  });
  EXPECT_EQ(Listed(list_->Cached()), std::vector<BaseDocument*>{kept});
}

}  // namespace
