#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"

#include "core/url/model/url_host.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/testing/url_prefs_running.h"

namespace {

std::vector<LoaderDouble*> g_expansions;

Own<UrlLoader> MakeExpansionDouble(UrlResource* resource, MessageRouter* router, const UrlHandle& referrer) {
  Own<UrlLoader> loader = MakeDouble(resource, router, referrer);
  if (loader) g_expansions.push_back(LoaderDouble::made.back());
  return loader;
}

Own<UrlLoader> MakeNothing(UrlResource*, MessageRouter*, const UrlHandle&) { return nullptr; }

class FoundAddress final : public PortSocketAddress {
 public:
  Status ToString(UniString* text) override { return text->Set(u"10.0.0.9"); }
  Status FromString(std::u16string_view) override { return STATUS_OK; }
  bool IsValid() override { return true; }
  void SetPort(uint32_t port) override { port_ = port; }
  uint32_t GetPort() override { return port_; }
  Status CopyFrom(PortSocketAddress* other) override {
    port_ = other->GetPort();
    return STATUS_OK;
  }
  bool Equals(PortSocketAddress* other) override { return port_ == other->GetPort(); }
  bool SameHost(PortSocketAddress*) override { return true; }
  int GetNetType() override { return URL_HOST_ZONE_UNKNOWN; }

 private:
  uint32_t port_ = 0;
};

Status MakeFoundAddress(Own<PortSocketAddress>* out) {
  *out = MakeOwn<FoundAddress>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

class UrlHostExpansionTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    g_expansions.clear();
    SetUrlLoaderMaker(URL_TYPE_HTTPS, &MakeDouble);
    SetUrlHostExpansionMaker(&MakeExpansionDouble);
    SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
    SetUrlSocketAddressFactory(&MakeFoundAddress);
  }
  void TearDown() override {
    SetUrlSocketAddressFactory(nullptr);
    SetUrlHostExpansionMaker(nullptr);
    SetUrlHttpInfoFactory(nullptr);
    SetUrlLoaderMaker(URL_TYPE_HTTPS, nullptr);
    UrlLoadFixture::TearDown();
  }
  int LastError() const {
    for (size_t i = recorder_.ids.size(); i-- > 0;) {
      if (recorder_.ids[i] == MSG_URL_LOAD_ERROR) return static_cast<int>(recorder_.seconds[i]);
    }
    return 0;
  }
};

TEST_F(UrlHostExpansionTest, OnlyBareHttpHostNamesWithoutAnAddressAreExpanded) {
  const struct {
    const char* name;
    int method;
    int no_share;  // record attribute 19
    bool found;    // the host has an address already
    bool expanded;
  } cases[] = {
      {"http://intranet/a?b", 0, 0, false, true},
      {"https://intranet/", 0, 0, false, true},
      {"http://intranet:8080/", 1, 0, false, true},
      {"http://intranet.example/", 0, 0, false, false},
      {"http://LocalHost/", 0, 0, false, false},
      {"http://12345/", 0, 0, false, false},
      {"http://intranet/head", 2, 0, false, false},
      {"http://intranet/config", 0, 1, false, false},
      {"http://known/", 0, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_expansions.clear();
    LoaderDouble::made.clear();
    UrlHandle url = Url(c.name);
    if (c.found) {
      FoundAddress address;
      ASSERT_NE(url.Record()->Host(), nullptr);
      ASSERT_EQ(url.Record()->Host()->StoreLookupAddress(&address), STATUS_OK);
    }
    ASSERT_EQ(url.SetIntAttribute(URL_INT_NO_SHARE, c.no_share), STATUS_OK);
    ASSERT_NE(url.EnsureResource(), nullptr);
    ASSERT_EQ(url.EnsureResource()->SetIntAttribute(URL_INT_METHOD, c.method), STATUS_OK);
    EXPECT_EQ(Start(url), 1);
    ASSERT_EQ(LoaderDouble::made.size(), 1u);
    EXPECT_EQ(g_expansions.size(), c.expanded ? 1u : 0u);
    url.AbortLoad(&router_);
  }
}

class UrlHostExpansionPrefsTest : public UrlHostExpansionTest {
 protected:
  void SetUp() override {
    UrlHostExpansionTest::SetUp();
    prefs.Start();
  }
  void TearDown() override {
    url_ = UrlHandle();
    prefs.Stop();
    UrlHostExpansionTest::TearDown();
  }
  UrlPrefsRunning prefs;
};

TEST_F(UrlHostExpansionPrefsTest, ExpansionIsOffByPreferenceOrWithoutALoader) {
  prefs.SetInt("Network", "Enable HostName Expansion", 0);
  url_ = Url("http://intranet/");
  EXPECT_EQ(Start(url_), 1);
  EXPECT_TRUE(g_expansions.empty());
  url_.AbortLoad(&router_);
  prefs.SetInt("Network", "Enable HostName Expansion", 1);
  EXPECT_EQ(Start(url_), 1);
  EXPECT_EQ(g_expansions.size(), 1u);
  url_.AbortLoad(&router_);
  SetUrlHostExpansionMaker(nullptr);
  EXPECT_EQ(Start(url_), 1);
  EXPECT_EQ(LoaderDouble::made.size(), 3u);
  EXPECT_EQ(g_expansions.size(), 1u);
  url_.AbortLoad(&router_);
}

TEST_F(UrlHostExpansionTest, TheExpansionKnowsTheReferrerAndItsMessagesReachTheResource) {
  UrlHandle referrer = Url("http://portal.example/");
  url_ = Url("http://intranet/");
  int started = 0;
  ASSERT_EQ(url_.StartLoad(&router_, referrer, &started), STATUS_OK);
  ASSERT_EQ(g_expansions.size(), 1u);
  EXPECT_EQ(url_.GetUrlAttribute(URL_URL_REFERRER).Record(), referrer.Record());
  g_expansions[0]->Post(MSG_NODE_FAILED, NETERR_NO_HOST_CANDIDATE);
  RunDue();
  EXPECT_EQ(State(url_), URL_LOAD_STATE_FAILED);
  EXPECT_EQ(LastError(), NETERR_NO_HOST_CANDIDATE);
}

TEST_F(UrlHostExpansionTest, AnExpansionThatCannotStartFailsTheLoadAndKeepsTheStoredData) {
  const struct {
    UrlLoaderMaker maker;
    int start_result;
  } cases[] = {{&MakeExpansionDouble, 0}, {&MakeExpansionDouble, 2}, {&MakeNothing, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start_result);
    SetUrlHostExpansionMaker(c.maker);
    LoaderDouble::start_result = c.start_result;
    recorder_.ids.clear();
    recorder_.seconds.clear();
    UrlHandle url = Url("http://intranet/kept");
    UrlResource* resource = url.EnsureResource();
    ASSERT_NE(resource, nullptr);
    CacheContent* content = nullptr;
    ASSERT_EQ(resource->EnsureContent(&content), STATUS_OK);
    ASSERT_EQ(content->Write(reinterpret_cast<const uint8_t*>("old"), 3), STATUS_OK);
    resource->SetContentAside();
    for (int id : {URL_INT_RESUME, URL_INT_VALIDATING}) ASSERT_EQ(resource->SetIntAttribute(id, 1), STATUS_OK);
    ASSERT_EQ(url.SetIntAttribute(URL_INT_RESEND_BODY, 1), STATUS_OK);

    EXPECT_EQ(Start(url), 0);
    RunDue();
    EXPECT_EQ(resource->Loader(), nullptr);
    EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(recorder_.ids, std::vector<MessageId>{MSG_URL_LOAD_ERROR});
    EXPECT_EQ(LastError(), NETERR_NO_MEMORY);
    EXPECT_EQ(resource->Content(), content);
    EXPECT_EQ(resource->GetIntAttribute(URL_INT_HEADERS_REPORTED), 1);
    for (int id : {URL_INT_RESUME, URL_INT_VALIDATING}) EXPECT_EQ(resource->GetIntAttribute(id), 0);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_RESEND_BODY), 0);
  }
}

