// An ftp folder written as its listing page while memory runs out at every
// allocation of the load: the load ends, failing only for want of memory,
// and a page it leaves is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/net/ftp/ftp_request_node.h"
#include "core/net/ftp/ftp_server_entry.h"
#include "core/net/loaders/ftp_loader.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"

namespace {

using namespace http_loader_testing;

constexpr std::string_view LISTING =
    "drwxr-xr-x 2 o g 4096 Jan 05 12:30 sub\r\n"
    "-rw-r--r-- 1 o g 12 Jan 05 12:30 a & b.txt\r\n"
    "-rw-r--r-- 1 o g 7 Mar 01 2004 old.bin\r\n";

// A logged-in control link that answers every request with the listing.
class ListingLink final : public NetNode, public FtpEntryLink {
 public:
  explicit ListingLink(MessageRouter* target) noexcept : NetNode(nullptr, target) {}
  NetNode* LinkNode() override { return this; }
  bool IsIdleForRequest() override { return request_ == nullptr; }
  bool IsLoggedIn() override { return true; }
  bool HasRequest() override { return request_ != nullptr; }
  bool IsAtEnd() override { return false; }
  std::string_view CurrentDirectory() override { return "/"; }
  int AssignRequest(FtpRequestNode* request, bool /*was_idle*/) override {
    request_ = request;
    request->SetLink(this);
    read_ = 0;
    return 1;
  }

  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  int Load() override {
    if (!request_ || !request_->Target()) return 0;
    const auto id = static_cast<MessageParam>(request_->Id());
    (void)request_->Target()->Post(MSG_FTP_DATA_BEGINS, id, 1);
    (void)request_->Target()->Post(MSG_NODE_DATA_READY, id, 0);
    (void)request_->Target()->Post(MSG_NODE_FINISHED, id, 0);
    return 1;
  }
  void SendBytes(Own<uint8_t[]>, uint32_t) override {}
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const auto count = static_cast<uint32_t>(std::min<size_t>(capacity, LISTING.size() - read_));
    std::memcpy(buffer, LISTING.data() + read_, count);
    read_ += count;
    return count;
  }
  void OnDisconnected(int, int) override { request_ = nullptr; }
  void Close(int) override {}
  int IsConnected(int, int) override { return 1; }
  int AtEnd() override { return read_ >= LISTING.size() ? 1 : 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return 0; }

 private:
  FtpRequestNode* request_ = nullptr;
  size_t read_ = 0;
};

FtpEntryLink* MakeListingLink(FtpServerEntry* entry, Own<NetConnection> /*unused*/) {
  return new (std::nothrow) ListingLink(entry->Router());
}

FtpServerEntryList* g_servers = nullptr;

class FtpListingMemoryTest : public HttpLoaderFixture {
 protected:
  void SetUp() override {
    HttpLoaderFixture::SetUp();
    if (HasFatalFailure()) return;
    g_servers = loaders_.FtpServers();
    SetFtpLinkMaker(&MakeListingLink);
    SetFtpLoaderServerSource([]() { return g_servers; });
    SetUrlLoaderMaker(URL_TYPE_FTP, &UrlFtpLoader::Make);
  }
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_FTP, nullptr);
    SetFtpLoaderServerSource(nullptr);
    SetFtpLinkMaker(nullptr);
    HttpLoaderFixture::TearDown();
    g_servers = nullptr;
  }
};

TEST_F(FtpListingMemoryTest, APageIsWholeOrTheLoadFailsForWantOfMemory) {
  int round = 0;
  // Loads that ended well, read once the sweep is over.
  std::vector<UrlHandle> loads;
  loads.reserve(20000);
  recorder_.ids.reserve(1 << 16);
  recorder_.firsts.reserve(1 << 16);
  recorder_.seconds.reserve(1 << 16);
  const uint64_t failures = SweepAllocationFailures([&] {
    // The test's own strings may be what fails: only the core must never
    // let a shortage out.
    bool in_core = false;
    try {
      char name[48];
      std::snprintf(name, sizeof name, "ftp://127.0.0.1/d%d/", round++);
      UrlHandle url;
      if (UrlModule::Current()->Service()->MakeUrlNarrow(&url, nullptr, name, false) != STATUS_OK)
        return;
      const size_t errors_before = recorder_.ids.size();
      int started = 0;
      in_core = true;
      if (url.StartLoad(&router_, UrlHandle(), &started) != STATUS_OK) return;
      ASSERT_TRUE(PumpUntil([&] { return Ended(url); }, 5000)) << "a load left hanging";
      in_core = false;
      if (url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_FAILED) {
        for (size_t i = errors_before; i < recorder_.ids.size(); ++i) {
          if (recorder_.ids[i] == MSG_URL_LOAD_ERROR) {
            EXPECT_EQ(recorder_.seconds[i], MessageParam{NETERR_NO_MEMORY});
          }
        }
        return;
      }
      if (loads.size() < loads.capacity()) loads.push_back(url);
    } catch (const std::bad_alloc&) {
      EXPECT_FALSE(in_core) << "a shortage escaped the load";
    }
  });
  EXPECT_GT(failures, 10u);
  // A page held is whole. (A recorded shortage asks for a cleanup, which
  // may leave a loaded URL without its data; it never leaves part of it.)
  int whole = 0;
  for (const UrlHandle& url : loads) {
    Own<UrlReader> reader;
    ASSERT_EQ(url.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader),
              STATUS_OK);
    if (!reader) continue;
    reader.reset();
    const std::string page = UrlData(url);
    // The page is UTF-16: each row's name is there whole, escaped.
    std::string ascii;
    for (size_t i = 0; i < page.size(); i += 2) ascii += page[i];
    EXPECT_NE(ascii.find(">sub/<"), std::string::npos) << ascii;
    EXPECT_NE(ascii.find(">a &amp; b.txt<"), std::string::npos);
    EXPECT_NE(ascii.find(">old.bin<"), std::string::npos);
    EXPECT_NE(ascii.find("</table>"), std::string::npos);
    ++whole;
  }
  EXPECT_GT(whole, 0);
}

}  // namespace
