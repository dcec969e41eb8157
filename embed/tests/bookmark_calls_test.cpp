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
