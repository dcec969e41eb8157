/*
 * Picks or builds the connection that carries a request, and closes connections that are no longer
 * wanted. A request enters through Dispatch, sits in the entry's waiting queue while a link is
 * chosen, and then moves to that link's own queue. What earlier answers taught about the server is
 * held in the entry's flags, which steer the sharing of connections, their number and the flags a
 * new link starts with. Links call back through the same interface: Dispatch for a request they
 * hand on, Rebalance when they have nothing to do. An item and its link point at each other, so
 * whichever goes first clears the other's pointer.
 */
#include "core/net/http_server_entry.h"

#include "core/base/records/byte_array.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/net/http_server_link.h"
#include "core/net/http_transaction.h"
#include "core/net/net_connection.h"
#include "core/net/net_node.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/url/model/url_host.h"

namespace {

constexpr int32_t SCRATCH_BYTES = 8192;
constexpr MessageId WAITING_MESSAGES[] = {MSG_NODE_DATA_READY, MSG_NODE_FAILED, MSG_NODE_FINISHED};

// One translation from an entry bit to a link bit. With when_clear the sense is turned round: the
// link bit is set when the entry bit is absent.
struct LinkFlagRule {
  uint32_t entry;
  uint32_t link;
  bool when_clear;
};

constexpr LinkFlagRule LINK_FLAG_RULES[] = {
    {HTTP_SERVER_EXPECT_OK, 0x4, false},         {HTTP_SERVER_HTTP11, 0x200, true},
    {HTTP_SERVER_KEEPALIVE_10, 0x400, false},    {HTTP_SERVER_PIPELINE_ALLOWED, 0x800, false},
    {HTTP_SERVER_VERSION_KNOWN, 0x1000, false},  {HTTP_SERVER_HEADER_SEEN, 0x8000, false},
};

HttpTlsLinkMaker g_tls_link_maker = nullptr;

bool IsUnsafe(int16_t method) noexcept {
  return method == HTTP_METHOD_POST || method == HTTP_METHOD_PUT || method == HTTP_METHOD_DELETE;
}

// The cast relies on this entry adding only HttpConnectionItem objects to its connection list.
// Null comes back when the link went before its item, and callers skip such items.
HttpServerLink* ServerLinkOf(ServerConnectionItem* item) noexcept {
  HttpEntryLink* link = static_cast<HttpConnectionItem*>(item)->Link();
  return link ? link->ServerLink() : nullptr;
}

}  // namespace

void SetHttpTlsLinkMaker(HttpTlsLinkMaker maker) noexcept { g_tls_link_maker = maker; }

HttpServerEntryList::HttpServerEntryList(MessageRouter* router, HostPrefGroup* prefs) noexcept
    : router_(router), prefs_(prefs) {
  // Both idle closers are set by one call, so the FTP one is read and passed back unchanged. A
  // list made while another HTTP closer is installed leaves that one in place.
  UrlModuleState* state = UrlModuleState::Current();
  if (state && !state->HttpIdleCloser()) state->SetIdleClosers(state->FtpIdleCloser(), this);
}

HttpServerEntryList::~HttpServerEntryList() {
  UrlModuleState* state = UrlModuleState::Current();
  // Only the installed list may clear the pointer; another list that goes must not remove a closer
  // that is still alive.
  if (state && state->HttpIdleCloser() == this) state->SetIdleClosers(state->FtpIdleCloser(), nullptr);
}

uint32_t HttpLinkFlagsFromEntry(uint32_t entry_flags) noexcept {
  uint32_t link = 0;
  for (const LinkFlagRule& rule : LINK_FLAG_RULES) {
    // The comparison is an exclusive or of "entry bit set" and when_clear. For the initial entry
    // flags 0x803 the result is 0x4: the expect bit is set, the HTTP/1.1 rule adds its bit only
    // when the entry bit is clear, and the remaining entry bits are not set.
    if (((entry_flags & rule.entry) != 0) != rule.when_clear) link |= rule.link;
  }
  return link;
}

HttpConnectionItem::HttpConnectionItem(HttpEntryLink* link) noexcept
    : link_(link), id_(link->LinkNode() ? link->LinkNode()->Id() : 0) {}

// The node is fetched first because it is still needed after the link has dropped its pointer to
// this item. Without ClearConnectionItem the link's destructor would later call ClearLink on a
// freed item. Destruction waits until the node is idle, since the item may be deleted from within
// one of the link's own calls.
HttpConnectionItem::~HttpConnectionItem() {
  if (!link_) return;
  NetNode* node = link_->LinkNode();
  node->Stop();
  link_->ClearConnectionItem();
  NetNode::DestroyWhenIdle(node);
}

