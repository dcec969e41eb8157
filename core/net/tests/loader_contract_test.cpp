// The loader contract over the real URL side: a network loader joined to
// its URL, its child's up-calls and messages, and the progress queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/net/loaders/loader_contract.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module_state.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/url_data.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// A protocol node below the loader: scripted bytes, up-calls on demand.
class ChildNode final : public NetLayer {
 public:
  // The node posts to the core's main router, where the loader under test subscribes, and not to
  // the fixture's own router_.
  ChildNode() noexcept : NetLayer(nullptr, g_core.MainRouter(), nullptr) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  // Hands out at most capacity bytes and drops them from the front, so repeated calls drain the
  // script: with "end" held and room for 2, the calls return 2, 1, then 0.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(capacity, bytes.size()));
    std::memcpy(buffer, bytes.data(), n);
    bytes.erase(0, n);
    return n;
  }
  // The bytes are appended before the up-call because the parent may pull them through ReadRaw
  // while it handles it. Parent() is used unchecked, so Load() must have joined the child first.
  void Arrive(const std::string& more) {
    bytes += more;
    Parent()->OnDataReady(0);
  }
  void PostOwn(MessageId id, MessageParam second = 0) { Post(id, second); }
  std::string bytes;
};

class TestLoader final : public NetUrlLoader {
 public:
  static int start_result;
  static int alive;
  // Holds plain pointers in the order of making, so back() is the newest loader. The destructor
  // does not remove its entry: use an entry only while its loader lives.
  static std::vector<TestLoader*> made;

  explicit TestLoader(UrlRecord* record) : NetUrlLoader(record) {
    ++alive;
    made.push_back(this);
  }
  ~TestLoader() override {
    // Attach() may have subscribed this object on the main router, and no subscription may outlive
    // its listener.
    g_core.MainRouter()->UnsubscribeListener(this);
    --alive;
  }
  // The child is made and joined whatever start_result says, so a start that counts as failed also
  // has a child to clean up.
  int Load() override {
    child = new ChildNode;
    SetSink(child);
    return start_result;
  }
  // The child's messages carry the child's id; the loader answers with its own.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    if (!child || first != child->Id()) return;
    if (id == MSG_NODE_FINISHED) PostFinished();
    // For a failure the second parameter is the error code, handed on unchanged: NETERR_REFUSED
    // from the child becomes the loader's own failure with NETERR_REFUSED.
    if (id == MSG_NODE_FAILED) PostFailure(static_cast<int>(second));
  }
  // Needs the child that Load() makes, so call it after Start(). Without it the child's messages
  // do not reach HandleMessage, while data up-calls work regardless.
  void Attach() {
    for (MessageId id : {MSG_NODE_FINISHED, MSG_NODE_FAILED}) {
      ASSERT_EQ(g_core.MainRouter()->Subscribe(this, id, child->Id()), STATUS_OK);
    }
  }
  void PostOwn(MessageId id, MessageParam second = 0) { Post(id, second); }
  ChildNode* child = nullptr;
};
int TestLoader::start_result = 1;
int TestLoader::alive = 0;
std::vector<TestLoader*> TestLoader::made;

Own<UrlLoader> MakeTestLoader(UrlResource* resource, MessageRouter*, const UrlHandle&) {
  return MakeOwn<TestLoader>(resource->Record());
}

class LoaderContractTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    // The statics outlive each test, and the start result test leaves 5 behind, so they are set
    // afresh here.
    TestLoader::start_result = 1;
    TestLoader::made.clear();
    for (MessageId id : {MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_LOAD_ERROR}) {
      ASSERT_EQ(router_.Subscribe(&recorder_, id, 0), STATUS_OK);
    }
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeTestLoader);
  }
  // The order matters: the URL handle is let go first, then housekeeping deletes dropped loaders,
  // and only then can the count be zero. The base teardown comes last because housekeeping needs
  // the module state.
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    url_ = UrlHandle();
    Housekeep();
    EXPECT_EQ(TestLoader::alive, 0);
    UrlModuleFixture::TearDown();
  }
  void Housekeep() {
    if (UrlModuleState* state = UrlModuleState::Current()) state->RunNetHousekeeping();
  }
  // Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns a handle.
  UrlHandle Start(const char* name) {
    UrlHandle url;
    EXPECT_EQ(UrlModule::Current()->Service()->MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK);
    int started = -1;
    EXPECT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    return url;
  }
  MessageRouter router_;
  Recorder recorder_;
  UrlHandle url_;
};

