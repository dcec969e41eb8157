// A script's scroll of an element into view on a shown page moves the
// page's view so the element stands at its top or at its bottom.
#include <gtest/gtest.h>

#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/window_pages_fixture.h"

namespace {

class PageScrollIntoViewTest : public WindowPagesFixture {};

TEST_F(PageScrollIntoViewTest, TheViewAlignsTheElementToItsTopOrBottom) {
  ASSERT_TRUE(Serve({{"tall.html",
                      "<html><body style=\"margin:0\"><div style=\"height:2000px\"></div>"
                      "<div id=far style=\"height:40px\">far</div>"
                      "<div style=\"height:2000px\"></div></body></html>"}}))
      << nginx_.Error();
  Open("/tall.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  MarkupNode* far = ById(page, u"far");
  ASSERT_NE(far, nullptr);
  ASSERT_EQ(page->ScrollY(), 0);
  const int32_t height = page->GetViewHeight();
  ASSERT_GT(height, 40);

  ASSERT_EQ(far->ScrollIntoView(page->GetMarkupDocument(), true), STATUS_OK);
  EXPECT_EQ(page->ScrollY(), 2000);
  ASSERT_EQ(far->ScrollIntoView(page->GetMarkupDocument(), false), STATUS_OK);
  EXPECT_EQ(page->ScrollY(), 2040 - height);
}

}  // namespace
