// The navigation manager's decisions that need no server: which requests a
// document may make, the cache mode of a document load, frames that would
// load their own ancestors, empty addresses, the queue of held-back URL
// messages, and a history that is never half changed when memory runs out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/console/message_console.h"
#include "core/base/messages/message_ids.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/pages/testing/recorded_window.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"

namespace {

// Drives one window's navigation manager directly and checks what it decides. SetUp opens the
// window over a recording control and keeps its manager; the tests then call OpenUrl,
// HandleUrlMessage or the history methods and read the outcome from the load phase, the loading
// URL, the entry list and the console. A refused address still returns STATUS_OK, so these
// readings, and not the status, tell a refusal from a load. HistoryNumberingTest builds on the
// same window to fill the history by hand.
class NavigationRulesTest : public PagesFixture {
 protected:
  // The core is handed the address of a member, so the module lives exactly as long as the fixture
  // object.
  Status InstallMore() override { return g_core.InstallModule(BrowserWindowListModule::SLOT, &module_); }
  void SetUp() override {
    PagesFixture::SetUp();
    // A failed ASSERT in a called function returns only from that function; without this check
    // SetUp would go on, and the second check below keeps a null window_ from being followed.
    if (HasFatalFailure()) return;
    OpenRecordedWindow(&list_, &host_, &control_, &window_);
    if (HasFatalFailure()) return;
    manager_ = window_->GetNavigationManager();
  }
  void TearDown() override {
    // gtest runs TearDown also after a fatal failure in SetUp, so list_ and host_ can still be
    // null here. The window goes before the base fixture takes down what it stands on.
    CloseRecordedWindow(list_, &host_);
    PagesFixture::TearDown();
  }
  // Tests compare two readings, so only the growth matters: one more message raises the difference
  // by one while the oldest stays. Without a console the count is 0.
  uint32_t ConsoleCount() {
    MessageConsole* console = GetCoreConsole();
    return console ? console->Newest() - console->Oldest() : 0;
  }
  // An empty page of the window, as an empty address with a blank page makes.
  void ShowBlank() {
    OpenUrlOptions options;
    options.open_blank_if_empty = true;
    ASSERT_EQ(manager_->OpenUrl(UrlHandle(), UrlHandle(), options), STATUS_OK);
    ASSERT_NE(manager_->CurrentPage(), nullptr);
  }

