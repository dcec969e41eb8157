// CertDialog: what the user interface is asked or shown about
// certificates (a question about a server's certificate or connection, the
// choice of a client certificate, the personal and authorities managers),
// with the user's answer coming back through it. Texts about a certificate
// are its plain-text pages read back from a temporary internal URL.
// CertManager drives a manager dialog for the embedding layer's calls.
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/records/error_status.h"
#include "core/base/strings/uni_string.h"
#include "core/security/tls/tls_client_certificates.h"
#include "core/security/tls/tls_vector.h"
#include "core/url/resource/url_handle.h"

class MessageRouter;
class TlsCertChain;
class TlsSettings;
class UrlHost;

// A pending change of one store entry.
struct CertItemState {
  bool changed = false;
  bool deleted = false;
  bool warn = false;
  bool deny = false;
};

struct CertWarningLine {
  UniString text;
};

// The longest warning line kept.
inline constexpr size_t CERT_WARNING_MAX = 4096;

class CertDialog;

class CertDialogItem {
 public:
  static constexpr uint32_t FLAG_ALLOWED = 0x1;
  static constexpr uint32_t FLAG_WARN = 0x2;

  CertDialogItem(CertDialog& dialog, int index) noexcept : dialog_(dialog), index_(index) {}
  virtual ~CertDialogItem() = default;

  virtual const UniString& Name();
  virtual const UniString& Subject();
  virtual const UniString& Issuer();
  virtual const UniString& ValidFrom();
  virtual const UniString& ValidTo();
  virtual const UniString& Information();
  virtual int Further() { return 0; }
  virtual uint32_t Flags();
  virtual void SetFlags(uint32_t bits);
  int Index() const { return index_; }

 private:
  void Fill();
  CertDialog& dialog_;
  int index_;
  bool filled_ = false;
  UniString name_, subject_, issuer_, valid_from_, valid_to_, information_;
  bool allowed_ = true;
  bool warn_ = false;
};

class CertDialog {
 public:
  // Kinds.
  static constexpr int KIND_CLIENT_CERTIFICATE = 3;
  static constexpr int KIND_CONFIGURED_WARNING = 4;
  static constexpr int KIND_NAME_MISMATCH = 5;
  static constexpr int KIND_UNKNOWN_ISSUER = 7;
  static constexpr int KIND_EXPIRED = 10;
  static constexpr int KIND_LOW_SECURITY = 14;
  static constexpr int KIND_ANONYMOUS = 15;
  static constexpr int KIND_NO_ENCRYPTION = 16;
  static constexpr int KIND_WEAK_SUITE = 17;
  static constexpr int KIND_PERSONAL_MANAGER = 10733;
  static constexpr int KIND_AUTHORITIES_MANAGER = 10734;
  // Modes.
  static constexpr int MODE_STORE = 0;
  static constexpr int MODE_CHAIN = 1;
  static constexpr int MODE_CANDIDATES = 2;
  // Choice bits of Answer.
  static constexpr uint32_t CHOICE_OK = 0x1;
  static constexpr uint32_t CHOICE_ACCEPT = 0x2;
  static constexpr uint32_t CHOICE_DECLINE = 0x4;
  static constexpr uint32_t CHOICE_ITEM_ACTION = 0x8;
  static constexpr uint32_t CHOICE_ITEM_ACTION_2 = 0x10;
  static constexpr uint32_t CHOICE_REMEMBER = 0x100;
  // Travel in the choices of a manager only.
  static constexpr uint32_t CHOICE_MANAGER_B = 0x200;
  static constexpr uint32_t CHOICE_MANAGER_C = 0x400;
  // Actions of Act.
  static constexpr int ACT_ACCEPT = 0;
  static constexpr int ACT_DECLINE = 1;
  static constexpr int ACT_ITEM = 2;
  static constexpr int ACT_ACCEPT_REMEMBER = 3;
  static constexpr int ACT_DECLINE_REMEMBER = 4;
  static constexpr uint32_t STRING_PROTOCOL = 0xF3A9998B;

  explicit CertDialog(int kind);
  virtual ~CertDialog();
  CertDialog(const CertDialog&) = delete;
  CertDialog& operator=(const CertDialog&) = delete;

  // What the user interface calls.
  virtual int ItemCount();
  virtual CertDialogItem* FindItem(int index);
  virtual int WarningCount() const { return warnings_.GetCount(); }
  // Null past the end.
  virtual const UniString* WarningLine(int n) const;
  // The user's choice; the answer message goes to the core's main router.
  virtual void Answer(bool flag, uint32_t choice);
  // What the user may answer (CHOICE_* bits), by kind.
  uint32_t Choices() const;

  // What the TLS client sets.
  Status SetCertificates(const CertificateList& list);
  // A question about a connection never offers to install the chain's
  // root: an authority is added in the authorities manager only.
  void SetChain(Own<TlsCertChain> chain, bool offer_install);
  void AddWarningLine(uint32_t string_id, std::u16string_view first, std::u16string_view second);
  // The settings the dialog works on (one reference is held).
  void SetSettings(TlsSettings* settings);
  TlsSettings* Settings() const { return settings_; }