TEST_F(UrlHostExpansionTest, AFruitlessLookUpRetriesThroughExpansionOnce) {
  // Loaded as it is first: no expansion was installed then.
  SetUrlHostExpansionMaker(nullptr);
  url_ = Url("http://intranet/");
  EXPECT_EQ(Start(url_), 1);
  LoaderDouble* plain = LoaderDouble::made.back();
  SetUrlHostExpansionMaker(&MakeExpansionDouble);
  plain->Post(MSG_URL_LOOKUP_DONE);
  RunDue();
  ASSERT_EQ(g_expansions.size(), 1u);
  EXPECT_EQ(plain->supersedes, 1);
  EXPECT_EQ(url_.EnsureResource()->Loader(), g_expansions[0]);
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADING);
  // The expansion's own look-ups found nothing either.
  g_expansions[0]->Post(MSG_URL_LOOKUP_DONE);
  RunDue();
  EXPECT_EQ(g_expansions.size(), 1u);
  EXPECT_EQ(State(url_), URL_LOAD_STATE_FAILED);
  EXPECT_EQ(LastError(), NETERR_NO_NETWORK);
}

TEST_F(UrlHostExpansionTest, AFruitlessLookUpOfAFullHostNameFailsTheLoad) {
  url_ = Url("http://www.example/");
  EXPECT_EQ(Start(url_), 1);
  LoaderDouble::made.back()->Post(MSG_URL_LOOKUP_DONE);
  RunDue();
  EXPECT_TRUE(g_expansions.empty());
  EXPECT_EQ(State(url_), URL_LOAD_STATE_FAILED);
  EXPECT_EQ(LastError(), NETERR_NO_NETWORK);
}

TEST_F(UrlHostExpansionTest, AllocationFailuresInStartingAnExpansionLeaveTheLoadEndedOrRunning) {
  LoaderDouble::made.reserve(1000);
  LoaderDouble::idle.reserve(1000);
  g_expansions.reserve(1000);
  // The record double keeps its values in the heap the sweep fails.
  SetUrlHttpInfoFactory(nullptr);
  UrlHandle referrer = Url("http://portal.example/");
  int n = 0;
  char name[64];
  SweepAllocationFailures([&]() -> Status {
    snprintf(name, sizeof name, "http://bare%d/", n++);
    UrlHandle url;
    RETURN_IF_ERROR(service_.MakeUrlNarrow(&url, nullptr, name, false));
    int started = 0;
    RETURN_IF_ERROR(url.StartLoad(&router_, referrer, &started));
    const int state = State(url);
    EXPECT_TRUE(state == URL_LOAD_STATE_LOADING || state == URL_LOAD_STATE_FAILED) << state;
    if (state != URL_LOAD_STATE_LOADING) return STATUS_NO_MEMORY;
    EXPECT_EQ(url.EnsureResource()->Loader(), g_expansions.back());
    url.AbortLoad(&router_);
    return STATUS_OK;
  });
  RunDue();
}

}  // namespace
