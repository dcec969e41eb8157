// What the tree reads of a laid-out table through its box: the table
// content's flag word (frame and rules codes, the percentage height), and
// nothing for boxes that hold no table content, table parts among them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/testing/core_fixture.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/layout/table/table_content.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/harness_fixture.h"

namespace {

class TableContentFlagsTest : public layout_test::HarnessFixture {
 protected:
  // The flags the tree sees on the element's box; -1 without a box.
  int32_t FlagsOf(const std::string& id) {
    MarkupNode* element = harness_->ElementById(id);
    LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    return box ? box->GetTableContentFlags() : -1;
  }
};

TEST_F(TableContentFlagsTest, TheTreeReadsTheTableContentsFlagWordThroughItsBox) {
  const std::string page =
      "<!DOCTYPE html><html><head><style>table{display:table}tr{display:table-row}"
      "td{display:table-cell}div{display:block}#tall{height:50%}</style></head><body>"
      "<div id=\"block\" style=\"height:10px\"></div>"
      "<table id=\"plain\"><tr id=\"row\"><td id=\"cell\">a</td></tr></table>"
      "<table id=\"bare\" border=\"0\"><tr><td>b</td></tr></table>"
      "<table id=\"tall\"><tr><td>c</td></tr></table></body></html>";
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();

  const auto frame = [](int32_t flags) {
    return (static_cast<uint32_t>(flags) & TableContent::FRAME_MASK) >> TableContent::FRAME_SHIFT;
  };
  const auto rules = [](int32_t flags) {
    return (static_cast<uint32_t>(flags) & TableContent::RULES_MASK) >> TableContent::RULES_SHIFT;
  };
  const int32_t plain = FlagsOf("plain");
  EXPECT_EQ(frame(plain), TableContent::FRAME_DEFAULT);
  EXPECT_EQ(rules(plain), TableContent::RULES_DEFAULT);
  EXPECT_EQ(plain & static_cast<int32_t>(TableContent::FLAG_HEIGHT_PERCENT), 0);
  // border="0" turns frame and rules off.
  EXPECT_EQ(frame(FlagsOf("bare")), 1u);
  EXPECT_EQ(rules(FlagsOf("bare")), 1u);
  EXPECT_NE(FlagsOf("tall") & static_cast<int32_t>(TableContent::FLAG_HEIGHT_PERCENT), 0);
  for (const char* id : {"block", "row", "cell"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(FlagsOf(id), 0);
  }
}

}  // namespace
