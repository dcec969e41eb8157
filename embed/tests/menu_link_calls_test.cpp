// The link menu's URL, the clipboard, the cache and host functions run on
// the core thread, through their DRUV_ functions in direct mode over a real
// core (core_window_fixture.h). The platform's clipboard asks the host with
// message 42; a recording environment answers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/byte_string.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/prefs/folder_table.h"
#include "embed/druv_calls_api.h"
#include "embed/tests/core_window_fixture.h"
#include "platforms/winmob/port/port_environment.h"

namespace {

using namespace druv_test;

// Stands in for the host: it keeps a copy of each clipboard text, since the pointer in the first
// word belongs to the caller, and returns the answer a test has chosen, 0 for success.
class ClipboardHost final : public PortEnvironment {
 public:
  int32_t SendHostMessage(int32_t code, intptr_t* words, int count) override {
    // Another message, or one without words, gets -1 before words[0] is read, so only clipboard
    // texts are recorded.
    if (code != HOST_MESSAGE_CLIPBOARD_SET_TEXT || count < 1) return -1;
    texts.emplace_back(reinterpret_cast<const char*>(words[0]));
    return answer;
  }
  std::vector<std::string> texts;
  int32_t answer = 0;
};

class MenuLinkCallsTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    SetPortEnvironment(&clipboard_);
  }
  void TearDown() override {
    // The menu link is dropped while the window list still exists, and the port's pointer to
    // clipboard_ is taken back before the base fixture closes the core. Without a list there is no
    // link to clear.
    if (BrowserWindowList* windows = BrowserWindowList::Current())
      windows->SetMenuLink(nullptr, UrlHandle());
    SetPortEnvironment(nullptr);
    CoreWindowFixture::TearDown();
  }

  ClipboardHost clipboard_;
};

