// The bookmark and saved-page rows built so far, and the front end's
// direct bookmark question, over two item trees of a double for the
// user-data area and with no lists at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "embed/druv_calls_api.h"
#include "embed/lists/druv_hotlists.h"
#include "embed/tests/core_window_fixture.h"
#include "embed/tests/tree_hotlist.h"

namespace {

using namespace druv_test;

constexpr int32_t F = DruvHotlist::FOLDER;
constexpr int32_t E = DruvHotlist::ENTRY;

// The two trees share id 1 but otherwise differ: 2, 3 and 4 are only bookmarks and 5 is only a
// saved page. A call that asked the wrong list would give a wrong answer for these ids, and
// several tests below rest on that.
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
  // The lists go first, so that the getters in the loop answer without them, and the fixture's own
  // teardown runs last, after the copies are gone. Id 0 names no item.
  void TearDown() override {
    DruvHotlists::Install(nullptr);
    // An answer without lists lets this thread's copies go.
    for (auto getter : {DRUV_GetBookmarkUrl, DRUV_GetBookmarkTitle, DRUV_GetBookmarkShortName,
                        DRUV_GetBookmarkDescription, DRUV_GetSvpItemUrl, DRUV_GetSvpItemTitle,
                        DRUV_GetSvpItemShortName, DRUV_GetSvpItemDescription})
      getter(0);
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
      {"229", DRUV_GetBookmarkCreated(3)},
      {"230", DRUV_GetBookmarkExtra(3)},
      {"232", DRUV_SetBookmark(3, u"n", u"u", u"s", u"d")},
      {"233", DRUV_ClearBookmarks()},
      {"234", DRUV_DeleteBookmark(3)},
      {"238", DRUV_SaveBookmarks()},
      {"240", DRUV_NextSvpItem()},
      {"242", DRUV_FindSvpItemByName(u"x")},
      {"252", DRUV_GetSvpItemCreated(5)},
      {"256", DRUV_ClearSvp()},
      {"257", DRUV_DeleteSvpItem(5)},
      {"258", DRUV_MoveSvpItem(5, 1, 0)},
      {"260", DRUV_SaveSvp()},
  };
  for (const auto& r : rows) EXPECT_EQ(r.answer, 0) << r.row;
  // The sevens and nines are marks: the count must be overwritten with 0 even though the call
  // fails, while the array must be left alone.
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

// Puts quotes round a text but not round null, so an empty text shows as two quotes and cannot be
// mistaken for a missing one. Each 16-bit unit is cut to a char, which keeps ASCII intact; texts
// beyond ASCII would not compare faithfully.
std::string Shown(const uni_char* text) {
  return text ? "\"" + std::string(text, text + std::char_traits<uni_char>::length(text)) + "\""
              : "null";
}

TEST_F(BookmarkCallsTest, ItemTextsAreCopiesTheCallerKeepsUntilItAsksAgain) {
  // Without lists: the URL and the title are empty, the others none.
  EXPECT_EQ(Shown(DRUV_GetBookmarkUrl(3)), "\"\"");
  EXPECT_EQ(Shown(DRUV_GetBookmarkTitle(3)), "\"\"");
  EXPECT_EQ(Shown(DRUV_GetBookmarkShortName(3)), "null");
  EXPECT_EQ(Shown(DRUV_GetSvpItemDescription(5)), "null");
  ListsDouble lists;
  DruvHotlists::Install(&lists);
  lists.bookmarks.Name(2, u"News");
  lists.bookmarks.Entry(3, u"Daily", u"http://daily.test/", u"dly");
  // Only the description is given. The three nulls leave name, URL and short name as Entry set
  // them, which the row for id 3 below confirms with all four texts.
  const uni_char* const description[DruvHotlist::TEXT_COUNT] = {nullptr, nullptr, nullptr,
                                                                u"every morning"};
  ASSERT_EQ(lists.bookmarks.SetTexts(3, description), STATUS_OK);
  lists.bookmarks.Entry(4, u"Bare", u"http://bare.test/");
  lists.saved.Entry(5, u"Kept", u"http://kept.test/", u"\\Saved\\kept.htm");
  // Ids 99 and 0 name nothing, and the last is 2147483650, too large for a signed 32-bit id: it
  // must count as unknown and not be cut to some other number. An item not found gets the same
  // answers as no lists at all.
  const struct {
    intptr_t id;
    const char *url, *title, *short_name, *description;
  } bookmarks[] = {
      {3, "\"http://daily.test/\"", "\"Daily\"", "\"dly\"", "\"every morning\""},
      {4, "\"http://bare.test/\"", "\"Bare\"", "\"\"", "\"\""},  // an entry has all four
      {2, "\"\"", "\"News\"", "null", "null"},                   // a folder has a name only
      {99, "\"\"", "\"\"", "null", "null"},
      {0, "\"\"", "\"\"", "null", "null"},
      {intptr_t{INT32_MAX} + 3, "\"\"", "\"\"", "null", "null"},
  };
  for (const auto& c : bookmarks) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Shown(DRUV_GetBookmarkUrl(c.id)), c.url);
    EXPECT_EQ(Shown(DRUV_GetBookmarkTitle(c.id)), c.title);
    EXPECT_EQ(Shown(DRUV_GetBookmarkShortName(c.id)), c.short_name);
    EXPECT_EQ(Shown(DRUV_GetBookmarkDescription(c.id)), c.description);
  }
  // The saved pages answer from their own list; the short name is the file.
  EXPECT_EQ(Shown(DRUV_GetSvpItemUrl(5)), "\"http://kept.test/\"");
  EXPECT_EQ(Shown(DRUV_GetSvpItemTitle(5)), "\"Kept\"");
  EXPECT_EQ(Shown(DRUV_GetSvpItemShortName(5)), "\"\\Saved\\kept.htm\"");
  EXPECT_EQ(Shown(DRUV_GetSvpItemUrl(3)), "\"\"");
  // Each getter keeps its own copy: another getter, a change to the item or
  // the item's end leaves it; only the same getter asked again replaces it.
  const uni_char* url = DRUV_GetBookmarkUrl(3);
  const uni_char* title = DRUV_GetBookmarkTitle(3);
  const uni_char* kept = DRUV_GetSvpItemUrl(5);
  lists.bookmarks.Entry(3, u"Renamed", u"http://renamed.test/");
  lists.bookmarks.Delete(3);
  EXPECT_EQ(Shown(url), "\"http://daily.test/\"");
  EXPECT_EQ(Shown(title), "\"Daily\"");
  EXPECT_EQ(Shown(kept), "\"http://kept.test/\"");
  // This replaces the copy behind url, so url must not be read after it. Item 3 is gone, hence the
  // empty text.
  EXPECT_EQ(Shown(DRUV_GetBookmarkUrl(3)), "\"\"");
}

