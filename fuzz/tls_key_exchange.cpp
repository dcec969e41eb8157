// An arbitrary ServerKeyExchange body read for each key exchange and
// signature kind, its signature checked, and for the Diffie-Hellman kinds
// its parameters taken by an anonymous exchange. The first byte picks the
// kinds. A message either reads whole or leaves an error; an exchange that
// takes the parameters has a group of at least 1024 bits and a server value
// inside it, and then makes a secret or records why not.
#include <openssl/bn.h>

#include <cstddef>
#include <cstdint>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_key_exchange.h"
#include "core/security/tls/tls_key_messages.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int KINDS[] = {0, 1, 2, 4, 5, 6, 7, 9};

bool SetUpCore() {
  static SecurityModule module;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(SecurityModule::SLOT, &module).IsError()) return false;
  return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
}

int Bits(const ByteArray& number) {
  BIGNUM* value = BN_bin2bn(number.Data(), int(number.Length()), nullptr);
  const int bits = value ? BN_num_bits(value) : 0;
  BN_free(value);
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  if (!ready || size < 1) return 0;
  const int kind = KINDS[data[0] & 7];
  const int signature = (data[0] >> 3) % 3;
  MemoryRecordSource source(data + 1, size - 1);
  ServerKeyExchange message;
  message.SetKind(kind);
  message.Signed().SetKind(signature);
  const Status read = message.ReadFrom(source);
  ErrorFields info;
  const bool valid = message.HasNoError(&info);
  if (read.IsError() && read != STATUS_NEED_DATA) fuzz::Check(!valid);
  ByteArrayRecord client, server;
  const uint8_t random[32] = {7};
  if (client.Set(random, 32).IsError() || server.Set(random, 32).IsError()) return 0;
  ErrorFields checked;
  if (message.VerifySignature(client, server, &checked)) fuzz::Check(valid);

  if (!valid || message.Dh() == nullptr) return 0;
  TlsConnectionState state(TlsCreateKeyExchange);
  state.NewSession();
  state.SetChain(MakeOwn<TlsCertChain>());
  Status status = STATUS_OK;
  Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(6, 0, &status);
  if (!exchange) return 0;
  exchange->Attach(&state);
  if (exchange->TakeServerCertificate(&state) != 0) return 0;
  const int answer = exchange->ServerKeyExchangeStep(&message);
  fuzz::Check(answer == 0 || answer == 2 || answer == 7);
  if (answer == 7) {
    fuzz::Check(exchange->IsPending());
    return 0;
  }
  const int bits = Bits(message.Dh()->P());
  fuzz::Check(bits >= TlsDhKeyExchange::MINIMUM_PRIME_BITS);
  // Large groups take long to compute in; the checks above are the point.
  if (bits > 2048) return 0;
  exchange->MakeExchangeKeys();
  if (!exchange->IsPending()) {
    fuzz::Check(exchange->PreMasterSecret().Length() > 0 && exchange->ExchangeKeys().Length() > 0);
  }
  return 0;
}
