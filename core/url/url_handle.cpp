#include "core/url/url_handle.h"

#include <cstring>

#include "core/base/memory/own.h"
#include "core/url/content_codes.h"
#include "core/url/url_record.h"

UrlAnchor* UrlAnchor::Make(std::string_view fragment) {
  Own<UrlAnchor> anchor = MakeOwn<UrlAnchor>();
  if (!anchor) return nullptr;
  if (!anchor->text_.Set(fragment.data(), static_cast<int>(fragment.size())).IsOk()) return nullptr;
  if (!anchor->uni_text_.SetFromUtf8(anchor->text_.CStr()).IsOk()) return nullptr;
  return anchor.release();
}

void UrlAnchor::Release() noexcept {
  if (--references_ <= 0) delete this;
}

UrlHandle::UrlHandle(const UrlHandle& other) noexcept { Set(other.record_, other.anchor_); }

UrlHandle& UrlHandle::operator=(const UrlHandle& other) noexcept {
  Set(other.record_, other.anchor_);
  return *this;
}

UrlHandle::~UrlHandle() { Set(nullptr, nullptr); }

void UrlHandle::Set(UrlRecord* record, UrlAnchor* anchor) noexcept {
  // Take the new references first: the old and new may be the same.
  if (record) record->AddRef();
  if (anchor) anchor->AddRef();
  UrlRecord* old_record = record_;
  UrlAnchor* old_anchor = anchor_;
  record_ = record;
  anchor_ = anchor;
  if (old_anchor) old_anchor->Release();
  if (old_record) old_record->Release();
}

Status UrlHandle::Make(UrlTable* table, const UrlParts& parts, bool unique, UrlHandle* out) {
  return Make(table, parts, nullptr, unique, out);
}

Status UrlHandle::MakeTaking(UrlTable* table, UrlParts* parts, bool unique, UrlHandle* out) {
  return Make(table, *parts, parts, unique, out);
}

Status UrlHandle::Make(UrlTable* table, const UrlParts& parts, UrlParts* taken, bool unique, UrlHandle* out) {
  // The anchor first: taken parts leave with the new record.
  UrlAnchor* anchor = nullptr;
  if (parts.has_fragment) {
    anchor = UrlAnchor::Make(parts.fragment.View());
    if (!anchor) return STATUS_NO_MEMORY;
    anchor->AddRef();
  }
  UrlRecord* record = nullptr;
  const Status status =
      taken ? table->FindOrAddTaking(taken, unique, &record) : table->FindOrAdd(parts, unique, &record);
  if (status == STATUS_OK) out->Set(record, anchor);
  if (anchor) anchor->Release();
  return status;
}

Status UrlHandle::CopyWithAnchor(const UrlHandle& url, const char* fragment) {
  UrlAnchor* anchor = nullptr;
  if (fragment) {
    anchor = UrlAnchor::Make(fragment);
    if (!anchor) return STATUS_NO_MEMORY;
  }
  Set(url.record_, anchor);
  return STATUS_OK;
}

int UrlHandle::Type() const noexcept { return record_ ? record_->Type() : URL_TYPE_NONE; }

const char* UrlHandle::GetAnchor() const noexcept { return anchor_ ? anchor_->Text() : nullptr; }

const uni_char* UrlHandle::GetUniAnchor() const noexcept { return anchor_ ? anchor_->UniText() : nullptr; }

bool UrlHandle::SameServer(const UrlHandle& other, int mode) const noexcept {
  if (!record_ || !other.record_) return false;
  const UrlParts& mine = record_->Parts();
  const UrlParts& theirs = other.record_->Parts();
  if (!mine.has_authority || !theirs.has_authority || std::strcmp(mine.host.CStr(), theirs.host.CStr()) != 0)
    return false;
  return mode == 0 || mine.EffectivePort() == theirs.EffectivePort();
}

Status UrlHandle::BuildName(int form, bool with_anchor, ByteString* out) const {
  out->Clear();
  if (!record_) return STATUS_OK;
  RETURN_IF_ERROR(BuildUrlName(record_->Parts(), form, false, out));
  if (with_anchor && anchor_) {
    RETURN_IF_ERROR(out->AppendChar('#'));
    RETURN_IF_ERROR(out->Append(anchor_->Text()));
  }
  return STATUS_OK;
}

Status UrlHandle::BuildUniName(int form, bool with_anchor, UniString* out) const {
  ByteString name;
  RETURN_IF_ERROR(BuildName(form, with_anchor, &name));
  return out->SetFromUtf8(name.CStr());
}

void UrlPin::SetUrl(const UrlHandle& url) noexcept {
  UrlRecord* record = url.Record();
  if (record) record->AddUse();
  UnsetUrl();
  record_ = record;
}

void UrlPin::UnsetUrl() noexcept {
  UrlRecord* record = record_;
  record_ = nullptr;
  if (record) record->ReleaseUse();
}