TEST_F(MenuLinkCallsTest, TheMenuLinksNameIsCutToTheBufferAndCopiedToTheClipboard) {
  // Filled with "x" so the empty string below proves that the call writes a terminator even when
  // it answers 1 for no link.
  char buffer[64] = "x";
  void* instance = instance_.get();
  EXPECT_EQ(DRUV_GetMenuLinkUrl(instance, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(DRUV_CopyMenuLinkUrl(instance), 1);
  EXPECT_TRUE(clipboard_.texts.empty());

  BrowserWindowList::Current()->SetMenuLink(Browser(window_),
                                            Url("http://pages.test/a/b.html#part"));
  // The record's name: the fragment is the link's own.
  ASSERT_EQ(DRUV_GetMenuLinkUrl(instance, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "http://pages.test/a/b.html");
  char small[8];
  ASSERT_EQ(DRUV_GetMenuLinkUrl(instance, small, sizeof small), 0);
  EXPECT_STREQ(small, "http://");
  char one[1] = {'x'};
  ASSERT_EQ(DRUV_GetMenuLinkUrl(instance, one, 1), 0);
  EXPECT_EQ(one[0], 0);
  int stranger = 0;
  // Each row breaks one precondition: a foreign or null instance, a null buffer, a size below 1.
  // All answer -3, unlike the 1 of a missing link.
  const struct {
    void* instance;
    char* buffer;
    intptr_t size;
  } refusals[] = {{&stranger, buffer, 64},
                  {nullptr, buffer, 64},
                  {instance, nullptr, 64},
                  {instance, buffer, 0},
                  {instance, buffer, -1}};
  for (const auto& r : refusals) {
    EXPECT_EQ(DRUV_GetMenuLinkUrl(r.instance, r.buffer, r.size), -3) << r.size;
  }

  EXPECT_EQ(DRUV_CopyMenuLinkUrl(instance), 0);
  EXPECT_EQ(clipboard_.texts, std::vector<std::string>{"http://pages.test/a/b.html"});
  // The host's clipboard refusing is a failure, not out of memory.
  clipboard_.answer = 1;
  EXPECT_EQ(DRUV_CopyMenuLinkUrl(instance), 1);
  EXPECT_EQ(DRUV_CopyMenuLinkUrl(&stranger), -3);
  EXPECT_EQ(DRUV_CopyMenuLinkUrl(nullptr), -3);
}

TEST_F(MenuLinkCallsTest, AHostFunctionRunsWithItsDataWordAndTexts) {
  struct Seen {
    void* data = nullptr;
    intptr_t word = 0;
    std::string a, b;
    int calls = 0;
  };
  // A lambda converts to a plain function pointer only without captures, so its record must be
  // static; it is reset because a static outlives a repeated run of the test.
  static Seen seen;
  seen = Seen();
  auto function = [](void* data, intptr_t word, const char* a, const char* b) {
    ++seen.calls;
    seen.data = data;
    seen.word = word;
    seen.a = a ? a : "<none>";
    seen.b = b ? b : "<none>";
  };
  void (*pointer)(void*, intptr_t, const char*, const char*) = function;
  int data = 0;
  EXPECT_EQ(DRUV_CallOnCoreThread(reinterpret_cast<void*>(pointer), &data, 7, "A\xC3\xA9", nullptr),
            0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.data, &data);
  EXPECT_EQ(seen.word, 7);
  EXPECT_EQ(seen.a, "A\xC3\xA9");
  EXPECT_EQ(seen.b, "<none>");
  // A null function is accepted and answers 0 with nothing run: the count stays at 1.
  EXPECT_EQ(DRUV_CallOnCoreThread(nullptr, &data, 1, "x", "y"), 0);
  EXPECT_EQ(seen.calls, 1);
}

TEST_F(MenuLinkCallsTest, TheCacheIsClearedOnlyForTheInstance) {
  int stranger = 0;
  EXPECT_EQ(DRUV_ClearCache(&stranger), 1);
  EXPECT_EQ(DRUV_ClearCache(nullptr), 1);
  EXPECT_EQ(DRUV_ClearCache(instance_.get()), 0);
}

TEST_F(MenuLinkCallsTest, WithoutASelectionOrAnActionNothingIsCopiedOrActivated) {
  int stranger = 0;
  // Both calls answer 0, for a real window and a foreign address alike, so only the empty
  // clipboard list shows that nothing was copied.
  EXPECT_EQ(DRUV_CopySelection(window_), 0);
  EXPECT_EQ(DRUV_CopySelection(&stranger), 0);
  EXPECT_TRUE(clipboard_.texts.empty());
  EXPECT_EQ(DRUV_InvokeWindowAction(&stranger), -2);
  EXPECT_EQ(DRUV_InvokeWindowAction(nullptr), -2);
  // No input router, or nothing focused that activates: not handled.
  EXPECT_EQ(DRUV_InvokeWindowAction(window_), 1);
}

TEST_F(MenuLinkCallsTest, FolderPathsAreTheSaveAndTemporaryFoldersInUtf8) {
  const struct {
    intptr_t kind;
    int32_t folder;
  } cases[] = {{0, FOLDER_SAVE}, {1, FOLDER_TEMP}};
  for (const auto& c : cases) {
    const char* text = nullptr;
    ASSERT_EQ(DRUV_GetFolderPath(instance_.get(), c.kind, &text), 0) << c.kind;
    ASSERT_NE(text, nullptr);
    ByteString expected;
    ASSERT_EQ(expected.SetUtf8(instance_->Folders().GetPath(c.folder)), STATUS_OK);
    EXPECT_STREQ(text, expected.CStr()) << c.kind;
  }
  // Starts non-null to show that an unknown kind clears the caller's pointer as well as answering
  // 1. A missing instance or out pointer is -3.
  const char* text = "untouched";
  EXPECT_EQ(DRUV_GetFolderPath(instance_.get(), 2, &text), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(DRUV_GetFolderPath(instance_.get(), -1, &text), 1);
  EXPECT_EQ(DRUV_GetFolderPath(nullptr, 0, &text), -3);
  EXPECT_EQ(DRUV_GetFolderPath(instance_.get(), 0, nullptr), -3);
}

}  // namespace
