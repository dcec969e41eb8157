/*
 * Keeps hosts unique by name in a table and gives a host its network address, parent domain and
 * connection counts. The table finds or makes a host and holds a reference to it; a host in turn
 * holds a reference to its parent, which comes from the same table. Address objects come from an
 * installed factory on first need, so the factory has to be set before addresses are used. A name
 * lookup stores its addresses in a list, and NextAddress copies them in turn into the current
 * address.
 */
#include "core/url/url_host.h"

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/prefs/ua/user_agent_builder.h"

namespace {

UrlSocketAddressFactory g_address_factory = nullptr;

Status MakeAddress(Own<PortSocketAddress>* out) {
  if (!g_address_factory) return STATUS_NOT_SUPPORTED;
  RETURN_IF_ERROR(g_address_factory(out));
  // A factory that succeeds but hands back nothing counts as out of memory, so after STATUS_OK the
  // object can be used unchecked.
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

// Takes the other's address but keeps the port of *to.
Status CopyAddressOnly(PortSocketAddress* to, PortSocketAddress* from) {
  // Read before CopyFrom, which may replace the port along with the address.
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
    // A failed attempt leaves address_ empty, so the next call tries the factory again.
    if (MakeAddress(&address) != STATUS_OK) return nullptr;
    address_ = std::move(address);
  }
  return address_.get();
}

Status UrlHost::SetAddressFromText(std::u16string_view text) {
  PortSocketAddress* address = GetSocketAddress();
  // GetSocketAddress gives no status, so the cause is inferred: no factory means unsupported, and
  // a failure with one installed is reported as out of memory.
  if (!address) return g_address_factory ? STATUS_NO_MEMORY : STATUS_NOT_SUPPORTED;
  return address->FromString(text);
}

void UrlHost::SetAddressFromTextOrRaise(std::u16string_view text) { RaiseIfError(SetAddressFromText(text)); }

Status UrlHost::SetSocketAddress(PortSocketAddress* other) {
  PortSocketAddress* address = GetSocketAddress();
  if (!address) return g_address_factory ? STATUS_NO_MEMORY : STATUS_NOT_SUPPORTED;
  return address->CopyFrom(other);
}

Status UrlHost::StoreLookupAddress(PortSocketAddress* other) {
  PortSocketAddress* address = GetSocketAddress();
  if (!address) return g_address_factory ? STATUS_NO_MEMORY : STATUS_NOT_SUPPORTED;
  RETURN_IF_ERROR(CopyAddressOnly(address, other));
  addresses_.Destroy();
  // Entry 0 is the address just copied into address_, so the first fallback is entry 1.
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
  // With two stored addresses, the first call copies entry 1 and moves the index to 2; the second
  // finds none left and sets 0.0.0.0. Both return 1, so 0 means that there was no list or no
  // address. A failed copy keeps the index, and the same entry is tried again.
  if (next_address_ < addresses_.GetCount()) {
    if (CopyAddressOnly(address_.get(), addresses_.Get(next_address_)) == STATUS_OK) ++next_address_;
    return 1;
  }
  address_->FromString(u"0.0.0.0").Ignore();
  return 1;
}

UrlHost::~UrlHost() {
  server_info_.DeleteAll();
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

int32_t UrlHost::GetUserAgentIdentity(const UserAgentBuilder* builder) {
  // A negative identity_ means not decided yet. Once a value of 0 or more is stored, later calls
  // return it whatever builder they pass.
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
  // Without this check an extra removal would wrap the count or take the table's total out of step
  // with its hosts.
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
  return name.substr(start, name.find('.', start) - start);
}

UrlHost* UrlHost::GetParentDomain() {
  if (parent_) return parent_;
  const std::string_view name(name_.CStr(), static_cast<size_t>(name_.Length()));
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || !table_) return nullptr;
  UrlHost* parent = nullptr;
  if (table_->FindOrAdd(name.substr(dot + 1), true, &parent) != STATUS_OK || !parent) return nullptr;
  parent->AddRef();
  parent_ = parent;
  return parent_;
}

UrlHost* UrlHost::FindCommonDomain(UrlHost* other) {
  // Comparing pointers is enough because a table holds one host per name. For "a.example.com" and
  // "b.example.com" the first match is "example.com". The result carries no reference for the
  // caller.
  for (UrlHost* mine = this; mine; mine = mine->GetParentDomain()) {
    for (UrlHost* theirs = other; theirs; theirs = theirs->GetParentDomain()) {
      if (mine == theirs) return mine;
    }
  }
  return nullptr;
}

UrlHostTable::~UrlHostTable() {
  while (UrlHost* host = First()) {
    store_.Remove(host);
    // A host still referenced elsewhere outlives the table; with a null table_ it no longer
    // updates the total or looks for a parent here.
    host->table_ = nullptr;
    --count_;
    counted_connections_ -= host->counted_connections_;
    host->Release();
  }
}

Status UrlHostTable::FindOrAdd(std::string_view name, bool create, UrlHost** out) {
  *out = nullptr;
  if (name.empty()) return STATUS_OK;
  RETURN_IF_ERROR(lookup_name_.Set(name.data(), static_cast<int>(name.size())));
  if (UrlHost* found = static_cast<UrlHost*>(store_.Find(lookup_name_.CStr()))) {
    *out = found;
    return STATUS_OK;
  }
  if (!create) return STATUS_OK;
  Own<UrlHost> host = MakeOwn<UrlHost>();
  if (!host) return STATUS_NO_MEMORY;
  // The name must be in place before store_.Add, since hosts are found by it.
  RETURN_IF_ERROR(host->name_.Set(lookup_name_.CStr(), lookup_name_.Length()));
  RETURN_IF_ERROR(host->wide_name_.SetFromUtf8(lookup_name_.CStr(), lookup_name_.Length()));
  RETURN_IF_ERROR(store_.Add(host.get()));
  host->table_ = this;
  // This is the table's own reference, dropped in its destructor. Callers get an uncounted pointer
  // and call AddRef to keep it.
  host->AddRef();
  ++count_;
  *out = host.release();
  return STATUS_OK;
}
