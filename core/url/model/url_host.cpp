/*
 * Keeps what is known of a server under its host name (addresses, connection counts, user-agent
 * identity, parent domain, credentials) and the table that finds or makes the entries. Hosts are
 * counted: the table holds one reference, and a child holds one on its parent, so the parent
 * outlives it. Addresses come from a factory that must be set before a host can have one. Look-up
 * results form a list that is stepped through on request.
 */
#include "core/url/model/url_host.h"

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"
#include "core/prefs/ua/user_agent_builder.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/url_auth_element.h"

namespace {

UrlSocketAddressFactory g_address_factory = nullptr;

Status MakeAddress(Own<PortSocketAddress>* out) {
  if (!g_address_factory) return STATUS_NOT_SUPPORTED;
  RETURN_IF_ERROR(g_address_factory(out));
  // A factory that reports success but leaves *out null counts as out of memory, so callers can
  // use the pointer on STATUS_OK.
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

// Takes the other's address but keeps the port of *to.
Status CopyAddressOnly(PortSocketAddress* to, PortSocketAddress* from) {
  // Read first, because CopyFrom brings the other's port with it.
  const uint32_t port = to->GetPort();
  RETURN_IF_ERROR(to->CopyFrom(from));
  to->SetPort(port);
  return STATUS_OK;
}

}  // namespace

void SetUrlSocketAddressFactory(UrlSocketAddressFactory factory) noexcept { g_address_factory = factory; }

PortSocketAddress* UrlHost::GetSocketAddress() {
  if (!address_) {
    Own<PortSocketAddress> address;
    if (MakeAddress(&address) != STATUS_OK) return nullptr;
    address_ = std::move(address);
  }
  return address_.get();
}

Status UrlHost::SetAddressFromText(std::u16string_view text) {
  PortSocketAddress* address = GetSocketAddress();
  if (!address) return g_address_factory ? STATUS_NO_MEMORY : STATUS_NOT_SUPPORTED;
  // An address given as text does not age, so the expiry of an earlier look-up is cleared.
  address_expiry_ = 0;
  return address->FromString(text);
}

void UrlHost::SetAddressFromTextOrRaise(std::u16string_view text) { RaiseIfError(SetAddressFromText(text)); }

bool UrlHost::HasValidAddress() const noexcept {
  if (!address_ || !address_->IsValid()) return false;
  // Stored at second 1000, a looked-up address expires at 2800: it counts at 2799 and no longer at
  // 2800.
  return address_expiry_ == 0 || GetCurrentTimeSeconds() < address_expiry_;
}

Status UrlHost::SetSocketAddress(PortSocketAddress* other) {
  const int zone = other->GetNetType();
  // Tested before anything changes; an unknown zone on either side passes.
  if (zone != URL_HOST_ZONE_UNKNOWN && zone_ != URL_HOST_ZONE_UNKNOWN && zone != zone_) return STATUS_OUT_OF_RANGE;
  PortSocketAddress* address = GetSocketAddress();
  if (!address) return g_address_factory ? STATUS_NO_MEMORY : STATUS_NOT_SUPPORTED;
  RETURN_IF_ERROR(address->CopyFrom(other));
  if (zone_ == URL_HOST_ZONE_UNKNOWN) zone_ = zone;
  address_expiry_ = 0;
  return STATUS_OK;
}

Status UrlHost::StoreLookupAddress(PortSocketAddress* other) {
  PortSocketAddress* address = GetSocketAddress();
  if (!address) return g_address_factory ? STATUS_NO_MEMORY : STATUS_NOT_SUPPORTED;
  RETURN_IF_ERROR(CopyAddressOnly(address, other));
  address_expiry_ = GetCurrentTimeSeconds() + URL_HOST_ADDRESS_SECONDS;
  addresses_.Destroy();
  // Entry 0 is the address already in use, so stepping starts at 1.
  next_address_ = 1;
  return AddAddress(other);
}

Status UrlHost::AddAddress(PortSocketAddress* other) {
  Own<PortSocketAddress> copy;
  RETURN_IF_ERROR(MakeAddress(&copy));
  RETURN_IF_ERROR(copy->CopyFrom(other));
  return addresses_.Add(std::move(copy));
}

int UrlHost::NextAddress() {
  if (addresses_.GetCount() == 0 || !address_) return 0;
  if (next_address_ < addresses_.GetCount()) {
    if (CopyAddressOnly(address_.get(), addresses_.Get(next_address_)) == STATUS_OK) ++next_address_;
    return 1;
  }
  address_->FromString(u"0.0.0.0").Ignore();
  return 1;
}

namespace {

UrlHostSecurityHooks g_security_hooks;

}  // namespace

void SetUrlHostSecurityHooks(const UrlHostSecurityHooks& hooks) noexcept { g_security_hooks = hooks; }

const UrlHostSecurityHooks& GetUrlHostSecurityHooks() noexcept { return g_security_hooks; }

// The lists are emptied while the host's name and other members still exist. Releasing the parent
// may delete it and go on up the chain.
UrlHost::~UrlHost() {
  server_info_.DeleteAll();
  ClearItemLists();
  if (parent_) parent_->Release();
}

void UrlHost::Release() noexcept {
  if (references_ > 0) --references_;
  if (references_ == 0) delete this;
}

Status UrlHost::SetTypedName(std::u16string_view text) {
  UniString next;
  if (!text.empty()) RETURN_IF_ERROR(next.Set(text.data(), static_cast<int>(text.size())));
  typed_name_ = std::move(next);
  return STATUS_OK;
}

// Once a non-negative answer is kept, neither URL_HOST_NATIVE_IDENTITY nor the builder is looked
// at again, so the flag has to be set before the first call.
int32_t UrlHost::GetUserAgentIdentity(const UserAgentBuilder* builder) {
  if (identity_ < 0) {
    if (flags_ & URL_HOST_NATIVE_IDENTITY) {
      identity_ = UA_IDENTITY_NATIVE;
    } else {
      identity_ = builder ? builder->IdentityForUrl(this) : UA_IDENTITY_BY_HOST;
    }
  }
  return identity_;
}

void UrlHost::AddCountedConnection() noexcept {
  ++counted_connections_;
  if (table_) ++table_->counted_connections_;
}

void UrlHost::RemoveCountedConnection() noexcept {
  // At 0 nothing is taken off, which keeps the table's total equal to the sum over its hosts.
  if (counted_connections_ == 0) return;
  --counted_connections_;
  if (table_) --table_->counted_connections_;
}

int UrlHost::SplitLabels() const noexcept {
  if (name_.Length() == 0) return 0;
  int count = 1;
  for (const char* c = name_.CStr(); *c; ++c) count += *c == '.';
  return count;
}

std::string_view UrlHost::GetLabel(int index) const noexcept {
  const std::string_view name(name_.CStr(), static_cast<size_t>(name_.Length()));
  if (index < 0 || name.empty()) return {};
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
  // For "a.b.c" and index 1, start is 2 and the next dot is at 3, giving "b". For the last label
  // find answers npos, and substr cuts the oversized length at the end of the name. The view
  // points into name_.
  return name.substr(start, name.find('.', start) - start);
}

UrlHost* UrlHost::GetParentDomain() {
  if (parent_) return parent_;
  const std::string_view name(name_.CStr(), static_cast<size_t>(name_.Length()));
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || !table_) return nullptr;
  UrlHost* parent = nullptr;
  // A name whose first "." is its last character leaves an empty rest, for which the table answers
  // STATUS_OK and null; hence the second test.
  if (table_->FindOrAdd(name.substr(dot + 1), true, &parent) != STATUS_OK || !parent) return nullptr;
  // This reference is the host's own, let go in its destructor; the caller gets none.
  parent->AddRef();
  parent_ = parent;
  return parent_;
}

