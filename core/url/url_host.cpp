#include "core/url/url_host.h"

#include "core/base/memory/own.h"
#include "core/prefs/ua/user_agent_builder.h"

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
  RETURN_IF_ERROR(host->name_.Set(lookup_name_.CStr(), lookup_name_.Length()));
  RETURN_IF_ERROR(host->wide_name_.SetFromUtf8(lookup_name_.CStr(), lookup_name_.Length()));
  RETURN_IF_ERROR(store_.Add(host.get()));
  host->table_ = this;
  host->AddRef();
  ++count_;
  *out = host.release();
  return STATUS_OK;
}
