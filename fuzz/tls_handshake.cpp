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

bool ReadHello(ClientHello& hello) {
  std::vector<uint8_t> sent = {3, 2};
  sent.insert(sent.end(), 32, 0xC1);
  sent.insert(sent.end(), {0, 0, 6, 0x00, 0x2F, 0x00, 0x35, 0x00, 0x1B, 1, 0});
  MemoryRecordSource source(sent.data(), sent.size());
  return hello.ReadFrom(source).IsOk();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  static Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  if (!ready || !settings || size < 2) return 0;
  ServerHello hello;
  MemoryRecordSource source(data + 2, size - 2);
  if (hello.ReadFrom(source).IsError() || !hello.HasNoError(nullptr)) return 0;
  ClientHello sent;
  if (!ReadHello(sent)) return 0;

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
      const int step = TlsProcessServerHello(hello, sent, state, facts, 1000);
      fuzz::Check(step == TLS_NEXT_NONE || step == TLS_NEXT_STOP || step == TLS_NEXT_RESUMED ||
                  step == TLS_NEXT_RECONNECT);
      fuzz::Check(info->state_expiry == 0);
      if (step == TLS_NEXT_STOP) fuzz::Check(state.IsPending());
      if (step == TLS_NEXT_NONE) {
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
