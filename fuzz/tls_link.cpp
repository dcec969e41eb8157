// Arbitrary bytes read by a TLS link in the state the first two bytes pick;
// the rest arrives in pieces of the size the second byte's low bits give.
// With the second byte's top bit clear the bare link reads them under the
// first byte's choice of record version, read protection (none, a null
// cipher, or keys the input cannot know), connection, open question to
// the user, acceptance of other versions and switching at a change of
// cipher: it never consumes more than it is given, parses nothing while
// the user is asked or before the connection, hands no record on after an
// error, and passes up no more than came in. With the top bit set a client
// link reads them after its hello, after the server's hello, once open or
// while closing (the holder a double with fixed keys): it only ever is in
// one of its states, and nothing goes up before the handshake or after a
// failure.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/security_module.h"
#include "core/security/tests/tls_link_doubles.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tls/tls_link.h"
#include "core/security/tls/tls_version.h"
#include "core/url/model/url_host.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint8_t KEY[64] = {0x5a, 0x17, 0x90, 0x3c, 0xe1, 0x42, 0x08, 0xbb, 0x61, 0x2d, 0xc4, 0x7e, 0x93, 0x05,
                             0xfa, 0x38, 0x86, 0x21, 0x4f, 0xd0, 0x6b, 0x19, 0xa7, 0x52, 0x0e, 0xc9, 0x34, 0x7d,
                             0xb8, 0x63, 0x2a, 0xf5, 0x11, 0x9c, 0x47, 0xe2, 0x58, 0x03, 0xbd, 0x76, 0x29, 0xd4,
                             0x8f, 0x1a, 0x65, 0xc0, 0x3b, 0x96, 0x4d, 0xe8, 0x02, 0x7f, 0xa1, 0x5c, 0x37, 0xd2,
                             0x88, 0x13, 0x6e, 0xf9, 0x24, 0xcb, 0x50, 0x9a};

bool SetUpCore() {
  static SecurityModule module;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(SecurityModule::SLOT, &module).IsError()) return false;
  return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
}

// Keys of a protection kind into a cipher state: 1 null cipher, 2 AES-128
// with SHA-1, 3 RC4 with MD5.
bool SetKeys(TlsCipherState& state, int kind, uint8_t minor) {
  Status status;
  Own<TlsCipher> cipher;
  uint32_t hash = TlsHash::SHA1;
  if (kind == 1) {
    cipher = MakeOwn<TlsNullCipher>();
  } else {
    cipher = TlsCreateCipher(kind == 2 ? TlsCipher::AES_128_CBC : TlsCipher::RC4_128, &status);
    if (kind == 3) hash = TlsHash::MD5;
  }
  if (!cipher) return false;
  cipher->SetDirection(true);
  cipher->SetKey(KEY);
  cipher->SetIv(KEY + 32);
  state.SetCipher(std::move(cipher));
  if (kind == 1) return true;
  Own<TlsMacSpec> mac = minor == 0 ? Own<TlsMacSpec>(MakeOwn<Ssl3MacSpec>()) : Own<TlsMacSpec>(MakeOwn<TlsHmacSpec>());
  if (!mac) return false;
  mac->SelectHash(hash);
  mac->SetSecret(KEY + 8, mac->MacSize());
  state.SetMacSpec(std::move(mac));
  return true;
}

class FuzzLink final : public TlsLink {
 public:
  using TlsLink::TlsLink;
  void RecordReceived(uint32_t type, TlsRecord& record) override {
    fuzz::Check(!IsPending() || Error().Level() == ALERT_LEVEL_WARNING);
    fuzz::Check(LinkConnected() && UserWaitCount() == 0);
    ++records;
    if (type == TLS_CONTENT_APPLICATION_DATA) {
      delivered += record.Length();
      DeliverApplicationData();
      return;
    }
    DiscardCurrentRecord();
    if (type == TLS_CONTENT_CHANGE_CIPHER_SPEC && switch_on_change && !switched) {
      switched = true;
      ActivatePendingCipher(TlsConnectionState::Direction::READ);
    }
  }
  bool AcceptServerVersion(const ProtocolVersion&) override { return accept; }
  size_t records = 0;
  size_t delivered = 0;
  bool accept = false;
  bool switch_on_change = false;
  bool switched = false;
};

// The protocol link above the client link.
class Top final : public NetLayer {
 public:
  Top(MessageRouter* target, TlsClientLink* link) : NetLayer(nullptr, target, link), link_(link) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  void OnDataReady(MessageParam) override {
    uint8_t buffer[256];
    while (uint32_t got = ReadBytes(buffer, sizeof(buffer))) {
      fuzz::Check(link_->HandshakeDone() && !link_->Failed());
      received += got;
    }
  }
  size_t received = 0;

