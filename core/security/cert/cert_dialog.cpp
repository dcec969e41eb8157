/*
 * Asks the user about certificates, and lists, edits and imports stored ones. A dialog's kind
 * selects a mode, which decides whether items come from a chain, the client candidates or a
 * settings store. Items fetch texts lazily through the dialog, which has pages written to a URL
 * and reads them back. Choice bits enter through Answer, which turns them into actions for Act.
 * Store edits wait as per-entry states until an accept applies them to the settings. The manager
 * drives such a dialog, on its own settings copy if none was set, and commits to the global
 * settings on close.
 */
#include "core/security/cert/cert_dialog.h"

#include <cstdio>
#include <cstring>

#include "core/base/language/language_module.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/cert/cert_page.h"
#include "core/security/cert/pem_decode.h"
#include "core/security/settings/cert_display_name.h"
#include "core/security/settings/cert_store_entry.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/url_module.h"

namespace {

// The title and message are string ids. The mode tells ItemName and ItemPage where to look, and
// may_accept lets Choices offer CHOICE_ACCEPT.
struct KindRow {
  int kind;
  uint32_t title;
  uint32_t message;
  int mode;
  bool may_accept;
};

// A kind without a row leaves the constructor's members at their initial values. SetChain
// recognises the unknown issuer message by its number, so that row and the test there must change
// together.
constexpr KindRow KINDS[] = {
    {CertDialog::KIND_CLIENT_CERTIFICATE, 0x9A534637, 0x11F859D7, CertDialog::MODE_CANDIDATES,
     false},
    {CertDialog::KIND_CONFIGURED_WARNING, 0x489E8171, 0x89147BB4, CertDialog::MODE_CHAIN, true},
    {CertDialog::KIND_NAME_MISMATCH, 0xCB5271A6, 0x0506D1F7, CertDialog::MODE_CHAIN, true},
    {CertDialog::KIND_UNKNOWN_ISSUER, 0x4BCC0784, 0x3C1718F5, CertDialog::MODE_CHAIN, true},
    {CertDialog::KIND_EXPIRED, 0x9F9D7340, 0x33E25B19, CertDialog::MODE_CHAIN, true},
    {CertDialog::KIND_LOW_SECURITY, 0xA0211965, 0x00EF7AF9, CertDialog::MODE_CHAIN, true},
    {CertDialog::KIND_ANONYMOUS, 0xA0211965, 0x757C8F06, CertDialog::MODE_CHAIN, true},
    {CertDialog::KIND_NO_ENCRYPTION, 0xA0211965, 0x2236D2CE, CertDialog::MODE_CHAIN, true},
    {CertDialog::KIND_WEAK_SUITE, 0xA0211965, 0xB7ECE3F2, CertDialog::MODE_CHAIN, true},
    {CertDialog::KIND_PERSONAL_MANAGER, 0xDB517E48, 0xE8016882, CertDialog::MODE_STORE, false},
    {CertDialog::KIND_AUTHORITIES_MANAGER, 0xD1094919, 0x3E999682, CertDialog::MODE_STORE, false},
};

// A string without a buffer gives an empty view on a literal, so the view's pointer is never null.
std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", size_t(text.Length()));
}

Status AppendView(UniString& out, std::u16string_view text) {
  return text.empty() ? STATUS_OK : out.Append(text.data(), int(text.size()));
}

Status AppendAscii(UniString& out, const char* text) { return out.Append8(text); }

// The URL's data as text: UTF-16 after its byte order mark.
Status ReadPageText(const UrlHandle& page, UniString& out) {
  RETURN_IF_ERROR(out.Set(u""));
  Own<UrlReader> reader;
  RETURN_IF_ERROR(
      page.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader));
  // A page without a reader counts as empty text, not as a failure.
  if (!reader) return STATUS_OK;
  // A chunk may end in the middle of a UTF-16 unit. The low byte and the odd flag live outside the
  // loop so that the next chunk can complete the pair.
  uint8_t pending = 0;
  bool odd = false;
  bool first = true;
  for (;;) {
    bool more = false;
    const size_t n = reader->FetchMore(&more);
    // Only an empty fetch ends the loop; the more flag is not looked at. A last byte without its
    // partner is dropped.
    if (n == 0) break;
    const uint8_t* bytes = reader->Data();
    for (size_t i = 0; i < n; ++i) {
      if (!odd) {
        pending = bytes[i];
        odd = true;
        continue;
      }
      odd = false;
      // The low byte comes first: FF FE gives 0xFEFF, the mark skipped at the start, and 41 00
      // gives 0x0041. A later 0xFEFF is kept as text.
      const uni_char unit = uni_char(pending | bytes[i] << 8);
      if (first && unit == 0xFEFF) {
        first = false;
        continue;
      }
      first = false;
      RETURN_IF_ERROR(out.Append(&unit, 1));
    }
    reader->Discard(n);
  }
  return STATUS_OK;
}

