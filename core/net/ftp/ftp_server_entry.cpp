/*
 * Shares the control links to one server among the requests for it. Dispatch queues a request,
 * then gives it an idle link, opens a new one, or leaves it waiting when the connection limit is
 * reached. A link belongs to an FtpConnectionItem in the entry's connections, and deleting the
 * item stops the link's node. NextRequestFor picks waiting work for a link, while HandleMessage
 * removes a link that failed or finished and restarts a waiting request when no link is left.
 * Requests are not owned: an entry that goes away only unlinks them.
 */
#include "core/net/ftp/ftp_server_entry.h"

#include <cstring>
#include <utility>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/net/ftp/ftp_request_node.h"
#include "core/net/net_connection.h"
#include "core/net/net_node.h"
#include "core/url/model/url_host.h"

namespace {

// While this is null NewConnection makes nothing, so SetFtpLinkMaker has to come before the first
// Dispatch that needs a link.
FtpLinkMaker g_link_maker = nullptr;

bool SameUser(const ByteString& a, const ByteString& b) noexcept { return std::strcmp(a.CStr(), b.CStr()) == 0; }

// The folder is a prefix of the path, and the path ends there or goes on
// with "/" (a folder that ends in "/" holds what follows it).
bool PathIsUnder(const char* path, std::string_view folder) noexcept {
  if (std::strncmp(path, folder.data(), folder.size()) != 0) return false;
  // The folder "/pub" covers "/pub" and "/pub/a" but not "/public", where an "l" follows. The
  // match above shows that the path is long enough for this index.
  const char next = path[folder.size()];
  return next == '\0' || next == '/' || (!folder.empty() && folder.back() == '/');
}

}  // namespace

void SetFtpLinkMaker(FtpLinkMaker maker) noexcept { g_link_maker = maker; }

FtpServerEntryList::FtpServerEntryList(MessageRouter* router) noexcept : router_(router) {
  UrlModuleState* state = UrlModuleState::Current();
  // Only a list that finds the place empty registers itself. Both closers are set in one call, so
  // the HTTP one is handed back unchanged.
  if (state && !state->FtpIdleCloser()) state->SetIdleClosers(this, state->HttpIdleCloser());
}

FtpServerEntryList::~FtpServerEntryList() {
  UrlModuleState* state = UrlModuleState::Current();
  if (state && state->FtpIdleCloser() == this) state->SetIdleClosers(nullptr, state->HttpIdleCloser());
}

FtpConnectionItem::FtpConnectionItem(FtpEntryLink* link, ByteString user) noexcept
    : link_(link), user_(std::move(user)), id_(link->LinkNode()->Id()) {}

FtpConnectionItem::~FtpConnectionItem() {
  NetNode* node = link_->LinkNode();
  node->Stop();
  NetNode::DestroyWhenIdle(node);
}

bool FtpConnectionItem::HasId(uint32_t id) { return link_->LinkNode()->HasId(id, 0) != 0; }

bool FtpConnectionItem::IsNotInCall() { return link_->LinkNode()->IsIdle(0, 0) != 0; }

Status FtpServerEntry::FindOrCreate(FtpServerEntryList* list, UrlHost* host, uint16_t port, bool create,
                                    FtpServerEntry** out) {
  // Done before the search, so that port 0 and the default port lead to the same entry.
  if (port == 0) port = DEFAULT_PORT;
  *out = static_cast<FtpServerEntry*>(list->Find(host, port, false));
  // With create false a missing entry is no error: the caller gets STATUS_OK and a null *out.
  if (*out || !create) return STATUS_OK;
  Own<FtpServerEntry> entry = MakeOwn<FtpServerEntry>(list, host, port);
  if (!entry) return RecordErrorCondition(STATUS_NO_MEMORY);
  *out = entry.release();
  list->Append(*out);
  return STATUS_OK;
}

