// Server entries and the HTTP server manager's entries over link doubles.
#include "core/net/http_server_entry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/net/net_node.h"
#include "core/prefs/tests/host_prefs_fixture.h"
#include "core/url/model/url_host.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// Each destroyed link: its id, and how often it was stopped and let go of
// by its item by then.
struct Destroyed {
  uint32_t id;
  int stops, cleared;
};
// Filled by the destructor of FakeLink, since a destroyed link can no longer be asked for its
// counts. It outlives each test, so SetUp empties it.
std::vector<Destroyed> g_destroyed;

// A link as an entry sees it: idle, usable and in a call as the test says.
class FakeLink final : public NetNode, public HttpEntryLink {
 public:
  // idle and in_call are separate: the first says whether the link has work, the second whether it
  // is inside one of its own calls and so cannot be destroyed yet.
  FakeLink(bool idle, bool usable, bool in_call = false)
      : NetNode(nullptr, nullptr), idle_(idle), usable_(usable), in_call_(in_call) {}
  ~FakeLink() override { g_destroyed.push_back({Id(), stops_, cleared_}); }

  NetNode* LinkNode() override { return this; }
  bool IsIdleAndUsable() override { return idle_ && usable_; }
  bool CanTakeRequest() override { return usable_; }
  // Turning usable_ off also makes CanTakeRequest, IsIdleAndUsable and IsConnected answer no from
  // then on.
  void StopTaking() override { usable_ = false; }
  void ClearConnectionItem() override { ++cleared_; }
  uint32_t LinkFlags() override { return 0; }
  void SetLinkFlags(uint32_t, bool) override {}
  void RemoveRequest(HttpTransaction*) override {}
  bool HasCurrentTransaction() override { return false; }
  HttpConnectionItem* ConnectionItem() override { return nullptr; }

  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  int Load() override { return 1; }
  void SendBytes(Own<uint8_t[]>, uint32_t) override {}
  // Takes what it returns out of pending_, so the size left there tells a test how much the entry
  // has read.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const uint32_t count = std::min<uint32_t>(capacity, static_cast<uint32_t>(pending_.size()));
    std::copy_n(pending_.data(), count, buffer);
    pending_.erase(0, count);
    ++reads_;
    return count;
  }
  void Close(int) override {}
  int IsConnected(int, int) override { return usable_ ? 1 : 0; }
  int AtEnd() override { return 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return 0; }
  void Stop() override { ++stops_; }
  // Answers from in_call_, not from idle_. This is what puts off the destruction of a link;
  // whether it is free for a request is told by IsIdleAndUsable.
  int IsIdle(int, int) override { return in_call_ ? 0 : 1; }
  void ReportProgress(int kind, int value, const char*, void*) override { progress_.push_back({kind, value}); }

  bool idle_, usable_, in_call_;
  int cleared_ = 0, stops_ = 0, reads_ = 0;
  std::string pending_;
  std::vector<std::pair<int, int>> progress_;
};

// A request waiting for a link.
class FakeRequest final : public ServerWaitingRequest {
 public:
  // Only points at the node. An entry destroys the node of a waiting request that fails, so a test
  // that sends such a failure must make the node with new.
  explicit FakeRequest(FakeLink* node) : node_(node) {}
  NetNode* RequestNode() override { return node_; }
  FakeLink* node_;
};

class ServerEntryTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    g_destroyed.clear();
    ASSERT_EQ(STATUS_OK, hosts_.Create());
    ASSERT_EQ(STATUS_OK, hosts_.FindOrAdd("a.example", true, &a_));
    ASSERT_EQ(STATUS_OK, hosts_.FindOrAdd("b.example", true, &b_));
  }

  // The `true` asks for a missing entry to be made; with false the result would be null. The entry
  // belongs to the list, so the pointer must not be used after the list has gone or has purged it.
  HttpServerEntry* Entry(HttpServerEntryList* list, UrlHost* host, uint16_t port = 80, bool secure = false) {
    HttpServerEntry* entry = nullptr;
    EXPECT_EQ(STATUS_OK, HttpServerEntry::FindOrCreate(list, host, port, secure, true, &entry));
    return entry;
  }

  // The link's item joins the entry; the link lives until the item goes.
  FakeLink* AddLink(HttpServerEntry* entry, bool idle, bool usable, bool in_call = false) {
    // Ownership goes from here to the item and with the item to the entry; the returned pointer is
    // only for looking. The id is noted now, while the link can still be asked.
    auto* link = new FakeLink(idle, usable, in_call);
    Own<ServerConnectionItem> item = MakeOwn<HttpConnectionItem>(link);
    EXPECT_EQ(STATUS_OK, entry->AdoptConnection(&item));
    ids_[link] = link->Id();
    return link;
  }

  // Links are looked up by the id they had: a destroyed one cannot be asked.
  const Destroyed* Find(const FakeLink* link) const {
    // The pointer serves as a map key and is not followed, so a destroyed link may be passed. A
    // new link at the same address overwrites the old id, after which the old link can no longer
    // be looked up.
    const uint32_t id = ids_.at(link);
    for (const Destroyed& d : g_destroyed) {
      if (d.id == id) return &d;
    }
    return nullptr;
  }
  bool Alive(const FakeLink* link) {
    return Find(link) == nullptr;
  }

  // The tests keep their entry lists as locals, so the lists go before the host table and the
  // router that they use.
  UrlHostTable hosts_;
  UrlHost* a_ = nullptr;
  UrlHost* b_ = nullptr;
  MessageRouter router_;
  std::map<const FakeLink*, uint32_t> ids_;
};