  bool ItemName(int index, UniString& text);
  // The subject, issuer and information texts and the flags of an item.
  Status ItemTexts(int index, UniString& subject, UniString& issuer, UniString& information,
                   bool* allowed, bool* warn);
  // The plain text of the item's page of the kind (CERT_PAGE_*).
  Status ItemText(int index, int kind, UniString& text);
  // The item's flags as ItemTexts reports them, without making its pages;
  // false (nothing changed) when the dialog's items carry no flags or the
  // item is missing.
  bool ItemFlags(int index, bool* allowed, bool* warn);
  void SetItemFlags(bool warn, bool allowed);
  // A flag or deletion waits to be applied.
  bool HasPendingChanges() const;
  // Every flag and deletion not yet applied is forgotten.
  void DiscardPendingChanges();
  void Act(int action);
  // A DER or PEM certificate file into the authorities manager's store.
  bool ImportFile(std::u16string_view file_name);

  int Kind() const { return kind_; }
  int Mode() const { return mode_; }
  uint32_t TitleId() const { return title_id_; }
  uint32_t MessageId() const { return message_id_; }
  int StoreType() const { return store_type_; }
  bool ItemFlagsShown() const { return item_flags_shown_; }
  bool MayAccept() const { return may_accept_; }
  bool HasItemAction() const { return has_item_action_; }
  uint32_t ActionIsInstall() const { return action_is_install_; }
  bool ManagerFlagB() const { return manager_flag_b_; }
  bool ManagerFlagC() const { return manager_flag_c_; }
  int Current() const { return current_; }
  void SetCurrent(int index) { current_ = index; }
  int AnswerValue() const { return answer_; }
  TlsCertChain* Chain() const { return chain_.get(); }
  const CertificateList* Certificates() const { return certificates_.get(); }
  const ErrorFields& Error() const { return error_; }

  // Set directly by the TLS client.
  ProtocolVersion version;
  UniString suite_description;
  UrlHandle url;
  UrlHost* host = nullptr;
  uint16_t port = 0;
  bool from_connection = false;
  bool expiry_problem = false;
  bool show_warnings = false;
  // The window to ask in, as the layer above names it; null when none.
  MessageRouter* window = nullptr;
  ErrorFields error_;
  uint32_t answer_message = 0;
  uintptr_t answer_target = 0;
  Own<ClientCertCandidates> client_candidates;

 private:
  // The store entry of a visible index (pending deletions skipped); -1.
  int EntryIndex(int visible) const;
  int StoreNumber() const;
  bool EnsureSettings();
  Status ItemPage(int index, int kind, UrlHandle& out, int* warn, int* deny);
  void ApplyStates();
  // A state for every store entry, made on first need.
  void EnsureStates();
  void Remember(bool trusted);

  int kind_;
  OwningPtrVector<CertDialogItem> items_;
  Own<TlsCertChain> chain_;
  Own<CertificateList> certificates_;
  OwningPtrVector<CertWarningLine> warnings_;
  TlsSettings* settings_ = nullptr;
  uint32_t title_id_ = 0;
  uint32_t message_id_ = 0;
  int store_type_ = 0;
  bool item_flags_shown_ = false;
  bool may_accept_ = false;
  bool has_item_action_ = false;
  uint32_t action_is_install_ = 0;
  bool manager_flag_b_ = false;
  bool manager_flag_c_ = false;
  int mode_ = MODE_CHAIN;
  int current_ = 0;
  Own<CertItemState[]> states_;
  int state_count_ = 0;
  int warn_value_ = 0;
  int deny_value_ = 0;
  int answer_ = 0;
};

class CertManagerItem {
 public:
  CertManagerItem(CertDialog& dialog, int id) noexcept : dialog_(dialog), id_(id) {}
  int Id() const { return id_; }
  Status Name(UniString& out) { return dialog_.ItemName(id_, out) ? STATUS_OK : STATUS_MISSING; }
  const UniString& Subject();
  const UniString& Issuer();
  const UniString& Information();
  bool Allowed();
  bool Warn();
  void SetAllowed(bool allowed);
  void SetWarn(bool warn);

 private:
  void Fill();
  CertDialog& dialog_;
  int id_;
  UniString subject_, issuer_, information_;
  bool allowed_ = true;
  bool warn_ = false;
  bool filled_ = false;
};

class CertManager {
 public:
  // The dialog is the manager's to delete when it owns it.
  CertManager(CertDialog* dialog, bool owns_dialog) noexcept
      : dialog_(dialog), owns_dialog_(owns_dialog) {}
  ~CertManager();

  // The dialog works on an edit copy of the settings.
  Status Open();
  int Count();
  // Null when the dialog has no item of that id.
  CertManagerItem* Item(int id);
  bool Delete(CertManagerItem* item);
  bool Import(std::u16string_view file_name);
  void Cancel();
  // Pending changes are applied and committed to the global settings.
  void Close();
  bool Changed() const { return changed_; }

 private:
  CertDialog* dialog_;
  bool owns_dialog_;
  OwningPtrVector<CertManagerItem> items_;
  TlsSettings* own_settings_ = nullptr;
  bool changed_ = false;
};
