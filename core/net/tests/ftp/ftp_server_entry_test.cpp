// FTP server entries and request nodes over a control-link double.
#include "core/net/ftp/ftp_server_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/net/ftp/ftp_request_node.h"
#include "core/net/net_connection.h"
#include "core/url/model/url_host.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// A control link as the entry sees it; it logs in when the test says.
class FakeControlLink final : public NetLayer, public FtpEntryLink {
 public:
  FakeControlLink(MessageRouter* router, NetNode* connection) : NetLayer(nullptr, router, connection) {}
  ~FakeControlLink() override;

  NetNode* LinkNode() override { return this; }
  bool IsIdleForRequest() override { return !request && logged_in && !at_end; }
  bool IsLoggedIn() override { return logged_in; }
  bool HasRequest() override { return request != nullptr; }
  bool IsAtEnd() override { return at_end; }
  std::string_view CurrentDirectory() override { return folder; }
  int AssignRequest(FtpRequestNode* assigned, bool was_idle) override {
    request = assigned;
    assigned->SetLink(this);
    if (assigned->IsWaiting()) assigned->WaitingLink()->Unlink();
    ++(was_idle ? idle_assignments : new_assignments);
    return 1;
  }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  // A login needs no socket here.
  int Load() override {
    ++loads;
    return 1;
  }
  void OnDisconnected(int, int) override { request = nullptr; }
  void Stop() override { ++stops; }

  // The transfer is over and the link is free again.
  void Finish() {
    if (request) request->SetLink(nullptr);
    request = nullptr;
    logged_in = true;
  }

  FtpRequestNode* request = nullptr;
  bool logged_in = false;
  bool at_end = false;
  std::string folder;
  int idle_assignments = 0, new_assignments = 0;
  int loads = 0, stops = 0;
};

std::vector<FakeControlLink*> g_links;
// The ids of the links destroyed, and whether each was stopped first.
std::vector<std::pair<uint32_t, bool>> g_destroyed;
MessageRouter* g_router = nullptr;

FakeControlLink::~FakeControlLink() { g_destroyed.push_back({Id(), stops > 0}); }

FtpEntryLink* MakeFakeLink(FtpServerEntry*, Own<NetConnection> connection) {
  Own<FakeControlLink> link = MakeOwn<FakeControlLink>(g_router, connection.get());
  if (!link) return nullptr;
  (void)connection.release();
  g_links.push_back(link.get());
  return link.release();
}

class FtpServerEntryTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    g_router = g_core.MainRouter();
    g_links.clear();
    g_destroyed.clear();
    SetFtpLinkMaker(MakeFakeLink);
    servers_ = MakeOwn<FtpServerEntryList>(g_router);
    ASSERT_TRUE(hosts_.Create().IsOk());
    ASSERT_TRUE(hosts_.FindOrAdd("ftp.test", true, &host_).IsOk());
  }
  void TearDown() override {
    requests_.clear();
    servers_.reset();
    NetNode::ProcessDeferredNodes();
    SetFtpLinkMaker(nullptr);
    UrlModuleFixture::TearDown();
  }

  FtpRequestNode* Request(const char* path, const char* user = "") {
    requests_.push_back(MakeOwn<FtpRequestNode>(nullptr, g_router, servers_.get()));
    FtpRequestNode* request = requests_.back().get();
    EXPECT_TRUE(request->Setup(host_, 0, path, user, "pw", FTP_TRANSFER_NOT_GIVEN).IsOk());
    return request;
  }
  FtpServerEntry* Entry() { return requests_.front()->Entry(); }

  UrlHostTable hosts_;
  UrlHost* host_ = nullptr;
  Own<FtpServerEntryList> servers_;
  std::vector<Own<FtpRequestNode>> requests_;
};

TEST_F(FtpServerEntryTest, PortZeroIsTwentyOneAndEachServerHasOneEntry) {
  FtpServerEntry* by_default = nullptr;
  FtpServerEntry* explicit_21 = nullptr;
  FtpServerEntry* other = nullptr;
  ASSERT_TRUE(FtpServerEntry::FindOrCreate(servers_.get(), host_, 0, true, &by_default).IsOk());
  ASSERT_TRUE(FtpServerEntry::FindOrCreate(servers_.get(), host_, 21, true, &explicit_21).IsOk());
  ASSERT_TRUE(FtpServerEntry::FindOrCreate(servers_.get(), host_, 2121, false, &other).IsOk());
  EXPECT_EQ(by_default, explicit_21);
  EXPECT_EQ(21, by_default->Port());
  EXPECT_FALSE(by_default->IsSecure());
  EXPECT_EQ(nullptr, other);
  EXPECT_EQ(1, servers_->Count());
  UrlModuleState* state = UrlModuleState::Current();
  EXPECT_EQ(servers_.get(), state->FtpIdleCloser());
}