bool HttpConnectionItem::HasId(uint32_t id) { return link_ && link_->LinkNode()->HasId(id, 0) != 0; }

// An item whose link has gone counts as not in a call, so nothing holds up its removal.
bool HttpConnectionItem::IsNotInCall() { return !link_ || link_->LinkNode()->IsIdle(0, 0) != 0; }

uint32_t HttpConnectionItem::ConnectionId() { return id_; }

Status HttpServerEntry::FindOrCreate(HttpServerEntryList* list, UrlHost* host, uint16_t port, bool secure,
                                     bool create, HttpServerEntry** out) {
  *out = static_cast<HttpServerEntry*>(list->Find(host, port, secure));
  if (*out || !create) return STATUS_OK;
  Own<HttpServerEntry> entry = MakeOwn<HttpServerEntry>(list, host, port, secure);
  if (!entry) return STATUS_NO_MEMORY;
  *out = entry.release();
  // The entry joins the list only once it is fully built; from then on Find returns it for the
  // same host, port and secure flag.
  list->Append(*out);
  return STATUS_OK;
}

HttpServerEntry::HttpServerEntry(HttpServerEntryList* list, UrlHost* host, uint16_t port, bool secure) noexcept
    : ServerEntry(host, port, secure, list->Router()), list_(list) {
  UniString key;
  // A finding stored in an earlier run is taken up again here, before the first request is sent.
  // Without preferences or a usable key the initial flags stand alone.
  if (list_->Prefs() && HostKey(&key) && list_->Prefs()->GetInt(NET_NON_COMPLIANT_100_CONTINUE, key.CStr()) != 0) {
    flags_ |= HTTP_SERVER_WANTS_100_CONTINUE;
  }
}

bool HttpServerEntry::HostKey(UniString* key) const {
  if (!Host() || Host()->Name().Length() == 0) return false;
  // The name, ":", five digits and the terminator.
  if (Host()->Name().Length() + 7 > SCRATCH_BYTES) return false;
  if (key->SetFrom8(Host()->Name().CStr()) != STATUS_OK) return false;
  return key->AppendFormat(u":%u", static_cast<unsigned>(Port())) == STATUS_OK;
}

// An entry without connections stays as long as its host has a valid address, because what it
// learnt would be lost with it, or as long as someone holds it.
bool HttpServerEntry::KeepWhenEmpty() { return (Host() && Host()->HasValidAddress()) || holds_ > 0; }

void HttpServerEntry::CountFailure() noexcept {
  // The count is raised before the test, so ten failures are tolerated and the eleventh sets the
  // flag. No method of the entry lowers the count.
  if (++failures_ > FAILURE_LIMIT) flags_ |= HTTP_SERVER_ONE_PER_CONNECTION;
}

void HttpServerEntry::SetWants100Continue(bool wants) {
  SetFlags(HTTP_SERVER_WANTS_100_CONTINUE, wants);
  UniString key;
  if (!wants || !list_->Prefs() || !HostKey(&key)) return;
  // Losing the stored finding only costs a stall after a restart.
  (void)list_->Prefs()->OverrideInt(key.CStr(), NET_NON_COMPLIANT_100_CONTINUE, 1, true);
}

int32_t HttpServerEntry::ConnectionLimit() const noexcept {
  HostPrefGroup* prefs = list_->Prefs();
  int32_t limit = prefs ? prefs->GetInt(UrlModuleState::PREF_MAX_CONNECTIONS_SERVER)
                        : UrlModuleState::DEFAULT_MAX_CONNECTIONS;
  if (Host() && (Host()->Flags() & URL_HOST_SINGLE_CONNECTION)) limit = 1;
  const bool reduce = prefs ? prefs->GetInt(NET_REDUCE_PERSISTENT_CONNECTIONS) != 0 : true;
  // For a server that keeps connections open, fewer of them are enough. A limit of 3 or 4 becomes
  // 2, 5 becomes 3 and 8 becomes 4 through (8 + 1) / 2, while 1 and 2 stay as they are. A missing
  // preference group counts as a wish to reduce.
  if ((flags_ & (HTTP_SERVER_HTTP11 | HTTP_SERVER_KEEPALIVE_10)) && limit > 2 && reduce) {
    limit = limit < 5 ? 2 : (limit + 1) / 2;
  }
  return limit;
}

