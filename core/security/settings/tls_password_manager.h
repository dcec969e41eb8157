// What the security settings ask of the password manager: the expiry of
// the security password by its mode, and the saving of its store after
// the personal certificates were written with new protection. The manager
// installs itself; without one nothing expires early and nothing more is
// saved.
#pragma once

class TlsSettings;

// A request for the security password the manager is working on; handed
// on to the new global settings at a commit.
class TlsPasswordRequest {
 public:
  virtual ~TlsPasswordRequest() = default;
};

class TlsPasswordManager {
 public:
  virtual ~TlsPasswordManager() = default;
  // Forgets the settings' cached password when its mode says it expired.
  virtual void CheckPasswordExpiry(TlsSettings& settings) = 0;
  // Stores the re-encrypted password store.
  virtual void StoreReencrypted() = 0;
};

void SetTlsPasswordManager(TlsPasswordManager* manager) noexcept;
TlsPasswordManager* CurrentTlsPasswordManager() noexcept;