TEST_F(BookmarkCallsTest, AFolderIsInsideWhenItIsAnAncestorOfTheItem) {
  ListsDouble lists;
  DruvHotlists::Install(&lists);
  struct Case {
    intptr_t id, folder;
    int32_t inside;
  };
  // The expected answers follow from climbing parent by parent: 3 goes to 2 and then 1, so it is
  // inside both. The root's parent is 0, yet 0 is no folder, so 3 in 0 fails. From 10 the climb
  // goes 11, 10, 11 and so on; it must end with 0 when asked for 5, while 11 is met at the first
  // step.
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
  // The root has parent 0, the answer an unknown id gives too. For the kind, the lists differ on
  // an unknown id: the bookmarks say -1, the saved pages 0. Id 5 shows both sides, unknown among
  // the bookmarks and an entry in folder 1 among the saved pages.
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

// 1 root: 2 "News" (3 "Daily" http://daily.test/, 6 "Local"), 4 "Search"
// http://Search.test/Find; saved pages: 1 root, 5 a page.
class BookmarkRowsTest : public BookmarkCallsTest {
 protected:
  void SetUp() override {
    BookmarkCallsTest::SetUp();
    // A fatal assertion leaves only the function it stands in, so a failed base setup has to be
    // asked for here, before the lists are installed.
    if (HasFatalFailure()) return;
    DruvHotlists::Install(&lists_);
    TreeDouble& marks = lists_.bookmarks;
    marks.Name(1, u"Bookmarks");
    marks.Name(2, u"News");
    marks.Entry(3, u"Daily", u"http://daily.test/");
    marks.Entry(4, u"Search", u"http://Search.test/Find");
    int32_t local = 0;
    const uni_char* const texts[DruvHotlist::TEXT_COUNT] = {u"Local", nullptr, nullptr, nullptr};
    ASSERT_TRUE(marks.Add(2, F, texts, &local).IsOk());
    // The new folder gets 12, one past the highest id in the tree literal, 11. Later tests name it
    // by that number, so a change in the numbering stops them here and not in some unrelated
    // check.
    ASSERT_EQ(local, 12);
  }
  // As a member it outlives the test body and is destroyed only after TearDown has uninstalled it.
  ListsDouble lists_;
};

TEST_F(BookmarkRowsTest, TheWalkVisitsTheRootThenEveryItemOnceInPreOrder) {
  std::vector<int32_t> walked;
  // The walk keeps its place between calls and answers 0 at its end. The bound of 20 lets the test
  // fail rather than hang if the walk never ended.
  for (int i = 0; i < 20; ++i) {
    const int32_t id = DRUV_NextBookmark();
    if (id == 0) break;
    walked.push_back(id);
  }
  // The loop 10 and 11 hangs under no folder of the root.
  EXPECT_EQ(walked, (std::vector<int32_t>{1, 2, 3, 12, 4}));
  // Bookmarks start again; saved pages stay at their end.
  EXPECT_EQ(DRUV_NextBookmark(), 1);
  EXPECT_EQ(DRUV_NextSvpItem(), 1);
  EXPECT_EQ(DRUV_NextSvpItem(), 5);
  EXPECT_EQ(DRUV_NextSvpItem(), 0);
  EXPECT_EQ(DRUV_NextSvpItem(), 0);
}

TEST_F(BookmarkRowsTest, FindComparesWholeNamesOrEntryUrlsInAnyCase) {
  struct Case {
    const uni_char* text;
    intptr_t mode;
    int32_t found;
  };
  // Mode 1 compares an entry by its URL and a folder by its name; the other modes compare names
  // only. The whole text must match, apart from case, and an empty or null text finds nothing. In
  // the row with mode 12, the number is the id of the folder Local, which does not hold News, so
  // the answer 2 shows that the search is not narrowed to that folder.
  const Case cases[] = {
      {u"news", 0, 2},
      {u"DAILY", 0, 3},
      {u"Dail", 0, 0},  // no prefix
      {u"http://search.test/find", 1, 4},
      {u"http://search.test/", 1, 0},
      {u"News", 1, 2},  // a folder is found by its name in mode 1 too
      // Any mode but 1 compares names, a folder id given as one too.
      {u"news", 12, 2},
      {u"http://daily.test/", 2, 0},
      {u"daily", -1, 3},
      {u"http://daily.test/", 0, 0},
      {u"", 0, 0},
      {nullptr, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text))
                        : "null");
    EXPECT_EQ(DRUV_FindBookmark(c.text, c.mode), c.found);
  }
  EXPECT_EQ(DRUV_FindBookmarkByName(u"local"), 12);
  EXPECT_EQ(DRUV_FindBookmarkByUrl(u"HTTP://DAILY.TEST/"), 3);
}

