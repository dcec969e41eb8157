/*
 * Runs URL loads against a loader double and checks three things: the state number, the messages
 * the router's recorder collects, and the stored data. A test takes the double from
 * LoaderDouble::made, fills its bytes, and then either calls OnDataReady, which pulls at once, or
 * posts a node message, which takes effect in RunDue. The states seen are 3 while a load runs, 2
 * once it is complete, 4 after an abort and 5 after a failure. The redirect tests swap in an
 * attribute record that stores target and count, so FollowRedirect has somewhere to write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/url/resource/content_codes.h"
#include "core/url/service/net_errors.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/url_loader_double.h"

namespace {

using UrlLoadTest = UrlLoadFixture;

// Headers are announced once, ahead of the first data message, however much data follows. The
// 20000 bytes need several pulls but arrive as one data message, because they answer a single
// MSG_NODE_DATA_READY.
TEST_F(UrlLoadTest, DataThenFinishGivesHeadersOnceThenData) {
  url_ = Url("http://h/page");
  ASSERT_EQ(Start(url_), 1);
  ASSERT_EQ(LoaderDouble::made.size(), 1u);
  LoaderDouble* loader = LoaderDouble::made[0];
  EXPECT_EQ(State(url_), 3);
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML), STATUS_OK);
  loader->bytes = std::string(20000, 'x');  // more than one pull buffer
  loader->Post(MSG_NODE_DATA_READY);
  RunDue();
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  loader->bytes = "tail";
  loader->OnDataReady();  // a direct up-call pulls at once
  loader->Post(MSG_NODE_FINISHED);
  RunDue();
  // Three data messages: one for the posted pull, one for the direct up-call with "tail", and one
  // for the finish, which brings no bytes of its own.
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_DATA_ARRIVED,
                                                   MSG_URL_DATA_ARRIVED}));
  EXPECT_EQ(State(url_), 2);
  EXPECT_EQ(Data(url_), std::string(20000, 'x') + "tail");
  // A loader that ran to its end lands in the idle list, and nobody has aborted or superseded it
  // on the way.
  ASSERT_EQ(LoaderDouble::idle.size(), 1u);
  EXPECT_EQ(loader->aborts + loader->supersedes, 0);
}

// Two routers listen to one load, and just one of them gets a reader. Once a router has a reader,
// further pulls are not announced to it until the reader has fetched; a router without one hears
// of every pull.
TEST_F(UrlLoadTest, DataMessagesWaitForTheRoutersReader) {
  url_ = Url("http://h/read");
  MessageRouter plain;
  Recorder plain_recorder;
  ASSERT_EQ(plain.Subscribe(&plain_recorder, MSG_URL_DATA_ARRIVED, 0), STATUS_OK);
  ASSERT_EQ(Start(url_), 1);
  int started = 0;
  // The second router joins the load that is already running, so both recorders watch the same
  // loader.
  ASSERT_EQ(url_.StartLoad(&plain, UrlHandle(), &started), STATUS_OK);
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_GIF), STATUS_OK);
  LoaderDouble* loader = LoaderDouble::made[0];
  loader->bytes = "one";
  loader->OnDataReady();
  Own<UrlReader> reader;
  // The first pull was announced to both routers before this reader existed; the limit applies to
  // router_ from here on.
  ASSERT_EQ(url_.GetReader(&router_, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader), STATUS_OK);
  ASSERT_NE(reader, nullptr);
  for (const char* piece : {"two", "three"}) {
    loader->bytes = piece;
    loader->OnDataReady();
  }
  RunDue();
  // The reader's router got one message for the two unanswered pulls; the
  // router without a reader one for each.
  EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_DATA_ARRIVED), 2);
  EXPECT_EQ(plain_recorder.ids.size(), 3u);
  bool more = false;
  // Fetching sees "one", "two" and "three", 3 + 3 + 5 = 11 bytes, and counts as the answer to the
  // pending message. That is why the pull of "four" below is announced again and the count goes
  // from 2 to 3.
  EXPECT_EQ(reader->FetchMore(&more), 11u);
  loader->bytes = "four";
  loader->OnDataReady();
  RunDue();
  EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_DATA_ARRIVED), 3);
  // The load is still running and the second router is a local, so the load is ended before that
  // router goes out of scope.
  url_.AbortLoad(nullptr);
}

// Listeners can rely on the same order for an empty body: the finish itself supplies both the
// headers message and the data message.
TEST_F(UrlLoadTest, AFinishWithoutDataStillReportsHeadersFirst) {
  url_ = Url("http://h/empty");
  ASSERT_EQ(Start(url_), 1);
  LoaderDouble::made[0]->Post(MSG_NODE_FINISHED);
  RunDue();
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
}

// The loader's own start result decides whether the load runs. 1, 2 and 4 leave it loading with no
// message sent; 0, 5 and -1 put it in state 5 with one error message.
TEST_F(UrlLoadTest, StartResultsOutsideOneToFourFailTheLoad) {
  const struct {
    int result;
    bool started;
  } cases[] = {{0, false}, {1, true}, {2, true}, {4, true}, {5, false}, {-1, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    recorder_.ids.clear();
    recorder_.seconds.clear();
    LoaderDouble::start_result = c.result;
    // A new address per case, so that no URL starts out with the state the previous case left.
    UrlHandle url = Url(("http://h/start" + std::to_string(n++)).c_str());
    // StartLoad reports plain 1 or 0; the loader's 2 or 4 is not passed through.
    EXPECT_EQ(Start(url), c.started ? 1 : 0);
    RunDue();
    EXPECT_EQ(State(url), c.started ? 3 : 5);
    if (c.started) {
      EXPECT_TRUE(recorder_.ids.empty());
    } else {
      EXPECT_EQ(recorder_.ids, std::vector<MessageId>{MSG_URL_LOAD_ERROR});
      EXPECT_EQ(recorder_.seconds, std::vector<MessageParam>{NETERR_NO_MEMORY});
    }
  }
}

// A scheme nobody can load ends like a refused start: nothing started, state 5 and the same error
// code, delivered once the queue runs.
TEST_F(UrlLoadTest, NoLoaderForTheTypeFailsTheLoad) {
  url_ = Url("ftp://h/file");
  EXPECT_EQ(Start(url_), 0);
  RunDue();
  EXPECT_EQ(State(url_), 5);
  EXPECT_EQ(recorder_.seconds, std::vector<MessageParam>{NETERR_NO_MEMORY});
}

// The code posted with MSG_NODE_FAILED reaches the listener unchanged as the message's second
// parameter. No headers message precedes it, and the loader is aborted exactly once.
TEST_F(UrlLoadTest, AFailedNodeStopsTheLoaderAndPassesItsCode) {
  url_ = Url("http://h/fail");
  ASSERT_EQ(Start(url_), 1);
  LoaderDouble* loader = LoaderDouble::made[0];
  loader->Post(MSG_NODE_FAILED, NETERR_HOST_NOT_FOUND);
  RunDue();
  EXPECT_EQ(State(url_), 5);
  EXPECT_EQ(recorder_.ids, std::vector<MessageId>{MSG_URL_LOAD_ERROR});
  EXPECT_EQ(recorder_.seconds, std::vector<MessageParam>{NETERR_HOST_NOT_FOUND});
  EXPECT_EQ(loader->aborts, 1);
}

TEST_F(UrlLoadTest, RestartMakesANewLoaderAndIgnoresTheOld) {
  url_ = Url("http://h/restart");
  ASSERT_EQ(Start(url_), 1);
  LoaderDouble* first = LoaderDouble::made[0];
  // A restart is invisible to listeners: the state stays 3 and nothing is recorded, while a second
  // loader takes over the load.
  first->Post(MSG_LOADER_RESTART);
  RunDue();
  ASSERT_EQ(LoaderDouble::made.size(), 2u);
  EXPECT_EQ(State(url_), 3);
  // The old loader's messages find nobody.
  first->Post(MSG_NODE_FINISHED);
  RunDue();
  EXPECT_TRUE(recorder_.ids.empty());
  // The replacement's finish is the one that counts, and it still brings the headers message
  // first, since none was sent before the restart.
  LoaderDouble::made[1]->Post(MSG_NODE_FINISHED);
  RunDue();
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
}

// Aborting for one router takes away that listener alone. The load itself stops when the last
// listener leaves.
TEST_F(UrlLoadTest, AbortMarksTheLoadAborted) {
  url_ = Url("http://h/abort");
  MessageRouter other;
  ASSERT_EQ(Start(url_), 1);
  int started = 0;
  ASSERT_EQ(url_.StartLoad(&other, UrlHandle(), &started), STATUS_OK);
  EXPECT_EQ(LoaderDouble::made.size(), 1u);  // a running load is joined
  LoaderDouble* loader = LoaderDouble::made[0];
  url_.AbortLoad(&router_);
  EXPECT_EQ(State(url_), 3);  // another listener still waits
  url_.AbortLoad(&other);
  EXPECT_EQ(State(url_), 4);
  EXPECT_EQ(loader->aborts, 1);
  // A finish that was still under way when the load was aborted must not reach either former
  // listener or revive the load.
  loader->Post(MSG_NODE_FINISHED);
  RunDue();
  EXPECT_TRUE(recorder_.ids.empty());
}

// A data URL holds its own content, so StartLoad decodes it on the spot without a loader. The
// state is 2 before the queue runs, yet the messages still wait for RunDue, so listeners see the
// usual order.
TEST_F(UrlLoadTest, DataUrlsLoadAtOnce) {
  url_ = Url("data:text/html;charset=utf-8,%3Cp%3Ehi");
  EXPECT_EQ(Start(url_), 1);
  EXPECT_EQ(State(url_), 2);
  EXPECT_TRUE(LoaderDouble::made.empty());
  RunDue();
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  // The part after the comma is unescaped: %3C gives "<" and %3E gives ">", so "%3Cp%3Ehi" becomes
  // "<p>hi". The part before it supplies the MIME type and the charset.
  EXPECT_EQ(Data(url_), "<p>hi");
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_HTML);
  ByteString text;
  ASSERT_EQ(url_.CopyStringAttribute(URL_STR_MIME_TYPE, &text), STATUS_OK);
  EXPECT_STREQ(text.CStr(), "text/html");
  ASSERT_EQ(url_.CopyStringAttribute(URL_STR_CHARSET, &text), STATUS_OK);
  EXPECT_STREQ(text.CStr(), "utf-8");

  // Without a comma there is no telling where the data begins, so the load fails with state 5 and
  // started stays 0.
  UrlHandle broken = Url("data:no-comma");
  recorder_.ids.clear();
  EXPECT_EQ(Start(broken), 0);
  EXPECT_EQ(State(broken), 5);
}

// The first step has nothing stored yet, the second finds current data and the third asks for a
// new load with mode 4. All three answer the same, because a data URL is complete by the time the
// call returns, and each time the listener gets a full set of messages.
TEST_F(UrlLoadTest, DocumentLoadsUseCurrentDataOrLoadAnew) {
  url_ = Url("data:,abc");
  const struct {
    int mode;
    int answer;
  } steps[] = {{0, DOCUMENT_LOAD_FROM_STORE}, {0, DOCUMENT_LOAD_FROM_STORE}, {4, DOCUMENT_LOAD_FROM_STORE}};
  for (const auto& step : steps) {
    recorder_.ids.clear();
    DocumentLoadOptions options;
    options.cache_mode = step.mode;
    EXPECT_EQ(LoadDocumentUrl(url_, &router_, UrlHandle(), options), step.answer);
    RunDue();
    EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
    EXPECT_EQ(Data(url_), "abc");
  }
  UrlHandle page = Url("http://h/doc");
  DocumentLoadOptions fresh;
  EXPECT_EQ(LoadDocumentUrl(page, &router_, UrlHandle(), fresh), DOCUMENT_LOAD_STARTED);
  EXPECT_EQ(LoaderDouble::made.size(), 1u);
  // Mode 4 does not join a running load as a plain start would: the first loader is aborted and a
  // second one made.
  fresh.cache_mode = 4;
  EXPECT_EQ(LoadDocumentUrl(page, &router_, UrlHandle(), fresh), DOCUMENT_LOAD_STARTED);
  ASSERT_EQ(LoaderDouble::made.size(), 2u);
  EXPECT_EQ(LoaderDouble::made[0]->aborts, 1);
  // Without a router to tell or a URL to load, the call does nothing.
  EXPECT_EQ(LoadDocumentUrl(page, nullptr, UrlHandle(), fresh), DOCUMENT_LOAD_NOTHING);
  EXPECT_EQ(LoadDocumentUrl(UrlHandle(), &router_, UrlHandle(), fresh), DOCUMENT_LOAD_NOTHING);
}

TEST_F(UrlLoadTest, AllocationFailuresInLoadingLeaveConsistentCounts) {
  // Room is reserved up front so that the double's own lists do not grow, and so do not allocate,
  // while allocations are being failed.
  LoaderDouble::made.reserve(1000);
  LoaderDouble::idle.reserve(1000);
  int n = 0;
  char name[64];
  SweepAllocationFailures([&]() -> Status {
    // Each run gets a fresh address, so a URL left half loaded by one run cannot help the next.
    // The fixed buffer keeps the naming free of allocations.
    snprintf(name, sizeof name, "data:,item%d", n++);
    UrlHandle url;
    RETURN_IF_ERROR(service_.MakeUrlNarrow(&url, nullptr, name, false));
    int started = 0;
    RETURN_IF_ERROR(url.StartLoad(&router_, UrlHandle(), &started));
    // A failure that surfaces as a failed state instead of an error status is turned into
    // STATUS_NO_MEMORY, so the sweep does not take the run for a success.
    return State(url) == 2 ? STATUS_OK : STATUS_NO_MEMORY;
  });
  SweepAllocationFailures([&]() -> Status {
    snprintf(name, sizeof name, "http://h/sweep%d", n++);
    UrlHandle url;
    RETURN_IF_ERROR(service_.MakeUrlNarrow(&url, nullptr, name, false));
    int started = 0;
    RETURN_IF_ERROR(url.StartLoad(&router_, UrlHandle(), &started));
    if (!started) return STATUS_NO_MEMORY;
    // The last loader made belongs to this run, because started says that one was just set going.
    LoaderDouble* loader = LoaderDouble::made.back();
    loader->bytes = "body";
    loader->OnDataReady();
    return State(url) == 3 ? STATUS_OK : STATUS_NO_MEMORY;
  });
  // Queued messages are delivered before counting. An empty table then shows that no run, failed
  // or not, left a reference to its URL.
  RunDue();
  EXPECT_EQ(service_.Table().Count(), 0);
}

}  // namespace

namespace {

// Keeps the redirect target and count the way the HTTP record will.
class RedirectInfoDouble final : public UrlAttributeRecord {
 public:
  // How many redirects led to this URL, not how many leave it: the target of the third step holds
  // 3.
  int32_t count = 0;
  UrlHandle target;
  int32_t GetIntAttribute(int id) const override { return id == URL_INT_REDIRECT_COUNT ? count : 0; }
  // Other ids are accepted and dropped, so the code under test never sees a refusal from the
  // double.
  Status SetIntAttribute(int id, int32_t value) override {
    if (id == URL_INT_REDIRECT_COUNT) count = value;
    return STATUS_OK;
  }
  UrlHandle GetUrlAttribute(int id) const override { return id == URL_URL_REDIRECT ? target : UrlHandle(); }
  Status SetUrlAttribute(int id, const UrlHandle& url) override {
    if (id == URL_URL_REDIRECT) target = url;
    return STATUS_OK;
  }
};

Own<UrlAttributeRecord> MakeRedirectInfo(UrlRecord*) { return MakeOwn<RedirectInfoDouble>(); }

// The factory is global, so it is installed for each test and taken out again before the base
// fixture is torn down.
class UrlRedirectTest : public UrlLoadTest {
 protected:
  void SetUp() override {
    UrlLoadTest::SetUp();
    SetUrlHttpInfoFactory(&MakeRedirectInfo);
  }
  void TearDown() override {
    SetUrlHttpInfoFactory(nullptr);
    UrlLoadTest::TearDown();
  }
};

// From a web address, web and ftp targets are followed, while file, data, javascript and the news
// schemes are refused. A file URL may lead to another file, but script stays refused from there
// too.
TEST_F(UrlRedirectTest, TargetsByScheme) {
  const struct {
    const char* from;
    const char* location;
    Status status;
  } cases[] = {
      {"http://h/a", "/b", STATUS_OK},
      {"http://h/a", "https://s/", STATUS_OK},
      {"https://h/a", "ftp://f/x", STATUS_OK},
      {"http://h/a", "file:///etc/passwd", STATUS_NOT_ALLOWED},
      {"http://h/a", "data:,x", STATUS_NOT_ALLOWED},
      {"http://h/a", "javascript:alert(1)", STATUS_NOT_ALLOWED},
      {"http://h/a", "news:group", STATUS_NOT_ALLOWED},
      {"http://h/a", "snews:group", STATUS_NOT_ALLOWED},
      {"http://h/a", "newspost:group", STATUS_NOT_ALLOWED},
      {"http://h/a", "snewspost:group", STATUS_NOT_ALLOWED},
      {"file:///a", "file:///b", STATUS_OK},
      {"file:///a", "javascript:x", STATUS_NOT_ALLOWED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.location);
    // The handle lives for one turn. A target kept from an earlier case at the same address would
    // spoil the check below that a refused redirect leaves none.
    UrlHandle from = Url(c.from);
    UrlResource* resource = from.EnsureResource();
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->FollowRedirect(&service_, c.location), c.status);
    EXPECT_EQ(from.GetUrlAttribute(URL_URL_REDIRECT).IsEmpty(), c.status != STATUS_OK);
  }
}

// Walks a chain /0, /1, /2 and so on, in which every URL carries its predecessor's count plus one.
// Twenty steps pass and the next one is refused.
TEST_F(UrlRedirectTest, TheTwentyFirstStepFails) {
  UrlHandle url = Url("http://h/0");
  UrlHandle first = url;
  for (int step = 1; step <= 21; ++step) {
    SCOPED_TRACE(step);
    UrlResource* resource = url.EnsureResource();
    ASSERT_NE(resource, nullptr);
    const std::string location = "/" + std::to_string(step);
    const Status status = resource->FollowRedirect(&service_, location);
    if (step <= URL_MAX_REDIRECTS) {
      ASSERT_EQ(status, STATUS_OK);
      url = url.GetUrlAttribute(URL_URL_REDIRECT);
      EXPECT_EQ(url.GetIntAttribute(URL_INT_REDIRECT_COUNT), step);
    } else {
      EXPECT_EQ(status, STATUS_NOT_ALLOWED);
    }
  }
  UrlHandle end;
  // Asking for the same address again gives the same record, so comparing records proves that the
  // final target, followed from the start of the chain, is /20.
  ASSERT_EQ(service_.MakeUrlNarrow(&end, nullptr, "http://h/20", false), STATUS_OK);
  EXPECT_EQ(first.GetFinalTarget().Record(), end.Record());
}

// The target is stored in the HTTP information record, and without a factory there is none, so the
// redirect is reported as unsupported.
TEST_F(UrlRedirectTest, WithoutHttpInformationNoTargetIsKept) {
  SetUrlHttpInfoFactory(nullptr);
  UrlHandle url = Url("http://h/a");
  EXPECT_EQ(url.EnsureResource()->FollowRedirect(&service_, "/b"), STATUS_NOT_SUPPORTED);
}

}  // namespace

namespace {

// A form posted to its own address loads with itself as the referrer; the
// load keeps that referrer for a restart, and neither keeps the URL alive.
TEST_F(UrlLoadTest, AUrlLoadingWithItselfAsReferrerGoesWithItsLastHandle) {
  const int32_t before = service_.Table().Count();
  {
    UrlHandle self = Url("http://h/form");
    // Starts at -1 so that a call which never wrote the result would be noticed.
    int started = -1;
    ASSERT_EQ(self.StartLoad(&router_, self, &started), STATUS_OK);
    EXPECT_EQ(started, 1);
    ASSERT_EQ(LoaderDouble::made.size(), 1u);
    LoaderDouble* loader = LoaderDouble::made[0];
    loader->bytes = "done";
    loader->OnDataReady();
    loader->Post(MSG_NODE_FINISHED);
    RunDue();
    EXPECT_EQ(State(self), 2);
  }
  // If the load had kept a counted reference to its own URL as referrer, the record would outlive
  // the handle and the count would be one higher.
  EXPECT_EQ(service_.Table().Count(), before);
}

}  // namespace