Status HttpServerEntry::AddWaitingRequest(ServerWaitingRequest* request) {
  const auto id = static_cast<MessageParam>(request->RequestNode()->Id());
  // The subscription comes first, so when it fails the request is not left in a queue whose
  // messages nobody hears.
  RETURN_IF_ERROR(RouterSubscribeMany(Router(), this, id, WAITING_MESSAGES, 3));
  request->WaitingLink()->AppendTo(WaitingRequests());
  return STATUS_OK;
}

void HttpServerEntry::RemoveWaitingRequest(ServerWaitingRequest* request) noexcept {
  // A request that is not waiting is left alone, which lets callers such as Dispatch and
  // ForgetTransaction call this without checking first.
  if (!request->IsWaiting()) return;
  RouterUnsubscribeByFilter(Router(), this, static_cast<MessageParam>(request->RequestNode()->Id()));
  request->WaitingLink()->Unlink();
}

void HttpServerEntry::ForgetWaitingRequest(ServerWaitingRequest* request) {
  RemoveWaitingRequest(request);
  NetNode::DestroyWhenIdle(request->RequestNode());
}

void HttpServerEntry::ForgetTransaction(HttpTransaction* transaction) {
  RemoveWaitingRequest(transaction);
  // The link is read once at the start because LeaveLink ends the request's tie to it, while the
  // code below still needs the link to find its item.
  if (HttpEntryLink* link = transaction->Link()) {
    NetCallGuard guard(transaction);
    link->RemoveRequest(transaction);
    transaction->LeaveLink();
    HttpConnectionItem* item = link->ConnectionItem();
    if (item && !link->HasCurrentTransaction()) DeleteConnection(item);
  }
  transaction->Stop();
}

// The first parameter is the id of the sending node. It is compared with the waiting requests
// first and then with the connections; a match ends the search at once, since the handled item may
// be gone and its Next could not be read.
void HttpServerEntry::HandleMessage(MessageId id, MessageParam first, MessageParam /*second*/) {
  if (id != MSG_NODE_DATA_READY && id != MSG_NODE_FAILED && id != MSG_NODE_FINISHED) return;
  const auto node_id = static_cast<uint32_t>(first);
  for (ListItem* item = WaitingRequests()->First(); item; item = item->Next()) {
    ServerWaitingRequest* request = ServerWaitingRequest::FromLink(item);
    if (request->RequestNode()->Id() != node_id) continue;
    if (id == MSG_NODE_DATA_READY) {
      // Nobody wants what a waiting request receives.
      static uint8_t drain[DRAIN_BYTES];
      const uint32_t read = request->RequestNode()->ReadRaw(drain, DRAIN_BYTES);
      WipeBytes(drain, read);
    } else {
      ForgetWaitingRequest(request);
    }
    return;
  }
  if (id == MSG_NODE_DATA_READY) return;
  for (ServerConnectionItem* item = FirstConnection(); item;
       item = static_cast<ServerConnectionItem*>(item->Next())) {
    // The id stored in the item is compared, not the link's own, so an item whose link has already
    // gone is still found and deleted.
    if (item->ConnectionId() == node_id) {
      DeleteConnection(item);
      return;
    }
  }
}

void HttpServerEntry::StopLinks(HttpEntryLink* spared) {
  while (CloseOneIdleConnection(true)) {
  }
  ServerConnectionItem* item = FirstConnection();
  while (item) {
    // The next item is read before the link is told to stop, because the link then hands requests
    // on and that can change this list. The value 1 tells the link that the call came from here;
    // with another value it would call StopLinks again.
    auto* next = static_cast<ServerConnectionItem*>(item->Next());
    HttpEntryLink* link = static_cast<HttpConnectionItem*>(item)->Link();
    if (link != spared) link->LinkNode()->ReportProgress(32, 1, nullptr, nullptr);
    item = next;
  }
}

