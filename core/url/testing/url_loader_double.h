// A scripted loader and a fixture with a URL service, a router and a
// recorder of the URL messages it gets, for the loading tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/base/testing/core_fixture.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/url_data.h"

// Scripted loader: answers its start, hands out the queued bytes and keeps
// a log of what the resource asked of it.
class LoaderDouble : public UrlLoader {
 public:
  // Load answers with this for all doubles. It is static and outlives a test, so the fixtures set
  // it back to 1 in SetUp.
  static int start_result;
  // Borrowed pointers in order of creation; an entry is usable only while its loader lives.
  static std::vector<LoaderDouble*> made;
  // Keeps loaders passed to DestroyWhenIdle alive until TearDown, so tests can still read their
  // logs through made.
  static std::vector<Own<UrlLoader>> idle;

  // The id comes from the number of doubles recorded so far: 1000 for the first, 1001 for the
  // second. A maker must append to made after each construction, or two loaders would share an id.
  explicit LoaderDouble(UrlRecord* record) : UrlLoader(record), id_(1000 + static_cast<MessageParam>(made.size())) {}
  MessageParam NodeId() const noexcept override { return id_; }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  int Load() override { return start_result; }
  // Takes from the front of the queue: with 10 bytes queued and a size of 4, successive reads give
  // 4, 4, 2 and then 0.
  size_t ReadRaw(uint8_t* buffer, size_t size) override {
    read_size = size;
    ++reads;
    size_t n = std::min(size, bytes.size());
    std::memcpy(buffer, bytes.data(), n);
    bytes.erase(0, n);
    return n;
  }
  void DestroyWhenIdle(Own<UrlLoader> self) override { idle.push_back(std::move(self)); }
  // The flag picks which counter rises: true counts in aborts, false in supersedes.
  void Stop(bool abort) override { ++(abort ? aborts : supersedes); }

  void Post(MessageId id, MessageParam second = 0) { g_core.MainRouter()->Post(id, id_, second); }

  std::string bytes;
  // The buffer size of the last read, and the reads asked.
  size_t read_size = 0;
  int reads = 0;
  int aborts = 0;
  int supersedes = 0;

 private:
  MessageParam id_;
};
inline int LoaderDouble::start_result = 1;
inline std::vector<LoaderDouble*> LoaderDouble::made;
inline std::vector<Own<UrlLoader>> LoaderDouble::idle;

inline Own<UrlLoader> MakeDouble(UrlResource* resource, MessageRouter*, const UrlHandle&) {
  Own<LoaderDouble> loader = MakeOwn<LoaderDouble>(resource->Record());
  if (loader) LoaderDouble::made.push_back(loader.get());
  return loader;
}

// Both lists grow together, so one index describes one message in ids and seconds.
class Recorder : public MessageListener {
 public:
  std::vector<MessageId> ids;
  std::vector<MessageParam> seconds;
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    ids.push_back(id);
    seconds.push_back(second);
  }
};

class UrlLoadFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    LoaderDouble::start_result = 1;
    LoaderDouble::made.clear();
    ASSERT_EQ(service_.Init(), STATUS_OK);
    for (MessageId id : {MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_LOAD_ERROR}) {
      ASSERT_EQ(router_.Subscribe(&recorder_, id, 0), STATUS_OK);
    }
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeDouble);
  }
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    // The handle goes before idle is emptied, so a loader that becomes idle with it is cleared
    // too, and both go before the core does.
    url_ = UrlHandle();
    LoaderDouble::idle.clear();
    CoreFixture::TearDown();
  }
  UrlHandle Url(const char* name) {
    UrlHandle url;
    EXPECT_EQ(service_.MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK);
    return url;
  }
  int Start(const UrlHandle& url) {
    int started = -1;
    EXPECT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    return started;
  }
  // The URL loaded with the data through the loader double.
  UrlHandle LoadedOverHttp(const char* name, const char* data) {
    UrlHandle url = Url(name);
    EXPECT_EQ(Start(url), 1);
    // The loader Start just made is the last entry; this needs a start that really created one.
    LoaderDouble* loader = LoaderDouble::made.back();
    loader->bytes = data;
    // The bytes must be queued before this call, since the resource reads them from the loader.
    loader->OnDataReady();
    loader->Post(MSG_NODE_FINISHED);
    RunDue();
    return url;
  }
  int State(const UrlHandle& url) { return url.GetIntAttribute(URL_INT_LOAD_STATE); }
  std::string Data(const UrlHandle& url) { return UrlData(url); }

  UrlService service_;
  UrlHandle url_;
  MessageRouter router_;
  Recorder recorder_;
};