  BrowserWindowListModule module_;
  BrowserWindowList* list_ = nullptr;
  std::unique_ptr<RecordingWindowHost> host_;
  RecordingWindowControl* control_ = nullptr;
  BrowserWindow* window_ = nullptr;
  NavigationManager* manager_ = nullptr;
};

TEST_F(NavigationRulesTest, WhichRequestsADocumentMayMake) {
  // Rows come in near pairs that change one input: nimbo:about is refused to a web page inside a
  // frame but allowed outside one, and nimbo:blank is allowed even in a frame. Being a nimbo: page
  // is not enough to reach a file: nimbo:history and nimbo:drives may, nimbo:about may not.
  const struct {
    const char* url;
    const char* source;
    bool in_frame;
    bool allowed;
  } cases[] = {
      {"file:///etc/hosts", "http://example.test/", false, false},
      {"file:///etc/hosts", "file:///home/index.html", false, true},
      {"file:///etc/hosts", "nimbo:history", false, true},
      {"file:///etc/hosts", "nimbo:drives", false, true},
      {"file:///etc/hosts", "nimbo:about", false, false},
      {"file:///etc/hosts", "", false, true},
      {"nimbo:about", "http://example.test/", true, false},
      {"nimbo:blank", "http://example.test/", true, true},
      {"nimbo:about", "http://example.test/", false, true},
      {"nimbo:about", "nimbo:history", true, true},
      {"http://example.test/a", "https://other.test/", true, true},
  };
  for (const auto& c : cases) {
    // An empty source string becomes an empty handle, meaning no referring document; the row with
    // "" expects the local file to be allowed then.
    UrlHandle source = *c.source ? Url(c.source) : UrlHandle();
    EXPECT_EQ(IsAllowedFromReferrer(Url(c.url), source, c.in_frame), c.allowed) << c.url << " from " << c.source;
  }
}

TEST_F(NavigationRulesTest, APageCannotOpenLocalFilesEvenOnAUsersClick) {
  const uint32_t before = ConsoleCount();
  const UrlHandle page = Url("http://example.test/page.html");
  OpenUrlOptions click;
  click.from_user_action = true;
  // The Referer left out does not lift the check: the origin still names the page.
  click.origin = page;
  // The refusal comes back as STATUS_OK. It shows in four other places: nothing loading, no
  // loading URL, no history entry and exactly one new console message.
  ASSERT_EQ(manager_->OpenUrl(Url("file:///etc/hosts"), UrlHandle(), click), STATUS_OK);
  EXPECT_EQ(manager_->GetLoadPhase(), LOAD_PHASE_IDLE);
  EXPECT_TRUE(manager_->GetLoadingUrl().IsEmpty());
  EXPECT_EQ(manager_->GetEntryCount(), 0);
  EXPECT_EQ(ConsoleCount(), before + 1);

  // A typed address may.
  OpenUrlOptions typed;
  // The same address with no origin and the trusted flag starts loading, and the console count
  // stays at before + 1, so no second refusal was logged.
  typed.trusted = true;
  const UrlHandle file = Url("file:///etc/hosts");
  ASSERT_EQ(manager_->OpenUrl(file, UrlHandle(), typed), STATUS_OK);
  EXPECT_EQ(manager_->GetLoadingUrl().Record(), file.Record());
  EXPECT_EQ(ConsoleCount(), before + 1);
}

TEST_F(NavigationRulesTest, TheCacheModeOfADocumentLoad) {
  const struct {
    const char* what;
    // Fields a row does not name keep the defaults of CacheModeInputs, so each row shows just what
    // it sets. Read neighbours together: with reload_word 1, plain_reload 0 gives a full reload
    // and plain_reload 1 gives a validation; current_generation turns the full reload into a
    // validation, and shows_same_record turns it back; revalidate wins over reload.
    CacheModeInputs in;
    int mode;
  } cases[] = {
      {"an ordinary open", {}, DOCUMENT_CACHE_BY_EXPIRY},
      {"a reload", {.loaded = true, .reload = true, .shows_same_record = true, .reload_word = 1, .plain_reload = 0},
       DOCUMENT_CACHE_RELOAD},
      {"a reload of this generation's URL",
       {.loaded = true, .current_generation = true, .reload = true, .reload_word = 1, .plain_reload = 0},
       DOCUMENT_CACHE_VALIDATE},
      {"a reload of the shown page drops the generation's answer",
       {.loaded = true, .current_generation = true, .reload = true, .shows_same_record = true, .reload_word = 1,
        .plain_reload = 0},
       DOCUMENT_CACHE_RELOAD},
      {"a revalidation", {.loaded = true, .revalidate = true, .reload = true, .reload_word = 1, .plain_reload = 0},
       DOCUMENT_CACHE_VALIDATE},
      {"a URL asked for twice in one load", {.seen_in_load = true, .loaded = true}, DOCUMENT_CACHE_USE},
      {"a fragment of the loaded page", {.loaded = true, .names_shown_document = true}, DOCUMENT_CACHE_USE},
      {"a fragment of a page not loaded", {.names_shown_document = true}, DOCUMENT_CACHE_BY_EXPIRY},
      {"loaded data as it is", {.loaded = true, .expiry_rules = false}, DOCUMENT_CACHE_USE},
      {"loaded data as it is, reloading",
       {.loaded = true, .reload = true, .expiry_rules = false, .reload_word = 1}, DOCUMENT_CACHE_RELOAD},
      {"must-revalidate", {.loaded = true, .expiry_rules = false, .must_revalidate = true}, DOCUMENT_CACHE_VALIDATE},
      {"a plain reload", {.loaded = true, .reload = true, .reload_word = 1, .plain_reload = 1},
       DOCUMENT_CACHE_VALIDATE},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseCacheMode(c.in), c.mode) << c.what;
}

TEST_F(NavigationRulesTest, AFrameNeverLoadsItsOwnAncestorUnlessTheUserAsks) {
  ShowBlank();
  const UrlHandle parent_url = Url("http://example.test/frames.html");
  // The parent document, the frame node and the frame's manager are locals. The manager points at
  // the other two, so it is declared last and destroyed first.
  PageDocument parent(manager_, parent_url, 240, 320, TOP_FRAME_ID, false);
  FrameNode node;
  node.SetId(1);
  NavigationManager frame(window_, &node, &parent);
  // This manager is constructed by hand, so the test also makes its message router before the
  // first OpenUrl.
  ASSERT_EQ(frame.CreateMessageRouter(), STATUS_OK);

  OpenUrlOptions options;
  // Trust alone does not lift the ancestor rule: the first open is refused with it set, and the
  // second differs only in user_requested.
  options.trusted = true;
  ASSERT_EQ(frame.OpenUrl(parent_url, parent_url, options), STATUS_OK);
  EXPECT_EQ(frame.GetLoadPhase(), LOAD_PHASE_IDLE);
  EXPECT_TRUE(frame.GetLoadingUrl().IsEmpty());

  options.user_requested = true;
  ASSERT_EQ(frame.OpenUrl(parent_url, parent_url, options), STATUS_OK);
  EXPECT_EQ(frame.GetLoadingUrl().Record(), parent_url.Record());
  // The second open left a load under way; it is stopped before the locals it refers to go out of
  // scope.
  frame.StopLoading(false, false, 0);
}

TEST_F(NavigationRulesTest, AnEmptyAddressFinishesTheShownPageInsteadOfLoading) {
  ShowBlank();
  PageDocument* blank = manager_->CurrentPage();
  EXPECT_EQ(manager_->GetEntryCount(), 1);
  // Default options leave open_blank_if_empty unset, so the same page object and the single entry
  // must both survive.
  ASSERT_EQ(manager_->OpenUrl(UrlHandle(), UrlHandle()), STATUS_OK);
  EXPECT_EQ(manager_->CurrentPage(), blank);
  EXPECT_EQ(manager_->GetEntryCount(), 1);
  EXPECT_EQ(manager_->GetLoadPhase(), LOAD_PHASE_IDLE);
  // With a blank page asked for, a new one takes the blank one's place:
  // an empty first page is no step back.
  ShowBlank();
  EXPECT_NE(manager_->CurrentPage(), blank);
  EXPECT_EQ(manager_->GetEntryCount(), 1);
}

TEST_F(NavigationRulesTest, HeldBackUrlMessagesAreKeptOnceEach) {
  const UrlHandle url = Url("http://example.test/held");
  // A URL message names its URL by the address of the record, passed as the first parameter.
  const MessageParam id = reinterpret_cast<MessageParam>(url.Record());
  manager_->SetQueueing(true);
  const struct {
    MessageId id;
    // The queue compares a message with the newest one only. The second MSG_URL_HEADERS_READY
    // directly follows its twin and the count stays 1; after MSG_URL_DATA_ARRIVED makes it 2, the
    // same headers message is queued again and makes it 3.
    MessageParam second;
    int32_t queued;
  } steps[] = {{MSG_URL_HEADERS_READY, 1, 1}, {MSG_URL_HEADERS_READY, 1, 1}, {MSG_URL_DATA_ARRIVED, 0, 2},
               {MSG_URL_HEADERS_READY, 1, 3}, {MSG_URL_LOADED, 0, 4}};
  for (const auto& s : steps) {
    ASSERT_EQ(manager_->HandleUrlMessage(s.id, id, s.second), STATUS_OK);
    EXPECT_EQ(manager_->QueuedMessageCount(), s.queued) << s.id;
  }
  manager_->SetQueueing(false);
  // The drain takes them one at a time, each through the ordinary path.
  ASSERT_EQ(manager_->GetMessageRouter()->Post(MSG_NAV_DRAIN, 0, 0), 1);
  RunDue();
  EXPECT_EQ(manager_->QueuedMessageCount(), 0);
  // The drained messages concern a URL this manager was never asked to open, so they must not
  // create an entry.
  EXPECT_EQ(manager_->GetEntryCount(), 0);
}

TEST_F(NavigationRulesTest, ABlankPageAndItsEntryAreMadeWholeOrNotAtAll) {
  // The control is made once, outside the sweep, and serves the window of each run; the fixture's
  // own window_ is not touched.
  RecordingWindowControl* control = host_->Adopt(MakeOwn<RecordingWindowControl>());
  ASSERT_NE(control, nullptr);
  const uint64_t runs = SweepAllocationFailures([&] {
    BrowserWindow* window = list_->CreateWindow(nullptr, control, 240, 320);
    // The window itself may be what could not be made; then there is nothing to check or delete.
    if (!window) return;
    NavigationManager* manager = window->GetNavigationManager();
    OpenUrlOptions options;
    options.open_blank_if_empty = true;
    const Status status = manager->OpenUrl(UrlHandle(), UrlHandle(), options);
    // Out of memory must leave no trace: no entry, no current entry and position 0. Otherwise
    // entry, shown page and window position must agree with one another.
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(manager->GetEntryCount(), 0);
      EXPECT_EQ(manager->GetCurrentEntry(), nullptr);
      EXPECT_EQ(window->GetCurrentHistoryPosition(), 0);
    } else {
      EXPECT_EQ(status, STATUS_OK);
      ASSERT_NE(manager->GetCurrentEntry(), nullptr);
      EXPECT_EQ(manager->GetEntryCount(), 1);
      EXPECT_EQ(manager->GetCurrentEntry()->GetDocument(), manager->CurrentPage());
      EXPECT_EQ(window->GetCurrentHistoryPosition(), manager->GetCurrentEntry()->GetPosition());
    }
    // Each run deletes its window, so the next starts with an empty history and the counts 0 and 1
    // stay exact.
    list_->DeleteWindow(window);
  });
  // A sweep of zero runs would have checked nothing and still passed.
  EXPECT_GT(runs, 0u);
}

}  // namespace