// Comparing pointers is enough, since a table has one entry per name. For "a.b.c" and "x.b.c" the
// answer is "b.c". Walking up makes parent entries that are missing.
UrlHost* UrlHost::FindCommonDomain(UrlHost* other) {
  for (UrlHost* mine = this; mine; mine = mine->GetParentDomain()) {
    for (UrlHost* theirs = other; theirs; theirs = theirs->GetParentDomain()) {
      if (mine == theirs) return mine;
    }
  }
  return nullptr;
}

namespace {

// A stored element and the folder it was given for.
struct AuthEntry final : ListItem {
  Own<UrlAuthElement> element;
  ByteString folder;
};

// The slash is kept, so "/a/b.html" gives "/a/", which does not hold "/ab". A path without a slash
// gives an empty folder, which holds every path.
std::string_view FolderOf(const char* path) noexcept {
  const std::string_view text = path ? path : "";
  const size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : text.substr(0, slash + 1);
}

bool SameUser(const char* user, const char* other) noexcept {
  return std::string_view(user ? user : "") == std::string_view(other ? other : "");
}

// Of kind just the proxy bit is compared, so an element's whole flags can be passed for it.
bool Fits(const UrlAuthElement* element, uint32_t port, int type, uint32_t kind) noexcept {
  return (element->GetFlags() & URL_AUTH_PROXY) == (kind & URL_AUTH_PROXY) && element->GetPort() == port &&
         element->GetUrlType() == type;
}

}  // namespace

