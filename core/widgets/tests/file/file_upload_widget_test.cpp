// The file field: the accept list over a handler table, requests to a host
// double that answers later, never, twice-asked, after the field is gone
// and with no files, quoted and joined names, the user's choice apart from
// page text, button texts by file count, and making it without memory.
#include "core/widgets/file/file_upload_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/widgets/base/widget_binding.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

class HandlerTable : public MimeHandlerTable {
 public:
  int32_t GetHandlerCount() override { return static_cast<int32_t>(rows.size()); }
  const uni_char* GetMimeType(int32_t i) override { return rows[i].first; }
  const uni_char* GetExtensions(int32_t i) override { return rows[i].second; }
  std::vector<std::pair<const char16_t*, const char16_t*>> rows = {
      {u"image/png", u"png"},       {u"image/gif", u"gif"},        {u"image/jpeg", u"jpg,jpeg,jpe"},
      {u"IMAGE/x-bmp", u"bmp,png"}, {u"text/html", u"html,htm"},   {u"text/html-sandboxed", u"sht"},
      {u"text/plain", u"txt"},
  };
};

class HostDouble : public FileUploadHost, public FileSelectionListener {
 public:
  FileSelectionListener* GetFileSelectionListener() override { return has_window ? this : nullptr; }
  bool GetAcceptText(UniString* out) override {
    if (accept == nullptr) return false;
    return out->Set(accept).IsOk();
  }
  MimeHandlerTable* GetMimeHandlers() override { return &table; }
  bool IsAvailable() override { return available; }
  void ChooseFiles(FileChooseRequest* request) override {
    pending.push_back(request);
    ++asked;
  }
  // Answers the oldest request.
  void Answer(std::initializer_list<const char16_t*> paths) {
    std::vector<const uni_char*> list(paths);
    FileChooseRequest* request = pending.front();
    pending.erase(pending.begin());
    request->OnFilesChosen(list.data(), static_cast<int32_t>(list.size()));
  }
  bool has_window = true;
  bool available = true;
  const char16_t* accept = nullptr;
  HandlerTable table;
  std::vector<FileChooseRequest*> pending;
  int asked = 0;
};

class Binding : public WidgetBinding {
 public:
  void UpdateWidgetRect() override {}
  void GetWidgetDocumentPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  bool HasElement() override { return true; }
  uint32_t GetElementFlags() override { return 0; }
  int32_t GetElementVisibleRect(PixelRect* rect) override {
    *rect = PixelRect{};
    return 0;
  }
};

class ChangeCount : public UiControlListener {
 public:
  void OnChange(UiControl*, int32_t) override { ++changes; }
  int changes = 0;
};

std::u16string EditText(FileUploadWidget* field) { return field->GetEdit()->Text(); }

std::vector<std::u16string> Extensions(const AcceptEntry* entry) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < entry->extensions.GetCount(); ++i) out.push_back(entry->extensions.Get(i)->CStr());
  return out;
}

class FileUploadWidgetTest : public WidgetFixture {
 protected:
  void SetUp() override {
    // The widget fixture's core, with a language file for the button texts.
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &language_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    const char texts[] = "[Translation]\n2511172534=\"One file\"\n1730601711=\"Several files\"\n";
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts, sizeof texts - 1), STATUS_OK);
    ASSERT_EQ(FileUploadWidget::Create(&field_), STATUS_OK);
    field_->SetUploadHost(&host_);
    field_->SetBinding(&binding_);
    field_->SetListener(&log_, true);
  }
  void TearDown() override {
    field_.reset();
    // Whatever the host still holds is answered, as a real host would.
    while (!host_.pending.empty()) host_.Answer({});
    WidgetFixture::TearDown();
  }
  void Click() { field_->GetButton()->Click(false); }
  LanguageModule language_;
  Own<FileUploadWidget> field_;
  HostDouble host_;
  Binding binding_;
  ChangeCount log_;
};

TEST_F(FileUploadWidgetTest, TheAcceptValueBecomesSortedExtensionsPerItem) {
  struct Case {
    const char16_t* accept;
    std::vector<std::vector<std::u16string>> entries;
  } cases[] = {
      {u"image/*", {{u"bmp", u"gif", u"jpe", u"jpeg", u"jpg", u"png"}}},
      {u"*", {{}}},
      {u"image/png, image/gif", {{u"png"}, {}}},  // the second item begins with a space
      {u"text/html", {{u"htm", u"html", u"sht"}}},
      {u"", {{}}},
      {u"video/*,,text/plain", {{}, {}, {u"txt"}}},
  };
  for (const Case& c : cases) {
    host_.accept = c.accept;
    Click();
    ASSERT_FALSE(host_.pending.empty());
    FileChooseRequest* request = host_.pending.back();
    size_t i = 0;
    for (; i < c.entries.size(); ++i) {
      const AcceptEntry* entry = request->GetAcceptEntry(static_cast<int32_t>(i));
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(Extensions(entry), c.entries[i]);
    }
    EXPECT_EQ(request->GetAcceptEntry(static_cast<int32_t>(i)), nullptr);
    host_.Answer({});
  }
  // No accept value at all: no entries.
  host_.accept = nullptr;
  Click();
  EXPECT_EQ(host_.pending.back()->GetAcceptEntry(0), nullptr);
}

