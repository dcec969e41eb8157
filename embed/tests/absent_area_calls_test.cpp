// The calls into areas the program does not have yet (page scripts, plug-ins,
// user data, feeds), made on a real core with no stand-in for any of them:
// each gives its absent answer, changes nothing and tells the host only
// the messages its row sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "embed/druv_calls_api.h"
#include "embed/layers/druv_direct_calls.h"
#include "embed/lists/druv_hotlists.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

using AbsentAreaCallsTest = CoreWindowFixture;

TEST_F(AbsentAreaCallsTest, EachCallIntoAnAreaNotThereGivesItsAbsentAnswer) {
  void* instance = instance_.get();
  intptr_t word = 7;
  intptr_t second = 7;
  void* text = &word;
  void* other_text = &second;
  intptr_t job = 0;
  uni_char buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  intptr_t buffer_word = reinterpret_cast<intptr_t>(buffer);
  intptr_t saved_id = 7;
  intptr_t moved = 5;
  intptr_t mark = 7;
  host_calls_.clear();
  const struct {
    const char* row;
    int32_t answer;
    int32_t expected;
  } rows[] = {
      // Page scripts and their host events.
      {"80 script", DRUV_RunScript(window_, "document.title = 'x'"), 1},
      {"272 host event", DRUV_SendScriptEvent("name", "data"), 1},
      // Plug-ins: no plug-in host to keep the words.
      {"instance words", DRUV_SetInstanceWords(5, 6), -2},
      // The Kiva store.
      {"160", DRUV_AnswerSavePassword(instance, 1), 0},
      {"161", DRUV_ChooseLogin(instance, 0), 1},
      {"162", DRUV_CancelLoginChoice(instance), 1},
      {"163", DRUV_DeleteChosenLogin(instance, 0), 1},
      {"164", DRUV_FillForm(window_), 1},
      {"165", DRUV_GetLoginCount(instance, &word), 0},
      {"166", DRUV_GetLoginHost(instance, 0, &text), 1},
      {"167", DRUV_GetLoginUser(instance, 0, &text), 1},
      {"168", DRUV_DeleteLogin(instance, 0), 1},
      {"201", DRUV_GetStoredLogin(0, &text, &other_text, 1), 1},
      {"202", DRUV_SetStoredLogin("http://a.test/", "user", 1), 0},
      {"281", DRUV_GetSiteLogin(u"a.test", 0, &text, &other_text), 1},
      {"282", DRUV_SetSiteLogin(u"a.test", u"user", u"secret"), 1},
      {"283", DRUV_RemoveSiteLogin(u"a.test", u"user"), 0},
      // The global history and transfers.
      {"199", DRUV_GetCompletions(u"http://a", &word, &second, 5), -2},
      {"289", DRUV_RequestCompletions(u"http://a", nullptr), 0},
      {"124", DRUV_SaveUrlToFile("http://a.test/", "a.html", &job, 0), 1},
      // Feeds.
      {"169", DRUV_SubscribeFeed("http://a.test/feed"), 1},
      {"170", DRUV_UnsubscribeFeed("http://a.test/feed"), 1},
      {"171", DRUV_DeclineFeed(), 1},
      // Bookmarks and saved pages: "no list".
      {"217", DRUV_GetBookmarksRoot(), 0},
      {"218", DRUV_NextBookmark(), 0},
      {"219", DRUV_GetBookmarkParent(3), 0},
      {"220", DRUV_FindBookmarkByName(u"News"), 0},
      {"221", DRUV_FindBookmarkByUrl(u"http://a/"), 0},
      {"222", DRUV_FindBookmark(u"a", 1), 0},
      {"223", DRUV_GetBookmarkChildren(1, nullptr, &word), 0},
      {"228", DRUV_GetBookmarkPath(2, &buffer_word, 16), 0},
      {"229", DRUV_GetBookmarkCreated(3), 0},
      {"230", DRUV_GetBookmarkExtra(3), 0},
      {"231", DRUV_GetBookmarkType(3), -1},
      {"232", DRUV_SetBookmark(3, u"n", u"u", u"s", u"d"), 0},
      {"233", DRUV_ClearBookmarks(), 0},
      {"234", DRUV_DeleteBookmark(3), 0},
      {"235", DRUV_MoveBookmark(&moved, 1, 0), 0},
      {"236", DRUV_AddBookmark(&mark, 0, 0, 0, u"Blog", u"http://b/", nullptr, nullptr), 0},
      {"238", DRUV_SaveBookmarks(), 0},
      {"239", DRUV_GetSvpRoot(), 0},
      {"240", DRUV_NextSvpItem(), 0},
      {"241", DRUV_GetSvpItemParent(5), 0},
      {"244", DRUV_FindSvpItem(u"Kept", 0), 0},
      {"250", DRUV_GetSvpItemPath(1, buffer, 16), 0},
      {"251", DRUV_GetSvpItemExtra(5), 0},
      {"253", DRUV_GetSvpItemType(5), 0},
      {"254", DRUV_IsSvpItemInside(5, 1), 0},
      {"255", DRUV_SetSvpItem(5, u"n", u"u", u"s", u"d"), 0},
      {"256", DRUV_ClearSvp(), 0},
      {"257", DRUV_DeleteSvpItem(5), 0},
      {"259", DRUV_AddSvpItem(&saved_id, 0, 0, 0, u"P", u"http://p/", u"p.htm", nullptr), 0},
      {"260", DRUV_SaveSvp(), 0},
      {"inside", DRUV_IsBookmarkInside(3, 1), 0},
  };
  for (const auto& row : rows) EXPECT_EQ(row.answer, row.expected) << row.row;
  // No copy was made for the host to free, and nothing else written back.
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(other_text, nullptr);
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(job, 0);
  EXPECT_EQ(mark, 7);
  EXPECT_EQ(saved_id, 7);
  const struct {
    const char* row;
    const uni_char* text;
  } texts[] = {
      {"224", DRUV_GetBookmarkUrl(3)},       {"225", DRUV_GetBookmarkTitle(3)},
      {"246", DRUV_GetSvpItemUrl(5)},        {"247", DRUV_GetSvpItemTitle(5)},
      {"226", DRUV_GetBookmarkShortName(3)}, {"227", DRUV_GetBookmarkDescription(3)},
      {"248", DRUV_GetSvpItemShortName(5)},  {"249", DRUV_GetSvpItemDescription(5)},
  };
  // URL and title read as empty, the others as none.
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(texts[i].text, nullptr) << texts[i].row;
    EXPECT_EQ(texts[i].text[0], 0) << texts[i].row;
  }
  for (int i = 4; i < 8; ++i) EXPECT_EQ(texts[i].text, nullptr) << texts[i].row;
  // None of these told the host anything; the list calls tell it of
  // nothing loaded and nothing exported.
  EXPECT_TRUE(host_calls_.empty());
  EXPECT_EQ(DRUV_LoadBookmarks(), 0);
  EXPECT_EQ(DRUV_ExportBookmarks(1), 0);
  ASSERT_EQ(host_calls_.size(), 2u);
  EXPECT_EQ(host_calls_[0].code, 75);
  EXPECT_EQ(host_calls_[1].code, 76);
  for (const HostCall& told : host_calls_) {
    EXPECT_EQ(told.window, nullptr);
    EXPECT_EQ(told.first_words[0], 0) << "count";
    EXPECT_EQ(told.first_words[1], 0) << "array";
  }
}

}  // namespace