// Two empty arrays are equal without a memcmp, which must not get null pointers even for a length
// of zero.
bool SameBytes(const ByteArray& a, const ByteArray& b) {
  return a.Length() == b.Length() &&
         (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

}  // namespace

// Like the getters below, this fills the item first. The reference points into the item, so it
// ends when the dialog destroys its items.
const UniString& CertDialogItem::Name() {
  Fill();
  return name_;
}
const UniString& CertDialogItem::Subject() {
  Fill();
  return subject_;
}
const UniString& CertDialogItem::Issuer() {
  Fill();
  return issuer_;
}
const UniString& CertDialogItem::ValidFrom() {
  Fill();
  return valid_from_;
}
const UniString& CertDialogItem::ValidTo() {
  Fill();
  return valid_to_;
}
const UniString& CertDialogItem::Information() {
  Fill();
  return information_;
}
// ItemTexts writes the two flags only when the dialog shows item flags; otherwise they keep their
// earlier values.
uint32_t CertDialogItem::Flags() {
  Fill();
  return (allowed_ ? FLAG_ALLOWED : 0) | (warn_ ? FLAG_WARN : 0);
}

// Replaces both flags, so a bit left out is cleared. The dialog edits its current item, which is
// why the index must be set before SetItemFlags.
void CertDialogItem::SetFlags(uint32_t bits) {
  allowed_ = (bits & FLAG_ALLOWED) != 0;
  warn_ = (bits & FLAG_WARN) != 0;
  dialog_.SetCurrent(index_);
  dialog_.SetItemFlags(warn_, allowed_);
}

// The fetches stop at the first failure, and filled_ is set only after the last one. A half-filled
// item therefore shows what it has and starts over on the next getter.
void CertDialogItem::Fill() {
  if (filled_) return;
  // Texts that cannot be made stay empty; the next use tries again.
  if (!dialog_.ItemName(index_, name_)) return;
  if (dialog_.ItemTexts(index_, subject_, issuer_, information_, &allowed_, &warn_).IsError())
    return;
  if (dialog_.ItemText(index_, CERT_PAGE_VALID_FROM, valid_from_).IsError()) return;
  if (dialog_.ItemText(index_, CERT_PAGE_VALID_TO, valid_to_).IsError()) return;
  filled_ = true;
}

// Only the two manager kinds work on a store and can delete items, and only authorities show
// flags. The version starts at 3.1, which ItemTexts prints as TLS v1.0.
CertDialog::CertDialog(int kind) : kind_(kind) {
  version.Set(3, 1);
  for (const KindRow& row : KINDS) {
    if (row.kind != kind) continue;
    title_id_ = row.title;
    message_id_ = row.message;
    mode_ = row.mode;
    may_accept_ = row.may_accept;
  }
  if (kind == KIND_PERSONAL_MANAGER || kind == KIND_AUTHORITIES_MANAGER) {
    store_type_ = kind == KIND_PERSONAL_MANAGER ? 1 : 0;
    item_flags_shown_ = kind == KIND_AUTHORITIES_MANAGER;
    has_item_action_ = true;
    manager_flag_b_ = true;
    manager_flag_c_ = true;
  }
}

CertDialog::~CertDialog() {
  if (settings_) settings_->Release();
}

// The new object gets its reference before the old one loses its own. In the other order, setting
// the same object again could destroy it.
void CertDialog::SetSettings(TlsSettings* settings) {
  if (settings) settings->AddRef();
  if (settings_) settings_->Release();
  settings_ = settings;
}

// Falls back to the global settings and keeps them. A caller that wants edits on a separate copy
// must call SetSettings before anything here needs the settings.
bool CertDialog::EnsureSettings() {
  if (!settings_) {
    if (!TlsSettings::InitGlobal()) return false;
    SetSettings(TlsSettings::Global());
  }
  return settings_ != nullptr;
}

int CertDialog::StoreNumber() const {
  return store_type_ == 1 ? CERT_STORE_PERSONAL : CERT_STORE_AUTHORITIES;
}

// The copy is complete before it replaces the old list, so a failure leaves the old list in place.
Status CertDialog::SetCertificates(const CertificateList& list) {
  Own<CertificateList> copy = MakeOwn<CertificateList>();
  if (!copy) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(copy->Vector().CopyFrom(list.Vector()));
  certificates_ = std::move(copy);
  return STATUS_OK;
}

// Takes over the chain and may turn the item action into an install offer. The offer depends on
// from_connection and on the list from SetCertificates, so both must be set first. It is made only
// if the chain's last certificate is self-issued and not found in the authorities store.
void CertDialog::SetChain(Own<TlsCertChain> chain, bool offer_install) {
  chain_ = std::move(chain);
  // A root a server sent would become an authority for every site.
  if (!offer_install || from_connection || !chain_ || chain_->Count() == 0) return;
  if (!chain_->IsSelfIssued(chain_->Count() - 1) || !certificates_ ||
      certificates_->Vector().Count() == 0)
    return;
  // The comparison uses the raw bytes of the list's last certificate, so the list must end with
  // the same certificate as the chain.
  const ByteArrayRecord& last = *certificates_->Vector().At(certificates_->Vector().Count() - 1);
  if (EnsureSettings() && settings_->EnsureStoreLoaded(CERT_STORE_AUTHORITIES).IsOk()) {
    ByteArrayRecord name;
    // For a self-issued certificate the issuer name is also the subject name, the key for the
    // search. Several entries may share a name, so each match is compared by its bytes. If the
    // settings or the store cannot be loaded, the offer is still made.
    if (chain_->IssuerName(chain_->Count() - 1, name).IsOk()) {
      for (const CertStoreEntry* entry =
               settings_->FindBySubject(CERT_STORE_AUTHORITIES, name, nullptr);
           entry; entry = settings_->FindBySubject(CERT_STORE_AUTHORITIES, name, entry)) {
        if (SameBytes(entry->Certificate(), last)) return;
      }
    }
  }
  item_flags_shown_ = true;
  has_item_action_ = true;
  // The code here only tests this for zero or not: Act then answers instead of deleting, and
  // CertManager::Delete refuses.
  action_is_install_ = 166;
  // The offered certificate starts as allowed and without a warning, until SetItemFlags says
  // otherwise.
  warn_value_ = 0;
  deny_value_ = 0;
  if (message_id_ == 0x3C1718F5) message_id_ = 0x84185323;
}

// Builds a line from a translated format with %1 and %2. A missing string or a failed allocation
// drops the whole line, so no half-built text is shown.
void CertDialog::AddWarningLine(uint32_t string_id, std::u16string_view first,
                                std::u16string_view second) {
  UniString format;
  if (GetUiString(int32_t(string_id), &format).IsError() || format.Length() == 0) return;
  Own<CertWarningLine> line = MakeOwn<CertWarningLine>();
  if (!line) return;
  const std::u16string_view text = View(format);
  Status made = line->text.Set(u"");
  for (size_t i = 0; made.IsOk() && i < text.size(); ++i) {
    // With first "a.com", "%1 expired" becomes "a.com expired". Inserted text is not scanned
    // again, so a "%2" within a certificate's name stays as it is. Any other percent sign is
    // copied.
    if (text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
      made = AppendView(line->text, text[i + 1] == u'1' ? first : second);
      ++i;
    } else {
      made = line->text.Append(&text[i], 1);
    }
  }
  if (made.IsError()) return;
  // Texts from a certificate may be long; a line stays readable.
  if (size_t(line->text.Length()) > CERT_WARNING_MAX) {
    UniString cut;
    if (cut.Set(line->text.CStr(), int(CERT_WARNING_MAX)).IsError()) return;
    if (line->text.Set(cut.CStr()).IsError()) return;
  }
  (void)warnings_.Add(std::move(line));
}

const UniString* CertDialog::WarningLine(int n) const {
  const CertWarningLine* line = n >= 0 && n < warnings_.GetCount() ? warnings_.Get(n) : nullptr;
  return line ? &line->text : nullptr;
}

// Turns an index in the visible list into one in the store, which still holds entries whose
// deletion is pending. With four entries and entry 1 deleted, visible 0, 1 and 2 give 0, 2 and 3.
int CertDialog::EntryIndex(int visible) const {
  if (visible < 0) return -1;
  if (!states_) return visible;
  int seen = 0;
  for (int entry = 0; entry < state_count_; ++entry) {
    if (states_[entry].deleted) continue;
    if (seen++ == visible) return entry;
  }
  // Past the last visible entry the result lies past the states as well: in the same example
  // visible 3 gives 4 + (3 - 3) = 4, so the store lookup finds nothing.
  return state_count_ + (visible - seen);
}

// False means that there is no item at this index; the counting loops rely on it to stop. In store
// mode the first miss also creates the states, so this is not a plain read.
bool CertDialog::ItemName(int index, UniString& text) {
  (void)text.Set(u"");
  if (index < 0) return false;
  bool found = false;
  switch (mode_) {
    case MODE_CHAIN:
      found = chain_ && uint32_t(index) < chain_->Count() &&
              CertSubjectDisplayName(*chain_, uint32_t(index), text).IsOk();
      break;
    case MODE_CANDIDATES:
      if (client_candidates && index < client_candidates->GetCount()) {
        // A candidate exists even if its certificate cannot be loaded. Its name then stays empty,
        // but the later candidates keep their indexes.
        found = true;
        const ClientCertChoice* choice = client_candidates->Get(index);
        TlsCertChain chain;
        if (choice->certificate.Length() > 0 && chain.LoadCertificate(choice->certificate)) {
          (void)CertSubjectDisplayName(chain, 0, text);
        }
      }
      break;
    default: {
      const int entry = EnsureSettings() ? EntryIndex(index) : -1;
      found = entry >= 0 && settings_->GetEntryTitle(StoreNumber(), entry, text) == 1;
      break;
    }
  }
  // When callers walk up from 0, the first missing index equals the number of entries, which is
  // the size the array needs. An empty store misses at 0 and gets no states.
  if (!found && mode_ == MODE_STORE && index > 0 && !states_) {
    states_ = MakeOwnArray<CertItemState>(size_t(index));
    state_count_ = states_ ? index : 0;
  }
  return found;
}

// Builds the items once and keeps them. An empty list is built again on each call, which is how
// the list recovers after items_ is destroyed.
int CertDialog::ItemCount() {
  if (items_.GetCount() == 0) {
    UniString name;
    for (int index = 0; ItemName(index, name); ++index) {
      Own<CertDialogItem> item = MakeOwn<CertDialogItem>(*this, index);
      if (!item || items_.Add(std::move(item)).IsError()) break;
    }
  }
  return items_.GetCount();
}

// Sees only items that ItemCount has already made, and returns null for others.
CertDialogItem* CertDialog::FindItem(int index) {
  for (int32_t i = 0; i < items_.GetCount(); ++i) {
    if (items_.Get(i)->Index() == index) return items_.Get(i);
  }
  return nullptr;
}

// Writes one part of an item, chosen by kind, to a URL in out. The flags start from the dialog's
// own values, and only store entries replace them. The caller reads the page and drops its
// resource.
Status CertDialog::ItemPage(int index, int kind, UrlHandle& out, int* warn, int* deny) {
  out = UrlHandle();
  *warn = warn_value_;
  *deny = deny_value_;
  switch (mode_) {
    case MODE_CHAIN:
      if (!chain_) return STATUS_MISSING;
      return chain_->WriteCertificatePage(uint32_t(index), out, 0, kind);
    case MODE_CANDIDATES: {
      if (!client_candidates || index < 0 || index >= client_candidates->GetCount())
        return STATUS_MISSING;
      TlsCertChain chain;
      if (!chain.LoadCertificate(client_candidates->Get(index)->certificate)) return STATUS_ERROR;
      return chain.WriteCertificatePage(0, out, 0, kind);
    }
    default: {
      const int entry = EnsureSettings() ? EntryIndex(index) : -1;
      if (entry < 0) return STATUS_MISSING;
      UrlModule* module = UrlModule::Current();
      if (!module || !module->Facade()) return STATUS_MISSING;
      RETURN_IF_ERROR(module->Facade()->GetNewInternalUrl(&out));
      if (settings_->GetEntryDetails(StoreNumber(), entry, out, warn, deny, 0, kind) != 1)
        return STATUS_ERROR;
      // A pending edit wins over the stored flags, so the user sees the edit before it is applied.
      // An unedited state takes the stored flags instead.
      if (states_ && entry < state_count_) {
        CertItemState& state = states_[entry];
        if (state.changed) {
          *warn = state.warn;
          *deny = state.deny;
        } else {
          state.warn = *warn != 0;
          state.deny = *deny != 0;
        }
      }
      return STATUS_OK;
    }
  }
}

Status CertDialog::ItemText(int index, int kind, UniString& text) {
  UrlHandle page;
  int warn = 0, deny = 0;
  RETURN_IF_ERROR(ItemPage(index, kind, page, &warn, &deny));
  const Status read = ReadPageText(page, text);
  // The page is dropped before the read status is returned, so a failed read leaves no resource
  // behind.
  page.DropResource();
  return read;
}

// Information is put together in order: site and protocol, warnings, then the certificate's
// details. An early return leaves the texts partly set, so callers must check the status.
Status CertDialog::ItemTexts(int index, UniString& subject, UniString& issuer,
                             UniString& information, bool* allowed, bool* warn) {
  RETURN_IF_ERROR(ItemText(index, CERT_PAGE_SUBJECT, subject));
  RETURN_IF_ERROR(ItemText(index, CERT_PAGE_ISSUER, issuer));
  UrlHandle page;
  int page_warn = 0, page_deny = 0;
  RETURN_IF_ERROR(ItemPage(index, CERT_PAGE_DETAILS, page, &page_warn, &page_deny));
  UniString details;
  const Status read = ReadPageText(page, details);
  page.DropResource();
  RETURN_IF_ERROR(read);
  RETURN_IF_ERROR(information.Set(u""));
  // Without a cipher suite description the site name and protocol line are both left out.
  if (suite_description.Length() > 0) {
    if (!url.IsEmpty()) {
      UniString name;
      RETURN_IF_ERROR(url.BuildUniName(16, false, &name));
      RETURN_IF_ERROR(AppendView(information, View(name)));
      RETURN_IF_ERROR(information.Append(u"\r\n"));
    }
    UniString label;
    (void)GetUiString(int32_t(STRING_PROTOCOL), &label);
    // TLS is numbered on from SSL 3.0: 3.0 prints SSL v3.0, 3.1 prints TLS v1.0 and 3.3 prints TLS
    // v1.2. A major of 4 or more only loses 2, so 4.0 prints TLS v2.0.
    const bool ssl = version.Major() < 3 || (version.Major() == 3 && version.Minor() == 0);
    const int major = ssl ? version.Major() : version.Major() - 2;
    const int minor = ssl                    ? version.Minor()
                      : version.Major() == 3 ? version.Minor() - 1
                                             : version.Minor();
    char line[64];
    std::snprintf(line, sizeof line, " : %s v%d.%d   ", ssl ? "SSL" : "TLS", major, minor);
    RETURN_IF_ERROR(AppendView(information, View(label)));
    RETURN_IF_ERROR(AppendAscii(information, line));
    RETURN_IF_ERROR(AppendView(information, View(suite_description)));
    RETURN_IF_ERROR(information.Append(u"\r\n\r\n"));
  }
  if (show_warnings) {
    for (int32_t i = 0; i < warnings_.GetCount(); ++i) {
      RETURN_IF_ERROR(AppendView(information, View(warnings_.Get(i)->text)));
      RETURN_IF_ERROR(information.Append(u"\r\n\r\n"));
    }
  }
  RETURN_IF_ERROR(AppendView(information, View(details)));
  // When flags are not shown, the caller's values stay untouched.
  if (item_flags_shown_) {
    *allowed = page_deny == 0;
    *warn = page_warn != 0;
  }
  return STATUS_OK;
}

// Works through the side effect of ItemName, so the loop needs no body. For an empty store states_
// stays null, which callers must allow for.
void CertDialog::EnsureStates() {
  if (mode_ != MODE_STORE || states_) return;
  // Looking past the last entry makes a state for every entry.
  UniString name;
  for (int index = 0; ItemName(index, name); ++index) {
  }
}

// Reads the flags without writing a page. False means that the item has no flags to show, and the
// outputs are then left alone.
bool CertDialog::ItemFlags(int index, bool* allowed, bool* warn) {
  if (!item_flags_shown_) return false;
  int page_warn = warn_value_, page_deny = deny_value_;
  if (mode_ == MODE_STORE) {
    const int entry = EnsureSettings() ? EntryIndex(index) : -1;
    const CertStoreEntry* stored =
        entry >= 0 ? settings_->GetStoreEntry(StoreNumber(), entry) : nullptr;
    if (!stored) return false;
    page_warn = stored->warn;
    page_deny = stored->deny;
    // The same precedence as in ItemPage: a pending edit hides the stored flags.
    if (states_ && entry < state_count_ && states_[entry].changed) {
      page_warn = states_[entry].warn;
      page_deny = states_[entry].deny;
    }
  }
  *allowed = page_deny == 0;
  *warn = page_warn != 0;
  return true;
}

bool CertDialog::HasPendingChanges() const {
  for (int i = 0; states_ && i < state_count_; ++i) {
    if (states_[i].changed) return true;
  }
  return false;
}

// Items go too, because their indexes and cached flags may reflect the dropped edits.
void CertDialog::DiscardPendingChanges() {
  states_.reset();
  state_count_ = 0;
  items_.Destroy();
}

// Acts on current_, so callers set it first. A store entry is only marked here; ApplyStates writes
// it later.
void CertDialog::SetItemFlags(bool warn, bool allowed) {
  EnsureStates();
  if (mode_ == MODE_STORE) {
    const int entry = EntryIndex(current_);
    if (states_ && entry >= 0 && entry < state_count_) {
      states_[entry].changed = true;
      states_[entry].warn = warn;
      states_[entry].deny = !allowed;
    }
  }
  // Outside a store these two values are the only record of the edit, and the install action reads
  // deny_value_.
  warn_value_ = warn;
  deny_value_ = !allowed;
}

// Walks the states with a second index that follows the shrinking store. With entry 1 deleted and
// entry 3 edited, the delete uses 1, old entry 2 becomes 1, and the flags go to 2. Dropping the
// states afterwards keeps a second accept from applying them again.
void CertDialog::ApplyStates() {
  if (!states_ || !settings_) return;
  int entry = 0;
  for (int i = 0; i < state_count_; ++i) {
    const CertItemState& state = states_[i];
    if (state.changed && state.deleted) {
      // The store no longer counts it: the next entry takes its index.
      settings_->DeleteStoreEntry(StoreNumber(), entry);
      continue;
    }
    if (state.changed) settings_->SetAuthorityFlags(StoreNumber(), entry, state.warn, state.deny);
    ++entry;
  }
  states_.reset();
  state_count_ = 0;
}

// Keeps the answer for a connection's certificate. Dialogs without a connection or a certificate
// do nothing.
void CertDialog::Remember(bool trusted) {
  if (!from_connection || !certificates_ || certificates_->Vector().Count() == 0 ||
      !EnsureSettings())
    return;
  // Added to a store not yet read, the entry would replace what its file
  // holds when saved.
  if (settings_->EnsureStoreLoaded(trusted ? CERT_STORE_TRUSTED_SITES : CERT_STORE_UNTRUSTED)
          .IsError())
    return;
  const ByteArrayRecord& first = *certificates_->Vector().At(0);
  // Trust is tied to the host and port, while a refusal is stored for the certificate alone. The
  // list's first certificate is the one remembered.
  const CertStoreEntry* stored = trusted
                                     ? settings_->AddTrustedSite(first, host, port, expiry_problem)
                                     : settings_->AddUntrusted(first);
  if (stored) settings_->SaveTrapped();
}

// Carries out one action on the current item and sets answer_ where the action decides the
// question. Deleting an item leaves answer_ alone.
void CertDialog::Act(int action) {
  switch (action) {
    case ACT_ACCEPT:
      answer_ = 1;
      if (mode_ == MODE_STORE) {
        ApplyStates();
      } else {
        ++current_;
      }
      break;
    case ACT_DECLINE:
      answer_ = 0;
      break;
    case ACT_ITEM: {
      if (action_is_install_) {
        // Nothing is added to a store here; the answer only says whether to install. It is 1 if
        // the item is not denied and the settings are available.
        answer_ = deny_value_ == 0 && EnsureSettings() ? 1 : 0;
        break;
      }
      EnsureStates();
      const int entry = EntryIndex(current_);
      if (!states_ || entry < 0 || entry >= state_count_) break;
      // Both marks are needed: ApplyStates and HasPendingChanges look at changed, while EntryIndex
      // looks at deleted. The store itself stays untouched until the accept.
      states_[entry].changed = true;
      states_[entry].deleted = true;
      // Cached items hold visible indexes, which shift after a deletion, so they must be rebuilt.
      items_.Destroy();
      // The next entry takes the deleted one's place; after the last one
      // the item before it is current.
      if (EntryIndex(current_) < 0 && current_ > 0) --current_;
      break;
    }
    case ACT_ACCEPT_REMEMBER:
      answer_ = 1;
      Remember(true);
      break;
    case ACT_DECLINE_REMEMBER:
      answer_ = 0;
      Remember(false);
      break;
    default:
      break;
  }
}

// The tests run in order, so OK wins over accept, accept over decline, and decline over an item
// action. CHOICE_REMEMBER only modifies accept or decline and does nothing alone.
void CertDialog::Answer(bool flag, uint32_t choice) {
  if (choice & CHOICE_OK) {
    Act(ACT_ACCEPT);
  } else if (choice & CHOICE_ACCEPT) {
    Act(choice & CHOICE_REMEMBER ? ACT_ACCEPT_REMEMBER : ACT_ACCEPT);
  } else if (choice & CHOICE_DECLINE) {
    if (choice & CHOICE_REMEMBER) {
      Act(ACT_DECLINE_REMEMBER);
    } else {
      answer_ = 0;
    }
  } else if (choice & (CHOICE_ITEM_ACTION | CHOICE_ITEM_ACTION_2)) {
    // With no known choice, a false flag records an internal error and counts as a decline; a true
    // flag leaves the answer as it was.
    Act(ACT_ITEM);
  } else if (!flag) {
    error_.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    answer_ = 0;
  }
  // The message is posted after every call, item actions included, so receiving it does not mean
  // that the question is settled.
  if (answer_message && Core::Exists())
    g_core.MainRouter()->Post(static_cast<::MessageId>(answer_message), MessageParam(answer_target),
                              1);
}

uint32_t CertDialog::Choices() const {
  // Picking a client certificate has just two outcomes, so none of the other members can add a
  // button.
  if (mode_ == MODE_CANDIDATES) return CHOICE_OK | CHOICE_DECLINE;
  uint32_t choices = CHOICE_DECLINE;
  if (mode_ == MODE_STORE) choices |= CHOICE_OK;
  if (may_accept_) choices |= CHOICE_ACCEPT;
  // A connection's answer may be kept for its site.
  if (from_connection && certificates_ && certificates_->Vector().Count() > 0)
    choices |= CHOICE_REMEMBER;
  if (has_item_action_) choices |= CHOICE_ITEM_ACTION;
  if (manager_flag_b_) choices |= CHOICE_MANAGER_B;
  if (manager_flag_c_) choices |= CHOICE_MANAGER_C;
  return choices;
}

// Reads one certificate from a local file, in PEM or DER form, and adds it to the dialog's
// settings. It is added at once rather than as a pending state.
bool CertDialog::ImportFile(std::u16string_view file_name) {
  // Only authorities come in this way: personal keys belong to the
  // profile's own import.
  if (mode_ != MODE_STORE || store_type_ != 0 || !EnsureSettings()) return false;
  UrlModule* module = UrlModule::Current();
  if (!module || !module->Service() || !module->Facade()) return false;
  UniString typed;
  UrlHandle file;
  // The typed name may resolve to any kind of URL, so the type is checked before loading; only
  // file URLs get through.
  if (module->Service()->NormalizeTypedAddress(file_name, 0, &typed).IsError() ||
      module->Facade()->GetUrl(&file, View(typed)).IsError() || file.IsEmpty() ||
      file.Type() != URL_TYPE_FILE || !file.LoadLocalNow()) {
    return false;
  }
  ByteArrayRecord body(4, 65535);
  Own<UrlReader> reader;
  bool read = file.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader)
                  .IsOk() &&
              reader;
  while (read) {
    bool more = false;
    const size_t n = reader->FetchMore(&more);
    if (n == 0) break;
    read = body.Write(reader->Data(), n).IsOk();
    reader->Discard(n);
  }
  reader.reset();
  file.DropResource();
  if (!read || body.Length() == 0) return false;
  ByteArrayRecord der(3);
  size_t skip = 0;
  while (skip < body.Length() && (body.Data()[skip] == ' ' || body.Data()[skip] == '\r' ||
                                  body.Data()[skip] == '\n' || body.Data()[skip] == '\t')) {
    ++skip;
  }
  // PEM text opens with a dash and a DER certificate with 0x30, so one byte tells them apart. The
  // added zero ends the text for the decoder. Other data is taken whole, leading whitespace bytes
  // included.
  if (skip < body.Length() && body.Data()[skip] == '-') {
    const uint8_t end = 0;
    if (body.Write(&end, 1).IsError() || PemDecodeCertificate(body, der) != 1) return false;
  } else if (der.Set(body.Data(), body.Length()).IsError()) {
    return false;
  }
  TlsCertChain chain;
  ByteArrayRecord subject;
  // Exactly one certificate is accepted, and its subject must be readable because the entry is
  // made with it.
  if (!chain.LoadCertificate(der) || chain.Count() != 1 || chain.SubjectName(0, subject).IsError())
    return false;
  // A certificate that is not self-issued goes to the intermediate store, which this dialog does
  // not list.
  const int store = chain.IsSelfIssued(0) ? CERT_STORE_AUTHORITIES : CERT_STORE_INTERMEDIATE;
  if (settings_->EnsureStoreLoaded(store).IsError()) return false;
  // Untitled, an entry would be written and then dropped at the next read.
  Own<CertStoreEntry> entry = MakeStoreEntry(chain, der, subject, nullptr);
  if (!entry) return false;
  entry->state = CertStoreEntry::STATE_ADDED;
  settings_->AddStoreEntry(store, std::move(entry));
  // New entries come after the old ones, with no pending change.
  if (states_ && store == StoreNumber()) {
    Own<CertItemState[]> grown = MakeOwnArray<CertItemState>(size_t(state_count_) + 1);
    if (grown) {
      for (int i = 0; i < state_count_; ++i) grown[i] = states_[i];
      states_ = std::move(grown);
      ++state_count_;
    }
  }
  return true;
}