namespace {

class HistoryNumberingTest : public NavigationRulesTest {
 protected:
  void AddEntries(const std::vector<std::pair<const char*, int32_t>>& entries) {
    for (const auto& [url, position] : entries)
      ASSERT_EQ(manager_->AddEntryForUrl(Url(url), false, position, u""), STATUS_OK);
  }
  // Returns the first entry with the position, or null when there is none.
  HistoryEntry* At(int32_t position) {
    for (HistoryEntry* e = manager_->FirstEntry(); e; e = e->NextEntry())
      if (e->GetPosition() == position) return e;
    return nullptr;
  }
  // Positions come in list order, so comparing the vector checks the order of the entries as well
  // as which are left.
  std::vector<int32_t> Positions() {
    std::vector<int32_t> out;
    for (HistoryEntry* e = manager_->FirstEntry(); e; e = e->NextEntry())
      out.push_back(e->GetPosition());
    return out;
  }
};

TEST_F(HistoryNumberingTest, LeavingAnHttpsServerDropsItsEntriesWhenSessionsAreNotCached) {
  struct Case {
    int32_t from;
    int32_t to;
    bool cache_https;
    std::vector<int32_t> kept;
    bool previous_kept;
  } cases[] = {
      {2, 4, false, {4}, false},             // https to http: every https entry goes
      {1, 3, false, {3, 4}, false},          // to another https server: all but its own
      {1, 2, false, {1, 2, 3, 4, 5}, true},  // the same server
      {4, 1, false, {1, 2, 3, 4, 5}, true},  // from http
      {2, 4, true, {1, 2, 3, 4, 5}, true},   // sessions cached
  };
  for (const Case& c : cases) {
    // A purge removes entries, so every case builds the five again.
    manager_->ClearHistory();
    AddEntries({{"https://a.test/1", 1},
                {"https://a.test/2", 2},
                {"https://b.test/1", 3},
                {"http://c.test/", 4},
                {"https://a.test/3", 5}});
    SetPref(PREF_GROUP_NETWORK, "Cache", "Cache HTTPS After Sessions", c.cache_https);
    HistoryEntry* previous = At(c.from);
    // The previous entry is passed by address because it may be purged itself, and is then set to
    // null. From 1 to 3, the a.test entries 1, 2 and 5 go, which includes the previous one; 3 on
    // b.test and the http entry 4 stay.
    manager_->PurgeHttpsEntries(&previous, At(c.to));
    EXPECT_EQ(Positions(), c.kept) << c.from << " to " << c.to;
    EXPECT_EQ(previous != nullptr, c.previous_kept) << c.from << " to " << c.to;
    EXPECT_EQ(manager_->GetEntryCount(), static_cast<int32_t>(c.kept.size()));
  }
}

TEST_F(HistoryNumberingTest, RenumberingClosesGapsAboveTheHighestPosition) {
  AddEntries({{"http://a.test/1", 1},
              {"http://a.test/2", 2},
              {"http://a.test/5", 5},
              {"http://a.test/9", 9}});
  int32_t lowest = 1;
  // The bound is 2 while entries reach 9, so 5 and 9 lie above it: they become 3 and 4, and
  // highest is raised to 4.
  int32_t highest = 2;
  manager_->RenumberEntries(0, &lowest, &highest);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(lowest, 1);
  EXPECT_EQ(highest, 4);
  // Within the bounds a shift moves every entry down by it.
  highest = 10;
  // With highest at 10 no entry lies above the bound, so only the shift of 1 acts: 1 to 4 become 0
  // to 3, and lowest follows to 0.
  manager_->RenumberEntries(1, &lowest, &highest);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(lowest, 0);
}

}  // namespace
