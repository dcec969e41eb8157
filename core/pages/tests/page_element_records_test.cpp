// What a page keeps for single elements (the URLs an element refers to and
// the element the remote debugger inspects) and the page it writes about itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/uni_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/events/element_url_item.h"
#include "core/pages/loading/page_inline_loads.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

namespace {

class PageElementRecordsTest : public PageServicesFixture {
 protected:
  static MarkupNode* Find(PageDocument* page, int32_t type) {
    for (TreeNode* node = page->GetRootElement(); node; node = node->Next())
      if (static_cast<MarkupNode*>(node)->Type() == type) return static_cast<MarkupNode*>(node);
    return nullptr;
  }
  // Counted without allocating, for the sweep.
  static size_t CountOf(const MarkupNode* element) {
    auto* list = reinterpret_cast<ListHead*>(
        element->GetAttribute(8, ATTR_ITEM_LIST, 0, ATTR_GROUP_FORMS, true));
    size_t count = 0;
    for (ListItem* item = list ? list->First() : nullptr; item; item = item->Next()) ++count;
    return count;
  }
  static std::vector<UrlRecord*> UrlsOf(const MarkupNode* element) {
    std::vector<UrlRecord*> urls;
    auto* list = reinterpret_cast<ListHead*>(
        element->GetAttribute(8, ATTR_ITEM_LIST, 0, ATTR_GROUP_FORMS, true));
    for (ListItem* item = list ? list->First() : nullptr; item; item = item->Next()) {
      EXPECT_EQ(static_cast<ElementUrlItem*>(item)->Word(), 0);
      urls.push_back(static_cast<ElementUrlItem*>(item)->Url().Record());
    }
    return urls;
  }
};

// The element's list keeps its URLs in order and goes with the element;
// memory running out leaves the list as it was.
TEST_F(PageElementRecordsTest, AnElementKeepsTheUrlsItRefersTo) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/refs.html", u"<p>one<a href=x>two</a>");
  MarkupNode* link = Find(shown.page.get(), HTML_ELEMENT_A);
  ASSERT_NE(link, nullptr);
  UrlHandle first = Url("http://pages.test/first.png");
  UrlHandle second = Url("http://pages.test/second.png");
  ASSERT_EQ(shown.page->AddElementUrlRecord(link, first), STATUS_OK);
  ASSERT_EQ(shown.page->AddElementUrlRecord(link, second), STATUS_OK);
  EXPECT_EQ(UrlsOf(link), (std::vector<UrlRecord*>{first.Record(), second.Record()}));

  MarkupNode* paragraph = Find(shown.page.get(), HTML_ELEMENT_P);
  ASSERT_NE(paragraph, nullptr);
  size_t before = 0;
  const uint64_t runs = SweepAllocationFailures([&] {
    before = CountOf(paragraph);
    const Status status = shown.page->AddElementUrlRecord(paragraph, first);
    EXPECT_EQ(CountOf(paragraph), before + (status == STATUS_OK ? 1 : 0));
  });
  EXPECT_GT(runs, 0u);
}

// A style sheet link that leaves the page no longer counts as referenced
// by the document; the rest of the page stays.
TEST_F(PageElementRecordsTest, AForgottenLinkIsNoLongerReferencedByTheDocument) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/linked.html",
       u"<head><link rel=stylesheet href=s.css></head><p>text</p>");
  MarkupNode* link = Find(shown.page.get(), HTML_ELEMENT_LINK);
  ASSERT_NE(link, nullptr);
  link->SetHasDocumentReferences(true);
  shown.page->ForgetLinkLoad(link);
  EXPECT_FALSE(link->HasDocumentReferences());
  EXPECT_NE(Find(shown.page.get(), HTML_ELEMENT_P), nullptr);
}

// A text stands for its element; the old element and the new one are
// laid out again, and an element that leaves the tree is forgotten.
TEST_F(PageElementRecordsTest, TheInspectedElementIsAnElementAndIsForgottenWithItsSubtree) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/inspect.html", u"<div><p>text</p></div>");
  MarkupNode* div = Find(shown.page.get(), HTML_ELEMENT_DIV);
  MarkupNode* paragraph = Find(shown.page.get(), HTML_ELEMENT_P);
  ASSERT_TRUE(div && paragraph);
  MarkupNode* text = paragraph->FirstChildNode();
  ASSERT_TRUE(text && text->Type() == NODE_TYPE_TEXT);
  shown.page->SetInspectedElement(text);
  EXPECT_EQ(shown.page->GetInspectedElement(), paragraph);
  EXPECT_TRUE(paragraph->HasDocumentReferences());
  shown.page->ForgetRemovedNodes(text);
  EXPECT_EQ(shown.page->GetInspectedElement(), paragraph) << "a subtree below it";
  shown.page->ForgetRemovedNodes(div);
  EXPECT_EQ(shown.page->GetInspectedElement(), nullptr);
  shown.page->SetInspectedElement(div);
  shown.page->SetInspectedElement(nullptr);
  EXPECT_EQ(shown.page->GetInspectedElement(), nullptr);
}

// The information page escapes what the page gives it, shows addresses
// without their credentials and opens every link in a new window.
TEST_F(PageElementRecordsTest, TheInfoPageEscapesItsTextsAndHidesCredentials) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://user:secret@pages.test/info.html",
       u"<title>&lt;script&gt;x() &amp; y</title><p>info");
  UrlHandle info;
  ASSERT_EQ(UrlModule::Current()->Service()->GetNewInternalUrl(&info), STATUS_OK);
  ASSERT_EQ(shown.page->WriteInfoPage(info), 3);
  UniString text;
  ASSERT_EQ(PageInlineLoads::ReadUrlText(info, &shown.router, &text), STATUS_OK);
  const std::u16string page(text.CStr(), text.Length());
  EXPECT_NE(page.find(u"&lt;script&gt;x() &amp;"), std::u16string::npos)
      << std::string(page.begin(), page.end());
  EXPECT_EQ(page.find(u"<script"), std::u16string::npos);
  EXPECT_EQ(page.find(u"secret"), std::u16string::npos);
  EXPECT_EQ(page.find(u"user:"), std::u16string::npos);
  EXPECT_NE(page.find(u"href=\"http://pages.test/info.html\" target=\"_blank\""),
            std::u16string::npos)
      << std::string(page.begin(), page.end());
  EXPECT_EQ(shown.page->WriteInfoPage(UrlHandle()), 2);
}

}  // namespace
