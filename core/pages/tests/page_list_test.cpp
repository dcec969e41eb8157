// The page list of paged media: pages as tall as the view's layout added
// below each other, found by position, counted and reset; a list never
// grows past its cap, nor by a page that starts no lower than the last.
#include <gtest/gtest.h>

#include <vector>

#include "core/pages/display/page_record.h"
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

}  // namespace
