// Arbitrary bytes read by a TLS link in the state the first two bytes pick:
// the record version in force, the read protection (none, a null cipher,
// or keys the input cannot know), whether the link is connected, whether
// the user is being asked, whether other record versions are accepted and
// whether a change of cipher switches the read side; the rest arrives in
// pieces of the size the second byte gives. A link never consumes more than
// it is given, nothing is parsed while the user is asked or before the
// connection, no record goes up after an error, and what reaches the layer
// above is never more than came in.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_link.h"
#include "core/security/tls/tls_version.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  static Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  if (!ready || !settings || size < 2) return 0;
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