FtpServerEntry::FtpServerEntry(FtpServerEntryList* list, UrlHost* host, uint16_t port) noexcept
    : ServerEntry(host, port, false, list->Router()), list_(list) {}

FtpServerEntry::~FtpServerEntry() {
  // Requests still queued belong to their loaders; they only lose the entry.
  for (ListItem* item = WaitingRequests()->First(); item;) {
    // Read before Unlink, which takes the item out of the chain.
    ListItem* next = item->Next();
    auto* request = static_cast<FtpRequestNode*>(ServerWaitingRequest::FromLink(item));
    item->Unlink();
    request->LoseEntry();
    item = next;
  }
}

bool FtpServerEntry::KeepWhenEmpty() { return (Host() && Host()->HasValidAddress()) || holds_ > 0; }

// A maximum of 8 allows 4 links here, 5 allows 2 and 1 allows 1; full_connection_limit_ lifts the
// halving.
int32_t FtpServerEntry::ConnectionLimit() const noexcept {
  const int32_t most = UrlModuleState::MaxConnectionsServer();
  return most > 1 && !full_connection_limit_ ? most / 2 : most;
}

bool FtpServerEntry::IsDead(FtpConnectionItem* item) {
  FtpEntryLink* link = item->Link();
  // A link still logging in for a request is alive; one that never got
  // there and serves nobody is not.
  return link->IsAtEnd() || (!link->IsLoggedIn() && !link->HasRequest());
}

FtpConnectionItem* FtpServerEntry::NewConnection(FtpRequestNode* request) {
  if (!g_link_maker) return nullptr;
  // At the host's maximum the FTP list is asked to close an idle connection first, and the HTTP
  // closer only when that closes none. The new connection is tried whatever the outcome.
  if (Host() && Host()->CountedConnections() >= UrlModuleState::MaxConnectionsServer()) {
    if (!list_->CloseOneIdleConnection(false, Host())) {
      UrlModuleState* state = UrlModuleState::Current();
      if (state && state->HttpIdleCloser()) (void)state->HttpIdleCloser()->CloseIdleConnection();
    }
  }
  // The connection layer takes no required address kind yet; the request
  // keeps it for when it does.
  Own<NetConnection> connection = NetConnection::Create(Router(), Host(), Port(), 0);
  if (!connection) return nullptr;
  // The user is copied before the link exists, so a failure here has no link to take down.
  ByteString user;
  if (!user.Set(request->User()).IsOk()) return nullptr;
  FtpEntryLink* link = g_link_maker(this, std::move(connection));
  if (!link) return nullptr;
  NetNode* node = link->LinkNode();
  // Dispatch passes over links whose flag differs from the request's, so a new link takes the flag
  // of the request it is made for.
  node->SetUnattended(NetNode::IsUnattended(request) != 0);
  Own<ServerConnectionItem> item = MakeOwn<FtpConnectionItem>(link, std::move(user));
  if (!item) {
    // No item owns the node yet, so it has to be given up by hand.
    NetNode::DestroyWhenIdle(node);
    return nullptr;
  }
  auto* ftp_item = static_cast<FtpConnectionItem*>(item.get());
  // Failing here, the item goes and takes the link with it.
  if (!node->AttachListener(this, nullptr).IsOk() || !AdoptConnection(&item).IsOk()) {
    RouterUnsubscribeByFilter(Router(), this, static_cast<MessageParam>(ftp_item->ConnectionId()));
    return nullptr;
  }
  return ftp_item;
}

