// A page parsed again from its own data keeps what the user gave its
// controls: typed text, checked boxes and chosen options come back in the
// new tree, while controls the user left alone show the new page's values.
#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/forms/field_value.h"
#include "core/forms/list_field_value.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/testing/reader_charsets.h"
#include "core/xml/xml_ns_registry.h"

namespace {

const char16_t PAGE[] =
    u"<form><input id=name value=first><input id=box type=checkbox><input id=left value=as>"
    u"<select id=s multiple><option>one</option><option>two</option><option>three</option>"
    u"</select></form>";

class PageReloadStateTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(CharsetModule::SLOT, &charsets_); }
  void SetUp() override {
    PagesFixture::SetUp();
    SetUrlReaderHook(&hook_);
  }
  void TearDown() override {
    page_.reset();
    RunDue();
    SetUrlReaderHook(nullptr);
    PagesFixture::TearDown();
  }
  void Parse() {
    ASSERT_EQ(page_->StartLoading(), Status(3));
    ASSERT_EQ(page_->FeedData(false), STATUS_OK);
    ASSERT_NE(page_->GetRootElement(), nullptr);
  }
  MarkupNode* Id(const char16_t* id) {
    for (TreeNode* node = page_->GetRootElement(); node; node = node->Next()) {
      auto* element = static_cast<MarkupNode*>(node);
      const uni_char* value = element->IsElement() ? element->GetIdValue() : nullptr;
      if (value && std::u16string_view(value) == id) return element;
    }
    ADD_FAILURE() << "no element";
    return nullptr;
  }
  MarkupNode* Option(int n) {
    for (TreeNode* node = Id(u"s"); node; node = node->Next()) {
      auto* option = static_cast<MarkupNode*>(node);
      if (option->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) && n-- == 0) return option;
    }
    return nullptr;
  }
  std::u16string Text(const char16_t* id) {
    MarkupNode* control = Id(id);
    UniString text;
    EXPECT_EQ(FieldValue::Of(control)->GetText(control, &text), STATUS_OK);
    return text.CStr() ? text.CStr() : u"";
  }
  static void ChangedByUser(MarkupNode* control) {
    FieldValue::Of(control)->SetFlags(FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER,
                                      true);
  }

  CharsetModule charsets_;
  ReaderCharsets hook_;
  PageSetting setting_;
  Own<PageDocument> page_;
};

TEST_F(PageReloadStateTest, AReloadKeepsTypedTextCheckedBoxesAndChosenOptions) {
  UrlHandle url = Url("http://pages.test/form.html");
  ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, PAGE), STATUS_OK);
  ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
  page_ = MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
  ASSERT_TRUE(page_);
  Parse();
  ASSERT_EQ(Text(u"name"), u"first");

  // What the user did.
  MarkupNode* name = Id(u"name");
  ASSERT_EQ(FieldValue::Of(name)->SetText(name, u"typed"), STATUS_OK);
  ChangedByUser(name);
  FieldValue::Of(Id(u"box"))->SetOn(true);
  ChangedByUser(Id(u"box"));
  ASSERT_EQ(ListFieldValue::SetOptionSelected(Option(1), true), STATUS_OK);
  ASSERT_EQ(ListFieldValue::SetOptionSelected(Option(2), true), STATUS_OK);
  ChangedByUser(Id(u"s"));
  // Script-set text is the page's own, not kept.
  MarkupNode* left = Id(u"left");
  ASSERT_EQ(FieldValue::Of(left)->SetText(left, u"by script"), STATUS_OK);

  ASSERT_EQ(page_->ResetForReload(url, false, true), STATUS_OK);
  EXPECT_EQ(page_->GetMarkupDocument(), nullptr);
  Parse();
  ASSERT_EQ(page_->RestoreSavedState(), STATUS_OK);

  EXPECT_EQ(Text(u"name"), u"typed");
  EXPECT_TRUE(FieldValue::Of(Id(u"box"))->IsOn());
  EXPECT_EQ(Text(u"left"), u"as");
  EXPECT_FALSE(ListFieldValue::IsOptionSelected(Option(0)));
  EXPECT_TRUE(ListFieldValue::IsOptionSelected(Option(1)));
  EXPECT_TRUE(ListFieldValue::IsOptionSelected(Option(2)));
  // The kept values count as the user's again, for the next reload.
  EXPECT_TRUE(FieldValue::Of(Id(u"name"))->GetFlags() & FieldValue::FLAG_CHANGED_BY_USER);
}

// Running out of memory while the state is kept or given back answers no
// memory; a reload that went through still gives back what it kept.
TEST_F(PageReloadStateTest, KeepingAndRestoringUnderAllocationFailures) {
  uint64_t nth = 1;
  for (; nth < 100000; ++nth) {
    // Each run reads a page of its own, parsed and changed with memory to
    // spare; only the reload runs short.
    UrlHandle url = Url(("http://pages.test/swept" + std::to_string(nth) + ".html").c_str());
    ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, PAGE), STATUS_OK);
    ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
    page_ = MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
    ASSERT_TRUE(page_);
    Parse();
    MarkupNode* name = Id(u"name");
    ASSERT_EQ(FieldValue::Of(name)->SetText(name, u"typed"), STATUS_OK);
    ChangedByUser(name);

    CoreAllocator::FailNthAllocation(nth);
    Status status = page_->ResetForReload(url, false, true);
    if (status.IsOk() && page_->StartLoading() != Status(3)) status = STATUS_NO_MEMORY;
    if (status.IsOk()) status = page_->FeedData(false);
    if (status.IsOk() && page_->GetRootElement()) status = page_->RestoreSavedState();
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY) << nth;
    }
    if (!hit) {
      ASSERT_EQ(status, STATUS_OK);
      EXPECT_EQ(Text(u"name"), u"typed");
      break;
    }
    page_.reset();
    RunDue();
  }
  EXPECT_GT(nth, 1u);
}

}  // namespace