TEST_F(FtpServerEntryTest, FourConnectionsPerServerGiveTwoLinksAndAThirdRequestWaits) {
  FtpServerEntry* entry = Request("/a")->Entry();
  Request("/b");
  Request("/c");
  EXPECT_EQ(2, entry->ConnectionLimit());
  for (const auto& request : requests_) EXPECT_EQ(1, request->Load());
  ASSERT_EQ(2u, g_links.size());
  EXPECT_EQ(1, g_links[0]->loads);
  EXPECT_EQ(requests_[0].get(), g_links[0]->request);
  EXPECT_EQ(requests_[1].get(), g_links[1]->request);
  EXPECT_EQ(nullptr, requests_[2]->Link());
  EXPECT_TRUE(requests_[2]->IsWaiting());
  // The first link is done: it picks up the waiting request.
  g_links[0]->Finish();
  EXPECT_EQ(requests_[2].get(), entry->NextRequestFor(g_links[0]));
  EXPECT_EQ(1, requests_[2]->Load());
  EXPECT_EQ(requests_[2].get(), g_links[0]->request);
  EXPECT_EQ(1, g_links[0]->new_assignments);
  EXPECT_EQ(1, g_links[0]->idle_assignments);
  EXPECT_EQ(1, g_links[0]->loads);

  // With the full limit in force the server gets all four.
  entry->SetFullConnectionLimit(true);
  EXPECT_EQ(4, entry->ConnectionLimit());
}

TEST_F(FtpServerEntryTest, AWaitingRequestStartsWhenTheLastLinkGoes) {
  Request("/a");
  Request("/b");
  Request("/c");
  for (const auto& request : requests_) EXPECT_EQ(1, request->Load());
  FtpServerEntry* entry = Entry();
  ASSERT_EQ(2u, g_links.size());
  // Both links end (message 12, then 11, under their ids).
  g_links[0]->Finish();
  g_links[1]->Finish();
  g_router->Post(MSG_NODE_FINISHED, g_links[0]->Id(), 0);
  RunDue();
  EXPECT_EQ(1, entry->Connections()->Count());
  EXPECT_EQ(nullptr, requests_[2]->Link());
  g_router->Post(MSG_NODE_FAILED, g_links[1]->Id(), 0);
  RunDue();
  ASSERT_EQ(3u, g_links.size());
  EXPECT_EQ(requests_[2].get(), g_links[2]->request);
  EXPECT_EQ(1, g_links[2]->loads);
}

TEST_F(FtpServerEntryTest, AUserNeverReusesTheLinkOfAnother) {
  // Each row: the user of an idle link logged in first, the user of a later
  // request, and whether the later one takes that link.
  struct Row {
    const char* logged_in_as;
    const char* user;
    bool reuses;
  };
  const Row rows[] = {
      {"alice", "alice", true},
      {"alice", "bob", false},
      // A request without a user is no way into somebody's login.
      {"alice", "", false},
      {"", "", true},
      {"", "bob", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.logged_in_as) + " then " + row.user);
    TearDown();
    SetUp();
    ASSERT_EQ(1, Request("/x", row.logged_in_as)->Load());
    ASSERT_EQ(1u, g_links.size());
    g_links[0]->Finish();
    ASSERT_EQ(1, Request("/y", row.user)->Load());
    EXPECT_EQ(row.reuses ? 1u : 2u, g_links.size());
    EXPECT_EQ(requests_[1].get(), g_links.back()->request);
  }
}