 private:
  TlsClientLink* link_;
};

bool KnownState(int state) {
  for (int known : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 14, 16}) {
    if (state == known) return true;
  }
  return false;
}

void RunClientLink(TlsSettings* settings, uint8_t stage, const uint8_t* rest, size_t left, size_t piece) {
  MessageRouter* router = g_core.MainRouter();
  UrlHost* host = new UrlHost;
  host->AddRef();
  {
    Own<FixedKeyHandshake> handshake = MakeOwn<FixedKeyHandshake>();
    FixedKeyHandshake* keys = handshake.get();
    Own<TlsClientLink> made = MakeOwn<TlsClientLink>(router, host, 443, std::move(handshake), settings);
    fuzz::Check(made && !made->IsPending());
    TlsClientLink* link = made.get();
    MemorySink* sink = new MemorySink(router);
    link->SetSink(sink);
    Top top(router, made.release());
    fuzz::Check(top.AttachListener(&top, &top).IsOk());
    static_cast<NetNode*>(sink)->OnConnected();
    fuzz::Check(link->State() == TlsClientLink::STATE_WAIT_SERVER_HELLO);
    if (stage >= 1) sink->Arrive(WireRecord(TLS_CONTENT_HANDSHAKE, Message(2, {3, 1})));
    if (stage >= 2) {
      Bytes wire = WireRecord(TLS_CONTENT_CHANGE_CIPHER_SPEC, {1});
      const Bytes finished =
          WireRecord(TLS_CONTENT_HANDSHAKE, Message(20, ToBytes(SERVER_FINISHED)), &keys->far_write);
      wire.insert(wire.end(), finished.begin(), finished.end());
      sink->Arrive(wire);
      fuzz::Check(link->State() == TlsClientLink::STATE_OPEN);
    }
    if (stage >= 3) top.Stop();
    while (left > 0) {
      const size_t take = left < piece ? left : piece;
      sink->Arrive(Bytes(rest, rest + take));
      rest += take;
      left -= take;
      fuzz::Check(KnownState(link->State()));
    }
    fuzz::Check(top.received <= sink->incoming.size());
  }
  TlsDeleteHostServerInfo(host);
  host->Release();
  // Timers of links that are gone come due and find no one.
  for (;;) {
    bool handled = false;
    if (g_core.RunSlice(&handled) != 0) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  static Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  if (!ready || !settings || size < 2) return 0;
  if (data[1] & 0x80) {
    RunClientLink(settings.get(), data[0] & 3, data + 2, size - 2, size_t(data[1] & 0x7F) + 1);
    return 0;
  }
  const uint8_t minor = uint8_t(data[0] % 3);
  const int protection = (data[0] >> 2) & 3;
  const bool connected = (data[0] & 0x10) == 0;
  const bool asked = (data[0] & 0x20) != 0;
  const size_t piece = size_t(data[1] & 0x7F) + 1;
  FuzzLink link(nullptr, nullptr, 443, settings.get());
  fuzz::Check(!link.IsPending());
  link.accept = (data[0] & 0x40) != 0;
  link.switch_on_change = (data[0] & 0x80) != 0;
  link.Active()->SetVersion(ProtocolVersion(3, minor));
  link.Pending()->SetVersion(ProtocolVersion(3, minor));
  if (protection != 0) {
    // Both the state in force and the next one.
    if (!SetKeys(*link.Pending()->ReadState(), protection, minor)) return 0;
    link.ActivatePendingCipher(TlsConnectionState::Direction::READ);
    if (!SetKeys(*link.Pending()->ReadState(), protection, minor)) return 0;
  } else if (!SetKeys(*link.Pending()->ReadState(), 2, minor)) {
    return 0;
  }
  link.SetLinkConnected(connected);
  if (asked) link.RaiseUserWait();

  const uint8_t* rest = data + 2;
  size_t left = size - 2;
  std::vector<uint8_t> pending;
  size_t fed = 0;
  while (left > 0 || !pending.empty()) {
    const size_t take = left < piece ? left : piece;
    pending.insert(pending.end(), rest, rest + take);
    rest += take;
    left -= take;
    fed += take;
    const size_t consumed = link.ParseInbound(pending.data(), pending.size());
    fuzz::Check(consumed <= pending.size());
    if (asked || !connected) fuzz::Check(consumed == 0 && link.records == 0);
    pending.erase(pending.begin(), pending.begin() + long(consumed));
    if (consumed == 0 && take == 0) break;
  }
  fuzz::Check(link.delivered <= fed);
  link.ClearQueues(true);
  return 0;
}
