// The page list of paged media: pages as tall as the view's layout added
// below each other, found by position, counted and reset; a list never
// grows past its cap, nor by a page that starts no lower than the last;
// and the same pages as a layout pass asks them from where it lays out.
#include <gtest/gtest.h>

#include <vector>

#include "core/layout/reflow/block_reports.h"
#include "core/pages/display/page_record.h"
#include "core/pages/layout/page_layout_pages.h"
#include "core/pages/tests/page_display_doubles.h"

namespace {

class PageListTest : public PageServicesFixture {
 protected:
  void Show(int32_t page_height) {
    shown_.view.SetLayoutSize(240, page_height);
    Make(&shown_, "http://pages.test/paged.html");
  }
  std::vector<int32_t> Tops() {
    std::vector<int32_t> tops;
    for (ListItem* item = shown_.page->GetPageList()->First(); item; item = item->Next())
      tops.push_back(static_cast<PageRecord*>(item)->Top());
    return tops;
  }
  ShownPage shown_{"paged", &log_};
};

TEST_F(PageListTest, PagesFollowEachOtherAndAreFoundByPosition) {
  Show(300);
  PageDocument* page = shown_.page.get();
  EXPECT_EQ(page->PageAt(10, false), nullptr);
  ASSERT_TRUE(page->ResetPages());
  PageRecord* first = page->GetCurrentPage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Height(), 300);
  EXPECT_EQ(first->BottomLimit(), PAGE_OPEN);
  PageRecord* fourth = page->PageAt(1000, true);
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0, 300, 600, 900}));
  EXPECT_EQ(fourth->Top(), 900);
  EXPECT_EQ(page->PageAt(299, false), first);
  EXPECT_EQ(page->PageAt(300, false), first->NextPage());
  EXPECT_EQ(page->GetPageCount(), 4);
  EXPECT_EQ(page->GetPageNumber(fourth), 4);
  EXPECT_EQ(page->GetPageByNumber(4), fourth);

  // A page put after the first goes between.
  first->SetHeight(100);
  PageRecord* between = page->AppendPage(first);
  ASSERT_NE(between, nullptr);
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0, 100, 300, 600, 900}));
  EXPECT_EQ(page->GetPageNumber(between), 2);

  // Paging again keeps the first page alone, open and current.
  page->SetCurrentPage(fourth);
  first->SetBottomLimit(50);
  ASSERT_TRUE(page->ResetPages());
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0}));
  EXPECT_EQ(page->GetCurrentPage(), first);
  EXPECT_EQ(first->Height(), 300);
  EXPECT_EQ(first->BottomLimit(), PAGE_OPEN);
}

// The area pages are laid out in is as wide as the view's layout and has
// no height of its own.
TEST_F(PageListTest, ThePageAreaIsTheLayoutWidthWithoutAHeight) {
  Show(300);
  PageArea area;
  area.x = area.y = -1;
  shown_.page->GetPageArea(&area);
  EXPECT_EQ(area.width, 240);
  EXPECT_EQ(area.max_width, 240);
  EXPECT_EQ(area.height, 1073741823);
  EXPECT_EQ(area.max_height, 1073741823);
  EXPECT_EQ(area.x, 0);
  EXPECT_EQ(area.y, 0);
}

TEST_F(PageListTest, APageThatAdvancesNothingIsRefusedAndTheListHasACap) {
  Show(0);
  PageDocument* page = shown_.page.get();
  ASSERT_TRUE(page->ResetPages());
  // Pages of no height would never reach the position.
  EXPECT_EQ(page->AppendPage(page->GetCurrentPage()), nullptr);
  EXPECT_EQ(page->PageAt(5, true), nullptr);
  EXPECT_EQ(page->GetPageCount(), 1);

  shown_.view.SetLayoutSize(240, 1);
  page->GetCurrentPage()->SetHeight(1);
  EXPECT_EQ(page->PageAt(PAGE_LIST_CAP * 2, true), nullptr);
  EXPECT_EQ(page->GetPageCount(), PAGE_LIST_CAP);
  PageRecord* last = static_cast<PageRecord*>(page->GetPageList()->Last());
  EXPECT_EQ(last->Top(), PAGE_LIST_CAP - 1);
  ASSERT_TRUE(page->ResetPages());
  EXPECT_EQ(page->GetPageCount(), 1);
}