// This and the getters below fill the item on first use and again after a flag was set.
const UniString& CertManagerItem::Subject() {
  Fill();
  return subject_;
}
const UniString& CertManagerItem::Issuer() {
  Fill();
  return issuer_;
}
const UniString& CertManagerItem::Information() {
  Fill();
  return information_;
}
bool CertManagerItem::Allowed() {
  Fill();
  return allowed_;
}
bool CertManagerItem::Warn() {
  Fill();
  return warn_;
}

// The other flag is read afresh, so an edit never carries a stale one back.
void CertManagerItem::SetAllowed(bool allowed) {
  (void)dialog_.ItemFlags(id_, &allowed_, &warn_);
  allowed_ = allowed;
  dialog_.SetCurrent(id_);
  dialog_.SetItemFlags(warn_, allowed_);
  // The texts and flags are fetched again on the next use.
  filled_ = false;
}

void CertManagerItem::SetWarn(bool warn) {
  (void)dialog_.ItemFlags(id_, &allowed_, &warn_);
  warn_ = warn;
  dialog_.SetCurrent(id_);
  dialog_.SetItemFlags(warn_, allowed_);
  filled_ = false;
}

// Only a complete set of texts marks the item as filled, so a failure is tried again on the next
// getter.
void CertManagerItem::Fill() {
  if (filled_) return;
  filled_ = dialog_.ItemTexts(id_, subject_, issuer_, information_, &allowed_, &warn_).IsOk();
  // The flags do not depend on the texts being made.
  if (!filled_) (void)dialog_.ItemFlags(id_, &allowed_, &warn_);
}