bool UrlHost::HasItems() const noexcept {
  for (const ListHead& list : lists_) {
    if (list.First()) return true;
  }
  return false;
}

void UrlHost::ClearItemLists() noexcept {
  for (ListHead& list : lists_) list.DeleteAll();
}

AuthElement* UrlHost::FindAuthElementById(uint32_t id) const noexcept {
  if (id == 0) return nullptr;
  for (ListItem* item = lists_[URL_HOST_LIST_AUTH].First(); item; item = item->Next()) {
    auto* element = dynamic_cast<AuthElement*>(static_cast<AuthEntry*>(item)->element.get());
    if (element && (element->Id() == id || element->GetRealElement()->Id() == id)) return element;
  }
  return nullptr;
}

Status UrlHost::DeliverAuthenticationInfo(uint32_t id, const NameValueList& parameters) {
  AuthElement* element = FindAuthElementById(id);
  // An unknown id is no error: RememberAuthElement may have replaced the element since the
  // request.
  return element ? element->TakeAuthenticationInfo(parameters) : STATUS_OK;
}

UrlAuthElement* UrlHost::FindAuthElement(const char* user, uint32_t port, const char* path, int type,
                                         uint32_t kind) const noexcept {
  const bool any_user = !user || !*user;
  const std::string_view wanted = path ? path : "";
  for (ListItem* item = lists_[URL_HOST_LIST_AUTH].First(); item; item = item->Next()) {
    const auto* entry = static_cast<const AuthEntry*>(item);
    const UrlAuthElement* element = entry->element.get();
    if (!Fits(element, port, type, kind) || (!any_user && !SameUser(user, element->GetUserName()))) continue;
    const std::string_view folder(entry->folder.CStr(), static_cast<size_t>(entry->folder.Length()));
    // Longer folders stand first in the list, so the first prefix found is the nearest: for
    // "/a/b/c", "/a/b/" is met before "/a/".
    if ((kind & URL_AUTH_PROXY) || !path || wanted.substr(0, folder.size()) == folder) return entry->element.get();
  }
  return nullptr;
}

