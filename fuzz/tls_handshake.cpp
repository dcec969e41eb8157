// An arbitrary ServerHello body answered to a fixed hello (3.2 offered; two
// RSA suites and an anonymous one; null compression) from a server whose
// remembered state and switches come from the first byte. The answer is
// one of the client's steps; a stop leaves an error, a new session has an
// offered suite and its key exchange, and a hello never makes the server's
// memory worth saving.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_handshake.h"
#include "core/security/tls/tls_messages.h"
#include "core/url/url_host.h"
#include "fuzz/fuzz_support.h"

namespace {

bool SetUpCore() {
  static SecurityModule module;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(SecurityModule::SLOT, &module).IsError()) return false;
  return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
}

// Two RSA suites and an anonymous one, null compression, a random of 0xC1.
bool Offer(TlsConnectionState& state) {
  const uint16_t suites[] = {0x002F, 0x0035, 0x001B};
  auto& list = state.OfferedSuites().Vector();
  if (list.SetCount(3).IsError() || state.OfferedCompression().Vector().SetCount(1).IsError()) return false;
  for (size_t i = 0; i < 3; ++i) list.At(i)->SetId(suites[i]);
  const std::vector<uint8_t> random(32, 0xC1);
  return state.ClientRandom().Set(random.data(), random.size()).IsOk();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  static Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  if (!ready || !settings || size < 2) return 0;
  ServerHello hello;
  MemoryRecordSource source(data + 2, size - 2);
  if (hello.ReadFrom(source).IsError() || !hello.HasNoError(nullptr)) return 0;

  UrlHost* host = new UrlHost;
  host->AddRef();
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host, 443);
  if (info != nullptr) {
    info->protocol_state = data[0] & 15;
    TlsProtocolFacts facts;
    facts.ssl3 = (data[1] & 1) != 0;
    facts.tls10 = (data[1] & 2) != 0;
    facts.tls11 = (data[1] & 4) != 0;
    facts.dns_host = (data[1] & 8) != 0;
    {
      TlsConnectionState state(TlsCreateKeyExchange);
      state.SetSettings(settings.get());
      state.SetServerInfo(info);
      state.NewSession();
      state.NewCipherState(TlsConnectionState::Direction::READ);
      state.NewCipherState(TlsConnectionState::Direction::WRITE);
      state.OfferedVersion().Set(3, 2);
      const int step = Offer(state) ? TlsProcessServerHello(hello, state, facts, 1000) : TLS_NEXT_NONE;
      fuzz::Check(step == TLS_NEXT_NONE || step == TLS_NEXT_STOP || step == TLS_NEXT_RESUMED ||
                  step == TLS_NEXT_RECONNECT);
      fuzz::Check(info->state_expiry == 0);
      if (step == TLS_NEXT_STOP) fuzz::Check(state.IsPending());
      if (step == TLS_NEXT_NONE && state.Session()->Suite() != nullptr) {
        const uint16_t suite = state.Session()->SuiteId().Id();
        fuzz::Check(suite == 0x002F || suite == 0x0035 || suite == 0x001B);
        fuzz::Check(state.KeyExchange() != nullptr && !state.IsPending());
      }
    }
  }
  TlsDeleteHostServerInfo(host);
  host->Release();
  return 0;
}
