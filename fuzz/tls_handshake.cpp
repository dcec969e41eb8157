// Handshake messages read one after another through the holder and acted
// on, over a pending state that offered 3.2 with two RSA suites, a
// Diffie-Hellman one and an anonymous one. The first byte gives the
// server's remembered state (low bits) and a suite a fixed ServerHello
// settles first (bits 4 and 5; 0: the input's own messages come first);
// the second the switches. Every answer is one of the client's steps; a
// stop leaves an error on the state; a settled session is of an offered
// suite with its key exchange; and no message makes the server's memory
// worth saving.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_handshake.h"
#include "core/security/tls/tls_messages.h"
#include "core/url/model/url_host.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint16_t SUITES[] = {0x002F, 0x0035, 0x0033, 0x001B};

bool SetUpCore() {
  static SecurityModule module;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(SecurityModule::SLOT, &module).IsError()) return false;
  return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
}

// The offered suites, null compression, a random of 0xC1.
bool Offer(TlsConnectionState& state) {
  auto& list = state.OfferedSuites().Vector();
  if (list.SetCount(4).IsError() || state.OfferedCompression().Vector().SetCount(1).IsError()) return false;
  for (size_t i = 0; i < 4; ++i) list.At(i)->SetId(SUITES[i]);
  const std::vector<uint8_t> random(32, 0xC1);
  return state.ClientRandom().Set(random.data(), random.size()).IsOk();
}

// A 3.1 ServerHello of the suite with a random of 0x5A and no session id.
std::vector<uint8_t> SettlingHello(uint16_t suite) {
  std::vector<uint8_t> message = {HandshakeMessage::SERVER_HELLO, 0, 0, 38, 3, 1};
  message.insert(message.end(), 32, 0x5A);
  message.insert(message.end(), {0, uint8_t(suite >> 8), uint8_t(suite), 0});
  return message;
}

bool KnownStep(int step) {
  switch (step) {
    case TLS_NEXT_NONE:
    case TlsKeyExchange::ANSWER_CHECKED:
    case TlsKeyExchange::ANSWER_NO_QUESTION:
    case TLS_NEXT_STOP:
    case TlsKeyExchange::ANSWER_CHECKED_EXPIRED:
    case TLS_NEXT_RESUMED:
    case TLS_NEXT_SERVER_DONE:
    case TLS_NEXT_RECONNECT:
    case TlsKeyExchange::ANSWER_WAIT_FOR_ISSUER:
      return true;
    default:
      return false;
  }
}

// Reads and acts until the input ends or the handshake stops; false once
// it stopped.
bool RunMessages(TlsHandshake& holder, TlsConnectionState& state, RecordSource& source,
                 const TlsProtocolFacts& facts) {
  while (source.Remaining() > 0) {
    const Status read = holder.ReadFrom(source);
    if (read == STATUS_NEED_DATA) return true;
    if (read.IsError()) {
      fuzz::Check(holder.IsPending() && state.IsPending());
      return false;
    }
    const uint8_t type = holder.Type();
    const int step = holder.Process(&state, facts, 1000);
    fuzz::Check(KnownStep(step));
    if (step == TLS_NEXT_STOP) {
      fuzz::Check(state.IsPending());
      return false;
    }
    if (type == HandshakeMessage::SERVER_HELLO && step == TLS_NEXT_NONE) {
      bool offered = false;
      for (uint16_t suite : SUITES) offered = offered || state.Session()->SuiteId().Id() == suite;
      fuzz::Check(offered && state.KeyExchange() != nullptr);
    }
    if (step == TLS_NEXT_RECONNECT) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  static Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  if (!ready || !settings || size < 2) return 0;

  UrlHost* host = new UrlHost;
  host->AddRef();
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host, 443);
  if (info != nullptr) {
    info->protocol_state = data[0] & 15;
    const int settle = (data[0] >> 4) & 3;
    TlsProtocolFacts facts;
    facts.ssl3 = (data[1] & 1) != 0;
    facts.tls10 = (data[1] & 2) != 0 || settle != 0;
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
      TlsHandshake holder;
      holder.Bind(&state);
      bool going = Offer(state);
      if (going && settle != 0) {
        // A known state: the server's memory at 9 took a TLS 1.0 answer.
        info->protocol_state = 9;
        const std::vector<uint8_t> hello = SettlingHello(SUITES[settle]);
        MemoryRecordSource source(hello.data(), hello.size());
        going = RunMessages(holder, state, source, facts) && !state.IsPending();
      }
      if (going) {
        MemoryRecordSource source(data + 2, size - 2);
        RunMessages(holder, state, source, facts);
      }
      fuzz::Check(info->state_expiry == 0);
    }
  }
  TlsDeleteHostServerInfo(host);
  host->Release();
  return 0;
}
