// Schemes a host serves itself, over a real core and URL layer
// (core_window_fixture.h): registration, host message 44, and the data,
// content type and end the host gives through calls 155 to 158.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_router.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/url_data.h"
#include "embed/druv_calls_api.h"
#include "embed/protocols/host_protocol_loader.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

struct Asked {
  int count = 0;
  void* window = nullptr;
  std::string url;
  std::string scheme;
  void* request = nullptr;
};
Asked* g_asked = nullptr;
int32_t g_take = 0;

int32_t AnswerRequest(void*, void* window, int32_t code, DruvHostMessage* message) {
  if (code != 44 || !message) return 0;
  ++g_asked->count;
  g_asked->window = window;
  g_asked->url = reinterpret_cast<const char*>(message->words[0]);
  g_asked->scheme = reinterpret_cast<const char*>(message->words[1]);
  g_asked->request = reinterpret_cast<void*>(message->words[2]);
  return g_take;
}

class HostProtocolTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    g_asked = &asked_;
    g_take = 0;
    g_host_answer = &AnswerRequest;
    ASSERT_EQ(DRUV_RegisterProtocol(instance_.get(), "appdata"), 0);
  }
  void TearDown() override {
    g_asked = nullptr;
    CoreWindowFixture::TearDown();
  }
  UrlHandle Load(const char* name) {
    UrlHandle url = Url(name);
    int started = 0;
    EXPECT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    return url;
  }
  int State(const UrlHandle& url) { return url.GetIntAttribute(URL_INT_LOAD_STATE); }

  MessageRouter router_;
  Asked asked_;
};

TEST_F(HostProtocolTest, TheHostServesARegisteredSchemesData) {
  const UrlHandle url = Load("appdata:page/one");
  ASSERT_EQ(asked_.count, 1);
  EXPECT_EQ(asked_.window, nullptr);  // no window listens
  EXPECT_EQ(asked_.url, "appdata:page/one");
  EXPECT_EQ(asked_.scheme, "appdata");
  void* request = asked_.request;
  EXPECT_EQ(DRUV_SetProtocolContentType(request, "text/plain; charset=utf-8"), 0);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_NO_SHARE), 1);
  // The type decides the viewer as a server's would: its MIME type without
  // parameters and its content code.
  ByteString mime;
  ASSERT_EQ(url.CopyStringAttribute(URL_STR_MIME_TYPE, &mime), STATUS_OK);
  EXPECT_STREQ(mime.CStr(), "text/plain");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_TEXT);
  EXPECT_EQ(DRUV_AppendProtocolData(request, "hello ", 6), 0);
  EXPECT_EQ(DRUV_AppendProtocolData(request, "world", 5), 0);
  EXPECT_EQ(DRUV_FinishProtocolData(request), 0);
  RunDue();
  EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(UrlData(url), "hello world");
  // The request has ended: later calls change nothing.
  EXPECT_EQ(DRUV_AppendProtocolData(request, "more", 4), 1);
  EXPECT_EQ(DRUV_FinishProtocolData(request), 1);
  RunDue();
  EXPECT_EQ(UrlData(url), "hello world");
}

TEST_F(HostProtocolTest, AWindowsLoadIsAskedForThatWindow) {
  NavigationManager* navigation = Browser(window_)->GetNavigationManager();
  OpenUrlOptions options;
  options.user_requested = true;
  ASSERT_EQ(navigation->OpenUrl(Url("appdata:start"), UrlHandle(), options), STATUS_OK);
  for (int i = 0; i < 20 && asked_.count == 0; ++i) RunDue();
  ASSERT_EQ(asked_.count, 1);
  EXPECT_EQ(asked_.window, window_);
  EXPECT_EQ(asked_.url, "appdata:start");
  EXPECT_EQ(DRUV_AbortProtocolData(asked_.request), 0);
  RunDue();
}

TEST_F(HostProtocolTest, OnlyTextContentIsMarkedAsTheHostsText) {
  const UrlHandle url = Load("appdata:picture");
  ASSERT_EQ(asked_.count, 1);
  EXPECT_EQ(DRUV_SetProtocolContentType(asked_.request, "image/png"), 0);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_NO_SHARE), 0);
  EXPECT_EQ(DRUV_SetProtocolContentType(asked_.request, nullptr), -3);
  EXPECT_EQ(DRUV_AbortProtocolData(asked_.request), 0);
  RunDue();
  EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
}

TEST_F(HostProtocolTest, AHostThatDoesNotTakeTheLoadFailsItAtOnce) {
  g_take = 1;
  const UrlHandle url = Load("appdata:refused");
  ASSERT_EQ(asked_.count, 1);
  EXPECT_EQ(DRUV_AppendProtocolData(asked_.request, "late", 4), 1);
  RunDue();
  EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
}

