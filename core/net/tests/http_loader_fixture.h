// URLs loaded through the HTTP loader over the port's real sockets: the
// loader module's server entries, a router that records the URL messages,
// and loads pumped until the URL (or the end of its redirects) ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <wince/stand_in.h>

#include "core/base/messages/message_router.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/net/http_info.h"
#include "core/net/loaders/http_loader.h"
#include "core/net/loaders/http_loader_module.h"
#include "core/net/tests/net_port_fixture.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_module_state.h"
#include "core/url/service/url_service.h"
#include "core/url/tests/digest_test_doubles.h"
#include "testing/scripted_server.h"

namespace http_loader_testing {

class Recorder : public MessageListener {
 public:
  std::vector<MessageId> ids;
  std::vector<MessageParam> firsts;
  std::vector<MessageParam> seconds;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    ids.push_back(id);
    firsts.push_back(first);
    seconds.push_back(second);
  }
  void Clear() {
    ids.clear();
    firsts.clear();
    seconds.clear();
  }
  bool Has(MessageId id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
  // The code of the last MSG_URL_LOAD_ERROR, 0 when none came.
  int LoadError() const {
    int error = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == MSG_URL_LOAD_ERROR) error = static_cast<int>(seconds[i]);
    }
    return error;
  }
};

// A whole answer that closes its connection.
inline std::string Response(const std::string& status_line, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status_line + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The request bytes each connection of a scripted server brought, in order.
inline std::vector<std::string> RequestsOf(const nimbo_testing::ScriptedServer& server) {
  std::vector<std::string> out;
  for (const nimbo_testing::ScriptedServer::Arrival& arrival : server.Arrivals()) {
    if (out.size() <= static_cast<size_t>(arrival.connection)) out.resize(arrival.connection + 1);
    out[arrival.connection] += arrival.bytes;
  }
  return out;
}

// Holds the questions the queue puts, for the test to answer.
class AskedQuestions final : public AuthQuestionListener {
 public:
  Status AskCredentials(AuthenticationRequest* request) override {
    asked.push_back(request);
    return STATUS_OK;
  }
  std::vector<AuthenticationRequest*> asked;
};

class HttpLoaderFixture : public NetPortFixture {
 protected:
  void SetUp() override {
    NetPortFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RecoveryFrame::Run([this] { loaders_.Init(CoreStartupInfo()); }).IsOk());
    // The converters of named charsets.
    ASSERT_TRUE(RecoveryFrame::Run([this] { charsets_.Init(CoreStartupInfo()); }).IsOk());
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeUrlHttpLoader);
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
    for (MessageId id : {MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_LOAD_ERROR, MSG_URL_MOVED,
                         MSG_URL_NOT_MODIFIED, MSG_URL_PART_ENDED}) {
      ASSERT_EQ(router_.Subscribe(&recorder_, id, 0), STATUS_OK);
    }
  }
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    SetUrlHttpInfoFactory(nullptr);
    urls_held_.clear();
    for (int i = 0; i < 3; ++i) {
      if (UrlModuleState* state = UrlModuleState::Current()) state->RunNetHousekeeping();
    }
    loaders_.Destroy();
    charsets_.Destroy();
    CloseNetwork();
    // The cache writes its index as the modules go.
    NetPortFixture::TearDown();
    if (folders_held_) SetCoreFolderResolver(nullptr);
  }

  UrlHandle Url(const std::string& path) {
    UrlHandle url;
    const std::string name = path.find(':') != std::string::npos ? path : "http://127.0.0.1:" + std::to_string(port_) + path;
    EXPECT_EQ(UrlModule::Current()->Service()->MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK);
    urls_held_.push_back(url);
    return url;
  }
  static bool Ended(const UrlHandle& url) {
    const int state = url.GetIntAttribute(URL_INT_LOAD_STATE);
    return state == URL_LOAD_STATE_LOADED || state == URL_LOAD_STATE_FAILED;
  }
  // Loads until the URL (or the end of its redirect chain) ends.
  UrlHandle Load(const std::string& path) {
    UrlHandle url = Url(path);
    int started = 0;
    EXPECT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    UrlHandle end;
    // A cycle ends the wait at once, with its one failure.
    EXPECT_TRUE(PumpUntil([&] {
      end = Final(url);
      return end.IsEmpty() || Ended(end);
    }));
    return end;
  }
  // The end of the URL's redirect chain: a URL that is loading is where
  // the chain stands (a target it had is from an earlier answer). No load
  // follows more than URL_MAX_REDIRECTS steps, so a longer chain is a
  // cycle: a failure, and the empty URL, which never ends.
  static UrlHandle Final(const UrlHandle& url) {
    UrlHandle at = url;
    for (int step = 0; step <= URL_MAX_REDIRECTS; ++step) {
      if (at.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) return at;
      const UrlHandle next = at.GetUrlAttribute(URL_URL_REDIRECT);
      if (next.IsEmpty()) return at;
      at = next;
    }
    ADD_FAILURE() << "the redirect chain is a cycle";
    return UrlHandle();
  }
  // The URL module's disk cache, given a folder for its bodies, so that
  // every finished load the rules keep is kept there.
  DiskCache* KeptDiskCache() {
    folders_.folders[FOLDER_ID_CACHE] = u"\\cache\\";
    std::filesystem::create_directories(wince::StandIn::HostPath(u"\\cache"));
    SetCoreFolderResolver(&folders_);
    folders_held_ = true;
    return UrlModule::Current()->DiskCacheStore();
  }
  std::vector<MessageId> IdsOf(const UrlHandle& url) const {
    std::vector<MessageId> out;
    for (size_t i = 0; i < recorder_.ids.size(); ++i) {
      if (recorder_.firsts[i] == reinterpret_cast<MessageParam>(url.Record())) out.push_back(recorder_.ids[i]);
    }
    return out;
  }
  std::string Text(const UrlHandle& url, int id) {
    ByteString text;
    EXPECT_EQ(url.CopyStringAttribute(id, &text), STATUS_OK);
    return text.CStr();
  }

  HttpLoaderModule loaders_;
  CharsetModule charsets_;
  // The peer's port, for paths given without a scheme.
  int port_ = 0;
  MessageRouter router_;
  Recorder recorder_;
  std::vector<UrlHandle> urls_held_;
  TestFolderResolver folders_;
  bool folders_held_ = false;
};

// Challenges answered through the queue: questions are held for the test,
// Digest hashes over libcrypto.
class HttpAuthLoaderFixture : public HttpLoaderFixture {
 protected:
  void SetUp() override {
    HttpLoaderFixture::SetUp();
    if (HasFatalFailure()) return;
    SetDigestCrypto(&crypto_);
    queue_ = UrlModule::Current()->AuthQueue();
    queue_->SetListener(&questions_);
  }
  void TearDown() override {
    if (queue_) queue_->SetListener(nullptr);
    HttpLoaderFixture::TearDown();
    SetDigestCrypto(nullptr);
  }
  // Answers the newest question.
  void Answer(const char* user, const char* password) {
    AuthenticationRequest* request = questions_.asked.back();
    ASSERT_EQ(queue_->SupplyCredentials(user, password, request), STATUS_OK);
    queue_->ResumeAuthentication(request);
  }

  LibcryptoDigestCrypto crypto_;
  UrlAuthQueue* queue_ = nullptr;
  AskedQuestions questions_;
};

}  // namespace http_loader_testing
