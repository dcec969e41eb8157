// The links of a laid-out page: the document's link elements first, then
// each link in tree order with its URL, attributes, shown text and style.
#include "core/layout/traversal/link_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/doctree/document/link_records.h"
#include "core/doctree/document/markup_document.h"
#include "core/layout/tests/traversal/text_page_fixture.h"

namespace layout_test {
namespace {

class LinkCollectorTest : public TextPageFixture {};

// Puts seven fields of a link into one string, so that a whole list can be compared at once. A
// field with nothing in it leaves its place empty: a link without title, rel and rev ends in "//".
std::string Describe(const CollectedLink& link) {
  return std::to_string(link.kind) + " " + std::to_string(link.type) + " " +
         Narrow(link.url.CStr()) + " [" + Narrow(link.text.CStr()) + "] " +
         Narrow(link.title.CStr()) + "/" + Narrow(link.rel.CStr()) + "/" + Narrow(link.rev.CStr());
}

TEST_F(LinkCollectorTest, EveryLinkComesWithItsUrlTextAndStyle) {
  // The div is 60 pixels wide so that the first link wraps between its words, and the second link
  // has its text partly in a span. The anchor with a name but no href is absent from the expected
  // list.
  LayOut(TextPage("a{color:#123456;font-weight:bold}",
                  "<div style='width:60px'>before <a href='http://example.com/one' title=T "
                  "rel=next rev=prev>first link here</a> between</div>"
                  "<p><a href='http://example.com/two'><span>in</span> span</a></p>"
                  "<p><a name=plain>no href</a></p>"));
  MarkupDocState* state = harness_->Document()->State();
  LinkCollector collector(&document_, state);
  ASSERT_EQ(collector.TraverseDocument(Root(), nullptr, false), 0);
  std::vector<std::string> found;
  for (int32_t i = 0; i < collector.links.GetCount(); ++i) {
    found.push_back(Describe(*collector.links.Get(i)));
  }
  EXPECT_EQ(found, (std::vector<std::string>{
                       // The words of a wrapped link join with spaces.
                       "2 24 http://example.com/one [first link here] T/next/prev",
                       "2 24 http://example.com/two [in span] //",
                   }));
  // Stops the test if nothing was collected, since the checks below dereference the first link.
  ASSERT_GE(collector.links.GetCount(), 1);
  // The style's colour word, blue in its high byte.
  EXPECT_EQ(collector.links.Get(0)->color, 0x563412u);
  EXPECT_EQ(collector.links.Get(0)->fontSize, 16);
  // No link is still open once the walk has ended.
  EXPECT_EQ(collector.currentLink, nullptr);
}

TEST_F(LinkCollectorTest, TheDocumentsLinkElementsComeFirstWithoutSheetsAndIcons) {
  LayOut(
      "<!DOCTYPE html><html><head><link rel=next href='http://example.com/next' title=N>"
      "<link rel=icon href='http://example.com/i.ico'>"
      "<link rel=help href='http://example.com/help'></head>"
      "<body><a href='http://example.com/a'>a</a></body></html>");
  LinkCollector collector(&document_, harness_->Document()->State());
  ASSERT_EQ(collector.TraverseDocument(Root(), nullptr, false), 0);
  std::vector<std::string> found;
  for (int32_t i = 0; i < collector.links.GetCount(); ++i) {
    found.push_back(Describe(*collector.links.Get(i)));
  }
  // The link elements come with kind 3 and no text, the anchor with kind 2 and its text. The icon
  // link stands between the other two in the head and yet has no entry.
  EXPECT_EQ(found, (std::vector<std::string>{
                       "3 3 http://example.com/next [] N/next/",
                       "3 13 http://example.com/help [] /help/",
                       "2 24 http://example.com/a [a] //",
                   }));
}

}  // namespace
}  // namespace layout_test