// Items refer to the dialog, so they go first. The manager's own settings reference is dropped
// last.
CertManager::~CertManager() {
  items_.Destroy();
  if (owns_dialog_) delete dialog_;  // the manager owns the dialog by contract
  if (own_settings_) own_settings_->Release();
}

// Must run before the dialog is used: the dialog would otherwise take the global settings for
// itself, and no separate copy would be made.
Status CertManager::Open() {
  if (!dialog_) return STATUS_MISSING;
  if (!dialog_->Settings()) {
    if (!TlsSettings::InitGlobal()) return STATUS_NO_MEMORY;
    Own<TlsSettings> made = TlsSettings::CreateCopy(1, TlsSettings::Global()->FolderId());
    if (!made) return STATUS_NO_MEMORY;
    // A new settings object comes with its one reference.
    own_settings_ = made.release();
    // The dialog adds its own reference, so the copy has two holders, and the destructor releases
    // the manager's one.
    dialog_->SetSettings(own_settings_);
  }
  dialog_->Settings()->SetEditMode(1);
  return STATUS_OK;
}

// Counts up to the first missing name. For a store with entries this walk also makes the dialog's
// states.
int CertManager::Count() {
  if (!dialog_) return 0;
  UniString name;
  int count = 0;
  while (dialog_->ItemName(count, name)) ++count;
  return count;
}