// Host, port and the secure flag together make the key: a:80, a:8080, a:80 secure and b:80 are
// four entries, and asking for a:80 again adds neither an entry nor a reference to the host. The
// references come back when the list goes.
TEST_F(ServerEntryTest, OneEntryPerHostPortAndSecureFlagHoldingItsHost) {
  const int32_t before = a_->References();
  {
    HttpServerEntryList list(&router_, nullptr);
    HttpServerEntry* first = Entry(&list, a_);
    EXPECT_EQ(HTTP_SERVER_INITIAL_FLAGS, first->Flags());
    EXPECT_EQ(before + 1, a_->References());
    EXPECT_EQ(first, Entry(&list, a_));
    EXPECT_NE(first, Entry(&list, a_, 8080));
    EXPECT_NE(first, Entry(&list, a_, 80, true));
    EXPECT_NE(first, Entry(&list, b_));
    EXPECT_EQ(4, list.Count());
    // Starts as a real entry, so that null afterwards shows the call has written its result.
    HttpServerEntry* none = first;
    EXPECT_EQ(STATUS_OK, HttpServerEntry::FindOrCreate(&list, a_, 81, false, false, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(4, list.Count());
  }
  EXPECT_EQ(before, a_->References());
}

// Without force an entry keeps its only connection. Otherwise the first link in order that is idle
// or no longer usable goes, so a dead link at 0 is taken before an idle one at 1. Force lifts the
// rule about the last connection, but not the one about links in a call.
TEST_F(ServerEntryTest, CloseOneIdleConnectionTakesTheFirstFreeOrDeadLinkOutsideACall) {
  struct Link {
    bool idle, usable, in_call;
  };
  struct Case {
    const char* name;
    std::vector<Link> links;
    bool force;
    int closed;  // index, -1 none
  } cases[] = {
      {"single idle kept unforced", {{true, true, false}}, false, -1},
      {"single idle closed forced", {{true, true, false}}, true, 0},
      {"busy links stay", {{false, true, false}, {false, true, false}}, false, -1},
      {"first idle one", {{false, true, false}, {true, true, false}, {true, true, false}}, false, 1},
      {"dead busy link counts as free", {{false, false, false}, {true, true, false}}, false, 0},
      {"idle but in a call skipped", {{true, true, true}, {true, true, false}}, false, 1},
      {"only in-call candidates", {{true, true, true}, {false, false, true}}, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServerEntryList list(&router_, nullptr);
    HttpServerEntry* entry = Entry(&list, a_);
    std::vector<FakeLink*> links;
    for (const Link& l : c.links) links.push_back(AddLink(entry, l.idle, l.usable, l.in_call));
    // Drops the records left when the list of the row before was destroyed.
    g_destroyed.clear();
    EXPECT_EQ(c.closed >= 0, entry->CloseOneIdleConnection(c.force));
    // With closed at -1 no index matches, so each link of the row must still be alive.
    for (size_t i = 0; i < links.size(); ++i) EXPECT_EQ(static_cast<int>(i) != c.closed, Alive(links[i])) << i;
    if (c.closed >= 0) {
      EXPECT_EQ(static_cast<int32_t>(links.size()) - 1, entry->Connections()->Count());
      // Its messages no longer reach the entry.
      EXPECT_FALSE(router_.IsSubscribed(entry, MSG_NODE_FAILED, ids_.at(links[c.closed])));
    }
    // Takes the remaining links out of their calls before the list goes at the end of the row, so
    // that nothing has to hold back their destruction.
    for (FakeLink* link : links) {
      if (Alive(link)) link->in_call_ = false;
    }
  }
}

// Deletion has two steps: the link is stopped at once, but destroyed only when it is outside a
// call. A link in a call waits until ProcessDeferredNodes finds it free.
TEST_F(ServerEntryTest, DeletedItemStopsItsLinkAndDestroysItOnceOutOfItsCall) {
  HttpServerEntryList list(&router_, nullptr);
  HttpServerEntry* entry = Entry(&list, a_);
  FakeLink* idle = AddLink(entry, true, true);
  FakeLink* in_call = AddLink(entry, false, false, true);
  AddLink(entry, false, true);
  // Read early, because the link is gone by the time its id is compared.
  const uint32_t in_call_id = in_call->Id();

  entry->DeleteConnection(static_cast<ServerConnectionItem*>(entry->Connections()->First()));
  ASSERT_EQ(1u, g_destroyed.size());
  EXPECT_EQ(1, g_destroyed[0].stops);
  EXPECT_EQ(1, g_destroyed[0].cleared);
  EXPECT_FALSE(Alive(idle));

  // With the idle link deleted, the one in a call is now first. It is stopped, yet the number of
  // destroyed links stays at 1.
  entry->DeleteConnection(entry->FirstConnection());
  EXPECT_EQ(1u, g_destroyed.size());
  EXPECT_EQ(1, in_call->stops_);
  in_call->in_call_ = false;
  NetNode::ProcessDeferredNodes();
  ASSERT_EQ(2u, g_destroyed.size());
  EXPECT_EQ(in_call_id, g_destroyed[1].id);
}

// The host argument passes over the idle link on a and takes the first on b. The call for any host
// then takes a_idle, which leaves one link on each host, so the next finds nothing. With force, a
// still refuses because its link is busy, while b gives up its last one.
TEST_F(ServerEntryTest, ListClosesInTheFirstEntryThatCanRestrictedToAHost) {
  HttpServerEntryList list(&router_, nullptr);
  HttpServerEntry* on_a = Entry(&list, a_);
  HttpServerEntry* on_b = Entry(&list, b_);
  FakeLink* a_busy = AddLink(on_a, false, true);
  FakeLink* a_idle = AddLink(on_a, true, true);
  FakeLink* b_one = AddLink(on_b, true, true);
  FakeLink* b_two = AddLink(on_b, true, true);

  EXPECT_TRUE(list.CloseOneIdleConnection(false, b_));
  EXPECT_FALSE(Alive(b_one));
  EXPECT_TRUE(Alive(a_idle));
  // What the connection layer asks for room: any host, each keeping its
  // last connection.
  NetIdleCloser* closer = &list;
  EXPECT_TRUE(closer->CloseIdleConnection());
  EXPECT_FALSE(Alive(a_idle));
  EXPECT_FALSE(closer->CloseIdleConnection());
  EXPECT_FALSE(list.CloseOneIdleConnection(true, a_));
  EXPECT_TRUE(list.CloseOneIdleConnection(true, b_));
  EXPECT_FALSE(Alive(b_two));
  EXPECT_TRUE(Alive(a_busy));
}

// Each port has one reason to stay or go: 80 has nothing left once its idle link is dropped, 81 is
// held, 82 is marked busy, 83 has a waiting request and 84 a working link. 85 has only an idle
// link in a call, which the first step leaves alone and Purge takes out.
TEST_F(ServerEntryTest, HousekeepingDropsIdleLinksAndEmptyEntriesNotKept) {
  HttpServerEntryList list(&router_, nullptr);
  HttpServerEntry* plain = Entry(&list, a_);
  HttpServerEntry* held = Entry(&list, a_, 81);
  HttpServerEntry* busy = Entry(&list, a_, 82);
  HttpServerEntry* waiting = Entry(&list, a_, 83);
  HttpServerEntry* working = Entry(&list, a_, 84);
  HttpServerEntry* in_call = Entry(&list, a_, 85);
  held->Hold();
  busy->SetBusy(true);
  AddLink(plain, true, true);
  AddLink(busy, true, true);
  // May stand on the stack, because no failure is sent for it and so the entry does not destroy
  // it.
  FakeLink node(false, true);
  FakeRequest request(&node);
  ASSERT_EQ(STATUS_OK, waiting->AddWaitingRequest(&request));
  FakeLink* work = AddLink(working, false, true);
  FakeLink* call = AddLink(in_call, true, true, true);

  list.DropFinishedConnections();
  EXPECT_EQ(0, plain->Connections()->Count());
  EXPECT_EQ(0, busy->Connections()->Count());
  EXPECT_TRUE(Alive(work));
  EXPECT_TRUE(Alive(call));

  list.Purge();
  std::vector<uint16_t> ports;
  for (ServerEntry* e = list.First(); e; e = ServerEntryList::Next(e)) ports.push_back(e->Port());
  // The idle link in a call is dropped from its entry and waits to be destroyed.
  EXPECT_EQ((std::vector<uint16_t>{81, 82, 83, 84}), ports);
  EXPECT_TRUE(Alive(call));
  call->in_call_ = false;
  NetNode::ProcessDeferredNodes();
  EXPECT_FALSE(Alive(call));

  // The request and its node are declared after the list and so go before it. The entry must no
  // longer have the request in its waiting list by then.
  request.WaitingLink()->Unlink();
}

// The router is called directly, so the effects can be checked on the next line. The first
// parameter is the id of the link, by which the entry tells its connections from its waiting
// requests. Failed and finished connections are both dropped.
TEST_F(ServerEntryTest, MessagesOfLinksAndWaitingRequests) {
  HttpServerEntryList list(&router_, nullptr);
  HttpServerEntry* entry = Entry(&list, a_);
  FakeLink* failed = AddLink(entry, false, true);
  FakeLink* finished = AddLink(entry, false, true);
  FakeLink* other = AddLink(entry, false, true);
  // Made with new because the entry destroys it when the failure arrives further down.
  auto* waiting_node = new FakeLink(false, false);
  waiting_node->pending_ = std::string(10000, 'x');
  FakeRequest request(waiting_node);
  ASSERT_EQ(STATUS_OK, entry->AddWaitingRequest(&request));

  router_.HandleMessage(MSG_NODE_FAILED, failed->Id(), 32865);
  router_.HandleMessage(MSG_NODE_FINISHED, finished->Id(), 0);
  EXPECT_FALSE(Alive(failed));
  EXPECT_FALSE(Alive(finished));
  EXPECT_TRUE(Alive(other));
  EXPECT_EQ(1, entry->Connections()->Count());

  // What a waiting request receives is drained, 8192 bytes a time.
  router_.HandleMessage(MSG_NODE_DATA_READY, waiting_node->Id(), 0);
  // One message leads to one read: 10000 - 8192 leaves 1808 bytes for a later message.
  EXPECT_EQ(10000u - HttpServerEntry::DRAIN_BYTES, waiting_node->pending_.size());
  router_.HandleMessage(MSG_NODE_DATA_READY, other->Id(), 0);
  EXPECT_TRUE(Alive(other));

  // Kept in a local because the next message destroys the node, and the checks after it still need
  // the id.
  const uint32_t waiting_id = waiting_node->Id();
  router_.HandleMessage(MSG_NODE_FAILED, waiting_id, 32868);
  EXPECT_TRUE(entry->WaitingRequests()->IsEmpty());
  ASSERT_FALSE(g_destroyed.empty());
  EXPECT_EQ(waiting_id, g_destroyed.back().id);
  EXPECT_FALSE(router_.IsSubscribed(entry, MSG_NODE_DATA_READY, waiting_id));
}

// Both idle links go, though without force a close would keep an entry's last one. The busy link
// is not destroyed but gets a single progress report, and the spared one gets none.
TEST_F(ServerEntryTest, StopLinksClosesIdleLinksAndStopsAllButTheSpared) {
  HttpServerEntryList list(&router_, nullptr);
  HttpServerEntry* entry = Entry(&list, a_);
  FakeLink* idle_one = AddLink(entry, true, true);
  FakeLink* spared = AddLink(entry, false, true);
  FakeLink* idle_two = AddLink(entry, true, true);
  FakeLink* busy = AddLink(entry, false, true);
  entry->StopLinks(spared);
  EXPECT_FALSE(Alive(idle_one));
  EXPECT_FALSE(Alive(idle_two));
  EXPECT_TRUE(spared->progress_.empty());
  EXPECT_EQ((std::vector<std::pair<int, int>>{{32, 1}}), busy->progress_);
}

// The limit itself is still allowed: after FAILURE_LIMIT failures the flag is off, and it takes
// one more to set it.
TEST_F(ServerEntryTest, ManyFailuresMeanOneRequestPerConnection) {
  HttpServerEntryList list(&router_, nullptr);
  HttpServerEntry* entry = Entry(&list, a_);
  for (int i = 0; i < HttpServerEntry::FAILURE_LIMIT; ++i) entry->CountFailure();
  EXPECT_FALSE(entry->Flags() & HTTP_SERVER_ONE_PER_CONNECTION);
  entry->CountFailure();
  EXPECT_TRUE(entry->Flags() & HTTP_SERVER_ONE_PER_CONNECTION);
}

// Link bits are not plain copies of entry bits. An entry with no flags gives 0x200, and the last
// row, with six bits set, gives 0, so something among those six holds 0x200 back.
TEST(HttpLinkFlags, NewLinkInheritsWhatTheEntryKnows) {
  struct Case {
    uint32_t entry, link;
  } cases[] = {
      {HTTP_SERVER_INITIAL_FLAGS, 0x4},
      {0, 0x200},
      {0x32A, 0x4 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x8000},
      {0x1 | 0x10 | 0x40 | 0x80 | 0x400 | 0x800, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.link, HttpLinkFlagsFromEntry(c.entry)) << std::hex << c.entry;
}

class ServerEntryPrefsTest : public ServerEntryTest {
 protected:
  // Stand for the stored preferences. As members they outlive each HostPrefsStart, which is how
  // one start can read what an earlier one committed.
  std::string override_bytes_;
  bool override_exists_ = false;
};

// With reduction on, the limit is half the maximum, rounded up: 5 gives 3 and 8 gives 4. Small
// values are not halved, so 2 stays 2 and 1 stays 1. A server flagged CLOSE_10 keeps the full 4,
// and a single-connection host gets 1 whatever the maximum of 6 would allow.
TEST_F(ServerEntryPrefsTest, ConnectionLimitFollowsPreferencesAndWhatTheServerSpeaks) {
  struct Case {
    int32_t max;
    bool reduce;
    uint32_t flags;
    bool single_host;
    int32_t limit;
  } cases[] = {
      {4, true, HTTP_SERVER_INITIAL_FLAGS, false, 2},
      {6, true, HTTP_SERVER_INITIAL_FLAGS, false, 3},
      {5, true, HTTP_SERVER_INITIAL_FLAGS, false, 3},
      {8, true, HTTP_SERVER_INITIAL_FLAGS, false, 4},
      {2, true, HTTP_SERVER_INITIAL_FLAGS, false, 2},
      {1, true, HTTP_SERVER_INITIAL_FLAGS, false, 1},
      {4, false, HTTP_SERVER_INITIAL_FLAGS, false, 4},
      {4, true, HTTP_SERVER_KEEPALIVE_10, false, 2},
      {4, true, HTTP_SERVER_CLOSE_10, false, 4},
      {6, true, HTTP_SERVER_INITIAL_FLAGS, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.max << " " << c.reduce << " " << std::hex << c.flags << " " << c.single_host);
    HostPrefsStart start(&override_bytes_, &override_exists_);
    ASSERT_EQ(STATUS_OK, start.network.WriteInt(UrlModuleState::PREF_MAX_CONNECTIONS_SERVER, c.max));
    ASSERT_EQ(STATUS_OK, start.network.WriteInt(NET_REDUCE_PERSISTENT_CONNECTIONS, c.reduce ? 1 : 0));
    a_->SetFlags(URL_HOST_SINGLE_CONNECTION, c.single_host);
    HttpServerEntryList list(&router_, &start.network);
    HttpServerEntry* entry = Entry(&list, a_);
    // A new entry comes with its initial flags, so they are cleared first; otherwise they would
    // mix with the flags of the row.
    entry->SetFlags(~0u, false);
    entry->SetFlags(c.flags, true);
    EXPECT_EQ(c.limit, entry->ConnectionLimit());
  }
  a_->SetFlags(URL_HOST_SINGLE_CONNECTION, false);
}

// The setting is stored under host and port together, so after the restart a:8080 has it, while
// a:8081 and b:8080 do not.
TEST_F(ServerEntryPrefsTest, Wanting100ContinueIsKeptForHostAndPortAcrossARestart) {
  {
    HostPrefsStart first(&override_bytes_, &override_exists_);
    HttpServerEntryList list(&router_, &first.network);
    HttpServerEntry* entry = Entry(&list, a_, 8080);
    EXPECT_FALSE(entry->Flags() & HTTP_SERVER_WANTS_100_CONTINUE);
    entry->SetWants100Continue(true);
    EXPECT_TRUE(entry->Flags() & HTTP_SERVER_WANTS_100_CONTINUE);
    // Puts the setting into override_bytes_, from which the second start reads it.
    ASSERT_EQ(STATUS_OK, first.store.Commit());
  }
  EXPECT_NE(std::string::npos, override_bytes_.find("[a.example:8080]"));
  EXPECT_NE(std::string::npos, override_bytes_.find("Non-Compliant Server 100 Continue=1"));

  HostPrefsStart second(&override_bytes_, &override_exists_);
  HttpServerEntryList list(&router_, &second.network);
  EXPECT_TRUE(Entry(&list, a_, 8080)->Flags() & HTTP_SERVER_WANTS_100_CONTINUE);
  EXPECT_FALSE(Entry(&list, a_, 8081)->Flags() & HTTP_SERVER_WANTS_100_CONTINUE);
  EXPECT_FALSE(Entry(&list, b_, 8080)->Flags() & HTTP_SERVER_WANTS_100_CONTINUE);
  // Clearing is for this run only.
  HttpServerEntry* entry = Entry(&list, a_, 8080);
  entry->SetWants100Continue(false);
  EXPECT_FALSE(entry->Flags() & HTTP_SERVER_WANTS_100_CONTINUE);
  // The stored value is still 1 although the flag of the entry is off, so an entry made in a later
  // start would begin with the flag set.
  EXPECT_EQ(1, second.network.GetInt(NET_NON_COMPLIANT_100_CONTINUE, u"a.example:8080"));
}

}  // namespace

namespace {

// The first list registers itself as the closer and stays so while a second one comes and goes:
// the second neither replaces it nor clears the registration on its way out. Only the end of the
// first sets it back to null.
TEST_F(ServerEntryTest, TheFirstListClosesIdleLinksForTheConnectionLayer) {
  UrlModuleState* state = UrlModuleState::Current();
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(nullptr, state->HttpIdleCloser());
  {
    HttpServerEntryList list(&router_, nullptr);
    EXPECT_EQ(&list, state->HttpIdleCloser());
    {
      HttpServerEntryList second(&router_, nullptr);
      EXPECT_EQ(&list, state->HttpIdleCloser());
    }
    EXPECT_EQ(&list, state->HttpIdleCloser());
    // Two links are needed here, since the closer does not take the last connection of an entry.
    HttpServerEntry* entry = Entry(&list, a_);
    FakeLink* busy = AddLink(entry, false, true);
    FakeLink* idle = AddLink(entry, true, true);
    // What the connection layer asks when it needs room.
    EXPECT_TRUE(state->HttpIdleCloser()->CloseIdleConnection());
    EXPECT_FALSE(Alive(idle));
    EXPECT_TRUE(Alive(busy));
  }
  EXPECT_EQ(nullptr, state->HttpIdleCloser());
}

}  // namespace
