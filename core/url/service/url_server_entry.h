// The URL service's lists of server entries (one list for HTTP, one for
// FTP). The network layer's entries derive from UrlServerEntry and keep the
// connections and waiting requests; the lists find them and run their
// housekeeping.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"

class UrlHost;

class UrlServerEntry : public ListItem {
 public:
  // The host is counted while the entry exists.
  UrlServerEntry(UrlHost* host, uint32_t port, bool secure) noexcept;
  UrlServerEntry(const UrlServerEntry&) = delete;
  UrlServerEntry& operator=(const UrlServerEntry&) = delete;
  ~UrlServerEntry() override;

  UrlHost* Host() const noexcept { return host_; }
  uint32_t Port() const noexcept { return port_; }
  bool IsSecure() const noexcept { return secure_; }

  // Closes the first connection that is idle or unusable and in no call;
  // unless forced an entry keeps its only connection. True when one closed.
  virtual bool CloseOneIdleConnection(bool force) = 0;
  // Closes every connection that is idle and in no call.
  virtual void DropFinishedConnections() = 0;
  // Unless the entry is busy, closes its idle connections; true when no
  // request waits and no connection is left.
  virtual bool PurgeIfEmpty() = 0;
  // An empty entry the list keeps all the same.
  virtual bool KeepWhenEmpty() const = 0;

 private:
  UrlHost* host_;
  uint32_t port_;
  bool secure_;
};

class UrlServerEntryList {
 public:
  UrlServerEntryList() noexcept = default;
  UrlServerEntryList(const UrlServerEntryList&) = delete;
  UrlServerEntryList& operator=(const UrlServerEntryList&) = delete;
  ~UrlServerEntryList() { entries_.DeleteAll(); }

  // The entry of that host, port and security, or null.
  UrlServerEntry* Find(const UrlHost* host, uint32_t port, bool secure) const noexcept;
  void Add(Own<UrlServerEntry> entry) noexcept { entry.release()->AppendTo(&entries_); }
  UrlServerEntry* First() const noexcept { return static_cast<UrlServerEntry*>(entries_.First()); }

  // Asks the entries in order (only the host's when given) until one
  // closes a connection; true when one did.
  bool CloseOneIdleConnection(bool force, const UrlHost* host);
  void DropFinishedConnections();
  // Deletes the entries that are empty and not kept; answers how many.
  int32_t Purge();
  // Closes every connection an entry can let go of (forced).
  void CloseIdleConnections();

 private:
  ListHead entries_;
};
