/*
 * Drains the thread's crypto error queue and leaves at most one error on the caller's object. The
 * other two functions frame a library call: one clears the queue before it, the other reports
 * after it has failed.
 */
#include "core/security/crypto/crypto_errors.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>

namespace {

bool Ignored(int library, int reason) {
  if (library == ERR_LIB_X509) return reason == X509_R_UNKNOWN_PURPOSE_ID;
  if (library == ERR_LIB_ASN1) {
    return reason == ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM ||
           reason == ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE || reason == ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE;
  }
  return false;
}

}  // namespace

void TlsCheckCryptoErrors(ErrorStatus& object) {
  bool any = false;
  bool decoding = false;
  while (unsigned long code = ERR_get_error()) {
    int library = ERR_GET_LIB(code);
    int reason = ERR_GET_REASON(code);
    if (Ignored(library, reason)) continue;
    any = true;
    if (library == ERR_LIB_X509 || library == ERR_LIB_ASN1) decoding = true;
  }
  // Tested only once the queue is empty, so an error already pending stays and no code is left
  // over for the next check.
  if (!any || object.IsPending()) return;
  if (decoding) {
    object.RaiseError(ALERT_LEVEL_FATAL, ALERT_DECODE_ERROR);
  } else {
    object.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  }
}

void TlsClearCryptoErrors() { ERR_clear_error(); }

void TlsCryptoCallFailed(ErrorStatus& object) {
  TlsCheckCryptoErrors(object);
  // Nothing is pending here when the queue was empty or held only ignored codes; the failed call
  // must still leave an error.
  if (!object.IsPending()) object.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
}