TEST_F(BookmarkRowsTest, ChildrenArePairedCountFirstAndPathsJoinFolderNames) {
  intptr_t count = -1;
  // A null array asks for the count alone, so a host can size its array before a second call.
  EXPECT_EQ(DRUV_GetBookmarkChildren(2, nullptr, &count), 1);
  EXPECT_EQ(count, 2);
  // The host's word holds where its array lies.
  intptr_t array[4] = {-1, -1, -1, -1};
  intptr_t where = reinterpret_cast<intptr_t>(array);
  EXPECT_EQ(DRUV_GetBookmarkChildren(2, &where, &count), 1);
  // Three words are compared for two children: the third must still be -1, since nothing may be
  // written behind the last id.
  EXPECT_EQ((std::vector<intptr_t>(array, array + 3)), (std::vector<intptr_t>{3, 12, -1}));
  EXPECT_EQ(DRUV_GetBookmarkChildren(3, &where, &count), 0) << "an entry";
  EXPECT_EQ(count, 0);
  intptr_t saved[2] = {};
  intptr_t saved_count = 0;
  // Unlike the bookmark call, this one takes the array itself and not a word holding its address.
  EXPECT_EQ(DRUV_GetSvpItemChildren(1, saved, &saved_count), 1);
  EXPECT_EQ(saved_count, 1);
  EXPECT_EQ(saved[0], 5);

  struct Case {
    intptr_t id, size;
    std::u16string path;
    int32_t length;
  };
  // A path joins the folder names below the root, whose own name is left out: News, a slash and
  // Local make 4 + 1 + 5 = 10, and the root alone is a slash. The size counts the terminator, so
  // room for 5 leaves 4 characters. An entry, an unknown id and no room give 0.
  const Case cases[] = {
      {12, 64, u"News/Local", 10},
      {2, 64, u"News", 4},
      {1, 64, u"/", 1},
      {12, 5, u"News", 4},  // cut to the room and terminated
      {3, 64, u"", 0},
      {99, 64, u"", 0},
      {12, 0, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    uni_char buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    intptr_t word = reinterpret_cast<intptr_t>(buffer);
    EXPECT_EQ(DRUV_GetBookmarkPath(c.id, &word, c.size), c.length);
    if (c.length > 0) {
      EXPECT_EQ(std::u16string(buffer), c.path);
    }
    // Where there is room but no path, a terminator may be written at most, so the first unit is
    // left unchecked and the second must be untouched.
    if (c.size > 0 && c.length == 0) {
      EXPECT_EQ(buffer[1], u'#');
    }
  }
}

TEST_F(BookmarkRowsTest, AddSetMoveAndDeleteChangeTheTreeAsTheRowsSay) {
  TreeDouble& marks = lists_.bookmarks;
  intptr_t id = -1;
  // These three adds must fail without using up an id: the first one that works gets 13, right
  // after 12. Its folder 0 stands for the root.
  EXPECT_EQ(DRUV_AddBookmark(&id, 0, 0, 0, u"Blog", u"", nullptr, nullptr), 0) << "no URL";
  EXPECT_EQ(DRUV_AddBookmark(&id, 0, 0, 0, u"", u"http://b/", nullptr, nullptr), 0) << "no name";
  EXPECT_EQ(DRUV_AddBookmark(&id, 3, 0, 0, u"Blog", u"http://b/", nullptr, nullptr), 0)
      << "in an entry";
  EXPECT_EQ(marks.Children(1), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(DRUV_AddBookmark(&id, 0, 0, 0, u"Blog", u"http://b/", u"b", u"about"), 1);
  EXPECT_EQ(id, 13);
  EXPECT_EQ(marks.Children(1), (std::vector<int32_t>{2, 4, 13}));
  EXPECT_EQ(std::u16string(marks.TextOf(13, DruvHotlist::DESCRIPTION)), u"about");
  // The 1 asks for a folder, which needs a name but no URL. It lies in Local and takes id 14,
  // which the delete further down must remove as well.
  EXPECT_EQ(DRUV_AddBookmark(&id, 12, 0, 1, u"Deep", nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(marks.ParentOf(id), 12);

  // A set keeps an entry's URL and short name when given empty ones.
  EXPECT_EQ(DRUV_SetBookmark(13, u"Blog 2", u"", u"", u"new"), 1);
  EXPECT_EQ(std::u16string(marks.TextOf(13, DruvHotlist::NAME)), u"Blog 2");
  EXPECT_EQ(std::u16string(marks.TextOf(13, DruvHotlist::URL)), u"http://b/");
  EXPECT_EQ(std::u16string(marks.TextOf(13, DruvHotlist::SHORT_NAME)), u"b");
  EXPECT_EQ(std::u16string(marks.TextOf(13, DruvHotlist::DESCRIPTION)), u"new");
  // A name is not kept the way an entry's URL is: a null one empties it. The URL given for a
  // folder is ignored, yet the call succeeds.
  EXPECT_EQ(DRUV_SetBookmark(2, nullptr, u"http://x/", nullptr, nullptr), 1);
  EXPECT_EQ(std::u16string(marks.TextOf(2, DruvHotlist::NAME)), u"");
  EXPECT_EQ(marks.TextOf(2, DruvHotlist::URL), nullptr) << "a folder has no URL";
  EXPECT_EQ(DRUV_SetBookmark(99, u"n", nullptr, nullptr, nullptr), 0);

  // A folder never goes into itself or below itself; an item into no
  // folder stays where it is.
  intptr_t moved = 2;
  // The bookmark move takes a pointer to the id, so the word is set afresh before each call and no
  // case depends on what the last one left there. Folder 12 lies in 2, so this move would cut both
  // off from the root in a loop.
  EXPECT_EQ(DRUV_MoveBookmark(&moved, 12, 0), 0);
  moved = 2;
  EXPECT_EQ(DRUV_MoveBookmark(&moved, 2, 0), 0);
  moved = 3;
  EXPECT_EQ(DRUV_MoveBookmark(&moved, 4, 0), 0);
  EXPECT_EQ(marks.ParentOf(3), 2);
  moved = 3;
  EXPECT_EQ(DRUV_MoveBookmark(&moved, 1, 0), 1);
  EXPECT_EQ(marks.Children(1), (std::vector<int32_t>{2, 4, 13, 3}));
  EXPECT_EQ(marks.Children(2), (std::vector<int32_t>{12}));

  // A folder goes with everything in it; the root and no item stay.
  EXPECT_EQ(DRUV_DeleteBookmark(2), 1);
  EXPECT_FALSE(marks.Has(12));
  EXPECT_FALSE(marks.Has(14));
  EXPECT_EQ(DRUV_DeleteBookmark(1), 0);
  EXPECT_EQ(DRUV_DeleteBookmark(2), 0);
  EXPECT_EQ(DRUV_GetBookmarkCreated(4), 1004);
  EXPECT_EQ(DRUV_GetBookmarkCreated(2), 0);
  EXPECT_EQ(DRUV_GetBookmarkExtra(4), 0);
}

TEST_F(BookmarkRowsTest, SavingClearingLoadingAndExportingReachTheListAndTheHost) {
  // Here 0 is success and 1 failure, the reverse of the add, set, move and delete rows. A failed
  // write still reaches the list, so the double counts two.
  EXPECT_EQ(DRUV_SaveBookmarks(), 0);
  lists_.bookmarks.write_answer = STATUS_ERROR;
  EXPECT_EQ(DRUV_SaveBookmarks(), 1);
  EXPECT_EQ(lists_.bookmarks.writes, 2);
  EXPECT_EQ(DRUV_ClearBookmarks(), 1);
  EXPECT_EQ(lists_.bookmarks.file_deletes, 1);
  EXPECT_TRUE(lists_.bookmarks.Has(3)) << "the loaded tree stays";

  host_calls_.clear();
  EXPECT_EQ(DRUV_LoadBookmarks(), 0);
  EXPECT_EQ(DRUV_ExportBookmarks(2), 0);
  EXPECT_EQ(DRUV_ExportBookmarks(3), 0);
  ASSERT_EQ(host_calls_.size(), 3u);
  EXPECT_EQ(host_calls_[0].code, 75);
  EXPECT_EQ(host_calls_[0].first_words[0], 1);
  // The second word carries the array's address. The array belongs to whoever receives the
  // message, here the test, and has to be released with CoreFree.
  auto* root = reinterpret_cast<intptr_t*>(host_calls_[0].first_words[1]);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(*root, 1);
  CoreFree(root);  // the host's
  EXPECT_EQ(host_calls_[1].code, 76);
  EXPECT_EQ(host_calls_[1].first_words[0], 2);
  auto* children = reinterpret_cast<intptr_t*>(host_calls_[1].first_words[1]);
  ASSERT_NE(children, nullptr);
  EXPECT_EQ((std::vector<intptr_t>(children, children + 2)), (std::vector<intptr_t>{3, 12}));
  CoreFree(children);
  EXPECT_EQ(host_calls_[2].first_words[0], 0) << "an entry has no children";
  EXPECT_EQ(host_calls_[2].first_words[1], 0);
}

TEST_F(BookmarkRowsTest, SavedPagesAreFoundPathedAndSetInTheirOwnList) {
  TreeDouble& saved = lists_.saved;
  saved.Name(1, u"Saved pages");
  saved.Entry(5, u"Kept", u"http://Kept.test/page", u"\\Saved\\kept.htm");
  intptr_t trips = 0;
  intptr_t rome = 0;
  // The ids of these two folders are kept in variables, and the checks below use those and no
  // fixed numbers. Rome is created inside Trips.
  ASSERT_EQ(DRUV_AddSvpItem(&trips, 0, 0, 1, u"Trips", nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(DRUV_AddSvpItem(&rome, trips, 0, 1, u"Rome", nullptr, nullptr, nullptr), 1);

  struct Find {
    const uni_char* text;
    intptr_t mode;
    intptr_t found;
  };
  const Find finds[] = {
      {u"KEPT", 0, 5},      {u"http://kept.test/PAGE", 1, 5},
      {u"trips", 0, trips}, {u"Rome", 1, rome},  // a folder by its name in mode 1 too
      {u"Kep", 0, 0},       {u"http://kept.test/", 1, 0},
      {u"News", 0, 0},  // a bookmark's name is not a saved page's
      {u"", 0, 0},          {nullptr, 0, 0},
  };
  for (const Find& f : finds) {
    SCOPED_TRACE(f.text ? std::string(f.text, f.text + std::char_traits<char16_t>::length(f.text))
                        : "null");
    EXPECT_EQ(DRUV_FindSvpItem(f.text, f.mode), f.found);
  }

  // The path goes into the host's own buffer, cut to its room.
  struct Path {
    intptr_t id, size;
    std::u16string path;
    int32_t length;
  };
  // Trips/Rome is 5 + 1 + 4 = 10 units; room for 6 holds 5 and the terminator, so the cut falls
  // just before the slash.
  const Path paths[] = {
      {rome, 32, u"Trips/Rome", 10},
      {trips, 32, u"Trips", 5},
      {1, 32, u"/", 1},
      {rome, 6, u"Trips", 5},
      {5, 32, u"", 0},
      {99, 32, u"", 0},
      {rome, 0, u"", 0},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(testing::Message() << p.id << " in " << p.size);
    uni_char buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(DRUV_GetSvpItemPath(p.id, buffer, p.size), p.length);
    if (p.length > 0) {
      EXPECT_EQ(std::u16string(buffer), p.path);
      // The terminator sits at index length, so the unit after it is the first that must be
      // untouched. With length 0 this call writes nothing at all, not even a terminator, as the
      // other branch checks.
      EXPECT_EQ(buffer[p.length + 1], u'#');
    } else {
      EXPECT_EQ(buffer[0], u'#');
    }
  }
  EXPECT_EQ(DRUV_GetSvpItemPath(rome, nullptr, 32), 0);

  EXPECT_EQ(DRUV_GetSvpItemExtra(5), 0);
  EXPECT_EQ(DRUV_GetSvpItemExtra(99), 0);

  // A set renames, keeps the address and file when given empty ones and
  // touches nothing in the bookmarks.
  EXPECT_EQ(DRUV_SetSvpItem(5, u"Kept again", u"", u"", u"a copy"), 1);
  EXPECT_EQ(std::u16string(saved.TextOf(5, DruvHotlist::NAME)), u"Kept again");
  EXPECT_EQ(std::u16string(saved.TextOf(5, DruvHotlist::URL)), u"http://Kept.test/page");
  EXPECT_EQ(std::u16string(saved.TextOf(5, DruvHotlist::SHORT_NAME)), u"\\Saved\\kept.htm");
  EXPECT_EQ(std::u16string(saved.TextOf(5, DruvHotlist::DESCRIPTION)), u"a copy");
  EXPECT_EQ(DRUV_SetSvpItem(5, u"Kept", u"http://moved.test/", u"\\Saved\\moved.htm", nullptr), 1);
  EXPECT_EQ(std::u16string(saved.TextOf(5, DruvHotlist::URL)), u"http://moved.test/");
  EXPECT_EQ(std::u16string(saved.TextOf(5, DruvHotlist::SHORT_NAME)), u"\\Saved\\moved.htm");
  EXPECT_EQ(DRUV_FindSvpItemByUrl(u"http://moved.test/"), 5);
  EXPECT_EQ(DRUV_SetSvpItem(rome, u"Roma", u"http://x/", nullptr, nullptr), 1);
  EXPECT_EQ(std::u16string(saved.TextOf(static_cast<int32_t>(rome), DruvHotlist::NAME)), u"Roma");
  EXPECT_EQ(saved.TextOf(static_cast<int32_t>(rome), DruvHotlist::URL), nullptr);
  uni_char buffer[32];
  EXPECT_EQ(DRUV_GetSvpItemPath(rome, buffer, 32), 10);
  EXPECT_EQ(std::u16string(buffer), u"Trips/Roma");
  // A move takes the id itself and keeps it, with the page's file.
  EXPECT_EQ(DRUV_MoveSvpItem(5, rome, 0), 1);
  EXPECT_EQ(saved.ParentOf(5), rome);
  // Only Trips is left in the root, since page 5 now lies in Rome.
  EXPECT_EQ(saved.Children(1), (std::vector<int32_t>{static_cast<int32_t>(trips)}));
  EXPECT_EQ(DRUV_FindSvpItemByName(u"Kept"), 5);
  EXPECT_EQ(std::u16string(saved.TextOf(5, DruvHotlist::SHORT_NAME)), u"\\Saved\\moved.htm");
  EXPECT_EQ(DRUV_MoveSvpItem(trips, rome, 0), 0) << "below itself";
  EXPECT_EQ(DRUV_MoveSvpItem(rome, 5, 0), 0) << "into an entry";
  EXPECT_EQ(DRUV_MoveSvpItem(99, 1, 0), 0);
  EXPECT_EQ(saved.ParentOf(static_cast<int32_t>(rome)), trips);
  // Id 3 is a bookmark and no saved page; the last check of this test shows that the refused set
  // did not rename it there.
  EXPECT_EQ(DRUV_SetSvpItem(3, u"Not here", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(DRUV_SetSvpItem(99, u"n", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::u16string(lists_.bookmarks.TextOf(3, DruvHotlist::NAME)), u"Daily");
}

TEST_F(BookmarkRowsTest, ASavedPageIsDeletedOnlyWithFilesInsideTheSavedPagesFolder) {
  TreeDouble& saved = lists_.saved;
  saved.files_folder = u"\\Saved";
  // A page's file must lie below the folder, compared by whole path parts and in any case. The
  // second path starts with the folder but climbs out of it, the third only shares its first
  // letters, and the fourth is the folder itself, so these are refused like the first.
  const struct {
    const char16_t* file;
    int32_t deleted;
  } cases[] = {
      {u"\\Windows\\win.ini", 0},     {u"\\Saved\\..\\Windows\\win.ini", 0},
      {u"\\SavedElse\\page.html", 0}, {u"\\Saved", 0},
      {u"\\saved\\page.html", 1},  // a file already gone counts as deleted
  };
  std::vector<int32_t> kept;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file)));
    intptr_t id = 0;
    ASSERT_EQ(DRUV_AddSvpItem(&id, 0, 0, 0, u"Page", u"http://p/", c.file, nullptr), 1);
    EXPECT_EQ(DRUV_DeleteSvpItem(id), c.deleted);
    // A refused delete leaves the page in the tree; the four refused ids are kept for the check
    // after the clearing.
    EXPECT_EQ(saved.Has(static_cast<int32_t>(id)), c.deleted == 0);
    if (!c.deleted) kept.push_back(static_cast<int32_t>(id));
  }
  // Clearing takes the page without a file and leaves those whose files
  // lie elsewhere; a folder stays.
  intptr_t folder = 0;
  ASSERT_EQ(DRUV_AddSvpItem(&folder, 0, 0, 1, u"Old", nullptr, nullptr, nullptr), 1);
  // Answers 1 although pages stay behind: page 5 goes because it names no file, and the four
  // refused above are left.
  EXPECT_EQ(DRUV_ClearSvp(), 1);
  EXPECT_FALSE(saved.Has(5));
  for (int32_t id : kept) EXPECT_TRUE(saved.Has(id)) << id;
  EXPECT_TRUE(saved.Has(static_cast<int32_t>(folder)));
  EXPECT_EQ(DRUV_DeleteSvpItem(1), 0) << "the root";
}

}  // namespace