// Returns the same object for an id until the items are destroyed. The manager owns it, so callers
// must not keep it past Delete, Import, Cancel or Close.
CertManagerItem* CertManager::Item(int id) {
  if (!dialog_) return nullptr;
  for (int32_t i = 0; i < items_.GetCount(); ++i) {
    if (items_.Get(i)->Id() == id) return items_.Get(i);
  }
  UniString name;
  if (!dialog_->ItemName(id, name)) return nullptr;
  Own<CertManagerItem> item = MakeOwn<CertManagerItem>(*dialog_, id);
  // The pointer is taken before the move, which empties item.
  CertManagerItem* kept = item.get();
  if (!item || items_.Add(std::move(item)).IsError()) return nullptr;
  return kept;
}

// Marks the entry as deleted; the store changes only at Close. The caller's item is destroyed here
// and must not be used after a true result.
bool CertManager::Delete(CertManagerItem* item) {
  if (!dialog_ || !item) return false;
  dialog_->SetCurrent(item->Id());
  if (!dialog_->HasItemAction() || dialog_->ActionIsInstall() != 0) return false;
  dialog_->Act(CertDialog::ACT_ITEM);
  // The ids now name the items after it: none is kept.
  items_.Destroy();
  changed_ = true;
  return true;
}

bool CertManager::Import(std::u16string_view file_name) {
  if (!dialog_ || !dialog_->ImportFile(file_name)) return false;
  items_.Destroy();
  changed_ = true;
  return true;
}

void CertManager::Cancel() {
  changed_ = false;
  if (!dialog_) return;
  dialog_->Act(CertDialog::ACT_DECLINE);
  // A cancelled edit must not reach the store at a later close.
  dialog_->DiscardPendingChanges();
  items_.Destroy();
}

// The accept must come before the commit: it moves the pending states into the settings, which are
// then carried to the global ones. Without changes, neither step runs.
void CertManager::Close() {
  // A flag set on an item is a change as much as a deletion.
  if (dialog_ && (changed_ || dialog_->HasPendingChanges()) && dialog_->Settings()) {
    dialog_->Act(CertDialog::ACT_ACCEPT);
    TlsSettings::CommitToGlobal(dialog_->Settings());
    dialog_->Settings()->SetEditMode(1);
  }
  changed_ = false;
  items_.Destroy();
}