// How far the blocks around the container being laid out moved it.
class ShiftedContainer final : public InvalidationTarget {
 public:
  void GetViewTranslation(int32_t* x, int32_t* y) override {
    *x = 0;
    *y = shift;
  }
  void GetScrollPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void Invalidate(const BoxRect&, int32_t) override {}
  int32_t shift = 0;
};

// Layout asks the page list in its container's coordinates: the pages are
// found, closed and made at document positions, and answered back shifted.
TEST_F(PageListTest, LayoutReachesThePagesFromItsContainersPlace) {
  Show(300);
  shown_.view.SetViewSize(240, 100);
  PageDocument* page = shown_.page.get();
  ShiftedContainer container;
  container.shift = 50;
  PageLayoutPages pages(page, &container);
  EXPECT_EQ(pages.GetCurrentPageTop(), 0);
  EXPECT_EQ(pages.GetCurrentPageBottom(), INT32_MAX);
  EXPECT_EQ(pages.GetCurrentPageNumber(), 0);
  EXPECT_FALSE(pages.CloseCurrentPage(10)) << "nothing to close";

  ASSERT_TRUE(page->ResetPages());
  EXPECT_EQ(pages.GetCurrentPageTop(), -50);
  EXPECT_EQ(pages.GetCurrentPageBottom(), 250);
  EXPECT_EQ(pages.GetCurrentPageNumber(), 1);
  ASSERT_TRUE(pages.SetCurrentPageAt(249));
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0}));
  ASSERT_TRUE(pages.SetCurrentPageAt(250));
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0, 300}));
  EXPECT_EQ(pages.GetCurrentPageNumber(), 2);
  EXPECT_EQ(pages.GetCurrentPageTop(), 250);

  // Closing the first page again ends it with the row above the line at
  // 150: its limit is that last row, and the page after it starts on the
  // line's row. The page after it started at the old end, so a fresh one
  // follows it.
  ASSERT_TRUE(pages.SetCurrentPageAt(-50));
  ASSERT_TRUE(pages.CloseCurrentPage(100));
  PageRecord* first = page->GetPageByNumber(1);
  EXPECT_EQ(first->Height(), 150);
  EXPECT_EQ(first->BottomLimit(), 149);
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0, 150, 300}));
  EXPECT_EQ(pages.GetCurrentPageNumber(), 2);
  EXPECT_EQ(pages.GetCurrentPageTop(), 100) << "the line's own row";

  // An open page closed above the view's height keeps the view's height,
  // its last row the one above the next page.
  ASSERT_TRUE(pages.CloseCurrentPage(150));
  EXPECT_EQ(page->GetPageByNumber(2)->Height(), 100);
  EXPECT_EQ(page->GetPageByNumber(2)->BottomLimit(), 99);
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0, 150, 250, 300}));
  EXPECT_EQ(pages.GetCurrentPageTop(), 250 - 50);

  // A page closed before keeps its end; the one that starts there follows.
  ASSERT_TRUE(pages.SetCurrentPageAt(0));
  ASSERT_TRUE(pages.CloseCurrentPage(500));
  EXPECT_EQ(first->Height(), 150);
  EXPECT_EQ(page->GetCurrentPage(), page->GetPageByNumber(2));
  EXPECT_EQ(page->GetPageCount(), 4);
}

TEST_F(PageListTest, LayoutGetsNoPageBeyondTheCap) {
  Show(1);
  PageDocument* page = shown_.page.get();
  ShiftedContainer container;
  PageLayoutPages pages(page, &container);
  ASSERT_TRUE(page->ResetPages());
  EXPECT_FALSE(pages.SetCurrentPageAt(PAGE_LIST_CAP * 2));
  EXPECT_EQ(page->GetPageCount(), PAGE_LIST_CAP);
  ASSERT_TRUE(pages.SetCurrentPageAt(PAGE_LIST_CAP - 1));
  PageRecord* last = page->GetCurrentPage();
  EXPECT_EQ(pages.GetCurrentPageNumber(), PAGE_LIST_CAP);
  EXPECT_FALSE(pages.CloseCurrentPage(PAGE_LIST_CAP + 5));
  EXPECT_EQ(page->GetCurrentPage(), last);
}

}  // namespace
