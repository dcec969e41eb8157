// Turns the crypto library's error queue into an object's error.
#pragma once

#include "core/base/records/error_status.h"

// Empties the queue of this thread. Errors of unknown purposes or unknown
// key and digest algorithms in certificates are passed over; any other
// error leaves (2, 50) when it came from certificate or DER decoding, else
// (511, 80), unless the object has an error pending already.
void TlsCheckCryptoErrors(ErrorStatus& object);
// Drops what earlier calls left, before a call whose errors are checked.
void TlsClearCryptoErrors();
// For a library call that answered failure: the queue's errors as above,
// else (0, 80). Calls made many times a record check the queue only then.
void TlsCryptoCallFailed(ErrorStatus& object);