int FtpServerEntry::Dispatch(FtpRequestNode* request) {
  NetCallGuard hold(request);
  // Queued before a link is sought, so the return at the connection limit leaves the request
  // waiting.
  request->WaitingLink()->AppendTo(WaitingRequests());
  request->ReportProgress(FTP_PROGRESS_WAITING_FOR_SERVER, 0, Host() ? Host()->Name().CStr() : "", nullptr);

  const bool unattended = NetNode::IsUnattended(request) != 0;
  FtpConnectionItem* chosen = nullptr;
  for (ServerConnectionItem* item = FirstConnection(); item;) {
    auto* ftp_item = static_cast<FtpConnectionItem*>(item);
    // The next item is read first, because DeleteConnection below may remove this one.
    item = static_cast<ServerConnectionItem*>(item->Next());
    if ((NetNode::IsUnattended(ftp_item->Link()->LinkNode()) != 0) != unattended) continue;
    if (IsDead(ftp_item)) {
      DeleteConnection(ftp_item);
      continue;
    }
    // A link answers for the user it logged in as, and for no other.
    if (ftp_item->IsIdle() && SameUser(ftp_item->User(), request->User())) {
      chosen = ftp_item;
      break;
    }
  }
  const bool was_idle = chosen != nullptr;
  if (!chosen) {
    if (Connections()->Count() >= ConnectionLimit()) return 1;
    chosen = NewConnection(request);
    if (!chosen) return 0;
  }
  // With the chosen link moved to the end, later searches first meet the links that were assigned
  // longest ago.
  chosen->Unlink();
  chosen->AppendTo(Connections());
  FtpEntryLink* link = chosen->Link();
  if (link->AssignRequest(request, was_idle) == 0) return 0;
  // A link that was idle has been loaded before and only takes the request; a new one still has to
  // be loaded, and its result becomes the answer.
  return was_idle ? 1 : link->LinkNode()->Load();
}

void FtpServerEntry::DetachRequest(FtpRequestNode* request) {
  if (request->IsWaiting()) request->WaitingLink()->Unlink();
  FtpEntryLink* link = request->Link();
  if (!link) return;
  // Cleared before the node is told, so a call back into the request finds no link to detach a
  // second time.
  request->SetLink(nullptr);
  NetNode* node = link->LinkNode();
  node->OnDisconnected(static_cast<int>(request->Id()), 0);
  for (ServerConnectionItem* item = FirstConnection(); item;
       item = static_cast<ServerConnectionItem*>(item->Next())) {
    if (static_cast<FtpConnectionItem*>(item)->Link() == link) {
      // The link goes with its request instead of returning to the idle ones. The item is gone
      // after this, so the loop must not read its successor.
      DeleteConnection(item);
      return;
    }
  }
}

// A link in "/pub" gets a waiting "/pub/y" ahead of an older "/a/x"; without such a match the
// oldest request that has no link is given. The request stays in the queue, and the result is null
// when there is none.
FtpRequestNode* FtpServerEntry::NextRequestFor(FtpEntryLink* link) {
  FtpRequestNode* first = nullptr;
  const std::string_view folder = link->CurrentDirectory();
  for (ListItem* item = WaitingRequests()->First(); item; item = item->Next()) {
    auto* request = static_cast<FtpRequestNode*>(ServerWaitingRequest::FromLink(item));
    if (request->Link()) continue;
    if (PathIsUnder(request->Path().CStr(), folder)) return request;
    if (!first) first = request;
  }
  return first;
}

void FtpServerEntry::HandleMessage(MessageId id, MessageParam first, MessageParam /*second*/) {
  if (id != MSG_NODE_FAILED && id != MSG_NODE_FINISHED) return;
  const auto node_id = static_cast<uint32_t>(first);
  for (ServerConnectionItem* item = FirstConnection(); item;
       item = static_cast<ServerConnectionItem*>(item->Next())) {
    if (item->ConnectionId() != node_id) continue;
    DeleteConnection(item);
    // Nothing is restarted while another link remains. With none left, the first request without a
    // link is loaded, which brings it back to Dispatch; the loop ends there, as that call can
    // change the queue.
    if (Connections()->First()) return;
    for (ListItem* waiting = WaitingRequests()->First(); waiting; waiting = waiting->Next()) {
      auto* request = static_cast<FtpRequestNode*>(ServerWaitingRequest::FromLink(waiting));
      if (!request->Link()) {
        request->Load();
        return;
      }
    }
    return;
  }
}