TEST_F(FtpServerEntryTest, AnIdleLinkServesTheRequestUnderItsFolderFirst) {
  struct Row {
    const char* folder;
    std::vector<const char*> waiting;
    int chosen;
  };
  const Row rows[] = {
      {"/pub", {"/other/x", "/pub/a"}, 1},
      {"/pub", {"/other/x", "/pub"}, 1},
      {"/pub", {"/other/x", "/public/a"}, 0},
      {"/", {"/a", "/b"}, 0},
      {"", {"x", "/b"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    TearDown();
    SetUp();
    ASSERT_EQ(1, Request("/first")->Load());
    ASSERT_EQ(1, Request("/second")->Load());
    for (const char* path : row.waiting) ASSERT_EQ(1, Request(path)->Load());
    ASSERT_EQ(2u, g_links.size());
    g_links[0]->Finish();
    g_links[0]->folder = row.folder;
    EXPECT_EQ(requests_[2 + row.chosen].get(), Entry()->NextRequestFor(g_links[0]));
  }
}

TEST_F(FtpServerEntryTest, ADeadLinkIsDroppedButOneLoggingInForARequestStays) {
  ASSERT_EQ(1, Request("/a")->Load());
  ASSERT_EQ(1, Request("/b")->Load());
  ASSERT_EQ(2u, g_links.size());
  // The first lost its connection; the second is still logging in.
  g_links[0]->Finish();
  g_links[0]->at_end = true;
  const uint32_t dead = g_links[0]->Id();
  ASSERT_EQ(1, Request("/c")->Load());
  EXPECT_EQ((std::vector<std::pair<uint32_t, bool>>{{dead, true}}), g_destroyed);
  EXPECT_EQ(0, g_links[1]->stops);
  ASSERT_EQ(3u, g_links.size());
  EXPECT_EQ(requests_[2].get(), g_links[2]->request);
  EXPECT_EQ(2, Entry()->Connections()->Count());
}

TEST_F(FtpServerEntryTest, ADetachedRequestLeavesTheQueueAndTakesItsLinkAlong) {
  FtpRequestNode* served = Request("/a");
  FtpRequestNode* waiting = Request("/b");
  FtpRequestNode* third = Request("/c");
  ASSERT_EQ(1, served->Load());
  ASSERT_EQ(1, waiting->Load());
  ASSERT_EQ(1, third->Load());
  third->Stop();
  EXPECT_FALSE(third->IsWaiting());
  EXPECT_EQ(nullptr, Entry()->NextRequestFor(g_links[0]));
  const uint32_t served_by = g_links[0]->Id();
  served->Stop();
  EXPECT_EQ(nullptr, served->Link());
  EXPECT_EQ((std::vector<std::pair<uint32_t, bool>>{{served_by, true}}), g_destroyed);
  EXPECT_EQ(1, Entry()->Connections()->Count());
}

TEST_F(FtpServerEntryTest, AFailedRequestLetsGoOfItsEntryAndSaysSoUnderItsOwnId) {
  FtpRequestNode* request = Request("/a");
  ASSERT_EQ(1, request->Load());
  struct Listener final : MessageListener {
    void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
      seen.push_back({id, first, second});
    }
    std::vector<std::vector<MessageParam>> seen;
  } listener;
  ASSERT_TRUE(request->AttachListener(&listener, nullptr).IsOk());
  request->HandleMessage(MSG_NODE_FAILED, 999, 33062);
  RunDue();
  EXPECT_EQ(nullptr, request->Entry());
  EXPECT_EQ(nullptr, request->Link());
  ASSERT_EQ(1u, listener.seen.size());
  EXPECT_EQ(std::vector<MessageParam>({MSG_NODE_FAILED, request->Id(), 33062}), listener.seen[0]);
  g_router->UnsubscribeListener(&listener);
}

TEST_F(FtpServerEntryTest, OutOfMemoryInDispatchAnswersZeroAndLeavesNothingBehind) {
  // The double's own records must not take the failing allocation.
  g_links.reserve(64);
  g_destroyed.reserve(64);
  const uint64_t failures = SweepAllocationFailures([this] {
    g_links.clear();
    g_destroyed.clear();
    requests_.clear();
    servers_ = MakeOwn<FtpServerEntryList>(g_router);
    if (!servers_) return;
    Own<FtpRequestNode> request = MakeOwn<FtpRequestNode>(nullptr, g_router, servers_.get());
    if (!request) return;
    if (!request->Setup(host_, 21, "/a", "u", "p", FTP_TRANSFER_IMAGE).IsOk()) return;
    const int answer = request->Load();
    EXPECT_TRUE(answer == 0 || answer == 1);
    FtpServerEntry* entry = request->Entry();
    if (answer == 1) {
      EXPECT_NE(nullptr, request->Link());
      EXPECT_EQ(1, entry->Connections()->Count());
    } else {
      EXPECT_EQ(nullptr, request->Link());
      EXPECT_EQ(0, entry->Connections()->Count());
    }
    request.reset();
    servers_.reset();
    NetNode::ProcessDeferredNodes();
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