TEST_F(HostProtocolTest, TheCoresOwnSchemesAndForgedKeysAreRefused) {
  for (const char* scheme : {"http", "https", "file", "data", ""}) {
    EXPECT_EQ(DRUV_RegisterProtocol(instance_.get(), scheme), 1) << scheme;
  }
  int stranger = 0;
  EXPECT_EQ(DRUV_RegisterProtocol(&stranger, "other"), -2);
  EXPECT_EQ(DRUV_AppendProtocolData(&stranger, "x", 1), 1);
  EXPECT_EQ(DRUV_FinishProtocolData(&stranger), 1);
  EXPECT_EQ(DRUV_SetProtocolContentType(&stranger, "text/html"), 1);
  // The common maker of the external handlers does not keep a new scheme
  // from the host.
  SetUrlLoaderMaker(
      URL_LOADER_OTHER_TYPES,
      [](UrlResource*, MessageRouter*, const UrlHandle&) -> Own<UrlLoader> { return nullptr; });
  EXPECT_EQ(DRUV_RegisterProtocol(instance_.get(), "appmore"), 0);
  SetUrlLoaderMaker(URL_LOADER_OTHER_TYPES, nullptr);
  // A second registration of a scheme is answered as the first.
  EXPECT_EQ(DRUV_RegisterProtocol(instance_.get(), "appdata"), 0);
  EXPECT_STREQ(HostProtocols::SchemeOfType(Url("appdata:x").Type()), "appdata");
}

TEST_F(HostProtocolTest, ARequestWhoseLoadWentIsNoLongerFound) {
  {
    UrlHandle url = Load("appdata:gone");
    ASSERT_EQ(asked_.count, 1);
    ASSERT_NE(HostRequest::Find(asked_.request), nullptr);
    url.AbortLoad(nullptr);
    RunDue();
  }
  EXPECT_EQ(DRUV_AppendProtocolData(asked_.request, "late", 4), 1);
}

// Memory running out anywhere in a load the host serves: the load ends
// with all the host's data or does not end loaded at all, never hangs,
// and its request is no longer found once it ended. The host aborts
// when a call of its own is refused; it keeps only the request, so that
// the test's own records take no memory while the core's may fail.
void* g_sweep_request = nullptr;

int32_t TakeRequest(void*, void*, int32_t code, DruvHostMessage* message) {
  if (code == 44 && message) g_sweep_request = reinterpret_cast<void*>(message->words[2]);
  return 0;
}

TEST_F(HostProtocolTest, ALoadThatRunsOutOfMemoryEndsWholeOrNotAtAll) {
  g_host_answer = &TakeRequest;
  // The sweep's own loop: the checks after each run take memory of their
  // own, so the failure is turned off before them.
  uint64_t failures = 0;
  // The fixture's record of host calls grows only within its room.
  if (g_host_calls) g_host_calls->reserve(1024);
  for (uint64_t nth = 1; nth < 100000; ++nth) {
    if (g_host_calls) g_host_calls->clear();
    char name[48];
    std::snprintf(name, sizeof name, "appdata:sweep/%llu", static_cast<unsigned long long>(nth));
    g_sweep_request = nullptr;
    CoreAllocator::FailNthAllocation(nth);
    UrlHandle url;
    Status status = facade_->GetUrlNarrow(&url, name);
    int started = 0;
    if (status == STATUS_OK && !url.IsEmpty())
      status = url.StartLoad(&router_, UrlHandle(), &started);
    void* request = g_sweep_request;
    if (request) {
      const bool fed = DRUV_SetProtocolContentType(request, "text/plain") == 0 &&
                       DRUV_AppendProtocolData(request, "hello ", 6) == 0 &&
                       DRUV_AppendProtocolData(request, "world", 5) == 0;
      if (!fed || DRUV_FinishProtocolData(request) != 0) DRUV_AbortProtocolData(request);
    }
    for (int i = 0; i < 5; ++i) RunDue();
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (url.IsEmpty()) {
      EXPECT_TRUE(hit) << name;
      continue;
    }
    const int state = State(url);
    EXPECT_NE(state, URL_LOAD_STATE_LOADING) << name;
    if (state == URL_LOAD_STATE_LOADED) {
      EXPECT_EQ(UrlData(url), "hello world") << name;
    } else {
      EXPECT_TRUE(hit) << name << " " << state << " " << status.Value();
    }
    if (request) {
      EXPECT_EQ(HostRequest::Find(request), nullptr) << name;
    }
    if (!hit) break;
    ++failures;
  }
  EXPECT_GT(failures, 0u);
  // The scheme still serves a load whole afterwards.
  g_host_answer = &AnswerRequest;
  const UrlHandle url = Load("appdata:after");
  ASSERT_NE(asked_.request, nullptr);
  EXPECT_EQ(DRUV_AppendProtocolData(asked_.request, "ok", 2), 0);
  EXPECT_EQ(DRUV_FinishProtocolData(asked_.request), 0);
  RunDue();
  EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(UrlData(url), "ok");
}

}  // namespace
