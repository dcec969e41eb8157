// Handshake records as the client link hands them on: the input after its
// first byte is cut into records of that many bytes (0: one record) and
// read through the link's message reader, each whole message acting on a
// pending state offering two RSA suites. A message is only ever whole
// (its header's length plus four bytes) and of its header's type; a failed
// read or a stop leaves an error with the link.
#include <cstddef>
#include <cstdint>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_handshake_messages.h"
#include "core/url/model/url_host.h"
#include "fuzz/fuzz_support.h"

namespace {

bool SetUpCore() {
  static SecurityModule module;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(SecurityModule::SLOT, &module).IsError()) return false;
  return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
}

// Every message of the records, until one stops the handshake.
void ReadRecords(TlsHolderMessages& messages, ErrorStatus& link, const uint8_t* data, size_t size, size_t cut) {
  for (size_t at = 0; at < size;) {
    const size_t length = cut == 0 || size - at < cut ? size - at : cut;
    MemoryRecordSource record(data + at, length);
    at += length;
    while (record.Remaining() > 0) {
      const Status read = messages.Read(record);
      if (read == STATUS_NEED_DATA) break;
      if (read.IsError()) {
        fuzz::Check(link.IsPending());
        return;
      }
      const ByteArray& received = messages.Received();
      fuzz::Check(received.Length() >= 4 && messages.Type() == received.Data()[0]);
      const uint8_t* header = received.Data();
      fuzz::Check(received.Length() == 4 + (size_t(header[1]) << 16 | size_t(header[2]) << 8 | header[3]));
      const int step = messages.Process(TlsProtocolFacts{});
      if (step == TLS_NEXT_STOP) {
        fuzz::Check(link.IsPending());
        return;
      }
      if (link.IsPending() || step == TLS_NEXT_RECONNECT) return;
      messages.ForgetMessage();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  static Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  if (!ready || !settings || size < 1) return 0;
  UrlHost* host = new UrlHost;
  host->AddRef();
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host, 443);
  if (info != nullptr) {
    info->protocol_state = 9;
    ErrorStatus link;
    TlsConnectionState state(TlsCreateKeyExchange);
    state.ForwardAndCheck(&link);
    state.SetSettings(settings.get());
    state.SetServerInfo(info);
    state.NewSession();
    state.NewCipherState(TlsConnectionState::Direction::READ);
    state.NewCipherState(TlsConnectionState::Direction::WRITE);
    state.OfferedVersion().Set(3, 1);
    auto& suites = state.OfferedSuites().Vector();
    const uint8_t random[32] = {0xC1};
    if (suites.SetCount(2).IsOk() && state.OfferedCompression().Vector().SetCount(1).IsOk() &&
        state.ClientRandom().Set(random, sizeof random).IsOk()) {
      suites.At(0)->SetId(0x002F);
      suites.At(1)->SetId(0x0035);
      TlsHolderMessages messages;
      messages.ForwardAndCheck(&link);
      messages.Bind(&state);
      ReadRecords(messages, link, data + 1, size - 1, data[0]);
      messages.Bind(nullptr);
    }
  }
  TlsDeleteHostServerInfo(host);
  host->Release();
  return 0;
}