TEST_F(LoaderContractTest, StartResultsOneToFourLoadAndOthersFailWithNoMemory) {
  // 0 and 5 lie just outside the accepted range, so both of its borders are tried.
  for (int result = 0; result <= 5; ++result) {
    SCOPED_TRACE(result);
    // Must be set before Start(), as Load() reads it when the loader is started.
    TestLoader::start_result = result;
    recorder_.ids.clear();
    url_ = Start(("http://h/start" + std::to_string(result)).c_str());
    RunDue();
    TestLoader* loader = TestLoader::made.back();
    if (result >= 1 && result <= 4) {
      EXPECT_EQ(url_.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
      EXPECT_TRUE(recorder_.ids.empty());
      // The resource listens under the node id the loader posts with.
      loader->PostOwn(MSG_NODE_FINISHED);
      RunDue();
      EXPECT_EQ(url_.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    } else {
      EXPECT_EQ(url_.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
      ASSERT_EQ(recorder_.ids, std::vector<MessageId>{MSG_URL_LOAD_ERROR});
      EXPECT_EQ(recorder_.seconds[0], static_cast<MessageParam>(NETERR_NO_MEMORY));
    }
  }
}

TEST_F(LoaderContractTest, ChildDataAndMessagesReachTheUrlThroughTheLoader) {
  url_ = Start("http://h/page");
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML), STATUS_OK);
  TestLoader* loader = TestLoader::made.back();
  loader->Attach();
  ASSERT_NE(loader->NodeId(), 0u);
  // With equal ids the child's own messages would match the resource's subscription and bypass the
  // loader's translation.
  EXPECT_NE(loader->NodeId(), static_cast<MessageParam>(loader->child->Id()));
  loader->child->Arrive(std::string(9000, 'a'));  // more than one pull buffer
  loader->child->Arrive("end");
  RunDue();
  // Two arrivals give two data messages, though the first needs several pulls, and the headers are
  // announced once.
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_DATA_ARRIVED}));
  loader->child->PostOwn(MSG_NODE_FINISHED);
  RunDue();
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(UrlData(url_), std::string(9000, 'a') + "end");
  // The dropped loader goes at the next housekeeping pass, its child with it.
  Housekeep();
  EXPECT_EQ(TestLoader::alive, 0);
}

TEST_F(LoaderContractTest, AFailureOfTheChildFailsTheUrlAndLateMessagesFindNobody) {
  url_ = Start("http://h/fails");
  TestLoader* first = TestLoader::made.back();
  first->Attach();
  // Read now, because the first loader must not be touched once the restart has dropped it.
  const MessageParam first_id = first->NodeId();
  // A restart drops the first loader: a message under its id finds nobody.
  first->PostOwn(MSG_LOADER_RESTART);
  RunDue();
  ASSERT_EQ(TestLoader::made.size(), 2u);
  // Posted straight on the router under the old id. If the resource still listened there, the URL
  // would become loaded instead of staying in loading below.
  g_core.MainRouter()->Post(MSG_NODE_FINISHED, first_id, 0);
  RunDue();
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  TestLoader* second = TestLoader::made.back();
  second->Attach();
  second->child->PostOwn(MSG_NODE_FAILED, NETERR_REFUSED);
  RunDue();
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
  // A single entry also shows that neither the restart nor the late message reported an error.
  ASSERT_EQ(recorder_.ids, std::vector<MessageId>{MSG_URL_LOAD_ERROR});
  EXPECT_EQ(recorder_.seconds[0], static_cast<MessageParam>(NETERR_REFUSED));
}

TEST_F(LoaderContractTest, ProgressQueriesAndTextsFromTheChild) {
  url_ = Start("http://h/progress");
  TestLoader* loader = TestLoader::made.back();
  MessageRouter* window = nullptr;
  // Queries answer through the last argument, whose pointed-to type depends on the kind: a router
  // pointer here, a URL handle below.
  loader->child->ReportProgress(URL_PROGRESS_QUERY_WINDOW, 0, nullptr, &window);
  EXPECT_EQ(window, &router_);
  UrlHandle asked;
  loader->child->ReportProgress(URL_PROGRESS_QUERY_URL, 0, nullptr, &asked);
  EXPECT_EQ(asked.Record(), url_.Record());
  // Kind 30's text waits for display on the URL.
  loader->child->ReportProgress(URL_PROGRESS_SHOWN_TEXT, 0, "Certificate name differs", nullptr);
  UniString pending;
  ASSERT_EQ(url_.CopyUniStringAttribute(URL_USTR_PENDING_TEXT, &pending), STATUS_OK);
  EXPECT_EQ(std::u16string(pending.CStr()), u"Certificate name differs\r\n");
  loader->child->ReportProgress(URL_PROGRESS_BYTES_RECEIVED, 1234, nullptr, nullptr);
  EXPECT_EQ(loader->LastReportKind(), 13);
  EXPECT_EQ(loader->LastReportNumber(), 1234);
  // Of 0x23 only the low hex digit, 3, shows up as the security level.
  loader->child->ReportProgress(URL_PROGRESS_SECURITY, 0x23, nullptr, nullptr);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_SECURITY_LEVEL), 3);
}

}  // namespace