// Builds the chain from the bottom up: a plain connection or a CONNECT request to the proxy, then
// the TLS link for a secure entry, then the HTTP link on top. For https through a proxy this gives
// tunnel, TLS, HTTP link, and TLS is made for the origin's name and port, not the proxy's.
HttpConnectionItem* HttpServerEntry::NewConnection(HttpTransaction* transaction) {
  UrlHost* origin = transaction->Target() ? transaction->Target()->Origin() : Host();
  const uint16_t origin_port = transaction->Target() ? transaction->Target()->OriginPort() : Port();
  if (Host() && Host()->CountedConnections() >= UrlModuleState::MaxConnectionsServer()) {
    list_->CloseOneIdleConnection(false, Host());
  }
  NetNode* bottom = nullptr;
  HttpRequestTarget* target = transaction->Target();
  if (IsSecure() && transaction->Method() != HTTP_METHOD_CONNECT && target && target->Server() != Host()) {
    // https through a proxy: the chain stands on a tunnel request that goes
    // to the proxy's own entry when the chain starts.
    Own<HttpRequestTarget> tunnel_target =
        MakeOwn<HttpRequestTarget>(target->Server(), target->ServerPort(), target->Origin(), target->OriginPort());
    if (!tunnel_target) return nullptr;
    Own<HttpTransaction> tunnel =
        MakeOwn<HttpTransaction>(transaction->ComposeContext(), HTTP_METHOD_CONNECT, std::move(tunnel_target), false);
    if (!tunnel || !RecoveryFrame::Run([&tunnel] { tunnel->Prepare(); }).IsOk()) return nullptr;
    // The proxy credentials move from the request to the tunnel. Left where they were, they would
    // travel through the tunnel to the origin server.
    if (MimeHeaderField* credentials = transaction->Headers().FindField("Proxy-Authorization")) {
      credentials->Unlink();
      tunnel->Headers().PlaceField(credentials, MIME_PLACE_END, {});
    }
    tunnel->SetOptions(HTTP_OPT_UNCOUNTED, (transaction->Options() & HTTP_OPT_UNCOUNTED) != 0);
    transaction->SetTunnel(tunnel.get());
    bottom = tunnel.release();
  } else {
    Own<NetConnection> connection = NetConnection::Create(Router(), Host(), Port(), 0);
    if (!connection) return nullptr;
    if (transaction->Options() & HTTP_OPT_UNCOUNTED) connection->SetUncounted();
    bottom = connection.release();
  }
  auto discard = [transaction](NetNode* chain) {
    // The tunnel is held by the request until the chain goes.
    if (transaction->Tunnel()) transaction->ReleaseTunnel();
    Own<NetNode> gone(chain);
  };
  if (IsSecure()) {
    NetNode* tls = g_tls_link_maker ? g_tls_link_maker(bottom, origin, origin_port) : nullptr;
    if (!tls) {
      discard(bottom);
      return nullptr;
    }
    bottom = tls;
  }
  Own<HttpServerLink> link = MakeOwn<HttpServerLink>(Router(), origin, origin_port);
  if (!link) {
    discard(bottom);
    return nullptr;
  }
  link->SetSink(bottom);
  // Init raises on failure, and the frame turns that into a status so that this function can
  // return null.
  const Status started = RecoveryFrame::Run([&link] { link->Init(); });
  if (!started.IsOk()) {
    RecordErrorCondition(started).Ignore();
    return nullptr;
  }
  link->SetUnattended(NetNode::IsUnattended(transaction) != 0);
  link->SetEntry(this, this);
  link->SetLinkFlags(HttpLinkFlagsFromEntry(flags_), true);
  if (!link->AttachListener(nullptr, nullptr).IsOk()) return nullptr;
  Own<ServerConnectionItem> item = MakeOwn<HttpConnectionItem>(link.get());
  if (!item) return nullptr;
  auto* connection_item = static_cast<HttpConnectionItem*>(item.get());
  link->SetConnectionItem(connection_item);
  if (!AdoptConnection(&item).IsOk()) {
    link->ClearConnectionItem();
    return nullptr;
  }
  (void)link.release();
  return connection_item;
}

