// CertificateListing: one of the two certificate lists (personal
// certificates, authorities) a host shows and edits, over the security
// layer's certificate manager on an edit copy of the settings. Edits stay
// in the copy: closing with the keep flag applies them to the store,
// closing without drops them.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/security/cert/cert_dialog.h"
#include "embed/druv_listener.h"

// The entry the host last asked for: its id, its six texts in UTF-8 (name,
// subject, issuer, valid from, valid to, information) and its two flags
// (warn, allowed).
struct DruvCertificateInfo {
  static constexpr int TEXT_COUNT = 6;
  int32_t id = 0;
  char* texts[TEXT_COUNT] = {};
  uint8_t flags[2] = {};
};

class CertificateListing final : public DruvListener {
 public:
  // Kinds 0 (personal) and 1 (authorities); null for another kind, when
  // memory runs out or the settings cannot be opened.
  static Own<CertificateListing> Open(int32_t kind);
  explicit CertificateListing(int32_t kind) noexcept;
  ~CertificateListing() override;

  int32_t Kind() const { return kind_; }
  int32_t GetCount();
  // The entry's record, valid until the next request; null for no such
  // entry or a text that cannot be read or copied (an empty one is sent
  // empty).
  const DruvCertificateInfo* GetEntry(int32_t id);
  // 0, or 1 for no such entry.
  int32_t SetEntryFlags(int32_t id, bool warn, bool allowed);
  // 0 deleted, 1 otherwise.
  int32_t DeleteEntry(int32_t id);
  // 0 imported, 1 failed.
  int32_t Import(std::u16string_view path);
  // keep: the edits go to the store; otherwise they are dropped.
  void Close(bool keep);
  bool Changed() const { return changed_; }

 private:
  void ClearEntry();

  Own<CertDialog> dialog_;
  Own<CertManager> manager_;
  DruvCertificateInfo entry_;
  int32_t kind_;
  bool changed_ = false;
};
