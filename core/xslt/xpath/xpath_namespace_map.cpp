/*
 * Keeps each declaration as one heap entry that two containers refer to: a vector, which gives the
 * order and the index access, and a hash table, which finds an entry by its prefix. The table's
 * keys are the entries' own prefix strings, so an entry has to leave the table before it is freed.
 * The map's methods raise on failure, and the XPathNamespaces methods run them in a recovery frame
 * to turn that into a status.
 */
#include "core/xslt/xpath/xpath_namespace_map.h"

#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_namespaces.h"
#include "core/xslt/xpath/xpath_node_item.h"

XPathNamespaceMap::XPathNamespaceMap() noexcept : table_(this) {}

XPathNamespaceMap::~XPathNamespaceMap() {
  // The table goes first because its keys point into the entries freed below.
  table_.DeleteBackend();
  for (int32_t i = 0; i < entries_.GetCount(); ++i) FreeEntry(entries_.Get(i));
  entries_.Clear();
}

XPathNamespaceMap* XPathNamespaceMap::Make() noexcept { return new (std::nothrow) XPathNamespaceMap; }

void XPathNamespaceMap::Release() noexcept {
  if (--count_ == 0) {
    // The map deletes itself with its last reference.
    delete this;
  }
}

void XPathNamespaceMap::FreeEntry(Entry* entry) noexcept {
  CoreFree(entry->prefix);
  CoreFree(entry->uri);
  delete entry;
}

uint32_t XPathNamespaceMap::Hash(const void* key) const { return XPathStrHash(static_cast<const uni_char*>(key)); }

bool XPathNamespaceMap::KeysEqual(const void* first, const void* second) const {
  return UniStrEquals(static_cast<const uni_char*>(first), static_cast<const uni_char*>(second));
}

// A null prefix and an empty one name the same entry, the default declaration.
XPathNamespaceMap::Entry* XPathNamespaceMap::Find(const uni_char* prefix) const noexcept {
  Entry* entry = nullptr;
  if (table_.GetData(prefix ? prefix : u"", &entry) != STATUS_OK) return nullptr;
  return entry;
}

const uni_char* XPathNamespaceMap::Lookup(const uni_char* prefix) const noexcept {
  // The two reserved prefixes are answered before the table is asked, so an entry set under either
  // name shows up in UriAt but never changes a lookup.
  if (prefix && UniStrEquals(prefix, u"xml")) return XML_XML_NAMESPACE;
  if (prefix && UniStrEquals(prefix, u"xmlns")) return XML_XMLNS_NAMESPACE;
  const Entry* entry = Find(prefix);
  return entry ? entry->uri : nullptr;
}

void XPathNamespaceMap::Set(const uni_char* prefix, const uni_char* uri) {
  // Copied before anything changes: a raise here leaves the old URI in place, and uri may even be
  // the string the entry holds now.
  uni_char* uri_copy = uri ? XPathStrDup(uri, -1) : nullptr;
  if (Entry* entry = Find(prefix)) {
    CoreFree(entry->uri);
    entry->uri = uri_copy;
    return;
  }
  // From here a raise frees the URI copy through this guard, so the failure paths below free just
  // the entry and the prefix; FreeEntry there would free the URI twice.
  auto guard = OnRaise([&] { CoreFree(uri_copy); });
  uni_char* prefix_copy = XPathStrDup(prefix, -1);
  auto* entry = new (std::nothrow) Entry{prefix_copy, uri_copy};
  if (!entry) {
    CoreFree(prefix_copy);
    RaiseNoMemory();
  }
  if (entries_.Add(entry).IsError()) {
    delete entry;
    CoreFree(prefix_copy);
    RaiseNoMemory();
  }
  if (table_.Add(entry->prefix, entry).IsError()) {
    // The new entry is the last one in the vector; taking it out keeps vector and table in step.
    entries_.Remove(entries_.GetCount() - 1);
    delete entry;
    CoreFree(prefix_copy);
    RaiseNoMemory();
  }
}

void XPathNamespaceMap::Remove(const uni_char* prefix) {
  Entry* entry = Find(prefix);
  if (!entry) RaiseFailure(STATUS_ERROR);
  (void)table_.Remove(entry->prefix, nullptr);
  // The entry is freed last, since the table's key and possibly the caller's prefix are its own
  // string.
  entries_.Remove(entries_.Find(entry));
  FreeEntry(entry);
}

const uni_char* XPathNamespaceMap::PrefixAt(int32_t index) const noexcept {
  return index >= 0 && index < Count() ? entries_.Get(index)->prefix : nullptr;
}

const uni_char* XPathNamespaceMap::UriAt(int32_t index) const noexcept {
  return index >= 0 && index < Count() ? entries_.Get(index)->uri : nullptr;
}

void XPathNamespaceMap::SetUriAt(int32_t index, const uni_char* uri) {
  if (index < 0 || index >= Count()) RaiseFailure(STATUS_ERROR);
  Entry* entry = entries_.Get(index);
  uni_char* copy = uri ? XPathStrDup(uri, -1) : nullptr;
  // The old URI is freed only once the copy exists, so a raise leaves the entry as it was.
  CoreFree(entry->uri);
  entry->uri = copy;
}

Status XPathNamespaces::Make(XPathNamespaces** out) noexcept {
  *out = nullptr;
  XPathNamespaceMap* map = XPathNamespaceMap::Make();
  if (!map) return STATUS_NO_MEMORY;
  *out = new (std::nothrow) XPathNamespaces(map);
  if (*out) return STATUS_OK;
  // No object took over the map's first reference, so it is dropped here.
  map->Release();
  return STATUS_NO_MEMORY;
}

XPathNamespaces::~XPathNamespaces() { map_->Release(); }

Status XPathNamespaces::Set(const uni_char* prefix, const uni_char* uri) noexcept {
  return RecoveryFrame::Run([&] { map_->Set(prefix, uri); });
}

Status XPathNamespaces::Remove(const uni_char* prefix) noexcept {
  return RecoveryFrame::Run([&] { map_->Remove(prefix); });
}

Status XPathNamespaces::SetUriAt(int32_t index, const uni_char* uri) noexcept {
  return RecoveryFrame::Run([&] { map_->SetUriAt(index, uri); });
}
