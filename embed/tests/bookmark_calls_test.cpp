// The bookmark and saved-page rows built so far, and the front end's
// direct bookmark question, over two item trees of a double for the
// user-data area and with no lists at all.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "embed/druv_calls_api.h"
#include "embed/lists/druv_hotlists.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

// Items by id: (parent, kind).
class TreeDouble final : public DruvHotlist {
 public:
  explicit TreeDouble(std::map<int32_t, std::pair<int32_t, int32_t>> items)
      : items_(std::move(items)) {}
  int32_t RootId() override { return 1; }
  int32_t ParentOf(int32_t id) override {
    auto found = items_.find(id);
    return found == items_.end() ? 0 : found->second.first;
  }
  int32_t KindOf(int32_t id) override {
    auto found = items_.find(id);
    return found == items_.end() ? -1 : found->second.second;
  }

 private:
  std::map<int32_t, std::pair<int32_t, int32_t>> items_;
};

constexpr int32_t F = DruvHotlist::FOLDER;
constexpr int32_t E = DruvHotlist::ENTRY;

class ListsDouble final : public DruvHotlists {
 public:
  DruvHotlist* Bookmarks() override { return &bookmarks; }
  DruvHotlist* SavedPages() override { return &saved; }
  // 1 root, 2 a folder in it, 3 an entry in 2, 4 an entry in the root;
  // 10 and 11 each other's parent, as a broken file could make them.
  TreeDouble bookmarks{
      {{1, {0, F}}, {2, {1, F}}, {3, {2, E}}, {4, {1, E}}, {10, {11, F}}, {11, {10, F}}}};
  TreeDouble saved{{{1, {0, F}}, {5, {1, E}}}};
};

class BookmarkCallsTest : public CoreWindowFixture {
 protected:
  void TearDown() override {
    DruvHotlists::Install(nullptr);
    CoreWindowFixture::TearDown();
  }
};

TEST_F(BookmarkCallsTest, WithoutListsEveryRowGivesItsNoListAnswer) {
  EXPECT_EQ(DRUV_GetBookmarksRoot(), 0);
  EXPECT_EQ(DRUV_GetSvpRoot(), 0);
  EXPECT_EQ(DRUV_GetBookmarkParent(3), 0);
  EXPECT_EQ(DRUV_GetSvpItemParent(5), 0);
  EXPECT_EQ(DRUV_GetBookmarkType(3), -1);
  EXPECT_EQ(DRUV_GetSvpItemType(5), 0);
  EXPECT_EQ(DRUV_IsSvpItemInside(5, 1), 0);
  EXPECT_EQ(DRUV_IsBookmarkInside(3, 1), 0);
  const struct {
    const char* row;
    int32_t answer;
  } rows[] = {
      {"218", DRUV_NextBookmark()},
      {"220", DRUV_FindBookmarkByName(u"News")},
      {"221", DRUV_FindBookmarkByUrl(u"http://a/")},
      {"222", DRUV_FindBookmark(u"a", 1)},
      {"224", DRUV_GetBookmarkUrl(3)},
      {"225", DRUV_GetBookmarkTitle(3)},
      {"226", DRUV_GetBookmarkShortName(3)},
      {"227", DRUV_GetBookmarkDescription(3)},
      {"229", DRUV_GetBookmarkCreated(3)},
      {"230", DRUV_GetBookmarkExtra(3)},
      {"232", DRUV_SetBookmark(3, u"n", u"u", u"s", u"d")},
      {"233", DRUV_ClearBookmarks()},
      {"234", DRUV_DeleteBookmark(3)},
      {"238", DRUV_SaveBookmarks()},
      {"240", DRUV_NextSvpItem()},
      {"242", DRUV_FindSvpItemByName(u"x")},
      {"246", DRUV_GetSvpItemUrl(5)},
      {"252", DRUV_GetSvpItemCreated(5)},
      {"256", DRUV_ClearSvp()},
      {"257", DRUV_DeleteSvpItem(5)},
      {"258", DRUV_MoveSvpItem(5, 1, 0)},
      {"260", DRUV_SaveSvp()},
  };
  for (const auto& r : rows) EXPECT_EQ(r.answer, 0) << r.row;
  intptr_t array[2] = {7, 7};
  intptr_t count = 9;
  EXPECT_EQ(DRUV_GetBookmarkChildren(1, array, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(array[0], 7);
  count = 9;
  EXPECT_EQ(DRUV_GetSvpItemChildren(1, array, &count), 0);
  EXPECT_EQ(count, 0);
  intptr_t path = 0;
  EXPECT_EQ(DRUV_GetBookmarkPath(2, &path, 64), 0);
  // The host hears of no bookmarks loaded and none exported.
  host_calls_.clear();
  EXPECT_EQ(DRUV_LoadBookmarks(), 0);
  EXPECT_EQ(DRUV_ExportBookmarks(1), 0);
  ASSERT_EQ(host_calls_.size(), 2u);
  EXPECT_EQ(host_calls_[0].code, 75);
  EXPECT_EQ(host_calls_[1].code, 76);
  for (const HostCall& told : host_calls_) {
    EXPECT_EQ(told.window, nullptr);
    EXPECT_EQ(told.first_words[0], 0);
    EXPECT_EQ(told.first_words[1], 0);
  }
}

TEST_F(BookmarkCallsTest, AFolderIsInsideWhenItIsAnAncestorOfTheItem) {
  ListsDouble lists;
  DruvHotlists::Install(&lists);
  struct Case {
    intptr_t id, folder;
    int32_t inside;
  };
  const Case cases[] = {
      {3, 2, 1},
      {3, 1, 1},
      {4, 1, 1},
      {2, 3, 0},  // an entry holds nothing
      {3, 3, 0},  // nothing is inside itself
      {4, 2, 0},
      {1, 1, 0},
      {99, 1, 0},
      {0, 1, 0},
      {3, 0, 0},
      {-3, 2, 0},
      {intptr_t{INT32_MAX} + 3, 2, 0},
      {10, 5, 0},  // a loop ends the walk
      {10, 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " in " << c.folder);
    EXPECT_EQ(DRUV_IsBookmarkInside(c.id, c.folder), c.inside);
  }
  // The saved pages are a list of their own.
  EXPECT_EQ(DRUV_IsSvpItemInside(5, 1), 1);
  EXPECT_EQ(DRUV_IsSvpItemInside(3, 2), 0);
}

TEST_F(BookmarkCallsTest, RootsParentsAndKindsComeFromEachList) {
  ListsDouble lists;
  DruvHotlists::Install(&lists);
  EXPECT_EQ(DRUV_GetBookmarksRoot(), 1);
  EXPECT_EQ(DRUV_GetSvpRoot(), 1);
  struct Case {
    intptr_t id;
    int32_t parent, kind, saved_parent, saved_kind;
  };
  const Case cases[] = {
      {1, 0, F, 0, F}, {3, 2, E, 0, 0}, {5, 0, -1, 1, E}, {0, 0, -1, 0, 0}, {-1, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(DRUV_GetBookmarkParent(c.id), c.parent);
    EXPECT_EQ(DRUV_GetBookmarkType(c.id), c.kind);
    EXPECT_EQ(DRUV_GetSvpItemParent(c.id), c.saved_parent);
    EXPECT_EQ(DRUV_GetSvpItemType(c.id), c.saved_kind);
  }
}

}  // namespace
