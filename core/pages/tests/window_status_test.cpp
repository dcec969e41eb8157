// The window's status line during a load: the loaders' progress kinds in
// the language file's texts, the waiting count, the text kept apart for
// scripts, and transfers starting and ending.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/pages/testing/recorded_window.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class WaitingConnections : public DeferredConnectionCounter {
 public:
  int32_t CountDeferred() override { return count; }
  int32_t count = 3;
};

class WindowStatusTest : public PagesFixture {
 protected:
  Status InstallMore() override {
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return g_core.InstallModule(BrowserWindowListModule::SLOT, &module_);
  }
  void SetUp() override {
    PagesFixture::SetUp();
    if (HasFatalFailure()) return;
    std::ifstream file(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng", std::ios::binary);
    const std::string texts((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    OpenRecordedWindow(&list_, &host_, &control_, &window_);
    if (HasFatalFailure()) return;
    window_->SetConnectionCounter(&connections_);
  }
  void TearDown() override {
    CloseRecordedWindow(list_, &host_);
    PagesFixture::TearDown();
  }
  std::vector<std::string> Statuses() {
    std::vector<std::string> out;
    for (const std::u16string& s : control_->statuses) out.push_back(Narrow(s));
    return out;
  }
  std::vector<std::string> Transfers() {
    std::vector<std::string> out;
    for (const std::string& e : control_->events)
      if (e.rfind("transfer", 0) == 0 || e.rfind("link", 0) == 0) out.push_back(e);
    return out;
  }

  LanguageModule language_;
  BrowserWindowListModule module_;
  BrowserWindowList* list_ = nullptr;
  std::unique_ptr<RecordingWindowHost> host_;
  RecordingWindowControl* control_ = nullptr;
  BrowserWindow* window_ = nullptr;
  WaitingConnections connections_;
};

TEST_F(WindowStatusTest, ProgressKindsShowTheirTextsOncePerChange) {
  window_->SetProgressStatus(1, u"example.test");
  window_->SetProgressStatus(1, nullptr);          // the same kind without a text
  window_->SetProgressStatus(1, u"example.test");  // the same line
  window_->SetProgressStatus(4, u"example.test");
  window_->SetProgressStatus(3, u"%1 %2 100%");  // a loader's text is no format
  EXPECT_EQ(Statuses(),
            (std::vector<std::string>{"Looking up example.test",
                                      "Waiting for example.test (3 connections waiting)",
                                      "Connecting to %1 %2 100%"}));
  const std::u16string long_text(300, u'x');
  window_->SetProgressStatus(8, long_text.c_str());
  EXPECT_EQ(window_->GetProgressStatus().Length(), 200);
}

TEST_F(WindowStatusTest, TransfersStartAndEndOnceAndKindZeroClearsTheLine) {
  window_->SetProgressStatus(11, u"page.html");
  window_->SetProgressStatus(11, u"image.png");
  window_->SetProgressStatus(12, nullptr);
  window_->SetProgressStatus(12, nullptr);
  window_->SetProgressStatus(0, nullptr);
  EXPECT_EQ(Transfers(), (std::vector<std::string>{"transfer started", "link text cleared",
                                                   "transfer ended", "link text cleared"}));
  EXPECT_TRUE(window_->GetProgressStatus().IsEmpty());
}

TEST_F(WindowStatusTest, TheScriptsTextIsKeptApartFromTheLine) {
  window_->SetProgressStatus(9, u"page.html");
  window_->SetProgressStatus(14, nullptr);
  EXPECT_TRUE(window_->GetProgressStatus().IsEmpty());
  // While it holds its text the line stays as it is.
  window_->SetProgressStatus(14, nullptr);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"Loading page.html", ""}));
}

}  // namespace
