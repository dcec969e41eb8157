/*
 * Keeps each entry's host referenced while the entry exists, and walks the intrusive list to find
 * entries or make them give up connections. The list works only through the entries' virtual
 * methods, so what counts as idle or empty is decided by the derived class.
 */
#include "core/url/service/url_server_entry.h"

#include "core/url/model/url_host.h"

UrlServerEntry::UrlServerEntry(UrlHost* host, uint32_t port, bool secure) noexcept
    : host_(host), port_(port), secure_(secure) {
  if (host_) host_->AddRef();
}

UrlServerEntry::~UrlServerEntry() {
  if (host_) host_->Release();
}

UrlServerEntry* UrlServerEntryList::Find(const UrlHost* host, uint32_t port, bool secure) const noexcept {
  for (ListItem* item = entries_.First(); item; item = item->Next()) {
    auto* entry = static_cast<UrlServerEntry*>(item);
    if (entry->Host() == host && entry->Port() == port && entry->IsSecure() == secure) return entry;
  }
  return nullptr;
}

bool UrlServerEntryList::CloseOneIdleConnection(bool force, const UrlHost* host) {
  for (ListItem* item = entries_.First(); item; item = item->Next()) {
    auto* entry = static_cast<UrlServerEntry*>(item);
    if ((!host || entry->Host() == host) && entry->CloseOneIdleConnection(force)) return true;
  }
  return false;
}

void UrlServerEntryList::DropFinishedConnections() {
  for (ListItem* item = entries_.First(); item; item = item->Next()) {
    static_cast<UrlServerEntry*>(item)->DropFinishedConnections();
  }
}

int32_t UrlServerEntryList::Purge() {
  int32_t purged = 0;
  for (ListItem* item = entries_.First(); item;) {
    auto* entry = static_cast<UrlServerEntry*>(item);
    // The next item is read first, because deleting the entry ends its links.
    item = item->Next();
    // PurgeIfEmpty is asked first, so an entry that is kept still closes its idle connections.
    if (entry->PurgeIfEmpty() && !entry->KeepWhenEmpty()) {
      delete entry;
      ++purged;
    }
  }
  return purged;
}

void UrlServerEntryList::CloseIdleConnections() {
  for (ListItem* item = entries_.First(); item; item = item->Next()) {
    auto* entry = static_cast<UrlServerEntry*>(item);
    // Ends only when the entry answers false, so each true must mean one connection fewer.
    while (entry->CloseOneIdleConnection(true)) {
    }
  }
}