TEST_F(FileUploadWidgetTest, ChosenPathsAreQuotedAndJoinedByTheFileCount) {
  Click();
  host_.Answer({u"C:\\a.txt", u"C:\\b.txt", u"C:\\c.txt"});
  EXPECT_EQ(EditText(field_.get()), u"\"C:\\c.txt\"");
  EXPECT_TRUE(field_->HoldsUserChoice());
  EXPECT_EQ(log_.changes, 1);
  field_->SetMaxFiles(2);
  Click();
  host_.Answer({u"x", u"", u"y", u"z"});
  EXPECT_EQ(EditText(field_.get()), u"\"C:\\c.txt\";\"x\";\"y\";\"z\"");
  // One path: trimmed and quoted, unless it carries a quote already.
  struct Case {
    const char16_t* path;
    const char16_t* shown;
  } cases[] = {{u"  C:\\one file.txt ", u"\"C:\\one file.txt\""}, {u"\"kept as it is", u"\"kept as it is"}, {u"   ", u""}};
  for (const Case& c : cases) {
    Click();
    host_.Answer({c.path});
    EXPECT_EQ(EditText(field_.get()), c.shown);
  }
  // Without a binding up the tree the path goes in as it is.
  field_->SetBinding(nullptr);
  field_->ApplyChosenFiles(std::vector<const uni_char*>{u" raw "}.data(), 1);
  EXPECT_EQ(EditText(field_.get()), u" raw ");
}

TEST_F(FileUploadWidgetTest, LateMissingAndEmptyAnswersDoNoHarm) {
  // A click while a request waits makes no second one.
  Click();
  Click();
  EXPECT_EQ(host_.asked, 1);
  // No files: nothing changes and no one is told, but the next click asks again.
  ASSERT_EQ(field_->SetText(u"page text"), STATUS_OK);
  log_.changes = 0;
  host_.Answer({});
  EXPECT_EQ(EditText(field_.get()), u"page text");
  EXPECT_EQ(log_.changes, 0);
  EXPECT_EQ(field_->GetPendingRequest(), nullptr);
  Click();
  EXPECT_EQ(host_.asked, 2);
  ASSERT_NE(host_.pending.back()->GetCurrentText(), nullptr);
  EXPECT_EQ(std::u16string(host_.pending.back()->GetCurrentText()), u"page text");
  EXPECT_EQ(host_.pending.back()->GetMaxFiles(), 1u);
  // The field goes while the host still holds the request: the late answer
  // only frees it.
  FileChooseRequest* late = host_.pending.back();
  field_.reset();
  EXPECT_EQ(late->GetOwner(), nullptr);
  EXPECT_EQ(late->GetCurrentText(), nullptr);
  EXPECT_EQ(late->GetMaxFiles(), 1u);
  host_.Answer({u"C:\\late.txt"});
  EXPECT_EQ(log_.changes, 0);
}

TEST_F(FileUploadWidgetTest, NoWindowOrNoBindingMakesNoRequest) {
  host_.has_window = false;
  Click();
  EXPECT_EQ(host_.asked, 0);
  host_.has_window = true;
  field_->SetBinding(nullptr);
  Click();
  EXPECT_EQ(host_.asked, 0);
}

TEST_F(FileUploadWidgetTest, OnlyTheUsersOwnNamesCountAsItsChoice) {
  ASSERT_EQ(field_->SetText(u"C:\\secret.txt"), STATUS_OK);
  EXPECT_FALSE(field_->HoldsUserChoice());
  InputCommand typed(154, 'x');
  field_->GetEdit()->SetCaretPosition(0);
  ASSERT_TRUE(field_->GetEdit()->HandleInputAction(&typed));
  EXPECT_TRUE(field_->HoldsUserChoice());
  ASSERT_EQ(field_->SetText(u"other"), STATUS_OK);
  EXPECT_FALSE(field_->HoldsUserChoice());
}

TEST_F(FileUploadWidgetTest, TheButtonTextFollowsOneOrSeveralFiles) {
  auto button_text = [&] {
    UniString text;
    EXPECT_EQ(field_->GetButton()->GetText(&text), STATUS_OK);
    return std::u16string(text.CStr() != nullptr ? text.CStr() : u"");
  };
  EXPECT_EQ(button_text(), u"One file");
  struct Step {
    uint32_t count;
    const char16_t* text;
  } steps[] = {{3, u"Several files"}, {2, u"marker"}, {1, u"One file"}, {0, u"marker"}, {5, u"Several files"}};
  for (const Step& s : steps) {
    ASSERT_EQ(field_->GetButton()->SetText(u"marker"), STATUS_OK);
    field_->SetMaxFiles(s.count);
    EXPECT_EQ(button_text(), s.text) << s.count;
  }
  // Following enabled: the children only while the host can choose files.
  host_.available = false;
  field_->SetFollowEnabled(true);
  EXPECT_TRUE(field_->IsEnabled());
  EXPECT_FALSE(field_->GetButton()->IsEnabled());
  host_.available = true;
  (void)field_->SetEnabled(true);
  EXPECT_TRUE(field_->GetButton()->IsEnabled());
}

TEST_F(FileUploadWidgetTest, MakingAndRequestingWithoutMemoryLeaveNothingHalfMade) {
  field_->SetListener(nullptr, true);
  const uint64_t made = SweepAllocationFailures([&] {
    Own<FileUploadWidget> field;
    const Status status = FileUploadWidget::Create(&field);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(field != nullptr, status == STATUS_OK);
  });
  EXPECT_GT(made, 0u);
  host_.accept = u"image/*,text/html";
  host_.pending.reserve(1000);
  const uint64_t asked = SweepAllocationFailures([&] {
    Click();
    if (field_->GetPendingRequest() != nullptr) {
      // The list is made when the host asks, or not at all.
      const AcceptEntry* first = host_.pending.back()->GetAcceptEntry(0);
      if (first != nullptr) {
        EXPECT_NE(host_.pending.back()->GetAcceptEntry(1), nullptr);
      }
      host_.Answer({});
    }
    EXPECT_EQ(field_->GetPendingRequest(), nullptr);
  });
  EXPECT_GT(asked, 0u);
}

}  // namespace
}  // namespace widgets_test
