#include "embed/lists/certificate_listing.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "core/security/cert/cert_page.h"
#include "core/security/tls/tls_settings.h"

namespace {

constexpr int32_t KIND_VALUES[] = {CertDialog::KIND_PERSONAL_MANAGER,
                                   CertDialog::KIND_AUTHORITIES_MANAGER};

}  // namespace

CertificateListing::CertificateListing(int32_t kind) noexcept : kind_(kind) {}

CertificateListing::~CertificateListing() {
  ClearEntry();
  // The manager works on the dialog; it goes first.
  manager_.reset();
  dialog_.reset();
}

Own<CertificateListing> CertificateListing::Open(int32_t kind) {
  if (kind != 0 && kind != 1) return nullptr;
  Own<CertificateListing> listing = MakeOwn<CertificateListing>(kind);
  if (!listing) return nullptr;
  listing->dialog_ = MakeOwn<CertDialog>(KIND_VALUES[kind]);
  if (!listing->dialog_) return nullptr;
  listing->manager_ = MakeOwn<CertManager>(listing->dialog_.get(), false);
  if (!listing->manager_ || listing->manager_->Open().IsError()) return nullptr;
  // Stores are read when first asked for: the global settings the edits
  // are committed to read the list's now.
  TlsSettings* global = TlsSettings::Global();
  const int store = kind == 0 ? CERT_STORE_PERSONAL : CERT_STORE_AUTHORITIES;
  if (!global || global->EnsureStoreLoaded(store).IsError()) return nullptr;
  return listing;
}

int32_t CertificateListing::GetCount() { return manager_->Count(); }

void CertificateListing::ClearEntry() {
  for (char*& text : entry_.texts) {
    CoreFree(text);
    text = nullptr;
  }
  entry_ = DruvCertificateInfo();
}

const DruvCertificateInfo* CertificateListing::GetEntry(int32_t id) {
  ClearEntry();
  CertManagerItem* item = manager_->Item(id);
  if (!item) return nullptr;
  UniString name;
  UniString valid_from;
  UniString valid_to;
  if (item->Name(name).IsError() ||
      dialog_->ItemText(id, CERT_PAGE_VALID_FROM, valid_from).IsError() ||
      dialog_->ItemText(id, CERT_PAGE_VALID_TO, valid_to).IsError()) {
    return nullptr;
  }
  const UniString* texts[DruvCertificateInfo::TEXT_COUNT] = {
      &name, &item->Subject(), &item->Issuer(), &valid_from, &valid_to, &item->Information()};
  for (int i = 0; i < DruvCertificateInfo::TEXT_COUNT; ++i) {
    // A stored certificate may have no information text: it is empty then.
    entry_.texts[i] = Utf16ToUtf8Dup(texts[i]->CStr());
    if (!entry_.texts[i]) {
      ClearEntry();
      return nullptr;
    }
  }
  entry_.id = id;
  entry_.flags[0] = item->Warn() ? 1 : 0;
  entry_.flags[1] = item->Allowed() ? 1 : 0;
  return &entry_;
}

int32_t CertificateListing::SetEntryFlags(int32_t id, bool warn, bool allowed) {
  if (!manager_->Item(id)) return 1;
  // Both at once: the item's own setters each read the other flag back from
  // the store, losing an edit made before.
  dialog_->SetCurrent(id);
  dialog_->SetItemFlags(warn, allowed);
  changed_ = true;
  return 0;
}

int32_t CertificateListing::DeleteEntry(int32_t id) {
  CertManagerItem* item = manager_->Item(id);
  if (!item || !manager_->Delete(item)) return 1;
  changed_ = true;
  return 0;
}

int32_t CertificateListing::Import(std::u16string_view path) {
  if (path.empty() || !manager_->Import(path)) return 1;
  changed_ = true;
  return 0;
}

void CertificateListing::Close(bool keep) {
  if (!keep) {
    manager_->Cancel();
  } else if (changed_ && !manager_->Changed() && dialog_->Settings()) {
    // The manager counts deletions and imports only: flag edits are
    // applied here as its close applies the others.
    dialog_->Act(CertDialog::ACT_ACCEPT);
    TlsSettings::CommitToGlobal(dialog_->Settings());
  }
  manager_->Close();
  changed_ = false;
}
