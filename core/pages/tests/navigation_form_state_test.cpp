// Back and forward bring a page's form back as the user left it: the typed
// text, the checked boxes and the selected options, whether the page was
// kept whole or the memory budget dropped it and it was read again; nginx
// serves the pages.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/check_field_value.h"
#include "core/forms/field_value.h"
#include "core/forms/list_field_value.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/url/resource/url_attributes.h"

namespace {

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + body +
         "</body></html>";
}

class NavigationFormStateTest : public WindowPagesFixture {
 protected:
  Status StartModules() override {
    windows_.KeepCachedDocuments(nullptr);
    return WindowPagesFixture::StartModules();
  }
  static bool Checked(PageDocument* page, const std::u16string& id) {
    MarkupNode* box = ById(page, id);
    CheckFieldValue* value = box ? CheckFieldValue::Of(box) : nullptr;
    return value && value->IsChecked(box);
  }
  static int32_t SelectedIndex(PageDocument* page, const std::u16string& id) {
    MarkupNode* select = ById(page, id);
    auto* value = select ? static_cast<ListFieldValue*>(FieldValue::Of(select)) : nullptr;
    return value ? value->GetSelectedIndex(select) : -2;
  }
  // What a user's edit leaves on the field.
  static void MarkChanged(MarkupNode* field) {
    FieldValue::Of(field)->SetFlags(FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER,
                                    true);
  }
};

TEST_F(NavigationFormStateTest, BackAndForwardRestoreTypedTextCheckedBoxesAndSelectedOptions) {
  nimbo_testing::NginxPeer::Options options;
  options.files = {
      {"form.html",
       Page("form",
            "<form><input id=text name=text value=first>"
            "<input id=box type=checkbox name=box><input id=on type=checkbox name=on checked>"
            "<input id=r1 type=radio name=r checked><input id=r2 type=radio name=r>"
            "<select id=one name=one><option>a<option>b<option>c</select>"
            "<textarea id=area name=area>written</textarea></form>" +
                std::string(2000, 'x'))},
      {"next.html", Page("next", "<p>next</p>")}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "kept");
    DocMemoryBudget* budget = DocMemoryBudget::Current();
    ASSERT_NE(budget, nullptr);
    const uint32_t limit = budget->Limit();
    Open("/form.html");
    PageDocument* page = manager_->CurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(TextOf(page, u"text"), "first");
    MarkupNode* text = ById(page, u"text");
    ASSERT_EQ(FieldValue::Of(text)->SetText(text, u"typed"), STATUS_OK);
    MarkChanged(text);
    MarkupNode* area = ById(page, u"area");
    ASSERT_EQ(FieldValue::Of(area)->SetText(area, u"rewritten"), STATUS_OK);
    MarkChanged(area);
    PageFormDocument* forms = page->FormDocumentIfMade();
    // The user's presses: the radio's group unchecks its other member.
    for (const auto& [id, on] :
         {std::pair{u"box", true}, {u"on", false}, {u"r1", false}, {u"r2", true}}) {
      MarkupNode* check = ById(page, id);
      ASSERT_NE(check, nullptr);
      ASSERT_EQ(CheckFieldValue::Of(check)->SetChecked(check, on, forms, true), STATUS_OK);
      MarkChanged(check);
    }
    MarkupNode* select = ById(page, u"one");
    ASSERT_EQ(static_cast<ListFieldValue*>(FieldValue::Of(select))->SelectIndex(select, 2, true),
              STATUS_OK);
    MarkChanged(select);

    Follow("/next.html");
    if (dropped) {
      budget->SetLimit(1024);
      EXPECT_EQ(page->GetRootElement(), nullptr) << "the budget kept the page";
    }
    window_->HistoryBack();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    ASSERT_EQ(manager_->CurrentPage(), page);
    EXPECT_EQ(TextOf(page, u"text"), "typed");
    EXPECT_EQ(TextOf(page, u"area"), "rewritten");
    EXPECT_TRUE(Checked(page, u"box"));
    EXPECT_FALSE(Checked(page, u"on"));
    EXPECT_FALSE(Checked(page, u"r1"));
    EXPECT_TRUE(Checked(page, u"r2"));
    EXPECT_EQ(SelectedIndex(page, u"one"), 2);
    // Forward and back again: the page is as the user left it, dropped a
    // second time too.
    window_->HistoryForward();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    window_->HistoryBack();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(TextOf(page, u"text"), "typed");
    EXPECT_TRUE(Checked(page, u"box"));
    EXPECT_FALSE(Checked(page, u"on"));
    EXPECT_TRUE(Checked(page, u"r2"));
    EXPECT_EQ(SelectedIndex(page, u"one"), 2);
    budget->SetLimit(limit);
  }
  nginx_.Stop();
}

// Entries that came to share a window position are merged once the core
// runs again: the older goes with its page, the newer stands for the
// position, and the shown entry is never the one to go.
TEST_F(NavigationFormStateTest, EntriesThatCameToShareAPositionLeaveOnlyTheNewer) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")},
                     {"b.html", Page("b", "<p>b</p>")},
                     {"c.html", Page("c", "<p>c</p>")}}))
      << nginx_.Error();
  Open("/a.html");
  Follow("/b.html");
  PageDocument* b = manager_->CurrentPage();
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  ASSERT_EQ(manager_->GetEntryCount(), 2);
  auto positions = [&] {
    std::string out;
    for (HistoryEntry* e = manager_->FirstEntry(); e; e = e->NextEntry())
      out += std::to_string(e->GetPosition()) + (e == manager_->GetCurrentEntry() ? "*" : "") + " ";
    return out;
  };
  // An entry for c at b's position, as a restored history adds one.
  ASSERT_EQ(manager_->AddEntryForUrl(Url("/c.html"), false, 2, u"c"), STATUS_OK);
  EXPECT_EQ(positions(), "1* 2 2 ");
  EXPECT_TRUE(manager_->IsMergePosted());
  ASSERT_TRUE(PumpUntil([&] { return !manager_->IsMergePosted(); }));
  EXPECT_EQ(positions(), "1* 2 ");
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  EXPECT_NE(manager_->FirstEntry()->NextEntry()->GetDocument(), b);
  // Forward reaches the newer entry, which loads its address.
  window_->HistoryForward();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  ASSERT_NE(manager_->CurrentPage(), nullptr);
  ByteString path;
  manager_->CurrentPage()->GetUrl().GetStringAttribute(URL_STR_PATH_QUERY, &path);
  EXPECT_STREQ(path.CStr(), "/c.html");

  // The shown entry stays even when a newer one takes its position.
  ASSERT_EQ(manager_->AddEntryForUrl(Url("/a.html"), false, 2, u"a"), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return !manager_->IsMergePosted(); }));
  EXPECT_EQ(positions(), "1 2* 2 ");
  nginx_.Stop();
}

}  // namespace
