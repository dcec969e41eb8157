// What the security settings forget when the user clears private data.
#include "core/security/tls/tls_settings.h"

void TlsSettings::SetPasswordCipher(Own<TlsCipher> cipher) { password_cipher_ = std::move(cipher); }

void TlsSettings::ForgetPassword() {
  password_cipher_.reset();
  cached_password_.Free();
  cached_password_iv_.Free();
}

void TlsSettings::ClearPrivateData() {
  // A holder in the middle of using the password keeps it.
  if (password_uses_ == 0) {
    typed_password_.Free();
    ForgetPassword();
  }
  password_time_ = 0;
  ocsp_results_.DeleteAll();
}
