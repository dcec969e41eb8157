// Server entries: the connections to one server (host, port, secure) pooled
// together with the requests waiting for one of them, and the lists of such
// entries with the idle-connection rules every server manager shares.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"

class MessageRouter;
class NetNode;
class UrlHost;

// One connection of an entry.
class ServerConnectionItem : public ListItem {
 public:
  ~ServerConnectionItem() override = default;
  // Free for a new request.
  virtual bool IsIdle() = 0;
  // Connected and ready to serve.
  virtual bool IsUsable() = 0;
  virtual bool HasId(uint32_t id) = 0;
  // No call of the connection is on the stack.
  virtual bool IsNotInCall() = 0;
  virtual uint32_t ConnectionId() = 0;
};

// One request waiting in an entry's queue; the request owns itself. It
// links into the queue through a member, so a request that is a list item
// of its own kind can wait as well.
class ServerWaitingRequest {
 public:
  ServerWaitingRequest() noexcept { waiting_link_.owner = this; }
  virtual ~ServerWaitingRequest() = default;
  ServerWaitingRequest(const ServerWaitingRequest&) = delete;
  ServerWaitingRequest& operator=(const ServerWaitingRequest&) = delete;
  virtual NetNode* RequestNode() = 0;

  ListItem* WaitingLink() noexcept { return &waiting_link_; }
  bool IsWaiting() const noexcept { return waiting_link_.IsLinked(); }
  static ServerWaitingRequest* FromLink(ListItem* item) noexcept {
    return item ? static_cast<Link*>(item)->owner : nullptr;
  }

 private:
  struct Link final : ListItem {
    ServerWaitingRequest* owner = nullptr;
  };
  Link waiting_link_;
};

class ServerEntry : public ListItem, public MessageListener {
 public:
  // The host's use count is raised for the life of the entry. The router
  // carries the messages of the entry's connections (not owned).
  ServerEntry(UrlHost* host, uint16_t port, bool secure, MessageRouter* router) noexcept;
  // Waiting requests are let go of (they belong to their loaders); the
  // connection items are deleted.
  ~ServerEntry() override;

  virtual void DropFinishedConnections();
  virtual bool KeepWhenEmpty() = 0;

  // Deletes the first item that is idle or unusable and not in a call; an
  // entry with one connection keeps it unless forced. True when one went.
  bool CloseOneIdleConnection(bool force);
  // Unless busy, deletes the idle items; true when the entry then has
  // neither waiting requests nor connections.
  bool PurgeIfEmpty();

  // The entry listens for messages 11 and 12 of the item's connection id.
  // STATUS_NO_MEMORY leaves the item with the caller.
  Status AdoptConnection(Own<ServerConnectionItem>* item);
  // Unsubscribes the entry from the item's id and deletes the item.
  void DeleteConnection(ServerConnectionItem* item) noexcept;

  UrlHost* Host() const noexcept { return host_; }
  uint16_t Port() const noexcept { return port_; }
  bool IsSecure() const noexcept { return secure_; }
  ListHead* WaitingRequests() noexcept { return &waiting_; }
  ListHead* Connections() noexcept { return &connections_; }
  ServerConnectionItem* FirstConnection() const noexcept {
    return static_cast<ServerConnectionItem*>(connections_.First());
  }
  bool IsBusy() const noexcept { return busy_; }
  void SetBusy(bool busy) noexcept { busy_ = busy; }
  MessageRouter* Router() const noexcept { return router_; }

 private:
  UrlHost* host_;
  uint16_t port_;
  bool secure_;
  bool busy_ = false;
  MessageRouter* router_;
  ListHead waiting_;
  ListHead connections_;
};

// The entries of one protocol, in the order they were made.
class ServerEntryList {
 public:
  ServerEntryList() noexcept = default;
  ServerEntryList(const ServerEntryList&) = delete;
  ServerEntryList& operator=(const ServerEntryList&) = delete;
  ~ServerEntryList() { entries_.DeleteAll(); }

  ServerEntry* Find(const UrlHost* host, uint16_t port, bool secure) const noexcept;
  // The entries in order (only those of the host when one is given) until
  // one closes a connection. True when one did.
  bool CloseOneIdleConnection(bool force, const UrlHost* host);
  // Deletes every entry that purges empty and is not kept (housekeeping).
  void Purge();
  void DropFinishedConnections();

  void Append(ServerEntry* entry) noexcept { entry->AppendTo(&entries_); }
  ServerEntry* First() const noexcept { return static_cast<ServerEntry*>(entries_.First()); }
  static ServerEntry* Next(const ServerEntry* entry) noexcept { return static_cast<ServerEntry*>(entry->Next()); }
  int32_t Count() const noexcept { return entries_.Count(); }

 private:
  ListHead entries_;
};
