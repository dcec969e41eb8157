/*
 * Pools the connections of a server and keeps the message subscriptions in step with them: an item
 * is subscribed for before it joins the list and unsubscribed before it is deleted. Closing,
 * dropping and purging all go through DeleteConnection, and ServerEntryList applies them across
 * its entries.
 */
#include "core/net/server_entry.h"

#include "core/base/messages/message_router.h"
#include "core/url/model/url_host.h"

namespace {

constexpr MessageId CONNECTION_MESSAGES[] = {MSG_NODE_FAILED, MSG_NODE_FINISHED};

}  // namespace

ServerEntry::ServerEntry(UrlHost* host, uint16_t port, bool secure, MessageRouter* router) noexcept
    : host_(host), port_(port), secure_(secure), router_(router) {
  if (host_) host_->AddRef();
}

ServerEntry::~ServerEntry() {
  // The subscriptions go first, so no message can reach an entry that is being torn down. Waiting
  // requests are only unlinked, as the entry does not own them.
  RouterUnsubscribeListener(router_, this);
  waiting_.UnlinkAll();
  connections_.DeleteAll();
  if (host_) host_->Release();
}

Status ServerEntry::AdoptConnection(Own<ServerConnectionItem>* item) {
  const auto id = static_cast<MessageParam>((*item)->ConnectionId());
  // Subscribing can fail, so it comes before release: on an error the caller's Own still holds the
  // item. The 2 is the length of CONNECTION_MESSAGES and has to change with it.
  RETURN_IF_ERROR(RouterSubscribeMany(router_, this, id, CONNECTION_MESSAGES, 2));
  item->release()->AppendTo(&connections_);
  return STATUS_OK;
}

void ServerEntry::DeleteConnection(ServerConnectionItem* item) noexcept {
  // The id is read from the item, so this must precede the delete.
  RouterUnsubscribeByFilter(router_, this, static_cast<MessageParam>(item->ConnectionId()));
  delete item;
}

bool ServerEntry::CloseOneIdleConnection(bool force) {
  ServerConnectionItem* first = FirstConnection();
  // A first item without a next one is the only connection.
  if (!first || (!force && !first->Next())) return false;
  for (ServerConnectionItem* item = first; item; item = static_cast<ServerConnectionItem*>(item->Next())) {
    if ((item->IsIdle() || !item->IsUsable()) && item->IsNotInCall()) {
      DeleteConnection(item);
      return true;
    }
  }
  return false;
}

void ServerEntry::DropFinishedConnections() {
  ServerConnectionItem* item = FirstConnection();
  while (item) {
    // Taken before the item may be deleted, as its link goes with it.
    auto* next = static_cast<ServerConnectionItem*>(item->Next());
    if (item->IsIdle() && item->IsNotInCall()) DeleteConnection(item);
    item = next;
  }
}

bool ServerEntry::PurgeIfEmpty() {
  // A busy entry answers false even when it is empty, which keeps Purge from deleting it.
  if (busy_) return false;
  ServerConnectionItem* item = FirstConnection();
  while (item) {
    auto* next = static_cast<ServerConnectionItem*>(item->Next());
    if (item->IsIdle()) DeleteConnection(item);
    item = next;
  }
  return waiting_.IsEmpty() && connections_.IsEmpty();
}

ServerEntry* ServerEntryList::Find(const UrlHost* host, uint16_t port, bool secure) const noexcept {
  for (ServerEntry* entry = First(); entry; entry = Next(entry)) {
    // Hosts are compared by pointer, not by name.
    if (entry->Host() == host && entry->Port() == port && entry->IsSecure() == secure) return entry;
  }
  return nullptr;
}

bool ServerEntryList::CloseOneIdleConnection(bool force, const UrlHost* host) {
  for (ServerEntry* entry = First(); entry; entry = Next(entry)) {
    if (host && entry->Host() != host) continue;
    if (entry->CloseOneIdleConnection(force)) return true;
  }
  return false;
}

void ServerEntryList::Purge() {
  ServerEntry* entry = First();
  while (entry) {
    ServerEntry* next = Next(entry);
    // PurgeIfEmpty runs first, so entries that are kept when empty lose their idle connections
    // too.
    if (entry->PurgeIfEmpty() && !entry->KeepWhenEmpty()) delete entry;
    entry = next;
  }
}

void ServerEntryList::DropFinishedConnections() {
  for (ServerEntry* entry = First(); entry; entry = Next(entry)) entry->DropFinishedConnections();
}