// Returns 1 once the request is queued on a link and 0 when it could not be placed. The request
// stays in the waiting queue while a link is sought, so the entry hears its messages in the
// meantime.
int HttpServerEntry::Dispatch(HttpTransaction* transaction, bool report) {
  NetCallGuard hold(transaction);
  if (transaction->IsWaiting()) {
    transaction->WaitingLink()->AppendTo(WaitingRequests());
  } else if (!AddWaitingRequest(transaction).IsOk()) {
    return 0;
  }
  transaction->ResetResponse();
  transaction->LeaveLink();

  const bool unattended = NetNode::IsUnattended(transaction) != 0;
  HttpConnectionItem* chosen = nullptr;
  bool chosen_idle = false;
  if (flags_ & (HTTP_SERVER_HTTP11 | HTTP_SERVER_KEEPALIVE_10 | HTTP_SERVER_CLOSE_10)) {
    int32_t usable = 0;
    HttpConnectionItem* shortest = nullptr;
    HttpConnectionItem* longest = nullptr;
    int32_t shortest_length = 0, longest_length = 0;
    for (ServerConnectionItem* item = FirstConnection(); item;
         item = static_cast<ServerConnectionItem*>(item->Next())) {
      HttpServerLink* link = ServerLinkOf(item);
      if (!link || (NetNode::IsUnattended(link) != 0) != unattended) continue;
      // The first idle link wins at once. Since a chosen link is moved to the end of the list
      // below, this is the one that was chosen longest ago.
      if (item->IsIdle()) {
        chosen = static_cast<HttpConnectionItem*>(item);
        chosen_idle = true;
        break;
      }
      if (!item->IsUsable()) continue;
      ++usable;
      const int32_t length = link->QueueLength();
      if (!shortest || length < shortest_length) {
        shortest = static_cast<HttpConnectionItem*>(item);
        shortest_length = length;
      }
      if (!longest || length > longest_length) {
        longest = static_cast<HttpConnectionItem*>(item);
        longest_length = length;
      }
    }
    if (!chosen) {
      UrlModule* module = UrlModule::Current();
      const UrlService* service = module ? module->Service() : nullptr;
      const bool over = (service && service->ConnectionsOverLimit(Host(), UrlModuleState::MaxConnectionsServer(),
                                                                  UrlModuleState::MaxConnectionsTotal())) ||
                        NetConnection::CountDeferred(NetConnectionEntry::STATE_WAITING) >
                            UrlModuleState::MaxConnectionsTotal();
      // With busy links of 3 and 1 requests and a limit of 2, the link with 1 is taken. With a
      // limit of 6 a new connection is made, unless the overall limits are exceeded; then the link
      // with 3 is taken.
      if (shortest && usable >= ConnectionLimit()) {
        chosen = shortest;
      } else if (longest && over) {
        chosen = longest;
      }
    }
  }
  if (chosen && (IsUnsafe(transaction->Method()) || (transaction->Options() & HTTP_OPT_NEVER_SHARE))) {
    // Such a request gets a connection of its own.
    if (chosen_idle) {
      DeleteConnection(chosen);
    } else {
      chosen->StopTaking();
    }
    chosen = nullptr;
  }
  bool fresh = false;
  if (!chosen) {
    chosen = NewConnection(transaction);
    fresh = chosen != nullptr;
  }
  RemoveWaitingRequest(transaction);
  if (!chosen) return 0;
  chosen->AppendTo(Connections());
  HttpServerLink* link = ServerLinkOf(chosen);
  if (report && Host()) transaction->ReportProgress(26, 0, Host()->Name().CStr(), nullptr);
  if (!link || link->AddRequest(transaction) == 0) return 0;
  // A link that stood before is already loaded, and AddRequest has woken its writer if needed.
  // Only a new chain has to be started.
  if (!fresh) return 1;
  return link->Load();
}

void HttpServerEntry::Rebalance(HttpServerLink* idle) {
  HttpServerLink* most_unwritten = nullptr;
  HttpServerLink* longest = nullptr;
  for (ServerConnectionItem* item = FirstConnection(); item; item = static_cast<ServerConnectionItem*>(item->Next())) {
    HttpServerLink* link = ServerLinkOf(item);
    if (!link || link == idle) continue;
    if (!most_unwritten || link->CountUnwritten() > most_unwritten->CountUnwritten()) most_unwritten = link;
    if (!longest || link->QueueLength() > longest->QueueLength()) longest = link;
  }
  HttpServerLink* giver = most_unwritten;
  // The link with the most unwritten requests gives one up. When nothing is unwritten anywhere,
  // the longest queue gives, but only from two requests on, so a link is not robbed of its single
  // request.
  if (!giver || giver->CountUnwritten() == 0) giver = longest && longest->QueueLength() >= 2 ? longest : nullptr;
  if (!giver) return;
  HttpTransaction* request = giver->TakeBackRequest(idle);
  if (!request || request->Method() == HTTP_METHOD_CONNECT) return;
  if (idle->AddRequest(request) != 0) return;
  if (request->Load() != 0) return;
  request->OnDisconnected(0, 0);
  RouterPostWithDelay(Router(), MSG_NODE_FAILED, static_cast<MessageParam>(request->Id()), 32868, 0);
}
