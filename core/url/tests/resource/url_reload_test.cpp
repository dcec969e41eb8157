/*
 * Runs reloads, resumes and document loads against scripted loaders and checks which stored bytes
 * a URL shows at each stage. A typical test loads a URL to the end, starts a second load, hands
 * bytes to the newest loader and compares state, data and message ids. Messages are posted, so
 * nothing reaches a listener until the queue is run. Two listeners take part, the base fixture's
 * router and a second one with its own recorder, so that a test can tell who was told what.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/time/current_time.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"

namespace {

class UrlReloadTest : public UrlLoadFixture {
 protected:
  // The base comes first because the rest builds on it. The HTTP record factory must be in place
  // before a test reads or sets an expiry time.
  void SetUp() override {
    UrlLoadFixture::SetUp();
    SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
    ASSERT_EQ(other_.Subscribe(&other_recorder_, MSG_URL_HEADERS_READY, 0), STATUS_OK);
    ASSERT_EQ(other_.Subscribe(&other_recorder_, MSG_URL_DATA_ARRIVED, 0), STATUS_OK);
  }
  void TearDown() override {
    // The factory is set by a free function and would outlast this fixture, so it is taken back
    // here.
    SetUrlHttpInfoFactory(nullptr);
    UrlLoadFixture::TearDown();
  }
  // The messages of this first load are dropped, so that a test sees only what its own later steps
  // cause.
  UrlHandle Loaded(const std::string& name, const char* data) {
    UrlHandle url = LoadedOverHttp(name.c_str(), data);
    recorder_.ids.clear();
    return url;
  }
  // The newest loader hands out the data, and finishes with finish.
  void Feed(const char* data, bool finish) {
    LoaderDouble* loader = LoaderDouble::made.back();
    loader->bytes = data;
    loader->OnDataReady();
    // The finish is only posted. It takes effect in RunDue below, after the data has been handed
    // over.
    if (finish) loader->Post(MSG_NODE_FINISHED);
    RunDue();
    // A test that wants to check the fixture's own recorder has to post and run the messages
    // itself, since this forgets them.
    recorder_.ids.clear();
  }
  // Reads up to the first fetch that yields no bytes. The more flag is not looked at, so a reader
  // on unfinished content gives what has arrived so far.
  static std::string Drain(UrlReader* reader) {
    std::string got;
    for (;;) {
      bool more = false;
      size_t n = reader->FetchMore(&more);
      if (n == 0) return got;
      got.append(reinterpret_cast<const char*>(reader->Data()), n);
      reader->Discard(n);
    }
  }
  // The cast holds only while the factory set in SetUp is the one that made the record. The record
  // is made on the first call.
  HttpInfoDouble* Info(const UrlHandle& url) {
    return static_cast<HttpInfoDouble*>(url.EnsureResource()->EnsureHttpInfo());
  }
  // Signed, so that adding a negative offset gives a time in the past.
  int64_t Now() const { return static_cast<int64_t>(GetCurrentTimeSeconds()); }

  MessageRouter other_;
  Recorder other_recorder_;
};

// Plays both ends of a validation. Unchanged: the old content is put back and "old" stays.
// Changed: "new" takes its place and the old content is left for the cleanup.
TEST_F(UrlReloadTest, AConditionalReloadKeepsTheDataForANotModifiedAnswer) {
  for (bool modified : {false, true}) {
    SCOPED_TRACE(modified);
    url_ = Loaded(modified ? "http://h/changed" : "http://h/same", "old");
    UrlResource* resource = url_.EnsureResource();
    int started = 0;
    // The third argument asks for validation and shows up as URL_INT_VALIDATING; the next test
    // passes false and reads 0.
    ASSERT_EQ(url_.StartReload(&router_, UrlHandle(), true, &started), STATUS_OK);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(url_.GetIntAttribute(URL_INT_VALIDATING), 1);
    // The finished content is set aside rather than freed, and there is no current content until
    // data or a restore provides one.
    ASSERT_NE(resource->OldContent(), nullptr);
    EXPECT_TRUE(resource->OldContent()->IsFinished());
    EXPECT_EQ(resource->Content(), nullptr);
    if (modified) {
      Feed("new", true);
    } else {
      // The test gives the not-modified answer itself. The restore comes before the empty finish,
      // so the load ends on the old bytes.
      ASSERT_TRUE(resource->RestoreOldContent());
      Feed("", true);
    }
    EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(url_.GetIntAttribute(URL_INT_VALIDATING), 0);
    EXPECT_EQ(Data(url_), modified ? "new" : "old");
    // Only replaced content is there to be cleaned: 1 after "new" came in, 0 when the old content
    // is current again.
    EXPECT_EQ(service_.PeriodicCleanup(false), modified ? 1 : 0);
    EXPECT_EQ(resource->OldContent(), nullptr);
  }
}

TEST_F(UrlReloadTest, ReadersKeepTheDataTheyOpenedWhileAReloadReplacesIt) {
  url_ = Loaded("http://h/read", "first version");
  Own<UrlReader> reader;
  ASSERT_EQ(url_.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader), STATUS_OK);
  ASSERT_NE(reader, nullptr);
  int started = 0;
  ASSERT_EQ(url_.StartReload(&router_, UrlHandle(), false, &started), STATUS_OK);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_VALIDATING), 0);
  Feed("second", true);
  EXPECT_EQ(Data(url_), "second");
  EXPECT_EQ(service_.PeriodicCleanup(false), 0);  // still read
  // Drained only after a cleanup has passed over it, which proves that the replaced bytes outlived
  // both the reload and the cleanup.
  EXPECT_EQ(Drain(reader.get()), "first version");
  reader.reset();
  EXPECT_EQ(service_.PeriodicCleanup(false), 1);
}

TEST_F(UrlReloadTest, APendingContentFillsWhileTheCurrentOneIsShown) {
  url_ = Loaded("http://h/pending", "shown");
  UrlResource* resource = url_.EnsureResource();
  int started = 0;
  ASSERT_EQ(url_.ResumeLoad(&router_, UrlHandle(), &started), STATUS_OK);  // complete: reported again
  // Resuming a complete load makes no second loader. The listener's two messages are posted
  // instead, hence the RunDue before they are compared.
  EXPECT_EQ(LoaderDouble::made.size(), 1u);
  RunDue();
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  // The loader is made directly rather than by StartReload, which would move the current content
  // aside.
  ASSERT_EQ(resource->CreateLoader(&router_, UrlHandle()), STATUS_OK);
  CacheContent* pending = nullptr;
  ASSERT_EQ(resource->BeginPendingContent(&pending), STATUS_OK);
  Feed("replacement", false);
  EXPECT_EQ(Data(url_), "shown");
  // The 11 bytes of "replacement" have arrived in the pending content while readers of the URL
  // still get "shown".
  EXPECT_EQ(pending->Size(), 11u);
  Feed("", true);
  EXPECT_EQ(resource->PendingContent(), nullptr);
  // The same object is promoted when the load finishes; its bytes are not copied into the former
  // content.
  EXPECT_EQ(resource->Content(), pending);
  EXPECT_TRUE(pending->IsFinished());
  EXPECT_EQ(Data(url_), "replacement");
}

// The second loader delivers only "def", and the data reads "abcdef", so a resume appends where a
// reload starts anew. The resume flag lasts until the finish.
TEST_F(UrlReloadTest, AResumedLoadKeepsWhatWasReceived) {
  url_ = Url("http://h/resume");
  ASSERT_EQ(Start(url_), 1);
  Feed("abc", false);
  url_.AbortLoad(nullptr);
  EXPECT_EQ(State(url_), URL_LOAD_STATE_ABORTED);
  int started = 0;
  ASSERT_EQ(url_.ResumeLoad(&router_, UrlHandle(), &started), STATUS_OK);
  EXPECT_EQ(started, 1);
  ASSERT_EQ(LoaderDouble::made.size(), 2u);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_RESUME), 1);
  Feed("def", true);
  EXPECT_EQ(Data(url_), "abcdef");
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_RESUME), 0);
}

TEST_F(UrlReloadTest, DocumentLoadsFollowTheCacheMode) {
  // Every case starts from loaded data. DOCUMENT_CACHE_USE takes the store even 10 seconds past
  // expiry, while DOCUMENT_CACHE_BY_EXPIRY loads only once the time has passed. Only
  // DOCUMENT_CACHE_VALIDATE sets the validating flag. Modes 7 and -1 are refused and start
  // nothing.
  const struct {
    int mode;
    int64_t expires_in;  // 0: no expiry time
    // An int, because LoadDocumentUrl answers with either a DOCUMENT_LOAD value or the number of a
    // failing status.
    int answer;
    bool loads;
    int validating;
  } cases[] = {
      {DOCUMENT_CACHE_USE, -10, DOCUMENT_LOAD_FROM_STORE, false, 0},
      {DOCUMENT_CACHE_LOAD, 0, DOCUMENT_LOAD_STARTED, true, 0},
      {DOCUMENT_CACHE_BY_EXPIRY, 0, DOCUMENT_LOAD_FROM_STORE, false, 0},
      {DOCUMENT_CACHE_BY_EXPIRY, 60, DOCUMENT_LOAD_FROM_STORE, false, 0},
      {DOCUMENT_CACHE_BY_EXPIRY, -10, DOCUMENT_LOAD_STARTED, true, 0},
      {DOCUMENT_CACHE_VALIDATE, 60, DOCUMENT_LOAD_STARTED, true, 1},
      {DOCUMENT_CACHE_RELOAD, 60, DOCUMENT_LOAD_STARTED, true, 0},
      {7, 0, STATUS_OUT_OF_RANGE.Value(), false, 0},
      {-1, 0, STATUS_OUT_OF_RANGE.Value(), false, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " expiry " << c.expires_in);
    UrlHandle url = Loaded("http://h/mode" + std::to_string(n++), "cached");
    if (c.expires_in != 0) Info(url)->words[URL_PTR_EXPIRY] = static_cast<uintptr_t>(Now() + c.expires_in);
    // Counted after Loaded, which makes a loader of its own.
    const size_t loaders = LoaderDouble::made.size();
    DocumentLoadOptions options;
    options.cache_mode = c.mode;
    EXPECT_EQ(LoadDocumentUrl(url, &other_, UrlHandle(), options), c.answer);
    EXPECT_EQ(LoaderDouble::made.size(), loaders + (c.loads ? 1 : 0));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_VALIDATING), c.validating);
    // Cleared before the queue runs, so that the messages compared below are those that were
    // posted.
    other_recorder_.ids.clear();
    RunDue();
    if (c.answer == DOCUMENT_LOAD_FROM_STORE) {
      EXPECT_EQ(other_recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
    } else {
      EXPECT_TRUE(other_recorder_.ids.empty());
    }
    url.AbortLoad(nullptr);
  }
}

// DOCUMENT_CACHE_LOAD attaches the second listener to the running loader. DOCUMENT_CACHE_RELOAD
// aborts that loader once and makes another.
TEST_F(UrlReloadTest, ARunningLoadIsJoinedByALoadButNotByAReload) {
  url_ = Url("http://h/running");
  ASSERT_EQ(Start(url_), 1);
  DocumentLoadOptions options;
  options.cache_mode = DOCUMENT_CACHE_LOAD;
  EXPECT_EQ(LoadDocumentUrl(url_, &other_, UrlHandle(), options), DOCUMENT_LOAD_STARTED);
  EXPECT_EQ(LoaderDouble::made.size(), 1u);
  options.cache_mode = DOCUMENT_CACHE_RELOAD;
  EXPECT_EQ(LoadDocumentUrl(url_, &other_, UrlHandle(), options), DOCUMENT_LOAD_STARTED);
  ASSERT_EQ(LoaderDouble::made.size(), 2u);
  EXPECT_EQ(LoaderDouble::made[0]->aborts, 1);
}

TEST_F(UrlReloadTest, RefetchingIsNeededByStateSchemeAndExpiry) {
  // A past expiry or the recheck flag is enough, but must_revalidate counts only in a strict
  // question. The two nimbo: addresses need a refetch even when loaded, and data: and file: do
  // not, even with every reason set.
  const struct {
    const char* name;
    bool loaded;
    int64_t expires_in;
    int recheck;
    int must_revalidate;
    bool strict;
    bool needed;
  } cases[] = {
      {"http://h/a", true, 0, 0, 0, false, false},   {"http://h/b", true, 60, 0, 0, false, false},
      {"http://h/c", true, -1, 0, 0, false, true},   {"http://h/d", true, 0, 1, 0, false, true},
      {"http://h/e", true, 0, 0, 1, false, false},   {"http://h/f", true, 0, 0, 1, true, true},
      {"http://h/g", false, 0, 0, 0, false, true},   {"nimbo:cache", true, 0, 0, 0, false, true},
      {"nimbo:feeds", true, 0, 0, 0, false, true},   {"data:,x", true, -1, 1, 0, false, false},
      {"file:///x.txt", true, -1, 1, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UrlHandle url = Url(c.name);
    UrlResource* resource = url.EnsureResource();
    CacheContent* content = nullptr;
    ASSERT_EQ(resource->EnsureContent(&content), STATUS_OK);
    if (c.loaded) {
      ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED), STATUS_OK);
    }
    HttpInfoDouble* info = Info(url);
    if (c.expires_in != 0) info->words[URL_PTR_EXPIRY] = static_cast<uintptr_t>(Now() + c.expires_in);
    // The recheck flag is set on the resource, while must_revalidate and the expiry time are put
    // straight into the HTTP record.
    ASSERT_EQ(resource->SetIntAttribute(URL_INT_RECHECK, c.recheck), STATUS_OK);
    info->ints[URL_INT_MUST_REVALIDATE] = c.must_revalidate;
    EXPECT_EQ(url.NeedsRefetch(c.strict), c.needed);
  }
  // An empty handle has nothing to fetch, so even the strict question is answered with false.
  EXPECT_FALSE(UrlHandle().NeedsRefetch(true));
}

TEST_F(UrlReloadTest, AMovedListenerGetsTheRestOfTheLoad) {
  url_ = Url("http://h/move");
  ASSERT_EQ(Start(url_), 1);
  Own<UrlReader> reader;
  LoaderDouble::made.back()->bytes = "part";
  LoaderDouble::made.back()->OnDataReady();
  ASSERT_EQ(url_.GetReader(&router_, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader), STATUS_OK);
  ASSERT_NE(reader, nullptr);
  // Moves both the entry in the URL's listener list and the handler of the reader opened for
  // router_.
  url_.MoveListener(&router_, &other_);
  EXPECT_EQ(url_.FirstListener(), &other_);
  EXPECT_EQ(reader->Handler(), &other_);
  RunDue();
  recorder_.ids.clear();
  LoaderDouble::made.back()->Post(MSG_NODE_FINISHED);
  RunDue();
  EXPECT_TRUE(recorder_.ids.empty());
  // This recorder was not cleared after the first RunDue, so the two messages are all it got over
  // both runs.
  EXPECT_EQ(other_recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  // Moving onto a router that listens already leaves one entry.
  int started = 0;
  UrlHandle second = Url("http://h/move2");
  ASSERT_EQ(second.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  ASSERT_EQ(second.StartLoad(&other_, UrlHandle(), &started), STATUS_OK);
  second.MoveListener(&router_, &other_);
  EXPECT_EQ(second.EnsureResource()->Listeners(), 1);
}

}  // namespace

namespace {

TEST_F(UrlReloadTest, AllocationFailuresInReloadsLeaveConsistentCounts) {
  // Room is taken in advance, so that these vectors do not grow, and meet a failing allocation,
  // inside the sweep.
  LoaderDouble::made.reserve(1000);
  LoaderDouble::idle.reserve(1000);
  int n = 0;
  const uint64_t failures = SweepAllocationFailures([&]() -> Status {
    const std::string name = "http://h/sweep" + std::to_string(n++);
    UrlHandle url;
    RETURN_IF_ERROR(service_.MakeUrlNarrow(&url, nullptr, name, false));
    int started = 0;
    RETURN_IF_ERROR(url.StartLoad(&router_, UrlHandle(), &started));
    // A start may answer OK and still start nothing; the run then counts as out of memory.
    if (!started) return STATUS_NO_MEMORY;
    LoaderDouble::made.back()->bytes = "first";
    LoaderDouble::made.back()->OnDataReady();
    // Finished by a direct call, so the reload can follow without running the queue.
    url.EnsureResource()->FinishLoadAsLoaded();
    RETURN_IF_ERROR(url.StartReload(&router_, UrlHandle(), true, &started));
    if (!started) return STATUS_NO_MEMORY;
    LoaderDouble::made.back()->bytes = "second";
    LoaderDouble::made.back()->OnDataReady();
    // "second" has 6 bytes and "first" has 5, so content left from the first load cannot pass for
    // the new one.
    return url.GetContentLoaded() == 6 ? STATUS_OK : STATUS_NO_MEMORY;
  });
  EXPECT_GT(failures, 10u);
  RunDue();
  // Counted once the posted messages have run. An empty table means that no failed run left a
  // reference to its URL behind.
  EXPECT_EQ(service_.Table().Count(), 0);
}

}  // namespace
