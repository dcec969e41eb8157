// The pages a window shows reach the user's global history with their
// titles, when one is installed; nginx serves the pages.
#include <gtest/gtest.h>

#include <string>

#include "core/pages/testing/recording_global_history.h"
#include "core/pages/testing/window_pages_fixture.h"

namespace {

std::string Page(const std::string& title) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><p>" + title +
         "</p></body></html>";
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class WindowGlobalHistoryTest : public WindowPagesFixture {
 protected:
  void TearDown() override {
    GlobalHistory::Install(nullptr);
    WindowPagesFixture::TearDown();
  }
  std::string Address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
};

TEST_F(WindowGlobalHistoryTest, AShownPageEntersTheHistoryWithItsTitleAndNoneKeepsNothing) {
  ASSERT_TRUE(
      Serve({{"a.html", Page("Alpha")}, {"b.html", Page("Beta")}, {"c.html", Page("Gamma")}}))
      << nginx_.Error();
  // Without a history the window records nothing and loads as before.
  Open("/c.html");
  EXPECT_EQ(Narrow(std::u16string(window_->GetTitle().CStr())), "Gamma");

  RecordingGlobalHistory history;
  GlobalHistory::Install(&history);
  Open("/a.html");
  ASSERT_FALSE(history.entries.empty());
  const RecordingGlobalHistory::Entry& alpha = history.entries.back();
  EXPECT_EQ(Narrow(alpha.url), Address("/a.html"));
  EXPECT_EQ(Narrow(alpha.title), "Alpha");
  EXPECT_GT(alpha.seconds, 0u);
  EXPECT_EQ(alpha.first, 1);
  EXPECT_EQ(alpha.second, -1);

  const size_t before = history.entries.size();
  Open("/b.html");
  ASSERT_GT(history.entries.size(), before);
  EXPECT_EQ(Narrow(history.entries.back().title), "Beta");
  for (const auto& entry : history.entries)
    EXPECT_EQ(Narrow(entry.url).find("/c.html"), std::string::npos)
        << "recorded while none was there";

  // A request that sent credentials stays out, and no password is kept.
  const size_t with_password = history.entries.size();
  Open("http://user:secret@127.0.0.1:" + std::to_string(port_) + "/a.html");
  for (const auto& entry : history.entries)
    EXPECT_EQ(Narrow(entry.url).find("secret"), std::string::npos) << Narrow(entry.url);
  EXPECT_EQ(history.entries.size(), with_password);

  // A window that keeps no history adds nothing.
  window_->ApplyWindowType(1);
  ASSERT_FALSE(window_->HasCapability(WINDOW_CAN_KEEP_HISTORY));
  const size_t kept = history.entries.size();
  Open("/c.html");
  EXPECT_EQ(history.entries.size(), kept);
  window_->ApplyWindowType(0);
  nginx_.Stop();
}

}  // namespace