Status UrlHost::RememberAuthElement(Own<UrlAuthElement> element, const char* path) {
  // An element that could not be made is a failure of memory.
  if (!element) return STATUS_NO_MEMORY;
  Own<AuthEntry> entry = MakeOwn<AuthEntry>();
  if (!entry) return STATUS_NO_MEMORY;
  const std::string_view folder = FolderOf(path);
  RETURN_IF_ERROR(entry->folder.Set(folder.data(), static_cast<int>(folder.size())));
  entry->element = std::move(element);
  const UrlAuthElement* added = entry->element.get();
  ListHead* list = &lists_[URL_HOST_LIST_AUTH];
  // Longer folders first, so a look-up finds the nearest folder.
  ListItem* before = nullptr;
  for (ListItem* item = list->First(); item;) {
    auto* old = static_cast<AuthEntry*>(item);
    item = item->Next();
    if (Fits(old->element.get(), added->GetPort(), added->GetUrlType(), added->GetFlags()) &&
        SameUser(old->element->GetUserName(), added->GetUserName()) && old->folder.Length() == entry->folder.Length() &&
        std::string_view(old->folder.CStr()) == folder) {
      // The insertion point must not stay on an entry about to be deleted; if no entry follows,
      // null leads to an append.
      if (before == old) before = item;
      old->Unlink();
      delete old;
      continue;
    }
    // The first folder no longer than the new one marks the place, so among equal lengths the
    // newest comes first.
    if (!before && old->folder.Length() <= entry->folder.Length()) before = old;
  }
  AuthEntry* raw = entry.release();
  if (before) {
    raw->InsertBefore(before);
  } else {
    raw->AppendTo(list);
  }
  return STATUS_OK;
}

int32_t UrlHostTable::RemoveUnused() noexcept {
  int32_t removed = 0;
  // While "a.b.c" exists it may hold "b.c". If a pass has already gone by "b.c" when "a.b.c" is
  // removed, it takes another pass to remove the parent.
  for (bool again = true; again;) {
    again = false;
    for (UrlHost* host = First(); host;) {
      UrlHost* next = Next(host);
      // The one reference is the table's own. Stored items, server information or counted
      // connections still keep the host in.
      if (host->references_ == 1 && !host->HasItems() && !host->server_info_.First() &&
          host->counted_connections_ == 0) {
        store_.Remove(host);
        host->table_ = nullptr;
        --count_;
        ++removed;
        // A parent it held may be unused now.
        again = again || host->parent_;
        host->Release();
      }
      host = next;
    }
  }
  return removed;
}

UrlHostTable::~UrlHostTable() {
  // Hosts held elsewhere outlive the table, so table_ is cleared before the release; from then on
  // they make no parent entries and leave the total alone.
  while (UrlHost* host = First()) {
    store_.Remove(host);
    host->table_ = nullptr;
    --count_;
    counted_connections_ -= host->counted_connections_;
    host->Release();
  }
}

Status UrlHostTable::FindOrAdd(std::string_view name, bool create, UrlHost** out) {
  *out = nullptr;
  if (name.empty()) return STATUS_OK;
  // The store is searched by a terminated name, and the view passed in may be part of a longer
  // text.
  RETURN_IF_ERROR(lookup_name_.Set(name.data(), static_cast<int>(name.size())));
  if (UrlHost* found = static_cast<UrlHost*>(store_.Find(lookup_name_.CStr()))) {
    *out = found;
    return STATUS_OK;
  }
  if (!create) return STATUS_OK;
  Own<UrlHost> host = MakeOwn<UrlHost>();
  if (!host) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(host->name_.Set(lookup_name_.CStr(), lookup_name_.Length()));
  RETURN_IF_ERROR(host->wide_name_.SetFromUtf8(lookup_name_.CStr(), lookup_name_.Length()));
  RETURN_IF_ERROR(store_.Add(host.get()));
  host->table_ = this;
  // This is the table's reference; a caller that keeps the host adds its own.
  host->AddRef();
  ++count_;
  *out = host.release();
  return STATUS_OK;
}
