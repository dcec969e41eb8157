// A shown page's repetition buttons that cannot act count as disabled, as
// the tree asks of any element; other controls keep their own rule.
#include "core/pages/forms/page_repetition_document.h"

#include <gtest/gtest.h>

#include <string>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/window_pages_fixture.h"

namespace {

class PageRepetitionDocumentTest : public WindowPagesFixture {};

TEST_F(PageRepetitionDocumentTest, RepetitionButtonsThatCannotActAreDisabled) {
  ASSERT_TRUE(Serve({{"blocks.html",
                      "<html><body><form><div id=c>"
                      "<div repeat=0><input type=move-up id=up0><input type=move-down id=down0>"
                      "<input type=remove id=rm0></div>"
                      "<div repeat=1><input type=move-up id=up1><input type=move-down id=down1>"
                      "</div>"
                      "<div id=t repeat=template repeat-start=0 repeat-max=3><input id=in></div>"
                      "<div id=u repeat=template repeat-start=0 repeat-max=0></div>"
                      "</div><input type=add template=t id=add><input type=add template=u id=full>"
                      "<input type=remove id=loose><input id=off disabled><input id=on>"
                      "</form></body></html>"}}))
      << nginx_.Error();
  Open("/blocks.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  MarkupDocument* document = page->GetMarkupDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(PageRepetitionDocument::OfDocument(document), page->GetRepetitionDocument());
  const struct {
    const char16_t* id;
    bool disabled;
  } rows[] = {
      {u"up0", true},  // the first block cannot move up
      {u"down0", false}, {u"rm0", false},
      {u"up1", false},   {u"down1", true},  // nor the last one down
      {u"add", false},                      // below repeat-max
      {u"full", true},                      // at it
      {u"loose", true},                     // no block to remove
      {u"off", true},    {u"on", false},
  };
  for (const auto& row : rows) {
    const std::u16string id(row.id);
    SCOPED_TRACE(std::string(id.begin(), id.end()));
    MarkupNode* element = ById(page, row.id);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->IsDisabled(document), row.disabled);
  }
  // A document no page shows has no repetition side.
  EXPECT_EQ(PageRepetitionDocument::OfDocument(nullptr), nullptr);
}

}  // namespace
